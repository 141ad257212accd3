// Surfaces: parameter boxes, evaluation with normals and curvatures,
// inversion, intersections with curves and surfaces, B-surface copies and
// sheet bodies.
#include "geom_util.h"
#include "numbers.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Builder.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_IntSS.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <GeomLProp_SLProps.hxx>
#include <GeomLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopoDS_Shell.hxx>

#include <algorithm>
#include <cmath>

using namespace gmk;
using namespace gmk::geo;

namespace gmk::geo {

// Unit normal of a surface at (u, v); at a singular point (a pole) the
// normal of the surface's limit there.
bool surfaceNormal(const Handle(Geom_Surface)& s, double u, double v, gp_Dir& n) {
    gp_Pnt p;
    gp_Vec du, dv;
    s->D1(u, v, p, du, dv);
    gp_Vec c = du.Crossed(dv);
    if (c.Magnitude() > 1e-12 * std::max(1.0, du.Magnitude() * dv.Magnitude())) {
        n = gp_Dir(c);
        return true;
    }
    return GeomLib::NormEstim(s, gp_Pnt2d(u, v), 1e-9, n) <= 1;
}

// Intersections of a bounded curve with a surface, sorted along the curve.
std::vector<GM_intersection_t> intersectCurveSurface(const Handle(Geom_Curve)& c, double t0, double t1,
                                                     const Handle(Geom_Surface)& s, double tol) {
    std::vector<GM_intersection_t> out;
    Handle(Geom_TrimmedCurve) tc = new Geom_TrimmedCurve(c, t0, t1);
    GeomAPI_IntCS inter(tc, s);
    if (!inter.IsDone()) return out;
    auto add = [&](double u, double v, double w, int type) {
        gp_Pnt p = c->Value(w);
        for (const GM_intersection_t& x : out)
            if (toPnt(x.vector).Distance(p) <= tol && x.type == type) return;
        GM_intersection_t x{};
        x.vector = toGM(p);
        x.parameter[0] = w;
        x.uv = GM_uv_t{{u, v}};
        x.type = type;
        out.push_back(x);
    };
    for (int i = 1; i <= inter.NbPoints(); ++i) {
        double u, v, w;
        inter.Parameters(i, u, v, w);
        gp_Pnt p;
        gp_Vec d1;
        c->D1(w, p, d1);
        gp_Dir n;
        int type = GM_INTERSECT_simple;
        if (d1.Magnitude() > gp::Resolution() && surfaceNormal(s, u, v, n) &&
            std::fabs(d1.Normalized().Dot(gp_Vec(n))) <= 1e-9)
            type = GM_INTERSECT_tangent;
        add(u, v, w, type);
    }
    for (int i = 1; i <= inter.NbSegments(); ++i) {
        double u1, v1, u2, v2;
        inter.Parameters(i, u1, v1, u2, v2);
        Handle(Geom_Curve) seg = inter.Segment(i);
        double a = seg->FirstParameter(), b = seg->LastParameter();
        // The segment runs along the curve: its parameters are the curve's.
        add(u1, v1, std::min(a, b), GM_INTERSECT_coi_start);
        add(u2, v2, std::max(a, b), GM_INTERSECT_coi_end);
    }
    std::stable_sort(out.begin(), out.end(), [](const GM_intersection_t& x, const GM_intersection_t& y) {
        return x.parameter[0] < y.parameter[0];
    });
    return out;
}

}  // namespace gmk::geo

namespace {

// Fills the derivative array of GM_SURF_eval.
void evalInto(const Handle(Geom_Surface)& s, double u, double v, int nu, int nv, bool triangular,
              GM_vector_t* p) {
    auto d = [&](int i, int j) { return (i == 0 && j == 0) ? toGM(s->Value(u, v)) : toGM(s->DN(u, v, i, j)); };
    if (triangular) {
        int n = std::max(nu, nv), k = 0;
        for (int total = 0; total <= n; ++total)
            for (int j = 0; j <= total; ++j) p[k++] = d(total - j, j);
        return;
    }
    for (int j = 0; j <= nv; ++j)
        for (int i = 0; i <= nu; ++i) p[j * (nu + 1) + i] = d(i, j);
}

}  // namespace

