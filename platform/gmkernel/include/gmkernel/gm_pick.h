// Picking the faces of a body from a ray, and planar rectangular sheets.
#pragma once

#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_types.h"

extern "C" {


enum {
    GM_pick_method_nearest = 20901,   // faces ranked by the distance from the ray's
                                      // start to their nearest point
    GM_pick_ahead_of_start = 22181,   // only faces whose nearest point is not behind
                                      // the start (along the direction, within tolerance)
};

typedef struct GM_BODY_pick_topols_o_s {
    int max_faces;            // at most this many faces (3)
    int max_edges;            // at most this many edges among the entities met (2)
    int max_vertices;         // at most this many vertices among the entities met (1)
    int method;               // GM_pick_method_nearest
    int side;                 // GM_pick_ahead_of_start
    double tolerance;         // how near a pick point must lie to an edge or vertex to meet it
} GM_BODY_pick_topols_o_t;

typedef struct GM_BODY_pick_topols_r_s {
    int n_faces;
    GM_tag_t* faces;          // nearest first (ties in the body's face order)
    double* distances;        // from the ray's start to each face's pick point
    GM_vector_t* points;      // the pick points
    int n_met;
    GM_tag_t* met;            // the vertices and edges the nearest picks lie on, in pick order
} GM_BODY_pick_topols_r_t;
// Frees the record's arrays and clears it.
int GM_BODY_pick_topols_r_f(GM_BODY_pick_topols_r_t* results);

// The faces of a body picked from a ray (start, unit direction) under the
// options: each face's pick point is its point nearest the start (for a
// cylinder whose axis passes through the start, the point of the circle
// there that the face holds); the second list gives the vertices and edges
// (within the tolerance) on which the nearest picks lie, where the pick
// first lands. A body without faces picks nothing.
int GM_BODY_pick_topols(GM_tag_t body, GM_vector_t start, GM_vector_t direction, const GM_BODY_pick_topols_o_t* options,
                        GM_BODY_pick_topols_r_t* results);

// A width x height planar sheet of one face, centred on the basis's
// location, its normal the basis's axis and its width along the reference.
int GM_BODY_create_sheet_rectangle(double width, double height, GM_axis2_t basis, GM_tag_t* body);

// The solid cylinder between the planes square to the record's axis at the
// interval's ends (measured along the axis from the basis location): three
// faces, the lateral one the only face on its cylinder surface. Refuses a
// non-finite record, a radius <= 0 and an empty interval (GM_ERR_bad_argument).
int GM_BODY_create_solid_cyl(const GM_CYL_sf_t* cylinder, GM_interval_t range, GM_tag_t* body);
// The solid cone between the planes square to the axis at the interval's
// ends; the record's radius lies in the plane of its basis location and
// grows along the axis by the half angle. Three faces, two when an end of
// the interval is the apex (within the session precision); an interval past
// the apex, a half angle of 0 or 90 degrees and non-finite numbers are refused.
int GM_BODY_create_solid_cone(const GM_CONE_sf_t* cone, GM_interval_t range, GM_tag_t* body);

}  // extern "C"
