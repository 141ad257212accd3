// Closest points between entities (range), coincidence of geometry,
// bounding boxes, mass properties and point containment.
#include "geom_util.h"
#include "gmkernel/gm_estimate.h"
#include "numbers.h"
#include "point_class.h"
#include "imprint_reads.h"
#include "compare_switch.h"
#include "ops_common.h"

#include "analytic_figures.h"
#include "body_figures.h"
#include "face_mass.h"
#include "face_memo.h"
#include "faces_hold_all.h"
#include "topology.h"
#include "wire_boxes.h"
#include "test_hooks.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <Extrema_GenLocateExtPS.hxx>
#include <Extrema_POnSurf.hxx>
#include <Precision.hxx>
#include <gp_Pnt2d.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <limits>

using namespace gmk;
using namespace gmk::geo;

namespace {

// Room added round a shape's box before a point outside it is taken as clear
// of the shape (the box is computed in floating point).
constexpr double kBoxMargin = 1e-6;
// How much nearer than OCCT's answer a face's own foot must be to replace it
// (answers as near as OCCT's stay OCCT's).
constexpr double kNearerFoot = 1e-9;

bool isGeometry(int cls) { return GM_CLASS_is_curve(cls) || GM_CLASS_is_surface(cls) || cls == GM_CLASS_point; }

// Parameters of a point on an entity: the curve parameter of an edge or
// curve, the surface parameters of a face or surface; zeros otherwise.
void parametersOn(int tag, const gp_Pnt& p, double params[2]) {
    params[0] = params[1] = 0.0;
    const Entity* e = find(tag);
    if (!e) return;
    if (e->cls == GM_CLASS_edge || GM_CLASS_is_curve(e->cls)) {
        Handle(Geom_Curve) c;
        if (curveOf(tag, c)) return;
        double f, l, t, d;
        if (e->cls == GM_CLASS_edge) {
            TopoDS_Shape s;
            shapeOf(tag, s);
            BRep_Tool::Range(TopoDS::Edge(s), f, l);
        } else {
            curveRange(c, f, l);
        }
        if (projectOnCurve(c, p, f, l, t, d)) params[0] = t;
    } else if (e->cls == GM_CLASS_face || GM_CLASS_is_surface(e->cls)) {
        Handle(Geom_Surface) s;
        if (surfaceOf(tag, s)) return;
        double u0, u1, v0, v1, u, v, d;
        surfaceBox(s, u0, u1, v0, v1);
        if (projectOnSurface(s, p, u0, u1, v0, v1, u, v, d)) {
            params[0] = u;
            params[1] = v;
        }
    }
}

// One end of an answer: the entity asked about, the face, edge or vertex of
// it at the minimum (0 when that is the entity itself or it has no topology).
GM_range_end_t endFor(int tag, const TopoDS_Shape& support, const gp_Pnt& p) {
    GM_range_end_t end{};
    end.entity = tag;
    end.vector = toGM(p);
    const Entity* e = find(tag);
    if (e && !isGeometry(e->cls) && !support.IsNull()) {
        TopoDS_Shape within;
        shapeOf(tag, within);
        int t = modelTagOf(bodyOf(tag), within, support);
        end.topology = (t == tag) ? 0 : t;
    }
    int paramOwner = end.topology ? end.topology : tag;
    const Entity* pe = find(paramOwner);
    if (pe && pe->cls == GM_CLASS_vertex && e && (e->cls == GM_CLASS_edge || e->cls == GM_CLASS_face))
        paramOwner = tag;  // a vertex of an edge or face: its parameters on that entity
    parametersOn(paramOwner, p, end.parameters);
    return end;
}

// The face's own feet are sought from a grid of this many cells a side over
// its parameter box: every cell corner nearer than its neighbours starts a
// local search (at most kFootSeeds of them, nearest first).
constexpr int kFootGrid = 24;
constexpr int kFootSeeds = 8;

// The nearest point of a free-form face (a B-surface or other surface that
// is no plane, cylinder, cone, sphere or torus) to a position, when it is
// nearer than `within`: a foot inside the face. OCCT's distance between
// shapes asks the surface's global extremum search, which on some
// B-surfaces reports no answer with the minimum asked for (a loft of half
// circles, degree 8 by 2, from any point) or a wrong one (a bicubic bump
// seen from far above), and misses the interior minimum with all extrema
// asked for; the distance then falls back to the face's edges, far from the
// true foot. Here the distance is sampled over the face's parameter box and
// each local minimum of the samples refined by a local search of the
// distance, kept when it lies inside the face. False when no foot is nearer.
bool nearerFreeFormFoot(const TopoDS_Shape& shape, const gp_Pnt& p, double within, gp_Pnt& foot, TopoDS_Shape& face) {
    bool found = false;
    Bnd_Box point;
    point.Add(p);
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
        const TopoDS_Face& f = TopoDS::Face(x.Current());
        const BRepAdaptor_Surface surface(f, Standard_True);
        const GeomAbs_SurfaceType type = surface.GetType();
        if (type == GeomAbs_Plane || type == GeomAbs_Cylinder || type == GeomAbs_Cone || type == GeomAbs_Sphere ||
            type == GeomAbs_Torus)
            continue;
        Bnd_Box box;
        BRepBndLib::Add(f, box);
        if (box.IsVoid() || box.Distance(point) >= within + kBoxMargin) continue;
        const double u0 = surface.FirstUParameter(), u1 = surface.LastUParameter();
        const double v0 = surface.FirstVParameter(), v1 = surface.LastVParameter();
        if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1) || !(u1 > u0) ||
            !(v1 > v0))
            continue;
        constexpr int n = kFootGrid;
        std::vector<double> d((n + 1) * (n + 1));
        const auto uAt = [&](int i) { return u0 + (u1 - u0) * i / n; };
        const auto vAt = [&](int j) { return v0 + (v1 - v0) * j / n; };
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) d[(size_t)(i * (n + 1) + j)] = surface.Value(uAt(i), vAt(j)).Distance(p);
        std::vector<std::pair<double, std::pair<int, int>>> seeds;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= n; ++j) {
                const double here = d[(size_t)(i * (n + 1) + j)];
                bool least = true;
                for (int di = -1; di <= 1 && least; ++di)
                    for (int dj = -1; dj <= 1 && least; ++dj) {
                        const int a = i + di, b = j + dj;
                        if ((di || dj) && a >= 0 && a <= n && b >= 0 && b <= n)
                            least = here <= d[(size_t)(a * (n + 1) + b)];
                    }
                if (least) seeds.push_back({here, {i, j}});
            }
        std::sort(seeds.begin(), seeds.end());
        if (seeds.size() > static_cast<size_t>(kFootSeeds)) seeds.resize(kFootSeeds);
        const double tol = std::max(BRep_Tool::Tolerance(f), Precision::Confusion());
        Extrema_GenLocateExtPS locate(surface, Precision::PConfusion(), Precision::PConfusion());
        for (const auto& seed : seeds) {
            double u = uAt(seed.second.first), v = vAt(seed.second.second);
            locate.Perform(p, u, v, Standard_True);
            if (locate.IsDone()) locate.Point().Parameter(u, v);
            u = std::clamp(u, u0, u1);
            v = std::clamp(v, v0, v1);
            const gp_Pnt q = surface.Value(u, v);
            const double dq = q.Distance(p);
            if (!(dq < within)) continue;
            BRepClass_FaceClassifier inside(f, gp_Pnt2d(u, v), tol);
            if (inside.State() != TopAbs_IN && inside.State() != TopAbs_ON) continue;
            within = dq;
            foot = q;
            face = f;
            found = true;
        }
    }
    return found;
}

