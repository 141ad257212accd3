/*
 * Wraps kernel and utility calls on curves, surfaces, edges, faces, wires and blends in functions
 * with plain C++ arguments. Positions go in through KernelVector and come back through PositionOf
 * or a copy of three coordinates, and returned arrays are copied into vectors. Failures travel as
 * the integer code of the call underneath, zero meaning success, while a few helpers answer with a
 * bool, a count or a pointer. Nothing is remembered between calls. What needs order is ownership:
 * a curve record has to go back through the release function that matches the way it was made.
 */
#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"

#include <featutil/fu_draft.h>
#include <gmkernel/gm_helix.h>
#include <gmkernel/gm_wire.h>
#include <geomcore/geomcore.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_heavy.h>
#include <featutil/fu_journal.h>
#include <stgutil/sg_curve.h>
#include <stgutil/stgutil.h>

#include <algorithm>
#include <cstring>
#include <geomcore/gc_curves.h>

namespace pf {
namespace {

// Last step shared by the face and surface intersections: curve i is paired with interval i. The
// output is emptied before the error is looked at, so a failed call leaves an empty list and not
// the results of an earlier one. A missing curve array gives an empty list with success. A missing
// bounds array still gives n entries, with intervals from 0 to 0.
int CurvesOut(int err, int n, const KernelArray& curves, const KernelArray& bounds, std::vector<BoundedCurve>& out) {
    out.clear();
    if (err) return err;
    const int* c = curves.Get<int>();
    const GM_interval_t* b = bounds.Get<GM_interval_t>();
    for (int i = 0; i < n && c; ++i) out.push_back(BoundedCurve{c[i], b ? b[i] : GM_interval_t{}});
    return GM_ERR_OK;
}

}  // namespace

// The normal alone leaves the plane's frame free to turn about it; xDirection goes in as the
// reference direction and fixes that turn.
int PlaneCreate(const tagGPosition& origin, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                int* plane) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = KernelVector(origin);
    sf.basis_set.axis = KernelVector(normal);
    sf.basis_set.ref_direction = KernelVector(xDirection);
    return GM_PLANE_create(&sf, plane);
}

// Either output may be null when the caller wants just the other. On an error neither is written,
// so the caller's old values stay in place.
int PlaneAsk(int plane, tagGPosition* origin, tagGUnitVector* normal) {
    GM_PLANE_sf_t sf{};
    const int err = GM_PLANE_ask(plane, &sf);
    if (err) return err;
    if (origin) *origin = PositionOf(sf.basis_set.location);
    if (normal) *normal = tagGUnitVector{sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]};
    return GM_ERR_OK;
}

// The direction goes into the axis field as given. Nothing here normalises it, so the caller has
// to supply a vector that really has unit length.
int LineCreate(const tagGPosition& point, const tagGUnitVector& direction, int* line) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = KernelVector(point);
    sf.basis_set.axis = KernelVector(direction);
    return GM_LINE_create(&sf, line);
}

// The circle and ellipse calls exchange the kernel's own standard form, so no conversion of
// positions or axes takes place here.
int CircleAsk(int circle, GM_CIRCLE_sf_t* sf) { return GM_CIRCLE_ask(circle, sf); }
int EllipseAsk(int ellipse, GM_ELLIPSE_sf_t* sf) { return GM_ELLIPSE_ask(ellipse, sf); }
int EllipseCreate(const GM_ELLIPSE_sf_t& sf, int* ellipse) { return GM_ELLIPSE_create(&sf, ellipse); }

// False covers both a real no and a failed kernel test, so use this where an error may be treated
// as not parallel.
bool VectorsParallel(const tagGUnitVector& a, const tagGUnitVector& b) {
    GM_logical_t parallel = 0;
    return GM_VECTOR_is_parallel(KernelVector(a), KernelVector(b), &parallel) == GM_ERR_OK && parallel;
}

int FaceAskSurface(int face, int* surface) { return GM_FACE_ask_surf(face, surface); }

// sameSense is written even when the call fails. Its local starts at 1, so an error that leaves it
// alone reads as same sense; look at the returned code first.
int FaceAskOrientedSurface(int face, int* surface, bool* sameSense) {
    GM_logical_t sense = 1;
    const int err = GM_FACE_ask_oriented_surf(face, surface, &sense);
    if (sameSense) *sameSense = sense != 0;
    return err;
}

int FaceFindUvbox(int face, GM_uvbox_t* box) { return GM_FACE_find_uvbox(face, box); }
int SurfAskUvbox(int surface, GM_uvbox_t* box) { return GM_SURF_ask_uvbox(surface, box); }

// The zeros after the uv pair ask for no derivatives, which is why one vector is enough room.
// Raising the orders would need an array here.
int SurfEval(int surface, double u, double v, tagGPosition* point) {
    GM_vector_t p{};
    const int err = GM_SURF_eval(surface, GM_uv_t{{u, v}}, 0, 0, 0, &p);
    if (!err && point) *point = PositionOf(p);
    return err;
}

// The kernel also answers whether the B-surface is exact. That answer ends in a local, so callers
// learn of a failure but not whether the tolerance was used; CurveMakeBCurve does hand its exact
// flag out.
int SurfMakeBsurf(int surface, const GM_uvbox_t& box, double tolerance, int* bsurf) {
    GM_logical_t exact = 0;
    return GM_SURF_make_bsurf(surface, box, tolerance, bsurf, &exact);
}

int SurfMakeSheetBody(int surface, const GM_uvbox_t& box, int* body) {
    return GM_SURF_make_sheet_body(surface, box, body);
}

// Tag 0 answers false without a kernel call, and so does a tag the kernel refuses. Callers can
// therefore pass an unset tag.
bool IsSurface(int entity) {
    GM_logical_t is = 0;
    return entity && GM_ENTITY_is_surf(entity, &is) == GM_ERR_OK && is;
}

int EdgeAskCurve(int edge, int* curve) { return GM_EDGE_ask_curve(edge, curve); }
int EdgeFindInterval(int edge, GM_interval_t* interval) { return GM_EDGE_find_interval(edge, interval); }
// A null output is refused with GM_ERR_bad_argument before the kernel is called. The position is
// written on success alone.
int EdgeFindExtreme(int edge, const tagGVector& direction, tagGPosition* at) {
    if (!at) return GM_ERR_bad_argument;
    GM_vector_t p{};
    const int err = GM_EDGE_find_extreme(edge, GM_vector_t{{direction.x, direction.y, direction.z}}, &p);
    if (err == GM_ERR_OK) *at = tagGPosition{p.coord[0], p.coord[1], p.coord[2]};
    return err;
}
int EdgeAskVertices(int edge, int vertices[2]) { return GM_EDGE_ask_vertices(edge, vertices); }

// The list is emptied first. TagsOf then receives the kernel's code along with the count and the
// array, and its answer becomes the return value. FaceImprintCurve and the blend setters follow
// the same pattern.
int FaceAskVertices(int face, std::vector<int>& vertices) {
    vertices.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(GM_FACE_ask_vertices(face, &n, a.As<GM_tag_t>()), n, a, vertices);
}

