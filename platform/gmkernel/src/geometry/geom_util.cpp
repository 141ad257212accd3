// Shared helpers of the geometry functions: frames, tolerances, clipped
// parameter ranges, projections and shapes standing for entities.
#include "geom_util.h"
#include "numbers.h"

#include "topology.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Tool.hxx>
#include <Extrema_ExtPC.hxx>
#include <Extrema_ExtPS.hxx>
#include <Extrema_POnCurv.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

namespace gmk::geo {

// Fails on non-finite or practically zero vectors and leaves d untouched then, so callers must
// test the result before using d.
bool toDir(const GM_vector_t& v, gp_Dir& d) {
    if (!num::finite(v)) return false;
    gp_Vec w = toVec(v);
    // Scaled first, so that a huge vector keeps its direction.
    const double m = std::max({std::fabs(v.coord[0]), std::fabs(v.coord[1]), std::fabs(v.coord[2])});
    // For example (3e200, 4e200, 0) becomes (0.75, 1, 0) with length 1.25, while the squares of
    // the unscaled components would overflow a double.
    if (m > 1.0) w /= m;
    // gp_Dir raises an exception on a vector of no length, so that case is turned away first.
    if (w.Magnitude() <= gp::Resolution()) return false;
    d = gp_Dir(w);
    return true;
}

// Builds a right-handed frame from an axis and a reference direction that need not be
// perpendicular. The axis is kept exactly and the reference gives way.
bool toAx2(const GM_axis2_t& b, gp_Ax2& ax) {
    gp_Dir n, x;
    if (!toDir(b.axis, n) || !toDir(b.ref_direction, x)) return false;
    // Takes away the part of the reference that runs along the axis. With axis (0, 0, 1) and
    // reference (0.6, 0, 0.8) the dot product is 0.8, which leaves (0.6, 0, 0) and so the X
    // direction (1, 0, 0).
    gp_Vec xv = gp_Vec(x) - gp_Vec(n) * (gp_Vec(x).Dot(gp_Vec(n)));
    // Both vectors are unit length, so the remainder is the sine of the angle between them. A
    // reference parallel to the axis leaves nothing to build X from.
    if (xv.Magnitude() <= 1e-9) return false;
    ax = gp_Ax2(toPnt(b.location), n, gp_Dir(xv));
    return true;
}

// The Y direction is not carried over. A gp_Ax2 is right-handed, so axis and X direction determine
// it.
GM_axis2_t fromAx2(const gp_Ax2& ax) {
    GM_axis2_t b;
    b.location = toGM(ax.Location());
    b.axis = toGM(ax.Direction().XYZ());
    b.ref_direction = toGM(ax.XDirection().XYZ());
    return b;
}

// The result is never below GM_LINEAR_TOLERANCE, which is also the answer for an unknown tag or a
// shape that cannot be had. Larger tolerances stored in the topology raise it.
double onTolerance(int tag) {
    double tol = GM_LINEAR_TOLERANCE;
    const Entity* e = find(tag);
    if (!e) return tol;
    int topTag = tag;
    // A curve or surface has no tolerance of its own, so its owner is asked. Free geometry has
    // owner 0 and ends with the default below.
    if (GM_CLASS_is_curve(e->cls) || GM_CLASS_is_surface(e->cls)) topTag = e->owner;
    TopoDS_Shape s;
    if (!topTag || shapeOf(topTag, s) != GM_ERR_OK || s.IsNull()) return tol;
    switch (s.ShapeType()) {
    case TopAbs_VERTEX: tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Vertex(s))); break;
    case TopAbs_EDGE: {
        tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Edge(s)));
        // The vertices may be looser than the edge between them, so the largest value counts.
        for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next())
            tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Vertex(x.Current())));
        break;
    }
    case TopAbs_FACE: {
        tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Face(s)));
        // The edges of a face are included, but the vertices at their ends are not looked at here.
        for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next())
            tol = std::max(tol, BRep_Tool::Tolerance(TopoDS::Edge(x.Current())));
        break;
    }
    default: break;
    }
    return tol;
}

