// Topology of the kernel layer: bodies, regions, shells, faces, loops, fins,
// edges and vertices, their enquiries and the light modifiers.
//
// Lists come in kernel order, which stays the same between enquiries while
// the body does not change. Seams of periodic surfaces are not edges: a full
// cylinder side face has two loops of one ring edge each, and a torus or a
// sphere face has no edges at all. A ring edge (a closed edge such as a full
// circle) has no vertices. A fin is one use of an edge by a face; it is
// positive when the edge runs the same way as its loop (the loop keeps the
// face on its left, seen from the side the face normal points to).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Loop types.
enum {
    GM_LOOP_type_vertex = 5410,
    GM_LOOP_type_wire = 5411,
    GM_LOOP_type_outer = 5412,
    GM_LOOP_type_inner = 5413,
    GM_LOOP_type_winding = 5414,   // runs round a periodic face
    GM_LOOP_type_inner_singular = 5417,  // an inner loop through a singular point of its
                                         // surface (never made here; callers count it as inner)
};

// Edge type record.
enum {
    GM_EDGE_open = 3650,           // two vertices
    GM_EDGE_ring = 3651,           // closed, no vertices
    GM_EDGE_ring_degenerate = 3652,
    GM_EDGE_closed = 3653,         // closed at one vertex
    GM_EDGE_fins_none = 3700,      // wire edge
    GM_EDGE_fins_laminar = 3701,   // one face
    GM_EDGE_fins_normal = 3702,    // two faces
    GM_EDGE_fins_more = 3703,      // more than two faces
    GM_EDGE_tight = 3680,          // precision at the session precision
    GM_EDGE_tolerant = 3681,
};
typedef struct GM_EDGE_type_s {
    int vertex_type;    // GM_EDGE_open, _ring, _ring_degenerate, _closed
    int precision_type; // GM_EDGE_tight or GM_EDGE_tolerant
    int fins_type;      // GM_EDGE_fins_*
} GM_EDGE_type_t;

// Tracking of an operation: each record pairs the entities that went in with
// the entities that came out.
enum {
    GM_TRACK_modified = 21501,
    GM_TRACK_created = 21502,      // products newly made from the originals
    GM_TRACK_split = 21503,
    GM_TRACK_merged = 21504,
};
typedef struct GM_TOPOL_track_s {
    int track;                     // GM_TRACK_*
    int n_original_topols;
    GM_tag_t* original_topols;
    int unused;
    int n_product_topols;
    GM_tag_t* product_topols;
} GM_TOPOL_track_t;
typedef struct GM_TOPOL_track_r_s {
    int n_track_records;
    GM_TOPOL_track_t* track_records;
} GM_TOPOL_track_r_t;
// Frees the arrays of a tracking result (the record itself is the caller's).
int GM_TOPOL_track_r_f(GM_TOPOL_track_r_t* tracking);

// ---- bodies ----
int GM_BODY_ask_type(GM_tag_t body, int* body_type);
int GM_BODY_ask_regions(GM_tag_t body, int* n_regions, GM_tag_t** regions);
int GM_BODY_ask_shells(GM_tag_t body, int* n_shells, GM_tag_t** shells);
int GM_BODY_ask_faces(GM_tag_t body, int* n_faces, GM_tag_t** faces);
int GM_BODY_ask_loops(GM_tag_t body, int* n_loops, GM_tag_t** loops);
int GM_BODY_ask_fins(GM_tag_t body, int* n_fins, GM_tag_t** fins);
int GM_BODY_ask_edges(GM_tag_t body, int* n_edges, GM_tag_t** edges);
int GM_BODY_ask_vertices(GM_tag_t body, int* n_vertices, GM_tag_t** vertices);
int GM_BODY_ask_first_face(GM_tag_t body, GM_tag_t* face);
int GM_BODY_ask_first_edge(GM_tag_t body, GM_tag_t* edge);
// The laminar edges (edges with one face) of a sheet or general body, as
// closed chains in the order their fins run.
typedef struct GM_edge_loop_s {
    GM_tag_t* edges;
    int n_edges;
} GM_edge_loop_t;
int GM_BODY_find_laminar_edges(GM_tag_t body, int* n_loops, GM_edge_loop_t** loops);
// Moves the body in place; every tag of its topology and geometry stays.
// options and tracking may be null (no other value is accepted today).
int GM_BODY_transform(GM_tag_t body, GM_tag_t transf, double tolerance, const void* options,
                      GM_TOPOL_track_r_t* tracking);
// Turns a sheet (or solid) inside out: every face normal flips.
int GM_BODY_reverse_orientation(GM_tag_t body);

