// Helical geometry: the helix through a point about an axis, made exact as
// a line on a cylinder (a cone when the helix spirals outwards) and turned
// into a 3D B-curve within the tolerance; the surface a curve sweeps when it
// is carried rigidly by the helical motion (turned about the axis, advanced
// by the pitch, moved outwards by the spiral); and v-isoparametric curves
// of surfaces.

#include <Adaptor3d_CurveOnSurface.hxx>
#include <ElCLib.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomFill_TrihedronLaw.hxx>
#include <GeomFill_CurveAndTrihedron.hxx>
#include <GeomFill_Sweep.hxx>
#include <GeomFill_UniformSection.hxx>
#include <GeomLib.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <gp.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Mat.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <cmath>

#include "geom_util.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_helix.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::geo;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Below this a radius is none.
constexpr double kTiny = 1e-11;
// The finest tolerance the approximations are asked for.
constexpr double kFinest = 1e-7;
// The most turns a helix may make.
constexpr double kMostTurns = 1e4;

struct HelixSpec {
    gp_Ax1 axis;
    int hand = GM_HELIX_hand_right;
    double t0 = 0.0, t1 = 1.0;
    double pitch = 1.0, spiral = 0.0;
    double tolerance = 1e-5;
};

int readSpec(const GM_axis1_t* axis, int hand, const GM_interval_t* turns, double pitch, double spiral,
             double tolerance, HelixSpec& spec) {
    if (!axis || !turns || !num::axis(*axis) || !num::interval(*turns)) return GM_ERR_bad_argument;
    if (hand != GM_HELIX_hand_left && hand != GM_HELIX_hand_right) return GM_ERR_bad_argument;
    if (!num::size(pitch) || !num::length(spiral) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    if (!(turns->value[1] - turns->value[0] > kTiny) || turns->value[1] - turns->value[0] > kMostTurns)
        return GM_ERR_bad_argument;
    gp_Dir d;
    if (!toDir(axis->axis, d)) return GM_ERR_bad_argument;
    spec.axis = gp_Ax1(toPnt(axis->location), d);
    spec.hand = hand;
    spec.t0 = turns->value[0];
    spec.t1 = turns->value[1];
    spec.pitch = pitch;
    spec.spiral = spiral;
    spec.tolerance = std::max(tolerance, kFinest);
    return GM_ERR_OK;
}

// The helix through p: a line in the (u, v) plane of a cylinder (a cone)
// about the axis, parametrised by the turn, made a 3D B-curve. False when p
// lies on the axis or the radius would shrink to nothing.
bool helixThrough(const gp_Pnt& p, const HelixSpec& s, Handle(Geom_Curve)& out) {
    const gp_Lin line(s.axis);
    const gp_Pnt foot = ElCLib::Value(ElCLib::Parameter(line, p), line);
    const double r = foot.Distance(p);
    if (r <= kTiny) return false;
    for (double t : {s.t0, s.t1})
        if (r + s.spiral * t <= kTiny) return false;
    const gp_Ax3 frame(foot, s.axis.Direction(), gp_Dir(gp_Vec(foot, p)));
    Handle(Geom_Surface) surface;
    double vPerTurn = s.pitch;
    if (std::fabs(s.spiral) > kTiny) {
        const double alpha = std::atan(s.spiral / s.pitch);
        surface = new Geom_ConicalSurface(frame, alpha, r);
        vPerTurn = s.pitch / std::cos(alpha);
    } else {
        surface = new Geom_CylindricalSurface(frame, r);
    }
    const double turn = s.hand == GM_HELIX_hand_right ? kTwoPi : -kTwoPi;
    TColgp_Array1OfPnt2d poles(1, 2);
    poles(1) = gp_Pnt2d(turn * s.t0, vPerTurn * s.t0);
    poles(2) = gp_Pnt2d(turn * s.t1, vPerTurn * s.t1);
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots(1) = s.t0;
    knots(2) = s.t1;
    mults(1) = mults(2) = 2;
    Handle(Geom2d_BSplineCurve) uv = new Geom2d_BSplineCurve(poles, knots, mults, 1);
    Adaptor3d_CurveOnSurface onSurface(new Geom2dAdaptor_Curve(uv), new GeomAdaptor_Surface(surface));
    const int segments = std::max(30, static_cast<int>(std::ceil(8.0 * (s.t1 - s.t0))) + 8);
    double maxDeviation = 0.0, averageDeviation = 0.0;
    Handle(Geom_Curve) curve;
    GeomLib::BuildCurve3d(s.tolerance, onSurface, s.t0, s.t1, curve, maxDeviation, averageDeviation, GeomAbs_C2, 14,
                          segments);
    if (curve.IsNull() || !(maxDeviation <= 10.0 * s.tolerance)) return false;
    out = curve;
    return true;
}

// The point of the curve's piece the helix of the surface runs through: its
// start, or the first of a few points along it off the axis.
bool pointOffAxis(const Handle(Geom_Curve)& c, double f, double l, const gp_Ax1& axis, gp_Pnt& p) {
    const gp_Lin line(axis);
    for (int k = 0; k <= 8; ++k) {
        p = c->Value(f + (l - f) * k / 8.0);
        if (line.Distance(p) > kTiny) return true;
    }
    return false;
}

// The frame of the helical motion: a fixed frame turned about the axis
// through the turn's angle. With the helix through the reference point as
// the location curve, a section is carried by exactly the motion: turned,
// advanced by the pitch and moved outwards by the spiral, without the tilt
// a binormal frame of a helix on a cone would add as its slope changes.
class ScrewTrihedron : public GeomFill_TrihedronLaw {
public:
    ScrewTrihedron(const gp_Dir& axis, const gp_Dir& radial, double anglePerTurn, double t0)
        : axis_(axis), radial_(radial), rate_(anglePerTurn), t0_(t0) {}
    Handle(GeomFill_TrihedronLaw) Copy() const override { return new ScrewTrihedron(axis_, radial_, rate_, t0_); }
    Standard_Boolean D0(const Standard_Real t, gp_Vec& tangent, gp_Vec& normal, gp_Vec& binormal) override {
        frame(t, tangent, normal, binormal);
        return Standard_True;
    }
    Standard_Boolean D1(const Standard_Real t, gp_Vec& tangent, gp_Vec& dTangent, gp_Vec& normal, gp_Vec& dNormal,
                        gp_Vec& binormal, gp_Vec& dBinormal) override {
        frame(t, tangent, normal, binormal);
        dTangent = turn(tangent);
        dNormal = turn(normal);
        dBinormal = turn(binormal);
        return Standard_True;
    }
    Standard_Boolean D2(const Standard_Real t, gp_Vec& tangent, gp_Vec& dTangent, gp_Vec& d2Tangent, gp_Vec& normal,
                        gp_Vec& dNormal, gp_Vec& d2Normal, gp_Vec& binormal, gp_Vec& dBinormal,
                        gp_Vec& d2Binormal) override {
        D1(t, tangent, dTangent, normal, dNormal, binormal, dBinormal);
        d2Tangent = turn(dTangent);
        d2Normal = turn(dNormal);
        d2Binormal = turn(dBinormal);
        return Standard_True;
    }
    Standard_Integer NbIntervals(const GeomAbs_Shape) const override { return 1; }
    void Intervals(TColStd_Array1OfReal& t, const GeomAbs_Shape) const override {
        t(t.Lower()) = myCurve.IsNull() ? 0.0 : myCurve->FirstParameter();
        t(t.Upper()) = myCurve.IsNull() ? 1.0 : myCurve->LastParameter();
    }
    void GetAverageLaw(gp_Vec& tangent, gp_Vec& normal, gp_Vec& binormal) override {
        frame(myCurve.IsNull() ? t0_ : 0.5 * (myCurve->FirstParameter() + myCurve->LastParameter()), tangent, normal,
              binormal);
    }
    Standard_Boolean IsConstant() const override { return Standard_False; }
    Standard_Boolean IsOnlyBy3dCurve() const override { return Standard_True; }

private:
    // the derivative of a vector turning with the frame
    gp_Vec turn(const gp_Vec& v) const { return gp_Vec(axis_).Crossed(v) * rate_; }
    void frame(double t, gp_Vec& tangent, gp_Vec& normal, gp_Vec& binormal) const {
        const gp_Ax1 about(gp::Origin(), axis_);
        const double angle = rate_ * (t - t0_);
        const gp_Vec r = gp_Vec(radial_).Rotated(about, angle);
        normal = -r;
        binormal = gp_Vec(axis_);
        tangent = normal.Crossed(binormal);
    }
    gp_Dir axis_, radial_;
    double rate_, t0_;
};

}  // namespace

