// Geometry of the kernel layer: analytic records and constructors, curve and
// surface evaluation, intersections, B-curve and B-surface standard records,
// geometric enquiries on faces and edges, closest points (range), boxes,
// mass properties and point containment.
//
// Conventions
// - Every function returns the kernel error code (GM_ERR_OK on success).
// - Positions and directions are GM_vector_t in model space (metres).
// - Arrays the kernel hands out are allocated with GM_MEMORY_alloc and freed
//   by the caller with GM_MEMORY_free; an empty answer hands out null.
// - Unbounded parameter ranges (a line, the v range of a cylinder, both
//   ranges of a plane) are reported clipped to +/- GM_SIZE_BOX around the
//   geometry's own origin, so every interval and uv box is finite.
// - A point lies on a curve or surface when it is within GM_LINEAR_TOLERANCE
//   of it (or within the OCCT tolerance of the edge or face it comes from).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

#define GM_SIZE_BOX 1000.0
#define GM_LINEAR_TOLERANCE 1e-7
// The longest segment inside the model box (its diagonal).
#define GM_SIZE_DIAGONAL (2.0 * 1.7320508075688772 * GM_SIZE_BOX)
// The longest length the layer takes (twice the box's diagonal: a tool that
// starts anywhere in the box and passes all of it).
#define GM_SIZE_LENGTH (2.0 * GM_SIZE_DIAGONAL)
// The largest tolerance the layer takes.
#define GM_SIZE_TOLERANCE 1.0

// Numbers handed to the layer. Every constructor, sweep, spin, transform,
// boolean option and query refuses with GM_ERR_bad_argument, before any
// geometry is made or changed, a number that is not finite, a position
// outside the model box (a coordinate beyond +/- GM_SIZE_BOX), a length,
// radius, distance, sweep vector or curve parameter longer than
// GM_SIZE_LENGTH, a tolerance that is negative or above GM_SIZE_TOLERANCE,
// and a direction that is null.

typedef unsigned char GM_byte_t;  // byte-sized flags of standard records

// ---- tokens -------------------------------------------------------------------

enum {
    // Kinds of curve/curve and curve/surface intersections.
    GM_INTERSECT_simple = 14611,        // the curves (or curve and surface) cross
    GM_INTERSECT_tangent = 14612,       // they touch tangentially
    GM_INTERSECT_coi_start = 14613,     // a coincident stretch starts here
    GM_INTERSECT_coi_end = 14614,       // a coincident stretch ends here
    // Kinds of curve/face intersections.
    GM_INTERSECT_face_simple = 14801,   // the curve crosses the face
    GM_INTERSECT_face_tangent = 14802,  // the curve touches the face tangentially
    GM_INTERSECT_face_coi_start = 14803,
    GM_INTERSECT_face_coi_end = 14804,

    // Parameterisation record of a curve.
    GM_PARAM_bound_infinite = 18001,    // the parameter range is clipped by the size box
    GM_PARAM_bound_finite = 18003,      // the curve has a finite parameter range
    GM_PARAM_periodic_no = 18020,
    GM_PARAM_periodic_yes = 18021,      // periodic (circle, ellipse, periodic B-curve)
    GM_PARAM_periodic_closed = 18022,   // closed but not periodic

    // Range options and results.
    GM_RANGE_bound_none = 18260,        // range over the whole entity
    GM_RANGE_not_found = 18271,         // no minimum found (result token)
    GM_RANGE_topology_all = 22820,      // report the face, edge or vertex at the minimum

    // Mass property selections.
    GM_MASS_no = 14003,
    GM_MASS_amount = 14004,             // length, area or volume
    GM_MASS_c_of_g_no = 14005,
    GM_MASS_c_of_g_yes = 14006,
    GM_MASS_m_of_i_no = 14007,
    GM_MASS_m_of_i_yes = 14008,

