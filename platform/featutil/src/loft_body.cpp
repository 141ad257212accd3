// The feature utilities' wrapper of the loft through profiles.
#include <featutil/fu_loft.h>

#include "heavy_call.h"

#include <gmkernel/gm_topol.h>

// Runs the kernel's loft, sweep and sheet-body operations, each inside a KernelCall that notes the
// inputs before the call and the outcome after it. The kernel's error goes back unchanged through
// done(), which also writes the journal line. The loft and the sweep pass their arguments on
// without checks of their own, while the sheet bodies refuse null outputs and use fixed options.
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
    // The array runs parallel to the profiles, one vertex each, so n is its length too.
    if (path_vertices) call.note("path_vertices", n, path_vertices);
    if (options) call.note("alignment", options->alignment).note("guides", options->n_guides);
    const int err = GM_BODY_make_swept_body_2(n, profiles, path, path_vertices, options, results);
    if (results) call.note("status", results->status).note("body", results->body);
    return call.done(err);
}

extern "C" int FuFaceMakeSheetBodies(const char* label, int n_faces, const int* faces, int* n_bodies, int** bodies) {
    if (!n_bodies || !bodies) return GM_ERR_bad_argument;
    *n_bodies = 0;
    *bodies = nullptr;
    // A null or empty label falls back to the function's own name.
    fu::KernelCall call(label && *label ? label : "FuFaceMakeSheetBodies");
    call.note("faces", n_faces, faces);
    const GM_FACE_make_sheet_bodies_o_t options{1, 1, 0};
    const int err = GM_FACE_make_sheet_bodies(n_faces, faces, &options, n_bodies, bodies, nullptr);
    // Noted on success alone, when the count and the array belong together. The array is not freed
    // here but passes to the caller.
    if (err == GM_ERR_OK) call.note("bodies", *n_bodies, *bodies);
    return call.done(err);
}
