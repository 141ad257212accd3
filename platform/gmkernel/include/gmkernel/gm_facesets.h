// Face sets of a body bounded by given edges.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {
// Options of GM_BODY_find_facesets (version 1): the faces a wanted set holds.
typedef struct GM_BODY_find_facesets_o_s {
    int o_t_version;           // 1
    int choice;                // 15906: the sets holding an include face
    int n_include;
    const GM_tag_t* include;
} GM_BODY_find_facesets_o_t;
// The face sets of a body bounded by the listed edges (its faces grouped
// across every other edge) that hold one of the include faces, in
// results->groups_a (freed with GM_boolean_r_f). Nothing changes.
int GM_BODY_find_facesets(GM_tag_t body, int n_edges, const GM_tag_t* edges, const GM_BODY_find_facesets_o_t* options,
                          GM_boolean_r_t* results);


}  // extern "C"
