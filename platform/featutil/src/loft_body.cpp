// The feature utilities' wrapper of the loft through profiles.
#include <featutil/fu_loft.h>

#include "heavy_call.h"

extern "C" int FuBodyMakeLofted(int n, const int* profiles, const int* start_vertices,
                                const GM_BODY_make_lofted_body_o_t* options, GM_BODY_make_lofted_body_r_t* results) {
    fu::KernelCall call("FuBodyMakeLofted");
    call.note("profiles", n, profiles);
    if (start_vertices) call.note("start_vertices", n, start_vertices);
    if (options) call.note("matches", options->vertex_matches.n_matches).note("guides", options->n_guides);
    const int err = GM_BODY_make_lofted_body(n, profiles, start_vertices, options, results);
    if (results) call.note("status", results->status).note("body", results->body);
    return call.done(err);
}

extern "C" int FuBodyMakeSwept2(int n, const int* profiles, int path, const int* path_vertices,
                                const GM_BODY_sweep_o6_t* options, GM_BODY_make_swept_body_2_r_t* results) {
    fu::KernelCall call("FuBodyMakeSwept2");
    call.note("profiles", n, profiles).note("path", path);
    if (path_vertices) call.note("path_vertices", n, path_vertices);
    if (options) call.note("alignment", options->alignment).note("guides", options->n_guides);
    const int err = GM_BODY_make_swept_body_2(n, profiles, path, path_vertices, options, results);
    if (results) call.note("status", results->status).note("body", results->body);
    return call.done(err);
}
