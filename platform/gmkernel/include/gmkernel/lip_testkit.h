// Raw OCCT counterpart of a lip along the outer rim of a shelled regular
// polygon, for the benchmark that sets the library's cost beside OCCT's own.
// Nothing in the entity table changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The n mitred pieces of a lip on the outer rim edges of a regular n-gon of
// the circumradius (its first corner on +x) whose rim lies at z = top: piece
// k the prism from top to top + height over the quadrilateral between rim
// edge k and the same edge moved width inward (the polygon's offset),
// made with BRepPrimAPI_MakePrism. Then, one by one (single_fuse 0): piece
// 0 fused with piece 1, the result with piece 2 and so on, and the whole
// with the part's shape (BRepAlgoAPI_Fuse each); or (single_fuse 1) one
// fuse of the part with every piece as a tool. volume and n_faces receive
// the result's volume and face count.
int GM_TEST_raw_polygon_lip(GM_tag_t part, int n, double circumradius, double top, double width, double height,
                            GM_logical_t single_fuse, double* volume, int* n_faces);

}  // extern "C"
