// The figures of a loop's edges that can change in place, remembered to be
// read again in a few loads per edge: each edge's tolerance and number of
// curves, and the tolerance and number of points of the vertices at its two
// ends. Private to platform/gmkernel/src.
//
// A wire's edges and an edge's vertices are never changed in place (the
// kernel and OCCT's algorithms make new wires and edges for other ones);
// what is changed in place is an edge's tolerance and curves (it gains
// curves on other surfaces; BRep_Builder::UpdateEdge) and a vertex's
// tolerance and points (BRep_Builder::UpdateVertex; GM_BODY_add_curve_to_wire
// raises free-end vertices). So a figure remembered for a wire's edges holds
// while these read the same. The edges and vertices are held, and read
// through the pointers held, without walking the wire again.
#pragma once

#include <BRep_TEdge.hxx>
#include <BRep_TVertex.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk {

struct EdgeFigures {
    Handle(BRep_TEdge) edge;
    Handle(BRep_TVertex) vertex[2];  // the edge's first and last vertex (null: none)
    double tolerance = 0;
    int curves = 0;
    double vertexTolerance[2] = {0, 0};
    int vertexPoints[2] = {0, 0};

    // Whether the figures are still what they were read as.
    bool unchanged() const {
        if (edge->Tolerance() != tolerance || edge->Curves().Extent() != curves) return false;
        for (int k = 0; k < 2; ++k)
            if (!vertex[k].IsNull() &&
                (vertex[k]->Tolerance() != vertexTolerance[k] || vertex[k]->Points().Extent() != vertexPoints[k]))
                return false;
        return true;
    }
};

// Whether every edge's figures are still what they were read as.
inline bool edgeFiguresUnchanged(const std::vector<EdgeFigures>& figures) {
    for (const EdgeFigures& f : figures)
        if (!f.unchanged()) return false;
    return true;
}

// Whether every edge's tolerance is still what it was read as (for a figure
// that reads nothing else that can change in place: one load per edge).
inline bool edgeTolerancesUnchanged(const std::vector<EdgeFigures>& figures) {
    for (const EdgeFigures& f : figures)
        if (f.edge->Tolerance() != f.tolerance) return false;
    return true;
}

// The figures of a wire's edges as they are now, in the wire's order: the
// vertices at the ends are those oriented forward (first) and reversed
// (last) in the edge, the last of each as TopExp::Vertices takes them. False
// (and out empty) when the wire holds anything but OCCT's B-rep edges and
// vertices.
inline bool readEdgeFigures(const TopoDS_Shape& wire, std::vector<EdgeFigures>& out) {
    out.clear();
    for (TopoDS_Iterator e(wire, Standard_False, Standard_False); e.More(); e.Next()) {
        const TopoDS_Shape& edge = e.Value();
        if (edge.ShapeType() != TopAbs_EDGE || edge.TShape()->DynamicType() != STANDARD_TYPE(BRep_TEdge)) {
            out.clear();
            return false;
        }
        EdgeFigures f;
        f.edge = Handle(BRep_TEdge)::DownCast(edge.TShape());
        f.tolerance = f.edge->Tolerance();
        f.curves = f.edge->Curves().Extent();
        for (TopoDS_Iterator it(edge, Standard_False, Standard_False); it.More(); it.Next()) {
            const TopoDS_Shape& v = it.Value();
            const int end = v.Orientation() == TopAbs_FORWARD ? 0 : v.Orientation() == TopAbs_REVERSED ? 1 : -1;
            if (end < 0) continue;
            if (v.TShape()->DynamicType() != STANDARD_TYPE(BRep_TVertex)) {
                out.clear();
                return false;
            }
            f.vertex[end] = Handle(BRep_TVertex)::DownCast(v.TShape());
            f.vertexTolerance[end] = f.vertex[end]->Tolerance();
            f.vertexPoints[end] = f.vertex[end]->Points().Extent();
        }
        out.push_back(std::move(f));
    }
    return true;
}

}  // namespace gmk
