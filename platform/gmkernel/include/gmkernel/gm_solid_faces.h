// Solids from faces, the plain face hollow and edge smoothness.
#pragma once

#include "gmkernel/gm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    GM_make_solid_heal_cap = 18083,      // close each free loop with a face of its own
    GM_make_solid_unclosed = 18103,      // local result: a free loop could not be closed
};

// Copies of the faces (all of one body) sewn together, each free loop closed
// by a face (on the loop's plane when it is planar, else a filling surface)
// and made solid: one body per connected set of the faces, in the order of
// each set's first face. The copies carry the faces' attributes as copies
// do; the closing faces carry none. With local_check set, a loop that cannot
// be closed answers GM_ERR_OK with *local_result GM_make_solid_unclosed and
// no bodies; without, it answers GM_ERR_no_feature_volume. *bodies is kernel
// memory (GM_MEMORY_free).
int GM_FACE_make_solid_bodies(int n_faces, const GM_tag_t* faces, int heal, int local_check, int* n_bodies,
                              GM_tag_t** bodies, int* local_result);

// The hollow of GM_FACE_hollow_2 (same faces, offsets and failures); made
// (n_faces entries, the caller's) receives per listed face the wall face the
// hollow made from it, or 0.
int GM_FACE_hollow(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                   const void* options, GM_tag_t* made);

// Whether the faces of the edge meet smoothly along it: their normals, with
// the faces' orientation, agree within angular_tolerance (radians) at samples
// along the edge. An edge with other than two faces is not smooth.
int GM_EDGE_is_smooth(GM_tag_t edge, double angular_tolerance, GM_logical_t* smooth);

#ifdef __cplusplus
}
#endif
