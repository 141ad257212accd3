// The feature volume of a set of faces: the material a feature's faces
// added to or removed from their body, as a solid of its own, for copying
// the feature elsewhere on the body.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

enum {
    GM_FACE_volume_added = 1,     // the faces bound material they added (a boss)
    GM_FACE_volume_removed = -1,  // the faces bound material they removed (a pocket, a hole)
    GM_ERR_no_feature_volume = 1045,  // the faces' free boundary cannot be capped into a solid
};

// Builds a new solid body in the faces' partition from copies of the faces
// (all of one solid body) and caps: the faces' free boundary (edges used by
// one of them only) must form closed loops, each lying on the surface of one
// neighbouring face outside the set, and each loop is capped on that
// surface. seed_images[i] (room for n_faces) receives the volume's face made
// from faces[i]; *sense says whether the body gained or lost that volume.
// The body is not changed. GM_ERR_bad_argument for faces of several bodies
// or a non-solid body, GM_ERR_no_feature_volume when no closed, valid solid
// results.
int GM_FACE_make_feature_volume(int n_faces, const GM_tag_t* faces, GM_tag_t* volume, int* sense,
                                GM_tag_t* seed_images);

// The same volume by local defeaturing, for faces whose free boundary spans
// several surfaces (rounds, chamfers): the body's material within the
// faces' box (enlarged) is taken, the faces are removed from that piece
// with their neighbours grown over the gap, and the volume is what the
// piece gained (the faces removed material: a round on an outer edge) or
// lost (they added it: a fillet in a corner). Arguments and answers as
// GM_FACE_make_feature_volume; GM_ERR_no_feature_volume as well when the
// faces cannot be removed or the difference is not one solid holding an
// image of every face.
int GM_FACE_make_defeatured_volume(int n_faces, const GM_tag_t* faces, GM_tag_t* volume, int* sense,
                                   GM_tag_t* seed_images);

}  // extern "C"
