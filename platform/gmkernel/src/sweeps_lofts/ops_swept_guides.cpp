// The sweep of profiles along a path steered by two or more guides.
//
// OCCT's pipe follows one auxiliary spine, so several guides are built as a
// loft through stations instead:
//  1. Stations are sampled along every path edge (every path vertex is one).
//     Each stands in the plane that the profile's plane becomes when carried
//     along the path by a rotation-minimising frame (the path's normal plane
//     for a profile across the path; under alignment 21561 the profile's own
//     plane, moved without turning). At a path vertex where the tangent
//     jumps, the plane is the mitre plane (normal along the bisector). The
//     guides turn the section about the path, so a fixed direction or the
//     alignment's own trihedron matter only through that plane.
//  2. Each guide meets the station's plane in one point (the one nearest to
//     where it met the station before). The profile is placed by the map of
//     its plane that takes its path vertex to the path's point and its guide
//     vertices to the guides' points: with two guides the unique affine map,
//     with more the least-squares affine one (the path's point held), whose
//     misses at the guides are spread over the section by inverse-distance
//     weights so that every guide vertex still lands on its guide. A
//     profile point off its plane keeps its height along the station's
//     normal. Between two profiles the two placed sections are blended by arc
//     length (equal edge counts).
//  3. Spans are halved on a path edge while the sections at every other
//     station, predicted by the cubic through the four nearest stations
//     between them, miss their placed points by more than 16 times the
//     record's tolerance (at least 1e-6): the loft's cubics run through all
//     the stations, at half that spacing, where the error is a sixteenth.
//     A path edge starts with 8 spans, or one per 2.5 degrees its tangent
//     turns, and takes at most 128.
//  4. Each path edge becomes one constrained loft (GM_BODY_make_lofted_body)
//     through its stations with the guides as loft guides (each cut to its
//     piece between the edge's first and last station when that piece lies
//     on one guide edge; the path's edge too when the path runs through a
//     profile vertex), so the result runs along them; the pieces and the
//     end caps are sewn into one shell, a solid for closed profiles (an open
//     sheet without caps when the options' open_ends is set). The
//     faces and lateral edges are tracked to the profile edges and vertices
//     they were swept from, as the pipe's are.
//
// What is refused, and how:
//
// | case                                                        | status                       |
// |-------------------------------------------------------------|------------------------------|
// | a guide misses a station's plane; the guide vertices are    | GM_SWEEP2_bad_guide 21584    |
// | collinear with the path vertex; the placed section collapses|                              |
// | (the guides' points collinear with the path's); a guide on  |                              |
// | different walk positions of the profiles; the loft cannot   |                              |
// | read a guide; a guide off the result's lateral edges        |                              |
// | the path folds back on itself at a vertex                   | GM_SWEEP2_bad_path 21583     |
// | a profile edge without a curve                              | GM_SWEEP2_bad_profile 21582  |
// | neighbouring profiles of unequal edge counts                | GM_SWEEP2_match_counts 21588 |
// | closed profiles whose sections do not close into a solid    | GM_SWEEP2_not_closed 21589   |
// | the loft of a path edge fails                               | GM_SWEEP2_build_failed 21590 |
// | BRepCheck_Analyzer rejects the result                       | GM_SWEEP2_self_intersect 21588 |
// (The faces of a guided result are not put to the self-interference test
// the other sweeps ask: on its lofted surfaces the test takes seconds.)
#include "swept_guides.h"

#include "gmkernel/gm_sweep.h"

