// The union of two solids that meet on faces declared the same (see
// face_join.h). The cost is that of the faces next to the join and of one
// pass over both solids' faces to put the shell together: no General Fuse,
// so merging a small solid into a large one stays cheap.
#include "face_join.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepTools.hxx>
#include <BRepTools_ReShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <ShapeFix_Edge.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <map>

#include "ops_common.h"

namespace gmk::ops {
namespace {

// The one solid of a shape and its one shell (null when not so).
TopoDS_Shape soleShell(const TopoDS_Shape& shape, TopoDS_Shape& solid) {
    int n = 0;
    for (TopExp_Explorer x(shape, TopAbs_SOLID); x.More(); x.Next()) {
        solid = x.Current();
        if (++n > 1) return TopoDS_Shape();
    }
    if (n != 1) return TopoDS_Shape();
    TopoDS_Shape shell;
    int shells = 0;
    for (TopoDS_Iterator it(solid); it.More(); it.Next()) {
        if (it.Value().ShapeType() != TopAbs_SHELL) return TopoDS_Shape();
        shell = it.Value();
        ++shells;
    }
    return shells == 1 ? shell : TopoDS_Shape();
}

gp_Pnt mid(const TopoDS_Edge& e) {
    BRepAdaptor_Curve c(e);
    return c.Value(0.5 * (c.FirstParameter() + c.LastParameter()));
}

// The face's point at the middle of its parameter box and its outward
// normal there (null when none).
gp_Vec outwardAtMiddle(const TopoDS_Face& f, gp_Pnt& p) {
    double u0, u1, v0, v1;
    BRepTools::UVBounds(f, u0, u1, v0, v1);
    p = BRep_Tool::Surface(f)->Value(0.5 * (u0 + u1), 0.5 * (v0 + v1));
    return normalNear(f, p);
}

}  // namespace

bool joinOnSameFaces(const TopoDS_Shape& target, const TopoDS_Shape& tool, const std::vector<JoinPair>& faces,
                     const std::vector<JoinPair>& edges, double tolerance, TopoDS_Shape& result,
                     Handle(BRepTools_History)& history) {
    if (faces.empty()) return false;
    TopoDS_Shape tSolid, sSolid;
    const TopoDS_Shape tShell = soleShell(target, tSolid), sShell = soleShell(tool, sSolid);
    if (tShell.IsNull() || sShell.IsNull()) return false;
    TopTools_IndexedMapOfShape tFaces, sFaces;
    TopExp::MapShapes(tShell, TopAbs_FACE, tFaces);
    TopExp::MapShapes(sShell, TopAbs_FACE, sFaces);

    // The paired faces, each used once, lying on each other with the tool
    // on the far side.
    TopTools_IndexedMapOfShape tGone, sGone;
    for (const JoinPair& p : faces) {
        if (p.target.IsNull() || p.tool.IsNull() || p.target.ShapeType() != TopAbs_FACE ||
            p.tool.ShapeType() != TopAbs_FACE)
            return false;
        const int ti = tFaces.FindIndex(p.target), si = sFaces.FindIndex(p.tool);
        if (!ti || !si || tGone.Contains(p.target) || sGone.Contains(p.tool)) return false;
        tGone.Add(p.target);
        sGone.Add(p.tool);
    }
    // Their orientations as the shells hold them.
    std::map<int, TopoDS_Face> tOriented, sOriented;
    for (TopExp_Explorer x(tShell, TopAbs_FACE); x.More(); x.Next())
        if (const int i = tGone.FindIndex(x.Current())) tOriented[i] = TopoDS::Face(x.Current());
    for (TopExp_Explorer x(sShell, TopAbs_FACE); x.More(); x.Next())
        if (const int i = sGone.FindIndex(x.Current())) sOriented[i] = TopoDS::Face(x.Current());
    for (int i = 1; i <= tGone.Extent(); ++i) {
        gp_Pnt p, q;
        const gp_Vec ns = outwardAtMiddle(sOriented[i], p);
        const gp_Vec nt = outwardAtMiddle(tOriented[i], q);
        if (ns.Magnitude() == 0.0 || nt.Magnitude() == 0.0 || ns.Dot(nt) >= 0.0) return false;
    }

    // The edge pairs: every edge of each tool face paired with one edge of
    // its partner, one to one, ends and middles together.
    std::map<int, int> pairOfToolEdge;  // index in sEdges -> index in edges
    TopTools_IndexedMapOfShape sEdges, tEdges;
    for (int i = 1; i <= sGone.Extent(); ++i) TopExp::MapShapes(sGone(i), TopAbs_EDGE, sEdges);
    for (int i = 1; i <= tGone.Extent(); ++i) TopExp::MapShapes(tGone(i), TopAbs_EDGE, tEdges);
    if (sEdges.Extent() != tEdges.Extent()) return false;
    TopTools_IndexedMapOfShape tPaired;
    std::vector<bool> reversed(edges.size(), false);
    for (size_t k = 0; k < edges.size(); ++k) {
        const JoinPair& p = edges[k];
        if (p.target.IsNull() || p.tool.IsNull() || p.target.ShapeType() != TopAbs_EDGE ||
            p.tool.ShapeType() != TopAbs_EDGE)
            continue;
        const int si = sEdges.FindIndex(p.tool);
        if (!si || !tEdges.Contains(p.target)) continue;  // an edge elsewhere: not part of the join
        if (pairOfToolEdge.count(si) || tPaired.Contains(p.target)) return false;
        const TopoDS_Edge et = TopoDS::Edge(p.target), es = TopoDS::Edge(p.tool);
        if (BRep_Tool::Degenerated(et) || BRep_Tool::Degenerated(es)) return false;
        TopoDS_Vertex t0, t1, s0, s1;
        TopExp::Vertices(et, t0, t1, Standard_True);
        TopExp::Vertices(es, s0, s1, Standard_True);
        if (t0.IsNull() || t1.IsNull() || s0.IsNull() || s1.IsNull()) return false;
        auto near = [](const TopoDS_Vertex& a, const TopoDS_Vertex& b) {
            return BRep_Tool::Pnt(a).Distance(BRep_Tool::Pnt(b)) <=
                   std::max(BRep_Tool::Tolerance(a), BRep_Tool::Tolerance(b));
        };
        if (near(t0, s0) && near(t1, s1)) reversed[k] = false;
        else if (near(t0, s1) && near(t1, s0)) reversed[k] = true;
        else return false;
        double f, l;
        Handle(Geom_Curve) ct = BRep_Tool::Curve(et, f, l);
        if (ct.IsNull()) return false;
        GeomAPI_ProjectPointOnCurve proj(mid(es), ct, f, l);
        if (proj.NbPoints() == 0 || proj.LowerDistance() > tolerance) return false;
        pairOfToolEdge[si] = (int)k;
        tPaired.Add(p.target);
    }
    if ((int)pairOfToolEdge.size() != sEdges.Extent()) return false;

    // Each pair becomes a new edge: the target edge's geometry and its
    // curves on the target's faces, the tool's vertices (the tool's other
    // edges stay the very same, with their attributes), and curves on the
    // tool's faces next to it. The target's edges at those vertices take
    // the tool's vertices.
    TopTools_IndexedDataMapOfShapeListOfShape sEdgeFaces, tEdgeFaces, tVertexFaces;
    TopExp::MapShapesAndAncestors(sShell, TopAbs_EDGE, TopAbs_FACE, sEdgeFaces);
    TopExp::MapShapesAndAncestors(tShell, TopAbs_EDGE, TopAbs_FACE, tEdgeFaces);
    TopExp::MapShapesAndAncestors(tShell, TopAbs_VERTEX, TopAbs_FACE, tVertexFaces);
    Handle(BRepTools_ReShape) rt = new BRepTools_ReShape, rs = new BRepTools_ReShape;
    BRep_Builder b;
    ShapeFix_Edge fix;
    TopTools_IndexedMapOfShape tTouched, sTouched;  // faces that change
    Handle(BRepTools_History) h = new BRepTools_History;
    for (const auto& [si, k] : pairOfToolEdge) {
        const TopoDS_Edge et = TopoDS::Edge(edges[(size_t)k].target.Oriented(TopAbs_FORWARD));
        const TopoDS_Edge es = TopoDS::Edge(sEdges(si).Oriented(TopAbs_FORWARD));
        TopoDS_Vertex t0, t1, s0, s1;
        TopExp::Vertices(et, t0, t1, Standard_True);
        TopExp::Vertices(es, s0, s1, Standard_True);
        if (reversed[(size_t)k]) std::swap(s0, s1);
        if (!et.Location().IsIdentity() || !es.Location().IsIdentity()) return false;  // see below
        TopoDS_Edge made = TopoDS::Edge(et.EmptyCopied());
        for (TopoDS_Iterator v(et, Standard_False, Standard_False); v.More(); v.Next()) {
            const TopoDS_Shape& tv = v.Value();
            const TopoDS_Shape& sv = tv.IsSame(t0) ? s0 : s1;
            b.Add(made, sv.Oriented(tv.Orientation()));
        }
        for (TopTools_ListOfShape::Iterator f(sEdgeFaces.FindFromKey(es)); f.More(); f.Next()) {
            if (sGone.Contains(f.Value())) continue;
            const TopoDS_Face face = TopoDS::Face(f.Value());
            if (!fix.FixAddPCurve(made, face, Standard_False, tolerance) && fix.Status(ShapeExtend_FAIL)) return false;
            sTouched.Add(face);
        }
        for (TopTools_ListOfShape::Iterator f(tEdgeFaces.FindFromKey(et)); f.More(); f.Next())
            if (!tGone.Contains(f.Value())) tTouched.Add(f.Value());
        rt->Replace(et, made);
        rs->Replace(es, reversed[(size_t)k] ? made.Reversed() : made);
        h->AddModified(et, made);
        h->AddModified(es, made);
        for (const auto& [tv, sv] : {std::pair{t0, s0}, std::pair{t1, s1}}) {
            if (tv.IsSame(sv) || rt->IsRecorded(tv.Oriented(TopAbs_FORWARD))) continue;
            rt->Replace(tv.Oriented(TopAbs_FORWARD), sv.Oriented(TopAbs_FORWARD));
            h->AddModified(tv, sv);
            for (TopTools_ListOfShape::Iterator f(tVertexFaces.FindFromKey(tv)); f.More(); f.Next())
                if (!tGone.Contains(f.Value())) tTouched.Add(f.Value());
        }
    }

    // Shapes placed by a location (a swept cap's copy of the profile) are
    // left to the general route: the vertices the join exchanges would be
    // placed in their edges' frames, which this join does not do.
    for (const TopTools_IndexedMapOfShape* faces : {&tGone, &sGone, &tTouched, &sTouched})
        for (int i = 1; i <= faces->Extent(); ++i) {
            if (!(*faces)(i).Location().IsIdentity()) return false;
            for (TopAbs_ShapeEnum type : {TopAbs_EDGE, TopAbs_VERTEX})
                for (TopExp_Explorer x((*faces)(i), type); x.More(); x.Next())
                    if (!x.Current().Location().IsIdentity()) return false;
        }

    // The shell: every face but the paired ones, those next to the join
    // rebuilt on the new edges.
    TopoDS_Shell shell;
    b.MakeShell(shell);
    TopTools_IndexedMapOfShape changed;  // the rebuilt faces, for the check
    auto addFaces = [&](const TopoDS_Shape& from, const TopTools_IndexedMapOfShape& gone,
                        const TopTools_IndexedMapOfShape& touched, const Handle(BRepTools_ReShape)& re) {
        for (TopExp_Explorer x(from, TopAbs_FACE); x.More(); x.Next()) {
            const TopoDS_Shape& f = x.Current();
            if (gone.Contains(f)) continue;
            if (!touched.Contains(f)) {
                b.Add(shell, f);
                continue;
            }
            const TopoDS_Shape nf = re->Apply(f);
            if (nf.IsNull() || nf.ShapeType() != TopAbs_FACE) return false;
            h->AddModified(f, nf);
            // The face's other edges rebuilt on a merged vertex.
            TopTools_IndexedMapOfShape oldE, newE;
            TopExp::MapShapes(f, TopAbs_EDGE, oldE);
            TopExp::MapShapes(nf, TopAbs_EDGE, newE);
            for (int e = 1; e <= oldE.Extent() && e <= newE.Extent(); ++e)
                if (!oldE(e).IsSame(newE(e)) && !h->IsRemoved(oldE(e)) && h->Modified(oldE(e)).IsEmpty())
                    h->AddModified(oldE(e), newE(e));
            changed.Add(nf);
            b.Add(shell, nf);
        }
        return true;
    };
    if (!addFaces(tShell, tGone, tTouched, rt) || !addFaces(sShell, sGone, sTouched, rs)) return false;
    for (int i = 1; i <= tGone.Extent(); ++i) h->Remove(tGone(i));
    for (int i = 1; i <= sGone.Extent(); ++i) h->Remove(sGone(i));

    // Closed: every edge of the rebuilt faces used twice, once each way.
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shell, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= changed.Extent(); ++i)
        for (TopExp_Explorer e(changed(i), TopAbs_EDGE); e.More(); e.Next()) {
            if (BRep_Tool::Degenerated(TopoDS::Edge(e.Current()))) continue;
            const TopTools_ListOfShape& owners = edgeFaces.FindFromKey(e.Current());
            if (owners.Extent() != 2 && !BRep_Tool::IsClosed(TopoDS::Edge(e.Current()), TopoDS::Face(changed(i))))
                return false;
        }
    for (int i = 1; i <= changed.Extent(); ++i)
        if (!BRepCheck_Analyzer(changed(i)).IsValid()) return false;
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, shell);
    result = solid;
    history = h;
    return true;
}

}  // namespace gmk::ops
