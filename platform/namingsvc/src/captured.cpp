// Identities captured from entities that an operation replaces (a rounded
// edge becomes a blend face), name integers and the naming mode of bodies.
#include <namingsvc/namingsvc.h>

#include "names.h"
#include "store.h"

#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

// Carries an identity across an operation: NmCaptureEntityName fills it while the old entity still
// exists, and NmApplyCapturedName then names the replacements from it, needing only this record.
// The caller owns it until NmFreeCapturedName.
struct NmCapturedName {
    int cls = 0;
    std::vector<std::int32_t> ids;  // own name ids, else the sorted ids of the faces around
    int applied = 0;                // entities named from it so far
};

namespace {

constexpr const char* kCapturedFunction = "NmCapturedEntity";
constexpr const char* kSingleSourceFunction = "NmSingleSourceFace";

// Writes the low byte first whatever the machine, so equal numbers give equal key bytes: 258
// becomes 2, 1, 0, 0.
void putInt(std::vector<std::uint8_t>& key, std::int32_t v) {
    for (int i = 0; i < 4; ++i) key.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
}

}  // namespace

using namespace nm;

extern "C" {

// The mode is on unless the domain is a document whose variable NamingModeOff reads as nonzero; a
// null domain, another object or an unreadable variable leaves it on.
HRESULT NmAskBodyNamingFlags(IUnknown* domain, int, int* flags) {
    if (!flags) return E_POINTER;
    *flags = NmBodyNamingModeFlag;
    if (!domain) return S_OK;
    IJDocument* doc = nullptr;
    if (SUCCEEDED(domain->QueryInterface(IJDocument::iid, reinterpret_cast<void**>(&doc))) && doc) {
        double off = 0.0;
        if (doc->GetVariable("NamingModeOff", &off) == S_OK && off != 0.0) *flags = 0;
        doc->Release();
    }
    return S_OK;
}

HRESULT NmCaptureEntityName(IUnknown*, int, int entity, int, NmCapturedName** captured, int) {
    if (!captured) return E_POINTER;
    *captured = nullptr;
    const int cls = classOf(entity);
    if (cls == 0) return E_INVALIDARG;
    std::vector<std::int32_t> ids;
    for (const Name& n : namesOf(entity)) ids.push_back(nameId(n));
    // Only edges, vertices and other non-faces fall back on their neighbours; a face without names
    // fails below.
    if (ids.empty() && cls != GM_CLASS_face) {
        for (int f : adjacentFaces(entity)) {
            std::vector<Name> names = namesOf(f);
            if (names.empty()) return E_FAIL;  // an unnamed neighbour cannot identify it
            ids.push_back(nameId(names.front()));
        }
        // Sorting makes the identity independent of the order in which the neighbours were met.
        // Own name ids skip this and keep their name order.
        std::sort(ids.begin(), ids.end());
    }
    if (ids.empty()) return E_FAIL;
    auto* c = new (std::nothrow) NmCapturedName;
    if (!c) return E_OUTOFMEMORY;
    c->cls = cls;
    c->ids = std::move(ids);
    *captured = c;
    return S_OK;
}

// The integer is built from the class and ids alone, without the applied count, so it is the same
// before and after names are applied.
HRESULT NmGetCapturedName(const NmCapturedName* captured, int* id) {
    if (!id) return E_POINTER;
    *id = 0;
    if (!captured || captured->ids.empty()) return S_FALSE;
    Name n;
    n.kind = KindBound;
    n.role = NmRoleBound;
    n.bindFunction = kCapturedFunction;
    putInt(n.keyBytes, captured->cls);
    for (std::int32_t v : captured->ids) putInt(n.keyBytes, v);
    *id = nameId(n);
    return S_OK;
}

// One capture can name several entities, each call changing the record. The key is class, number
// of ids, the ids, then the ordinal; three ids make six integers, 24 bytes.
HRESULT NmApplyCapturedName(int entity, int featureId, NmCapturedName* captured) {
    if (!captured || captured->ids.empty()) return E_INVALIDARG;
    if (classOf(entity) == 0) return E_INVALIDARG;
    std::vector<std::uint8_t> key;
    putInt(key, captured->cls);
    putInt(key, static_cast<std::int32_t>(captured->ids.size()));
    for (std::int32_t v : captured->ids) putInt(key, v);
    // Tells apart the entities named from one capture: the first gets 0, the second 1. Callers
    // must therefore apply in a repeatable order to get the same names again.
    putInt(key, captured->applied);
    if (key.size() > static_cast<std::size_t>(kMaxKeyBytes)) return E_FAIL;
    HRESULT hr = NmCreateBoundName(nullptr, entity, kCapturedFunction, GUID_NULL, featureId,
                                   static_cast<int>(key.size()), key.data(), 1, 0);
    // Counted only on success, so a failed attempt does not use up an ordinal.
    if (SUCCEEDED(hr)) ++captured->applied;
    return hr;
}

void NmFreeCapturedName(NmCapturedName* captured) { delete captured; }

// One integer per name, in name order; an entity without names succeeds with count 0 and a null
// array. Release the array with NmFreeNameInts.
HRESULT NmAskEntityNameInts(int entity, int* count, int** ints) {
    if (!count || !ints) return E_POINTER;
    *count = 0;
    *ints = nullptr;
    if (classOf(entity) == 0) return E_INVALIDARG;
    std::vector<Name> names = namesOf(entity);
    if (names.empty()) return S_OK;
    int* out = new (std::nothrow) int[names.size()];
    if (!out) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = nameId(names[i]);
    *count = static_cast<int>(names.size());
    *ints = out;
    return S_OK;
}

void NmFreeNameInts(int* ints) { delete[] ints; }

// Looks across the face's edges for a neighbour this same feature has already named, so those
// faces must be named first. The first match in edge order supplies the whole key; names of other
// features are passed over.
HRESULT NmNameRoundFaceFromSingleSource(IUnknown* domain, int face, int featureId, int body) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    for (int e : ask(GM_FACE_ask_edges, face))
        for (int f : ask(GM_EDGE_ask_faces, e)) {
            if (f == face) continue;
            for (const Name& n : namesOf(f)) {
                if (n.featureId != featureId) continue;
                std::vector<std::uint8_t> key;
                putInt(key, nameId(n));
                return NmCreateBoundName(domain, face, kSingleSourceFunction, GUID_NULL, featureId,
                                         static_cast<int>(key.size()), key.data(), 1, body);
            }
        }
    return E_FAIL;
}

}  // extern "C"
