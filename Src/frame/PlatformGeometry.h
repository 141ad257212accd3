// The library's calls of the kernel layer's geometry and local operations
// (GM_*, with the feature utilities and geometry records that wrap them):
// planes and lines, surfaces and curves, intersections and imprints of
// curves on faces, extreme and nearest points, the taper of faces and the
// re-sharing of geometry, and the geometry-library records of curves. Part
// of the platform facade (frame/Platform.h); the same conventions: each
// function names the operation it stands for and returns its kernel error
// code (0 success); arrays come back as vectors.
#pragma once

#include <geomcore/gc_curves.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_taper.h>
#include <mathcore/mathcore.h>
#include <stgutil/sg_curve.h>

#include <vector>

namespace pf {

// ---- conversions ------------------------------------------------------------------
inline GM_vector_t KernelVector(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
inline GM_vector_t KernelVector(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
inline GM_vector_t KernelVector(const tagGVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
inline tagGPosition PositionOf(const GM_vector_t& v) { return tagGPosition{v.coord[0], v.coord[1], v.coord[2]}; }

// ---- analytic geometry --------------------------------------------------------------
int PlaneCreate(const tagGPosition& origin, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                int* plane);                                            // GM_PLANE_create
int PlaneAsk(int plane, tagGPosition* origin, tagGUnitVector* normal);  // GM_PLANE_ask
int LineCreate(const tagGPosition& point, const tagGUnitVector& direction, int* line);  // GM_LINE_create
int CircleAsk(int circle, GM_CIRCLE_sf_t* sf);                          // GM_CIRCLE_ask
int EllipseAsk(int ellipse, GM_ELLIPSE_sf_t* sf);                       // GM_ELLIPSE_ask
int EllipseCreate(const GM_ELLIPSE_sf_t& sf, int* ellipse);             // GM_ELLIPSE_create
bool VectorsParallel(const tagGUnitVector& a, const tagGUnitVector& b); // GM_VECTOR_is_parallel

// ---- surfaces and curves -------------------------------------------------------------
int FaceAskSurface(int face, int* surface);                             // GM_FACE_ask_surf
int FaceAskOrientedSurface(int face, int* surface, bool* sameSense);    // GM_FACE_ask_oriented_surf
int FaceFindUvbox(int face, GM_uvbox_t* box);                           // GM_FACE_find_uvbox
int SurfAskUvbox(int surface, GM_uvbox_t* box);                         // GM_SURF_ask_uvbox
int SurfEval(int surface, double u, double v, tagGPosition* point);     // GM_SURF_eval, no derivatives
int SurfMakeBsurf(int surface, const GM_uvbox_t& box, double tolerance, int* bsurf);  // GM_SURF_make_bsurf
int SurfMakeSheetBody(int surface, const GM_uvbox_t& box, int* body);   // GM_SURF_make_sheet_body
bool IsSurface(int entity);                                             // GM_ENTITY_is_surf
int EdgeAskCurve(int edge, int* curve);                                 // GM_EDGE_ask_curve
int EdgeFindInterval(int edge, GM_interval_t* interval);                // GM_EDGE_find_interval
// GM_EDGE_find_extreme: the edge's point farthest along the direction (the
// first in the edge's sense of points equally far).
int EdgeFindExtreme(int edge, const tagGVector& direction, tagGPosition* at);
int EdgeAskVertices(int edge, int vertices[2]);                         // GM_EDGE_ask_vertices
int FaceAskVertices(int face, std::vector<int>& vertices);              // GM_FACE_ask_vertices
int VertexPosition(int vertex, tagGPosition* position);                 // GM_VERTEX_ask_point, GM_POINT_ask
int VertexEdgeCount(int vertex);                                        // GM_VERTEX_ask_edges; -1 on failure
// A vertex at the start of the edge's curve (GM_EDGE_imprint_point); an edge
// already holding a vertex there is left as it is.
int EdgeImprintAtCurveStart(int edge);
int CurveEval(int curve, double t, tagGPosition* point);                // GM_CURVE_eval
// GM_CURVE_parameterise_vector: the parameter of a point on the curve.
int CurveParameterOf(int curve, const tagGPosition& point, double* t);
int CurveFindLength(int curve, double from, double to, double* length); // GM_CURVE_find_length (ordered)
int TopolFindBox(int topol, tagGPosition* low, tagGPosition* high);    // GM_TOPOL_find_box

// ---- intersections, imprints, enquiries -------------------------------------------------
// An intersection curve with its parameter bounds.
struct BoundedCurve {
    int curve = 0;
    GM_interval_t bounds{};
};
// GM_FACE_intersect_face (option record version 1). With a journal name, the
// inputs and the kernel's result go to the kernel-call journal under debug
// flag 5 (FuJournalIntersectionInputs, FuJournalIntersectionResult).
int FaceIntersectFace(int face, int otherFace, std::vector<BoundedCurve>& curves, const char* journalName = nullptr);
// FuFaceIntersectFace (option record {1, 0, ...}): with a face or a surface.
int FaceIntersectFaceOrSurface(int face, int other, std::vector<BoundedCurve>& curves);
// GM_SURF_intersect_surf.
int SurfIntersectSurf(int surface, int other, std::vector<BoundedCurve>& curves);
// GM_SURF_intersect_surf with its options: the curves bounded to their runs
// inside a box, or only those through a position.
int SurfIntersectSurf(int surface, int other, const GM_SURF_intersect_surf_o_t& options,
                      std::vector<BoundedCurve>& curves);
// GM_SURF_offset: a new surface at the signed distance along the normal.
int SurfOffset(int surface, double distance, int* offset);
// GM_FACE_imprint_curve: the curve is consumed on success; the new edges.
int FaceImprintCurve(int face, int curve, const GM_interval_t& interval, std::vector<int>& newEdges);
// GM_FACE_find_extreme: the point of the face farthest along d1 (ties by
// d2, then d3) and the face, edge or vertex at it.
int FaceFindExtreme(int face, const tagGVector& d1, const tagGVector& d2, const tagGVector& d3,
                    tagGPosition* point, int* topology);
// GM_GEOM_range_vector: the point of a curve or surface nearest to a point.
int GeomNearestPoint(int geometry, const tagGPosition& point, tagGPosition* nearest);
// FuEvaluateFaceAtPosition: the face's surface, a point of it (nearest to
// position, or at (0, 0) without one) and the face normal there; sense
// (may be null): 1 when the face runs along its surface's normal, else 0.
int EvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                           tagGUnitVector* normal, int* sense = nullptr);
// end treatments: the local minima of the distance from a position to an
// entity, nearest first (GM_TOPOL_range_local_vector with the option record
// {2, false, 0.0, GM_RANGE_topology_all, false}).
int TopolRangeLocalVector(int topol, const tagGPosition& position, std::vector<GM_range_t>& ranges);

// ---- chamfer geometry ------------------------------------------------------------------
// GM_CURVE_ask_interval of both curves, GM_CURVE_intersect_curve: the points.
int CurveIntersectCurve(int curve, int other, std::vector<tagGPosition>& points);
// GM_CURVE_ask_interval, GM_SURF_intersect_curve (options version 1): the points.
int SurfIntersectCurve(int surface, int curve, std::vector<tagGPosition>& points);
// GM_SURF_parameterise_vector (GM_GEOM_range_vector first when the point is
// off the surface), GM_SURF_eval_curvature: the surface's unit normal.
int SurfNormalAt(int surface, const tagGPosition& point, tagGUnitVector* normal);
// GcArcParamOfPoint: the angle of a point on an arc record.
int ArcParamOfPoint(const GcArcRecord& arc, const tagGPosition& point, double* angle);
// GcMakeArc: the arc about the centre from `from` towards `to`.
int MakeArc(const tagGPosition& center, const tagGUnitVector& normal, const tagGPosition& from,
            const tagGPosition& to, GcArcRecord* arc);
// GcMakeArcFromConic: the whole arc of a circle (ratio 1) or an ellipse.
int MakeArcFromConic(const tagGPosition& center, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                     double radius, double ratio, GcArcRecord* arc);
// GcTransformCurve: a line record moved by a transform.
int TransformLineRecord(const GTransform& transform, GcLineRecord* line);
// GcOp204: the dimension leg length of a profile.
int ProfileLegLength(const HostProfileGeometry* profile, double* length);
// GcOp213: the point of a record at the middle of its parameter range.
int RecordMidPoint(const GcGeometryHandle& curve, tagGPosition* point);
// GcMakeTubeProfile: the arc of radius r about the centre in the plane
// normal to the axis, from p1 towards q; the geometry library's status.
int MakeTubeProfile(const tagGPosition& p1, const tagGPosition& q, double r, const tagGUnitVector& axis,
                    const tagGPosition& center, GcArcRecord* arc);
int FinFindUvbox(int fin, GM_uvbox_t* box);                             // GM_FIN_find_uvbox

// ---- open profiles: lines, circles, curve pieces and their enquiries -------------------
// GM_CIRCLE_create: centre, axis, reference direction (parameter 0), radius.
int CircleCreate(const tagGPosition& centre, const tagGUnitVector& axis, const tagGUnitVector& reference,
                 double radius, int* circle);
int CurveAskInterval(int curve, GM_interval_t* interval);               // GM_CURVE_ask_interval
// GM_CURVE_find_vector_interval: the curve's interval from start to end.
int CurveFindVectorInterval(int curve, const tagGPosition& start, const tagGPosition& end, GM_interval_t* interval);
// GM_CURVE_intersect_curve within both intervals (options {1, bounded}):
// the parameters of each intersection on the first and on the second curve,
// in the order reported.
struct CurveCrossing {
    double t1 = 0.0, t2 = 0.0;
};
int CurveIntersectCurve(int curve1, const double interval1[2], int curve2, const double interval2[2],
                        std::vector<CurveCrossing>& crossings);
// GM_CURVE_eval with one derivative: the point and the first derivative.
int CurveEvalDerivative(int curve, double t, tagGPosition* point, tagGVector* derivative);
// ENPAPC, then GM_CURVE_convert_parm_to_gm: the parameter of a point of the
// curve through the kernel's older curve enquiry.
int CurveLegacyParameter(int curve, const tagGPosition& point, double* t);
int EdgeAskOrientedCurve(int edge, int* curve, bool* sense);            // GM_EDGE_ask_oriented_curve
// GM_VERTEX_ask_oriented_edges: the edges at the vertex with their senses.
int VertexAskOrientedEdges(int vertex, std::vector<int>& edges, std::vector<bool>& senses);
// GM_EDGE_ask_geometry (and GM_EDGE_ask_geometry_nmnl when nonManifold):
// the edge's curve and its class.
int EdgeAskGeometry(int edge, bool nonManifold, int* curve, int* curveClass);
// GM_CURVE_make_wire_body_2 of one curve over its interval (options {1,
// tolerance, 1, 1, 1, 0}): the wire body and its edges.
int CurveMakeWireBody(int curve, const GM_interval_t& interval, double tolerance, int* body,
                      std::vector<int>& edges);
// GM_TOPOL_range_vector (options {1, tolerance 1e-8, token 18260}): whether
// a range was found and its nearest entity and the topology there.
int TopolRangeVector(int topol, const tagGPosition& point, bool* found, int* entity, int* topology);
// GM_FACE_contains_vectors: for each point the face, or its edge or vertex
// at it, or 0 when the face does not contain it.
int FaceContainsVectors(int face, const std::vector<tagGPosition>& points, std::vector<int>& topols);
// GM_FACE_imprint_faces of two face sets (options {3, 0, 1, 0, 22780, 22790,
// 22780, 22790}); the tracking record is freed here.
int FaceImprintFaces(const std::vector<int>& targets, const std::vector<int>& tools);

// ---- local operations ------------------------------------------------------------------
// FuFaceTaper: the taper of faces about their references (see gm_taper.h);
// tracking and the report are the caller's (freed with GM_track_r_f).
int FaceTaper(const std::vector<int>& faces, const std::vector<int>& references, const tagGUnitVector& direction,
              double angle, double tolerance, const GM_FACE_taper_o_t& options, GM_track_r_t* tracking,
              GM_TOPOL_local_r_t* report);
int BodyShareGeom(int body);                                            // GM_BODY_share_geom(body, 1)
int SessionKernelVersion(int* major, int* minor, int* revision);        // GM_SESSION_ask_kernel_version

// ---- blends: edges, ranges, imprints along normals and the fix ----------------------------
// GM_EDGE_ask_geometry with the interval: the edge's curve, its interval
// and its sense (true when the edge runs along the curve).
int EdgeAskGeometry(int edge, int* curve, GM_interval_t* interval, bool* sense);
int FinAskCurve(int fin, int* curve);                                   // GM_FIN_ask_curve
int FinFindInterval(int fin, GM_interval_t* interval);                  // GM_FIN_find_interval
// GM_POINT_create at the position, then GM_EDGE_imprint_point; the kernel's
// status as it stands (GM_ERR_at_vertex at a vertex).
int EdgeImprintPoint(int edge, const tagGPosition& position, int* vertex, int* piece);
int TopolRangeVector(int topology, const tagGPosition& point, const GM_range_o_t& options, int* result,
                     GM_range_t* range);                                // GM_TOPOL_range_vector
int TopolRangeLocalVector(int topology, const tagGPosition& point, const GM_range_local_o_t& options,
                          std::vector<GM_range_t>& ranges);             // GM_TOPOL_range_local_vector
int CurveEvalWithTangent(int curve, double t, tagGPosition* point, tagGVector* tangent);  // GM_CURVE_eval_with_tangent
int SurfParameterOf(int surface, const tagGPosition& point, GM_uv_t* uv);  // GM_SURF_parameterise_vector
int SurfEvalNormal(int surface, const GM_uv_t& uv, tagGVector* normal);    // GM_SURF_eval_curvature, the normal
// GM_SURF_eval_curvature: the normal and the first principal direction.
int SurfEvalNormalAndDirection(int surface, const GM_uv_t& uv, tagGVector* normal, tagGVector* principal);
// Curves (over their intervals) imprinted along the normals of a body's
// faces (GM_BODY_imprint_cus_normal) or of given faces (FuFaceImprintCurves):
// per curve, the new entities.
int BodyImprintCurvesAlongNormals(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                                  double tolerance, const GM_imprint_normal_o_t& options,
                                  std::vector<std::vector<int>>& made);
int FacesImprintCurvesAlongNormals(const std::vector<int>& faces, const std::vector<int>& curves,
                                   const std::vector<GM_interval_t>& intervals, double tolerance,
                                   const GM_imprint_normal_o_t& options, std::vector<std::vector<int>>& made);
// FuFaceImprintCurvesOnFace: only the stretches of the curves lying on the
// faces imprinted, nothing projected; per curve, the new entities.
int FacesImprintCurvesOnFace(const std::vector<int>& faces, const std::vector<int>& curves,
                             const std::vector<GM_interval_t>& intervals, double tolerance,
                             const GM_imprint_normal_o_t& options, std::vector<std::vector<int>>& made);
// GM_FACE_imprint_pieces: curve pieces each lying on its own face
// (faces[i] takes curves[i]) imprinted in one split of their body; per
// piece, its new edges (none when it imprints nothing). The curves stay.
int FacesImprintPieces(const std::vector<int>& faces, const std::vector<int>& curves,
                       const std::vector<GM_interval_t>& intervals, std::vector<std::vector<int>>& made);
// GM_BODY_imprint_curves_normal: whole curves on a body; the new edges.
// FuEdgeSetBlendConstant / FuEdgeSetBlendVariable: the edges that received
// the definition.
int EdgeSetBlendConstant(const std::vector<int>& edges, double radius, const GM_EDGE_set_blend_constant_o_t& options,
                         std::vector<int>& blended);
int EdgeSetBlendVariable(int edge, const std::vector<double>& radii, const std::vector<double>& params,
                         const std::vector<GM_vector_t>& positions, const GM_EDGE_set_blend_variable_o_t& options,
                         std::vector<int>& blended);
int EdgeAskBlend(int edge, int* type);                                  // GM_EDGE_ask_blend
GM_BODY_fix_blends_o_t FixBlendsOptions();                              // GM_BODY_fix_blends_o_init
// What FuBodyFixBlends made: per blend face its underlying faces and source
// (tags from before the fix), or the fault with its entities.
struct FixedBlends {
    std::vector<int> faces;
    std::vector<std::vector<int>> underlying;
    std::vector<int> sources;
    int fault = GM_blend_fault_none_c;
    int faultEntities[2] = {0, 0};
};
int BodyFixBlends(const char* label, int body, const GM_BODY_fix_blends_o_t& options, FixedBlends* fixed);
// GM_FACE_check: the number of faults found (at most options.max_faults).
int FaceCheck(int face, const GM_FACE_check_o_t& options, int* faults);

// ---- geometry records -------------------------------------------------------------------
// FuFindDraftPivotCurves: whether the curve over its bounds is a pivot curve of the face.
int FindDraftPivotCurve(int face, const BoundedCurve& curve, bool* accepted);
// SgCurveRecordFromEdge: a curve record of the edge's curve within tolerance.
int CurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record);
// SgFreeGeometryRecord: 0, or non-zero when the record could not be freed.
int FreeGeometryRecord(GcGeometryHandle* record);
// SgCurveRecordFromEdgeChain: one B-curve record of the chained edges and
// the number of pieces the chain falls into.
int CurveRecordFromEdgeChain(const std::vector<int>& edges, double tolerance, GcGeometryHandle* record,
                             int* pieces);
// GcCurveRecordFromHandle, then GcCurveRecordConvert to the type: the curve
// record (release with FreeCurveData) or null; the library's status.
int CurveRecordFromHandle(const GcGeometryHandle& handle, int type, SgCurveData** record);
void FreeCurveData(SgCurveData* record);                                // GcFreeRecord
// FuCurvesToBCurves: the one B-curve attached to every edge on its own piece.
int CurvesToBCurves(const std::vector<int>& edges, int bcurve);

// ---- loft geometry: edge curves, curves and B-curves, points, wires and sheets ----
// GM_EDGE_ask_geometry: the curve, its class, the end points, the interval
// (asked when wantInterval) and the sense; any output may be null.
int EdgeAskGeometry(int edge, bool wantInterval, int* curve, int* curveClass, GM_vector_t ends[2],
                    GM_interval_t* interval, GM_logical_t* sense);
int EdgeAskOrientedCurve(int edge, int* curve, GM_logical_t* sense);  // GM_EDGE_ask_oriented_curve
int EdgeFindEndTangents(int edge, GM_vector_t* start, GM_vector_t* startTangent, GM_vector_t* end,
                        GM_vector_t* endTangent);                    // GM_EDGE_find_end_tangents
int EdgeIsPlanar(int edge, GM_logical_t* planar);                       // GM_EDGE_is_planar
// GM_EDGE_find_g1_edges: the edge and the edges tangent continuous with it
// (angular tolerance in radians).
int EdgeFindG1Edges(int edge, double angularTolerance, std::vector<int>& chain);
int EdgeImprintPoint(int edge, int point, int* newVertex, int* newEdge);  // GM_EDGE_imprint_point
// GM_EDGE_make_faces_from_wire: the faces bounded by the closed wire of the edge.
int EdgeMakeFacesFromWire(int edge, bool sense, bool sharedLoop, std::vector<int>& faces);
int FaceAttachSurfFitting(int face);                                    // GM_FACE_attach_surf_fitting
// GM_CURVE_eval: the point and nDerivs derivatives (p holds nDerivs + 1 vectors).
int CurveEvalDerivatives(int curve, double t, int nDerivs, GM_vector_t* p);
int CurveFindVectorInterval(int curve, const GM_vector_t& start, const GM_vector_t& end,
                            GM_interval_t* interval);                   // GM_CURVE_find_vector_interval
int CurveMakeReversed(int curve, int* reversed);                        // GM_CURVE_make_curve_reversed
int CurveMakeBCurve(int curve, const GM_interval_t& interval, const GM_CURVE_make_bcurve_o_t& options,
                    double tolerance, int* bcurve, GM_logical_t* exact);  // GM_CURVE_make_bcurve
int CurveMakeWireBody(int curve, const GM_interval_t& interval, int* body);  // GM_CURVE_make_wire_body
// GM_CURVE_make_spcurves (logicals false, true): the pieces of the curve on
// the surface within the tolerance, made again on it; none when it leaves it.
int CurveMakeSpCurves(int curve, int surface, const GM_interval_t& interval, double tolerance,
                      std::vector<int>& curves);
// GM_CURVE_make_wire_body_2 of the curves over their intervals (new edges not asked).
int CurvesMakeWireBody(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                       const GM_CURVE_make_wire_body_o_t& options, int* body);
// GM_BODY_add_curve_to_wire without filling (new edges and faces not asked).
int BodyAddCurveToWire(int body, int curve, const GM_interval_t& interval, double tolerance);
int CircleCreate(const GM_CIRCLE_sf_t& sf, int* circle);                // GM_CIRCLE_create
int PointCreate(const tagGPosition& position, int* point);              // GM_POINT_create
int PointAsk(int point, tagGPosition* position);                        // GM_POINT_ask
int PointMakeMinimumBody(int point, int* body);                         // GM_POINT_make_minimum_body
// GM_POINT_make_helical_curve: the helix through the point about the axis
// (hand GM_HELIX_hand_*, turn interval, pitch, spiral per turn, tolerance).
int PointMakeHelicalCurve(int point, const GM_axis1_t& axis, int hand, const GM_interval_t& turns, double pitch,
                          double spiral, double tolerance, int* curve);
// GM_CURVE_make_helical_surf: the surface the curve's piece sweeps along
// that helix (u along the curve, v along the turns).
int CurveMakeHelicalSurf(int curve, const GM_interval_t& interval, const GM_axis1_t& axis, int hand,
                         const GM_interval_t& turns, double pitch, double spiral, double tolerance, int* surface);
// GM_BODY_ask_helical_turns_overlap: whether the profile sheet's turns
// overlap when carried by that helical motion.
int ProfileTurnsOverlap(int profile, const GM_axis1_t& axis, const GM_interval_t& turns, double pitch, double spiral,
                        double tolerance, bool* overlap);
int SurfMakeCurveVIsoparam(int surface, double v, int* curve);          // GM_SURF_make_curve_v_isoparam
int BCurveAsk(int curve, GM_BCURVE_sf_t* sf);                           // GM_BCURVE_ask (arrays: GM_MEMORY_free)
int BCurveCreate(const GM_BCURVE_sf_t& sf, int* curve);                 // GM_BCURVE_create
int BCurveAddKnot(int curve, double knot);                              // GM_BCURVE_add_knot
int BCurveAddKnots(int curve, const std::vector<double>& knots);         // GM_BCURVE_add_knots
int BCurveCombine(const std::vector<int>& curves, int* combined);        // GM_BCURVE_combine
int BCurveMakeMatched(const std::vector<int>& curves, const GM_BCURVE_make_matched_o_t& options,
                      std::vector<int>& matched);                       // GM_BCURVE_make_matched
int BSurfCreate(const GM_BSURF_sf_t& sf, int* surface);                 // GM_BSURF_create
// GM_SURF_intersect_curve: the intersections of the curve over the interval.
int SurfIntersectCurve(int surface, int curve, const GM_interval_t& interval, const GM_intersect_o_t& options,
                       std::vector<GM_intersection_t>& hits);
// GM_GEOM_range_vector: result and the nearest point record.
int GeomRangeVector(int geometry, const GM_vector_t& vector, const GM_range_o_t& options, int* result,
                    GM_range_t* range);
// GM_GEOM_is_coincident: whether the two geometries are one.
int GeomIsCoincident(int a, int b, bool* coincident);
int PartAddGeom(int part, int geometry);                                // GM_PART_add_geoms of one
// The spline library (stgutil): lengths, arc-length parameters and curve
// records of kernel curves.
int CurveLength(int curve, const GM_interval_t& interval, double* length);  // SgAskCurveLength
// SgCurveParameterAtDistance: the parameter at an arc length from the
// interval's start (forward) or end.
int CurveParameterAtDistance(int curve, const GM_interval_t& interval, double distance, bool forward, double* t);
int CurveRecordFromBCurve(int bcurve, SgCurveData* record);            // SgCurveRecordFromBCurve
// SgMakeKernelCurve: the kernel curve of a record (its interval too when asked).
int MakeKernelCurve(const SgCurveData& record, int type, int* curve, GM_interval_t* interval = nullptr);
// SgMakeKernelCurveOfElement: the kernel curve of a profile element.
int MakeKernelCurveOfElement(int type, const double* start, const double* end, const double* centre,
                             const double* normal, int* curve, GM_interval_t* interval);
SgCurveData* NewCurveRecord();                                          // GfAlloc of an empty record
void FreeCurveRecord(SgCurveData* record);                              // GcFreeCurveData, then GfFree
void FreeCurveRecordArrays(SgCurveData* record);  // GcFreeCurveData: the arrays of a record held by value


// SgCurveRecordFromEdgeAlt: the B-curve record of the edge's curve over the
// edge's interval within tolerance.
int CurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record);
// GcCurveToSpline2, then S2Op116: whether the record's spline is a straight
// line (every control point on the line through its end points within
// tolerance); the spline is freed (S2FreeSpline). Status as the library's.
int SplineIsStraight(const GcGeometryHandle& record, double tolerance, bool* straight);

// ---- projections (geometry core) ---------------------------------------------------
// GcProjectPointsAlong: the points projected along direction onto the plane
// (origin, normal); the geometry core's status (non-zero when the direction
// lies in the plane).
int ProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin, const tagGUnitVector& normal,
                       const tagGUnitVector& direction, tagGPosition* out);
