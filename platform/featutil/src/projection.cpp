// Projections of curves onto sheets under a kernel-call label.
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_project.h>

#include <vector>

#include "featutil/fu_project.h"
#include "heavy_call.h"

extern "C" {

// Each curve is projected over its whole interval, and the edges of all curves reach the caller as
// one kernel-allocated array in curve order. The caller owns that array.
int FuCurveProject(int sheet, int nCurves, const int* curves, double tolerance, GM_vector_t direction, int* nEdges,
                   int** edges) {
    // Zero curves are valid, even with a null input array, and end in success with a count of 0
    // and null edges.
    if (!nEdges || !edges || nCurves < 0 || (nCurves > 0 && !curves)) return GM_ERR_bad_argument;
    *nEdges = 0;
    *edges = nullptr;
    fu::KernelCall call("FuCurveProject");
    call.note("sheet", sheet);
    if (nCurves > 0) call.note("curves", nCurves, curves);
    std::vector<int> all;
    for (int i = 0; i < nCurves; ++i) {
        GM_interval_t interval{};
        if (int err = GM_CURVE_ask_interval(curves[i], &interval)) return call.done(err);
        int n = 0;
        GM_tag_t* made = nullptr;
        if (int err = GM_BODY_project_curve_dir(sheet, curves[i], interval, direction, tolerance, &n, &made))
            return call.done(err);
        all.insert(all.end(), made, made + n);
        // The tags have been copied into the vector, so this curve's own array can be freed before
        // the next pass.
        GM_MEMORY_free(made);
    }
    if (!all.empty()) {
        void* out = nullptr;
        // The outputs are set only after the allocation succeeds, so a failure leaves them at 0
        // and null.
        if (int err = GM_MEMORY_alloc(all.size() * sizeof(int), &out)) return call.done(err);
        *edges = static_cast<int*>(out);
        for (size_t i = 0; i < all.size(); ++i) (*edges)[i] = all[i];
        *nEdges = (int)all.size();
    }
    return call.done(GM_ERR_OK);
}

int FuBodyImprintCurves(int sheet, int nCurves, const int* curves, double tolerance, int* nEdges, int** edges) {
    fu::KernelCall call("GM_BODY_imprint_curves_normal");
    call.note("sheet", sheet);
    // This check guards the note alone; the kernel call below gets the arguments as they came.
    if (nCurves > 0 && curves) call.note("curves", nCurves, curves);
    return call.done(GM_BODY_imprint_curves_normal_accurate(sheet, nCurves, curves, tolerance, nEdges, edges));
}

}  // extern "C"
