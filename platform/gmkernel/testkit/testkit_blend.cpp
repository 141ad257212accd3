// Raw OCCT counterpart of the blend fix, for benchmarks.

#include <BRepFilletAPI_MakeFillet.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"

using namespace gmk;

// Rounds the listed edges of a body with one constant radius in a single OCCT build and reports
// the face count of the result. The rounded shape stays local to the call.
extern "C" int GM_TEST_raw_fillet(GM_tag_t body, int n_edges, const GM_tag_t* edges, double radius, int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape shape;
    if (int err = ops::bodyShape(body, shape)) return err;
    BRepFilletAPI_MakeFillet mk(shape);
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape e;
        if (int err = shapeOf(edges[i], e)) return err;
        mk.Add(radius, TopoDS::Edge(e));
    }
    mk.Build();
    if (!mk.IsDone()) return GM_ERR_general;
    TopTools_IndexedMapOfShape faces;
    // The indexed map holds a face once however often it is met, so Extent counts distinct faces.
    TopExp::MapShapes(mk.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
