// Geometric enquiries on faces and edges: uv boxes, extreme points,
// point containment, curve and face intersections, edge intervals, end
// tangents and planarity.
#include "geom_util.h"
#include "gmkernel/gm_topol.h"
#include "numbers.h"

#include "ops.h"
#include "topology.h"

#include <GeomAdaptor_Curve.hxx>
#include <gp_Elips.hxx>
#include <gp_Circ.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <IntTools_Context.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_Line.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <ElSLib.hxx>
#include <gp_Vec2d.hxx>
#include <gp_Pln.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>

using namespace gmk;
using namespace gmk::geo;

namespace gmk::geo {
std::vector<GM_intersection_t> intersectCurveSurface(const Handle(Geom_Curve)& c, double t0, double t1,
                                                     const Handle(Geom_Surface)& s, double tol);
}

namespace {

// The shape of a topology argument of class cls, which must be an OCCT
// shape of the given type.
int topolArg(int tag, int cls, TopAbs_ShapeEnum type, TopoDS_Shape& s) {
    if (int err = checkClass(tag, cls)) return err;
    if (int err = shapeOf(tag, s)) return err;
    return s.IsNull() || s.ShapeType() != type ? GM_ERR_wrong_class : GM_ERR_OK;
}

int faceArg(int tag, TopoDS_Face& f) {
    TopoDS_Shape s;
    if (int err = topolArg(tag, GM_CLASS_face, TopAbs_FACE, s)) return err;
    f = TopoDS::Face(s);
    return GM_ERR_OK;
}

int edgeArg(int tag, TopoDS_Edge& ed) {
    TopoDS_Shape s;
    if (int err = topolArg(tag, GM_CLASS_edge, TopAbs_EDGE, s)) return err;
    ed = TopoDS::Edge(s);
    return GM_ERR_OK;
}

// A plane face bounded by straight edges only, as segments in its plane's
// (u, v): each edge taken as the segment between its vertices, so every
// loop closes exactly. The segments lie within the edges' and vertices'
// tolerances (slack) of the curves OCCT classifies against.
struct StraightOutline {
    struct Segment {
        gp_Pnt2d a, b;
    };
    std::vector<Segment> segments;
    double slack = 0.0;
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;  // the box of the vertices' (u, v)
};

// Whether some shape of a list is used an odd number of times (odd) or
// twice or more (twice): the shapes are sorted by their TShape, then the
// uses of one TShape are told apart by their locations.
bool anyUsedOddly(std::vector<TopoDS_Shape>& shapes, bool twice) {
    std::sort(shapes.begin(), shapes.end(), [](const TopoDS_Shape& a, const TopoDS_Shape& b) {
        return std::less<const TopoDS_TShape*>()(a.TShape().get(), b.TShape().get());
    });
    for (size_t i = 0; i < shapes.size();) {
        size_t j = i + 1;
        while (j < shapes.size() && shapes[j].TShape() == shapes[i].TShape()) ++j;
        for (size_t a = i; a < j; ++a) {
            bool counted = false;
            for (size_t b = i; b < a && !counted; ++b) counted = shapes[b].Location() == shapes[a].Location();
            if (counted) continue;
            size_t uses = 0;
            for (size_t b = a; b < j; ++b) uses += shapes[b].Location() == shapes[a].Location() ? 1 : 0;
            if (twice ? uses > 1 : uses % 2 != 0) return true;
        }
        i = j;
    }
    return false;
}

// The outline of a plane face, when its edges are all straight segments
// used once each, in closed loops (each vertex met an even number of times).
bool straightOutlineOf(const TopoDS_Face& face, const gp_Pln& plane, StraightOutline& out) {
    constexpr size_t kFewEdges = 16;  // room for most faces' edges at once
    std::vector<TopoDS_Shape> edges, ends;
    edges.reserve(kFewEdges);
    ends.reserve(2 * kFewEdges);
    out.segments.clear();
    out.segments.reserve(kFewEdges);
    out.slack = 0.0;
    out.u0 = out.v0 = RealLast();
    out.u1 = out.v1 = RealFirst();
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        const TopAbs_Orientation o = e.Orientation();
        if ((o != TopAbs_FORWARD && o != TopAbs_REVERSED) || !isStraightEdge(e)) return false;
        TopoDS_Vertex v[2];
        TopExp::Vertices(e, v[0], v[1]);
        if (v[0].IsNull() || v[1].IsNull() || v[0].IsSame(v[1])) return false;
        StraightOutline::Segment s;
        gp_Pnt2d* at[2] = {&s.a, &s.b};
        for (int k = 0; k < 2; ++k) {
            double u = 0, w = 0;
            ElSLib::Parameters(plane, BRep_Tool::Pnt(v[k]), u, w);
            at[k]->SetCoord(u, w);
            out.u0 = std::min(out.u0, u);
            out.u1 = std::max(out.u1, u);
            out.v0 = std::min(out.v0, w);
            out.v1 = std::max(out.v1, w);
            out.slack = std::max(out.slack, BRep_Tool::Tolerance(v[k]));
            ends.push_back(v[k]);
        }
        out.slack = std::max(out.slack, BRep_Tool::Tolerance(e));
        out.segments.push_back(s);
        edges.push_back(e);
    }
    if (out.segments.empty()) return false;
    // an edge used twice (a seam or a slit), or a loop left open
    return !anyUsedOddly(edges, true) && !anyUsedOddly(ends, false);
}

