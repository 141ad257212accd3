/*
 * Builds unit directions, projections and the host's line and plane records from points and
 * vectors, keeping no state. UnitOf holds the test for a null direction, and PerpendicularOf and
 * LineFromPoints rest on it.
 */
#include "faceedit/FaceEditGeometry.h"

#include <cmath>

namespace faceedit {

bool UnitOf(const tagGVector& v, tagGUnitVector* u) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // The negated comparison also refuses a NaN length; u is left unwritten on failure.
    if (!(l > kNullLength) || !std::isfinite(l)) return false;
    *u = McMakeUnitVector(v.x / l, v.y / l, v.z / l);
    return true;
}

tagGUnitVector PerpendicularOf(const tagGUnitVector& u) {
    const double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    // A unit vector is never near parallel to its least axis, so the cross product cannot vanish:
    // (0, 0, 1) picks x and gives (0, 1, 0).
    const tagGVector axis = ax <= ay && ax <= az ? McMakeVector(1, 0, 0)
                            : ay <= az           ? McMakeVector(0, 1, 0)
                                                 : McMakeVector(0, 0, 1);
    const tagGVector c = McCrossProduct(McUnitVectorToVector(u), axis);
    tagGUnitVector out{};
    UnitOf(c, &out);
    return out;
}

tagGPosition ProjectOntoLine(const tagGPosition& p, const tagGPosition& origin, const tagGUnitVector& u) {
    const tagGVector d = Difference(origin, p);
    // A signed distance, as u has unit length; it is not clamped, so the foot may lie behind
    // origin.
    const double t = d.x * u.x + d.y * u.y + d.z * u.z;
    return Along(origin, u, t);
}

HRESULT LineFromPoints(const tagGPosition& a, const tagGPosition& b, HostLineRecord* line) {
    const tagGVector d = Difference(a, b);
    tagGUnitVector u{};
    if (!UnitOf(d, &u)) return E_FAIL;
    HostLineRecord r{};
    r.origin[0] = a.x, r.origin[1] = a.y, r.origin[2] = a.z;
    r.direction[0] = u.x, r.direction[1] = u.y, r.direction[2] = u.z;
    r.start = 0.0;
    // The direction has unit length, so this end value lands on b.
    r.end = McVectorLength(d);
    *line = r;
    return S_OK;
}

HostPlaneRecord DimensionPlane(const tagGPosition& origin, const tagGUnitVector& normal, const tagGUnitVector& x) {
    HostPlaneRecord p{};
    p.origin[0] = origin.x, p.origin[1] = origin.y, p.origin[2] = origin.z;
    p.normal[0] = normal.x, p.normal[1] = normal.y, p.normal[2] = normal.z;
    p.xDirection[0] = x.x, p.xDirection[1] = x.y, p.xDirection[2] = x.z;
    p.flag0 = 0;
    return p;
}

}  // namespace faceedit