    // B-curve and B-surface standard records.
    GM_BCURVE_form_unset_c = 8650,
    GM_BCURVE_form_arbitrary_c = 8651,
    GM_BCURVE_form_polyline_c = 8652,
    GM_BCURVE_form_circular_c = 8653,
    GM_BCURVE_form_elliptic_c = 8654,
    GM_BCURVE_form_parabolic_c = 8655,
    GM_BCURVE_form_hyperbolic_c = 8656,
    GM_BSURF_form_unset_c = 8700,
    GM_KNOT_unset_c = 8500,
    GM_SELF_INT_unset_c = 8550,
    GM_SELF_INT_false_c = 8551,
    GM_SELF_INT_true_c = 8552,
    GM_CONVEXITY_unset_c = 8600,
};

// ---- analytic records -----------------------------------------------------------

typedef struct GM_POINT_sf_s { GM_vector_t position; } GM_POINT_sf_t;
typedef struct GM_LINE_sf_s { GM_axis1_t basis_set; } GM_LINE_sf_t;   // location, unit direction
typedef struct GM_CIRCLE_sf_s { GM_axis2_t basis_set; double radius; } GM_CIRCLE_sf_t;
typedef struct GM_ELLIPSE_sf_s { GM_axis2_t basis_set; double R1, R2; } GM_ELLIPSE_sf_t;  // R1 along ref_direction
typedef struct GM_PLANE_sf_s { GM_axis2_t basis_set; } GM_PLANE_sf_t;
typedef struct GM_CYL_sf_s { GM_axis2_t basis_set; double radius; } GM_CYL_sf_t;
// A cone: radius in the plane of basis_set.location, opening along the axis
// by the half angle (its sine and cosine given).
typedef struct GM_CONE_sf_s {
    GM_axis2_t basis_set;
    double radius, sin_half_angle, cos_half_angle;
} GM_CONE_sf_t;
typedef struct GM_SPHERE_sf_s { GM_axis2_t basis_set; double radius; } GM_SPHERE_sf_t;
typedef struct GM_TORUS_sf_s { GM_axis2_t basis_set; double major_radius, minor_radius; } GM_TORUS_sf_t;
// A 4 x 4 matrix, row major: rotation/scale in matrix[0..2][0..2], the
// translation in the fourth column (matrix[0..2][3]), matrix[3] = (0, 0, 0, 1).
typedef struct GM_TRANSF_sf_s { double matrix[4][4]; } GM_TRANSF_sf_t;

int GM_POINT_ask(int point, GM_POINT_sf_t* sf);
int GM_POINT_create(const GM_POINT_sf_t* sf, int* point);
// A minimum body: one vertex at the point.
int GM_POINT_make_minimum_body(int point, int* body);
int GM_LINE_ask(int line, GM_LINE_sf_t* sf);
int GM_LINE_create(const GM_LINE_sf_t* sf, int* line);
int GM_CIRCLE_ask(int circle, GM_CIRCLE_sf_t* sf);
int GM_CIRCLE_create(const GM_CIRCLE_sf_t* sf, int* circle);
int GM_ELLIPSE_ask(int ellipse, GM_ELLIPSE_sf_t* sf);
int GM_ELLIPSE_create(const GM_ELLIPSE_sf_t* sf, int* ellipse);
int GM_PLANE_ask(int plane, GM_PLANE_sf_t* sf);
int GM_PLANE_create(const GM_PLANE_sf_t* sf, int* plane);
int GM_CYL_ask(int cyl, GM_CYL_sf_t* sf);
int GM_CYL_create(const GM_CYL_sf_t* sf, int* cyl);
int GM_CONE_ask(int cone, GM_CONE_sf_t* sf);
int GM_CONE_create(const GM_CONE_sf_t* sf, int* cone);
int GM_SPHERE_ask(int sphere, GM_SPHERE_sf_t* sf);
int GM_TORUS_ask(int torus, GM_TORUS_sf_t* sf);

int GM_TRANSF_ask(int transf, GM_TRANSF_sf_t* sf);
int GM_TRANSF_create(const GM_TRANSF_sf_t* sf, int* transf);
int GM_TRANSF_create_translation(GM_vector_t translation, int* transf);
// Rotation by angle (radians, right-handed) about the line through position along axis.
int GM_TRANSF_create_rotation(GM_vector_t position, GM_vector_t axis, double angle, int* transf);