#include "gmkernel/gm.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_IntCS.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Plane.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace gmk::ops::loftp {
namespace {

// Spans per path edge, counted between every other station: at least this
// many, at most half that many, and each turning the tangent by no more
// than 5 degrees to begin with.
constexpr int kMinSpans = 4;
constexpr int kMaxSpans = 128;
constexpr double kSpanTurn = M_PI / 36;
// A tangent jump (radians) at a path vertex that makes it a corner.
constexpr double kCornerTurn = 1e-9;
// How close a guide's point must sit on a section vertex for the loft.
constexpr double kOnVertex = 1e-7;
// Loft record values of a plain constrained loft.
constexpr int kLoftRecordVersion = 15;
constexpr int kGuideMethod = 21520;
constexpr int kSurfaceKind = 21831;

struct Failure {
    int status = GM_SWEEP2_ok;
    std::vector<int> faults;
};

// A path edge along the walk.
struct PathEdge {
    TopoDS_Edge edge;
    double first = 0, last = 0, length = 0, s0 = 0;
    bool reversed = false;
    // the point and unit tangent (along the walk) at fraction f of the edge
    void at(double f, gp_Pnt& p, gp_Vec& t) const {
        BRepAdaptor_Curve c(edge);
        const double u = reversed ? last - (last - first) * f : first + (last - first) * f;
        c.D1(u, p, t);
        if (reversed) t.Reverse();
        if (t.Magnitude() > 1e-300) t.Normalize();
    }
    double lengthTo(double f) const {
        if (f <= 0) return 0;
        if (f >= 1) return length;
        BRepAdaptor_Curve c(edge);
        const double u = reversed ? last - (last - first) * f : first + (last - first) * f;
        return reversed ? GCPnts_AbscissaPoint::Length(c, u, last) : GCPnts_AbscissaPoint::Length(c, first, u);
    }
};

// One profile as the placing needs it: its plane frame at its path vertex,
// its guide vertices in that frame, and its edges as B-curves over [0, 1].
struct Frame {
    gp_Pnt origin;
    gp_Vec normal, e1, e2;
    std::vector<gp_XY> x;                    // the guide vertices in the plane
    std::vector<double> h;                   // and their heights above it
    double inv11 = 0, inv12 = 0, inv22 = 0;  // the inverse of sum x x^T
    double s = 0;                            // arc length of the path vertex
    std::vector<Handle(Geom_BSplineCurve)> curves;
};

// The map of a profile's plane into a station.
struct Placement {
    gp_Pnt p;
    gp_Vec n, b1, b2;
    std::vector<gp_XY> nodes;  // guide vertices whose images miss their guide points
    std::vector<gp_Vec> misses;
    gp_Pnt operator()(const Frame& f, const gp_Pnt& q) const {
        const gp_Vec d(f.origin, q);
        const gp_XY x(d.Dot(f.e1), d.Dot(f.e2));
        gp_XYZ out = p.XYZ() + b1.XYZ() * x.X() + b2.XYZ() * x.Y() + n.XYZ() * d.Dot(f.normal);
        if (!nodes.empty()) {
            // inverse-distance weights over the guide vertices and the path
            // vertex (which holds): exact at every node
            gp_XYZ sum(0, 0, 0);
            double weights = 1.0 / std::max(x.SquareModulus(), 1e-300);
            for (size_t j = 0; j < nodes.size(); ++j) {
                const double d2 = (x - nodes[j]).SquareModulus();
                if (d2 < 1e-24) return gp_Pnt(out + misses[j].XYZ());
                sum += misses[j].XYZ() / d2;
                weights += 1.0 / d2;
            }
            if (x.SquareModulus() < 1e-24) return gp_Pnt(out);
            out += sum / weights;
        }
        return gp_Pnt(out);
    }
};

// A point of a guide: the edge of the guide and its parameter there.
struct OnEdge {
    TopoDS_Edge edge;
    double w = 0;
};

// A station: where a section stands on the path.
struct Station {
    size_t edge = 0;
    double f = 0;  // fraction along the edge
    gp_Pnt p;
    gp_Vec t, r, normal;  // tangent, frame reference, the plane's normal
    double s = 0;
    std::vector<gp_Pnt> onGuides;
    std::vector<OnEdge> guideAt;  // the guide edge and its parameter there
    std::vector<Handle(Geom_BSplineCurve)> section;
};

gp_Pnt pointOf(int vertexTag) {
    TopoDS_Shape v;
    if (shapeOf(vertexTag, v) || v.ShapeType() != TopAbs_VERTEX) return gp_Pnt(0, 0, 0);
    return BRep_Tool::Pnt(TopoDS::Vertex(v));
}

// Where the guide meets the plane: of its points on it, the one nearest to
// `near`. False when it misses the plane.
bool meet(const TopoDS_Wire& guide, const gp_Pnt& p, const gp_Vec& n, const gp_Pnt& near, gp_Pnt& out, OnEdge& on) {
    Handle(Geom_Plane) plane = new Geom_Plane(p, gp_Dir(n));
    const gp_Pln pln = plane->Pln();
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](const gp_Pnt& q, const TopoDS_Edge& e, double w) {
        const double d = q.Distance(near);
        if (d < best) {
            best = d;
            out = q;
            on = OnEdge{e, w};
        }
    };
    for (TopExp_Explorer x(guide, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        // an end on the plane counts (the intersection may round past it)
        for (const TopoDS_Vertex& v : {TopExp::FirstVertex(e), TopExp::LastVertex(e)}) {
            if (v.IsNull()) continue;
            const gp_Pnt q = BRep_Tool::Pnt(v);
            if (pln.Distance(q) < kOnVertex * 1e-2) consider(q, e, BRep_Tool::Parameter(v, e));
        }
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        try {
            GeomAPI_IntCS cs(c, plane);
            if (!cs.IsDone()) continue;
            const double slack = 1e-9 * std::max(1.0, std::fabs(l - f));
            for (int i = 1; i <= cs.NbPoints(); ++i) {
                double u = 0, v = 0, w = 0;
                cs.Parameters(i, u, v, w);
                if (w >= f - slack && w <= l + slack) consider(cs.Point(i), e, w);
            }
        } catch (const Standard_Failure&) {
        }
    }
    return std::isfinite(best);
}

// The edge of the guide through the point and the point's parameter there.
bool onGuide(const TopoDS_Wire& guide, const gp_Pnt& q, OnEdge& on) {
    double best = kOnVertex;
    bool found = false;
    for (TopExp_Explorer x(guide, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        GeomAPI_ProjectPointOnCurve pr(q, c, f, l);
        for (int i = 1; i <= pr.NbPoints(); ++i)
            if (pr.Distance(i) <= best) {
                best = pr.Distance(i);
                on = OnEdge{e, pr.Parameter(i)};
                found = true;
            }
    }
    return found;
}

// The piece of a guide between the stations, when it lies on one edge of
// the guide: that edge's curve between the stations' parameters (round a
// periodic curve the way the stations go). Null otherwise.
TopoDS_Wire guidePiece(const std::vector<const OnEdge*>& at) {
    if (at.size() < 2) return TopoDS_Wire();
    for (const OnEdge* o : at)
        if (o->edge.IsNull() || !o->edge.IsSame(at[0]->edge)) return TopoDS_Wire();
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(at[0]->edge, f, l);
    if (c.IsNull()) return TopoDS_Wire();
    std::vector<double> w{at[0]->w};
    for (size_t k = 1; k < at.size(); ++k) {
        double x = at[k]->w;
        if (c->IsPeriodic()) x += c->Period() * std::round((w.back() - x) / c->Period());
        w.push_back(x);
    }
    // the edge's own end, where rounding put it at the other end of a closed edge
    if (!c->IsPeriodic() && BRep_Tool::IsClosed(at[0]->edge) && w.size() > 2) {
        if (std::fabs(w.back() - f) < 1e-9 && w[w.size() - 2] > (f + l) / 2) w.back() = l;
        if (std::fabs(w.back() - l) < 1e-9 && w[w.size() - 2] < (f + l) / 2) w.back() = f;
    }
    const double lo = std::min(w.front(), w.back()), hi = std::max(w.front(), w.back());
    for (size_t k = 1; k < w.size(); ++k)
        if ((w[k] - w[k - 1]) * (w.back() - w.front()) < 0) return TopoDS_Wire();
    if (!(hi - lo > Precision::PConfusion())) return TopoDS_Wire();
    try {
        BRepBuilderAPI_MakeEdge me(new Geom_TrimmedCurve(c, lo, hi));
        if (!me.IsDone()) return TopoDS_Wire();
        return BRepBuilderAPI_MakeWire(me.Edge()).Wire();
    } catch (const Standard_Failure&) {
        return TopoDS_Wire();
    }
}

// Whether the guide runs along the shape's edges (samples along each of its
// edges within gap): a guide runs through profile vertices, so the lateral
// edges made from them run along it.
bool alongEdges(const TopoDS_Wire& wire, const TopoDS_Shape& shape, double gap) {
    std::vector<TopoDS_Shape> edges;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) edges.push_back(e.Current());
    const TopoDS_Shape all = compoundOf(edges);
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
        BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
        for (int k = 0; k <= 8; ++k) {
            const double t = c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 8;
            BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(c.Value(t)).Vertex(), all);
            if (!d.IsDone() || d.Value() > gap) return false;
        }
    }
    return true;
}

