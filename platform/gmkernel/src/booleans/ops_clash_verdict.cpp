// GM_TOPOL_decide_clash: how two solid bodies meet, where their boxes or a
// ball about the first body's centre settle it beyond rounding, so that the
// whole common part GM_TOPOL_clash builds is needed only where they do not.
#include "body_figures.h"
#include "clash_figures.h"
#include "enclosing_box.h"
#include "faces_hold_all.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_ops.h"
#include "gmkernel/testkit.h"
#include "kcore.h"
#include "ops_common.h"
#include "point_class.h"
#include "test_hooks.h"
#include "topology.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>
#include <gp_Sphere.hxx>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <limits>

namespace gmk {
namespace {

using ops::bodyShape;

bool quickVerdicts = true;

// Boxes further apart than this hold shapes no boolean finds touching.
constexpr double kBoxesApart = 10.0 * GM_LINEAR_TOLERANCE;
// A ball counts only when its volume is this many times the share the clash
// test judges by: far beyond the rounding of the common part's volume.
constexpr double kBallOverShare = 1e3;
// The ball stays this far inside the faces it is measured from.
constexpr double kBallInset = 10.0 * GM_LINEAR_TOLERANCE;

// A body that is solids only: a solid, or compounds of nothing but solids.
bool onlySolids(const TopoDS_Shape& s) {
    if (s.ShapeType() == TopAbs_SOLID) return true;
    if (s.ShapeType() != TopAbs_COMPOUND) return false;
    bool any = false;
    for (TopoDS_Iterator it(s); it.More(); it.Next()) {
        if (!onlySolids(it.Value())) return false;
        any = true;
    }
    return any;
}

Bnd_Box enclosingBox(const TopoDS_Shape& s) {
    Bnd_Box b;
    forEachEnclosingFaceBox(s, [&b](const TopoDS_Face&, const Bnd_Box& fb) { b.Add(fb); });
    return b;
}

// The union of a shape's faces' enclosing boxes, for a shape of faces alone.
bool enclosingFacesUnion(const TopoDS_Shape& s, Bnd_Box& box) {
    if (!facesHoldAll(s)) return false;
    Bnd_Box all = enclosingBox(s);
    if (all.IsVoid()) return false;
    box = all;
    return true;
}

// enclosingBox of a body: carried from the body's version before where it
// can be (bit for bit the union of every face's box; a large part changed
// by a small tool costs the tool's faces), else taken over every face.
Bnd_Box enclosingBoxOf(int tag, const TopoDS_Shape& s) {
    Bnd_Box b;
    if (carriedBodyBox(tag, s, BodyBox::enclosing, enclosingFacesUnion, b)) return b;
    return enclosingBox(s);
}

// The distance from p to the whole surface of a plane, cylinder or sphere
// face (never more than the distance to the face itself); negative for
// other surfaces.
double surfaceDistance(const TopoDS_Face& face, const gp_Pnt& p) {
    const BRepAdaptor_Surface surface(face);
    switch (surface.GetType()) {
    case GeomAbs_Plane: return surface.Plane().Distance(p);
    case GeomAbs_Cylinder: {
        const gp_Cylinder c = surface.Cylinder();
        return std::abs(gp_Lin(c.Axis()).Distance(p) - c.Radius());
    }
    case GeomAbs_Sphere: {
        const gp_Sphere sp = surface.Sphere();
        return std::abs(sp.Location().Distance(p) - sp.Radius());
    }
    default: return -1.0;
    }
}

// One face's part of the clearance: bound lowered to the face's distance
// where the face's box comes within it; failed set when a distance cannot
// be measured.
void clearOf(const TopoDS_Face& face, const Bnd_Box& box, const gp_Pnt& p, const Bnd_Box& at, double& bound,
             bool& failed) {
    if (failed || box.Distance(at) >= bound) return;
    const double tol = BRep_Tool::Tolerance(face);
    double d = surfaceDistance(face, p);
    if (d < 0.0) {
        BRepExtrema_DistShapeShape dist(BRepBuilderAPI_MakeVertex(p).Vertex(), face, Extrema_ExtFlag_MIN);
        if (!dist.IsDone() || dist.NbSolution() == 0) {
            failed = true;
            return;
        }
        d = dist.Value();
    }
    bound = std::min(bound, d - tol);
}

// A distance from p to the faces of s no greater than the true one where
// that is below `bound`, else `bound`; negative when a distance cannot be
// measured. A face whose box lies `bound` or more away is passed over; a
// plane, cylinder or sphere face counts at its whole surface's distance; other
// faces are measured.
double clearance(const TopoDS_Shape& s, const gp_Pnt& p, double bound) {
    Bnd_Box at;
    at.Add(p);
    bool failed = false;
    forEachEnclosingFaceBox(
        s, [&](const TopoDS_Face& face, const Bnd_Box& box) { clearOf(face, box, p, at, bound, failed); });
    return failed ? -1.0 : bound;
}

// clearance of a body of solids, reading only the faces whose boxes come
// within bound of p, found through the index the rays that placed p keep
// (every face's box a bound of the face: a face left out lies bound or more
// away); every face when the rays keep no index.
double clearanceNear(const TopoDS_Shape& s, const gp_Pnt& p, double bound) {
    std::vector<std::pair<TopoDS_Face, Bnd_Box>> near;
    for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next())
        if (!ops::facesNearPoint(e.Current(), GM_LINEAR_TOLERANCE, p, bound, near)) return clearance(s, p, bound);
    Bnd_Box at;
    at.Add(p);
    bool failed = false;
    for (const auto& [face, box] : near) clearOf(face, box, p, at, bound, failed);
    return failed ? -1.0 : bound;
}

// Where p lies against the solids of s: inside one, outside all, or neither
// for certain.
TopAbs_State stateIn(const TopoDS_Shape& s, const gp_Pnt& p) {
    TopAbs_State state = TopAbs_OUT;
    for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next()) {
        const TopAbs_State one = solidStateOfPoint(e.Current(), p, GM_LINEAR_TOLERANCE);
        if (one == TopAbs_IN) return TopAbs_IN;
        if (one != TopAbs_OUT) state = TopAbs_UNKNOWN;
    }
    return state;
}

