// The local route of a boolean of a small solid tool with a large solid.
//
// OCCT's boolean takes the whole target through its data structure, its
// solid classification and its result rebuild, so a pocket costs in
// proportion to the body it is cut into. Here only the target's faces whose
// boxes meet the tool's (slightly enlarged) box take part: the General Fuse
// of those faces (an open patch) with the tool splits both, each piece is
// kept or dropped by its side of the other operand, and the kept pieces
// replace the patch among the target's other faces, which stay as they are.
//
// Why the rest of the body is untouched: a face whose box misses the tool's
// box cannot meet the tool, and an edge between a patch face and another
// face lies in both faces' boxes, so it does not meet the tool either and
// the General Fuse leaves it as it is (non-destructive mode never changes
// an argument). The pieces therefore join the other faces along the same
// edges and vertices.
//
// The result is taken only when it is provably the boolean's: one closed,
// valid solid (the kernel's validity check: the changed faces, the shell and
// the solid); the pieces that lie inside both operands bound a closed
// region; and the volume changes by what that region gives (computed from
// the face integrals of the patch before and after, which the untouched
// faces do not change). Anything else, and any case the route is not built
// for (several pieces, voids, faces that only touch, a tool that misses),
// leaves the boolean to the whole body.

#include "ops_boolean_local.h"

#include <BOPAlgo_Builder.hxx>
#include <BOPTools_AlgoTools3D.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepBndLib.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_Conic.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Plane.hxx>
#include <ElCLib.hxx>
#include <BRepTools.hxx>
#include <BRepGProp_Domain.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepGProp_Vinert.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ElSLib.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <IntTools_Context.hxx>
#include <NCollection_IndexedDataMap.hxx>
#include <NCollection_Map.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopTools_ListIteratorOfListOfShape.hxx>
#include <TopTools_ShapeMapHasher.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <numeric>
#include <vector>

#include "gmkernel/gm_ops.h"
#include "gmkernel/ops_testkit.h"
#include "gmkernel/route_testkit.h"
#include "compare_switch.h"
#include "edge_figures.h"
#include "face_memo.h"
#include "geom_util.h"
#include "kcore.h"
#include "numbers.h"
#include "ops_common.h"
#include "plane_curves.h"
#include "point_class.h"
#include "pseq.h"
#include "valid_patch.h"
#include "wire_boxes.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

// Bodies with fewer faces than a block take the whole route. From a block
// up the route pays: the ten pockets of a small block regenerate about 7%
// faster than with the whole-body boolean for the first four.
constexpr int kMinTargetFaces = 6;
// The patch may hold at most this share of the target's faces.
constexpr int kPatchShareDivisor = 4;
// The tool's box is enlarged by this share of its diagonal (and at least
// kBoxGapMin) before the target's faces are tested against it.
constexpr double kBoxGapShare = 1e-3;
constexpr double kBoxGapMin = 1e-6;
// The volume change must agree with the shared region's to this share of
// the tool's volume, plus this share of the patch's face integrals (which
// may be far larger than the tool).
constexpr double kVolumeShare = 1e-6;
constexpr double kIntegralShare = 1e-9;
// A placement whose scale differs from one by more than this changes a
// plane's parameters: its faces' integrals go to the quadrature.
constexpr double kRigidScale = 1e-12;
// A tool piece is read as entering or leaving the target at a section edge
// when its direction there makes at least this cosine with the normals.
constexpr double kSectionAngle = 0.1;
// Normals of coincident faces are taken as agreeing or opposing beyond this.
constexpr double kNormalAgreement = 0.5;
// A plane face in the patch with at least this many loops goes into the
// General Fuse without the loops far from the tool.
constexpr int kMinLoopsToReduce = 3;
// The route is on unless the environment says otherwise.
constexpr bool kLocalByDefault = true;

int& modeSetting() {
    static int mode = [] {
        const char* text = std::getenv("TARNBROOK_LOCAL_BOOLEAN");
        if (!text || !*text) return kLocalByDefault ? 1 : 0;
        return std::atoi(text) != 0 ? 1 : 0;
    }();
    return mode;
}

struct Counts {
    int taken = 0;
    int fellBack = 0;
};
Counts& counts() {
    static Counts c;
    return c;
}

// What the route walks of the target and of the loops it puts back:
// TARNBROOK_LOCAL_ROUTE_WALKS (or GM_TEST_local_route_walks) 1 (the
// default) the faces of the solid the route made last remembered with it
// (see MadeSolid), a far loop put in the one piece whose box meets its
// box without a point classified (see pieceHolding) and the loops of a face
// the route made read from its record (see FaceLoops), 0 every face of the
// target walked, every far loop's point classified and every loop looked up,
// 2 both with every answer compared (a difference counted and said on
// stderr).
constexpr int kWalksWhole = 0;
constexpr int kWalksRemembered = 1;
constexpr int kWalksCompared = 2;

int& walksSetting() {
    static int mode = compareSwitch("TARNBROOK_LOCAL_ROUTE_WALKS");
    return mode;
}

struct WalksCounts {
    int compared = 0, differed = 0;
};
WalksCounts& walksCounts() {
    static WalksCounts c;
    return c;
}

void noteWalksCompared(bool same, const char* what) {
    ++walksCounts().compared;
    if (same) return;
    ++walksCounts().differed;
    // (only in the comparing mode, which test runs set: each difference said)
    std::fprintf(stderr, "local route walks: the remembered %s differs from the one walked again\n", what);
}

// What a piece of the General Fuse is, against the other operand.
enum class Side { Out, In, Unknown };

// The outward normal of a face at a point on it (through the face's
// orientation); false when the surface gives none there.
bool normalAt(const TopoDS_Face& face, const gp_Pnt& p, const Handle(IntTools_Context)& ctx, gp_Dir& n) {
    // a plane's normal is the same everywhere: the cross product of its
    // parameter directions, placed as the face is
    TopLoc_Location loc;
    if (const auto* plane = dynamic_cast<const Geom_Plane*>(BRep_Tool::Surface(face, loc).get())) {
        gp_Dir x = plane->Position().XDirection(), y = plane->Position().YDirection();
        if (!loc.IsIdentity()) {
            x.Transform(loc.Transformation());
            y.Transform(loc.Transformation());
        }
        n = x.Crossed(y);
        if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
        return true;
    }
    GeomAPI_ProjectPointOnSurf& proj = ctx->ProjPS(face);
    proj.Perform(p);
    if (!proj.IsDone() || proj.NbPoints() == 0) return false;
    double u = 0, v = 0;
    proj.LowerDistanceParameters(u, v);
    if (!BOPTools_AlgoTools3D::GetNormalToSurface(BRep_Tool::Surface(face), u, v, n)) return false;
    if (face.Orientation() == TopAbs_REVERSED) n.Reverse();
    return true;
}

// The piece oriented as the face it came from (same outward side). A piece
// on the face's own surface takes its orientation; another (a piece two
// coincident faces share) is compared by normals at a point inside it.
bool orientLike(const TopoDS_Face& piece, const TopoDS_Face& from, const Handle(IntTools_Context)& ctx,
                TopoDS_Face& oriented) {
    TopLoc_Location lp, lf;
    const Handle(Geom_Surface)& sp = BRep_Tool::Surface(piece, lp);
    const Handle(Geom_Surface)& sf = BRep_Tool::Surface(from, lf);
    if (sp == sf && lp.IsEqual(lf)) {
        oriented = TopoDS::Face(piece.Oriented(from.Orientation()));
        return true;
    }
    gp_Pnt p;
    gp_Pnt2d uv;
    if (BOPTools_AlgoTools3D::PointInFace(piece, p, uv, ctx) != 0) return false;
    gp_Dir np, nf;
    const TopoDS_Face forward = TopoDS::Face(piece.Oriented(TopAbs_FORWARD));
    if (!normalAt(forward, p, ctx, np) || !normalAt(from, p, ctx, nf)) return false;
    const double d = np.Dot(nf);
    if (std::abs(d) < kNormalAgreement) return false;
    oriented = TopoDS::Face(piece.Oriented(d > 0 ? TopAbs_FORWARD : TopAbs_REVERSED));
    return true;
}

// The side of a piece against a solid, from a point inside the piece.
Side sideOf(const TopoDS_Face& piece, const TopoDS_Shape& solid, const Handle(IntTools_Context)& ctx) {
    gp_Pnt p;
    gp_Pnt2d uv;
    if (BOPTools_AlgoTools3D::PointInFace(piece, p, uv, ctx) != 0) return Side::Unknown;
    const TopAbs_State s = classifyPoint(solid, p, Precision::Confusion());
    return s == TopAbs_IN ? Side::In : s == TopAbs_OUT ? Side::Out : Side::Unknown;
}

// The face integral of the volume over an oriented face about a point (the
// signed volume of the cone from the point to the face), by quadrature.
double quadratureIntegral(const TopoDS_Face& f, const gp_Pnt& about) {
    BRepGProp_Face face(f);
    if (face.NaturalRestriction()) return BRepGProp_Vinert(face, about).Mass();
    BRepGProp_Domain domain(f);
    return BRepGProp_Vinert(face, domain, about).Mass();
}