// The double reflection step of a rotation-minimising frame: the reference
// normal r at (p0, t0) carried to (p1, t1).
gp_Vec carry(const gp_Pnt& p0, const gp_Vec& t0, const gp_Vec& r, const gp_Pnt& p1, const gp_Vec& t1) {
    const gp_Vec v1(p0, p1);
    const double c1 = v1.SquareMagnitude();
    if (c1 < 1e-300) return r;
    const gp_Vec rl = r - v1 * (2 / c1 * v1.Dot(r));
    const gp_Vec tl = t0 - v1 * (2 / c1 * v1.Dot(t0));
    const gp_Vec v2 = t1 - tl;
    const double c2 = v2.SquareMagnitude();
    gp_Vec out = c2 < 1e-300 ? rl : rl - v2 * (2 / c2 * v2.Dot(rl));
    out -= t1 * out.Dot(t1);
    return out.Magnitude() > 1e-300 ? out.Normalized() : r;
}

class GuidedSweep {
public:
    GuidedSweep(const std::vector<Profile>& ps, const TopoDS_Wire& path, int pathBody, const GM_tag_t* pathVertices,
                const std::vector<SweepGuide>& guides, const GM_BODY_sweep_o6_t& o)
        : ps_(ps),
          path_(path),
          pathBody_(pathBody),
          pathVertices_(pathVertices),
          guides_(guides),
          o_(o),
          tol_(std::max(o.tolerance, 1e-6)) {}
    ~GuidedSweep() {
        if (!temps_.empty()) GM_ENTITY_delete((int)temps_.size(), temps_.data());
    }

    int run(GM_BODY_make_swept_body_2_r_t* r, std::vector<int>& faults, int* err);

private:
    Failure readPath();
    Failure readFrames();
    Failure placeAll(const std::vector<int>& spans, std::vector<Station>& out);
    Failure place(Station& st, const Station* before);
    Failure placement(size_t i, const Station& st, Placement& pl) const;
    bool sectionAt(Station& st, Failure& why) const;
    int stationBody(const Station& st, std::vector<int>& edgeTags, std::vector<int>& vertexTags, int* err);
    Failure loftEdge(const std::vector<Station*>& stations, int* err);

    std::vector<int> guideBodies() const {
        std::vector<int> out;
        for (const SweepGuide& g : guides_) out.push_back(g.body);
        return out;
    }

    const std::vector<Profile>& ps_;
    const TopoDS_Wire& path_;
    const int pathBody_;
    const GM_tag_t* pathVertices_;
    const std::vector<SweepGuide>& guides_;
    const GM_BODY_sweep_o6_t& o_;
    const double tol_;

    std::vector<PathEdge> edges_;
    bool closedPath_ = false;
    double length_ = 0;
    std::vector<Frame> frames_;
    // the pairs of neighbouring profiles' curves on common knots
    std::vector<std::vector<std::pair<Handle(Geom_BSplineCurve), Handle(Geom_BSplineCurve)>>> pairs_;
    // the plane normal of the first profile in the frame at its station
    double na_ = 1, nb_ = 0, nc_ = 0;
    bool pathOnVertex_ = false;

    std::vector<int> temps_;
    // what the pieces are: lateral surfaces by column, lateral edges
    std::map<const Geom_Surface*, size_t> columnOf_;
    struct LateralEdge {
        gp_Pnt a, b, mid;
        size_t k;
    };
    std::vector<LateralEdge> lateralEdges_;
    std::vector<TopoDS_Shape> pieces_;
};

Failure GuidedSweep::readPath() {
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    walk(path_, edges, starts);
    closedPath_ = BRep_Tool::IsClosed(path_) == Standard_True;
    for (const TopoDS_Edge& e : edges) {
        PathEdge pe;
        pe.edge = e;
        BRep_Tool::Range(e, pe.first, pe.last);
        pe.reversed = e.Orientation() == TopAbs_REVERSED;
        pe.length = GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(e));
        pe.s0 = length_;
        length_ += pe.length;
        if (!(pe.length > Precision::Confusion())) return Failure{GM_SWEEP2_bad_path, {pathBody_}};
        edges_.push_back(pe);
    }
    if (edges_.empty()) return Failure{GM_SWEEP2_bad_path, {pathBody_}};
    // a path that folds back at a vertex has no section plane there
    for (size_t e = 0; e + (closedPath_ ? 0 : 1) < edges_.size(); ++e) {
        gp_Pnt p;
        gp_Vec tin, tout;
        edges_[e].at(1, p, tin);
        edges_[(e + 1) % edges_.size()].at(0, p, tout);
        if ((tin + tout).Magnitude() < 1e-6) return Failure{GM_SWEEP2_bad_path, {pathBody_}};
    }
    // each profile's path vertex: its arc length
    for (size_t i = 0; i < ps_.size(); ++i) {
        TopoDS_Shape v;
        if (shapeOf(pathVertices_[i], v)) return Failure{GM_SWEEP2_bad_path, {pathVertices_[i]}};
        double s = -1;
        for (size_t k = 0; k < starts.size() && s < 0; ++k)
            if (starts[k].IsSame(v)) s = edges_[k].s0;
        if (s < 0 && !closedPath_ && TopExp::LastVertex(edges.back(), Standard_True).IsSame(v)) s = length_;
        if (s < 0) return Failure{GM_SWEEP2_bad_path, {pathVertices_[i]}};
        frames_.emplace_back();
        frames_.back().s = s;
    }
    return Failure{};
}

