// Helical sweeps: a profile sheet carried by a screw motion about a straight
// path (GM_BODY_make_swept_body with a twist law).
//
// The screw motion is made exact by sweeping along a helical spine in
// binormal mode with the axis as the fixed binormal: the trihedron then only
// turns about the axis and moves along it, so a rigidly carried profile
// follows the screw motion. The spine runs through a point of the profile
// at positive radius as a 2D curve on a cylinder (a cone with a taper) about
// the axis: a quadratic Bezier (u, v)(t) whose u is the turn angle, linear in
// t, and whose v is the axial progress, quadratic in t when the pitch grows.
// OCCT's sweep loses the helix over a long edge, so the spine is split into
// edges of at most four turns; each edge gives one side face per profile
// edge.

#include <BOPAlgo_GlueEnum.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <gp_Circ.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <ElCLib.hxx>
#include <Law_BSpFunc.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <GProp_GProps.hxx>
#include <GeomAdaptor_Curve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <BRepLib_FindSurface.hxx>
#include <Law_BSpline.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <cmath>
#include <cstring>
#include <vector>

#include "geom_util.h"
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_helix.h"
#include "numbers.h"
#include "helix_ops.h"
#include "ops_common.h"
#include "topology.h"
#include "gmkernel/ops_testkit.h"
#include "test_hooks.h"

using namespace gmk;
using namespace gmk::ops;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The longest spine edge, in turns, that OCCT's sweep follows faithfully.
constexpr double kTurnsPerEdge = 4.0;
// Below this a radius or a length is none.
constexpr double kTiny = 1e-11;
// The finest tolerance the helical surfaces are made to.
constexpr double kFinestTolerance = 1e-7;

// What the twist and scale laws ask, in the path's own terms: the progress
// controls start at 0 (the law is turned round when it runs backwards).
struct ScrewLaw {
    double turn = 0.0;       // signed angle over the whole progress (> 0: right-handed)
    double c[3] = {0, 0, 0}; // axial progress controls, fractions of the length
    bool scaled = false;
    double endScale = 1.0;   // scale where the progress is complete
    bool hasPoint = false;
    gp_Pnt point;            // the scaling reference point
};

bool finite3(const double* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

int readLaw(const GM_swept_body_o_t& o, const std::vector<int>& pathVertices, ScrewLaw& law) {
    const GM_sweep_law_t& t = o.twist;
    if (!t.controls || !t.angles || t.n_angles != 2) return GM_ERR_bad_argument;
    if (!finite3(t.controls) || !std::isfinite(t.angles[0]) || !std::isfinite(t.angles[1]))
        return GM_ERR_bad_argument;
    double a0 = t.angles[0], a1 = t.angles[1];
    double c[3] = {t.controls[0], t.controls[1], t.controls[2]};
    if (c[0] > c[2]) {
        std::swap(a0, a1);
        std::swap(c[0], c[2]);
    }
    if (std::fabs(c[0]) > 1e-9 || std::fabs(c[2] - 1.0) > 1e-9) return GM_ERR_bad_argument;
    // A progress that turns back on itself is no screw motion.
    if (c[1] < 0.0 || c[1] > 1.0) return GM_ERR_bad_argument;
    law.turn = a1 - a0;
    law.c[0] = 0.0;
    law.c[1] = c[1];
    law.c[2] = 1.0;

    const GM_sweep_law_t& s = o.scale;
    if (s.kind == GM_sweep_law_linear) {
        if (s.n_values != 2 || !s.values || !std::isfinite(s.values[0]) || !std::isfinite(s.values[1]))
            return GM_ERR_bad_argument;
        // The value at the path's start vertex is where the progress is 0.
        double atStart = s.values[0], atEnd = s.values[1];
        if (s.vertices && pathVertices.size() == 2 && s.vertices[0] == pathVertices[1] &&
            s.vertices[1] == pathVertices[0])
            std::swap(atStart, atEnd);
        if (!(atStart > 0.0) || !(atEnd > 0.0)) return GM_ERR_bad_argument;
        law.scaled = true;
        law.endScale = atEnd / atStart;
        if (o.end_scale == GM_sweep_end_scale_point) {
            if (!finite3(o.end_scale_point)) return GM_ERR_bad_argument;
            law.hasPoint = true;
            law.point = gp_Pnt(o.end_scale_point[0], o.end_scale_point[1], o.end_scale_point[2]);
        }
    } else if (s.kind != GM_sweep_law_none && s.kind != 0) {
        return GM_ERR_bad_argument;
    }
    return GM_ERR_OK;
}

// The straight path: its start point (at start_vertex), unit direction and
// length. False when the path is not one straight run.
bool straightPath(const TopoDS_Shape& path, const TopoDS_Shape& startVertex, gp_Pnt& origin, gp_Dir& dir,
                  double& length) {
    TopTools_IndexedMapOfShape vertices;
    TopExp::MapShapes(path, TopAbs_VERTEX, vertices);
    if (vertices.Extent() < 2) return false;
    // the two ends: vertices used by one edge only
    TopTools_IndexedDataMapOfShapeListOfShape users;
    TopExp::MapShapesAndAncestors(path, TopAbs_VERTEX, TopAbs_EDGE, users);
    std::vector<gp_Pnt> ends;
    std::vector<TopoDS_Shape> endShapes;
    for (int i = 1; i <= users.Extent(); ++i)
        if (users(i).Extent() == 1) {
            ends.push_back(BRep_Tool::Pnt(TopoDS::Vertex(users.FindKey(i))));
            endShapes.push_back(users.FindKey(i));
        }
    if (ends.size() != 2) return false;
    if (!startVertex.IsNull() && startVertex.IsSame(endShapes[1])) {
        std::swap(ends[0], ends[1]);
    } else if (!startVertex.IsNull() && !startVertex.IsSame(endShapes[0])) {
        return false;
    }
    const gp_Vec v(ends[0], ends[1]);
    length = v.Magnitude();
    if (length <= kTiny) return false;
    origin = ends[0];
    dir = gp_Dir(v);
    const gp_Lin line(origin, dir);
    for (int i = 1; i <= vertices.Extent(); ++i)
        if (line.Distance(BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)))) > 1e-7) return false;
    return true;
}

