// Imprints: curves on faces and bodies, and face sets or bodies on each
// other. Faces are split by OCCT's splitter (BRepAlgoAPI_Splitter) with the
// curve's edge or the section edges as tools; the split faces keep their
// tags on one piece (setBodyShape with the splitter's history).

#include <BOPAlgo_Builder.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepTools_History.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Precision.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <algorithm>
#include <cstring>
#include <map>

#include <gmkernel/gm.h>
#include <gmkernel/gm_wire_imprint.h>

#include "ops.h"
#include "numbers.h"
#include "ops_common.h"
#include "test_failures.h"
#include "imprint_reads.h"
#include "imprint_near.h"
#include "inside_out.h"
#include "plane_curves.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

// The edge of a curve entity over an interval; 921 when the curve belongs
// to an edge.
int edgeOfCurve(int curve, const GM_interval_t& interval, TopoDS_Edge& edge) {
    const Entity* e = find(curve);
    if (!e) return GM_ERR_bad_tag;
    if (e->owner != 0) return GM_ERR_curve_in_use;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    if (c.IsNull()) return GM_ERR_wrong_class;
    const double t0 = interval.value[0], t1 = interval.value[1];
    if (!(t1 > t0)) return GM_ERR_bad_argument;
    BRepBuilderAPI_MakeEdge mk(c, t0, t1);
    if (!mk.IsDone()) return GM_ERR_bad_argument;
    edge = mk.Edge();
    return GM_ERR_OK;
}

bool liesOn(const TopoDS_Edge& edge, const TopoDS_Face& face) {
    double t0, t1;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    Handle(Geom_Surface) s = BRep_Tool::Surface(face);
    if (c.IsNull() || s.IsNull()) return false;
    const double tol = std::max(BRep_Tool::Tolerance(face), 1e-6);
    for (int i = 0; i <= 8; ++i) {
        GeomAPI_ProjectPointOnSurf proj(c->Value(t0 + (t1 - t0) * i / 8.0), s);
        if (!proj.IsDone() || proj.NbPoints() == 0 || proj.LowerDistance() > tol) return false;
    }
    return true;
}

// The edge of a face that an edge runs along end to end, or a null shape.
// Splitting the body by such an edge only remakes the face's edge in the
// same place (it keeps its tag through the history), so the imprint hands
// that edge out without splitting the whole body to find it.
TopoDS_Edge coveredEdgeOf(const TopoDS_Edge& edge, const TopoDS_Face& face) {
    TopoDS_Vertex a0, a1;
    TopExp::Vertices(edge, a0, a1);
    if (a0.IsNull() || a1.IsNull()) return TopoDS_Edge();
    const gp_Pnt p0 = BRep_Tool::Pnt(a0), p1 = BRep_Tool::Pnt(a1);
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    if (c.IsNull()) return TopoDS_Edge();
    ShapeAnalysis_Curve along;
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        TopoDS_Vertex b0, b1;
        TopExp::Vertices(e, b0, b1);
        if (b0.IsNull() || b1.IsNull()) continue;
        const double tol = std::max({BRep_Tool::Tolerance(e), BRep_Tool::Tolerance(b0), BRep_Tool::Tolerance(b1),
                                     BRep_Tool::Tolerance(edge), Precision::Confusion()});
        const gp_Pnt q0 = BRep_Tool::Pnt(b0), q1 = BRep_Tool::Pnt(b1);
        const bool ends = (p0.Distance(q0) <= tol && p1.Distance(q1) <= tol) ||
                          (p0.Distance(q1) <= tol && p1.Distance(q0) <= tol);
        if (!ends) continue;
        const BRepAdaptor_Curve onFace(e);
        bool on = true;
        for (int i = 1; on && i < 16; ++i) {
            gp_Pnt proj;
            double param = 0;
            on = along.Project(onFace, c->Value(t0 + (t1 - t0) * i / 16.0), tol, proj, param, Standard_False) <= tol;
        }
        if (on) return e;
    }
    return TopoDS_Edge();
}

struct Split {
    TopoDS_Shape result;
    Handle(BRepTools_History) history;
};

// How many splits this process made without the splitter's inside-out
// test of their solids (GM_TEST_imprint_inside_out).
long& splitsUntested() {
    static long n = 0;
    return n;
}

int splitByEach(const TopoDS_Shape& shape, const TopTools_ListOfShape& toolList, Split& out);

int splitBy(const TopoDS_Shape& shape, const TopoDS_Shape& tools, Split& out) {
    TopTools_ListOfShape toolList;
    toolList.Append(tools);
    return splitByEach(shape, toolList, out);
}

