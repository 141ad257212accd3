// Booleans, imprints, checks and surface replacement of the feature
// utilities.

#include <cstring>

#include "featutil/fu_heavy.h"

#include <gmkernel/gm_topol.h>
#include "heavy_call.h"

namespace {

int functionOf(const void* options) {
    if (!options) return 0;
    const int version = *static_cast<const int*>(options);
    if (version == 10) return static_cast<const GM_boolean_o10_t*>(options)->function;
    if (version == 14) return static_cast<const GM_boolean_o14_t*>(options)->function;
    return 0;
}

}  // namespace

extern "C" {

int FuBodyBoolean(int target, int nTools, const int* tools, const void* options, int* nBodies, int** bodies) {
    fu::KernelCall call("FuBodyBoolean");
    call.note("target", target).note("tools", nTools, tools).note("function", functionOf(options));
    if (nBodies) *nBodies = 0;
    if (bodies) *bodies = nullptr;
    GM_boolean_r_t results;
    std::memset(&results, 0, sizeof(results));
    const int err = GM_BODY_boolean(target, nTools, tools, options, nullptr, &results);
    if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
        call.note("bodies", results.n_bodies, results.bodies);
        if (nBodies) *nBodies = results.n_bodies;
        if (bodies) {
            *bodies = results.bodies;
            results.bodies = nullptr;
            results.n_bodies = 0;
        }
    }
    GM_boolean_r_f(&results);
    return call.done(err);
}

int FuBodyBoolean2(int target, int nTools, const int* tools, const void* options, GM_track_r_t* tracking,
                   GM_boolean_r_t* report) {
    fu::KernelCall call("FuBodyBoolean2");
    call.note("target", target).note("tools", nTools, tools).note("function", functionOf(options));
    const int err = GM_BODY_boolean(target, nTools, tools, options, tracking, report);
    if (err != GM_ERR_OK && report && report->status == GM_boolean_result_failed && report->n_reports > 0) {
        call.note("report", report->reports[0].code);
        return call.done(0);
    }
    return call.done(err);
}

int FuBodyImprintBody(int target, int tool, const GM_imprint_o_t* options, GM_track_r_t* tracking) {
    fu::KernelCall call("FuBodyImprintBody");
    call.note("target", target).note("tool", tool);
    const int err = GM_BODY_imprint_body(target, tool, options, tracking);
    if (tracking) call.note("common_edges", tracking->n_target_edges).note("common_vertices", tracking->n_target_vertices);
    return call.done(err);
}

int FuImprintToolEdges(int target, int tool, int nCommonEdges, const int* targetEdges, const int* toolEdges,
                       int nCommonVertices, const int* /*targetVertices*/, const int* /*toolVertices*/,
                       const void* /*options*/, GM_boolean_r_t* results) {
    fu::KernelCall call("FuImprintToolEdges");
    call.note("target", target).note("tool", tool).note("common_edges", nCommonEdges).note("common_vertices",
                                                                                          nCommonVertices);
    const int err = GM_BODY_identify_facesets(target, tool, nCommonEdges, targetEdges, toolEdges, results);
    if (err == GM_ERR_OK && results)
        call.note("sets", results->n_groups_a).note("inside", results->n_groups_b).note("outside", results->n_groups_c);
    return call.done(err);
}

int FuFaceBoolean(int nTargets, const int* targets, int nTools, const int* tools, const void* options, int* count,
                  int** entities) {
    fu::KernelCall call("FuFaceBoolean");
    call.note("targets", nTargets, targets).note("tools", nTools, tools).note("function", functionOf(options));
    if (count) *count = 0;
    if (entities) *entities = nullptr;
    GM_boolean_r_t results;
    std::memset(&results, 0, sizeof(results));
    int err = GM_FACE_boolean(nTargets, targets, nTools, tools, options, nullptr, &results);
    if (err == GM_ERR_OK) {
        if (results.status == GM_boolean_result_failed)
            err = results.n_reports > 0 ? results.reports[0].code : (int)GM_boolean_result_failed;
        else if (results.status == GM_boolean_result_warning)
            err = GM_ERR_bool_accepted;
    }
    if ((err == GM_ERR_OK || err == GM_ERR_bool_accepted) && results.n_bodies > 0) {
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(results.bodies[0], &n, &faces);
        if (count) *count = n;
        if (entities) *entities = faces;
        else if (faces) GM_MEMORY_free(faces);
    }
    GM_boolean_r_f(&results);
    return call.done(err);
}

int FuFaceBoolean2(int nTargets, const int* targets, int nTools, const int* tools, const void* options,
                   GM_track_r_t* tracking, GM_boolean_r_t* results) {
    fu::KernelCall call("FuFaceBoolean2");
    call.note("targets", nTargets, targets).note("tools", nTools, tools).note("function", functionOf(options));
    const int err = GM_FACE_boolean(nTargets, targets, nTools, tools, options, tracking, results);
    if (results) call.note("status", results->status);
    return call.done(err);
}

int FuCheckBody(int body, int* nFaults, GM_check_fault_t** faults) {
    fu::KernelCall call("FuCheckBody");
    call.note("body", body);
    int n = 0;
    const int err = GM_BODY_check(body, &n, faults);
    if (nFaults) *nFaults = n;
    call.note("faults", n);
    return call.done(err);
}

int FuFaceReplaceSurfs3(int n, const int* faces, const int* surfaces, const char* senses, double tolerance,
                        const void* options, GM_track_r_t* tracking, GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceSurfs3");
    call.note("faces", n, faces).note("surfaces", n, surfaces);
    return call.done(GM_FACE_replace_surfs(n, faces, surfaces, senses, tolerance, options, tracking, results));
}

int FuFaceReplaceWithSheet(int n, const int* faces, int sheet, const void* options, GM_track_r_t* tracking,
                           GM_replace_r_t* results) {
    fu::KernelCall call("FuFaceReplaceWithSheet");
    call.note("faces", n, faces).note("sheet", sheet);
    return call.done(GM_FACE_replace_with_sheet(n, faces, sheet, options, tracking, results));
}

}  // extern "C"
