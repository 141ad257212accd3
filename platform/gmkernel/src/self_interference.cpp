// The self-interference test of a new tool: faces of one shape that cross or
// touch each other anywhere but along the edges and vertices they share. The
// validity check does not look for this (a swept solid whose path crosses
// itself passes it), so the sweep, loft and blend operations ask this test of
// the tool they made before the tool meets the part.

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

#include "gmkernel/gm_ops.h"
#include "kcore.h"
#include "ops_common.h"

namespace gmk::ops {

bool selfInterferes(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return false;
    BOPAlgo_ArgumentAnalyzer analyzer;
    analyzer.SetShape1(shape);
    analyzer.OperationType() = BOPAlgo_UNKNOWN;
    analyzer.ArgumentTypeMode() = Standard_False;
    analyzer.SelfInterMode() = Standard_True;
    analyzer.SmallEdgeMode() = Standard_False;
    analyzer.RebuildFaceMode() = Standard_False;
    analyzer.TangentMode() = Standard_False;
    analyzer.MergeVertexMode() = Standard_False;
    analyzer.MergeEdgeMode() = Standard_False;
    analyzer.ContinuityMode() = Standard_False;
    analyzer.CurveOnSurfaceMode() = Standard_False;
    analyzer.StopOnFirstFaulty() = Standard_True;
    analyzer.SetRunParallel(Standard_False);
    try {
        analyzer.Perform();
    } catch (const Standard_Failure&) {
        return true;  // a shape the test cannot take apart is not trusted
    }
    return analyzer.HasFaulty() == Standard_True;
}

}  // namespace gmk::ops

extern "C" int GM_BODY_find_self_interference(GM_tag_t body, GM_logical_t* found) {
    GM_GUARD_BEGIN
    if (!found) return GM_ERR_bad_argument;
    *found = 0;
    TopoDS_Shape shape;
    if (int err = gmk::ops::bodyShape(body, shape)) return err;
    *found = gmk::ops::selfInterferes(shape) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}