// Minimum between two shapes standing for entities (tag2 0: shape2 is a position).
int rangeShapes(int tag1, const TopoDS_Shape& s1, int tag2, const TopoDS_Shape& s2, const GM_range_o_t* o,
                int* result, GM_range_t* range) {
    *result = GM_RANGE_not_found;
    *range = GM_range_t{};
    BRepExtrema_DistShapeShape dss(s1, s2, Extrema_ExtFlag_MIN);
    if (!dss.IsDone() || dss.NbSolution() < 1) return GM_ERR_OK;
    double d = dss.Value();
    gp_Pnt on1 = dss.PointOnShape1(1);
    TopoDS_Shape support1 = dss.SupportOnShape1(1);
    // a position: a free-form face may hold a nearer foot than OCCT found
    if (!tag2 && s2.ShapeType() == TopAbs_VERTEX) {
        gp_Pnt foot;
        TopoDS_Shape face;
        if (nearerFreeFormFoot(s1, BRep_Tool::Pnt(TopoDS::Vertex(s2)), d - kNearerFoot, foot, face)) {
            d = foot.Distance(BRep_Tool::Pnt(TopoDS::Vertex(s2)));
            on1 = foot;
            support1 = face;
        }
    }
    if (o && o->have_max && d > o->max_distance) return GM_ERR_OK;
    range->distance = d;
    range->end[0] = endFor(tag1, support1, on1);
    if (tag2)
        range->end[1] = endFor(tag2, dss.SupportOnShape2(1), dss.PointOnShape2(1));
    else
        range->end[1].vector = toGM(dss.PointOnShape2(1));
    *result = GM_RESULT_range_found;
    return GM_ERR_OK;
}

