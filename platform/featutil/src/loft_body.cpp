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
