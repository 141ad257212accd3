/*
 * Passes a sheet and its edges to FuBodyExtend and rewrites the kernel's tracking as records the
 * caller owns.
 */
#include "frame/PlatformExtend.h"

namespace pf {

int BodyExtend(int sheet, const std::vector<int>& edges, const GM_BODY_extend_o_t& options, int* local,
               std::vector<ExtendRecord>& records) {
    records.clear();
    GM_track_r_t tracking{};
    GM_BODY_extend_r_t results{};
    const int err = FuBodyExtend(sheet, static_cast<int>(edges.size()), edges.data(), &options, &tracking, &results);
    if (local) *local = results.status;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        // originals and products belong to the tracking that GM_track_r_f frees below, so both are
        // copied into vectors here.
        records.push_back(ExtendRecord{e.track, e.cls, std::vector<int>(e.originals, e.originals + e.n_originals),
                                       std::vector<int>(e.products, e.products + e.n_products)});
    }
    GM_track_r_f(&tracking);
    return err;
}

}  // namespace pf