Failure GuidedSweep::readFrames() {
    const size_t ng = guides_.size();
    for (size_t i = 0; i < ps_.size(); ++i) {
        const Profile& p = ps_[i];
        Frame& f = frames_[i];
        f.origin = pointOf(pathVertices_[i]);
        // the profile's plane: the loop's own, or an open profile's closed
        // through its path vertex
        gp_Vec n = loopNormal(p);
        if (!p.closed) {
            std::vector<gp_Pnt> pts = samples(p);
            pts.push_back(f.origin);
            n = gp_Vec(0, 0, 0);
            for (size_t k = 0; k < pts.size(); ++k)
                n += gp_Vec(pts[k].XYZ()).Crossed(gp_Vec(pts[(k + 1) % pts.size()].XYZ()));
        }
        if (n.Magnitude() < 1e-12) return Failure{GM_SWEEP2_bad_guide, guideBodies()};
        f.normal = n.Normalized();
        const gp_Vec trial = std::fabs(f.normal.Z()) < 0.9 ? gp_Vec(0, 0, 1) : gp_Vec(1, 0, 0);
        f.e1 = trial.Crossed(f.normal).Normalized();
        f.e2 = f.normal.Crossed(f.e1);
        double sxx = 0, sxy = 0, syy = 0, scale = 0;
        for (size_t j = 0; j < ng; ++j) {
            const gp_Vec d(f.origin, pointOf(guides_[j].at[i]));
            const gp_XY x(d.Dot(f.e1), d.Dot(f.e2));
            f.x.push_back(x);
            f.h.push_back(d.Dot(f.normal));
            sxx += x.X() * x.X();
            sxy += x.X() * x.Y();
            syy += x.Y() * x.Y();
            scale += x.SquareModulus();
        }
        // guide vertices in line with the path vertex fix no map of the plane
        const double det = sxx * syy - sxy * sxy;
        if (!(scale > 0) || det < 1e-10 * scale * scale) return Failure{GM_SWEEP2_bad_guide, guideBodies()};
        f.inv11 = syy / det;
        f.inv12 = -sxy / det;
        f.inv22 = sxx / det;
        for (const TopoDS_Edge& e : p.edges) {
            Handle(Geom_BSplineCurve) c = bcurveOf(e);
            if (c.IsNull()) return Failure{GM_SWEEP2_bad_profile, {p.body}};
            f.curves.push_back(c);
        }
        // each guide runs through one walk position of every profile
        if (i > 0)
            for (size_t j = 0; j < ng; ++j) {
                TopoDS_Shape a, b;
                shapeOf(guides_[j].at[0], a);
                shapeOf(guides_[j].at[i], b);
                if (indexOf(ps_[0], a) != indexOf(p, b)) return Failure{GM_SWEEP2_bad_guide, {guides_[j].body}};
            }
    }
    // neighbouring profiles are blended edge by edge
    const size_t spansBetween = closedPath_ ? ps_.size() : ps_.size() - 1;
    for (size_t i = 0; i < spansBetween && ps_.size() > 1; ++i) {
        const Frame& a = frames_[i];
        const Frame& b = frames_[(i + 1) % ps_.size()];
        if (a.curves.size() != b.curves.size() || ps_[i].closed != ps_[(i + 1) % ps_.size()].closed)
            return Failure{GM_SWEEP2_match_counts, {ps_[(i + 1) % ps_.size()].body}};
        pairs_.emplace_back();
        for (size_t k = 0; k < a.curves.size(); ++k) {
            Handle(Geom_BSplineCurve) ca = Handle(Geom_BSplineCurve)::DownCast(a.curves[k]->Copy());
            Handle(Geom_BSplineCurve) cb = Handle(Geom_BSplineCurve)::DownCast(b.curves[k]->Copy());
            makeCompatible(ca, cb);
            pairs_.back().emplace_back(ca, cb);
        }
    }
    const Profile& p0 = ps_[0];
    // the path holds the sections exactly when it runs through a profile vertex
    for (const TopoDS_Vertex& v : p0.vertices)
        if (BRep_Tool::Pnt(v).Distance(frames_[0].origin) < kOnVertex) pathOnVertex_ = true;
    if (!p0.closed &&
        BRep_Tool::Pnt(TopExp::LastVertex(p0.edges.back(), Standard_True)).Distance(frames_[0].origin) < kOnVertex)
        pathOnVertex_ = true;
    return Failure{};
}