// A point of the profile face off the axis: its centre, else the first
// vertex off it. False when every point lies on the axis.
bool pointOffAxis(const TopoDS_Face& face, const gp_Lin& axis, gp_Pnt& q) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    q = props.CentreOfMass();
    if (axis.Distance(q) > kTiny) return true;
    for (TopExp_Explorer e(face, TopAbs_VERTEX); e.More(); e.Next()) {
        q = BRep_Tool::Pnt(TopoDS::Vertex(e.Current()));
        if (axis.Distance(q) > kTiny) return true;
    }
    return false;
}

// The helical spine through q about the axis, split into edges of at most
// four turns; wire null when it cannot be made.
TopoDS_Wire helicalSpine(const gp_Lin& axis, const gp_Pnt& q, const ScrewLaw& law, double length, double tolerance) {
    const gp_Pnt foot = ElCLib::Value(ElCLib::Parameter(axis, q), axis);
    const double r = foot.Distance(q);
    const gp_Ax3 frame(foot, axis.Direction(), gp_Dir(gp_Vec(foot, q)));
    Handle(Geom_Surface) surface;
    double vScale = length;
    if (law.scaled && std::fabs(law.endScale - 1.0) > 1e-12) {
        const double alpha = std::atan(r * (law.endScale - 1.0) / length);
        surface = new Geom_ConicalSurface(frame, alpha, r);
        vScale = length / std::cos(alpha);
    } else {
        surface = new Geom_CylindricalSurface(frame, r);
    }
    TColgp_Array1OfPnt2d poles(1, 3);
    poles(1) = gp_Pnt2d(0.0, law.c[0] * vScale);
    poles(2) = gp_Pnt2d(law.turn / 2.0, law.c[1] * vScale);
    poles(3) = gp_Pnt2d(law.turn, law.c[2] * vScale);
    Handle(Geom2d_BezierCurve) curve = new Geom2d_BezierCurve(poles);
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::fabs(law.turn) / (kTwoPi * kTurnsPerEdge) - 1e-9)));
    std::vector<TopoDS_Vertex> vertices;
    for (int i = 0; i <= pieces; ++i) {
        const gp_Pnt2d uv = curve->Value(static_cast<double>(i) / pieces);
        vertices.push_back(BRepBuilderAPI_MakeVertex(surface->Value(uv.X(), uv.Y())).Vertex());
    }
    BRepBuilderAPI_MakeWire wire;
    for (int i = 0; i < pieces; ++i) {
        const double t0 = static_cast<double>(i) / pieces, t1 = static_cast<double>(i + 1) / pieces;
        BRepBuilderAPI_MakeEdge edge(curve, surface, vertices[i], vertices[i + 1], t0, t1);
        if (!edge.IsDone()) return TopoDS_Wire();
        TopoDS_Edge e = edge.Edge();
        if (!BRepLib::BuildCurves3d(e, tolerance, GeomAbs_C2, 14, 0)) return TopoDS_Wire();
        wire.Add(e);
        if (!wire.IsDone()) return TopoDS_Wire();
    }
    return wire.Wire();
}

// Axial progress, as a fraction of the length, at the fraction t of the
// turn (the turn angle is linear in t).
double progressAt(const ScrewLaw& law, double t) { return 2.0 * t * (1.0 - t) * law.c[1] + t * t; }

double scaleAt(const ScrewLaw& law, double t) {
    return law.scaled ? 1.0 + (law.endScale - 1.0) * progressAt(law, t) : 1.0;
}

// How the profile face meets its copy moved by a transformation that keeps
// it in its plane: apart (their boxes do not meet), clear, or overlapping
// (their common part thicker than the tolerance: twice its area over its
// perimeter; the thickness is multiplied by scale before the comparison).
// A boolean that cannot tell counts as clear.
enum class Copy { apart, clear, overlapping };

