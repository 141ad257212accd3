// Planar curves wrapped onto planes, cylinders and cones by unrolling the
// surface into the sketch plane, and onto B-surfaces along their iso-curves
// (GM_SURF_wrap_planar_curve).
#include "gmkernel/gm_wrap.h"
#include "kcore.h"
#include "numbers.h"
#include "ops.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Cone.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Pln.hxx>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace gmk;

namespace {

// Directions closer to parallel (or perpendicular) than this are taken as such.
constexpr double kWrapAngular = 1e-9;
// The sketch curve must lie in its plane within this (or the fit tolerance).
constexpr double kWrapPlanarity = 1e-7;
// The 3-D curve is fitted to the curve on the surface within the fit
// tolerance, capped so that lengths along the sheet come back to about a
// nanometre.
constexpr double kWrapFitCap = 1e-8;
constexpr int kWrapMaxDegree = 14;
constexpr int kWrapMaxSegments = 2000;
// Samples of the conical map: from 16, doubled up to this many.
constexpr int kWrapFirstSamples = 16;
constexpr int kWrapMaxSamples = 1 << 14;
// Samples of the planarity check.
constexpr int kWrapPlanaritySamples = 17;
// A B-surface takes the sketch plane when its normal at the point nearest
// the sketch origin is this close to the plane's.
constexpr double kWrapTouchAngular = 1e-7;
// Samples that tell whether a curve lies wholly beyond a B-surface.
constexpr int kWrapDomainSamples = 64;

struct SketchFrame {
    gp_Pnt origin;
    gp_Dir normal, x, y;
};

// The map of the sheet onto the surface's (u, v) plane.
using SheetMap = std::function<gp_Pnt2d(const gp_Pnt&)>;

Handle(Geom_Surface) basisOf(Handle(Geom_Surface) s) {
    for (;;) {
        if (auto t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)) {
            s = t->BasisSurface();
            continue;
        }
        return s;
    }
}

// The 3-D curve of a curve on the surface, within tol (the 2-D curve is
// turned into an edge on the surface and its 3-D curve built).
bool curveOnSurface(const Handle(Geom2d_Curve)& pcurve, double first, double last, const Handle(Geom_Surface)& surf,
                    double tol, Handle(Geom_Curve)& out, double& outFirst, double& outLast) {
    BRepBuilderAPI_MakeEdge make(pcurve, surf, first, last);
    if (!make.IsDone()) return false;
    TopoDS_Edge edge = make.Edge();
    if (!BRepLib::BuildCurves3d(edge, tol, GeomAbs_C1, kWrapMaxDegree, kWrapMaxSegments)) return false;
    TopLoc_Location loc;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, loc, outFirst, outLast);
    if (c.IsNull()) return false;
    if (!loc.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
    if (auto t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
    out = c;
    return !out.IsNull() && outLast > outFirst;
}

// The exact curve on the surface of an affine sheet map: the sketch curve
// over its interval as a B-curve (exact for lines and conics) whose poles are
// mapped, weights kept.
Handle(Geom2d_BSplineCurve) affinePcurve(const Handle(Geom_Curve)& c, double t0, double t1, const SheetMap& map) {
    Handle(Geom_TrimmedCurve) piece = new Geom_TrimmedCurve(c, t0, t1);
    Handle(Geom_BSplineCurve) b = GeomConvert::CurveToBSplineCurve(piece);
    if (b.IsNull()) return nullptr;
    TColgp_Array1OfPnt2d poles(1, b->NbPoles());
    for (int i = 1; i <= b->NbPoles(); ++i) poles(i) = map(b->Pole(i));
    TColStd_Array1OfReal knots(1, b->NbKnots());
    TColStd_Array1OfInteger mults(1, b->NbKnots());
    b->Knots(knots);
    b->Multiplicities(mults);
    if (b->IsRational()) {
        TColStd_Array1OfReal weights(1, b->NbPoles());
        b->Weights(weights);
        return new Geom2d_BSplineCurve(poles, weights, knots, mults, b->Degree(), b->IsPeriodic());
    }
    return new Geom2d_BSplineCurve(poles, knots, mults, b->Degree(), b->IsPeriodic());
}

// A curve on the surface fitted to a map that is not affine: samples at
// equal parameter steps interpolated, doubled until every point between two
// samples lies within tol of the map.
Handle(Geom2d_BSplineCurve) fittedPcurve(const Handle(Geom_Curve)& c, double t0, double t1, const SheetMap& map,
                                         double tol) {
    for (int n = kWrapFirstSamples; n <= kWrapMaxSamples; n *= 2) {
        Handle(TColgp_HArray1OfPnt2d) pts = new TColgp_HArray1OfPnt2d(1, n + 1);
        Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, n + 1);
        for (int i = 0; i <= n; ++i) {
            const double t = t0 + (t1 - t0) * i / n;
            pts->SetValue(i + 1, map(c->Value(t)));
            params->SetValue(i + 1, t);
        }
        Geom2dAPI_Interpolate fit(pts, params, Standard_False, Precision::Confusion());
        fit.Perform();
        if (!fit.IsDone()) return nullptr;
        Handle(Geom2d_BSplineCurve) p = fit.Curve();
        bool within = true;
        for (int i = 0; i < n && within; ++i) {
            const double t = t0 + (t1 - t0) * (i + 0.5) / n;
            within = p->Value(t).Distance(map(c->Value(t))) <= tol;
        }
        if (within) return p;
    }
    return nullptr;
}

