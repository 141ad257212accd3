// Kernel and part-service calls behind the new edge curves of a grown
// face: approximations by arc length, the part a curve belongs to, and the
// axis of an analytic surface at a point.
#pragma once

#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>

namespace pf {

// GM_CURVE_make_approx (options version 1, the given GM_approx_param_*).
int CurveMakeApprox(int curve, const GM_interval_t& interval, int param, double tolerance, int* bcurve);
int CurveAskPart(int curve, int* part);  // GM_CURVE_ask_part
// FsAskAnalyticAxis: the unit axis of the surface at the point.
int AskAnalyticAxis(int surface, const tagGPosition& point, tagGUnitVector* axis);

}  // namespace pf
