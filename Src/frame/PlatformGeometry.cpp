#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"

#include <featutil/fu_draft.h>
#include <featutil/fu_geometry.h>
#include <stgutil/stgutil.h>

#include <algorithm>
#include <geomcore/gc_curves.h>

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

// ---- open profiles: lines, circles, curve pieces and their enquiries -------------------

int CircleCreate(const tagGPosition& centre, const tagGUnitVector& axis, const tagGUnitVector& reference,
                 double radius, int* circle) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = KernelVector(centre);
    sf.basis_set.axis = KernelVector(axis);
    sf.basis_set.ref_direction = KernelVector(reference);
    sf.radius = radius;
    return GM_CIRCLE_create(&sf, circle);
}

int CurveAskInterval(int curve, GM_interval_t* interval) { return GM_CURVE_ask_interval(curve, interval); }

int CurveFindVectorInterval(int curve, const tagGPosition& start, const tagGPosition& end, GM_interval_t* interval) {
    return GM_CURVE_find_vector_interval(curve, KernelVector(start), KernelVector(end), interval);
}

int CurveIntersectCurve(int curve1, const double interval1[2], int curve2, const double interval2[2],
                        std::vector<CurveCrossing>& crossings) {
    crossings.clear();
    GM_intersect_o_t options{1, 0};
    int n = 0;
    KernelArray hits;
    const int err = GM_CURVE_intersect_curve(curve1, GM_interval_t{{interval1[0], interval1[1]}}, curve2,
                                             GM_interval_t{{interval2[0], interval2[1]}}, &options, &n,
                                             hits.As<GM_intersection_t>());
    if (err) return err;
    const GM_intersection_t* h = hits.Get<GM_intersection_t>();
    for (int i = 0; i < n && h; ++i) crossings.push_back(CurveCrossing{h[i].parameter[0], h[i].parameter[1]});
    return GM_ERR_OK;
}

int CurveEvalDerivative(int curve, double t, tagGPosition* point, tagGVector* derivative) {
    GM_vector_t p[2]{};
    const int err = GM_CURVE_eval(curve, t, 1, p);
    if (err) return err;
    if (point) *point = PositionOf(p[0]);
    if (derivative) *derivative = tagGVector{p[1].coord[0], p[1].coord[1], p[1].coord[2]};
    return GM_ERR_OK;
}

int CurveLegacyParameter(int curve, const tagGPosition& point, double* t) {
    const double xyz[3] = {point.x, point.y, point.z};
    double legacy = 0.0;
    int ifail = 0;
    ENPAPC(&curve, xyz, &legacy, &ifail);
    if (ifail) return ifail;
    return GM_CURVE_convert_parm_to_gm(curve, legacy, t);
}

int EdgeAskOrientedCurve(int edge, int* curve, bool* sense) {
    GM_logical_t s = 1;
    const int err = GM_EDGE_ask_oriented_curve(edge, curve, &s);
    if (sense) *sense = s != 0;
    return err;
}

int VertexAskOrientedEdges(int vertex, std::vector<int>& edges, std::vector<bool>& senses) {
    edges.clear();
    senses.clear();
    int n = 0;
    KernelArray e, s;
    const int err = GM_VERTEX_ask_oriented_edges(vertex, &n, e.As<GM_tag_t>(), s.As<GM_logical_t>());
    if (err) return err;
    for (int i = 0; i < n && e.Get<GM_tag_t>(); ++i) {
        edges.push_back(e.Get<GM_tag_t>()[i]);
        senses.push_back(s.Get<GM_logical_t>() ? s.Get<GM_logical_t>()[i] != 0 : true);
    }
    return GM_ERR_OK;
}

int EdgeAskGeometry(int edge, bool nonManifold, int* curve, int* curveClass) {
    GM_vector_t ends[2]{};
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    return nonManifold ? GM_EDGE_ask_geometry_nmnl(edge, 0, curve, curveClass, ends, &interval, &sense)
                       : GM_EDGE_ask_geometry(edge, 0, curve, curveClass, ends, &interval, &sense);
}

int CurveMakeWireBody(int curve, const GM_interval_t& interval, double tolerance, int* body,
                      std::vector<int>& edges) {
    edges.clear();
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = tolerance;
    options.allow_disjoint = 1;
    options.allow_general = 1;
    options.check = 1;
    options.want_edges = 0;
    int n = 0;
    KernelArray newEdges, index;
    int err = GM_CURVE_make_wire_body_2(1, &curve, &interval, &options, body, &n, newEdges.As<int>(),
                                        index.As<int>());
    if (err) return err;
    return BodyAskEdges(*body, edges);
}

int TopolRangeVector(int topol, const tagGPosition& point, bool* found, int* entity, int* topology) {
    GM_range_o_t options{};
    options.o_t_version = 1;
    options.have_tolerance = 1;
    options.tolerance = 1e-8;
    options.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    const int err = GM_TOPOL_range_vector(topol, KernelVector(point), &options, &result, &range);
    *found = err == GM_ERR_OK && result == GM_RESULT_range_found;
    *entity = range.end[0].entity;
    *topology = range.end[0].topology;
    return err;
}

int FaceContainsVectors(int face, const std::vector<tagGPosition>& points, std::vector<int>& topols) {
    std::vector<GM_vector_t> v;
    for (const auto& p : points) v.push_back(KernelVector(p));
    GM_FACE_contains_vectors_o_t options{};
    options.o_t_version = 2;
    options.n_vectors = int(v.size());
    options.vectors = v.data();
    topols.assign(v.size(), 0);
    return GM_FACE_contains_vectors(face, &options, topols.data());
}

int FaceImprintFaces(const std::vector<int>& targets, const std::vector<int>& tools) {
    GM_imprint_o_t options{};
    options.o_t_version = 3;
    options.flag_a = 0;
    options.flag_b = 1;
    options.flag_c = 0;
    options.tokens[0] = 22780;
    options.tokens[1] = 22790;
    options.tokens[2] = 22780;
    options.tokens[3] = 22790;
    GM_track_r_t tracking{};
    const int err = GM_FACE_imprint_faces(int(targets.size()), targets.data(), int(tools.size()), tools.data(),
                                          &options, &tracking);
    GM_track_r_f(&tracking);
    return err;
}

int BodyReverseOrientation(int body) { return GM_BODY_reverse_orientation(body); }
int BodyAskFirstFace(int body, int* face) { return GM_BODY_ask_first_face(body, face); }

int CurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdgeAlt(edge, tolerance, record);
}

int SplineIsStraight(const GcGeometryHandle& record, double tolerance, bool* straight) {
    *straight = false;
    S2Spline* spline = nullptr;
    int status = GcCurveToSpline2(&record, &spline);
    if (status) return status;
    const short linear = S2Op116(spline->order, spline->count, spline->data, tolerance, &status);
    S2FreeSpline(spline);
    *straight = status == 0 && linear != 0;
    return status;
}

}  // namespace pf