// The map of profile i's plane into the station (its guides' points known).
Failure GuidedSweep::placement(size_t i, const Station& st, Placement& pl) const {
    const Frame& f = frames_[i];
    pl.p = st.p;
    pl.n = st.normal;
    gp_Vec sx(0, 0, 0), sy(0, 0, 0);
    std::vector<gp_Vec> y;
    for (size_t j = 0; j < guides_.size(); ++j) {
        y.push_back(gp_Vec(st.p, st.onGuides[j]) - st.normal * f.h[j]);
        sx += y.back() * f.x[j].X();
        sy += y.back() * f.x[j].Y();
    }
    pl.b1 = sx * f.inv11 + sy * f.inv12;
    pl.b2 = sx * f.inv12 + sy * f.inv22;
    // the section collapses when the guides' points line up with the path's
    const double size = pl.b1.SquareMagnitude() + pl.b2.SquareMagnitude();
    if (!(size > 0) || pl.b1.Crossed(pl.b2).Magnitude() < 1e-9 * size)
        return Failure{GM_SWEEP2_bad_guide, guideBodies()};
    const double gap = 1e-3 * kOnVertex;
    for (size_t j = 0; j < guides_.size(); ++j) {
        const gp_Vec miss = y[j] - pl.b1 * f.x[j].X() - pl.b2 * f.x[j].Y();
        if (miss.Magnitude() > gap) {
            pl.nodes = f.x;
            pl.misses.clear();
            for (size_t q = 0; q < guides_.size(); ++q)
                pl.misses.push_back(y[q] - pl.b1 * f.x[q].X() - pl.b2 * f.x[q].Y());
            break;
        }
    }
    return Failure{};
}

// The section at a station: the governing profile placed, or the blend of
// its two neighbours by arc length.
bool GuidedSweep::sectionAt(Station& st, Failure& why) const {
    const size_t n = ps_.size();
    size_t a = 0, b = 0;
    double lambda = 0;
    if (n > 1) {
        size_t i = 0;
        while (i + 1 < n && frames_[i + 1].s <= st.s) ++i;
        if (st.s < frames_[0].s) {
            a = b = 0;
        } else if (i + 1 < n) {
            a = i;
            b = i + 1;
            lambda = (st.s - frames_[a].s) / (frames_[b].s - frames_[a].s);
        } else if (closedPath_) {
            a = n - 1;
            b = 0;
            lambda = length_ > frames_[a].s ? (st.s - frames_[a].s) / (length_ - frames_[a].s) : 0.0;
        } else {
            a = b = n - 1;
        }
    }
    Placement pa, pb;
    why = placement(a, st, pa);
    if (why.status != GM_SWEEP2_ok) return false;
    if (b != a && lambda > 0) {
        why = placement(b, st, pb);
        if (why.status != GM_SWEEP2_ok) return false;
    }
    st.section.clear();
    const size_t m = frames_[a].curves.size();
    for (size_t k = 0; k < m; ++k) {
        if (b == a || lambda <= 0) {
            Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(frames_[a].curves[k]->Copy());
            for (int q = 1; q <= c->NbPoles(); ++q) c->SetPole(q, pa(frames_[a], c->Pole(q)));
            st.section.push_back(c);
            continue;
        }
        const auto& pair = pairs_[a][k];
        Handle(Geom_BSplineCurve) c = Handle(Geom_BSplineCurve)::DownCast(pair.first->Copy());
        for (int q = 1; q <= c->NbPoles(); ++q) {
            const double wa = pair.first->Weight(q), wb = pair.second->Weight(q);
            const double w = (1 - lambda) * wa + lambda * wb;
            const gp_XYZ xa = pa(frames_[a], pair.first->Pole(q)).XYZ();
            const gp_XYZ xb = pb(frames_[b], pair.second->Pole(q)).XYZ();
            c->SetPole(q, gp_Pnt((xa * ((1 - lambda) * wa) + xb * (lambda * wb)) / w));
            if (c->IsRational() || std::fabs(w - wa) > 1e-15) c->SetWeight(q, w);
        }
        st.section.push_back(c);
    }
    return true;
}

// The station's plane and where the guides meet it (nearest to where they
// met the station before), then its section.
Failure GuidedSweep::place(Station& st, const Station* before) {
    st.onGuides.assign(guides_.size(), gp_Pnt());
    st.guideAt.assign(guides_.size(), OnEdge{});
    // at a profile's own station the guides meet it at its guide vertices
    for (size_t i = 0; i < ps_.size(); ++i)
        if (std::fabs(frames_[i].s - st.s) < 1e-12 * std::max(1.0, length_) &&
            st.p.Distance(frames_[i].origin) < kOnVertex) {
            for (size_t j = 0; j < guides_.size(); ++j) {
                st.onGuides[j] = pointOf(guides_[j].at[i]);
                onGuide(guides_[j].wire, st.onGuides[j], st.guideAt[j]);
            }
            Failure why;
            if (!sectionAt(st, why)) return why;
            return Failure{};
        }
    for (size_t j = 0; j < guides_.size(); ++j) {
        const gp_Pnt near = before ? before->onGuides[j] : pointOf(guides_[j].at[0]);
        if (!meet(guides_[j].wire, st.p, st.normal, near, st.onGuides[j], st.guideAt[j]))
            return Failure{GM_SWEEP2_bad_guide, {guides_[j].body}};
    }
    Failure why;
    if (!sectionAt(st, why)) return why;
    return Failure{};
}

