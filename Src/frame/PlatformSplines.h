// Curves interpolating points: the kernel's splines through points with end
// conditions, and the parameter of a point on a curve.
#pragma once

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <vector>

namespace pf {

// GM_BCURVE_create_splinewise with the record filled from the points (chord-
// length parameters, version 3): the end conditions and the derivatives read
// for GM_BCURVE_end_derivative.
int BCurveCreateSplinewise(const std::vector<tagGPosition>& points, int startCondition, int endCondition,
                           const tagGVector& startDerivative, const tagGVector& endDerivative, int* curve);
int CurveParameteriseVector(int curve, const tagGPosition& point, double* t);  // GM_CURVE_parameterise_vector
// GM_EDGE_contains_vector: the edge, or its vertex there, when the position
// lies on it; 0 otherwise.
int EdgeContainsVector(int edge, const tagGPosition& position, int* topology);

}  // namespace pf
