// Raw OCCT counterpart of the derived curve's merge, for benchmarks that set
// the layer's cost beside OCCT's own. Nothing in the entity table changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The polyline through the n points as n - 1 segments (GC_MakeSegment,
// converted to B-splines), joined end to start into one B-spline
// (GeomConvert_CompCurveToBSplineCurve) and made an edge
// (BRepBuilderAPI_MakeEdge); length receives the edge's length.
int GM_TEST_raw_join_segments(int n, const GM_vector_t* points, double* length);

// The same job as the derived curve's merge of one run of edges, in OCCT
// alone: each edge's curve cut to the range the edge uses (its B-spline
// form, GeomConvert::CurveToBSplineCurve of the trimmed curve, turned where
// the edge runs against its curve), the pieces joined end to start in the
// order given (GeomConvert_CompCurveToBSplineCurve, tolerance 1e-6), the
// joined curve made an edge and a wire. n_poles receives the joined curve's
// pole count. GM_ERR_bad_argument for no edges or a tag that is no edge;
// GM_ERR_general when a piece does not join.
int GM_TEST_raw_merge_edges(int n_edges, const int* edges, int* n_poles);

}