// The largest tolerance of a body's vertices (as BRep_Tool::MaxTolerance
// of its shape answers), read from the body's list of its vertices, each
// once: a walk down the shape meets every vertex once per edge end and face
// using it, and costs far more on a large part than the tool's clash itself.
double vertexReach(int body, const TopoDS_Shape& s) {
    const BodyTopology* t = topologyOf(body);
    if (!t) return BRep_Tool::MaxTolerance(s, TopAbs_VERTEX);
    double most = 0.0;
    // (the walk of a body of one shell lists each of its vertices once, in
    // a flat sequence: when it holds as many as the body, they are the
    // body's)
    // The vertex objects lie apart in memory: those a few places on are
    // asked for ahead of their reading, so that the reads overlap.
    if (const std::shared_ptr<const ShapeWalk> walk = t->walk; walk && walk->verts.size() == t->vertices.size()) {
        constexpr std::size_t kAhead = 16;
        constexpr std::size_t kCacheLine = 64;
        auto ahead = walk->verts.begin();
        const auto end = walk->verts.end();
        const auto askAhead = [&] {
            // (a vertex object's type, count and tolerance lie in its first
            // two cache lines)
            if (!ahead->IsNull()) {
                const char* at = reinterpret_cast<const char*>(ahead->TShape().get());
                __builtin_prefetch(at);
                __builtin_prefetch(at + kCacheLine);
            }
            ++ahead;
        };
        for (std::size_t k = 0; k < kAhead && ahead != end; ++k) askAhead();
        for (const TopoDS_Shape& v : walk->verts) {
            if (ahead != end) askAhead();
            if (v.IsNull() || v.ShapeType() != TopAbs_VERTEX) return BRep_Tool::MaxTolerance(s, TopAbs_VERTEX);
            most = std::max(most, BRep_Tool::Tolerance(TopoDS::Vertex(v)));
        }
        return most;
    }
    for (int v : t->vertices) {
        const TNode* n = t->node(v);
        if (!n || n->shape.IsNull() || n->shape.ShapeType() != TopAbs_VERTEX)
            return BRep_Tool::MaxTolerance(s, TopAbs_VERTEX);
        most = std::max(most, BRep_Tool::Tolerance(TopoDS::Vertex(n->shape)));
    }
    return most;
}