// Whether two vectors are parallel (either sense) within the angular precision.
int GM_VECTOR_is_parallel(GM_vector_t vector_1, GM_vector_t vector_2, GM_logical_t* is_parallel);
// Whether two points (or vectors) are equal: no farther apart than the
// session precision (GM_SESSION_PRECISION). GM_ERR_bad_argument for a
// non-finite or out-of-range coordinate.
int GM_VECTOR_is_equal(GM_vector_t vector_1, GM_vector_t vector_2, GM_logical_t* is_equal);
// The unit vector of a non-null vector (GM_ERR_bad_argument for a null vector).
int GM_VECTOR_normalise(GM_vector_t vector, GM_vector_t* unit);
// transf_1 followed by transf_2 (a point is moved by transf_1, then by
// transf_2) as a new transform.
int GM_TRANSF_transform(int transf_1, int transf_2, int* transf);
// The vector taken as a point through the whole transform (translation
// included).
int GM_VECTOR_transform(GM_vector_t vector, int transf, GM_vector_t* out);
// The unit vector along a x b; GM_ERR_bad_argument for a null, non-finite or
// parallel pair.
int GM_VECTOR_perpendicular(GM_vector_t a, GM_vector_t b, GM_vector_t* out);

// ---- curves ------------------------------------------------------------------

// Parameterisation of a curve: its parameter range, the kind of each end of
// the range and whether it is periodic.
typedef struct GM_CURVE_param_sf_s {
    GM_interval_t range;    // +0
    int low_bound;          // +16  GM_PARAM_bound_*
    int high_bound;         // +20
    int periodic;           // +24  GM_PARAM_periodic_*
} GM_CURVE_param_sf_t;

// One intersection point of a curve with a curve, surface or face.
typedef struct GM_intersection_s {
    GM_vector_t vector;
    double parameter[2];    // [0]: on the (first) curve; [1]: on the second curve
    GM_uv_t uv;             // on the surface or face
    GM_tag_t topology;      // face intersections: the face, or the edge or vertex of it hit
    int type;               // GM_INTERSECT_*
} GM_intersection_t;

typedef struct GM_intersect_o_s {
    int o_t_version;        // 1
    GM_logical_t unbounded; // false: only intersections within the given intervals
} GM_intersect_o_t;

int GM_CURVE_ask_interval(int curve, GM_interval_t* interval);
int GM_CURVE_ask_param(int curve, GM_CURVE_param_sf_t* param);
// Position and n_derivs derivatives at t into p[0 .. n_derivs].
int GM_CURVE_eval(int curve, double t, int n_derivs, GM_vector_t* p);
// As GM_CURVE_eval, with the unit tangent at t.
int GM_CURVE_eval_with_tangent(int curve, double t, int n_derivs, GM_vector_t* p, GM_vector_t* tangent);
// The parameter of a point on the curve; GM_ERR_not_on_curve when it is not on it.
int GM_CURVE_parameterise_vector(int curve, GM_vector_t vector, double* t);
int GM_CURVE_find_length(int curve, GM_interval_t interval, double* length);
// The interval of the curve from the start point to the end point (both on the
// curve); for a periodic curve the end follows the start within one period.
int GM_CURVE_find_vector_interval(int curve, GM_vector_t start, GM_vector_t end, GM_interval_t* interval);
// Converts a parameter of the older curve interface (ENPAPC) to this layer's.
int GM_CURVE_convert_parm_to_gm(int curve, double legacy_t, double* t);
int GM_CURVE_intersect_curve(int curve_1, GM_interval_t interval_1, int curve_2, GM_interval_t interval_2,
                             const GM_intersect_o_t* options, int* n_intersections,
                             GM_intersection_t** intersections);

typedef struct GM_CURVE_make_bcurve_o_s {
    int o_t_version;               // 1
    GM_logical_t force_non_rational;
} GM_CURVE_make_bcurve_o_t;
// A B-curve copy of the curve over the interval, exact where the curve has an
// exact B-spline form, else approximated within tolerance (exact false).
int GM_CURVE_make_bcurve(int curve, GM_interval_t interval, const GM_CURVE_make_bcurve_o_t* options,
                         double tolerance, int* bcurve, GM_logical_t* exact);
