// The path sweeps' statuses and the tokens of their option records, in one
// place for both sweeps: GM_BODY_make_swept_body under a version-8 record
// and GM_BODY_make_swept_body_2 (gm_ops.h).
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// One status table for both path sweeps; each status means one thing in
// both (GM_sweep_status_* and GM_SWEEP2_* carry the same values):
//
// | status | meaning                                                              |
// |--------|----------------------------------------------------------------------|
// | 21580  | the body was made                                                    |
// | 21581  | OCCT stopped with an exception                                       |
// | 21582  | a bad profile: no planar one-face sheet or single chain, a point, or |
// |        | a closed profile in a plane that holds the path's tangent at its     |
// |        | path vertex (it would sweep into no volume)                          |
// | 21583  | a bad path: no chain, a start or path vertex not on it               |
// | 21584  | a bad guide (GM_BODY_make_swept_body_2 only)                         |
// | 21586  | no longer answered: a result the validity check rejects is 21588     |
// | 21587  | a law or a vertex match that cannot be followed                      |
// | 21588  | a self-intersecting result: a profile reaching past the path's       |
// |        | tightest centre of curvature, faces of the new tool that cross one   |
// |        | another (a path or sections crossing themselves), a result the       |
// |        | validity check rejects; with several profiles also matched profiles  |
// |        | of unequal edge counts, whose faces cannot meet edge to edge         |
// | 21589  | the swept shell cannot be closed into a solid                        |
// | 21590  | the sweep cannot follow the path                                     |
// | 21592  | a record the layer does not read                                     |
enum {
    GM_SWEEP2_self_intersect = GM_sweep_status_self_intersect,
};

// Tokens of the records beyond those gm_ops.h names.
enum {
    // modes of the version-8 record (GM_sweep_mode_helical_path 22211 and
    // GM_sweep_mode_axis_path 22213 in gm_ops.h)
    GM_sweep_mode_plain = 22210,       // the oldest records' mode
    GM_sweep_mode_transition = 22212,  // the mode of the one record version between 22211 and 22213
    // third tokens callers give instead of GM_sweep_twist_token (21832)
    GM_sweep_twist_token_unisurf = 21830,
    GM_sweep_twist_token_general = 21831,
    // the version-6 record's last members
    GM_SWEEP2_scale_token = 23150,
    GM_SWEEP2_scale_token_alternative = 23151,
    GM_SWEEP2_update_token = 23250,
    GM_SWEEP2_profile_law_token = 23290,
    // alignments beyond GM_sweep_align_normal (21560) and
    // GM_sweep_align_parallel (21561)
    GM_sweep_align_single_edges = 21562,  // Frenet frame; path and guides of one edge each
    GM_sweep_align_discrete = 21563,      // a discrete frame along the path
    // the path kind the loft call's sweep route and the sections' own
    // sweep give (GM_sweep_path_token otherwise)
    GM_sweep_path_token_loft = 21521,
};

// Statuses of the lofted-body call (its loft and sweep routes) that this
// layer never answers: older kernels do, and callers still map each to its
// feature error (the name's number).
enum {
    GM_LOFT_unanswered_177 = 21558,
    GM_LOFT_unanswered_180 = 21559,
    GM_LOFT_unanswered_124 = 21591,
    GM_LOFT_unanswered_122 = 21593,
    GM_LOFT_unanswered_123 = 21594,
    GM_LOFT_unanswered_180_sweep = 21595,
    GM_LOFT_unanswered_181 = 22000,
    GM_LOFT_unanswered_186 = 22001,
    GM_LOFT_unanswered_119 = 22002,
    GM_LOFT_unanswered_182 = 22003,
    GM_LOFT_unanswered_194 = 22004,
};

}  // extern "C"
