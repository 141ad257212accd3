// Splitting an edge at several points in one operation.
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"

#include <BRepAlgoAPI_Splitter.hxx>
#include <BRep_Builder.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Iterator.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools_History.hxx>
#include <BRep_Tool.hxx>
#include <Extrema_LocateExtPC.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace gmk;

namespace {
double precisionOf(const TopoDS_Shape& s) {
    if (s.ShapeType() == TopAbs_EDGE) return std::max(BRep_Tool::Tolerance(TopoDS::Edge(s)), Precision::Confusion());
    if (s.ShapeType() == TopAbs_VERTEX)
        return std::max(BRep_Tool::Tolerance(TopoDS::Vertex(s)), Precision::Confusion());
    return Precision::Confusion();
}

// The preferred image is a hint for this operation's rebuild only.
struct PreferredImagesCleared {
    ~PreferredImagesCleared() { session().preferredImages.clear(); }
};

// Where each point lies on the edge: its projection (off the edge within the
// edge's precision: GM_ERR_not_on_curve); at[i] when it is at a vertex.
int projectPoints(int edge, int n, const GM_tag_t* points, std::vector<gp_Pnt>& on, std::vector<bool>& at,
                  std::vector<double>& param) {
    const BodyTopology* t = nullptr;
    const TNode* node = nodeOf(edge, &t);
    if (!node || !t) return GM_ERR_bad_tag;
    const TopoDS_Edge e = TopoDS::Edge(node->shape);
    const double tol = precisionOf(e);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
    if (c.IsNull()) return GM_ERR_general;
    on.assign((size_t)n, gp_Pnt());
    at.assign((size_t)n, false);
    param.assign((size_t)n, 0.0);
    // A spline is sampled once for every point: each point's nearest sample
    // starts a local search, which stands when it lands on the curve within
    // the precision; otherwise (and for other curves) the full projection.
    const GeomAdaptor_Curve adaptor(c, f, l);
    const GeomAbs_CurveType type = adaptor.GetType();
    std::vector<std::pair<double, gp_Pnt>> samples;
    if (n > 1 && (type == GeomAbs_BSplineCurve || type == GeomAbs_BezierCurve)) {
        const int spans = std::max(1, adaptor.NbIntervals(GeomAbs_CN));
        const int count = std::min(8 * spans, 8192);
        for (int k = 0; k <= count; ++k) {
            const double u = f + (l - f) * k / count;
            samples.emplace_back(u, adaptor.Value(u));
        }
    }
    for (int i = 0; i < n; ++i) {
        gp_Pnt p;
        if (int st = pointOf(points[i], p)) return st;
        for (int v : node->vertex) {
            if (!v) continue;
            const TopoDS_Vertex vs = TopoDS::Vertex(t->node(v)->shape);
            if (BRep_Tool::Pnt(vs).Distance(p) <= std::max(tol, precisionOf(vs))) at[(size_t)i] = true;
        }
        if (!samples.empty()) {
            size_t nearest = 0;
            double best = samples[0].second.SquareDistance(p);
            for (size_t k = 1; k < samples.size(); ++k) {
                const double d = samples[k].second.SquareDistance(p);
                if (d < best) best = d, nearest = k;
            }
            Extrema_LocateExtPC local(p, adaptor, samples[nearest].first, Precision::PConfusion());
            if (local.IsDone() && local.IsMin() && std::sqrt(local.SquareDistance()) <= tol) {
                on[(size_t)i] = local.Point().Value();
                param[(size_t)i] = local.Point().Parameter();
                continue;
            }
        }
        GeomAPI_ProjectPointOnCurve proj(p, c, f, l);
        if (proj.NbPoints() == 0 || proj.LowerDistance() > tol) {
            if (!at[(size_t)i]) return GM_ERR_not_on_curve;
            on[(size_t)i] = p;
            continue;
        }
        on[(size_t)i] = proj.NearestPoint();
        param[(size_t)i] = proj.LowerDistanceParameter();
    }
    return GM_ERR_OK;
}
bool holdsShape(const TopoDS_Shape& s, const TopoDS_Shape& part) {
    for (TopExp_Explorer x(s, part.ShapeType()); x.More(); x.Next())
        if (x.Current().IsSame(part)) return true;
    return false;
}

// The body's shape with the edge replaced by its pieces, in the wire's order
// (reversed pieces in reverse order where the wire uses the edge reversed).
// False where the direct route does not apply (located shapes, an edge used
// other than forward or reversed).
bool replaceEdge(const TopoDS_Shape& s, const TopoDS_Edge& edge, const std::vector<TopoDS_Edge>& pieces,
                 TopoDS_Shape& out) {
    if (!s.Location().IsIdentity()) return false;
    BRep_Builder B;
    TopoDS_Shape copy = s.EmptyCopied();
    for (TopoDS_Iterator it(s, Standard_False, Standard_False); it.More(); it.Next()) {
        const TopoDS_Shape& child = it.Value();
        if (child.IsSame(edge)) {
            if (!child.Location().IsIdentity()) return false;
            if (child.Orientation() == TopAbs_FORWARD) {
                for (const TopoDS_Edge& p : pieces) B.Add(copy, p);
            } else if (child.Orientation() == TopAbs_REVERSED) {
                for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) B.Add(copy, p->Reversed());
            } else {
                return false;
            }
        } else if (child.ShapeType() < TopAbs_EDGE && holdsShape(child, edge)) {
            TopoDS_Shape sub;
            if (!replaceEdge(child, edge, pieces, sub)) return false;
            B.Add(copy, sub);
        } else {
            B.Add(copy, child);
        }
    }
    copy.Closed(s.Closed());
    out = copy;
    return true;
}