// GcProjectPoint in mode 1: the point projected orthogonally onto the plane
// through origin with the unit normal; the geometry core's status.
int ProjectPointOntoPlane(const tagGPosition& point, const tagGPosition& origin, const tagGUnitVector& normal,
                          tagGPosition* out);
// ---- loft orientation: segments of the geometry core
// GcLineFromPoints of a-b and c-d, then GcIntersectLines: whether they cross.
bool SegmentsCross(const tagGPosition& a, const tagGPosition& b, const tagGPosition& c, const tagGPosition& d);

// ---- helical features: cylinders and points along curves -------------------------
int CylAsk(int cylinder, tagGPosition* point, tagGUnitVector* axis);    // GM_CYL_ask: a point of the axis, its direction
// GM_CURVE_output_vectors over the interval with the chordal tolerance.
int CurveOutputVectors(int curve, const GM_interval_t& interval, double chordal, std::vector<tagGPosition>& points);

// ---- crown end treatment -----------------------------------------------------------
int FaceFindEdgesCommon(int face, int other, std::vector<int>& edges);  // GM_FACE_find_edges_common
// ---- sweeps along a path ----
// GM_FACE_intersect_curve: the points where the curve (within the interval)
// meets the face.
int FaceIntersectCurve(int face, int curve, const GM_interval_t& interval, std::vector<GM_intersection_t>& hits);

