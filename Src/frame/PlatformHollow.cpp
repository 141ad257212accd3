/*
 * Runs hollows, offsets and thickenings on vectors and copies what the kernel hands out into
 * vectors the caller owns. The two calls with tracking share a pattern: zeroed records go in, the
 * created and merged entries are copied out, then the tracking is freed. Error codes are returned
 * as they are, apart from the local status. DebugFlagCleared is separate: a scope guard to hold
 * around a call that needs the flag off.
 */
#include "frame/PlatformHollow.h"

#include <featsvc/fs_thin.h>
#include <featutil/featutil.h>
#include <featutil/fu_journal.h>

#include "frame/PlatformKernel.h"

namespace pf {

// The count comes from faces alone, so offsets needs a value for each face.
int FaceHollow2(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                HollowPairs& pairs) {
    pairs = HollowPairs{};
    int n = 0;
    KernelArray sources, walls;
    const int err = FuFaceHollow2(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, nullptr,
                                  &n, sources.As<int>(), walls.As<int>());
    // Success with nothing handed out leaves pairs empty, so 0 does not promise walls.
    if (err == 0 && n > 0 && sources && walls) {
        pairs.sources.assign(sources.Get<int>(), sources.Get<int>() + n);
        pairs.walls.assign(walls.Get<int>(), walls.Get<int>() + n);
    }
    return err;
}

int FaceHollow3(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                const GM_FACE_hollow_o_t& options, int* local, std::vector<int>& failedFaces, HollowPairs& pairs) {
    pairs = HollowPairs{};
    failedFaces.clear();
    // Zeroed so that a call that fills nothing leaves no entries to walk below.
    GM_track_r_t tracking{};
    GM_FACE_hollow_r_t report{};
    const int err = FuFaceHollow3(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, &options,
                                  &tracking, &report);
    *local = report.status;
    if (report.faces) failedFaces.assign(report.faces, report.faces + report.n_faces);
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        if (e.track != GM_track_created && e.track != GM_track_merged) continue;
        // Each living original is paired with each living product: 2 originals and 3 products give
        // 6 pairs, so a face can appear several times in either vector.
        for (int s = 0; s < e.n_originals; ++s) {
            if (!IsEntity(e.originals[s])) continue;
            for (int p = 0; p < e.n_products; ++p)
                if (IsEntity(e.products[p])) {
                    pairs.sources.push_back(e.originals[s]);
                    pairs.walls.push_back(e.products[p]);
                }
        }
    }
    // Freed after the copying above, and on errors too, since err is returned last.
    GM_track_r_f(&tracking);
    GM_FACE_hollow_r_f(&report);
    return err;
}

int FaceOffset(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance) {
    return FuFaceOffset(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, nullptr);
}

int BodyThicken3(int sheet, double front, double back, double tolerance, const GM_BODY_thicken_o_t& options,
                 int* local, std::vector<ThickenRecord>& records) {
    records.clear();
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    const int err = FuBodyThicken3(sheet, front, back, tolerance, &options, &tracking, &report);
    *local = report.status;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        if (e.track != GM_track_created && e.track != GM_track_merged) continue;
        // The grouping is kept: 2 originals and 3 products stay one record here, not 6 pairs as in
        // FaceHollow3.
        records.push_back(ThickenRecord{std::vector<int>(e.originals, e.originals + e.n_originals),
                                        std::vector<int>(e.products, e.products + e.n_products)});
    }
    GM_track_r_f(&tracking);
    return err;
}

void JournalThicken3Inputs(int sheet, double front, double back, double tolerance,
                           const GM_BODY_thicken_o_t& options, const char* name) {
    FuJournalThickenInputs(sheet, front, back, tolerance, &options, name, "GM_BODY_thicken_3", nullptr);
}
HRESULT PrepareThickenInput(IUnknown* domain, int owningBody) { return FsPrepareThickenInput(domain, owningBody); }

// With nested guards on one flag, the inner one finds it already 0 and does nothing, so the outer
// one sets it again.
DebugFlagCleared::DebugFlagCleared(int flag) : flag_(flag), wasSet_(FuAskDebugFlag(flag) != 0) {
    if (wasSet_) FuSetDebugFlag(flag_, 0);
}
DebugFlagCleared::~DebugFlagCleared() {
    if (wasSet_) FuSetDebugFlag(flag_, 1);
}

}  // namespace pf
