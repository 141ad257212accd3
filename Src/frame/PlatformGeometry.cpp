#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"

#include <featutil/fu_draft.h>
#include <geomcore/geomcore.h>
#include <featutil/fu_geometry.h>
#include <stgutil/stgutil.h>

#include <algorithm>

namespace pf {
namespace {

int CurvesOut(int err, int n, const KernelArray& curves, const KernelArray& bounds, std::vector<BoundedCurve>& out) {
    out.clear();
    if (err) return err;
    const int* c = curves.Get<int>();
    const GM_interval_t* b = bounds.Get<GM_interval_t>();
    for (int i = 0; i < n && c; ++i) out.push_back(BoundedCurve{c[i], b ? b[i] : GM_interval_t{}});
    return GM_ERR_OK;
}

}  // namespace

int PlaneCreate(const tagGPosition& origin, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                int* plane) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = KernelVector(origin);
    sf.basis_set.axis = KernelVector(normal);
    sf.basis_set.ref_direction = KernelVector(xDirection);
    return GM_PLANE_create(&sf, plane);
}

int PlaneAsk(int plane, tagGPosition* origin, tagGUnitVector* normal) {
    GM_PLANE_sf_t sf{};
    const int err = GM_PLANE_ask(plane, &sf);
    if (err) return err;
    if (origin) *origin = PositionOf(sf.basis_set.location);
    if (normal) *normal = tagGUnitVector{sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]};
    return GM_ERR_OK;
}

int LineCreate(const tagGPosition& point, const tagGUnitVector& direction, int* line) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = KernelVector(point);
    sf.basis_set.axis = KernelVector(direction);
    return GM_LINE_create(&sf, line);
}

int CircleAsk(int circle, GM_CIRCLE_sf_t* sf) { return GM_CIRCLE_ask(circle, sf); }
int EllipseAsk(int ellipse, GM_ELLIPSE_sf_t* sf) { return GM_ELLIPSE_ask(ellipse, sf); }

bool VectorsParallel(const tagGUnitVector& a, const tagGUnitVector& b) {
    GM_logical_t parallel = 0;
    return GM_VECTOR_is_parallel(KernelVector(a), KernelVector(b), &parallel) == GM_ERR_OK && parallel;
}

int FaceAskSurface(int face, int* surface) { return GM_FACE_ask_surf(face, surface); }

int FaceAskOrientedSurface(int face, int* surface, bool* sameSense) {
    GM_logical_t sense = 1;
    const int err = GM_FACE_ask_oriented_surf(face, surface, &sense);
    if (sameSense) *sameSense = sense != 0;
    return err;
}

int FaceFindUvbox(int face, GM_uvbox_t* box) { return GM_FACE_find_uvbox(face, box); }
int SurfAskUvbox(int surface, GM_uvbox_t* box) { return GM_SURF_ask_uvbox(surface, box); }

int SurfEval(int surface, double u, double v, tagGPosition* point) {
    GM_vector_t p{};
    const int err = GM_SURF_eval(surface, GM_uv_t{{u, v}}, 0, 0, 0, &p);
    if (!err && point) *point = PositionOf(p);
    return err;
}

int SurfMakeBsurf(int surface, const GM_uvbox_t& box, double tolerance, int* bsurf) {
    GM_logical_t exact = 0;
    return GM_SURF_make_bsurf(surface, box, tolerance, bsurf, &exact);
}

int SurfMakeSheetBody(int surface, const GM_uvbox_t& box, int* body) {
    return GM_SURF_make_sheet_body(surface, box, body);
}

bool IsSurface(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is_surf(entity, &is) == GM_ERR_OK && is;
}

int EdgeAskCurve(int edge, int* curve) { return GM_EDGE_ask_curve(edge, curve); }
int EdgeFindInterval(int edge, GM_interval_t* interval) { return GM_EDGE_find_interval(edge, interval); }
int EdgeAskVertices(int edge, int vertices[2]) { return GM_EDGE_ask_vertices(edge, vertices); }

int FaceAskVertices(int face, std::vector<int>& vertices) {
    vertices.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(GM_FACE_ask_vertices(face, &n, a.As<GM_tag_t>()), n, a, vertices);
}

int VertexPosition(int vertex, tagGPosition* position) {
    GM_tag_t point = 0;
    int err = GM_VERTEX_ask_point(vertex, &point);
    if (err) return err;
    GM_POINT_sf_t sf{};
    if ((err = GM_POINT_ask(point, &sf))) return err;
    if (position) *position = PositionOf(sf.position);
    return GM_ERR_OK;
}

int VertexEdgeCount(int vertex) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_VERTEX_ask_edges(vertex, &n, &edges) != GM_ERR_OK) return -1;
    if (edges) GM_MEMORY_free(edges);
    return n;
}

