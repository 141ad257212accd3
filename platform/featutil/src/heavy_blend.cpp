// Blend settings and the blend fix of the feature utilities, each under a
// kernel-call label with its journal line.

#include "featutil/fu_heavy.h"

#include "heavy_call.h"

#include <gmkernel/gm_topol.h>

extern "C" {

// Passes blend, blend-fix and curve-imprint requests to the kernel and adds a body check and a
// test for warning codes. A wrapper opens a fu::KernelCall under a label, notes some of its
// inputs, makes the kernel call and returns its code through done. Result arrays come straight
// from the kernel into the caller's pointers. FuValidateBody differs in that it combines several
// kernel queries into one status, and FuIsWarningStatus calls no kernel function.
int FuEdgeSetBlendConstant(int nEdges, const int* edges, double radius, const GM_EDGE_set_blend_constant_o_t* options,
                           int* nBlendEdges, int** blendEdges) {
    fu::KernelCall call("GM_EDGE_set_blend_constant");
    call.note("edges", nEdges, edges);
    return call.done(GM_EDGE_set_blend_constant(nEdges, edges, radius, options, nBlendEdges, blendEdges));
}

int FuEdgeSetBlendVariable(int edge, int nPoints, const double* radii, const double* radii2, const double* params,
                           const GM_vector_t* positions, const GM_EDGE_set_blend_variable_o_t* options,
                           int* nBlendEdges, int** blendEdges) {
    fu::KernelCall call("GM_EDGE_set_blend_variable");
    call.note("edge", edge).note("points", nPoints);
    return call.done(
        GM_EDGE_set_blend_variable(edge, nPoints, radii, radii2, params, positions, options, nBlendEdges, blendEdges));
}

int FuEdgeSetBlendChamfer(int nEdges, const int* edges, double range1, double range2, const int* faces,
                          const GM_EDGE_set_blend_chamfer_o_t* options, int* nBlendEdges, int** blendEdges) {
    fu::KernelCall call("GM_EDGE_set_blend_chamfer");
    call.note("edges", nEdges, edges);
    return call.done(GM_EDGE_set_blend_chamfer(nEdges, edges, range1, range2, faces, options, nBlendEdges, blendEdges));
}

int FuFaceMakeBlend(int nLeft, const int* left, int nRight, const int* right, int leftWall, int rightWall,
                    const GM_FACE_make_blend_o_t* options, int* nBlends, int** blends, int* status) {
    fu::KernelCall call("GM_FACE_make_blend");
    call.note("left", nLeft, left).note("right", nRight, right);
    // A local receives the status, so it can be noted even when the caller passes no status
    // pointer.
    int st = 0;
    const int err = GM_FACE_make_blend(nLeft, left, nRight, right, leftWall, rightWall, options, nBlends, blends, &st);
    if (status) *status = st;
    call.note("status", st);
    return call.done(err);
}

// The return value tells whether the check could run, and status tells what it found: 0 for no
// finding, 9999 for faults from the kernel check, 60 for an edge with too many fins. Callers have
// to read both.
int FuValidateBody(int body, int* status) {
    fu::KernelCall call("GM_BODY_check");
    call.note("body", body);
    if (!status) return call.done(GM_ERR_bad_argument);
    *status = 0;
    int n = 0;
    GM_check_fault_t* faults = nullptr;
    int err = GM_BODY_check(body, &n, &faults);
    GM_MEMORY_free(faults);
    if (err) return call.done(err);
    // Kernel faults settle the answer, so the edge scan below runs just for bodies that pass the
    // check.
    if (n > 0) {
        *status = 9999;
        return call.done(GM_ERR_OK);
    }
    // Manifold: every edge of the body has at most two fins.
    int ne = 0;
    GM_tag_t* edges = nullptr;
    if ((err = GM_BODY_ask_edges(body, &ne, &edges))) return call.done(err);
    // The scan stops at the first offending edge, since one is enough to set the status.
    for (int i = 0; i < ne && *status == 0; ++i) {
        int nf = 0;
        GM_tag_t* fins = nullptr;
        // Two fins pass and three give status 60. An edge whose fins cannot be read is passed over
        // and does not fail the validation.
        if (GM_EDGE_ask_fins(edges[i], &nf, &fins) == GM_ERR_OK && nf > 2) *status = 60;
        GM_MEMORY_free(fins);
    }
    GM_MEMORY_free(edges);
    return call.done(GM_ERR_OK);
}

// The label lets a caller journal the fix under its own name; a null or empty one falls back to
// the kernel function's name.
int FuBodyFixBlends(const char* label, int body, const GM_BODY_fix_blends_o_t* options, int* nBlends, int** blends,
                    GM_blend_underlying_t** underlying, int** sources, int* fault, int faultEntities[2]) {
    fu::KernelCall call(label && *label ? label : "GM_BODY_fix_blends");
    call.note("body", body);
    if (options) call.note("setbacks", options->n_setbacks).note("update", options->update);
    // Stands in for faultEntities when the caller passes none, so the kernel still has two ints to
    // write to.
    int local[2] = {0, 0};
    int f = 0;
    const int status = GM_BODY_fix_blends(body, options, nBlends, blends, underlying, sources, &f,
                                          faultEntities ? faultEntities : local);
    // The fault is reported apart from the return value, which carries just the kernel's own code.
    if (fault) *fault = f;
    call.note("fault", f);
    return call.done(status);
}

// Returns 1 for the listed codes and 0 for the rest, so 579 counts as a warning while 580 and 0 do
// not.
int FuIsWarningStatus(int status) {
    switch (status) {
    case 576: case 577: case 578: case 579: case 510: case 613: case 716: return 1;
    default: return 0;
    }
}

}  // extern "C"

extern "C" int FuFaceImprintCurves(int nFaces, const int* faces, int nCurves, const int* curves,
                                   const GM_interval_t* intervals, double tolerance,
                                   const GM_imprint_normal_o_t* options, GM_imprint_normal_r_t** results) {
    fu::KernelCall call("GM_FACE_imprint_cus_normal");
    call.note("faces", nFaces, faces).note("curves", nCurves, curves);
    return call.done(GM_FACE_imprint_cus_normal(nFaces, faces, nCurves, curves, intervals, tolerance, options, results));
}

extern "C" int FuFaceImprintCurvesOnFace(int nFaces, const int* faces, int nCurves, const int* curves,
                                         const GM_interval_t* intervals, double tolerance,
                                         const GM_imprint_normal_o_t* options, GM_imprint_normal_r_t** results) {
    fu::KernelCall call("GM_FACE_imprint_cus_on_face");
    call.note("faces", nFaces, faces).note("curves", nCurves, curves);
    return call.done(GM_FACE_imprint_cus_on_face(nFaces, faces, nCurves, curves, intervals, tolerance, options, results));
}
