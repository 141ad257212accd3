// Raw OCCT counterparts of the extend and replace surfaces, for benchmarks:
// the work is done on the shapes of the given entities and nothing in the
// entity table changes.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// The face of the solid raised by distance along its outward normal directly
// in OCCT: its prism (BRepPrimAPI_MakePrism) fused on (BRepAlgoAPI_Fuse) and
// the faces on one surface merged (ShapeUpgrade_UnifySameDomain). *n_faces
// and *volume of the result.
int GM_TEST_raw_raise_face(GM_tag_t body, GM_tag_t face, double distance, int* n_faces, double* volume);
// The face's surface over the face's uv box continued by distance across
// its u-low side (GeomLib::ExtendSurfByLength, continuity cont), made a face
// (BRepBuilderAPI_MakeFace) and checked (BRepCheck_Analyzer). *area of the
// new face.
int GM_TEST_raw_extend_face(GM_tag_t face, double distance, int cont, double* area);

// The n-th next sheet extension (GM_BODY_extend, n >= 1; 0 withdraws one not
// yet due) reports each extended edge's successor as split: its tracking
// record lists a lateral edge as a second product (the body is extended as
// usual), so callers' handling of a split successor can be tested.
int GM_TEST_extend_split_successor_next(int n);

}  // extern "C"