// The direct route for an edge of a body without faces (a wire body): the
// edge's curve cut at the sorted parameters into pieces that share the
// edge's end vertices and new vertices at the cuts; nothing else changes.
bool cutWireEdge(const TopoDS_Shape& whole, const TopoDS_Edge& edge, const std::vector<std::pair<double, gp_Pnt>>& cuts,
                 double tol, TopoDS_Shape& result, Handle(BRepTools_History)& history) {
    if (TopExp_Explorer(whole, TopAbs_FACE).More() || !edge.Location().IsIdentity()) return false;
    const TopoDS_Edge forward = TopoDS::Edge(edge.Oriented(TopAbs_FORWARD));
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(forward, v0, v1);
    if (v0.IsNull() || v1.IsNull()) return false;
    double f = 0, l = 0;
    BRep_Tool::Range(forward, f, l);
    BRep_Builder B;
    std::vector<TopoDS_Vertex> vertices{v0};
    std::vector<double> at{f};
    for (const auto& c : cuts) {
        if (!(c.first > at.back()) || !(c.first < l)) return false;
        TopoDS_Vertex v;
        B.MakeVertex(v, c.second, tol);
        vertices.push_back(v);
        at.push_back(c.first);
    }
    vertices.push_back(v1);
    at.push_back(l);
    std::vector<TopoDS_Edge> pieces;
    history = new BRepTools_History;
    for (size_t i = 0; i + 1 < vertices.size(); ++i) {
        TopoDS_Edge piece = TopoDS::Edge(forward.EmptyCopied());
        B.Add(piece, vertices[i].Oriented(TopAbs_FORWARD));
        B.Add(piece, vertices[i + 1].Oriented(TopAbs_REVERSED));
        B.Range(piece, at[i], at[i + 1]);
        pieces.push_back(piece);
        history->AddModified(edge, piece);
    }
    return replaceEdge(whole, edge, pieces, result);
}
}  // namespace

