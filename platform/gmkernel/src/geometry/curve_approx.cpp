// B-curves approximating a curve over an interval, in the curve's own
// parameterisation or by arc length (gm_geom.h), and the part a curve
// belongs to (gm_entity.h).
#include "geom_util.h"
#include "gmkernel/gm_entity.h"
#include "numbers.h"

#include <Approx_CurvilinearParameter.hxx>
#include <BSplCLib.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>

#include <algorithm>

using namespace gmk;
using namespace gmk::geo;

namespace {

// The one options version accepted; another value is a bad argument.
constexpr int kApproxOptionsVersion = 1;
// Spans and degree of an approximation in the curve's own parameter.
constexpr int kCurveMaxSegments = 200;
constexpr int kCurveMaxDegree = 9;
// The arc-length approximation: its degree and spans.
constexpr int kArcMaxDegree = 14;
constexpr int kArcMaxSegments = 1000;

}  // namespace

extern "C" {

// Fits a B-curve to the interval and makes a new curve of it. The interval must strictly ascend.
// By arc length the result's parameter runs from 0 to the length of the part, otherwise it follows
// the curve's own.
int GM_CURVE_make_approx(int curve, GM_interval_t interval, const GM_CURVE_make_approx_o_t* options,
                         double tolerance, int* bcurve) {
    GM_GUARD_BEGIN
    if (!bcurve || !num::interval(interval) || !(interval.value[0] < interval.value[1]) ||
        !num::tolerance(tolerance))
        return GM_ERR_bad_argument;
    *bcurve = 0;
    int param = GM_approx_param_curve;
    if (options) {
        if (options->o_t_version != kApproxOptionsVersion) return GM_ERR_bad_argument;
        param = options->param;
    }
    if (param != GM_approx_param_curve && param != GM_approx_param_arc_length) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    const double t0 = interval.value[0], t1 = interval.value[1];
    // A periodic curve has a point at every parameter, so an interval over its seam, such as 6 to
    // 7 on a circle of period 2 pi, is let through.
    if (!c->IsPeriodic()) {
        double first = 0, last = 0;
        curveRange(c, first, last);
        const double slack = Precision::PConfusion();
        if (t0 < first - slack || t1 > last + slack) return GM_ERR_bad_argument;
    }
    // A tolerance below OCCT's confusion is raised to it: 1e-9 is both fitted and judged at 1e-7.
    const double tol = std::max(tolerance, Precision::Confusion());
    Handle(Geom_BSplineCurve) b;
    double error = 0;
    if (param == GM_approx_param_arc_length) {
        Handle(GeomAdaptor_Curve) adaptor = new GeomAdaptor_Curve(c, t0, t1);
        Approx_CurvilinearParameter approx(adaptor, tol, GeomAbs_C2, kArcMaxDegree, kArcMaxSegments);
        if (!approx.HasResult()) return GM_ERR_no_solution;
        error = approx.MaxError3d();
        // the approximation runs over [0, 1]: its knots are stretched to
        // the length so that its parameter is the length itself
        double length = 0;
        if (int err = GM_CURVE_find_length(curve, interval, &length)) return err;
        // The length becomes the knot range, which must not collapse; the negated test also stops
        // a NaN.
        if (!(length > Precision::Confusion())) return GM_ERR_bad_argument;
        const Handle(Geom_BSplineCurve) unit = approx.Curve3d();
        if (unit.IsNull()) return GM_ERR_no_solution;
        TColStd_Array1OfReal knots(1, unit->NbKnots());
        unit->Knots(knots);
        // The mapping is linear: with a length of 40 the knot 0.25 moves to 10. The poles are
        // untouched, so the shape and the error measured above still hold.
        BSplCLib::Reparametrize(0.0, length, knots);
        b = Handle(Geom_BSplineCurve)::DownCast(unit->Copy());
        b->SetKnots(knots);
    } else {
        Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(c, t0, t1);
        GeomConvert_ApproxCurve approx(trimmed, tol, GeomAbs_C2, kCurveMaxSegments, kCurveMaxDegree);
        if (!approx.HasResult()) return GM_ERR_no_solution;
        b = approx.Curve();
        error = approx.MaxError();
    }
    // HasResult does not promise the tolerance was met, so the error is checked here for both
    // kinds of fit. Written this way, the test refuses a NaN too.
    if (b.IsNull() || !(error <= tol)) return GM_ERR_no_solution;
    return created(newCurve(b), bcurve);
    GM_GUARD_END
}

// Follows the owner for at most two steps, straight to a body or through one topology to its body.
// A curve with no body at the end is a success with part 0.
int GM_CURVE_ask_part(GM_tag_t curve, GM_tag_t* part) {
    if (!part) return GM_ERR_bad_argument;
    *part = 0;
    const Entity* e = find(curve);
    if (!e) return GM_ERR_bad_tag;
    if (!GM_CLASS_is_curve(e->cls)) return GM_ERR_wrong_class;
    int owner = e->owner;
    // attached to an edge: the edge's body
    if (owner && classOf(owner) != GM_CLASS_body) {
        // An owner that can't be found counts as none.
        const Entity* topology = find(owner);
        owner = topology ? topology->owner : 0;
    }
    *part = owner && classOf(owner) == GM_CLASS_body ? owner : 0;
    return GM_ERR_OK;
}

}  // extern "C"
