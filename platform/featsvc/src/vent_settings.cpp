/*
 * Keeps two process-wide version numbers, picked by type code, which can be read, set and put back
 * to their newest values. Both start at 8, and an unknown code is refused by the query and the
 * setter alike.
 */
#include "featsvc/fs_vent.h"

#include <atomic>

namespace {

// The newest versions whose behaviour the extrusion drivers and the round
// pipeline tell apart.
constexpr int kNewestCutVersion = 8;
constexpr int kNewestRoundVersion = 8;

std::atomic<int> g_cut{kNewestCutVersion};
std::atomic<int> g_round{kNewestRoundVersion};

std::atomic<int>* Setting(int typeCode) {
    switch (typeCode) {
        case FsVentSettingCut: return &g_cut;
        case FsVentSettingRound: return &g_round;
        default: return nullptr;
    }
}

}  // namespace

extern "C" HRESULT FsQueryCoolVentSetting(int typeCode, int* value) {
    if (!value) return E_POINTER;
    std::atomic<int>* s = Setting(typeCode);
    if (!s) return E_INVALIDARG;
    *value = s->load();
    return S_OK;
}

extern "C" HRESULT FsSetCoolVentSetting(int typeCode, int value) {
    std::atomic<int>* s = Setting(typeCode);
    // Zero is accepted, and there is no upper limit: a value above the newest version is stored as
    // given.
    if (!s || value < 0) return E_INVALIDARG;
    s->store(value);
    return S_OK;
}

extern "C" void FsResetCoolVentSettings() {
    g_cut.store(kNewestCutVersion);
    g_round.store(kNewestRoundVersion);
}
