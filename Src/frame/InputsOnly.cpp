// Inputs, flags and output of recompute functions without a bracket.
#include "frame/InputsOnly.h"

#include "frame/PlatformHost.h"

namespace tb::frame {

HRESULT InputsOnly::CheckCount(HRESULT mismatchStatus, const char* callerFile, int callerLine) const {
    if (count_ == expected_) return S_OK;
    CheckInputCount(count_, expected_, function_, callerFile, callerLine);
    return mismatchStatus;
}

bool InputsOnly::HasFlags(int index, std::uint32_t bits) const {
    const JIDREF* ref = Input(index);
    // One shared bit is enough: flags 0x6 against bits 0x3 share 0x2 and give true. An absent
    // input gives false.
    return ref && (ref->flags & bits) != 0;
}

JIDREF* InputsOnly::FirstElementWith(int index, std::uint32_t bits) const {
    int n = 0;
    JIDREF* elements = List(index, &n);
    // The null test on elements keeps an absent list from being read, whatever n holds.
    for (int i = 0; elements && i < n; ++i)
        if (elements[i].flags & bits) return &elements[i];
    return nullptr;
}

HRESULT InputsOnly::Query(int index, IUnknown** out) {
    const HRESULT hr = QueryOwn(Input(index), out);
    // Only an interface that was really obtained is handed to held_, so a failed query leaves
    // nothing to be let go later.
    if (SUCCEEDED(hr)) held_.Keep(*out);
    return hr;
}

HRESULT InputsOnly::RecordInput0() const {
    const JIDREF* feature = Input(0);
    if (!feature) return E_FAIL;
    return pf::RecordOutput(output_, feature->object, feature->iid);
}

}  // namespace tb::frame
