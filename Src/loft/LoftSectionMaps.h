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

namespace loft {

// Walks the section from vertex a towards b and returns each step's fin (or
// edge, on a wire): at most one loop, ending at b or where the section
// ends. The vertices met before b go to *vertices when asked.
std::vector<int> WalkSection(JMLoftCrossSection& section, int a, int b, std::vector<int>* vertices);
// The section's ordered edges again as one chain of its former ordered
// edges and the span's (a fin stands for its edge).
void RechainOrderedEdges(JMLoftCrossSection& section, const QX_PROFILE_CVS& span);
// A direction at an angle to an ellipse's major axis, turned towards the
// point where the ellipse's own angle matches: by (1 - ratio) pi / 8 at pi/4
// from the axis, not at all along or across it.
tagGUnitVector EllipseCorrectedDirection(const tagGUnitVector& direction, const tagGUnitVector& major,
                                         const tagGUnitVector& normal, double ratio);

}  // namespace loft
