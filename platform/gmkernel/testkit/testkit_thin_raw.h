// The start both raw thin-feature comparisons share: copies of the listed
// faces sewn into one shape, with the way from each listed face to its
// sewn copy.
#pragma once

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

#include "gmkernel/gm_types.h"

namespace gmk::raw {

struct SewnFaceCopies {
    BRepBuilderAPI_Copy copier;
    BRepBuilderAPI_Sewing sew{1e-6};
    std::vector<TopoDS_Shape> originals;
    // Copies and sews the n faces; GM_ERR_bad_argument when an offset is no
    // length.
    int make(int n, const GM_tag_t* faces, const double* offsets);
    // The sewn copy of listed face i.
    TopoDS_Shape sewnFace(int i) const;
};

}  // namespace gmk::raw
