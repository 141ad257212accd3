// Raw OCCT counterparts of an extruded boss with drafted sides and of a
// rectangular cut through a plate, for benchmarks that set the feature
// library's cost beside OCCT's own. Nothing in the entity table changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// A box of base x base (at the origin) and height h; on its top a square
// boss of side a at (x, y), of height hb, its four sides drafted by angle
// (BRepOffsetAPI_DraftAngle about the plane of the box's top, along +z),
// fused with the box (BRepAlgoAPI_Fuse). n_faces: the faces of the result.
int GM_TEST_raw_drafted_boss(double lx, double ly, double h, double x, double y, double a, double hb, double angle,
                             int* n_faces);

// The body minus a prism of w x d over (x, y) through z in [z0, z1]
// (BRepAlgoAPI_Cut on the body's shape). n_faces: the faces of the result.
int GM_TEST_raw_prism_cut(GM_tag_t body, double x, double y, double w, double d, double z0, double z1, int* n_faces);

// The same drafted boss as GM_TEST_raw_drafted_boss, standing at height h
// on the body (its shape as it is now), fused with it. n_faces: the faces
// of the result.
int GM_TEST_raw_drafted_boss_on(GM_tag_t body, double h, double x, double y, double a, double hb, double angle,
                                int* n_faces);

}  // extern "C"