// Local minima between an entity and a position, nearest first.
std::vector<GM_range_t> localRanges(int tag, const gp_Pnt& p) {
    std::vector<GM_range_t> out;
    const Entity* e = find(tag);
    if (!e) return out;
    auto add = [&](const gp_Pnt& q, double d, double a, double b) {
        GM_range_t r{};
        r.distance = d;
        r.end[0].entity = tag;
        r.end[0].vector = toGM(q);
        r.end[0].parameters[0] = a;
        r.end[0].parameters[1] = b;
        r.end[1].vector = toGM(p);
        out.push_back(r);
    };
    if (GM_CLASS_is_curve(e->cls)) {
        double f, l;
        curveRange(e->curve, f, l);
        for (const Foot& ft : curveFeet(e->curve, p, f, l)) add(ft.p, ft.dist, ft.a, 0);
        return out;
    }
    if (GM_CLASS_is_surface(e->cls)) {
        double u0, u1, v0, v1;
        surfaceBox(e->surface, u0, u1, v0, v1);
        for (const Foot& ft : surfaceFeet(e->surface, p, u0, u1, v0, v1)) add(ft.p, ft.dist, ft.a, ft.b);
        return out;
    }
    if (e->cls == GM_CLASS_point) {
        add(e->point, e->point.Distance(p), 0, 0);
        return out;
    }
    TopoDS_Shape s;
    if (shapeForEntity(tag, s) || s.IsNull()) return out;
    BRepExtrema_DistShapeShape dss(s, BRepBuilderAPI_MakeVertex(p).Vertex(), Extrema_ExtFlag_MIN);
    if (!dss.IsDone()) return out;
    for (int i = 1; i <= dss.NbSolution(); ++i) {
        GM_range_t r{};
        r.distance = dss.Value();
        r.end[0] = endFor(tag, dss.SupportOnShape1(i), dss.PointOnShape1(i));
        r.end[1].vector = toGM(p);
        bool dup = false;
        for (const GM_range_t& x : out)
            if (x.end[0].topology == r.end[0].topology &&
                toPnt(x.end[0].vector).Distance(toPnt(r.end[0].vector)) <= GM_LINEAR_TOLERANCE)
                dup = true;
        if (!dup) out.push_back(r);
    }
    return out;
}

// Sample points of a curve or surface (a face stands for its surface, an
// edge for its curve) over its clipped range.
bool samplesOf(int tag, std::vector<gp_Pnt>& pts, Handle(Geom_Curve)& c, Handle(Geom_Surface)& s) {
    const Entity* e = find(tag);
    if (!e) return false;
    if (e->cls == GM_CLASS_edge || GM_CLASS_is_curve(e->cls)) {
        if (curveOf(tag, c)) return false;
        double f, l;
        curveRange(c, f, l);
        for (int i = 0; i <= 8; ++i) pts.push_back(c->Value(f + (l - f) * i / 8.0));
        return true;
    }
    if (e->cls == GM_CLASS_face || GM_CLASS_is_surface(e->cls)) {
        if (surfaceOf(tag, s)) return false;
        double u0, u1, v0, v1;
        surfaceBox(s, u0, u1, v0, v1);
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 4; ++j) pts.push_back(s->Value(u0 + (u1 - u0) * i / 4.0, v0 + (v1 - v0) * j / 4.0));
        return true;
    }
    return false;
}

bool allOn(const std::vector<gp_Pnt>& pts, const Handle(Geom_Curve)& c, const Handle(Geom_Surface)& s,
           double tol) {
    for (const gp_Pnt& p : pts) {
        double a, b, d;
        if (!c.IsNull()) {
            double f, l;
            curveRange(c, f, l);
            if (!projectOnCurve(c, p, f, l, a, d) || d > tol) return false;
        } else {
            double u0, u1, v0, v1;
            surfaceBox(s, u0, u1, v0, v1);
            if (!projectOnSurface(s, p, u0, u1, v0, v1, a, b, d) || d > tol) return false;
        }
    }
    return true;
}

