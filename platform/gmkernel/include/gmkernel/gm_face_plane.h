// The section of a plane face bounded by straight edges by a plane, in
// closed form.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// The line where the face's plane meets the plane through the origin with
// the normal, clipped by the face's loops: the crossings of its edges with
// the plane, in order along the line, taken in pairs. *answered is 1 when
// the face lies on a plane, every edge of it is straight and has two
// vertices, no edge is used twice and no vertex lies on the plane within its
// tolerance; then the curves are the pieces of the line inside the face
// (new lines, each over its bounds; none when the planes are parallel and
// apart). *answered is 0, with no curves, when the face is of another kind
// or touches the plane at a vertex or along an edge: the general section
// must answer for it. Nothing in the face's body changes.
int GM_FACE_section_by_plane(GM_tag_t face, GM_vector_t origin, GM_vector_t normal, GM_logical_t* answered,
                             int* n_curves, GM_tag_t** curves, GM_interval_t** bounds);

}  // extern "C"
