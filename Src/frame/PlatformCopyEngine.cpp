/*
 * Wraps the relationship engine's copy runs, modes, deletion and document lookup. Most calls
 * forward directly; the longer ones take over raw references and free the engine's temporary
 * collection, so early failures leak neither. A copy run hands its batch handle to the caller, who
 * closes it with EndOccurrenceBatch.
 */
#include "frame/PlatformCopyEngine.h"

#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

namespace pf {

HRESULT CreateObjectCopier(ComPtr<IJObjectCopier>& copier) {
    copier.Reset();
    IJObjectCopier* made = nullptr;
    const HRESULT hr = ReCreateObjectCopier(&made);
    // Success without an object counts as E_FAIL, so S_OK guarantees a non-null copier.
    if (FAILED(hr) || !made) return FAILED(hr) ? hr : E_FAIL;
    copier.Attach(made);
    return S_OK;
}

HRESULT ApplyCopyCollection(const std::vector<IUnknown*>& entries, IUnknown* copier, int* batch) {
    ReEntries* collection = nullptr;
    HRESULT hr = ReAllocateEntries(static_cast<int>(entries.size()), 0, &collection);
    if (FAILED(hr)) return hr;
    // The first entry that fails ends the loop and its code skips the run below; the collection is
    // freed either way.
    for (std::size_t i = 0; i < entries.size() && SUCCEEDED(hr); ++i)
        hr = ReSetEntry(collection, static_cast<int>(i), entries[i]);
    if (SUCCEEDED(hr)) hr = ReApplyCollection(collection, copier, batch, 0, 0);
    ReFreeEntries(collection);
    return hr;
}

HRESULT ReadEngineMode(int* mode) { return ReSetEngineOption(mode); }
HRESULT SetEngineMode(int mode) { return ReSetEngineMode(mode); }
HRESULT EndOccurrenceBatch(int batch) { return ReEndOccurrenceBatch(batch); }
HRESULT DeleteObject(IUnknown* object) { return ReDeleteObject(object); }
HRESULT UpdatePending() { return ReUpdatePending(); }
bool IsDeletedObject(IUnknown* object) {
    ComPtr<IJDeletableObject> deletable = ComQuery<IJDeletableObject>(object);
    int deleted = 0;
    return deletable && SUCCEEDED(deletable->IsDeleted(&deleted)) && deleted != 0;
}
HRESULT NameKeyFromString(const std::string& text, ReObjectKey* key) { return ReNameKeyFromString(text.c_str(), key); }
bool ObjectKeyIsSet(const ReObjectKey& key) { return ReObjectKeyIsSet(&key) != 0; }
bool ObjectKeysEqual(const ReObjectKey& a, const ReObjectKey& b) { return ReObjectKeyEquals(&a, &b) != 0; }

HRESULT SameOwningDocument(IUnknown* a, IUnknown* b, ComPtr<IUnknown>* document) {
    IJDocumentManager* da = nullptr;
    IJDocumentManager* db = nullptr;
    const HRESULT ha = ReGetOwningDocument(a, &da);
    const HRESULT hb = ReGetOwningDocument(b, &db);
    // Both references are taken over before any check, so if only one lookup succeeds its document
    // is still released on return.
    ComPtr<IJDocumentManager> heldA, heldB;
    heldA.Attach(da);
    heldB.Attach(db);
    if (FAILED(ha) || FAILED(hb) || !da || !db) return E_FAIL;
    // One object can show different pointers for different interfaces, so COM identities are
    // compared. S_FALSE passes SUCCEEDED; callers must test for S_OK. *document is written only on
    // a match.
    if (ComIdentity(da) != ComIdentity(db)) return S_FALSE;
    if (document) *document = ComPtr<IUnknown>(ComIdentity(da));
    return S_OK;
}

}  // namespace pf
