// Curves of edges in the planes of their faces, stored once.
#include "plane_curves.h"

#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

namespace gmk::ops {
namespace {

// Builds an edge's curve in the parameter plane of a planar face and stores it on the edge, so
// that it need not be worked out again. One function does this for a whole shape, the other for a
// single edge and face; both pass over other surfaces and degenerated edges. Shapes collected
// beforehand in a map can be handed in as shared, and are then left untouched.
bool onPlane(const TopoDS_Face& face) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& s = BRep_Tool::Surface(face, loc);
    if (s.IsNull()) return false;
    if (s->IsKind(STANDARD_TYPE(Geom_Plane))) return true;
    const Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s);
    return !t.IsNull() && t->BasisSurface()->IsKind(STANDARD_TYPE(Geom_Plane));
}

}  // namespace

void storePlaneCurves(const TopoDS_Shape& shape, const TopTools_MapOfShape* shared) {
    if (shape.IsNull()) return;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i) {
        const TopoDS_Face& face = TopoDS::Face(faces(i));
        if ((shared && shared->Contains(face)) || !onPlane(face)) continue;
        // An edge the face uses twice (both sides of a slit) would need a
        // curve for each use: left to OCCT.
        TopTools_IndexedMapOfShape once;
        // The maps compare with IsSame, which ignores orientation, so the forward and reversed
        // uses of a slit edge meet in one entry.
        TopTools_MapOfShape twice;
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next())
            if (once.Contains(x.Current()))
                twice.Add(x.Current());
            else
                once.Add(x.Current());
        for (int k = 1; k <= once.Extent(); ++k) {
            const TopoDS_Edge& edge = TopoDS::Edge(once(k));
            // An edge in shared is skipped even when this face is not in it, since storing a curve
            // changes the edge itself.
            if (twice.Contains(edge) || (shared && shared->Contains(edge)) || BRep_Tool::Degenerated(edge)) continue;
            BRepLib::BuildPCurveForEdgeOnPlane(edge, face);
        }
    }
}

void storePlaneCurve(const TopoDS_Edge& edge, const TopoDS_Face& face) {
    if (edge.IsNull() || face.IsNull() || BRep_Tool::Degenerated(edge) || !onPlane(face)) return;
    BRepLib::BuildPCurveForEdgeOnPlane(edge, face);
}

// Adds to held without clearing it, so repeated calls gather several shapes; a null shape adds
// nothing.
void addFacesAndEdgesOf(const TopoDS_Shape& shape, TopTools_MapOfShape& held) {
    if (shape.IsNull()) return;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) held.Add(x.Current());
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) held.Add(x.Current());
}

}  // namespace gmk::ops
