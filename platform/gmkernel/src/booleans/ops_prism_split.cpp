// The split of a straight prism by sheets across it, built directly (see
// ops_prism_split.h).
#include "ops_prism_split.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <ElSLib.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "compare_switch.h"
#include "ops_common.h"
#include "gmkernel/gm_ops.h"
#include "gmkernel/ops_testkit.h"
#include "test_hooks.h"

namespace gmk::ops {

namespace {

// The prisms remembered: the last few the sweep made (a feature cuts its
// tool right after sweeping it).
constexpr size_t kPrismsKept = 8;

struct PrismNote {
    TopoDS_Shape solid;
    TopoDS_Face start;
    gp_Vec v;
};

std::deque<PrismNote>& prismNotes() {
    static std::deque<PrismNote> notes;
    return notes;
}

const PrismNote* noteOf(const TopoDS_Shape& solid) {
    for (const PrismNote& n : prismNotes())
        if (n.solid.IsEqual(solid)) return &n;
    return nullptr;
}

// A sheet plane is parallel to the start face when, over the start face's
// box, the two planes' directions part by less than this distance: far
// below any tolerance, so the moved face lies on the sheet's plane as
// exactly as the splitter's cut would.
constexpr double kFlat = 1e-10;

// A face whose area differs from its parameter box's by less than this
// share is that box (a plane's parameters are lengths).
constexpr double kWholeBox = 1e-9;

// A cut this many times the boolean's tolerance from an end of the prism,
// from the other cut or from the sheet's edge stays clear of them.
constexpr double kClear = 10.0;

// The shortest clearance, whatever the tolerance: well above the tolerances
// the splitter gives the cut's edges (a few 1e-6), so that no piece is
// thinner than they are wide.
constexpr double kLeastClear = 1e-4;

// A direction along a coordinate axis: two of its components exactly zero.
bool alongAnAxis(const gp_XYZ& d) { return (d.X() == 0.0) + (d.Y() == 0.0) + (d.Z() == 0.0) == 2; }

struct Cut {
    TopoDS_Face face;            // the sheet's face
    Handle(Geom_Surface) surface;
    TopLoc_Location location;
    gp_Dir natural;              // the plane's own normal
    gp_Dir facing;               // the normal as the face is oriented
    double t = 0.0;              // where it crosses the sweep, 0 (start) to 1 (end)
};

// The one plane face of a sheet, where it crosses the prism: parallel to
// the start face, strictly between the prism's ends, and covering the
// start face's box moved onto it with room to spare.
bool cutOf(const TopoDS_Shape& sheet, const PrismNote& note, const gp_Pnt& startOrigin, const gp_Dir& startNormal,
           const Bnd_Box& startBox, double clear, Cut& cut) {
    TopExp_Explorer f(sheet, TopAbs_FACE);
    if (!f.More()) return false;
    cut.face = TopoDS::Face(f.Current());
    f.Next();
    if (f.More() || TopExp_Explorer(sheet, TopAbs_SOLID).More()) return false;
    cut.surface = BRep_Tool::Surface(cut.face, cut.location);
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(cut.surface);
    if (plane.IsNull()) return false;
    const gp_Pln pln = plane->Pln().Transformed(cut.location.Transformation());
    cut.natural = pln.Axis().Direction();
    cut.facing = cut.face.Orientation() == TopAbs_REVERSED ? cut.natural.Reversed() : cut.natural;
    const double length = note.v.Magnitude();
    const gp_Dir along(note.v);
    const double across = gp_Vec(cut.natural).Dot(gp_Vec(along));
    if (std::abs(across) < 0.5 || !alongAnAxis(cut.natural.XYZ())) return false;
    // Parallel planes: over the start face's box the sheet's plane leaves
    // the start plane moved onto it by no more than kFlat.
    double x0 = 0, y0 = 0, z0 = 0, x1 = 0, y1 = 0, z1 = 0;
    startBox.Get(x0, y0, z0, x1, y1, z1);
    const double size = gp_Pnt(x0, y0, z0).Distance(gp_Pnt(x1, y1, z1));
    if (gp_Vec(cut.natural).Crossed(gp_Vec(startNormal)).Magnitude() * size > kFlat) return false;
    cut.t = gp_Vec(startOrigin, pln.Location()).Dot(gp_Vec(cut.natural)) / (across * length);
    if (!(cut.t * length > clear) || !((1.0 - cut.t) * length > clear)) return false;
    std::vector<gp_Pnt> moved;
    for (int k = 0; k < 8; ++k)
        moved.push_back(gp_Pnt((k & 1) ? x1 : x0, (k & 2) ? y1 : y0, (k & 4) ? z1 : z0).Translated(note.v * cut.t));
    // The sheet's face is its whole parameter box, which holds the moved box.
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    BRepTools::UVBounds(cut.face, u0, u1, v0, v1);
    GProp_GProps area;
    BRepGProp::SurfaceProperties(cut.face, area);
    const double boxArea = (u1 - u0) * (v1 - v0);
    if (!(boxArea > 0.0) || std::abs(area.Mass() - boxArea) > kWholeBox * boxArea) return false;
    for (const gp_Pnt& p : moved) {
        double u = 0, w = 0;
        ElSLib::Parameters(plane->Pln().Transformed(cut.location.Transformation()), p, u, w);
        // the parameters of the located plane are those of the face
        if (!(u > u0 + clear && u < u1 - clear && w > v0 + clear && w < v1 - clear)) return false;
    }
    return true;
}

// Whether every face, edge and vertex of a shape has the least tolerance
// (the one a fresh sweep gives them, within its last bits).
bool atLeastTolerance(const TopoDS_Shape& shape) {
    const double least = Precision::Confusion() * (1.0 + 1e-9);
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
        if (BRep_Tool::Tolerance(TopoDS::Face(f.Current())) > least) return false;
    for (TopExp_Explorer e(shape, TopAbs_EDGE); e.More(); e.Next())
        if (BRep_Tool::Tolerance(TopoDS::Edge(e.Current())) > least) return false;
    for (TopExp_Explorer v(shape, TopAbs_VERTEX); v.More(); v.Next())
        if (BRep_Tool::Tolerance(TopoDS::Vertex(v.Current())) > least) return false;
    return true;
}

// The parts of the prism the direct build reads: its start and far faces,
// per start edge its side face, per start vertex its lateral edge.
struct PrismParts {
    TopoDS_Shape solid, shell;
    TopoDS_Face start, far;
    TopTools_IndexedMapOfShape startEdges, startVertices;
    std::vector<TopoDS_Face> sides;      // per start edge
    std::vector<TopoDS_Edge> laterals;   // per start vertex
    std::vector<Handle(Geom_Line)> lines;
    std::vector<TopLoc_Location> lineLocations;
};

bool partsOf(const PrismNote& note, PrismParts& p) {
    int solids = 0, shells = 0;
    for (TopExp_Explorer e(note.solid, TopAbs_SOLID); e.More(); e.Next(), ++solids) p.solid = e.Current();
    if (solids != 1) return false;
    // the shell as the solid holds it (its own orientation there)
    for (TopoDS_Iterator e(p.solid.Oriented(TopAbs_FORWARD)); e.More(); e.Next(), ++shells) p.shell = e.Value();
    if (shells != 1 || p.shell.ShapeType() != TopAbs_SHELL) return false;
    p.start = note.start;
    TopExp::MapShapes(p.start, TopAbs_EDGE, p.startEdges);
    TopExp::MapShapes(p.start, TopAbs_VERTEX, p.startVertices);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces, vertexEdges;
    TopExp::MapShapesAndAncestors(p.solid, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    TopExp::MapShapesAndAncestors(p.solid, TopAbs_VERTEX, TopAbs_EDGE, vertexEdges);
    TopTools_IndexedMapOfShape faces, taken;
    TopExp::MapShapes(p.solid, TopAbs_FACE, faces);
    if (!faces.Contains(p.start)) return false;
    taken.Add(p.start);
    for (int i = 1; i <= p.startEdges.Extent(); ++i) {
        const TopTools_ListOfShape* around = edgeFaces.Seek(p.startEdges(i));
        if (!around) return false;
        TopoDS_Shape side;
        for (const TopoDS_Shape& f : *around)
            if (!f.IsSame(p.start)) side = f;
        if (side.IsNull() || taken.Contains(side)) return false;
        taken.Add(side);
        p.sides.push_back(TopoDS::Face(side));
    }
    if (faces.Extent() != taken.Extent() + 1) return false;
    for (int i = 1; i <= faces.Extent(); ++i)
        if (!taken.Contains(faces(i))) p.far = TopoDS::Face(faces(i));
    const gp_Dir along(note.v);
    for (int i = 1; i <= p.startVertices.Extent(); ++i) {
        const TopTools_ListOfShape* at = vertexEdges.Seek(p.startVertices(i));
        if (!at) return false;
        TopoDS_Shape lateral;
        for (const TopoDS_Shape& e : *at) {
            if (p.startEdges.Contains(e) || (!lateral.IsNull() && lateral.IsSame(e))) continue;
            if (!lateral.IsNull()) return false;
            lateral = e;
        }
        if (lateral.IsNull()) return false;
        TopLoc_Location loc;
        double a = 0, b = 0;
        Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(BRep_Tool::Curve(TopoDS::Edge(lateral), loc, a, b));
        if (line.IsNull()) return false;
        const gp_Dir d = line->Lin().Direction().Transformed(loc.Transformation());
        if (!d.IsParallel(along, 1e-12)) return false;
        p.laterals.push_back(TopoDS::Edge(lateral));
        p.lines.push_back(line);
        p.lineLocations.push_back(loc);
    }
    return true;
}

// The start face moved by t along the sweep: its copy, and per start edge
// and vertex its moved image.
struct Moved {
    TopoDS_Face face;
    std::vector<TopoDS_Edge> edges;
    std::vector<TopoDS_Vertex> vertices;
    std::vector<bool> turned;  // per start edge: its cut edge runs the other way
    std::vector<TopoDS_Edge> copied;  // per start edge: its moved copy as the moved face holds it
};

bool moveStart(const PrismParts& p, const gp_Vec& by, Moved& m) {
    gp_Trsf shift;
    shift.SetTranslation(by);
    BRepBuilderAPI_Transform copy(p.start, shift, Standard_True);
    if (!copy.IsDone()) return false;
    m.face = TopoDS::Face(copy.Shape());
    for (int i = 1; i <= p.startEdges.Extent(); ++i)
        m.edges.push_back(TopoDS::Edge(copy.ModifiedShape(p.startEdges(i))));
    m.turned.assign(m.edges.size(), false);
    m.copied = m.edges;
    for (int i = 1; i <= p.startVertices.Extent(); ++i)
        m.vertices.push_back(TopoDS::Vertex(copy.ModifiedShape(p.startVertices(i))));
    return true;
}

// The parameter on a lateral edge's line of the point where it crosses a
// moved start vertex.
double lineParameter(const PrismParts& p, size_t k, const TopoDS_Vertex& v) {
    const gp_Lin lin = p.lines[k]->Lin().Transformed(p.lineLocations[k].Transformation());
    return ElCLib::Parameter(lin, BRep_Tool::Pnt(v));
}

TopoDS_Wire walkedFrom(const TopoDS_Wire& wire, const TopoDS_Shape& from);

// The cap on a sheet's plane bounded by the moved start face's loops,
// facing `outward`.
TopoDS_Face capOn(const Cut& cut, const Moved& m, const gp_Dir& startNatural, const gp_Dir& outward) {
    BRep_Builder b;
    TopoDS_Face cap;
    b.MakeFace(cap, cut.surface, cut.location, BRep_Tool::Tolerance(cut.face));
    const bool same = gp_Vec(cut.natural).Dot(gp_Vec(startNatural)) > 0.0;
    for (TopoDS_Iterator w(m.face.Oriented(TopAbs_FORWARD)); w.More(); w.Next()) {
        // the moved loop with the cut edges as the side faces hold them
        TopoDS_Wire wire;
        b.MakeWire(wire);
        for (TopoDS_Iterator x(w.Value().Oriented(TopAbs_FORWARD)); x.More(); x.Next()) {
            size_t j = 0;
            while (j < m.copied.size() && !m.copied[j].IsSame(x.Value())) ++j;
            if (j == m.copied.size()) return {};
            const TopAbs_Orientation o = x.Value().Orientation();
            b.Add(wire, m.edges[j].Oriented(m.turned[j] ? TopAbs::Reverse(o) : o));
        }
        wire.Closed(Standard_True);
        // listed as the splitter lists a cut loop: from the first side
        // face's cut edge (when on this loop), against the walk
        TopoDS_Wire listed = walkedFrom(wire, m.edges.front());
        listed.Orientation(w.Value().Orientation());
        b.Add(cap, same ? TopoDS_Shape(listed) : listed.Reversed());
    }
    cap.Orientation(gp_Vec(cut.natural).Dot(gp_Vec(outward)) > 0.0 ? TopAbs_FORWARD : TopAbs_REVERSED);
    return cap;
}

bool samePoint(const TopoDS_Vertex& a, const gp_Pnt& q) {
    return BRep_Tool::Pnt(a).Distance(q) <= std::max(BRep_Tool::Tolerance(a), 1e-7);
}

// Whether the splitter's section edge of a side face and a sheet runs
// against the start edge moved there: the section runs along the side
// surface's own normal crossed with the sheet's own normal.
bool sectionRunsBack(const TopoDS_Edge& moved, const Handle(Geom2d_Curve)& onSide,
                     const Handle(Geom_Surface)& side, const TopLoc_Location& sideLoc, const gp_Dir& sheetNatural) {
    TopLoc_Location cl;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(moved, cl, f, l);
    const double mid = 0.5 * (f + l);
    gp_Pnt q;
    gp_Vec tangent;
    c->D1(mid, q, tangent);
    tangent.Transform(cl.Transformation());
    const gp_Pnt2d uv = onSide->Value(mid);
    gp_Vec du, dv;
    side->D1(uv.X(), uv.Y(), q, du, dv);
    gp_Vec normal = du.Crossed(dv);
    normal.Transform(sideLoc.Transformation());
    return normal.Crossed(gp_Vec(sheetNatural)).Dot(tangent) < 0.0;
}

// The moved edge with its sense turned: the same line run the other way,
// its curve in the side face turned with it. Lines only (their parameters
// turn as t -> -t in space and in the face alike); null otherwise.
TopoDS_Edge turnedLine(const TopoDS_Edge& moved, const Handle(Geom2d_Curve)& onSide,
                       const Handle(Geom_Surface)& side, const TopLoc_Location& sideLoc, double tol) {
    TopLoc_Location cl;
    double f = 0, l = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(moved, cl, f, l);
    if (Handle(Geom_Line)::DownCast(c).IsNull() || Handle(Geom2d_Line)::DownCast(onSide).IsNull()) return {};
    BRep_Builder b;
    TopoDS_Edge e;
    b.MakeEdge(e, c->Reversed(), cl, tol);
    TopoDS_Vertex v0, v1;
    TopExp::Vertices(moved, v0, v1);
    b.Add(e, v1.Oriented(TopAbs_FORWARD));
    b.Add(e, v0.Oriented(TopAbs_REVERSED));
    b.UpdateEdge(e, onSide->Reversed(), side, sideLoc, tol);
    b.Range(e, -l, -f);
    b.UpdateVertex(v1, -l, e, BRep_Tool::Tolerance(v1));
    b.UpdateVertex(v0, -f, e, BRep_Tool::Tolerance(v0));
    b.SameParameter(e, Standard_True);
    b.SameRange(e, Standard_True);
    return e;
}

// A loop's edges in the order one walks them, from the edge `from`.
TopoDS_Wire walkedFrom(const TopoDS_Wire& wire, const TopoDS_Shape& from) {
    std::vector<TopoDS_Shape> walked;
    for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) walked.push_back(x.Current());
    size_t at = 0;
    while (at < walked.size() && !walked[at].IsSame(from)) ++at;
    TopoDS_Wire out;
    int count = 0;
    for (TopoDS_Iterator x(wire); x.More(); x.Next()) ++count;
    if (at == walked.size() || (int)walked.size() != count) return wire;
    BRep_Builder b;
    b.MakeWire(out);
    // the splitter lists them against the walk: `from`, then back round
    const size_t n = walked.size();
    for (size_t k = 0; k < n; ++k) b.Add(out, walked[(at + n - k) % n]);
    out.Closed(Standard_True);
    return out;
}

bool build(const PrismNote& note, const PrismParts& p, const Cut& low, const Cut& high, double fuzzy,
           TopoDS_Shape& result, Handle(BRepTools_History)& history) {
    Moved m1, m2;
    if (!moveStart(p, note.v * low.t, m1) || !moveStart(p, note.v * high.t, m2)) return false;
    BRep_Builder b;
    const size_t nv = p.laterals.size();
    // The lateral edges cut back to the two planes, on their own lines.
    std::vector<TopoDS_Edge> laterals(nv);
    std::vector<double> firstAt(nv), lowAt(nv), highAt(nv);
    for (size_t k = 0; k < nv; ++k) {
        const TopoDS_Edge& old = p.laterals[k];
        const TopoDS_Vertex from = TopoDS::Vertex(p.startVertices((int)k + 1));
        firstAt[k] = BRep_Tool::Parameter(from, old);
        lowAt[k] = lineParameter(p, k, m1.vertices[k]);
        highAt[k] = lineParameter(p, k, m2.vertices[k]);
        const bool rising = highAt[k] > lowAt[k];
        TopoDS_Edge e;
        b.MakeEdge(e, p.lines[k], p.lineLocations[k], BRep_Tool::Tolerance(old));
        // Where a lateral crosses a sheet, the splitter's vertex takes the
        // larger of the two tolerances and half the boolean's tolerance.
        const double lowTol = std::max(BRep_Tool::Tolerance(old), BRep_Tool::Tolerance(low.face)) + 0.5 * fuzzy;
        const double highTol = std::max(BRep_Tool::Tolerance(old), BRep_Tool::Tolerance(high.face)) + 0.5 * fuzzy;
        b.UpdateVertex(m1.vertices[k], lowTol);
        b.UpdateVertex(m2.vertices[k], highTol);
        TopoDS_Vertex a = m1.vertices[k], z = m2.vertices[k];
        if (!rising) std::swap(a, z);
        b.Add(e, a.Oriented(TopAbs_FORWARD));
        b.Add(e, z.Oriented(TopAbs_REVERSED));
        const double t0 = std::min(lowAt[k], highAt[k]), t1 = std::max(lowAt[k], highAt[k]);
        // the old edge's curves in its faces serve unchanged
        for (const TopoDS_Face& side : p.sides) {
            bool on = false;
            for (TopExp_Explorer x(side, TopAbs_EDGE); x.More() && !on; x.Next()) on = x.Current().IsSame(old);
            if (!on) continue;
            TopLoc_Location sl;
            const Handle(Geom_Surface)& s = BRep_Tool::Surface(side, sl);
            double f = 0, l = 0;
            Handle(Geom2d_Curve) c1 = BRep_Tool::CurveOnSurface(TopoDS::Edge(old.Oriented(TopAbs_FORWARD)), side, f, l);
            if (c1.IsNull()) return false;
            if (BRep_Tool::IsClosed(old, side)) {
                Handle(Geom2d_Curve) c2 =
                    BRep_Tool::CurveOnSurface(TopoDS::Edge(old.Oriented(TopAbs_REVERSED)), side, f, l);
                if (c2.IsNull()) return false;
                b.UpdateEdge(e, c1, c2, s, sl, BRep_Tool::Tolerance(old));
            } else {
                b.UpdateEdge(e, c1, s, sl, BRep_Tool::Tolerance(old));
            }
        }
        b.Range(e, t0, t1);
        b.UpdateVertex(a, t0, e, BRep_Tool::Tolerance(a));
        b.UpdateVertex(z, t1, e, BRep_Tool::Tolerance(z));
        b.SameParameter(e, Standard_True);
        b.SameRange(e, Standard_True);
        laterals[k] = e;
    }
    auto lateralAt = [&](const TopoDS_Shape& e) -> int {
        for (size_t k = 0; k < nv; ++k)
            if (p.laterals[k].IsSame(e)) return (int)k;
        return -1;
    };

    // The side faces on their own surfaces, bounded by the moved start
    // edges, the cut laterals and the start edges moved to the far cut.
    history = new BRepTools_History();
    std::vector<TopoDS_Face> sides(p.sides.size());
    for (size_t i = 0; i < p.sides.size(); ++i) {
        const TopoDS_Face& old = p.sides[i];
        const TopoDS_Edge& edge = TopoDS::Edge(p.startEdges((int)i + 1));
        TopLoc_Location sl;
        const Handle(Geom_Surface)& s = BRep_Tool::Surface(old, sl);
        // The sweep moves the face's parameters by a fixed step along the
        // lateral through the edge's first vertex.
        const TopoDS_Vertex first = TopExp::FirstVertex(edge);
        const int k = p.startVertices.FindIndex(first);
        if (k == 0) return false;
        double f = 0, l = 0;
        Handle(Geom2d_Curve) lc =
            BRep_Tool::CurveOnSurface(TopoDS::Edge(p.laterals[(size_t)k - 1].Oriented(TopAbs_FORWARD)), old, f, l);
        Handle(Geom2d_Curve) ec = BRep_Tool::CurveOnSurface(edge, old, f, l);
        if (lc.IsNull() || ec.IsNull()) return false;
        const gp_Pnt2d at0 = lc->Value(firstAt[(size_t)k - 1]);
        const gp_Vec2d toLow(at0, lc->Value(lowAt[(size_t)k - 1])), toHigh(at0, lc->Value(highAt[(size_t)k - 1]));
        // A side face meets a sheet along an edge whose tolerance is the
        // larger of the faces' and half the boolean's tolerance, as the
        // splitter's section edge has it.
        const double sideTol = BRep_Tool::Tolerance(old);
        const double lowTol = std::max(sideTol, BRep_Tool::Tolerance(low.face)) + 0.5 * fuzzy;
        const double highTol = std::max(sideTol, BRep_Tool::Tolerance(high.face)) + 0.5 * fuzzy;
        TopoDS_Edge& e1 = m1.edges[i];
        TopoDS_Edge& e2 = m2.edges[i];
        Handle(Geom2d_Curve) c1 = Handle(Geom2d_Curve)::DownCast(ec->Translated(toLow));
        Handle(Geom2d_Curve) c2 = Handle(Geom2d_Curve)::DownCast(ec->Translated(toHigh));
        b.UpdateEdge(e1, c1, s, sl, lowTol);
        b.UpdateEdge(e2, c2, s, sl, highTol);
        // each cut edge runs as the splitter's section does
        const bool turn1 = sectionRunsBack(e1, c1, s, sl, low.natural);
        const bool turn2 = sectionRunsBack(e2, c2, s, sl, high.natural);
        if (turn1) e1 = turnedLine(e1, c1, s, sl, lowTol);
        if (turn2) e2 = turnedLine(e2, c2, s, sl, highTol);
        if (e1.IsNull() || e2.IsNull()) return false;
        m1.turned[i] = turn1;
        m2.turned[i] = turn2;
        TopoDS_Face face;
        b.MakeFace(face, s, sl, BRep_Tool::Tolerance(old));
        int others = 0;
        for (TopoDS_Iterator w(old.Oriented(TopAbs_FORWARD)); w.More(); w.Next()) {
            TopoDS_Wire wire;
            b.MakeWire(wire);
            for (TopoDS_Iterator x(w.Value().Oriented(TopAbs_FORWARD)); x.More(); x.Next()) {
                const TopoDS_Shape& e = x.Value();
                TopoDS_Shape image;
                bool turned = false;
                if (e.IsSame(edge)) {
                    image = e1;
                    turned = turn1;
                } else if (const int lk = lateralAt(e); lk >= 0) {
                    image = laterals[(size_t)lk];
                } else {
                    // the far edge: the start edge moved along the sweep, in
                    // the same sense
                    const TopoDS_Vertex farFirst = TopExp::FirstVertex(TopoDS::Edge(e.Oriented(TopAbs_FORWARD)));
                    const gp_Pnt expected = BRep_Tool::Pnt(first).Translated(note.v);
                    if (++others > 1 || !samePoint(farFirst, expected)) return false;
                    image = e2;
                    turned = turn2;
                }
                b.Add(wire, image.Oriented(turned ? TopAbs::Reverse(e.Orientation()) : e.Orientation()));
            }
            wire.Closed(Standard_True);
            // the splitter's loop starts at the cut nearer the start
            b.Add(face, walkedFrom(wire, e1).Oriented(w.Value().Orientation()));
        }
        if (others != 1) return false;
        sides[i] = face;
        history->AddModified(old, face);
    }
    for (size_t k = 0; k < nv; ++k) history->AddModified(p.laterals[k], laterals[k]);

    const gp_Dir along(note.v);
    TopLoc_Location startLoc;
    Handle(Geom_Plane) startPlane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(p.start, startLoc));
    if (startPlane.IsNull()) return false;
    const gp_Dir startNatural = startPlane->Axis().Direction().Transformed(startLoc.Transformation());
    const TopoDS_Face lowCap = capOn(low, m1, startNatural, along.Reversed());
    const TopoDS_Face highCap = capOn(high, m2, startNatural, along);
    if (lowCap.IsNull() || highCap.IsNull()) return false;
    history->AddModified(low.face, lowCap);
    history->AddModified(high.face, highCap);
    for (const Cut* c : {&low, &high}) {
        for (TopExp_Explorer e(c->face, TopAbs_EDGE); e.More(); e.Next()) history->Remove(e.Current());
        for (TopExp_Explorer v(c->face, TopAbs_VERTEX); v.More(); v.Next()) history->Remove(v.Current());
    }

