// Loop replacement: edges split and merged at vertices, curves and points
// detached and attached again, surfaces attached to faces. OCCT cannot hold
// an edge without a curve, so detached slots wait in the body's record
// (LoopEdit) and the shape is made again, with its history, once every slot
// is filled.
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepLib.hxx>
#include <BRepTools_ReShape.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <GeomConvert_CompCurveToBSplineCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Line.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <ShapeFix_Edge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <set>

#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_topol.h"
#include "gmkernel/gm_trace.h"
#include "loop_edit.h"
#include "ops.h"
#include "ops_common.h"

using namespace gmk;

namespace {

// Null both for an unknown body and for a body with nothing detached; the callers take either as
// no edit pending.
const LoopEdit* editOf(int body) {
    const Entity* b = find(body);
    return b ? b->loopEdit.get() : nullptr;
}

// Each call puts a fresh copy of the edit into the body's record, so whoever still shares the old
// one sees it unchanged. A pointer from editOf taken before this call may no longer be valid after
// it.
LoopEdit& editFor(int body) {
    Entity* b = mut(body);
    auto copy = b->loopEdit ? std::make_shared<LoopEdit>(*b->loopEdit) : std::make_shared<LoopEdit>();
    b->loopEdit = copy;
    return *copy;
}

// Model start and end vertex of an edge (its direction, not its OCCT edge's).
void modelVertices(const TNode& n, int v[2]) {
    // The node lists its vertices in the direction of the OCCT edge, so a reversed edge swaps
    // them. A first vertex of 0 marks a ring without vertices, which the callers test for.
    const bool rev = edgeReversed(n.tag);
    v[0] = rev ? n.vertex[1] : n.vertex[0];
    v[1] = rev ? n.vertex[0] : n.vertex[1];
}

// The point of a vertex as the pending edit sees it; false when its slot is empty.
bool vertexPoint(int vertex, gp_Pnt& p) {
    int pt = 0;
    if (vertexIsPending(vertex, &pt)) {
        if (!pt || !find(pt)) return false;
        p = find(pt)->point;
        return true;
    }
    // A vertex that was not detached still has its point in the shape.
    const TNode* n = nodeOf(vertex);
    if (!n) return false;
    p = BRep_Tool::Pnt(TopoDS::Vertex(n->shape));
    return true;
}

// Takes the nearest projection and leaves u as it was when there is none within tol;
// pendingInterval fails in that case.
bool paramOn(const Handle(Geom_Curve)& c, const gp_Pnt& p, double tol, double& u) {
    GeomAPI_ProjectPointOnCurve pr(p, c);
    if (pr.NbPoints() == 0 || pr.LowerDistance() > tol) return false;
    u = pr.LowerDistanceParameter();
    return true;
}

// Ten times the vertex's own tolerance, but at least 1e-6: a vertex of 1e-7 gives 1e-6, one of
// 1e-5 gives 1e-4.
double vertexTol(int vertex) {
    const TNode* n = nodeOf(vertex);
    return n ? std::max(10 * BRep_Tool::Tolerance(TopoDS::Vertex(n->shape)), 1e-6) : 1e-6;
}

// A slot holding 0 is detached and still waits for its curve or point.
bool slotsFilled(const LoopEdit& le) {
    for (auto& [e, c] : le.curves)
        if (!c) return false;
    for (auto& [v, p] : le.points)
        if (!p) return false;
    return true;
}

// Makes the body again once every slot is filled and every attached curve
// runs with its edge: edges on the attached curves between the vertices'
// points, the faces' curves on their surfaces by projection.
int completeEdit(int body) {
    const LoopEdit* le = editOf(body);
    // Waiting is no error: the attaching call succeeds and the body keeps its old shape until a
    // later call fills the last slot.
    if (!le || !slotsFilled(*le)) return GM_ERR_OK;
    // A curve that runs against its edge also keeps the edit waiting, although every slot is
    // filled.
    for (auto& [e, c] : le->curves)
        if (pendingCurveRunsAgainst(e)) return GM_ERR_OK;
    // A copy, because the edit in the body's record is dropped further down while its slots are
    // still read after that.
    const LoopEdit edit = *le;
    Handle(BRepTools_History) h;
    // The work is done on a copy of the shape, so a failure before setBodyShape leaves the body's
    // shape as it was. The history leads from each old subshape to its copy, which is what has to
    // be replaced.
    const TopoDS_Shape copy = ops::copyWithHistory(find(body)->shape, h);
    auto copied = [&](const TopoDS_Shape& s) { return h->Modified(s).First(); };
    BRepTools_ReShape rs;
    std::map<int, TopoDS_Vertex> newVertex;
    for (auto& [v, pt] : edit.points) {
        const TNode* n = nodeOf(v);
        if (!n) return GM_ERR_bad_tag;
        const TopoDS_Vertex nv = BRepBuilderAPI_MakeVertex(find(pt)->point);
        BRep_Builder().UpdateVertex(nv, std::max(BRep_Tool::Tolerance(TopoDS::Vertex(n->shape)), 1e-7));
        rs.Replace(copied(n->shape).Oriented(TopAbs_FORWARD), nv);
        newVertex[v] = nv;
    }
    // The new edges must share the vertices their neighbours use: the replacement where the point
    // was attached anew, otherwise the copied vertex.
    auto vertexShape = [&](int v) -> TopoDS_Vertex {
        auto it = newVertex.find(v);
        if (it != newVertex.end()) return it->second;
        return TopoDS::Vertex(copied(nodeOf(v)->shape).Oriented(TopAbs_FORWARD));
    };
    std::vector<TopoDS_Edge> made;
    for (auto& [e, ctag] : edit.curves) {
        const TNode* n = nodeOf(e);
        if (!n) return GM_ERR_bad_tag;
        Handle(Geom_Curve) c = find(ctag)->curve;
        int v[2];
        modelVertices(*n, v);
        TopoDS_Edge ne;
        // A ring has no vertices to bound it, so the edge takes the whole curve.
        if (!v[0]) {
            BRepBuilderAPI_MakeEdge me(c);
            if (!me.IsDone()) return GM_ERR_general;
            ne = me.Edge();
        } else {
            double f = 0, l = 0;
            // Points are attached without being tested against the curves, so an attached point
            // that lies off its edge's curve is found here.
            if (!pendingInterval(e, &f, &l)) return GM_ERR_not_on_curve;
            BRepBuilderAPI_MakeEdge me(c, vertexShape(v[0]), vertexShape(v[1]), f, l);
            if (!me.IsDone()) return GM_ERR_not_on_curve;
            ne = me.Edge();
        }
        // the new OCCT edge runs with the model edge
        const TopoDS_Shape old = copied(n->shape).Oriented(TopAbs_FORWARD);
        // The new edge runs in the model direction. Where the old OCCT edge ran the other way, it
        // is put in reversed, so that each wire still passes through it in the same sense.
        rs.Replace(old, edgeReversed(e) ? ne.Reversed() : TopoDS_Shape(ne));
        made.push_back(ne);
        session().pendingGeometry[e] = ctag;
    }
    TopoDS_Shape result = rs.Apply(copy);
    ShapeFix_Edge sfe;
    // The new edges carry a curve in space only, and each face that uses one needs its curve on
    // the surface too. IsSame ignores orientation, so both uses of an edge between two faces are
    // found.
    for (TopExp_Explorer fx(result, TopAbs_FACE); fx.More(); fx.Next()) {
        const TopoDS_Face& face = TopoDS::Face(fx.Current());
        for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next())
            for (const TopoDS_Edge& ne : made)
                if (ex.Current().IsSame(ne)) sfe.FixAddPCurve(TopoDS::Edge(ex.Current()), face, false, 1e-7);
    }
    // The projected curves have to agree with the space curve at equal parameters, and the
    // tolerances are then raised to cover what gap is left.
    for (const TopoDS_Edge& ne : made) BRepLib::SameParameter(ne, 1e-7, true);
    BRepLib::UpdateTolerances(result, false);
    // Joins the two steps, old shape to copy and copy to result, so that setBodyShape gets one
    // history from the body's present shape to the new one.
    h->Merge(rs.History());
    mut(body)->loopEdit.reset();
    // The new OCCT edges run with their model edges, so the old reversal no longer holds.
    for (auto& [e, c] : edit.curves) mut(e)->reversed = false;
    if (int err = setBodyShape(body, result, h)) return err;
    // The points now belong to their vertices: each gets its owner and leaves its partition's
    // list. A vertex or point that is gone after the rebuild is passed over.
    for (auto& [v, pt] : edit.points) {
        if (!find(v) || !find(pt)) continue;
        mut(pt)->owner = v;
        mut(v)->members = {pt};
        session().partitions[find(pt)->partition].geoms.remove(pt);
    }
    return GM_ERR_OK;
}

