// Faces made from closed wires, surfaces fitted to them, and sheets filled
// through the free edges of a sheet (the loft code's section sheets).
#include "gmkernel/gm_loft.h"
#include "gmkernel/gm_topol.h"
#include "ops.h"
#include "ops_common.h"
#include "topology.h"
#include "test_failures.h"

#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepFill_Filling.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAbs_Shape.hxx>
#include <Geom_Plane.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <ShapeFix_Face.hxx>
#include <ShapeFix_Wire.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace gmk;
using namespace gmk::ops;

namespace {

// How each failure of the hole fill is answered.
struct FillStatus {
    Failure failure;
    int status;
};
constexpr FillStatus kFillStatus[] = {
    {Failure::None, GM_FILL_HOLE_ok},
    {Failure::BadInput, GM_FILL_HOLE_bad_edges},
    {Failure::Missed, GM_FILL_HOLE_not_closed},
    {Failure::Build, GM_FILL_HOLE_no_surface},
    {Failure::Invalid, GM_FILL_HOLE_bad_result},
    {Failure::Intersection, GM_FILL_HOLE_failed},
    {Failure::NotOnSurface, GM_FILL_HOLE_failed},
};

int fillStatus(Failure f) {
    for (const FillStatus& s : kFillStatus)
        if (s.failure == f) return s.status;
    return GM_FILL_HOLE_failed;
}

// One closed wire of the edges (chained in order); null when they do not
// close into exactly one loop.
TopoDS_Wire closedWireOf(const std::vector<TopoDS_Shape>& edges) {
    Handle(TopTools_HSequenceOfShape) seq = new TopTools_HSequenceOfShape;
    for (const TopoDS_Shape& e : edges) seq->Append(e);
    Handle(TopTools_HSequenceOfShape) wires;
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(seq, Precision::Confusion(), Standard_True, wires);
    if (wires.IsNull() || wires->Length() != 1) return TopoDS_Wire();
    TopoDS_Wire w = TopoDS::Wire(wires->Value(1));
    if (!BRep_Tool::IsClosed(w)) return TopoDS_Wire();
    return w;
}

// The plane of a planar wire, null when it is not planar.
Handle(Geom_Plane) planeOf(const TopoDS_Wire& w) {
    BRepLib_FindSurface fs(w, 1e-7, Standard_True, Standard_True);
    if (!fs.Found()) return nullptr;
    return Handle(Geom_Plane)::DownCast(fs.Surface());
}

// A surface fitted through the boundary edges (C0 constraints).
Handle(Geom_Surface) fillingSurface(const TopoDS_Wire& w) {
    BRepFill_Filling fill;
    for (TopExp_Explorer e(w, TopAbs_EDGE); e.More(); e.Next())
        fill.Add(TopoDS::Edge(e.Current()), GeomAbs_C0, Standard_True);
    fill.Build();
    if (!fill.IsDone()) return nullptr;
    return BRep_Tool::Surface(fill.Face());
}

// A face on the surface bounded by the wire (its own edges, pcurves added
// and tolerances fixed); null when it cannot be made.
TopoDS_Face faceOn(const Handle(Geom_Surface)& s, const TopoDS_Wire& w) {
    BRepBuilderAPI_MakeFace mf(s, w, Standard_True);
    if (!mf.IsDone()) return TopoDS_Face();
    ShapeFix_Face fix(mf.Face());
    fix.FixOrientationMode() = 1;
    fix.Perform();
    TopoDS_Face f = fix.Face();
    return f;
}

// The face bounded by the wire: a plane face when it is planar, else a face
// on a surface fitted to it. fitted tells which.
TopoDS_Face faceOfWire(const TopoDS_Wire& w, bool& fitted) {
    fitted = false;
    if (Handle(Geom_Plane) p = planeOf(w)) {
        BRepBuilderAPI_MakeFace mf(p->Pln(), w, Standard_True);
        if (mf.IsDone()) return mf.Face();
    }
    Handle(Geom_Surface) s = fillingSurface(w);
    if (s.IsNull()) return TopoDS_Face();
    fitted = true;
    return faceOn(s, w);
}

// A face of its own bounded by copies of the wire's edges: a plane face
// when they are planar, else the filling's face through them.
TopoDS_Face filledFace(const TopoDS_Wire& w) {
    if (Handle(Geom_Plane) p = planeOf(w)) {
        BRepBuilderAPI_MakeFace mf(p->Pln(), w, Standard_True);
        if (mf.IsDone()) return mf.Face();
    }
    BRepFill_Filling fill;
    for (TopExp_Explorer e(w, TopAbs_EDGE); e.More(); e.Next())
        fill.Add(TopoDS::Edge(e.Current()), GeomAbs_C0, Standard_True);
    fill.Build();
    if (!fill.IsDone()) return TopoDS_Face();
    return fill.Face();
}

// Detaches the faces' surface entities and deletes them: the faces answer
// "no surface" until one is attached.
void markWithoutSurface(const std::vector<int>& faces) {
    GM_TOPOL_detach_geom((int)faces.size(), faces.data());
    for (int f : faces) {
        const TNode* n = nodeOf(f);
        if (n && n->geom && find(n->geom) && find(n->geom)->owner == 0) erase(n->geom);
    }
}

// Whether the face runs round its loop with the edge (the edge's fin is positive).
bool runsWithEdge(const TopoDS_Face& face, const TopoDS_Shape& edge, bool edgeReversedFlag) {
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
        if (e.Current().IsSame(edge)) return (e.Current().Orientation() == TopAbs_FORWARD) != edgeReversedFlag;
    return true;
}

// The filled face sewn into the sheet along the loop of the given edges:
// the sheet keeps its tag and the tags of its faces, edges and vertices.
// Every loop edge must come out of the sewing with two faces and the sheet
// valid, else GM_FILL_HOLE_bad_result with the sheet as it was.
int fillInPlace(int sheet, const std::vector<TopoDS_Shape>& loop, const TopoDS_Face& face, double tolerance,
                int* status, std::vector<int>& made) {
    TopoDS_Shape before;
    if (int err = bodyShape(sheet, before)) return err;
    BRepBuilderAPI_Sewing sewing(tolerance);
    sewing.Add(before);
    sewing.Add(face);
    sewing.Perform();
    TopoDS_Shape sewn = sewing.SewedShape();
    std::vector<TopoDS_Shape> shells;
    for (TopExp_Explorer x(sewn, TopAbs_SHELL); x.More(); x.Next()) shells.push_back(x.Current());
    if (shells.size() != 1) {
        *status = fillStatus(Failure::Invalid);
        return GM_ERR_OK;
    }
    const TopoDS_Shape shell = shells.front();
    Handle(BRepTools_History) history = new BRepTools_History;
    for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(before, kind, m);
        for (int i = 1; i <= m.Extent(); ++i)
            if (sewing.IsModifiedSubShape(m(i))) {
                const TopoDS_Shape img = sewing.ModifiedSubShape(m(i));
                if (!img.IsNull() && !img.IsSame(m(i))) history->AddModified(m(i), img);
            }
    }
    // the loop closed: each of its edges now between two faces
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shell, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (const TopoDS_Shape& e : loop) {
        const TopoDS_Shape img = sewing.IsModifiedSubShape(e) ? sewing.ModifiedSubShape(e) : e;
        const int k = img.IsNull() ? 0 : edgeFaces.FindIndex(img);
        if (k == 0 || edgeFaces(k).Extent() != 2) {
            *status = fillStatus(Failure::Invalid);
            return GM_ERR_OK;
        }
    }
    if (!isValidShape(shell)) {
        *status = fillStatus(Failure::Invalid);
        return GM_ERR_OK;
    }
    std::vector<int> old;
    if (const BodyTopology* t = topologyOf(sheet)) old = t->faces;
    if (int err = setBodyShape(sheet, shell, history)) return err;
    if (const BodyTopology* t = topologyOf(sheet))
        for (int f : t->faces)
            if (std::find(old.begin(), old.end(), f) == old.end()) made.push_back(f);
    *status = fillStatus(Failure::None);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

int GM_EDGE_make_faces_from_wire(GM_tag_t edge, GM_logical_t sense, GM_logical_t shared_loop, int* n_faces,
                                 GM_tag_t** faces) {
    (void)shared_loop;
    if (n_faces) *n_faces = 0;
    if (faces) *faces = nullptr;
    if (int st = checkClass(edge, GM_CLASS_edge)) return st;
    GM_GUARD_BEGIN
    const int body = bodyOf(edge);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (hasFace(shape) || hasSolid(shape)) return GM_ERR_bad_body_type;
    std::vector<TopoDS_Shape> edges;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next()) edges.push_back(e.Current());
    const TopoDS_Wire w = closedWireOf(edges);
    if (w.IsNull()) return GM_ERR_bad_argument;
    bool fitted = false;
    TopoDS_Face face = faceOfWire(w, fitted);
    if (face.IsNull()) return statusOf(OpKind::Sweep, Failure::Build);
    TopoDS_Shape edgeShape;
    shapeOf(edge, edgeShape);
    if (runsWithEdge(face, edgeShape, edgeReversed(edge)) != (sense != 0)) face.Reverse();
    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    bb.Add(shell, face);
    if (!isValidShape(shell)) return statusOf(OpKind::Sweep, Failure::Invalid);
    if (int err = setBodyShape(body, shell, Handle(BRepTools_History)())) return err;
    std::vector<int> made;
    if (const BodyTopology* t = topologyOf(body)) made = t->faces;
    if (fitted) markWithoutSurface(made);
    return handOutVec(made, n_faces, faces);
    GM_GUARD_END
}

