// Raw OCCT counterpart of the curves through points, for benchmarks that
// set the layer's cost beside OCCT's own. Nothing in the entity table
// changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The interpolating B-spline through the n points at their chord lengths
// (GeomAPI_Interpolate, periodic when asked) made an edge and a wire
// (BRepBuilderAPI_MakeEdge, BRepBuilderAPI_MakeWire); length receives the
// edge's length (GCPnts_AbscissaPoint).
int GM_TEST_raw_interpolate(int n, const GM_vector_t* points, GM_logical_t periodic, double* length);

// The same spline cut by the n_planes planes x = xs[i] (GeomAPI_IntCS
// against each plane), the pieces between the crossings made edges and one
// wire; n_pieces receives their count.
int GM_TEST_raw_split_by_planes(int n, const GM_vector_t* points, int n_planes, const double* xs, int* n_pieces);

// The spline through the n points projected along the normals of the side
// face of a cylinder of the radius and height about the z axis
// (BRepAlgo_NormalProjection) and imprinted on a sheet copy of that face
// (BRepAlgoAPI_Splitter); length receives the projected edges' length.
int GM_TEST_raw_contour_on_cylinder(int n, const GM_vector_t* points, double radius, double height, double* length);

}  // extern "C"
