// Profile edges kept through a full spin (see spin_seams.h).

#include "spin_seams.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomProjLib.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Wire.hxx>

#include <algorithm>

namespace gmk::ops {
namespace {

// How far the middle of a profile edge may lie from the plane face it swept.
constexpr double kOnFaceDistance = 1e-6;

// IsSame compares the underlying shape and its location but not its orientation, so a vertex is
// found whichever way an edge of the wire uses it.
bool wireHas(const TopoDS_Shape& wire, const TopoDS_Shape& vertex) {
    for (TopExp_Explorer v(wire, TopAbs_VERTEX); v.More(); v.Next())
        if (v.Current().IsSame(vertex)) return true;
    return false;
}

// The plane face of the spin through the middle of a profile edge.
TopoDS_Face planeFaceThrough(const TopoDS_Shape& spun, const TopoDS_Edge& edge) {
    BRepAdaptor_Curve c(edge);
    // The middle is used because the ends also lie on the circles where neighbouring faces begin,
    // so an end could match the wrong plane face. It is the middle in parameter, not in length: a
    // range of 2 to 6 gives the point at 4.
    const gp_Pnt mid = c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
    BRep_Builder bb;
    TopoDS_Vertex v;
    bb.MakeVertex(v, mid, Precision::Confusion());
    for (TopExp_Explorer f(spun, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        TopLoc_Location loc;
        if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc)).IsNull()) continue;
        // The distance is to the bounded face, not to its endless plane, so a coplanar face
        // elsewhere in the spin is passed over. The first face near enough wins, and a null face
        // tells the caller there is none.
        BRepExtrema_DistShapeShape d(v, face);
        if (d.IsDone() && d.Value() <= kOnFaceDistance) return face;
    }
    return TopoDS_Face();
}

// The plane face with the edge put in as a slit: one wire runs round the
// outer circle, along the edge, round the inner circle (none for a disc)
// and back along the edge; the edge carries its line twice on the plane.
bool slitFace(const TopoDS_Face& face, const TopoDS_Edge& edge, TopoDS_Face& out) {
    TopLoc_Location loc;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc));
    if (plane.IsNull()) return false;
    // The work is done on the forward face so that its wires come out in their own senses; the
    // face's real orientation is put back on the finished copy at the end.
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    const TopoDS_Wire outer = BRepTools::OuterWire(forward);
    if (outer.IsNull()) return false;
    TopoDS_Vertex a, b;
    // Without the cumulative flag, a is the vertex the edge starts from when forward, whatever
    // orientation the edge came with. The choice of senses for the two passes below rests on this.
    TopExp::Vertices(edge, a, b);
    // The slit needs two distinct ends, one of them on the outer wire; a closed edge cannot lead
    // from one circle to the other.
    if (a.IsNull() || b.IsNull() || a.IsSame(b)) return false;
    const bool fromA = wireHas(outer, a);
    if (!fromA && !wireHas(outer, b)) return false;
    const TopoDS_Vertex inner = fromA ? b : a;
    TopoDS_Wire innerWire;
    std::vector<TopoDS_Shape> others;
    for (TopoDS_Iterator w(forward); w.More(); w.Next()) {
        if (w.Value().IsSame(outer)) continue;
        // The first other wire holding the far end is merged into the slit wire. With a disc none
        // holds it, so innerWire stays null and the path turns back at that vertex. Unrelated
        // holes are kept as wires of their own.
        if (innerWire.IsNull() && wireHas(w.Value(), inner)) innerWire = TopoDS::Wire(w.Value());
        else others.push_back(w.Value());
    }
    BRep_Builder bb;
    TopoDS_Wire wire;
    bb.MakeWire(wire);
    for (TopoDS_Iterator it(outer); it.More(); it.Next()) bb.Add(wire, it.Value());
    // The first pass runs inward from the outer circle. If b is the end on the outer wire, the
    // edge goes in reversed, b to a, and the second pass brings it back forward, a to b.
    bb.Add(wire, edge.Oriented(fromA ? TopAbs_FORWARD : TopAbs_REVERSED));
    if (!innerWire.IsNull())
        for (TopoDS_Iterator it(innerWire); it.More(); it.Next()) bb.Add(wire, it.Value());
    bb.Add(wire, edge.Oriented(fromA ? TopAbs_REVERSED : TopAbs_FORWARD));
    wire.Closed(Standard_True);
    // The empty copy keeps the surface and location but has no wires, so the curves the circles'
    // edges already have on that surface still serve the new face.
    TopoDS_Face made = TopoDS::Face(forward.EmptyCopied());
    bb.Add(made, wire);
    for (const TopoDS_Shape& w : others) bb.Add(made, w);

    // The edge's curve on the plane, in the edge's own parameter.
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
    if (curve.IsNull() || last - first <= Precision::PConfusion()) return false;
    // The edge's curve comes with its location applied, while the plane is still in the face's
    // local frame, so the plane is moved by loc before projecting.
    const Handle(Geom_Surface) located =
        Handle(Geom_Surface)::DownCast(plane->Transformed(loc.Transformation()));
    const Handle(Geom2d_Curve) line = GeomProjLib::Curve2d(curve, first, last, located);
    if (line.IsNull()) return false;
    // Giving two curves marks the edge as closed on this face, as a seam is; they are the same
    // line because a plane has no period to set them apart. The update goes into the edge's shared
    // data, so the profile's own edge carries it too.
    bb.UpdateEdge(edge, line, line, made, BRep_Tool::Tolerance(edge));
    bb.Range(edge, made, first, last);
    made.Orientation(face.Orientation());
    out = made;
    return true;
}

