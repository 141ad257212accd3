// The sweep of several profiles along a path (GM_BODY_make_swept_body_2):
// each profile is read as one walk (loft_profile.h), placed at its path
// vertex and handed to OCCT's BRepOffsetAPI_MakePipeShell on a copy of the
// path; one guide becomes the pipe's auxiliary spine. Two or more guides
// are followed by the guided sweep of ops_swept_guides.cpp (sections placed
// at stations along the path by the guides' points, lofted with the guides).
// A guide that is the path itself holds by construction (the profiles ride
// the path at their path vertices): its vertices are checked and it steers
// nothing. The result is a new body whose faces and lateral edges are
// tracked to the profile edges and vertices they were swept from.
//
// How the record's alignment token picks the pipe's trihedron:
//
// | record                                  | trihedron (MakePipeShell::SetMode)            |
// |-----------------------------------------|-----------------------------------------------|
// | one guide                               | auxiliary spine: SetMode(guide, true,         |
// |                                         | BRepFill_ContactOnBorder); when OCCT cannot   |
// |                                         | keep that contact, BRepFill_NoContact         |
// | a direction given (have_direction)      | fixed binormal: SetMode(direction)            |
// | 21560 normal (the profile keeps its     | corrected Frenet: SetMode(false)              |
// | attitude to the path's tangent)         |                                               |
// | 21561 parallel (attitude in space)      | fixed: SetMode(gp_Ax2()) (translation only)   |
// | 21562 single edges                      | Frenet: SetMode(true)                         |
// | 21563                                   | discrete trihedron: SetDiscreteMode()         |
// | a twist law (one profile, no guide)     | auxiliary spine: the frame 21560 keeps (or    |
// |                                         | the given direction's) turned by the law,     |
// |                                         | sampled and fitted; SetMode(aux, false,       |
// |                                         | BRepFill_NoContact): each normal plane of the |
// |                                         | path meets it at the turned normal            |
//
// A scale law hands the profile to MakePipeShell::SetLaw with a linear
// function, which the pipe spreads over the spine by arc length.
//
// How the outcomes become statuses:
//
// | outcome                                                 | status                          |
// |---------------------------------------------------------|---------------------------------|
// | swept, valid                                            | GM_SWEEP2_ok 21580              |
// | OCCT raised an exception                                | GM_SWEEP2_failed 21581          |
// | a profile is no single chain, a point, a sheet of holes | GM_SWEEP2_bad_profile 21582     |
// | the path is no chain, a path vertex not on it, out of   | GM_SWEEP2_bad_path 21583        |
// | order, an interior path vertex not on it, 21562 with a  |                                 |
// | path of several edges                                   |                                 |
// | a guide is no chain, has no record, misses a profile    | GM_SWEEP2_bad_guide 21584       |
// | vertex, or does not lie on the result (within 10 x the  |                                 |
// | record's tolerance, at least 1e-6); the path given as a |                                 |
// | guide with a record vertex off the path                 |                                 |
// | several guides: see ops_swept_guides.cpp (21583, 21584, |                                 |
// | 21588-21590)                                            |                                 |
// | (GM_SWEEP2_too_many_guides 21585 is no longer answered: |                                 |
// | any number of guides is followed)                       |                                 |
// | a closed profile in a plane that holds the path's       | GM_SWEEP2_bad_profile 21582     |
// | tangent at its path vertex (it sweeps no volume)        |                                 |
// | a match is off its profiles, crossing or inconsistent   | GM_SWEEP2_bad_matches 21587     |
// | a self-intersecting result: a profile reaching past the | GM_SWEEP2_self_intersect 21588  |
// | path's tightest centre of curvature, faces of the       |                                 |
// | result that cross one another (selfInterferes), a       |                                 |
// | result BRepCheck_Analyzer rejects; with several         |                                 |
// | profiles also matched profiles of unequal edge counts   |                                 |
// | (GM_SWEEP2_match_counts): their faces cannot meet edge  |                                 |
// | to edge                                                 |                                 |
// | (21586 is no longer answered; the statuses are those of |                                 |
// | GM_BODY_make_swept_body, see gm_ops.h)                  |                                 |
// | closed profiles whose pipe MakeSolid cannot close       | GM_SWEEP2_not_closed 21589      |
// | MakePipeShell not done                                  | GM_SWEEP2_build_failed 21590    |
// | no version-6 record, an unknown alignment token, a law  | GM_SWEEP2_bad_options 21592     |
// | not at the path's two ends, with several profiles or a  |                                 |
// | guide, a twist law with alignment 21561 or 21563        |                                 |
#include "test_failures.h"
#include "gmkernel/gm.h"
#include "gmkernel/gm_ops.h"
#include "gmkernel/gm_sweep.h"
#include "loft_profile.h"
#include "ops.h"
#include "ops_common.h"
#include "swept_guides.h"
#include "sweep_checks.h"
#include "topology.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <GCPnts_AbscissaPoint.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Law_Linear.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

using namespace gmk;
using namespace gmk::ops;
using namespace gmk::ops::loftp;