extern "C" int GM_EDGE_imprint_points(GM_tag_t edge, int n_points, const GM_tag_t* points, GM_tag_t* new_vertices,
                                      int* n_new_edges, GM_tag_t* new_edges) {
    if (n_new_edges) *n_new_edges = 0;
    if (n_points <= 0 || !points || !new_vertices) return GM_ERR_bad_argument;
    std::fill(new_vertices, new_vertices + n_points, 0);
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    GM_GUARD_BEGIN
    std::vector<gp_Pnt> on;
    std::vector<bool> at;
    // every point checked before anything changes
    std::vector<double> param;
    if (int st = projectPoints(edge, n_points, points, on, at, param)) return st;
    int first = 0;
    if (nodeOf(edge)->kind == GM_EDGE_ring) {
        // A ring takes its first point as the single imprint does: it gets
        // its vertex there and stays one edge; the others split it.
        GM_tag_t vertex = 0, piece = 0;
        const int st = GM_EDGE_imprint_point(edge, points[0], &vertex, &piece);
        if (st && st != GM_ERR_at_vertex) return st;
        new_vertices[0] = vertex;
        first = 1;
        if (first == n_points) return GM_ERR_OK;
        if (int again = projectPoints(edge, n_points, points, on, at, param)) return again;
    }
    const BodyTopology* t = nullptr;
    const TNode* n = nodeOf(edge, &t);
    const int body = t->body;
    const TopoDS_Edge e = TopoDS::Edge(n->shape);
    const double tol = precisionOf(e);
    // the points to cut at: not at a vertex, nor at an earlier point
    std::vector<int> cut;
    TopTools_ListOfShape tools;
    for (int i = first; i < n_points; ++i) {
        if (at[(size_t)i]) continue;
        bool repeated = false;
        for (int j : cut) repeated = repeated || on[(size_t)j].Distance(on[(size_t)i]) <= tol;
        if (first && new_vertices[0]) {
            gp_Pnt p0;
            if (pointOf(new_vertices[0], p0) == GM_ERR_OK && p0.Distance(on[(size_t)i]) <= tol) repeated = true;
        }
        if (repeated) continue;
        cut.push_back(i);
        tools.Append(BRepBuilderAPI_MakeVertex(on[(size_t)i]).Vertex());
    }
    if (cut.empty()) return GM_ERR_OK;
    const std::vector<int> oldVertices = t->vertices;
    const TopoDS_Shape before = n->shape;
    TopoDS_Shape result;
    Handle(BRepTools_History) h;
    std::vector<std::pair<double, gp_Pnt>> cuts;
    for (int i : cut) cuts.emplace_back(param[(size_t)i], on[(size_t)i]);
    std::sort(cuts.begin(), cuts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!cutWireEdge(find(body)->shape, e, cuts, tol, result, h)) {
        TopTools_ListOfShape args;
        args.Append(find(body)->shape);
        BRepAlgoAPI_Splitter splitter;
        splitter.SetArguments(args);
        splitter.SetTools(tools);
        splitter.SetNonDestructive(true);
        splitter.Build();
        if (!splitter.IsDone() || splitter.HasErrors()) return GM_ERR_general;
        h = splitter.History();
        result = splitter.Shape();
    }
    PreferredImagesCleared cleared;
    // the piece from the edge's start keeps the edge's tag
    const bool reversed = edgeReversed(edge);
    const TopoDS_Vertex startVertex = reversed ? TopExp::LastVertex(e) : TopExp::FirstVertex(e);
    if (!h.IsNull())
        for (const TopoDS_Shape& img : h->Modified(before)) {
            TopoDS_Vertex a, b;
            TopExp::Vertices(TopoDS::Edge(img), a, b);
            if ((reversed ? b : a).IsSame(startVertex)) {
                session().preferredImages.push_back(img);
                break;
            }
        }
    if (int st = setBodyShape(body, result, h)) return st;
    // each cut's vertex: the new one nearest its point
    const BodyTopology* nt = topologyOf(body);
    for (int i : cut) {
        double best = 2 * tol;
        for (int v : nt->vertices) {
            if (std::find(oldVertices.begin(), oldVertices.end(), v) != oldVertices.end()) continue;
            const double d = BRep_Tool::Pnt(TopoDS::Vertex(nt->node(v)->shape)).Distance(on[(size_t)i]);
            if (d <= best) {
                best = d;
                new_vertices[i] = v;
            }
        }
    }
    // the new pieces in order along the edge
    if (n_new_edges && new_edges && !h.IsNull()) {
        std::vector<std::pair<double, int>> pieces;
        for (const TopoDS_Shape& img : h->Modified(before)) {
            const int et = tagOf(body, img);
            if (!et || et == edge) continue;
            double a = 0, b = 0;
            BRep_Tool::Range(TopoDS::Edge(img), a, b);
            pieces.emplace_back(reversed ? -b : a, et);
        }
        std::sort(pieces.begin(), pieces.end());
        for (size_t k = 0; k < pieces.size() && (int)k < n_points; ++k) new_edges[k] = pieces[k].second;
        *n_new_edges = (int)std::min(pieces.size(), (size_t)n_points);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}
