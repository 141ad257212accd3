// The skip path record and its growing gap array.
#include <cstdlib>

#include "weld/SkipPath.h"

namespace weld {

// The segment array grows through realloc, so it is given back with free, never delete.
SkipPathRecord::~SkipPathRecord() {
    if (ownerFeature) ownerFeature->Release();
    std::free(segments);
}

// The new feature gains its reference before the old one loses its own, so setting the same
// feature twice cannot destroy it in between. Null just clears the owner.
void SkipPathRecord::SetOwnerFeature(IUnknown* feature) {
    if (feature) feature->AddRef();
    if (ownerFeature) ownerFeature->Release();
    ownerFeature = feature;
}

HRESULT JMAppendSkipSegment(SkipPathRecord* record, const tagGPosition& start, const tagGPosition& end,
                            int startEdge, int endEdge) {
    if (!record || record->segmentCount < 0) return E_INVALIDARG;
    const std::size_t n = static_cast<std::size_t>(record->segmentCount) + 1;
    void* grown = std::realloc(record->segments, n * sizeof(SkipSegment));
    if (!grown) return E_OUTOFMEMORY;  // the segments so far stay
    record->segments = static_cast<SkipSegment*>(grown);
    SkipSegment& s = record->segments[n - 1];
    s.start = start;
    s.end = end;
    s.startEdge = startEdge;
    s.endEdge = endEdge;
    // The count rises only after the entry is filled. Growing may move the array, so pointers into
    // it do not outlive an append.
    record->segmentCount = static_cast<std::int32_t>(n);
    return S_OK;
}

}  // namespace weld