int wrapOnPlane(const gp_Pln& pln, const SketchFrame& f, const Handle(Geom_Curve)& c, const GM_interval_t& in,
                Handle(Geom_Curve)& out, GM_interval_t& outInterval, int& status) {
    if (gp_Vec(pln.Axis().Direction()).Crossed(gp_Vec(f.normal)).Magnitude() > kWrapAngular) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    const double d = gp_Vec(f.origin, pln.Location()).Dot(gp_Vec(f.normal));
    out = Handle(Geom_Curve)::DownCast(c->Translated(gp_Vec(f.normal) * d));
    outInterval = in;
    return out.IsNull() ? GM_ERR_general : GM_ERR_OK;
}

int wrapOnCylinder(const Handle(Geom_Surface)& surf, const gp_Cylinder& cyl, const SketchFrame& f,
                   const Handle(Geom_Curve)& c, const GM_interval_t& in, double tol, Handle(Geom_Curve)& out,
                   GM_interval_t& outInterval, int& status) {
    const gp_Dir a = cyl.Axis().Direction();
    if (std::fabs(a.Dot(f.normal)) > kWrapAngular) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    const double r = cyl.Radius();
    const gp_Pnt axisPoint = cyl.Location();
    const double h = gp_Vec(axisPoint, f.origin).Dot(gp_Vec(f.normal));
    // From the axis towards the sheet; the contact generator lies there.
    const gp_Dir toSheet = h >= 0 ? f.normal : f.normal.Reversed();
    const gp_Pnt contact = axisPoint.Translated(gp_Vec(f.normal) * h);  // in the sheet, on the axis's shadow
    double u0 = 0, v0 = 0;
    ElSLib::Parameters(cyl, axisPoint.Translated(gp_Vec(toSheet) * r), u0, v0);
    // Across the axis in the sheet, the way the angle grows.
    gp_Dir across = a.Crossed(toSheet);
    if (!cyl.Position().Direct()) across.Reverse();
    const auto sheetCoords = [&](const gp_Pnt& p, double& s, double& t) {
        const gp_Vec w(contact, p);
        s = w.Dot(gp_Vec(across));
        t = w.Dot(gp_Vec(a));
    };
    const SheetMap map = [&](const gp_Pnt& p) {
        double s = 0, t = 0;
        sheetCoords(p, s, t);
        return gp_Pnt2d(u0 + s / r, v0 + t);
    };
    const double t0 = in.value[0], t1 = in.value[1];
    // Exact curves: a line along the axis stays a line, one across it is a circle.
    if (auto line = Handle(Geom_Line)::DownCast(c)) {
        const gp_Dir d = line->Position().Direction();
        const double ds = d.Dot(across), dt = d.Dot(a);
        const gp_Pnt start = line->Position().Location();
        double s0 = 0, tt0 = 0;
        sheetCoords(start, s0, tt0);
        if (std::fabs(ds) <= kWrapAngular) {
            const gp_Pnt on = ElSLib::Value(u0 + s0 / r, v0 + tt0, cyl);
            out = new Geom_Line(on, dt > 0 ? a : a.Reversed());
            outInterval = in;
            return GM_ERR_OK;
        }
        if (std::fabs(dt) <= kWrapAngular) {
            // The circle turns about the axis the way s grows along the line.
            const gp_Dir turn = toSheet.Crossed(across);
            const gp_Pnt centre = axisPoint.Translated(gp_Vec(a) * tt0);
            out = new Geom_Circle(gp_Ax2(centre, ds > 0 ? turn : turn.Reversed(), toSheet), r);
            const double sign = ds > 0 ? 1.0 : -1.0;
            outInterval = GM_interval_t{{sign * s0 / r + t0 / r, sign * s0 / r + t1 / r}};
            return GM_ERR_OK;
        }
    }
    Handle(Geom2d_BSplineCurve) p = affinePcurve(c, t0, t1, map);
    double f0 = 0, f1 = 0;
    if (p.IsNull() || !curveOnSurface(p, p->FirstParameter(), p->LastParameter(), surf, tol, out, f0, f1))
        return GM_ERR_general;
    outInterval = GM_interval_t{{f0, f1}};
    return GM_ERR_OK;
}

