// The imprint's section and split run on the part's faces near the tool
// (see imprint_near.h).
//
// Why the faces left out cannot change the answer. A face whose box misses
// the tool's enlarged box lies apart from every part of the tool by more
// than the enlargement, and the route is taken only when that is more than
// the largest tolerance of an edge or vertex of the two solids together:
// the box OCCT's General Fuse gives each of the face's edges and vertices
// (its geometry grown by its tolerance) then misses the box it gives each
// part of the tool, so the fuse pairs none of them with the tool: the face
// has no section edge and its edges and vertices are not split. An edge or
// vertex it shares with a near face lies in its box too, so that near face
// meets it unsplit as well. A face whose box may fall short of it (a surface
// OCCT bounds from sample points) is always near. The faces left out
// therefore come out of the whole split as they went in (the split is
// non-destructive), and the pieces of the near faces join them along the
// same edges and vertices.
//
// Why the near faces come out as the whole split makes them. OCCT's fuse
// numbers the sub-shapes of its arguments in the order it first meets them,
// depth first (each shape's children in turn, a child met before keeping
// its first number), and every list it works through (the pairs that may
// meet, the pieces of an edge at one parameter, the section edges on a
// face, the loops a face's pieces are built from) follows those numbers.
// Only their order counts for those lists (a few of OCCT's sets are hashed
// on the numbers themselves; the comparing mode and the tests' tables,
// where the numbers lie far apart, found no piece placed otherwise). The
// argument here is a
// compound of the near faces in the part's order, each led by the
// sub-shapes it shares with the faces left out before it, in the order the
// whole part's walk first meets them: the walk of this argument then meets
// every sub-shape of the near faces in the same relative order as the walk
// of the whole part, so every list the fuse builds from them is in the same
// order and every piece, its geometry and its place among the face's pieces
// come out the same. The leading edges and vertices are of the same
// argument as the faces, so nothing is intersected with them; they are not
// split (they lie in a face left out) and their images are not used.
// Numbers of the tool's sub-shapes follow the part's in both runs.
//
// The whole split rebuilds the part's solid and shell with each split face
// replaced by its pieces in its place, in the order the split hands them
// out, the other faces as they lie in the shell; the pieces are put back the
// same way here. Tolerances the fuse raises after the split touch only the
// shapes it made, which are all on near faces.

#include "imprint_near.h"

#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cstdio>
#include <string>

#include "compare_switch.h"
#include "gmkernel/imprint_testkit.h"
#include "ops_boolean_local.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

// The near faces may be at most this share of the part's faces: on a small
// part the whole split costs about the same and the walk here would add.
constexpr int kNearShareDivisor = 4;

// Walks the sub-shapes of s in the order OCCT's fuse numbers them (each
// child in turn, depth first, a child met before skipped with its subtree),
// calling visit(child) for each one met first; visit returns whether to go
// into it.
template <class Visit>
void walkAsNumbered(const TopoDS_Shape& s, TopTools_MapOfShape& met, Visit& visit) {
    for (TopoDS_Iterator it(s); it.More(); it.Next()) {
        const TopoDS_Shape& c = it.Value();
        if (!met.Add(c)) continue;
        if (visit(c)) walkAsNumbered(c, met, visit);
    }
}

}  // namespace

int& nearImprintMode() {
    static int mode = compareSwitch("TARNBROOK_NEAR_IMPRINT");
    return mode;
}

NearImprintCounts& nearImprintCounts() {
    static NearImprintCounts counts;
    return counts;
}