// Every station at the spans given per path edge, in walk order.
Failure GuidedSweep::placeAll(const std::vector<int>& spans, std::vector<Station>& out) {
    out.clear();
    for (size_t e = 0; e < edges_.size(); ++e)
        for (int q = (e == 0 ? 0 : 1); q <= spans[e]; ++q) {
            Station st;
            st.edge = e;
            st.f = (double)q / spans[e];
            edges_[e].at(st.f, st.p, st.t);
            st.s = edges_[e].s0 + edges_[e].lengthTo(st.f);
            // a path vertex takes the bisector of its two sides
            const bool atEnd = q == spans[e];
            const bool joins = atEnd ? (e + 1 < edges_.size() || closedPath_) : (e == 0 && q == 0 && closedPath_);
            if (joins) {
                gp_Pnt p;
                gp_Vec other;
                if (atEnd)
                    edges_[(e + 1) % edges_.size()].at(0, p, other);
                else
                    edges_.back().at(1, p, other);
                if (st.t.Angle(other) > kCornerTurn) st.t = (st.t + other).Normalized();
            }
            out.push_back(st);
        }
    // the rotation-minimising frame along the stations
    gp_Vec r = std::fabs(out[0].t.Z()) < 0.9 ? gp_Vec(0, 0, 1) : gp_Vec(1, 0, 0);
    r = (r - out[0].t * r.Dot(out[0].t)).Normalized();
    out[0].r = r;
    for (size_t k = 1; k < out.size(); ++k)
        out[k].r = carry(out[k - 1].p, out[k - 1].t, out[k - 1].r, out[k].p, out[k].t);
    // the first profile's plane normal in the frame at its station
    size_t at = 0;
    for (size_t k = 0; k < out.size(); ++k)
        if (std::fabs(out[k].s - frames_[0].s) < std::fabs(out[at].s - frames_[0].s)) at = k;
    const gp_Vec& n0 = frames_[0].normal;
    na_ = n0.Dot(out[at].t);
    nb_ = n0.Dot(out[at].r);
    nc_ = n0.Dot(out[at].t.Crossed(out[at].r));
    for (Station& st : out) {
        if (o_.alignment == 21561)
            st.normal = n0;
        else
            st.normal = (st.t * na_ + st.r * nb_ + st.t.Crossed(st.r) * nc_).Normalized();
    }
    for (size_t k = 0; k < out.size(); ++k) {
        Failure f = place(out[k], k ? &out[k - 1] : nullptr);
        if (f.status != GM_SWEEP2_ok) return f;
    }
    return Failure{};
}

// Sample points of a section: its vertices and edge midpoints.
std::vector<gp_Pnt> samplesOf(const Station& st) {
    std::vector<gp_Pnt> out;
    for (const Handle(Geom_BSplineCurve) & c : st.section) {
        out.push_back(c->Value(c->FirstParameter()));
        out.push_back(c->Value((c->FirstParameter() + c->LastParameter()) / 2));
        out.push_back(c->Value(c->LastParameter()));
    }
    return out;
}

// The point at s of the polynomial through the points at the given
// parameters (Lagrange).
gp_XYZ lagrange(const std::vector<double>& ts, const std::vector<gp_XYZ>& ps, double s) {
    gp_XYZ out(0, 0, 0);
    for (size_t a = 0; a < ts.size(); ++a) {
        double w = 1;
        for (size_t b = 0; b < ts.size(); ++b)
            if (b != a) w *= (s - ts[b]) / (ts[a] - ts[b]);
        out += ps[a] * w;
    }
    return out;
}

int GuidedSweep::stationBody(const Station& st, std::vector<int>& edgeTags, std::vector<int>& vertexTags, int* err) {
    const size_t m = st.section.size();
    const bool closed = ps_[0].closed;
    std::vector<TopoDS_Vertex> vs;
    for (size_t k = 0; k < m; ++k) vs.push_back(BRepBuilderAPI_MakeVertex(st.section[k]->StartPoint()).Vertex());
    if (!closed) vs.push_back(BRepBuilderAPI_MakeVertex(st.section.back()->EndPoint()).Vertex());
    BRepBuilderAPI_MakeWire mw;
    std::vector<TopoDS_Edge> es;
    for (size_t k = 0; k < m; ++k) {
        BRepBuilderAPI_MakeEdge me(st.section[k], vs[k], vs[closed ? (k + 1) % m : k + 1]);
        if (!me.IsDone()) return 0;
        es.push_back(me.Edge());
        mw.Add(me.Edge());
    }
    if (!mw.IsDone()) return 0;
    const int body = newBody(mw.Wire(), partitionOf(pathBody_));
    if (body <= 0) {
        *err = GM_ERR_general;
        return 0;
    }
    temps_.push_back(body);
    edgeTags.clear();
    vertexTags.clear();
    for (const TopoDS_Edge& e : es) edgeTags.push_back(tagOf(body, e));
    for (const TopoDS_Vertex& v : vs) vertexTags.push_back(tagOf(body, v));
    return body;
}