// The same integral in closed form for a plane face bounded by straight
// edges: the plane's height above the point (along the plane's own normal,
// the cross product of its parameter directions) times the face's signed
// area in the plane's parameters, over three. The area is the boundary
// integral of (u - u0) dv along the edges as the face uses them (each
// straight edge from its start to its end, projected into the plane), with
// u0 the least u of the boundary, as the quadrature takes it; a loop that
// closes adds nothing through u0, one that closes only to tolerance adds
// what the quadrature adds. A face turned over runs its loops the other way
// round, so the same formula gives its integral negated. False when the
// face is no such face.
bool planeIntegral(const TopoDS_Face& f, const gp_Pnt& about, double& integral) {
    TopLoc_Location loc;
    const Handle(Geom_Surface)& surface = BRep_Tool::Surface(f, loc);
    const Geom_Plane* plane = dynamic_cast<const Geom_Plane*>(surface.get());
    if (!plane || BRep_Tool::NaturalRestriction(f)) return false;
    gp_Ax3 axes = plane->Position();
    if (!loc.IsIdentity()) {
        const gp_Trsf& t = loc.Transformation();
        if (std::abs(std::abs(t.ScaleFactor()) - 1) > kRigidScale) return false;  // parameters scaled
        axes.Transform(t);
    }
    const gp_XYZ origin = axes.Location().XYZ(), xDir = axes.XDirection().XYZ(), yDir = axes.YDirection().XYZ();
    struct Segment {
        double u0, v0, u1, v1;
    };
    thread_local std::vector<Segment> segments;
    segments.clear();
    double uLeast = Precision::Infinite();
    for (TopExp_Explorer x(f, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
        const TopAbs_Orientation o = edge.Orientation();
        if ((o != TopAbs_FORWARD && o != TopAbs_REVERSED) || BRep_Tool::Degenerated(edge)) return false;
        TopLoc_Location edgeLoc;
        double first = 0, last = 0;
        const Handle(Geom_Curve)& curve = BRep_Tool::Curve(edge, edgeLoc, first, last);
        if (!geo::lineOf(curve)) return false;
        gp_Pnt a = curve->Value(first), b = curve->Value(last);
        if (!edgeLoc.IsIdentity()) {
            a.Transform(edgeLoc.Transformation());
            b.Transform(edgeLoc.Transformation());
        }
        if (o == TopAbs_REVERSED) std::swap(a, b);
        const gp_XYZ da = a.XYZ() - origin, db = b.XYZ() - origin;
        const Segment s{da.Dot(xDir), da.Dot(yDir), db.Dot(xDir), db.Dot(yDir)};
        uLeast = std::min(uLeast, std::min(s.u0, s.u1));
        segments.push_back(s);
    }
    if (segments.empty()) return false;
    double area = 0;
    for (const Segment& s : segments) area += ((s.u0 + s.u1) / 2 - uLeast) * (s.v1 - s.v0);
    const double height = (origin - about.XYZ()).Dot(xDir.Crossed(yDir));
    integral = height * area / 3;
    return true;
}

double faceIntegral(const TopoDS_Face& f, const gp_Pnt& about) {
    double v = 0;
    return planeIntegral(f, about, v) ? v : quadratureIntegral(f, about);
}

// The face integral of the volume over a set of oriented faces about a
// point: for a closed set, the volume it bounds.
double volumeOf(const std::vector<TopoDS_Face>& faces, const gp_Pnt& about) {
    double v = 0;
    for (const auto& f : faces) v += faceIntegral(f, about);
    return v;
}

// The box BRepBndLib::Add (from the geometry, never a mesh) gives a plane
// face bounded by straight edges, made the way it makes it for such a face
// (from the edges alone: each line between its ends, widened by the edge's
// tolerance, then by the face's) without an adaptor for the face and each
// edge. False, and the box untouched, when the face is no such face.
// The same box made from the edges of one shape (a face or one of its
// wires), without the face's tolerance: any says whether it has an edge.
// False when an edge is no straight edge of finite range.
bool lineEdgesBox(const TopoDS_Shape& shape, Bnd_Box& b, bool& any) {
    for (TopExp_Explorer x(shape, TopAbs_EDGE); x.More(); x.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
        TopLoc_Location edgeLoc;
        double first = 0, last = 0;
        const Handle(Geom_Curve)& curve = BRep_Tool::Curve(edge, edgeLoc, first, last);
        if (curve.IsNull() || Precision::IsInfinite(first) || Precision::IsInfinite(last)) return false;
        const Geom_Line* line = geo::lineOf(curve);
        if (!line) return false;
        gp_Lin lin = line->Lin();
        if (!edgeLoc.IsIdentity()) lin.Transform(edgeLoc.Transformation());
        b.Add(ElCLib::Value(first, lin));
        b.Add(ElCLib::Value(last, lin));
        b.Enlarge(BRep_Tool::Tolerance(edge));
        any = true;
    }
    return true;
}

// A wire's box for planeFaceBox, remembered between calls (see FaceMemo): a
// face the boolean changed keeps most of its loops. The box is widened by
// each edge's tolerance, which can be raised in place: it is made again when
// an edge's tolerance changed (see edge_figures.h).
struct WireLineBox {
    bool lines = false;  // every edge a straight edge of finite range
    bool any = false;
    Bnd_Box box;
    std::vector<EdgeFigures> figures;  // the edges' as the box was made
};
WireLineBox wireLineBox(const TopoDS_Shape& wire) {
    WireLineBox made;
    made.lines = lineEdgesBox(wire, made.box, made.any) && readEdgeFigures(wire, made.figures);
    return made;
}

// Whether two boxes have equal bounds and gap, by value (-0 and +0 alike).
bool sameBox(const Bnd_Box& a, const Bnd_Box& b) {
    if (a.IsVoid() || b.IsVoid()) return a.IsVoid() == b.IsVoid();
    double p[6], q[6];
    a.Get(p[0], p[1], p[2], p[3], p[4], p[5]);
    b.Get(q[0], q[1], q[2], q[3], q[4], q[5]);
    return std::equal(p, p + 6, q) && a.GetGap() == b.GetGap();
}

// A plane face's parts of its planeFaceBox, remembered with the face
// (turned forward): the union of its wires' boxes without their widening,
// how many wires reach each of its bounds, and the face's edges (held
// through the face, whose lists of wires and edges never change). The
// edges' tolerances are read as they are now at every ask, in one flat pass
// of a load per edge, so a tolerance raised in place widens the box as it
// does when every wire is read; the bounds are those of the edges' lines,
// which are never changed in place. A face the last local boolean made of a
// face of many loops takes its parts from that face's (loopsChangeOf): the
// loops that came added, those that went counted out, a look-up per changed
// loop instead of one per loop, as long as none of those alone reached a
// bound (else every wire is read).
struct FaceLineParts {
    Bnd_Box bare;
    BoxReach reach;
    std::vector<const BRep_TEdge*> edges;
};

FaceMemo<WireLineBox>& wireLineBoxes() {
    thread_local FaceMemo<WireLineBox> memo;
    return memo;
}

FaceMemo<FaceLineParts>& faceLineParts() {
    thread_local FaceMemo<FaceLineParts> memo;
    return memo;
}

// A wire's remembered box, made again when an edge's tolerance changed.
const WireLineBox& lineBoxOf(const TopoDS_Shape& wire) {
    const WireLineBox& wb = wireLineBoxes().of(wire, wireLineBox);
    if (!edgeTolerancesUnchanged(wb.figures)) const_cast<WireLineBox&>(wb) = wireLineBox(wire);
    return wb;
}

// A wire's box without its widening (void for a wire without edges).
Bnd_Box bareBox(const WireLineBox& wb) {
    Bnd_Box bare;
    if (!wb.any) return bare;
    bare = wb.box;
    bare.SetGap(0);
    return bare;
}

// Adds a wire's part to a face's.
void addLineParts(FaceLineParts& parts, const WireLineBox& wb) {
    const Bnd_Box bare = bareBox(wb);
    parts.bare.Add(bare);
    reachAdd(parts.reach, bare);
    for (const EdgeFigures& f : wb.figures) parts.edges.push_back(f.edge.get());
}

// The parts of a face counted from the face it came from; false when they
// must be read over every wire.
bool countedLineParts(const TopoDS_Face& forward, FaceLineParts& out, int& wiresRead) {
    LoopsChange change;
    if (!loopsChangeOf(forward, change)) return false;
    TopoDS_Face from = change.from;
    from.Orientation(TopAbs_FORWARD);
    if (!from.Location().IsEqual(forward.Location())) return false;
    const FaceLineParts* was = faceLineParts().find(from);
    if (!was) return false;
    FaceLineParts parts = *was;
    // (the loops that came first: a loop both went and came, as the outer
    // loop the General Fuse took and gave back, is then counted out of the
    // bounds it reaches without their count falling to none)
    std::vector<const BRep_TEdge*> cameEdges, goneEdges;
    for (const TopoDS_Shape& w : *change.came) {
        ++wiresRead;
        if (w.ShapeType() != TopAbs_WIRE) return false;
        const WireLineBox& wb = lineBoxOf(w);
        if (!wb.lines) return false;
        const Bnd_Box bare = bareBox(wb);
        parts.bare.Add(bare);
        reachAdd(parts.reach, bare);
        for (const EdgeFigures& f : wb.figures) cameEdges.push_back(f.edge.get());
    }
    for (const TopoDS_Shape& w : *change.gone) {
        ++wiresRead;
        if (w.ShapeType() != TopAbs_WIRE) return false;
        const WireLineBox& wb = lineBoxOf(w);
        if (!wb.lines || !reachRemove(parts.reach, bareBox(wb))) return false;
        for (const EdgeFigures& f : wb.figures) goneEdges.push_back(f.edge.get());
    }
    std::sort(goneEdges.begin(), goneEdges.end());
    const size_t before = parts.edges.size();
    parts.edges.erase(std::remove_if(parts.edges.begin(), parts.edges.end(),
                                     [&goneEdges](const BRep_TEdge* e) {
                                         return std::binary_search(goneEdges.begin(), goneEdges.end(), e);
                                     }),
                      parts.edges.end());
    // (each edge of the loops that went was an edge of the face once)
    if (before - parts.edges.size() != goneEdges.size()) return false;
    parts.edges.insert(parts.edges.end(), cameEdges.begin(), cameEdges.end());
    if (!parts.reach.usable) return false;
    out = std::move(parts);
    return true;
}

// The widening of a face's box by its edges' tolerances as they are now
// (BRep_Tool::Tolerance's, each at least Precision::Confusion()).
double edgesGap(const std::vector<const BRep_TEdge*>& edges) {
    const double least = Precision::Confusion();
    double gap = 0;
    for (const BRep_TEdge* e : edges) {
        const double t = e->Tolerance();
        gap = std::max(gap, t > least ? t : least);
    }
    return gap;
}

bool planeFaceBox(const TopoDS_Face& face, Bnd_Box& box) {
    TopLoc_Location loc;
    if (!dynamic_cast<const Geom_Plane*>(BRep_Tool::Surface(face, loc).get())) return false;
    Bnd_Box b;
    bool any = false;
    // A face of many loops, each of them wires: their boxes together (the
    // union of boxes is the box of the union: the least and largest bounds
    // and the largest gap, whatever the order)
    const bool many = localReadsMode() != 0 && face.TShape()->NbChildren() >= kMinLoopsToReduce;
    TopoDS_Face forward = face;
    forward.Orientation(TopAbs_FORWARD);
    FaceLineParts counted;
    int wiresRead = 0;
    if (many && countedLineParts(forward, counted, wiresRead)) {
        // (its wires are the old face's, which were wires alone, less those
        // that went, and those that came)
        wireLineBoxes().settle(wiresRead);
        if (!counted.bare.IsVoid()) {
            b = counted.bare;
            b.Enlarge(edgesGap(counted.edges));
            any = true;
        }
        faceLineParts().of(forward, [&counted](const TopoDS_Shape&) { return std::move(counted); });
        faceLineParts().settle(1);
        ++planeFaceBoxesCounted().route;
        if (localReadsMode() == 2) {
            Bnd_Box whole;
            bool wholeAny = false;
            const bool lines = lineEdgesBox(face, whole, wholeAny);
            noteLocalReadsCompared(lines && wholeAny == any && sameBox(whole, b), "face box counted from its changes");
        }
    } else {
        int nWires = 0;
        bool wiresOnly = true;
        for (TopoDS_Iterator w(face); w.More() && wiresOnly; w.Next(), ++nWires)
            wiresOnly = w.Value().ShapeType() == TopAbs_WIRE;
        if (many && wiresOnly && nWires >= kMinLoopsToReduce) {
            FaceLineParts parts;
            for (TopoDS_Iterator w(face); w.More(); w.Next()) {
                const WireLineBox& wb = lineBoxOf(w.Value());
                if (!wb.lines) {
                    wireLineBoxes().settle(nWires);
                    return false;
                }
                if (wb.any) b.Add(wb.box);
                any = any || wb.any;
                addLineParts(parts, wb);
            }
            wireLineBoxes().settle(nWires);
            faceLineParts().of(forward, [&parts](const TopoDS_Shape&) { return std::move(parts); });
            faceLineParts().settle(1);
            if (localReadsMode() == 2) {
                Bnd_Box whole;
                bool wholeAny = false;
                const bool lines = lineEdgesBox(face, whole, wholeAny);
                noteLocalReadsCompared(lines && wholeAny == any && sameBox(whole, b), "face box");
            }
        } else if (!lineEdgesBox(face, b, any)) {
            return false;
        }
    }
    if (!any) return false;
    b.Enlarge(BRep_Tool::Tolerance(face));
    box = b;
    return true;
}

// The box of a face as BRepBndLib::Add gives it.
Bnd_Box faceBox(const TopoDS_Face& face) {
    Bnd_Box box;
    if (!planeFaceBox(face, box)) BRepBndLib::Add(face, box, Standard_False);
    return box;
}

// Whether the box faceBox gives a face surely holds it. A plane face's box
// is its edges'; OCCT bounds the elementary surfaces in closed form and
// B-spline and Bezier surfaces by the poles of the face's part, which hold
// it. Other surfaces (swept, revolved, offset) it bounds from sample points,
// which can fall short of the face between them (a swept spline's crest by
// some thousandths of its length): such a face is taken as near any tool,
// and a tool with one is not taken at all.
bool boxHoldsFace(const TopoDS_Face& face) {
    TopLoc_Location where;
    Handle(Geom_Surface) s = BRep_Tool::Surface(face, where);
    while (!s.IsNull() && s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
    if (s.IsNull()) return false;
    return s->IsKind(STANDARD_TYPE(Geom_ElementarySurface)) || s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
           s->IsKind(STANDARD_TYPE(Geom_BezierSurface));
}

// A tool's faces and their boxes; false when a face's box may fall short
// of it (the tool is then not taken).
bool toolFacesBoxed(const TopoDS_Shape& tool, std::vector<TopoDS_Face>& faces, std::vector<Bnd_Box>& boxes) {
    for (TopExp_Explorer e(tool, TopAbs_FACE); e.More(); e.Next()) {
        faces.push_back(TopoDS::Face(e.Current()));
        boxes.push_back(faceBox(faces.back()));
    }
    return std::all_of(faces.begin(), faces.end(), [](const TopoDS_Face& f) { return boxHoldsFace(f); });
}

// The box of a solid as BRepBndLib::Add gives it (which adds face after
// face into one box) from its faces' boxes: every bound of theirs, the
// largest gap.
Bnd_Box unionOf(const std::vector<Bnd_Box>& boxes) {
    Bnd_Box box;
    for (const Bnd_Box& b : boxes) box.Add(b);
    return box;
}

// Whether the faces bound a closed region: every edge (other than a
// degenerate one) used exactly twice, once each way.
bool closedSet(const std::vector<TopoDS_Face>& faces) {
    TopTools_IndexedMapOfShape edges;
    std::vector<int> fwd, rev;
    for (const auto& f : faces)
        for (TopExp_Explorer e(f, TopAbs_EDGE); e.More(); e.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
            if (BRep_Tool::Degenerated(edge)) continue;
            int i = edges.FindIndex(edge);
            if (!i) {
                i = edges.Add(edge);
                fwd.push_back(0);
                rev.push_back(0);
            }
            const TopAbs_Orientation o = edge.Orientation();
            if (o == TopAbs_FORWARD) ++fwd[i - 1];
            else if (o == TopAbs_REVERSED) ++rev[i - 1];
            else return false;
        }
    for (size_t i = 0; i < fwd.size(); ++i)
        if (fwd[i] != 1 || rev[i] != 1) return false;
    return !fwd.empty();
}

// Where a shape falls in the sieve of a set asked about (KeysAsked): a
// hash of its TShape, the only part of a shape that can make it the same
// as another.
constexpr size_t kSieveWords = 256;  // 16,384 bits: a loop of four keys passes a set of 150 shapes 4% of the time
inline std::uint16_t sieveSlot(const TopoDS_Shape& s) {
    std::uintptr_t h = reinterpret_cast<std::uintptr_t>(s.TShape().get());
    h ^= h >> 17;
    return (std::uint16_t)((h >> 4) % (kSieveWords * 64));
}

// A loop's keys: its vertices, and its edges that have none (each once).
// Another shape shares an edge or a vertex with the loop exactly when it
// holds one of its keys: an edge with vertices shares them. A loop's edges
// and their vertices never change, so its keys are remembered with it, and
// with them the sieve slots of a loop of few keys, so that a sieve passes
// over the loop without reading its keys.
class LoopKeys {
public:
    LoopKeys() = default;
    explicit LoopKeys(std::shared_ptr<const std::vector<TopoDS_Shape>> keys) : keys_(std::move(keys)) {
        if (keys_ && keys_->size() <= kSlotsKept) {
            for (const TopoDS_Shape& k : *keys_) slots_[nSlots_++] = sieveSlot(k);
        } else {
            nSlots_ = kManyKeys;
        }
    }
    const std::vector<TopoDS_Shape>& operator*() const { return *keys_; }
    explicit operator bool() const { return keys_ != nullptr; }
    // The keys' slots, when the loop has few keys (else null: read them).
    const std::uint16_t* slots(size_t& n) const {
        n = nSlots_;
        return nSlots_ == kManyKeys ? nullptr : slots_.data();
    }

private:
    static constexpr size_t kSlotsKept = 6;
    static constexpr std::uint8_t kManyKeys = 0xff;
    std::shared_ptr<const std::vector<TopoDS_Shape>> keys_;
    std::array<std::uint16_t, kSlotsKept> slots_{};
    std::uint8_t nSlots_ = 0;
};
using KeySet = NCollection_Map<TopoDS_Shape, TopTools_ShapeMapHasher>;

// Adds the keys of an edge to a map of shapes: its vertices, or the edge
// itself when it has none.
template <class Map>
void addKeysOf(const TopoDS_Shape& edge, Map& keys) {
    TopoDS_Iterator v(edge);
    if (!v.More()) keys.Add(edge);
    for (; v.More(); v.Next()) keys.Add(v.Value());
}

LoopKeys keysOfLoop(const TopoDS_Shape& loop) {
    TopTools_IndexedMapOfShape keys;
    for (TopExp_Explorer e(loop, TopAbs_EDGE); e.More(); e.Next()) addKeysOf(e.Current(), keys);
    auto made = std::make_shared<std::vector<TopoDS_Shape>>();
    for (int i = 1; i <= keys.Extent(); ++i) made->push_back(keys(i));
    return LoopKeys(std::move(made));
}

// A set of shapes asked whether a loop holds one of them through its keys:
// besides the set, a bit per hash of each shape's TShape, so that a loop none
// of whose keys' TShapes has its bit set is passed over without looking its
// keys up (a shape is the same as another only with the same TShape). The
// answers are the set's own; with TARNBROOK_LOCAL_ROUTE_WALKS at 0 every key
// is looked up, at 2 both and compared.
class KeysAsked {
public:
    explicit KeysAsked(const KeySet& set) : map_(&set) {
        if (sieved_)
            for (KeySet::Iterator it(set); it.More(); it.Next()) mark(it.Key());
    }
    explicit KeysAsked(const TopTools_IndexedMapOfShape& set) : indexed_(&set) {
        if (sieved_)
            for (int i = 1; i <= set.Extent(); ++i) mark(set(i));
    }

    // Whether the set holds one of a loop's keys (sieved by their
    // remembered slots, when the loop keeps them, before its keys are read).
    bool heldBy(const LoopKeys& loop) const {
        size_t n = 0;
        const std::uint16_t* slots = sieved_ ? loop.slots(n) : nullptr;
        bool anyMarked = slots == nullptr;
        for (size_t i = 0; i < n && !anyMarked; ++i) anyMarked = markedSlot(slots[i]);
        if (!anyMarked) {
            if (walksSetting() == kWalksCompared) {
                bool direct = false;
                for (const TopoDS_Shape& key : *loop) direct = direct || holds(key);
                noteWalksCompared(!direct, "far loop's keys asked by their slots");
            }
            return false;
        }
        const std::vector<TopoDS_Shape>& keys = *loop;
        bool held = false;
        for (const TopoDS_Shape& key : keys)
            if ((!sieved_ || marked(key)) && holds(key)) {
                held = true;
                break;
            }
        if (sieved_ && walksSetting() == kWalksCompared) {
            bool direct = false;
            for (const TopoDS_Shape& key : keys) direct = direct || holds(key);
            noteWalksCompared(direct == held, "far loop's keys asked");
        }
        return held;
    }

private:
    void mark(const TopoDS_Shape& s) {
        const size_t b = sieveSlot(s);
        bits_[b / 64] |= std::uint64_t(1) << (b % 64);
    }
    bool markedSlot(size_t b) const { return (bits_[b / 64] >> (b % 64)) & 1; }
    bool marked(const TopoDS_Shape& s) const { return markedSlot(sieveSlot(s)); }
    bool holds(const TopoDS_Shape& s) const { return map_ ? map_->Contains(s) : indexed_->Contains(s); }

    const KeySet* map_ = nullptr;
    const TopTools_IndexedMapOfShape* indexed_ = nullptr;
    bool sieved_ = walksSetting() != kWalksWhole;
    std::array<std::uint64_t, kSieveWords> bits_{};
};

// What the route reads of each loop of a plane face of many loops, in the
// face's order: the loop as the face gives it, its box (WireBox::added, as
// first read), its parameter range in the face and its keys.
struct FaceLoop {
    TopoDS_Shape wire;
    Bnd_Box box;
    Bnd_Box2d bounds;
    LoopKeys keys;
};

struct Piece {
    TopoDS_Face face;  // oriented as in its operand
    TopoDS_Face fused;  // the General Fuse's piece it stands for (oriented alike)
    int from = -1;     // index of the face it came from in its operand's list
    bool shared = false;
    bool whole = false;  // the General Fuse left the face as it was
    // the loops of its face the General Fuse went without, put back in it,
    // each with its box and keys (see FaceLoop; the entries are the record's
    // of the face's loops or the cut's own, which outlive the pieces)
    std::vector<const FaceLoop*> farLoops;
    int patchAt = -1;  // a target piece's patch face (index in the patch's lists)
};

// The images of a face in the General Fuse (itself when it is not split).
void imagesOf(BRepAlgoAPI_BuilderAlgo& gf, const TopoDS_Shape& f, TopTools_ListOfShape& out) {
    out.Clear();
    const TopTools_ListOfShape& m = gf.Modified(f);
    if (m.IsEmpty()) out.Append(f);
    else out = m;
}

// A piece of a target face whose loops are, but for those the cut made,
// loops of the face it came from: the piece with those loops themselves in
// place of the General Fuse's new wires holding the same edges, each used
// the same way (the same faces, the same answers to every check). The
// result then shares its untouched loops with the target, and the versions
// of a body that rollback marks hold share them too instead of each holding
// a copy of every loop of a large face. The piece itself when it keeps no
// loop of the face or is the face.
// (fused: the face as the General Fuse took it, without its far loops:
// only its loops can hold the edges of a piece the General Fuse made, so
// those are the loops looked at; the face itself when the whole face is
// read)
TopoDS_Face withOldLoops(const TopoDS_Face& piece, const TopoDS_Face& from, const TopoDS_Face& fused,
                         const std::vector<const FaceLoop*>& farLoops = {}) {
    if (piece.IsSame(from)) return piece;
    // the face's loops by their edges, as the face uses them
    NCollection_DataMap<TopoDS_Shape, TopoDS_Shape, TopTools_ShapeMapHasher> loopOfEdge;
    for (TopoDS_Iterator w(localReadsMode() == 0 ? from : fused); w.More(); w.Next()) {
        if (w.Value().ShapeType() != TopAbs_WIRE) return piece;
        for (TopoDS_Iterator e(w.Value()); e.More(); e.Next()) loopOfEdge.Bind(e.Value(), w.Value());
    }
    auto sameLoop = [&](const TopoDS_Shape& a, const TopoDS_Shape& b) {
        if (a.Orientation() != b.Orientation()) return false;
        int na = 0, nb = 0;
        for (TopoDS_Iterator e(b); e.More(); e.Next()) ++nb;
        for (TopoDS_Iterator e(a); e.More(); e.Next(), ++na) {
            const TopoDS_Shape* w = loopOfEdge.Seek(e.Value());
            if (!w || !w->IsEqual(b)) return false;
        }
        if (na != nb) return false;
        // each edge of b once in a, the same way round
        TopTools_IndexedMapOfShape used;
        for (TopoDS_Iterator e(a); e.More(); e.Next()) used.Add(e.Value());
        if (used.Extent() != na) return false;
        for (TopoDS_Iterator e(b); e.More(); e.Next()) {
            const int k = used.FindIndex(e.Value());
            if (!k || used(k).Orientation() != e.Value().Orientation()) return false;
        }
        return true;
    };
    std::vector<TopoDS_Shape> loops;
    bool any = false;
    for (TopoDS_Iterator w(piece); w.More(); w.Next()) {
        TopoDS_Iterator first(w.Value());
        const TopoDS_Shape* old = first.More() ? loopOfEdge.Seek(first.Value()) : nullptr;
        if (old && sameLoop(w.Value(), *old)) {
            loops.push_back(*old);
            any = true;
        } else {
            loops.push_back(w.Value());
        }
    }
    if (!any && farLoops.empty()) return piece;
    // The loops go in as the piece uses them, then the far loops: the
    // builder puts each back relative to the new face's place and sense.
    TopoDS_Face face = TopoDS::Face(piece.EmptyCopied());
    BRep_Builder b;
    for (const auto& w : loops) b.Add(face, w);
    // (the far loops' wire objects, written as each goes in, lie apart in
    // memory: those a few places on are asked for ahead)
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < farLoops.size(); ++i) {
        if (i + 2 * kAhead < farLoops.size()) __builtin_prefetch(farLoops[i + 2 * kAhead]);
        if (i + kAhead < farLoops.size() && !farLoops[i + kAhead]->wire.IsNull())
            readAhead(farLoops[i + kAhead]->wire.TShape().get());
        b.Add(face, farLoops[i]->wire);
    }
    return face;
}

// A piece withOldLoops made holding every far loop of `from`: `from`
// without the loops the General Fuse took (`fused`'s) and with the piece's
// own (its first loops, before the far ones), read without walking the far
// loops.
Session::LocalChange::DerivedFace derivedFace(const TopoDS_Face& piece, const TopoDS_Face& from,
                                              const TopoDS_Face& fused, size_t nFar) {
    Session::LocalChange::DerivedFace d;
    d.face = piece;
    d.from = from;
    for (TopoDS_Iterator w(fused); w.More(); w.Next()) d.gone.push_back(w.Value());
    const size_t own = (size_t)piece.TShape()->NbChildren() - nFar;
    TopoDS_Iterator w(piece);
    for (size_t i = 0; i < own && w.More(); ++i, w.Next()) d.came.push_back(w.Value());
    return d;
}

// withOldLoops reading every loop of the face, for the comparing mode.
TopoDS_Face withOldLoopsWhole(const TopoDS_Face& piece, const TopoDS_Face& from,
                              const std::vector<const FaceLoop*>& farLoops = {}) {
    return withOldLoops(piece, from, from, farLoops);
}

// Whether two faces hold the same wires (placed and oriented alike) in the
// same order, on the same surface, placed and oriented alike.
bool sameWires(const TopoDS_Face& a, const TopoDS_Face& b) {
    if (a.IsEqual(b)) return true;
    TopLoc_Location la, lb;
    if (BRep_Tool::Surface(a, la) != BRep_Tool::Surface(b, lb) || !la.IsEqual(lb) ||
        a.Orientation() != b.Orientation())
        return false;
    TopoDS_Iterator x(a), y(b);
    for (; x.More() && y.More(); x.Next(), y.Next())
        if (!x.Value().IsEqual(y.Value())) return false;
    return !x.More() && !y.More();
}

// The keys of loops, remembered with them (a face a boolean changed keeps
// most of its loops).
FaceMemo<LoopKeys>& loopKeysMemo() {
    thread_local FaceMemo<LoopKeys> keys;
    return keys;
}

const LoopKeys& keysOf(const TopoDS_Shape& loop) {
    return loopKeysMemo().of(loop, [](const TopoDS_Shape& wire) { return keysOfLoop(wire); });
}

// The loops of a plane face the route read or made, kept with the face: the
// face the route makes of a piece and every far loop of the face it came
// from (a pocket cut into a face of many loops) gets the record of the old
// face's far loops, their runs shared (PSeq), and of its own few loops read
// anew, so that the next cut into it reads a flat list instead of looking
// each loop up in three memos. A face's list of loops never changes once
// built, and the record holds the face, so it stays the face's as long as
// it is kept; what each entry holds is what the memos give for that loop
// (a loop's keys and parameter range never change; its box is carried as
// first read, as the memo of wire boxes keeps it). Only the faces of the
// last few records are asked about: any other face (another body, a
// version a mark brought back) is read loop by loop as before.
struct FaceLoops {
    TopoDS_Face face;
    PSeq<FaceLoop> loops;
};
// How many records are kept (the faces the last cuts made).
constexpr size_t kFaceLoopsKept = 4;

std::vector<std::shared_ptr<const FaceLoops>>& keptFaceLoops() {
    thread_local std::vector<std::shared_ptr<const FaceLoops>> kept;
    return kept;
}

void keepFaceLoops(std::shared_ptr<const FaceLoops> r) {
    std::vector<std::shared_ptr<const FaceLoops>>& kept = keptFaceLoops();
    if (kept.size() >= kFaceLoopsKept) kept.erase(kept.begin());
    kept.push_back(std::move(r));
}

std::shared_ptr<const FaceLoops> faceLoopsOf(const TopoDS_Face& face) {
    for (const std::shared_ptr<const FaceLoops>& r : keptFaceLoops())
        if (r->face.IsEqual(face)) return r;
    return nullptr;
}

// How many cuts read a face's loops from its record, and how many records
// were made from an old face's (for tests).
struct FaceLoopsCounts {
    int read = 0, derived = 0;
    int lent = 0;  // records given to other readers (eachRecordedLoop)
};
FaceLoopsCounts& faceLoopsCounts() {
    static FaceLoopsCounts c;
    return c;
}

// The outer wire of a face whose loops are recorded, found as outerWireOf
// finds it (the last loop whose parameter bounds hold those of the one found
// before it, starting from the first) from the recorded bounds. Every
// record's bounds are those of a range (a face with a loop of no range gets
// no record).
TopoDS_Shape recordedOuterWire(const FaceLoops& r) {
    PSeq<FaceLoop>::const_iterator it = r.loops.begin();
    if (it == r.loops.end()) return TopoDS_Shape();
    TopoDS_Shape outer = it->wire;
    double best[4] = {0, 0, 0, 0};  // u0, u1, v0, v1
    it->bounds.Get(best[0], best[2], best[1], best[3]);
    for (++it; it != r.loops.end(); ++it) {
        double b[4] = {0, 0, 0, 0};
        it->bounds.Get(b[0], b[2], b[1], b[3]);
        if (b[0] <= best[0] && b[1] >= best[1] && b[2] <= best[2] && b[3] >= best[3]) {
            outer = it->wire;
            std::copy(b, b + 4, best);
        }
    }
    return outer;
}

// The loop of a face as the route records it; false for a loop of no
// parameter range.
bool readFaceLoop(const TopoDS_Face& face, const TopoDS_Shape& wire, FaceLoop& loop) {
    if (wire.ShapeType() != TopAbs_WIRE) return false;
    loop.wire = wire;
    loop.bounds = rememberedWireBounds(face, TopoDS::Wire(wire));
    if (loop.bounds.IsVoid()) return false;
    loop.box = Bnd_Box();
    rememberedWireBox(wire, WireBox::added, loop.box);
    loop.keys = keysOf(wire);
    return true;
}

// The record of a face's loops read loop by loop; null when a loop has no
// parameter range.
std::shared_ptr<const FaceLoops> readFaceLoops(const TopoDS_Face& face) {
    auto r = std::make_shared<FaceLoops>();
    r->face = face;
    PSeq<FaceLoop>::Builder loops;
    int n = 0;
    for (TopoDS_Iterator it(face); it.More(); it.Next(), ++n) {
        FaceLoop loop;
        if (!readFaceLoop(face, it.Value(), loop)) return nullptr;
        loops.push(loop);
    }
    settleWireBoxes(WireBox::added, n);
    settleWireBounds(face.Orientation() == TopAbs_REVERSED, n);
    loopKeysMemo().settle(n);
    r->loops = loops.finish();
    return r;
}

// The record of a face the route made of a piece and every far loop of the
// face `from` recorded in `old` (the far loops at places `farAt` there, in
// that order, after the piece's own loops): the piece's own loops read, the
// far loops' entries taken from the old record. Null when the face is placed
// (its far loops would be given back moved) or lies on another surface,
// place or sense than the old face (where the recorded ranges were read),
// or when a loop of its own has no parameter range.
std::shared_ptr<const FaceLoops> derivedFaceLoops(const TopoDS_Face& face, const FaceLoops& old,
                                                  const std::vector<size_t>& farAt) {
    if (!face.Location().IsIdentity() || !old.face.Location().IsIdentity() ||
        face.Orientation() != old.face.Orientation())
        return nullptr;
    TopLoc_Location l1, l2;
    if (BRep_Tool::Surface(face, l1) != BRep_Tool::Surface(old.face, l2) || !l1.IsEqual(l2)) return nullptr;
    const int children = face.TShape()->NbChildren();
    if (children < (int)farAt.size()) return nullptr;
    const size_t own = (size_t)children - farAt.size();
    auto r = std::make_shared<FaceLoops>();
    r->face = face;
    PSeq<FaceLoop>::Builder loops;
    TopoDS_Iterator it(face);
    for (size_t i = 0; i < own && it.More(); ++i, it.Next()) {
        FaceLoop loop;
        if (!readFaceLoop(face, it.Value(), loop)) return nullptr;
        loops.push(loop);
    }
    for (size_t at : farAt) {
        if (at >= old.loops.size()) return nullptr;
        loops.take(old.loops, at);
    }
    r->loops = loops.finish();
    if (r->loops.size() != (size_t)children) return nullptr;
    ++faceLoopsCounts().derived;
    return r;
}

// A plane face of many loops goes into the General Fuse as the face with
// its outer loop and the loops whose boxes meet the tool's only: a loop
// whose box misses the tool's box cannot meet the tool, so the General Fuse
// would leave it as it is and its pieces would be those of the face without
// it. The loops left out (as the face uses them) go back into the piece
// that holds them. False when the face is no such face or keeps every loop.
// (farLoops: each with its box and keys, entries of the face's record or,
// when the loops are read one by one, of `readLoops`, which the caller
// keeps as long as it uses them; read: the record of the face's loops, when
// it has or gets one, and the far loops' places in it)
struct FaceRead {
    std::shared_ptr<const FaceLoops> loops;
    std::vector<size_t> farAt;
};

// The loops of a face sorted by a record of them, in one pass: each loop
// by its box, the outer loop found on the way as recordedOuterWire finds it;
// a loop that turns out to be the outer one after it went among the far
// ones by its box is then put among the near ones at its place. The far
// loops are the record's entries themselves (nothing of a loop's own is
// read or held: the record holds them). (near, farLoops and farAt come
// empty.)
void sortRecordedLoops(const FaceLoops& r, const Bnd_Box& toolBox, std::vector<TopoDS_Shape>& near,
                       std::vector<const FaceLoop*>& farLoops, std::vector<size_t>& farAt) {
    std::vector<size_t> nearAt;
    const TopoDS_Shape* outer = nullptr;
    double best[4] = {0, 0, 0, 0};  // u0, u1, v0, v1
    size_t at = 0;
    for (const FaceLoop& loop : r.loops) {
        double b[4] = {0, 0, 0, 0};
        loop.bounds.Get(b[0], b[2], b[1], b[3]);
        if (!outer || (b[0] <= best[0] && b[1] >= best[1] && b[2] <= best[2] && b[3] >= best[3])) {
            outer = &loop.wire;
            std::copy(b, b + 4, best);
        }
        if (!loop.box.IsOut(toolBox)) {
            near.push_back(loop.wire);
            nearAt.push_back(at);
        } else {
            farLoops.push_back(&loop);
            farAt.push_back(at);
        }
        ++at;
    }
    if (!outer) return;
    std::vector<size_t> moved;  // the far entries that are the outer loop
    for (size_t j = 0; j < farLoops.size(); ++j)
        if (farLoops[j]->wire.IsSame(*outer)) moved.push_back(j);
    if (moved.empty()) return;
    std::vector<TopoDS_Shape> merged;
    merged.reserve(near.size() + moved.size());
    size_t i = 0;
    for (size_t j : moved) {
        for (; i < near.size() && nearAt[i] < farAt[j]; ++i) merged.push_back(std::move(near[i]));
        merged.push_back(farLoops[j]->wire);
    }
    for (; i < near.size(); ++i) merged.push_back(std::move(near[i]));
    near = std::move(merged);
    size_t kept = 0, m = 0;
    for (size_t j = 0; j < farLoops.size(); ++j) {
        if (m < moved.size() && moved[m] == j) {
            ++m;
            continue;
        }
        if (kept != j) {
            farLoops[kept] = farLoops[j];
            farAt[kept] = farAt[j];
        }
        ++kept;
    }
    farLoops.resize(kept);
    farAt.resize(kept);
}

// Whether two sortings of a face's loops agree.
bool sameSorting(const std::vector<TopoDS_Shape>& nearA, const std::vector<const FaceLoop*>& farA,
                 const std::vector<TopoDS_Shape>& nearB, const std::vector<const FaceLoop*>& farB) {
    auto sameShapes = [](const std::vector<TopoDS_Shape>& a, const std::vector<TopoDS_Shape>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i].IsEqual(b[i])) return false;
        return true;
    };
    if (!sameShapes(nearA, nearB) || farA.size() != farB.size()) return false;
    for (size_t i = 0; i < farA.size(); ++i) {
        const FaceLoop& a = *farA[i];
        const FaceLoop& b = *farB[i];
        if (!a.wire.IsEqual(b.wire) || !a.keys || !b.keys || !sameShapes(*a.keys, *b.keys) || !sameBox(a.box, b.box))
            return false;
    }
    return true;
}

