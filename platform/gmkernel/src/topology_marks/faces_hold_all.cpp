// facesHoldAll: a body of faces alone, its faces' part remembered.
#include "faces_hold_all.h"

#include "body_figures.h"
#include "face_memo.h"
#include "wire_boxes.h"

#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <cstdio>

namespace gmk {
namespace {

// Whether a shape holds no vertex outside its edges, looking into the shape
// it starts from whatever its type (a vertex of a wire's own).
bool noVertexOutsideEdges(const TopoDS_Shape& s) { return !TopExp_Explorer(s, TopAbs_VERTEX, TopAbs_EDGE).More(); }

// Whether a face holds no vertex outside its edges (a vertex of its own or
// of a wire's): the explorer's answer, with each wire's part remembered (a
// face a cut made keeps most of the wires of the face it replaced, so a new
// face of many loops costs a look-up per loop, not a step per edge).
bool noLooseVertex(const TopoDS_Shape& face, FaceMemo<bool>& wires, int& wiresAsked) {
    for (TopoDS_Iterator it(face); it.More(); it.Next()) {
        const TopoDS_Shape& c = it.Value();
        switch (c.ShapeType()) {
        case TopAbs_VERTEX:
            return false;
        case TopAbs_EDGE:
            break;  // what lies under an edge is the edge's
        case TopAbs_WIRE:
            ++wiresAsked;
            if (!wires.of(c, noVertexOutsideEdges)) return false;
            break;
        default:
            if (!noVertexOutsideEdges(c)) return false;
            break;
        }
    }
    return true;
}

// Whether a face the last local boolean made of a face that holds no loose
// vertex holds none either: the face's children are that face's, less the
// loops it lost, and the loops that came, so the loops that came answer for
// it. False when that face's answer is not remembered as true, or a loop
// that came holds a loose vertex (the face is then walked).
bool changedFaceHoldsAll(const TopoDS_Shape& face, FaceMemo<bool>& faces, FaceMemo<bool>& wires, int& wiresAsked) {
    LoopsChange change;
    if (face.ShapeType() != TopAbs_FACE || !loopsChangeOf(TopoDS::Face(face), change)) return false;
    const bool* from = faces.find(change.from);
    if (!from || !*from) return false;
    for (const TopoDS_Shape& c : *change.came) {
        if (c.ShapeType() != TopAbs_WIRE) return false;
        ++wiresAsked;
        if (!wires.of(c, noVertexOutsideEdges)) return false;
    }
    return true;
}

// A new face's answer: from the face it came from, through its wires'
// remembered parts, or the plain explorer in the plain mode of the body
// figures' switch; compared with the explorer in its compared mode.
bool faceHoldsAll(const TopoDS_Shape& face, FaceMemo<bool>& faces, FaceMemo<bool>& wires, int& wiresAsked) {
    const int mode = bodyFiguresMode();
    if (mode == 0) return noVertexOutsideEdges(face);
    const bool held = changedFaceHoldsAll(face, faces, wires, wiresAsked) || noLooseVertex(face, wires, wiresAsked);
    if (mode == 2 && held != noVertexOutsideEdges(face)) {
        ++bodyFiguresCounts().mismatches;
        std::fprintf(stderr, "gmk: a face's loose vertices from its wires differ from the explorer's\n");
    }
    return held;
}

// Below a shape that is not a face: an edge or a vertex met before a face is
// outside every face; a face answers for what lies inside it.
bool holdsOnlyFaces(const TopoDS_Shape& s, FaceMemo<bool>& memo, FaceMemo<bool>& wires, int& faces,
                    int& wiresAsked) {
    for (TopoDS_Iterator it(s); it.More(); it.Next()) {
        const TopoDS_Shape& c = it.Value();
        switch (c.ShapeType()) {
        case TopAbs_FACE:
            ++faces;
            if (!memo.of(c, [&](const TopoDS_Shape& face) { return faceHoldsAll(face, memo, wires, wiresAsked); }))
                return false;
            break;
        case TopAbs_EDGE:
        case TopAbs_VERTEX:
            return false;
        default:
            if (!holdsOnlyFaces(c, memo, wires, faces, wiresAsked)) return false;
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
        thread_local FaceMemo<bool> memo, wires;
        int faces = 0, wiresAsked = 0;
        const bool all = holdsOnlyFaces(s, memo, wires, faces, wiresAsked);
        memo.settle(faces);
        wires.settle(wiresAsked);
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
