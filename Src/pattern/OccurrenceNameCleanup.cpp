/*
 * Removes the names of a pattern's occurrences from the moniker tables under a target.
 * BuildKeyPath climbs from the feature to the target and collects the keys on the way.
 * CleanupFeatureMonikerTables appends a cell's key to that path and hands it to the platform's
 * cleanup, or calls itself for an occurrence that holds occurrences. Once fetched, the occurrence
 * table is handed back to the feature on success and failure alike.
 */
#include "pattern/OccurrenceNameCleanup.h"

#include <tarnbrook/host_interfaces.h>

#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformNaming.h"
#include "pattern/OccurrenceCreation.h"

HRESULT BuildKeyPath(IUnknown* object, IUnknown* target, std::vector<ReObjectKey>* path) {
    if (!object || !target || !path) return E_INVALIDARG;
    path->clear();
    ComPtr<IUnknown> current(object);
    while (ComIdentity(current.Get()) != ComIdentity(target)) {
        IUnknown* found = nullptr;
        const HRESULT hr = pf::ImmediateContainer(current.Get(), IID_IUnknown, reinterpret_cast<void**>(&found));
        ComPtr<IUnknown> container;
        container.Attach(found);
        if (FAILED(hr)) return hr;
        if (hr != S_OK || !container) return E_FAIL;
        ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(container.Get());
        ReObjectKey key{};
        if (!context || FAILED(context->GetKey(current.Get(), &key))) return E_FAIL;
        // The climb meets the innermost key first, so each key goes in at the front: an object
        // filed under B in a container that the target files under A yields A, B.
        path->insert(path->begin(), key);
        current = container;
    }
    return S_OK;
}

HRESULT CleanupFeatureMonikerTables(IUnknown* feature, IUnknown* target) {
    if (!feature || !target) return E_INVALIDARG;
    ComPtr<IJFeature> pattern = ComQuery<IJFeature>(feature);
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(feature);
    if (!pattern || !context) return E_FAIL;
    OccurrenceCellTable table{0, 0, nullptr, 0};
    if (FAILED(pattern->GetOccurrenceTable(&table))) return E_FAIL;
    std::vector<ReObjectKey> path;
    HRESULT hr = BuildKeyPath(feature, target, &path);
    if (SUCCEEDED(hr) && table.cells)
        for (int c = 0; c < table.rows * table.columns && SUCCEEDED(hr); ++c) {
            const ReObjectKey& cell = table.cells[c];
            // An unset key skips the lookup and goes straight to the removal below, while a set
            // key that cannot be resolved stops the cleanup.
            if (pf::ObjectKeyIsSet(cell)) {
                IUnknown* found = nullptr;
                if (FAILED(context->ResolveKey(&cell, IID_IUnknown, reinterpret_cast<void**>(&found)))) {
                    if (found) found->Release();
                    hr = E_FAIL;
                    break;
                }
                ComPtr<IUnknown> occurrence;
                occurrence.Attach(found);
                // every copy is a feature here: only an occurrence holding
                // occurrences of its own is walked into
                if (occurrence && IsOccurrenceHolder(occurrence.Get())) {
                    // The nested call builds its own path up to the same target, so no prefix is
                    // passed down.
                    hr = CleanupFeatureMonikerTables(occurrence.Get(), target);
                    continue;
                }
            }
            std::vector<ReObjectKey> cellPath = path;
            cellPath.push_back(cell);
            const HRESULT cleaned = pf::CleanupFeatureNames(target, cellPath);
            if (FAILED(cleaned)) hr = cleaned;
        }
    pattern->FreeOccurrenceTable(&table);
    return FAILED(hr) ? hr : S_OK;
}
