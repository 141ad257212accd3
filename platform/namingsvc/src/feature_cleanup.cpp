// Names of features that are gone: the moniker-table entries of a part that
// name a feature's entities are removed.
#include <namingsvc/namingsvc.h>

#include "names.h"

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/moniker_table.h>
#include <tarnbrook/moniker_table_cleanup.h>

#include <set>
#include <vector>

using namespace nm;

namespace {

// The object filed under the key path, climbing down from the target
// through each container's context (null when a key files nothing).
HRESULT ObjectAtKeyPath(IUnknown* target, int count, const ReObjectKey* const* path, ComPtr<IUnknown>& object) {
    ComPtr<IUnknown> current(target);
    for (int i = 0; i < count; ++i) {
        if (!path[i]) return E_POINTER;
        ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(current.Get());
        if (!context) return E_FAIL;
        IUnknown* next = nullptr;
        const HRESULT hr = context->ResolveKey(path[i], IID_IUnknown, reinterpret_cast<void**>(&next));
        if (FAILED(hr)) return hr;
        if (!next) {
            object.Reset();
            return S_FALSE;
        }
        current.Attach(next);
    }
    object = current;
    return S_OK;
}

// Every object the target holds, its members' members included, each once.
void CollectHeld(IUnknown* holder, std::vector<ComPtr<IUnknown>>& held, std::set<IUnknown*>& seen) {
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(holder);
    IEnumUnknown* members = nullptr;
    if (!context || FAILED(context->Enumerate(&members)) || !members) return;
    ComPtr<IEnumUnknown> walk;
    walk.Attach(members);
    IUnknown* member = nullptr;
    ULONG fetched = 0;
    while (walk->Next(1, &member, &fetched) == S_OK && fetched == 1) {
        ComPtr<IUnknown> m;
        m.Attach(member);
        if (!seen.insert(ComIdentity(m.Get())).second) continue;
        held.push_back(m);
        CollectHeld(m.Get(), held, seen);
    }
}

}  // namespace

extern "C" {

HRESULT NmPathNamesFeature(const NmPath* path, int featureId) {
    if (!path) return E_POINTER;
    for (const Term& t : path->terms)
        for (const auto& g : t.groups)
            for (const Name& n : g)
                if (n.featureId == featureId) return S_OK;
    return S_FALSE;
}

HRESULT NmCleanupFeatureNames(IUnknown* target, int count, const ReObjectKey* const* path, int* removed) {
    if (removed) *removed = 0;
    if (!target || !path) return E_POINTER;
    if (count < 1) return E_INVALIDARG;
    ComPtr<IUnknown> object;
    HRESULT hr = ObjectAtKeyPath(target, count, path, object);
    if (hr != S_OK) return hr;
    int featureId = 0;
    // an object without a naming id owns no names
    if (FAILED(NmGetFeatureId(object.Get(), &featureId)) || featureId <= 0) return S_FALSE;

    std::vector<ComPtr<IUnknown>> held;
    std::set<IUnknown*> seen{ComIdentity(target)};
    held.emplace_back(target);
    CollectHeld(target, held, seen);
    int total = 0;
    for (const auto& h : held) {
        ComPtr<IJFeature> feature = ComQuery<IJFeature>(h.Get());
        IUnknown* table = nullptr;
        if (!feature || feature->GetMonikerTable(&table) != S_OK || !table) continue;
        ComPtr<IUnknown> heldTable;
        heldTable.Attach(table);
        ComPtr<IJMonikerTableCleanup> cleanup = ComQuery<IJMonikerTableCleanup>(table);
        if (!cleanup) continue;
        int gone = 0;
        hr = cleanup->RemoveEntriesOfFeature(featureId, &gone);
        if (FAILED(hr)) return hr;
        total += gone;
    }
    if (removed) *removed = total;
    return total > 0 ? S_OK : S_FALSE;
}

}  // extern "C"