namespace {

// The argument for the near faces already in out.faces (see
// nearImprintArgument); false when the loosest edge or vertex of the part
// and the tool together reaches as far as the gap.
bool argumentOfNearFaces(const TopoDS_Shape& part, double loosestOfTool, double gap, NearImprintArgument& out) {
    // The sub-shapes of the near faces.
    TopTools_MapOfShape nearSubs;
    for (const TopoDS_Face& f : out.faces) {
        nearSubs.Add(f);
        for (TopExp_Explorer w(f, TopAbs_WIRE); w.More(); w.Next()) nearSubs.Add(w.Current());
        for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) nearSubs.Add(e.Current());
        for (TopExp_Explorer v(f, TopAbs_VERTEX); v.More(); v.Next()) nearSubs.Add(v.Current());
    }
    // The whole part walked as the fuse numbers it; a sub-shape of a near
    // face met first and not yet met by the argument's own walk (it lies in
    // a face left out before) leads the argument there, so the argument's
    // walk meets it, and everything after, in the same relative order.
    BRep_Builder b;
    b.MakeCompound(out.argument);
    TopTools_MapOfShape metWhole, metNear;
    // The largest tolerance of an edge or vertex of either shape: a face's
    // box holds its edges and vertices only up to theirs, so the tool's box
    // must have been enlarged by more than both together.
    double loosest = 0;
    const auto tolerance = [](const TopoDS_Shape& s) {
        if (s.ShapeType() == TopAbs_EDGE) return BRep_Tool::Tolerance(TopoDS::Edge(s));
        if (s.ShapeType() == TopAbs_VERTEX) return BRep_Tool::Tolerance(TopoDS::Vertex(s));
        return 0.0;
    };
    auto none = [](const TopoDS_Shape&) { return true; };
    auto visit = [&](const TopoDS_Shape& s) {
        loosest = std::max(loosest, tolerance(s));
        if (s.ShapeType() == TopAbs_SHELL || s.ShapeType() == TopAbs_SOLID) return true;
        if (!nearSubs.Contains(s)) return true;
        if (metNear.Add(s)) {
            b.Add(out.argument, s);
            walkAsNumbered(s, metNear, none);
        }
        return true;
    };
    walkAsNumbered(part, metWhole, visit);
    return loosest + loosestOfTool < gap;
}

// Whether the shape lies as it is: unplaced and not turned, nor any child
// of it.
bool lies(const TopoDS_Shape& s) {
    if (s.Orientation() != TopAbs_FORWARD || !s.Location().IsIdentity()) return false;
    for (TopoDS_Iterator c(s, Standard_False, Standard_False); c.More(); c.Next())
        if (!c.Value().Location().IsIdentity()) return false;
    return true;
}

}  // namespace

bool nearImprintArgument(const TopoDS_Shape& part, const TopoDS_Shape& tool, NearImprintArgument& out) {
    out = NearImprintArgument();
    const auto decline = [] {
        ++nearImprintCounts().declined;
        return false;
    };
    if (part.IsNull() || tool.IsNull() || part.ShapeType() != TopAbs_SOLID || tool.ShapeType() != TopAbs_SOLID)
        return decline();
    if (!oneChildOf(part, TopAbs_SHELL)) return decline();
    // (a part placed or turned inside out as a whole, or a shell placed in
    // its solid, would need its pieces put back through those; left whole)
    if (!lies(part)) return decline();
    int nFaces = 0;
    double gap = 0;
    if (!facesNearTool(part, tool, out.faces, nFaces, &gap)) return decline();
    const int nNear = (int)out.faces.size();
    if (nNear == 0 || nNear * kNearShareDivisor > nFaces) return decline();
    if (!argumentOfNearFaces(part, loosestOf(tool), gap, out)) {
        out = NearImprintArgument();
        return decline();
    }
    return true;
}

int& nearCurveImprintMode() {
    static int mode = compareSwitch("TARNBROOK_NEAR_CURVE_IMPRINT");
    return mode;
}

NearImprintCounts& nearCurveImprintCounts() {
    static NearImprintCounts counts;
    return counts;
}

bool nearEdgeImprintArgument(const TopoDS_Shape& part, const TopoDS_Edge& edge, NearImprintArgument& out) {
    out = NearImprintArgument();
    const auto decline = [] {
        ++nearCurveImprintCounts().declined;
        return false;
    };
    if (part.IsNull() || edge.IsNull() || part.ShapeType() != TopAbs_SHELL) return decline();
    // (the shell's own orientation is composed into its faces as the whole
    // split takes them; a placed shell or face is left whole)
    if (!part.Location().IsIdentity()) return decline();
    for (TopoDS_Iterator c(part, Standard_False, Standard_False); c.More(); c.Next())
        if (c.Value().ShapeType() != TopAbs_FACE || !c.Value().Location().IsIdentity()) return decline();
    int nFaces = 0;
    double gap = 0;
    if (!facesNearEdge(part, edge, out.faces, nFaces, &gap)) return decline();
    const int nNear = (int)out.faces.size();
    if (nNear == 0 || nNear * kNearShareDivisor > nFaces) return decline();
    if (!argumentOfNearFaces(part, loosestOf(edge), gap, out)) {
        out = NearImprintArgument();
        return decline();
    }
    return true;
}