// The pieces of the curve over the interval that lie on the surface within
// the tolerance, each made again as a curve on the surface (its projection
// into the surface's parameters taken back into space), so that an imprint
// on a face of that surface takes it. The two logicals are accepted and not
// used. *n_curves 0 when the curve leaves the surface by more than the
// tolerance; *curves is kernel memory.
int GM_CURVE_make_spcurves(int curve, int surf, GM_interval_t interval, GM_logical_t option1, GM_logical_t option2,
                           double tolerance, int* n_curves, int** curves);
// A copy running the other way: the point at t on the curve is at -t on a
// reversed line, 2 pi - t on a reversed circle or ellipse, first + last - t on
// a reversed B-curve.
int GM_CURVE_make_curve_reversed(int curve, int* reversed);

// How the B-curve of GM_CURVE_make_approx is parameterised.
enum {
    GM_approx_param_curve = 0,           // as the curve, over the interval
    GM_approx_param_arc_length = 22120,  // by length along the curve, 0 at the interval's start
};
typedef struct GM_CURVE_make_approx_o_s {
    int o_t_version;               // 1
    int param;                     // GM_approx_param_*
} GM_CURVE_make_approx_o_t;
// A new B-curve within tolerance of the curve (or an edge's curve) over the
// interval, running the same way. By arc length its parameter range is
// [0, length of the interval]: the point at s lies s along the curve from
// the interval's start. options null: GM_approx_param_curve. GM_ERR_bad_argument
// for a null output, an empty or non-finite interval, an interval beyond the
// ends of a curve that is not periodic, a tolerance out of range or unknown
// options; GM_ERR_no_solution when no B-curve within the tolerance is found.
int GM_CURVE_make_approx(int curve, GM_interval_t interval, const GM_CURVE_make_approx_o_t* options,
                         double tolerance, int* bcurve);

// A wire body of one edge on the curve over the interval.
int GM_CURVE_make_wire_body(int curve, GM_interval_t interval, int* body);

typedef struct GM_CURVE_make_wire_body_o_s {
    int o_t_version;          // +0   1, or 2: pieces also checked for crossings
    double tolerance;         // +8   gaps up to this close
    GM_byte_t allow_disjoint; // +16  several wires in one body
    GM_byte_t allow_general;  // +17  branching (non-manifold) wires
    GM_byte_t check;          // +18  check the result (pieces are joined exactly; no further check is made)
    GM_byte_t want_edges;     // +19  hand out the new edges
    int reserved_token;       // +20  0
} GM_CURVE_make_wire_body_o_t;
// A wire body from several curves over their intervals. With want_edges the
// new edges come out (new_edges[i] made from curve edge_index[i]). Pieces
// that run along each other over a stretch (coincident edges) give 942
// (GM_ERR_imprint_overlap, gm_wire_imprint.h); with option version 2 so do
// pieces that cross, or where the end of one touches another inside it.
// Pieces that do not connect, where disjoint pieces are refused, give
// GM_ERR_not_connected. Every piece makes one edge, never split where
// another touches or crosses it; only a piece of no parameter length makes
// none.
int GM_CURVE_make_wire_body_2(int n_curves, const int* curves, const GM_interval_t* intervals,
                              const GM_CURVE_make_wire_body_o_t* options, int* body, int* n_new_edges,
                              int** new_edges, int** edge_index);

// ---- B-curves and B-surfaces ------------------------------------------------------

typedef struct GM_BCURVE_sf_s {
    int degree;
    int n_vertices;
    int vertex_dim;          // 3, or 4 when rational
    GM_byte_t is_rational;
    double* vertex;          // n_vertices * vertex_dim; rational vertices hold (x w, y w, z w, w)
    int form;                // GM_BCURVE_form_*
    int n_knots;             // distinct knot values
    int* knot_mult;
    double* knot;
    int knot_type;           // GM_KNOT_unset_c
    GM_byte_t is_periodic;
    GM_byte_t is_closed;
    int self_intersecting;   // GM_SELF_INT_*
} GM_BCURVE_sf_t;

