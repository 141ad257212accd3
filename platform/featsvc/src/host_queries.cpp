// Host queries of the part services: vertex-map data objects, the objects
// a curve selection was made from, and feature arguments.
#include <featsvc/featsvc.h>
#include <featsvc/fs_simplify.h>
#include <featsvc/fs_topology.h>

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/host_simplify_interfaces.h>
#include <tarnbrook/records.h>

#include <cmath>
#include <new>

extern "C" {

HRESULT FsCreateVertexMapData(IUnknown* owner, IUnknown** data) {
    if (!data) return E_POINTER;
    *data = nullptr;
    if (!owner) return E_POINTER;
    IJObjectFactory* factory = nullptr;
    HRESULT hr = JMGetDocument(owner, IJObjectFactory::iid, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    if (!factory) return E_NOINTERFACE;
    // The new value starts at 0.0 and its reference passes to the caller; the factory is needed
    // only for this call.
    hr = factory->CreateValue(0.0, data);
    factory->Release();
    // Success without an object becomes a failure, so a caller that sees success can use *data.
    if (SUCCEEDED(hr) && !*data) hr = E_FAIL;
    return hr;
}

HRESULT FsAskLoftRecordValue(JIDREF* ref, double* value) {
    if (!ref || !ref->object || !value) return E_POINTER;
    IUnknown* own = nullptr;
    // The object is first asked for the interface named in the reference, and IJValue is then
    // sought on that answer, not on the object directly.
    HRESULT hr = ref->object->QueryInterface(ref->iid, reinterpret_cast<void**>(&own));
    if (FAILED(hr)) return hr;
    if (!own) return E_POINTER;
    ComPtr<IJValue> v = ComQuery<IJValue>(own);
    own->Release();
    if (!v) return E_NOINTERFACE;
    double read = 0.0;
    if (FAILED(hr = v->GetValue(&read))) return hr;
    // An infinite or NaN reading is refused before *value is written, so the caller's number
    // survives each failure.
    if (!std::isfinite(read)) return E_INVALIDARG;
    *value = read;
    return S_OK;
}

HRESULT FsQueryCrossSection(IUnknown* curve, int* count, IUnknown*** parents) {
    if (!count || !parents) return E_POINTER;
    *count = 0;
    *parents = nullptr;
    if (!curve) return E_POINTER;
    // The curve may be a proxy itself or only hold one; the holder is tried second.
    ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(curve);
    if (!proxy) {
        ComPtr<IJProxyHolder> holder = ComQuery<IJProxyHolder>(curve);
        if (!holder) return E_NOINTERFACE;
        IJTopoProxy* held = nullptr;
        HRESULT hr = holder->GetProxy(&held);
        if (FAILED(hr)) return hr;
        if (!held) return E_NOINTERFACE;
        // Attach takes over the reference GetProxy returned without adding another, so both routes
        // leave proxy owning exactly one.
        proxy.Attach(held);
    }
    IUnknown* feature = nullptr;
    // A curve with no owning feature is not an error: the count stays 0 and the array null.
    // S_FALSE passes SUCCEEDED, so callers must look at the count before reading the array.
    if (FAILED(proxy->GetOwningFeature(&feature)) || !feature) return S_FALSE;
    // The caller owns both the array, to be freed with delete[], and the reference in its one
    // element.
    auto* out = new (std::nothrow) IUnknown*[1];
    if (!out) {
        feature->Release();
        return E_OUTOFMEMORY;
    }
    out[0] = feature;  // the reference taken by GetOwningFeature
    *count = 1;
    *parents = out;
    return S_OK;
}

HRESULT FsGetFeatureArgument(IUnknown* feature, int argumentId, FsFeatureArgument* argument) {
    if (!argument) return E_POINTER;
    *argument = FsFeatureArgument{nullptr, -1, nullptr, GUID_NULL};
    if (!feature) return E_POINTER;
    ComPtr<IJFeatureArguments> arguments = ComQuery<IJFeatureArguments>(feature);
    if (!arguments) return E_NOINTERFACE;
    int position = -1;
    IUnknown* object = nullptr;
    IID iid = GUID_NULL;
    HRESULT hr = arguments->GetArgument(argumentId, &position, &object, &iid);
    if (FAILED(hr)) {
        if (object) object->Release();
        return hr;
    }
    // The feature's own relation computes it: the relation is the object
    // that answers the arguments.
    IUnknown* relation = nullptr;
    // QueryInterface adds a reference that outlives the local ComPtr. The record owns it together
    // with the object's reference until FsFreeFeatureArgument releases both.
    arguments->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&relation));
    argument->relation = relation;
    argument->position = position;
    argument->object = object;
    argument->iid = iid;
    return S_OK;
}

HRESULT FsSetFeatureListArgument(const FsFeatureArgument* argument, int count, const JIDREF* elements) {
    // Position -1 marks an empty record, so one left by a failed FsGetFeatureArgument is refused.
    // A count of 0 with null elements is accepted and passes on an empty list.
    if (!argument || !argument->relation || argument->position < 0 || count < 0 || (count > 0 && !elements))
        return E_INVALIDARG;
    ComPtr<IJFeatureArguments> arguments = ComQuery<IJFeatureArguments>(argument->relation);
    if (!arguments) return E_NOINTERFACE;
    return arguments->SetListArgument(argument->position, count, elements);
}

HRESULT FsFreeFeatureArgument(FsFeatureArgument* argument) {
    if (!argument) return E_POINTER;
    if (argument->object) argument->object->Release();
    if (argument->relation) argument->relation->Release();
    *argument = FsFeatureArgument{nullptr, -1, nullptr, GUID_NULL};
    return S_OK;
}

HRESULT FsGetSimplifiedBody(int index, IUnknown* part, IUnknown** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!part) return E_POINTER;
    IJSimplifiedBodies* bodies = nullptr;
    HRESULT hr = part->QueryInterface(IJSimplifiedBodies::iid, reinterpret_cast<void**>(&bodies));
    // A query that succeeds but yields null is reported as E_NOINTERFACE, so the call below has an
    // object to work on.
    if (FAILED(hr) || !bodies) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = bodies->GetSimplifiedBody(index, object);
    bodies->Release();
    return hr;
}

}  // extern "C"
