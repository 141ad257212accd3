// Booleans, imprints and checks of the feature utilities.

#include <cstring>

#include "featutil/fu_heavy.h"
#include "heavy_call.h"

extern "C" {

int FuBodyBoolean(int target, int nTools, const int* tools, const void* options, int* nBodies, int** bodies) {
    fu::KernelCall call("FuBodyBoolean");
    if (nBodies) *nBodies = 0;
    if (bodies) *bodies = nullptr;
    GM_boolean_r_t results;
    std::memset(&results, 0, sizeof(results));
    const int err = GM_BODY_boolean(target, nTools, tools, options, nullptr, &results);
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
        if (nBodies) *nBodies = results.n_bodies;
        if (bodies) {
            *bodies = results.bodies;
            results.bodies = nullptr;
            results.n_bodies = 0;
        }
    }
    GM_boolean_r_f(&results);
    return err;
}

int FuBodyBoolean2(int target, int nTools, const int* tools, const void* options, GM_track_r_t* tracking,
                   GM_boolean_r_t* report) {
    fu::KernelCall call("FuBodyBoolean2");
    const int err = GM_BODY_boolean(target, nTools, tools, options, tracking, report);
    if (err != GM_ERR_OK && report && report->status == GM_boolean_result_failed && report->n_reports > 0) return 0;
    return err;
}

int FuBodyImprintBody(int target, int tool, const GM_imprint_o_t* options, GM_track_r_t* tracking) {
    fu::KernelCall call("FuBodyImprintBody");
    return GM_BODY_imprint_body(target, tool, options, tracking);
}

int FuCheckBody(int body, int* nFaults, GM_check_fault_t** faults) {
    fu::KernelCall call("FuCheckBody");
    return GM_BODY_check(body, nFaults, faults);
}

int FuFaceReplaceSurfs3(int n, const int* faces, const int* surfaces, const char* senses, double tolerance,
                        const void* options, GM_track_r_t* tracking, GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceSurfs3");
    return GM_FACE_replace_surfs(n, faces, surfaces, senses, tolerance, options, tracking, results);
}

int FuFaceReplaceWithSheet(int n, const int* faces, int sheet, const void* options, GM_track_r_t* tracking,
                           GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceWithSheet");
    return GM_FACE_replace_with_sheet(n, faces, sheet, options, tracking, results);
}

}  // extern "C"