// The same with several tools, which also meet one another (the parts of
// one tool shape are not intersected with each other).
int splitByEach(const TopoDS_Shape& shape, const TopTools_ListOfShape& toolList, Split& out) {
    TopTools_ListOfShape args;
    args.Append(shape);
    BRepAlgoAPI_Splitter split;
    split.SetArguments(args);
    split.SetTools(toolList);
    split.SetNonDestructive(Standard_True);
    // The splitter tests each solid of its arguments for being inside out
    // (a point at infinity classified against the whole solid) before it
    // rebuilds the solids from their split faces; told not to, it takes each
    // to face out, which gives the same pieces when none is inside out. A
    // body known valid and facing out needs no test; the tools here are
    // edges and vertices (or shapes holding no solid), which it never tests.
    const bool toolsHoldNoSolid = std::none_of(toolList.cbegin(), toolList.cend(), [](const TopoDS_Shape& t) {
        return TopExp_Explorer(t, TopAbs_SOLID).More() == Standard_True;
    });
    if (toolsHoldNoSolid && solidsKnownFacingOut(shape)) {
        split.SetCheckInverted(Standard_False);
        ++splitsUntested();
    }
    split.Build();
    if (split.HasErrors() || !split.IsDone()) return statusOf(OpKind::Imprint, Failure::Intersection);
    out.result = split.Shape();
    // the splitter hands back a compound of the argument's pieces
    if (out.result.ShapeType() == TopAbs_COMPOUND) {
        TopoDS_Iterator it(out.result);
        if (it.More()) {
            TopoDS_Shape only = it.Value();
            it.Next();
            if (!it.More()) out.result = only;
        }
    }
    out.history = split.History();
    return GM_ERR_OK;
}

// How far apart an edge end and a wire vertex may be to be one vertex.
constexpr double kJoinGap = 1e-7;

// Whether the edge is a seam of one of the shape's faces (the face uses it
// both ways round).
bool isSeamIn(const TopoDS_Shape& shape, const TopoDS_Shape& edge) {
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
        for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next())
            if (e.Current().IsSame(edge) && BRep_Tool::IsClosed(TopoDS::Edge(e.Current()), TopoDS::Face(f.Current())))
                return true;
    return false;
}

// Gives the body its new shape after an imprint. A face's seam is no edge
// of the model, so an imprinted curve running along one would leave no
// edge: the seam pieces among the curve's products stay edges of the body
// (kept seams), and the seams it kept before follow the change. The kept
// list is as it was when the change fails.
int setShapeKeepingSeams(int body, const TopoDS_Shape& result, const Handle(BRepTools_History)& history,
                         const std::vector<TopoDS_Shape>& products) {
    const std::vector<TopoDS_Shape> before = find(body)->keptSeams;
    std::vector<TopoDS_Shape> kept;
    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    std::vector<TopoDS_Shape> images;
    for (const TopoDS_Shape& seam : before) {
        imagesOf(history, seam, resultEdges, images);
        kept.insert(kept.end(), images.begin(), images.end());
    }
    for (const TopoDS_Shape& p : products)
        if (std::none_of(kept.begin(), kept.end(), [&p](const TopoDS_Shape& k) { return k.IsSame(p); }) &&
            isSeamIn(result, p))
            kept.push_back(p);
    if (kept.empty() && before.empty()) return setBodyShape(body, result, history);
    mut(body)->keptSeams = kept;
    if (int err = setBodyShape(body, result, history)) {
        mut(body)->keptSeams = before;
        return err;
    }
    return GM_ERR_OK;
}

int splitKeepingPieces(int body, const TopoDS_Shape& shape, const TopoDS_Edge& edge,
                       const std::vector<TopoDS_Shape>& within, std::vector<int>& newEdges);

// Imprints an edge on a body (restricted to one face when face is given).
int imprintEdge(int body, int face, const TopoDS_Edge& edge, std::vector<int>& newEdges) {
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!hasFace(shape)) {
        // wire, minimum or empty body: the edge joins the body, sharing the
        // body's vertices where its ends meet them
        std::vector<TopoDS_Shape> parts;
        for (TopoDS_Iterator it(shape); it.More(); it.Next()) parts.push_back(it.Value());
        if (shape.ShapeType() != TopAbs_COMPOUND) parts.assign(1, shape);
        if (shape.IsNull()) parts.clear();
        TopoDS_Edge joined = edge;
        if (!shape.IsNull()) {
            BRepTools_ReShape reshape;
            bool shared = false;
            for (TopExp_Explorer ends(edge, TopAbs_VERTEX); ends.More(); ends.Next()) {
                const TopoDS_Vertex end = TopoDS::Vertex(ends.Current());
                const gp_Pnt p = BRep_Tool::Pnt(end);
                for (TopExp_Explorer v(shape, TopAbs_VERTEX); v.More(); v.Next()) {
                    const TopoDS_Vertex old = TopoDS::Vertex(v.Current());
                    const double tol = std::max({kJoinGap, BRep_Tool::Tolerance(old), BRep_Tool::Tolerance(end)});
                    if (BRep_Tool::Pnt(old).Distance(p) > tol) continue;
                    // only wire vertices: an acorn vertex stays on its own
                    bool onEdge = false;
                    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More() && !onEdge; e.Next())
                        for (TopExp_Explorer ev(e.Current(), TopAbs_VERTEX); ev.More() && !onEdge; ev.Next())
                            onEdge = ev.Current().IsSame(old);
                    if (!onEdge) continue;
                    reshape.Replace(end, old.Oriented(end.Orientation()));
                    shared = true;
                    break;
                }
            }
            if (shared) joined = TopoDS::Edge(reshape.Apply(edge));
        }
        parts.push_back(joined);
        const TopoDS_Shape grown = compoundOf(parts);
        if (int err = setBodyShape(body, grown, Handle(BRepTools_History)())) return err;
        newEdges.push_back(tagOf(body, joined));
        return GM_ERR_OK;
    }
    TopoDS_Shape faceShape;
    if (face) {
        if (int err = shapeOf(face, faceShape)) return err;
        if (!liesOn(edge, TopoDS::Face(faceShape))) return GM_ERR_curve_not_on_surf;
        const TopoDS_Edge covered = coveredEdgeOf(edge, TopoDS::Face(faceShape));
        if (!covered.IsNull()) {
            int tag = tagOf(body, covered);
            // the face's hidden seam, run along end to end, becomes an edge
            if (!tag && isSeamIn(shape, covered)) {
                if (int err = setShapeKeepingSeams(body, shape, Handle(BRepTools_History)(), {covered})) return err;
                tag = tagOf(body, covered);
            }
            if (tag) {
                newEdges.push_back(tag);
                return GM_ERR_OK;
            }
        }
    }
    std::vector<TopoDS_Shape> within;
    if (face) within.push_back(faceShape);
    return splitKeepingPieces(body, shape, edge, within, newEdges);
}

