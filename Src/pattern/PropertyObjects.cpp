/*
 * Collects, for each feature, the property stores related to the topology proxies it owns, and
 * hands them out as one block of lists. JMGetFeaturesPropertyObjects walks each feature's proxies
 * and lets GetPropertyObjects filter them by owner and gather their stores in a vector, from which
 * they are appended to the feature's list. Each pointer in a list holds its own reference. The
 * block keeps its count in a head before the first list, so it must go back through
 * JMReleaseAndDeleteOfGetFeaturesPropertyObjects, not through a plain free.
 */
#include "pattern/PropertyObjects.h"

#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdlib>

#include "frame/FrameReport.h"
#include "frame/PlatformCopyPattern.h"

namespace {

// The block of lists: its count ahead of the first list.
struct PropertyBlockHead {
    std::size_t count;
    std::size_t reserved;  // keeps the lists aligned
};

// Valid only for the pointer to the first list as handed out, because the head lies directly
// before it.
PropertyBlockHead* PropertyBlockOf(PropertyObjectList* first) {
    return reinterpret_cast<PropertyBlockHead*>(first) - 1;
}

// Capacity runs 4, 8, 16 and so on. When realloc fails, the old array stays valid and the list is
// unchanged; the reference is taken only once there is room.
HRESULT AppendPropertyObject(PropertyObjectList& list, IUnknown* object) {
    if (list.count == list.capacity) {
        const int capacity = list.capacity > 0 ? list.capacity * 2 : 4;
        auto* grown = static_cast<IUnknown**>(std::realloc(list.objects, sizeof(IUnknown*) * capacity));
        if (!grown) return E_OUTOFMEMORY;
        list.objects = grown;
        list.capacity = capacity;
    }
    object->AddRef();
    list.objects[list.count++] = object;
    return S_OK;
}

// Releases the objects from position `from` on.
void TruncatePropertyList(PropertyObjectList& list, int from) {
    for (int i = from; i < list.count; ++i) list.objects[i]->Release();
    if (from < list.count) list.count = from;
}

// Also works on a list that is still zeroed, since free accepts null.
void FreePropertyList(PropertyObjectList& list) {
    TruncatePropertyList(list, 0);
    std::free(list.objects);
    list = PropertyObjectList{0, 0, nullptr};
}

}  // namespace

HRESULT GetPropertyObjects(IUnknown* object, IUnknown* feature, std::vector<ComPtr<IUnknown>>& list) {
    ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(object);
    if (!proxy) {
        TB_REPORT(E_NOINTERFACE, "The property object is no topology proxy", "GetPropertyObjects");
        return E_NOINTERFACE;
    }
    IUnknown* owner = nullptr;
    HRESULT hr = proxy->GetOwningFeature(&owner);
    if (FAILED(hr)) {
        TB_REPORT(hr, "The proxy's owning feature cannot be read", "GetPropertyObjects");
        return hr;
    }
    ComPtr<IUnknown> heldOwner;
    heldOwner.Attach(owner);
    // Identities are compared because one COM object can be reached through different interface
    // pointers. A missing owner or feature counts as no match, not as an error.
    if (!owner || !feature || ComIdentity(owner) != ComIdentity(feature)) return S_OK;
    ComPtr<IJRelatedObjects> related = ComQuery<IJRelatedObjects>(object);
    if (!related) {
        TB_REPORT(E_NOINTERFACE, "The proxy keeps no related objects", "GetPropertyObjects");
        return E_NOINTERFACE;
    }
    IEnumUnknown* found = nullptr;
    hr = related->Enumerate(&found, 0);
    if (FAILED(hr) || !found) {
        TB_REPORT(FAILED(hr) ? hr : E_FAIL, "The proxy's related objects cannot be enumerated", "GetPropertyObjects");
        return FAILED(hr) ? hr : E_FAIL;
    }
    ComPtr<IEnumUnknown> objects;
    objects.Attach(found);
    objects->Reset();
    for (;;) {
        IUnknown* next = nullptr;
        ULONG fetched = 0;
        // A failing Next ends the walk like the normal end, so the stores found so far are kept
        // with S_OK.
        if (objects->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) break;
        ComPtr<IUnknown> held;
        held.Attach(next);
        if (ComQuery<IJPropertyStore>(next)) list.push_back(held);
    }
    return S_OK;
}

extern "C" HRESULT JMGetFeaturesPropertyObjects(unsigned n, IUnknown** features, PropertyObjectList** properties,
                                                PropertyObjectList* extra) {
    if (n == 0 || !features || !properties || *properties) return E_INVALIDARG;
    // Zeroed memory makes each list valid and empty at once, so the cleanup below can free all n
    // lists even if the walk stopped at the first feature.
    auto* head = static_cast<PropertyBlockHead*>(
        std::calloc(1, sizeof(PropertyBlockHead) + sizeof(PropertyObjectList) * n));
    if (!head) return E_OUTOFMEMORY;
    head->count = n;
    auto* lists = reinterpret_cast<PropertyObjectList*>(head + 1);
    const int extraBefore = extra ? extra->count : 0;
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < n && SUCCEEDED(hr); ++i) {
        ComPtr<IEnumUnknown> proxies;
        hr = pf::FeaturePropertyProxies(features[i], proxies);
        if (FAILED(hr)) break;
        proxies->Reset();
        for (;;) {
            IUnknown* next = nullptr;
            ULONG fetched = 0;
            if (proxies->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) break;
            ComPtr<IUnknown> proxy;
            proxy.Attach(next);
            std::vector<ComPtr<IUnknown>> stores;
            // A proxy that cannot be read is skipped and does not fail the call.
            if (FAILED(GetPropertyObjects(next, features[i], stores)) || stores.empty()) continue;
            if (extra) hr = AppendPropertyObject(*extra, next);
            for (std::size_t k = 0; k < stores.size() && SUCCEEDED(hr); ++k)
                hr = AppendPropertyObject(lists[i], stores[k].Get());
            if (FAILED(hr)) break;
        }
    }
    if (FAILED(hr)) {
        for (unsigned i = 0; i < n; ++i) FreePropertyList(lists[i]);
        // Only the entries added by this call are released; the array may keep its larger
        // capacity.
        if (extra) TruncatePropertyList(*extra, extraBefore);
        std::free(head);
        return hr;
    }
    *properties = lists;
    return S_OK;
}

extern "C" void JMReleaseAndDeleteOfGetFeaturesPropertyObjects(unsigned, PropertyObjectList** properties) {
    if (!properties || !*properties) return;
    PropertyBlockHead* head = PropertyBlockOf(*properties);
    for (std::size_t i = 0; i < head->count; ++i) FreePropertyList((*properties)[i]);
    std::free(head);
    *properties = nullptr;
}