bool reducedFace(const TopoDS_Face& face, const Bnd_Box& toolBox, TopoDS_Face& reduced,
                 std::vector<const FaceLoop*>& farLoops, std::deque<FaceLoop>& readLoops, FaceRead& read) {
    farLoops.clear();
    read = FaceRead();
    TopLoc_Location loc;
    if (Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, loc)).IsNull()) return false;
    // (the loops of a face the route made are read from its record, whose
    // loops are all the face's children, each a wire; with every read
    // whole, or every walk made, none is kept)
    const int walks = walksSetting();
    const bool recorded = walks != kWalksWhole && localReadsMode() != 0;
    std::shared_ptr<const FaceLoops> record = recorded ? faceLoopsOf(face) : nullptr;
    int nWires = 0;
    if (record && walks != kWalksCompared) {
        nWires = (int)record->loops.size();
    } else {
        for (TopoDS_Iterator w(face); w.More(); w.Next(), ++nWires)
            if (w.Value().ShapeType() != TopAbs_WIRE) return false;
    }
    if (nWires < kMinLoopsToReduce) return false;
    std::vector<TopoDS_Shape> near;
    if (record && walks != kWalksCompared) {
        ++faceLoopsCounts().read;
        read.loops = record;
        sortRecordedLoops(*record, toolBox, near, farLoops, read.farAt);
    } else {
        const TopoDS_Wire outer = outerWireOf(face);
        if (outer.IsNull()) return false;
        // (a face a boolean changed keeps most of its loops: their boxes are
        // remembered between calls)
        // (and the keys of each far loop, for the history of the pieces it
        // goes back into)
        for (TopoDS_Iterator it(face); it.More(); it.Next()) {
            const TopoDS_Shape& w = it.Value();
            if (w.IsSame(outer)) {
                near.push_back(w);
                continue;
            }
            Bnd_Box box;
            rememberedWireBox(w, WireBox::added, box);
            if (box.IsOut(toolBox)) {
                readLoops.push_back({w, box, Bnd_Box2d(), keysOf(w)});
                farLoops.push_back(&readLoops.back());
            } else {
                near.push_back(w);
            }
        }
        settleWireBoxes(WireBox::added, nWires);
        loopKeysMemo().settle(nWires);
        if (record) {
            // the record's sorting beside the one just read
            ++faceLoopsCounts().read;
            std::vector<TopoDS_Shape> rNear;
            std::vector<const FaceLoop*> rFar;
            read.loops = record;
            sortRecordedLoops(*record, toolBox, rNear, rFar, read.farAt);
            noteWalksCompared(recordedOuterWire(*record).IsEqual(outer) && sameSorting(rNear, rFar, near, farLoops),
                              "face's recorded loops");
        } else if (recorded && !farLoops.empty()) {
            // (the face's first cut: its record, for the face made of it)
            read.loops = readFaceLoops(face);
            if (read.loops) {
                size_t at = 0, j = 0;
                for (const FaceLoop& loop : read.loops->loops) {
                    if (j < farLoops.size() && loop.wire.IsEqual(farLoops[j]->wire)) {
                        read.farAt.push_back(at);
                        ++j;
                    }
                    ++at;
                }
                if (j != farLoops.size()) read = FaceRead();
            }
        }
    }
    if (farLoops.empty()) return false;
    reduced = TopoDS::Face(face.EmptyCopied());
    BRep_Builder b;
    for (const auto& w : near) b.Add(reduced, w);
    return true;
}

