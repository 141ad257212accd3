// Raw OCCT counterpart of a protrusion made normal to a face, for
// benchmarks that set the library's cost beside OCCT's own. Nothing in the
// entity table changes.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// On a copy of the body's shape: the square [x0, x0 + side] x [y0, y0 + side]
// at height z split into the body's face there (BRepFeat_SplitShape), that
// region copied and thickened by `thickness` along its normal
// (BRepOffset_MakeOffset, skin mode with thickening, joined by
// intersection), and fused with the split body (BRepAlgoAPI_Fuse).
// *volume: the result's volume; *n_faces its faces.
int GM_TEST_raw_square_boss(GM_tag_t body, double x0, double y0, double z, double side, double thickness,
                            int* n_faces, double* volume);

}  // extern "C"
