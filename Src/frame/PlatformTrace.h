// Surface extension, the last failure record, spun and trimmed enquiries,
// the edge check and the pending edits of loop replacement (GM_* of
// gmkernel/gm_trace.h), for the thin feature's sheet route.
#pragma once

#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_trace.h>

#include <vector>

namespace pf {

// GM_SURF_extend with the to-box options {2, 22032, box, all sides, 22750}:
// the kernel's error and the outcome (GM_SURF_extend_*).
int SurfExtendToBox(int surface, const double box[6], int* status);
// GM_ERROR_ask_last: the classifying field of the last failure (-1 when none).
int ErrorAskLastKind();
int SpunAskProfile(int spun, int* profile);                   // GM_SPUN_ask: a new curve entity
int TrcurveAskBasis(int trcurve, int* basis, GM_interval_t* interval);  // GM_TRCURVE_ask
// GM_EDGE_check with {1, 5, 18280, 18290, 18301, 18310}: the fault states.
int EdgeCheck(int edge, std::vector<int>& states);
int EdgeDetachCurves(const std::vector<int>& edges);          // GM_EDGE_detach_curves
int EdgeAttachCurves(const std::vector<int>& edges, const std::vector<int>& curves);  // GM_EDGE_attach_curves
int VertexDetachPoints(const std::vector<int>& vertices);     // GM_VERTEX_detach_points
int VertexAttachPoints(const std::vector<int>& vertices, const std::vector<int>& points);  // GM_VERTEX_attach_points
int FaceAttachSurfs(const std::vector<int>& faces, const std::vector<int>& surfaces);    // GM_FACE_attach_surfs
int EdgeEulerSplit(int edge, int* vertex, int* piece);        // GM_EDGE_euler_split
int VertexEulerMergeEdges(int vertex, int* kept);             // GM_VERTEX_euler_merge_edges
int EdgeEulerMergeVertices(int edge, int vertex);             // GM_EDGE_euler_merge_vertices (the other edge kept)
// GM_EDGE_ask_geometry_nmnl: curve, class, ends, interval, sense.
int EdgeAskGeometryNm(int edge, int* curve, int* curveClass, GM_vector_t ends[2], GM_interval_t* interval,
                      GM_logical_t* sense);

// ---- boundary tracing and sewing of the thin body ----
int FinAskNextInLoop(int fin, int* next);                     // GM_FIN_ask_next_in_loop
int FinAskPreviousInLoop(int fin, int* previous);             // GM_FIN_ask_previous_in_loop
// GM_FIN_ask_geometry: the fin's curve, its interval and sense.
int FinAskGeometry(int fin, int* curve, GM_interval_t* interval, bool* sense);
// GM_SURF_parameterise_vector, GM_SURF_eval_with_normal: the surface's
// parameters at a point and its (unoriented) unit normal there.
int SurfNormalAtPoint(int surface, const GM_vector_t& point, GM_uv_t* uv, GM_vector_t* normal);
int SurfNormalAtUv(int surface, const GM_uv_t& uv, GM_vector_t* normal);    // GM_SURF_eval_with_normal
// GM_BODY_imprint_body (target, tool) with {3, true, 0, 22780, 22790, 22780,
// 22790} in the feature utilities' kernel-call bracket (FuBodyImprintBody):
// the pairs of imprinted edges, target's and tool's (GM_imprint_r_f). With
// journal, the inputs and the result go to the kernel-call journal
// (FuJournalImprintInputs, FuJournalImprintResult).
int BodyImprintBody(int target, int tool, std::vector<int>& targetEdges, std::vector<int>& toolEdges,
                    bool journal = false);
// GM_BODY_sew_bodies within the gap: the sewn body and the number left unsewn.
int BodySewBodies(const std::vector<int>& bodies, double gap, int* sewn, int* unsewn);
// GM_TOPOL_range_array (version 2, 22820) of the entities to one entity:
// found with the distance when the kernel reports a minimum.
int TopolRangeArray(const std::vector<int>& topols, int topol, bool* found, double* distance);

}  // namespace pf
