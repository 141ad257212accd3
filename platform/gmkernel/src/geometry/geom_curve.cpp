// Curves: intervals, evaluation, inversion, length, curve/curve
// intersection, B-curve conversion and reversal, and wire bodies from curves.
#include "geom_util.h"
#include "numbers.h"
#include "test_failures.h"

#include "gmkernel/gm_wire_imprint.h"

#include <Bnd_Box.hxx>
#include <BndLib_Add3dCurve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Extrema_ExtCC.hxx>
#include <Extrema_POnCurv.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Adaptor3d_CurveOnSurface.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomLib.hxx>
#include <GeomProjLib.hxx>
#include <Geom_Surface.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Conic.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>

using namespace gmk;
using namespace gmk::geo;

namespace gmk::geo {

// Intersections of two bounded curves: isolated crossings and touches, and
// the ends of coincident stretches; sorted along the first curve.
std::vector<GM_intersection_t> intersectCurves(const Handle(Geom_Curve)& c1, double a0, double a1,
                                               const Handle(Geom_Curve)& c2, double b0, double b1, double tol);

}  // namespace gmk::geo

namespace {

bool validInterval(const GM_interval_t& i) { return gmk::num::interval(i); }

// The result has unit length, except where both derivatives vanish and it is the zero vector. At a
// point where the first derivative vanishes, the second stands in for the direction, so a
// degenerate end can still have a tangent.
gp_Vec tangentAt(const Handle(Geom_Curve)& c, double t) {
    gp_Pnt p;
    gp_Vec d1, d2;
    c->D2(t, p, d1, d2);
    if (d1.Magnitude() > gp::Resolution()) return d1.Normalized();
    if (d2.Magnitude() > gp::Resolution()) return d2.Normalized();
    return gp_Vec(0, 0, 0);
}

// A curve that is already a B-spline comes back as the same object, not a copy, so a caller that
// wants to change it must copy it first. Kinds other than B-spline and Bezier give a null handle.
Handle(Geom_BSplineCurve) asBSpline(const Handle(Geom_Curve)& c) {
    if (auto b = Handle(Geom_BSplineCurve)::DownCast(c)) return b;
    if (auto z = Handle(Geom_BezierCurve)::DownCast(c)) return GeomConvert::CurveToBSplineCurve(z);
    return Handle(Geom_BSplineCurve)();
}

}  // namespace

