// The thin feature's sheet route done in OCCT alone, for the benchmarks: the
// thick faces sewn into a sheet and offset face by face, the sheet split at
// the cap plane and its part beyond the cap dropped, the hole it leaves
// closed by a face of the cap plane, the solid cut from the body. Where the
// library traces and sews, this splits.

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Pln.hxx>

#include <vector>

#include "gmkernel/ops_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"
#include "testkit_thin_raw.h"

using namespace gmk;

extern "C" int GM_TEST_raw_thin_sheet_route(GM_tag_t body, int n, const GM_tag_t* faces, const double* offsets,
                                            GM_tag_t cap, double cap_offset, int* n_faces) {
    GM_GUARD_BEGIN
    if (n <= 0 || !faces || !offsets || !n_faces || !num::length(cap_offset)) return GM_ERR_bad_argument;
    TopoDS_Shape part, capShape;
    if (int err = ops::bodyShape(body, part)) return err;
    if (int err = shapeOf(cap, capShape)) return err;
    raw::SewnFaceCopies copies;
    if (int err = copies.make(n, faces, offsets)) return err;
    TopoDS_Shape sheet;
    for (TopExp_Explorer s(copies.sew.SewedShape(), TopAbs_SHELL); s.More() && sheet.IsNull(); s.Next()) sheet = s.Current();
    if (sheet.IsNull()) return GM_ERR_general;
    // the sheet's faces offset face by face
    double first = 0.0;
    for (int i = 0; i < n && first == 0.0; ++i) first = offsets[i];
    BRepOffset_MakeOffset mk;
    mk.Initialize(sheet, first, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                  Standard_False);
    for (int i = 0; i < n; ++i) {
        const TopoDS_Shape img = copies.sewnFace(i);
        if (offsets[i] != first) mk.SetOffsetOnFace(TopoDS::Face(img), offsets[i]);
    }
    mk.MakeOffsetShape();
    if (!mk.IsDone()) return GM_ERR_general;
    // the cap plane moved in by the cap's offset
    const TopoDS_Face capFace = TopoDS::Face(capShape);
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(capFace));
    if (plane.IsNull()) return GM_ERR_bad_argument;
    gp_Dir out = plane->Axis().Direction();
    if (capFace.Orientation() == TopAbs_REVERSED) out.Reverse();
    gp_Pln at = plane->Pln();
    at.Translate(gp_Vec(out) * -cap_offset);
    const TopoDS_Face cut = BRepBuilderAPI_MakeFace(at, -1e4, 1e4, -1e4, 1e4).Face();
    TopTools_ListOfShape args, tools;
    args.Append(mk.Shape());
    tools.Append(cut);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(tools);
    split.Build();
    if (!split.IsDone()) return GM_ERR_general;
    // the faces on the inner side of the cap plane, closed by a face of it
    BRepBuilderAPI_Sewing close(1e-6);
    for (TopExp_Explorer f(split.Shape(), TopAbs_FACE); f.More(); f.Next()) {
        GProp_GProps g;
        BRepGProp::SurfaceProperties(f.Current(), g);
        if (gp_Vec(at.Location(), g.CentreOfMass()).Dot(gp_Vec(out)) < 0) close.Add(f.Current());
    }
    close.Perform();
    ShapeAnalysis_FreeBounds bounds(close.SewedShape(), Standard_False, Standard_False);
    BRepBuilderAPI_Sewing whole(1e-6);
    whole.Add(close.SewedShape());
    for (TopoDS_Iterator w(bounds.GetClosedWires()); w.More(); w.Next()) {
        BRepBuilderAPI_MakeFace face(at, TopoDS::Wire(w.Value()), Standard_True);
        if (!face.IsDone()) return GM_ERR_general;
        whole.Add(face.Face());
    }
    whole.Perform();
    TopoDS_Shape shell;
    for (TopExp_Explorer s(whole.SewedShape(), TopAbs_SHELL); s.More() && shell.IsNull(); s.Next()) shell = s.Current();
    if (shell.IsNull()) return GM_ERR_general;
    BRepBuilderAPI_MakeSolid makeSolid(TopoDS::Shell(shell));
    if (!makeSolid.IsDone()) return GM_ERR_general;
    TopoDS_Solid solid = makeSolid.Solid();
    BRepLib::OrientClosedSolid(solid);
    BRepAlgoAPI_Cut result(part, solid);
    if (!result.IsDone()) return GM_ERR_general;
    TopTools_IndexedMapOfShape made;
    TopExp::MapShapes(result.Shape(), TopAbs_FACE, made);
    *n_faces = made.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
