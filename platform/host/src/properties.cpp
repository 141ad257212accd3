// Property items, enumerators and property-copy records.
#include <host/host.h>
#include <relengine/re_notify.h>

namespace tbhost {

// The item holds one COM reference for each entry of refs_, taken in AddReference or
// SetReferences, and gives them back here.
HostPropertyItem::~HostPropertyItem() {
    for (IUnknown* p : refs_) p->Release();
}

HRESULT HostPropertyItem::GetAttribute(int which, int* value) {
    if (!value) return E_POINTER;
    switch (which) {
        case 1: *value = style_ ? 1 : 0; return S_OK;
        // An unknown selector also writes 0 to the value before E_INVALIDARG, so the caller never
        // reads an unset result.
        case 2: *value = attribute2_; return S_OK;
    }
    *value = 0;
    return E_INVALIDARG;
}

HRESULT HostPropertyItem::GetReferences(int* count, VARIANT* references) {
    if (!count || !references) return E_POINTER;
    // VariantInit does not free earlier contents, so the caller must pass a variant that owns
    // nothing.
    VariantInit(references);
    *count = static_cast<int>(refs_.size());
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(refs_.size()));
    if (!sa) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(refs_.size()); ++i) {
        HRESULT hr = SafeArrayPutElement(sa, &i, refs_[static_cast<std::size_t>(i)]);
        if (FAILED(hr)) {
            // Destroying the array also releases the elements already put in it, because
            // SafeArrayPutElement adds a reference for each interface.
            SafeArrayDestroy(sa);
            return hr;
        }
    }
    // The variant gets its type once the array is full, so a failed call leaves it VT_EMPTY.
    references->vt = VT_ARRAY | VT_UNKNOWN;
    references->parray = sa;
    return S_OK;
}

HRESULT HostPropertyItem::SetReferences(int count, const VARIANT* references) {
    // Recorded before the argument checks, so a rejected call updates it too. It is true when both
    // suspension counts are above zero.
    lastSetHeldBack_ = ReAskPropertyNotifySuspensions() > 0 && ReAskUndoSuspensions() > 0;
    if (!references) return E_POINTER;
    if (references->vt != (VT_ARRAY | VT_UNKNOWN) || !references->parray) return E_INVALIDARG;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(references->parray, 1, &lo);
    SafeArrayGetUBound(references->parray, 1, &hi);
    // Both bounds are inclusive: 0 to 2 means 3 elements, and the initial 0 and -1 mean none.
    if (count != hi - lo + 1) return E_INVALIDARG;
    std::vector<IUnknown*> next;
    for (LONG i = lo; i <= hi; ++i) {
        IUnknown* p = nullptr;
        HRESULT hr = SafeArrayGetElement(references->parray, &i, &p);  // a reference is added
        if (FAILED(hr)) {
            for (IUnknown* q : next) q->Release();
            return hr;
        }
        // Null elements count towards the size check but are not stored, so refs_ can end up
        // shorter than count.
        if (p) next.push_back(p);
    }
    // The old references go after the whole array has been read, so a failure above leaves the
    // item unchanged. After the swap, next holds released pointers and must not be used.
    for (IUnknown* p : refs_) p->Release();
    refs_.swap(next);
    return S_OK;
}

void HostPropertyItem::AddReference(IUnknown* proxy) {
    if (!proxy) return;
    proxy->AddRef();
    refs_.push_back(proxy);
}

HostEnum::HostEnum(const std::vector<IUnknown*>& objects) : objects_(objects) {
    // The enumerator works on its own copy of the list, so it needs its own reference on each
    // object.
    for (IUnknown* p : objects_) p->AddRef();
}

HostEnum::~HostEnum() {
    for (IUnknown* p : objects_) p->Release();
}

HRESULT HostEnum::Next(ULONG count, IUnknown** objects, ULONG* fetched) {
    if (!objects && count > 0) return E_POINTER;
    ULONG n = 0;
    while (n < count && at_ < objects_.size()) {
        objects[n] = objects_[at_++];
        objects[n]->AddRef();
        ++n;
    }
    if (fetched) *fetched = n;
    // With 3 objects left, asking for 5 gives 3 and S_FALSE; asking for 3 gives S_OK.
    return n == count ? S_OK : S_FALSE;
}

HRESULT HostEnum::Skip(ULONG count) {
    at_ = std::min(objects_.size(), at_ + count);
    return at_ < objects_.size() ? S_OK : S_FALSE;
}

HRESULT HostEnum::Clone(IEnumUnknown** copy) {
    if (!copy) return E_POINTER;
    ComPtr<HostEnum> e = ComMake<HostEnum>(objects_);
    if (!e) return E_OUTOFMEMORY;
    // The constructor starts a fresh enumeration, so the position is copied to let the clone go on
    // from the same object.
    e->at_ = at_;
    *copy = e.Detach();
    return S_OK;
}

HostPropertyCopyRecord::~HostPropertyCopyRecord() {
    for (IUnknown* p : items_) p->Release();
}

HRESULT HostPropertyCopyRecord::AddItem(IUnknown* item) {
    if (!item) return E_POINTER;
    item->AddRef();
    items_.push_back(item);
    return S_OK;
}

HRESULT HostPropertyCopyRecord::HasItems(int* any) {
    if (!any) return E_POINTER;
    *any = items_.empty() ? 0 : 1;
    return S_OK;
}

HRESULT HostPropertyCopyRecord::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(items_.size());
    return S_OK;
}

}  // namespace tbhost