int verdictOf(int tagA, const TopoDS_Shape& a, int tagB, const TopoDS_Shape& b) {
    const Bnd_Box boxA = enclosingBoxOf(tagA, a), boxB = enclosingBoxOf(tagB, b);
    if (boxA.IsVoid() || boxB.IsVoid()) return GM_TOPOL_clash_verdict_undecided;
    Bnd_Box wide = boxA;
    wide.Enlarge(kBoxesApart);
    if (wide.IsOut(boxB)) return GM_TOPOL_clash_verdict_apart;

    // A ball about the first body's centre of volume that lies inside it
    // and either inside or outside the second body.
    GProp_GProps props;
    BRepGProp::VolumeProperties(a, props);
    const double whole = std::abs(props.Mass());
    if (!(whole > 0.0)) return GM_TOPOL_clash_verdict_undecided;
    const gp_Pnt centre = props.CentreOfMass();
    if (stateIn(a, centre) != TopAbs_IN) return GM_TOPOL_clash_verdict_undecided;
    const TopAbs_State inB = stateIn(b, centre);
    if (inB != TopAbs_IN && inB != TopAbs_OUT) return GM_TOPOL_clash_verdict_undecided;
    const double reach = std::sqrt(boxA.SquareExtent());
    double radius = clearance(a, centre, reach);
    if (radius > 0.0) radius = clearanceNear(b, centre, radius);
    // Edges and vertices reach as far from their faces as their tolerances.
    const double reachOfEdges = std::max(vertexReach(tagA, a), vertexReach(tagB, b));
    radius -= kBallInset + reachOfEdges;
    if (!(radius > 0.0)) return GM_TOPOL_clash_verdict_undecided;
    const double ball = 4.0 / 3.0 * M_PI * radius * radius * radius;
    const double unit = std::max(1.0, whole);
    // Inside both: the common part holds the ball, far above touching.
    if (inB == TopAbs_IN && ball > kBallOverShare * kClashTouchShare * unit) return GM_TOPOL_clash_verdict_shared;
    // Outside the second: the first body keeps the ball beyond the common
    // part, far above what containment allows.
    if (inB == TopAbs_OUT && ball > kBallOverShare * kClashContainedShare * unit)
        return GM_TOPOL_clash_verdict_sticks_out;
    return GM_TOPOL_clash_verdict_undecided;
}

}  // namespace
}  // namespace gmk

extern "C" {

int GM_TOPOL_decide_clash(GM_tag_t a, GM_tag_t b, int* verdict) {
    using namespace gmk;
    using ops::bodyShape;
    GM_GUARD_BEGIN
    if (!verdict) return GM_ERR_bad_argument;
    *verdict = GM_TOPOL_clash_verdict_undecided;
    TopoDS_Shape sa, sb;
    if (int err = bodyShape(a, sa)) return err;
    if (int err = bodyShape(b, sb)) return err;
    if (quickVerdicts && onlySolids(sa) && onlySolids(sb)) *verdict = verdictOf(a, sa, b, sb);
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C++" int gmk::hooks::quick_clash(int on, int* previous) {
    if (previous) *previous = gmk::quickVerdicts ? 1 : 0;
    if (on >= 0) gmk::quickVerdicts = on != 0;
    return GM_ERR_OK;
}

}  // extern "C"
