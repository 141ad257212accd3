// Raw OCCT pipe of a one-face sheet along a path wire (benchmarks only).
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"
#include "test_hooks.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

// The solid of a one-face sheet piped along the path shape.
int rawPipe(const TopoDS_Shape& p, const TopoDS_Shape& s, TopoDS_Shape& solid) {
    // Only the first face is used, and only its outer wire becomes the section, so holes in the
    // face do not reach the solid. raw_tube gets its bore by cutting a second pipe instead.
    TopExp_Explorer f(p, TopAbs_FACE);
    if (!f.More()) return GM_ERR_bad_body_type;
    const TopoDS_Wire loop = BRepTools::OuterWire(TopoDS::Face(f.Current()));
    Handle(TopTools_HSequenceOfShape) edges = new TopTools_HSequenceOfShape, chained;
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) edges->Append(e.Current());
    // With the shared flag off, edges are joined where their ends lie within
    // Precision::Confusion(), so a path whose edges touch without sharing vertices still chains.
    // Two separate runs give a length of 2 and are refused below.
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(edges, Precision::Confusion(), Standard_False, chained);
    if (chained.IsNull() || chained->Length() != 1) return GM_ERR_bad_body_type;
    const TopoDS_Wire spine = TopoDS::Wire(chained->Value(1));
    BRepOffsetAPI_MakePipeShell ps(spine);
    BRepLib_FindSurface plane(spine, 1e-7, Standard_True);
    Handle(Geom_Plane) pl = plane.Found() ? Handle(Geom_Plane)::DownCast(plane.Surface()) : Handle(Geom_Plane)();
    // On a planar spine the plane's normal is held as the fixed binormal, so the section does not
    // roll about the path. Any other spine falls back to the corrected Frenet frame.
    if (!pl.IsNull())
        ps.SetMode(pl->Axis().Direction());
    else
        ps.SetMode(Standard_False);
    ps.SetTransitionMode(BRepBuilderAPI_RightCorner);
    ps.Add(loop);
    ps.Build();
    // MakeSolid caps the shell left by Build, so it has to come second, and Shape() gives the
    // solid only after both.
    if (!ps.IsDone() || !ps.MakeSolid()) return GM_ERR_sweep_failed;
    solid = ps.Shape();
    return GM_ERR_OK;
}

int faceCount(const TopoDS_Shape& shape) {
    // The map holds a face once however often it is met. A rectangular loop piped along one
    // straight edge counts 4 sides and 2 caps, so 6.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    return faces.Extent();
}

}  // namespace

int gmk::hooks::raw_pipe(GM_tag_t profile, GM_tag_t path, int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape p, s, solid;
    if (int err = bodyShape(profile, p)) return err;
    if (int err = bodyShape(path, s)) return err;
    if (int err = rawPipe(p, s, solid)) return err;
    // The count is optional: a null pointer skips it, and it is left unwritten when an earlier
    // step fails.
    if (n_faces) *n_faces = faceCount(solid);
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::raw_tube(GM_tag_t outer, GM_tag_t inner, GM_tag_t path, int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape o, i, s, outerSolid, innerSolid;
    if (int err = bodyShape(outer, o)) return err;
    if (int err = bodyShape(inner, i)) return err;
    if (int err = bodyShape(path, s)) return err;
    if (int err = rawPipe(o, s, outerSolid)) return err;
    if (int err = rawPipe(i, s, innerSolid)) return err;
    // OCCT's default (destructive) cut raises tolerances of its arguments in
    // place: the pipes may share the profiles' edges, so it runs on copies.
    BRepAlgoAPI_Cut cut(BRepBuilderAPI_Copy(outerSolid).Shape(), BRepBuilderAPI_Copy(innerSolid).Shape());
    if (!cut.IsDone()) return GM_ERR_bool_failed;
    // For one rectangle strictly inside another on a straight path this gives 4 outer sides, 4
    // inner sides and 2 ring-shaped ends, so 10.
    if (n_faces) *n_faces = faceCount(cut.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::raw_pipe_cut(GM_tag_t target, GM_tag_t profile, GM_tag_t path, int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape t, p, s, pipe;
    if (int err = bodyShape(target, t)) return err;
    if (int err = bodyShape(profile, p)) return err;
    if (int err = bodyShape(path, s)) return err;
    if (int err = rawPipe(p, s, pipe)) return err;
    // OCCT's default (destructive) cut, run on copies so that the tolerances it
    // raises are never the live bodies'.
    BRepAlgoAPI_Cut cut(BRepBuilderAPI_Copy(t).Shape(), BRepBuilderAPI_Copy(pipe).Shape());
    if (!cut.IsDone()) return GM_ERR_bool_failed;
    // Only the count leaves this function; the cut shape is dropped and the target body stays as
    // it was.
    if (n_faces) *n_faces = faceCount(cut.Shape());
    return GM_ERR_OK;
    GM_GUARD_END
}
