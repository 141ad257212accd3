/*
 * Extends the custom and style properties of a feature to the copies of its entities. For each
 * chosen property item it resolves the references to entities in the feature's copy bodies, looks
 * those up in an old-to-new map and appends proxies of the copies to the item's references. Both
 * public entry points share one template, and the map type selects the CreateNewEntityProxy
 * overload: one copy per entity, or several joined into a compound path. Changed items can be
 * handed back in a record.
 */
#include "frame/PropertyCopy.h"

#include "frame/FrameReport.h"
#include "frame/PlatformKernel.h"

#include <com/variant.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <vector>

namespace {

constexpr const char* kWorker = "QXCopyCustomAndStylePropertiesTemplate";
constexpr int kUnknownElements = VT_UNKNOWN;

using pf::IsEntity;

// The references of a property item, as owned interface pointers.
HRESULT ReadReferences(IJPropertyReferences* refs, std::vector<ComPtr<IUnknown>>* out) {
    // The list is emptied first, so a count of zero or a variant without an array gives success
    // with an empty list.
    out->clear();
    int count = 0;
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = refs->GetReferences(&count, &v);
    if (FAILED(hr)) return hr;
    if (count > 0 && (v.vt & VT_ARRAY) && v.parray) {
        int n = 0;
        void* elements = nullptr;
        hr = FsSafeArrayToArray(v.parray, kUnknownElements, &n, &elements);
        if (SUCCEEDED(hr)) {
            auto* items = static_cast<IUnknown**>(elements);
            for (int i = 0; i < n; ++i) out->push_back(ComPtr<IUnknown>(items[i]));
            FsFreeTypedArray(elements, n, kUnknownElements);
        }
    }
    // Reached also when the conversion failed, so the variant's array is released on both paths.
    VariantClear(&v);
    return hr;
}

// The entities of every reference within the bodies, each once.
void GatherEntities(const std::vector<ComPtr<IUnknown>>& refs, TAG_LIST* bodies, TAG_LIST* entities) {
    // A reference that is no topology proxy, or whose entities cannot be resolved, is skipped and
    // not treated as an error.
    for (const auto& r : refs) {
        ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(r);
        if (!proxy) continue;
        TAG_LIST found;
        if (FAILED(proxy->GetEntities(&found, bodies, 0))) continue;
        for (int i = 0; i < found.Count(); ++i)
            if (found[i]) entities->Add(found[i]);
    }
}

// A null store or a failed read gives 0, so an item without the attribute counts as not having it
// set.
int Attribute(IJPropertyStore* store, int which) {
    int v = 0;
    if (!store || FAILED(store->GetAttribute(which, &v))) return 0;
    return v;
}

// Mode is a set of bits: 1 takes custom items, 2 takes style items, 4 admits items whose attribute
// 2 is set. Mode 3 thus handles both sorts but passes over items with attribute 2, while mode 7
// takes them too.
template <class Map>
HRESULT CopyPropertiesTemplate(int mode, IUnknown* feature, const Map* oldToNew, IUnknown** out) {
    if (out) *out = nullptr;
    if (!feature || !oldToNew) return E_INVALIDARG;
    ComPtr<IJFeatureContext> container;
    HRESULT hr = FsGetObjectContainer(feature, IJFeatureContext::iid, container.AsOut());
    if (FAILED(hr)) return TB_REPORT(hr, "feature container", kWorker);
    if (!container) return TB_REPORT(E_POINTER, "feature container", kWorker);
    ComPtr<IEnumUnknown> items;
    hr = container->EnumProperties(items.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return TB_REPORT(hr, "property items", kWorker);
    if (!items) return TB_REPORT(E_POINTER, "property items", kWorker);

    ComPtr<IJPropertyCopyRecord> record;
    if (out) {
        hr = ReCreateObjectOfKind(ReKindPropertyCopyRecord, nullptr, 0, IJPropertyCopyRecord::iid, record.AsOut());
        if (FAILED(hr) || !record) return TB_REPORT(FAILED(hr) ? hr : E_POINTER, "property-copy record", kWorker);
    }

    // The bodies of the feature's copies, and the mark their partition is at.
    TAG_LIST bodies;
    // If the feature owns no bodies or the query fails, the list stays empty, the mark stays 0 and
    // no return to a mark takes place below.
    if (ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(feature)) owner->GetBodies(HostBodiesCopy, &bodies);
    int mark = 0;
    if (bodies.ValidCount() > 0) {
        GM_tag_t partition = 0;
        GM_logical_t atMark = 0;
        if (GM_ENTITY_ask_partition(bodies[0], &partition) == GM_ERR_OK)
            GM_PARTITION_ask_pmark(partition, &mark, &atMark);
    }
    ComPtr<IJProxyFactory> factory = ComQuery<IJProxyFactory>(feature);

    // Attach takes over the reference that Next handed out, so none is added. Anything but exactly
    // one fetched item ends the loop.
    auto next = [&](ComPtr<IUnknown>& item) {
        ULONG fetched = 0;
        IUnknown* raw = nullptr;
        if (items->Next(1, &raw, &fetched) != S_OK || fetched != 1 || !raw) return false;
        item.Attach(raw);
        return true;
    };

    // Entities already carrying a style: a copy referenced by one style item
    // gets no second style.
    TAG_LIST styleEntities;
    // This pass must finish before any references are changed, so that the list holds the entities
    // styled at the start. Items that cannot be read are skipped here, whereas the main pass
    // returns the error.
    if (mode & 2) {
        items->Reset();
        ComPtr<IUnknown> item;
        while (next(item)) {
            if (!Attribute(ComQuery<IJPropertyStore>(item), 1)) continue;
            ComPtr<IJPropertyReferences> refs = ComQuery<IJPropertyReferences>(item);
            std::vector<ComPtr<IUnknown>> list;
            if (refs && SUCCEEDED(ReadReferences(refs, &list))) GatherEntities(list, &bodies, &styleEntities);
        }
    }

    items->Reset();
    ComPtr<IUnknown> item;
    while (next(item)) {
        ComPtr<IJPropertyStore> store = ComQuery<IJPropertyStore>(item);
        const bool style = Attribute(store, 1) != 0;
        if (Attribute(store, 2) != 0 && !(mode & 4)) continue;
        if (!((style && (mode & 2)) || (!style && (mode & 1)))) continue;
        ComPtr<IJPropertyReferences> refs = ComQuery<IJPropertyReferences>(item);
        if (!refs) continue;
        std::vector<ComPtr<IUnknown>> list;
        hr = ReadReferences(refs, &list);
        if (FAILED(hr)) return TB_REPORT(hr, "references of a property item", kWorker);
        if (list.empty()) continue;
        // Back to the mark noted above; with no mark noted there is nothing
        // to go back to.
        if (mark) FuGotoPmark(mark, 1);
        TAG_LIST own;
        GatherEntities(list, &bodies, &own);
        // The original length shows later whether any proxy was added; an unchanged item is
        // neither rewritten nor recorded.
        const std::size_t before = list.size();
        for (int i = 0; i < own.Count(); ++i) {
            if (!own[i] || !factory) continue;
            ComPtr<IUnknown> proxy;
            // A style item leaves out copies that any style item already referenced, a custom item
            // only those it references itself. If a custom item references 10 and 11 and the map
            // holds only 10 to 11, then 11 is excluded, no proxy is made and the item stays as it
            // was.
            hr = CreateNewEntityProxy(factory, *oldToNew, own[i], style ? &styleEntities : &own,
                                      proxy.ReleaseAndGetAddressOf());
            if (FAILED(hr)) return TB_REPORT(hr, "proxy of a copy", kWorker);
            if (proxy) list.push_back(proxy);
        }
        if (list.size() == before) continue;
        std::vector<IUnknown*> raw;
        // These are borrowed pointers; list keeps the objects alive until the references are set.
        for (const auto& p : list) raw.push_back(p.Get());
        SAFEARRAY* sa = nullptr;
        hr = FsArrayToSafeArray(static_cast<int>(raw.size()), raw.data(), kUnknownElements, &sa);
        if (FAILED(hr)) return TB_REPORT(hr, "reference array", kWorker);
        VARIANT v;
        VariantInit(&v);
        // The variant only lends the array to the call. The array is destroyed once, just below
        // and before the result is tested, so the variant must not be cleared as well.
        v.vt = VT_ARRAY | VT_UNKNOWN;
        v.parray = sa;
        hr = refs->SetReferences(static_cast<int>(raw.size()), &v);
        FsDestroySafeArray(sa);
        if (FAILED(hr)) return TB_REPORT(hr, "setting references", kWorker);
        if (record) record->AddItem(item);
    }

    if (out && record) {
        int any = 0;
        record->HasItems(&any);
        // The temporary pointer gives the caller a reference of its own, since record releases its
        // own on return. With no changed item the output stays null and the result is still S_OK.
        if (any) *out = ComPtr<IUnknown>(record.Get()).Detach();
    }
    return S_OK;
}

}  // namespace

// Success with a null proxy means there was nothing to add: no copy in the map, a copy that is no
// longer an entity, or an excluded one. Callers therefore test the pointer as well as the result.
// The factory is checked only after these cases.
HRESULT CreateNewEntityProxy(IJProxyFactory* factory, const EntityCopyMap& map, int oldEntity, TAG_LIST* exclude,
                             IUnknown** proxy) {
    *proxy = nullptr;
    auto it = map.find(oldEntity);
    if (it == map.end() || !IsEntity(it->second) || (exclude && exclude->Find(it->second) >= 0)) return S_OK;
    if (!factory) return E_INVALIDARG;
    TAG_LIST one;
    one.Add(it->second);
    HRESULT hr = factory->CreateProxy(&one, NmGetOwningBody(it->second), proxy, 0, 0, 0);
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, "CreateNewEntityProxy");
    return hr;
}