extern "C" {

int GM_SURF_ask_uvbox(int surf, GM_uvbox_t* uvbox) {
    GM_GUARD_BEGIN
    if (!uvbox) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    double u0, u1, v0, v1;
    surfaceBox(s, u0, u1, v0, v1);
    *uvbox = GM_uvbox_t{{u0, v0, u1, v1}};
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_eval(int surf, GM_uv_t uv, int n_u_derivs, int n_v_derivs, GM_logical_t triangular,
                 GM_vector_t* p) {
    GM_GUARD_BEGIN
    if (!p || n_u_derivs < 0 || n_v_derivs < 0) return GM_ERR_bad_argument;
    if (triangular && n_u_derivs != n_v_derivs) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    evalInto(s, uv.param[0], uv.param[1], n_u_derivs, n_v_derivs, triangular != 0, p);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_eval_with_normal(int surf, GM_uv_t uv, int n_u_derivs, int n_v_derivs, GM_logical_t triangular,
                             GM_vector_t* p, GM_vector_t* normal) {
    GM_GUARD_BEGIN
    if (!normal) return GM_ERR_bad_argument;
    if (int err = GM_SURF_eval(surf, uv, n_u_derivs, n_v_derivs, triangular, p)) return err;
    Handle(Geom_Surface) s;
    surfaceOf(surf, s);
    gp_Dir n;
    if (!surfaceNormal(s, uv.param[0], uv.param[1], n)) return GM_ERR_general;
    *normal = toGM(n.XYZ());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_eval_curvature(int surf, GM_uv_t uv, GM_vector_t* normal, GM_vector_t* principal_1,
                           GM_vector_t* principal_2, double* k1, double* k2) {
    GM_GUARD_BEGIN
    if (!normal || !principal_1 || !principal_2 || !k1 || !k2) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    double u = uv.param[0], v = uv.param[1];
    GeomLProp_SLProps props(s, u, v, 2, 1e-10);
    if (!props.IsNormalDefined() || !props.IsCurvatureDefined()) return GM_ERR_general;
    gp_Dir n = props.Normal();
    // OCCT measures curvature against the normal (a cylinder with its normal
    // pointing out has -1/r); this layer counts bending away from the normal
    // as positive, so the signs turn round and the larger of the two comes first.
    double kmin = props.MinCurvature(), kmax = props.MaxCurvature();
    gp_Dir dmax, dmin;
    if (props.IsUmbilic()) {
        gp_Vec du = props.D1U();
        if (du.Magnitude() <= gp::Resolution()) du = props.D1V().Crossed(gp_Vec(n));
        dmin = gp_Dir(du);
        dmax = gp_Dir(gp_Vec(n).Crossed(gp_Vec(dmin)));
    } else {
        props.CurvatureDirections(dmax, dmin);
    }
    *normal = toGM(n.XYZ());
    *principal_1 = toGM(dmin.XYZ());
    *k1 = -kmin;
    *principal_2 = toGM(dmax.XYZ());
    *k2 = -kmax;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_parameterise_vector(int surf, GM_vector_t vector, GM_uv_t* uv) {
    GM_GUARD_BEGIN
    if (!uv) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    double u0, u1, v0, v1, u, v, d;
    surfaceBox(s, u0, u1, v0, v1);
    if (!projectOnSurface(s, toPnt(vector), u0, u1, v0, v1, u, v, d) || d > onTolerance(surf))
        return GM_ERR_not_on_curve;
    if (s->IsUPeriodic()) u = intoPeriod(u, u0, s->UPeriod());
    if (s->IsVPeriodic()) v = intoPeriod(v, v0, s->VPeriod());
    *uv = GM_uv_t{{u, v}};
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_intersect_curve(int surf, int curve, GM_interval_t interval, const GM_intersect_o_t* options,
                            int* n_intersections, GM_intersection_t** intersections) {
    GM_GUARD_BEGIN
    if (!n_intersections || !intersections) return GM_ERR_bad_argument;
    *n_intersections = 0;
    *intersections = nullptr;
    Handle(Geom_Surface) s;
    Handle(Geom_Curve) c;
    if (int err = surfaceOf(surf, s)) return err;
    if (int err = curveOf(curve, c)) return err;
    double t0 = interval.value[0], t1 = interval.value[1];
    if (options && options->unbounded) curveRange(c, t0, t1);
    if (!num::interval(GM_interval_t{{t0, t1}})) return GM_ERR_bad_argument;
    double tol = std::max(onTolerance(surf), onTolerance(curve));
    return handOutVec(intersectCurveSurface(c, t0, t1, s, tol), n_intersections, intersections);
    GM_GUARD_END
}

// The version of the surface/surface intersection's option record.
constexpr int kIntersectSurfOptionsVersion = 1;
// A curve passing this close to the option's position is taken as through it.
constexpr double kIntersectThroughPosition = 1e-5;
// Samples of a curve in search of its run inside a box, and the bisections
// that settle the run's ends.
constexpr int kBoxRunSamples = 512;
constexpr int kBoxRunBisections = 60;

namespace {

bool insideBox(const gp_Pnt& p, const double box[6]) {
    return p.X() >= box[0] && p.Y() >= box[1] && p.Z() >= box[2] && p.X() <= box[3] && p.Y() <= box[4] &&
           p.Z() <= box[5];
}

// The run [t0, t1] of the curve inside the box: for a line the slab
// clipping, for another curve the first and last samples inside with their
// ends settled by bisection. False when the curve never enters the box.
bool runInsideBox(const Handle(Geom_Curve)& c, double& t0, double& t1, const double box[6]) {
    if (const Geom_Line* line = lineOf(c)) {
        const gp_Pnt o = line->Lin().Location();
        const gp_Dir d = line->Lin().Direction();
        const double oc[3] = {o.X(), o.Y(), o.Z()}, dc[3] = {d.X(), d.Y(), d.Z()};
        double lo = t0, hi = t1;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(dc[k]) < 1e-300) {
                if (oc[k] < box[k] || oc[k] > box[k + 3]) return false;
                continue;
            }
            double a = (box[k] - oc[k]) / dc[k], b = (box[k + 3] - oc[k]) / dc[k];
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        }
        // The line's own parameter is its arc length from its location.
        if (!(lo <= hi)) return false;
        t0 = lo;
        t1 = hi;
        return true;
    }
    int first = -1, last = -1;
    const double step = (t1 - t0) / kBoxRunSamples;
    for (int i = 0; i <= kBoxRunSamples; ++i) {
        if (!insideBox(c->Value(t0 + i * step), box)) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return false;
    auto settle = [&](double in, double out) {
        for (int k = 0; k < kBoxRunBisections; ++k) {
            const double m = 0.5 * (in + out);
            (insideBox(c->Value(m), box) ? in : out) = m;
        }
        return in;
    };
    const double a = first > 0 ? settle(t0 + first * step, t0 + (first - 1) * step) : t0;
    const double b = last < kBoxRunSamples ? settle(t0 + last * step, t0 + (last + 1) * step) : t1;
    t0 = a;
    t1 = b;
    return true;
}

}  // namespace

int GM_SURF_intersect_surf(int surf_1, int surf_2, const GM_SURF_intersect_surf_o_t* options, int* n_curves,
                           int** curves, GM_interval_t** bounds) {
    GM_GUARD_BEGIN
    if (!n_curves || !curves) return GM_ERR_bad_argument;
    *n_curves = 0;
    *curves = nullptr;
    if (bounds) *bounds = nullptr;
    // The option record is read: only its one version is known.
    if (!options || options->o_t_version != kIntersectSurfOptionsVersion) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s1, s2;
    if (int err = surfaceOf(surf_1, s1)) return err;
    if (int err = surfaceOf(surf_2, s2)) return err;
    // Every run is bounded by the model box, and by the option's box within it.
    double box[6] = {-num::kBox, -num::kBox, -num::kBox, num::kBox, num::kBox, num::kBox};
    if (options->have_box) {
        for (double v : options->box.coord)
            if (!std::isfinite(v)) return GM_ERR_bad_argument;
        // The option's box is taken with the confusion distance round it: the
        // box of a plane face is flat, and a curve lying in that plane must
        // not be clipped to a point by rounding.
        for (int k = 0; k < 3; ++k) {
            box[k] = std::max(box[k], options->box.coord[k] - Precision::Confusion());
            box[k + 3] = std::min(box[k + 3], options->box.coord[k + 3] + Precision::Confusion());
        }
        if (!(box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5])) return GM_ERR_bad_argument;
    }
    if (options->have_position && !num::position(options->position)) return GM_ERR_bad_argument;
    GeomAPI_IntSS inter(s1, s2, Precision::Confusion());
    if (!inter.IsDone()) return GM_ERR_general;
    std::vector<Handle(Geom_Curve)> kept;
    std::vector<GM_interval_t> ivs;
    std::vector<bool> through;
    for (int i = 1; i <= inter.NbLines(); ++i) {
        Handle(Geom_Curve) c = inter.Line(i);
        if (c.IsNull()) continue;
        // A line trimmed far beyond the model (OCCT bounds some at 1e10) is
        // handed out as the line itself, whose range the model box clips.
        if (auto tc = Handle(Geom_TrimmedCurve)::DownCast(c))
            if (lineOf(c) && (std::fabs(tc->FirstParameter()) > GM_SIZE_LENGTH ||
                              std::fabs(tc->LastParameter()) > GM_SIZE_LENGTH))
                c = tc->BasisCurve();
        GM_interval_t iv;
        curveRange(c, iv.value[0], iv.value[1]);
        iv.value[0] = std::max(iv.value[0], -GM_SIZE_LENGTH);
        iv.value[1] = std::min(iv.value[1], GM_SIZE_LENGTH);
        if (!runInsideBox(c, iv.value[0], iv.value[1], box)) continue;
        bool near = false;
        if (options->have_position) {
            double t = 0, d = 0;
            near = projectOnCurve(c, toPnt(options->position), iv.value[0], iv.value[1], t, d) &&
                   d <= kIntersectThroughPosition;
        }
        kept.push_back(c);
        ivs.push_back(iv);
        through.push_back(near);
    }
    // With a position, the curves through it alone when there are any.
    const bool anyThrough = std::find(through.begin(), through.end(), true) != through.end();
    std::vector<int> tags;
    std::vector<GM_interval_t> keptIvs;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (anyThrough && !through[i]) continue;
        int t = newCurve(kept[i]);
        if (!t) return GM_ERR_general;
        tags.push_back(t);
        keptIvs.push_back(ivs[i]);
    }
    ivs = keptIvs;
    if (int err = handOutVec(tags, n_curves, curves)) return err;
    if (bounds)
        if (int err = handOut(ivs, bounds)) return err;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SURF_make_bsurf(int surf, GM_uvbox_t uvbox, double tolerance, int* bsurf, GM_logical_t* exact) {
    GM_GUARD_BEGIN
    if (!bsurf || !num::uvbox(uvbox) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;
    const double* b = uvbox.param;
    if (!(b[0] < b[2]) || !(b[1] < b[3])) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    Handle(Geom_RectangularTrimmedSurface) ts = new Geom_RectangularTrimmedSurface(s, b[0], b[2], b[1], b[3]);
    Handle(Geom_BSplineSurface) bs;
    bool isExact = true;
    try {
        bs = GeomConvert::SurfaceToBSplineSurface(ts);
    } catch (const Standard_Failure&) {
        bs.Nullify();
    }
    if (bs.IsNull()) {
        double tol = std::max(tolerance, Precision::Confusion());
        GeomConvert_ApproxSurface approx(ts, tol, GeomAbs_C1, GeomAbs_C1, 9, 9, 200, 0);
        if (!approx.HasResult()) return GM_ERR_general;
        bs = approx.Surface();
        isExact = false;
    }
    if (exact) *exact = isExact ? 1 : 0;
    return created(newSurface(bs), bsurf);
    GM_GUARD_END
}

int GM_SURF_make_sheet_body(int surf, GM_uvbox_t uvbox, int* body) {
    GM_GUARD_BEGIN
    if (!body || !num::uvbox(uvbox)) return GM_ERR_bad_argument;
    const double* b = uvbox.param;
    if (!(b[0] < b[2]) || !(b[1] < b[3])) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    BRepBuilderAPI_MakeFace mf(s, b[0], b[2], b[1], b[3], Precision::Confusion());
    if (!mf.IsDone()) return GM_ERR_general;
    TopoDS_Shell shell;
    BRep_Builder bb;
    bb.MakeShell(shell);
    bb.Add(shell, mf.Face());
    return created(newBody(shell), body);
    GM_GUARD_END
}

// The smallest radius an offset may leave to an analytic surface.
constexpr double kOffsetLeastRadius = 1e-8;

int GM_SURF_offset(int surf, double distance, int* offset) {
    GM_GUARD_BEGIN
    if (!offset || !num::length(distance)) return GM_ERR_bad_argument;
    *offset = 0;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    Handle(Geom_Surface) copy = Handle(Geom_Surface)::DownCast(s->Copy());
    if (copy.IsNull()) return GM_ERR_general;
    // A radius the offset would bring to zero or below.
    auto shrinks = [&](double radius, bool outward) {
        return (outward ? radius + distance : radius - distance) < kOffsetLeastRadius;
    };
    if (auto cyl = Handle(Geom_CylindricalSurface)::DownCast(copy)) {
        if (shrinks(cyl->Radius(), cyl->Position().Direct())) return GM_ERR_bad_argument;
    } else if (auto sph = Handle(Geom_SphericalSurface)::DownCast(copy)) {
        if (shrinks(sph->Radius(), sph->Position().Direct())) return GM_ERR_bad_argument;
    } else if (auto tor = Handle(Geom_ToroidalSurface)::DownCast(copy)) {
        if (shrinks(tor->MinorRadius(), tor->Position().Direct())) return GM_ERR_bad_argument;
    }
    Handle(Geom_OffsetSurface) off;
    try {
        off = new Geom_OffsetSurface(copy, distance);
    } catch (const Standard_Failure&) {
        return GM_ERR_general;
    }
    // Analytic surfaces stay analytic: a plane's offset is a plane, a
    // cylinder's a cylinder.
    Handle(Geom_Surface) result;
    const bool analytic = copy->IsKind(STANDARD_TYPE(Geom_Plane)) ||
                          copy->IsKind(STANDARD_TYPE(Geom_CylindricalSurface)) ||
                          copy->IsKind(STANDARD_TYPE(Geom_ConicalSurface)) ||
                          copy->IsKind(STANDARD_TYPE(Geom_SphericalSurface)) ||
                          copy->IsKind(STANDARD_TYPE(Geom_ToroidalSurface));
    if (analytic) {
        try {
            result = off->Surface();
        } catch (const Standard_Failure&) {
            result.Nullify();
        }
        if (result.IsNull()) return GM_ERR_bad_argument;
    } else {
        result = off;
    }
    return created(newSurface(result), offset);
    GM_GUARD_END
}

// ---- the older interface ----------------------------------------------------------

void OUTSUR(const int* surf, int* cls, double* values, int* n_values, int* n_ints, int* ints, int* sense,
            int* ifail) {
    if (!ifail) return;
    *ifail = GM_ERR_OK;
    try {
        if (!surf) {
            *ifail = GM_ERR_bad_argument;
            return;
        }
        Handle(Geom_Surface) s;
        if (int err = surfaceOf(*surf, s)) {
            *ifail = err;
            return;
        }
        int c = classOfSurface(s);
        if (cls) *cls = c;
        if (n_ints) *n_ints = 0;
        (void)ints;
        // Analytic data as the records give them: location, axis, reference
        // direction, then the radii (or the cone's radius, sine and cosine).
        double data[12] = {0};
        int n = 0;
        auto put = [&](const GM_axis2_t& b) {
            for (int k = 0; k < 3; ++k) data[k] = b.location.coord[k];
            for (int k = 0; k < 3; ++k) data[3 + k] = b.axis.coord[k];
            for (int k = 0; k < 3; ++k) data[6 + k] = b.ref_direction.coord[k];
            n = 9;
        };
        switch (c) {
        case GM_CLASS_plane: { GM_PLANE_sf_t r; if (!GM_PLANE_ask(*surf, &r)) put(r.basis_set); break; }
        case GM_CLASS_cyl: { GM_CYL_sf_t r; if (!GM_CYL_ask(*surf, &r)) { put(r.basis_set); data[n++] = r.radius; } break; }
        case GM_CLASS_cone: {
            GM_CONE_sf_t r;
            if (!GM_CONE_ask(*surf, &r)) {
                put(r.basis_set);
                data[n++] = r.radius;
                data[n++] = r.sin_half_angle;
                data[n++] = r.cos_half_angle;
            }
            break;
        }
        case GM_CLASS_sphere: { GM_SPHERE_sf_t r; if (!GM_SPHERE_ask(*surf, &r)) { put(r.basis_set); data[n++] = r.radius; } break; }
        case GM_CLASS_torus: {
            GM_TORUS_sf_t r;
            if (!GM_TORUS_ask(*surf, &r)) {
                put(r.basis_set);
                data[n++] = r.major_radius;
                data[n++] = r.minor_radius;
            }
            break;
        }
        default: break;
        }
        if (values)
            for (int k = 0; k < n; ++k) values[k] = data[k];
        if (n_values) *n_values = n;
        // Reversal (NEGENT) turns the surface itself round, so its evaluated
        // normal is always the one to use.
        if (sense) *sense = 1;
    } catch (const Standard_Failure&) {
        *ifail = GM_ERR_general;
    }
}

void NEGENT(const int* surf, int* ifail) {
    if (!ifail) return;
    try {
        if (!surf) {
            *ifail = GM_ERR_bad_argument;
            return;
        }
        const Entity* e = find(*surf);
        if (!e) {
            *ifail = GM_ERR_bad_tag;
            return;
        }
        Handle(Geom_Surface) s;
        if (int err = surfaceOf(*surf, s)) {
            *ifail = err;
            return;
        }
        // Geometry attached to a face stays as the face has it.
        if (e->owner) {
            *ifail = GM_ERR_bad_argument;
            return;
        }
        Entity* w = mut(*surf);
        w->surface = s->UReversed();
        *ifail = GM_ERR_OK;
    } catch (const Standard_Failure&) {
        *ifail = GM_ERR_general;
    }
}

}  // extern "C"
