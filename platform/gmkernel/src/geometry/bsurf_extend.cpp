// Iso curves in u, creases of B-surfaces and faces put back onto planes
// (gm_bsurf_extend.h).

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Tool.hxx>
#include <GeomLib_IsPlanarSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Plane.hxx>
#include <Precision.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Vec.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bsurf_creases.h"
#include "geom_util.h"
#include "gmkernel/gm_bsurf_extend.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::geo;
using namespace gmk::ops;

namespace {

// Compared with the angle between the unit normals on the two sides of a knot, so only a change of
// direction counts: derivatives that change length but keep the normal make no crease.
constexpr double kCreaseAngle = 1e-6;  // rad
// The samples sit at the middles of nine equal parts, at 1/18, 3/18 up to 17/18 of the range, so
// the ends, where a side may shrink to a point, are not sampled.
constexpr int kCreaseSamples = 9;      // points along each knot line

// The unit normal of the surface at (u, v) from the span on one side of a
// knot: from/to the knot indices of the span across the knot.
bool sideNormal(const Handle(Geom_BSplineSurface)& s, bool acrossU, double u, double v, int from, int to,
                gp_Vec& normal) {
    gp_Pnt p;
    gp_Vec du, dv;
    // Both ranges are narrowed to a single span before the evaluation: the crossed direction to
    // from/to, the other one by the knot search below.
    int uFrom = 1, uTo = s->NbUKnots(), vFrom = 1, vTo = s->NbVKnots();
    if (acrossU) uFrom = from, uTo = to;
    else vFrom = from, vTo = to;
    // the other direction's span holding the point
    int i1 = 0, i2 = 0;
    if (acrossU) {
        // On a knot i1 is that knot's own index, and on the last knot it has no span after it. The
        // clamp then takes the last span: with 5 knots, i1 = 5 becomes 4 and the span is 4 to 5.
        s->LocateV(v, 0.0, i1, i2);
        vFrom = std::clamp(i1, 1, s->NbVKnots() - 1), vTo = vFrom + 1;
    } else {
        s->LocateU(u, 0.0, i1, i2);
        uFrom = std::clamp(i1, 1, s->NbUKnots() - 1), uTo = uFrom + 1;
    }
    // LocalD1 evaluates the polynomial of the given span even at its end knot. That is what gives
    // a derivative for each side; a plain D1 at the knot would give just one.
    s->LocalD1(u, v, uFrom, uTo, vFrom, vTo, p, du, dv);
    normal = du.Crossed(dv);
    // Normalize raises on a null vector, so a point without a normal is reported to the caller
    // instead.
    if (normal.Magnitude() < gp::Resolution()) return false;
    normal.Normalize();
    return true;
}

// Surfaces are sampled on a 7 by 7 grid of cell middles, from 1/14 to 13/14 of each range.
constexpr int kDegenerateSamples = 7;  // each way

}  // namespace

namespace gmk {

// Gives the interior knots, in ascending order, where the normal turns in at least one sample
// along the knot line. An empty result means no turn was found at the samples, not that none
// exists between them.
std::vector<double> bsurfCreases(const Handle(Geom_BSplineSurface)& s, bool acrossU) {
    std::vector<double> out;
    const int n = acrossU ? s->NbUKnots() : s->NbVKnots();
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->Bounds(u0, u1, v0, v1);
    // The first and last knots have a span on one side only, so they are left out; with two knots
    // the loop does not run.
    for (int k = 2; k < n; ++k) {
        const double knot = acrossU ? s->UKnot(k) : s->VKnot(k);
        bool turned = false;
        for (int i = 0; i < kCreaseSamples && !turned; ++i) {
            const double t = (i + 0.5) / kCreaseSamples;
            const double u = acrossU ? knot : u0 + t * (u1 - u0);
            const double v = acrossU ? v0 + t * (v1 - v0) : knot;
            gp_Vec before, after;
            if (!sideNormal(s, acrossU, u, v, k - 1, k, before) || !sideNormal(s, acrossU, u, v, k, k + 1, after))
                continue;
            // One turned sample settles the knot and ends its loop. Samples with no normal on
            // either side were skipped, so a knot line with no usable sample is not reported.
            turned = before.Angle(after) > kCreaseAngle;
        }
        if (turned) out.push_back(knot);
    }
    return out;
}

// True when the normal vanishes at a grid point. The grid stays off the boundary, so a pole on the
// edge of the parameter range, as on a sphere, does not count by itself.
bool surfaceDegenerate(const Handle(Geom_Surface)& s) {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->Bounds(u0, u1, v0, v1);
    // An unbounded range has no cell middles to sample, so such a surface is answered as not
    // degenerate.
    if (Precision::IsInfinite(u0) || Precision::IsInfinite(u1) || Precision::IsInfinite(v0) ||
        Precision::IsInfinite(v1))
        return false;
    for (int i = 0; i < kDegenerateSamples; ++i)
        for (int j = 0; j < kDegenerateSamples; ++j) {
            gp_Pnt p;
            gp_Vec du, dv;
            s->D1(u0 + (u1 - u0) * (i + 0.5) / kDegenerateSamples, v0 + (v1 - v0) * (j + 0.5) / kDegenerateSamples,
                  p, du, dv);
            if (du.Crossed(dv).Magnitude() <= gp::Resolution()) return true;
        }
    return false;
}

}  // namespace gmk

