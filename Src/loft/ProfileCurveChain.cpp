/*
 * Reads a profile's curves and element ids into a chain and moves the curves by a transform, in
 * place and without touching the ids, so a second transform adds to the first.
 */
#include "loft/ProfileCurveChain.h"

namespace loft {

HRESULT LoadProfileCurveChain(IJProfile* profile, ProfileCurveChain* chain) {
    if (!profile || !chain) return E_POINTER;
    int n = 0;
    if (FAILED(profile->GetCurveCount(&n)) || n < 0) return E_FAIL;
    chain->count = 0;
    chain->curves.assign(static_cast<size_t>(n), HostCurveRecord{});
    // A chain can be loaded again: reset frees the array of an earlier load, so ids must go back
    // to the inline storage.
    chain->ownIds.reset();
    chain->ids = chain->inlineIds;
    if (n == 0) return S_OK;
    if (n > ProfileCurveChain::kInlineIds) {
        chain->ownIds = std::make_unique<int[]>(static_cast<size_t>(n));
        chain->ids = chain->ownIds.get();
    }
    int gotCurves = 0, gotIds = 0;
    if (FAILED(profile->GetCurves(n, chain->curves.data(), &gotCurves)) || gotCurves != n) return E_FAIL;
    if (FAILED(profile->GetKeys(n, chain->ids, &gotIds)) || gotIds != n) return E_FAIL;
    // Set last, so that after a failed read count is still 0 although curves already has n
    // entries.
    chain->count = n;
    return S_OK;
}

void TransformCurveRecord(const GTransform& t, HostCurveRecord* curve) {
    for (double* p : {curve->start, curve->end, curve->center}) {
        const tagGPosition moved = McTransformPosition(t, tagGPosition{p[0], p[1], p[2]});
        p[0] = moved.x;
        p[1] = moved.y;
        p[2] = moved.z;
    }
}

void TransformProfileCurveChain(const GTransform& t, ProfileCurveChain* chain) {
    for (HostCurveRecord& c : chain->curves) TransformCurveRecord(t, &c);
}

}  // namespace loft