int wrapOnCone(const Handle(Geom_Surface)& surf, const gp_Cone& cone, const SketchFrame& f,
               const Handle(Geom_Curve)& c, const GM_interval_t& in, double tol, Handle(Geom_Curve)& out,
               GM_interval_t& outInterval, int& status) {
    const gp_Dir a = cone.Axis().Direction();
    const double alpha = cone.SemiAngle();
    const double sinAlpha = std::sin(std::fabs(alpha));
    const gp_Pnt apex = cone.Apex();
    const double apexHeight = gp_Vec(f.origin, apex).Dot(gp_Vec(f.normal));
    // The sheet touches the cone along a generator: through the apex, its
    // normal at the cone's half angle from the axis's normal plane.
    if (std::fabs(apexHeight) > std::max(tol, kWrapPlanarity) ||
        std::fabs(std::fabs(a.Dot(f.normal)) - sinAlpha) > kWrapAngular || sinAlpha <= kWrapAngular) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    // The contact generator: from the apex along the side the surface takes.
    gp_Vec g = gp_Vec(a) - gp_Vec(f.normal) * a.Dot(f.normal);
    if (alpha < 0) g.Reverse();
    if (g.Magnitude() <= kWrapAngular) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    const gp_Dir gen(g);
    double u0 = 0, vContact = 0;
    const double refSlant = cone.RefRadius() / sinAlpha;  // slant from the apex to the reference circle
    ElSLib::Parameters(cone, apex.Translated(gp_Vec(gen) * std::max(refSlant, 1.0)), u0, vContact);
    // Across the generator in the sheet, the way the angle grows.
    gp_Vec du;
    gp_Pnt at;
    gp_Vec dv;
    surf->D1(u0, vContact, at, du, dv);
    gp_Dir across = f.normal.Crossed(gen);
    if (gp_Vec(across).Dot(du) < 0) across.Reverse();
    const gp_Pnt origin = apex;
    const SheetMap map = [&](const gp_Pnt& p) {
        const gp_Vec w(origin, p);
        const double x = w.Dot(gp_Vec(gen)), y = w.Dot(gp_Vec(across));
        const double rho = std::hypot(x, y);
        const double psi = std::atan2(y, x);
        return gp_Pnt2d(u0 + psi / sinAlpha, alpha > 0 ? rho - refSlant : refSlant - rho);
    };
    Handle(Geom2d_BSplineCurve) p = fittedPcurve(c, in.value[0], in.value[1], map, tol);
    double f0 = 0, f1 = 0;
    if (p.IsNull() || !curveOnSurface(p, p->FirstParameter(), p->LastParameter(), surf, tol, out, f0, f1))
        return GM_ERR_general;
    outInterval = GM_interval_t{{f0, f1}};
    return GM_ERR_OK;
}