int GM_FACE_attach_surf_fitting(GM_tag_t face) {
    if (int st = checkClass(face, GM_CLASS_face)) return st;
    GM_GUARD_BEGIN
    GM_tag_t surf = 0;
    if (int err = GM_FACE_ask_surf(face, &surf)) return err;
    if (surf) return GM_ERR_OK;
    // The face lies on the surface fitted to its boundary when it was made:
    // a rebuild gives that surface its entity again.
    const int body = bodyOf(face);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    BRepBuilderAPI_Copy copier(shape, true, false);
    Handle(BRepTools_History) h = new BRepTools_History();
    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_FACE}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(shape, type, m);
        for (int i = 1; i <= m.Extent(); ++i) h->AddModified(m(i), copier.ModifiedShape(m(i)));
    }
    return setBodyShape(body, copier.Shape(), h);
    GM_GUARD_END
}

int GM_BODY_fill_hole(GM_tag_t sheet, int n_edges, const GM_tag_t* edges, double tolerance,
                      const GM_BODY_fill_hole_o_t* options, GM_track_r_t* tracking, int* status,
                      GM_tag_t* new_body) {
    if (!status || !new_body) return GM_ERR_bad_argument;
    *status = GM_FILL_HOLE_failed;
    *new_body = 0;
    if (n_edges < 1 || !edges || !std::isfinite(tolerance) || tolerance <= 0 || tolerance > 1.0)
        return GM_ERR_bad_argument;
    if (options && options->o_t_version < 1) return GM_ERR_bad_argument;
    const bool inPlace = options && options->report == GM_FILL_HOLE_in_place_token;
    if (int st = checkClass(sheet, GM_CLASS_body)) return st;
    if (int due = 0; failureDue("GM_BODY_fill_hole", &due)) {
        *status = due;
        return GM_ERR_OK;
    }
    GM_GUARD_BEGIN
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape s;
        if (checkClass(edges[i], GM_CLASS_edge) || bodyOf(edges[i]) != sheet || shapeOf(edges[i], s)) {
            *status = fillStatus(Failure::BadInput);
            return GM_ERR_OK;
        }
        const TNode* n = nodeOf(edges[i]);
        if (!n || n->fins.size() > 1) {  // not a free edge of the sheet
            *status = fillStatus(Failure::BadInput);
            return GM_ERR_OK;
        }
        shapes.push_back(s);
    }
    // The new sheet has edges of its own: copies of the boundary.
    BRepBuilderAPI_Copy copier(compoundOf(shapes), true, false);
    std::vector<TopoDS_Shape> copies;
    for (TopExp_Explorer e(copier.Shape(), TopAbs_EDGE); e.More(); e.Next()) copies.push_back(e.Current());
    const TopoDS_Wire w = closedWireOf(copies);
    if (w.IsNull()) {
        *status = fillStatus(Failure::Missed);
        return GM_ERR_OK;
    }
    const TopoDS_Face face = filledFace(w);
    if (face.IsNull()) {
        *status = fillStatus(Failure::Build);
        return GM_ERR_OK;
    }
    if (inPlace) {
        TopoDS_Shape whole;
        if (int err = bodyShape(sheet, whole)) return err;
        if (hasSolid(whole)) {
            *status = fillStatus(Failure::BadInput);
            return GM_ERR_OK;
        }
        std::vector<int> made;
        if (int err = fillInPlace(sheet, shapes, face, tolerance, status, made)) return err;
        if (*status != GM_FILL_HOLE_ok) return GM_ERR_OK;
        *new_body = sheet;
        if (tracking) {
            TrackBuilder tb;
            tb.add(GM_track_fill_face, GM_CLASS_face, std::vector<int>(edges, edges + n_edges), made);
            return tb.handOutTo(tracking);
        }
        return GM_ERR_OK;
    }
    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    bb.Add(shell, face);
    if (!isValidShape(shell)) {
        *status = fillStatus(Failure::Invalid);
        return GM_ERR_OK;
    }
    const int body = newBody(shell);
    if (!body) return GM_ERR_general;
    *new_body = body;
    *status = fillStatus(Failure::None);
    if (tracking) {
        TrackBuilder tb;
        std::vector<int> made;
        if (const BodyTopology* t = topologyOf(body)) made = t->faces;
        tb.add(GM_track_fill_face, GM_CLASS_face, std::vector<int>(edges, edges + n_edges), made);
        return tb.handOutTo(tracking);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// ---- the older tag-list interface ----------------------------------------------------------

void CRLIST(const int* list_type, int* list, int* ifail) {
    if (!ifail) return;
    *ifail = GM_ERR_bad_argument;
    if (!list_type || !list || *list_type != GM_LIST_type_tag) return;
    try {
        Entity* e = create(GM_CLASS_list);
        if (!e) {
            *ifail = GM_ERR_general;
            return;
        }
        *list = e->tag;
        *ifail = GM_ERR_OK;
    } catch (const std::bad_alloc&) {
        *ifail = GM_ERR_general;
    }
}

namespace {
int listArg(const int* list) {
    if (!list) return GM_ERR_bad_argument;
    return checkClass(*list, GM_CLASS_list);
}
}  // namespace

void COLIST(const int* list, int* length, int* ifail) {
    if (!ifail) return;
    *ifail = length ? listArg(list) : GM_ERR_bad_argument;
    if (*ifail) return;
    *length = (int)find(*list)->members.size();
}

void GTTGLI(const int* list, const int* position, const int* n, int* tags, int* ifail) {
    if (!ifail) return;
    *ifail = (position && n && (tags || *n == 0)) ? listArg(list) : GM_ERR_bad_argument;
    if (*ifail) return;
    const std::vector<int>& m = find(*list)->members;
    if (*n < 0 || *position < 1 || (size_t)(*position - 1) + (size_t)*n > m.size()) {
        *ifail = GM_ERR_bad_argument;
        return;
    }
    std::copy_n(m.begin() + (*position - 1), *n, tags);
}

void PTTGLI(const int* list, const int* position, const int* n, const int* tags, int* ifail) {
    if (!ifail) return;
    *ifail = (position && n && (tags || *n == 0)) ? listArg(list) : GM_ERR_bad_argument;
    if (*ifail) return;
    const size_t size = find(*list)->members.size();
    if (*n < 0 || *position < 0 || (size_t)*position > size + 1) {
        *ifail = GM_ERR_bad_argument;
        return;
    }
    try {
        std::vector<int>& m = mut(*list)->members;
        const size_t at = *position == 0 ? m.size() : (size_t)(*position - 1);
        m.insert(m.begin() + (std::ptrdiff_t)at, tags, tags + *n);
    } catch (const std::bad_alloc&) {
        *ifail = GM_ERR_general;
    }
}

void DELIST(const int* list, int* ifail) {
    if (!ifail) return;
    *ifail = listArg(list);
    if (*ifail) return;
    Entity* e = mut(*list);
    e->members.clear();  // the listed entities stay
    erase(*list);
}

}  // extern "C"