// The nearest of the ranges that rangeOne finds from each of n topols: the
// first found at the least distance; GM_RANGE_not_found when none is.
template <class RangeOne>
int nearestOf(int n_topols, const int* topols, int* result, GM_range_t* range, RangeOne rangeOne) {
    if (n_topols < 0 || (n_topols && !topols) || !result || !range) return GM_ERR_bad_argument;
    *result = GM_RANGE_not_found;
    *range = GM_range_t{};
    for (int i = 0; i < n_topols; ++i) {
        int r = 0;
        GM_range_t g;
        if (int err = rangeOne(topols[i], &r, &g)) return err;
        if (r == GM_RESULT_range_found && (*result != GM_RESULT_range_found || g.distance < range->distance)) {
            *result = r;
            *range = g;
        }
    }
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

int GM_TOPOL_range(int topol_1, int topol_2, const GM_range_o_t* options, int* result, GM_range_t* range) {
    GM_GUARD_BEGIN
    if (!result || !range) return GM_ERR_bad_argument;
    TopoDS_Shape s1, s2;
    if (int err = shapeForEntity(topol_1, s1)) return err;
    if (int err = shapeForEntity(topol_2, s2)) return err;
    return rangeShapes(topol_1, s1, topol_2, s2, options, result, range);
    GM_GUARD_END
}

int GM_TOPOL_range_vector(int topol, GM_vector_t vector, const GM_range_o_t* options, int* result,
                          GM_range_t* range) {
    GM_GUARD_BEGIN
    if (!result || !range || !num::displacement(vector)) return GM_ERR_bad_argument;
    TopoDS_Shape s;
    if (int err = shapeForEntity(topol, s)) return err;
    return rangeShapes(topol, s, 0, BRepBuilderAPI_MakeVertex(toPnt(vector)).Vertex(), options, result, range);
    GM_GUARD_END
}

int GM_TOPOL_range_array(int n_topols, const int* topols, int topol, const GM_range_o_t* options, int* result,
                         GM_range_t* range) {
    GM_GUARD_BEGIN
    return nearestOf(n_topols, topols, result, range, [&](int t, int* r, GM_range_t* g) {
        return GM_TOPOL_range(t, topol, options, r, g);
    });
    GM_GUARD_END
}

int GM_TOPOL_range_array_vector(int n_topols, const int* topols, GM_vector_t vector, const GM_range_o_t* options,
                                int* result, GM_range_t* range) {
    GM_GUARD_BEGIN
    return nearestOf(n_topols, topols, result, range, [&](int t, int* r, GM_range_t* g) {
        return GM_TOPOL_range_vector(t, vector, options, r, g);
    });
    GM_GUARD_END
}

int GM_TOPOL_range_local_vector(int topol, GM_vector_t vector, const GM_range_local_o_t* options, int* n_ranges,
                                GM_range_t** ranges) {
    GM_GUARD_BEGIN
    if (!n_ranges || !ranges) return GM_ERR_bad_argument;
    *n_ranges = 0;
    *ranges = nullptr;
    if (!num::displacement(vector)) return GM_ERR_bad_argument;
    if (!find(topol)) return GM_ERR_bad_tag;
    std::vector<GM_range_t> rs = localRanges(topol, toPnt(vector));
    if (!rs.empty() && !(options && options->find_all)) {
        double nearest = rs[0].distance;
        rs.erase(std::remove_if(rs.begin(), rs.end(),
                                [&](const GM_range_t& r) { return r.distance > nearest + GM_LINEAR_TOLERANCE; }),
                 rs.end());
    }
    return handOutVec(rs, n_ranges, ranges);
    GM_GUARD_END
}

int GM_GEOM_range_vector(int geom, GM_vector_t vector, const GM_range_o_t* options, int* result,
                         GM_range_t* range) {
    GM_GUARD_BEGIN
    if (!result || !range || !num::displacement(vector)) return GM_ERR_bad_argument;
    const Entity* e = find(geom);
    if (!e) return GM_ERR_bad_tag;
    if (!isGeometry(e->cls)) return GM_TOPOL_range_vector(geom, vector, options, result, range);
    *result = GM_RANGE_not_found;
    *range = GM_range_t{};
    std::vector<GM_range_t> rs = localRanges(geom, toPnt(vector));
    if (rs.empty()) return GM_ERR_OK;
    if (options && options->have_max && rs[0].distance > options->max_distance) return GM_ERR_OK;
    *range = rs[0];
    *result = GM_RESULT_range_found;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_GEOM_range_local_vector(int geom, GM_vector_t vector, const GM_range_local_o_t* options, int* n_ranges,
                               GM_range_t** ranges) {
    GM_GUARD_BEGIN
    return GM_TOPOL_range_local_vector(geom, vector, options, n_ranges, ranges);
    GM_GUARD_END
}

int GM_GEOM_is_coincident(int geom_1, int geom_2, GM_logical_t* is_coincident) {
    GM_GUARD_BEGIN
    if (!is_coincident) return GM_ERR_bad_argument;
    *is_coincident = 0;
    if (!find(geom_1) || !find(geom_2)) return GM_ERR_bad_tag;
    std::vector<gp_Pnt> p1, p2;
    Handle(Geom_Curve) c1, c2;
    Handle(Geom_Surface) s1, s2;
    if (!samplesOf(geom_1, p1, c1, s1) || !samplesOf(geom_2, p2, c2, s2)) return GM_ERR_wrong_class;
    if (c1.IsNull() != c2.IsNull()) return GM_ERR_OK;
    double tol = std::max(onTolerance(geom_1), onTolerance(geom_2));
    // Each carries the other's samples (both ways, so that a part does not
    // count as the whole).
    *is_coincident = (allOn(p1, c2, s2, tol) && allOn(p2, c1, s1, tol)) ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"

namespace {

// The box of a shape whose every edge lies in a face, as
// BRepBndLib::AddOptimal gives it (without triangulations and tolerances):
// the union of its faces' optimal boxes, each remembered. False, and the
// box untouched, for other shapes (loose edges or vertices).
bool facesBox(const TopoDS_Shape& s, Bnd_Box& box) {
    if (!facesHoldAll(s)) return false;
    thread_local FaceMemo<Bnd_Box> memo;
    Bnd_Box all;
    int n = 0;
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next(), ++n)
        all.Add(memo.of(f.Current(), [](const TopoDS_Shape& face) {
            Bnd_Box b;
            // (a plane face of many loops: from its loops' remembered boxes)
            if (planeFaceExactBox(TopoDS::Face(face), b)) return b;
            BRepBndLib::AddOptimal(face, b, false, false);
            return b;
        }));
    memo.settle(n);
    if (n == 0) return false;
    box = all;
    return true;
}

// Whether a face is planar and bounded by straight edges only. Whether each
// edge is straight is remembered: a face a cut made keeps most of the edges
// of the face it replaced (a plane face with many loops).
bool polygonalFace(const TopoDS_Face& face) {
    if (BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane) return false;
    thread_local FaceMemo<bool> straight;
    int n = 0;
    bool all = true;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More() && all; e.Next(), ++n) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        all = straight.of(edge, [](const TopoDS_Shape& s) {
            return BRepAdaptor_Curve(TopoDS::Edge(s)).GetType() == GeomAbs_Line;
        });
    }
    straight.settle(n);
    return all;
}

// What a face adds to the volume and the boundary area of the solid it
// bounds, for a plane face bounded by straight edges (polygonal false for
// any other face): its area, and the volume of the cone from the origin to
// the face (a third of the plane's signed distance from the origin, along
// the face's outward normal, times the area). Over a closed shell the cones
// sum to the volume. The area is OCCT's fixed-order integration, which is
// exact on such faces.
struct FaceAmounts {
    bool polygonal = false;
    double volume = 0.0;
    double area = 0.0;
};

FaceAmounts faceAmounts(const TopoDS_Shape& shape) {
    const TopoDS_Face& face = TopoDS::Face(shape);
    FaceAmounts k;
    if (!polygonalFace(face)) return k;
    const gp_Pln plane = BRepAdaptor_Surface(face, Standard_False).Plane();
    gp_Vec normal = gp_Vec(plane.Position().XDirection()).Crossed(gp_Vec(plane.Position().YDirection()));
    if (face.Orientation() == TopAbs_REVERSED) normal.Reverse();
    GProp_GProps a;
    BRepGProp::SurfaceProperties(face, a);
    k.polygonal = true;
    k.area = a.Mass();
    k.volume = normal.Dot(gp_Vec(plane.Location().XYZ())) * k.area / 3.0;
    return k;
}

// The volume and boundary area of a solid of plane faces bounded by
// straight edges, from its faces' amounts, each remembered: a solid that
// shares most of its faces with one asked about before costs the faces that
// are new. False for a solid with any other face (or an inside or outside
// face).
bool polygonalSolidAmounts(const TopoDS_Shape& solid, double& volume, double& area) {
    thread_local FaceMemo<FaceAmounts> memo;
    volume = area = 0.0;
    int n = 0;
    bool polygonal = true;
    for (TopExp_Explorer f(solid, TopAbs_FACE); f.More() && polygonal; f.Next(), ++n) {
        const TopAbs_Orientation o = f.Current().Orientation();
        const FaceAmounts& k = memo.of(f.Current(), faceAmounts);
        polygonal = k.polygonal && (o == TopAbs_FORWARD || o == TopAbs_REVERSED);
        volume += k.volume;
        area += k.area;
    }
    memo.settle(n);
    return polygonal;
}

}  // namespace