Copy meetsCopy(const TopoDS_Face& face, const Bnd_Box& box, const gp_Trsf& move, double scale, double tolerance) {
    const TopoDS_Shape copy = BRepBuilderAPI_Transform(face, move, Standard_True).Shape();
    Bnd_Box copyBox;
    BRepBndLib::Add(copy, copyBox);
    if (box.IsOut(copyBox)) return Copy::apart;
    BRepAlgoAPI_Common common;
    TopTools_ListOfShape args, tools;
    args.Append(face);
    tools.Append(copy);
    common.SetArguments(args);
    common.SetTools(tools);
    common.SetNonDestructive(Standard_True);  // the face is the body's own
    common.Build();
    if (!common.IsDone() || common.HasErrors()) return Copy::clear;
    GProp_GProps area, perimeter;
    BRepGProp::SurfaceProperties(common.Shape(), area);
    BRepGProp::LinearProperties(common.Shape(), perimeter);
    if (perimeter.Mass() > 0.0 && 2.0 * area.Mass() / perimeter.Mass() * scale > tolerance) return Copy::overlapping;
    return Copy::clear;
}

// The plane of a planar face, false for another surface.
bool facePlane(const TopoDS_Face& face, gp_Pln& plane) {
    const BRepAdaptor_Surface surface(face, Standard_False);
    if (surface.GetType() != GeomAbs_Plane) return false;
    plane = surface.Plane();
    return true;
}

// Whether the turns of the sweep overlap: the profile meets itself a whole
// turn on. A whole turn brings the profile back to its own half-plane,
// advanced along the axis and, with a scale, scaled about its reference
// point's foot on the axis; so the test is one of two faces in the profile's
// plane. It is made for the first and the last whole turn (the pitch and
// the scale change monotonically between them) and for as many turns on as
// the copy still reaches the profile. A profile plane that does not hold the
// axis direction (or, with a scale, the axis) leaves the copies in other
// planes: no cheap test there, and no refusal.
bool turnsOverlap(const TopoDS_Face& face, const gp_Lin& axis, const gp_Pnt& q, const ScrewLaw& law,
                  double length, double tolerance) {
    const double turns = std::fabs(law.turn) / kTwoPi;
    if (turns < 1.0 - 1e-9) return false;
    gp_Pln plane;
    if (!facePlane(face, plane)) return false;
    const gp_Dir d = axis.Direction();
    if (std::fabs(plane.Axis().Direction().Dot(d)) > 1e-9) return false;
    const gp_Pnt foot = ElCLib::Value(ElCLib::Parameter(axis, q), axis);
    const bool scaled = law.scaled && std::fabs(law.endScale - 1.0) > 1e-12;
    if (scaled && plane.Distance(foot) > tolerance) return false;
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    box.Enlarge(tolerance);
    const double step = 1.0 / turns;  // the fraction of the sweep one turn takes
    std::vector<double> starts{0.0};
    if (1.0 - step > 1e-9) starts.push_back(1.0 - step);
    for (const double t0 : starts) {
        const double z0 = length * progressAt(law, t0), s0 = scaleAt(law, t0);
        for (int k = 1; t0 + k * step <= 1.0 + 1e-9; ++k) {
            const double t1 = std::min(1.0, t0 + k * step);
            // the profile k turns on, seen from where it is at t0
            const double ratio = scaleAt(law, t1) / s0;
            const gp_Vec advance = gp_Vec(d) * ((length * progressAt(law, t1) - z0) / s0);
            gp_Trsf onward;
            onward.SetScale(foot, ratio);
            onward.SetTranslationPart(gp_Vec((1.0 - ratio) * foot.XYZ()) + advance);
            const Copy meets = meetsCopy(face, box, onward, s0, tolerance);
            if (meets == Copy::overlapping) return true;
            if (meets == Copy::apart) break;
        }
    }
    return false;
}

// Whether the turns of a sweep along a helical path overlap. The profile is
// carried rigidly, so a whole turn moves it by the path's advance over one
// turn (the pitch along the axis, and the spiral's growth outwards); the
// test is the profile against that copy, and the next ones while they reach
// it, in the profile's plane when that holds the advance.
bool pathTurnsOverlap(const TopoDS_Face& face, const std::vector<gp_Pnt>& turnPoints, double tolerance) {
    if (turnPoints.size() < 2) return false;
    gp_Pln plane;
    if (!facePlane(face, plane)) return false;
    const gp_Vec normal(plane.Axis().Direction());
    const gp_Vec advance(turnPoints[0], turnPoints[1]);
    // A spiral leans the profile a little off the meridian as the radius
    // grows, so the copy lies a little off its plane: where the sweep crosses
    // the profile's plane there, it leaves the profile moved by the advance
    // within that plane.
    if (std::fabs(normal.Dot(advance)) > std::max(tolerance, 0.01 * advance.Magnitude())) return false;
    Bnd_Box box;
    BRepBndLib::Add(face, box);
    box.Enlarge(tolerance);
    for (std::size_t k = 1; k < turnPoints.size(); ++k) {
        gp_Vec move(turnPoints[0], turnPoints[k]);
        move -= normal * normal.Dot(move);
        gp_Trsf onward;
        onward.SetTranslation(move);
        const Copy meets = meetsCopy(face, box, onward, 1.0, tolerance);
        if (meets == Copy::overlapping) return true;
        if (meets == Copy::apart) break;
    }
    return false;
}

