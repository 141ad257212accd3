// Projections of curves onto sheets, bodies of copies of edges, checks of
// a curve's geometry and the vertex of a point's minimum body.
#pragma once

#include "gmkernel/gm_ops.h"
#include "gmkernel/gm_types.h"

extern "C" {

// A curve over an interval projected along a direction onto a sheet (or any
// body): only the pieces on the direction's side of the curve are kept, and
// each is imprinted on the face it lies on, so the new edges are edges of
// the body with fins on its faces (faces keep their tags; one piece of a
// split face keeps it). The curve itself is not consumed. No edge (n 0)
// when the projection misses the body.
int GM_BODY_project_curve_dir(GM_tag_t body, GM_tag_t curve, GM_interval_t interval, GM_vector_t direction,
                              double tolerance, int* n_new_edges, GM_tag_t** new_edges);
// Options of GM_BODY_imprint_cus_vec (version 2).
typedef struct GM_BODY_imprint_cus_vec_o_s {
    int o_t_version;  // 2
    int method;       // 22811
    int merge;        // 22780
} GM_BODY_imprint_cus_vec_o_t;
// Per curve, the entities its imprint made.
typedef struct GM_BODY_imprint_cus_vec_r_s {
    int n_curves;
    int* n_entities;
    GM_tag_t** entities;
} GM_BODY_imprint_cus_vec_r_t;
int GM_BODY_imprint_cus_vec_r_f(GM_BODY_imprint_cus_vec_r_t* results);
// Curves over intervals projected along a direction, both ways, onto every
// face of the body they reach, and imprinted there (faces keep their tag on
// one piece, their attributes on all). The curves stay. A curve whose
// projection misses the body makes nothing (a count of 0).
int GM_BODY_imprint_cus_vec(GM_tag_t body, int n_curves, const GM_tag_t* curves, const GM_interval_t* intervals,
                            GM_vector_t direction, double tolerance, const GM_BODY_imprint_cus_vec_o_t* options,
                            GM_BODY_imprint_cus_vec_r_t* results);
// GM_BODY_imprint_curves_normal with the projection approximated within the
// tolerance (at least 1e-7) rather than OCCT's default of 1e-4.
int GM_BODY_imprint_curves_normal_accurate(GM_tag_t body, int n_curves, const GM_tag_t* curves, double tolerance,
                                           int* n_new_edges, GM_tag_t** new_edges);
// One wire body of copies of the edges (branching and disjoint pieces
// allowed), the copies carrying the edges' attributes.
int GM_TOPOL_make_general_body(int n_edges, const GM_tag_t* edges, GM_tag_t* body);
// Checks a curve's geometry: a degenerate curve or a B-curve not C1 inside
// (GM_check_bad_geometry), a B-curve crossing itself
// (GM_check_self_intersecting). No fault for a good curve. A surface:
// a point without a normal on a sample grid, or a B-surface's crease
// (GM_check_bad_geometry).
int GM_GEOM_check(GM_tag_t geom, int* n_faults, GM_check_fault_t** faults);
// The vertex of the minimum body made from the point (GM_ERR_bad_tag when
// none made from it stands).
int GM_POINT_ask_vertex(int point, int* vertex);

}  // extern "C"
