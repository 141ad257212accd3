// Growing a wire body at its free ends, and filling it into a planar sheet
// once it closes. The wire's own edges and vertices are carried over into
// the new shape as they are (same OCCT sub-shapes), so they keep their tags
// and attributes; the new edge is built on the wire's free end vertices.

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRep_Builder.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <utility>
#include <vector>

#include "gmkernel/gm_geom.h"
#include "numbers.h"
#include "gmkernel/gm_wire.h"
#include "ops_common.h"
#include "topology.h"

namespace gmk::ops {
namespace {

struct FreeEnd {
    TopoDS_Vertex vertex;
    gp_Pnt point;
};

// The free end vertices of a wire body (model vertices with one edge).
std::vector<FreeEnd> freeEnds(int body) {
    std::vector<FreeEnd> out;
    const BodyTopology* t = topologyOf(body);
    if (!t) return out;
    for (int v : t->vertices) {
        const TNode* n = t->node(v);
        if (!n || n->edges.size() != 1 || n->shape.IsNull()) continue;
        const TopoDS_Vertex x = TopoDS::Vertex(n->shape);
        out.push_back(FreeEnd{x, BRep_Tool::Pnt(x)});
    }
    return out;
}

// The free end nearest to p within tol (-1 when none).
int nearestEnd(const std::vector<FreeEnd>& ends, const gp_Pnt& p, double tol) {
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        const double d = ends[i].point.Distance(p);
        if (d <= tol && (best < 0 || d < bestDistance)) {
            best = (int)i;
            bestDistance = d;
        }
    }
    return best;
}

// Precisions of joined vertices raised for the new edge; they are put back
// unless the operation keeps its result.
class RaisedPrecisions {
public:
    RaisedPrecisions() = default;
    RaisedPrecisions(const RaisedPrecisions&) = delete;
    RaisedPrecisions& operator=(const RaisedPrecisions&) = delete;
    ~RaisedPrecisions() {
        if (keep_) return;
        for (const auto& [v, tolerance] : raised_) {
            Handle(BRep_TVertex) tv = Handle(BRep_TVertex)::DownCast(v.TShape());
            if (!tv.IsNull()) tv->Tolerance(tolerance);
        }
    }
    void raise(const TopoDS_Vertex& v, double tolerance) {
        raised_.emplace_back(v, BRep_Tool::Tolerance(v));
        BRep_Builder().UpdateVertex(v, tolerance);
    }
    void keep() { keep_ = true; }

private:
    std::vector<std::pair<TopoDS_Vertex, double>> raised_;
    bool keep_ = false;
};

// The vertex an end of the new edge starts on: the joined free end (its
// precision raised to the gap when the gap is larger), or a new vertex.
TopoDS_Vertex endVertex(const std::vector<FreeEnd>& ends, int joined, const gp_Pnt& p, RaisedPrecisions& raised) {
    if (joined < 0) {
        TopoDS_Vertex v;
        BRep_Builder().MakeVertex(v, p, Precision::Confusion());
        return v;
    }
    const TopoDS_Vertex& v = ends[(size_t)joined].vertex;
    const double gap = ends[(size_t)joined].point.Distance(p);
    if (gap > BRep_Tool::Tolerance(v)) raised.raise(v, gap * 1.001);
    return v;
}

// The pieces (wires, loose edges) of a body's shape.
std::vector<TopoDS_Shape> piecesOf(const TopoDS_Shape& shape) {
    std::vector<TopoDS_Shape> parts;
    if (shape.IsNull()) return parts;
    if (shape.ShapeType() != TopAbs_COMPOUND) {
        parts.push_back(shape);
        return parts;
    }
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) parts.push_back(it.Value());
    return parts;
}

// A wire is closed when each of its vertices ends exactly two edge uses.
bool isClosedWire(const TopoDS_Wire& wire) {
    TopTools_IndexedMapOfShape vertices;
    std::vector<int> uses;
    for (TopExp_Explorer e(wire, TopAbs_EDGE); e.More(); e.Next()) {
        TopoDS_Vertex v[2];
        TopExp::Vertices(TopoDS::Edge(e.Current()), v[0], v[1]);
        for (const TopoDS_Vertex& x : v) {
            if (x.IsNull()) return false;
            const int i = vertices.Add(x);
            if ((size_t)i > uses.size()) uses.resize((size_t)i, 0);
            uses[(size_t)i - 1]++;
        }
    }
    if (uses.empty()) return false;
    return std::all_of(uses.begin(), uses.end(), [](int n) { return n == 2; });
}