// Takes two lookups: the vertex gives the tag of its point, and the point's standard form gives
// the coordinates. An error in either one ends the function with position untouched.
int VertexPosition(int vertex, tagGPosition* position) {
    GM_tag_t point = 0;
    int err = GM_VERTEX_ask_point(vertex, &point);
    if (err) return err;
    GM_POINT_sf_t sf{};
    if ((err = GM_POINT_ask(point, &sf))) return err;
    if (position) *position = PositionOf(sf.position);
    return GM_ERR_OK;
}

// Failure is reported as -1 so that 0 stays a true answer for a vertex without edges. Test for a
// negative value before using the result as a size. The edge array is fetched for its count and
// released at once.
int VertexEdgeCount(int vertex) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_VERTEX_ask_edges(vertex, &n, &edges) != GM_ERR_OK) return -1;
    if (edges) GM_MEMORY_free(edges);
    return n;
}

// Puts a vertex on the edge where its curve interval begins. The interval is asked for, the curve
// is evaluated at the interval's low end, a point is created from the result and that point is
// imprinted on the edge. An error in an earlier step stops the later ones, so the edge is not
// changed by a half-finished run.
int EdgeImprintAtCurveStart(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &interval, nullptr)) return err;
    GM_POINT_sf_t sf{};
    // The evaluation writes directly into the point's standard form. With no derivatives asked
    // for, exactly one vector comes back, so nothing beyond the position field is touched.
    if (int err = GM_CURVE_eval(curve, interval.value[0], 0, &sf.position)) return err;
    GM_tag_t point = 0, vertex = 0, piece = 0;
    if (int err = GM_POINT_create(&sf, &point)) return err;
    const int err = GM_EDGE_imprint_point(edge, point, &vertex, &piece);
    // A vertex already at that spot is the wanted end state, so GM_ERR_at_vertex counts as
    // success. The EdgeImprintPoint functions pass the same code on to their callers.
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

// The ends may come in either order, since the kernel gets them sorted: from 5 to 2 is measured as
// 2 to 5. The length therefore says nothing about direction. On a closed curve the sort also picks
// the piece: from 6 to 1 on a circle means 1 to 6, not the short way across the seam.
int CurveFindLength(int curve, double from, double to, double* length) {
    if (to < from) std::swap(from, to);
    return GM_CURVE_find_length(curve, GM_interval_t{{from, to}}, length);
}

// The box is six numbers, the low corner in 0 to 2 and the high corner in 3 to 5. Both outputs are
// optional and stay as they were on an error.
int TopolFindBox(int topol, tagGPosition* low, tagGPosition* high) {
    GM_box_t box{};
    const int err = GM_TOPOL_find_box(topol, &box);
    if (err) return err;
    if (low) *low = tagGPosition{box.coord[0], box.coord[1], box.coord[2]};
    if (high) *high = tagGPosition{box.coord[3], box.coord[4], box.coord[5]};
    return GM_ERR_OK;
}

