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
// GM_FACE_intersect_face (option record version 1).
int FaceIntersectFace(int face, int otherFace, std::vector<BoundedCurve>& curves);
// FuFaceIntersectFace (option record {1, 0, ...}): with a face or a surface.
int FaceIntersectFaceOrSurface(int face, int other, std::vector<BoundedCurve>& curves);
// GM_SURF_intersect_surf.
int SurfIntersectSurf(int surface, int other, std::vector<BoundedCurve>& curves);
// GM_FACE_imprint_curve: the curve is consumed on success; the new edges.
int FaceImprintCurve(int face, int curve, const GM_interval_t& interval, std::vector<int>& newEdges);
// GM_FACE_find_extreme: the point of the face farthest along d1 (ties by
// d2, then d3) and the face, edge or vertex at it.
int FaceFindExtreme(int face, const tagGVector& d1, const tagGVector& d2, const tagGVector& d3,
                    tagGPosition* point, int* topology);
// GM_GEOM_range_vector: the point of a curve or surface nearest to a point.
int GeomNearestPoint(int geometry, const tagGPosition& point, tagGPosition* nearest);
// FuEvaluateFaceAtPosition: the face's surface, a point of it (nearest to
// position, or at (0, 0) without one) and the face normal there.
int EvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                           tagGUnitVector* normal);

// ---- local operations ------------------------------------------------------------------
// FuFaceTaper: the taper of faces about their references (see gm_taper.h);
// tracking and the report are the caller's (freed with GM_track_r_f).
int FaceTaper(const std::vector<int>& faces, const std::vector<int>& references, const tagGUnitVector& direction,
              double angle, double tolerance, const GM_FACE_taper_o_t& options, GM_track_r_t* tracking,
              GM_TOPOL_local_r_t* report);
int BodyShareGeom(int body);                                            // GM_BODY_share_geom(body, 1)
int SessionKernelVersion(int* major, int* minor, int* revision);        // GM_SESSION_ask_kernel_version

// ---- geometry records -------------------------------------------------------------------
// FuFindDraftPivotCurves: whether the curve over its bounds is a pivot curve of the face.
int FindDraftPivotCurve(int face, const BoundedCurve& curve, bool* accepted);
// SgCurveRecordFromEdge: a curve record of the edge's curve within tolerance.
int CurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record);
// SgFreeGeometryRecord: 0, or non-zero when the record could not be freed.
int FreeGeometryRecord(GcGeometryHandle* record);

// ---- projections (geometry core) ---------------------------------------------------
// GcProjectPointsAlong: the points projected along direction onto the plane
// (origin, normal); the geometry core's status (non-zero when the direction
// lies in the plane).
int ProjectPointsAlong(int n, const tagGPosition* points, const tagGPosition& origin, const tagGUnitVector& normal,
                       const tagGUnitVector& direction, tagGPosition* out);

}  // namespace pf