// The points of a helical path, from its start, where the carried profile
// has turned through a whole number of turns: where the path's tangent, seen
// along the axis, has turned through a multiple of 2 pi (the profile turns
// with it in binormal mode, spiral or not).
std::vector<gp_Pnt> wholeTurnPoints(const TopoDS_Wire& wire, const gp_Dir& dir) {
    std::vector<gp_Pnt> points;
    double turned = 0.0;
    gp_Vec before;  // the last tangent, seen along the axis
    for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) {
        const TopoDS_Edge& e = x.Current();
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) return points;
        const bool reversed = e.Orientation() == TopAbs_REVERSED;
        const auto at = [&](int i, int n) { return reversed ? l - (l - f) * i / n : f + (l - f) * i / n; };
        const auto tangent = [&](double t) {
            gp_Vec v = c->DN(t, 1);
            if (reversed) v.Reverse();
            return v - gp_Vec(dir) * v.Dot(gp_Vec(dir));
        };
        if (points.empty()) {
            points.push_back(c->Value(at(0, 1)));
            before = tangent(at(0, 1));
        }
        const int samples = 4096;
        for (int i = 1; i <= samples; ++i) {
            const double t = at(i, samples);
            const gp_Vec now = tangent(t);
            if (before.Magnitude() <= 0.0 || now.Magnitude() <= 0.0) return points;
            const double step = before.Angle(now);
            const double next = kTwoPi * static_cast<double>(points.size());
            if (turned + step >= next) {
                // the parameter where the tangent reaches the whole turn
                double lo = at(i - 1, samples), hi = t;
                for (int k = 0; k < 50; ++k) {
                    const double mid = (lo + hi) / 2;
                    (before.Angle(tangent(mid)) < next - turned ? lo : hi) = mid;
                }
                points.push_back(c->Value((lo + hi) / 2));
            }
            turned += step;
            before = now;
        }
    }
    return points;
}

}  // namespace

