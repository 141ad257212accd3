// The merge of the faces an imprint split, once the boolean after it has
// made its result, run on the faces near the change rather than on the
// whole result.
//
// Every edge of the result but the imprinted ones (the candidates) is kept
// from merging, so two faces merge only across a candidate, and two edges
// join only at a vertex where they alone meet, between the same two faces.
// The region is the faces on either side of a candidate across which faces
// may merge or at whose ends edges may join (a candidate between two planes
// at an angle, left by an earlier imprint and already merged, changes
// nothing). The merge is run on the region alone, each result shell's share
// in a shell of its own in the result's order (so faces are taken, and
// merged faces built, in the order the whole merge takes them), with the
// vertices of the region's rim kept (the faces beyond meet there). The
// faces it merged are put back where the first face of each merge stood,
// the edges and vertices it replaced are replaced beyond the region too
// (the faces there rebuilt on them), as the whole merge's own rebuild does.
// Where the region's merge could differ from the whole one (two rim edges
// that may join, a part it removed that a face beyond uses, a result with
// faces outside shells), the caller merges the whole result.

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepGProp.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <ShapeBuild_ReShape.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Line.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom_util.h"
#include "imprint_reads.h"

namespace gmk::ops {
namespace {

// The result's faces in the order met, and for each pair of them the edges
// both bound: what tells whether an edge between two faces has another edge
// between the same two faces at one of its ends, read from the pair's few
// edges rather than from every edge of each face (a face of the part that
// earlier changes left with many edges, the plate under every rib, would
// be walked once for each of its candidates).
class FacePairs {
public:
    // Notes that `edge` bounds the faces of `faces`.
    void note(const TopoDS_Shape& edge, const TopTools_ListOfShape& faces) {
        if (faces.Extent() < 2) return;
        std::vector<int> at;
        for (const TopoDS_Shape& f : faces) at.push_back(faceIndex_.Add(f));
        for (size_t i = 0; i < at.size(); ++i)
            for (size_t j = i + 1; j < at.size(); ++j) between_[key(at[i], at[j])].push_back(edge);
    }
    // The edges that bound both faces (none when either is unknown).
    const std::vector<TopoDS_Shape>& edgesOf(const TopoDS_Shape& a, const TopoDS_Shape& b) const {
        static const std::vector<TopoDS_Shape> none;
        const int ia = faceIndex_.FindIndex(a), ib = faceIndex_.FindIndex(b);
        if (ia == 0 || ib == 0) return none;
        const auto found = between_.find(key(ia, ib));
        return found == between_.end() ? none : found->second;
    }

private:
    static std::uint64_t key(int a, int b) {
        if (a > b) std::swap(a, b);
        return (std::uint64_t(std::uint32_t(a)) << 32) | std::uint32_t(b);
    }
    TopTools_IndexedMapOfShape faceIndex_;
    std::unordered_map<std::uint64_t, std::vector<TopoDS_Shape>> between_;
};

// Whether faces may merge across a candidate edge of two faces, or the edge
// join the next edge of its line: the faces may lie on one surface, or they
// meet along another edge at one of its ends (two edges between the same
// two faces, which a vertex of those two faces alone would let join).
bool mayChangeAt(const TopoDS_Shape& edge, const TopTools_ListOfShape& faces, const FacePairs& pairs) {
    if (faces.Extent() != 2 || BRep_Tool::Degenerated(TopoDS::Edge(edge))) return true;
    const TopoDS_Face& a = TopoDS::Face(faces.First());
    const TopoDS_Face& b = TopoDS::Face(faces.Last());
    if (!facesCannotMerge(a, b)) return true;
    TopTools_IndexedMapOfShape ends;
    TopExp::MapShapes(edge, TopAbs_VERTEX, ends);
    for (const TopoDS_Shape& other : pairs.edgesOf(a, b)) {
        if (other.IsSame(edge)) continue;
        for (TopoDS_Iterator v(other); v.More(); v.Next())
            if (ends.Contains(v.Value())) return true;
    }
    return false;
}

// The same test read from every edge of the two faces (the plain way, which
// the comparing mode checks the pairs' answer against).
bool mayChangeAtPlain(const TopoDS_Shape& edge, const TopTools_ListOfShape& faces) {
    if (faces.Extent() != 2 || BRep_Tool::Degenerated(TopoDS::Edge(edge))) return true;
    const TopoDS_Face& a = TopoDS::Face(faces.First());
    const TopoDS_Face& b = TopoDS::Face(faces.Last());
    if (!facesCannotMerge(a, b)) return true;
    TopTools_IndexedMapOfShape ends, edgesOfB;
    TopExp::MapShapes(edge, TopAbs_VERTEX, ends);
    TopExp::MapShapes(b, TopAbs_EDGE, edgesOfB);
    for (TopExp_Explorer e(a, TopAbs_EDGE); e.More(); e.Next()) {
        if (e.Current().IsSame(edge) || !edgesOfB.Contains(e.Current())) continue;
        for (TopoDS_Iterator v(e.Current()); v.More(); v.Next())
            if (ends.Contains(v.Value())) return true;
    }
    return false;
}

// The faces of the result the merge may change, or false when the result
// holds faces outside shells (the whole merge takes those together,
// whatever their shells): the faces on either side of a candidate edge
// across which faces may merge or at whose ends edges may join. A candidate
// between two planes at an angle, say, whose faces meet along no other edge
// at its ends, changes nothing (an imprint's edges left by an earlier
// change, already merged where they could be).
bool nearRegion(const TopoDS_Shape& result, const TopTools_IndexedMapOfShape& candidates, TopoDS_Shape& region) {
    if (TopExp_Explorer(result, TopAbs_FACE, TopAbs_SHELL).More()) return false;
    // Each edge's faces (each once), candidates or not: the other edges
    // between a candidate's two faces are read from them.
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    for (TopExp_Explorer f(result, TopAbs_FACE); f.More(); f.Next())
        for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
            const int at = edgeFaces.Add(e.Current(), TopTools_ListOfShape());
            TopTools_ListOfShape& faces = edgeFaces(at);
            bool known = false;
            for (const TopoDS_Shape& g : faces) known = known || g.IsSame(f.Current());
            if (!known) faces.Append(f.Current());
        }
    FacePairs pairs;
    for (int k = 1; k <= edgeFaces.Extent(); ++k) pairs.note(edgeFaces.FindKey(k), edgeFaces(k));
    const bool comparing = imprintReadsMode() == kImprintReadsCompared;
    TopTools_MapOfShape near;
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        if (!candidates.Contains(edgeFaces.FindKey(k))) continue;
        const bool may = mayChangeAt(edgeFaces.FindKey(k), edgeFaces(k), pairs);
        if (comparing)
            noteImprintReadsCompared(may == mayChangeAtPlain(edgeFaces.FindKey(k), edgeFaces(k)),
                                     "test of whether faces may merge across an imprinted edge");
        if (may)
            for (const TopoDS_Shape& f : edgeFaces(k)) near.Add(f);
    }
    BRep_Builder bb;
    TopoDS_Compound all;
    bb.MakeCompound(all);
    for (TopExp_Explorer sh(result, TopAbs_SHELL); sh.More(); sh.Next()) {
        TopoDS_Shell part;
        bb.MakeShell(part);
        bool any = false;
        for (TopExp_Explorer f(sh.Current(), TopAbs_FACE); f.More(); f.Next()) {
            if (!near.Contains(f.Current())) continue;
            bb.Add(part, f.Current());
            any = true;
        }
        if (any) bb.Add(all, part);
    }
    region = all;
    return true;
}

