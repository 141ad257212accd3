// Surface extension to a box, the last failure record, enquiries of spun
// and trimmed geometry, the edge check, and the pending edits of loop
// replacement (curves, points and surfaces detached and attached again,
// edges split and merged at vertices).
#pragma once

#include "gmkernel/gm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- the last failure record ----------------------------------------------------

// What a failure was, for callers that may pass over some failures. The
// classifying field `kind` holds:
//   GM_ERROR_kind_nothing_to_do (0): the operation had nothing to work on
//     (GM_SURF_extend of a surface that is unbounded or closed in every
//     direction that would need extending, e.g. an analytic surface);
//   GM_ERROR_kind_already_done (1): the input already satisfies the request
//     (GM_SURF_extend of a surface that already covers the box);
//   GM_ERROR_kind_failed (2): a real failure.
enum {
    GM_ERROR_kind_nothing_to_do = 0,
    GM_ERROR_kind_already_done = 1,
    GM_ERROR_kind_failed = 2,
};

typedef struct GM_ERROR_record_s {
    int code;          // the error code the failing function returned
    int kind;          // GM_ERROR_kind_*
    int entity;        // the entity it failed on (0 when none)
    char function[48]; // the failing function's name
} GM_ERROR_record_t;

// The record of the latest failure of a function that records failures
// (GM_SURF_extend, GM_EDGE_check and the pending-edit functions of this
// header). GM_ERR_general with a zeroed record when nothing failed yet in
// the session.
int GM_ERROR_ask_last(GM_ERROR_record_t* record);

// ---- surface extension -----------------------------------------------------------

enum {
    GM_SURF_extend_to_box_c = 22032,    // extend until the box is covered
    GM_SURF_extend_tangent_c = 22750,   // continue the surface along its tangents (G1)
    GM_SURF_extend_done_c = 22010,      // extended; the box is covered
    GM_SURF_extend_partial_c = 22012,   // extended as far as possible; part of the box stays uncovered
    GM_SURF_extend_not_done_c = 22011,  // not extended (see the last failure record)
};

typedef struct GM_SURF_extend_o_s {
    int o_t_version;        // 2
    int extension;          // GM_SURF_extend_to_box_c
    GM_box_t box;           // the box to cover
    GM_logical_t all_sides; // true: every side that falls short of the box is extended
    int shape;              // GM_SURF_extend_tangent_c
} GM_SURF_extend_o_t;

// Extends a B-spline or Bezier surface on each side whose boundary falls
// short of the box, along its tangents, until the points of the box project
// inside it. The surface entity changes in place; when it lies on a face,
// the face takes the extended surface (its boundary and tags stay).
// Surfaces that are unbounded or closed answer GM_ERR_surf_not_extended
// with the kind "nothing to do"; a surface that already covers the box
// answers it with the kind "already done". status gets the outcome.
enum { GM_ERR_surf_not_extended = 1171 };
int GM_SURF_extend(int surf, const GM_SURF_extend_o_t* options, int* status);

// ---- spun and trimmed geometry --------------------------------------------------------

typedef struct GM_SPUN_sf_s {
    int profile;        // a new curve entity: the profile swept round the axis
    GM_axis1_t axis;
} GM_SPUN_sf_t;
int GM_SPUN_ask(int spun, GM_SPUN_sf_t* sf);

typedef struct GM_TRCURVE_sf_s {
    int basis_curve;        // a new curve entity: the untrimmed curve
    GM_interval_t interval; // the trimmed part's parameters on it
} GM_TRCURVE_sf_t;
int GM_TRCURVE_ask(int trcurve, GM_TRCURVE_sf_t* sf);

// ---- edge check --------------------------------------------------------------------

enum {
    GM_EDGE_check_geometry_c = 18280,  // the edge's curve and its pcurves agree
    GM_EDGE_check_vertices_c = 18290,  // the vertices lie on the curve's ends
    GM_EDGE_check_sense_c = 18301,     // the curve runs from the start vertex to the end vertex
    GM_EDGE_check_size_c = 18310,      // the edge is not degenerate
};