namespace gmk::ops {

static int pipeAlongSpine(int profile, int path, const TopoDS_Shape& pathShape, const TopoDS_Face& face,
                   const TopoDS_Wire& spine, const gp_Dir& dir, const ScrewLaw* lawOrNull, const gp_Pnt& origin,
                   double tolerance, GM_swept_body_r_t* results);

// The helical sweep behind GM_BODY_make_swept_body (see gm_ops.h).
int helicalSweptBody(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                     GM_swept_body_r_t* results) {
    TopoDS_Shape profileShape, pathShape, startShape;
    if (int err = bodyShape(profile, profileShape)) return err;
    if (int err = bodyShape(path, pathShape)) return err;
    if (startVertex) {
        if (int err = shapeOf(startVertex, startShape)) return err;
        if (startShape.ShapeType() != TopAbs_VERTEX || bodyOf(startVertex) != path) return GM_ERR_bad_argument;
    }
    if (!std::isfinite(options.tolerance) || !num::tolerance(options.tolerance)) return GM_ERR_bad_argument;
    std::vector<int> pathVertices;
    {
        TopTools_IndexedMapOfShape map;
        subTags(path, pathShape, TopAbs_VERTEX, map, pathVertices);
    }
    ScrewLaw law;
    if (int err = readLaw(options, pathVertices, law)) return err;

    // one face, one loop
    TopoDS_Face face;
    int nFaces = 0;
    for (TopExp_Explorer e(profileShape, TopAbs_FACE); e.More(); e.Next(), ++nFaces) face = TopoDS::Face(e.Current());
    if (nFaces != 1 || hasSolid(profileShape)) return GM_ERR_bad_body_type;
    int nWires = 0;
    for (TopExp_Explorer e(face, TopAbs_WIRE); e.More(); e.Next()) ++nWires;
    gp_Pnt origin;
    gp_Dir dir;
    double length = 0.0;
    if (!straightPath(pathShape, startShape, origin, dir, length)) return GM_ERR_bad_argument;
    if (!(length <= GM_SIZE_LENGTH)) return GM_ERR_bad_argument;
    const gp_Lin axis(origin, dir);
    gp_Pnt q;
    const bool offAxis = law.hasPoint ? axis.Distance(law.point) > kTiny : pointOffAxis(face, axis, q);
    if (law.hasPoint) q = law.point;
    if (nWires != 1 || !offAxis) {
        results->status = GM_sweep_status_bad_profile;
        return GM_ERR_OK;
    }
    const double tolerance = options.tolerance > 0.0 ? options.tolerance : 1e-5;
    // A profile reaching the axis turns over itself there: the screw motion
    // carries its points on either side of the axis through one another.
    {
        Bnd_Box box;
        BRepBndLib::Add(face, box);
        const double reach = std::sqrt(box.SquareExtent()) + length;
        const gp_Pnt from = origin.Translated(-reach * gp_Vec(dir)), to = origin.Translated(reach * gp_Vec(dir));
        BRepExtrema_DistShapeShape gap(face, BRepBuilderAPI_MakeEdge(from, to).Edge());
        if (!gap.IsDone() || gap.Value() <= tolerance) {
            results->status = GM_sweep_status_self_intersect;
            return GM_ERR_OK;
        }
    }

    if (turnsOverlap(face, axis, q, law, length, tolerance)) {
        results->status = GM_sweep_status_self_intersect;
        return GM_ERR_OK;
    }

    const TopoDS_Wire spine = helicalSpine(axis, q, law, length, tolerance);
    if (spine.IsNull()) {
        results->status = GM_sweep_status_bad_law;
        return GM_ERR_OK;
    }
    return pipeAlongSpine(profile, path, pathShape, face, spine, dir, &law, origin, tolerance, results);
}

// The helical-path sweep behind GM_BODY_make_swept_body (mode 22211): the
// path is the helix itself; its axis (the direction its second differences
// at equal parameter steps are all square to: a helix whose turn grows with
// its parameter) is the fixed binormal. Planar paths and paths that are no
// helix take the ordinary sweep.
int helicalPathSweptBody(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                         GM_swept_body_r_t* results) {
    TopoDS_Shape profileShape, pathShape, startShape;
    if (int err = bodyShape(profile, profileShape)) return err;
    if (int err = bodyShape(path, pathShape)) return err;
    if (!std::isfinite(options.tolerance) || !num::tolerance(options.tolerance)) return GM_ERR_bad_argument;
    if (startVertex) {
        if (int err = shapeOf(startVertex, startShape)) return err;
        if (startShape.ShapeType() != TopAbs_VERTEX || bodyOf(startVertex) != path) return GM_ERR_bad_argument;
    }
    TopoDS_Face face;
    int nFaces = 0;
    for (TopExp_Explorer e(profileShape, TopAbs_FACE); e.More(); e.Next(), ++nFaces) face = TopoDS::Face(e.Current());
    if (nFaces != 1 || hasSolid(profileShape)) return GM_ERR_bad_body_type;
    // the path: one edge chain run from the start vertex
    std::vector<TopoDS_Edge> edges;
    for (TopExp_Explorer e(pathShape, TopAbs_EDGE); e.More(); e.Next()) edges.push_back(TopoDS::Edge(e.Current()));
    // A path that is no helix takes the ordinary sweep.
    auto ordinary = [&] { return sweepProfile(profile, path, startVertex, options, results); };
    if (edges.empty() || hasFace(pathShape)) return ordinary();
    BRepBuilderAPI_MakeWire chain;
    for (const TopoDS_Edge& e : edges) chain.Add(e);
    if (!chain.IsDone()) return ordinary();
    if (BRepLib_FindSurface(chain.Wire(), 1e-7, Standard_True).Found()) return ordinary();
    TopoDS_Wire wire = chain.Wire();
    TopoDS_Vertex first, last;
    TopExp::Vertices(wire, first, last);
    if (!startShape.IsNull() && startShape.IsSame(last) && !startShape.IsSame(first)) {
        wire.Reverse();
        std::swap(first, last);
    } else if (!startShape.IsNull() && !startShape.IsSame(first)) {
        return ordinary();
    }
    // The axis direction: the sum of the cross products of successive second
    // differences; every second difference must be square to it.
    std::vector<gp_Vec> seconds;
    for (const TopoDS_Edge& e : edges) {
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) continue;
        const int n = 64;
        const double h = (l - f) / n;
        for (int k = 1; k < n; ++k) {
            const double t = f + k * h;
            seconds.push_back(gp_Vec(c->Value(t - h).XYZ() - 2.0 * c->Value(t).XYZ() + c->Value(t + h).XYZ()));
        }
    }
    gp_Vec sum(0, 0, 0);
    for (size_t k = 0; k + 1 < seconds.size(); ++k) {
        const gp_Vec x = seconds[k].Crossed(seconds[k + 1]);
        sum += (sum.Dot(x) < 0.0 ? -x : x);
    }
    const gp_Pnt a = BRep_Tool::Pnt(first), b = BRep_Tool::Pnt(last);
    if (sum.Magnitude() <= 1e-300) return ordinary();
    gp_Dir dir(sum);
    for (const gp_Vec& v : seconds)
        if (std::fabs(v.Dot(gp_Vec(dir))) > 1e-3 * (v.Magnitude() + 1e-12)) return ordinary();
    if (gp_Vec(a, b).Dot(gp_Vec(dir)) < 0.0) dir.Reverse();
    // Spine edges OCCT's pipe follows faithfully: each edge cut where the
    // turn about the axis reaches a multiple of four turns.
    BRepBuilderAPI_MakeWire spine;
    double turned = 0.0;
    for (BRepTools_WireExplorer x(wire); x.More(); x.Next()) {
        const TopoDS_Edge& e = x.Current();
        double f = 0, l = 0;
        Handle(Geom_Curve) c = BRep_Tool::Curve(e, f, l);
        if (c.IsNull()) return ordinary();
        const bool reversed = e.Orientation() == TopAbs_REVERSED;
        const int samples = 4096;
        std::vector<double> cuts{reversed ? l : f};
        auto radial = [&](double t) {
            const gp_Vec v(a, c->Value(t));
            return v - gp_Vec(dir) * v.Dot(gp_Vec(dir));
        };
        gp_Vec prev = radial(cuts.front());
        for (int i = 1; i <= samples; ++i) {
            const double t = reversed ? l - (l - f) * i / samples : f + (l - f) * i / samples;
            const gp_Vec r = radial(t);
            if (prev.Magnitude() > 0 && r.Magnitude() > 0) turned += prev.Angle(r);
            prev = r;
            if (turned > kTwoPi * kTurnsPerEdge + 1e-9 && i < samples) {
                cuts.push_back(t);
                turned -= kTwoPi * kTurnsPerEdge;
            }
        }
        cuts.push_back(reversed ? f : l);
        for (size_t i = 0; i + 1 < cuts.size(); ++i) {
            const double t0 = std::min(cuts[i], cuts[i + 1]), t1 = std::max(cuts[i], cuts[i + 1]);
            TopoDS_Edge piece = BRepBuilderAPI_MakeEdge(c, t0, t1).Edge();
            if (reversed) piece.Reverse();
            spine.Add(piece);
            if (!spine.IsDone()) return ordinary();
        }
    }
    const double tolerance = options.tolerance > 0.0 ? options.tolerance : 1e-5;
    if (pathTurnsOverlap(face, wholeTurnPoints(wire, dir), tolerance)) {
        results->status = GM_sweep_status_self_intersect;
        return GM_ERR_OK;
    }
    return pipeAlongSpine(profile, path, pathShape, face, spine.Wire(), dir, nullptr, a, tolerance, results);
}