    // The shell in the prism's order of faces, the caps where its ends were
    // (each cap faces out of the result: held in the shell so that the
    // shell's and the solid's orientations bring it out).
    const bool flipped = (p.shell.Orientation() == TopAbs_REVERSED) != (p.solid.Orientation() == TopAbs_REVERSED);
    const TopoDS_Face lowHeld = flipped ? TopoDS::Face(lowCap.Reversed()) : lowCap;
    const TopoDS_Face highHeld = flipped ? TopoDS::Face(highCap.Reversed()) : highCap;
    std::vector<TopoDS_Shape> held;
    for (TopoDS_Iterator f(p.shell.Oriented(TopAbs_FORWARD)); f.More(); f.Next()) {
        const TopoDS_Shape& face = f.Value();
        if (face.IsSame(p.start)) {
            held.push_back(lowHeld);
        } else if (face.IsSame(p.far)) {
            held.push_back(highHeld);
        } else {
            size_t i = 0;
            while (i < p.sides.size() && !p.sides[i].IsSame(face)) ++i;
            if (i == p.sides.size()) return false;
            held.push_back(sides[i].Oriented(face.Orientation()));
        }
    }
    // The splitter gathers a piece's faces from its first face outwards,
    // each face's neighbours in the order of its edges: the same order here,
    // so that the faces (and the tags the result's new entities take) come
    // as the split gives them. The prism's first face is a side face.
    if (held.empty() || held.front().IsSame(lowHeld) || held.front().IsSame(highHeld)) return false;
    TopoDS_Compound all;
    b.MakeCompound(all);
    for (const TopoDS_Shape& f : held) b.Add(all, f);
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(all, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    std::vector<TopoDS_Shape> gathered{held.front()};
    TopTools_IndexedMapOfShape met;
    met.Add(held.front());
    for (size_t k = 0; k < gathered.size(); ++k)
        for (TopExp_Explorer e(gathered[k], TopAbs_EDGE); e.More(); e.Next())
            for (const TopoDS_Shape& f : edgeFaces.FindFromKey(e.Current()))
                if (met.Add(f) > (int)gathered.size()) gathered.push_back(f);
    if (gathered.size() != held.size()) return false;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    for (const TopoDS_Shape& f : gathered) b.Add(shell, f);
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, shell.Oriented(p.shell.Orientation()));
    result = solid.Oriented(p.solid.Orientation());
    return true;
}

}  // namespace