// The result's merge, every edge but the candidates kept, and the given
// vertices (edges meeting there are not joined).
void unifyKeeping(const TopoDS_Shape& shape, const TopTools_IndexedMapOfShape& candidates,
                  const TopTools_IndexedMapOfShape& vertices, ShapeUpgrade_UnifySameDomain& unify) {
    unify.Initialize(shape, Standard_True, Standard_True, Standard_False);
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(shape, TopAbs_EDGE, edges);
    for (int k = 1; k <= edges.Extent(); ++k)
        if (!candidates.Contains(edges(k))) unify.KeepShape(edges(k));
    for (int k = 1; k <= vertices.Extent(); ++k) unify.KeepShape(vertices(k));
    unify.Build();
}

// Whether two edges are straight and not parallel (they cannot be joined
// into one edge).
bool crossingLines(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    const BRepAdaptor_Curve ca(TopoDS::Edge(a)), cb(TopoDS::Edge(b));
    if (ca.GetType() != GeomAbs_Line || cb.GetType() != GeomAbs_Line) return false;
    return !ca.Line().Direction().IsParallel(cb.Line().Direction(), Precision::Angular());
}

// The vertices of the region's rim (its edges of one face in the region: a
// face beyond it also bounds them): the whole merge joins no edges at them,
// since faces beyond the region meet there too, so the region's merge must
// not either. The suspects are the pairs of rim edges that alone meet at a
// rim vertex, but for candidates that may merge away, and could lie on one
// line: the whole merge may join them when one face beyond bounds both.
void rimVertices(const TopoDS_Shape& region, const TopTools_IndexedMapOfShape& candidates,
                 TopTools_IndexedMapOfShape& rim, std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& suspects) {
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces, vertexEdges;
    TopExp::MapShapesAndUniqueAncestors(region, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    TopExp::MapShapesAndUniqueAncestors(region, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    TopTools_MapOfShape rimEdges;
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        const TopoDS_Shape& e = edgeFaces.FindKey(k);
        if (BRep_Tool::Degenerated(TopoDS::Edge(e)) || edgeFaces(k).Extent() > 1) continue;
        rimEdges.Add(e);
        TopExp::MapShapes(e, TopAbs_VERTEX, rim);
    }
    for (int k = 1; k <= rim.Extent(); ++k) {
        std::vector<TopoDS_Shape> onRim;
        bool keptInside = false;
        for (const TopoDS_Shape& e : vertexEdges.FindFromKey(rim(k))) {
            if (rimEdges.Contains(e)) onRim.push_back(e);
            else keptInside = keptInside || !candidates.Contains(e);
        }
        // Two edges join only between the same two faces: two of the rim
        // with the same face beyond, once the region's other edges there
        // merged away (a kept one stays, and so does a third of the rim).
        if (onRim.size() == 2 && !keptInside && !crossingLines(onRim[0], onRim[1]))
            suspects.emplace_back(onRim[0], onRim[1]);
    }
}

// Whether each pair of rim edges has two faces beyond the region, one
// each: then a third edge, between those faces, meets the pair's vertex.
bool apartBeyond(const TopoDS_Shape& result, const TopoDS_Shape& region,
                 const std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>>& pairs) {
    TopTools_MapOfShape inRegion;
    for (TopExp_Explorer f(region, TopAbs_FACE); f.More(); f.Next()) inRegion.Add(f.Current());
    TopTools_IndexedDataMapOfShapeListOfShape beyond;
    for (const auto& p : pairs) {
        beyond.Add(p.first, TopTools_ListOfShape());
        beyond.Add(p.second, TopTools_ListOfShape());
    }
    for (TopExp_Explorer f(result, TopAbs_FACE); f.More(); f.Next()) {
        if (inRegion.Contains(f.Current())) continue;
        for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next())
            if (const int at = beyond.FindIndex(e.Current())) beyond(at).Append(f.Current());
    }
    for (const auto& p : pairs) {
        const TopTools_ListOfShape& a = beyond.FindFromKey(p.first);
        const TopTools_ListOfShape& b = beyond.FindFromKey(p.second);
        if (a.Extent() != 1 || b.Extent() != 1 || a.First().IsSame(b.First())) return false;
    }
    return true;
}

