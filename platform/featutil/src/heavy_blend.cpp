// Blend settings and the blend fix of the feature utilities, each under a
// kernel-call label with its journal line.

#include "featutil/fu_heavy.h"

#include "heavy_call.h"

extern "C" {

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

int FuBodyFixBlends(const char* label, int body, const GM_BODY_fix_blends_o_t* options, int* nBlends, int** blends,
                    GM_blend_underlying_t** underlying, int** sources, int* fault, int faultEntities[2]) {
    fu::KernelCall call(label && *label ? label : "GM_BODY_fix_blends");
    call.note("body", body);
    if (options) call.note("setbacks", options->n_setbacks).note("update", options->update);
    int local[2] = {0, 0};
    int f = 0;
    const int status = GM_BODY_fix_blends(body, options, nBlends, blends, underlying, sources, &f,
                                          faultEntities ? faultEntities : local);
    if (fault) *fault = f;
    call.note("fault", f);
    return call.done(status);
}

int FuIsWarningStatus(int status) {
    switch (status) {
    case 576: case 577: case 578: case 579: case 510: return 1;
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