// The two journal calls bracket the intersection under the same name: inputs before it, its code
// after it. A null journalName skips both and leaves the intersection itself unchanged.
int FaceIntersectFace(int face, int otherFace, std::vector<BoundedCurve>& curves, const char* journalName) {
    // The brace sets the first member to 1 and zeroes the rest.
    GM_FACE_intersect_face_o_t o{1};
    int n = 0;
    KernelArray c, b;
    if (journalName) FuJournalIntersectionInputs(face, otherFace, &o, journalName);
    const int err = GM_FACE_intersect_face(face, otherFace, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    if (journalName) FuJournalIntersectionResult(err, journalName);
    return CurvesOut(err, n, c, b, curves);
}

// Goes through the feature utility with that utility's own option record and writes no journal
// entries here. The results take the same path through CurvesOut as those of FaceIntersectFace.
int FaceIntersectFaceOrSurface(int face, int other, std::vector<BoundedCurve>& curves) {
    FuIntersectOptions o{};
    o.o_t_version = 1;
    int n = 0;
    KernelArray c, b;
    const int err = FuFaceIntersectFace(face, other, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

int SurfIntersectSurf(int surface, int other, std::vector<BoundedCurve>& curves) {
    GM_SURF_intersect_surf_o_t o{};
    o.o_t_version = 1;
    int n = 0;
    KernelArray c, b;
    const int err = GM_SURF_intersect_surf(surface, other, &o, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

// The caller owns the whole option record here, including o_t_version, which the overload without
// options sets to 1 itself.
int SurfIntersectSurf(int surface, int other, const GM_SURF_intersect_surf_o_t& options,
                      std::vector<BoundedCurve>& curves) {
    int n = 0;
    KernelArray c, b;
    const int err = GM_SURF_intersect_surf(surface, other, &options, &n, c.As<int>(), b.As<GM_interval_t>());
    return CurvesOut(err, n, c, b, curves);
}

int SurfOffset(int surface, double distance, int* offset) { return GM_SURF_offset(surface, distance, offset); }

// Intersects the curves over their full intervals and keeps the positions of the hits. Success
// with an empty list means no crossing. To limit the search to pieces, or to get curve parameters
// in place of positions, use the overload that takes two intervals.
int CurveIntersectCurve(int curve, int other, std::vector<tagGPosition>& points) {
    points.clear();
    GM_interval_t a{}, b{};
    // The intersection call needs bounds for both curves, so their intervals have to be known
    // first. If either enquiry fails, points is already empty and the code is returned.
    if (int err = GM_CURVE_ask_interval(curve, &a)) return err;
    if (int err = GM_CURVE_ask_interval(other, &b)) return err;
    GM_intersect_o_t o{};
    o.o_t_version = 1;
    int n = 0;
    KernelArray hits;
    if (int err = GM_CURVE_intersect_curve(curve, a, other, b, &o, &n, hits.As<GM_intersection_t>())) return err;
    for (int i = 0; i < n; ++i) points.push_back(PositionOf(hits.Get<GM_intersection_t>()[i].vector));
    return GM_ERR_OK;
}

// Works over the curve's whole interval and gives positions alone. The overload with an interval
// and options returns the full hit records, parameters included.
int SurfIntersectCurve(int surface, int curve, std::vector<tagGPosition>& points) {
    points.clear();
    GM_interval_t a{};
    if (int err = GM_CURVE_ask_interval(curve, &a)) return err;
    GM_intersect_o_t o{};
    o.o_t_version = 1;
    int n = 0;
    KernelArray hits;
    if (int err = GM_SURF_intersect_curve(surface, curve, a, &o, &n, hits.As<GM_intersection_t>())) return err;
    for (int i = 0; i < n; ++i) points.push_back(PositionOf(hits.Get<GM_intersection_t>()[i].vector));
    return GM_ERR_OK;
}

// Finds the uv of the point, then reads the normal there from the curvature evaluation, whose
// directions and curvatures are dropped. A point the surface can't parameterise is replaced by its
// nearest point on the surface and tried once more. The result is the surface's own normal: a face
// of reversed sense needs the flag from FaceAskOrientedSurface as well. The normal pointer must
// not be null.
int SurfNormalAt(int surface, const tagGPosition& point, tagGUnitVector* normal) {
    GM_uv_t uv{};
    int err = GM_SURF_parameterise_vector(surface, KernelVector(point), &uv);
    if (err) {
        tagGPosition on{};
        // err still holds the code of the first attempt here, so a failed projection reports the
        // original cause and not its own.
        if (GeomNearestPoint(surface, point, &on) != GM_ERR_OK) return err;
        if ((err = GM_SURF_parameterise_vector(surface, KernelVector(on), &uv))) return err;
    }
    GM_vector_t n{}, p1{}, p2{};
    double k1 = 0, k2 = 0;
    if ((err = GM_SURF_eval_curvature(surface, uv, &n, &p1, &p2, &k1, &k2))) return err;
    *normal = tagGUnitVector{n.coord[0], n.coord[1], n.coord[2]};
    return GM_ERR_OK;
}

int ArcParamOfPoint(const GcArcRecord& arc, const tagGPosition& point, double* angle) {
    return GcArcParamOfPoint(arc, point, angle);
}

int MakeArc(const tagGPosition& center, const tagGUnitVector& normal, const tagGPosition& from,
            const tagGPosition& to, GcArcRecord* arc) {
    return GcMakeArc(center, normal, from, to, arc);
}

int MakeArcFromConic(const tagGPosition& center, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                     double radius, double ratio, GcArcRecord* arc) {
    return GcMakeArcFromConic(center, normal, xDirection, radius, ratio, arc);
}

int TransformLineRecord(const GTransform& transform, GcLineRecord* line) { return GcTransformCurve(transform, line); }

int ProfileLegLength(const HostProfileGeometry* profile, double* length) { return GcOp204(profile, length); }

int RecordMidPoint(const GcGeometryHandle& curve, tagGPosition* point) { return GcOp213(curve, point); }

// The utility reports through its last argument. Presetting that to GC_STATUS_BAD_ARGUMENT means a
// return that leaves the status unwritten reads as a failure, not as success with an unfilled arc.
int MakeTubeProfile(const tagGPosition& p1, const tagGPosition& q, double r, const tagGUnitVector& axis,
                    const tagGPosition& center, GcArcRecord* arc) {
    int status = GC_STATUS_BAD_ARGUMENT;
    GcMakeTubeProfile(p1, q, r, axis, center, arc, &status);
    return status;
}

int FinFindUvbox(int fin, GM_uvbox_t* box) { return GM_FIN_find_uvbox(fin, box); }

int FaceImprintCurve(int face, int curve, const GM_interval_t& interval, std::vector<int>& newEdges) {
    newEdges.clear();
    int n = 0;
    KernelArray a;
    return TagsOf(GM_FACE_imprint_curve(face, curve, interval, &n, a.As<GM_tag_t>()), n, a, newEdges);
}

// The kernel's answers land in locals, so point and topology may each be null. On an error neither
// is written.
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

// Asks the kernel for the range between geometry and point and takes end 0, the end on the
// geometry. SurfNormalAt relies on this to move a point onto its surface.
int GeomNearestPoint(int geometry, const tagGPosition& point, tagGPosition* nearest) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t range{};
    const int err = GM_GEOM_range_vector(geometry, KernelVector(point), &o, &result, &range);
    if (err) return err;
    // The call can succeed without finding a range. Turning that into GM_ERR_no_solution lets
    // callers test the code alone: success means that nearest, if given, was filled.
    if (result != GM_RESULT_range_found) return GM_ERR_no_solution;
    if (nearest) *nearest = PositionOf(range.end[0].vector);
    return GM_ERR_OK;
}

int EvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                           tagGUnitVector* normal, int* sense) {
    return FuEvaluateFaceAtPosition(face, position, surface, point, normal, sense);
}

// Runs the local range search with a fixed set of options: no tolerance, no bound, topology of
// every kind reported, find_all off. The overload with an option argument leaves these choices to
// the caller. On failure ranges stays empty.
int TopolRangeLocalVector(int topol, const tagGPosition& position, std::vector<GM_range_t>& ranges) {
    ranges.clear();
    GM_range_local_o_t o{};
    o.o_t_version = 2;
    o.have_tolerance = 0;
    o.tolerance = 0.0;
    o.report = GM_RANGE_topology_all;
    o.find_all = 0;
    o.bound = GM_RANGE_bound_none;
    int n = 0;
    KernelArray a;
    const int err = GM_TOPOL_range_local_vector(topol, KernelVector(position), &o, &n, a.As<GM_range_t>());
    if (err == GM_ERR_OK && a) ranges.assign(a.Get<GM_range_t>(), a.Get<GM_range_t>() + n);
    return err;
}

// faces and references are parallel lists: faces[i] is tapered about references[i]. A single count
// goes to the utility, so lists of different length are refused before it runs. Nothing here
// releases tracking or report; what the utility puts into them is the caller's to release.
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

// accepted becomes false when the utility fails, so true means both that the call worked and that
// the curve was taken. It may be null if the code is enough.
int FindDraftPivotCurve(int face, const BoundedCurve& curve, bool* accepted) {
    int yes = 0;
    const int err = FuFindDraftPivotCurves(face, curve.curve, curve.bounds, &yes);
    if (accepted) *accepted = !err && yes;
    return err;
}

// The handle filled here is the type that FreeGeometryRecord takes back; the caller keeps it until
// then.
int CurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdge(edge, tolerance, record);
}

int FreeGeometryRecord(GcGeometryHandle* record) { return SgFreeGeometryRecord(record); }

int CurveRecordFromEdgeChain(const std::vector<int>& edges, double tolerance, GcGeometryHandle* record,
                             int* pieces) {
    return SgCurveRecordFromEdgeChain(int(edges.size()), edges.data(), tolerance, record, pieces);
}

// Makes a curve record from the handle and then converts it in place to the wanted type. On
// success the caller owns the record and gives it back with FreeCurveData. If the conversion
// fails, the record is freed and the pointer set to null, so the caller has nothing to release and
// no dangling pointer.
int CurveRecordFromHandle(const GcGeometryHandle& handle, int type, SgCurveData** record) {
    if (int st = GcCurveRecordFromHandle(&handle, record)) return st;
    const int st = GcCurveRecordConvert(*record, type);
    if (st) {
        GcFreeRecord(*record);
        *record = nullptr;
    }
    return st;
}

// Uses the same release call as the failure path of CurveRecordFromHandle, so it fits records from
// there. A record from NewCurveRecord goes to FreeCurveRecord, because its block comes from
// GfAlloc.
void FreeCurveData(SgCurveData* record) { GcFreeRecord(record); }

int CurvesToBCurves(const std::vector<int>& edges, int bcurve) {
    return FuCurvesToBCurves(int(edges.size()), edges.data(), bcurve);
}

// ---- loft geometry: edge curves, curves and B-curves, points, wires and sheets ----
int EdgeAskGeometry(int edge, bool wantInterval, int* curve, int* curveClass, GM_vector_t ends[2],
                    GM_interval_t* interval, GM_logical_t* sense) {
    // Here the interval is optional and the sense stays in the kernel's logical type. The overload
    // with a bool sense asks for the interval in every case.
    return GM_EDGE_ask_geometry(edge, wantInterval ? 1 : 0, curve, curveClass, ends, interval, sense);
}
int EdgeAskOrientedCurve(int edge, int* curve, GM_logical_t* sense) { return GM_EDGE_ask_oriented_curve(edge, curve, sense); }
int EdgeFindEndTangents(int edge, GM_vector_t* start, GM_vector_t* startTangent, GM_vector_t* end,
                        GM_vector_t* endTangent) {
    return GM_EDGE_find_end_tangents(edge, start, startTangent, end, endTangent);
}
int EdgeIsPlanar(int edge, GM_logical_t* planar) { return GM_EDGE_is_planar(edge, planar, nullptr); }
int EdgeFindG1Edges(int edge, double angularTolerance, std::vector<int>& chain) {
    chain.clear();
    int n = 0;
    GM_tag_t* edges = nullptr;
    // The chain is copied before the kernel's array is released, and the release does not depend
    // on the code, so a failure that still returned memory is covered. On an error chain stays
    // empty.
    const int err = GM_EDGE_find_g1_edges(edge, angularTolerance, &n, &edges);
    if (!err && edges) chain.assign(edges, edges + n);
    if (edges) GM_MEMORY_free(edges);
    return err;
}
int EdgeImprintPoint(int edge, int point, int* newVertex, int* newEdge) {
    return GM_EDGE_imprint_point(edge, point, newVertex, newEdge);
}
int EdgeMakeFacesFromWire(int edge, bool sense, bool sharedLoop, std::vector<int>& faces) {
    int n = 0;
    KernelArray a;
    return TagsOf(GM_EDGE_make_faces_from_wire(edge, sense ? 1 : 0, sharedLoop ? 1 : 0, &n, a.As<GM_tag_t>()), n, a,
                  faces);
}
int FaceAttachSurfFitting(int face) { return GM_FACE_attach_surf_fitting(face); }
// p needs room for nDerivs + 1 vectors: the position first, then the derivatives.
// CurveEvalDerivative shows the case of 1, with an array of two.
int CurveEvalDerivatives(int curve, double t, int nDerivs, GM_vector_t* p) { return GM_CURVE_eval(curve, t, nDerivs, p); }
int CurveAskInterval(int curve, GM_interval_t* interval) { return GM_CURVE_ask_interval(curve, interval); }
int CurveFindVectorInterval(int curve, const GM_vector_t& start, const GM_vector_t& end, GM_interval_t* interval) {
    return GM_CURVE_find_vector_interval(curve, start, end, interval);
}
int CurveMakeReversed(int curve, int* reversed) { return GM_CURVE_make_curve_reversed(curve, reversed); }
int CurveMakeBCurve(int curve, const GM_interval_t& interval, const GM_CURVE_make_bcurve_o_t& options,
                    double tolerance, int* bcurve, GM_logical_t* exact) {
    return GM_CURVE_make_bcurve(curve, interval, &options, tolerance, bcurve, exact);
}
// One curve can give several curves on the surface, so the result is a list. It is copied whenever
// the kernel returned an array, whatever the code says; read the code before using the list. The
// kernel's array is released after the copy.
int CurveMakeSpCurves(int curve, int surface, const GM_interval_t& interval, double tolerance,
                      std::vector<int>& curves) {
    curves.clear();
    int n = 0;
    int* made = nullptr;
    const int err = GM_CURVE_make_spcurves(curve, surface, interval, 0, 1, tolerance, &n, &made);
    if (made) {
        curves.assign(made, made + n);
        GM_MEMORY_free(made);
    }
    return err;
}
int CurveMakeWireBody(int curve, const GM_interval_t& interval, int* body) {
    return GM_CURVE_make_wire_body(curve, interval, body);
}
// curves[i] contributes the piece intervals[i]. The kernel reads both arrays through plain
// pointers with a single count, so three curves with two intervals would make it read past the
// end; a mismatch is refused first. The new edges are not reported here, unlike in the
// CurveMakeWireBody overload with an edge list.
int CurvesMakeWireBody(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                       const GM_CURVE_make_wire_body_o_t& options, int* body) {
    if (curves.size() != intervals.size()) return GM_ERR_bad_argument;
    return GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &options, body,
                                     nullptr, nullptr, nullptr);
}
int BodyAddCurveToWire(int body, int curve, const GM_interval_t& interval, double tolerance) {
    return GM_BODY_add_curve_to_wire(body, curve, interval, tolerance, 0, nullptr, nullptr, nullptr, nullptr);
}
int CircleCreate(const GM_CIRCLE_sf_t& sf, int* circle) { return GM_CIRCLE_create(&sf, circle); }
int PointCreate(const tagGPosition& position, int* point) {
    GM_POINT_sf_t sf{};
    sf.position = KernelVector(position);
    return GM_POINT_create(&sf, point);
}
int PointAsk(int point, tagGPosition* position) {
    GM_POINT_sf_t sf{};
    const int err = GM_POINT_ask(point, &sf);
    if (!err && position) *position = PositionOf(sf.position);
    return err;
}
int PointMakeMinimumBody(int point, int* body) { return GM_POINT_make_minimum_body(point, body); }
int PointMakeHelicalCurve(int point, const GM_axis1_t& axis, int hand, const GM_interval_t& turns, double pitch,
                          double spiral, double tolerance, int* curve) {
    return GM_POINT_make_helical_curve(point, &axis, hand, &turns, pitch, spiral, tolerance, curve);
}
int CurveMakeHelicalSurf(int curve, const GM_interval_t& interval, const GM_axis1_t& axis, int hand,
                         const GM_interval_t& turns, double pitch, double spiral, double tolerance, int* surface) {
    return GM_CURVE_make_helical_surf(curve, interval, &axis, hand, &turns, pitch, spiral, tolerance, surface);
}
// overlap is set to false when the enquiry fails, so the code has to be read to tell that from a
// real no. The pointer must not be null.
int ProfileTurnsOverlap(int profile, const GM_axis1_t& axis, const GM_interval_t& turns, double pitch, double spiral,
                        double tolerance, bool* overlap) {
    int answer = 0;
    const int err = GM_BODY_ask_helical_turns_overlap(profile, &axis, &turns, pitch, spiral, tolerance, &answer);
    *overlap = err == 0 && answer != 0;
    return err;
}
int SurfMakeCurveVIsoparam(int surface, double v, int* curve) { return GM_SURF_make_curve_v_isoparam(surface, v, curve); }
int BCurveAsk(int curve, GM_BCURVE_sf_t* sf) { return GM_BCURVE_ask(curve, sf); }
int BCurveCreate(const GM_BCURVE_sf_t& sf, int* curve) { return GM_BCURVE_create(&sf, curve); }
// No new tag comes back: the knot goes into the given curve itself, so other holders of that tag
// see the change too.
int BCurveAddKnot(int curve, double knot) { return GM_BCURVE_add_knot(curve, knot); }
int BCurveAddKnots(int curve, const std::vector<double>& knots) {
    return GM_BCURVE_add_knots(curve, static_cast<int>(knots.size()), knots.data());
}
int BCurveCombine(const std::vector<int>& curves, int* combined) {
    *combined = 0;
    // With the output zeroed beforehand, a call that fails before writing leaves tag 0 and not a
    // stale one.
    return GM_BCURVE_combine((int)curves.size(), curves.data(), combined);
}
// The kernel writes the matched curves through a plain pointer, so the vector gets one slot for
// each input curve before the call. Slots the kernel doesn't fill stay 0.
int BCurveMakeMatched(const std::vector<int>& curves, const GM_BCURVE_make_matched_o_t& options,
                      std::vector<int>& matched) {
    matched.assign(curves.size(), 0);
    return GM_BCURVE_make_matched(static_cast<int>(curves.size()), curves.data(), &options, matched.data());
}
int BSurfCreate(const GM_BSURF_sf_t& sf, int* surface) { return GM_BSURF_create(&sf, surface); }
int SurfIntersectCurve(int surface, int curve, const GM_interval_t& interval, const GM_intersect_o_t& options,
                       std::vector<GM_intersection_t>& hits) {
    int n = 0;
    KernelArray a;
    // Emptied up front and filled only from a successful call with hits, so a miss and a failure
    // both give an empty list; the code tells them apart.
    hits.clear();
    const int err = GM_SURF_intersect_curve(surface, curve, interval, &options, &n, a.As<GM_intersection_t>());
    if (!err && a && n > 0) hits.assign(a.Get<GM_intersection_t>(), a.Get<GM_intersection_t>() + n);
    return err;
}
int GeomRangeVector(int geometry, const GM_vector_t& vector, const GM_range_o_t& options, int* result,
                    GM_range_t* range) {
    return GM_GEOM_range_vector(geometry, vector, &options, result, range);
}
int PartAddGeom(int part, int geometry) { return GM_PART_add_geoms(part, 1, &geometry); }
// Takes the interval as given and measures through the Sg utility. CurveFindLength is the kernel's
// own measurement and sorts the ends first.
int CurveLength(int curve, const GM_interval_t& interval, double* length) {
    return SgAskCurveLength(curve, &interval, length);
}
int CurveParameterAtDistance(int curve, const GM_interval_t& interval, double distance, bool forward, double* t) {
    return SgCurveParameterAtDistance(curve, &interval, distance, forward ? 1 : 0, t);
}
// Fills a record the caller already has and allocates no SgCurveData itself. NewCurveRecord
// supplies a zeroed one.
int CurveRecordFromBCurve(int bcurve, SgCurveData* record) { return SgCurveRecordFromBCurve(bcurve, record); }
int MakeKernelCurve(const SgCurveData& record, int type, int* curve, GM_interval_t* interval) {
    return SgMakeKernelCurve(&record, type, curve, interval);
}
int MakeKernelCurveOfElement(int type, const double* start, const double* end, const double* centre,
                             const double* normal, int* curve, GM_interval_t* interval) {
    return SgMakeKernelCurveOfElement(type, start, end, centre, normal, curve, interval);
}
// Hands out a zeroed record from GfAlloc, or null when there is no memory, so test the result
// before filling it. No constructor runs; the memset is what gives the fields a defined start.
// Release it with FreeCurveRecord, which pairs GfAlloc with GfFree.
SgCurveData* NewCurveRecord() {
    void* block = GfAlloc(sizeof(SgCurveData));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof(SgCurveData));
    return static_cast<SgCurveData*>(block);
}
// The record's contents go first and its block second, since the pointers to the contents lie in
// the block. Null is accepted, which lets callers pass on a failed NewCurveRecord.
void FreeCurveRecord(SgCurveData* record) {
    if (!record) return;
    GcFreeCurveData(record);
    GfFree(record);
}
// Releases what the record points to but keeps the record itself. This suits a record that is a
// local or a member, whose memory did not come from GfAlloc and must not reach GfFree.
void FreeCurveRecordArrays(SgCurveData* record) { GcFreeCurveData(record); }

