// Face deletion with healing (GM_FACE_delete) and blend deletion
// (GM_FACE_delete_blends). Growing the neighbours is OCCT's defeaturing; a
// cap closes each planar loop of the wound with the loop's own edges, so
// the faces around keep their shapes, tags and attributes.
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Defeaturing.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepLib_FindSurface.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom_Plane.hxx>
#include <gp_Pln.hxx>
#include <ShapeAnalysis_FreeBounds.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_HSequenceOfShape.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gmkernel/gm_face_delete.h"
#include "numbers.h"
#include "ops_common.h"

namespace gmk::ops {
namespace {

// The faces to delete as shapes of the body; GM_ERR_bad_argument when they
// are every face of it or one is listed twice.
int deletedFaceShapes(int n, const GM_tag_t* faces, const TopoDS_Shape& work, TopTools_IndexedMapOfShape& out) {
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        if (out.Contains(f)) return GM_ERR_bad_argument;
        out.Add(f);
    }
    TopTools_IndexedMapOfShape all;
    TopExp::MapShapes(work, TopAbs_FACE, all);
    return out.Extent() >= all.Extent() ? GM_ERR_bad_argument : GM_ERR_OK;
}

// A deletion result: the new shape, its history from the body's shape, and
// the faces the heal made or changed (for the local check).
struct HealedShape {
    TopoDS_Shape shape;
    Handle(BRepTools_History) history = new BRepTools_History;
    std::vector<TopoDS_Shape> touched;
};

int growNeighbours(const TopoDS_Shape& work, const TopTools_IndexedMapOfShape& gone, HealedShape& out) {
    if (!hasSolid(work)) return GM_ERR_cannot_heal;  // defeaturing works on solids alone
    BRepAlgoAPI_Defeaturing df;
    df.SetShape(work);
    df.SetRunParallel(false);
    df.SetToFillHistory(true);
    for (int i = 1; i <= gone.Extent(); ++i) df.AddFaceToRemove(gone(i));
    df.Build();
    // what defeaturing cannot remove it warns about and hands back unchanged
    if (!df.IsDone() || df.HasWarnings() || df.Shape().IsNull() || df.Shape().IsSame(work))
        return GM_ERR_cannot_heal;
    out.shape = df.Shape();
    out.history = df.History();
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(work, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
        for (TopTools_ListOfShape::Iterator it(out.history->Modified(faces(i))); it.More(); it.Next())
            out.touched.push_back(it.Value());
    return GM_ERR_OK;
}

// The wire of a face whose edges are exactly the given edges, or a null wire.
TopoDS_Shape wireWithEdges(const TopoDS_Face& face, const TopTools_IndexedMapOfShape& edges) {
    for (TopoDS_Iterator w(face); w.More(); w.Next()) {
        TopTools_IndexedMapOfShape own;
        TopExp::MapShapes(w.Value(), TopAbs_EDGE, own);
        if (own.Extent() != edges.Extent()) continue;
        bool same = true;
        for (int i = 1; i <= own.Extent() && same; ++i) same = edges.Contains(own(i));
        if (same) return w.Value();
    }
    return TopoDS_Shape();
}

// The face without one of its wires (same surface, orientation and other
// wires): a hole of the face filled in.
TopoDS_Face withoutWire(const TopoDS_Face& face, const TopoDS_Shape& wire) {
    BRep_Builder b;
    TopLoc_Location loc;
    const Handle(Geom_Surface) surf = BRep_Tool::Surface(face, loc);
    TopoDS_Face out;
    b.MakeFace(out, surf, loc, BRep_Tool::Tolerance(face));
    for (TopoDS_Iterator w(face.Oriented(TopAbs_FORWARD)); w.More(); w.Next())
        if (!w.Value().IsSame(wire)) b.Add(out, w.Value());
    out.Orientation(face.Orientation());
    return out;
}

// The orientation of edge e in face f (as the face's wires use it).
TopAbs_Orientation edgeSenseIn(const TopoDS_Shape& f, const TopoDS_Shape& e) {
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next())
        if (x.Current().IsSame(e)) return x.Current().Orientation();
    return TopAbs_EXTERNAL;
}

// Twice the vector area of a closed loop (Newell): the edges sampled in
// their directions; false when the loop encloses no area.
bool woundLoopNormal(const TopoDS_Shape& loop, gp_Vec& normal) {
    constexpr int kSamplesPerEdge = 16;
    gp_XYZ sum(0, 0, 0);
    for (TopExp_Explorer e(loop, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        BRepAdaptor_Curve c(edge);
        double a = c.FirstParameter(), z = c.LastParameter();
        if (edge.Orientation() == TopAbs_REVERSED) std::swap(a, z);
        gp_XYZ prev = c.Value(a).XYZ();
        for (int k = 1; k <= kSamplesPerEdge; ++k) {
            const gp_XYZ p = c.Value(a + (z - a) * k / kSamplesPerEdge).XYZ();
            sum += prev.Crossed(p);
            prev = p;
        }
    }
    if (sum.Modulus() < Precision::Confusion()) return false;
    normal = gp_Vec(sum);
    return true;
}

// Closes each loop of the wound by a plane face on the loop's edges. With
// merge, a loop that is a whole inner wire of one planar neighbour is
// filled by taking that wire out of the neighbour instead. patch: the wound
// must be a single loop.
int capLoops(const TopoDS_Shape& work, const TopTools_IndexedMapOfShape& gone, bool merge, bool patch,
             HealedShape& out) {
    // one shell is remade: a body of several (a solid with voids) is not
    TopTools_IndexedMapOfShape shells;
    TopExp::MapShapes(work, TopAbs_SHELL, shells);
    if (shells.Extent() > 1) return GM_ERR_cannot_heal;
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(work, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    // the wound: edges of deleted faces that a kept face also uses
    Handle(TopTools_HSequenceOfShape) woundEdges = new TopTools_HSequenceOfShape;
    TopTools_IndexedMapOfShape seen;
    for (int i = 1; i <= gone.Extent(); ++i)
        for (TopExp_Explorer e(gone(i), TopAbs_EDGE); e.More(); e.Next()) {
            if (seen.Contains(e.Current())) continue;
            seen.Add(e.Current());
            bool kept = false;
            for (TopTools_ListOfShape::Iterator f(edgeFaces.FindFromKey(e.Current())); f.More(); f.Next())
                kept = kept || !gone.Contains(f.Value());
            if (kept && !BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) woundEdges->Append(e.Current());
        }
    if (woundEdges->IsEmpty()) return GM_ERR_cannot_heal;
    Handle(TopTools_HSequenceOfShape) wires;
    ShapeAnalysis_FreeBounds::ConnectEdgesToWires(woundEdges, Precision::Confusion(), Standard_True, wires);
    if (wires.IsNull() || wires->IsEmpty() || (patch && wires->Length() != 1)) return GM_ERR_cannot_heal;

    // the kept faces, each with its current image
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> kept;
    for (TopExp_Explorer f(work, TopAbs_FACE); f.More(); f.Next())
        if (!gone.Contains(f.Current())) kept.emplace_back(f.Current(), f.Current());
    std::vector<TopoDS_Shape> caps;
    for (int w = 1; w <= wires->Length(); ++w) {
        const TopoDS_Wire wire = TopoDS::Wire(wires->Value(w));
        if (!BRep_Tool::IsClosed(wire)) return GM_ERR_cannot_heal;
        TopTools_IndexedMapOfShape loopEdges;
        TopExp::MapShapes(wire, TopAbs_EDGE, loopEdges);
        BRepLib_FindSurface plane(wire, Precision::Confusion(), Standard_True);
        if (!plane.Found()) return GM_ERR_cannot_heal;  // only planar loops are capped
        bool filled = false;
        for (auto& [orig, cur] : kept) {
            if (!merge || filled) break;
            TopLoc_Location loc;
            if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(TopoDS::Face(cur), loc)).IsNull()) continue;
            const TopoDS_Shape inner = wireWithEdges(TopoDS::Face(cur), loopEdges);
            if (inner.IsNull()) continue;
            // an inner wire only: taking the outer one away would leave no face
            if (inner.IsSame(BRepTools::OuterWire(TopoDS::Face(cur)))) continue;
            cur = withoutWire(TopoDS::Face(cur), inner);
            filled = true;
        }
        if (filled) continue;
        // the cap runs the loop against its kept neighbours, and its plane
        // faces the way the loop then turns (a plane needs no stored pcurves)
        const TopoDS_Shape e0 = loopEdges(1);
        TopAbs_Orientation inKept = TopAbs_EXTERNAL;
        for (TopTools_ListOfShape::Iterator f(edgeFaces.FindFromKey(e0)); f.More(); f.Next())
            if (!gone.Contains(f.Value())) inKept = edgeSenseIn(f.Value(), e0);
        TopoDS_Wire loop = wire;
        if (edgeSenseIn(loop, e0) == inKept) loop.Reverse();
        gp_Vec normal;
        if (!woundLoopNormal(loop, normal)) return GM_ERR_cannot_heal;
        TopExp_Explorer firstVertex(loop, TopAbs_VERTEX);
        if (!firstVertex.More()) return GM_ERR_cannot_heal;
        const gp_Pln pln(BRep_Tool::Pnt(TopoDS::Vertex(firstVertex.Current())), gp_Dir(normal));
        BRep_Builder b;
        TopoDS_Face cap;
        b.MakeFace(cap, new Geom_Plane(pln), std::max(plane.Tolerance(), Precision::Confusion()));
        b.Add(cap, loop);
        caps.push_back(cap);
    }
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (const auto& [orig, cur] : kept) {
        b.Add(shell, cur);
        if (!cur.IsSame(orig)) {
            out.history->AddModified(orig, cur);
            out.touched.push_back(cur);
        }
    }
    for (const TopoDS_Shape& c : caps) {
        b.Add(shell, c);
        out.touched.push_back(c);
    }
    for (int i = 1; i <= gone.Extent(); ++i) out.history->Remove(gone(i));
    shell.Closed(BRep_Tool::IsClosed(shell));
    if (hasSolid(work)) {
        if (!shell.Closed()) return GM_ERR_cannot_heal;
        TopoDS_Solid solid;
        b.MakeSolid(solid);
        b.Add(solid, shell);
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid, props);
        if (props.Mass() < 0) solid.Reverse();
        out.shape = solid;
    } else {
        out.shape = shell;
    }
    return GM_ERR_OK;
}

