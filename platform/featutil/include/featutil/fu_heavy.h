// Heavy kernel operations of the feature utilities: each runs one kernel
// operation under a kernel-call label (FuBeginKernelCall/FuEndKernelCall),
// so that the kernel-call journal and the diagnostics can tell which
// operation was running. Results and statuses are the kernel's.
#pragma once

#include <gmkernel/gm_extend.h>
#include <gmkernel/gm_hollow.h>
#include <gmkernel/gm_thicken.h>
#include <gmkernel/gm_ops.h>

extern "C" {

// The boolean of a target with tool bodies under an option record (version
// 10 or 14). The tools are consumed; the resulting bodies (the target first)
// are handed out (GM_MEMORY_free). 5072 is a warning: the result is valid.
int FuBodyBoolean(int target, int nTools, const int* tools, const void* options, int* nBodies, int** bodies);

// The same with tracking. A failure the kernel could describe is answered
// with 0 and report->status 21653, the error in the first report entry;
// other failures are returned.
int FuBodyBoolean2(int target, int nTools, const int* tools, const void* options, GM_track_r_t* tracking,
                   GM_boolean_r_t* report);

// Imprints the tool on the target and the target on the tool; tracking
// receives the common edge and vertex pairs (target k matches tool k).
// 5072 when the bodies do not meet.
int FuBodyImprintBody(int target, int tool, const GM_imprint_o_t* options, GM_track_r_t* tracking);

// After FuBodyImprintBody: the face sets of target and tool fenced by the
// common edges (see GM_BODY_identify_facesets), in three blocks:
//   first  (groups_a): the tool's face sets that change the target: those
//          outside the target for a unite, inside it for a subtract or an
//          intersect;
//   second (groups_b): the target's face sets inside the tool;
//   third  (groups_c): the tool's other face sets (a set whose faces all lie
//          on the target's boundary is one of them);
// and the common edges as the entities (target edges, then tool edges). A tool set lies where the
// first of its faces not on the target's boundary lies. The function is the
// second int of the option block (the boolean option record, as
// FsInitBooleanOptions fills it); without an option block every tool face
// set is in the first block and the third holds the target's face sets
// outside the tool. The common vertices are accepted for the callers' sake.
int FuImprintToolEdges(int target, int tool, int nCommonEdges, const int* targetEdges, const int* toolEdges,
                       int nCommonVertices, const int* targetVertices, const int* toolVertices, const void* options,
                       GM_boolean_r_t* results);

// The face boolean (see GM_FACE_boolean): the resulting faces are handed
// out (count, entities); 5072 when the status is a warning, the first report
// code when it failed.
int FuFaceBoolean(int nTargets, const int* targets, int nTools, const int* tools, const void* options, int* count,
                  int** entities);
// The same with tracking and the whole result record (the status tells
// the outcome; the answer is the kernel error of the call).
int FuFaceBoolean2(int nTargets, const int* targets, int nTools, const int* tools, const void* options,
                   GM_track_r_t* tracking, GM_boolean_r_t* results);

// GM_BODY_thicken under the kernel-call label "FuBodyThicken": the sheet
// becomes a solid in place; the new faces with their origins are handed out
// (GM_MEMORY_free both arrays).
int FuBodyThicken(int sheet, double front, double back, double tolerance, const void* options, int* nFaces,
                  int** origins, int** faces);
// GM_BODY_thicken_3 under the kernel-call label "FuBodyThicken3": the
// general thickening, its new faces tracked to their sources.
int FuBodyThicken3(int sheet, double front, double back, double tolerance, const GM_BODY_thicken_o_t* options,
                   GM_track_r_t* tracking, GM_TOPOL_local_r_t* local);

// GM_BODY_extend under the kernel-call label "FuBodyExtend": the sheet
// grown (or trimmed) across its laminar edges in place.
int FuBodyExtend(int sheet, int nEdges, const int* edges, const GM_BODY_extend_o_t* options, GM_track_r_t* tracking,
                 GM_BODY_extend_r_t* results);

// GM_BODY_make_swept_body under the kernel-call label "FuBodyMakeSwept".
int FuBodyMakeSwept(int profile, int path, int startVertex, const void* options, GM_swept_body_r_t* results);

// Validity check of a body with the list of faults (none: valid).
int FuCheckBody(int body, int* nFaults, GM_check_fault_t** faults);

// Surface replacement of faces (see GM_FACE_replace_surfs / _with_sheet).
int FuFaceReplaceSurfs3(int n, const int* faces, const int* surfaces, const char* senses, double tolerance,
                        const void* options, GM_track_r_t* tracking, GM_replace_r_t* results);
int FuFaceReplaceWithSheet(int n, const int* faces, int sheet, const void* options, GM_track_r_t* tracking,
                           GM_replace_r_t* results);

}  // extern "C"

