// Tolerance fixes kept apart from the input's topology (see the header).

#include "tolerance_apart.h"

#include <BRepLib.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <ShapeFix_ShapeTolerance.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "ops_common.h"

namespace gmk::ops {

namespace {

// The noting and the look-up in the result both walk these kinds. The two switches below take
// anything not a face or an edge for a vertex, so another kind needs its own case there.
constexpr TopAbs_ShapeEnum kToleranced[] = {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX};

double toleranceOf(const TopoDS_Shape& s) {
    switch (s.ShapeType()) {
    case TopAbs_FACE: return BRep_Tool::Tolerance(TopoDS::Face(s));
    case TopAbs_EDGE: return BRep_Tool::Tolerance(TopoDS::Edge(s));
    default: return BRep_Tool::Tolerance(TopoDS::Vertex(s));
    }
}

// Sets the value itself (the builder's updates only ever raise it).
void setToleranceOf(const TopoDS_Shape& s, double tolerance) {
    // The tolerance lives in the TShape, so every shape sharing it, whatever its orientation or
    // placement, sees the new value.
    switch (s.ShapeType()) {
    case TopAbs_FACE: Handle(BRep_TFace)::DownCast(s.TShape())->Tolerance(tolerance); break;
    case TopAbs_EDGE: Handle(BRep_TEdge)::DownCast(s.TShape())->Tolerance(tolerance); break;
    default: Handle(BRep_TVertex)::DownCast(s.TShape())->Tolerance(tolerance); break;
    }
}

}  // namespace

// The map holds an edge shared by two faces once, so each value is noted once, before an operation
// can alter it.
ToleranceGuard::ToleranceGuard(const TopoDS_Shape& before) {
    TopTools_IndexedMapOfShape all;
    for (TopAbs_ShapeEnum type : kToleranced) TopExp::MapShapes(before, type, all);
    noted_.reserve(static_cast<size_t>(all.Extent()));
    for (int k = 1; k <= all.Extent(); ++k) noted_.push_back({all(k), toleranceOf(all(k))});
}

// Covers exits where fix was not reached or did not finish; values already back are not written.
ToleranceGuard::~ToleranceGuard() {
    for (const Noted& n : noted_)
        if (toleranceOf(n.shape) != n.tolerance) setToleranceOf(n.shape, n.tolerance);
}

TopoDS_Shape ToleranceGuard::fix(const TopoDS_Shape& result, double tol, Handle(BRepTools_History)& copied) {
    copied.Nullify();
    ShapeFix_ShapeTolerance limit;
    // Written in place, also on parts shared with the input: an input edge at 1e-3 with tol 1e-5
    // drops to 1e-5. Below, the input gets 1e-3 back and the copy's edge 1e-5.
    limit.LimitTolerance(result, Precision::Confusion(), tol);
    // Runs after the limiting, which can leave a vertex tighter than its edges.
    BRepLib::UpdateTolerances(result, Standard_False);
    // Whatever changed on the input's topology (by the fixes or by the
    // operation itself) goes back; what of it the result holds is copied.
    TopTools_IndexedMapOfShape inResult;
    std::vector<Noted> moved;
    for (const Noted& n : noted_) {
        const double now = toleranceOf(n.shape);
        if (now == n.tolerance) continue;
        setToleranceOf(n.shape, n.tolerance);
        if (inResult.IsEmpty())
            for (TopAbs_ShapeEnum type : kToleranced) TopExp::MapShapes(result, type, inResult);
        if (inResult.Contains(n.shape)) moved.push_back({n.shape, now});
    }
    // Here copied stays null, which tells the caller that the result itself came back.
    if (moved.empty()) return result;
    const TopoDS_Shape copy = copyWithHistory(result, copied);
    for (const Noted& m : moved)
        for (const TopoDS_Shape& image : copied->Modified(m.shape)) setToleranceOf(image, m.tolerance);
    return copy;
}

}  // namespace gmk::ops