// The image of a shape through a sewing (itself when the sewing kept it).
TopoDS_Shape sewnImage(const BRepBuilderAPI_Sewing& sewing, const TopoDS_Shape& s) {
    if (!sewing.IsModifiedSubShape(s)) return s;
    const TopoDS_Shape img = sewing.ModifiedSubShape(s);
    return img.IsNull() ? s : img;
}

// The kept faces sewn together again (faces that lay against deleted faces
// from another shell meet where those were), each loop left open closed by
// the plane face of the loop and the caps sewn on; each closed shell becomes
// a solid of its own when the body was solid. Every loop must close and lie
// on a plane.
int resewAndCap(const TopoDS_Shape& work, const TopTools_IndexedMapOfShape& gone, HealedShape& out) {
    constexpr double kSewGap = 1e-6;
    // the caps' edges lie on the loop's own
    constexpr double kCapGap = 1e-6;
    BRepBuilderAPI_Sewing first(kSewGap);
    for (TopExp_Explorer f(work, TopAbs_FACE); f.More(); f.Next())
        if (!gone.Contains(f.Current())) first.Add(f.Current());
    first.Perform();
    const TopoDS_Shape sewn = first.SewedShape();
    if (sewn.IsNull()) return GM_ERR_cannot_heal;
    ShapeAnalysis_FreeBounds bounds(sewn, kSewGap, Standard_False, Standard_False);
    for (TopExp_Explorer w(bounds.GetOpenWires(), TopAbs_EDGE); w.More(); w.Next()) return GM_ERR_cannot_heal;
    std::vector<TopoDS_Shape> caps;
    for (TopExp_Explorer w(bounds.GetClosedWires(), TopAbs_WIRE); w.More(); w.Next()) {
        const TopoDS_Wire wire = TopoDS::Wire(w.Current());
        BRepLib_FindSurface plane(wire, Precision::Confusion(), Standard_True);
        const Handle(Geom_Plane) pl = plane.Found() ? Handle(Geom_Plane)::DownCast(plane.Surface()) : nullptr;
        if (pl.IsNull()) return GM_ERR_cannot_heal;
        TopoDS_Face cap;
        BRepBuilderAPI_MakeFace mf(pl->Pln(), wire, Standard_True);
        if (mf.IsDone()) cap = mf.Face();
        if (cap.IsNull()) return GM_ERR_cannot_heal;
        caps.push_back(cap);
    }
    BRepBuilderAPI_Sewing second(kCapGap);
    second.Add(sewn);
    for (const TopoDS_Shape& c : caps) second.Add(c);
    second.Perform();
    const TopoDS_Shape result = second.SewedShape();
    if (result.IsNull()) return GM_ERR_cannot_heal;
    // the kept faces, edges and vertices through both sewings
    for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(work, kind, m);
        for (int i = 1; i <= m.Extent(); ++i) {
            if (kind == TopAbs_FACE && gone.Contains(m(i))) continue;
            const TopoDS_Shape img = sewnImage(second, sewnImage(first, m(i)));
            if (!img.IsSame(m(i))) out.history->AddModified(m(i), img);
        }
    }
    for (int i = 1; i <= gone.Extent(); ++i) out.history->Remove(gone(i));
    for (size_t k = 0; k < caps.size(); ++k) {
        const TopoDS_Shape img = sewnImage(second, caps[k]);
        out.touched.push_back(img);
    }
    std::vector<TopoDS_Shape> pieces;
    connectedPieces(result, pieces);
    if (pieces.empty()) return GM_ERR_cannot_heal;
    BRep_Builder b;
    std::vector<TopoDS_Shape> made;
    for (const TopoDS_Shape& piece : pieces) {
        TopoDS_Shell shell;
        b.MakeShell(shell);
        for (TopExp_Explorer f(piece, TopAbs_FACE); f.More(); f.Next()) b.Add(shell, f.Current());
        const bool closed = BRep_Tool::IsClosed(shell);
        shell.Closed(closed);
        if (!hasSolid(work)) {
            made.push_back(shell);
            continue;
        }
        if (!closed) return GM_ERR_cannot_heal;
        TopoDS_Solid solid;
        b.MakeSolid(solid);
        b.Add(solid, shell);
        GProp_GProps props;
        BRepGProp::VolumeProperties(solid, props);
        if (props.Mass() < 0) solid.Reverse();
        made.push_back(solid);
    }
    out.shape = made.size() == 1 ? made.front() : compoundOf(made);
    return GM_ERR_OK;
}