typedef struct GM_BSURF_sf_s {
    int u_degree, v_degree;
    int n_u_vertices, n_v_vertices;
    int vertex_dim;
    GM_byte_t is_rational;
    double* vertex;          // vertex (i, j) at (i * n_v_vertices + j) * vertex_dim
    int form;
    int n_u_knots, n_v_knots;
    int* u_knot_mult;
    int* v_knot_mult;
    double* u_knot;
    double* v_knot;
    int u_knot_type, v_knot_type;
    GM_byte_t is_u_periodic, is_v_periodic, is_u_closed, is_v_closed;
    int self_intersecting;
    int convexity;
} GM_BSURF_sf_t;

typedef struct GM_BCURVE_make_matched_o_s { int o_t_version; } GM_BCURVE_make_matched_o_t;

// Fills the standard record; its arrays are kernel memory (GM_MEMORY_free).
int GM_BCURVE_ask(int bcurve, GM_BCURVE_sf_t* sf);
int GM_BCURVE_create(const GM_BCURVE_sf_t* sf, int* bcurve);
// Inserts the knot once more (the curve's shape is unchanged).
int GM_BCURVE_add_knot(int bcurve, double knot);
// The same for each knot in turn, in one change of the curve: the result
// equals n calls of GM_BCURVE_add_knot, and on a refused knot the curve is
// left as it was.
int GM_BCURVE_add_knots(int bcurve, int n_knots, const double* knots);
// Joins B-curves that meet end to start into one B-curve.
int GM_BCURVE_combine(int n_bcurves, const int* bcurves, int* bcurve);
// New B-curves of the same shapes over [0, 1] with a common degree and knot
// vector (matched[i] for bcurves[i]).
int GM_BCURVE_make_matched(int n_bcurves, const int* bcurves, const GM_BCURVE_make_matched_o_t* options,
                           int* matched);
int GM_BSURF_ask(int bsurf, GM_BSURF_sf_t* sf);
int GM_BSURF_create(const GM_BSURF_sf_t* sf, int* bsurf);

// A B-curve interpolating points (GM_BCURVE_create_splinewise), parameterised
// by the cumulative chord lengths from 0, of degree 3 (2 through three
// points, 1 through two). End conditions, one per end:
// - GM_BCURVE_end_free: no condition at that end;
// - GM_BCURVE_end_derivative: the end's first derivative with respect to the
//   chord-length parameter is given (a derivative of length 1 leaves at unit
//   speed; its length scales the speed, its sense the direction);
// - GM_BCURVE_end_periodic at both ends: a closed periodic curve (a last
//   point equal to the first within the session precision is dropped first).
//   GM_BCURVE_end_periodic at one end only makes that end free.
// Refused with GM_ERR_bad_argument: another version, parameterisation or
// condition, fewer than two points (three distinct for a periodic curve),
// consecutive points closer than the session precision, a zero given
// derivative, numbers that are not finite or points outside the model box.
enum {
    GM_BCURVE_end_periodic = 18510,
    GM_BCURVE_end_free = 18511,
    GM_BCURVE_end_derivative = 18512,
    GM_BCURVE_param_chord_length = 18520,
};
typedef struct GM_BCURVE_splinewise_o_s {
    int o_t_version;                // 3
    int n_positions;
    const GM_vector_t* positions;
    int start_condition;            // GM_BCURVE_end_*
    int end_condition;
    GM_vector_t start_derivative;   // read for GM_BCURVE_end_derivative
    GM_vector_t end_derivative;
    int parameterisation;           // GM_BCURVE_param_chord_length
    int reserved;                   // 0
} GM_BCURVE_splinewise_o_t;
int GM_BCURVE_create_splinewise(const GM_BCURVE_splinewise_o_t* options, int* bcurve);
// A C2 B-curve of degree 3 to 8 approximating the points within the
// tolerance, parameterised by chord length (the lowest degree that fits is
// taken). Refused as GM_BCURVE_create_splinewise refuses its points, and for
// a tolerance that is negative or above GM_SIZE_TOLERANCE.
int GM_BCURVE_create_fitted(int n_positions, const GM_vector_t* positions, double tolerance, int* bcurve);