// ---- blends: edges, ranges, imprints along normals and the fix ----------------------------

int EdgeAskGeometry(int edge, int* curve, GM_interval_t* interval, bool* sense) {
    // The kernel answers into locals, so each output may be null. They are copied out even on an
    // error; where the kernel wrote nothing, the caller then sees curve 0, a zero interval and a
    // true sense.
    GM_tag_t c = 0;
    GM_interval_t iv{};
    GM_logical_t s = 1;
    const int err = GM_EDGE_ask_geometry(edge, 1, &c, nullptr, nullptr, &iv, &s);
    if (curve) *curve = c;
    if (interval) *interval = iv;
    if (sense) *sense = s != 0;
    return err;
}
int FinAskCurve(int fin, int* curve) { return GM_FIN_ask_curve(fin, curve); }
// A failed comparison gives false along with its code. The output pointer must not be null.
int GeomIsCoincident(int a, int b, bool* coincident) {
    GM_logical_t same = 0;
    const int err = GM_GEOM_is_coincident(a, b, &same);
    *coincident = err == GM_ERR_OK && same;
    return err;
}
int FinFindInterval(int fin, GM_interval_t* interval) { return GM_FIN_find_interval(fin, interval); }

// Creates a point at the position and imprints that on the edge. Vertex and piece are written even
// when the imprint fails, as 0 if the kernel left them alone. GM_ERR_at_vertex comes back as an
// error here, so a caller for whom an existing vertex is fine has to check for it, as
// EdgeImprintAtCurveStart does.
int EdgeImprintPoint(int edge, const tagGPosition& position, int* vertex, int* piece) {
    GM_POINT_sf_t sf{KernelVector(position)};
    GM_tag_t point = 0, v = 0, e = 0;
    if (int err = GM_POINT_create(&sf, &point)) return err;
    const int err = GM_EDGE_imprint_point(edge, point, &v, &e);
    if (vertex) *vertex = v;
    if (piece) *piece = e;
    return err;
}

