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

}