int& prismSplitMode() {
    static int mode = compareSwitch("TARNBROOK_PRISM_SPLIT");
    return mode;
}

PrismSplitCounts& prismSplitCounts() {
    static PrismSplitCounts counts;
    return counts;
}

void notePrism(const TopoDS_Shape& solid, const TopoDS_Face& start, const gp_Vec& v) {
    if (solid.IsNull() || start.IsNull() || noteOf(solid)) return;
    auto& notes = prismNotes();
    if (notes.size() >= kPrismsKept) notes.pop_front();
    notes.push_back({solid, start, v});
}

bool splitPrismAcross(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& sheets, int side, double fuzzy,
                      TopoDS_Shape& result, Handle(BRepTools_History)& history) {
    if (sheets.size() != 2 || (side != GM_boolean_keep_front && side != GM_boolean_keep_back)) return false;
    const PrismNote* note = noteOf(target);
    if (!note) return false;
    PrismParts parts;
    if (!partsOf(*note, parts)) return false;
    TopLoc_Location loc;
    Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(note->start, loc));
    if (plane.IsNull()) return false;
    const gp_Dir startNormal = plane->Axis().Direction().Transformed(loc.Transformation());
    const gp_Pnt startOrigin = plane->Location().Transformed(loc.Transformation());
    Bnd_Box box;
    BRepBndLib::Add(note->start, box);
    if (box.IsVoid()) return false;
    // Only a sweep along a coordinate axis, square to the start face and to
    // the sheets, of a face whose edges run along the axes: there the
    // splitter's intersections (a lateral line with a sheet's plane, a side
    // face's plane with it) come out exact in floating point, as the moved
    // start face is. Elsewhere they carry rounding (a vertex a few 1e-14
    // off, its tolerance raised by as much) that the direct build would not
    // reproduce bit for bit.
    if (!alongAnAxis(note->v.XYZ()) || !alongAnAxis(startNormal.XYZ())) return false;
    // and side faces square to the axes: the start face's edges are lines
    // along coordinate axes
    for (TopExp_Explorer e(note->start, TopAbs_EDGE); e.More(); e.Next()) {
        TopLoc_Location el;
        double f = 0, l = 0;
        Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(BRep_Tool::Curve(TopoDS::Edge(e.Current()), el, f, l));
        if (line.IsNull() || !alongAnAxis(line->Lin().Direction().Transformed(el.Transformation()).XYZ())) return false;
    }
    // The start face's loop runs anticlockwise seen from the axis's positive
    // side: the splitter lists a clockwise outline's cut loops and the faces
    // they gather in another order, which the direct build does not follow.
    const gp_Dir outlineNormal = note->start.Orientation() == TopAbs_REVERSED ? startNormal.Reversed() : startNormal;
    if (!(outlineNormal.X() + outlineNormal.Y() + outlineNormal.Z() > 0.0)) return false;
    // Every part of the prism at the least tolerance: the splitter gives the
    // cut's new edges and vertices tolerances of its own, where the direct
    // build would carry a tolerance raised on the prism onto them.
    if (!atLeastTolerance(note->solid)) return false;
    const double clear = std::max(kLeastClear, kClear * fuzzy);
    Cut cuts[2];
    for (size_t i = 0; i < 2; ++i)
        if (!cutOf(sheets[i], *note, startOrigin, startNormal, box, clear, cuts[i])) return false;
    if (cuts[0].t > cuts[1].t) std::swap(cuts[0], cuts[1]);
    const Cut &low = cuts[0], &high = cuts[1];
    // The start face's vertices moved onto each cut land on the sheet's
    // plane exactly: elsewhere (a level such as 3.3) the splitter finds them
    // off the plane in the last bits and widens their tolerances by as much.
    for (const Cut* c : {&low, &high}) {
        const gp_Pln pln = Handle(Geom_Plane)::DownCast(c->surface)->Pln().Transformed(c->location.Transformation());
        for (TopExp_Explorer v(note->start, TopAbs_VERTEX); v.More(); v.Next()) {
            const gp_Pnt q = BRep_Tool::Pnt(TopoDS::Vertex(v.Current())).Translated(note->v * c->t);
            const gp_XYZ off = q.XYZ() - pln.Location().XYZ();
            const gp_XYZ& n = pln.Axis().Direction().XYZ();
            if (off.X() * n.X() + off.Y() * n.Y() + off.Z() * n.Z() != 0.0) return false;
        }
    }
    if (!((high.t - low.t) * note->v.Magnitude() > clear)) return false;
    // Each piece is in front of a sheet when the sheet faces into it; the
    // subtraction keeps the pieces on the asked side. Only the piece between
    // the cuts, on the same side of both, is built here.
    const gp_Vec along(note->v);
    const bool front = side == GM_boolean_keep_front;
    const bool lowFacesUp = gp_Vec(low.facing).Dot(along) > 0.0, highFacesUp = gp_Vec(high.facing).Dot(along) > 0.0;
    const bool middleLow = lowFacesUp == front, middleHigh = !highFacesUp == front;
    const bool bottomKept = !lowFacesUp == front, topKept = highFacesUp == front;
    if (!middleLow || !middleHigh || bottomKept || topKept) return false;
    if (!build(*note, parts, low, high, fuzzy, result, history)) return false;
    // A valid prism cut back strictly inside its length, square to its
    // sweep, is valid: its faces are the prism's own on the same surfaces,
    // bounded by the same laterals shortened and by the start face's loops
    // moved exactly onto the cut planes. The check of the result would only
    // agree (the compare mode checks it whole).
    if (knownValid(note->solid)) noteValid(result);
    ++prismSplitCounts().taken;
    return true;
}