// Success does not mean something was found: compare result with GM_RESULT_range_found before
// reading range. The overload with a found flag does this for its caller.
int TopolRangeVector(int topology, const tagGPosition& point, const GM_range_o_t& options, int* result,
                     GM_range_t* range) {
    return GM_TOPOL_range_vector(topology, KernelVector(point), &options, result, range);
}

int TopolRangeLocalVector(int topology, const tagGPosition& point, const GM_range_local_o_t& options,
                          std::vector<GM_range_t>& ranges) {
    ranges.clear();
    int n = 0;
    KernelArray a;
    // The options are the caller's own, version included. The records are copied out of the
    // kernel's array, so ranges stays valid after the array is gone.
    const int err = GM_TOPOL_range_local_vector(topology, KernelVector(point), &options, &n, a.As<GM_range_t>());
    if (err == GM_ERR_OK && a && n > 0) ranges.assign(a.Get<GM_range_t>(), a.Get<GM_range_t>() + n);
    return err;
}

// Gives position and tangent together. For the derivative with respect to t, whose length depends
// on the parameterisation, use CurveEvalDerivative.
int CurveEvalWithTangent(int curve, double t, tagGPosition* point, tagGVector* tangent) {
    GM_vector_t p{}, d{};
    const int err = GM_CURVE_eval_with_tangent(curve, t, 0, &p, &d);
    if (err) return err;
    if (point) *point = PositionOf(p);
    if (tangent) *tangent = tagGVector{d.coord[0], d.coord[1], d.coord[2]};
    return GM_ERR_OK;
}

int SurfParameterOf(int surface, const tagGPosition& point, GM_uv_t* uv) {
    return GM_SURF_parameterise_vector(surface, KernelVector(point), uv);
}

