// Raw OCCT counterpart of the wrap sketch, for benchmarks that set the
// layer's cost beside OCCT's own. Nothing in the entity table changes.
#pragma once

#include "gmkernel/gm_types.h"

extern "C" {

// The lateral face of a cylinder (radius, height; axis z from the origin),
// n segments of its development (s0, t0) to (s1, t1) (arc length across the
// axis from the +x generator, height) made edges on it from their exact
// curves on the surface (BRepLib::BuildCurves3d), and a copy of the face
// split by them (BRepAlgoAPI_Splitter); faces receives the pieces' count.
int GM_TEST_raw_wrap_lines(double radius, double height, int n, const double* s0, const double* t0,
                           const double* s1, const double* t1, int* faces);

}