// How far from every segment of an outline a point of the plane must lie
// for its answer to be sure: the curves lie within the edges' tolerances
// of their projections and within the vertices' tolerances of the
// segments' ends.
double outlineMargin(const StraightOutline& outline, double tol) {
    return tol + 4.0 * outline.slack + Precision::Confusion();
}

// Whether a point of a plane face's outline lies inside it: 1 inside, 0
// outside, -1 when it comes near the boundary (the caller then asks OCCT's
// classifier). A ray from the point crosses the segments an odd number of
// times from inside. A point farther than the margin from every segment is
// on the same side of the segments and of the face's curves, and beyond the
// classifier's own tolerance, so the answer is the classifier's.
int insideOutline(const StraightOutline& outline, const gp_Pnt2d& uv, double tol) {
    const double margin = outlineMargin(outline, tol);
    bool inside = false;
    for (const StraightOutline::Segment& s : outline.segments) {
        const gp_Vec2d ab(s.a, s.b), ap(s.a, uv);
        const double len2 = ab.SquareMagnitude();
        const double t = len2 > 0 ? std::clamp(ap.Dot(ab) / len2, 0.0, 1.0) : 0.0;
        const gp_Pnt2d nearest(s.a.X() + t * ab.X(), s.a.Y() + t * ab.Y());
        if (nearest.Distance(uv) <= margin) return -1;
        // a crossing of the ray from the point along +u (each end counted on
        // one side only, so a ray through a vertex counts it once)
        if ((s.a.Y() > uv.Y()) != (s.b.Y() > uv.Y())) {
            const double u = s.a.X() + (uv.Y() - s.a.Y()) * (s.b.X() - s.a.X()) / (s.b.Y() - s.a.Y());
            if (u > uv.X()) inside = !inside;
        }
    }
    return inside ? 1 : 0;
}

// The foot of a point on a plane, its (u, v) and its distance, as OCCT's
// point-surface extremum finds them for a plane.
void footOnPlane(const gp_Pln& plane, const gp_Pnt& p, gp_Pnt2d& uv, double& dist) {
    const gp_Vec oz(plane.Axis().Direction());
    const gp_Pnt foot = p.Translated(oz.Multiplied(-gp_Vec(plane.Location(), p).Dot(oz)));
    double u = 0, v = 0;
    ElSLib::Parameters(plane, p, u, v);
    uv.SetCoord(u, v);
    dist = std::sqrt(foot.SquareDistance(p));
}

// A face's surface and, for a plane face with straight edges, its outline:
// what every point asked of the face shares.
struct FaceOutline {
    Handle(Geom_Surface) surface;
    Handle(Geom_Plane) plane;
    StraightOutline outline;
    bool outlined = false;
};

FaceOutline faceOutlineOf(const TopoDS_Face& face) {
    FaceOutline fo;
    fo.surface = BRep_Tool::Surface(face);
    fo.plane = Handle(Geom_Plane)::DownCast(fo.surface);
    fo.outlined = !fo.plane.IsNull() && straightOutlineOf(face, fo.plane->Pln(), fo.outline);
    return fo;
}

// What of a face contains a point: the face, one of its edges or vertices
// (model tags), or 0; the face's outline made once for many points.
int faceContains(int faceTag, const TopoDS_Face& face, const gp_Pnt& p, const gp_Pnt2d* uvIn, double tol,
                 const FaceOutline& fo) {
    const Handle(Geom_Surface)& s = fo.surface;
    const Handle(Geom_Plane)& plane = fo.plane;
    const StraightOutline& outline = fo.outline;
    const bool outlined = fo.outlined;
    // A plane face with straight edges answers a point of its plane (or the
    // foot of one, well inside the box of the face's vertices, so that the
    // general search below finds that same foot) from its outline alone
    // when the point is clear of every segment by the margin: the point is
    // then farther than a vertex's or an edge's tolerance from every vertex
    // and every edge (an edge's line runs between points within its
    // vertices' tolerances of theirs, and a point lies at least as far from
    // any point as its foot does from that point's foot), so neither of the
    // searches of vertices and edges below could answer.
    if (outlined) {
        gp_Pnt2d uv;
        bool foot = true;
        if (uvIn) {
            uv = *uvIn;
        } else {
            double d = 0;
            footOnPlane(plane->Pln(), p, uv, d);
            const double inset = outline.slack;
            foot = uv.X() > outline.u0 + inset && uv.X() < outline.u1 - inset && uv.Y() > outline.v0 + inset &&
                   uv.Y() < outline.v1 - inset && std::fabs(uv.X()) < GM_SIZE_BOX &&
                   std::fabs(uv.Y()) < GM_SIZE_BOX;
            if (foot && d > tol) return 0;
        }
        if (foot) {
            const int in = insideOutline(outline, uv, tol);
            if (in >= 0) return in ? faceTag : 0;
        }
    }
    int body = bodyOf(faceTag);
    gp_Pnt2d uv;
    if (uvIn) {
        uv = *uvIn;
    } else {
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        double du = (u1 - u0) * 0.01 + 1e-9, dv = (v1 - v0) * 0.01 + 1e-9;
        double su0, su1, sv0, sv1;
        surfaceBox(s, su0, su1, sv0, sv1);
        double u, v, d;
        if (!projectOnSurface(s, p, std::max(su0, u0 - du), std::min(su1, u1 + du), std::max(sv0, v0 - dv),
                              std::min(sv1, v1 + dv), u, v, d) ||
            d > tol)
            return 0;
        uv = gp_Pnt2d(u, v);
    }
    gp_Pnt q = uvIn ? s->Value(uv.X(), uv.Y()) : p;
    TopTools_IndexedMapOfShape verts, edges;
    TopExp::MapShapes(face, TopAbs_VERTEX, verts);
    TopExp::MapShapes(face, TopAbs_EDGE, edges);
    for (int i = 1; i <= verts.Extent(); ++i) {
        const TopoDS_Vertex& v = TopoDS::Vertex(verts(i));
        int t = tagOf(body, v);
        if (t && BRep_Tool::Pnt(v).Distance(q) <= std::max(tol, BRep_Tool::Tolerance(v))) return t;
    }
    for (int i = 1; i <= edges.Extent(); ++i) {
        const TopoDS_Edge& e = TopoDS::Edge(edges(i));
        int t = tagOf(body, e);
        if (!t || BRep_Tool::Degenerated(e)) continue;
        double f, l, w, d;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        Handle(Geom_Curve) cl = edgeCurve(e);
        if (projectOnCurve(cl, q, f, l, w, d) && d <= std::max(tol, BRep_Tool::Tolerance(e))) return t;
    }
    if (outlined) {
        const int in = insideOutline(outline, uv, tol);
        if (in >= 0) return in ? faceTag : 0;
    }
    BRepClass_FaceClassifier fc(face, uv, tol);
    TopAbs_State st = fc.State();
    return (st == TopAbs_IN || st == TopAbs_ON) ? faceTag : 0;
}

