// GM_TOPOL_decide_clash: how two solid bodies meet, where their boxes or a
// ball about the first body's centre settle it beyond rounding, so that the
// whole common part GM_TOPOL_clash builds is needed only where they do not.
#include "clash_figures.h"
#include "enclosing_box.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_ops.h"
#include "gmkernel/testkit.h"
#include "kcore.h"
#include "ops_common.h"
#include "point_class.h"
#include "test_hooks.h"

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

// A distance from p to the faces of s no greater than the true one where
// that is below `bound`, else `bound`; negative when a distance cannot be
// measured. A face whose box lies `bound` or more away is passed over; a
// plane, cylinder or sphere face counts at its whole surface's distance; other
// faces are measured.
double clearance(const TopoDS_Shape& s, const gp_Pnt& p, double bound) {
    Bnd_Box at;
    at.Add(p);
    bool failed = false;
    forEachEnclosingFaceBox(s, [&](const TopoDS_Face& face, const Bnd_Box& box) {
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
    });
    return failed ? -1.0 : bound;
}

// Where p lies against the solids of s: inside one, outside all, or neither
// for certain.
TopAbs_State stateIn(const TopoDS_Shape& s, const gp_Pnt& p) {
    TopAbs_State state = TopAbs_OUT;
    for (TopExp_Explorer e(s, TopAbs_SOLID); e.More(); e.Next()) {
        const TopAbs_State one = classifyPoint(e.Current(), p, GM_LINEAR_TOLERANCE);
        if (one == TopAbs_IN) return TopAbs_IN;
        if (one != TopAbs_OUT) state = TopAbs_UNKNOWN;
    }
    return state;
}

int verdictOf(const TopoDS_Shape& a, const TopoDS_Shape& b) {
    const Bnd_Box boxA = enclosingBox(a), boxB = enclosingBox(b);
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
    if (radius > 0.0) radius = clearance(b, centre, radius);
    // Edges and vertices reach as far from their faces as their tolerances.
    const double reachOfEdges =
        std::max(BRep_Tool::MaxTolerance(a, TopAbs_VERTEX), BRep_Tool::MaxTolerance(b, TopAbs_VERTEX));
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
    if (quickVerdicts && onlySolids(sa) && onlySolids(sb)) *verdict = verdictOf(sa, sb);
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C++" int gmk::hooks::quick_clash(int on, int* previous) {
    if (previous) *previous = gmk::quickVerdicts ? 1 : 0;
    if (on >= 0) gmk::quickVerdicts = on != 0;
    return GM_ERR_OK;
}

}  // extern "C"