// The profile face carried along the helical spine in binormal mode (the
// axis as binormal), scaled by the law when it has a scale; tracked from the
// profile and the path.
static int pipeAlongSpine(int profile, int path, const TopoDS_Shape& pathShape, const TopoDS_Face& face,
                   const TopoDS_Wire& spine, const gp_Dir& dir, const ScrewLaw* lawOrNull, const gp_Pnt& origin,
                   double tolerance, GM_swept_body_r_t* results) {
    const ScrewLaw law = lawOrNull ? *lawOrNull : ScrewLaw{};
    const TopoDS_Wire outer = BRepTools::OuterWire(face);
    BRepBuilderAPI_Copy copy(outer);
    const TopoDS_Wire carried = TopoDS::Wire(copy.Shape());
    TopoDS_Shape solid;
    std::vector<std::pair<TopoDS_Shape, TopTools_ListOfShape>> generated;
    try {
        BRepOffsetAPI_MakePipeShell ps(spine);
        ps.SetMode(dir);
        if (law.scaled) {
            // linear in the axial progress, which is quadratic in the spine's parameter
            TColStd_Array1OfReal poles(1, 3), knots(1, 2);
            TColStd_Array1OfInteger mults(1, 2);
            for (int i = 0; i < 3; ++i) poles(i + 1) = 1.0 + (law.endScale - 1.0) * law.c[i];
            // the spine's parameters run on from edge to edge
            const double first = 0.0;
            double last = 0.0;
            for (TopExp_Explorer e(spine, TopAbs_EDGE); e.More(); e.Next()) {
                double f = 0, l = 0;
                BRep_Tool::Range(TopoDS::Edge(e.Current()), f, l);
                last += l - f;
            }
            knots(1) = first;
            knots(2) = last;
            mults(1) = 3;
            mults(2) = 3;
            Handle(Law_BSpline) bs = new Law_BSpline(poles, knots, mults, 2);
            Handle(Law_BSpFunc) fn = new Law_BSpFunc(bs, first, last);
            ps.SetLaw(carried, fn, Standard_False, Standard_False);
        } else {
            ps.Add(carried, Standard_False, Standard_False);
        }
        ps.SetTolerance(tolerance, tolerance, 1e-2);
        ps.Build();
        if (!ps.IsDone() || !ps.MakeSolid()) {
            results->status = GM_sweep_status_bad_law;
            return GM_ERR_OK;
        }
        solid = ps.Shape();
        for (TopExp_Explorer e(outer, TopAbs_EDGE); e.More(); e.Next())
            generated.emplace_back(e.Current(), ps.Generated(copy.ModifiedShape(e.Current())));
    } catch (const Standard_Failure&) {
        results->status = GM_sweep_status_bad_law;
        return GM_ERR_OK;
    }
    if (!hasSolid(solid) || !isValidShape(solid)) {
        results->status = GM_sweep_status_bad_law;
        return GM_ERR_OK;
    }
    // a scale law may carry the profile out of the model box
    {
        Bnd_Box box;
        BRepBndLib::Add(solid, box);
        double x0, y0, z0, x1, y1, z1;
        box.Get(x0, y0, z0, x1, y1, z1);
        for (double c : {x0, y0, z0, x1, y1, z1})
            if (!(std::fabs(c) <= GM_SIZE_BOX)) {
                results->status = GM_sweep_status_bad_law;
                return GM_ERR_OK;
            }
    }
    const int body = newBody(solid, partitionOf(path));
    if (body <= 0) return GM_ERR_general;

    // Tracking: side faces after their profile edge and the path edge,
    // caps after the profile face and the path end they lie at.
    TrackBuilder tb;
    std::vector<int> pathEdges;
    {
        TopTools_IndexedMapOfShape map;
        subTags(path, pathShape, TopAbs_EDGE, map, pathEdges);
    }
    const int pathEdge = pathEdges.empty() ? 0 : pathEdges.front();
    TopTools_IndexedMapOfShape sides;
    for (const auto& [edge, faces] : generated) {
        std::vector<int> products;
        for (TopTools_ListOfShape::Iterator it(faces); it.More(); it.Next())
            if (it.Value().ShapeType() == TopAbs_FACE) {
                sides.Add(it.Value());
                if (const int f = tagOf(body, it.Value())) products.push_back(f);
            }
        if (!products.empty()) tb.add(GM_track_created, GM_CLASS_face, {tagOf(profile, edge), pathEdge}, products);
    }
    // The start cap lies where the profile is (a whole number of turns puts
    // the end cap in the profile's plane too, further along the axis).
    GProp_GProps profileProps;
    BRepGProp::SurfaceProperties(face, profileProps);
    const gp_Pnt profileCentre = profileProps.CentreOfMass();
    int startTag = 0, endTag = 0;
    {
        // the path end at the profile and the far one
        TopTools_IndexedDataMapOfShapeListOfShape users;
        TopExp::MapShapesAndAncestors(pathShape, TopAbs_VERTEX, TopAbs_EDGE, users);
        for (int i = 1; i <= users.Extent(); ++i) {
            if (users(i).Extent() != 1) continue;
            const gp_Pnt p = BRep_Tool::Pnt(TopoDS::Vertex(users.FindKey(i)));
            (p.Distance(origin) < 1e-7 ? startTag : endTag) = tagOf(path, users.FindKey(i));
        }
    }
    const int faceTag = tagOf(profile, face);
    for (TopExp_Explorer e(solid, TopAbs_FACE); e.More(); e.Next()) {
        if (sides.Contains(e.Current())) continue;
        GProp_GProps capProps;
        BRepGProp::SurfaceProperties(e.Current(), capProps);
        const bool atStart = capProps.CentreOfMass().Distance(profileCentre) < 1e-6;
        const int cap = tagOf(body, e.Current());
        if (cap) tb.add(GM_track_created, GM_CLASS_face, {faceTag, atStart ? startTag : endTag}, {cap});
    }
    if (int err = tb.handOutTo(&results->tracking)) {
        int doomed = body;
        GM_ENTITY_delete(1, &doomed);
        return err;
    }
    noteValid(solid);
    results->body = body;
    results->status = GM_sweep_status_done;
    return GM_ERR_OK;
}

}  // namespace gmk::ops