// A B-surface: the point at sketch coordinates (s, t) is reached from the
// surface point nearest the sketch origin by arc length s along the iso-curve
// running most nearly along the sketch's x direction, then arc length t along
// the other iso-curve through the point reached. Exact where those
// iso-curves are parallel geodesics at unit spacing (a profile extruded
// square to its plane); elsewhere lengths along the sheet change (see the
// header). The sketch plane must be tangent there (else status 5); a curve
// partly beyond the surface's domain gives 5, one wholly beyond 14.
int wrapOnBSurface(const Handle(Geom_BSplineSurface)& surf, const SketchFrame& f, const Handle(Geom_Curve)& c,
                   const GM_interval_t& in, double tol, Handle(Geom_Curve)& out, GM_interval_t& outInterval,
                   int& status) {
    GeomAPI_ProjectPointOnSurf nearest(f.origin, surf);
    if (!nearest.IsDone() || nearest.NbPoints() == 0) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    double u0 = 0, v0 = 0;
    nearest.LowerDistanceParameters(u0, v0);
    gp_Pnt at;
    gp_Vec su, sv;
    surf->D1(u0, v0, at, su, sv);
    const gp_Vec n = su.Crossed(sv);
    if (n.Magnitude() <= kWrapAngular || su.Magnitude() <= kWrapAngular || sv.Magnitude() <= kWrapAngular ||
        gp_Vec(gp_Dir(n)).Crossed(gp_Vec(f.normal)).Magnitude() > kWrapTouchAngular) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    // s runs along u when u's direction is nearer the sketch's x, else along v.
    const bool sAlongU = std::fabs(gp_Dir(su).Dot(f.x)) >= std::fabs(gp_Dir(sv).Dot(f.x));
    const double signS = (sAlongU ? su : sv).Dot(gp_Vec(f.x)) >= 0 ? 1.0 : -1.0;
    const double signT = (sAlongU ? sv : su).Dot(gp_Vec(f.y)) >= 0 ? 1.0 : -1.0;
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0;
    surf->Bounds(uMin, uMax, vMin, vMax);
    const bool sPeriodic = sAlongU ? surf->IsUPeriodic() : surf->IsVPeriodic();
    const bool tPeriodic = sAlongU ? surf->IsVPeriodic() : surf->IsUPeriodic();
    const double sLow = sAlongU ? uMin : vMin, sHigh = sAlongU ? uMax : vMax;
    const double tLow = sAlongU ? vMin : uMin, tHigh = sAlongU ? vMax : uMax;
    const double sStart = sAlongU ? u0 : v0, tStart = sAlongU ? v0 : u0;
    // The first iso-curve, through the nearest point, and its reach each way.
    const Handle(Geom_Curve) first = sAlongU ? surf->VIso(v0) : surf->UIso(u0);
    const GeomAdaptor_Curve firstAdaptor(first);
    const double sBack = sPeriodic ? 0 : GCPnts_AbscissaPoint::Length(firstAdaptor, sLow, sStart);
    const double sAhead = sPeriodic ? 0 : GCPnts_AbscissaPoint::Length(firstAdaptor, sStart, sHigh);
    const double reach = std::max(tol, Precision::Confusion());
    // The parameter arc length a from p0 along the curve; false beyond it.
    const auto along = [reach](const GeomAdaptor_Curve& curve, double p0, double a, bool periodic, double back,
                               double ahead, double& p) {
        if (!periodic && (a > ahead + reach || -a > back + reach)) return false;
        GCPnts_AbscissaPoint point(curve, a, p0);
        if (!point.IsDone()) return false;
        p = point.Parameter();
        return true;
    };
    bool beyond = false;
    const auto toSurface = [&](const gp_Pnt& q, bool& inside) {
        const gp_Vec w(f.origin, q);
        const double s = signS * w.Dot(gp_Vec(f.x)), t = signT * w.Dot(gp_Vec(f.y));
        double p1 = sStart, p2 = tStart;
        inside = along(firstAdaptor, sStart, s, sPeriodic, sBack, sAhead, p1);
        if (inside) {
            const Handle(Geom_Curve) second = sAlongU ? surf->UIso(p1) : surf->VIso(p1);
            const GeomAdaptor_Curve secondAdaptor(second);
            const double tBack = tPeriodic ? 0 : GCPnts_AbscissaPoint::Length(secondAdaptor, tLow, tStart);
            const double tAhead = tPeriodic ? 0 : GCPnts_AbscissaPoint::Length(secondAdaptor, tStart, tHigh);
            inside = along(secondAdaptor, tStart, t, tPeriodic, tBack, tAhead, p2);
        }
        return sAlongU ? gp_Pnt2d(p1, p2) : gp_Pnt2d(p2, p1);
    };
    // Wholly beyond the domain: skipped; partly: refused.
    int insideCount = 0;
    for (int i = 0; i <= kWrapDomainSamples; ++i) {
        bool inside = false;
        toSurface(c->Value(in.value[0] + (in.value[1] - in.value[0]) * i / kWrapDomainSamples), inside);
        insideCount += inside ? 1 : 0;
    }
    if (insideCount == 0) {
        status = GM_WRAP_status_outside;
        return GM_ERR_OK;
    }
    if (insideCount <= kWrapDomainSamples) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    const SheetMap map = [&](const gp_Pnt& q) {
        bool inside = false;
        const gp_Pnt2d uv = toSurface(q, inside);
        beyond = beyond || !inside;
        return uv;
    };
    Handle(Geom2d_BSplineCurve) p = fittedPcurve(c, in.value[0], in.value[1], map, tol);
    if (beyond) {
        status = GM_WRAP_status_not_developed;
        return GM_ERR_OK;
    }
    double f0 = 0, f1 = 0;
    if (p.IsNull() || !curveOnSurface(p, p->FirstParameter(), p->LastParameter(), surf, tol, out, f0, f1))
        return GM_ERR_general;
    outInterval = GM_interval_t{{f0, f1}};
    return GM_ERR_OK;
}
}  // namespace

