// Raw OCCT counterpart of face deletion with healing, for benchmarks.

#include <BRepAlgoAPI_Defeaturing.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"

using namespace gmk;

// Removes the given faces from a body with OCCT's defeaturing, which extends the neighbouring
// faces to close the gap, and reports the face count of the result.
extern "C" int GM_TEST_raw_defeature(GM_tag_t body, int n, const GM_tag_t* faces, int* n_faces) {
    if (n <= 0 || !faces) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    BRepAlgoAPI_Defeaturing df;
    df.SetShape(shape);
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        // The shape type is tested along with the owner, so a face of another body is refused too.
        if (f.ShapeType() != TopAbs_FACE || bodyOf(faces[i]) != body) return GM_ERR_wrong_class;
        df.AddFaceToRemove(f);
    }
    df.SetRunParallel(Standard_False);
    df.SetToFillHistory(Standard_False);
    df.Build();
    // Defeaturing can finish with only a warning when it could not remove a feature, so warnings
    // count as failure.
    if (!df.IsDone() || df.HasWarnings() || df.Shape().IsNull()) return GM_ERR_general;
    TopTools_IndexedMapOfShape out;
    TopExp::MapShapes(df.Shape(), TopAbs_FACE, out);
    if (n_faces) *n_faces = out.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