// A free curve or point entity (not attached to anything).
bool freeGeometry(int tag, bool curve) {
    const Entity* g = find(tag);
    if (!g || g->owner) return false;
    return curve ? GM_CLASS_is_curve(g->cls) : g->cls == GM_CLASS_point;
}

}  // namespace

namespace gmk {

// True with a curve of 0 means detached and still empty; true with a tag means attached and
// waiting for the rebuild. When it is false the curve is 0 as well.
bool edgeIsPending(int edge, int* curve) {
    if (curve) *curve = 0;
    const LoopEdit* le = editOf(bodyOf(edge));
    if (!le) return false;
    auto it = le->curves.find(edge);
    if (it == le->curves.end()) return false;
    if (curve) *curve = it->second;
    return true;
}

// Answers for a vertex's point as edgeIsPending does for an edge's curve.
bool vertexIsPending(int vertex, int* point) {
    if (point) *point = 0;
    const LoopEdit* le = editOf(bodyOf(vertex));
    if (!le) return false;
    auto it = le->points.find(vertex);
    if (it == le->points.end()) return false;
    if (point) *point = it->second;
    return true;
}

// Starts from the curve's whole range and moves each end to the parameter of its vertex. An end
// whose point is still detached keeps the curve's own limit, so a curve can be tested before its
// points come. False when no curve is attached or a known point lies off it.
bool pendingInterval(int edge, double* first, double* last) {
    int ctag = 0;
    if (!edgeIsPending(edge, &ctag) || !ctag || !find(ctag)) return false;
    Handle(Geom_Curve) c = find(ctag)->curve;
    *first = c->FirstParameter();
    *last = c->LastParameter();
    const TNode* n = nodeOf(edge);
    int v[2];
    modelVertices(*n, v);
    if (!v[0]) return true;
    gp_Pnt p;
    if (vertexPoint(v[0], p) && !paramOn(c, p, vertexTol(v[0]), *first)) return false;
    if (vertexPoint(v[1], p) && !paramOn(c, p, vertexTol(v[1]), *last)) return false;
    if (v[0] == v[1] || (c->IsPeriodic() && *last <= *first)) {
        // An arc across the seam of a periodic curve ends one period later: on a circle, a start
        // at 1.5 pi and an end at 0.5 pi give 1.5 pi to 2.5 pi. A closed edge with both ends at
        // one parameter gets a full turn the same way.
        if (c->IsPeriodic() && *last <= *first) *last += c->Period();
    }
    return true;
}

// On a line whose start vertex projects to 10 and end vertex to 0, the interval comes back as 10
// to 0, and the curve runs against the edge. Periodic curves have their end raised by
// pendingInterval and so do not count, nor do rings and closed edges.
bool pendingCurveRunsAgainst(int edge) {
    double f = 0, l = 0;
    if (!pendingInterval(edge, &f, &l)) return false;
    const TNode* n = nodeOf(edge);
    int v[2];
    modelVertices(*n, v);
    return v[0] && v[0] != v[1] && f > l;
}

// With handled false and GM_ERR_OK, none of the edges is pending and the caller has them still to
// deal with. One pending edge is enough to make this function answer for the whole call.
int attachPendingCurves(int n_edges, const int* edges, const int* curves, bool* handled) {
    *handled = false;
    int pending = 0;
    for (int i = 0; i < n_edges; ++i) pending += edgeIsPending(edges[i], nullptr) ? 1 : 0;
    if (!pending) return GM_ERR_OK;
    *handled = true;
    int body = 0;
    for (int i = 0; i < n_edges; ++i) {
        int slot = 0;
        // Each edge must be detached and its slot empty, so a call mixing pending edges with
        // others is refused. This loop runs to its end before a slot is written.
        if (!edgeIsPending(edges[i], &slot) || slot || !freeGeometry(curves[i], true))
            return recordFailure("GM_EDGE_attach_curves", GM_ERR_bad_argument, GM_ERROR_kind_failed, edges[i]);
        if (body && bodyOf(edges[i]) != body) return GM_ERR_bad_argument;
        body = bodyOf(edges[i]);
    }
    for (int i = 0; i < n_edges; ++i) editFor(body).curves[edges[i]] = curves[i];
    // the curves must pass through the vertices' points known so far
    for (int i = 0; i < n_edges; ++i) {
        double f = 0, l = 0;
        if (!pendingInterval(edges[i], &f, &l)) {
            // One curve off its vertices empties the slots of the whole call again, so none of its
            // curves stays attached.
            for (int j = 0; j < n_edges; ++j) editFor(body).curves[edges[j]] = 0;
            return recordFailure("GM_EDGE_attach_curves", GM_ERR_not_on_curve, GM_ERROR_kind_failed, edges[i]);
        }
    }
    return completeEdit(body);
}

namespace {

// Two trimmed curves, b continuing where a ends, as one curve when both lie
// on one line (a segment) or one circle running the same way (an arc short
// of a full turn); null otherwise.
Handle(Geom_Curve) joinedOnOneCurve(const Handle(Geom_Curve)& a, const Handle(Geom_Curve)& b) {
    const Handle(Geom_TrimmedCurve) ta = Handle(Geom_TrimmedCurve)::DownCast(a);
    const Handle(Geom_TrimmedCurve) tb = Handle(Geom_TrimmedCurve)::DownCast(b);
    // Both curves must come trimmed, as mergeEdgesAtVertex makes them, since the ends are read
    // from the trimmed range.
    if (ta.IsNull() || tb.IsNull()) return nullptr;
    constexpr double tol = 1e-7;
    const gp_Pnt p0 = a->Value(a->FirstParameter()), p1 = b->Value(b->LastParameter());
    if (auto la = Handle(Geom_Line)::DownCast(ta->BasisCurve())) {
        auto lb = Handle(Geom_Line)::DownCast(tb->BasisCurve());
        if (lb.IsNull()) return nullptr;
        const gp_Lin line = la->Lin();
        // Parallel directions may be opposite, so the sense is tested apart below; here both ends
        // of b must lie on a's line and the joined segment must have a length.
        if (!line.Direction().IsParallel(lb->Lin().Direction(), 1e-9) || line.Distance(p1) > tol ||
            line.Distance(b->Value(b->FirstParameter())) > tol || p0.Distance(p1) <= tol)
            return nullptr;
        // Each piece must run the way of the whole. With a from 0 to 4 and b from 4 back to 3, the
        // whole runs from 0 to 3 but b points backwards, and the curves are not joined.
        const gp_Vec along(p0, p1);
        if (along.Dot(gp_Vec(a->Value(a->FirstParameter()), a->Value(a->LastParameter()))) <= 0 ||
            along.Dot(gp_Vec(b->Value(b->FirstParameter()), b->Value(b->LastParameter()))) <= 0)
            return nullptr;
        // The new line starts at p0, so pieces from 2 to 5 and 5 to 9 give a range of 0 to 7.
        return new Geom_TrimmedCurve(new Geom_Line(p0, gp_Dir(along)), 0.0, p0.Distance(p1));
    }
    if (auto ca = Handle(Geom_Circle)::DownCast(ta->BasisCurve())) {
        auto cb = Handle(Geom_Circle)::DownCast(tb->BasisCurve());
        if (cb.IsNull()) return nullptr;
        const gp_Circ x = ca->Circ(), y = cb->Circ();
        // The axes must point the same way, not just be parallel, as an opposite axis means an arc
        // running the other way round.
        if (x.Location().Distance(y.Location()) > tol || std::fabs(x.Radius() - y.Radius()) > tol ||
            !x.Axis().Direction().IsEqual(y.Axis().Direction(), 1e-9))
            return nullptr;
        // The two circles may count their angles from different directions, so b gives only its
        // length: a from 0 to pi/2 and b of length pi give 0 to 1.5 pi on a's circle.
        const double sweep = (ta->LastParameter() - ta->FirstParameter()) + (tb->LastParameter() - tb->FirstParameter());
        if (sweep >= 2 * M_PI - 1e-9) return nullptr;
        Handle(Geom_Circle) c = Handle(Geom_Circle)::DownCast(ca->Copy());
        return new Geom_TrimmedCurve(c, ta->FirstParameter(), ta->FirstParameter() + sweep);
    }
    return nullptr;
}

// The two edges at a vertex of exactly two edges merged into one: `kept`
// (the first at the vertex in kernel order, or the edge other than `gone`
// when one is named) keeps its tag, the other edge and the vertex die. The
// merged edge runs on the two curves joined along the kept edge; with
// `simplest`, curves on one line or one circle join into that line or
// circle, others into one B-curve.
int mergeEdgesAtVertex(int vertex, int gone, bool simplest, GM_tag_t* kept_edge) {
    const BodyTopology* t = nullptr;
    const TNode* vn = nodeOf(vertex, &t);
    // The same edge listed twice is one closed edge through the vertex, which leaves nothing to
    // merge.
    if (!vn || vn->edges.size() != 2 || vn->edges[0] == vn->edges[1]) return GM_ERR_bad_argument;
    const int body = t->body;
    int e1 = vn->edges[0], e2 = vn->edges[1];
    if (gone) {
        if (gone != e1 && gone != e2) return GM_ERR_bad_argument;
        // From here on e1 is the edge that is kept and e2 the one that goes.
        if (gone == e1) std::swap(e1, e2);
    }
    if (edgeIsPending(e1, nullptr) || edgeIsPending(e2, nullptr)) return GM_ERR_bad_argument;
    const TNode* n1 = t->node(e1);
    const TNode* n2 = t->node(e2);
    int v1[2], v2[2];
    modelVertices(*n1, v1);
    modelVertices(*n2, v2);
    // e1's curve in its model direction, then e2's continuing from the vertex
    // (or e2's ending at the vertex, then e1's)
    auto modelCurve = [&](const TNode* n, bool flip) -> Handle(Geom_Curve) {
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(n->shape), f, l);
        if (c.IsNull()) return c;
        Handle(Geom_Curve) tc = new Geom_TrimmedCurve(Handle(Geom_Curve)::DownCast(c->Copy()), f, l);
        // A reversed edge that must also be flipped needs no turning, as the two cancel. The curve
        // is copied first, so the body's own geometry is not shared with the result.
        return (edgeReversed(n->tag) != flip) ? tc->Reversed() : tc;
    };
    // The joined curve runs in e1's direction whichever end is at the vertex. With e1 from A to V
    // and e2 from B to V, e2 is flipped and the result runs A, V, B; with e1 leaving V, e2 is put
    // in front and turned to end there.
    const bool e1EndsHere = v1[1] == vertex;
    Handle(Geom_Curve) a, b;
    int start = 0, end = 0;
    if (e1EndsHere) {
        a = modelCurve(n1, false);
        b = modelCurve(n2, v2[0] != vertex);
        start = v1[0];
        end = v2[0] == vertex ? v2[1] : v2[0];
    } else {
        a = modelCurve(n2, v2[1] != vertex);
        b = modelCurve(n1, false);
        start = v2[1] == vertex ? v2[0] : v2[1];
        end = v1[1];
    }
    if (a.IsNull() || b.IsNull() || !start || !end) return GM_ERR_general;
    Handle(Geom_Curve) joined = simplest ? joinedOnOneCurve(a, b) : Handle(Geom_Curve)();
    // Reached when a B-curve was asked for, and also when the two curves share no line or circle.
    // The second curve is added after the first and must meet it within 1e-6.
    if (joined.IsNull()) {
        GeomConvert_CompCurveToBSplineCurve cc(Handle(Geom_BoundedCurve)::DownCast(a));
        if (!cc.Add(Handle(Geom_BoundedCurve)::DownCast(b), 1e-6, true)) return GM_ERR_general;
        joined = cc.BSplineCurve();
    }
    Handle(BRepTools_History) h;
    // As in completeEdit, the body's shape is left alone until setBodyShape takes the result.
    const TopoDS_Shape copy = ops::copyWithHistory(find(body)->shape, h);
    auto copied = [&](const TopoDS_Shape& s) { return h->Modified(s).First(); };
    const TopoDS_Vertex vs = TopoDS::Vertex(copied(t->node(start)->shape).Oriented(TopAbs_FORWARD));
    const TopoDS_Vertex ve = TopoDS::Vertex(copied(t->node(end)->shape).Oriented(TopAbs_FORWARD));
    BRepBuilderAPI_MakeEdge me(joined, vs, ve, joined->FirstParameter(), joined->LastParameter());
    if (!me.IsDone()) return GM_ERR_general;
    const TopoDS_Edge ne = me.Edge();
    BRepTools_ReShape rs;
    rs.Replace(copied(n1->shape).Oriented(TopAbs_FORWARD), edgeReversed(e1) ? ne.Reversed() : TopoDS_Shape(ne));
    // The merged edge stands in e1's place and spans both, so e2 leaves the wires, and with it the
    // last use of the vertex between them.
    rs.Remove(copied(n2->shape).Oriented(TopAbs_FORWARD));
    TopoDS_Shape result = rs.Apply(copy);
    ShapeFix_Edge sfe;
    for (TopExp_Explorer fx(result, TopAbs_FACE); fx.More(); fx.Next())
        for (TopExp_Explorer ex(fx.Current(), TopAbs_EDGE); ex.More(); ex.Next())
            if (ex.Current().IsSame(ne))
                sfe.FixAddPCurve(TopoDS::Edge(ex.Current()), TopoDS::Face(fx.Current()), false, 1e-7);
    BRepLib::SameParameter(ne, 1e-7, true);
    h->Merge(rs.History());
    // The merged edge was built in e1's model direction, so its reversal is cleared before the
    // body takes the shape.
    mut(e1)->reversed = false;
    if (int err = setBodyShape(body, result, h)) return err;
    if (kept_edge) *kept_edge = e1;
    return GM_ERR_OK;
}

}  // namespace

}  // namespace gmk

