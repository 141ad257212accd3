// facesHoldAll: a body of faces alone, its faces' part remembered.
#include "faces_hold_all.h"

#include "face_memo.h"

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS_Iterator.hxx>

namespace gmk {
namespace {

// Whether a face holds no vertex outside its edges (a vertex of its own or
// of a wire's).
bool noLooseVertex(const TopoDS_Shape& face) { return !TopExp_Explorer(face, TopAbs_VERTEX, TopAbs_EDGE).More(); }

// Below a shape that is not a face: an edge or a vertex met before a face is
// outside every face; a face answers for what lies inside it.
bool holdsOnlyFaces(const TopoDS_Shape& s, FaceMemo<bool>& memo, int& faces) {
    for (TopoDS_Iterator it(s); it.More(); it.Next()) {
        const TopoDS_Shape& c = it.Value();
        switch (c.ShapeType()) {
        case TopAbs_FACE:
            ++faces;
            if (!memo.of(c, noLooseVertex)) return false;
            break;
        case TopAbs_EDGE:
        case TopAbs_VERTEX:
            return false;
        default:
            if (!holdsOnlyFaces(c, memo, faces)) return false;
            break;
        }
    }
    return true;
}

}  // namespace

bool facesHoldAll(const TopoDS_Shape& s) {
    if (s.IsNull()) return false;
    switch (s.ShapeType()) {
    case TopAbs_COMPOUND:
    case TopAbs_COMPSOLID:
    case TopAbs_SOLID:
    case TopAbs_SHELL: {
        thread_local FaceMemo<bool> memo;
        int faces = 0;
        const bool all = holdsOnlyFaces(s, memo, faces);
        memo.settle(faces);
        return all;
    }
    default:
        // A face, wire, edge or vertex asked about itself: the explorer
        // looks into the shape it starts from whatever its type.
        return !TopExp_Explorer(s, TopAbs_EDGE, TopAbs_FACE).More() &&
               !TopExp_Explorer(s, TopAbs_VERTEX, TopAbs_EDGE).More();
    }
}

}  // namespace gmk
