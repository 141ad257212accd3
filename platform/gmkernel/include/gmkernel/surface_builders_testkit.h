// Raw OCCT counterparts of the construction-surface builders, for
// benchmarks that set the layer's cost beside OCCT's own. Nothing in the
// entity table changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The polyline through the n points swept along `sweep` into a sheet
// (BRepPrimAPI_MakePrism of its wire) and checked (BRepCheck_Analyzer).
// n_faces receives the sheet's face count, valid 1 when it passed.
int GM_TEST_raw_sheet_prism(int n, const GM_vector_t* points, GM_vector_t sweep, int* n_faces, int* valid);
// A patch through the closed polygon of the n points
// (BRepOffsetAPI_MakeFilling, each side a C0 boundary). area receives the
// patch's area.
int GM_TEST_raw_fill_polygon(int n, const GM_vector_t* points, double* area);

}  // extern "C"
