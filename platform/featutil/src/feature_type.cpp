// The feature type of a host object.
#include <featutil/fu_related.h>

#include <tarnbrook/host_interfaces.h>

extern "C" HRESULT FuAskFeatureType(IUnknown* object, int* type) {
    if (!type) return E_POINTER;
    *type = 0;
    if (!object) return E_POINTER;
    void* p = nullptr;
    if (FAILED(object->QueryInterface(IJFeature::iid, &p)) || !p) return E_NOINTERFACE;
    auto* feature = static_cast<IJFeature*>(p);
    const HRESULT hr = feature->GetFeatureType(type);
    feature->Release();
    // A failing GetFeatureType may already have written to the output, so it is reset and callers
    // see 0 with every error that leaves them a type.
    if (FAILED(hr)) *type = 0;
    return hr;
}