// GcFitPlane: the least-squares plane through the points (centroid, unit
// normal); the geometry core's status.
int FitPlane(int n, const tagGPosition* points, tagGPosition* origin, tagGUnitVector* normal);
// GcFitPlane (curve records): the least-squares plane of the curves, its
// fit class (1 planar within distanceTolerance); the geometry core's status.
int FitPlaneOfCurves(const std::vector<GcGeometryHandle>& curves, double fitTolerance, double distanceTolerance,
                     tagGPosition* origin, tagGUnitVector* normal, int* fitClass);

// ---- split curves: all positions of one edge at once ----
// GM_EDGE_imprint_points: vertices[i] the vertex made at points[i] (0 at an
// existing vertex or an earlier point), pieces the new edges along the edge.
int EdgeImprintPoints(int edge, const std::vector<int>& points, std::vector<int>& vertices, std::vector<int>& pieces);

// ---- surfaces a face may no longer carry
// GM_SURF_ask_faces: the faces lying on the surface.
int SurfAskFaces(int surface, std::vector<int>& faces);
// Deletes the surface when it is an entity that no face lies on (a template
// or a copy the kernel only read); 0 otherwise.
int DeleteSurfIfUnused(int surface);

// ---- analytic surfaces from their records
int CylCreate(const GM_CYL_sf_t& sf, int* cyl);                         // GM_CYL_create
int ConeCreate(const GM_CONE_sf_t& sf, int* cone);                      // GM_CONE_create

// GM_VECTOR_is_equal: the points (or vectors) no farther apart than the
// session precision; GM_ERR_bad_argument for a non-finite coordinate.
int VectorsEqual(const GM_vector_t& a, const GM_vector_t& b, bool* equal);

}  // namespace pf