// The normal is a by-product of the curvature evaluation; the two directions and two curvatures
// that come with it are dropped. Like SurfNormalAt, this ignores the sense of a face lying on the
// surface.
int SurfEvalNormal(int surface, const GM_uv_t& uv, tagGVector* normal) {
    GM_vector_t n{}, d1{}, d2{};
    double k1 = 0, k2 = 0;
    const int err = GM_SURF_eval_curvature(surface, uv, &n, &d1, &d2, &k1, &k2);
    if (err) return err;
    if (normal) *normal = tagGVector{n.coord[0], n.coord[1], n.coord[2]};
    return GM_ERR_OK;
}
// Same evaluation as SurfEvalNormal, but it also hands out the first of the two principal
// directions. The second direction and both curvatures are dropped.
int SurfEvalNormalAndDirection(int surface, const GM_uv_t& uv, tagGVector* normal, tagGVector* principal) {
    GM_vector_t n{}, d1{}, d2{};
    double k1 = 0, k2 = 0;
    const int err = GM_SURF_eval_curvature(surface, uv, &n, &d1, &d2, &k1, &k2);
    if (err) return err;
    if (normal) *normal = tagGVector{n.coord[0], n.coord[1], n.coord[2]};
    if (principal) *principal = tagGVector{d1.coord[0], d1.coord[1], d1.coord[2]};
    return GM_ERR_OK;
}

namespace {
// Copies and frees the per-curve records of an imprint along normals.
void TakeImprintResults(int n, GM_imprint_normal_r_t* results, std::vector<std::vector<int>>& made) {
    // One slot per input curve, including curves that made nothing, so made[i] can be matched with
    // curves[i]. If the second of three curves left no entities, made still has three entries and
    // the second is empty.
    made.assign(static_cast<size_t>(n), {});
    for (int i = 0; results && i < n; ++i)
        if (results[i].entities && results[i].n_entities > 0)
            made[(size_t)i].assign(results[i].entities, results[i].entities + results[i].n_entities);
    // The entity lists belong to the results, so this must come after the copy loop. The count
    // goes along because it is an array of n records.
    if (results) GM_imprint_normal_r_f(n, results);
}
}  // namespace

// Imprints on the whole body. curves[i] runs over intervals[i] and the count is taken from curves,
// so intervals must have as many entries. made is emptied first and stays empty on an error.
int BodyImprintCurvesAlongNormals(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                                  double tolerance, const GM_imprint_normal_o_t& options,
                                  std::vector<std::vector<int>>& made) {
    made.clear();
    GM_imprint_normal_r_t* results = nullptr;
    const int n = static_cast<int>(curves.size());
    const int err = GM_BODY_imprint_cus_normal(body, n, curves.data(), intervals.data(), tolerance, &options, &results);
    if (err) return err;
    TakeImprintResults(n, results, made);
    return GM_ERR_OK;
}

// Same path as BodyImprintCurvesAlongNormals, but through the feature utility and limited to the
// given faces. The number of faces is independent of the number of curves, and made is indexed by
// curve, not by face.
int FacesImprintCurvesAlongNormals(const std::vector<int>& faces, const std::vector<int>& curves,
                                   const std::vector<GM_interval_t>& intervals, double tolerance,
                                   const GM_imprint_normal_o_t& options, std::vector<std::vector<int>>& made) {
    made.clear();
    GM_imprint_normal_r_t* results = nullptr;
    const int n = static_cast<int>(curves.size());
    const int err = FuFaceImprintCurves(static_cast<int>(faces.size()), faces.data(), n, curves.data(),
                                        intervals.data(), tolerance, &options, &results);
    if (err) return err;
    TakeImprintResults(n, results, made);
    return GM_ERR_OK;
}

// Arguments and results are handled exactly as in FacesImprintCurvesAlongNormals; the utility
// called is what differs.
int FacesImprintCurvesOnFace(const std::vector<int>& faces, const std::vector<int>& curves,
                             const std::vector<GM_interval_t>& intervals, double tolerance,
                             const GM_imprint_normal_o_t& options, std::vector<std::vector<int>>& made) {
    made.clear();
    GM_imprint_normal_r_t* results = nullptr;
    const int n = static_cast<int>(curves.size());
    const int err = FuFaceImprintCurvesOnFace(static_cast<int>(faces.size()), faces.data(), n, curves.data(),
                                              intervals.data(), tolerance, &options, &results);
    if (err) return err;
    TakeImprintResults(n, results, made);
    return GM_ERR_OK;
}

// Here the three lists run in parallel: curves[i] over intervals[i] is imprinted on faces[i]. To
// put one curve on two faces, list it twice. Unequal lengths are refused, with made already
// emptied.
int FacesImprintPieces(const std::vector<int>& faces, const std::vector<int>& curves,
                       const std::vector<GM_interval_t>& intervals, std::vector<std::vector<int>>& made) {
    made.clear();
    const int n = static_cast<int>(curves.size());
    if (faces.size() != curves.size() || intervals.size() != curves.size()) return GM_ERR_bad_argument;
    GM_imprint_normal_r_t* results = nullptr;
    const int err = GM_FACE_imprint_pieces(n, faces.data(), curves.data(), intervals.data(), &results);
    if (err) return err;
    TakeImprintResults(n, results, made);
    return GM_ERR_OK;
}

// Sets one radius on a group of edges; blended receives the tags that the utility reports. Getting
// the blend faces is a separate step, done by BodyFixBlends.
int EdgeSetBlendConstant(const std::vector<int>& edges, double radius, const GM_EDGE_set_blend_constant_o_t& options,
                         std::vector<int>& blended) {
    int n = 0;
    KernelArray a;
    return TagsOf(FuEdgeSetBlendConstant(static_cast<int>(edges.size()), edges.data(), radius, &options, &n,
                                         a.As<int>()),
                  n, a, blended);
}

// The count comes from radii, so params and positions need an entry for each radius, entry i of
// all three describing the same place on the edge. The one radius array serves as both radius
// arguments of the utility.
int EdgeSetBlendVariable(int edge, const std::vector<double>& radii, const std::vector<double>& params,
                         const std::vector<GM_vector_t>& positions, const GM_EDGE_set_blend_variable_o_t& options,
                         std::vector<int>& blended) {
    int n = 0;
    KernelArray a;
    return TagsOf(FuEdgeSetBlendVariable(edge, static_cast<int>(radii.size()), radii.data(), radii.data(),
                                         params.data(), positions.data(), &options, &n, a.As<int>()),
                  n, a, blended);
}

// The kernel wants a place for the blend's options as well. They go into a local and are dropped,
// so callers learn the type alone.
int EdgeAskBlend(int edge, int* type) {
    GM_blend_options_t local{};
    return GM_EDGE_ask_blend(edge, type, &local);
}

// The defaults come from the kernel's own initialiser. Start from this record and change single
// fields; a record that is merely zeroed would not carry those defaults.
GM_BODY_fix_blends_o_t FixBlendsOptions() {
    GM_BODY_fix_blends_o_t o{};
    GM_BODY_fix_blends_o_init(&o);
    return o;
}