// The boxes of pieces for pieceHolding: each piece's box with its gap
// (the tolerances in it) doubled, and a point's rounding more, so that a
// point outside lies beyond every tolerance of the piece, where no
// classification of it could answer other than outside.
std::vector<Bnd_Box> piecesBoxes(const std::vector<TopoDS_Face>& pieces) {
    std::vector<Bnd_Box> boxes;
    for (const TopoDS_Face& piece : pieces) {
        Bnd_Box box = faceBox(piece);
        box.Enlarge(2 * box.GetGap() + Precision::Confusion());
        boxes.push_back(box);
    }
    return boxes;
}

// A point on a loop for pieceHolding (the middle of its first edge), when
// it has one; remembered per loop (see FaceMemo): a loop far from the tool
// is asked for again at the next cut near it.
struct LoopPoint {
    bool found = false;
    gp_Pnt p;
};
FaceMemo<LoopPoint>& loopPoints() {
    thread_local FaceMemo<LoopPoint> memo;
    return memo;
}

// The piece of a face's pieces that holds a loop the face had (a point on
// the loop lies inside exactly one of them); -1 when not exactly one does.
// A piece whose box (widened, see piecesBoxes) misses the point is not
// asked.
int pieceHoldingByPoint(const TopoDS_Shape& loop, const std::vector<TopoDS_Face>& pieces,
                        const std::vector<Bnd_Box>& boxes, const Handle(IntTools_Context)& ctx) {
    auto pointOf = [](const TopoDS_Shape& wire) {
        LoopPoint at;
        TopoDS_Iterator first(wire);
        if (!first.More() || first.Value().ShapeType() != TopAbs_EDGE) return at;
        const TopoDS_Edge& edge = TopoDS::Edge(first.Value());
        if (BRep_Tool::Degenerated(edge)) return at;
        BRepAdaptor_Curve curve(edge);
        at.p = curve.Value((curve.FirstParameter() + curve.LastParameter()) / 2);
        at.found = true;
        return at;
    };
    LoopPoint at;
    if (localReadsMode() == 0) {
        at = pointOf(loop);
    } else {
        at = loopPoints().of(loop, pointOf);
        if (localReadsMode() == 2) {
            const LoopPoint again = pointOf(loop);
            noteLocalReadsCompared(again.found == at.found && (!at.found || again.p.XYZ().IsEqual(at.p.XYZ(), 0.0)),
                                   "point of a far loop");
        }
    }
    if (!at.found) return -1;
    const gp_Pnt& p = at.p;
    int holder = -1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        // (the pieces lie on the face's plane: the point's place on it)
        TopLoc_Location loc;
        const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(pieces[i], loc));
        if (plane.IsNull()) return -1;
        if (boxes[i].IsOut(p)) continue;  // far outside the piece
        double u = 0, v = 0;
        ElSLib::Parameters(plane->Pln().Transformed(loc.Transformation()), p, u, v);
        const TopAbs_State st = ctx->StatePointFace(pieces[i], gp_Pnt2d(u, v));
        if (st == TopAbs_ON || st == TopAbs_UNKNOWN) return -1;
        if (st == TopAbs_IN) {
            if (holder >= 0) return -1;
            holder = (int)i;
        }
    }
    return holder;
}