// Faces of `shape` grouped by the non-degenerate edges they share.
std::vector<std::vector<TopoDS_Shape>> facePieces(const TopoDS_Shape& shape) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    // Indexed maps count from 1, hence the extra slot; 0 means the face is not in a piece yet.
    std::vector<int> group(static_cast<size_t>(faces.Extent()) + 1, 0);
    std::vector<std::vector<TopoDS_Shape>> pieces;
    for (int i = 1; i <= faces.Extent(); ++i) {
        if (group[static_cast<size_t>(i)]) continue;
        pieces.emplace_back();
        const int id = static_cast<int>(pieces.size());
        std::vector<int> stack{i};
        group[static_cast<size_t>(i)] = id;
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            pieces.back().push_back(faces(k));
            for (TopExp_Explorer e(faces(k), TopAbs_EDGE); e.More(); e.Next()) {
                // Two cones touching only at a shared apex edge therefore come out as two pieces,
                // not one.
                if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) continue;
                for (const TopoDS_Shape& f : edgeFaces.FindFromKey(e.Current())) {
                    const int j = faces.FindIndex(f);
                    if (j && !group[static_cast<size_t>(j)]) {
                        // Marked when pushed rather than when popped, so a face reached over
                        // several edges enters the piece once.
                        group[static_cast<size_t>(j)] = id;
                        stack.push_back(j);
                    }
                }
            }
        }
    }
    return pieces;
}

}  // namespace