// ---- regions and shells ----
int GM_REGION_is_solid(GM_tag_t region, GM_logical_t* is_solid);
int GM_REGION_ask_body(GM_tag_t region, GM_tag_t* body);
int GM_REGION_ask_shells(GM_tag_t region, int* n_shells, GM_tag_t** shells);
// A solid region becomes void: a solid body becomes a closed sheet.
int GM_REGION_make_void(GM_tag_t region);
// An enclosed void region becomes solid: a closed sheet becomes a solid.
// The outer region of a body stays void.
int GM_REGION_make_solid(GM_tag_t region);
int GM_SHELL_ask_body(GM_tag_t shell, GM_tag_t* body);
int GM_SHELL_ask_region(GM_tag_t shell, GM_tag_t* region);
int GM_SHELL_ask_faces(GM_tag_t shell, int* n_faces, GM_tag_t** faces);
// Faces with their senses (1 when the face normal points out of the
// shell's region).
int GM_SHELL_ask_oriented_faces(GM_tag_t shell, int* n_faces, GM_tag_t** faces, GM_logical_t** senses);

// ---- faces ----
int GM_FACE_ask_body(GM_tag_t face, GM_tag_t* body);
// The shells on the front (normal side) and back of the face; 0 for a side
// that faces the outer void of a solid.
int GM_FACE_ask_shells(GM_tag_t face, GM_tag_t shells[2]);
int GM_FACE_ask_loops(GM_tag_t face, int* n_loops, GM_tag_t** loops);
int GM_FACE_ask_first_loop(GM_tag_t face, GM_tag_t* loop);
int GM_FACE_ask_edges(GM_tag_t face, int* n_edges, GM_tag_t** edges);
int GM_FACE_ask_vertices(GM_tag_t face, int* n_vertices, GM_tag_t** vertices);
int GM_FACE_ask_next_in_body(GM_tag_t face, GM_tag_t* next);
int GM_FACE_ask_surf(GM_tag_t face, GM_tag_t* surf);
// sense 1 when the face normal agrees with the surface normal.
int GM_FACE_ask_oriented_surf(GM_tag_t face, GM_tag_t* surf, GM_logical_t* sense);
int GM_FACE_find_edges_common(GM_tag_t face, GM_tag_t other_face, int* n_edges, GM_tag_t** edges);
// A sheet body made of copies of the faces (one body of one body's faces;
// GM_ERR_not_connected when they do not form one connected set). The
// copies carry the attributes of the faces, edges and vertices they copy.
int GM_FACE_make_sheet_body(int n_faces, const GM_tag_t* faces, GM_tag_t* body);
typedef struct GM_FACE_make_sheet_bodies_o_s {
    int o_t_version;             // 1
    GM_logical_t allow_disjoint; // several bodies for disconnected sets
    GM_logical_t want_tracking;
} GM_FACE_make_sheet_bodies_o_t;
// One sheet body per connected set of the faces (or GM_ERR_not_connected
// without allow_disjoint); tracking records (GM_TRACK_created) pair each
// face with its copy. options and tracking may be null.
int GM_FACE_make_sheet_bodies(int n_faces, const GM_tag_t* faces, const GM_FACE_make_sheet_bodies_o_t* options,
                              int* n_bodies, GM_tag_t** bodies, GM_TOPOL_track_r_t* tracking);
// One sheet body made of copies of the faces of one body, one shell (lump)
// per connected set of them; a connected set gives what
// GM_FACE_make_sheet_body gives. The copies carry the attributes of the
// faces, edges and vertices they copy.
int GM_FACE_make_sheet_body_lumps(int n_faces, const GM_tag_t* faces, GM_tag_t* body);
// Removes faces from their sheet body; the other faces keep their tags.
int GM_FACE_delete_from_sheet_body(int n_faces, const GM_tag_t* faces);

// ---- loops ----
int GM_LOOP_ask_type(GM_tag_t loop, int* loop_type);
int GM_LOOP_ask_face(GM_tag_t loop, GM_tag_t* face);
int GM_LOOP_ask_fins(GM_tag_t loop, int* n_fins, GM_tag_t** fins);
int GM_LOOP_ask_edges(GM_tag_t loop, int* n_edges, GM_tag_t** edges);
int GM_LOOP_ask_next_in_face(GM_tag_t loop, GM_tag_t* next);
// Removes inner loops from sheet faces: the holes they bound are filled.
int GM_LOOP_delete_from_sheet_body(int n_loops, const GM_tag_t* loops);

