// The library's calls of the split at the parting line of a draw direction.
#pragma once

#include <featutil/fu_parting.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace pf {

// FuFaceSplitAtParting with angle 0.0: the non-planar faces split along
// their parting line for the direction; the parting edges. The kernel's
// status.
int FaceSplitAtParting(const std::vector<int>& faces, const GM_vector_t& direction, double tolerance,
                       const FuPartingSplitOptions& options, std::vector<int>& partingEdges);
// GM_FACE_find_interior_point: a point inside the face.
int FaceFindInteriorPoint(int face, GM_vector_t* point);
// FsBuildGMUnitVector: the kernel vector of a unit vector.
GM_vector_t BuildGMUnitVector(const tagGUnitVector& vector);

}  // namespace pf
