// Test entry point of the check of a face whose edges were only split: a
// plane face of a body that passed, made again with one straight edge of a
// loop split into three pieces (or spoilt as the test asks); the answer the
// check of the changed faces gives on it beside OCCT's check of the whole
// new face.

#include <BRepCheck_Analyzer.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Pnt.hxx>

#include <cmath>
#include <vector>

#include "gmkernel/patch_testkit.h"
#include "geom_util.h"
#include "kcore.h"
#include "ops.h"
#include "valid_patch.h"

namespace {

// A piece of a straight edge (taken forward) over [f, l] between v1 and
// v2, holding the edge's curves (or, for GM_TEST_split_line_copied, a copy
// of its line alone), used in the loop as the edge is.
TopoDS_Edge pieceOf(const TopoDS_Edge& forward, TopAbs_Orientation used, double f, double l, const TopoDS_Vertex& v1,
                    const TopoDS_Vertex& v2, bool lineCopied) {
    BRep_Builder bb;
    TopoDS_Edge piece;
    if (lineCopied) {
        double a = 0, b = 0;
        TopLoc_Location loc;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(forward, loc, a, b);
        bb.MakeEdge(piece, Handle(Geom_Curve)::DownCast(c->Copy()), loc, BRep_Tool::Tolerance(forward));
    } else {
        piece = TopoDS::Edge(forward.EmptyCopied());
    }
    bb.Add(piece, v1.Oriented(TopAbs_FORWARD));
    bb.Add(piece, v2.Oriented(TopAbs_REVERSED));
    bb.Range(piece, f, l);
    piece.Orientation(used);
    return piece;
}

}  // namespace

extern "C" int GM_TEST_face_edge_split(GM_tag_t face, int how, double x, double y, double z, int* answer,
                                       int* whole_valid) {
    if (!answer || !whole_valid || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
        how < GM_TEST_split_sound || how > GM_TEST_split_line_copied)
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape placed;
    if (int err = gmk::planeFaceInBody(face, placed)) return err;
    // (the loops taken as the face holds them, turned as it is at the end)
    const TopoDS_Face f = TopoDS::Face(placed.Oriented(TopAbs_FORWARD));
    // the straight edge whose middle lies nearest the point
    const gp_Pnt at(x, y, z);
    TopoDS_Edge best;
    double nearest = 0;
    for (TopoDS_Iterator w(f); w.More(); w.Next())
        for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Value());
            double a = 0, b = 0;
            const Handle(Geom_Curve) c = BRep_Tool::Curve(edge, a, b);
            if (c.IsNull() || !gmk::geo::lineOf(c)) continue;
            const double d = c->Value(0.5 * (a + b)).Distance(at);
            if (best.IsNull() || d < nearest) {
                best = edge;
                nearest = d;
            }
        }
    if (best.IsNull()) return GM_ERR_bad_argument;
    const TopoDS_Edge forward = TopoDS::Edge(best.Oriented(TopAbs_FORWARD));
    double f0 = 0, l0 = 0;
    TopLoc_Location cloc;
    const Handle(Geom_Curve) line = BRep_Tool::Curve(forward, cloc, f0, l0);
    TopoDS_Vertex first, last;
    TopExp::Vertices(forward, first, last);
    const double tol = BRep_Tool::Tolerance(first);
    // the split points: at a third and two thirds (a hair apart when short)
    double t1 = f0 + (l0 - f0) / 3, t2 = f0 + 2 * (l0 - f0) / 3;
    if (how == GM_TEST_split_short_piece) t2 = t1 + 2 * tol;
    BRep_Builder bb;
    auto vertexAt = [&](double t) {
        TopoDS_Vertex v;
        gp_Pnt p = line->Value(t).Transformed(cloc.Transformation());
        bb.MakeVertex(v, p, tol);
        return v;
    };
    const TopoDS_Vertex v1 = vertexAt(t1);
    TopoDS_Vertex v2 = vertexAt(t2);
    if (how == GM_TEST_split_point_off) {
        // the second split point a thousand tolerances off the line, across it
        gp_Vec across = gp_Vec(line->Value(t2), line->Value(t1)).Crossed(gp_Vec(0, 0, 1));
        if (across.Magnitude() < 1e-12) across = gp_Vec(line->Value(t2), line->Value(t1)).Crossed(gp_Vec(1, 0, 0));
        bb.MakeVertex(v2, line->Value(t2).Transformed(cloc.Transformation()).Translated(across.Normalized() * 1000 * tol),
                      tol);
    }
    const bool copied = how == GM_TEST_split_line_copied;
    std::vector<TopoDS_Edge> pieces = {pieceOf(forward, best.Orientation(), f0, t1, first, v1, copied),
                                       pieceOf(forward, best.Orientation(), t1, t2, v1, v2, copied)};
    if (how == GM_TEST_split_gap) {
        // the last piece stops short of the edge's end, at a vertex of its own
        pieces.push_back(pieceOf(forward, best.Orientation(), t2, l0 - (l0 - t2) / 4, v2, vertexAt(l0 - (l0 - t2) / 4),
                                 copied));
    } else {
        pieces.push_back(pieceOf(forward, best.Orientation(), t2, l0, v2, last, copied));
    }
    // the loops again, the edge's pieces in its place (in the order the
    // loop runs)
    if (best.Orientation() == TopAbs_REVERSED) std::swap(pieces.front(), pieces.back());
    TopoDS_Face again = TopoDS::Face(f.EmptyCopied());
    for (TopoDS_Iterator w(f); w.More(); w.Next()) {
        TopoDS_Wire wire;
        bb.MakeWire(wire);
        bool holds = false;
        for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) {
            if (!e.Value().IsEqual(best)) {
                bb.Add(wire, e.Value());
                continue;
            }
            holds = true;
            for (const TopoDS_Edge& p : pieces) bb.Add(wire, p);
        }
        if (!holds) {
            bb.Add(again, w.Value());
            continue;
        }
        wire.Closed(how != GM_TEST_split_gap);
        wire.Orientation(w.Value().Orientation());
        bb.Add(again, wire);
    }
    again.Orientation(placed.Orientation());
    *answer = gmk::ops::splitFaceChecked(again);
    *whole_valid = BRepCheck_Analyzer(again).IsValid() ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}