namespace {

// How far a guide may lie from the swept faces (model units).
constexpr double kGuideGap = 1e-6;

constexpr int kAlignNormal = 21560, kAlignParallel = 21561, kAlignSingleEdges = 21562, kAlignDiscrete = 21563;

// A failure: its status and the entities that explain it.
struct Outcome {
    int status = GM_SWEEP2_ok;
    std::vector<int> faults;
};

Outcome fail(int status, std::vector<int> faults = {}) { return Outcome{status, std::move(faults)}; }

// A linear law read from the record: its values at the start and at the end
// of the ordered path.
struct LinearLaw {
    bool set = false;
    double atStart = 0.0, atEnd = 0.0;
    double at(double fraction) const { return atStart + (atEnd - atStart) * fraction; }
};

// Sample intervals per path edge of the twisted frame.
constexpr int kTwistSamplesPerEdge = 32;
// The auxiliary spine's distance from the path, as a fraction of the path's
// length, and its fitting tolerance, as a fraction of that distance.
constexpr double kTwistRadiusFraction = 0.05;
constexpr double kTwistFitFraction = 1e-7;
// The largest scale factor and twist angle (radians) a law may give.
constexpr double kMaxLawScale = 1e4;
constexpr double kMaxLawTwist = 1e3;

// The record's law members checked as arguments: GM_ERR_OK, or a kernel
// error for a kind, count or number out of range.
int checkLaw(const GM_sweep_law_t& law, bool scale) {
    // a member left zeroed is no law, as its kind 21570 says
    if (law.kind == GM_sweep_law_none || law.kind == 0) return GM_ERR_OK;
    if (law.kind != GM_sweep_law_linear || law.n_values != 2 || !law.vertices || !law.values)
        return GM_ERR_bad_argument;
    for (int i = 0; i < 2; ++i) {
        const double v = law.values[i];
        if (!std::isfinite(v)) return GM_ERR_bad_argument;
        if (scale ? !(v > 0.0 && v <= kMaxLawScale) : std::fabs(v) > kMaxLawTwist) return GM_ERR_bad_argument;
    }
    return GM_ERR_OK;
}

int positionOn(const std::vector<TopoDS_Edge>& edges, const std::vector<TopoDS_Vertex>& starts, bool closed,
               const TopoDS_Shape& v);

// The law on the ordered path: its two vertices must be the path's two ends
// (the start twice on a closed path).
Outcome readLaw(const GM_sweep_law_t& law, int path, const TopoDS_Wire& wire, LinearLaw& out) {
    out = LinearLaw{};
    if (law.kind != GM_sweep_law_linear) return Outcome{};
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    walk(wire, edges, starts);
    const bool closed = BRep_Tool::IsClosed(wire) == Standard_True;
    const int m = (int)edges.size();
    int pos[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        TopoDS_Shape v;
        if (checkClass(law.vertices[i], GM_CLASS_vertex) || bodyOf(law.vertices[i]) != path ||
            shapeOf(law.vertices[i], v))
            return fail(GM_SWEEP2_bad_options, {law.vertices[i]});
        pos[i] = positionOn(edges, starts, closed, v);
    }
    if (closed) {
        if (pos[0] != 0 || pos[1] != 0) return fail(GM_SWEEP2_bad_options, {path});
        out = LinearLaw{true, law.values[0], law.values[1]};
    } else if (pos[0] == 0 && pos[1] == m) {
        out = LinearLaw{true, law.values[0], law.values[1]};
    } else if (pos[0] == m && pos[1] == 0) {
        out = LinearLaw{true, law.values[1], law.values[0]};
    } else {
        return fail(GM_SWEEP2_bad_options, {law.vertices[0], law.vertices[1]});
    }
    return Outcome{};
}

// The walk's edges with their parameter ranges and arc lengths.
struct SpineEdge {
    TopoDS_Edge edge;
    double first = 0.0, last = 0.0, length = 0.0;
    bool reversed = false;
};

std::vector<SpineEdge> spineEdges(const TopoDS_Wire& wire) {
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    walk(wire, edges, starts);
    std::vector<SpineEdge> out;
    for (const TopoDS_Edge& e : edges) {
        SpineEdge s;
        s.edge = e;
        BRep_Tool::Range(e, s.first, s.last);
        s.length = GCPnts_AbscissaPoint::Length(BRepAdaptor_Curve(e));
        s.reversed = e.Orientation() == TopAbs_REVERSED;
        out.push_back(s);
    }
    return out;
}

double totalLength(const std::vector<SpineEdge>& es) {
    double l = 0.0;
    for (const SpineEdge& e : es) l += e.length;
    return l;
}

// The scale law as the pipe's homothety law: MakePipeShell spreads a law's
// domain over the spine by arc length, so a linear function is linear in
// the arc length along every kind of path edge.
Handle(Law_Function) scaleFunction(const LinearLaw& law) {
    Handle(Law_Linear) f = new Law_Linear();
    f->Set(0.0, law.atStart, 1.0, law.atEnd);
    return f;
}

// The auxiliary spine of a twist: the frame the sweep would keep without
// the law (a rotation-minimising one, or the one holding the given
// direction as binormal), its normal turned about the tangent by the law,
// at a fixed distance from the path within half its tightest bend (so that
// each normal plane meets the spine once). Null when the frame cannot be
// made (the direction along the path).
TopoDS_Wire twistSpine(const std::vector<SpineEdge>& es, const LinearLaw& law, const gp_Vec* direction) {
    const double total = totalLength(es);
    if (!(total > 0.0)) return TopoDS_Wire();
    struct Sample {
        gp_Pnt p;
        gp_Vec tangent, normal;
        double s;
    };
    std::vector<Sample> samples;
    double radius = kTwistRadiusFraction * total;
    gp_Vec normal;
    double s0 = 0.0;
    for (size_t i = 0; i < es.size(); ++i) {
        const SpineEdge& e = es[i];
        BRepAdaptor_Curve c(e.edge);
        for (int k = (i == 0 ? 0 : 1); k <= kTwistSamplesPerEdge; ++k) {
            const double f = (double)k / kTwistSamplesPerEdge;
            const double t = e.reversed ? e.last - (e.last - e.first) * f : e.first + (e.last - e.first) * f;
            gp_Pnt p;
            gp_Vec d1, d2;
            c.D2(t, p, d1, d2);
            if (e.reversed) d1.Reverse();
            const double speed = d1.Magnitude();
            if (speed < 1e-12) return TopoDS_Wire();
            const double curvature = d1.Crossed(d2).Magnitude() / (speed * speed * speed);
            if (curvature > 0.0) radius = std::min(radius, 0.5 / curvature);
            const gp_Vec tangent = d1 / speed;
            if (direction) {
                normal = direction->Crossed(tangent);
            } else if (samples.empty()) {
                // any normal to start with: the profile keeps its attitude to it
                const gp_Vec trial = std::fabs(tangent.Z()) < 0.9 ? gp_Vec(0, 0, 1) : gp_Vec(1, 0, 0);
                normal = trial.Crossed(tangent);
            } else {
                normal -= tangent * normal.Dot(tangent);
            }
            if (normal.Magnitude() < 1e-9) return TopoDS_Wire();
            normal.Normalize();
            const double s = s0 + (k == 0 ? 0.0
                                   : e.reversed ? GCPnts_AbscissaPoint::Length(c, t, e.last)
                                                : GCPnts_AbscissaPoint::Length(c, e.first, t));
            samples.push_back(Sample{p, tangent, normal, s});
        }
        s0 += e.length;
    }
    TColgp_Array1OfPnt pts(1, (int)samples.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        const Sample& q = samples[k];
        const double angle = law.at(q.s / total) - law.atStart;
        const gp_Vec turned = q.normal * std::cos(angle) + q.tangent.Crossed(q.normal) * std::sin(angle);
        pts((int)k + 1) = q.p.Translated(turned * radius);
    }
    GeomAPI_PointsToBSpline fit(pts, 3, 8, GeomAbs_C2, kTwistFitFraction * radius);
    if (!fit.IsDone()) return TopoDS_Wire();
    BRepBuilderAPI_MakeEdge me(fit.Curve());
    if (!me.IsDone()) return TopoDS_Wire();
    return BRepBuilderAPI_MakeWire(me.Edge()).Wire();
}

// The path (or a guide) as one walk of its edges.
int readChain(int body, TopoDS_Wire& wire, std::vector<TopoDS_Edge>& edges, std::vector<TopoDS_Vertex>& starts) {
    TopoDS_Shape s;
    if (bodyShape(body, s) || hasFace(s)) return 1;
    std::vector<TopoDS_Shape> all;
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) all.push_back(e.Current());
    if (all.empty()) return 1;
    wire = chainOf(all);
    if (wire.IsNull()) return 1;
    walk(wire, edges, starts);
    return edges.size() == all.size() ? 0 : 1;
}

