// What the copy patterns' recompute functions and their occurrence drivers
// both use: a pattern feature's error status and the body owner it sits in.
// Below both, calling neither.
#include "pattern/PatternContainment.h"

#include <tarnbrook/host_interfaces.h>

#include "frame/FrameReport.h"
#include "frame/PlatformCopyPattern.h"

extern "C" HRESULT JMSetPatternErrorStatus(IUnknown* object, int code) {
    if (!object) return S_OK;
    IJFeatureErrorStatus* status = nullptr;
    const HRESULT hr = object->QueryInterface(IJFeatureErrorStatus::iid, reinterpret_cast<void**>(&status));
    if (FAILED(hr) || !status) {
        const HRESULT failure = FAILED(hr) ? hr : E_NOINTERFACE;
        TB_REPORT(failure, "", "JMSetPatternErrorStatus");
        return failure;
    }
    status->SetErrorStatus(code, 0);
    status->Release();
    return hr;
}

HRESULT FindBodyOwnerContainer(IUnknown* object, IUnknown** container) {
    if (!container) return E_POINTER;
    *container = nullptr;
    if (!object) return E_POINTER;
    ComPtr<IUnknown> found;
    ComPtr<IUnknown> current(object);
    for (;;) {
        IUnknown* next = nullptr;
        const HRESULT hr = pf::ImmediateContainer(current.Get(), IID_IUnknown, reinterpret_cast<void**>(&next));
        if (hr == S_FALSE) break;  // the top of the containment
        if (FAILED(hr) || !next) return E_FAIL;
        ComPtr<IUnknown> held;
        held.Attach(next);
        if (!ComQuery<IJBodyOwner>(next)) {
            if (!found) return E_FAIL;
            break;
        }
        found = held;
        current = held;
    }
    if (!found) return E_FAIL;
    *container = found.Detach();
    return S_OK;
}
