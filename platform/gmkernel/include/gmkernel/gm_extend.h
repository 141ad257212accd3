// Growing a sheet across chosen laminar edges: each face of an edge is
// rebuilt on its surface continued across the edge by a distance measured
// along the surface, keeping its tag, as does the edge on its successor.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// Extension shapes: how the surface continues beyond the edge.
// - natural: the surface itself (analytic surfaces as they are, B-surfaces
//   by extrapolating their end span exactly, rational ones included);
// - linear: each cross curve goes on along its end tangent (G1 across the
//   old edge); the distance is the chord along that tangent;
// - soft: a curvature-continuous continuation (G2) of the same length.
// On a plane the three are alike. A negative distance trims the face back
// on its own surface for every shape.
enum {
    GM_extend_natural = 22750,
    GM_extend_linear = 22751,
    GM_extend_soft = 22752,
    GM_extend_token_a = 22760,   // accepted, not interpreted
    GM_extend_token_b = 22910,   // accepted, not interpreted
    GM_extend_token_c = 22911,   // accepted, not interpreted
};

// Option record, version 2, in the kernel's field order.
typedef struct GM_BODY_extend_o_s {
    int o_t_version;       // 2
    GM_logical_t flag;     // accepted, not interpreted
    int shape;             // GM_extend_natural, _linear or _soft
    int token_a;           // GM_extend_token_a
    double distance;       // along the surface; negative trims
    int token_b;           // GM_extend_token_b or _c
    int reserved;          // 0
} GM_BODY_extend_o_t;
static_assert(sizeof(GM_BODY_extend_o_t) == 32, "extend option record v2");

typedef struct GM_BODY_extend_r_s {
    int status;            // GM_replace_done (21450) or GM_replace_failed (21452)
} GM_BODY_extend_r_t;

// Extends the sheet body across its laminar edges by options->distance.
// Each face of an edge must be a four-sided patch of its surface whose
// sides are iso lines (a plane face: four straight sides at right angles
// in any direction), and an extended edge must be a whole side.
// - the face keeps its tag, the edge keeps its tag on its successor
//   (tracked GM_track_modified, one product);
// - where an end of an extended edge meets a side that is not extended, a
//   new lateral edge continues that side from the old vertex to the new
//   one (GM_track_created, original: the neighbouring edge of that side,
//   which keeps its tag); with a negative distance that neighbour is
//   trimmed instead (modified);
// - two extended edges meeting at a corner meet again at the new corner.
// Errors, with the body unchanged: GM_ERR_bad_argument (no edges, an edge
// twice, of another body or not laminar, a bad record, a distance that is
// zero, not finite or beyond the size box), GM_ERR_bad_tag /
// GM_ERR_wrong_class, GM_ERR_replace_failed (a face that is no such patch,
// an edge that is no iso line, a trim that swallows the face, a
// continuation past a pole or an apex, a result that fails the check, a
// grown face that runs into another face of the sheet or onto its own
// boundary);
// results->status is then GM_replace_failed, else GM_replace_done.
int GM_BODY_extend(GM_tag_t body, int n_edges, const GM_tag_t* edges, const GM_BODY_extend_o_t* options,
                   GM_track_r_t* tracking, GM_BODY_extend_r_t* results);

}  // extern "C"