// ---- fins ----
int GM_FIN_ask_edge(GM_tag_t fin, GM_tag_t* edge);
int GM_FIN_ask_face(GM_tag_t fin, GM_tag_t* face);
int GM_FIN_ask_loop(GM_tag_t fin, GM_tag_t* loop);
int GM_FIN_ask_next_in_loop(GM_tag_t fin, GM_tag_t* next);
int GM_FIN_ask_previous_in_loop(GM_tag_t fin, GM_tag_t* previous);
// The next fin round the edge (cyclic; the fin itself for a laminar edge).
int GM_FIN_ask_next_of_edge(GM_tag_t fin, GM_tag_t* next);
int GM_FIN_is_positive(GM_tag_t fin, GM_logical_t* is_positive);
// The fin's curve (its edge's curve) and sense (1 when the fin runs along
// the curve); ends in curve order; interval when want_interval.
int GM_FIN_ask_geometry(GM_tag_t fin, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                        GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense);
int GM_FIN_ask_oriented_curve(GM_tag_t fin, GM_tag_t* curve, GM_logical_t* sense);

// ---- edges ----
int GM_EDGE_ask_body(GM_tag_t edge, GM_tag_t* body);
int GM_EDGE_ask_curve(GM_tag_t edge, GM_tag_t* curve);
int GM_EDGE_ask_faces(GM_tag_t edge, int* n_faces, GM_tag_t** faces);
int GM_EDGE_ask_fins(GM_tag_t edge, int* n_fins, GM_tag_t** fins);
int GM_EDGE_ask_first_fin(GM_tag_t edge, GM_tag_t* fin);
int GM_EDGE_ask_next_in_body(GM_tag_t edge, GM_tag_t* next);
// Start and end vertex in the edge's direction; 0, 0 for a ring edge.
int GM_EDGE_ask_vertices(GM_tag_t edge, GM_tag_t vertices[2]);
// The edge's curve and its class, the curve points at the two ends of the
// edge in curve order, the parameter interval on the curve (when
// want_interval) and the sense (1 when the edge runs along the curve).
// Any out-pointer may be null.
int GM_EDGE_ask_geometry(GM_tag_t edge, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                         GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense);
// The same for the geometry of an edge of a non-manifold body.
int GM_EDGE_ask_geometry_nmnl(GM_tag_t edge, GM_logical_t want_interval, GM_tag_t* curve, int* curve_class,
                              GM_vector_t ends[2], GM_interval_t* interval, GM_logical_t* sense);
int GM_EDGE_ask_oriented_curve(GM_tag_t edge, GM_tag_t* curve, GM_logical_t* sense);
// The edge's precision; tolerances at OCCT's floor (1e-7) read as the
// session precision GM_SESSION_PRECISION.
int GM_EDGE_ask_precision(GM_tag_t edge, double* precision);
int GM_EDGE_ask_type(GM_tag_t edge, GM_EDGE_type_t* edge_type);
// Tightens the edge's precision to what its geometry allows; result
// GM_RESULT_precision_reset when done.
int GM_EDGE_reset_precision(GM_tag_t edge, int* result);
// The same for a list of edges in one pass: each body is copied once for
// all its edges. results (may be null) gets one answer per edge; an edge
// that is not an edge refuses the whole list before anything changes.
int GM_EDGE_reset_precision_list(int n_edges, const GM_tag_t* edges, int* results);
// Reverses the edge's direction (its fins change sense, its vertices swap).
int GM_EDGE_reverse(GM_tag_t edge);
// Orients the edges of the wire the edge belongs to so that each runs on
// from the end of the one before, keeping the given edge's direction.
int GM_EDGE_propagate_orientation(GM_tag_t edge);
// Gives edges new curves: each curve must be free (not attached) and run the
// same way as its edge through the edge's vertices (GM_ERR_not_on_curve when
// a vertex is off it, GM_ERR_bad_argument when it runs the other way). The
// curves become the edges' geometry with their own tags; the edges keep
// their vertices and tags.
int GM_EDGE_attach_curves(int n_edges, const GM_tag_t* edges, const GM_tag_t* curves);
// Splits the edge at a point entity: the edge keeps its tag on the piece
// from its start, new_edge is the other piece. GM_ERR_not_on_curve when the
// point is not on the edge, GM_ERR_at_vertex when it is at a vertex. A
// ring edge gets a vertex there and stays one edge (new_edge 0).
int GM_EDGE_imprint_point(GM_tag_t edge, GM_tag_t point, GM_tag_t* new_vertex, GM_tag_t* new_edge);
// Splits the edge at several point entities in one operation. The piece from
// the edge's start keeps the edge's tag; new_edges (room for n_points) gets
// the other pieces in order along the edge, n_new_edges their count.
// new_vertices[i] is the vertex made at points[i], or 0 when that point lies
// at a vertex of the edge or at an earlier point of the list.
// GM_ERR_not_on_curve, with nothing changed, when a point is off the edge. A
// ring edge takes its first point as GM_EDGE_imprint_point does (its vertex
// there, one edge still), and the others split it.
int GM_EDGE_imprint_points(GM_tag_t edge, int n_points, const GM_tag_t* points, GM_tag_t* new_vertices,
                           int* n_new_edges, GM_tag_t* new_edges);
