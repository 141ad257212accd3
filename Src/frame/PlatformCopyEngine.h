// The facade's part for the copy engine: object copiers, copy runs, the
// engine mode, occurrence batches, deletion and the document test.
#pragma once

#include <com/com.h>
#include <tarnbrook/copy_engine.h>

#include <string>
#include <vector>

#include <relengine/relengine.h>

namespace pf {

// A new object copier (JCoCreateInstance of the copier class).
HRESULT CreateObjectCopier(ComPtr<IJObjectCopier>& copier);
// One copy run over the entries (ReAllocateEntries, SetEntry,
// ReApplyCollection); the batch handle is the caller's to end.
HRESULT ApplyCopyCollection(const std::vector<IUnknown*>& entries, IUnknown* copier, int* batch);
HRESULT ReadEngineMode(int* mode);  // ReSetEngineOption
HRESULT SetEngineMode(int mode);    // ReSetEngineMode
HRESULT EndOccurrenceBatch(int batch);
HRESULT DeleteObject(IUnknown* object);  // ReDeleteObject
HRESULT UpdatePending();                 // ReUpdatePending
// The documents owning two objects: S_OK when both have one and it is the
// same, S_FALSE when they differ, E_FAIL when either has none.
HRESULT SameOwningDocument(IUnknown* a, IUnknown* b, ComPtr<IUnknown>* document);
// Whether the object says it was deleted (IJDeletableObject::IsDeleted); an
// object that cannot say is taken as living.
bool IsDeletedObject(IUnknown* object);
// The name key a container files a member under by a text (ReNameKeyFromString).
HRESULT NameKeyFromString(const std::string& text, ReObjectKey* key);
bool ObjectKeyIsSet(const ReObjectKey& key);                          // ReObjectKeyIsSet
bool ObjectKeysEqual(const ReObjectKey& a, const ReObjectKey& b);     // ReObjectKeyEquals

}  // namespace pf