bool facesValid(const std::vector<TopoDS_Shape>& faces) {
    for (const TopoDS_Shape& f : faces) {
        BRepCheck_Analyzer check(f, Standard_True);
        if (!check.IsValid()) return false;
    }
    return true;
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_FACE_delete(int n_faces, const GM_tag_t* faces, int heal, int local_check, int merge, int* n_bodies,
                   GM_tag_t** bodies, int* n_local, int** local_results) {
    GM_GUARD_BEGIN
    if (n_bodies) *n_bodies = 0;
    if (bodies) *bodies = nullptr;
    if (n_local) *n_local = 0;
    if (local_results) *local_results = nullptr;
    if (n_faces <= 0 || !faces) return GM_ERR_bad_argument;
    if (heal != GM_delete_heal_grow && heal != GM_delete_heal_cap && heal != GM_delete_heal_patch &&
        heal != GM_delete_heal_grow_or_cap)
        return GM_ERR_bad_argument;
    if ((local_check != 0 && local_check != 1) || (merge != GM_delete_keep_made && merge != GM_delete_merge_made))
        return GM_ERR_bad_argument;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    TopTools_IndexedMapOfShape gone;
    if (int err = deletedFaceShapes(n_faces, faces, work, gone)) return err;
    HealedShape healed;
    int err = GM_ERR_cannot_heal;
    if (heal == GM_delete_heal_grow || heal == GM_delete_heal_grow_or_cap) err = growNeighbours(work, gone, healed);
    if (heal != GM_delete_heal_grow && err == GM_ERR_cannot_heal) {
        healed = HealedShape{};
        err = capLoops(work, gone, merge == GM_delete_merge_made, heal == GM_delete_heal_patch, healed);
    }
    if (heal == GM_delete_heal_cap && err == GM_ERR_cannot_heal) {
        // a loop on no plane, several shells: the kept faces sewn again and capped
        healed = HealedShape{};
        err = resewAndCap(work, gone, healed);
    }
    if (err) return err;
    // a heal that makes an invalid body has not closed the wound
    if (!isValidShape(healed.shape)) return GM_ERR_cannot_heal;
    int check = GM_delete_check_unchecked;
    if (local_check) check = facesValid(healed.touched) ? GM_delete_check_passed : GM_delete_check_failed;
    if (int e = setBodyShape(body, healed.shape, healed.history)) return e;
    std::vector<int> pieces{body};
    if (solidCount(healed.shape) > 1)
        if (int e = separatePieces(body, pieces)) return e;
    if (int e = handOutVec(pieces, n_bodies, bodies)) return e;
    if (local_results) {
        if (int e = handOutVec(std::vector<int>{check}, n_local, local_results)) return e;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_delete_blends(int n_faces, const GM_tag_t* faces, double tolerance, GM_track_r_t* tracking) {
    GM_GUARD_BEGIN
    if (n_faces <= 0 || !faces || !std::isfinite(tolerance) || tolerance < 0) return GM_ERR_bad_argument;
    int body = 0;
    if (int err = facesOfOneBody(n_faces, faces, &body)) return err;
    TopoDS_Shape work;
    if (int err = bodyShape(body, work)) return err;
    TopTools_IndexedMapOfShape gone;
    if (int err = deletedFaceShapes(n_faces, faces, work, gone)) return err;
    std::vector<int> goneTags(faces, faces + n_faces);
    HealedShape healed;
    if (int err = growNeighbours(work, gone, healed)) return err;
    if (!isValidShape(healed.shape) || solidCount(healed.shape) != 1) return GM_ERR_cannot_heal;
    // the walls that grew, with their tags before the change
    std::vector<std::pair<int, TopoDS_Shape>> changed;
    TopTools_IndexedMapOfShape before;
    TopExp::MapShapes(work, TopAbs_FACE, before);
    for (int i = 1; i <= before.Extent(); ++i) {
        if (gone.Contains(before(i))) continue;
        const TopTools_ListOfShape& images = healed.history->Modified(before(i));
        if (!images.IsEmpty()) changed.emplace_back(tagOf(body, before(i)), images.First());
    }
    if (int e = setBodyShape(body, healed.shape, healed.history)) return e;
    if (tracking) {
        TrackBuilder tb;
        for (int t : goneTags) tb.add(GM_track_deleted, GM_CLASS_face, {t}, {});
        for (const auto& [t, image] : changed) tb.add(GM_track_modified, GM_CLASS_face, {t}, {tagOf(body, image)});
        if (int e = tb.handOutTo(tracking)) return e;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