// Whether every part of the shape outside its faces is a compound, solid
// or shell: no edge, wire or vertex of it lies outside a face. (Read down to
// the faces, not into them.)
bool onlyFacesBelow(const TopoDS_Shape& shape) {
    for (TopoDS_Iterator it(shape); it.More(); it.Next()) {
        const TopAbs_ShapeEnum type = it.Value().ShapeType();
        if (type == TopAbs_FACE) continue;
        if (type == TopAbs_EDGE || type == TopAbs_WIRE || type == TopAbs_VERTEX || !onlyFacesBelow(it.Value()))
            return false;
    }
    return true;
}

// Face by face figures of two shapes: the same numbers of faces, edges and
// vertices, each face in turn with the same area and box, and the same
// volume, bit for bit.
bool sameFigures(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    TopTools_IndexedMapOfShape fa, fb, ea, eb, va, vb;
    TopExp::MapShapes(a, TopAbs_FACE, fa);
    TopExp::MapShapes(b, TopAbs_FACE, fb);
    TopExp::MapShapes(a, TopAbs_EDGE, ea);
    TopExp::MapShapes(b, TopAbs_EDGE, eb);
    TopExp::MapShapes(a, TopAbs_VERTEX, va);
    TopExp::MapShapes(b, TopAbs_VERTEX, vb);
    if (fa.Extent() != fb.Extent() || ea.Extent() != eb.Extent() || va.Extent() != vb.Extent()) return false;
    for (int k = 1; k <= fa.Extent(); ++k) {
        GProp_GProps pa, pb;
        BRepGProp::SurfaceProperties(fa(k), pa);
        BRepGProp::SurfaceProperties(fb(k), pb);
        if (pa.Mass() != pb.Mass()) return false;
        Bnd_Box ba, bx;
        BRepBndLib::Add(fa(k), ba);
        BRepBndLib::Add(fb(k), bx);
        if (ba.IsVoid() != bx.IsVoid()) return false;
        if (!ba.IsVoid() && (ba.CornerMin().Distance(bx.CornerMin()) != 0 ||
                             ba.CornerMax().Distance(bx.CornerMax()) != 0))
            return false;
    }
    GProp_GProps ga, gb;
    BRepGProp::VolumeProperties(a, ga);
    BRepGProp::VolumeProperties(b, gb);
    return ga.Mass() == gb.Mass();
}

}  // namespace