// The same for a far loop of the face (one the General Fuse went without),
// whose box (loopBox, the wire's box) is known: when only one piece's
// widened box meets it, that piece holds the loop, and no point is
// classified. The pieces split the face the General Fuse took, in which the
// far loop lies (the loops of a face do not nest), along edges the loop
// does not meet (its box misses the tool's, which holds every new edge):
// so the loop lies inside exactly one piece, and that piece's box holds the
// loop and meets its box. A piece whose box misses the loop's box misses
// the point on it too, so the classification of the point, when it
// answers, names the same piece. Otherwise the point is classified.
int pieceHolding(const TopoDS_Shape& loop, const Bnd_Box& loopBox, const std::vector<TopoDS_Face>& pieces,
                 const std::vector<Bnd_Box>& boxes, const Handle(IntTools_Context)& ctx) {
    const int walks = walksSetting();
    if (walks != kWalksWhole) {
        int only = -1, meeting = 0;
        for (size_t i = 0; i < boxes.size() && meeting < 2; ++i)
            if (!boxes[i].IsOut(loopBox)) {
                only = (int)i;
                ++meeting;
            }
        if (meeting == 1) {
            if (walks == kWalksCompared)
                noteWalksCompared(pieceHoldingByPoint(loop, pieces, boxes, ctx) == only, "piece holding a far loop");
            return only;
        }
    }
    return pieceHoldingByPoint(loop, pieces, boxes, ctx);
}

// The sides of an operand's pieces as they are read: each piece's side is
// set once (a second reading that differs is refused), and a piece whose
// side is set is queued to pass it on to the pieces it joins.
struct SideReadings {
    std::vector<Side>& sides;
    std::vector<int> queue;

    bool set(size_t i, Side s) {
        if (sides[i] == s) return true;
        if (sides[i] != Side::Unknown) return false;
        sides[i] = s;
        queue.push_back((int)i);
        return true;
    }
};

// The side a piece of `face` reads across its section edge `edge`, held by
// the other operand's pieces `uses`: In or Out when every one of them
// agrees, Unknown when they don't or the edge gives no direction there.
// False when a normal of the other's pieces is not found, or when no piece
// of the other holds the edge (the two sides would both be read).
bool sideAtSection(const TopoDS_Face& face, const TopoDS_Edge& edge, const std::vector<Piece>& others,
                   const std::vector<int>& uses, const Handle(IntTools_Context)& ctx, Side& side) {
    side = Side::Unknown;
    if (BRep_Tool::Degenerated(edge)) return true;
    BRepAdaptor_Curve curve(edge);
    gp_Pnt p;
    gp_Vec tangent;
    curve.D1((curve.FirstParameter() + curve.LastParameter()) / 2, p, tangent);
    if (edge.Orientation() == TopAbs_REVERSED) tangent.Reverse();
    gp_Dir n;
    if (tangent.Magnitude() < gp::Resolution() || !normalAt(face, p, ctx, n)) return true;
    // the face lies to the left of its edges, seen from its outside
    const gp_Dir into(gp_Vec(n).Crossed(tangent));
    size_t in = 0, out = 0;
    for (int j : uses) {
        gp_Dir nt;
        if (!normalAt(others[(size_t)j].face, p, ctx, nt)) return false;
        const double d = into.Dot(nt);
        if (d < -kSectionAngle) ++in;
        else if (d > kSectionAngle) ++out;
    }
    if (uses.empty()) return false;
    if (in == uses.size()) side = Side::In;
    else if (out == uses.size()) side = Side::Out;
    return true;
}

// The sides of one operand's pieces against the other operand, read where
// they meet the other's pieces: a piece leaving a section edge in direction
// d (across the edge, into the piece) enters the other operand where d
// opposes the outward normal of the other's pieces along that edge (of all
// of them when the edge is also one of the other's own edges: in a convex or
// a concave corner alike, the answer holds when every normal agrees). Pieces
// joined along an edge the other does not hold lie on the same side. Pieces
// no section edge reaches stay Unknown (the caller classifies a point of
// them); false when two readings disagree. Pieces both operands share take
// no part.
bool sidesAtSectionsWhole(const std::vector<Piece>& others, const std::vector<Piece>& pieces,
                          const Handle(IntTools_Context)& ctx, std::vector<Side>& sides) {
    sides.assign(pieces.size(), Side::Unknown);
    NCollection_IndexedDataMap<TopoDS_Shape, std::vector<int>, TopTools_ShapeMapHasher> otherUses, ownUses;
    for (size_t j = 0; j < others.size(); ++j) {
        if (others[j].shared) continue;
        for (TopExp_Explorer e(others[j].face, TopAbs_EDGE); e.More(); e.Next()) {
            const int k = otherUses.FindIndex(e.Current());
            (k ? otherUses(k) : otherUses(otherUses.Add(e.Current(), {}))).push_back((int)j);
        }
    }
    SideReadings readings{sides, {}};
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].shared) continue;
        const TopoDS_Face& face = pieces[i].face;
        for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
            const int k = otherUses.FindIndex(edge);
            if (!k) {
                const int u = ownUses.FindIndex(edge);
                (u ? ownUses(u) : ownUses(ownUses.Add(edge, {}))).push_back((int)i);
                continue;
            }
            Side s;
            if (!sideAtSection(face, edge, others, otherUses(k), ctx, s)) return false;
            if (s != Side::Unknown && !readings.set(i, s)) return false;
        }
    }
    // across the pieces' own edges
    while (!readings.queue.empty()) {
        const size_t i = (size_t)readings.queue.back();
        readings.queue.pop_back();
        for (TopExp_Explorer x(pieces[i].face, TopAbs_EDGE); x.More(); x.Next()) {
            const int u = ownUses.FindIndex(x.Current());
            if (!u) continue;
            for (int other : ownUses(u))
                if (!readings.set((size_t)other, sides[i])) return false;
        }
    }
    return true;
}

// Calls fn(edge) on each edge of a piece's face, those of its far loops
// (the loops the General Fuse went without) left out (farOnly: on those
// only; with sharing given, on those of the far loops holding one of its
// keys only). The others are the edges of the General Fuse's piece, used
// alike (the piece's face holds loops of the same edges each used the same
// way round, and the far loops).
template <class Fn>
void eachEdgeOf(const Piece& p, bool farOnly, Fn&& fn, const KeysAsked* sharing = nullptr) {
    if (farOnly) {
        for (const FaceLoop* loop : p.farLoops) {
            if (sharing && loop->keys && !sharing->heldBy(loop->keys)) continue;
            for (TopExp_Explorer x(loop->wire, TopAbs_EDGE); x.More(); x.Next()) fn(TopoDS::Edge(x.Current()));
        }
        return;
    }
    const TopoDS_Shape& face = p.farLoops.empty() ? p.face : p.fused;
    for (TopExp_Explorer x(face, TopAbs_EDGE); x.More(); x.Next()) fn(TopoDS::Edge(x.Current()));
}

// sidesAtSections without walking far loops edge by edge into maps. A far
// loop's edges lie apart from the tool (their boxes miss its box), but
// they may bound pieces of other patch faces too. Its edges are only looked
// up: an edge no other piece holds joins nothing, one another piece holds
// joins the two as before, and one a piece of the other operand holds is a
// section edge as before. The other operand's far edges count only where a
// piece holds them. That gives the same readings as walking every edge when
// at most one piece of the two lists holds far loops (two such pieces could
// meet along far edges alone); otherwise every edge is walked. An edge
// found in those look-ups is an edge of a piece's other loops, so only the
// far loops sharing a key (a vertex) with those loops are looked at.
bool sidesAtSections(const std::vector<Piece>& others, const std::vector<Piece>& pieces,
                     const Handle(IntTools_Context)& ctx, std::vector<Side>& sides) {
    if (localReadsMode() == 0) return sidesAtSectionsWhole(others, pieces, ctx, sides);
    int holding = 0;
    for (const auto* list : {&others, &pieces})
        for (const Piece& p : *list)
            if (!p.shared && !p.farLoops.empty()) ++holding;
    if (holding > 1) return sidesAtSectionsWhole(others, pieces, ctx, sides);
    sides.assign(pieces.size(), Side::Unknown);
    using Uses = NCollection_IndexedDataMap<TopoDS_Shape, std::vector<int>, TopTools_ShapeMapHasher>;
    Uses otherUses, ownUses;
    auto use = [](Uses& uses, const TopoDS_Shape& edge, int i) {
        const int k = uses.FindIndex(edge);
        (k ? uses(k) : uses(uses.Add(edge, {}))).push_back(i);
    };
    for (size_t j = 0; j < others.size(); ++j)
        if (!others[j].shared) eachEdgeOf(others[j], false, [&](const TopoDS_Edge& e) { use(otherUses, e, (int)j); });
    KeySet nearKeys;  // the keys of the edges of both lists' pieces but for their far loops
    for (const auto* list : {&others, &pieces})
        for (const Piece& p : *list)
            if (!p.shared) eachEdgeOf(p, false, [&](const TopoDS_Edge& e) { addKeysOf(e, nearKeys); });
    const KeysAsked nearAsked(nearKeys);
    // the other operand's far edges that a piece holds
    bool othersFar = false;
    for (const Piece& p : others) othersFar = othersFar || (!p.shared && !p.farLoops.empty());
    if (othersFar) {
        NCollection_Map<TopoDS_Shape, TopTools_ShapeMapHasher> held;
        for (const Piece& p : pieces)
            if (!p.shared) eachEdgeOf(p, false, [&](const TopoDS_Edge& e) { held.Add(e); });
        for (size_t j = 0; j < others.size(); ++j)
            if (!others[j].shared)
                eachEdgeOf(
                    others[j], true,
                    [&](const TopoDS_Edge& e) {
                        if (held.Contains(e)) use(otherUses, e, (int)j);
                    },
                    &nearAsked);
    }
    SideReadings readings{sides, {}};
    // A section edge of a piece: the side it reads there (false when the
    // readings disagree or a normal is not found).
    auto atSection = [&](size_t i, const TopoDS_Edge& edge, int k) {
        Side s;
        if (!sideAtSection(pieces[i].face, edge, others, otherUses(k), ctx, s)) return false;
        return s == Side::Unknown || readings.set(i, s);
    };
    bool agreed = true;
    for (size_t i = 0; i < pieces.size() && agreed; ++i) {
        if (pieces[i].shared) continue;
        eachEdgeOf(pieces[i], false, [&](const TopoDS_Edge& edge) {
            if (!agreed) return;
            const int k = otherUses.FindIndex(edge);
            if (!k) use(ownUses, edge, (int)i);
            else agreed = atSection(i, edge, k);
        });
    }
    // the far edges, after every other edge is known
    for (size_t i = 0; i < pieces.size() && agreed; ++i) {
        if (pieces[i].shared || pieces[i].farLoops.empty()) continue;
        eachEdgeOf(
            pieces[i], true,
            [&](const TopoDS_Edge& edge) {
                if (!agreed) return;
                if (const int k = otherUses.FindIndex(edge)) agreed = atSection(i, edge, k);
                else if (const int u = ownUses.FindIndex(edge)) ownUses(u).push_back((int)i);
            },
            &nearAsked);
    }
    if (!agreed) return false;
    // across the pieces' own edges (a far edge no other piece holds joins
    // the piece to itself only)
    while (!readings.queue.empty()) {
        const size_t i = (size_t)readings.queue.back();
        readings.queue.pop_back();
        bool joined = true;
        eachEdgeOf(pieces[i], false, [&](const TopoDS_Edge& e) {
            const int u = joined ? ownUses.FindIndex(e) : 0;
            if (!u) return;
            for (int other : ownUses(u))
                if (!readings.set((size_t)other, sides[i])) joined = false;
        });
        if (joined && !pieces[i].farLoops.empty())
            eachEdgeOf(
                pieces[i], true,
                [&](const TopoDS_Edge& e) {
                    const int u = joined ? ownUses.FindIndex(e) : 0;
                    if (!u) return;
                    for (int other : ownUses(u))
                        if (!readings.set((size_t)other, sides[i])) joined = false;
                },
                &nearAsked);
        if (!joined) return false;
    }
    return true;
}

// The sides as sidesAtSections reads them, compared with the walk of every
// edge in the comparing mode.
bool sidesAtSectionsCompared(const std::vector<Piece>& others, const std::vector<Piece>& pieces,
                             const Handle(IntTools_Context)& ctx, std::vector<Side>& sides) {
    const bool agreed = sidesAtSections(others, pieces, ctx, sides);
    if (localReadsMode() == 2) {
        std::vector<Side> whole;
        const bool wholeAgreed = sidesAtSectionsWhole(others, pieces, ctx, whole);
        noteLocalReadsCompared(agreed == wholeAgreed && (!agreed || sides == whole), "sides at the sections");
    }
    return agreed;
}

// Whether a tool that meets the patch at most along its own boundary
// changes nothing: a subtraction of a tool standing outside the target, a
// union of one lying inside it. The tool's box shrunk by the fuzzy value
// holds every point of the tool farther than that from the tool's boundary;
// when no patch face's box meets it (and the other faces' boxes miss the
// tool's box altogether), no face of the target passes through it, so the
// whole shrunk box lies on one side of the target's boundary and its centre
// tells which. The tool then meets the target only within the fuzzy value
// of its boundary, which the boolean counts as touching. False when the
// shrunk box is empty, meets a patch face or its side cannot be told.
bool onlyTouches(const TopoDS_Shape& target, const Bnd_Box& toolBox, const std::vector<Bnd_Box>& patchBoxes,
                 int function, double fuzzy) {
    double x0, y0, z0, x1, y1, z1;
    toolBox.Get(x0, y0, z0, x1, y1, z1);  // the bounds with the box's gap
    const double in = std::max(fuzzy, Precision::Confusion()) + toolBox.GetGap();
    x0 += in, y0 += in, z0 += in, x1 -= in, y1 -= in, z1 -= in;
    if (x0 >= x1 || y0 >= y1 || z0 >= z1) return false;
    Bnd_Box shrunk;
    shrunk.Update(x0, y0, z0, x1, y1, z1);
    for (const Bnd_Box& p : patchBoxes)
        if (!shrunk.IsOut(p)) return false;
    const int state = checkedPointState(target, gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2), fuzzy);
    return function == GM_boolean_subtract ? state == 0 : state == 1;
}