// Splits a shape by an edge: a sheet through its faces near the edge
// (imprint_near.h), the pieces put back where the split of the whole sheet
// puts them; anything else, or a sheet the near route declines, whole.
int splitByEdge(const TopoDS_Shape& shape, const TopoDS_Edge& edge, Split& out) {
    const int mode = nearCurveImprintMode();
    NearImprintCounts& counts = nearCurveImprintCounts();
    NearImprintArgument near;
    if (mode != kNearImprintWhole && nearEdgeImprintArgument(shape, edge, near)) {
        Split pieces, put;
        if (splitBy(near.argument, edge, pieces) == GM_ERR_OK &&
            putBackNearShellPieces(shape, near, pieces.result, pieces.history, put.result, put.history)) {
            ++counts.taken;
            if (mode != kNearImprintCompared) {
                out = put;
                return GM_ERR_OK;
            }
            if (int err = splitBy(shape, edge, out)) return err;
            noteNearImprintCompared(shape, {edge, put.result, put.history}, {edge, out.result, out.history},
                                    "imprinted sheet", &counts);
            return GM_ERR_OK;
        }
        // (a split near the edge that fails is left to the whole way)
        ++counts.declined;
    }
    return splitBy(shape, edge, out);
}

// Splits the body's shape by an edge lying on it and hands out the new
// pieces of the edge (only those on the given faces, when there are any).
int splitKeepingPieces(int body, const TopoDS_Shape& shape, const TopoDS_Edge& edge,
                       const std::vector<TopoDS_Shape>& within, std::vector<int>& newEdges) {
    Split s;
    if (int err = splitByEdge(shape, edge, s)) return err;
    TopTools_IndexedMapOfShape resultEdges, oldEdges;
    TopExp::MapShapes(s.result, TopAbs_EDGE, resultEdges);
    TopExp::MapShapes(shape, TopAbs_EDGE, oldEdges);
    std::vector<TopoDS_Shape> pieces;
    imagesOf(s.history, edge, resultEdges, pieces);
    // only pieces on the faces (when they are given) count
    if (!within.empty()) {
        std::vector<TopoDS_Shape> images;
        TopTools_IndexedMapOfShape resultFaces;
        TopExp::MapShapes(s.result, TopAbs_FACE, resultFaces);
        TopTools_IndexedMapOfShape onFace;
        for (const TopoDS_Shape& faceShape : within) {
            imagesOf(s.history, faceShape, resultFaces, images);
            for (const auto& f : images) TopExp::MapShapes(f, TopAbs_EDGE, onFace);
        }
        std::vector<TopoDS_Shape> kept;
        for (const auto& p : pieces)
            if (onFace.Contains(p)) kept.push_back(p);
        pieces = kept;
    }
    // a piece that is an old edge imprinted nothing
    std::vector<TopoDS_Shape> fresh;
    for (const auto& p : pieces)
        if (!oldEdges.Contains(p)) fresh.push_back(p);
    if (fresh.empty()) return statusOf(OpKind::CurveImprint, Failure::Missed);
    if (int err = setShapeKeepingSeams(body, s.result, s.history, fresh)) return err;
    for (const auto& p : fresh) newEdges.push_back(tagOf(body, p));
    return GM_ERR_OK;
}