bool isInfinite(double t) { return Precision::IsInfinite(t) || std::fabs(t) >= 1e99; }

// Peels off any nesting of trims and returns null when the basis is not a line or the handle is
// null. The pointer is borrowed, so the curve must outlive its use.
const Geom_Line* lineOf(const Handle(Geom_Curve)& c) {
    const Geom_Curve* basis = c.get();
    while (const auto* trimmed = dynamic_cast<const Geom_TrimmedCurve*>(basis)) basis = trimmed->BasisCurve().get();
    return dynamic_cast<const Geom_Line*>(basis);
}

bool isStraightEdge(const TopoDS_Edge& e) {
    if (BRep_Tool::Degenerated(e)) return false;
    double f = 0, l = 0;
    // An edge without a 3D curve yields a null handle, which lineOf answers with null, so such an
    // edge is not straight.
    return lineOf(BRep_Tool::Curve(e, f, l)) != nullptr;
}

// Compares exactly, without tolerance. Two lines that cover the same points but differ in origin
// or run in opposite directions are not the same here, and a trimmed line matches only its own
// handle.
bool sameLine(const Handle(Geom_Curve)& a, const Handle(Geom_Curve)& b) {
    if (a == b) return true;
    const Handle(Geom_Line) la = Handle(Geom_Line)::DownCast(a), lb = Handle(Geom_Line)::DownCast(b);
    if (la.IsNull() || lb.IsNull()) return false;
    const gp_Ax1 &pa = la->Position(), &pb = lb->Position();
    return pa.Location().X() == pb.Location().X() && pa.Location().Y() == pb.Location().Y() &&
           pa.Location().Z() == pb.Location().Z() && pa.Direction().X() == pb.Direction().X() &&
           pa.Direction().Y() == pb.Direction().Y() && pa.Direction().Z() == pb.Direction().Z();
}

void curveRange(const Handle(Geom_Curve)& c, double& first, double& last) {
    first = c->FirstParameter();
    last = c->LastParameter();
    // Each end is clipped on its own, so a range open on one side keeps its finite end.
    if (isInfinite(first)) first = -GM_SIZE_BOX;
    if (isInfinite(last)) last = GM_SIZE_BOX;
}

