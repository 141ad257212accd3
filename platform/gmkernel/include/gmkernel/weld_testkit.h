// Raw OCCT counterpart of the fillet weld's beads, for benchmarks that set
// the library's cost beside OCCT's own. Nothing in the entity table changes.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// For each pair (first[i], second[i]) of planar faces meeting square at a
// common edge: both faces offset along their normals by `leg`
// (BRepOffsetAPI_MakeOffsetShape on the face alone), the offsets met by
// BRepAlgoAPI_Section as the path, the right triangle of legs `leg` in the
// corner square to the path at its start piped along it
// (BRepOffsetAPI_MakePipe); then every bead fused in one BRepAlgoAPI_Fuse.
// *volume: the result's volume; *n_faces its faces.
int GM_TEST_raw_fillet_weld_beads(int n_pairs, const GM_tag_t* first, const GM_tag_t* second, double leg,
                                  int* n_faces, double* volume);

}  // extern "C"
