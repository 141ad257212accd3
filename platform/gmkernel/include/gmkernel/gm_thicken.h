// Thickening a sheet into a solid by the general offset construction: any
// sheet of one piece (creased, curved, closed) becomes the solid between
// the sheet and its offset, with every new face tracked to the sheet face,
// edge or vertex it grew from.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// Option record of GM_BODY_thicken_3, version 7, in the kernel's field
// order. The tokens are accepted and not interpreted.
enum {
    GM_thicken_check_fa_fa_no = 18340,
    GM_thicken_check_fa_fa_yes = 18341,
    GM_thicken_token_a = 22040,
    GM_thicken_offset_token = 22150,
    GM_thicken_offset_token_2 = 22151,
    GM_thicken_token_b = 22640,
    GM_thicken_token_c = 23321,
};
typedef struct GM_BODY_thicken_o_s {
    int o_t_version;      // 7
    int reserved_a[4];    // 0
    int check_fa_fa;      // GM_thicken_check_fa_fa_no or _yes
    int token_a;          // GM_thicken_token_a
    double reserved_b[3]; // 0.0
    int offset_token;     // GM_thicken_offset_token or _2
    int reserved_c[4];    // 0
    int token_b;          // GM_thicken_token_b
    double reserved_d;    // 0.0
    char flag;            // false
    int token_c;          // GM_thicken_token_c
} GM_BODY_thicken_o_t;
static_assert(sizeof(GM_BODY_thicken_o_t) == 96, "thicken option record v7");

// The record a caller starts from.
GM_BODY_thicken_o_t GM_BODY_thicken_o_default(void);

// Thickens a sheet body (one connected piece) into a solid in place, the
// body keeping its tag. The solid lies between the sheet moved by `front`
// along its face normals and the sheet moved by `back` against them (front,
// back >= 0, front + back > 0). With only one of them the sheet stays where
// it is as one cap, its faces, edges and vertices keeping their tags; with
// both, the sheet is first moved by front (its entities keep their tags on
// the front cap) and then thickened backwards.
// Every new face gets one GM_track_created (21502) entry per source, class
// face: the sheet face an offset cap lies over, the sheet edge a side face
// grew from, the vertex a corner face grew from. The new faces, edges and
// vertices take the attributes of the sheet entity they derive from, as the
// definitions' copy rules allow. Each offset cap is checked against its
// sheet face and the solid for validity and self-intersection.
// report->status: GM_replace_done (21450) on success; on failure
// GM_replace_failed with the answer 1010 and the body unchanged.
// GM_ERR_bad_argument for bad distances, GM_ERR_bad_body_type for a body
// that is no sheet of one piece.
int GM_BODY_thicken_3(GM_tag_t body, double front, double back, double tolerance,
                      const GM_BODY_thicken_o_t* options, GM_track_r_t* tracking, GM_TOPOL_local_r_t* report);

}  // extern "C"