// The walk position of a vertex of the path (an open walk's far end: the
// number of edges), -1 when the vertex is not on the walk.
int positionOn(const std::vector<TopoDS_Edge>& edges, const std::vector<TopoDS_Vertex>& starts, bool closed,
               const TopoDS_Shape& v) {
    for (size_t k = 0; k < starts.size(); ++k)
        if (starts[k].IsSame(v)) return (int)k;
    if (!closed && !edges.empty()) {
        TopoDS_Vertex a, b;
        TopExp::Vertices(edges.back(), a, b, Standard_True);
        if (b.IsSame(v)) return (int)edges.size();
    }
    return -1;
}

// The path ordered so that the profiles' path vertices come in sweep
// order (a closed path starts at the first profile's vertex).
Outcome orderPath(int path, int n, const GM_tag_t* pathVertices, TopoDS_Wire& wire) {
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    if (readChain(path, wire, edges, starts)) return fail(GM_SWEEP2_bad_path, {path});
    const bool closed = BRep_Tool::IsClosed(wire) == Standard_True;
    std::vector<int> pos((size_t)n);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape v;
        if (checkClass(pathVertices[i], GM_CLASS_vertex) || bodyOf(pathVertices[i]) != path ||
            shapeOf(pathVertices[i], v))
            return fail(GM_SWEEP2_bad_path, {pathVertices[i]});
        pos[(size_t)i] = positionOn(edges, starts, closed, v);
        if (pos[(size_t)i] < 0) return fail(GM_SWEEP2_bad_path, {pathVertices[i]});
    }
    const int m = (int)edges.size();
    if (closed) {
        // walk round from the first profile's vertex, the way the others follow
        const int k0 = pos[0];
        for (int& p : pos) p = (p - k0 + m) % m;
        std::vector<int> back(pos);
        for (int& p : back) p = (m - p) % m;
        const bool forward = std::is_sorted(pos.begin(), pos.end());
        if (!forward && !std::is_sorted(back.begin(), back.end())) return fail(GM_SWEEP2_bad_path, {path});
        BRepBuilderAPI_MakeWire mw;
        for (int k = 0; k < m; ++k) mw.Add(edges[(size_t)((k0 + k) % m)]);
        if (!mw.IsDone()) return fail(GM_SWEEP2_bad_path, {path});
        wire = mw.Wire();
        if (!forward) wire.Reverse();
        return Outcome{};
    }
    if (std::is_sorted(pos.begin(), pos.end())) return Outcome{};
    if (std::is_sorted(pos.rbegin(), pos.rend())) {
        wire.Reverse();
        return Outcome{};
    }
    return fail(GM_SWEEP2_bad_path, {path});
}

