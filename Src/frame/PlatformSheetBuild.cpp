/*
 * Adapts the sheet-building and curve utilities to vectors, references and plain status codes.
 * Reading and writing persistent pairs share one lookup that hands out the feature's own list, so
 * a read copies from that list and a write changes it in place. The journal calls and the curve
 * extension fill in fixed arguments and pass the caller's values through.
 */
#include "frame/PlatformSheetBuild.h"

#include <featutil/fu_geometry.h>
#include <featutil/fu_journal.h>
#include <gmkernel/gm.h>
#include <stgutil/sg_imprint.h>

namespace pf {

int SampleFacePoints(int face, int edge, const std::vector<double>& parameters, std::vector<tagGPosition>& points) {
    // The utility writes into a buffer of the caller's size, so the vector is sized first: 5
    // parameters give 5 slots. Clearing it on error keeps the zero-filled slots from being taken
    // for points.
    points.assign(parameters.size(), tagGPosition{});
    const int err = FuSampleFacePoints(face, edge, (int)parameters.size(), parameters.data(), points.data());
    if (err != GM_ERR_OK) points.clear();
    return err;
}

namespace {

// The list is borrowed, not copied: callers use the pointer after the local interface reference is
// gone and must not free it.
HRESULT FeaturePairList(IUnknown* feature, PersistentPairList** list) {
    *list = nullptr;
    if (!feature) return E_POINTER;
    ComPtr<IJResultBody> result;
    HRESULT hr = feature->QueryInterface(IJResultBody::iid, result.AsOut());
    // A failed query is reported as E_POINTER whatever its own code, while a failure of
    // GetPersistentPairs keeps its code.
    if (FAILED(hr) || !result) return E_POINTER;
    if (FAILED(hr = result->GetPersistentPairs(list))) return hr;
    return *list ? S_OK : E_POINTER;
}

}  // namespace

HRESULT ReadPersistentPairs(IUnknown* feature, std::vector<PersistentIntPair>& pairs) {
    pairs.clear();
    PersistentPairList* list = nullptr;
    const HRESULT hr = FeaturePairList(feature, &list);
    if (FAILED(hr)) return hr;
    // A list with no entries or no data is not an error: pairs stays empty and the result is S_OK.
    if (list->count > 0 && list->data) pairs.assign(list->data, list->data + list->count);
    return S_OK;
}

HRESULT WritePersistentPairs(IUnknown* feature, const std::vector<PersistentIntPair>& pairs) {
    PersistentPairList* list = nullptr;
    const HRESULT hr = FeaturePairList(feature, &list);
    if (FAILED(hr)) return hr;
    // Resetting the count makes the appended pairs replace the old ones instead of following them;
    // an empty input therefore empties the list.
    list->count = 0;
    for (const PersistentIntPair& p : pairs)
        if (!list->Append(p)) return E_OUTOFMEMORY;
    return S_OK;
}

const BodyOffsetOptions& DefaultBodyOffsetOptions() {
    // One static record serves each call, so the address handed to the journal stays valid.
    static const BodyOffsetOptions options{5, 0, 18341, {0.0, 0.0, 0.0}, 22151, 22310, 0};
    return options;
}

void JournalBodyOffsetInputs(int sheet, double distance, double tolerance, const char* label, bool withOptions) {
    constexpr int kJournalOffsetChecked = 1;
    FuJournalBodyOffsetInputs(sheet, distance, tolerance, kJournalOffsetChecked, 0, label,
                              withOptions ? &DefaultBodyOffsetOptions() : nullptr);
}

void JournalBodyOffsetResult(int error) { FuJournalBodyOffsetResult(error, 0); }

int ExtendImprintCurve(int curve, double* t0, double* t1, const std::vector<int>& targets, int ends, bool* extended) {
    *extended = false;
    const GM_interval_t interval{{*t0, *t1}};
    GM_interval_t grown = interval;
    int status = SG_EXTEND_unchanged, newCurve = 0;
    const int err = SgImprintCurveRecords(curve, &interval, (int)targets.size(), targets.data(), ends, 0, &status,
                                          &grown, &newCurve);
    if (err != GM_ERR_OK) return err;
    // The caller's parameters change only on this status. If 0 to 1 grew to 0 to 1.5, *t1 becomes
    // 1.5; otherwise both keep their values and *extended stays false.
    if (status == SG_EXTEND_extended) {
        *t0 = grown.value[0];
        *t1 = grown.value[1];
        *extended = true;
    }
    return GM_ERR_OK;
}

}  // namespace pf