bool mergeNearImprint(TopoDS_Shape& result, const TopTools_IndexedMapOfShape& candidates,
                      Handle(BRepTools_History)& history) {
    TopoDS_Shape region;
    if (!nearRegion(result, candidates, region)) return false;
    TopTools_IndexedMapOfShape rim;
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> suspects;
    rimVertices(region, candidates, rim, suspects);
    if (!suspects.empty() && !apartBeyond(result, region, suspects)) return false;
    const TopoDS_Shape before = result;
    ShapeUpgrade_UnifySameDomain unify;
    unifyKeeping(region, candidates, rim, unify);
    const TopoDS_Shape merged = unify.Shape();
    if (merged.IsNull()) return true;  // as the whole merge: the result stays
    const Handle(BRepTools_History)& made = unify.History();

    // Each face of the region as the merge left it: gone, kept, or replaced
    // by its image (the merged face, as the merge's output holds it, in the
    // place of the first face merged into it); each edge and vertex the
    // merge replaced, replaced wherever the result uses it.
    TopTools_IndexedMapOfShape outFaces;
    TopExp::MapShapes(merged, TopAbs_FACE, outFaces);
    Handle(ShapeBuild_ReShape) rebuild = new ShapeBuild_ReShape();
    // A part replaced on new vertices only (the same curve and range) may
    // be used beyond the region; one removed or joined with another may not.
    TopTools_MapOfShape placed, changedParts, regionOnly;
    bool changed = false;
    for (TopAbs_ShapeEnum type : {TopAbs_VERTEX, TopAbs_EDGE}) {
        TopTools_IndexedMapOfShape parts;
        TopExp::MapShapes(region, type, parts);
        for (int k = 1; k <= parts.Extent(); ++k) {
            const TopoDS_Shape& part = parts(k);
            if (made->IsRemoved(part)) {
                rebuild->Remove(part);
                changedParts.Add(part);
                regionOnly.Add(part);
                continue;
            }
            const TopTools_ListOfShape& images = made->Modified(part);
            if (images.IsEmpty()) continue;
            if (images.Extent() != 1) return false;
            changedParts.Add(part);
            if (type == TopAbs_EDGE) {
                double f0 = 0, l0 = 0, f1 = 0, l1 = 0;
                const Handle(Geom_Curve) c0 = BRep_Tool::Curve(TopoDS::Edge(part), f0, l0);
                const Handle(Geom_Curve) c1 = BRep_Tool::Curve(TopoDS::Edge(images.First()), f1, l1);
                if (!geo::sameLine(c0, c1) || f0 != f1 || l0 != l1) {
                    regionOnly.Add(part);  // the region's faces are replaced whole
                    continue;
                }
            }
            rebuild->Replace(part.Oriented(TopAbs_FORWARD), images.First().Oriented(TopAbs_FORWARD));
        }
    }
    for (TopExp_Explorer f(region, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Shape& face = f.Current();
        if (made->IsRemoved(face)) {
            rebuild->Remove(face);
            changed = true;
            continue;
        }
        const TopTools_ListOfShape& images = made->Modified(face);
        if (images.IsEmpty()) continue;
        changed = true;
        const int at = outFaces.FindIndex(images.First());
        if (images.Extent() != 1 || at == 0) return false;  // not a merge this rebuild can place
        if (placed.Add(images.First())) rebuild->Replace(face, outFaces(at));
        else rebuild->Remove(face);
    }
    if (!changed && changedParts.IsEmpty()) return true;

    // The faces beyond the region that use a replaced edge or vertex are
    // rebuilt on them (their edges first), as the whole merge rebuilds them.
    Handle(BRepTools_History) beyond = new BRepTools_History();
    if (!changedParts.IsEmpty()) {
        TopTools_MapOfShape inRegion;
        for (TopExp_Explorer f(region, TopAbs_FACE); f.More(); f.Next()) inRegion.Add(f.Current());
        TopTools_MapOfShape seen;
        for (TopExp_Explorer f(result, TopAbs_FACE); f.More(); f.Next()) {
            if (inRegion.Contains(f.Current()) || !seen.Add(f.Current())) continue;
            bool touched = false;
            for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next()) {
                if (regionOnly.Contains(e.Current())) return false;
                bool onChanged = changedParts.Contains(e.Current());
                for (TopoDS_Iterator v(e.Current()); v.More(); v.Next()) {
                    if (regionOnly.Contains(v.Value())) return false;
                    onChanged = onChanged || changedParts.Contains(v.Value());
                }
                if (!onChanged) continue;
                touched = true;
                const TopoDS_Shape edge = e.Current().Oriented(TopAbs_FORWARD);
                if (rebuild->IsRecorded(edge)) continue;
                const TopoDS_Shape rebuilt = rebuild->Apply(edge);
                rebuild->Replace(edge, rebuilt);
                beyond->AddModified(edge, rebuilt);
            }
            // (a vertex the face holds apart from its wires)
            for (TopoDS_Iterator v(f.Current()); v.More(); v.Next()) {
                if (v.Value().ShapeType() != TopAbs_VERTEX) continue;
                if (regionOnly.Contains(v.Value())) return false;
                touched = touched || changedParts.Contains(v.Value());
            }
            if (!touched) continue;
            const TopoDS_Shape face = f.Current().Oriented(TopAbs_FORWARD);
            const TopoDS_Shape rebuilt = rebuild->Apply(face);
            rebuild->Replace(face, rebuilt);
            beyond->AddModified(face, rebuilt);
        }
    }
    // Every face that holds a replaced edge or vertex is replaced itself
    // above (a face of the region by the merge's face, one beyond by its
    // rebuild), so the result is rebuilt down to its faces only, not into
    // the wires and edges of every face; a result holding edges or vertices
    // outside its faces is rebuilt all the way down.
    result = rebuild->Apply(result, onlyFacesBelow(result) ? TopAbs_FACE : TopAbs_SHAPE);
    if (history.IsNull()) history = made;
    else history->Merge(made);
    history->Merge(beyond);

    if (imprintReadsMode() == kImprintReadsCompared) {
        ShapeUpgrade_UnifySameDomain whole;
        unifyKeeping(before, candidates, TopTools_IndexedMapOfShape(), whole);
        noteImprintReadsCompared(!whole.Shape().IsNull() && sameFigures(whole.Shape(), result),
                                 "merge of imprinted faces");
    }
    return true;
}

}  // namespace gmk::ops