void surfaceBox(const Handle(Geom_Surface)& s, double& u0, double& u1, double& v0, double& v1) {
    s->Bounds(u0, u1, v0, v1);
    // Remembered before the bounds are overwritten, because the cone step below may move only an
    // end that was open.
    bool v0inf = isInfinite(v0), v1inf = isInfinite(v1);
    if (isInfinite(u0)) u0 = -GM_SIZE_BOX;
    if (isInfinite(u1)) u1 = GM_SIZE_BOX;
    if (v0inf) v0 = -GM_SIZE_BOX;
    if (v1inf) v1 = GM_SIZE_BOX;
    // A cone stops at its apex.
    Handle(Geom_Surface) b = s;
    // A trimmed surface shares the parameters of its basis, so the apex found on the basis holds
    // for s too.
    while (b->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        b = Handle(Geom_RectangularTrimmedSurface)::DownCast(b)->BasisSurface();
    if (auto cone = Handle(Geom_ConicalSurface)::DownCast(b)) {
        double sa = std::sin(cone->SemiAngle());
        if (std::fabs(sa) > 1e-12) {
            // The radius at v is RefRadius + v * sin(angle), which is zero at the apex. With
            // radius 5 and sine 0.5 that is v = -10. A positive sine narrows the cone towards low
            // v, so the lower end is clipped, and a negative one the upper end.
            double apex = -cone->RefRadius() / sa;
            if (sa > 0 && v0inf) v0 = std::max(v0, apex);
            if (sa < 0 && v1inf) v1 = std::min(v1, apex);
        }
    }
}

// Shifts t by whole periods into [first, first + period). With first 0 and period 4, t = -1 gives
// k = -1 and the result 3. A period of zero or less means not periodic and returns t unchanged.
double intoPeriod(double t, double first, double period) {
    if (period <= 0) return t;
    double k = std::floor((t - first) / period);
    double r = t - k * period;
    // Rounding can land on the excluded end. With first 0 and period 4, t = -1e-20 comes out as 4
    // and is brought back to 0.
    if (r >= first + period) r -= period;
    if (r < first) r += period;
    return r;
}

// Candidates for the nearest point of c within [first, last], nearest first. Field a holds the
// curve parameter, and b is not set here.
std::vector<Foot> curveFeet(const Handle(Geom_Curve)& c, const gp_Pnt& p, double first, double last) {
    std::vector<Foot> out;
    GeomAdaptor_Curve ac(c, first, last);
    Extrema_ExtPC ext(p, ac, first, last, 1e-12);
    if (ext.IsDone()) {
        for (int i = 1; i <= ext.NbExt(); ++i) {
            // The search also returns the farthest points, which are no feet.
            if (!ext.IsMin(i)) continue;
            Foot f;
            f.a = ext.Point(i).Parameter();
            f.p = ext.Point(i).Value();
            f.dist = std::sqrt(ext.SquareDistance(i));
            out.push_back(f);
        }
    }
    // The ends of an open range are minima of the distance too when nothing
    // inside is nearer.
    bool closed = c->IsPeriodic() && std::fabs((last - first) - c->Period()) < 1e-12;
    // A full turn of a periodic curve has no real ends, so none are added. The list can then stay
    // empty if the search found nothing.
    if (!closed) {
        for (double t : {first, last}) {
            Foot f;
            f.a = t;
            f.p = c->Value(t);
            f.dist = f.p.Distance(p);
            bool dup = false;
            // An end within 1e-9 of a listed parameter is already covered by that foot. The first
            // end is in the list by the time the last one is tested.
            for (const Foot& g : out)
                if (std::fabs(g.a - t) < 1e-9) dup = true;
            if (!dup) out.push_back(f);
        }
    }
    // Stable, so at equal distance a foot found inside the range stays ahead of an end.
    std::stable_sort(out.begin(), out.end(), [](const Foot& x, const Foot& y) { return x.dist < y.dist; });
    return out;
}

// Gathers the minima inside the box and the nearest foot on each of its four sides, nearest first.
// A corner may appear twice, once for each side that meets there.
std::vector<Foot> surfaceFeet(const Handle(Geom_Surface)& s, const gp_Pnt& p, double u0, double u1, double v0,
                              double v1) {
    std::vector<Foot> out;
    GeomAdaptor_Surface as(s, u0, u1, v0, v1);
    // The MIN flag limits the search to minima, so no IsMin test is needed as in curveFeet.
    Extrema_ExtPS ext(p, as, u0, u1, v0, v1, 1e-10, 1e-10, Extrema_ExtFlag_MIN);
    if (ext.IsDone()) {
        for (int i = 1; i <= ext.NbExt(); ++i) {
            Foot f;
            ext.Point(i).Parameter(f.a, f.b);
            f.p = ext.Point(i).Value();
            f.dist = std::sqrt(ext.SquareDistance(i));
            out.push_back(f);
        }
    }
    // Minima on the boundary of the box (not found by the extremum search
    // when the foot of the perpendicular lies outside the box).
    auto addIso = [&](bool isU, double k, double a0, double a1) {
        Handle(Geom_Curve) iso = isU ? s->UIso(k) : s->VIso(k);
        if (iso.IsNull()) return;
        for (const Foot& g : curveFeet(iso, p, a0, a1)) {
            Foot f;
            // Along an iso curve the fixed parameter is k and the curve's own parameter is the
            // other one, so a and b change places with isU.
            f.a = isU ? k : g.a;
            f.b = isU ? g.a : k;
            f.p = g.p;
            f.dist = g.dist;
            out.push_back(f);
            // curveFeet sorts by distance, so its first entry is all that this side can
            // contribute.
            break;
        }
    };
    // A library failure on one side skips the sides after it but keeps the feet gathered so far.
    try {
        addIso(true, u0, v0, v1);
        addIso(true, u1, v0, v1);
        addIso(false, v0, u0, u1);
        addIso(false, v1, u0, u1);
    } catch (const Standard_Failure&) {
    }
    std::stable_sort(out.begin(), out.end(), [](const Foot& x, const Foot& y) { return x.dist < y.dist; });
    return out;
}

// Takes the head of the sorted list. When there is none, t and dist keep the caller's values.
bool projectOnCurve(const Handle(Geom_Curve)& c, const gp_Pnt& p, double first, double last, double& t,
                    double& dist) {
    std::vector<Foot> f = curveFeet(c, p, first, last);
    if (f.empty()) return false;
    t = f[0].a;
    dist = f[0].dist;
    return true;
}

bool projectOnSurface(const Handle(Geom_Surface)& s, const gp_Pnt& p, double u0, double u1, double v0,
                      double v1, double& u, double& v, double& dist) {
    std::vector<Foot> f = surfaceFeet(s, p, u0, u1, v0, v1);
    if (f.empty()) return false;
    u = f[0].a;
    v = f[0].b;
    dist = f[0].dist;
    return true;
}

// Finds the tag of a sub-shape, or else of an edge or face of within that contains it, and 0 if
// there is none. Edges come first, so a vertex is reported by its edge rather than by the larger
// face.
int modelTagOf(int body, const TopoDS_Shape& within, const TopoDS_Shape& sub) {
    if (sub.IsNull()) return 0;
    if (int t = tagOf(body, sub)) return t;
    if (within.IsNull()) return 0;
    for (TopAbs_ShapeEnum kind : {TopAbs_EDGE, TopAbs_FACE}) {
        if (sub.ShapeType() < kind) continue;  // only shapes that can hold it
        for (TopExp_Explorer x(within, kind); x.More(); x.Next()) {
            bool holds = false;
            for (TopExp_Explorer y(x.Current(), sub.ShapeType()); y.More() && !holds; y.Next())
                holds = y.Current().IsSame(sub);
            if (!holds) continue;
            // A holder without a tag does not end the search. The next one that contains the shape
            // may have one.
            if (int t = tagOf(body, x.Current())) return t;
        }
    }
    return 0;
}

// Topological entities give their own model shape. Free geometry gets a new edge, face or vertex
// built for this call, which does not belong to any body.
int shapeForEntity(int tag, TopoDS_Shape& shape) {
    const Entity* e = find(tag);
    if (!e) return GM_ERR_bad_tag;
    int cls = e->cls;
    if (cls == GM_CLASS_body || (cls >= GM_CLASS_vertex && cls <= GM_CLASS_region))
        return shapeOf(tag, shape);
    if (GM_CLASS_is_curve(cls)) {
        if (e->curve.IsNull()) return GM_ERR_wrong_class;
        double f, l;
        // Clipping gives an unbounded curve finite ends, so the edge built from it has two
        // vertices to work with.
        curveRange(e->curve, f, l);
        BRepBuilderAPI_MakeEdge me(e->curve, f, l);
        if (!me.IsDone()) return GM_ERR_general;
        shape = me.Edge();
        return GM_ERR_OK;
    }
    if (GM_CLASS_is_surface(cls)) {
        if (e->surface.IsNull()) return GM_ERR_wrong_class;
        double u0, u1, v0, v1;
        surfaceBox(e->surface, u0, u1, v0, v1);
        BRepBuilderAPI_MakeFace mf(e->surface, u0, u1, v0, v1, Precision::Confusion());
        if (!mf.IsDone()) return GM_ERR_general;
        shape = mf.Face();
        return GM_ERR_OK;
    }
    if (cls == GM_CLASS_point) {
        shape = BRepBuilderAPI_MakeVertex(e->point).Vertex();
        return GM_ERR_OK;
    }
    return GM_ERR_wrong_class;
}

}  // namespace gmk::geo