// ---- surfaces -------------------------------------------------------------------

int GM_SURF_ask_uvbox(int surf, GM_uvbox_t* uvbox);
// Position and derivatives at uv. Rectangular (triangular false): p[j * (n_u_derivs
// + 1) + i] holds d^(i+j)/du^i dv^j. Triangular (n_u_derivs == n_v_derivs == n):
// the derivatives with i + j <= n, by total order, u before v:
// (0,0), (1,0), (0,1), (2,0), (1,1), (0,2), ...
int GM_SURF_eval(int surf, GM_uv_t uv, int n_u_derivs, int n_v_derivs, GM_logical_t triangular,
                 GM_vector_t* p);
int GM_SURF_eval_with_normal(int surf, GM_uv_t uv, int n_u_derivs, int n_v_derivs, GM_logical_t triangular,
                             GM_vector_t* p, GM_vector_t* normal);
// Unit normal, principal directions and principal curvatures at uv: k1 is the
// normal curvature along principal_1 and k2 along principal_2. A surface that
// bends away from its normal has positive curvature: a cylinder of radius r
// (normal pointing out of the axis) has 0 along its axis and 1/r around it.
int GM_SURF_eval_curvature(int surf, GM_uv_t uv, GM_vector_t* normal, GM_vector_t* principal_1,
                           GM_vector_t* principal_2, double* k1, double* k2);
// The parameters of a point on the surface; GM_ERR_not_on_curve when it is not on it.
int GM_SURF_parameterise_vector(int surf, GM_vector_t vector, GM_uv_t* uv);
int GM_SURF_intersect_curve(int surf, int curve, GM_interval_t interval, const GM_intersect_o_t* options,
                            int* n_intersections, GM_intersection_t** intersections);
typedef struct GM_SURF_intersect_surf_o_s {
    int o_t_version;
    GM_logical_t have_box;       // bound each curve to its run inside box; drop one that never enters it
    GM_box_t box;
    GM_logical_t have_position;  // only the curves passing within 1e-5 of position, when there are any
    GM_vector_t position;
} GM_SURF_intersect_surf_o_t;
// The intersection curves of two surfaces (new curve entities) with their
// bounds; every bound lies inside the model box (the run of the curve within
// it), a curve wholly outside it is dropped.
int GM_SURF_intersect_surf(int surf_1, int surf_2, const GM_SURF_intersect_surf_o_t* options, int* n_curves,
                           int** curves, GM_interval_t** bounds);
// A B-surface of the surface over the uv box (exact when possible, else within tolerance).
int GM_SURF_make_bsurf(int surf, GM_uvbox_t uvbox, double tolerance, int* bsurf, GM_logical_t* exact);
// A sheet body of one face on the surface over the uv box.
int GM_SURF_make_sheet_body(int surf, GM_uvbox_t uvbox, int* body);
// A new surface at the signed distance along the surface's normal: a plane,
// cylinder, cone, sphere or torus stays of its class (a radius that would
// reach zero is refused), any other becomes an offset surface of a copy.
int GM_SURF_offset(int surf, double distance, int* offset);

// ---- faces and edges (geometric enquiries) -------------------------------------------

int GM_FACE_find_uvbox(int face, GM_uvbox_t* uvbox);
// A point strictly inside the face (away from its edges), for classifying
// the face against another body.
int GM_FACE_find_interior_point(int face, GM_vector_t* point);
// The point of the face farthest along direction_1; ties are broken along
// direction_2, then direction_3. topology: the face, edge or vertex at it.
int GM_FACE_find_extreme(int face, GM_vector_t direction_1, GM_vector_t direction_2, GM_vector_t direction_3,
                         GM_vector_t* position, int* topology);