extern "C" {

int GM_EDGE_detach_curves(int n_edges, const GM_tag_t* edges) {
    if (n_edges <= 0 || !edges) return GM_ERR_bad_argument;
    // The classes are checked for the whole list first, so a wrong tag leaves every edge attached.
    for (int i = 0; i < n_edges; ++i)
        if (int st = checkClass(edges[i], GM_CLASS_edge)) return st;
    GM_GUARD_BEGIN
    for (int i = 0; i < n_edges; ++i) {
        const int e = edges[i];
        int attached = 0;
        if (edgeIsPending(e, &attached)) {
            // A curve attached but not yet built into the shape is erased, and the slot is empty
            // again.
            if (attached) erase(attached);
            editFor(bodyOf(e)).curves[e] = 0;
            continue;
        }
        const TNode* n = nodeOf(e);
        // The curve entity is erased only if this edge owns it. The shape itself keeps its curve
        // until completeEdit replaces the edge.
        if (n && n->geom && find(n->geom) && find(n->geom)->owner == e) erase(n->geom);
        editFor(bodyOf(e)).curves[e] = 0;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_VERTEX_detach_points(int n_vertices, const GM_tag_t* vertices) {
    if (n_vertices <= 0 || !vertices) return GM_ERR_bad_argument;
    for (int i = 0; i < n_vertices; ++i)
        if (int st = checkClass(vertices[i], GM_CLASS_vertex)) return st;
    GM_GUARD_BEGIN
    for (int i = 0; i < n_vertices; ++i) {
        const int v = vertices[i];
        int attached = 0;
        if (vertexIsPending(v, &attached)) {
            if (attached) erase(attached);
        } else {
            const Entity* ve = find(v);
            // The vertex's point entity goes too, and the member list is cleared so that it does
            // not name an erased tag.
            if (!ve->members.empty() && find(ve->members.front())) erase(ve->members.front());
            mut(v)->members.clear();
        }
        editFor(bodyOf(v)).points[v] = 0;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_VERTEX_attach_points(int n_vertices, const GM_tag_t* vertices, const GM_tag_t* points) {
    if (n_vertices <= 0 || !vertices || !points) return GM_ERR_bad_argument;
    int body = 0;
    for (int i = 0; i < n_vertices; ++i) {
        if (int st = checkClass(vertices[i], GM_CLASS_vertex)) return st;
        int slot = 0;
        // The vertex must be detached with its slot empty, and the point must have no owner. The
        // vertices must also share one body, since one edit is completed at the end.
        if (!vertexIsPending(vertices[i], &slot) || slot || !freeGeometry(points[i], false))
            return recordFailure("GM_VERTEX_attach_points", GM_ERR_bad_argument, GM_ERROR_kind_failed, vertices[i]);
        if (body && bodyOf(vertices[i]) != body) return GM_ERR_bad_argument;
        body = bodyOf(vertices[i]);
    }
    GM_GUARD_BEGIN
    for (int i = 0; i < n_vertices; ++i) editFor(body).points[vertices[i]] = points[i];
    // Rebuilds the body if these were the last empty slots; otherwise the points wait in the edit.
    return completeEdit(body);
    GM_GUARD_END
}

int GM_EDGE_euler_split(GM_tag_t edge, GM_tag_t* new_vertex, GM_tag_t* new_edge) {
    if (new_vertex) *new_vertex = 0;
    if (new_edge) *new_edge = 0;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    if (edgeIsPending(edge, nullptr)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const TNode* n = nodeOf(edge);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(TopoDS::Edge(n->shape), f, l);
    if (c.IsNull()) return GM_ERR_general;
    // The split falls at the middle of the parameter range, so 2 to 6 is cut at 4, which need not
    // be half the length. The point entity serves the imprint alone and is erased whether or not
    // that succeeds.
    const int pt = newPoint(c->Value(0.5 * (f + l)));
    // a ring on a face is cut in two here, never only given its vertex
    const int st = imprintPointOnEdge(edge, pt, new_vertex, new_edge, false);
    erase(pt);
    return st;
    GM_GUARD_END
}

// Names no edge to go, so the first edge at the vertex is kept, and the joined curve is a B-curve
// even for two pieces of one line.
int GM_VERTEX_euler_merge_edges(GM_tag_t vertex, GM_tag_t* kept_edge) {
    if (kept_edge) *kept_edge = 0;
    if (int st = checkClass(vertex, GM_CLASS_vertex)) return st;
    GM_GUARD_BEGIN
    return mergeEdgesAtVertex(vertex, 0, false, kept_edge);
    GM_GUARD_END
}

// The edge passed in is the one that goes; the other edge at the vertex is kept and its tag is not
// reported. Two pieces of one line or circle stay a line or circle.
int GM_EDGE_euler_merge_vertices(GM_tag_t edge, GM_tag_t vertex) {
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    if (int st = checkClass(vertex, GM_CLASS_vertex)) return st;
    GM_GUARD_BEGIN
    return mergeEdgesAtVertex(vertex, edge, true, nullptr);
    GM_GUARD_END
}

int GM_FACE_attach_surfs(int n_faces, const GM_tag_t* faces, const GM_tag_t* surfs) {
    if (n_faces <= 0 || !faces || !surfs) return GM_ERR_bad_argument;
    for (int i = 0; i < n_faces; ++i) {
        if (int st = checkClass(faces[i], GM_CLASS_face)) return st;
        GM_tag_t has = 0;
        if (int st = GM_FACE_ask_surf(faces[i], &has)) return st;
        // A face that already has a surface is refused, and the whole list is checked before a
        // face is changed.
        if (has) return recordFailure("GM_FACE_attach_surfs", GM_ERR_bad_argument, GM_ERROR_kind_failed, faces[i]);
        Handle(Geom_Surface) s;
        if (int st = surfaceOf(surfs[i], s)) return st;
    }
    GM_GUARD_BEGIN
    for (int i = 0; i < n_faces; ++i) {
        Handle(Geom_Surface) s;
        surfaceOf(surfs[i], s);
        // The face gets a copy in its own partition, so the caller's surface entity stays free for
        // other uses, even for several faces of one call.
        const int copyTag = newSurface(Handle(Geom_Surface)::DownCast(s->Copy()), partitionOf(faces[i]));
        session().pendingGeometry[faces[i]] = copyTag;
        if (int err = replaceFaceSurface(faces[i], find(copyTag)->surface)) return err;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