namespace {

// The entities of a shape in the kernel's order (faces, then edges, then
// vertices, as mapped from the shape): where each lies (a face's centre of
// area, an edge's middle, a vertex's point), its tolerance and, for faces,
// the side it faces.
struct Entry {
    gp_Pnt at;
    double tolerance = 0.0;
    int orientation = 0;
};

struct Figures {
    std::vector<Entry> faces, edges, vertices;
    double volume = 0.0, area = 0.0;
};

Figures figuresOf(const TopoDS_Shape& s) {
    Figures f;
    TopTools_IndexedMapOfShape m;
    TopExp::MapShapes(s, TopAbs_FACE, m);
    for (int i = 1; i <= m.Extent(); ++i) {
        GProp_GProps g;
        BRepGProp::SurfaceProperties(m(i), g);
        f.faces.push_back({g.CentreOfMass(), BRep_Tool::Tolerance(TopoDS::Face(m(i))), (int)m(i).Orientation()});
    }
    m.Clear();
    TopExp::MapShapes(s, TopAbs_EDGE, m);
    for (int i = 1; i <= m.Extent(); ++i) {
        BRepAdaptor_Curve c(TopoDS::Edge(m(i)));
        f.edges.push_back({c.Value(0.5 * (c.FirstParameter() + c.LastParameter())),
                           BRep_Tool::Tolerance(TopoDS::Edge(m(i))), (int)m(i).Orientation()});
    }
    m.Clear();
    TopExp::MapShapes(s, TopAbs_VERTEX, m);
    for (int i = 1; i <= m.Extent(); ++i)
        f.vertices.push_back({BRep_Tool::Pnt(TopoDS::Vertex(m(i))), BRep_Tool::Tolerance(TopoDS::Vertex(m(i))), 0});
    GProp_GProps v, a;
    BRepGProp::VolumeProperties(s, v);
    BRepGProp::SurfaceProperties(s, a);
    f.volume = v.Mass();
    f.area = a.Mass();
    return f;
}

bool sameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].at.Distance(b[i].at) > 1e-9 || a[i].tolerance != b[i].tolerance || a[i].orientation != b[i].orientation)
            return false;
    return true;
}