extern "C" void GM_sweep_law_init(GM_sweep_law_t* law) {
    if (!law) return;
    std::memset(law, 0, sizeof *law);
    law->kind = GM_sweep_law_none;
    law->member_c = 1;
    law->knot_type = GM_sweep_law_knots_uniform;
}

extern "C" void GM_swept_body_o_init(GM_swept_body_o_t* options) {
    if (!options) return;
    std::memset(options, 0, sizeof *options);
    options->o_t_version = 8;
    options->alignment = GM_sweep_align_normal;
    options->path_token = GM_sweep_path_token;
    options->twist_token = GM_sweep_twist_token;
    GM_sweep_law_init(&options->twist);
    GM_sweep_law_init(&options->scale);
    options->mode = GM_sweep_mode_axis_path;
    options->tolerance = 1e-5;
    options->flag_a = 1;
    options->flag_b = 1;
    options->end_scale = GM_sweep_end_scale_none;
}

extern "C" int GM_BODY_ask_helical_turns_overlap(int profile, const GM_axis1_t* axis, const GM_interval_t* turns,
                                                  double pitch, double spiral, double tolerance, int* overlap) {
    GM_GUARD_BEGIN
    if (!overlap || !axis || !turns) return GM_ERR_bad_argument;
    *overlap = 0;
    if (!num::axis(*axis) || !num::interval(*turns) || !num::size(pitch) || !num::length(spiral) ||
        !num::tolerance(tolerance) || !(turns->value[1] >= turns->value[0]))
        return GM_ERR_bad_argument;
    gp_Dir d;
    if (!geo::toDir(axis->axis, d)) return GM_ERR_bad_argument;
    TopoDS_Shape shape;
    if (int err = bodyShape(profile, shape)) return err;
    TopoDS_Face face;
    int nFaces = 0;
    for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next(), ++nFaces) face = TopoDS::Face(e.Current());
    if (nFaces != 1 || hasSolid(shape)) return GM_ERR_bad_body_type;
    const gp_Lin line(toPnt(axis->location), d);
    gp_Pnt q;
    if (!pointOffAxis(face, line, q)) return GM_ERR_OK;
    // A whole turn of the motion moves every point by the pitch along the
    // axis and the spiral outwards in the half plane of q.
    const gp_Pnt foot = ElCLib::Value(ElCLib::Parameter(line, q), line);
    const gp_Vec perTurn = gp_Vec(d) * pitch + gp_Vec(foot, q).Normalized() * spiral;
    const double wholeTurns = std::floor(turns->value[1] - turns->value[0] + 1e-9);
    std::vector<gp_Pnt> turnPoints;
    for (int k = 0; k <= wholeTurns; ++k) turnPoints.push_back(q.Translated(perTurn * k));
    *overlap = pathTurnsOverlap(face, turnPoints, std::max(tolerance, kFinestTolerance)) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_CURVE_output_vectors(int curve, const GM_interval_t* interval, double chordal, double angular,
                                       double length, int* n_vectors, GM_vector_t** vectors) {
    GM_GUARD_BEGIN
    if (!interval || !n_vectors || !vectors) return GM_ERR_bad_argument;
    *n_vectors = 0;
    *vectors = nullptr;
    if (!num::interval(*interval) || !(chordal > 0.0) || !num::tolerance(chordal) || !num::angle(angular) ||
        !num::length(length))
        return GM_ERR_bad_argument;
    Handle(Geom_Curve) c;
    if (int err = curveOf(curve, c)) return err;
    GeomAdaptor_Curve adaptor(c, interval->value[0], interval->value[1]);
    GCPnts_QuasiUniformDeflection points(adaptor, chordal, interval->value[0], interval->value[1]);
    if (!points.IsDone() || points.NbPoints() < 1) return GM_ERR_general;
    std::vector<GM_vector_t> out;
    out.reserve(static_cast<std::size_t>(points.NbPoints()));
    for (int i = 1; i <= points.NbPoints(); ++i) {
        const gp_Pnt p = points.Value(i);
        out.push_back(GM_vector_t{{p.X(), p.Y(), p.Z()}});
    }
    return handOutVec(out, n_vectors, vectors);
    GM_GUARD_END
}

