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

#include <cstddef>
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

// Asks for the memory an object of type T at p lies in to be read ahead of
// use (a hint only: nothing is read or changed).
template <class T>
inline void readAhead(const T* p) {
    constexpr size_t kLine = 64;
    const char* at = reinterpret_cast<const char*>(p);
    for (size_t k = 0; k < sizeof(T); k += kLine) __builtin_prefetch(at + k);
    __builtin_prefetch(at + sizeof(T) - 1);
}

// Asks for the edges and vertices a loop's figures read to be read ahead.
inline void readFiguresAhead(const std::vector<EdgeFigures>& figures) {
    for (const EdgeFigures& f : figures) {
        readAhead(f.edge.get());
        for (const auto& v : f.vertex)
            if (!v.IsNull()) readAhead(v.get());
    }
}

// For each of many loops' figures, whether they are all still what they
// were read as (unchanged[k] for *loops[k]): edgeFiguresUnchanged on each,
// with the edges and vertices of the loops a few ahead asked for first. The
// objects of a face's loops lie apart in memory; read one after another,
// each read waits for its own.
inline void edgeFiguresUnchangedEach(const std::vector<const std::vector<EdgeFigures>*>& loops,
                                     std::vector<char>& unchanged) {
    constexpr size_t kAhead = 12;     // how far ahead a loop's edges and vertices are asked for
    constexpr size_t kListAhead = 24; // and its list of figures itself
    unchanged.assign(loops.size(), 0);
    for (size_t k = 0; k < loops.size() && k < kAhead; ++k) readFiguresAhead(*loops[k]);
    for (size_t k = 0; k < loops.size(); ++k) {
        if (k + kListAhead < loops.size() && !loops[k + kListAhead]->empty())
            __builtin_prefetch(loops[k + kListAhead]->data());
        if (k + kAhead < loops.size()) readFiguresAhead(*loops[k + kAhead]);
        unchanged[k] = edgeFiguresUnchanged(*loops[k]) ? 1 : 0;
    }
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