int EdgeImprintAtCurveStart(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &interval, nullptr)) return err;
    GM_POINT_sf_t sf{};
    if (int err = GM_CURVE_eval(curve, interval.value[0], 0, &sf.position)) return err;
    GM_tag_t point = 0, vertex = 0, piece = 0;
    if (int err = GM_POINT_create(&sf, &point)) return err;
    const int err = GM_EDGE_imprint_point(edge, point, &vertex, &piece);
    return err == GM_ERR_at_vertex ? GM_ERR_OK : err;
}

int CurveEval(int curve, double t, tagGPosition* point) {
    GM_vector_t p{};
    const int err = GM_CURVE_eval(curve, t, 0, &p);
    if (!err && point) *point = PositionOf(p);
    return err;
}

int CurveParameterOf(int curve, const tagGPosition& point, double* t) {
    return GM_CURVE_parameterise_vector(curve, KernelVector(point), t);
}

int CurveFindLength(int curve, double from, double to, double* length) {
    if (to < from) std::swap(from, to);
    return GM_CURVE_find_length(curve, GM_interval_t{{from, to}}, length);
}

int TopolFindBox(int topol, tagGPosition* low, tagGPosition* high) {
    GM_box_t box{};
    const int err = GM_TOPOL_find_box(topol, &box);
    if (err) return err;
    if (low) *low = tagGPosition{box.coord[0], box.coord[1], box.coord[2]};
    if (high) *high = tagGPosition{box.coord[3], box.coord[4], box.coord[5]};
    return GM_ERR_OK;
}

int FaceIntersectFace(int face, int otherFace, std::vector<BoundedCurve>& curves) {
    GM_FACE_intersect_face_o_t o{1};
    int n = 0;
    KernelArray c, b;
    const int err = GM_FACE_intersect_face(face, otherFace, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

int FaceIntersectFaceOrSurface(int face, int other, std::vector<BoundedCurve>& curves) {
    FuIntersectOptions o{};
    o.o_t_version = 1;
    int n = 0;
    KernelArray c, b;
    const int err = FuFaceIntersectFace(face, other, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

int SurfIntersectSurf(int surface, int other, std::vector<BoundedCurve>& curves) {
    GM_SURF_intersect_surf_o_t o{1};
    int n = 0;
    KernelArray c, b;
    const int err = GM_SURF_intersect_surf(surface, other, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

int FaceImprintCurve(int face, int curve, const GM_interval_t& interval, std::vector<int>& newEdges) {
    newEdges.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(GM_FACE_imprint_curve(face, curve, interval, &n, a.As<GM_tag_t>()), n, a, newEdges);
}

int FaceFindExtreme(int face, const tagGVector& d1, const tagGVector& d2, const tagGVector& d3,
                    tagGPosition* point, int* topology) {
    GM_vector_t p{};
    int topol = 0;
    const int err = GM_FACE_find_extreme(face, KernelVector(d1), KernelVector(d2), KernelVector(d3), &p, &topol);
    if (err) return err;
    if (point) *point = PositionOf(p);
    if (topology) *topology = topol;
    return GM_ERR_OK;
}

int GeomNearestPoint(int geometry, const tagGPosition& point, tagGPosition* nearest) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    const int err = GM_GEOM_range_vector(geometry, KernelVector(point), &o, &result, &range);
    if (err) return err;
    if (result != GM_RESULT_range_found) return GM_ERR_no_solution;
    if (nearest) *nearest = PositionOf(range.end[0].vector);
    return GM_ERR_OK;
}

int EvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                           tagGUnitVector* normal) {
    return FuEvaluateFaceAtPosition(face, position, surface, point, normal, nullptr);
}

int FaceTaper(const std::vector<int>& faces, const std::vector<int>& references, const tagGUnitVector& direction,
              double angle, double tolerance, const GM_FACE_taper_o_t& options, GM_track_r_t* tracking,
              GM_TOPOL_local_r_t* report) {
    if (faces.size() != references.size()) return GM_ERR_bad_argument;
    return FuFaceTaper(static_cast<int>(faces.size()), faces.data(), references.data(), KernelVector(direction),
                       angle, tolerance, &options, tracking, report);
}

int BodyShareGeom(int body) { return GM_BODY_share_geom(body, 1, nullptr); }

int SessionKernelVersion(int* major, int* minor, int* revision) {
    return GM_SESSION_ask_kernel_version(major, minor, revision);
}

int FindDraftPivotCurve(int face, const BoundedCurve& curve, bool* accepted) {
    int yes = 0;
    const int err = FuFindDraftPivotCurves(face, curve.curve, curve.bounds, &yes);
    if (accepted) *accepted = !err && yes;
    return err;
}

int CurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdge(edge, tolerance, record);
}

int FreeGeometryRecord(GcGeometryHandle* record) { return SgFreeGeometryRecord(record); }

// ---- projections (geometry core)
int ProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin, const tagGUnitVector& normal,
                       const tagGUnitVector& direction, tagGPosition* out) {
    return GcProjectPointsAlong(n, points, origin, normal, direction, out, nullptr);
}

}  // namespace pf
