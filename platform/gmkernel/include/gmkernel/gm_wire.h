// Growing wire bodies: a curve piece added at the free ends of a wire, and
// the closed wire filled into a planar sheet; a copy of an edge added to a
// wire (or to a minimum body that becomes one).
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// Adds the piece of the curve over the interval to a wire body as one new
// edge. Each end of the piece that lies within the join tolerance of a free
// end vertex of the wire (a vertex with one edge) is joined to that vertex;
// at least one end must join (GM_ERR_not_connected otherwise), and the two
// ends may not join the same vertex. The join tolerance is the larger of
// `tolerance` and GM_LINEAR_TOLERANCE; a vertex whose precision is tighter
// than the gap it closes takes the gap as its precision. An end that joins
// nothing becomes a new free end vertex.
//
// With fill set, a body that the new edge leaves as one closed planar wire
// becomes a sheet body of one planar face bounded by it (GM_ERR_bad_argument
// when the closed wire is not planar); a lone vertex beside the wire (the
// acorn of a minimum body that grew the wire) stays beside the face. The body keeps its tag, and its
// edges and vertices keep their tags and attributes.
//
// A free curve is consumed (deleted) on success; a curve that belongs to an
// edge is used as it is and stays with its edge. new_edges (the new edge)
// and new_faces (the face when the wire was filled, else none) are handed
// out in kernel memory; any of the four outputs may be null. On failure
// nothing changes. GM_ERR_bad_body_type when the body is not a wire body.
int GM_BODY_add_curve_to_wire(GM_tag_t body, GM_tag_t curve, GM_interval_t interval, double tolerance,
                              GM_logical_t fill, int* n_new_edges, GM_tag_t** new_edges, int* n_new_faces,
                              GM_tag_t** new_faces);

// Adds a copy of an edge of another body to a wire, minimum or empty body,
// in place: the body keeps its tag and its edges and vertices keep theirs.
// The copy runs the way the edge runs and carries none of its attributes.
// An end of the copy that lies within tolerance (or within the vertex's own
// tolerance) of a vertex of the body shares that vertex; with join_both 0
// only the first end that meets a vertex (its start first) is joined, so the
// copy never closes a loop. Joining at a vertex that already has two edges
// makes the body general. The lone vertex of a minimum body goes when the
// first edge comes. new_edge (may be null) receives the copy.
// GM_ERR_bad_body_type for a body with faces; GM_ERR_bad_argument for an
// edge of the body itself.
int GM_BODY_add_edge(GM_tag_t body, GM_tag_t edge, double tolerance, GM_logical_t join_both, GM_tag_t* new_edge);

// The edges tangent continuous with the edge: starting from it, every edge
// that meets an edge of the chain at a vertex and leaves that vertex in the
// direction opposite to the chain edge's own (within the angular tolerance,
// radians) joins the chain. The edge itself comes first, the others in the
// order they are reached. edges: kernel memory. GM_ERR_bad_argument for a
// tolerance that is negative, not finite or above pi.
int GM_EDGE_find_g1_edges(GM_tag_t edge, double angular_tolerance, int* n_edges, GM_tag_t** edges);

// Deletes the lone (acorn) vertex of a minimum body that has grown edges or
// a face beside it; the body's other entities keep their tags.
// GM_ERR_bad_argument for a vertex with edges or the only entity of its body.
int GM_VERTEX_delete_acorn(GM_tag_t vertex);

// Raises the vertex's precision to the value (a vertex never gets below the
// kernel's floor); the vertex and its body keep their tags.
// GM_ERR_bad_argument for a value that is negative or not finite.
int GM_VERTEX_set_precision(GM_tag_t vertex, double precision);

}  // extern "C"