// The section edges made where a face of one shape crosses a face of the
// other get their curves stored in those faces' planes (imprint_reads.h).
// The splits that follow lay each such edge in the pieces of those faces,
// which keep the faces' surfaces, and ask for its curve in them many times;
// OCCT keeps none in a plane unless one is stored and projects the edge
// again on every look-up, and the imprint stores the same projections on
// the split results anyway (storeImprintCurves). Stored here, every look-up
// reads the very curve it would have projected. Edges of the two shapes
// themselves (a section edge may be one, kept as it was) are left as they
// are: marks and versions hold them.
void storeSectionCurves(const BRepAlgoAPI_Section& section, const TopoDS_Shape& a, const TopoDS_Shape& b,
                        const TopoDS_Shape& cut) {
    if (imprintReadsMode() == kImprintReadsWhole) return;
    TopTools_MapOfShape held;
    for (const TopoDS_Shape* s : {&a, &b})
        for (TopExp_Explorer x(*s, TopAbs_EDGE); x.More(); x.Next()) held.Add(x.Current());
    for (TopExp_Explorer x(cut, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
        if (held.Contains(edge)) continue;
        TopoDS_Shape face;
        if (section.HasAncestorFaceOn1(edge, face)) storePlaneCurve(edge, TopoDS::Face(face));
        if (section.HasAncestorFaceOn2(edge, face)) storePlaneCurve(edge, TopoDS::Face(face));
    }
}

// The section of two shapes (OCCT's, without approximation); the missed
// status when they do not meet.
int sectionOf(const TopoDS_Shape& a, const TopoDS_Shape& b, OpKind kind, TopoDS_Shape& cut) {
    BRepAlgoAPI_Section section(a, b, Standard_False);
    section.SetNonDestructive(Standard_True);
    section.Approximation(Standard_False);
    section.ComputePCurveOn1(Standard_False);
    section.Build();
    if (!section.IsDone() || section.HasErrors()) return statusOf(kind, Failure::Intersection);
    cut = section.Shape();
    TopExp_Explorer anything(cut, TopAbs_VERTEX);
    if (!anything.More()) return statusOf(kind, Failure::Missed);
    storeSectionCurves(section, a, b, cut);
    return GM_ERR_OK;
}

// Two solids imprinted on each other: the section of partA (the whole of
// solidA, or the argument standing for its faces near solidB) with solidB,
// and the splits of both solids by it.
int sectionAndSplit(const TopoDS_Shape& partA, const TopoDS_Shape& solidB, OpKind kind, const TopoDS_Shape& solidA,
                    const TopoDS_Shape& shapeB, const NearImprintArgument* near, TopoDS_Shape& cut, Split& sa,
                    Split& sb, TopoDS_Shape* nearPieces = nullptr) {
    if (int err = sectionOf(partA, solidB, kind, cut)) return err;
    if (near) {
        Split pieces;
        if (int err = splitBy(near->argument, cut, pieces)) return err;
        if (!putBackNearPieces(solidA, *near, pieces.result, pieces.history, sa.result, sa.history))
            return statusOf(kind, Failure::Intersection);
        if (nearPieces) *nearPieces = pieces.result;
    } else if (int err = splitBy(solidA, cut, sa)) {
        return err;
    }
    return splitBy(shapeB, cut, sb);
}

// Imprints two shapes (face sets of one or two bodies) on each other along
// their section; fills the common edge and vertex pairs.
int imprintPair(int bodyA, const TopoDS_Shape& partA, int bodyB, const TopoDS_Shape& partB, bool onA, bool onB,
                OpKind kind, GM_track_r_t* tracking) {
    TopoDS_Shape shapeA, shapeB;
    if (int err = bodyShape(bodyA, shapeA)) return err;
    if (int err = bodyShape(bodyB, shapeB)) return err;
    const bool same = bodyA == bodyB;
    // A solid imprinted on a solid goes through the first's faces near the
    // second (imprint_near.h) unless the switch says otherwise.
    const int nearMode = nearImprintMode();
    NearImprintArgument near;
    const bool goNear = nearMode != kNearImprintWhole && onA && onB && !same && partA.IsSame(shapeA) &&
                        partB.IsSame(shapeB) && nearImprintArgument(shapeA, shapeB, near);
    TopoDS_Shape cut;
    Split sa, sb;
    // What the new plane faces' curves are read from: the result and the
    // shapes it was split from, or (near the tool) the split of the near
    // faces and their argument, which hold every new face and edge.
    TopoDS_Shape curvesFrom, curvesBefore;
    bool nearDone = false;
    if (goNear) {
        // The section misses the near faces exactly when it misses the whole
        // target; any other failure near the tool is left to the whole way.
        const int err =
            sectionAndSplit(near.argument, partB, kind, shapeA, shapeB, &near, cut, sa, sb, &curvesFrom);
        if (err == statusOf(kind, Failure::Missed) && nearMode != kNearImprintCompared) return err;
        nearDone = err == GM_ERR_OK;
        ++(nearDone ? nearImprintCounts().taken : nearImprintCounts().declined);
        curvesBefore = near.argument;
        if (nearDone && nearMode == kNearImprintCompared) {
            TopoDS_Shape wholeCut;
            Split wa, wb;
            if (int err = sectionAndSplit(partA, partB, kind, shapeA, shapeB, nullptr, wholeCut, wa, wb)) return err;
            noteNearImprintCompared(shapeA, {cut, sa.result, sa.history}, {wholeCut, wa.result, wa.history},
                                    "imprinted body");
            noteNearImprintCompared(shapeB, {cut, sb.result, sb.history}, {wholeCut, wb.result, wb.history},
                                    "imprinting body");
            cut = wholeCut;
            sa = wa;
            sb = wb;
            curvesFrom.Nullify();
        }
    }
    if (!nearDone) {
        cut.Nullify();
        sa = Split();
        sb = Split();
        curvesFrom.Nullify();
        if (int err = sectionOf(partA, partB, kind, cut)) return err;
        if (onA || same)
            if (int err = splitBy(shapeA, cut, sa)) return err;
        if (onB && !same)
            if (int err = splitBy(shapeB, cut, sb)) return err;
    }
    TopTools_IndexedMapOfShape cutEdges, cutVertices;
    TopExp::MapShapes(cut, TopAbs_EDGE, cutEdges);
    TopExp::MapShapes(cut, TopAbs_VERTEX, cutVertices);
    if (sa.result.IsNull()) sa.result = shapeA;
    if (sb.result.IsNull()) sb.result = same ? sa.result : shapeB;
    if (same) sb.history = sa.history;
    // The new plane faces' curves, stored before the bodies take the pieces
    // (the face boolean that follows asks for them many times).
    // (The tool's pieces lie in the tool's box, so no edge of the target's
    // faces far from the tool is among theirs.)
    if (curvesFrom.IsNull()) {
        storeImprintCurves(sa.result, shapeA, shapeB);
        if (!same) storeImprintCurves(sb.result, shapeB, shapeA);
    } else {
        storeImprintCurves(curvesFrom, curvesBefore, shapeB);
        storeImprintCurves(sb.result, shapeB, curvesBefore);
    }

    // The common entities: the images of each section edge (and vertex) in
    // both results.
    // (Near the tool, every image of the section in the target lies in the
    // near faces' split, which the result holds whole.)
    const TopoDS_Shape& imagesInA = curvesFrom.IsNull() ? sa.result : curvesFrom;
    TopTools_IndexedMapOfShape edgesA, edgesB, vertsA, vertsB;
    TopExp::MapShapes(imagesInA, TopAbs_EDGE, edgesA);
    TopExp::MapShapes(sb.result, TopAbs_EDGE, edgesB);
    TopExp::MapShapes(imagesInA, TopAbs_VERTEX, vertsA);
    TopExp::MapShapes(sb.result, TopAbs_VERTEX, vertsB);
    std::vector<std::pair<TopoDS_Shape, TopoDS_Shape>> edgePairs, vertexPairs;
    std::vector<TopoDS_Shape> ia, ib;
    for (int k = 1; k <= cutEdges.Extent(); ++k) {
        imagesOf(sa.history, cutEdges(k), edgesA, ia);
        imagesOf(sb.history, cutEdges(k), edgesB, ib);
        if (ia.size() == 1 && ib.size() == 1) edgePairs.emplace_back(ia.front(), ib.front());
    }
    for (int k = 1; k <= cutVertices.Extent(); ++k) {
        imagesOf(sa.history, cutVertices(k), vertsA, ia);
        imagesOf(sb.history, cutVertices(k), vertsB, ib);
        if (ia.size() == 1 && ib.size() == 1) vertexPairs.emplace_back(ia.front(), ib.front());
    }

    std::vector<int> oldA, oldB;
    {
        TopTools_IndexedMapOfShape m;
        // (near the tool, the target's new edges are among those of the near
        // faces' split, and the edges they replace among the near faces')
        subTags(bodyA, curvesFrom.IsNull() ? shapeA : curvesBefore, TopAbs_EDGE, m, oldA);
        subTags(bodyB, shapeB, TopAbs_EDGE, m, oldB);
    }
    if (onA || same) {
        // The near pieces put back hold the part's faces where they stood,
        // each split face replaced in its place by its pieces (see
        // putBackNearPieces), as the local boolean's results do: the body's
        // topology may then be derived from the change (the rebuild tells
        // for itself whether the result is of that kind, else derives it
        // whole). The compared mode keeps the whole split's answer.
        if (nearDone && nearMode == kNearImprintNear && !same) session().localResult = sa.result;
        if (int err = setBodyShape(bodyA, sa.result, sa.history)) return err;
        noteImprinted(bodyA, oldA, curvesFrom.IsNull() ? nullptr : &curvesFrom);
    }
    if (onB && !same) {
        if (int err = setBodyShape(bodyB, sb.result, sb.history)) return err;
        noteImprinted(bodyB, oldB);
    }
    if (!tracking) return GM_ERR_OK;
    std::vector<int> te, oe, tv, ov;
    for (const auto& p : edgePairs) {
        const int a = tagOf(bodyA, p.first), b = tagOf(bodyB, p.second);
        if (a && b) {
            te.push_back(a);
            oe.push_back(b);
        }
    }
    for (const auto& p : vertexPairs) {
        const int a = tagOf(bodyA, p.first), b = tagOf(bodyB, p.second);
        if (a && b) {
            tv.push_back(a);
            ov.push_back(b);
        }
    }
    if (int err = appendTags(tracking->target_edges, tracking->n_target_edges, te)) return err;
    if (int err = appendTags(tracking->tool_edges, tracking->n_tool_edges, oe)) return err;
    if (int err = appendTags(tracking->target_vertices, tracking->n_target_vertices, tv)) return err;
    return appendTags(tracking->tool_vertices, tracking->n_tool_vertices, ov);
}

// Imprints a curve over an interval on a body (face 0) or on one of its
// faces; the curve is used up and the edges made are handed out.
int imprintCurve(int body, int face, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                 GM_tag_t** new_edges) {
    if (!num::interval(interval)) return GM_ERR_bad_argument;
    TopoDS_Edge edge;
    if (int err = edgeOfCurve(curve, interval, edge)) return err;
    std::vector<int> made;
    if (int err = imprintEdge(body, face, edge, made)) return err;
    erase(curve);
    return handOutVec(made, n_new_edges, new_edges);
}

// Samples along a new wire edge for the overlap test: a stretch along an
// existing edge puts two neighbouring samples on it.
constexpr int kOverlapSamples = 32;

// The distance of a point from an edge within the edge's own range: the
// nearest point of the underlying curve counts only when its parameter lies
// in the range (brought into it by whole periods on a periodic curve), else
// the nearer end does. A closed curve's edge of part of a turn is so not
// taken for the whole circle.
double distanceWithinRange(const BRepAdaptor_Curve& old, const gp_Pnt& p, double tol) {
    ShapeAnalysis_Curve along;
    gp_Pnt proj;
    double param = 0;
    const double d = along.Project(old, p, tol, proj, param, Standard_False);
    const double first = old.FirstParameter(), last = old.LastParameter();
    const double slack = Precision::PConfusion();
    if (old.IsPeriodic()) {
        const double period = old.Period();
        if (period > 0) {
            while (param < first - slack) param += period;
            while (param > first + period + slack) param -= period;
        }
    }
    if (param >= first - slack && param <= last + slack) return d;
    return std::min(p.Distance(old.Value(first)), p.Distance(old.Value(last)));
}

// Whether the edge runs along one of the shape's edges for a stretch: two
// neighbouring samples (ends included) lie on the same existing edge, within
// that edge's range.
bool runsAlongAnEdge(const TopoDS_Shape& shape, const TopoDS_Edge& edge) {
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    if (c.IsNull()) return false;
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(x.Current());
        if (BRep_Tool::Degenerated(e)) continue;
        const double tol = std::max({BRep_Tool::Tolerance(e), BRep_Tool::Tolerance(edge), kJoinGap});
        const BRepAdaptor_Curve old(e);
        bool previous = false;
        for (int i = 0; i <= kOverlapSamples; ++i) {
            const bool on = distanceWithinRange(old, c->Value(t0 + (t1 - t0) * i / kOverlapSamples), tol) <= tol;
            if (on && previous) return true;
            previous = on;
        }
    }
    return false;
}