bool near(double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b))); }

// The sizes of a shape's images in a result (areas of faces, lengths of
// edges), sorted.
std::vector<double> imageSizes(const Handle(BRepTools_History)& h, const TopoDS_Shape& s,
                               const TopTools_IndexedMapOfShape& in) {
    std::vector<double> out;
    if (h.IsNull() || h->IsRemoved(s)) return out;
    TopTools_ListOfShape images = h->Modified(s);
    if (images.IsEmpty()) images.Append(s);
    for (const TopoDS_Shape& im : images) {
        if (!in.Contains(im)) continue;
        GProp_GProps g;
        if (im.ShapeType() == TopAbs_FACE) BRepGProp::SurfaceProperties(im, g);
        else BRepGProp::LinearProperties(im, g);
        out.push_back(g.Mass());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void comparePrismSplit(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& sheets,
                       const TopoDS_Shape& direct, const Handle(BRepTools_History)& directHistory,
                       const TopoDS_Shape& split, const Handle(BRepTools_History)& splitHistory) {
    if (split.IsNull()) {
        // the splitter failed or kept nothing where the direct piece stands
        ++prismSplitCounts().mismatches;
        std::fprintf(stderr, "gmk: the direct split of a prism differs from the splitter's (the splitter gave none)\n");
        return;
    }
    const Figures a = figuresOf(direct), b = figuresOf(split);
    bool same = sameEntries(a.faces, b.faces) && sameEntries(a.edges, b.edges) &&
                sameEntries(a.vertices, b.vertices) && near(a.volume, b.volume) && near(a.area, b.area);
    TopTools_IndexedMapOfShape inA, inB;
    TopExp::MapShapes(direct, inA);
    TopExp::MapShapes(split, inB);
    auto sameImages = [&](const TopoDS_Shape& s) {
        const std::vector<double> x = imageSizes(directHistory, s, inA), y = imageSizes(splitHistory, s, inB);
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (!near(x[i], y[i])) return false;
        return true;
    };
    for (TopAbs_ShapeEnum kind : {TopAbs_FACE, TopAbs_EDGE}) {
        TopTools_IndexedMapOfShape m;
        TopExp::MapShapes(target, kind, m);
        for (int i = 1; same && i <= m.Extent(); ++i) same = sameImages(m(i));
    }
    for (const TopoDS_Shape& sheet : sheets)
        for (TopExp_Explorer f(sheet, TopAbs_FACE); same && f.More(); f.Next()) same = sameImages(f.Current());
    // the piece taken as valid passes the whole check
    if (same) same = BRepCheck_Analyzer(direct).IsValid() == Standard_True;
    if (same) return;
    ++prismSplitCounts().mismatches;
    std::fprintf(stderr,
                 "gmk: the direct split of a prism differs from the splitter's (faces %zu/%zu, edges %zu/%zu, "
                 "vertices %zu/%zu, volume %.17g/%.17g; faces in order %s, edges %s, vertices %s)\n",
                 a.faces.size(), b.faces.size(), a.edges.size(), b.edges.size(), a.vertices.size(), b.vertices.size(),
                 a.volume, b.volume, sameEntries(a.faces, b.faces) ? "same" : "differ",
                 sameEntries(a.edges, b.edges) ? "same" : "differ", sameEntries(a.vertices, b.vertices) ? "same" : "differ");
}

}  // namespace gmk::ops

int gmk::hooks::prism_split(int mode, int* previous, long* taken, long* mismatches) {
    int& setting = gmk::ops::prismSplitMode();
    if (previous) *previous = setting;
    if (mode >= 0 && mode <= 2) setting = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (taken) *taken = gmk::ops::prismSplitCounts().taken;
    if (mismatches) *mismatches = gmk::ops::prismSplitCounts().mismatches;
    return GM_ERR_OK;
}