// The edge, or its vertex there, when the position lies on the edge within
// its precision (the vertex within its own tolerance); 0 otherwise.
int GM_EDGE_contains_vector(GM_tag_t edge, GM_vector_t position, GM_tag_t* topology);
// Errors of the edge wire maker's version 2 (options->o_t_version 2).
enum {
    GM_ERR_wire_overlap = 940,     // two edges run along each other over a stretch
    GM_ERR_wire_crossing = 993,    // two edges meet inside (not at a vertex they share)
    GM_ERR_wire_degenerate = 1031, // an edge no longer than the tolerance, or a closed wire touching itself
};
typedef struct GM_EDGE_make_wire_body_o_s {
    int o_t_version;               // 1, or 2: the edges checked (see GM_ERR_wire_*)
    unsigned char allow_disjoint;  // several pieces in one body
    unsigned char allow_general;   // vertices with more than two edges
    unsigned char option3;         // reserved; accepted either way
    double tolerance;              // ends closer than this are joined
} GM_EDGE_make_wire_body_o_t;
// A wire body of copies of the edges; a tracking record GM_TRACK_created per
// edge pairs it with its copy. options and tracking may be null. Version 2
// refuses edges that collapse, overlap or cross (GM_ERR_wire_*), and, without
// general topology, a closed wire touching itself at a vertex of four or
// more edges (GM_ERR_wire_degenerate; three give GM_ERR_bad_argument);
// pieces that do not connect give GM_ERR_not_connected without
// allow_disjoint.
// Deletes edges of one wire body; the body keeps the other edges, which
// keep their tags and attributes (vertices that no kept edge uses go with
// the deleted edges). Kept edges that no longer meet make a body of
// several pieces. GM_ERR_wrong_class for an edge of a body that is no
// wire, GM_ERR_bad_argument for edges of several bodies or all of them.
int GM_EDGE_delete_wireframe(int n_edges, const GM_tag_t* edges);
int GM_EDGE_make_wire_body(int n_edges, const GM_tag_t* edges, const GM_EDGE_make_wire_body_o_t* options,
                           GM_tag_t* body, GM_TOPOL_track_r_t* tracking);

// ---- vertices ----
int GM_VERTEX_ask_body(GM_tag_t vertex, GM_tag_t* body);
int GM_VERTEX_ask_edges(GM_tag_t vertex, int* n_edges, GM_tag_t** edges);
// Edges at the vertex with senses: 1 when the edge starts at the vertex
// (a closed edge appears twice, once with each sense). senses may be null.
int GM_VERTEX_ask_oriented_edges(GM_tag_t vertex, int* n_edges, GM_tag_t** edges, GM_logical_t** senses);
int GM_VERTEX_ask_faces(GM_tag_t vertex, int* n_faces, GM_tag_t** faces);
// The kind of a vertex by the edges that meet there: an acorn (no edge), the
// free end of a wire (exactly one edge, which has no face), a manifold vertex
// (every edge there has a face, or two wire edges meet) or a non-manifold one.
enum {
    GM_VERTEX_type_acorn = 5101,
    GM_VERTEX_type_wire_end = 5102,
    GM_VERTEX_type_manifold = 5103,
    GM_VERTEX_type_non_manifold = 5104,
};
int GM_VERTEX_ask_type(GM_tag_t vertex, int* type);
// The vertex's point entity (made on first enquiry, stays with the vertex).
int GM_VERTEX_ask_point(GM_tag_t vertex, GM_tag_t* point);
int GM_VERTEX_ask_precision(GM_tag_t vertex, double* precision);

// ---- geometry and topology ----
int GM_CURVE_ask_edges(GM_tag_t curve, int* n_edges, GM_tag_t** edges);
int GM_SURF_ask_faces(GM_tag_t surf, int* n_faces, GM_tag_t** faces);
// Detaches the geometry of edges or faces: each curve or surface entity
// becomes free geometry (GM_CURVE_ask_edges then lists nothing and it can
// be deleted); the edge or face answers no curve or surface until one is
// attached, while its shape keeps the geometry it had.
int GM_TOPOL_detach_geom(int n_topols, const GM_tag_t* topols);

}  // extern "C"

extern "C" {
// The curve of a fin's edge and its interval, oriented by the fin: for a
// negative fin the interval of the edge's curve runs reversed
// (value[0] > value[1]).
int GM_FIN_ask_curve(GM_tag_t fin, GM_tag_t* curve);
int GM_FIN_find_interval(GM_tag_t fin, GM_interval_t* interval);
}
