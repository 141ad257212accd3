// Names of advanced-blend results: a blend face keyed by the names of the
// faces around it, an edge by the first name of the entity it lies on, and
// the name id of a body. The same inputs give the same name id in every
// regeneration.

#include <namingsvc/namingsvc.h>

#include "names.h"
#include "store.h"

#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr const char* kBlendFaceFunction = "NmBlendFace";
constexpr const char* kFromEntityFunction = "NmFromEntity";

void putInt(std::vector<std::uint8_t>& key, std::int32_t v) {
    for (int i = 0; i < 4; ++i)
        key.push_back(static_cast<std::uint8_t>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff));
}

int firstNameId(int entity) {
    int id = NmNoNameId, n = 0;
    if (NmAskNameIds(entity, &id, 1, 1, nullptr, &n) != 0 || n == 0) return NmNoNameId;
    return id;
}

}  // namespace

using namespace nm;

extern "C" {

HRESULT NmNameBlendFace(IUnknown* domain, int face, int featureId, int body) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    std::vector<std::int32_t> ids;
    for (int e : ask(GM_FACE_ask_edges, face))
        for (int f : ask(GM_EDGE_ask_faces, e)) {
            if (f == face) continue;
            const int id = firstNameId(f);
            if (id != NmNoNameId) ids.push_back(id);
        }
    if (ids.empty()) return E_FAIL;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<std::uint8_t> key;
    for (std::int32_t id : ids) putInt(key, id);
    return NmCreateBoundName(domain, face, kBlendFaceFunction, GUID_NULL, featureId, static_cast<int>(key.size()),
                             key.data(), 1, body);
}

HRESULT NmNameFromEntity(IUnknown* domain, int entity, int target, int featureId, int body) {
    if (classOf(entity) == 0 || classOf(target) == 0) return E_INVALIDARG;
    const int id = firstNameId(entity);
    if (id == NmNoNameId) return E_FAIL;
    std::vector<std::uint8_t> key;
    putInt(key, classOf(entity));
    putInt(key, id);
    // the two caps of a feature share their name id: the key says which one
    const std::vector<Name> names = namesOf(entity);
    if (!names.empty() && names.front().kind == KindGenerated &&
        (names.front().role == NmRoleTopCap || names.front().role == NmRoleBottomCap))
        putInt(key, names.front().role);
    // an element or cap id is the same in every feature (each profile keys
    // its elements from 1): the key says whose it is, so the side of one
    // feature's element 4 and the side of another's never share a name
    if (id <= NmLastElementId && !names.empty()) putInt(key, names.front().featureId);
    return NmCreateBoundName(domain, target, kFromEntityFunction, GUID_NULL, featureId, static_cast<int>(key.size()),
                             key.data(), 1, body);
}

HRESULT NmAskBodyNameId(int body, int* id, int reserved) {
    (void)reserved;
    if (!id) return E_POINTER;
    *id = NmNoNameId;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    *id = firstNameId(body);
    return *id == NmNoNameId ? E_FAIL : S_OK;
}

}  // extern "C"