extern "C" int GM_POINT_make_helical_curve(int point, const GM_axis1_t* axis, int hand, const GM_interval_t* turns,
                                           double pitch, double spiral, double tolerance, int* curve) {
    GM_GUARD_BEGIN
    if (!curve) return GM_ERR_bad_argument;
    *curve = 0;
    HelixSpec spec;
    if (int err = readSpec(axis, hand, turns, pitch, spiral, tolerance, spec)) return err;
    gp_Pnt p;
    if (int err = pointOf(point, p)) return err;
    Handle(Geom_Curve) helix;
    if (!helixThrough(p, spec, helix)) return GM_ERR_bad_argument;
    return created(newCurve(helix, partitionOf(point)), curve);
    GM_GUARD_END
}

extern "C" int GM_CURVE_make_helical_surf(int curve, GM_interval_t interval, const GM_axis1_t* axis, int hand,
                                          const GM_interval_t* turns, double pitch, double spiral, double tolerance,
                                          int* surf) {
    GM_GUARD_BEGIN
    if (!surf) return GM_ERR_bad_argument;
    *surf = 0;
    HelixSpec spec;
    if (int err = readSpec(axis, hand, turns, pitch, spiral, tolerance, spec)) return err;
    if (!num::interval(interval) || !(interval.value[1] - interval.value[0] > kTiny)) return GM_ERR_bad_argument;
    Handle(Geom_Curve) section;
    if (int err = curveOf(curve, section)) return err;
    const double f = interval.value[0], l = interval.value[1];
    gp_Pnt offAxis;
    if (!pointOffAxis(section, f, l, spec.axis, offAxis)) return GM_ERR_bad_argument;
    // The location curve: the helix through a point of the curve's half
    // plane at a radius that depends on the helix alone (the pitch and the
    // spiral's growth over the turns).
    const gp_Lin line(spec.axis);
    const gp_Pnt foot = ElCLib::Value(ElCLib::Parameter(line, offAxis), line);
    const double reference = spec.pitch + std::fabs(spec.spiral) * (std::fabs(spec.t0) + std::fabs(spec.t1));
    const gp_Pnt start = foot.Translated(gp_Vec(foot, offAxis).Normalized() * reference);
    Handle(Geom_Curve) helix;
    if (!helixThrough(start, spec, helix)) return GM_ERR_bad_argument;

    // The location law: the helix of the reference point with the frame of
    // the motion. The section is handed to the sweep in the law's frame at
    // the start.
    const gp_Pnt first = helix->Value(spec.t0);
    const gp_Pnt firstFoot = ElCLib::Value(ElCLib::Parameter(line, first), line);
    const double anglePerTurn = spec.hand == GM_HELIX_hand_right ? kTwoPi : -kTwoPi;
    Handle(ScrewTrihedron) trihedron =
        new ScrewTrihedron(spec.axis.Direction(), gp_Dir(gp_Vec(firstFoot, first)), anglePerTurn, spec.t0);
    Handle(GeomFill_CurveAndTrihedron) law = new GeomFill_CurveAndTrihedron(trihedron);
    law->SetCurve(new GeomAdaptor_Curve(helix));
    gp_Mat m;
    gp_Vec v;
    if (!law->D0(spec.t0, m, v)) return GM_ERR_general;
    gp_Trsf toLocal;
    toLocal.SetValues(m(1, 1), m(1, 2), m(1, 3), v.X(), m(2, 1), m(2, 2), m(2, 3), v.Y(), m(3, 1), m(3, 2), m(3, 3),
                      v.Z());
    toLocal.Invert();
    Handle(Geom_Curve) local = new Geom_TrimmedCurve(section, f, l);
    local = Handle(Geom_Curve)::DownCast(local->Transformed(toLocal));
    if (local.IsNull()) return GM_ERR_general;
    Handle(GeomFill_UniformSection) sectionLaw =
        new GeomFill_UniformSection(local, spec.t0, spec.t1);
    GeomFill_Sweep sweep(law, Standard_False);
    sweep.SetDomain(spec.t0, spec.t1, local->FirstParameter(), local->LastParameter());
    sweep.SetTolerance(spec.tolerance, 1.0, 1e-5, 1e-2);
    const int segments = std::max(30, static_cast<int>(std::ceil(8.0 * (spec.t1 - spec.t0))) + 8);
    sweep.Build(sectionLaw, GeomFill_Location, GeomAbs_C2, 10, segments);
    if (!sweep.IsDone()) return GM_ERR_general;
    Handle(Geom_Surface) surface = sweep.Surface();
    if (surface.IsNull()) return GM_ERR_general;
    // u along the section, v along the helix
    if (sweep.ExchangeUV()) return GM_ERR_general;
    return created(newSurface(surface, partitionOf(curve)), surf);
    GM_GUARD_END
}

extern "C" int GM_SURF_make_curve_v_isoparam(int surf, double v, int* curve) {
    GM_GUARD_BEGIN
    if (!curve) return GM_ERR_bad_argument;
    *curve = 0;
    if (!num::length(v)) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->Bounds(u0, u1, v0, v1);
    if (v < v0 - 1e-9 * (1.0 + std::fabs(v0)) || v > v1 + 1e-9 * (1.0 + std::fabs(v1))) return GM_ERR_bad_argument;
    Handle(Geom_Curve) iso = s->VIso(std::clamp(v, v0, v1));
    if (iso.IsNull()) return GM_ERR_general;
    return created(newCurve(iso, partitionOf(surf)), curve);
    GM_GUARD_END
}
