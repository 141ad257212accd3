// Raw OCCT counterparts of the hollow and the thickening, for benchmarks:
// the work is done on copies of the shapes and nothing in the entity table
// changes.
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepOffset_MakeOffset.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;

namespace {

// Hollows a body or thickens a set of faces with BRepOffset_MakeOffset and reports how many faces
// the result has. Both entry points turn tags into shapes, set up the offset builder, run it and
// hand its shape to rawFaceCount. The count goes through an indexed map, so a face met twice
// counts once, and a null n_faces just drops the count. An error returns before n_faces is
// written.
int rawFaceCount(const TopoDS_Shape& s, int* n_faces) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(s, TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
}

}  // namespace

extern "C" int GM_TEST_raw_thick_solid(GM_tag_t body, int n_open, const GM_tag_t* open, double offset,
                                       int* n_faces) {
    GM_GUARD_BEGIN
    if (!num::length(offset) || n_open < 0 || (n_open > 0 && !open)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    BRepOffset_MakeOffset mk;
    mk.Initialize(shape, offset, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                  Standard_True);
    for (int i = 0; i < n_open; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(open[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        // A listed face is left open in the hollowed body. Faces are added after Initialize,
        // because Initialize clears what the builder held before.
        mk.AddFace(TopoDS::Face(f));
    }
    mk.MakeThickSolid();
    if (!mk.IsDone()) return GM_ERR_general;
    return rawFaceCount(mk.Shape(), n_faces);
    GM_GUARD_END
}

extern "C" int GM_TEST_raw_thicken_faces(int n, const GM_tag_t* faces, double offset, int* n_faces) {
    GM_GUARD_BEGIN
    if (!num::length(offset) || n <= 0 || !faces) return GM_ERR_bad_argument;
    BRepBuilderAPI_Sewing sew(1e-5);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
        sew.Add(f);
    }
    sew.Perform();
    TopoDS_Shape sheet = sew.SewedShape();
    // Sewing may wrap its result in a compound, while the offset is meant to run on the shell
    // itself. The first shell found is taken; when there is none, as with a single face, the sewn
    // shape is used as it stands.
    for (TopExp_Explorer e(sheet, TopAbs_SHELL); e.More(); e.Next()) {
        sheet = e.Current();
        break;
    }
    BRepOffset_MakeOffset mk;
    // The last argument turns thickening on, so side walls join the sheet to its offset and the
    // result is not just the moved sheet.
    mk.Initialize(sheet, offset, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection,
                  Standard_True);
    mk.MakeOffsetShape();
    if (!mk.IsDone()) return GM_ERR_general;
    return rawFaceCount(mk.Shape(), n_faces);
    GM_GUARD_END
}
