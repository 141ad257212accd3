// Raw OCCT counterpart of the chamfer fix, for benchmarks.

#include <BRepFilletAPI_MakeChamfer.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"

using namespace gmk;

// Bevels the listed edges of a body with two setbacks in one OCCT build and reports the face
// count. Since the setbacks may differ, each edge needs a reference face, which comes from a map
// of edges to their faces built beforehand.
extern "C" int GM_TEST_raw_chamfer(GM_tag_t body, int n_edges, const GM_tag_t* edges, double d1, double d2,
                                   int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    TopTools_IndexedDataMapOfShapeListOfShape faceOf;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, faceOf);
    BRepFilletAPI_MakeChamfer mk(shape);
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape e;
        if (int err = shapeOf(edges[i], e)) return err;
        const TopTools_ListOfShape& faces = faceOf.FindFromKey(e);
        if (faces.IsEmpty()) return GM_ERR_bad_argument;
        // d1 is measured on the face named here and d2 on the other one, so with d1 = 1 and d2 = 2
        // the face listed first gets the setback of 1.
        mk.Add(d1, d2, TopoDS::Edge(e), TopoDS::Face(faces.First()));
    }
    mk.Build();
    if (!mk.IsDone()) return GM_ERR_general;
    TopTools_IndexedMapOfShape out;
    TopExp::MapShapes(mk.Shape(), TopAbs_FACE, out);
    if (n_faces) *n_faces = out.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
