// Sweeps and spins of construction surfaces: a wire stays a wire (it sweeps
// into the sheet of its laterals, a closed wire into a tube without caps),
// and the far end of the sweep carries the names of the profile.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

typedef struct GM_sweep_o_s {
    int keep_wire;     // a wire body sweeps into the sheet of its laterals, a closed one too
    int copy_to_far;   // the edges and vertices at the far end get copies of the
                       // copy-always attributes (names included) of the profile
                       // edges and vertices they come from; a full spin ends at
                       // its profile, whose edges stay edges of the body (the
                       // seams of their faces) with their tags and attributes
} GM_sweep_o_t;

// Per side face of the sweep record, the edge at the far end of its source
// edge (0 where there is none: a full turn ends where it starts).
typedef struct GM_sweep_far_r_s {
    int n_far_edges;
    GM_tag_t* far_edges;
} GM_sweep_far_r_t;

int GM_sweep_far_r_f(GM_sweep_far_r_t* record);

// GM_BODY_sweep and GM_BODY_spin under options (null: as those); far may be
// null.
int GM_BODY_sweep_2(GM_tag_t body, GM_vector_t path, const GM_sweep_o_t* options, GM_sweep_r_t* record,
                    GM_sweep_far_r_t* far);
int GM_BODY_spin_2(GM_tag_t body, GM_axis1_t axis, double angle, const GM_sweep_o_t* options,
                   GM_sweep_r_t* record, GM_sweep_far_r_t* far);

}  // extern "C"