// Turns the utility's separate arrays into three parallel lists: faces[i] came from sources[i] and
// lies over the faces in underlying[i]. The fault and its entities are written straight into
// fixed. The lists are filled whatever the code is, so judge the outcome by the code and the
// fault, not by whether faces is empty.
int BodyFixBlends(const char* label, int body, const GM_BODY_fix_blends_o_t& options, FixedBlends* fixed) {
    *fixed = FixedBlends{};
    int n = 0;
    int* blends = nullptr;
    int* sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    const int err = FuBodyFixBlends(label, body, &options, &n, &blends, &under, &sources, &fixed->fault,
                                    fixed->faultEntities);
    // Missing side arrays get fillers so that the lists keep equal length: two blends without a
    // source array give sources 0 and 0, and a blend without underlying faces gets an empty list.
    for (int i = 0; i < n && blends; ++i) {
        fixed->faces.push_back(blends[i]);
        fixed->sources.push_back(sources ? sources[i] : 0);
        std::vector<int> u;
        if (under && under[i].faces) u.assign(under[i].faces, under[i].faces + under[i].n_faces);
        fixed->underlying.push_back(std::move(u));
    }
    // The lists now hold copies, so the kernel's arrays can go. The underlying records have face
    // arrays of their own and go back through their own release call with the count.
    GM_MEMORY_free(blends);
    GM_MEMORY_free(sources);
    GM_blend_underlying_f(n, under);
    return err;
}

// Gives the number of faults and drops their details. The count is 0 for a failed check as well,
// so read the code before taking 0 as an answer.
int FaceCheck(int face, const GM_FACE_check_o_t& options, int* faults) {
    int n = 0;
    KernelArray a;
    const int err = GM_FACE_check(face, &options, &n, a.As<GM_check_fault_t>());
    if (faults) *faults = err == GM_ERR_OK ? n : 0;
    return err;
}


// ---- open profiles: lines, circles, curve pieces and their enquiries -------------------

int CircleCreate(const tagGPosition& centre, const tagGUnitVector& axis, const tagGUnitVector& reference,
                 double radius, int* circle) {
    // Builds the standard form from its parts; the overload taking GM_CIRCLE_sf_t passes on a
    // finished one. The reference direction fixes how the circle's frame is turned about its axis.
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = KernelVector(centre);
    sf.basis_set.axis = KernelVector(axis);
    sf.basis_set.ref_direction = KernelVector(reference);
    sf.radius = radius;
    return GM_CIRCLE_create(&sf, circle);
}


// The order of start and end is passed on as given, unlike in CurveFindLength, which sorts its
// ends.
int CurveFindVectorInterval(int curve, const tagGPosition& start, const tagGPosition& end, GM_interval_t* interval) {
    return GM_CURVE_find_vector_interval(curve, KernelVector(start), KernelVector(end), interval);
}

// Looks for crossings within the two intervals and keeps the parameters: first that on curve1,
// then that on curve2. The positions are left out; evaluate either curve with CurveEval to get
// them. On an error crossings is empty.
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
    // One derivative means two vectors, the position at index 0 and the derivative at index 1. The
    // derivative is not scaled to unit length: a curve with x = 2t gives 2 in x.
    GM_vector_t p[2]{};
    const int err = GM_CURVE_eval(curve, t, 1, p);
    if (err) return err;
    if (point) *point = PositionOf(p[0]);
    if (derivative) *derivative = tagGVector{p[1].coord[0], p[1].coord[1], p[1].coord[2]};
    return GM_ERR_OK;
}

// Finds the parameter through the older call and then converts it, because that call's value is
// not in the parameterisation the GM functions use. Don't pass the unconverted value to CurveEval.
// If ENPAPC fails, its ifail is returned as it stands and t is not written.
int CurveLegacyParameter(int curve, const tagGPosition& point, double* t) {
    const double xyz[3] = {point.x, point.y, point.z};
    double legacy = 0.0;
    int ifail = 0;
    ENPAPC(&curve, xyz, &legacy, &ifail);
    if (ifail) return ifail;
    return GM_CURVE_convert_parm_to_gm(curve, legacy, t);
}

// As with FaceAskOrientedSurface, the sense is written even on failure and reads true if the
// kernel left it alone.
int EdgeAskOrientedCurve(int edge, int* curve, bool* sense) {
    GM_logical_t s = 1;
    const int err = GM_EDGE_ask_oriented_curve(edge, curve, &s);
    if (sense) *sense = s != 0;
    return err;
}

// edges[i] goes with senses[i]. If the kernel returns no sense array, the senses are filled with
// true so that the two lists keep the same length. Both are empty after an error.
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

// The flag chooses between the two forms of the kernel enquiry. Just the curve and its class are
// handed out; ends, interval and sense are there because the calls take them, and the 0 says that
// no interval is wanted.
int EdgeAskGeometry(int edge, bool nonManifold, int* curve, int* curveClass) {
    GM_vector_t ends[2]{};
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    return nonManifold ? GM_EDGE_ask_geometry_nmnl(edge, 0, curve, curveClass, ends, &interval, &sense)
                       : GM_EDGE_ask_geometry(edge, 0, curve, curveClass, ends, &interval, &sense);
}

// Makes a wire body from one piece of a curve and lists the edges of that body. If the body is
// made but the edge enquiry fails, the enquiry's code is returned while body already holds a live
// tag, which the caller still has to deal with.
int CurveMakeWireBody(int curve, const GM_interval_t& interval, double tolerance, int* body,
                      std::vector<int>& edges) {
    edges.clear();
    GM_CURVE_make_wire_body_o_t options{};
    options.o_t_version = 1;
    options.tolerance = tolerance;
    options.allow_disjoint = 1;
    options.allow_general = 1;
    options.check = 1;
    // The creating call is told not to report edges, so its two arrays are there to satisfy the
    // signature. The list comes from BodyAskEdges afterwards.
    options.want_edges = 0;
    int n = 0;
    KernelArray newEdges, index;
    int err = GM_CURVE_make_wire_body_2(1, &curve, &interval, &options, body, &n, newEdges.As<int>(),
                                        index.As<int>());
    if (err) return err;
    return BodyAskEdges(*body, edges);
}

// Runs the range search with a tolerance of 1e-8 and splits the answer into a flag and two tags.
// found needs both a good code and a range result. With nothing found, entity and topology are
// what the zeroed range holds, so test found before using them. All three pointers must be valid.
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

// topols[i] answers for points[i]. The slots start at 0, so an entry the kernel leaves alone reads
// as no topology.
int FaceContainsVectors(int face, const std::vector<tagGPosition>& points, std::vector<int>& topols) {
    std::vector<GM_vector_t> v;
    for (const auto& p : points) v.push_back(KernelVector(p));
    GM_FACE_contains_vectors_o_t options{};
    options.o_t_version = 2;
    options.n_vectors = int(v.size());
    // The options keep a plain pointer into v, so v must not grow or go out of scope before the
    // call returns.
    options.vectors = v.data();
    topols.assign(v.size(), 0);
    return GM_FACE_contains_vectors(face, &options, topols.data());
}

// Imprints the tool faces on the target faces and returns just the code. The tracking is released
// unread, so a caller who needs the new edges has to ask the faces for them afterwards.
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


int CurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdgeAlt(edge, tolerance, record);
}

