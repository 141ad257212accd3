/*
 * Wraps the calls that split faces at a parting line, find a point inside a face and build a
 * kernel vector, so that callers work with std::vector and plain status codes.
 */
#include "frame/PlatformParting.h"

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>

#include "frame/PlatformKernel.h"

namespace pf {

int FaceSplitAtParting(const std::vector<int>& faces, const GM_vector_t& direction, double tolerance,
                       const FuPartingSplitOptions& options, std::vector<int>& partingEdges) {
    partingEdges.clear();
    int n = 0;
    KernelArray edges;
    const int err = FuFaceSplitAtParting(static_cast<int>(faces.size()), faces.data(), direction, 0.0, tolerance,
                                         &options, nullptr, nullptr, nullptr, &n, edges.As<int>());
    // An error leaves partingEdges empty, because it was cleared before the call and is filled
    // only below.
    if (err) return err;
    const int* tags = edges.Get<int>();
    if (tags) partingEdges.assign(tags, tags + n);
    return 0;
}

int FaceFindInteriorPoint(int face, GM_vector_t* point) { return GM_FACE_find_interior_point(face, point); }

GM_vector_t BuildGMUnitVector(const tagGUnitVector& vector) { return FsBuildGMUnitVector(&vector); }

}  // namespace pf