// The edges as one wire, each turned to run on from the one before, walked
// from a free end (or from the first edge of a closed chain). Edges that do
// not form one simple chain keep the order and senses they came in.
TopoDS_Wire chainedWire(const std::vector<TopoDS_Edge>& edges) {
    BRep_Builder bb;
    TopoDS_Wire w;
    bb.MakeWire(w);
    const size_t n = edges.size();
    std::vector<TopoDS_Vertex> first(n), last(n);
    for (size_t i = 0; i < n; ++i) TopExp::Vertices(TopoDS::Edge(edges[i].Oriented(TopAbs_FORWARD)), first[i], last[i]);
    auto uses = [&](const TopoDS_Vertex& v) {
        int k = 0;
        for (size_t i = 0; i < n; ++i) k += (first[i].IsSame(v) ? 1 : 0) + (last[i].IsSame(v) ? 1 : 0);
        return k;
    };
    bool simple = true;
    size_t start = 0;
    bool startForward = true;
    bool foundEnd = false;
    for (size_t i = 0; i < n && simple; ++i) {
        if (first[i].IsNull() || last[i].IsNull()) simple = false;
        else if (uses(first[i]) > 2 || uses(last[i]) > 2) simple = false;
        else if (!foundEnd && uses(first[i]) == 1) start = i, startForward = true, foundEnd = true;
        else if (!foundEnd && uses(last[i]) == 1) start = i, startForward = false, foundEnd = true;
    }
    if (!simple) {
        for (const TopoDS_Edge& e : edges) bb.Add(w, e);
        return w;
    }
    std::vector<bool> done(n, false);
    size_t at = start;
    bool forward = startForward;
    for (size_t k = 0; k < n; ++k) {
        done[at] = true;
        bb.Add(w, edges[at].Oriented(forward ? TopAbs_FORWARD : TopAbs_REVERSED));
        const TopoDS_Vertex& tip = forward ? last[at] : first[at];
        bool next = false;
        for (size_t j = 0; j < n && !next; ++j) {
            if (done[j]) continue;
            if (first[j].IsSame(tip)) at = j, forward = true, next = true;
            else if (last[j].IsSame(tip)) at = j, forward = false, next = true;
        }
        if (!next) break;
    }
    for (size_t j = 0; j < n; ++j)
        if (!done[j]) bb.Add(w, edges[j]);  // a separate piece: as it came
    return w;
}