// Converts the curve to a spline, tests that within the tolerance and releases it. straight is
// true only if the conversion and the test both succeeded, so a failure never passes for a
// straight curve; the status tells a failure from a bent one.
int SplineIsStraight(const GcGeometryHandle& record, double tolerance, bool* straight) {
    *straight = false;
    S2Spline* spline = nullptr;
    int status = GcCurveToSpline2(&record, &spline);
    if (status) return status;
    const short linear = S2Op116(spline->order, spline->count, spline->data, tolerance, &status);
    // Released before the status is looked at, so the spline goes back on both outcomes of the
    // test.
    S2FreeSpline(spline);
    *straight = status == 0 && linear != 0;
    return status;
}
// ---- projections (geometry core)
int ProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin, const tagGUnitVector& normal,
                       const tagGUnitVector& direction, tagGPosition* out) {
    // out needs room for n positions. The plane is given by origin and normal, and the points
    // travel along direction, which may be oblique to it; ProjectPointOntoPlane takes no
    // direction.
    return GcProjectPointsAlong(n, points, origin, normal, direction, out, nullptr);
}
int ProjectPointOntoPlane(const tagGPosition& point, const tagGPosition& origin, const tagGUnitVector& normal,
                          tagGPosition* out) {
    return GcProjectPoint(GC_PROJECT_ONTO_PLANE, point, origin, normal, out, nullptr);
}
// ---- loft orientation: segments of the geometry core
bool SegmentsCross(const tagGPosition& a, const tagGPosition& b, const tagGPosition& c, const tagGPosition& d) {
    // The pairs a, b and c, d become line records, which are then intersected. A failed
    // intersection counts as no crossing, so false is not proof that the segments stay apart.
    GcSegmentRecord s1{}, s2{};
    GcLineFromPoints(a, b, &s1);
    GcLineFromPoints(c, d, &s2);
    int cross = 0;
    return GcIntersectLines(s1, s2, &cross) == GC_STATUS_OK && cross;
}

// ---- helical features: cylinders and points along curves -------------------------
int CylAsk(int cylinder, tagGPosition* point, tagGUnitVector* axis) {
    // Hands out just the location and the axis. Either may be null, and an error leaves both as
    // they were.
    GM_CYL_sf_t sf{};
    const int err = GM_CYL_ask(cylinder, &sf);
    if (err != GM_ERR_OK) return err;
    if (point) *point = tagGPosition{sf.basis_set.location.coord[0], sf.basis_set.location.coord[1], sf.basis_set.location.coord[2]};
    if (axis) *axis = tagGUnitVector{sf.basis_set.axis.coord[0], sf.basis_set.axis.coord[1], sf.basis_set.axis.coord[2]};
    return GM_ERR_OK;
}

// Turns a piece of the curve into a chain of points. The chordal value is the one limit the caller
// sets, and the two limits after it go in as 0. A smaller chordal value gives a closer chain with
// more points.
int CurveOutputVectors(int curve, const GM_interval_t& interval, double chordal, std::vector<tagGPosition>& points) {
    points.clear();
    int n = 0;
    GM_vector_t* v = nullptr;
    const int err = GM_CURVE_output_vectors(curve, &interval, chordal, 0.0, 0.0, &n, &v);
    for (int i = 0; i < n; ++i) points.push_back(tagGPosition{v[i].coord[0], v[i].coord[1], v[i].coord[2]});
    if (v) GM_MEMORY_free(v);
    return err;
}

// ---- crown end treatment -----------------------------------------------------------
int FaceFindEdgesCommon(int face, int other, std::vector<int>& edges) {
    // Success with an empty list means that the two faces share no edge; an error leaves the list
    // empty too, so read the code.
    edges.clear();
    int n = 0;
    GM_tag_t* e = nullptr;
    const int err = GM_FACE_find_edges_common(face, other, &n, &e);
    if (err == GM_ERR_OK && e) edges.assign(e, e + n);
    GM_MEMORY_free(e);
    return err;
}
// ---- sweeps along a path
int FaceIntersectCurve(int face, int curve, const GM_interval_t& interval, std::vector<GM_intersection_t>& hits) {
    // Counterpart of SurfIntersectCurve for a face, so the face's boundary limits the hits as well
    // as the interval. The hits keep the kernel's full records.
    int n = 0;
    KernelArray a;
    hits.clear();
    const GM_intersect_o_t options{1, 0};
    const int err = GM_FACE_intersect_curve(face, curve, interval, &options, &n, a.As<GM_intersection_t>());
    if (!err && a && n > 0) hits.assign(a.Get<GM_intersection_t>(), a.Get<GM_intersection_t>() + n);
    return err;
}
int FitPlane(int n, const tagGPosition* points, tagGPosition* origin, tagGUnitVector* normal) {
    return GcFitPlane(n, points, origin, normal, nullptr);
}
int FitPlaneOfCurves(const std::vector<GcGeometryHandle>& curves, double fitTolerance, double distanceTolerance,
                     tagGPosition* origin, tagGUnitVector* normal, int* fitClass) {
    return GcFitPlane((int)curves.size(), curves.data(), fitTolerance, distanceTolerance, origin, normal, fitClass,
                      nullptr);
}

// Imprints several points on one edge in one call, where a loop over EdgeImprintPoint would have
// to follow the edge as it is split.
int EdgeImprintPoints(int edge, const std::vector<int>& points, std::vector<int>& vertices, std::vector<int>& pieces) {
    // The kernel writes through plain pointers, so both lists get one slot per point beforehand.
    vertices.assign(points.size(), 0);
    pieces.assign(points.size(), 0);
    int count = 0;
    const int err = GM_EDGE_imprint_points(edge, static_cast<int>(points.size()), points.data(), vertices.data(),
                                           &count, pieces.data());
    // The kernel says how many pieces it made, and the list is cut to that: three points that give
    // two pieces leave two entries. After an error no pieces remain, while vertices keeps its full
    // length.
    pieces.resize(err == 0 ? static_cast<std::size_t>(count) : 0);
    return err;
}

// faces is empty both for a surface without faces and after a failure. DeleteSurfIfUnused depends
// on the code to tell these apart.
int SurfAskFaces(int surface, std::vector<int>& faces) {
    int n = 0;
    KernelArray a;
    faces.clear();
    const int err = GM_SURF_ask_faces(surface, &n, a.As<GM_tag_t>());
    if (!err && a && n > 0) faces.assign(a.Get<GM_tag_t>(), a.Get<GM_tag_t>() + n);
    return err;
}

int DeleteSurfIfUnused(int surface) {
    // A tag that is no longer an entity counts as done, so calling this again after the surface is
    // gone does no harm.
    if (!IsEntity(surface)) return GM_ERR_OK;
    std::vector<int> faces;
    // The error has to return before the list is tested. A failed enquiry leaves the list empty,
    // which would otherwise look like an unused surface and lead to its deletion.
    if (int err = SurfAskFaces(surface, faces)) return err;
    return faces.empty() ? Delete(surface) : GM_ERR_OK;
}

int CylCreate(const GM_CYL_sf_t& sf, int* cyl) { return GM_CYL_create(&sf, cyl); }
int ConeCreate(const GM_CONE_sf_t& sf, int* cone) { return GM_CONE_create(&sf, cone); }

// equal becomes false when the comparison fails, so the code is needed to tell that from a real
// difference.
int VectorsEqual(const GM_vector_t& a, const GM_vector_t& b, bool* equal) {
    GM_logical_t same = 0;
    const int err = GM_VECTOR_is_equal(a, b, &same);
    if (equal) *equal = err == GM_ERR_OK && same;
    return err;
}

}  // namespace pf