bool putBackNearShellPieces(const TopoDS_Shape& part, const NearImprintArgument& near, const TopoDS_Shape& splitResult,
                            const Handle(BRepTools_History)& splitHistory, TopoDS_Shape& result,
                            Handle(BRepTools_History)& history) {
    history = splitHistory.IsNull() ? new BRepTools_History() : new BRepTools_History(*splitHistory);
    TopTools_MapOfShape nearFaces;
    for (const TopoDS_Face& f : near.faces) nearFaces.Add(f);
    const auto imagesOf = [&](const TopoDS_Shape& f) -> const TopTools_ListOfShape* {
        if (!nearFaces.Contains(f) || splitHistory.IsNull()) return nullptr;
        const TopTools_ListOfShape& images = splitHistory->Modified(f);
        return images.IsEmpty() ? nullptr : &images;
    };
    // The whole split leaves a shell none of whose faces changed as it is.
    bool changed = false;
    for (TopoDS_Iterator fx(part); fx.More() && !changed; fx.Next()) changed = imagesOf(fx.Value()) != nullptr;
    if (!changed) {
        result = part;
        return true;
    }
    TopTools_IndexedMapOfShape pieces;
    for (TopExp_Explorer x(splitResult, TopAbs_FACE); x.More(); x.Next()) pieces.Add(x.Current());
    // A new shell of the part's faces as the shell holds them, its own
    // orientation composed in (as the split walks it), each split face
    // replaced by its pieces as the split's result holds them, in its order.
    BRep_Builder b;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (TopoDS_Iterator fx(part); fx.More(); fx.Next()) {
        const TopoDS_Shape& f = fx.Value();
        const TopTools_ListOfShape* images = imagesOf(f);
        if (!images) {
            b.Add(shell, f);
            continue;
        }
        std::vector<int> placed;
        for (const TopoDS_Shape& im : *images)
            if (const int k = pieces.FindIndex(im))
                placed.push_back(k);
            else
                return false;  // (a piece the split's result does not hold)
        std::sort(placed.begin(), placed.end());
        for (int k : placed) b.Add(shell, pieces(k));
    }
    shell.Closed(BRep_Tool::IsClosed(shell));
    result = shell;
    return true;
}

bool putBackNearPieces(const TopoDS_Shape& part, const NearImprintArgument& near, const TopoDS_Shape& splitResult,
                       const Handle(BRepTools_History)& splitHistory, TopoDS_Shape& result,
                       Handle(BRepTools_History)& history) {
    // The pieces of each near face, as the split's result holds them (its
    // compound takes each face's pieces in the order the split made them).
    TopTools_MapOfShape nearFaces;
    for (const TopoDS_Face& f : near.faces) nearFaces.Add(f);
    TopTools_IndexedMapOfShape pieces;
    for (TopExp_Explorer x(splitResult, TopAbs_FACE); x.More(); x.Next()) pieces.Add(x.Current());
    BRep_Builder b;
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    // The part's shell as the solid holds it, its faces as the shell holds
    // them (the whole split keeps the shell's orientation in the solid); the
    // argument took the faces as the walk gives them, the shell's
    // orientation composed in, and so did their pieces.
    for (TopoDS_Iterator sh(part, Standard_False, Standard_False); sh.More(); sh.Next()) {
        const TopAbs_Orientation way = sh.Value().Orientation();
        TopoDS_Shell shell;
        b.MakeShell(shell);
        for (TopoDS_Iterator fx(sh.Value(), Standard_False, Standard_False); fx.More(); fx.Next()) {
            const TopoDS_Shape& f = fx.Value();
            const TopTools_ListOfShape* images =
                nearFaces.Contains(f) && !splitHistory.IsNull() ? &splitHistory->Modified(f) : nullptr;
            if (!images || images->IsEmpty()) {
                b.Add(shell, f);
                continue;
            }
            // in the result's order
            std::vector<std::pair<int, TopoDS_Shape>> placed;
            for (const TopoDS_Shape& im : *images)
                if (const int k = pieces.FindIndex(im))
                    placed.emplace_back(k, pieces(k));
                else
                    return false;  // (a piece the split's result does not hold)
            std::sort(placed.begin(), placed.end(),
                      [](const auto& l, const auto& r) { return l.first < r.first; });
            for (const auto& kp : placed) b.Add(shell, kp.second.Composed(way));
        }
        shell.Closed(BRep_Tool::IsClosed(shell));
        b.Add(solid, shell.Oriented(way));
    }
    result = solid;
    history = splitHistory.IsNull() ? new BRepTools_History() : new BRepTools_History(*splitHistory);
    history->AddModified(part, result);
    return true;
}