// Adds an edge to a body without faces with general topology: the edge and
// the body's edges are fused, so that a crossing splits both; the pieces of
// the new edge are handed out.
int fuseIntoWire(int body, const TopoDS_Shape& shape, const TopoDS_Edge& edge, std::vector<int>& newEdges) {
    BOPAlgo_Builder fuse;
    TopTools_ListOfShape args;
    // A minimum body's lone vertex does not stay once the body has edges.
    if (!shape.IsNull()) {
        if (shape.ShapeType() == TopAbs_COMPOUND) {
            for (TopoDS_Iterator it(shape); it.More(); it.Next())
                if (it.Value().ShapeType() != TopAbs_VERTEX) args.Append(it.Value());
        } else if (shape.ShapeType() != TopAbs_VERTEX) {
            args.Append(shape);
        }
    }
    if (args.IsEmpty()) {
        // The first edge of the body.
        const TopoDS_Shape grown = compoundOf({edge});
        if (int err = setBodyShape(body, grown, Handle(BRepTools_History)())) return err;
        newEdges.push_back(tagOf(body, edge));
        return GM_ERR_OK;
    }
    args.Append(edge);
    fuse.SetArguments(args);
    fuse.SetNonDestructive(Standard_True);
    fuse.SetFuzzyValue(kJoinGap);
    fuse.Perform();
    if (fuse.HasErrors()) return statusOf(OpKind::CurveImprint, Failure::Intersection);
    const TopoDS_Shape result = fuse.Shape();
    Handle(BRepTools_History) history = new BRepTools_History(args, fuse);
    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    std::vector<TopoDS_Shape> pieces;
    imagesOf(history, edge, resultEdges, pieces);
    if (pieces.empty()) return statusOf(OpKind::CurveImprint, Failure::Missed);
    if (int err = setBodyShape(body, result, history)) return err;
    for (const auto& p : pieces) newEdges.push_back(tagOf(body, p));
    return GM_ERR_OK;
}

