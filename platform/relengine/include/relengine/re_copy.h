// The copy engine: entry collections, copy runs through an object copier,
// the engine mode, occurrence batches, pending updates and the deletion of
// objects. The counters are the engine's and tests check them balanced.
#pragma once

#include <com/com.h>
#include <tarnbrook/copy_engine.h>

// A collection of entries a copy run copies (with what they refer to).
struct ReEntries;

extern "C" {

// A collection of n empty entries (E_INVALIDARG for n < 1).
HRESULT ReAllocateEntries(int n, int flags, ReEntries** entries);
// Sets entry i (a reference held); E_INVALIDARG out of range.
HRESULT ReSetEntry(ReEntries* entries, int index, IUnknown* object);
void ReFreeEntries(ReEntries* entries);
// One copy run: each entry (and what it refers to) through the copier
// (IJObjectCopier). Opens an occurrence batch whose handle the caller ends
// with ReEndOccurrenceBatch, also after a failure. E_FAIL when an entry is
// unset or cannot be copied.
HRESULT ReApplyCollection(ReEntries* entries, IUnknown* copier, int* batch, int reserved1, int reserved2);
HRESULT ReEndOccurrenceBatch(int batch);
// Occurrence batches opened and not ended.
int ReOpenOccurrenceBatches();
// Reads the engine mode into *mode (the engine starts in mode 1).
HRESULT ReSetEngineOption(int* mode);
HRESULT ReSetEngineMode(int mode);
// Flushes pending updates (counted for tests).
HRESULT ReUpdatePending();
int RePendingUpdateFlushes();
// Deletes an object (IJDeletableObject); S_FALSE for an object that cannot
// be deleted, E_POINTER for null.
HRESULT ReDeleteObject(IUnknown* object);
// A new object copier (the class CLSID_ObjectCopier, also registered with
// the class registry by this call).
HRESULT ReCreateObjectCopier(IJObjectCopier** copier);
// Registers the object copier's class with the class registry (once).
void ReRegisterCopyClasses();

}  // extern "C"