namespace {

// The parts of one answer the comparison reads: its result's faces (as the
// walk of the result gives them, orientation included), edges and vertices.
struct Indexed {
    std::vector<TopoDS_Shape> faces;
    TopTools_IndexedMapOfShape faceMap, edges, vertices, solids;
    std::vector<TopoDS_Shape> shells;
    explicit Indexed(const TopoDS_Shape& result) {
        for (TopExp_Explorer x(result, TopAbs_SHELL); x.More(); x.Next()) shells.push_back(x.Current());
        for (TopExp_Explorer x(result, TopAbs_FACE); x.More(); x.Next()) faces.push_back(x.Current());
        TopExp::MapShapes(result, TopAbs_FACE, faceMap);
        TopExp::MapShapes(result, TopAbs_EDGE, edges);
        TopExp::MapShapes(result, TopAbs_VERTEX, vertices);
        TopExp::MapShapes(result, TopAbs_SOLID, solids);
    }
    const TopTools_IndexedMapOfShape* mapOf(TopAbs_ShapeEnum t) const {
        switch (t) {
        case TopAbs_FACE: return &faceMap;
        case TopAbs_EDGE: return &edges;
        case TopAbs_VERTEX: return &vertices;
        case TopAbs_SOLID: return &solids;
        default: return nullptr;
        }
    }
};

bool samePoint(const gp_Pnt& a, const gp_Pnt& b) { return a.X() == b.X() && a.Y() == b.Y() && a.Z() == b.Z(); }

bool sameVertex(const TopoDS_Vertex& a, const TopoDS_Vertex& b) {
    return samePoint(BRep_Tool::Pnt(a), BRep_Tool::Pnt(b)) && BRep_Tool::Tolerance(a) == BRep_Tool::Tolerance(b);
}

// The same edge: its vertices at the same places in the results, the same
// range, tolerance and points along its curve.
bool sameEdge(const TopoDS_Edge& a, const TopoDS_Edge& b, const Indexed& ia, const Indexed& ib) {
    if (BRep_Tool::Degenerated(a) != BRep_Tool::Degenerated(b)) return false;
    if (BRep_Tool::Tolerance(a) != BRep_Tool::Tolerance(b)) return false;
    TopoDS_Vertex a0, a1, b0, b1;
    TopExp::Vertices(a, a0, a1);
    TopExp::Vertices(b, b0, b1);
    if (ia.vertices.FindIndex(a0) != ib.vertices.FindIndex(b0) ||
        ia.vertices.FindIndex(a1) != ib.vertices.FindIndex(b1))
        return false;
    double s0 = 0, s1 = 0, t0 = 0, t1 = 0;
    const Handle(Geom_Curve) ca = BRep_Tool::Curve(a, s0, s1), cb = BRep_Tool::Curve(b, t0, t1);
    if (ca.IsNull() != cb.IsNull()) return false;
    if (ca.IsNull()) return true;
    if (s0 != t0 || s1 != t1 || ca->DynamicType() != cb->DynamicType()) return false;
    for (int i = 0; i <= 4; ++i)
        if (!samePoint(ca->Value(s0 + (s1 - s0) * i / 4), cb->Value(t0 + (t1 - t0) * i / 4))) return false;
    return true;
}

// The same face: orientation, tolerance, surface and its edges (each in
// turn, oriented) at the same places in the results.
bool sameFace(const TopoDS_Face& a, const TopoDS_Face& b, const Indexed& ia, const Indexed& ib) {
    if (a.Orientation() != b.Orientation() || BRep_Tool::Tolerance(a) != BRep_Tool::Tolerance(b)) return false;
    const Handle(Geom_Surface) sa = BRep_Tool::Surface(a), sb = BRep_Tool::Surface(b);
    if (sa.IsNull() != sb.IsNull()) return false;
    if (!sa.IsNull() && sa != sb) {
        if (sa->DynamicType() != sb->DynamicType()) return false;
        double u0, u1, v0, v1;
        sa->Bounds(u0, u1, v0, v1);
        const double u = std::clamp(0.37, u0, u1), v = std::clamp(0.61, v0, v1);
        if (!samePoint(sa->Value(u, v), sb->Value(u, v))) return false;
    }
    TopExp_Explorer x(a, TopAbs_EDGE), y(b, TopAbs_EDGE);
    for (; x.More() && y.More(); x.Next(), y.Next())
        if (x.Current().Orientation() != y.Current().Orientation() ||
            ia.edges.FindIndex(x.Current()) != ib.edges.FindIndex(y.Current()))
            return false;
    int wa = 0, wb = 0;
    for (TopoDS_Iterator w(a); w.More(); w.Next()) ++wa;
    for (TopoDS_Iterator w(b); w.More(); w.Next()) ++wb;
    return !x.More() && !y.More() && wa == wb;
}

// The places in the result of the images a history gives s, sorted; -1 for
// a removed shape.
std::vector<int> placesOfImages(const Handle(BRepTools_History)& h, const TopoDS_Shape& s, const Indexed& in) {
    std::vector<int> places;
    if (h.IsNull() || !h->IsSupportedType(s)) return places;
    if (h->IsRemoved(s)) return {-1};
    const TopTools_IndexedMapOfShape* m = in.mapOf(s.ShapeType());
    for (const TopoDS_Shape& im : h->Modified(s)) places.push_back(m ? m->FindIndex(im) : 0);
    std::sort(places.begin(), places.end());
    return places;
}

// What differs between two results: their counts, or the first vertex,
// edge or face (in order) that is not the same (an unchanged shape of
// before must be the very same one); empty when nothing does.
std::string differenceOfResults(const TopoDS_Shape& before, const Indexed& ia, const Indexed& ib) {
    TopTools_IndexedMapOfShape old;
    TopExp::MapShapes(before, old);
    const auto kept = [&](const TopoDS_Shape& a, const TopoDS_Shape& b, bool& done) {
        const bool ka = old.Contains(a), kb = old.Contains(b);
        done = ka || kb;
        return !done || (ka && kb && a.IsEqual(b));
    };
    if (ia.faces.size() != ib.faces.size() || ia.edges.Extent() != ib.edges.Extent() ||
        ia.vertices.Extent() != ib.vertices.Extent() || ia.solids.Extent() != ib.solids.Extent())
        return "counts";
    if (ia.shells.size() != ib.shells.size()) return "shells";
    for (size_t k = 0; k < ia.shells.size(); ++k)
        if (ia.shells[k].Orientation() != ib.shells[k].Orientation() ||
            ia.shells[k].Closed() != ib.shells[k].Closed())
            return "shell " + std::to_string(k + 1);
    bool done = false;
    for (int k = 1; k <= ia.vertices.Extent(); ++k) {
        const bool same = kept(ia.vertices(k), ib.vertices(k), done) &&
                          (done || sameVertex(TopoDS::Vertex(ia.vertices(k)), TopoDS::Vertex(ib.vertices(k))));
        if (!same) return "vertex " + std::to_string(k);
    }
    for (int k = 1; k <= ia.edges.Extent(); ++k) {
        const bool same = kept(ia.edges(k), ib.edges(k), done) &&
                          (done || sameEdge(TopoDS::Edge(ia.edges(k)), TopoDS::Edge(ib.edges(k)), ia, ib));
        if (!same) return "edge " + std::to_string(k);
    }
    for (size_t k = 0; k < ia.faces.size(); ++k) {
        const bool same = kept(ia.faces[k], ib.faces[k], done) &&
                          (done || sameFace(TopoDS::Face(ia.faces[k]), TopoDS::Face(ib.faces[k]), ia, ib));
        if (!same) return "face " + std::to_string(k + 1);
    }
    return {};
}

// Whether the sections hold the same edges and vertices in the same order.
bool sameSections(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    const Indexed ia(a), ib(b);
    if (ia.edges.Extent() != ib.edges.Extent() || ia.vertices.Extent() != ib.vertices.Extent()) return false;
    for (int k = 1; k <= ia.vertices.Extent(); ++k)
        if (!sameVertex(TopoDS::Vertex(ia.vertices(k)), TopoDS::Vertex(ib.vertices(k)))) return false;
    for (int k = 1; k <= ia.edges.Extent(); ++k)
        if (!sameEdge(TopoDS::Edge(ia.edges(k)), TopoDS::Edge(ib.edges(k)), ia, ib)) return false;
    return true;
}

std::string differenceIn(const TopoDS_Shape& before, const ImprintAnswer& near, const ImprintAnswer& whole) {
    if (!sameSections(near.section, whole.section)) return "section";
    const Indexed in(near.result), iw(whole.result);
    const std::string shapes = differenceOfResults(before, in, iw);
    if (!shapes.empty()) return "split shape (" + shapes + ")";
    // every sub-shape of before, then each section edge and vertex (the
    // k-th of one section standing for the k-th of the other)
    TopTools_IndexedMapOfShape old;
    TopExp::MapShapes(before, old);
    for (int k = 1; k <= old.Extent(); ++k)
        if (placesOfImages(near.history, old(k), in) != placesOfImages(whole.history, old(k), iw)) return "history";
    for (TopAbs_ShapeEnum t : {TopAbs_EDGE, TopAbs_VERTEX}) {
        TopTools_IndexedMapOfShape cn, cw;
        TopExp::MapShapes(near.section, t, cn);
        TopExp::MapShapes(whole.section, t, cw);
        for (int k = 1; k <= cn.Extent() && k <= cw.Extent(); ++k)
            if (placesOfImages(near.history, cn(k), in) != placesOfImages(whole.history, cw(k), iw))
                return "section's images";
    }
    return {};
}

}  // namespace