// The volume and boundary area of a solid whose every face has figures in
// closed form (plane faces with straight and circular edges, cylinder faces
// bounded by lines of their parameters, a rounded corner's sphere faces: see
// analyticFaceFigures), from its
// faces' figures, each remembered (a plane face's loops too: a new face that
// keeps the loops of the one it replaced costs its new loops). Exact where
// the fixed-order integration of such faces is within its percent, and a
// sum over the faces' edges where it integrates over every face. Each
// figure (times sign) enters the sums exactly (exact_sum.h): the sums read
// the same bits in any order of faces, whether the figures are remembered
// or not (faceFiguresMode), and whether the body's sums are carried from
// its version before (body_figures.h) or taken over every face. False when
// a face has no closed-form figures (the sums are then of no use).
bool gmk::closedFormFaceAmounts(const TopoDS_Shape& s, double sign, ExactSum& volume, ExactSum& area, int& faces) {
    thread_local FaceMemo<AnalyticFigures> memo;
    const int mode = faceFiguresMode();
    int n = 0;
    bool known = true;
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More() && known; f.Next(), ++n) {
        AnalyticFigures fresh;
        const AnalyticFigures* k = &fresh;
        if (mode == 0) {
            fresh = analyticFaceFigures(f.Current(), WireFigures::Fresh);
        } else {
            k = &memo.of(f.Current(), [](const TopoDS_Shape& face) { return analyticFaceFigures(face); });
            if (mode == 2) compareFaceFigures(f.Current(), *k);
        }
        known = k->known;
        volume.add(sign * k->volume);
        area.add(sign * k->area);
    }
    if (mode != 0) memo.settle(n);
    settleWireFigures();
    faces += n;
    return known;
}

