#include "frame/PlatformHollow.h"

#include <featutil/featutil.h>

#include "frame/PlatformKernel.h"

namespace pf {

int FaceHollow2(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                HollowPairs& pairs) {
    pairs = HollowPairs{};
    int n = 0;
    KernelArray sources, walls;
    const int err = FuFaceHollow2(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, nullptr,
                                  &n, sources.As<int>(), walls.As<int>());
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
    GM_track_r_t tracking{};
    GM_FACE_hollow_r_t report{};
    const int err = FuFaceHollow3(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, &options,
                                  &tracking, &report);
    *local = report.status;
    if (report.faces) failedFaces.assign(report.faces, report.faces + report.n_faces);
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        if (e.track != GM_track_created && e.track != GM_track_merged) continue;
        for (int s = 0; s < e.n_originals; ++s) {
            if (!IsEntity(e.originals[s])) continue;
            for (int p = 0; p < e.n_products; ++p)
                if (IsEntity(e.products[p])) {
                    pairs.sources.push_back(e.originals[s]);
                    pairs.walls.push_back(e.products[p]);
                }
        }
    }
    GM_track_r_f(&tracking);
    GM_FACE_hollow_r_f(&report);
    return err;
}

int FaceOffset(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance) {
    return FuFaceOffset(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, nullptr);
}

DebugFlagCleared::DebugFlagCleared(int flag) : flag_(flag), wasSet_(FuAskDebugFlag(flag) != 0) {
    if (wasSet_) FuSetDebugFlag(flag_, 0);
}
DebugFlagCleared::~DebugFlagCleared() {
    if (wasSet_) FuSetDebugFlag(flag_, 1);
}

}  // namespace pf
