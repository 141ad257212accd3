// The names of a pattern's occurrences leave the part's moniker tables
// before the occurrences of an older pattern are rebuilt anew.
#pragma once

#include <com/com.h>
#include <relengine/relengine.h>

#include <vector>

// The keys that file the object under the target, outermost first: each
// container from the target down files the next object under its key. The
// object itself gives the empty path. E_INVALIDARG for a null argument;
// E_FAIL when an object on the way has no container or its container gives
// no key.
HRESULT BuildKeyPath(IUnknown* object, IUnknown* target, std::vector<ReObjectKey>* path);

// For each cell of the feature's occurrence table in row-major order: an
// occurrence that holds occurrences of its own (a group) is cleaned the same
// way; any other cell, present or not, has the names of what it files
// removed from the moniker tables under the target (by the feature's key
// path followed by the cell key). Returns 0 or the failing status.
HRESULT CleanupFeatureMonikerTables(IUnknown* feature, IUnknown* target);