HRESULT CreateNewEntityProxy(IJProxyFactory* factory, const EntityCopyMultiMap& map, int oldEntity,
                             TAG_LIST* exclude, IUnknown** proxy) {
    *proxy = nullptr;
    if (!factory) return E_INVALIDARG;
    NmPath* compound = nullptr;
    HRESULT hr = S_OK;
    // Every copy of the old entity is visited. With 10 mapped to 21 and 22 and 21 excluded, the
    // compound path holds 22 alone; if both are excluded it is never created and the proxy stays
    // null with S_OK.
    auto range = map.equal_range(oldEntity);
    for (auto it = range.first; it != range.second && SUCCEEDED(hr); ++it) {
        const int copy = it->second;
        if (!IsEntity(copy) || (exclude && exclude->Find(copy) >= 0)) continue;
        NmPath* path = nullptr;
        hr = NmCreateEntityPath(copy, NmGetOwningBody(copy), nullptr, &path, nullptr, 1);
        if (FAILED(hr)) break;
        // Created only for the first usable copy, so a null compound later means that no copy
        // qualified.
        if (!compound) hr = NmCreateCompoundPath(&compound);
        if (SUCCEEDED(hr)) hr = NmAddToCompoundPath(compound, path);
        // The single path is freed whether or not it could be added.
        NmFreePath(path);
    }
    if (SUCCEEDED(hr) && compound) {
        int length = 0;
        unsigned char* bytes = nullptr;
        hr = NmGetPathBytes(compound, &length, &bytes);
        if (SUCCEEDED(hr)) hr = factory->CreateProxyFromPath(length, bytes, proxy);
        // The bytes are still needed by the proxy call above, so they are freed only after it, on
        // failure as well.
        if (bytes) NmFreePathBytes(bytes);
    }
    // Breaking out of the loop also leads here, so a partly built compound path is released before
    // the error is returned.
    if (compound) NmFreePath(compound);
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, "CreateNewEntityProxy");
    return hr;
}

// A failure is reported again under this name, so the report shows which entry point was used as
// well as the failing step.
HRESULT QXCopyCustomAndStyleProperties(int mode, IUnknown* feature, const EntityCopyMap* oldToNew, IUnknown** out) {
    HRESULT hr = CopyPropertiesTemplate(mode, feature, oldToNew, out);
    if (FAILED(hr)) TB_REPORT(hr, nullptr, "QXCopyCustomAndStyleProperties");
    return hr;
}

HRESULT QXCopyCustomAndStylePropertiesMultiMap(int mode, IUnknown* feature, const EntityCopyMultiMap* oldToNew,
                                               IUnknown** out) {
    HRESULT hr = CopyPropertiesTemplate(mode, feature, oldToNew, out);
    if (FAILED(hr)) TB_REPORT(hr, nullptr, "QXCopyCustomAndStylePropertiesMultiMap");
    return hr;
}