// Profile edges that the spin still has are only looked up; the ones it dropped are put back as
// slits in the plane faces they swept. Replacements gather in one reshape and are applied
// together, then the faces are sorted into shells. On false, result is untouched, but seams may
// already hold entries.
bool keepFullTurnProfileEdges(const TopoDS_Shape& spun, const TopoDS_Shape& profile, TopoDS_Shape& result,
                              std::vector<TopoDS_Shape>& seams,
                              std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& faceOf) {
    seams.clear();
    faceOf.clear();
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(spun, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    BRepTools_ReShape reshape;
    TopTools_IndexedMapOfShape profileEdges;
    TopExp::MapShapes(profile, TopAbs_EDGE, profileEdges);
    std::vector<TopoDS_Shape> slit;  // faces already given a slit
    for (int i = 1; i <= profileEdges.Extent(); ++i) {
        const TopoDS_Edge& edge = TopoDS::Edge(profileEdges(i));
        const int k = edgeFaces.FindIndex(edge);
        // The edge survived the spin. It counts as a seam only if some face uses it on both sides;
        // otherwise it is passed over without being recorded, and without failing.
        if (k && !edgeFaces(k).IsEmpty()) {
            for (const TopoDS_Shape& f : edgeFaces(k))
                if (BRep_Tool::IsClosed(edge, TopoDS::Face(f))) {
                    seams.push_back(edge);
                    break;
                }
            continue;
        }
        const TopoDS_Face face = planeFaceThrough(spun, edge);
        if (face.IsNull()) return false;
        // one slit per face: two profile edges square to the axis on one
        // line sweep faces of their own
        if (std::any_of(slit.begin(), slit.end(), [&](const TopoDS_Shape& s) { return s.IsSame(face); }))
            return false;
        TopoDS_Face made;
        if (!slitFace(face, edge, made)) return false;
        reshape.Replace(face, made);
        slit.push_back(face);
        seams.push_back(edge);
    }
    // A degenerate edge (an apex on the axis) shared by faces that meet
    // nowhere else: each face beyond the first gets its own.
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopoDS_Edge& edge = TopoDS::Edge(edgeFaces.FindKey(k));
        if (!BRep_Tool::Degenerated(edge) || edgeFaces(k).Extent() < 2) continue;
        bool firstFace = true;
        for (const TopoDS_Shape& f : edgeFaces(k)) {
            if (firstFace) {
                firstFace = false;
                continue;
            }
            const TopoDS_Face& face = TopoDS::Face(f);
            double first = 0, last = 0;
            // The new edge has no curve in space, only this curve on the face, so without one it
            // cannot be built.
            const Handle(Geom2d_Curve) pcurve = BRep_Tool::CurveOnSurface(edge, face, first, last);
            if (pcurve.IsNull()) return false;
            TopoDS_Vertex a, b;
            TopExp::Vertices(edge, a, b);
            BRep_Builder bb;
            TopoDS_Edge own;
            bb.MakeEdge(own);
            // The vertices are shared with the old edge, so the faces still meet at the apex point
            // though no longer in an edge.
            bb.Add(own, a.Oriented(TopAbs_FORWARD));
            bb.Add(own, b.Oriented(TopAbs_REVERSED));
            bb.UpdateEdge(own, pcurve, face, BRep_Tool::Tolerance(edge));
            bb.Range(own, first, last);
            bb.Degenerated(own, Standard_True);
            BRepTools_ReShape local;
            local.Replace(edge.Oriented(TopAbs_FORWARD), own.Oriented(TopAbs_FORWARD));
            // A face may already have a replacement, from a slit or from another degenerate edge.
            // Starting from that one keeps the earlier change, which a fresh start from the
            // original would lose.
            const TopoDS_Shape base = reshape.IsRecorded(face) ? reshape.Value(face) : TopoDS_Shape(face);
            reshape.Replace(face, local.Apply(base));
        }
    }
    const TopoDS_Shape reshaped = reshape.Apply(spun);
    TopTools_IndexedMapOfShape spunFaces;
    TopExp::MapShapes(spun, TopAbs_FACE, spunFaces);
    // Every face of the spin gets a pair, an unchanged one being paired with itself.
    for (int i = 1; i <= spunFaces.Extent(); ++i) {
        const TopoDS_Shape now = reshape.Value(spunFaces(i));
        faceOf.emplace_back(spunFaces(i), now.IsNull() ? spunFaces(i) : now);
    }
    BRep_Builder bb;
    std::vector<TopoDS_Shape> shells;
    // One shell is made per connected piece. A single shell is returned bare; any other number,
    // zero included, comes back in a compound.
    for (const auto& piece : facePieces(reshaped)) {
        TopoDS_Shell shell;
        bb.MakeShell(shell);
        for (const TopoDS_Shape& f : piece) bb.Add(shell, f);
        shells.push_back(shell);
    }
    if (shells.size() == 1) {
        result = shells.front();
        return true;
    }
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    for (const TopoDS_Shape& s : shells) bb.Add(comp, s);
    result = comp;
    return true;
}

}  // namespace gmk::ops