typedef struct GM_FACE_contains_vectors_o_s {
    int o_t_version;             // 2
    int n_uvs;                   // surface parameters to classify
    const GM_uv_t* uvs;
    int n_vectors;               // positions to classify
    const GM_vector_t* vectors;
    GM_logical_t have_tolerance;
    double tolerance;            // default GM_LINEAR_TOLERANCE (or the face's own)
    GM_logical_t is_on_surf;     // the positions are known to lie on the surface
} GM_FACE_contains_vectors_o_t;
// For each uv, then each position: the face, the edge or vertex of the face
// at it, or 0 when the face does not contain it. topols has n_uvs + n_vectors slots.
int GM_FACE_contains_vectors(int face, const GM_FACE_contains_vectors_o_t* options, int* topols);
// The points where a curve over the interval meets a face; a stretch of the
// curve lying on the face gives its start and end on the face (where the
// curve enters and leaves it: face_coi_start, face_coi_end).
int GM_FACE_intersect_curve(int face, int curve, GM_interval_t interval, const GM_intersect_o_t* options,
                            int* n_intersections, GM_intersection_t** intersections);
typedef struct GM_FACE_intersect_face_o_s { int o_t_version; } GM_FACE_intersect_face_o_t;
// The curves along which two faces meet, with their parameter bounds. Each
// is a new curve entity, except where face_2 ends on face_1: there they meet
// along an edge of face_2, and the curve is that edge's own curve (an
// imprint of it answers GM_ERR_curve_in_use: imprint a copy).
int GM_FACE_intersect_face(int face_1, int face_2, const GM_FACE_intersect_face_o_t* options, int* n_curves,
                           int** curves, GM_interval_t** bounds);

// The edge's interval on its curve (low < high; the edge may run against its curve).
int GM_EDGE_find_interval(int edge, GM_interval_t* interval);
// The edge's point farthest along the direction (not null); of points
// equally far, the first in the edge's own sense. Closed form for lines,
// circles and ellipses; other curves sampled and the best sample refined.
int GM_EDGE_find_extreme(int edge, GM_vector_t direction, GM_vector_t* position);
// Start and end positions of the edge and the unit tangents there, along the edge.
int GM_EDGE_find_end_tangents(int edge, GM_vector_t* start, GM_vector_t* start_tangent, GM_vector_t* end,
                              GM_vector_t* end_tangent);
// Whether the edge lies in a plane; when it does and normal is given, the plane's unit normal.
int GM_EDGE_is_planar(int edge, GM_logical_t* is_planar, GM_vector_t* normal);
// How far edge_1 runs from edge_2: n_samples points spread evenly inside
// edge_1 (the midpoint for one sample), each with its distance from edge_2
// (deviations has n_samples slots). GM_ERR_deviation_outside when a sample
// has no perpendicular foot on edge_2: its deviation is then the distance to
// the nearer end of edge_2 (the answer is complete).
enum { GM_ERR_deviation_outside = 5046 };
int GM_EDGE_find_deviation(int edge_1, int edge_2, int n_samples, double* deviations);

// ---- range (closest points) ---------------------------------------------------------------

typedef struct GM_range_o_s {
    int o_t_version;              // +0   1, or 2 with the second block
    GM_logical_t have_tolerance;  // +4
    double tolerance;             // +8   accuracy of the answer (answers are exact to OCCT's precision)
    GM_logical_t have_max;        // +16
    double max_distance;          // +24  no answer farther than this
    GM_logical_t have_min;        // +32
    double min_distance;          // +40  answers at least this far (not computed: ignored)
    int bound_1;                  // +48  GM_RANGE_bound_none
    double bound_values_1[5];     // +56
    int bound_2;                  // +96  (version 2)
    double bound_values_2[5];     // +104
    int report;                   // +144 GM_RANGE_topology_all (version 2)
} GM_range_o_t;

typedef struct GM_range_local_o_s {
    int o_t_version;              // +0   1 or 2
    GM_logical_t have_tolerance;  // +4
    double tolerance;             // +8   accuracy of the answers
    int report;                   // +16  GM_RANGE_topology_all
    GM_logical_t find_all;        // +20  every local minimum; else only the nearest (with its ties)
    int bound;                    // +24  GM_RANGE_bound_none
} GM_range_local_o_t;