extern "C" {

int GM_SURF_make_curve_u_isoparam(int surf, double u, int* curve) {
    GM_GUARD_BEGIN
    if (!curve) return GM_ERR_bad_argument;
    *curve = 0;
    if (!num::length(u)) return GM_ERR_bad_argument;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(surf, s)) return err;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    s->Bounds(u0, u1, v0, v1);
    // The slack grows with the bound: 1e-9 at a bound of 0, about 1e-6 at 1000. A u accepted
    // within it is clamped below, so UIso is given a value inside the bounds.
    if (u < u0 - 1e-9 * (1.0 + std::fabs(u0)) || u > u1 + 1e-9 * (1.0 + std::fabs(u1))) return GM_ERR_bad_argument;
    Handle(Geom_Curve) iso = s->UIso(std::clamp(u, u0, u1));
    if (iso.IsNull()) return GM_ERR_general;
    return created(newCurve(iso, partitionOf(surf)), curve);
    GM_GUARD_END
}

// Counts and arrays are cleared first and the counts are set last, so a failure leaves zero counts
// and null arrays. Finding no crease is a success with both counts 0.
int GM_BSURF_find_g1_discontinuity(int bsurf, int* n_u, double** u_params, int* n_v, double** v_params) {
    GM_GUARD_BEGIN
    if (!n_u || !u_params || !n_v || !v_params) return GM_ERR_bad_argument;
    *n_u = *n_v = 0;
    *u_params = *v_params = nullptr;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(bsurf, s)) return err;
    Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(s);
    if (b.IsNull()) return GM_ERR_wrong_class;
    const std::vector<double> us = bsurfCreases(b, true), vs = bsurfCreases(b, false);
    if (int err = handOut(us.data(), static_cast<int>(us.size()), u_params)) return err;
    // The u array has already been handed out when this one fails, so it is freed and nulled
    // before returning.
    if (int err = handOut(vs.data(), static_cast<int>(vs.size()), v_params)) {
        GM_MEMORY_free(*u_params);
        *u_params = nullptr;
        return err;
    }
    *n_u = static_cast<int>(us.size());
    *n_v = static_cast<int>(vs.size());
    return GM_ERR_OK;
    GM_GUARD_END
}

// Replaces the surface of each listed face that is planar within tolerance by a plane, in one
// change of the body. All the faces must belong to one body. n_changed may be null.
int GM_FACE_simplify_geom(int n_faces, const int* faces, int* n_changed) {
    GM_GUARD_BEGIN
    if (n_changed) *n_changed = 0;
    if (n_faces < 0 || (n_faces > 0 && !faces)) return GM_ERR_bad_argument;
    if (n_faces == 0) return GM_ERR_OK;
    const int body = bodyOf(faces[0]);
    if (!body) return GM_ERR_bad_tag;
    // The whole list is checked before any geometry is built, so a wrong tag at its end costs no
    // work.
    for (int i = 0; i < n_faces; ++i) {
        if (classOf(faces[i]) != GM_CLASS_face) return classOf(faces[i]) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
        if (bodyOf(faces[i]) != body) return GM_ERR_bad_argument;
    }
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    Handle(BRepTools_ReShape) reshape = new BRepTools_ReShape;
    int changed = 0;
    // Replacements are only recorded in this loop. An error return from it leaves the body as it
    // was, because the body is set after the loop.
    for (int i = 0; i < n_faces; ++i) {
        TopoDS_Shape sub;
        if (int err = shapeOf(faces[i], sub)) return err;
        const TopoDS_Face face = TopoDS::Face(sub);
        Handle(Geom_Surface) surf = BRep_Tool::Surface(face);
        // Faces already on a plane are skipped and not counted.
        if (surf.IsNull() || !Handle(Geom_Plane)::DownCast(surf).IsNull()) continue;
        GeomLib_IsPlanarSurface planar(surf, Precision::Confusion());
        if (!planar.IsPlanar()) continue;
        // the plane keeps the face's sense: its normal along the old one
        gp_Pln pln = planar.Plan();
        double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        gp_Pnt p;
        gp_Vec du, dv;
        surf->D1(0.5 * (u0 + u1), 0.5 * (v0 + v1), p, du, dv);
        if (du.Crossed(dv).Dot(gp_Vec(pln.Axis().Direction())) < 0) {
            gp_Ax3 pos = pln.Position();
            pos.ZReverse();
            pln.SetPosition(pos);
        }
        Handle(Geom_Plane) plane = new Geom_Plane(pln);
        // The wires are read from the forward face and the face's own orientation is set on the
        // finished one, so that a reversed face is not reversed twice.
        const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
        BRepBuilderAPI_MakeFace mf(plane, BRepTools::OuterWire(forward), Standard_True);
        if (!mf.IsDone()) continue;
        // MakeFace took the outer wire alone; the others, the holes, are added here.
        for (TopExp_Explorer w(forward, TopAbs_WIRE); w.More(); w.Next())
            if (!w.Current().IsSame(BRepTools::OuterWire(forward))) mf.Add(TopoDS::Wire(w.Current()));
        ShapeFix_Face fix(mf.Face());
        fix.Perform();
        TopoDS_Face nf = fix.Face();
        nf.Orientation(face.Orientation());
        reshape->Replace(face, nf);
        ++changed;
    }
    if (!changed) return GM_ERR_OK;
    // Applying all the replacements together rebuilds the body once.
    const TopoDS_Shape result = reshape->Apply(shape);
    // An invalid result is dropped as a whole, with n_changed still 0.
    if (!isValidShape(result)) return GM_ERR_OK;  // the faces stay as they were
    if (int err = setBodyShape(body, result, reshape->History())) return err;
    if (n_changed) *n_changed = changed;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