// Whether the faces the boolean changes hang together: the kept pieces of
// the patch faces the General Fuse split or shares, and the tool's kept
// pieces, joined through the edges they share. A cut that splits the body
// leaves them in two groups (one on each side of the cut), and so does a
// union that closes a pocket into a void (the void's walls and the tool's
// face over it apart from the outside): the whole body answers those, before
// any result of the route is put together and checked. Pieces joined only
// through faces the boolean leaves alone also count as apart: the whole
// body answers them too.
bool changedFacesJoined(const std::vector<Piece>& targetPieces, const std::vector<char>& keepTarget,
                        const std::vector<Piece>& toolPieces, const std::vector<char>& keepTool) {
    std::vector<const TopoDS_Face*> changed;
    for (size_t i = 0; i < targetPieces.size(); ++i)
        if (keepTarget[i] && (!targetPieces[i].whole || targetPieces[i].shared))
            changed.push_back(&targetPieces[i].fused);
    for (size_t i = 0; i < toolPieces.size(); ++i)
        if (keepTool[i]) changed.push_back(&toolPieces[i].face);
    std::vector<int> root(changed.size());
    std::iota(root.begin(), root.end(), 0);
    auto find = [&](int i) {
        while (root[(size_t)i] != i) i = root[(size_t)i] = root[(size_t)root[(size_t)i]];
        return i;
    };
    NCollection_DataMap<TopoDS_Shape, int, TopTools_ShapeMapHasher> faceOfEdge;
    int groups = (int)changed.size();
    for (size_t i = 0; i < changed.size(); ++i)
        for (TopExp_Explorer e(*changed[i], TopAbs_EDGE); e.More(); e.Next()) {
            const int* seen = faceOfEdge.Seek(e.Current());
            if (!seen) {
                faceOfEdge.Bind(e.Current(), (int)i);
                continue;
            }
            const int a = find((int)i), b = find(*seen);
            if (a == b) continue;
            root[(size_t)a] = b;
            --groups;
        }
    return groups <= 1;
}

// Whether two histories say the same of every face, edge and vertex of the
// operands: removed or not, and the same images in the same order.
bool sameHistory(BRepTools_History& a, BRepTools_History& b, const TopoDS_Shape& patch, const TopoDS_Shape& tool) {
    for (const TopoDS_Shape* operand : {&patch, &tool})
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            TopTools_IndexedMapOfShape subs;
            TopExp::MapShapes(*operand, type, subs);
            for (int i = 1; i <= subs.Extent(); ++i) {
                const TopoDS_Shape& s = subs(i);
                if (a.IsRemoved(s) != b.IsRemoved(s)) return false;
                const TopTools_ListOfShape &ma = a.Modified(s), &mb = b.Modified(s);
                if (ma.Extent() != mb.Extent()) return false;
                for (TopTools_ListIteratorOfListOfShape x(ma), y(mb); x.More(); x.Next(), y.Next())
                    if (!x.Value().IsEqual(y.Value())) return false;
            }
        }
    return true;
}

FaceMemo<Bnd_Box>& targetBoxMemo() {
    thread_local FaceMemo<Bnd_Box> memo;
    return memo;
}

// A face of a target as a walk of the target's faces gives it, with its box
// as the route reads it (faceBox, remembered) and whether that box surely
// holds it (boxHoldsFace), when they were read. A face's surface is never
// changed in place, so the answer is carried with the face as its box is.
struct TargetFace {
    TopoDS_Face face;
    Bnd_Box box;
    bool boxed = false;
    bool holds = false;
};
using TargetFaces = PSeq<TargetFace>;

// The box of a face of a target: remembered between calls (the target of
// one boolean is mostly the result of the one before).
const Bnd_Box& targetFaceBox(const TopoDS_Shape& face) {
    return targetBoxMemo().of(face, [](const TopoDS_Shape& f) { return faceBox(TopoDS::Face(f)); });
}

// The last solid the route made, with its faces in the order a walk of it
// gives them and the boxes read of them: the next boolean on that solid (a
// pocket after a pocket) takes them from here instead of walking the solid
// and looking up every face's box. The record holds the solid and its
// shell, and a solid's and a shell's lists of children are never changed
// once built (shapes are not changed in place here but for the curves and
// tolerances of edges and vertices), so the faces stay those of the solid
// as long as it lives; any other target (another body, a version a mark
// brought back, the solid moved or turned over) is walked. A face's box is
// carried as it was first read, as the memo of face boxes keeps it; a new
// face's box is read at the next boolean, as it was before. The faces of
// one version share with the version before all but what changed (PSeq).
struct MadeSolid {
    TopoDS_Shape solid;
    TopoDS_Shape shell;
    TargetFaces faces;
};

std::shared_ptr<const MadeSolid>& lastMadeSolid() {
    thread_local std::shared_ptr<const MadeSolid> made;
    return made;
}

// The record of the last solid made when the target is that solid (and its
// shell still holds as many faces as were put in it); null otherwise.
std::shared_ptr<const MadeSolid> madeSolidOf(const TopoDS_Shape& target) {
    const std::shared_ptr<const MadeSolid>& made = lastMadeSolid();
    if (!made || !target.IsEqual(made->solid)) return nullptr;
    TopoDS_Iterator shell(target);
    if (!shell.More() || shell.Value().TShape() != made->shell.TShape() ||
        made->shell.TShape()->NbChildren() != (int)made->faces.size())
        return nullptr;
    return made;
}

// Whether the remembered faces are those a walk of the target gives, each
// with the box the memo of face boxes gives it.
bool sameTargetFaces(const TopoDS_Shape& target, const TargetFaces& faces,
                     const std::vector<std::pair<size_t, Bnd_Box>>& readNow) {
    TargetFaces::const_iterator at = faces.begin();
    size_t i = 0, r = 0;
    for (TopExp_Explorer e(target, TopAbs_FACE); e.More(); e.Next(), ++at, ++i) {
        if (at == faces.end() || !at->face.IsEqual(e.Current())) return false;
        while (r < readNow.size() && readNow[r].first < i) ++r;
        const Bnd_Box& box = r < readNow.size() && readNow[r].first == i ? readNow[r].second : at->box;
        if (!sameBox(box, targetFaceBox(e.Current()))) return false;
        if (at->boxed && at->holds != boxHoldsFace(TopoDS::Face(e.Current()))) return false;
    }
    return at == faces.end();
}