// Reads the profiles, each from its guide vertex (when a guide is given),
// and makes each follow the one before it.
Outcome readProfiles(int n, const GM_tag_t* profiles, const GM_tag_t* guideVertices, const GM_BODY_sweep_o6_t& o,
                     std::vector<Profile>& ps, int* err) {
    ps.assign((size_t)n, Profile{});
    for (int i = 0; i < n; ++i) {
        const int start = guideVertices ? guideVertices[i] : 0;
        const int st = readProfile(profiles[i], start, ps[(size_t)i], err);
        if (*err) return Outcome{};
        if (st != GM_LOFT_ok || ps[(size_t)i].point) {
            // a guide vertex that is no vertex of its profile is the guide's fault
            if (start && (checkClass(start, GM_CLASS_vertex) || bodyOf(start) != profiles[i]))
                return fail(GM_SWEEP2_bad_guide, {start});
            return fail(GM_SWEEP2_bad_profile, {profiles[i]});
        }
        // a sheet profile caps with its face; one face of one loop only
        if (ps[(size_t)i].faces.size() > 1) return fail(GM_SWEEP2_bad_profile, {profiles[i]});
    }
    for (int i = 0; i + 1 < n; ++i) {
        Profile& a = ps[(size_t)i];
        Profile& b = ps[(size_t)i + 1];
        const GM_BODY_vertex_match_t* match = nullptr;
        for (int k = 0; k < o.n_vertex_matches; ++k)
            if (o.vertex_matches[k].body == a.body) match = &o.vertex_matches[k];
        if (match) {
            const int st = applyMatch(a, b, *match);
            if (st == GM_LOFT_match_counts) return fail(GM_SWEEP2_match_counts, {b.body});
            if (st != GM_LOFT_ok) return fail(GM_SWEEP2_bad_matches, {b.body});
        } else if (!guideVertices) {
            followSense(a, b);
        } else if (a.closed && b.closed && loopNormal(a).Dot(loopNormal(b)) < 0) {
            reverseWalk(b);  // the guide vertex stays first
        }
    }
    return Outcome{};
}

// The two ends of an open wire along its walk; false for a closed wire.
bool openEnds(const TopoDS_Wire& wire, gp_Pnt& start, gp_Pnt& end) {
    if (BRep_Tool::IsClosed(wire) == Standard_True) return false;
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    walk(wire, edges, starts);
    if (edges.empty()) return false;
    TopoDS_Vertex a, b;
    TopExp::Vertices(edges.back(), a, b, Standard_True);
    start = BRep_Tool::Pnt(starts.front());
    end = BRep_Tool::Pnt(b);
    return true;
}

// The vertex of the profile body at the vertex v (v itself when it is the
// profile's; else the profile's vertex within the gap of it), 0 when none.
int profileVertexAt(int profile, const TopoDS_Shape& v, double gap) {
    TopoDS_Shape s;
    if (bodyShape(profile, s)) return 0;
    const gp_Pnt at = BRep_Tool::Pnt(TopoDS::Vertex(v));
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(s, TopAbs_VERTEX, vertices);
    int best = 0;
    double nearest = gap;
    for (int k = 1; k <= vertices.Extent(); ++k) {
        const double d = BRep_Tool::Pnt(TopoDS::Vertex(vertices(k))).Distance(at);
        if (d <= nearest) {
            nearest = d;
            best = tagOf(profile, vertices(k));
        }
    }
    return best;
}

// The guide wire, checked: one chain through a vertex of every profile. The
// record gives for each profile the vertex where the guide meets it: a
// vertex of the profile on the guide, or a vertex of the guide on a vertex
// of the profile; `at` receives the profile's vertices. An open guide along
// an open path runs the way the path runs (the pipe follows the two by arc
// length from their starts), however its edges were drawn.
Outcome readGuide(int guide, const GM_BODY_sweep_guide_t* record, int n, const GM_tag_t* profiles, double tol,
                  const TopoDS_Wire& path, TopoDS_Wire& wire, std::vector<GM_tag_t>& at) {
    if (!record || record->n_vertices != n || !record->vertices) return fail(GM_SWEEP2_bad_guide, {guide});
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    if (readChain(guide, wire, edges, starts)) return fail(GM_SWEEP2_bad_guide, {guide});
    const double gap = std::max(tol, 1e-6);
    at.assign((size_t)n, 0);
    for (int i = 0; i < n; ++i) {
        const int v = record->vertices[i];
        TopoDS_Shape vs;
        if (checkClass(v, GM_CLASS_vertex) || shapeOf(v, vs) || (bodyOf(v) != profiles[i] && bodyOf(v) != guide))
            return fail(GM_SWEEP2_bad_guide, {v ? v : guide});
        BRepExtrema_DistShapeShape d(vs, wire);
        if (!d.IsDone() || d.Value() > gap) return fail(GM_SWEEP2_bad_guide, {v, guide});
        at[(size_t)i] = bodyOf(v) == profiles[i] ? v : profileVertexAt(profiles[i], vs, gap);
        if (!at[(size_t)i]) return fail(GM_SWEEP2_bad_guide, {v, guide});
    }
    gp_Pnt pathStart, pathEnd, guideStart, guideEnd;
    if (openEnds(path, pathStart, pathEnd) && openEnds(wire, guideStart, guideEnd) &&
        guideStart.Distance(pathEnd) + guideEnd.Distance(pathStart) <
            guideStart.Distance(pathStart) + guideEnd.Distance(pathEnd))
        wire.Reverse();
    return Outcome{};
}