namespace {

// A solid's sums, false for a solid with a face without closed-form figures.
bool analyticSolidAmounts(const TopoDS_Shape& solid, double& volume, double& area) {
    ExactSum v, a;
    int n = 0;
    const bool known = closedFormFaceAmounts(solid, 1.0, v, a, n) && n > 0;
    volume = v.value();
    area = a.value();
    return known;
}

// OCCT's fixed-order Gauss integration is exact on a shape of plane faces
// bounded by straight edges (its integrands are polynomials of low degree
// along straight edges), and many times faster than the integration the
// other faces need (face_mass.h).
void massVolumeProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what) {
    if (planesWithStraightEdges(s))
        BRepGProp::VolumeProperties(s, props);
    else
        addShapeVolumeProps(s, props, what);
}

void massSurfaceProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what) {
    if (planesWithStraightEdges(s))
        BRepGProp::SurfaceProperties(s, props);
    else
        addShapeSurfaceProps(s, props, what);
}

// How points are placed against a body's solids: 0 by OCCT's solid
// classifier, 1 by the rays the boolean's check casts (their set-up kept per
// face and shared by the versions of a body, so a new version sets up only
// its new faces), with the classifier where the rays cannot tell (the
// default), 2 as 1 and each answer compared with the classifier's (a
// difference is counted and reported on stderr). The two may tell a point
// a hair off an edge apart (on the boundary, or outside it); the distance
// to the body's parts then places it, so the answers compared are the
// body's. From TARNBROOK_POINT_RAYS, read once.
int& pointRaysMode() {
    static int mode = compareSwitch("TARNBROOK_POINT_RAYS");
    return mode;
}

struct PointRaysCounts {
    long compared = 0, differed = 0;
};
PointRaysCounts& pointRaysCounts() {
    static PointRaysCounts counts;
    return counts;
}

// Where a point lies against a body (GM_CLASSIFY_*): inside when inside one
// of its solids, by the rays (with OCCT's classifier where they cannot
// tell) or by the classifier alone; else on when it lies on a solid's
// boundary or within the body's tolerance of any of its parts (sheets,
// wires and points hold no inside: a point on them is on).
int placeOnBody(int body, const TopoDS_Shape& shape, const gp_Pnt& p, bool byRays) {
    int result = GM_CLASSIFY_outside;
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    for (int k = 1; k <= solids.Extent(); ++k) {
        TopAbs_State state = TopAbs_UNKNOWN;
        switch (byRays ? ops::pointPlaceByRays(solids(k), p, GM_LINEAR_TOLERANCE) : ops::PointPlace::Unclear) {
        case ops::PointPlace::Inside: state = TopAbs_IN; break;
        case ops::PointPlace::Outside: state = TopAbs_OUT; break;
        case ops::PointPlace::On: state = TopAbs_ON; break;
        case ops::PointPlace::Unclear: state = classifyPoint(solids(k), p, GM_LINEAR_TOLERANCE); break;
        }
        if (state == TopAbs_IN) return GM_CLASSIFY_inside;
        if (state == TopAbs_ON) result = GM_CLASSIFY_on;
    }
    if (result != GM_CLASSIFY_outside || shape.IsNull()) return result;
    // Measured to the parts near the point (see imprint_reads.h), or to the
    // whole shape when its box holds the point.
    const double tol = onTolerance(body);
    const int reads = ops::imprintReadsMode();
    bool on = false;
    if (reads != ops::kImprintReadsWhole) on = withinDistanceOfNearParts(shape, p, tol, kBoxMargin);
    if (reads != ops::kImprintReadsStored) {
        Bnd_Box near = shapeBox(shape);
        near.Enlarge(tol + kBoxMargin);
        bool whole = false;
        if (!near.IsOut(p)) {
            BRepExtrema_DistShapeShape dss(shape, BRepBuilderAPI_MakeVertex(p).Vertex(), Extrema_ExtFlag_MIN);
            whole = dss.IsDone() && dss.NbSolution() > 0 && dss.Value() <= tol;
        }
        if (reads == ops::kImprintReadsCompared) ops::noteImprintReadsCompared(on == whole, "point on a body");
        on = whole;
    }
    return on ? GM_CLASSIFY_on : GM_CLASSIFY_outside;
}

}  // namespace

