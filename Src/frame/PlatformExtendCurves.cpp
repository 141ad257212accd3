/*
 * Passes curve approximation, part and axis enquiries straight to the kernel and the part service
 * and returns their codes unchanged. The approximation's option record starts zeroed, then gets
 * its version and the caller's parameter kind.
 */
#include "frame/PlatformExtendCurves.h"

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>

namespace pf {

namespace {
constexpr int kApproxOptionsVersion = 1;
}  // namespace

int CurveMakeApprox(int curve, const GM_interval_t& interval, int param, double tolerance, int* bcurve) {
    GM_CURVE_make_approx_o_t options{};
    options.o_t_version = kApproxOptionsVersion;
    options.param = param;
    return GM_CURVE_make_approx(curve, interval, &options, tolerance, bcurve);
}

int CurveAskPart(int curve, int* part) { return GM_CURVE_ask_part(curve, part); }

int AskAnalyticAxis(int surface, const tagGPosition& point, tagGUnitVector* axis) {
    return FsAskAnalyticAxis(surface, &point, axis);
}

}  // namespace pf
