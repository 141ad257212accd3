// Test entry point of the check of the changed faces: a plane face of a
// body that passed, made again with its outer loop changed (one corner cut
// off along the same edges, or the loop made anew as a rectangle), its
// other loops kept; the face check's answer on the loops it hands on beside
// OCCT's check of the whole face.

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Line.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>

#include <cmath>
#include <vector>

#include "gmkernel/patch_testkit.h"
#include "kcore.h"
#include "ops.h"
#include "ops_common.h"
#include "valid_patch.h"

namespace {

// The outer loop with the corner nearest `at` cut off `cut` along both its
// straight edges (each edge made again on its own line, from its far
// vertex), a segment across; an empty wire when the corner has no two
// straight edges long enough.
TopoDS_Wire cornerCut(const TopoDS_Face& face, const TopoDS_Wire& outer, const gp_Pnt& at, double cut) {
    std::vector<TopoDS_Edge> edges;
    for (BRepTools_WireExplorer x(outer, face); x.More(); x.Next()) edges.push_back(x.Current());
    const size_t n = edges.size();
    size_t best = n;
    double nearest = 0;
    for (size_t i = 0; i < n; ++i) {  // the corner at the end of edge i
        const gp_Pnt p = BRep_Tool::Pnt(TopExp::LastVertex(edges[i], Standard_True));
        if (best == n || p.Distance(at) < nearest) {
            best = i;
            nearest = p.Distance(at);
        }
    }
    if (best == n || n < 3) return TopoDS_Wire();
    const TopoDS_Edge& a = edges[best];
    const TopoDS_Edge& b = edges[(best + 1) % n];
    // each edge again on its own line, shortened by cut at the corner
    auto shortened = [&](const TopoDS_Edge& e, bool atEnd, TopoDS_Vertex& made) {
        double f = 0, l = 0;
        const Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull() || !c->IsKind(STANDARD_TYPE(Geom_Line)) || l - f <= cut) return TopoDS_Edge();
        // the corner's end of the edge as the loop runs
        const bool cornerAtLast = atEnd == (e.Orientation() == TopAbs_FORWARD);
        const double nf = cornerAtLast ? f : f + cut, nl = cornerAtLast ? l - cut : l;
        const TopoDS_Vertex keep = cornerAtLast ? TopExp::FirstVertex(e) : TopExp::LastVertex(e);
        BRep_Builder bb;
        bb.MakeVertex(made, c->Value(cornerAtLast ? nl : nf), BRep_Tool::Tolerance(keep));
        const TopoDS_Vertex v1 = cornerAtLast ? keep : made, v2 = cornerAtLast ? made : keep;
        BRepBuilderAPI_MakeEdge mk(c, TopoDS::Vertex(v1.Oriented(TopAbs_FORWARD)),
                                   TopoDS::Vertex(v2.Oriented(TopAbs_REVERSED)), nf, nl);
        if (!mk.IsDone()) return TopoDS_Edge();
        TopoDS_Edge out = mk.Edge();
        bb.UpdateEdge(out, BRep_Tool::Tolerance(e));
        out.Orientation(e.Orientation());
        return out;
    };
    TopoDS_Vertex va, vb;
    const TopoDS_Edge a2 = shortened(a, true, va), b2 = shortened(b, false, vb);
    if (a2.IsNull() || b2.IsNull()) return TopoDS_Wire();
    BRepBuilderAPI_MakeEdge across(va, vb);
    if (!across.IsDone()) return TopoDS_Wire();
    BRep_Builder bb;
    TopoDS_Wire w;
    bb.MakeWire(w);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (best + 2 + k) % n;  // from the edge after b round to the one before a
        if (i == best || i == (best + 1) % n) continue;
        bb.Add(w, edges[i]);
    }
    bb.Add(w, a2);
    bb.Add(w, across.Edge());
    bb.Add(w, b2);
    w.Closed(Standard_True);
    return w;
}

}  // namespace

extern "C" int GM_TEST_face_outer_loop_changed(GM_tag_t face, int how, double x, double y, double size, int* n_loops,
                                               int* n_checked, int* part_valid, int* whole_valid) {
    if (!n_loops || !n_checked || !part_valid || !whole_valid || !std::isfinite(x) || !std::isfinite(y) ||
        !std::isfinite(size) || size <= 0 || (how != GM_TEST_outer_corner_cut && how != GM_TEST_outer_rectangle))
        return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TopoDS_Shape placed;
    if (int err = gmk::planeFaceInBody(face, placed)) return err;
    const TopoDS_Face forward = TopoDS::Face(placed.Oriented(TopAbs_FORWARD));
    const TopoDS_Wire outer = BRepTools::OuterWire(forward);
    if (outer.IsNull()) return GM_ERR_bad_argument;
    gp_Pnt any = BRep_Tool::Pnt(TopExp::FirstVertex(TopoDS::Edge(TopoDS_Iterator(outer).Value())));
    TopoDS_Wire loop;
    if (how == GM_TEST_outer_corner_cut) {
        loop = cornerCut(forward, outer, gp_Pnt(x, y, any.Z()), size);
    } else {
        const double z = any.Z();  // (a face on a plane of constant z)
        BRepBuilderAPI_MakePolygon poly(gp_Pnt(x, y, z), gp_Pnt(x + size, y, z), gp_Pnt(x + size, y + size, z),
                                        gp_Pnt(x, y + size, z), Standard_True);
        if (poly.IsDone()) loop = poly.Wire();
    }
    if (loop.IsNull()) return GM_ERR_bad_argument;
    BRep_Builder bb;
    // the loop turned to bound the finite region (the infinite point outside)
    TopoDS_Face probe = TopoDS::Face(forward.EmptyCopied());
    bb.Add(probe, loop);
    if (BRepTopAdaptor_FClass2d(probe, 1e-9).PerformInfinitePoint() == TopAbs_IN) loop.Reverse();
    TopoDS_Face again = TopoDS::Face(forward.EmptyCopied());
    bb.Add(again, loop);
    for (TopoDS_Iterator w(forward); w.More(); w.Next())
        if (!w.Value().IsSame(outer)) bb.Add(again, w.Value());
    again.Orientation(placed.Orientation());
    *n_loops = again.TShape()->NbChildren();
    *n_checked = gmk::ops::loopsHandedToCheck(again);
    const TopoDS_Shape part = gmk::ops::faceHandedToCheck(again);
    *part_valid = BRepCheck_Analyzer(part).IsValid() ? 1 : 0;
    *whole_valid = BRepCheck_Analyzer(again).IsValid() ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}