bool noteNearImprintCompared(const TopoDS_Shape& before, const ImprintAnswer& near, const ImprintAnswer& whole,
                             const char* what, NearImprintCounts* counts) {
    NearImprintCounts& c = counts ? *counts : nearImprintCounts();
    ++c.compared;
    const std::string differs = differenceIn(before, near, whole);
    if (differs.empty()) return true;
    ++c.differed;
    std::fprintf(stderr, "near imprint: the %s of the %s differs from the whole imprint's\n", differs.c_str(), what);
    return false;
}

}  // namespace gmk::ops

namespace {

// Sets a near route's mode (-1 leaves it) and answers its previous mode and counts.
int answerNearRouteHook(int& routeMode, const gmk::ops::NearImprintCounts& c, int mode, int* previous, int* taken,
                        int* declined, int* compared, int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = routeMode;
    if (mode == kNearImprintWhole || mode == kNearImprintNear || mode == kNearImprintCompared)
        routeMode = mode;
    else if (mode != -1)
        return GM_ERR_bad_argument;
    if (taken) *taken = c.taken;
    if (declined) *declined = c.declined;
    if (compared) *compared = c.compared;
    if (differed) *differed = c.differed;
    return GM_ERR_OK;
}

}  // namespace

int gmk::hooks::near_imprint(int mode, int* previous, int* taken, int* declined, int* compared,
                                    int* differed) {
    return answerNearRouteHook(gmk::ops::nearImprintMode(), gmk::ops::nearImprintCounts(), mode, previous, taken,
                               declined, compared, differed);
}

int gmk::hooks::near_curve_imprint(int mode, int* previous, int* taken, int* declined, int* compared,
                                   int* differed) {
    return answerNearRouteHook(gmk::ops::nearCurveImprintMode(), gmk::ops::nearCurveImprintCounts(), mode, previous,
                               taken, declined, compared, differed);
}
