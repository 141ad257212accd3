// The document's part as its document lists it.
#include <host/host.h>

namespace tbhost {

// The domain is the part's body seen as its IJPartBody, with one reference that the caller
// releases. Without a part the result is E_FAIL and a null domain.
HRESULT HostPartObject::GetDomain(IUnknown** domain) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    if (!part_) return E_FAIL;
    *domain = static_cast<IJPartBody*>(part_.Get());
    (*domain)->AddRef();
    return S_OK;
}

HRESULT HostPartObject::GetFeatureType(int* type) {
    if (!type) return E_POINTER;
    *type = 0;
    return S_OK;
}

HRESULT HostPartObject::GetNamingId(int* id) {
    if (!id) return E_POINTER;
    *id = 0;
    return S_OK;
}

HRESULT HostPartObject::GetMonikerTable(IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    return S_FALSE;
}

HRESULT HostPartObject::GetName(const char** name) {
    if (!name) return E_POINTER;
    *name = "Part";
    return S_OK;
}

HRESULT HostPartObject::GetBodies(int kind, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    // Only the target kind adds anything. Another kind, or a part without a body, is still S_OK
    // with the list unchanged, so callers must look at the list itself.
    if (kind == HostBodiesTarget && part_ && part_->Body()) bodies->Add(part_->Body());
    return S_OK;
}

HRESULT HostDocument::EnumParts(IEnumUnknown** parts) {
    if (!parts) return E_POINTER;
    *parts = nullptr;
    std::vector<IUnknown*> list;
    // Declared outside the if so that the raw pointer put in list stays valid while the enumerator
    // is built from it.
    ComPtr<HostPartObject> part;
    if (Part()) {
        part = ComMake<HostPartObject>(Part());
        if (!part) return E_OUTOFMEMORY;
        list.push_back(static_cast<IJFeature*>(part.Get()));
    }
    // A document without a part gives an empty enumerator, not a failure.
    ComPtr<HostEnum> e = ComMake<HostEnum>(list);
    if (!e) return E_OUTOFMEMORY;
    *parts = e.Detach();
    return S_OK;
}

}  // namespace tbhost