// ---- raw counterparts for the benchmarks --------------------------------------------

int gmk::hooks::raw_helix_spring(double a, double rc, double pitch, double turns, int* n_faces,
                                        double* volume) {
    GM_GUARD_BEGIN
    if (!num::size(a) || !num::size(rc) || !num::size(pitch) || !(turns > 0.0) || turns > 1e4)
        return GM_ERR_bad_argument;
    const gp_Circ circle(gp_Ax2(gp_Pnt(rc, 0, 0), gp_Dir(0, 1, 0)), a);
    const TopoDS_Wire profile = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle)).Wire();
    ScrewLaw law;
    law.turn = kTwoPi * turns;
    law.c[1] = 0.5;
    law.c[2] = 1.0;
    const gp_Lin axis(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1));
    const TopoDS_Wire spine = helicalSpine(axis, gp_Pnt(rc, 0, 0), law, pitch * turns, 1e-5);
    if (spine.IsNull()) return GM_ERR_general;
    BRepOffsetAPI_MakePipeShell ps(spine);
    ps.SetMode(gp_Dir(0, 0, 1));
    ps.Add(profile, Standard_False, Standard_False);
    ps.Build();
    if (!ps.IsDone() || !ps.MakeSolid()) return GM_ERR_sweep_failed;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(ps.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    if (volume) {
        GProp_GProps props;
        BRepGProp::VolumeProperties(ps.Shape(), props);
        *volume = props.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int gmk::hooks::raw_glued_subtract(GM_tag_t target, GM_tag_t tool, double fuzzy, int* n_faces) {
    GM_GUARD_BEGIN
    if (!num::tolerance(fuzzy)) return GM_ERR_bad_argument;
    TopoDS_Shape t, s;
    if (int err = bodyShape(target, t)) return err;
    if (int err = bodyShape(tool, s)) return err;
    TopTools_ListOfShape args, tools;
    args.Append(t);
    tools.Append(s);
    BRepAlgoAPI_Cut cut;
    cut.SetArguments(args);
    cut.SetTools(tools);
    cut.SetNonDestructive(Standard_True);
    cut.SetGlue(BOPAlgo_GlueShift);
    cut.SetFuzzyValue(fuzzy);
    cut.Build();
    if (cut.HasErrors() || !cut.IsDone()) return GM_ERR_bool_failed;
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(cut.Shape(), TopAbs_FACE, faces);
    if (n_faces) *n_faces = faces.Extent();
    return GM_ERR_OK;
    GM_GUARD_END
}