// Fault states.
enum {
    GM_EDGE_state_bad_geometry = 13810,  // curve and pcurves disagree, or no curve
    GM_EDGE_state_bad_vertex = 13812,    // a vertex off the curve's end
    GM_EDGE_state_degenerate = 13815,    // shorter than the session precision
    GM_EDGE_state_reversed = 13819,      // the curve runs against the edge
};

typedef struct GM_EDGE_check_o_s {
    int o_t_version;  // 1
    int max_faults;   // at most this many faults are reported
    int geometry;     // GM_EDGE_check_geometry_c, or 0 to skip
    int vertices;     // GM_EDGE_check_vertices_c, or 0 to skip
    int sense;        // GM_EDGE_check_sense_c, or 0 to skip
    int size;         // GM_EDGE_check_size_c, or 0 to skip
} GM_EDGE_check_o_t;

// Each fault (GM_check_fault_t of gm_ops.h) holds a GM_EDGE_state_* and the
// edge, or the vertex at fault. faults is a kernel array (GM_MEMORY_free);
// null with no fault.
struct GM_check_fault_s;  // gm_ops.h
int GM_EDGE_check(GM_tag_t edge, const GM_EDGE_check_o_t* options, int* n_faults, struct GM_check_fault_s** faults);

// ---- pending edits of loop replacement ----------------------------------------------------
//
// Detaching an edge's curve or a vertex's point leaves its slot empty: the
// body is then pending, and every other operation that would change its
// shape answers GM_ERR_body_pending with the body as it was. The attach calls fill the slots; once no slot of the
// body is empty and every attached curve runs with its edge, the layer makes
// the edges on the attached curves between the vertices' points, the faces
// again on their surfaces with these edges, and hands the shape to the body
// with its history, so tags and attributes stay. Meanwhile enquiries answer
// the attached geometry (0 for an empty slot), and only these calls, the
// enquiries and deletion should be used on the body.

enum { GM_ERR_body_pending = 1172 };

// Splits the edge at the middle of its parameter interval: the first piece
// keeps the edge's tag; the new vertex and the new edge are handed out.
int GM_EDGE_euler_split(GM_tag_t edge, GM_tag_t* new_vertex, GM_tag_t* new_edge);
// Merges the two edges at a vertex of exactly two edges into one, the first
// edge at the vertex in kernel order keeping its tag; the other edge and the
// vertex die. The merged edge runs on the two curves joined.
int GM_VERTEX_euler_merge_edges(GM_tag_t vertex, GM_tag_t* kept_edge);
// Merges the two edges at a vertex of exactly two edges into one: the edge
// other than `edge` keeps its tag, `edge` and the vertex die. Curves on one
// line or one circle (the same way round) give one line or circle, others
// one B-curve. GM_ERR_bad_argument when the vertex has not exactly two edges
// or `edge` is not one of them, nothing changed.
int GM_EDGE_euler_merge_vertices(GM_tag_t edge, GM_tag_t vertex);
// The edges' curves are detached and deleted; their slots stay empty.
int GM_EDGE_detach_curves(int n_edges, const GM_tag_t* edges);
// The vertices' points are detached and deleted; their slots stay empty.
int GM_VERTEX_detach_points(int n_vertices, const GM_tag_t* vertices);
// Attaches points (free point entities) to vertices with an empty slot.
int GM_VERTEX_attach_points(int n_vertices, const GM_tag_t* vertices, const GM_tag_t* points);
// Attaches copies of surfaces to faces that have none; each face is made
// again on its surface with its boundary.
int GM_FACE_attach_surfs(int n_faces, const GM_tag_t* faces, const GM_tag_t* surfs);

#ifdef __cplusplus
}
#endif
