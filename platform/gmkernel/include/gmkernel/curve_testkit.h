// Raw OCCT counterparts of the intersection curve and the intersection
// points, for benchmarks: the work is done on the body's shape and nothing
// in the entity table changes.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// The section of a body by the plane through the point with the normal,
// directly in OCCT: with per_face 0 one BRepAlgoAPI_Section of the whole
// body, with per_face 1 one section per face (as a face-by-face builder
// intersects). *n_edges: the section's edges, *length their total length.
int GM_TEST_raw_section_plane(GM_tag_t body, GM_vector_t point, GM_vector_t normal, GM_logical_t per_face,
                              int* n_edges, double* length);

// The points where the first edge of a wire body meets the n planes
// x = xs[i], directly in OCCT (GeomAPI_IntCS of the edge's curve with each
// plane), the edge cut at them into pieces (BRepBuilderAPI_MakeEdge) made
// one wire (BRepBuilderAPI_MakeWire). *n_edges: the wire's edges, *length
// their total length.
int GM_TEST_raw_curve_plane_points(GM_tag_t body, int n, const double* xs, int* n_edges, double* length);

// The edges of a wire body projected along the direction onto a face
// directly in OCCT (one BRepProj_Projection of the wire's shape on the
// face's). *n_edges: the projection's edges, *length their total length.
int GM_TEST_raw_project_wire(GM_tag_t wire, GM_tag_t face, GM_vector_t direction, int* n_edges, double* length);

}  // extern "C"