// The path given as a guide: every vertex of its record (where the path
// meets a profile's plane, as its path vertices) lies on the path.
Outcome checkPathGuide(int path, const TopoDS_Wire& pathWire, const GM_BODY_sweep_guide_t* record, int n,
                       double tol) {
    if (!record || record->n_vertices != n || !record->vertices) return fail(GM_SWEEP2_bad_guide, {path});
    const double gap = std::max(tol, 1e-6);
    for (int i = 0; i < n; ++i) {
        const int v = record->vertices[i];
        TopoDS_Shape vs;
        if (checkClass(v, GM_CLASS_vertex) || shapeOf(v, vs)) return fail(GM_SWEEP2_bad_guide, {v ? v : path});
        BRepExtrema_DistShapeShape onPath(vs, pathWire);
        if (!onPath.IsDone() || onPath.Value() > gap) return fail(GM_SWEEP2_bad_guide, {v, path});
    }
    return Outcome{};
}

// Whether the wire lies on the shape: samples along each of its edges
// within the gap.
bool onResult(const TopoDS_Wire& wire, const TopoDS_Shape& shape, double gap) {
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
        BRepAdaptor_Curve c(TopoDS::Edge(e.Current()));
        for (int k = 0; k <= 8; ++k) {
            const double t = c.FirstParameter() + (c.LastParameter() - c.FirstParameter()) * k / 8;
            BRepExtrema_DistShapeShape d(BRepBuilderAPI_MakeVertex(c.Value(t)).Vertex(), shape);
            if (!d.IsDone() || d.Value() > gap) return false;
        }
    }
    return true;
}

// One edge count per walk position across the profiles, when all agree.
bool equalCounts(const std::vector<Profile>& ps) {
    for (const Profile& p : ps)
        if (p.edges.size() != ps[0].edges.size() || p.closed != ps[0].closed) return false;
    return true;
}

// The point and unit tangent of the ordered path at one of its vertices:
// along the edge leaving it (the far end of an open path: the last edge's
// end); false when the vertex is not on the path.
bool tangentAt(const TopoDS_Wire& path, const TopoDS_Shape& v, gp_Pnt& at, gp_Dir& tangent) {
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> starts;
    walk(path, edges, starts);
    const int k = positionOn(edges, starts, BRep_Tool::IsClosed(path) == Standard_True, v);
    if (k < 0 || edges.empty()) return false;
    const bool atEnd = k == (int)edges.size();
    const TopoDS_Edge& e = edges[(size_t)(atEnd ? k - 1 : k)];
    BRepAdaptor_Curve c(e);
    const bool reversed = e.Orientation() == TopAbs_REVERSED;
    gp_Vec d;
    c.D1(reversed != atEnd ? c.LastParameter() : c.FirstParameter(), at, d);
    if (reversed) d.Reverse();
    if (d.Magnitude() <= Precision::Confusion()) return false;
    tangent = gp_Dir(d);
    return true;
}

// The profiles against the path, before the pipe is built: a closed profile
// in a plane that holds the path's tangent at its path vertex sweeps into
// no volume (21582); a profile reaching past the path's tightest centre of
// curvature (scaled by the law) folds the swept faces over one another
// (21588).
Outcome checkProfilesOnPath(const std::vector<Profile>& ps, const TopoDS_Wire& path, int pathBody,
                            const GM_tag_t* pathVertices, const LinearLaw& scale) {
    const double bend = smallestBendRadius(path);
    const double grow = scale.set ? std::max({1.0, scale.atStart, scale.atEnd}) : 1.0;
    for (size_t i = 0; i < ps.size(); ++i) {
        TopoDS_Shape v;
        gp_Pnt at;
        gp_Dir tangent;
        if (shapeOf(pathVertices[i], v) || !tangentAt(path, v, at, tangent)) continue;
        if (ps[i].closed && profileAlongTangent(loopNormal(ps[i]), tangent))
            return fail(GM_SWEEP2_bad_profile, {ps[i].body});
        if (grow * reachAcross(wireOf(ps[i]), at, tangent) >= bend - Precision::Confusion())
            return fail(GM_SWEEP2_self_intersect, {ps[i].body, pathBody});
    }
    return Outcome{};
}