bool localRoute(const TopoDS_Shape& target, const TopoDS_Shape& tool, int function, double fuzzy,
                TopoDS_Shape& result, Handle(BRepTools_History)& history, bool& tried) {
    tried = false;
    // One solid of one shell each.
    if (target.ShapeType() != TopAbs_SOLID || tool.ShapeType() != TopAbs_SOLID) return false;
    if (!oneChildOf(target, TopAbs_SHELL) || !oneChildOf(tool, TopAbs_SHELL)) return false;

    // The tool's faces and their boxes; the tool's box is theirs together.
    std::vector<TopoDS_Face> toolFaces;
    std::vector<Bnd_Box> toolFaceBoxes;
    if (!toolFacesBoxed(tool, toolFaces, toolFaceBoxes)) return false;
    const Bnd_Box tight = unionOf(toolFaceBoxes);

    // The patch: the target's faces whose boxes meet the tool's.
    Bnd_Box toolBox = tight;
    if (toolBox.IsVoid()) return false;
    const double gap = std::max(kBoxGapMin, kBoxGapShare * std::sqrt(toolBox.SquareExtent()));
    toolBox.Enlarge(gap);
    // The target's faces: remembered with the solid when the route made it,
    // else walked, each with its box.
    const int walks = walksSetting();
    const std::shared_ptr<const MadeSolid> made = walks != kWalksWhole ? madeSolidOf(target) : nullptr;
    TargetFaces walked;
    if (!made) {
        TargetFaces::Builder all;
        for (TopExp_Explorer e(target, TopAbs_FACE); e.More(); e.Next())
            all.push({TopoDS::Face(e.Current()), targetFaceBox(e.Current()), true,
                      boxHoldsFace(TopoDS::Face(e.Current()))});
        targetBoxMemo().settle((int)all.size());
        walked = all.finish();
    }
    const TargetFaces& targetFaces = made ? made->faces : walked;
    // The patch: the target's faces whose boxes meet the tool's (places in
    // the list, rising).
    std::vector<size_t> patchIndex;
    std::vector<TopoDS_Face> patchFaces;
    std::vector<Bnd_Box> patchBoxes;
    std::vector<std::pair<size_t, Bnd_Box>> readNow;  // remembered faces whose boxes were read now
    {
        size_t i = 0;
        for (const TargetFace& tf : targetFaces) {
            if (!tf.boxed) readNow.emplace_back(i, targetFaceBox(tf.face));
            const Bnd_Box& box = tf.boxed ? tf.box : readNow.back().second;
            const bool holds = tf.boxed ? tf.holds : boxHoldsFace(tf.face);
            if (!box.IsOut(toolBox) || !holds) {
                patchIndex.push_back(i);
                patchFaces.push_back(tf.face);
                patchBoxes.push_back(box);
            }
            ++i;
        }
    }
    if (made) {
        targetBoxMemo().settle((int)readNow.size());
        if (walks == kWalksCompared) noteWalksCompared(sameTargetFaces(target, targetFaces, readNow), "target's faces");
    }
    const int nFaces = (int)targetFaces.size();
    const int nPatch = (int)patchIndex.size();
    if (nFaces < kMinTargetFaces || nPatch == 0 || nPatch * kPatchShareDivisor > nFaces) return false;
    tried = true;
    // A tool whose own box (without the growth above) lies apart from every
    // patch face's by more than the fuzzy value misses the target: the whole
    // body answers that at once, without a General Fuse first.
    {
        Bnd_Box reach = tight;
        reach.Enlarge(fuzzy);
        bool near = false;
        for (const Bnd_Box& p : patchBoxes) near = near || !reach.IsOut(p);
        if (!near) return false;
    }
    if (onlyTouches(target, tight, patchBoxes, function, fuzzy)) return false;

    BRep_Builder b;
    TopoDS_Compound patch;
    b.MakeCompound(patch);
    std::vector<TopoDS_Face> fuseFace;  // patch face -> the face the General Fuse takes for it
    std::deque<FaceLoop> readLoops;  // the far loops of faces read loop by loop
    std::vector<std::vector<const FaceLoop*>> farLoops;  // patch face -> the loops left out of it
    std::vector<FaceRead> faceReads;                      // patch face -> the record of its loops
    std::vector<std::shared_ptr<const FaceLoops>> madeLoops;  // the records of the faces made below
    TopoDS_Compound patchWhole;  // the patch faces themselves, all their loops in
    b.MakeCompound(patchWhole);
    NCollection_DataMap<TopoDS_Shape, TopoDS_Shape, TopTools_ShapeMapHasher> fuseOf;  // patch face -> reduced
    for (const TopoDS_Face& f : patchFaces) {
        b.Add(patchWhole, f);
        TopoDS_Face reduced;
        std::vector<const FaceLoop*> far;
        FaceRead read;
        if (reducedFace(f, toolBox, reduced, far, readLoops, read)) fuseOf.Bind(f, reduced);
        else reduced = f;
        faceReads.push_back(std::move(read));
        b.Add(patch, reduced);
        fuseFace.push_back(reduced);
        farLoops.push_back(std::move(far));
    }
    // The tool goes in by its faces: the General Fuse then splits faces
    // only, without classifying the patch against the tool's solid (the
    // pieces are sorted below). Only the faces whose (enlarged) boxes meet a
    // patch face's go in: another cannot meet the patch, nor can its edges,
    // so the General Fuse would leave it and its edges as they are and it
    // is its own piece (as a face the General Fuse was not given is).
    TopoDS_Compound toolSkin, toolNear;
    b.MakeCompound(toolSkin);
    b.MakeCompound(toolNear);
    int nToolNear = 0;
    for (size_t k = 0; k < toolFaces.size(); ++k) {
        b.Add(toolSkin, toolFaces[k]);
        Bnd_Box box = toolFaceBoxes[k];
        box.Enlarge(gap);
        for (const Bnd_Box& p : patchBoxes)
            if (!box.IsOut(p)) {
                b.Add(toolNear, toolFaces[k]);
                ++nToolNear;
                break;
            }
    }
    if (nToolNear == 0) return false;  // a tool that misses

    BRepAlgoAPI_BuilderAlgo gf;
    TopTools_ListOfShape args;
    args.Append(patch);
    args.Append(toolNear);
    gf.SetArguments(args);
    gf.SetNonDestructive(Standard_True);
    gf.SetRunParallel(Standard_False);
    if (fuzzy > 0.0) gf.SetFuzzyValue(fuzzy);
    gf.Build();
    if (gf.HasErrors() || gf.HasWarnings() || !gf.IsDone()) return false;
    // Operands that do not meet leave every face as it was: nothing for the
    // route to build (a miss), and no piece needs sorting to tell.
    {
        bool met = false;
        for (const TopoDS_Face& f : fuseFace) met = met || !gf.Modified(f).IsEmpty() || gf.IsDeleted(f);
        for (const TopoDS_Face& f : toolFaces) met = met || !gf.Modified(f).IsEmpty() || gf.IsDeleted(f);
        if (!met) return false;
    }

    // The General Fuse's pieces get the curves of their edges in their
    // planes stored at once, as the caller would store them afterwards:
    // sorting the pieces below and the check read them instead of projecting
    // each edge again and again, and a result noted valid keeps the form it
    // was checked in, so the next boolean on it finds its faces as they
    // passed. (Only edges the General Fuse made change: the patch's and the
    // tool's own stay as they are. The new forms of pieces below share their
    // planes and hold no other edges.)
    {
        // (the General Fuse never saw the patch faces' far loops, so none of
        // their edges is in its result: the faces it took stand for them)
        TopTools_MapOfShape held;
        if (localReadsMode() == 0) addFacesAndEdgesOf(patchWhole, held);
        else addFacesAndEdgesOf(patch, held);
        addFacesAndEdgesOf(toolSkin, held);
        if (localReadsMode() == 2) {
            // the same curves stored as with the whole patch held: for each
            // edge of each face of the result, whether either is held
            TopTools_MapOfShape whole;
            addFacesAndEdgesOf(patchWhole, whole);
            addFacesAndEdgesOf(toolSkin, whole);
            bool same = true;
            for (TopExp_Explorer f(gf.Shape(), TopAbs_FACE); f.More(); f.Next())
                for (TopExp_Explorer e(f.Current(), TopAbs_EDGE); e.More(); e.Next())
                    same = same && (held.Contains(f.Current()) || held.Contains(e.Current())) ==
                                       (whole.Contains(f.Current()) || whole.Contains(e.Current()));
            noteLocalReadsCompared(same, "set of shapes whose curves are stored");
        }
        storePlaneCurves(gf.Shape(), &held);
    }

    // The General Fuse's own cache of classifiers and projectors: it holds
    // those of the pieces it made and checked already.
    Handle(IntTools_Context) ctx = gf.Builder() ? gf.Builder()->Context() : Handle(IntTools_Context)();
    if (ctx.IsNull()) ctx = new IntTools_Context();
    // Pieces of the patch faces and of the tool faces; a piece both hold
    // (coincident faces) is marked shared on both sides.
    std::vector<Piece> targetPieces, toolPieces;
    TopTools_IndexedMapOfShape targetImages;
    TopTools_ListOfShape images;
    std::vector<Session::LocalChange::DerivedFace> derived;  // pieces holding all of a face's far loops
    // pieces of a face that went in without its far loops -> those pieces
    // with the loops back (keyed by the General Fuse's piece)
    NCollection_DataMap<TopoDS_Shape, TopoDS_Shape, TopTools_ShapeMapHasher> newForm;
    for (size_t k = 0; k < patchFaces.size(); ++k) {
        const TopoDS_Face& f = patchFaces[k];
        imagesOf(gf, fuseFace[k], images);
        std::vector<TopoDS_Face> pieces;
        for (const TopoDS_Shape& im : images) {
            TopoDS_Face face;
            if (!orientLike(TopoDS::Face(im), f, ctx, face)) return false;
            pieces.push_back(face);
        }
        const std::vector<TopoDS_Face> fused = pieces;
        // (each face's far loops go on into its pieces)
        std::vector<const FaceLoop*>& far = farLoops[k];
        std::vector<std::vector<const FaceLoop*>> held(pieces.size());
        const size_t nFar = far.size();
        if (!far.empty()) {
            // each far loop back into the piece holding it; a face the tool
            // left whole is the face itself
            if (pieces.size() == 1 && pieces.front().IsSame(fuseFace[k])) {
                newForm.Bind(pieces.front(), f);
                pieces.front() = f;
                held.front() = std::move(far);
            } else {
                if (pieces.size() == 1) {
                    held.front() = std::move(far);
                } else {
                    const std::vector<Bnd_Box> boxes = piecesBoxes(pieces);
                    for (size_t j = 0; j < far.size(); ++j) {
                        const int i = pieceHolding(far[j]->wire, far[j]->box, pieces, boxes, ctx);
                        if (i < 0) return false;
                        held[(size_t)i].push_back(far[j]);
                    }
                    loopPoints().settle((int)far.size());
                }
                for (size_t i = 0; i < pieces.size(); ++i) {
                    if (held[i].empty()) continue;
                    const TopoDS_Face whole = withOldLoops(pieces[i], f, fuseFace[k], held[i]);
                    if (localReadsMode() == 2)
                        noteLocalReadsCompared(sameWires(whole, withOldLoopsWhole(pieces[i], f, held[i])),
                                               "piece with its old loops");
                    if (held[i].size() == nFar && !whole.IsSame(pieces[i])) {
                        derived.push_back(derivedFace(whole, f, fuseFace[k], nFar));
                        if (faceReads[k].loops)
                            if (auto record = derivedFaceLoops(whole, *faceReads[k].loops, faceReads[k].farAt))
                                madeLoops.push_back(std::move(record));
                    }
                    newForm.Bind(pieces[i], whole);
                    pieces[i] = whole;
                }
            }
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            Piece p;
            p.face = pieces[i];
            p.fused = fused[i];
            p.from = (int)patchIndex[k];
            p.patchAt = (int)k;
            p.whole = fused[i].IsSame(fuseFace[k]);
            p.farLoops = std::move(held[i]);
            targetPieces.push_back(std::move(p));
            targetImages.Add(fused[i]);
        }
    }
    TopTools_IndexedMapOfShape toolImages;
    for (size_t k = 0; k < toolFaces.size(); ++k) {
        imagesOf(gf, toolFaces[k], images);
        for (const TopoDS_Shape& im : images) {
            Piece p;
            if (!orientLike(TopoDS::Face(im), toolFaces[k], ctx, p.face)) return false;
            p.fused = p.face;
            p.from = (int)k;
            p.shared = targetImages.Contains(im);
            toolPieces.push_back(std::move(p));
            toolImages.Add(im);
        }
    }
    for (auto& p : targetPieces) p.shared = toolImages.Contains(p.fused);
    // Target pieces keep the loops of their faces that the cut left alone
    // (the General Fuse's piece stands for its new form in the history).
    for (auto& p : targetPieces) {
        if (p.shared || newForm.IsBound(p.fused)) continue;
        const TopoDS_Face face = withOldLoops(p.face, patchFaces[(size_t)p.patchAt], fuseFace[(size_t)p.patchAt]);
        if (localReadsMode() == 2)
            noteLocalReadsCompared(sameWires(face, withOldLoopsWhole(p.face, patchFaces[(size_t)p.patchAt])),
                                   "piece with its old loops");
        if (face.IsSame(p.face)) continue;
        newForm.Bind(p.fused, face);
        p.face = face;
    }

    // Which pieces stay. Target pieces outside the tool stay; tool pieces
    // inside the target stay for a subtraction (turned inward), those
    // outside it for a union. A face two operands share stays, as the
    // target's, where the union has material on one side only: for a
    // subtraction where their outward sides oppose, for a union where they
    // agree. The pieces inside both bound the region the operands share.
    const bool subtract = function == GM_boolean_subtract;
    std::vector<char> keepTarget(targetPieces.size(), 0), keepTool(toolPieces.size(), 0);
    std::vector<TopoDS_Face> common;
    bool contact = false;  // the operands share a face from opposite sides
    // The target's pieces the section edges decide need no point classified
    // against the tool; where the readings disagree, every piece has its
    // point classified.
    std::vector<Side> targetSides;
    if (!sidesAtSectionsCompared(toolPieces, targetPieces, ctx, targetSides))
        targetSides.assign(targetPieces.size(), Side::Unknown);
    for (size_t i = 0; i < targetPieces.size(); ++i) {
        const Piece& p = targetPieces[i];
        if (p.shared) {
            // the tool's piece on the same face, oriented as the tool's face
            const Piece* q = nullptr;
            for (const auto& t : toolPieces)
                if (t.face.IsSame(p.face)) q = &t;
            if (!q) return false;
            const bool agree = q->face.Orientation() == p.face.Orientation();
            keepTarget[i] = subtract ? !agree : agree;
            if (agree) common.push_back(p.face);
            else contact = true;
            continue;
        }
        const Side s = targetSides[i] != Side::Unknown ? targetSides[i] : sideOf(p.face, tool, ctx);
        if (s == Side::Unknown) return false;
        keepTarget[i] = s == Side::Out;
        if (s == Side::In) common.push_back(p.face);
    }
    std::vector<Side> toolSides;
    if (!sidesAtSectionsCompared(targetPieces, toolPieces, ctx, toolSides)) return false;
    bool anyToolKept = false;
    for (size_t i = 0; i < toolPieces.size(); ++i) {
        const Piece& p = toolPieces[i];
        if (p.shared) continue;  // stays (or goes) as the target's piece
        const Side s = toolSides[i] != Side::Unknown ? toolSides[i] : sideOf(p.face, target, ctx);
        if (s == Side::Unknown) return false;
        keepTool[i] = subtract ? s == Side::In : s == Side::Out;
        anyToolKept |= keepTool[i] != 0;
        if (s == Side::In) common.push_back(p.face);
    }
    // A tool that misses is the whole route's to answer, and so is one that
    // only touches, but for a union with a face in common (a boss standing
    // on the target).
    const bool standing = !subtract && contact && common.empty();
    if (!standing && (common.empty() || !closedSet(common))) return false;
    if (!changedFacesJoined(targetPieces, keepTarget, toolPieces, keepTool)) return false;

    // The result: the target's faces in order, each patch face replaced by
    // its kept pieces, then the tool's kept pieces.
    std::vector<std::vector<TopoDS_Face>> keptOf(patchFaces.size());  // patch face -> its kept pieces
    const std::vector<TopoDS_Face>& before = patchFaces;
    std::vector<TopoDS_Face> after;
    // The same for the volume, with the faces as the General Fuse took them
    // (a face's far loops add the same to its integral before and after).
    std::vector<TopoDS_Face> beforeFused, afterFused;
    for (size_t k = 0; k < patchIndex.size(); ++k) beforeFused.push_back(fuseFace[k]);
    for (size_t i = 0; i < targetPieces.size(); ++i)
        if (keepTarget[i]) {
            keptOf[(size_t)targetPieces[i].patchAt].push_back(targetPieces[i].face);
            afterFused.push_back(targetPieces[i].fused);
        }
    // The shell is OCCT's list of every face: built in one pass over the
    // target's faces, which also lists the result's faces for the next
    // boolean (the runs of untouched faces shared, with their boxes).
    const bool remember = walks != kWalksWhole;
    TargetFaces::Builder resultFaces;
    TopoDS_Shell shell;
    b.MakeShell(shell);
    {
        // (each face's object is written as it goes into the shell, and the
        // objects lie apart in memory: those a few places on are asked for
        // ahead, so that the reads overlap)
        constexpr size_t kAhead = 16;
        auto ahead = targetFaces.begin();
        const auto aheadEnd = targetFaces.end();
        const auto askAhead = [&] {
            if (!ahead->face.IsNull()) readAhead(ahead->face.TShape().get());
            ++ahead;
        };
        for (size_t a = 0; a < kAhead && ahead != aheadEnd; ++a) askAhead();
        size_t i = 0, k = 0, r = 0;
        for (const TargetFace& tf : targetFaces) {
            if (ahead != aheadEnd) askAhead();
            while (r < readNow.size() && readNow[r].first < i) ++r;
            if (k < patchIndex.size() && patchIndex[k] == i) {
                for (const auto& f : keptOf[k]) {
                    b.Add(shell, f);
                    after.push_back(f);
                    if (remember) resultFaces.push({f, Bnd_Box(), false, false});
                }
                ++k;
            } else {
                b.Add(shell, tf.face);
                if (remember) {
                    if (r < readNow.size() && readNow[r].first == i)
                        resultFaces.push({tf.face, readNow[r].second, true, boxHoldsFace(tf.face)});
                    else resultFaces.take(targetFaces, i);
                }
            }
            ++i;
        }
    }
    for (size_t i = 0; i < toolPieces.size(); ++i)
        if (keepTool[i]) {
            const TopoDS_Face f = subtract ? TopoDS::Face(toolPieces[i].face.Reversed()) : toolPieces[i].face;
            b.Add(shell, f);
            after.push_back(f);
            afterFused.push_back(f);
            if (remember) resultFaces.push({f, Bnd_Box(), false, false});
        }
    if (!anyToolKept && after.size() == before.size()) return false;
    shell.Closed(Standard_True);
    TopoDS_Solid solid;
    b.MakeSolid(solid);
    b.Add(solid, shell);

    // The volume: the patch's integral changes by the shared region's
    // volume, taken away (subtraction) or added with the rest of the tool.
    double x0, y0, z0, x1, y1, z1;
    tight.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt about((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    const double toolVolume = volumeOf(toolFaces, about);
    const double shared = volumeOf(common, about);
    const double was = volumeOf(beforeFused, about), is = volumeOf(afterFused, about);
    const double expected = subtract ? -shared : toolVolume - shared;
    const double slack = kVolumeShare * toolVolume + kIntegralShare * (std::abs(was) + std::abs(is));
    if (toolVolume <= 0 || (shared <= slack && !standing) || shared > toolVolume + slack) return false;
    if (std::abs(is - was - expected) > slack) return false;

    if (!isValidPatched(target, solid, before, after)) return false;

    // History: each sub-shape of the patch and the tool maps to its images
    // among the new faces' sub-shapes; one with none, and not itself there
    // or on an untouched face, is removed. The target solid becomes the
    // result's.
    auto keptWhole = [&](TopTools_IndexedMapOfShape& into) {
        for (const auto& f : after) {
            into.Add(f);
            TopExp::MapShapes(f, TopAbs_EDGE, into);
            TopExp::MapShapes(f, TopAbs_VERTEX, into);
        }
    };
    TopTools_IndexedMapOfShape untouched;  // sub-shapes of the other faces, made on first need
    bool untouchedMade = false;
    auto onUntouched = [&](const TopoDS_Shape& s) {
        if (!untouchedMade) {
            size_t i = 0, k = 0;
            for (const TargetFace& tf : targetFaces) {
                if (k < patchIndex.size() && patchIndex[k] == i) {
                    ++k;
                } else {
                    TopExp::MapShapes(tf.face, TopAbs_EDGE, untouched);
                    TopExp::MapShapes(tf.face, TopAbs_VERTEX, untouched);
                }
                ++i;
            }
            untouchedMade = true;
        }
        return untouched.Contains(s);
    };
    // The edges and vertices of the patch faces' far loops that went back
    // into kept pieces get no entry: the General Fuse never saw them (their
    // boxes miss the tool's), so none has an image, and each is among the
    // kept pieces' own. So the patch's edges and vertices are looked at
    // through the faces the General Fuse took and the far loops of pieces
    // not kept; the whole patch is walked only when every face is read.
    TopoDS_Compound patchSubs;
    if (localReadsMode() != 0) {
        b.MakeCompound(patchSubs);
        b.Add(patchSubs, patch);
        for (size_t i = 0; i < targetPieces.size(); ++i)
            if (!keepTarget[i])
                for (const FaceLoop* w : targetPieces[i].farLoops) b.Add(patchSubs, w->wire);
    }
    // The new faces' own shapes. Only those asked about below count: the
    // shapes of the patch and of the tool, and their images in the General
    // Fuse, which are its arguments' shapes or new ones. So of the loops a
    // kept piece took back from beyond the General Fuse, only a loop that
    // shares one of its keys with the patch or the tool is looked at (one
    // far from the tool shares none but where it touches another loop at a
    // vertex or is a wall's rim); the rest of the piece is the General
    // Fuse's piece with its loops.
    TopTools_IndexedMapOfShape kept;
    if (localReadsMode() == 0) {
        keptWhole(kept);
    } else {
        TopTools_IndexedMapOfShape asked;
        for (const TopoDS_Shape* operand : {&patchSubs, &toolSkin}) {
            TopExp::MapShapes(*operand, TopAbs_EDGE, asked);
            TopExp::MapShapes(*operand, TopAbs_VERTEX, asked);
        }
        const KeysAsked askedKeys(asked);
        auto addSubs = [&](const TopoDS_Shape& s) {
            TopExp::MapShapes(s, TopAbs_EDGE, kept);
            TopExp::MapShapes(s, TopAbs_VERTEX, kept);
        };
        for (const auto& f : after) kept.Add(f);
        for (size_t i = 0; i < targetPieces.size(); ++i) {
            if (!keepTarget[i]) continue;
            const Piece& p = targetPieces[i];
            if (p.farLoops.empty()) {
                addSubs(p.face);
                continue;
            }
            addSubs(p.fused);
            for (const FaceLoop* loop : p.farLoops)
                if (askedKeys.heldBy(loop->keys)) addSubs(loop->wire);
        }
        for (size_t i = 0; i < toolPieces.size(); ++i)
            if (keepTool[i]) addSubs(toolPieces[i].face);
    }
    // (faces from faceOperand, edges and vertices from subOperand)
    auto record = [&](BRepTools_History& into, const TopTools_IndexedMapOfShape& kept,
                      const TopoDS_Shape& faceOperand, const TopoDS_Shape& subOperand, bool mayBeOnUntouched) {
        for (TopAbs_ShapeEnum type : {TopAbs_FACE, TopAbs_EDGE, TopAbs_VERTEX}) {
            TopTools_IndexedMapOfShape subs;
            TopExp::MapShapes(type == TopAbs_FACE ? faceOperand : subOperand, type, subs);
            for (int i = 1; i <= subs.Extent(); ++i) {
                const TopoDS_Shape& s = subs(i);
                const TopoDS_Shape* fuse = type == TopAbs_FACE ? fuseOf.Seek(s) : nullptr;
                const TopTools_ListOfShape& mods = gf.Modified(fuse ? *fuse : s);
                bool any = false;
                for (const TopoDS_Shape& piece : mods) {
                    const TopoDS_Shape* form = type == TopAbs_FACE ? newForm.Seek(piece) : nullptr;
                    const TopoDS_Shape& m = form ? *form : piece;
                    if (kept.Contains(m)) {
                        if (!m.IsSame(s)) into.AddModified(s, m);
                        any = true;
                    }
                }
                if (any || kept.Contains(s)) continue;
                if (mods.IsEmpty() && mayBeOnUntouched && type != TopAbs_FACE && onUntouched(s)) continue;
                into.Remove(s);
            }
        }
    };
    history = new BRepTools_History();
    record(*history, kept, patchWhole, patchSubs.IsNull() ? patchWhole : patchSubs, true);
    record(*history, kept, toolSkin, toolSkin, false);
    if (localReadsMode() == 2) {
        TopTools_IndexedMapOfShape all;
        keptWhole(all);
        BRepTools_History whole;
        record(whole, all, patchWhole, patchWhole, true);
        record(whole, all, toolSkin, toolSkin, false);
        noteLocalReadsCompared(sameHistory(whole, *history, patchWhole, toolSkin), "history");
    }
    history->AddModified(target, solid);
    if (remember) lastMadeSolid() = std::make_shared<const MadeSolid>(MadeSolid{solid, shell, resultFaces.finish()});
    for (std::shared_ptr<const FaceLoops>& loops : madeLoops) keepFaceLoops(std::move(loops));
    result = solid;
    // (what changed, for readers that follow the result from the target)
    Session::LocalChange& change = session().localChange;
    change.target = target;
    change.result = solid;
    change.replaced.clear();
    for (size_t k = 0; k < patchIndex.size(); ++k)
        change.replaced.emplace_back((int)patchIndex[k], (int)keptOf[k].size());
    change.added = std::vector<TopoDS_Shape>(after.begin(), after.end());
    change.derived = std::move(derived);
    return true;
}

}  // namespace

bool localBooleanEnabled() { return modeSetting() != 0; }

bool eachRecordedLoop(const TopoDS_Shape& face, const std::function<void(const TopoDS_Shape&, const Bnd_Box&)>& fn,
                      std::shared_ptr<const void>* holder) {
    if (walksSetting() == kWalksWhole || face.IsNull() || face.ShapeType() != TopAbs_FACE) return false;
    const std::shared_ptr<const FaceLoops> record = faceLoopsOf(TopoDS::Face(face));
    if (!record) return false;
    ++faceLoopsCounts().lent;
    for (const FaceLoop& loop : record->loops) fn(loop.wire, loop.box);
    if (holder) *holder = record;
    return true;
}

bool localBoolean(const TopoDS_Shape& target, const TopoDS_Shape& tool, int function, double fuzzy,
                  TopoDS_Shape& result, Handle(BRepTools_History)& history) {
    if (!localBooleanEnabled()) return false;
    if (function != GM_boolean_subtract && function != GM_boolean_unite) return false;
    bool tried = false;
    TopoDS_Shape r;
    Handle(BRepTools_History) h;
    bool done = false;
    try {
        done = localRoute(target, tool, function, fuzzy, r, h, tried);
    } catch (const Standard_Failure&) {
        done = false;
    }
    if (!tried) return false;
    if (!done) {
        ++counts().fellBack;
        return false;
    }
    ++counts().taken;
    result = r;
    history = h;
    return true;
}


bool oneChildOf(const TopoDS_Shape& s, TopAbs_ShapeEnum type) {
    int n = 0;
    for (TopoDS_Iterator it(s); it.More(); it.Next())
        if (it.Value().ShapeType() != type || ++n > 1) return false;
    return n == 1;
}

double loosestOf(const TopoDS_Shape& s) {
    double loosest = 0;
    for (TopExp_Explorer x(s, TopAbs_EDGE); x.More(); x.Next())
        loosest = std::max(loosest, BRep_Tool::Tolerance(TopoDS::Edge(x.Current())));
    for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next())
        loosest = std::max(loosest, BRep_Tool::Tolerance(TopoDS::Vertex(x.Current())));
    return loosest;
}

