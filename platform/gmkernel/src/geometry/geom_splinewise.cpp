// B-curves interpolating points with end conditions (chord-length
// parameterisation).
#include "geom_util.h"
#include "numbers.h"

#include <GeomAPI_Interpolate.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfVec.hxx>
#include <TColgp_HArray1OfPnt.hxx>

#include <cmath>
#include <vector>

using namespace gmk;
using namespace gmk::geo;

namespace {

// Builds B-spline curves from a list of points and hands each out under a new tag.
// GM_BCURVE_create_splinewise goes through the points: it settles the end conditions, gives each
// point its chord-length parameter, loads end tangents where asked and then interpolates.
// GM_BCURVE_create_fitted only stays near the points, within a tolerance, and takes no end
// conditions. Both refuse neighbouring points closer than the session precision.
constexpr int kSplinewiseVersion = 3;
constexpr int kFitMinDegree = 3;
constexpr int kFitMaxDegree = 8;

// The conditions arrive as plain integers from the caller, so other values are refused before any
// branch depends on them.
bool knownCondition(int c) {
    return c == GM_BCURVE_end_periodic || c == GM_BCURVE_end_free || c == GM_BCURVE_end_derivative;
}

double distance(const GM_vector_t& a, const GM_vector_t& b) {
    const double dx = a.coord[0] - b.coord[0], dy = a.coord[1] - b.coord[1], dz = a.coord[2] - b.coord[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

gp_Vec vecOf(const GM_vector_t& v) { return gp_Vec(v.coord[0], v.coord[1], v.coord[2]); }

}  // namespace

extern "C" {

int GM_BCURVE_create_splinewise(const GM_BCURVE_splinewise_o_t* o, int* bcurve) {
    GM_GUARD_BEGIN
    if (!o || !bcurve || o->o_t_version != kSplinewiseVersion ||
        o->parameterisation != GM_BCURVE_param_chord_length || o->n_positions < 2 || !o->positions)
        return GM_ERR_bad_argument;
    if (!knownCondition(o->start_condition) || !knownCondition(o->end_condition)) return GM_ERR_bad_argument;
    // Worked on as a copy because the periodic case may drop the last point, and the caller's
    // array is const.
    std::vector<GM_vector_t> points(o->positions, o->positions + o->n_positions);
    for (const GM_vector_t& p : points)
        if (!num::finite(p) || !num::position(p)) return GM_ERR_bad_argument;
    // The curve is closed only when both ends ask for it.
    const bool periodic =
        o->start_condition == GM_BCURVE_end_periodic && o->end_condition == GM_BCURVE_end_periodic;
    // A periodic end whose other end asks something else is free.
    int start = o->start_condition == GM_BCURVE_end_periodic ? GM_BCURVE_end_free : o->start_condition;
    int end = o->end_condition == GM_BCURVE_end_periodic ? GM_BCURVE_end_free : o->end_condition;
    if (periodic) {
        start = end = GM_BCURVE_end_free;
        // The interpolator closes a periodic curve by itself, so a repeated first point at the end
        // has to go: a square given as five points becomes four. Only one point is dropped.
        if (points.size() > 2 && distance(points.front(), points.back()) < GM_SESSION_PRECISION) points.pop_back();
        if (points.size() < 3) return GM_ERR_bad_argument;
    }
    // A derivative is examined only when its end condition uses it, so the field may hold anything
    // otherwise.
    for (const GM_vector_t* d : {start == GM_BCURVE_end_derivative ? &o->start_derivative : nullptr,
                                 end == GM_BCURVE_end_derivative ? &o->end_derivative : nullptr})
        if (d && (!num::direction(*d) || !num::displacement(*d))) return GM_ERR_bad_argument;

    const int n = static_cast<int>(points.size());
    Handle(TColgp_HArray1OfPnt) pts = new TColgp_HArray1OfPnt(1, n);
    // A periodic curve needs one parameter more than it has points, for the return to the first
    // point.
    Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, periodic ? n + 1 : n);
    double s = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            const double d = distance(points[static_cast<std::size_t>(i) - 1], points[static_cast<std::size_t>(i)]);
            // Coinciding neighbours would get equal parameters, and interpolation needs them
            // strictly increasing. Written as a negation, the test also refuses a NaN.
            if (!(d >= GM_SESSION_PRECISION)) return GM_ERR_bad_argument;
            s += d;
        }
        const GM_vector_t& p = points[static_cast<std::size_t>(i)];
        pts->SetValue(i + 1, gp_Pnt(p.coord[0], p.coord[1], p.coord[2]));
        // The parameter is the chord length so far: (0,0,0), (3,0,0), (3,4,0) get 0, 3 and 7. If
        // periodic, the closing chord of 5 below adds a last value of 12.
        params->SetValue(i + 1, s);
    }
    if (periodic) {
        const double d = distance(points.back(), points.front());
        // Still needed after the repeated point was dropped, because the point before it may also
        // lie on the first.
        if (!(d >= GM_SESSION_PRECISION)) return GM_ERR_bad_argument;
        params->SetValue(n + 1, s + d);
    }
    GeomAPI_Interpolate interp(pts, params, periodic, GM_SESSION_PRECISION);
    if (start == GM_BCURVE_end_derivative || end == GM_BCURVE_end_derivative) {
        // Load expects one tangent and one flag for every point. The zero vectors are fillers, and
        // a false flag leaves that point's tangent free.
        TColgp_Array1OfVec tangents(1, n);
        Handle(TColStd_HArray1OfBoolean) flags = new TColStd_HArray1OfBoolean(1, n);
        for (int i = 1; i <= n; ++i) {
            tangents.SetValue(i, gp_Vec(0, 0, 0));
            flags->SetValue(i, Standard_False);
        }
        if (start == GM_BCURVE_end_derivative) {
            tangents.SetValue(1, vecOf(o->start_derivative));
            flags->SetValue(1, Standard_True);
        }
        if (end == GM_BCURVE_end_derivative) {
            tangents.SetValue(n, vecOf(o->end_derivative));
            flags->SetValue(n, Standard_True);
        }
        // The last argument turns off rescaling, so the length of a derivative counts as well as
        // its direction. It is measured against the chord-length parameter. Loading must come
        // before Perform.
        interp.Load(tangents, flags, Standard_False);
    }
    interp.Perform();
    if (!interp.IsDone() || interp.Curve().IsNull()) return GM_ERR_general;
    return created(newCurve(interp.Curve()), bcurve);
    GM_GUARD_END
}

