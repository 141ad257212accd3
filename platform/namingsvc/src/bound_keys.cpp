// The key bytes of an entity's bound names, as they were stored.
#include <namingsvc/namingsvc.h>

#include "names.h"
#include "store.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace nm;

// The index counts only the names bound by this function, not all names of the entity. S_FALSE
// means there is no such name, while S_OK with length 0 and null bytes means the name exists with
// an empty key. Returned bytes belong to the caller.
extern "C" HRESULT NmAskBoundNameKey(int entity, const char* bindFunction, int index, int* length,
                                     unsigned char** bytes) {
    if (!length || !bytes || !bindFunction) return E_POINTER;
    *length = 0;
    *bytes = nullptr;
    if (index < 0 || classOf(entity) == 0) return E_INVALIDARG;
    int seen = 0;
    for (const Name& n : namesOf(entity)) {
        if (n.kind != KindBound || n.bindFunction != bindFunction) continue;
        // The count moves on for each match: index 1 passes the first and takes the second.
        if (seen++ != index) continue;
        if (n.keyBytes.empty()) return S_OK;
        unsigned char* out = new (std::nothrow) unsigned char[n.keyBytes.size()];
        if (!out) return E_OUTOFMEMORY;
        std::memcpy(out, n.keyBytes.data(), n.keyBytes.size());
        *length = static_cast<int>(n.keyBytes.size());
        *bytes = out;
        return S_OK;
    }
    return S_FALSE;
}

// The bytes come from new[], so they must be released here; null is accepted.
extern "C" void NmFreeBoundNameKey(unsigned char* bytes) { delete[] bytes; }
