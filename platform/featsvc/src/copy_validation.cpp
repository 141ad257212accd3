// Part services of the copy clean-up.
#include <featsvc/fs_copy_validation.h>

#include <coreutil/errors.h>
#include <relengine/relengine.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/occurrence_placement_interfaces.h>

namespace {

// Shared by the four collection getters. S_FALSE with a null collection means the document offers
// no collections or has none at this index; any failure to find the owning document is flattened
// to E_FAIL.
HRESULT documentCollection(int which, IUnknown* object, REFIID iid, void** collection) {
    if (!collection) return E_POINTER;
    *collection = nullptr;
    if (!object) return E_POINTER;
    IJDocumentManager* document = nullptr;
    if (FAILED(ReGetOwningDocument(object, &document)) || !document) return E_FAIL;
    ComPtr<IJDocumentManager> heldDocument;
    // Attach takes over the reference already received without adding one, so each return below
    // releases the document.
    heldDocument.Attach(document);
    ComPtr<IJDocumentCollections> collections = ComQuery<IJDocumentCollections>(document);
    if (!collections) return S_FALSE;
    IUnknown* found = nullptr;
    const HRESULT hr = collections->GetCollection(which, &found);
    if (FAILED(hr)) return hr;
    if (!found) return S_FALSE;
    ComPtr<IUnknown> held;
    // This reference is dropped on return; the one the caller must release comes from the query on
    // the next line.
    held.Attach(found);
    return found->QueryInterface(iid, collection);
}

// Kind 1 is the first collection of a set, kind 0 the second.
int csysCollectionIndex(int set, int kind) {
    // Each set takes two consecutive host indices, so set 1 with kind 0 gives
    // HostCsysCollectionThird + 1. The host constants must keep that spacing. Any kind other than
    // 1 selects the second collection.
    const int first = set == 0 ? HostCsysCollectionFirst : HostCsysCollectionThird;
    return kind == 1 ? first : first + 1;
}

}  // namespace

// The message goes only to the log, as a debug entry; the last parameter is neither read nor
// written.
extern "C" HRESULT FsReportFeatureMessage(const char* message, const char* title, int code, int*) {
    if (!message || !title) return E_INVALIDARG;
    JLogPublish(JLogEntry{JLogKind::Debug, code, message, "", 0, title});
    return S_OK;
}

extern "C" HRESULT HIsStyleBeingUsed(IUnknown* style, int* used) {
    if (!style || !used) return E_POINTER;
    *used = 0;
    ComPtr<IJStyleUsage> usage = ComQuery<IJStyleUsage>(style);
    if (!usage) return E_NOINTERFACE;
    return usage->IsUsed(used);
}

extern "C" HRESULT FsGetCsysCollection(int kind, IUnknown* object, REFIID iid, void** collection) {
    return documentCollection(csysCollectionIndex(0, kind), object, iid, collection);
}

extern "C" HRESULT FsGetCsysCollection2(int kind, IUnknown* object, REFIID iid, void** collection) {
    return documentCollection(csysCollectionIndex(1, kind), object, iid, collection);
}

extern "C" HRESULT FsGetDocumentCollection(IUnknown* object, REFIID iid, void** collection) {
    return documentCollection(HostDocumentCollection, object, iid, collection);
}

extern "C" HRESULT FsGetDocumentCollection2(IUnknown* object, REFIID iid, void** collection) {
    return documentCollection(HostDocumentCollection2, object, iid, collection);
}

// Only an object that itself reports being deleted is refused. One without IJDeletableObject, or
// whose IsDeleted call fails, passes as valid.
extern "C" HRESULT FsValidateObject(IUnknown* object) {
    if (!object) return E_POINTER;
    ComPtr<IJDeletableObject> deletable = ComQuery<IJDeletableObject>(object);
    int deleted = 0;
    if (deletable && SUCCEEDED(deletable->IsDeleted(&deleted)) && deleted) return E_FAIL;
    return S_OK;
}

// Creates nothing: it sets related to 1 when the class of the plane's container is among the n
// given classes, otherwise 0. An empty list may come with a null classes pointer and gives 0.
extern "C" HRESULT FsCreateRelatedObject(IUnknown* plane, int, int* related, const CLSID* classes, int n, int, int,
                                         int) {
    if (!plane || !related) return E_POINTER;
    *related = 0;
    if (n < 0 || (n > 0 && !classes)) return E_INVALIDARG;
    IUnknown* container = nullptr;
    const HRESULT hr = ReGetContainerObject(plane, 0, IID_IUnknown, reinterpret_cast<void**>(&container));
    if (FAILED(hr)) return hr;
    // No container, or one whose class id cannot be read, is a plain "not related": S_OK with 0.
    // Only a failed container lookup is returned as an error.
    if (!container) return S_OK;
    ComPtr<IUnknown> held;
    held.Attach(container);
    CLSID classId{};
    if (FAILED(ReGetObjectClassId(container, &classId))) return S_OK;
    for (int i = 0; i < n; ++i)
        if (classes[i] == classId) *related = 1;
    return S_OK;
}

extern "C" HRESULT FsGetFeatureParameter(IUnknown* feature, int id, IUnknown** valueObject, double* value) {
    if (!feature || !valueObject || !value) return E_POINTER;
    *valueObject = nullptr;
    *value = 0.0;
    ComPtr<IJFeatureParameters> parameters = ComQuery<IJFeatureParameters>(feature);
    if (!parameters) return E_NOINTERFACE;
    // Both outputs were cleared above, so a caller sees null and 0.0 when the feature has no
    // parameter interface.
    return parameters->GetParameter(id, valueObject, value);
}
