// Raw OCCT loft through wire bodies (benchmarks only).
#include <BRepOffsetAPI_ThruSections.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"
#include "test_hooks.h"

using namespace gmk;
using namespace gmk::ops;

// Lofts an open shell through the wires of the given bodies and reports only its face count. Each
// body's edges are chained into one wire and added in array order, and the built shape is counted
// and then dropped, so no new body is registered.
int gmk::hooks::raw_loft(int n_wires, const GM_tag_t* wires, GM_logical_t ruled, int* n_faces) {
    if (n_wires < 2 || !wires) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    BRepOffsetAPI_ThruSections loft(Standard_False, ruled ? Standard_True : Standard_False);
    // With this off, OCCT neither aligns the wires' start points and directions nor evens out
    // their edge counts, so callers must pass wires that already correspond.
    loft.CheckCompatibility(Standard_False);
    for (int i = 0; i < n_wires; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(wires[i], s)) return err;
        Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape, chained;
        for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) edges->Append(e.Current());
        if (edges->IsEmpty()) return GM_ERR_bad_body_type;
        // Shared mode joins edges only at a common vertex, so ends that merely coincide give
        // several chains and the body is rejected.
        ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, Precision::Confusion(), Standard_True, chained);
        if (chained.IsNull() || chained->Length() != 1) return GM_ERR_bad_body_type;
        loft.AddWire(TopoDS::Wire(chained->Value(1)));
    }
    loft.Build();
    if (!loft.IsDone()) return GM_ERR_sweep_failed;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(loft.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
