// Curves imprinted on a body with a created record per curve.
#include "featutil/fu_heavy.h"

#include "heavy_call.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <cstring>

// Imprints curves on a body and, when the caller asks for tracking, turns the kernel's per-curve
// results into track records. Record i is of the created kind, with curve i as its one original
// and the entities made from it as products. The kernel's result array is freed here on success
// and on failure, while the finished records pass to the caller.
extern "C" int FuBodyImprintCurves2(int body, int nCurves, const int* curves, const GM_interval_t* intervals,
                                    double tolerance, const GM_imprint_normal_o_t* options,
                                    GM_TOPOL_track_r_t* tracking) {
    // Cleared before the argument check, so that a refused call also leaves an empty tracking.
    if (tracking) *tracking = GM_TOPOL_track_r_t{0, nullptr};
    if (nCurves < 0 || (nCurves > 0 && !curves)) return GM_ERR_bad_argument;
    fu::KernelCall call("GM_BODY_imprint_cus_normal");
    call.note("body", body).note("curves", nCurves, curves);
    GM_imprint_normal_r_t* results = nullptr;
    const int err = GM_BODY_imprint_cus_normal(body, nCurves, curves, intervals, tolerance, options, &results);
    if (err != GM_ERR_OK || !tracking || nCurves == 0) {
        if (results) GM_imprint_normal_r_f(nCurves, results);
        return call.done(err);
    }
    GM_TOPOL_track_r_t out{0, nullptr};
    void* records = nullptr;
    int st = GM_MEMORY_alloc(sizeof(GM_TOPOL_track_t) * static_cast<size_t>(nCurves), &records);
    if (st == GM_ERR_OK) {
        out.track_records = static_cast<GM_TOPOL_track_t*>(records);
        // Zeroed before the record count is set: if a later allocation fails, GM_TOPOL_track_r_f
        // walks the records not yet filled and must find null arrays and zero counts in them.
        std::memset(records, 0, sizeof(GM_TOPOL_track_t) * static_cast<size_t>(nCurves));
        out.n_track_records = nCurves;
        for (int i = 0; i < nCurves && st == GM_ERR_OK; ++i) {
            GM_TOPOL_track_t& r = out.track_records[i];
            r.track = GM_TRACK_created;
            void* original = nullptr;
            st = GM_MEMORY_alloc(sizeof(GM_tag_t), &original);
            if (st != GM_ERR_OK) break;
            r.original_topols = static_cast<GM_tag_t*>(original);
            r.original_topols[0] = curves[i];
            r.n_original_topols = 1;
            const int n = results ? results[i].n_entities : 0;
            // A curve that made nothing keeps its record, so three curves with 2, 0 and 1 entities
            // give three records with 2, 0 and 1 products.
            if (n <= 0) continue;
            void* products = nullptr;
            st = GM_MEMORY_alloc(sizeof(GM_tag_t) * static_cast<size_t>(n), &products);
            if (st != GM_ERR_OK) break;
            r.product_topols = static_cast<GM_tag_t*>(products);
            std::memcpy(products, results[i].entities, sizeof(GM_tag_t) * static_cast<size_t>(n));
            r.n_product_topols = n;
        }
    }
    if (results) GM_imprint_normal_r_f(nCurves, results);
    if (st != GM_ERR_OK) {
        GM_TOPOL_track_r_f(&out);
        return call.done(st);
    }
    *tracking = out;
    return call.done(GM_ERR_OK);
}