TopAbs_State gmk::solidStateOfPoint(const TopoDS_Shape& solid, const gp_Pnt& p, double tol) {
    const int mode = pointRaysMode();
    TopAbs_State state = TopAbs_UNKNOWN;
    if (mode != 0) {
        switch (ops::pointPlaceByRays(solid, p, tol)) {
        case ops::PointPlace::Inside: state = TopAbs_IN; break;
        case ops::PointPlace::Outside: state = TopAbs_OUT; break;
        case ops::PointPlace::On: state = TopAbs_ON; break;
        case ops::PointPlace::Unclear: break;
        }
    }
    if (state == TopAbs_UNKNOWN) return classifyPoint(solid, p, tol);
    if (mode == 2) {
        const TopAbs_State whole = classifyPoint(solid, p, tol);
        ++pointRaysCounts().compared;
        if (whole != state) {
            ++pointRaysCounts().differed;
            std::fprintf(stderr,
                         "tarnbrook: point rays: (%.17g, %.17g, %.17g) in a solid: %d through the rays, %d by the "
                         "classifier\n",
                         p.X(), p.Y(), p.Z(), int(state), int(whole));
        }
    }
    return state;
}

extern "C" {

int GM_TOPOL_find_box(int topol, GM_box_t* box) {
    GM_GUARD_BEGIN
    if (!box) return GM_ERR_bad_argument;
    TopoDS_Shape s;
    if (int err = shapeForEntity(topol, s)) return err;
    Bnd_Box b;
    if (!carriedBodyBox(topol, s, BodyBox::exact, facesBox, b) && !facesBox(s, b))
        BRepBndLib::AddOptimal(s, b, false, false);
    if (b.IsVoid()) return GM_ERR_general;
    b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4], box->coord[5]);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_TOPOL_eval_mass_props(int n_topols, const int* topols, double accuracy, const GM_mass_props_o_t* options,
                             double* amount, double* mass, GM_vector_t* c_of_g, double* m_of_i, double* periphery) {
    GM_GUARD_BEGIN
    (void)accuracy;
    if (n_topols <= 0 || !topols) return GM_ERR_bad_argument;
    // Properties by dimension: the highest dimension met decides. (OCCT's
    // property functions start their output afresh, so each piece is added.)
    GProp_GProps props[4];
    GProp_GProps bound;
    bool have[4] = {false, false, false, false};
    bool haveBound = false;
    std::vector<gp_Pnt> points;
    // Only the amount and the periphery asked for: a solid's are sums over
    // its faces.
    const bool amountsOnly = options && options->c_of_g != GM_MASS_c_of_g_yes && options->m_of_i != GM_MASS_m_of_i_yes;
    double volumeSum = 0.0, areaSum = 0.0;
    for (int i = 0; i < n_topols; ++i) {
        TopoDS_Shape s;
        if (int err = shapeForEntity(topols[i], s)) return err;
        TopTools_IndexedMapOfShape solids, faces, edges;
        TopExp::MapShapes(s, TopAbs_SOLID, solids);
        if (!solids.Extent()) {
            TopExp::MapShapes(s, TopAbs_FACE, faces);
            TopExp::MapShapes(s, TopAbs_EDGE, edges);
        }
        if (solids.Extent()) {
            for (int k = 1; k <= solids.Extent(); ++k) {
                double volume = 0.0, area = 0.0;
                if (amountsOnly && polygonalSolidAmounts(solids(k), volume, area)) {
                    volumeSum += volume;
                    areaSum += area;
                    continue;
                }
                GProp_GProps v, a;
                const FaceMoments what = amountsOnly ? FaceMoments::AmountOnly : FaceMoments::All;
                massVolumeProps(solids(k), v, what);
                massSurfaceProps(solids(k), a, FaceMoments::AmountOnly);
                props[3].Add(v);
                bound.Add(a);
            }
            have[3] = haveBound = true;
        } else if (faces.Extent()) {
            for (int k = 1; k <= faces.Extent(); ++k) {
                GProp_GProps a;
                massSurfaceProps(faces(k), a, FaceMoments::All);
                props[2].Add(a);
            }
            have[2] = true;
            // The boundary of a sheet: edges used by one face only.
            TopTools_IndexedDataMapOfShapeListOfShape ef;
            TopExp::MapShapesAndAncestors(s, TopAbs_EDGE, TopAbs_FACE, ef);
            for (int k = 1; k <= ef.Extent(); ++k) {
                const TopoDS_Edge& e = TopoDS::Edge(ef.FindKey(k));
                if (ef(k).Extent() == 1 && !BRep_Tool::Degenerated(e)) {
                    GProp_GProps l;
                    addShapeLinearProps(e, l);
                    bound.Add(l);
                    haveBound = true;
                }
            }
        } else if (edges.Extent()) {
            for (int k = 1; k <= edges.Extent(); ++k) {
                if (BRep_Tool::Degenerated(TopoDS::Edge(edges(k)))) continue;
                GProp_GProps l;
                addShapeLinearProps(edges(k), l);
                props[1].Add(l);
            }
            have[1] = true;
        } else {
            for (TopExp_Explorer x(s, TopAbs_VERTEX); x.More(); x.Next())
                points.push_back(BRep_Tool::Pnt(TopoDS::Vertex(x.Current())));
            have[0] = true;
        }
    }
    int dim = have[3] ? 3 : have[2] ? 2 : have[1] ? 1 : 0;
    double m = 0.0;
    gp_Pnt g;
    gp_Mat inertia;
    if (dim == 3 && amountsOnly) {
        m = props[3].Mass() + volumeSum;
    } else if (dim > 0) {
        m = props[dim].Mass();
        if (m > 0) g = props[dim].CentreOfMass();
        inertia = props[dim].MatrixOfInertia();
    } else if (!points.empty()) {
        gp_XYZ sum;
        for (const gp_Pnt& p : points) sum += p.XYZ();
        g = gp_Pnt(sum / (double)points.size());
    }
    bool wantAmount = !options || options->mass != GM_MASS_no;
    if (amount && wantAmount) *amount = m;
    if (mass && wantAmount) *mass = m;
    if (c_of_g && (!options || options->c_of_g == GM_MASS_c_of_g_yes)) *c_of_g = toGM(g);
    if (m_of_i && options && options->m_of_i == GM_MASS_m_of_i_yes)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m_of_i[r * 3 + c] = inertia.Value(r + 1, c + 1);
    if (periphery && (!options || options->periphery)) *periphery = haveBound ? bound.Mass() + areaSum : 0.0;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_estimate_volume_and_area(int body, double* volume, double* area) {
    GM_GUARD_BEGIN
    if (!volume || !area) return GM_ERR_bad_argument;
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    TopoDS_Shape shape;
    if (int err = shapeForEntity(body, shape)) return err;
    *volume = *area = 0.0;
    // (a body of one solid whose faces all have closed-form figures: its
    // sums carried from the version before, only the changed faces' worked
    // out; the face figures' plain mode works every face out, their
    // compared mode compares every face)
    const int faceMode = faceFiguresMode();
    if (faceMode != 0 && carriedBodyAmounts(body, shape, closedFormFaceAmounts, faceMode == 2, *volume, *area))
        return GM_ERR_OK;
    TopTools_IndexedMapOfShape solids;
    TopExp::MapShapes(shape, TopAbs_SOLID, solids);
    for (int k = 1; k <= solids.Extent(); ++k) {
        // (a solid of plane faces bounded by straight and circular edges and
        // of cylinders: the sums of its faces' closed-form figures, only the
        // faces and loops not met before worked out)
        double v0 = 0.0, a0 = 0.0;
        if (analyticSolidAmounts(solids(k), v0, a0)) {
            *volume += v0;
            *area += a0;
            continue;
        }
        GProp_GProps v, a;
        massVolumeProps(solids(k), v, FaceMoments::AmountOnly);
        massSurfaceProps(solids(k), a, FaceMoments::AmountOnly);
        *volume += v.Mass();
        *area += a.Mass();
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_contains_vector(int body, GM_vector_t vector, int* result) {
    GM_GUARD_BEGIN
    if (!result || !num::displacement(vector)) return GM_ERR_bad_argument;
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    const gp_Pnt p = toPnt(vector);
    const int mode = pointRaysMode();
    *result = placeOnBody(body, e->shape, p, mode != 0);
    if (mode == 2) {
        const int whole = placeOnBody(body, e->shape, p, false);
        ++pointRaysCounts().compared;
        if (whole != *result) {
            ++pointRaysCounts().differed;
            std::fprintf(stderr,
                         "tarnbrook: point rays: (%.17g, %.17g, %.17g) placed %d through the rays, %d by the "
                         "classifier\n",
                         p.X(), p.Y(), p.Z(), *result, whole);
        }
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"

int gmk::hooks::point_rays(int mode, int* previous, long* compared, long* differed) {
    int& setting = pointRaysMode();
    if (previous) *previous = setting;
    if (compared) *compared = pointRaysCounts().compared;
    if (differed) *differed = pointRaysCounts().differed;
    if (mode >= 0 && mode <= 2) setting = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    return GM_ERR_OK;
}
