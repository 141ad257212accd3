// Raw OCCT counterpart of the face change for the benchmarks.
#include <BRepOffset_MakeOffset.hxx>
#include <GeomAbs_JoinType.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "numbers.h"
#include "ops_common.h"

using namespace gmk;

// Moves one face of a body by a distance through OCCT's offset algorithm and reports the face
// count of the result.
extern "C" int GM_TEST_raw_offset_face(GM_tag_t body, GM_tag_t face, double distance, int* n_faces) {
    GM_GUARD_BEGIN
    if (!num::length(distance)) return GM_ERR_bad_argument;
    TopoDS_Shape shape, f;
    if (int err = ops::bodyShape(body, shape)) return err;
    if (int err = shapeOf(face, f)) return err;
    if (f.ShapeType() != TopAbs_FACE) return GM_ERR_wrong_class;
    BRepOffset_MakeOffset mk;
    // The general offset is 0, so the other faces stay in place and only the one set below moves.
    // Intersection joins extend neighbouring faces until they meet. Initialize clears earlier
    // settings, so the face's offset must be set after it.
    mk.Initialize(shape, 0.0, 1e-5, BRepOffset_Skin, Standard_False, Standard_False, GeomAbs_Intersection);
    mk.SetOffsetOnFace(TopoDS::Face(f), distance);
    mk.MakeOffsetShape();
    if (!mk.IsDone()) return GM_ERR_general;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(mk.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