int faceContains(int faceTag, const TopoDS_Face& face, const gp_Pnt& p, const gp_Pnt2d* uvIn, double tol) {
    return faceContains(faceTag, face, p, uvIn, tol, faceOutlineOf(face));
}

// The points of a shape nearest a plane square to the direction, placed
// beyond the shape, are its extreme points along the direction.
bool extremaAlong(const TopoDS_Shape& shape, const gp_Vec& dir, BRepExtrema_DistShapeShape& dss) {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    gp_Pnt c((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    double r = gp_Pnt(x0, y0, z0).Distance(gp_Pnt(x1, y1, z1)) + 1.0;
    gp_Dir d(dir);
    gp_Pnt o = c.Translated(gp_Vec(d) * (2 * r));
    TopoDS_Face far = BRepBuilderAPI_MakeFace(gp_Pln(o, d), -2 * r, 2 * r, -2 * r, 2 * r).Face();
    dss.LoadS1(shape);
    dss.LoadS2(far);
    dss.SetFlag(Extrema_ExtFlag_MIN);
    dss.Perform();
    return dss.IsDone() && dss.NbSolution() > 0;
}

// Whether a shape (a face or edges) is bounded by straight edges only and,
// for a face, flat: its extreme points along any direction include a vertex.
bool straightAndFlat(const TopoDS_Shape& shape) {
    if (shape.ShapeType() == TopAbs_FACE) {
        Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(shape));
        while (!s.IsNull() && s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
            s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
        if (Handle(Geom_Plane)::DownCast(s).IsNull()) return false;
    }
    bool any = false;
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        if (!isStraightEdge(e)) return false;
        any = true;
    }
    return any;
}

// Whether the directions from k on span space: then no two points of a
// shape tie along all of them.
bool spanSpace(const std::vector<gp_Vec>& dirs, size_t k) {
    for (size_t a = k; a < dirs.size(); ++a)
        for (size_t b = a + 1; b < dirs.size(); ++b)
            for (size_t c = b + 1; c < dirs.size(); ++c) {
                const double scale = dirs[a].Magnitude() * dirs[b].Magnitude() * dirs[c].Magnitude();
                if (scale > gp::Resolution() && std::fabs(dirs[a].Crossed(dirs[b]).Dot(dirs[c])) > 1e-6 * scale)
                    return true;
            }
    return false;
}

// The extreme point of a shape along dirs[k], ties broken along the later
// directions. A planar face square to the direction ties over its whole
// area: the search goes on over its edges with the next direction. The
// shape's vertices join the candidates, so a straight edge square to the
// direction gives way to its better end.
bool extremeOf(const TopoDS_Shape& shape, const std::vector<gp_Vec>& dirs, size_t k, gp_Pnt& at,
               TopoDS_Shape& support) {
    while (k < dirs.size() && dirs[k].Magnitude() <= gp::Resolution()) ++k;
    if (k >= dirs.size()) {
        TopExp_Explorer x(shape, TopAbs_VERTEX);
        if (!x.More()) return false;
        support = x.Current();
        at = BRep_Tool::Pnt(TopoDS::Vertex(support));
        return true;
    }
    gp_Dir d(dirs[k]);
    if (shape.ShapeType() == TopAbs_FACE && k + 1 < dirs.size()) {
        Handle(Geom_Surface) s = BRep_Tool::Surface(TopoDS::Face(shape));
        while (!s.IsNull() && s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
            s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
        Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(s);
        if (!pl.IsNull()) {
            gp_Dir n = pl->Position().Direction();
            TopLoc_Location loc;
            BRep_Tool::Surface(TopoDS::Face(shape), loc);
            if (!loc.IsIdentity()) n.Transform(loc.Transformation());
            if (n.IsParallel(d, 1e-12)) {
                TopoDS_Compound edges;
                BRep_Builder bb;
                bb.MakeCompound(edges);
                for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next())
                    if (!BRep_Tool::Degenerated(TopoDS::Edge(x.Current()))) bb.Add(edges, x.Current());
                return extremeOf(edges, dirs, k + 1, at, support);
            }
        }
    }
    struct Cand {
        gp_Pnt p;
        TopoDS_Shape s;
    };
    std::vector<Cand> cands;
    // A flat shape with straight edges takes its single best point, with
    // directions that span space, at a vertex: no distance search.
    if (!straightAndFlat(shape) || !spanSpace(dirs, k)) {
        BRepExtrema_DistShapeShape dss;
        if (!extremaAlong(shape, dirs[k], dss)) return false;
        for (int i = 1; i <= dss.NbSolution(); ++i) cands.push_back({dss.PointOnShape1(i), dss.SupportOnShape1(i)});
    }
    for (TopExp_Explorer x(shape, TopAbs_VERTEX); x.More(); x.Next())
        cands.push_back({BRep_Tool::Pnt(TopoDS::Vertex(x.Current())), x.Current()});
    auto key = [&](const Cand& c) {
        std::vector<double> v;
        for (size_t j = k; j < dirs.size(); ++j) v.push_back(gp_Vec(c.p.XYZ()).Dot(dirs[j]));
        return v;
    };
    size_t best = 0;
    for (size_t i = 1; i < cands.size(); ++i) {
        auto a = key(cands[i]), b = key(cands[best]);
        for (size_t j = 0; j < a.size(); ++j) {
            if (a[j] > b[j] + 1e-9) { best = i; break; }
            if (a[j] < b[j] - 1e-9) break;
        }
    }
    at = cands[best].p;
    support = cands[best].s;
    return true;
}

}  // namespace