// Imprints a curve's piece into the region of a wire or minimum body.
int imprintIntoRegion(int region, GM_tag_t curve, GM_interval_t interval, int* n_new_edges, GM_tag_t** new_edges) {
    if (!num::interval(interval)) return GM_ERR_bad_argument;
    int body = 0;
    if (int err = GM_REGION_ask_body(region, &body)) return err;
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (hasFace(shape)) return GM_ERR_bad_body_type;
    TopoDS_Edge edge;
    if (int err = edgeOfCurve(curve, interval, edge)) return err;
    if (!shape.IsNull() && runsAlongAnEdge(shape, edge)) return GM_ERR_imprint_overlap;
    std::vector<int> made;
    if (session().generalTopology) {
        if (int err = fuseIntoWire(body, shape, edge, made)) return err;
    } else if (int err = imprintEdge(body, 0, edge, made)) {
        return err;
    }
    erase(curve);
    return handOutVec(made, n_new_edges, new_edges);
}

int facesShape(int n, const GM_tag_t* faces, int& body, TopoDS_Shape& out) {
    if (int err = facesOfOneBody(n, faces, &body)) return err;
    std::vector<TopoDS_Shape> shapes;
    for (int i = 0; i < n; ++i) {
        TopoDS_Shape f;
        if (int err = shapeOf(faces[i], f)) return err;
        shapes.push_back(f);
    }
    out = compoundOf(shapes);
    return GM_ERR_OK;
}

}  // namespace