bool facesNearTool(const TopoDS_Shape& target, const TopoDS_Shape& tool, std::vector<TopoDS_Face>& near,
                   int& nFaces, double* gapOut) {
    near.clear();
    nFaces = 0;
    std::vector<TopoDS_Face> toolFaces;
    std::vector<Bnd_Box> toolFaceBoxes;
    if (!toolFacesBoxed(tool, toolFaces, toolFaceBoxes)) return false;
    Bnd_Box toolBox = unionOf(toolFaceBoxes);
    if (toolBox.IsVoid()) return false;
    const double gap = std::max(kBoxGapMin, kBoxGapShare * std::sqrt(toolBox.SquareExtent()));
    if (gapOut) *gapOut = gap;
    toolBox.Enlarge(gap);
    for (TopExp_Explorer e(target, TopAbs_FACE); e.More(); e.Next(), ++nFaces)
        if (!targetFaceBox(e.Current()).IsOut(toolBox) || !boxHoldsFace(TopoDS::Face(e.Current())))
            near.push_back(TopoDS::Face(e.Current()));
    targetBoxMemo().settle(nFaces);
    return true;
}

bool facesNearEdge(const TopoDS_Shape& target, const TopoDS_Edge& edge, std::vector<TopoDS_Face>& near, int& nFaces,
                   double* gapOut) {
    near.clear();
    nFaces = 0;
    if (edge.IsNull() || BRep_Tool::Degenerated(edge)) return false;
    // OCCT bounds lines and conics in closed form and B-spline and Bezier
    // curves by their poles, which hold them; other curves from sample points
    double t0 = 0, t1 = 0;
    Handle(Geom_Curve) c = BRep_Tool::Curve(edge, t0, t1);
    while (!c.IsNull() && c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    if (c.IsNull() || !(c->IsKind(STANDARD_TYPE(Geom_Line)) || c->IsKind(STANDARD_TYPE(Geom_Conic)) ||
                        c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve))))
        return false;
    Bnd_Box toolBox;
    BRepBndLib::Add(edge, toolBox, Standard_False);
    if (toolBox.IsVoid()) return false;
    const double gap = std::max(kBoxGapMin, kBoxGapShare * std::sqrt(toolBox.SquareExtent()));
    if (gapOut) *gapOut = gap;
    toolBox.Enlarge(gap);
    for (TopExp_Explorer e(target, TopAbs_FACE); e.More(); e.Next(), ++nFaces)
        if (!targetFaceBox(e.Current()).IsOut(toolBox) || !boxHoldsFace(TopoDS::Face(e.Current())))
            near.push_back(TopoDS::Face(e.Current()));
    targetBoxMemo().settle(nFaces);
    return true;
}

double signedVolume(const TopoDS_Shape& solid, Bnd_Box& box) {
    std::vector<TopoDS_Face> faces;
    std::vector<Bnd_Box> boxes;
    for (TopExp_Explorer x(solid, TopAbs_FACE); x.More(); x.Next()) {
        faces.push_back(TopoDS::Face(x.Current()));
        boxes.push_back(faceBox(faces.back()));
    }
    box = unionOf(boxes);
    if (box.IsVoid()) return 0;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return volumeOf(faces, gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2));
}

}  // namespace gmk::ops

int gmk::hooks::local_boolean(int mode, int* previous, int* taken, int* fell_back) {
    using namespace gmk::ops;
    if (previous) *previous = modeSetting();
    if (mode == 0 || mode == 1) modeSetting() = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (taken) *taken = counts().taken;
    if (fell_back) *fell_back = counts().fellBack;
    return GM_ERR_OK;
}

int gmk::hooks::face_integrals(GM_tag_t body, GM_vector_t about, int* n_closed, double* difference,
                                      double* volume) {
    using namespace gmk;
    using namespace gmk::ops;
    if (!n_closed || !difference || !volume || !num::position(about)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    const gp_Pnt p = toPnt(about);
    *n_closed = 0;
    *difference = 0;
    std::vector<TopoDS_Face> faces;
    for (TopExp_Explorer x(e->shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        faces.push_back(face);
        for (const TopoDS_Face& f : {face, TopoDS::Face(face.Reversed())}) {
            double closed = 0;
            if (!planeIntegral(f, p, closed)) continue;
            const double general = quadratureIntegral(f, p);
            *difference = std::max(*difference, std::abs(closed - general) / std::max(std::abs(general), 1e-300));
            if (f.IsEqual(face)) ++*n_closed;
        }
    }
    *volume = volumeOf(faces, p);
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::face_boxes(GM_tag_t body, int* n_plane, int* n_differ, int* whole_differs) {
    using namespace gmk;
    using namespace gmk::ops;
    if (!n_plane || !n_differ || !whole_differs) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    *n_plane = 0;
    *n_differ = 0;
    std::vector<Bnd_Box> boxes;
    for (TopExp_Explorer x(e->shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& face = TopoDS::Face(x.Current());
        boxes.push_back(faceBox(face));
        Bnd_Box fast, general;
        if (!planeFaceBox(face, fast)) continue;
        ++*n_plane;
        BRepBndLib::Add(face, general, Standard_False);
        if (!sameBox(fast, general)) ++*n_differ;
    }
    Bnd_Box whole;
    BRepBndLib::Add(e->shape, whole, Standard_False);
    *whole_differs = sameBox(unionOf(boxes), whole) ? 0 : 1;
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::local_route_walks(int mode, int* previous, int* compared, int* differed) {
    using namespace gmk::ops;
    if (previous) *previous = walksSetting();
    if (mode == kWalksWhole || mode == kWalksRemembered || mode == kWalksCompared) walksSetting() = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (compared) *compared = walksCounts().compared;
    if (differed) *differed = walksCounts().differed;
    return GM_ERR_OK;
}

int gmk::hooks::face_loop_records(int* read, int* derived, int* lent) {
    using namespace gmk::ops;
    if (read) *read = faceLoopsCounts().read;
    if (derived) *derived = faceLoopsCounts().derived;
    if (lent) *lent = faceLoopsCounts().lent;
    return GM_ERR_OK;
}
