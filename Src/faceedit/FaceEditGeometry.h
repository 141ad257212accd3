// Small geometry of the face edits' dimensions and directions.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

namespace faceedit {

// Below this a direction or a length counts as none.
inline constexpr double kNullLength = 1e-12;

inline tagGVector Difference(const tagGPosition& from, const tagGPosition& to) {
    return McMakeVector(to.x - from.x, to.y - from.y, to.z - from.z);
}
inline tagGPosition Along(const tagGPosition& p, const tagGUnitVector& u, double d) {
    return McMakePosition(p.x + d * u.x, p.y + d * u.y, p.z + d * u.z);
}
inline bool IsSet(const tagGPosition& p) { return !McPositionIsUnset(p); }
// The unit vector of v; false for a null vector.
bool UnitOf(const tagGVector& v, tagGUnitVector* u);
// A unit vector perpendicular to u: u crossed with the axis it is least
// along, normalised.
tagGUnitVector PerpendicularOf(const tagGUnitVector& u);
// The foot of p on the line through origin along u.
tagGPosition ProjectOntoLine(const tagGPosition& p, const tagGPosition& origin, const tagGUnitVector& u);
// The segment from a to b as a dimension line: a, the unit direction and the
// interval 0 to |b - a|. E_FAIL for coincident points.
HRESULT LineFromPoints(const tagGPosition& a, const tagGPosition& b, HostLineRecord* line);
// A dimension plane: origin, unit normal and x direction, the sense byte
// cleared.
HostPlaneRecord DimensionPlane(const tagGPosition& origin, const tagGUnitVector& normal, const tagGUnitVector& x);

}  // namespace faceedit