extern "C" int GM_SURF_wrap_planar_curve(GM_tag_t surf, const GM_axis2_t* sketch_plane, GM_tag_t curve,
                                         GM_interval_t interval, double fit_tolerance, GM_tag_t* wrapped,
                                         GM_interval_t* wrapped_interval, int* status) {
    if (!sketch_plane || !wrapped || !wrapped_interval || !status) return GM_ERR_bad_argument;
    *wrapped = 0;
    *wrapped_interval = GM_interval_t{{0, 0}};
    *status = GM_WRAP_status_not_developed;
    if (!num::basis(*sketch_plane) || !num::interval(interval) || !num::tolerance(fit_tolerance) ||
        !(fit_tolerance > 0) || !(interval.value[1] > interval.value[0]))
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    Handle(Geom_Surface) s;
    if (int st = surfaceOf(surf, s)) return st;
    Handle(Geom_Curve) c;
    if (int st = curveOf(curve, c)) return st;
    SketchFrame f;
    f.origin = toPnt(sketch_plane->location);
    f.normal = gp_Dir(toVec(sketch_plane->axis));
    const gp_Vec x = toVec(sketch_plane->ref_direction);
    const gp_Vec xInPlane = x - gp_Vec(f.normal) * x.Dot(gp_Vec(f.normal));
    if (xInPlane.Magnitude() <= kWrapAngular) return GM_ERR_bad_argument;
    f.x = gp_Dir(xInPlane);
    f.y = f.normal.Crossed(f.x);
    // The curve must lie in the sketch plane over the interval.
    const double t0 = interval.value[0], t1 = interval.value[1];
    if (c->IsPeriodic() ? t1 - t0 > c->Period() + Precision::PConfusion()
                        : (t0 < c->FirstParameter() - Precision::PConfusion() ||
                           t1 > c->LastParameter() + Precision::PConfusion()))
        return GM_ERR_bad_argument;
    const double planar = std::max(fit_tolerance, kWrapPlanarity);
    for (int i = 0; i < kWrapPlanaritySamples; ++i) {
        const gp_Pnt p = c->Value(t0 + (t1 - t0) * i / (kWrapPlanaritySamples - 1));
        if (std::fabs(gp_Vec(f.origin, p).Dot(gp_Vec(f.normal))) > planar) return GM_ERR_bad_argument;
    }
    const double tol = std::min(fit_tolerance, kWrapFitCap);
    Handle(Geom_Curve) out;
    GM_interval_t outInterval{};
    int st = GM_ERR_OK;
    int result = GM_WRAP_status_ok;
    const Handle(Geom_Surface) basis = basisOf(s);
    if (auto pl = Handle(Geom_Plane)::DownCast(basis)) {
        st = wrapOnPlane(pl->Pln(), f, c, interval, out, outInterval, result);
    } else if (auto cy = Handle(Geom_CylindricalSurface)::DownCast(basis)) {
        st = wrapOnCylinder(cy, cy->Cylinder(), f, c, interval, tol, out, outInterval, result);
    } else if (auto co = Handle(Geom_ConicalSurface)::DownCast(basis)) {
        st = wrapOnCone(co, co->Cone(), f, c, interval, tol, out, outInterval, result);
    } else if (auto bs = Handle(Geom_BSplineSurface)::DownCast(basis)) {
        st = wrapOnBSurface(bs, f, c, interval, tol, out, outInterval, result);
    } else {
        result = GM_WRAP_status_not_developed;
    }
    if (st) return st;
    *status = result;
    if (result != GM_WRAP_status_ok) return GM_ERR_OK;
    if (out.IsNull()) return GM_ERR_general;
    *wrapped = newCurve(out);
    *wrapped_interval = outInterval;
    return *wrapped ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}