// The loft through the stations of one path edge, its pieces kept.
Failure GuidedSweep::loftEdge(const std::vector<Station*>& stations, int* err) {
    std::vector<GM_tag_t> bodies, starts;
    std::vector<int> firstEdges, firstVertices;
    for (const Station* st : stations) {
        std::vector<int> e, v;
        const int b = stationBody(*st, e, v, err);
        if (*err) return Failure{};
        if (!b || std::count(e.begin(), e.end(), 0) || std::count(v.begin(), v.end(), 0))
            return Failure{GM_SWEEP2_build_failed, {pathBody_}};
        bodies.push_back(b);
        starts.push_back(v[0]);
        if (firstEdges.empty()) {
            firstEdges = e;
            firstVertices = v;
        }
    }
    // the loft's guides: each guide's piece along these stations (a closed
    // guide is no one curve the loft could run along by its parameter),
    // else the whole guide; the path's edge when the path runs through a
    // profile vertex
    std::vector<GM_tag_t> loftGuides;
    for (size_t j = 0; j < guides_.size(); ++j) {
        std::vector<const OnEdge*> at;
        for (const Station* st : stations) at.push_back(&st->guideAt[j]);
        const TopoDS_Wire w = guidePiece(at);
        const int piece = w.IsNull() ? 0 : newBody(w, partitionOf(pathBody_));
        if (piece > 0) temps_.push_back(piece);
        loftGuides.push_back(piece > 0 ? piece : guides_[j].body);
    }
    if (pathOnVertex_) {
        const int piece = newBody(
            BRepBuilderAPI_MakeWire(TopoDS::Edge(BRepBuilderAPI_Copy(edges_[stations.back()->edge].edge).Shape()))
                .Wire(),
            partitionOf(pathBody_));
        if (piece > 0) temps_.push_back(piece);
        loftGuides.push_back(piece > 0 ? piece : pathBody_);
    }
    GM_BODY_make_lofted_body_o_t lo{};
    lo.o_t_version = kLoftRecordVersion;
    lo.periodic = GM_LOFT_periodic_no;
    lo.start.derivative = lo.end.derivative = GM_LOFT_derivative_none;
    lo.n_guides = (int)loftGuides.size();
    lo.guides = loftGuides.data();
    lo.guide_method = kGuideMethod;
    lo.surface_kind = kSurfaceKind;
    lo.tolerance = o_.tolerance;
    GM_BODY_make_lofted_body_r_t lr{};
    const int e = GM_BODY_make_lofted_body((int)bodies.size(), bodies.data(), starts.data(), &lo, &lr);
    struct Free {
        GM_BODY_make_lofted_body_r_t& r;
        ~Free() { GM_BODY_make_lofted_body_r_f(&r); }
    } freeing{lr};
    if (e != GM_ERR_OK) {
        *err = e;
        return Failure{};
    }
    if (lr.status != GM_LOFT_ok || !lr.body) {
        if (lr.status == GM_LOFT_bad_matches) return Failure{GM_SWEEP2_bad_guide, guideBodies()};
        return Failure{GM_SWEEP2_build_failed, {pathBody_}};
    }
    temps_.push_back(lr.body);
    TopoDS_Shape shape;
    if (bodyShape(lr.body, shape)) return Failure{GM_SWEEP2_build_failed, {pathBody_}};
    for (int t = 0; t < lr.n_tracks; ++t) {
        const GM_BODY_tracking_t& tr = lr.tracks[t];
        if (tr.n_products < 1 || tr.n_sources < 1) continue;
        TopoDS_Shape made;
        if (shapeOf(tr.products[0], made)) continue;
        if (tr.track == GM_LOFT_track_lateral) {
            const auto k = std::find(firstEdges.begin(), firstEdges.end(), tr.sources[0]) - firstEdges.begin();
            if (k < (long)firstEdges.size()) columnOf_[BRep_Tool::Surface(TopoDS::Face(made)).get()] = (size_t)k;
        } else if (tr.track == GM_LOFT_track_edge) {
            const auto k = std::find(firstVertices.begin(), firstVertices.end(), tr.sources[0]) - firstVertices.begin();
            if (k >= (long)firstVertices.size()) continue;
            BRepAdaptor_Curve c(TopoDS::Edge(made));
            lateralEdges_.push_back(LateralEdge{c.Value(c.FirstParameter()), c.Value(c.LastParameter()),
                                                c.Value((c.FirstParameter() + c.LastParameter()) / 2), (size_t)k});
        }
    }
    pieces_.push_back(BRepBuilderAPI_Copy(shape, Standard_False, Standard_False).Shape());
    return Failure{};
}

