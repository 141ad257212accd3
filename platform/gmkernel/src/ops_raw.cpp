// Raw OCCT counterparts of the heavy operations (benchmarks only).

#include <BRepAlgoAPI_Cut.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include "gmkernel/ops_testkit.h"
#include "ops_common.h"

using namespace gmk;
using namespace gmk::ops;

// Cuts all tools from the target in a single boolean and counts the faces of the result, which is
// then dropped: no body receives it.
extern "C" int GM_TEST_raw_subtract(GM_tag_t target, int n_tools, const GM_tag_t* tools, int* n_faces) {
    GM_GUARD_BEGIN
    TopoDS_Shape t;
    if (int err = bodyShape(target, t)) return err;
    TopTools_ListOfShape args, toolList;
    args.Append(t);
    for (int i = 0; i < n_tools; ++i) {
        TopoDS_Shape s;
        if (int err = bodyShape(tools[i], s)) return err;
        toolList.Append(s);
    }
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(args);
    cut.SetTools(toolList);
    // The arguments are the bodies' own shapes; without this the boolean may change their
    // tolerances in place.
    cut.SetNonDestructive(Standard_True);
    cut.Build();
    if (cut.HasErrors() || !cut.IsDone()) return GM_ERR_bool_failed;
    // The map holds a face once even if the result reaches it twice.
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(cut.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