namespace {

// Where face_2 ends on face_1 the two meet along an edge of face_2: the
// intersection is that edge's own curve (owned by the edge, so an imprint
// of it answers GM_ERR_curve_in_use), over the section's range on it.
bool edgeOfFaceAlong(int faceTag, const TopoDS_Face& face, const Handle(Geom_Curve)& c, double f, double l,
                     double tol, int* curve, GM_interval_t* range) {
    const int body = bodyOf(faceTag);
    if (!body) return false;
    const gp_Pnt ends[3] = {c->Value(f), c->Value(0.5 * (f + l)), c->Value(l)};
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        Handle(Geom_Curve) ec = edgeCurve(edge);
        if (ec.IsNull()) continue;
        double ef = 0, el = 0;
        BRep_Tool::Range(edge, ef, el);
        const double edgeTol = std::max(tol, BRep_Tool::Tolerance(edge));
        double params[3];
        bool along = true;
        for (int k = 0; k < 3 && along; ++k) {
            GeomAPI_ProjectPointOnCurve proj(ends[k], ec, ef, el);
            along = proj.NbPoints() > 0 && proj.LowerDistance() <= edgeTol;
            if (along) params[k] = proj.LowerDistanceParameter();
        }
        if (!along) continue;
        const int edgeTag = tagOf(body, edge);
        int curveTag = 0;
        if (!edgeTag || GM_EDGE_ask_curve(edgeTag, &curveTag) != GM_ERR_OK || !curveTag) continue;
        *curve = curveTag;
        *range = GM_interval_t{{std::min(params[0], params[2]), std::max(params[0], params[2])}};
        return range->value[1] > range->value[0];
    }
    return false;
}

}  // namespace