// One end of a range answer.
typedef struct GM_range_end_s {
    GM_tag_t entity;        // the entity asked about (0 for a position)
    GM_tag_t topology;      // the face, edge or vertex of it at the minimum; 0 when the
                            // minimum lies inside the entity itself (or it is geometry or a position)
    GM_vector_t vector;     // the nearest point
    double parameters[2];   // curve parameter, or surface parameters, at it
} GM_range_end_t;

typedef struct GM_range_s {
    double distance;
    GM_range_end_t end[2];
} GM_range_t;

// Minimum distance between two entities (bodies, faces, edges, vertices,
// curves, surfaces, points). result: GM_RESULT_range_found or GM_RANGE_not_found.
int GM_TOPOL_range(int topol_1, int topol_2, const GM_range_o_t* options, int* result, GM_range_t* range);
int GM_TOPOL_range_vector(int topol, GM_vector_t vector, const GM_range_o_t* options, int* result,
                          GM_range_t* range);
// The nearest of several entities (end[0] names the one met).
int GM_TOPOL_range_array(int n_topols, const int* topols, int topol, const GM_range_o_t* options, int* result,
                         GM_range_t* range);
int GM_TOPOL_range_array_vector(int n_topols, const int* topols, GM_vector_t vector, const GM_range_o_t* options,
                                int* result, GM_range_t* range);
// Local minima of the distance between an entity and a position, nearest first
// (only the nearest, with any ties, unless find_all).
int GM_TOPOL_range_local_vector(int topol, GM_vector_t vector, const GM_range_local_o_t* options, int* n_ranges,
                                GM_range_t** ranges);
int GM_GEOM_range_vector(int geom, GM_vector_t vector, const GM_range_o_t* options, int* result,
                         GM_range_t* range);
int GM_GEOM_range_local_vector(int geom, GM_vector_t vector, const GM_range_local_o_t* options, int* n_ranges,
                               GM_range_t** ranges);
// Whether two curves, or two surfaces (faces stand for their surfaces), are the same geometry.
int GM_GEOM_is_coincident(int geom_1, int geom_2, GM_logical_t* is_coincident);

// ---- boxes, mass properties, containment ---------------------------------------------------

int GM_TOPOL_find_box(int topol, GM_box_t* box);

typedef struct GM_mass_props_o_s {
    int o_t_version;   // 2
    int mass;          // GM_MASS_amount or GM_MASS_no
    int c_of_g;        // GM_MASS_c_of_g_*
    int m_of_i;        // GM_MASS_m_of_i_*
    GM_logical_t periphery;  // also the boundary measure (area of a solid, length round a sheet)
    GM_logical_t bound;      // unused: answers are computed to the accuracy asked
} GM_mass_props_o_t;
// Amount: length of edges and wires, area of faces and sheets, volume of
// solids (summed over the entities; density 1, so mass equals amount).
// m_of_i (9 values, row major) is about the centre of gravity. Null outputs are skipped.
int GM_TOPOL_eval_mass_props(int n_topols, const int* topols, double accuracy, const GM_mass_props_o_t* options,
                             double* amount, double* mass, GM_vector_t* c_of_g, double* m_of_i, double* periphery);

// GM_CLASSIFY_inside, GM_CLASSIFY_outside or GM_CLASSIFY_on.
int GM_BODY_contains_vector(int body, GM_vector_t vector, int* result);

// ---- older interface -------------------------------------------------------------------

// Surface data: class token, up to 11 values (location, axis, reference
// direction, then radii as in the records above), its sense (1: the normal
// as evaluated) and an error code in ifail.
void OUTSUR(const int* surf, int* cls, double* values, int* n_values, int* n_ints, int* ints, int* sense,
            int* ifail);
// Parameter (older interface) of a point on a curve.
void ENPAPC(const int* curve, const double* point, double* t, int* ifail);
// Reverses a surface in place (its normal turns round).
void NEGENT(const int* surf, int* ifail);

}  // extern "C"