namespace gmk::geo {

// The extremum search decides between two routes: curves reported parallel are described by the
// ends of their shared stretch, others by their isolated near points plus a separate check of the
// range ends. Every hit goes through add, so the routes may find the same point more than once.
std::vector<GM_intersection_t> intersectCurves(const Handle(Geom_Curve)& c1, double a0, double a1,
                                               const Handle(Geom_Curve)& c2, double b0, double b1, double tol) {
    std::vector<GM_intersection_t> out;
    // Hits are told apart by position on the first curve, not by parameter. With tol 0.01, a hit
    // 0.004 from one already held is dropped, and the earlier one keeps its type and parameters.
    // The order of the calls below therefore matters.
    auto add = [&](double t1, double t2, int type) {
        gp_Pnt p = c1->Value(t1);
        for (const GM_intersection_t& x : out)
            if (toPnt(x.vector).Distance(p) <= tol) return;
        GM_intersection_t x{};
        x.vector = toGM(p);
        x.parameter[0] = t1;
        x.parameter[1] = t2;
        x.type = type;
        out.push_back(x);
    };
    // Both tangents have unit length, so the cross product measures the sine of the angle between
    // them. Opposite directions count as tangent too, and so does a zero vector from tangentAt.
    auto kindAt = [&](double t1, double t2) {
        gp_Vec u = tangentAt(c1, t1), v = tangentAt(c2, t2);
        return u.Crossed(v).Magnitude() <= 1e-9 ? GM_INTERSECT_tangent : GM_INTERSECT_simple;
    };
    GeomAdaptor_Curve ac1(c1, a0, a1), ac2(c2, b0, b1);
    Extrema_ExtCC ext(ac1, ac2, a0, a1, b0, b1);
    // IsParallel raises an exception when the search did not finish, so IsDone has to be tested
    // first.
    bool parallel = ext.IsDone() && ext.IsParallel();
    if (parallel) {
        // Coincident (or parallel) curves: the ends of the shared stretch.
        struct End { double t1, t2; };
        std::vector<End> ends;
        // Each range end is projected on the other curve and kept if it lies there, always stored
        // with the first curve's parameter in t1. For two lines along one axis with ranges 0 to 10
        // and 4 to 15, the ends 0 and 15 are rejected while 10 and 4 are kept.
        for (double t : {a0, a1}) {
            double s, d;
            if (projectOnCurve(c2, c1->Value(t), b0, b1, s, d) && d <= tol) ends.push_back({t, s});
        }
        for (double s : {b0, b1}) {
            double t, d;
            if (projectOnCurve(c1, c2->Value(s), a0, a1, t, d) && d <= tol) ends.push_back({t, s});
        }
        // The sort puts the start of the stretch first, which the loop below relies on when it
        // gives coi_start to index 0. When both ranges are equal each end is listed twice, and add
        // drops the repeats.
        std::sort(ends.begin(), ends.end(), [](const End& x, const End& y) { return x.t1 < y.t1; });
        for (size_t i = 0; i < ends.size(); ++i) {
            bool first = (i == 0);
            add(ends[i].t1, ends[i].t2, first ? GM_INTERSECT_coi_start : GM_INTERSECT_coi_end);
        }
        // A single remaining point means the curves share no stretch, only a contact, so its type
        // is worked out from the tangents instead of staying coi_start.
        if (out.size() == 1) out[0].type = kindAt(out[0].parameter[0], out[0].parameter[1]);
    } else if (ext.IsDone()) {
        // The extrema are numbered from 1 and include places where the curves are merely closest
        // or farthest while well apart, hence the distance filter.
        for (int i = 1; i <= ext.NbExt(); ++i) {
            if (std::sqrt(ext.SquareDistance(i)) > tol) continue;
            Extrema_POnCurv p1, p2;
            ext.Points(i, p1, p2);
            add(p1.Parameter(), p2.Parameter(), kindAt(p1.Parameter(), p2.Parameter()));
        }
    }
    // This also runs when the extremum search did not finish, in which case the range ends are the
    // only source of hits.
    if (!parallel) {
        // Crossings at the ends of the ranges, which the extremum search may miss.
        for (double t : {a0, a1}) {
            double s, d;
            if (projectOnCurve(c2, c1->Value(t), b0, b1, s, d) && d <= tol) add(t, s, kindAt(t, s));
        }
        for (double s : {b0, b1}) {
            double t, d;
            if (projectOnCurve(c1, c2->Value(s), a0, a1, t, d) && d <= tol) add(t, s, kindAt(t, s));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const GM_intersection_t& x, const GM_intersection_t& y) {
        return x.parameter[0] < y.parameter[0];
    });
    return out;
}

}  // namespace gmk::geo

