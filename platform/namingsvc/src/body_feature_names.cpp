// Names of a body feature: the bodies named as its result, entities still
// without a name and the feature's numbered names.
#include <namingsvc/nm_body_feature.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_simplify_interfaces.h>

#include <algorithm>
#include <vector>

#include "names.h"
#include "store.h"

namespace {

// A numbered name is the feature's entity name keyed by its index; the
// subkey tells it from the names keyed by a face's neighbours, whose
// subkeys count from 0.
constexpr int kNumberedNameSubkey = -1;

// All four tests are needed: names keyed by a face's neighbours share the kind and role, and
// without the subkey test their key would be read as an index.
bool isNumberedNameOf(const nm::Name& n, int featureId) {
    return n.kind == nm::KindGenerated && n.featureId == featureId && n.role == NmRoleEntity &&
           n.subkey == kNumberedNameSubkey;
}

}  // namespace

using namespace nm;

// Searches the whole current partition rather than one part, by reading the names on each body; a
// feature that named none leaves the list as it was and still gives S_OK.
HRESULT NmAskBodiesOfFeature(IUnknown*, int featureId, TAG_LIST* bodies) {
    if (!bodies) return E_POINTER;
    GM_tag_t partition = 0;
    if (GM_SESSION_ask_curr_partition(&partition) != GM_ERR_OK || !partition) return E_FAIL;
    int n = 0;
    GM_tag_t* all = nullptr;
    if (GM_PARTITION_ask_bodies(partition, &n, &all) != GM_ERR_OK) return E_FAIL;
    for (int i = 0; i < n; ++i)
        for (const Name& name : namesOf(all[i]))
            if (name.kind == KindGenerated && name.featureId == featureId && name.role == NmRoleResultBody) {
                // Leaving the name loop here lists a body once even when several of its names
                // match.
                bodies->Add(all[i]);
                break;
            }
    if (all) GM_MEMORY_free(all);
    return S_OK;
}

HRESULT NmCollectUnnamedEntities(int body, int cls, TAG_LIST* entities) {
    if (!entities) return E_POINTER;
    if (classOf(body) != GM_CLASS_body ||
        (cls != GM_CLASS_face && cls != GM_CLASS_edge && cls != GM_CLASS_vertex))
        return E_INVALIDARG;
    for (int e : entitiesOfClass(body, cls))
        if (!isNamed(e)) entities->Add(e);
    return S_OK;
}

// The result is folded into the caller's value, so one variable can run over several bodies.
// Started at -1 with indices 0, 2 and 5 present it ends at 5, making 6 the next free index;
// started at 7 it stays 7.
HRESULT NmAskMaxNameIndex(int body, int featureId, int* highest) {
    if (!highest) return E_POINTER;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    for (int cls : {GM_CLASS_body, GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls))
            for (const Name& n : namesOf(e))
                if (isNumberedNameOf(n, featureId) && n.key > *highest) *highest = n.key;
    return S_OK;
}

// The index is not checked against those already in use; a caller wanting a fresh one asks
// NmAskMaxNameIndex first and adds 1. Bodies are refused here although that search reads their
// names too.
HRESULT NmNameEntityWithIndex(IUnknown*, int entity, int index, int featureId, int) {
    const int cls = classOf(entity);
    if (index < 0 || (cls != GM_CLASS_face && cls != GM_CLASS_edge && cls != GM_CLASS_vertex)) return E_INVALIDARG;
    Name n;
    n.kind = KindGenerated;
    n.featureId = featureId;
    n.role = NmRoleEntity;
    n.key = index;
    // Must stay the value isNumberedNameOf tests, or NmAskMaxNameIndex would no longer find the
    // name.
    n.subkey = kNumberedNameSubkey;
    return addName(entity, n) == GM_ERR_OK ? S_OK : E_FAIL;
}

HRESULT NmAskFeatureIdList(IUnknown* part, int kind, TAG_LIST* ids) {
    if (!part || !ids) return E_POINTER;
    IJSimplifiedBodies* features = nullptr;
    HRESULT hr = part->QueryInterface(IJSimplifiedBodies::iid, reinterpret_cast<void**>(&features));
    // A success that hands back no pointer becomes E_NOINTERFACE, so the call below never goes
    // through null.
    if (FAILED(hr) || !features) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = features->GetFeatureIdList(kind, ids);
    features->Release();
    return hr;
}

HRESULT NmAskBodyFeatureIds(int body, TAG_LIST* ids) {
    if (!ids) return E_POINTER;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    // A vector searched linearly keeps the order met, which a sorted set would lose. It starts
    // empty and the caller's list is not consulted, so ids already in that list are not skipped.
    std::vector<int> seen;
    auto note = [&](int entity) {
        for (const Name& n : namesOf(entity))
            if (std::find(seen.begin(), seen.end(), n.featureId) == seen.end()) {
                seen.push_back(n.featureId);
                ids->Add(n.featureId);
            }
    };
    // The body goes first, so the features that named the body itself lead the list, ahead of
    // those met on faces, edges and vertices.
    note(body);
    for (int cls : {GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls)) note(e);
    return S_OK;
}

HRESULT NmAskBodyOwnerId(IUnknown*, int body, int* id) {
    if (!id) return E_POINTER;
    *id = 0;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    bool found = false;
    // No early exit: a later result name overwrites an earlier one, so names of features 12 and
    // then 30 give 30.
    for (const Name& name : namesOf(body))
        if (name.kind == KindGenerated && name.role == NmRoleResultBody) {
            *id = name.featureId;
            found = true;
        }
    return found ? S_OK : E_FAIL;
}
