// Helpers of the vertex maps and the wire matching of a cross-section set.
#pragma once

#include <mathcore/mathcore.h>

#include <vector>

#include "loft/LoftCrossSection.h"

#include <com/com.h>

// The two end positions of a profile curve of the class: a kernel point's
// position twice; an edge's (a fin's edge's) two vertex positions. E_FAIL
// for another class or a kernel failure.
HRESULT GetEntityEndPositions(int entity, tagGPosition* first, tagGPosition* second, int cls);

// The least-squares plane of a section's edges: origin, normal as fitted,
// and the opposite normal.
struct JMLeastSquarePlane {
    tagGPosition origin;
    tagGUnitVector normal;
    tagGUnitVector opposite;
};
// Fits the plane of the body's edges. 0, or 3 when an edge cannot be
// converted to a curve record or the curves span no plane.
int JMCreateLeastSquarePlane(int body, JMLeastSquarePlane* plane);
// Puts every vertex of the body on side A or B of the plane through point
// square to direction: the given vertex on A, another on A when the unit
// vector from the point to it has a positive dot product with direction.
void ClassifyVerticesBySide(TAG_LIST* sideA, const tagGPosition* point, int body, int vertexOnA,
                            const tagGUnitVector* direction, TAG_LIST* sideB);

namespace loft {

// Walks the section from vertex a towards b and returns each step's fin (or
// edge, on a wire): at most one loop, ending at b or where the section
// ends. The vertices met before b go to *vertices when asked.
std::vector<int> WalkSection(JMLoftCrossSection& section, int a, int b, std::vector<int>* vertices);
// The section's ordered edges again as one chain of its former ordered
// edges and the span's (a fin stands for its edge).
void RechainOrderedEdges(JMLoftCrossSection& section, const QX_PROFILE_CVS& span);
// Puts the start fin's edge first in a sheet section's closed loop, the
// others following along the fin (nothing to do without a start fin).
void StartLoopAtStartFin(JMLoftCrossSection& section);
// A direction at an angle to an ellipse's major axis, turned towards the
// point where the ellipse's own angle matches: by (1 - ratio) pi / 8 at pi/4
// from the axis, not at all along or across it.
tagGUnitVector EllipseCorrectedDirection(const tagGUnitVector& direction, const tagGUnitVector& major,
                                         const tagGUnitVector& normal, double ratio);

}  // namespace loft