extern "C" {

int GM_CURVE_ask_interval(int curve, GM_interval_t* interval) {
    GM_GUARD_BEGIN
    if (!interval) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    curveRange(c, interval->value[0], interval->value[1]);
    return GM_ERR_OK;
    GM_GUARD_END
}

// The bound flags come from the curve's own parameters, while the range comes from curveRange, as
// in GM_CURVE_ask_interval.
int GM_CURVE_ask_param(int curve, GM_CURVE_param_sf_t* param) {
    GM_GUARD_BEGIN
    if (!param) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    *param = GM_CURVE_param_sf_t{};
    param->low_bound = isInfinite(c->FirstParameter()) ? GM_PARAM_bound_infinite : GM_PARAM_bound_finite;
    param->high_bound = isInfinite(c->LastParameter()) ? GM_PARAM_bound_infinite : GM_PARAM_bound_finite;
    curveRange(c, param->range.value[0], param->range.value[1]);
    // Periodicity is tested before closure because a periodic curve such as a circle is closed as
    // well; the other order would report it as merely closed.
    param->periodic = c->IsPeriodic() ? GM_PARAM_periodic_yes
                      : c->IsClosed() ? GM_PARAM_periodic_closed
                                      : GM_PARAM_periodic_no;
    return GM_ERR_OK;
    GM_GUARD_END
}

// The caller's array must hold n_derivs + 1 vectors: p[0] receives the point and p[k] the k-th
// derivative. With n_derivs 2, p[0] to p[2] are written.
int GM_CURVE_eval(int curve, double t, int n_derivs, GM_vector_t* p) {
    GM_GUARD_BEGIN
    if (!p || n_derivs < 0 || !num::length(t)) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    p[0] = toGM(c->Value(t));
    for (int k = 1; k <= n_derivs; ++k) p[k] = toGM(c->DN(t, k));
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_CURVE_eval_with_tangent(int curve, double t, int n_derivs, GM_vector_t* p, GM_vector_t* tangent) {
    GM_GUARD_BEGIN
    if (!p || !tangent || n_derivs < 0) return GM_ERR_bad_argument;
    // The evaluation also checks t and the curve tag, so neither is checked again here, and the
    // second lookup below can ignore its result.
    if (int err = GM_CURVE_eval(curve, t, n_derivs, p)) return err;
    Handle(Geom_Curve) c;
    curveOf(curve, c);
    *tangent = toGM(tangentAt(c, t));
    return GM_ERR_OK;
    GM_GUARD_END
}

// The answer is the parameter of the nearest point on the curve, accepted when the distance is
// within onTolerance for this curve. On a periodic curve it is brought into the period that starts
// at the first parameter.
int GM_CURVE_parameterise_vector(int curve, GM_vector_t vector, double* t) {
    GM_GUARD_BEGIN
    if (!t || !num::position(vector)) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    double f, l, s, d;
    curveRange(c, f, l);
    // An end of an open bounded curve (where its edges' vertices sit) needs no
    // search: its parameter is the end's.
    if (!c->IsPeriodic() && !Precision::IsInfinite(f) && !Precision::IsInfinite(l)) {
        const gp_Pnt p = toPnt(vector), a = c->Value(f), b = c->Value(l);
        constexpr double kAtEnd = 1e-10;
        // The shortcut applies only when the two ends are far enough apart that one point cannot
        // match both. A closed curve whose ends coincide goes on to the projection.
        if (a.Distance(b) > 2 * kAtEnd) {
            if (p.Distance(a) <= kAtEnd) return *t = f, GM_ERR_OK;
            if (p.Distance(b) <= kAtEnd) return *t = l, GM_ERR_OK;
        }
    }
    if (!projectOnCurve(c, toPnt(vector), f, l, s, d) || d > onTolerance(curve)) return GM_ERR_not_on_curve;
    if (c->IsPeriodic()) s = intoPeriod(s, c->FirstParameter(), c->Period());
    *t = s;
    return GM_ERR_OK;
    GM_GUARD_END
}

// The order of the interval's ends does not matter, since they are sorted first. Equal ends give a
// length of zero.
int GM_CURVE_find_length(int curve, GM_interval_t interval, double* length) {
    GM_GUARD_BEGIN
    if (!length) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    double a = std::min(interval.value[0], interval.value[1]);
    double b = std::max(interval.value[0], interval.value[1]);
    if (!num::length(a) || !num::length(b)) return GM_ERR_bad_argument;
    GeomAdaptor_Curve ac(c);
    if (c->IsPeriodic() && b > a) {
        // An interval across the curve's seam (an edge of a ring split
        // elsewhere than at its start) is measured period by period: the
        // adaptor measures within one period only.
        const double per = c->Period(), first = c->FirstParameter();
        // Whole periods are taken off both ends so that a falls in the curve's first period. For a
        // unit circle starting at 0, the interval -1 to 1 becomes about 5.28 to 7.28.
        const double shift = std::floor((a - first) / per) * per;
        a -= shift;
        b -= shift;
        double total = 0;
        // Each pass measures up to the end of the period, then restarts at its beginning with b
        // one period lower. On a unit circle, 5 to 8 gives 1.283 up to the seam at 6.283, then
        // 1.717 from 0, in total 3.
        while (b > a) {
            const double end = std::min(b, first + per);
            // Rounding in the shift can leave a at the very end of the period, where there is
            // nothing to measure in this pass.
            if (end > a) total += GCPnts_AbscissaPoint::Length(ac, a, end, 1e-10);
            a = first;
            b -= per;
        }
        *length = total;
        return GM_ERR_OK;
    }
    *length = b > a ? GCPnts_AbscissaPoint::Length(ac, a, b, 1e-10) : 0.0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Both points must lie on the curve, since each is inverted with GM_CURVE_parameterise_vector and
// its error is passed on.
int GM_CURVE_find_vector_interval(int curve, GM_vector_t start, GM_vector_t end, GM_interval_t* interval) {
    GM_GUARD_BEGIN
    if (!interval) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    double t0, t1;
    if (int err = GM_CURVE_parameterise_vector(curve, start, &t0)) return err;
    if (int err = GM_CURVE_parameterise_vector(curve, end, &t1)) return err;
    // On a periodic curve the direction from start to end is kept: with period 6.283, parameters 5
    // and 1 give the interval 5 to 7.283, which runs across the seam.
    if (c->IsPeriodic()) {
        // The end follows the start within one period; equal ends give the full period.
        double per = c->Period();
        while (t1 <= t0 + Precision::PConfusion()) t1 += per;
        while (t1 > t0 + per + Precision::PConfusion()) t1 -= per;
    } else if (t1 < t0) {
        // On a curve that is not periodic the interval is only put in ascending order, so its low
        // end may belong to the point passed as end.
        std::swap(t0, t1);
    }
    interval->value[0] = t0;
    interval->value[1] = t1;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_CURVE_convert_parm_to_gm(int curve, double legacy_t, double* t) {
    GM_GUARD_BEGIN
    if (!t) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    // The tag is still looked up, so an invalid curve is reported even though the value passes
    // through unchanged.
    if (int err = curveOf(curve, c)) return err;
    // Both interfaces share one parameterisation.
    *t = legacy_t;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_CURVE_intersect_curve(int curve_1, GM_interval_t interval_1, int curve_2, GM_interval_t interval_2,
                             const GM_intersect_o_t* options, int* n_intersections,
                             GM_intersection_t** intersections) {
    GM_GUARD_BEGIN
    if (!n_intersections || !intersections) return GM_ERR_bad_argument;
    *n_intersections = 0;
    *intersections = nullptr;
    Handle(Geom_Curve) c1, c2;
    if (int err = curveOf(curve_1, c1)) return err;
    if (int err = curveOf(curve_2, c2)) return err;
    double a0 = interval_1.value[0], a1 = interval_1.value[1];
    double b0 = interval_2.value[0], b1 = interval_2.value[1];
    // With unbounded set, the caller's intervals are replaced before the validity check below, so
    // their contents do not matter.
    if (options && options->unbounded) {
        curveRange(c1, a0, a1);
        curveRange(c2, b0, b1);
    }
    if (!validInterval(GM_interval_t{{a0, a1}}) || !validInterval(GM_interval_t{{b0, b1}}))
        return GM_ERR_bad_argument;
    // The looser of the two curves' tolerances decides what counts as meeting.
    double tol = std::max(onTolerance(curve_1), onTolerance(curve_2));
    return handOutVec(intersectCurves(c1, a0, a1, c2, b0, b1, tol), n_intersections, intersections);
    GM_GUARD_END
}

// Points along a curve at which a curve made on a surface is checked.
constexpr int kOnSurfaceSamples = 16;

// A curve that leaves the surface is no error: the call succeeds with no curves. Otherwise one new
// curve is made, by taking the piece into the surface's parameter space and building a space curve
// back from there.
int GM_CURVE_make_spcurves(int curve, int surf, GM_interval_t interval, GM_logical_t option1, GM_logical_t option2,
                           double tolerance, int* n_curves, int** curves) {
    (void)option1;
    (void)option2;
    GM_GUARD_BEGIN
    if (!n_curves || !curves) return GM_ERR_bad_argument;
    *n_curves = 0;
    *curves = nullptr;
    if (!validInterval(interval) || !(interval.value[0] < interval.value[1]) || !num::tolerance(tolerance))
        return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    Handle(Geom_Surface) s;
    if (int err = curveOf(curve, c)) return err;
    if (int err = surfaceOf(surf, s)) return err;
    const double t0 = interval.value[0], t1 = interval.value[1];
    // Off the surface by more than the tolerance anywhere: no piece on it.
    GeomAPI_ProjectPointOnSurf onSurface;
    // Both ends are included, so there are 17 test points; an interval of 0 to 8 is checked every
    // 0.5.
    for (int i = 0; i <= kOnSurfaceSamples; ++i) {
        onSurface.Init(c->Value(t0 + (t1 - t0) * i / kOnSurfaceSamples), s);
        if (onSurface.NbPoints() == 0 || onSurface.LowerDistance() > tolerance) return GM_ERR_OK;
    }
    Handle(Geom_TrimmedCurve) piece = new Geom_TrimmedCurve(c, t0, t1);
    // The projection takes its tolerance by reference and may change it, so it works on a copy and
    // the caller's value stays available for the last check.
    double reached = tolerance;
    Handle(Geom2d_Curve) uv = GeomProjLib::Curve2d(piece, t0, t1, s, reached);
    if (uv.IsNull()) return GM_ERR_general;
    Handle(Geom2dAdaptor_Curve) uvAdaptor = new Geom2dAdaptor_Curve(uv);
    Handle(GeomAdaptor_Surface) surfAdaptor = new GeomAdaptor_Surface(s);
    Adaptor3d_CurveOnSurface onSurf(uvAdaptor, surfAdaptor);
    Handle(Geom_Curve) made;
    double maxDeviation = 0.0, averageDeviation = 0.0;
    // Built as close to the surface as the kernel's confusion distance.
    GeomLib::BuildCurve3d(Precision::Confusion(), onSurf, uv->FirstParameter(),
                          uv->LastParameter(), made, maxDeviation, averageDeviation);
    // The comparison is written in the negative so that a deviation that is not a number is
    // refused too.
    if (made.IsNull() || !(maxDeviation <= tolerance)) return GM_ERR_general;
    std::vector<int> out{newCurve(made)};
    return handOutVec(out, n_curves, curves);
    GM_GUARD_END
}

// There are three routes. Splines are copied and cut to the interval, lines and conics are
// converted exactly, and everything else is approximated, as is a rational result when a
// non-rational one is demanded. The exact flag is set only if the first or second route supplied
// the final curve.
int GM_CURVE_make_bcurve(int curve, GM_interval_t interval, const GM_CURVE_make_bcurve_o_t* options,
                         double tolerance, int* bcurve, GM_logical_t* exact) {
    GM_GUARD_BEGIN
    if (int due = 0; gmk::failureDue("GM_CURVE_make_bcurve", &due)) return due;
    if (!bcurve || !exact || !validInterval(interval) || interval.value[0] == interval.value[1] ||
        !num::tolerance(tolerance))
        return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    double t0 = interval.value[0], t1 = interval.value[1];
    bool nonRational = options && options->force_non_rational;
    Handle(Geom_BSplineCurve) b;
    bool isExact = false;
    Handle(Geom_Curve) basis = c;
    // Trimmed curves are unwrapped so that the tests below see the kind of curve underneath. The
    // interval still applies, because a trimmed curve uses its basis curve's parameters.
    while (basis->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        basis = Handle(Geom_TrimmedCurve)::DownCast(basis)->BasisCurve();
    if (basis->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || basis->IsKind(STANDARD_TYPE(Geom_BezierCurve))) {
        // Segment changes a curve in place, and asBSpline may return the stored curve itself.
        // Without the copy, cutting would alter the curve the caller passed in.
        b = Handle(Geom_BSplineCurve)::DownCast(asBSpline(basis)->Copy());
        double f = b->FirstParameter(), l = b->LastParameter();
        // A periodic spline stays whole and periodic only if the interval is its own full range.
        // With a range of 0 to 4, the intervals 1 to 3 and 1 to 5 are both cut out as segments.
        if (b->IsPeriodic() && (t0 < f - 1e-12 || t1 > l + 1e-12 || std::fabs((t1 - t0) - b->Period()) > 1e-12)) {
            b->Segment(t0, t1);
        } else if (!b->IsPeriodic() && (t0 > f + 1e-12 || t1 < l - 1e-12)) {
            // Ends beyond the spline's own range are brought back to it before cutting, since an
            // open spline has no knots out there.
            b->Segment(std::max(t0, f), std::min(t1, l));
        }
        isExact = true;
    } else if (basis->IsKind(STANDARD_TYPE(Geom_Conic)) || basis->IsKind(STANDARD_TYPE(Geom_Line))) {
        // Lines and conics have exact (rational) B-spline forms.
        b = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, t0, t1));
        isExact = !b.IsNull();
    }
    // A circular arc is rational in its exact form, so under this option it is dropped and
    // approximated below. A straight line needs no weights and stays exact.
    if (!b.IsNull() && nonRational && b->IsRational()) {
        b.Nullify();
        isExact = false;
    }
    if (b.IsNull()) {
        double tol = std::max(tolerance, Precision::Confusion());
        Handle(Geom_TrimmedCurve) tc = new Geom_TrimmedCurve(c, t0, t1);
        // The approximation has continuous second derivatives and is limited to 200 segments of
        // degree at most 9.
        GeomConvert_ApproxCurve approx(tc, tol, GeomAbs_C2, 200, 9);
        if (!approx.HasResult()) return GM_ERR_general;
        b = approx.Curve();
        isExact = false;
    }
    *exact = isExact ? 1 : 0;
    return created(newCurve(b), bcurve);
    GM_GUARD_END
}

// The original is untouched, as Reversed returns a new curve. Its parameters run the other way, so
// intervals taken from the original do not carry over directly.
int GM_CURVE_make_curve_reversed(int curve, int* reversed) {
    GM_GUARD_BEGIN
    if (!reversed) return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    return created(newCurve(c->Reversed()), reversed);
    GM_GUARD_END
}

int GM_CURVE_make_wire_body(int curve, GM_interval_t interval, int* body) {
    GM_GUARD_BEGIN
    if (!body) return GM_ERR_bad_argument;
    GM_CURVE_make_wire_body_o_t o{};
    // Version 1 lies below kWireCurvesChecked, so this entry point skips the crossing check; the
    // check for coincident stretches still applies.
    o.o_t_version = 1;
    o.tolerance = GM_LINEAR_TOLERANCE;
    return GM_CURVE_make_wire_body_2(1, &curve, &interval, &o, body, nullptr, nullptr, nullptr);
    GM_GUARD_END
}

namespace {

// Option version of the curve wire maker from which pieces are checked for
// crossings.
constexpr int kWireCurvesChecked = 2;

// Whether two pieces meet anywhere but at an end of both: they cross, or
// the end of one touches the other inside.
bool piecesCross(const Handle(Geom_Curve)& a, double a0, double a1, const Handle(Geom_Curve)& b, double b0,
                 double b1, double gap) {
    // The ends are compared as points rather than parameters, so that meeting at a closed curve's
    // seam counts as meeting at an end.
    const gp_Pnt aEnds[2] = {a->Value(a0), a->Value(a1)}, bEnds[2] = {b->Value(b0), b->Value(b1)};
    auto atEnd = [gap](const gp_Pnt (&ends)[2], const gp_Pnt& p) {
        return ends[0].Distance(p) <= gap || ends[1].Distance(p) <= gap;
    };
    // An end of one lying on the other away from its ends.
    for (int k = 0; k < 2; ++k) {
        double t = 0, d = 0;
        // With b running from (0,0,0) to (10,0,0), an end of a at (5,0,0) counts as a crossing,
        // while one at (10,0,0) is an ordinary joint.
        if (projectOnCurve(b, aEnds[k], b0, b1, t, d) && d <= gap && !atEnd(bEnds, b->Value(t))) return true;
        if (projectOnCurve(a, bEnds[k], a0, a1, t, d) && d <= gap && !atEnd(aEnds, a->Value(t))) return true;
    }
    // Points where the two come closest inside both.
    GeomAdaptor_Curve ca(a, a0, a1), cb(b, b0, b1);
    Extrema_ExtCC ext(ca, cb, a0, a1, b0, b1);
    // Parallel pieces are not judged here; the caller's sampling looks for stretches that run
    // together.
    if (!ext.IsDone() || ext.IsParallel()) return false;
    for (int k = 1; k <= ext.NbExt(); ++k) {
        if (std::sqrt(ext.SquareDistance(k)) > gap) continue;
        Extrema_POnCurv pa, pb;
        ext.Points(k, pa, pb);
        // The meeting point is allowed only if it is an end of both pieces, so being away from the
        // ends of either one is enough to report a crossing.
        if (!atEnd(aEnds, pa.Value()) || !atEnd(bEnds, pb.Value())) return true;
    }
    return false;
}

}  // namespace

// The curves pass through in stages: pieces are collected and checked against each other, near
// ends are merged into shared vertices, edges are built on those vertices, connected edges are
// grouped, and each group becomes a wire. The body is created last, so a failure in an earlier
// stage leaves none behind.
int GM_CURVE_make_wire_body_2(int n_curves, const int* curves, const GM_interval_t* intervals,
                              const GM_CURVE_make_wire_body_o_t* options, int* body, int* n_new_edges,
                              int** new_edges, int** edge_index) {
    GM_GUARD_BEGIN
    if (n_curves <= 0 || !curves || !intervals || !body) return GM_ERR_bad_argument;
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (edge_index) *edge_index = nullptr;
    if (options && !num::tolerance(options->tolerance)) return GM_ERR_bad_argument;
    // One distance governs the whole call: closure, overlap, crossing and the merging of ends. A
    // requested tolerance below the linear one is raised to it.
    double gap = options ? std::max(options->tolerance, GM_LINEAR_TOLERANCE) : GM_LINEAR_TOLERANCE;
    bool allowDisjoint = options && options->allow_disjoint;
    bool allowGeneral = options && options->allow_general;
    const bool checkCrossing = options && options->o_t_version >= kWireCurvesChecked;

    // Curve pieces and their end points.
    struct Piece {
        Handle(Geom_Curve) c;
        double t0, t1;
        bool closed;
        int curveIndex;
        // Positions in the vertex list, -1 until the ends are merged further down. A closed piece
        // has the same one in both places.
        int v[2] = {-1, -1};
    };
    std::vector<Piece> pieces;
    for (int i = 0; i < n_curves; ++i) {
        Handle(Geom_Curve) c;
        if (int err = curveOf(curves[i], c)) return err;
        GM_interval_t iv = intervals[i];
        if (!validInterval(iv)) return GM_ERR_bad_argument;
        // An interval with no length or with descending ends is skipped without an error. The
        // remaining pieces remember their curve's position in the input, because piece numbers and
        // curve numbers then differ.
        if (iv.value[1] - iv.value[0] <= Precision::PConfusion()) continue;
        gp_Pnt a = c->Value(iv.value[0]), b = c->Value(iv.value[1]);
        Piece p{c, iv.value[0], iv.value[1], a.Distance(b) <= gap, i};
        pieces.push_back(p);
    }
    if (pieces.empty()) return GM_ERR_bad_argument;
    // Pieces that run along each other over a stretch (coincident edges)
    // make no wire: two points inside one piece lying on another say so (a
    // piece that only crosses another meets it in one point). Pieces whose
    // boxes, widened by the gap, stay apart cannot: only the others are
    // projected on each other.
    // A single piece has nothing to run along (its boxes are not needed).
    std::vector<Bnd_Box> boxes(pieces.size() > 1 ? pieces.size() : 0);
    for (size_t i = 0; i < boxes.size(); ++i)
        BndLib_Add3dCurve::Add(GeomAdaptor_Curve(pieces[i].c), pieces[i].t0, pieces[i].t1, gap, boxes[i]);
    // Each pair is sampled in both orders, because a short piece on a long one shows up only from
    // the short side. With 4 to 6 lying on 0 to 10, the short piece's samples 4.5, 5 and 5.5 all
    // hit, but of 2.5, 5 and 7.5 only one does.
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = 0; j < pieces.size(); ++j) {
            if (j == i || boxes[i].IsOut(boxes[j])) continue;
            const Piece& a = pieces[i];
            const Piece& b = pieces[j];
            int on = 0;
            for (double f : {0.25, 0.5, 0.75}) {
                const gp_Pnt q = a.c->Value(a.t0 + f * (a.t1 - a.t0));
                double t = 0, d = 0;
                if (projectOnCurve(b.c, q, b.t0, b.t1, t, d) && d <= gap) ++on;
            }
            if (on >= 2) return GM_ERR_imprint_overlap;
            // The crossing test looks at both pieces by itself, so one order of each pair is
            // enough.
            if (checkCrossing && j > i && piecesCross(a.c, a.t0, a.t1, b.c, b.t0, b.t1, gap))
                return GM_ERR_imprint_overlap;
        }

    // Shared vertices: end points closer than the gap tolerance meet.
    struct Vx {
        gp_XYZ sum;
        int n = 0;
        std::vector<gp_Pnt> pts;
        gp_Pnt at() const { return gp_Pnt(sum / n); }
    };
    std::vector<Vx> vxs;
    // A vertex sits at the mean of its points and moves as points join. With gap 0.1, points at 0
    // and 0.08 give 0.04; one at 0.13 is 0.09 away and joins, moving the mean to 0.07. The first
    // vertex within reach is taken, so input order can affect the grouping.
    auto vertexFor = [&](const gp_Pnt& p) {
        for (size_t k = 0; k < vxs.size(); ++k)
            if (vxs[k].at().Distance(p) <= gap) {
                vxs[k].sum += p.XYZ();
                vxs[k].n++;
                vxs[k].pts.push_back(p);
                return (int)k;
            }
        vxs.push_back(Vx{p.XYZ(), 1, {p}});
        return (int)vxs.size() - 1;
    };
    for (Piece& p : pieces) {
        p.v[0] = vertexFor(p.c->Value(p.t0));
        p.v[1] = p.closed ? p.v[0] : vertexFor(p.c->Value(p.t1));
    }
    // Counts how many piece ends meet at each vertex. A closed piece adds two to its own vertex,
    // so anything else attached there makes it a branch, which needs allow_general.
    std::vector<int> degree(vxs.size(), 0);
    for (const Piece& p : pieces) {
        degree[(size_t)p.v[0]]++;
        degree[(size_t)p.v[1]]++;
    }
    if (!allowGeneral)
        for (int d : degree)
            if (d > 2) return GM_ERR_bad_argument;

    std::vector<TopoDS_Vertex> tv;
    BRep_Builder bb;
    for (const Vx& v : vxs) {
        gp_Pnt at = v.at();
        double tol = Precision::Confusion();
        // The tolerance must reach every end merged into the vertex, which may lie away from the
        // mean; the factor leaves a small margin for rounding.
        for (const gp_Pnt& q : v.pts) tol = std::max(tol, at.Distance(q) * 1.001);
        TopoDS_Vertex x;
        bb.MakeVertex(x, at, tol);
        tv.push_back(x);
    }
    std::vector<TopoDS_Edge> edges;
    for (const Piece& p : pieces) {
        BRepBuilderAPI_MakeEdge me(p.c, tv[(size_t)p.v[0]], tv[(size_t)p.v[1]], p.t0, p.t1);
        if (!me.IsDone()) return GM_ERR_general;
        edges.push_back(me.Edge());
    }

    // Connected groups of pieces, each a wire in the given order.
    std::vector<int> group(pieces.size(), -1);
    int nGroups = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (group[i] >= 0) continue;
        std::vector<size_t> stack{i};
        group[i] = nGroups;
        while (!stack.empty()) {
            size_t k = stack.back();
            stack.pop_back();
            for (size_t j = 0; j < pieces.size(); ++j) {
                if (group[j] >= 0) continue;
                const Piece &a = pieces[k], &b = pieces[j];
                if (a.v[0] == b.v[0] || a.v[0] == b.v[1] || a.v[1] == b.v[0] || a.v[1] == b.v[1]) {
                    group[j] = nGroups;
                    stack.push_back(j);
                }
            }
        }
        ++nGroups;
    }
    if (nGroups > 1 && !allowDisjoint) return GM_ERR_not_connected;
    std::vector<TopoDS_Wire> wires((size_t)nGroups);
    for (auto& w : wires) bb.MakeWire(w);
    for (int g = 0; g < nGroups; ++g) {
        std::vector<size_t> members;
        for (size_t i = 0; i < pieces.size(); ++i)
            if (group[i] == g) members.push_back(i);
        // A chain is walked from a free end (or from its first piece when it
        // is closed), each piece turned to run on from the one before.
        // Branching wires keep the given order and directions.
        bool branching = false;
        for (size_t i : members)
            for (int k = 0; k < 2; ++k)
                if (degree[(size_t)pieces[i].v[k]] > 2) branching = true;
        if (branching) {
            for (size_t i : members) bb.Add(wires[(size_t)g], edges[i]);
            continue;
        }
        size_t first = members[0];
        bool startReversed = false;
        // A vertex used once is a free end. If it is the piece's second end, the walk starts with
        // that piece reversed so that it leads into the chain.
        for (size_t i : members) {
            if (degree[(size_t)pieces[i].v[0]] == 1) { first = i; startReversed = false; break; }
            if (degree[(size_t)pieces[i].v[1]] == 1) { first = i; startReversed = true; break; }
        }
        std::vector<bool> used(pieces.size(), false);
        size_t cur = first;
        bool rev = startReversed;
        for (size_t n = 0; n < members.size(); ++n) {
            used[cur] = true;
            // The edge is a separate handle on the same geometry, so reversing it here leaves the
            // entry in edges as built for the tag lookup later.
            TopoDS_Edge e = edges[cur];
            if (rev) e.Reverse();
            bb.Add(wires[(size_t)g], e);
            // A reversed piece is left through its first vertex. The next piece is turned if it
            // meets this vertex with its second end.
            int endV = rev ? pieces[cur].v[0] : pieces[cur].v[1];
            bool found = false;
            for (size_t j : members) {
                if (used[j]) continue;
                if (pieces[j].v[0] == endV) { cur = j; rev = false; found = true; break; }
                if (pieces[j].v[1] == endV) { cur = j; rev = true; found = true; break; }
            }
            if (!found) break;
        }
    }
    TopoDS_Shape shape;
    if (nGroups == 1) {
        // The closed flag is set on a lone wire only; several wires go into a compound without it.
        wires[0].Closed(BRep_Tool::IsClosed(wires[0]));
        shape = wires[0];
    } else {
        TopoDS_Compound comp;
        bb.MakeCompound(comp);
        for (auto& w : wires) bb.Add(comp, w);
        shape = comp;
    }
    int b = newBody(shape);
    if (!b) return GM_ERR_general;
    *body = b;
    if (options && options->want_edges && (new_edges || edge_index)) {
        std::vector<int> tags, index;
        // Tags and indices are listed in input order, not in the order of the walk, and entries at
        // the same position belong together. With three curves whose second was skipped, the
        // indices are 0 and 2.
        for (size_t i = 0; i < pieces.size(); ++i) {
            tags.push_back(tagOf(b, edges[i]));
            index.push_back(pieces[i].curveIndex);
        }
        if (n_new_edges) *n_new_edges = (int)tags.size();
        if (new_edges)
            if (int err = handOut(tags, new_edges)) return err;
        if (edge_index)
            if (int err = handOut(index, edge_index)) return err;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// ---- the older interface ----------------------------------------------------------

void ENPAPC(const int* curve, const double* point, double* t, int* ifail) {
    // With no place to put the error code nothing can be reported, so the call does nothing.
    // Otherwise ifail receives the result of GM_CURVE_parameterise_vector, and point must supply
    // three coordinates.
    if (!ifail) return;
    if (!curve || !point || !t) {
        *ifail = GM_ERR_bad_argument;
        return;
    }
    *ifail = GM_CURVE_parameterise_vector(*curve, GM_vector_t{{point[0], point[1], point[2]}}, t);
}

}  // extern "C"