// Fits a curve that need not pass through the points.
int GM_BCURVE_create_fitted(int n_positions, const GM_vector_t* positions, double tolerance, int* bcurve) {
    GM_GUARD_BEGIN
    if (!positions || !bcurve || n_positions < 2 || !num::finite(tolerance) || !num::tolerance(tolerance))
        return GM_ERR_bad_argument;
    TColgp_Array1OfPnt pts(1, n_positions);
    for (int i = 0; i < n_positions; ++i) {
        const GM_vector_t& p = positions[i];
        if (!num::finite(p) || !num::position(p)) return GM_ERR_bad_argument;
        // Only neighbours are compared, so a list may return to an earlier point, for instance to
        // end where it began.
        if (i > 0 && !(distance(positions[i - 1], p) >= GM_SESSION_PRECISION)) return GM_ERR_bad_argument;
        pts.SetValue(i + 1, gp_Pnt(p.coord[0], p.coord[1], p.coord[2]));
    }
    // The constructor does the fitting. It may choose a degree from 3 to 8, with continuous second
    // derivatives, and the tolerance bounds the distance from the points.
    GeomAPI_PointsToBSpline fit(pts, kFitMinDegree, kFitMaxDegree, GeomAbs_C2, tolerance);
    if (!fit.IsDone() || fit.Curve().IsNull()) return GM_ERR_general;
    return created(newCurve(fit.Curve()), bcurve);
    GM_GUARD_END
}

}  // extern "C"