int imprintAcrossFaces(const std::vector<int>& faces, int curve, const GM_interval_t& interval,
                       std::vector<int>& made) {
    if (faces.empty()) return GM_ERR_bad_argument;
    if (!num::interval(interval)) return GM_ERR_bad_argument;
    const int body = bodyOf(faces.front());
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!hasFace(shape)) return GM_ERR_curve_not_on_surf;
    std::vector<TopoDS_Shape> within;
    for (int f : faces) {
        if (bodyOf(f) != body) return GM_ERR_bad_argument;
        TopoDS_Shape fs;
        if (int err = shapeOf(f, fs)) return err;
        within.push_back(fs);
    }
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    if (c.IsNull()) return GM_ERR_wrong_class;
    BRepBuilderAPI_MakeEdge mk(Handle(Geom_Curve)::DownCast(c->Copy()), interval.value[0], interval.value[1]);
    if (!mk.IsDone()) return GM_ERR_bad_argument;
    return splitKeepingPieces(body, shape, mk.Edge(), within, made);
}

bool curveLiesOnFace(const Handle(Geom_Curve)& curve, double t0, double t1, const TopoDS_Face& face) {
    if (curve.IsNull() || !(t1 > t0)) return false;
    BRepBuilderAPI_MakeEdge mk(curve, t0, t1);
    return mk.IsDone() && liesOn(mk.Edge(), face);
}

int imprintPiecesOnFace(int face, int n, const GM_tag_t* curves, const GM_interval_t* intervals,
                        std::vector<std::vector<int>>& made) {
    made.assign(static_cast<size_t>(n < 0 ? 0 : n), {});
    if (n < 1 || !curves || !intervals) return GM_ERR_bad_argument;
    const std::vector<GM_tag_t> faces(static_cast<size_t>(n), face);
    return imprintPiecesOnFaces(n, faces.data(), curves, intervals, made);
}

int imprintPiecesOnFaces(int n, const GM_tag_t* faces, const GM_tag_t* curves, const GM_interval_t* intervals,
                         std::vector<std::vector<int>>& made) {
    made.assign(static_cast<size_t>(n < 0 ? 0 : n), {});
    if (n < 1 || !faces || !curves || !intervals) return GM_ERR_bad_argument;
    const int body = bodyOf(faces[0]);
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    if (!hasFace(shape)) return GM_ERR_curve_not_on_surf;
    // The faces the pieces go on, each once.
    std::vector<int> onFaces;
    std::vector<TopoDS_Face> faceShapes;
    std::vector<size_t> faceIndex(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (bodyOf(faces[i]) != body) return GM_ERR_bad_argument;
        const auto at = std::find(onFaces.begin(), onFaces.end(), faces[i]);
        if (at != onFaces.end()) {
            faceIndex[(size_t)i] = static_cast<size_t>(at - onFaces.begin());
            continue;
        }
        TopoDS_Shape fs;
        if (int err = shapeOf(faces[i], fs)) return err;
        if (fs.ShapeType() != TopAbs_FACE) return GM_ERR_curve_not_on_surf;
        faceIndex[(size_t)i] = onFaces.size();
        onFaces.push_back(faces[i]);
        faceShapes.push_back(TopoDS::Face(fs));
    }
    // Each piece as an edge of a copy of its curve; all must lie on their faces.
    std::vector<TopoDS_Edge> edges(static_cast<size_t>(n));
    std::vector<bool> split(static_cast<size_t>(n), false);
    TopTools_ListOfShape tools;
    bool anyTool = false;
    std::vector<std::pair<int, TopoDS_Shape>> wholeSeams;
    for (int i = 0; i < n; ++i) {
        if (!num::interval(intervals[i])) return GM_ERR_bad_argument;
        const TopoDS_Face& onFace = faceShapes[faceIndex[(size_t)i]];
        Handle(Geom_Curve) c;
        if (int err = curveOf(curves[i], c)) return err;
        if (c.IsNull()) return GM_ERR_wrong_class;
        const double t0 = intervals[i].value[0], t1 = intervals[i].value[1];
        if (!(t1 > t0)) return GM_ERR_bad_argument;
        BRepBuilderAPI_MakeEdge mk(Handle(Geom_Curve)::DownCast(c->Copy()), t0, t1);
        if (!mk.IsDone()) return GM_ERR_bad_argument;
        edges[(size_t)i] = mk.Edge();
        if (!liesOn(edges[(size_t)i], onFace)) return GM_ERR_curve_not_on_surf;
        const TopoDS_Edge covered = coveredEdgeOf(edges[(size_t)i], onFace);
        if (!covered.IsNull()) {
            if (const int tag = tagOf(body, covered)) {
                made[(size_t)i].push_back(tag);
                continue;
            }
            // the hidden seam, run along end to end: kept as an edge below
            if (isSeamIn(shape, covered)) {
                wholeSeams.emplace_back(i, covered);
                continue;
            }
        }
        tools.Append(edges[(size_t)i]);
        split[(size_t)i] = true;
        anyTool = true;
    }
    // Whole seams taken without a split: kept on the body as it is.
    const auto keepWholeSeams = [&](const TopoDS_Shape& result, const Handle(BRepTools_History)& history,
                                    std::vector<TopoDS_Shape> products) -> int {
        TopTools_IndexedMapOfShape resultEdges;
        TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
        std::vector<TopoDS_Shape> images;
        for (const auto& [i, seam] : wholeSeams) {
            imagesOf(history, seam, resultEdges, images);
            products.insert(products.end(), images.begin(), images.end());
        }
        if (int err = setShapeKeepingSeams(body, result, history, products)) return err;
        for (const auto& [i, seam] : wholeSeams) {
            imagesOf(history, seam, resultEdges, images);
            for (const TopoDS_Shape& im : images)
                if (const int tag = tagOf(body, im)) made[(size_t)i].push_back(tag);
        }
        return GM_ERR_OK;
    };
    if (!anyTool) return wholeSeams.empty() ? GM_ERR_OK : keepWholeSeams(shape, Handle(BRepTools_History)(), {});
    Split s;
    if (int err = splitByEach(shape, tools, s)) return err;
    TopTools_IndexedMapOfShape resultEdges, oldEdges, resultFaces;
    TopExp::MapShapes(s.result, TopAbs_EDGE, resultEdges);
    TopExp::MapShapes(shape, TopAbs_EDGE, oldEdges);
    TopExp::MapShapes(s.result, TopAbs_FACE, resultFaces);
    // The edges of each face's pieces after the split.
    std::vector<TopTools_IndexedMapOfShape> faceEdgesOf(onFaces.size());
    std::vector<TopoDS_Shape> images;
    for (size_t k = 0; k < onFaces.size(); ++k) {
        imagesOf(s.history, faceShapes[k], resultFaces, images);
        for (const auto& f : images) TopExp::MapShapes(f, TopAbs_EDGE, faceEdgesOf[k]);
    }
    // The new pieces of each edge on the face (an old edge imprinted nothing).
    std::vector<std::vector<TopoDS_Shape>> fresh(static_cast<size_t>(n));
    bool anyFresh = false;
    for (int i = 0; i < n; ++i) {
        if (!split[(size_t)i]) continue;
        std::vector<TopoDS_Shape> pieces;
        imagesOf(s.history, edges[(size_t)i], resultEdges, pieces);
        for (const auto& p : pieces)
            if (faceEdgesOf[faceIndex[(size_t)i]].Contains(p) && !oldEdges.Contains(p)) fresh[(size_t)i].push_back(p);
        anyFresh = anyFresh || !fresh[(size_t)i].empty();
    }
    if (!anyFresh) return wholeSeams.empty() ? GM_ERR_OK : keepWholeSeams(shape, Handle(BRepTools_History)(), {});
    std::vector<TopoDS_Shape> products;
    for (const auto& f : fresh) products.insert(products.end(), f.begin(), f.end());
    if (int err = keepWholeSeams(s.result, s.history, products)) return err;
    for (int i = 0; i < n; ++i)
        for (const auto& p : fresh[(size_t)i]) made[(size_t)i].push_back(tagOf(body, p));
    return GM_ERR_OK;
}

}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_FACE_imprint_curve(GM_tag_t face, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                          GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    if (int err = checkClass(face, GM_CLASS_face)) return err;
    if (int due = 0; failureDue("GM_FACE_imprint_curve", &due)) return due;
    return imprintCurve(bodyOf(face), face, curve, interval, n_new_edges, new_edges);
    GM_GUARD_END
}