// The sweep on read inputs; fills the result (body and tracks) on success.
Outcome sweep(const std::vector<Profile>& ps, const TopoDS_Wire& path, int pathBody, const GM_tag_t* pathVertices,
              const TopoDS_Wire* guide, BRepFill_TypeOfContact contact, const GM_BODY_sweep_o6_t& o,
              const LinearLaw& scale, const LinearLaw& twist, GM_BODY_make_swept_body_2_r_t* r, int* err) {
    if (Outcome o6 = checkProfilesOnPath(ps, path, pathBody, pathVertices, scale); o6.status != GM_SWEEP2_ok)
        return o6;
    // The result shares nothing with the inputs: the pipe runs on copies.
    BRepBuilderAPI_Copy pathCopy(path);
    const TopoDS_Wire spine = TopoDS::Wire(pathCopy.Shape());
    BRepOffsetAPI_MakePipeShell pipe(spine);
    std::unique_ptr<BRepBuilderAPI_Copy> guideCopy;
    if (twist.set) {
        // the frame turned by the law, followed through an auxiliary spine
        // met by the path's normal planes
        gp_Vec d;
        if (o.have_direction) {
            d = toVec(o.direction);
            if (d.Magnitude() < 1e-12) return fail(GM_SWEEP2_bad_options);
            d.Normalize();
        } else if (o.alignment != kAlignNormal && o.alignment != kAlignSingleEdges) {
            return fail(GM_SWEEP2_bad_options);
        }
        const TopoDS_Wire aux = twistSpine(spineEdges(spine), twist, o.have_direction ? &d : nullptr);
        if (aux.IsNull()) return fail(GM_SWEEP2_bad_options, {pathBody});
        pipe.SetMode(aux, Standard_False, BRepFill_NoContact);
    } else if (guide) {
        guideCopy = std::make_unique<BRepBuilderAPI_Copy>(*guide);
        pipe.SetMode(TopoDS::Wire(guideCopy->Shape()), Standard_True, contact);
    } else if (o.have_direction) {
        const gp_Vec d = toVec(o.direction);
        if (d.Magnitude() < 1e-12) return fail(GM_SWEEP2_bad_options);
        pipe.SetMode(gp_Dir(d));
    } else if (o.alignment == kAlignNormal) {
        pipe.SetMode(Standard_False);
    } else if (o.alignment == kAlignParallel) {
        pipe.SetMode(gp_Ax2());
    } else if (o.alignment == kAlignSingleEdges) {
        pipe.SetMode(Standard_True);
    } else if (o.alignment == kAlignDiscrete) {
        pipe.SetDiscreteMode();
    } else {
        return fail(GM_SWEEP2_bad_options);
    }
    pipe.SetTransitionMode(BRepBuilderAPI_RightCorner);
    std::vector<std::unique_ptr<BRepBuilderAPI_Copy>> copies;
    for (size_t i = 0; i < ps.size(); ++i) {
        copies.push_back(std::make_unique<BRepBuilderAPI_Copy>(wireOf(ps[i])));
        TopoDS_Shape v;
        shapeOf(pathVertices[i], v);
        const TopoDS_Vertex at = TopoDS::Vertex(pathCopy.ModifiedShape(v));
        // each profile is swept as it lies: a profile at an angle to the
        // path is not turned square to it
        if (scale.set)
            pipe.SetLaw(copies.back()->Shape(), scaleFunction(scale), at, Standard_False, Standard_False);
        else
            pipe.Add(copies.back()->Shape(), at, Standard_False, Standard_False);
    }
    const bool solid = ps[0].closed && !o.open_ends;
    try {
        pipe.Build();
    } catch (const Standard_Failure&) {
        return fail(GM_SWEEP2_failed, {pathBody});
    }
    if (!pipe.IsDone()) return fail(GM_SWEEP2_build_failed, {pathBody});
    if (solid && !pipe.MakeSolid()) return fail(GM_SWEEP2_not_closed, {pathBody});
    const TopoDS_Shape result = pipe.Shape();
    // a result the check rejects, or whose faces cross one another (a path
    // that crosses itself, sections that cross), is no tool
    if (!isValidShape(result) || selfInterferes(result)) return fail(GM_SWEEP2_self_intersect, {pathBody});
    if (guide && !onResult(*guide, result, std::max(10 * o.tolerance, kGuideGap)))
        return fail(GM_SWEEP2_bad_guide, {pathBody});

    // What each result face and edge was swept from.
    std::map<TopoDS_TShape*, std::vector<int>> faceSources, edgeSources;
    const bool columns = equalCounts(ps);
    auto note = [](std::map<TopoDS_TShape*, std::vector<int>>& into, const TopTools_ListOfShape& made,
                   TopAbs_ShapeEnum type, const std::vector<int>& sources) {
        for (TopTools_ListOfShape::Iterator it(made); it.More(); it.Next())
            if (it.Value().ShapeType() == type) {
                std::vector<int>& s = into[it.Value().TShape().get()];
                for (int t : sources)
                    if (std::find(s.begin(), s.end(), t) == s.end()) s.push_back(t);
            }
    };
    for (size_t i = 0; i < ps.size(); ++i) {
        const Profile& p = ps[i];
        for (size_t k = 0; k < p.edges.size(); ++k) {
            std::vector<int> sources{tagOf(p.body, p.edges[k])};
            if (columns)  // the column: the k-th edge of every profile
                for (const Profile& q : ps) sources.push_back(tagOf(q.body, q.edges[k]));
            note(faceSources, pipe.Generated(copies[i]->ModifiedShape(p.edges[k])), TopAbs_FACE, sources);
        }
        std::vector<TopoDS_Vertex> vs = p.vertices;
        if (!p.closed) {
            TopoDS_Vertex a, b;
            TopExp::Vertices(p.edges.back(), a, b, Standard_True);
            vs.push_back(b);
        }
        for (size_t k = 0; k < vs.size(); ++k) {
            std::vector<int> sources{tagOf(p.body, vs[k])};
            if (columns)
                for (const Profile& q : ps) {
                    const TopoDS_Vertex& qv =
                        k < q.vertices.size() ? q.vertices[k] : TopExp::LastVertex(q.edges.back(), Standard_True);
                    sources.push_back(tagOf(q.body, qv));
                }
            note(edgeSources, pipe.Generated(copies[i]->ModifiedShape(vs[k])), TopAbs_EDGE, sources);
        }
    }
    // keep the sources in profile order
    auto ordered = [&](std::vector<int> s) {
        std::vector<int> out;
        for (const Profile& p : ps)
            for (int t : s)
                if (bodyOf(t) == p.body && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
        return out;
    };

    const int body = newBody(result, partitionOf(pathBody));
    if (body <= 0) {
        *err = GM_ERR_general;
        return Outcome{};
    }
    // the caps: the faces bounded by the first and the last section
    TopTools_IndexedMapOfShape firstEdges, lastEdges;
    TopExp::MapShapes(pipe.FirstShape(), TopAbs_EDGE, firstEdges);
    TopExp::MapShapes(pipe.LastShape(), TopAbs_EDGE, lastEdges);
    auto capSources = [](const Profile& p) {
        std::vector<int> s;
        for (const TopoDS_Shape& f : p.faces) s.push_back(tagOf(p.body, f));
        if (s.empty())
            for (const TopoDS_Edge& e : p.edges) s.push_back(tagOf(p.body, e));
        return s;
    };
    std::vector<Track> tracks;
    for (TopExp_Explorer f(result, TopAbs_FACE); f.More(); f.Next()) {
        const int tag = tagOf(body, f.Current());
        if (auto it = faceSources.find(f.Current().TShape().get()); it != faceSources.end()) {
            tracks.push_back(Track{GM_LOFT_track_lateral, ordered(it->second), tag});
            continue;
        }
        bool onFirst = true, onLast = true;
        for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
            onFirst = onFirst && firstEdges.Contains(e.Current());
            onLast = onLast && lastEdges.Contains(e.Current());
        }
        if (onFirst) tracks.push_back(Track{GM_LOFT_track_cap, capSources(ps.front()), tag});
        else if (onLast) tracks.push_back(Track{GM_LOFT_track_cap, capSources(ps.back()), tag});
    }
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(result, TopAbs_EDGE, edges);
    for (int k = 1; k <= edges.Extent(); ++k)
        if (auto it = edgeSources.find(edges(k).TShape().get()); it != edgeSources.end())
            tracks.push_back(Track{GM_LOFT_track_edge, ordered(it->second), tagOf(body, edges(k))});
    if (int e = handOutTracks(tracks, &r->n_tracks, &r->tracks)) {
        GM_tag_t b = body;
        GM_ENTITY_delete(1, &b);
        *err = e;
        return Outcome{};
    }
    r->body = body;
    return Outcome{};
}

}  // namespace