extern "C" {

// ---- blends ----------------------------------------------------------------------

// Blend definitions on edges (GM_EDGE_set_blend_constant / _variable): the
// edges that received one are handed out (GM_MEMORY_free).
int FuEdgeSetBlendConstant(int nEdges, const int* edges, double radius, const GM_EDGE_set_blend_constant_o_t* options,
                           int* nBlendEdges, int** blendEdges);
int FuEdgeSetBlendVariable(int edge, int nPoints, const double* radii, const double* radii2, const double* params,
                           const GM_vector_t* positions, const GM_EDGE_set_blend_variable_o_t* options,
                           int* nBlendEdges, int** blendEdges);
// A chamfer definition on edges (GM_EDGE_set_blend_chamfer): the edges that
// received it are handed out (GM_MEMORY_free).
int FuEdgeSetBlendChamfer(int nEdges, const int* edges, double range1, double range2, const int* faces,
                          const GM_EDGE_set_blend_chamfer_o_t* options, int* nBlendEdges, int** blendEdges);
// A face-face blend between a left and a right face set (GM_FACE_make_blend)
// under the open kernel-call label: the new blend faces (GM_MEMORY_free) and
// the blend status (GM_blend_status_done_c when made).
int FuFaceMakeBlend(int nLeft, const int* left, int nRight, const int* right, int leftWall, int rightWall,
                    const GM_FACE_make_blend_o_t* options, int* nBlends, int** blends, int* status);
// Checks a body (GM_BODY_check) and whether it is manifold: *status 0 for a
// valid manifold body, 60 for a body that is not manifold, 9999 for one the
// check finds faults in. Kernel error.
int FuValidateBody(int body, int* status);
// Makes every pending blend of the body (GM_BODY_fix_blends) under the
// label: the blend faces with, per face, its underlying faces
// (GM_blend_underlying_f) and its source topology; the fault token and its
// two entities.
int FuBodyFixBlends(const char* label, int body, const GM_BODY_fix_blends_o_t* options, int* nBlends, int** blends,
                    GM_blend_underlying_t** underlying, int** sources, int* fault, int faultEntities[2]);

// ---- statuses --------------------------------------------------------------------

// Non-zero when a feature status is a warning (the feature's result stands):
// 576 (a blend surface failed its check), 577 (a variable round with too few
// radius points), 578 (a radius point off the edges), 579 (not everything
// was rounded), 510, 613 (not every edge was chamfered: edges of the set no
// longer found), 716 (not every face was drafted: faces of a set no longer
// found).
int FuIsWarningStatus(int status);

// Offsets each face along its outward normal by its own distance in one
// face change (GM_FACE_change with an offset record per face): the faces
// keep their tags, their neighbours meet them again. The tracking names the
// edges of the offset faces that changed (originals) and what they became
// (products). options is not interpreted. *status: 21450 done, else failed
// (the body as it was).
int FuFaceOffset2(int nFaces, const int* faces, const double* distances, double tolerance, const void* options,
                  GM_track_r_t* tracking, int* status);
// The same offset without tracking: 0 when every face was offset, else the
// kernel's error or the failing local status (the body as it was).
int FuFaceOffset(int nFaces, const int* faces, const double* distances, double tolerance, const void* options);

// Hollows the solid of the faces (GM_FACE_hollow_2): each listed face a wall
// of its offset, the body's other faces opened; the wall faces handed out
// with the faces they lie over (kernel memory).
int FuFaceHollow2(int nFaces, const int* faces, const double* offsets, double tolerance, const void* options,
                  int* nPairs, int** sources, int** walls);
// The same with an option record, tracking and a local result
// (GM_FACE_hollow_3): the answer is the kernel's error; a hollow that could
// not be made is told by local->status.
int FuFaceHollow3(int nFaces, const int* faces, const double* offsets, double tolerance,
                  const GM_FACE_hollow_o_t* options, GM_track_r_t* tracking, GM_FACE_hollow_r_t* local);

}  // extern "C"

extern "C" {
// Imprints curves on faces along their normals (GM_FACE_imprint_cus_normal)
// under a kernel-call label.
int FuFaceImprintCurves(int nFaces, const int* faces, int nCurves, const int* curves, const GM_interval_t* intervals,
                        double tolerance, const GM_imprint_normal_o_t* options, GM_imprint_normal_r_t** results);
// The same with nothing projected: only the stretches of each curve lying
// on a face are imprinted (GM_FACE_imprint_cus_on_face), under a kernel-call
// label.
int FuFaceImprintCurvesOnFace(int nFaces, const int* faces, int nCurves, const int* curves,
                              const GM_interval_t* intervals, double tolerance, const GM_imprint_normal_o_t* options,
                              GM_imprint_normal_r_t** results);
}

extern "C" {
// Imprints curves (over their intervals) on the faces of a body
// (GM_BODY_imprint_cus_normal: a curve on a face is imprinted as it lies)
// under a kernel-call label. tracking (may be null) gets one record
// GM_TRACK_created per curve, the curve as its original and its new edges
// as products (none when it made none); its arrays are freed with
// GM_TOPOL_track_r_f. On failure the tracking is empty and the kernel's
// error is answered.
struct GM_TOPOL_track_r_s;  // GM_TOPOL_track_r_t (gm_topol.h)
int FuBodyImprintCurves2(int body, int nCurves, const int* curves, const GM_interval_t* intervals, double tolerance,
                         const GM_imprint_normal_o_t* options, struct GM_TOPOL_track_r_s* tracking);
}