bool touches(const TopoDS_Shape& part, const TopoDS_Vertex& v) {
    for (TopExp_Explorer e(part, TopAbs_VERTEX); e.More(); e.Next())
        if (e.Current().IsSame(v)) return true;
    return false;
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" int GM_BODY_add_curve_to_wire(GM_tag_t body, GM_tag_t curve, GM_interval_t interval, double tolerance,
                                         GM_logical_t fill, int* n_new_edges, GM_tag_t** new_edges,
                                         int* n_new_faces, GM_tag_t** new_faces) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (n_new_faces) *n_new_faces = 0;
    if (new_faces) *new_faces = nullptr;
    if (!num::interval(interval) || !num::tolerance(tolerance)) return GM_ERR_bad_argument;

    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    const BodyTopology* topo = topologyOf(body);
    if (!topo || topo->type != GM_BODY_type_wire) return GM_ERR_bad_body_type;

    const Entity* ce = find(curve);
    if (!ce) return GM_ERR_bad_tag;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    if (c.IsNull()) return GM_ERR_wrong_class;
    const bool freeCurve = ce->owner == 0 && ce->cls != GM_CLASS_edge;
    const double t0 = interval.value[0], t1 = interval.value[1];
    if (!(t1 - t0 > Precision::PConfusion())) return GM_ERR_bad_argument;

    // Where the piece meets the wire.
    const double tol = std::max(tolerance, GM_LINEAR_TOLERANCE);
    const std::vector<FreeEnd> ends = freeEnds(body);
    const gp_Pnt a = c->Value(t0), b = c->Value(t1);
    const int ja = nearestEnd(ends, a, tol), jb = nearestEnd(ends, b, tol);
    if (ja < 0 && jb < 0) return GM_ERR_not_connected;
    if (ja == jb) return GM_ERR_bad_argument;  // both ends on one vertex: not a manifold wire

    RaisedPrecisions raised;
    BRepBuilderAPI_MakeEdge me(c, endVertex(ends, ja, a, raised), endVertex(ends, jb, b, raised), t0, t1);
    if (!me.IsDone()) return GM_ERR_bad_argument;
    const TopoDS_Edge edge = me.Edge();

    // The wire pieces the edge joins become one wire with it; other pieces
    // stay as they are.
    std::vector<TopoDS_Edge> chain;
    std::vector<TopoDS_Shape> others;
    for (const TopoDS_Shape& part : piecesOf(shape)) {
        const bool joined = (ja >= 0 && touches(part, ends[(size_t)ja].vertex)) ||
                            (jb >= 0 && touches(part, ends[(size_t)jb].vertex));
        if (!joined) {
            others.push_back(part);
            continue;
        }
        for (TopExp_Explorer e(part, TopAbs_EDGE); e.More(); e.Next()) chain.push_back(TopoDS::Edge(e.Current()));
    }
    chain.push_back(edge);
    TopoDS_Wire grown = chainedWire(chain);

    TopoDS_Shape result;
    TopoDS_Shape face;
    const bool closed = ja >= 0 && jb >= 0 && isClosedWire(grown);
    if (closed) grown.Closed(Standard_True);
    const bool onlyAcorns = std::all_of(others.begin(), others.end(),
                                        [](const TopoDS_Shape& o) { return o.ShapeType() == TopAbs_VERTEX; });
    if (fill && closed && onlyAcorns) {
        BRepBuilderAPI_MakeFace mf(grown, Standard_True);
        if (!mf.IsDone()) return GM_ERR_bad_argument;
        face = mf.Face();
        if (!isValidShape(face)) return GM_ERR_bad_argument;
        if (others.empty()) {
            result = face;
        } else {
            others.push_back(face);
            result = compoundOf(others);
        }
    } else if (others.empty()) {
        result = grown;
    } else {
        others.push_back(grown);
        result = compoundOf(others);
    }

    if (int err = setBodyShape(body, result, Handle(BRepTools_History)())) return err;
    raised.keep();
    if (freeCurve) erase(curve);

    const int edgeTag = tagOf(body, edge);
    if (edgeTag && n_new_edges && new_edges) {
        if (int err = handOut(&edgeTag, 1, new_edges)) return err;
        *n_new_edges = 1;
    } else if (edgeTag && n_new_edges) {
        *n_new_edges = 1;
    }
    if (!face.IsNull()) {
        const int faceTag = tagOf(body, face);
        if (faceTag && n_new_faces) *n_new_faces = 1;
        if (faceTag && new_faces)
            if (int err = handOut(&faceTag, 1, new_faces)) return err;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_VERTEX_delete_acorn(GM_tag_t vertex) {
    GM_GUARD_BEGIN
    TopoDS_Shape v;
    if (int err = shapeOf(vertex, v)) return err;
    if (v.ShapeType() != TopAbs_VERTEX) return GM_ERR_wrong_class;
    const int body = bodyOf(vertex);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    // the vertex must stand alone beside other pieces of the body
    std::vector<TopoDS_Shape> kept;
    bool found = false;
    for (const TopoDS_Shape& part : piecesOf(shape)) {
        if (part.IsSame(v)) {
            found = true;
            continue;
        }
        if (touches(part, TopoDS::Vertex(v))) return GM_ERR_bad_argument;
        kept.push_back(part);
    }
    if (!found || kept.empty()) return GM_ERR_bad_argument;
    const TopoDS_Shape result = kept.size() == 1 ? kept.front() : compoundOf(kept);
    return setBodyShape(body, result, Handle(BRepTools_History)());
    GM_GUARD_END
}

extern "C" int GM_VERTEX_set_precision(GM_tag_t vertex, double precision) {
    if (!num::finite(precision) || precision < 0) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape v;
    if (int err = shapeOf(vertex, v)) return err;
    if (v.ShapeType() != TopAbs_VERTEX) return GM_ERR_wrong_class;
    if (precision <= BRep_Tool::Tolerance(TopoDS::Vertex(v))) return GM_ERR_OK;
    // the body's copy takes the raised precision; tags follow the history
    const int body = bodyOf(vertex);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    Handle(BRepTools_History) h;
    const TopoDS_Shape copy = copyWithHistory(shape, h);
    const TopTools_ListOfShape& modified = h->Modified(v);
    if (modified.IsEmpty()) return GM_ERR_general;
    BRep_Builder().UpdateVertex(TopoDS::Vertex(modified.First()), precision);
    return setBodyShape(body, copy, h);
    GM_GUARD_END
}