int GuidedSweep::run(GM_BODY_make_swept_body_2_r_t* r, std::vector<int>& faults, int* err) {
    auto fail = [&](const Failure& f) {
        faults = f.faults;
        return f.status;
    };
    Failure f = readPath();
    if (f.status != GM_SWEEP2_ok) return fail(f);
    f = readFrames();
    if (f.status != GM_SWEEP2_ok) return fail(f);

    // spans per path edge: by the tangent's turn, then halved while the
    // stations between lie off the cubic through their neighbours
    std::vector<int> spans;
    for (const PathEdge& e : edges_) {
        double turn = 0;
        gp_Pnt p;
        gp_Vec a, b;
        e.at(0, p, a);
        for (int q = 1; q <= 16; ++q) {
            e.at(q / 16.0, p, b);
            turn += a.Angle(b);
            a = b;
        }
        spans.push_back(std::clamp((int)std::ceil(turn / kSpanTurn), kMinSpans, kMaxSpans / 2));
    }
    std::vector<Station> stations;
    for (;;) {
        std::vector<int> doubled;
        for (int s : spans) doubled.push_back(2 * s);
        f = placeAll(doubled, stations);
        if (f.status != GM_SWEEP2_ok) return fail(f);
        bool again = false;
        size_t first = 0;
        for (size_t e = 0; e < edges_.size(); ++e) {
            const int count = doubled[e] + 1;  // this edge's stations, from `first`
            std::vector<std::vector<gp_Pnt>> pts;
            for (int q = 0; q < count; ++q) pts.push_back(samplesOf(stations[first + q]));
            double worst = 0;
            for (int q = 1; q < count; q += 2) {
                // the four even stations nearest to q (fewer on a short edge)
                std::vector<int> use;
                int from = std::max(0, std::min(q - 3, count - 1 - 6));
                for (int u = from; u < count && use.size() < 4; u += 2) use.push_back(u);
                for (size_t k = 0; k < pts[q].size(); ++k) {
                    std::vector<double> ts;
                    std::vector<gp_XYZ> xs;
                    for (int u : use) {
                        ts.push_back(stations[first + u].s);
                        xs.push_back(pts[u][k].XYZ());
                    }
                    worst = std::max(worst, (lagrange(ts, xs, stations[first + q].s) - pts[q][k].XYZ()).Modulus());
                }
            }
            // the loft runs through all the stations, at half the spacing:
            // a cubic's error there is a sixteenth of the one measured
            if (worst / 16 > tol_ && spans[e] < kMaxSpans / 2) {
                spans[e] *= 2;
                again = true;
            }
            first += count - 1;
        }
        if (!again) break;
    }

    // one loft per path edge
    size_t first = 0;
    for (size_t e = 0; e < edges_.size(); ++e) {
        std::vector<Station*> along;
        for (int q = 0; q <= 2 * spans[e]; ++q) along.push_back(&stations[first + q]);
        first += 2 * spans[e];
        f = loftEdge(along, err);
        if (*err) return GM_SWEEP2_failed;
        if (f.status != GM_SWEEP2_ok) return fail(f);
    }

    // the caps: the first and last sections of an open path (none when the
    // options ask for an open sheet)
    const bool solid = ps_[0].closed && !o_.open_ends;
    std::vector<TopoDS_Face> caps;
    std::vector<const Geom_Surface*> capSurfaces;
    if (solid && !closedPath_)
        for (const Station* st : {&stations.front(), &stations.back()}) {
            BRepBuilderAPI_MakeWire mw;
            for (const Handle(Geom_BSplineCurve) & c : st->section) mw.Add(BRepBuilderAPI_MakeEdge(c).Edge());
            if (!mw.IsDone()) return fail(Failure{GM_SWEEP2_not_closed, {pathBody_}});
            BRepBuilderAPI_MakeFace mf(mw.Wire(), Standard_True);
            if (!mf.IsDone()) return fail(Failure{GM_SWEEP2_not_closed, {pathBody_}});
            caps.push_back(mf.Face());
            capSurfaces.push_back(BRep_Tool::Surface(mf.Face()).get());
        }
    BRepBuilderAPI_Sewing sew(tol_);
    for (const TopoDS_Shape& s : pieces_)
        for (TopExp_Explorer x(s, TopAbs_FACE); x.More(); x.Next()) sew.Add(x.Current());
    for (const TopoDS_Face& c : caps) sew.Add(c);
    sew.Perform();
    TopTools_IndexedMapOfShape shells;
    TopExp::MapShapes(sew.SewedShape(), TopAbs_SHELL, shells);
    if (shells.Extent() != 1) return fail(Failure{solid ? GM_SWEEP2_not_closed : GM_SWEEP2_build_failed, {pathBody_}});
    TopoDS_Shape result = shells(1);
    if (solid) {
        TopoDS_Shell shell = TopoDS::Shell(shells(1));
        if (!BRep_Tool::IsClosed(shell)) return fail(Failure{GM_SWEEP2_not_closed, {pathBody_}});
        BRepBuilderAPI_MakeSolid ms(shell);
        if (!ms.IsDone()) return fail(Failure{GM_SWEEP2_not_closed, {pathBody_}});
        TopoDS_Solid s = ms.Solid();
        BRepLib::OrientClosedSolid(s);
        result = s;
    }
    if (!isValidShape(result)) return fail(Failure{GM_SWEEP2_self_intersect, {pathBody_}});
    for (const SweepGuide& g : guides_)
        if (!alongEdges(g.wire, result, std::max(10 * o_.tolerance, 1e-6)))
            return fail(Failure{GM_SWEEP2_bad_guide, {g.body}});

    const int body = newBody(result, partitionOf(pathBody_));
    if (body <= 0) {
        *err = GM_ERR_general;
        return GM_SWEEP2_failed;
    }
    // tracking as the pipe gives it: lateral faces to the column of profile
    // edges, caps to the end profiles, lateral edges to the profile vertices
    auto vertexOf = [](const Profile& p, size_t k) {
        return k < p.vertices.size() ? p.vertices[k] : TopExp::LastVertex(p.edges.back(), Standard_True);
    };
    auto capSources = [](const Profile& p) {
        std::vector<int> s;
        for (const TopoDS_Shape& face : p.faces) s.push_back(tagOf(p.body, face));
        if (s.empty())
            for (const TopoDS_Edge& e : p.edges) s.push_back(tagOf(p.body, e));
        return s;
    };
    std::vector<Track> tracks;
    for (TopExp_Explorer x(result, TopAbs_FACE); x.More(); x.Next()) {
        const Geom_Surface* s = BRep_Tool::Surface(TopoDS::Face(x.Current())).get();
        const int tag = tagOf(body, x.Current());
        if (auto it = columnOf_.find(s); it != columnOf_.end()) {
            std::vector<int> sources;
            for (const Profile& p : ps_) sources.push_back(tagOf(p.body, p.edges[it->second]));
            tracks.push_back(Track{GM_LOFT_track_lateral, sources, tag});
        } else if (!capSurfaces.empty() && s == capSurfaces[0]) {
            tracks.push_back(Track{GM_LOFT_track_cap, capSources(ps_.front()), tag});
        } else if (capSurfaces.size() > 1 && s == capSurfaces[1]) {
            tracks.push_back(Track{GM_LOFT_track_cap, capSources(ps_.back()), tag});
        }
    }
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(result, TopAbs_EDGE, edges);
    const double gap = std::max(tol_, 1e-6);
    for (int k = 1; k <= edges.Extent(); ++k) {
        const TopoDS_Edge& e = TopoDS::Edge(edges(k));
        if (BRep_Tool::Degenerated(e)) continue;
        BRepAdaptor_Curve c(e);
        const gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
        const gp_Pnt mid = c.Value((c.FirstParameter() + c.LastParameter()) / 2);
        for (const LateralEdge& l : lateralEdges_) {
            const bool ends =
                (a.Distance(l.a) < gap && b.Distance(l.b) < gap) || (a.Distance(l.b) < gap && b.Distance(l.a) < gap);
            if (!ends || mid.Distance(l.mid) > gap) continue;
            std::vector<int> sources;
            for (const Profile& p : ps_) sources.push_back(tagOf(p.body, vertexOf(p, l.k)));
            tracks.push_back(Track{GM_LOFT_track_edge, sources, tagOf(body, e)});
            break;
        }
    }
    if (int e = handOutTracks(tracks, &r->n_tracks, &r->tracks)) {
        GM_tag_t b = body;
        GM_ENTITY_delete(1, &b);
        *err = e;
        return GM_SWEEP2_failed;
    }
    r->body = body;
    return GM_SWEEP2_ok;
}

}  // namespace

int sweepAlongGuides(const std::vector<Profile>& ps, const TopoDS_Wire& path, int pathBody,
                     const GM_tag_t* pathVertices, const std::vector<SweepGuide>& guides, const GM_BODY_sweep_o6_t& o,
                     GM_BODY_make_swept_body_2_r_t* r, std::vector<int>& faults, int* err) {
    GuidedSweep sweep(ps, path, pathBody, pathVertices, guides, o);
    return sweep.run(r, faults, err);
}

}  // namespace gmk::ops::loftp
