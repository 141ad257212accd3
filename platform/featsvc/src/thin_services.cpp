/*
 * Counts the calls that prepare a thicken input and keeps the body passed last, in process-wide
 * atomics that the two query functions read back.
 */
#include "featsvc/fs_thin.h"

#include <atomic>

namespace {
std::atomic<int> preparedCount{0};
std::atomic<int> lastPreparedBody{0};
}  // namespace

extern "C" HRESULT FsPrepareThickenInput(IUnknown* domain, int owningBody) {
    (void)domain;
    preparedCount.fetch_add(1);
    lastPreparedBody.store(owningBody);
    return S_OK;
}

extern "C" int FsPreparedThickenInputCount() { return preparedCount.load(); }
extern "C" int FsLastPreparedThickenBody() { return lastPreparedBody.load(); }