namespace {

// Whether the curve over [a, b] lies on the surface (sampled).
bool lyingOn(const Handle(Geom_Curve)& c, double a, double b, const Handle(Geom_Surface)& s, double tol) {
    constexpr int kSamples = 16;
    for (int i = 0; i <= kSamples; ++i) {
        const gp_Pnt p = c->Value(a + (b - a) * i / kSamples);
        GeomAPI_ProjectPointOnSurf on(p, s);
        if (!on.NbPoints() || on.LowerDistance() > tol) return false;
    }
    return true;
}

// The stretches of a curve over [a, b], lying on the face's surface, that
// lie on the face: where each enters and leaves the face (on its boundary).
// The curve is sampled where it runs within the face's box and each change
// between in and out is found by bisection.
void coincidentOnFace(int faceTag, const TopoDS_Face& f, const Handle(Geom_Surface)& s, const Handle(Geom_Curve)& c,
                      double a, double b, double tol, std::vector<GM_intersection_t>& hits) {
    if (!(b - a > Precision::PConfusion())) return;
    constexpr int kSamples = 256;
    Bnd_Box box;
    BRepBndLib::Add(f, box);
    box.Enlarge(10 * tol);
    // where the curve runs within the box
    double lo = b, hi = a;
    for (int i = 0; i <= kSamples; ++i) {
        const double t = a + (b - a) * i / kSamples;
        if (box.IsOut(c->Value(t))) continue;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    if (lo > hi) return;
    const double step = (b - a) / kSamples;
    lo = std::max(a, lo - step);
    hi = std::min(b, hi + step);
    const FaceOutline outline = faceOutlineOf(f);
    auto inside = [&](double t) { return faceContains(faceTag, f, c->Value(t), nullptr, tol, outline) != 0; };
    auto boundary = [&](double in, double out) {
        for (int k = 0; k < 60; ++k) {
            const double m = 0.5 * (in + out);
            (inside(m) ? in : out) = m;
        }
        return in;
    };
    auto add = [&](double w, int type, bool atEnd) {
        const gp_Pnt p = c->Value(w);
        GM_intersection_t x{};
        x.topology = faceContains(faceTag, f, p, nullptr, tol, outline);
        // an end of the interval inside the face is no place where the curve leaves it
        if (!x.topology || (atEnd && x.topology == faceTag)) return;
        x.vector = toGM(p);
        x.parameter[0] = w;
        GeomAPI_ProjectPointOnSurf on(p, s);
        if (on.NbPoints()) {
            double u = 0, v = 0;
            on.LowerDistanceParameters(u, v);
            x.uv = GM_uv_t{{u, v}};
        }
        x.type = type;
        hits.push_back(x);
    };
    std::vector<double> ts;
    std::vector<bool> in;
    for (int i = 0; i <= kSamples; ++i) {
        ts.push_back(lo + (hi - lo) * i / kSamples);
        in.push_back(inside(ts.back()));
    }
    for (size_t i = 0; i < ts.size(); ++i) {
        if (!in[i] || (i > 0 && in[i - 1])) continue;
        size_t j = i;
        while (j + 1 < ts.size() && in[j + 1]) ++j;
        const double start = i == 0 ? ts[0] : boundary(ts[i], ts[i - 1]);
        const double end = j + 1 == ts.size() ? ts[j] : boundary(ts[j], ts[j + 1]);
        add(start, GM_INTERSECT_face_coi_start, i == 0 && ts[0] == a);
        add(end, GM_INTERSECT_face_coi_end, j + 1 == ts.size() && ts[j] == b);
        i = j;
    }
}

}  // namespace

extern "C" {

int GM_FACE_find_uvbox(int face, GM_uvbox_t* uvbox) {
    GM_GUARD_BEGIN
    if (!uvbox) return GM_ERR_bad_argument;
    TopoDS_Face f;
    if (int err = faceArg(face, f)) return err;
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    *uvbox = GM_uvbox_t{{u0, v0, u1, v1}};
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_find_interior_point(int face, GM_vector_t* point) {
    GM_GUARD_BEGIN
    if (!point) return GM_ERR_bad_argument;
    TopoDS_Face f;
    if (int err = faceArg(face, f)) return err;
    gp_Pnt p;
    gp_Pnt2d uv;
    Handle(IntTools_Context) context = new IntTools_Context();
    if (BOPTools_AlgoTools3D::PointInFace(f, p, uv, context) != 0) return GM_ERR_general;
    *point = toGM(p);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_find_extreme(int face, GM_vector_t direction_1, GM_vector_t direction_2, GM_vector_t direction_3,
                         GM_vector_t* position, int* topology) {
    GM_GUARD_BEGIN
    if (!position || !topology || !num::finite(direction_1) || !num::finite(direction_2) ||
        !num::finite(direction_3))
        return GM_ERR_bad_argument;
    TopoDS_Face f;
    if (int err = faceArg(face, f)) return err;
    gp_Dir d1;
    if (!toDir(direction_1, d1)) return GM_ERR_bad_argument;
    std::vector<gp_Vec> dirs{gp_Vec(d1), toVec(direction_2), toVec(direction_3)};
    gp_Pnt at;
    TopoDS_Shape support;
    if (!extremeOf(f, dirs, 0, at, support)) return GM_ERR_general;
    *position = toGM(at);
    int body = bodyOf(face);
    int t = modelTagOf(body, f, support);
    *topology = t ? t : face;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_contains_vectors(int face, const GM_FACE_contains_vectors_o_t* options, int* topols) {
    GM_GUARD_BEGIN
    if (!options || !topols || options->n_uvs < 0 || options->n_vectors < 0) return GM_ERR_bad_argument;
    if ((options->n_uvs && !options->uvs) || (options->n_vectors && !options->vectors)) return GM_ERR_bad_argument;
    if (options->have_tolerance && !num::tolerance(options->tolerance)) return GM_ERR_bad_argument;
    for (int i = 0; i < options->n_uvs; ++i)
        if (!num::uv(options->uvs[i])) return GM_ERR_bad_argument;
    for (int i = 0; i < options->n_vectors; ++i)
        if (!num::displacement(options->vectors[i])) return GM_ERR_bad_argument;
    TopoDS_Face f;
    if (int err = faceArg(face, f)) return err;
    double tol = options->have_tolerance ? std::max(options->tolerance, Precision::Confusion()) : onTolerance(face);
    int k = 0;
    for (int i = 0; i < options->n_uvs; ++i) {
        gp_Pnt2d uv(options->uvs[i].param[0], options->uvs[i].param[1]);
        topols[k++] = faceContains(face, f, gp_Pnt(), &uv, tol);
    }
    for (int i = 0; i < options->n_vectors; ++i) topols[k++] = faceContains(face, f, toPnt(options->vectors[i]), nullptr, tol);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_intersect_curve(int face, int curve, GM_interval_t interval, const GM_intersect_o_t* options,
                            int* n_intersections, GM_intersection_t** intersections) {
    GM_GUARD_BEGIN
    if (!n_intersections || !intersections) return GM_ERR_bad_argument;
    *n_intersections = 0;
    *intersections = nullptr;
    TopoDS_Face f;
    if (int err = faceArg(face, f)) return err;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    Handle(Geom_Surface) s;
    if (int err = surfaceOf(face, s)) return err;
    double t0 = interval.value[0], t1 = interval.value[1];
    if (options && options->unbounded) curveRange(c, t0, t1);
    if (!std::isfinite(t0) || !std::isfinite(t1) || t0 > t1) return GM_ERR_bad_argument;
    double tol = std::max(onTolerance(face), onTolerance(curve));
    std::vector<GM_intersection_t> hits;
    if (lyingOn(c, t0, t1, s, tol)) {
        // the whole curve lies on the surface (OCCT's curve-surface
        // intersection may report nothing for it)
        coincidentOnFace(face, f, s, c, t0, t1, tol, hits);
        return handOutVec(hits, n_intersections, intersections);
    }
    const std::vector<GM_intersection_t> raw = intersectCurveSurface(c, t0, t1, s, tol);
    for (size_t i = 0; i < raw.size(); ++i) {
        GM_intersection_t x = raw[i];
        if (x.type == GM_INTERSECT_coi_start && i + 1 < raw.size() && raw[i + 1].type == GM_INTERSECT_coi_end) {
            // A stretch of the curve on the surface: where it lies on the face.
            coincidentOnFace(face, f, s, c, x.parameter[0], raw[i + 1].parameter[0], tol, hits);
            ++i;
            continue;
        }
        int t = faceContains(face, f, toPnt(x.vector), nullptr, tol);
        if (!t) continue;
        x.topology = t;
        switch (x.type) {
        case GM_INTERSECT_tangent: x.type = GM_INTERSECT_face_tangent; break;
        case GM_INTERSECT_coi_start: x.type = GM_INTERSECT_face_coi_start; break;
        case GM_INTERSECT_coi_end: x.type = GM_INTERSECT_face_coi_end; break;
        default: x.type = GM_INTERSECT_face_simple; break;
        }
        hits.push_back(x);
    }
    return handOutVec(hits, n_intersections, intersections);
    GM_GUARD_END
}

}  // extern "C"

namespace {

// The plane of a face, when its surface is one.
bool planeOf(const TopoDS_Face& f, gp_Pln& out) {
    TopLoc_Location loc;
    Handle(Geom_Surface) s = BRep_Tool::Surface(f, loc);
    while (!s.IsNull() && s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
    Handle(Geom_Plane) p = Handle(Geom_Plane)::DownCast(s);
    if (p.IsNull()) return false;
    out = p->Pln().Transformed(loc.Transformation());
    return true;
}

// Two plane faces that meet only along one straight edge of the first,
// well inside the second, meet along that edge: the first face lies on one
// side of the second's plane with exactly that edge on it, and the second
// is one loop of straight edges with both ends of the edge on the inner
// side of each (the points on the inner side of every edge of a loop form
// a convex part of its face). Anything else is left to the section.
// Answers whether the case was decided; *edge is the meeting edge.
bool meetAlongOneEdge(const TopoDS_Face& f1, const TopoDS_Face& f2, double tol, TopoDS_Edge* edge) {
    gp_Pln p1, p2;
    if (!planeOf(f1, p1) || !planeOf(f2, p2)) return false;
    if (p1.Axis().Direction().IsParallel(p2.Axis().Direction(), 1e-6)) return false;
    bool below = false, above = false;
    for (TopExp_Explorer x(f1, TopAbs_VERTEX); x.More(); x.Next()) {
        const gp_Pnt q = BRep_Tool::Pnt(TopoDS::Vertex(x.Current()));
        const double d = gp_Vec(p2.Location(), q).Dot(gp_Vec(p2.Axis().Direction()));
        if (d < -tol) below = true;
        if (d > tol) above = true;
    }
    if (below == above) return false;  // across the plane, or flat on it
    int found = 0;
    for (TopExp_Explorer x(f1, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (!isStraightEdge(e)) return false;  // a curved edge may bulge beyond its ends
        TopoDS_Vertex a, b;
        TopExp::Vertices(e, a, b);
        if (a.IsNull() || b.IsNull()) return false;
        if (p2.Distance(BRep_Tool::Pnt(a)) > tol || p2.Distance(BRep_Tool::Pnt(b)) > tol) continue;
        if (found++ && !e.IsSame(*edge)) return false;
        *edge = e;
    }
    if (found == 0) return false;
    // one loop of straight edges around the edge's ends
    TopExp_Explorer wires(f2, TopAbs_WIRE);
    if (!wires.More()) return false;
    const TopoDS_Wire loop = TopoDS::Wire(wires.Current());
    wires.Next();
    if (wires.More()) return false;
    TopoDS_Vertex a, b;
    TopExp::Vertices(*edge, a, b);
    const gp_Pnt ends[2] = {BRep_Tool::Pnt(a), BRep_Tool::Pnt(b)};
    const gp_Vec n(p2.Axis().Direction());
    int sign = 0, sides = 0;
    for (BRepTools_WireExplorer w(loop, f2); w.More(); w.Next()) {
        const TopoDS_Edge& e = w.Current();
        if (!isStraightEdge(e)) return false;
        TopoDS_Vertex from, to;
        TopExp::Vertices(e, from, to, Standard_True);
        if (from.IsNull() || to.IsNull()) return false;
        const gp_Pnt s = BRep_Tool::Pnt(from), t = BRep_Tool::Pnt(to);
        const gp_Vec along(s, t);
        if (along.Magnitude() <= tol) return false;
        for (const gp_Pnt& q : ends) {
            const double side = along.Crossed(gp_Vec(s, q)).Dot(n) / along.Magnitude();
            const int sg = side > tol ? 1 : side < -tol ? -1 : 0;
            if (sg == 0 || (sign != 0 && sg != sign)) return false;
            sign = sg;
        }
        ++sides;
    }
    int edgesOfLoop = 0;
    for (TopExp_Explorer x(loop, TopAbs_EDGE); x.More(); x.Next()) ++edgesOfLoop;
    return sides >= 3 && sides == edgesOfLoop;  // the walk went round the whole loop
}

}  // namespace

extern "C" {

int GM_FACE_intersect_face(int face_1, int face_2, const GM_FACE_intersect_face_o_t* options, int* n_curves,
                           int** curves, GM_interval_t** bounds) {
    GM_GUARD_BEGIN
    (void)options;
    if (!n_curves || !curves) return GM_ERR_bad_argument;
    *n_curves = 0;
    *curves = nullptr;
    if (bounds) *bounds = nullptr;
    TopoDS_Face f1, f2;
    if (int err = faceArg(face_1, f1)) return err;
    if (int err = faceArg(face_2, f2)) return err;
    const double tol = std::max(onTolerance(face_1), onTolerance(face_2));
    // Two plane faces meeting along one edge of the first: that edge is the
    // section, as the general section would find it.
    TopoDS_Shape section;
    TopoDS_Edge along;
    if (meetAlongOneEdge(f1, f2, tol, &along)) {
        section = along;
    } else {
        BRepAlgoAPI_Section sec(f1, f2, false);
        sec.Approximation(true);
        sec.SetNonDestructive(true);  // the faces' shapes are shared with their bodies and marks
        sec.Build();
        if (!sec.IsDone()) return GM_ERR_general;
        section = sec.Shape();
    }
    std::vector<int> tags;
    std::vector<GM_interval_t> ivs;
    for (TopExp_Explorer x(section, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        double f, l;
        if (BRep_Tool::Curve(e, f, l).IsNull()) continue;
        Handle(Geom_Curve) c = edgeCurve(e);
        if (!along.IsNull()) c = Handle(Geom_Curve)::DownCast(c->Copy());  // the face's edge keeps its own
        int owned = 0;
        GM_interval_t ownedRange{};
        if (edgeOfFaceAlong(face_2, f2, c, f, l, tol, &owned, &ownedRange)) {
            tags.push_back(owned);
            ivs.push_back(ownedRange);
            continue;
        }
        int t = newCurve(c);
        if (!t) return GM_ERR_general;
        tags.push_back(t);
        ivs.push_back(GM_interval_t{{f, l}});
    }
    if (int err = handOutVec(tags, n_curves, curves)) return err;
    if (bounds)
        if (int err = handOut(ivs, bounds)) return err;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_EDGE_find_interval(int edge, GM_interval_t* interval) {
    GM_GUARD_BEGIN
    if (!interval) return GM_ERR_bad_argument;
    TopoDS_Edge e;
    if (int err = edgeArg(edge, e)) return err;
    double f, l;
    BRep_Tool::Range(e, f, l);
    *interval = GM_interval_t{{f, l}};
    return GM_ERR_OK;
    GM_GUARD_END
}

namespace {
// Samples of a general curve before its best one is refined, and the
// refinement's steps (golden section over the samples on both sides).
constexpr int kExtremeSamples = 128;
constexpr int kExtremeRefineSteps = 100;
// Two points whose heights along the direction differ by no more than this
// share of the edge's size are equally far.
constexpr double kExtremeTieShare = 1e-12;

// The parameters of the curve's points where its height along d may be
// highest inside [f, l]: the ends, and for a circle or an ellipse the angle
// of its top (moved into the range by whole turns).
void extremeCandidates(const GeomAdaptor_Curve& c, const gp_Vec& d, double f, double l, std::vector<double>& ts) {
    ts = {f, l};
    auto top = [&](double a) {
        const double turn = 2.0 * std::acos(-1.0);
        double t = f + std::fmod(std::fmod(a - f, turn) + turn, turn);
        if (t <= l) ts.push_back(t);
    };
    switch (c.GetType()) {
    case GeomAbs_Line: break;
    case GeomAbs_Circle: {
        const gp_Ax2 ax = c.Circle().Position();
        top(std::atan2(d.Dot(gp_Vec(ax.YDirection())), d.Dot(gp_Vec(ax.XDirection()))));
        break;
    }
    case GeomAbs_Ellipse: {
        const gp_Elips e = c.Ellipse();
        const gp_Ax2 ax = e.Position();
        top(std::atan2(e.MinorRadius() * d.Dot(gp_Vec(ax.YDirection())),
                       e.MajorRadius() * d.Dot(gp_Vec(ax.XDirection()))));
        break;
    }
    default: {
        auto h = [&](double t) { return gp_Vec(c.Value(t).XYZ()).Dot(d); };
        int best = 0;
        double bestH = h(f);
        for (int i = 1; i <= kExtremeSamples; ++i) {
            const double hi = h(f + (l - f) * i / kExtremeSamples);
            if (hi > bestH) best = i, bestH = hi;
        }
        double a = f + (l - f) * std::max(best - 1, 0) / kExtremeSamples;
        double b = f + (l - f) * std::min(best + 1, kExtremeSamples) / kExtremeSamples;
        const double g = (std::sqrt(5.0) - 1.0) / 2.0;
        for (int k = 0; k < kExtremeRefineSteps && b - a > 0.0; ++k) {
            const double x1 = b - g * (b - a), x2 = a + g * (b - a);
            if (h(x1) >= h(x2)) b = x2;
            else a = x1;
        }
        ts.push_back(0.5 * (a + b));
        break;
    }
    }
}
}  // namespace

int GM_EDGE_find_extreme(int edge, GM_vector_t direction, GM_vector_t* position) {
    GM_GUARD_BEGIN
    if (!position || !num::finite(direction)) return GM_ERR_bad_argument;
    gp_Dir dir;
    if (!toDir(direction, dir)) return GM_ERR_bad_argument;
    TopoDS_Edge e;
    if (int err = edgeArg(edge, e)) return err;
    Handle(Geom_Curve) c = edgeCurve(e);
    if (c.IsNull()) return GM_ERR_wrong_class;
    double f, l;
    BRep_Tool::Range(e, f, l);
    if (!std::isfinite(f) || !std::isfinite(l) || f > l) return GM_ERR_general;
    const gp_Vec d(dir);
    GeomAdaptor_Curve own(c, f, l);
    std::vector<double> ts;
    extremeCandidates(own, d, f, l, ts);
    // The edge's own sense: candidates met first come first.
    const bool rev = (e.Orientation() == TopAbs_REVERSED) != edgeReversed(edge);
    std::sort(ts.begin(), ts.end());
    if (rev) std::reverse(ts.begin(), ts.end());
    const double size = own.Value(f).Distance(own.Value(l)) + own.Value(0.5 * (f + l)).Distance(own.Value(f));
    const double tie = std::max(kExtremeTieShare * size, 1e-15);
    gp_Pnt best = own.Value(ts.front());
    double bestH = gp_Vec(best.XYZ()).Dot(d);
    for (const double t : ts) {
        const gp_Pnt p = own.Value(t);
        const double h = gp_Vec(p.XYZ()).Dot(d);
        if (h > bestH + tie) best = p, bestH = h;
    }
    *position = toGM(best);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_EDGE_find_end_tangents(int edge, GM_vector_t* start, GM_vector_t* start_tangent, GM_vector_t* end,
                              GM_vector_t* end_tangent) {
    GM_GUARD_BEGIN
    TopoDS_Edge e;
    if (int err = edgeArg(edge, e)) return err;
    Handle(Geom_Curve) c = edgeCurve(e);
    if (c.IsNull()) return GM_ERR_wrong_class;
    double f, l;
    BRep_Tool::Range(e, f, l);
    // The edge's own direction: its OCCT orientation, turned by GM_EDGE_reverse.
    bool rev = (e.Orientation() == TopAbs_REVERSED) != edgeReversed(edge);
    double ts = rev ? l : f, te = rev ? f : l, sign = rev ? -1.0 : 1.0;
    // Taken over the edge's own range: at an end that is a knot of a curve
    // shared with a neighbouring edge, the derivative is this edge's side
    // of the knot.
    GeomAdaptor_Curve own(c, f, l);
    auto tangent = [&](double t) {
        gp_Pnt p;
        gp_Vec d1, d2;
        own.D2(t, p, d1, d2);
        gp_Vec d = d1.Magnitude() > gp::Resolution() ? d1 : d2;
        if (d.Magnitude() <= gp::Resolution()) return GM_vector_t{{0, 0, 0}};
        return toGM(d.Normalized() * sign);
    };
    if (start) *start = toGM(c->Value(ts));
    if (end) *end = toGM(c->Value(te));
    if (start_tangent) *start_tangent = tangent(ts);
    if (end_tangent) *end_tangent = tangent(te);
    return GM_ERR_OK;
    GM_GUARD_END
}

namespace {
// Sample counts beyond this are refused (a caller's bad number, not a hang).
constexpr int kMaxDeviationSamples = 100000;
}  // namespace

int GM_EDGE_find_deviation(int edge_1, int edge_2, int n_samples, double* deviations) {
    GM_GUARD_BEGIN
    if (!deviations || n_samples < 1 || n_samples > kMaxDeviationSamples) return GM_ERR_bad_argument;
    TopoDS_Edge e1, e2;
    if (int err = edgeArg(edge_1, e1)) return err;
    if (int err = edgeArg(edge_2, e2)) return err;
    Handle(Geom_Curve) c1 = edgeCurve(e1), c2 = edgeCurve(e2);
    if (c1.IsNull() || c2.IsNull()) return GM_ERR_wrong_class;
    double f1, l1, f2, l2;
    BRep_Tool::Range(e1, f1, l1);
    BRep_Tool::Range(e2, f2, l2);
    const gp_Pnt end2a = c2->Value(f2), end2b = c2->Value(l2);
    int status = GM_ERR_OK;
    for (int k = 0; k < n_samples; ++k) {
        const gp_Pnt p = c1->Value(f1 + (l1 - f1) * (k + 0.5) / n_samples);
        GeomAPI_ProjectPointOnCurve proj(p, c2, f2, l2);
        if (proj.NbPoints() > 0) {
            // The foot may also be an end: take the nearer of foot and ends.
            deviations[k] = std::min({proj.LowerDistance(), p.Distance(end2a), p.Distance(end2b)});
        } else {
            deviations[k] = std::min(p.Distance(end2a), p.Distance(end2b));
            status = GM_ERR_deviation_outside;
        }
    }
    return status;
    GM_GUARD_END
}

int GM_EDGE_is_planar(int edge, GM_logical_t* is_planar, GM_vector_t* normal) {
    GM_GUARD_BEGIN
    if (!is_planar) return GM_ERR_bad_argument;
    TopoDS_Edge e;
    if (int err = edgeArg(edge, e)) return err;
    *is_planar = 0;
    Handle(Geom_Curve) c = edgeCurve(e);
    if (c.IsNull()) return GM_ERR_wrong_class;
    if (auto line = Handle(Geom_Line)::DownCast(c)) {
        // A straight edge lies in every plane through it.
        *is_planar = 1;
        if (normal) {
            gp_Dir d = line->Position().Direction();
            gp_Dir n = std::fabs(d.Z()) < 0.9 ? d.Crossed(gp::DZ()) : d.Crossed(gp::DX());
            *normal = toGM(n.XYZ());
        }
        return GM_ERR_OK;
    }
    BRepLib_FindSurface fs(e, std::max(onTolerance(edge), GM_LINEAR_TOLERANCE), true);
    if (!fs.Found()) return GM_ERR_OK;
    Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(fs.Surface());
    if (pl.IsNull()) return GM_ERR_OK;
    *is_planar = 1;
    if (normal) {
        gp_Dir n = pl->Position().Direction();
        if (!fs.Location().IsIdentity()) n.Transform(fs.Location().Transformation());
        *normal = toGM(n.XYZ());
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
