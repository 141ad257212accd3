// Tapering faces (drafts) and re-sharing geometry of a body.
//
// Conventions as for every GM_* function (see gm_ops.h): the return value is
// the kernel error code; arrays handed out are GM_MEMORY_alloc'd; a failed
// operation leaves its body exactly as it was.
#pragma once

#include "gmkernel/gm_ops.h"

extern "C" {

// Option tokens of the taper.
enum {
    GM_check_fa_fa_no_c = 18340,           // no face-face check of the result
    GM_check_fa_fa_yes_c = 18341,          // the result is checked (faces must not cross)
    GM_taper_method_curve_c = 21845,
    GM_taper_method_surface_c = 21846,
    GM_taper_method_isocline_c = 21847,    // the faces turn about their references
                                           // (the only method this layer builds)
    GM_taper_token_a = 22431,              // passed on, not interpreted
    GM_taper_token_b = 23041,
    GM_taper_token_c = 23170,
    GM_taper_token_c_alt = 23171,
};

// Statuses of the taper.
enum {
    GM_ERR_taper_failed = 1050,     // the tapered faces could not be built (OCCT's
                                    // draft failed, or neighbouring faces no longer
                                    // meet); results->status is GM_replace_failed
    GM_ERR_taper_invalid = 1051,    // the result would fail the validity check
                                    // (tapered faces cross their neighbours)
    GM_ERR_taper_reference = 1052,  // a reference the layer cannot taper about: its
                                    // neutral line on the face runs along the
                                    // direction, is made of several curves while
                                    // curved and not square to the direction, or
                                    // is missing (a curved surface that does not
                                    // meet the face); a step edge that does not
                                    // lie in a plane square to the direction
};

// Taper option record, version 7, in the kernel's field order.
typedef struct GM_FACE_taper_o_s {
    int o_t_version;            // 7
    GM_logical_t merge_face;    // faces left on one surface by the taper merge
                                // (tracked as 21504)
    int check_fa_fa;            // GM_check_fa_fa_*: the result is always checked
    int n_tapered_edges;        // accepted; not interpreted
    const GM_tag_t* tapered_edges;
    int n_normal_edges;         // hinge edges: a face bounded by one of them turns
    const GM_tag_t* normal_edges; // about it instead of about its reference
    int method;                 // GM_taper_method_*
    double reserved_double;     // 0.0
    int reserved_int;           // 0
    int token_a;                // 22431
    int token_b;                // 23041
    int reserved_words[3];      // 0, 0, 0
    int token_c;                // 23170 (or 23171)
} GM_FACE_taper_o_t;

// Tapers faces of one solid body. Face i turns about reference i by
// `angle` (radians) with respect to the draw direction `direction`, so that
// afterwards it makes that angle with the direction:
//   - a plane (a plane surface, a planar B-surface or a face on a plane) is
//     the neutral surface: the face keeps its line of intersection with it;
//   - a curved surface: the line where it meets the face is kept;
//   - an edge is the hinge (the neutral line).
// A neutral line lying in a plane square to the direction: the face turns
// about that plane. A straight neutral line inclined to the direction (a 3-D
// parting line) on a planar face: the face turns about the line itself. A
// curved neutral line not square to the direction (one edge, or the one
// curve where a curved surface meets the face): the face is put onto the
// surface ruled from the line along the direction turned by the angle
// towards the inside (its rulings make the angle with the direction); its
// neighbours meet it along their own surfaces. A line running along the
// direction answers GM_ERR_taper_reference.
// Sense: a positive angle turns each face so that the body narrows along the
// direction (the faces lean inwards going along it); a negative angle widens
// it. A face listed more than once is tapered about its first reference,
// with one exception, the step draft: a face listed under a plane and under
// one or more of its own edges turns about the plane, and where such an
// edge lies off the plane (it must lie in a plane square to the direction)
// the face leaves it: a step face is built between the edge, which stays
// where it is with the neighbour across it, and the face's new boundary.
// Step faces lie in the planes of their edges; the steps of one height form
// one face. They are tracked as created (21502) with the tapered face, its
// step edges and its plane among the originals.
// The faces keep their tags; faces, edges and vertices that survive keep
// theirs. tracking (may be null) receives GM_track_modified (21501) for
// every tapered face (its neighbours, whose boundaries moved, are not
// reported), GM_track_created (21502) for faces the taper made (the
// originals include the reference of the tapered neighbour),
// GM_track_split (21503) and GM_track_merged (21504). results->status is GM_replace_done (21450) on
// success and GM_replace_failed on failure. tolerance: the accuracy asked
// (1e-5 or 1e-6); options may be null (version-7 defaults).
// Statuses: GM_ERR_bad_argument for an empty list, a non-finite or out of
// range number (|angle| must stay below pi/2), a null direction;
// GM_ERR_bad_body_type for a body that is no solid; GM_ERR_taper_*.
int GM_FACE_taper(int n_faces, const GM_tag_t* faces, const GM_tag_t* references, GM_vector_t direction, double angle,
                  double tolerance, const GM_FACE_taper_o_t* options, GM_track_r_t* tracking,
                  GM_TOPOL_local_r_t* results);

// After curves were copied and imprinted: the edges of the body that lie on
// one curve (same type and parameters within tolerance) get one curve
// object again (the edges keep their tags; their curve entities stay their
// own). share_surfaces is accepted: faces keep their own surface objects,
// to which their curves on the surface are tied. n_shared (may be null) receives
// the number of edges and faces that were rebound.
int GM_BODY_share_geom(GM_tag_t body, GM_logical_t share_surfaces, int* n_shared);

}  // extern "C"
