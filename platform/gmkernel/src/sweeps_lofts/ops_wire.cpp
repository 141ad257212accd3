// Growing a wire body edge by edge: a copy of an edge joins a wire, minimum
// or empty body in place. The body keeps its tag, and its edges and vertices
// keep theirs (the new shape reuses their OCCT sub-shapes); the copy shares
// the body's vertices where its ends meet them, so the wire is connected
// through them.

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>

#include "gmkernel/gm_topol.h"
#include "numbers.h"
#include "gmkernel/gm_wire.h"
#include "ops.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The body vertex nearest to p within its reach (the larger of the
// tolerance and the vertex's own tolerance); null when none is that near.
TopoDS_Vertex vertexNear(const BodyTopology& topo, const gp_Pnt& p, double tolerance, int skip) {
    TopoDS_Vertex best;
    double bestDistance = 0;
    for (int v : topo.vertices) {
        if (v == skip) continue;
        const TNode* n = topo.node(v);
        if (!n) continue;
        const TopoDS_Vertex& vx = TopoDS::Vertex(n->shape);
        const double d = BRep_Tool::Pnt(vx).Distance(p);
        if (d > std::max(tolerance, BRep_Tool::Tolerance(vx))) continue;
        if (best.IsNull() || d < bestDistance) {
            best = vx;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

extern "C" {

int GM_BODY_add_edge(GM_tag_t body, GM_tag_t edge, double tolerance, GM_logical_t join_both, GM_tag_t* new_edge) {
    if (new_edge) *new_edge = 0;
    if (int st = checkClass(body, GM_CLASS_body)) return st;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    if (bodyOf(edge) == body) return GM_ERR_bad_argument;
    if (!num::tolerance(tolerance)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (hasFace(shape)) return GM_ERR_bad_body_type;
    const BodyTopology* topo = topologyOf(body);
    const TNode* source = nodeOf(edge);
    if (!topo || !source) return GM_ERR_bad_tag;

    // The lone vertex of a minimum body goes when its first edge comes.
    int lone = 0;
    if (topo->type == GM_BODY_type_minimum && topo->vertices.size() == 1) lone = topo->vertices.front();

    const TopoDS_Edge e = TopoDS::Edge(source->shape);
    double f = 0, l = 0;
    Handle(Geom_Curve) c = edgeCurve(e);
    BRep_Tool::Range(e, f, l);
    if (c.IsNull() || !(l > f)) return GM_ERR_general;
    c = Handle(Geom_Curve)::DownCast(c->Copy());
    const bool reversed = edgeReversed(edge);
    const gp_Pnt ends[2] = {c->Value(f), c->Value(l)};
    const bool ring = source->kind == GM_EDGE_ring || source->kind == GM_EDGE_ring_degenerate;
    const bool closed = ring || source->kind == GM_EDGE_closed || ends[0].Distance(ends[1]) <= Precision::Confusion();

    // Ends in the edge's own direction: its start first.
    TopoDS_Vertex at[2];
    const int order[2] = {reversed ? 1 : 0, reversed ? 0 : 1};
    bool joined = false;
    if (!ring) {
        for (int k : order) {
            if (joined && !join_both) break;
            if (closed && !at[0].IsNull()) break;
            at[k] = vertexNear(*topo, ends[k], tolerance, lone);
            if (!at[k].IsNull()) {
                joined = true;
                if (closed) at[1 - k] = at[k];
            }
        }
    }
    for (int k = 0; k < 2; ++k)
        if (at[k].IsNull()) at[k] = closed && !at[1 - k].IsNull() ? at[1 - k] : BRepBuilderAPI_MakeVertex(ends[k]).Vertex();

    // The copy: the curve over the edge's range between the two vertices;
    // its tolerance covers any gap to a joined vertex.
    double tol = Precision::Confusion();
    for (int k = 0; k < 2; ++k) tol = std::max(tol, BRep_Tool::Pnt(at[k]).Distance(ends[k]) * 1.001);
    BRep_Builder bb;
    TopoDS_Edge copy;
    bb.MakeEdge(copy, c, tol);
    bb.Add(copy, at[0].Oriented(TopAbs_FORWARD));
    bb.Add(copy, at[1].Oriented(TopAbs_REVERSED));
    bb.Range(copy, f, l);

    std::vector<TopoDS_Shape> parts;
    if (!shape.IsNull()) {
        if (shape.ShapeType() == TopAbs_COMPOUND) {
            for (TopoDS_Iterator it(shape); it.More(); it.Next()) parts.push_back(it.Value());
        } else {
            parts.push_back(shape);
        }
    }
    if (lone) {
        const TopoDS_Shape& lv = topo->node(lone)->shape;
        parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const TopoDS_Shape& s) { return s.IsSame(lv); }),
                    parts.end());
    }
    parts.push_back(copy);
    if (int err = setBodyShape(body, compoundOf(parts), Handle(BRepTools_History)())) return err;
    const int made = tagOf(body, copy);
    if (!made) return GM_ERR_general;
    if (reversed) mut(made)->reversed = true;
    if (new_edge) *new_edge = made;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