extern "C" {

int GM_BODY_make_swept_body_2(int n_profiles, const GM_tag_t* profiles, GM_tag_t path, const GM_tag_t* path_vertices,
                              const GM_BODY_sweep_o6_t* options, GM_BODY_make_swept_body_2_r_t* results) {
    if (!results) return GM_ERR_bad_argument;
    std::memset(results, 0, sizeof(*results));
    results->status = GM_SWEEP2_failed;
    if (int due = 0; gmk::failureDue("GM_BODY_make_swept_body_2", &due)) return due;
    if (n_profiles < 1 || !profiles || !path_vertices || !options) return GM_ERR_bad_argument;
    const GM_BODY_sweep_o6_t& o = *options;
    if (o.n_guides < 0 || (o.n_guides > 0 && !o.guides) || o.n_vertex_matches < 0 ||
        (o.n_vertex_matches > 0 && !o.vertex_matches) || o.n_path_vertices < 0 ||
        (o.n_path_vertices > 0 && !o.path_vertices))
        return GM_ERR_bad_argument;
    if (!std::isfinite(o.tolerance) || o.tolerance < 0 || o.tolerance > 1.0) return GM_ERR_bad_argument;
    if (o.have_direction)
        for (double c : o.direction.coord)
            if (!std::isfinite(c) || std::fabs(c) > 1e6) return GM_ERR_bad_argument;
    for (int i = 0; i < n_profiles; ++i)
        if (int st = checkClass(profiles[i], GM_CLASS_body)) return st;
    if (int st = checkClass(path, GM_CLASS_body)) return st;
    for (int j = 0; j < o.n_guides; ++j)
        if (int st = checkClass(o.guides[j], GM_CLASS_body)) return st;
    if (int st = checkLaw(o.twist_law, false)) return st;
    if (int st = checkLaw(o.scale_law, true)) return st;
    GM_GUARD_BEGIN
    Outcome out;
    int err = GM_ERR_OK;
    std::vector<Profile> ps;
    TopoDS_Wire pathWire, guideWire;
    LinearLaw scale, twist;
    const bool laws = o.twist_law.kind == GM_sweep_law_linear || o.scale_law.kind == GM_sweep_law_linear;
    // the guides that steer: all but the path itself
    std::vector<int> steering;
    for (int j = 0; j < o.n_guides; ++j)
        if (o.guides[j] != path) steering.push_back(j);
    const int g = steering.empty() ? -1 : steering.front();
    std::vector<GM_tag_t> guideVertices;
    if (o.o_t_version != 6) {
        out = fail(GM_SWEEP2_bad_options);
    } else if (laws && (n_profiles != 1 || !steering.empty())) {
        // a law carries one profile along the path alone
        out = fail(GM_SWEEP2_bad_options);
    } else {
        out = orderPath(path, n_profiles, path_vertices, pathWire);
        for (int k = 0; out.status == GM_SWEEP2_ok && k < o.n_path_vertices; ++k) {
            TopoDS_Shape v;
            if (checkClass(o.path_vertices[k], GM_CLASS_vertex) || bodyOf(o.path_vertices[k]) != path)
                out = fail(GM_SWEEP2_bad_path, {o.path_vertices[k]});
        }
        if (out.status == GM_SWEEP2_ok) out = readLaw(o.scale_law, path, pathWire, scale);
        if (out.status == GM_SWEEP2_ok) out = readLaw(o.twist_law, path, pathWire, twist);
        for (int j = 0; out.status == GM_SWEEP2_ok && j < o.n_guides; ++j)
            if (o.guides[j] == path)
                out = checkPathGuide(path, pathWire, o.guide_records ? &o.guide_records[j] : nullptr, n_profiles,
                                     o.tolerance);
        // every steering guide read; the first one starts the profiles' walks
        std::vector<SweepGuide> read(steering.size());
        for (size_t k = 0; out.status == GM_SWEEP2_ok && k < steering.size(); ++k) {
            const int j = steering[k];
            read[k].body = o.guides[j];
            out = readGuide(o.guides[j], o.guide_records ? &o.guide_records[j] : nullptr, n_profiles, profiles,
                            o.tolerance, pathWire, read[k].wire, read[k].at);
        }
        if (g >= 0 && out.status == GM_SWEEP2_ok) {
            guideWire = read[0].wire;
            guideVertices = read[0].at;
        }
        if (out.status == GM_SWEEP2_ok && o.alignment == kAlignSingleEdges) {
            std::vector<std::pair<int, TopoDS_Shape>> single{{path, pathWire}};
            for (const SweepGuide& sg : read) single.emplace_back(sg.body, sg.wire);
            for (const auto& [b, wire] : single) {
                int n = 0;
                for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) ++n;
                if (n != 1 && out.status == GM_SWEEP2_ok)
                    out = fail(b == path ? GM_SWEEP2_bad_path : GM_SWEEP2_bad_guide, {b});
            }
        }
        // the walks start at the first guide's vertices; with several guides
        // an open profile keeps its own start (a guide may run through a
        // vertex between its ends), the guides then found along the walks
        bool ownStart = false;
        if (out.status == GM_SWEEP2_ok && read.size() > 1) {
            Profile first;
            ownStart = readProfile(profiles[0], 0, first, &err) == GM_LOFT_ok && !first.point && !first.closed;
        }
        if (!err && out.status == GM_SWEEP2_ok)
            out = readProfiles(n_profiles, profiles, g >= 0 && !ownStart ? guideVertices.data() : nullptr, o, ps,
                               &err);
        if (!err && out.status == GM_SWEEP2_ok) {
            for (const Profile& p : ps)
                if (p.closed != ps[0].closed) out = fail(GM_SWEEP2_bad_profile, {p.body});
        }
        if (!err && out.status == GM_SWEEP2_ok && read.size() > 1) {
            // several guides: stations lofted along the guides
            out.status = sweepAlongGuides(ps, pathWire, path, path_vertices, read, o, results, out.faults, &err);
        } else if (!err && out.status == GM_SWEEP2_ok) {
            const TopoDS_Wire* guide = g >= 0 ? &guideWire : nullptr;
            out = sweep(ps, pathWire, path, path_vertices, guide, BRepFill_ContactOnBorder, o, scale, twist, results,
                        &err);
            // OCCT keeps contact with a guide for few profile shapes; the
            // guide then steers the profiles' turn alone, and must still
            // lie on the result
            if (!err && guide && out.status == GM_SWEEP2_build_failed)
                out = sweep(ps, pathWire, path, path_vertices, guide, BRepFill_NoContact, o, scale, twist, results,
                            &err);
        }
    }
    if (err) return err;
    results->status = out.status;
    if (out.status != GM_SWEEP2_ok && !out.faults.empty())
        if (int e = handOutVec(out.faults, &results->n_fault_entities, &results->fault_entities)) return e;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_make_swept_body_2_r_f(GM_BODY_make_swept_body_2_r_t* results) {
    if (!results) return GM_ERR_bad_argument;
    freeTracks(results->tracks, results->n_tracks);
    results->tracks = nullptr;
    results->n_tracks = 0;
    if (results->fault_entities) GM_MEMORY_free(results->fault_entities);
    results->fault_entities = nullptr;
    results->n_fault_entities = 0;
    return GM_ERR_OK;
}

}  // extern "C"