int GM_BODY_imprint_curve(GM_tag_t body, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                          GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    return imprintCurve(body, 0, curve, interval, n_new_edges, new_edges);
    GM_GUARD_END
}

int GM_REGION_imprint_curve(GM_tag_t region, GM_tag_t curve, GM_interval_t interval, int* n_new_edges,
                            GM_tag_t** new_edges) {
    GM_GUARD_BEGIN
    if (n_new_edges) *n_new_edges = 0;
    if (new_edges) *new_edges = nullptr;
    return imprintIntoRegion(region, curve, interval, n_new_edges, new_edges);
    GM_GUARD_END
}

int GM_FACE_imprint_faces(int n_targets, const GM_tag_t* targets, int n_tools, const GM_tag_t* tools,
                          const GM_imprint_o_t* options, GM_track_r_t* tracking) {
    GM_GUARD_BEGIN
    int bodyA = 0, bodyB = 0;
    TopoDS_Shape a, b;
    if (int err = facesShape(n_targets, targets, bodyA, a)) return err;
    if (int err = facesShape(n_tools, tools, bodyB, b)) return err;
    (void)options;
    return imprintPair(bodyA, a, bodyB, b, true, true, OpKind::FaceImprint, tracking);
    GM_GUARD_END
}

int GM_BODY_imprint_body(GM_tag_t target, GM_tag_t tool, const GM_imprint_o_t* options,
                         GM_track_r_t* tracking) {
    GM_GUARD_BEGIN
    (void)options;
    TopoDS_Shape a, b;
    if (int err = bodyShape(target, a)) return err;
    if (int err = bodyShape(tool, b)) return err;
    if (target == tool || samePartition(target, 1, &tool)) return GM_ERR_bad_argument;
    return imprintPair(target, a, tool, b, true, true, OpKind::Imprint, tracking);
    GM_GUARD_END
}

extern "C++" int gmk::hooks::imprint_inside_out(long* untested) {
    if (!untested) return GM_ERR_bad_argument;
    *untested = splitsUntested();
    return GM_ERR_OK;
}

}  // extern "C"
