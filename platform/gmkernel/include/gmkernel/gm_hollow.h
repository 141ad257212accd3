// Hollowing a solid into a shell of walls: each listed face becomes a wall
// of its own thickness (negative: inside the solid, positive: outside); the
// faces of the solid that are not listed are opened. Both calls leave the
// body exactly as it was when they fail.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// Option record of GM_FACE_hollow_3, in the kernel's field order.
enum {
    GM_hollow_check_fa_fa_no = 18340,
    GM_hollow_offset_token = 22150,
    GM_hollow_offset_token_2 = 22151,
};
typedef struct GM_FACE_hollow_o_s {
    int o_t_version;     // 3
    int check_fa_fa;     // GM_hollow_check_fa_fa_no
    char flag;           // accepted, not interpreted
    int offset_token;    // GM_hollow_offset_token or _2; accepted, not interpreted
} GM_FACE_hollow_o_t;

// The local result of GM_FACE_hollow_3: 21450 (GM_replace_done) and 21451
// are success; the failures leave the body as it was.
enum {
    GM_hollow_failed = 21453,       // the walls could not be built
    GM_hollow_invalid = 21454,      // the walls cross one another or fail the check
    GM_hollow_too_thick = 21456,    // a wall is as thick as the solid is wide
};
typedef struct GM_FACE_hollow_r_s {
    int status;
    int n_faces;          // the faces at which the hollow failed, when known
    GM_tag_t* faces;
} GM_FACE_hollow_r_t;
// Frees what the record owns and clears it.
int GM_FACE_hollow_r_f(GM_FACE_hollow_r_t* report);

// Hollows the solid that owns the faces. offsets[i] is the wall thickness at
// faces[i] (finite, |offset| > tolerance, all of one sign). Faces of the
// body that are not listed open the shell; with every face listed the solid
// keeps a closed void. Faces that stay keep their tags; each new wall face
// is handed out with the face it lies over (sources[k] -> products[k],
// kernel memory: GM_MEMORY_free). GM_ERR_bad_argument for bad numbers or
// faces, GM_ERR_bad_body_type when the body is no single solid, 1010 when the
// walls cannot be built.
int GM_FACE_hollow_2(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                     const void* options, int* n_pairs, GM_tag_t** sources, GM_tag_t** products);

// The same, reporting through a local result instead of failing: on a
// failure the answer is GM_ERR_OK with report->status one of the failures
// above. The tracking gets one GM_track_created entry per wall face
// (original: the face it lies over).
int GM_FACE_hollow_3(int n_faces, const GM_tag_t* faces, const double* offsets, double tolerance,
                     const GM_FACE_hollow_o_t* options, GM_track_r_t* tracking, GM_FACE_hollow_r_t* report);

}  // extern "C"
