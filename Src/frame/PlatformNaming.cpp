// The naming services' calls.
#include "frame/PlatformNaming.h"
#include "frame/PlatformSharedNames.h"
#include "frame/PlatformPipe.h"

#include <entlist/taglist.h>

#include "frame/PlatformKernel.h"
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_body_feature.h>
#include <namingsvc/nm_caps.h>
#include <namingsvc/nm_shared_names.h>
#include <namingsvc/nm_feature_ids.h>
#include <namingsvc/nm_thin_wall.h>
#include <tarnbrook/records.h>

#include <algorithm>

namespace pf {

HRESULT GetFeatureId(IUnknown* feature, int* id) { return NmGetFeatureId(feature, id); }
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire) {
    return NmCreateNamedProfileWire(domain, profile, feature, wire, 1, 0, 0, 0);
}
HRESULT QualifySharedBoundNames(int body, int featureId) { return NmQualifySharedBoundNames(body, featureId); }

HRESULT NameResultBody(IUnknown* domain, int body, int featureId) {
    return NmNameResultBody(domain, body, featureId, 1, 1);
}
HRESULT NameBodyCopy(IUnknown* domain, int copy, int featureId, int otherBody, const char* qualifier, int index) {
    HRESULT hr = NmPrepareBodyNames(copy);
    // A failed prepare returns at once, with no finish call. From the next line on, each path runs
    // through NmFinishBodyNames, so a new early return below this point would leave the prepared
    // names unfinished.
    if (FAILED(hr)) return hr;
    // NmNameCopiedBody takes the id by address. Whatever it leaves in this local is dropped; the
    // NameCopiedBody overload with an int* is the one that hands it the caller's own variable.
    int id = featureId;
    hr = NmStampNamesWithFeature(copy, featureId, 1);
    // Each step runs only while hr still holds success. A null qualifier skips this one, and index
    // then has no effect.
    if (SUCCEEDED(hr) && qualifier) hr = NmQualifyBodyNames(copy, index, qualifier);
    if (SUCCEEDED(hr)) hr = NmNameCopiedBody(copy, 0, domain, &id, otherBody, 0);
    const HRESULT finished = NmFinishBodyNames(copy);
    // The earlier failure wins: a failed stamp is returned even when the finish succeeds. When the
    // steps succeeded, the finish's own code is returned, so its failure is not lost.
    return FAILED(hr) ? hr : finished;
}
// The return value and *valid answer different questions: a success code with *valid false means
// that the check ran and found an item that is not valid.
HRESULT ValidateBodyNames(IUnknown* domain, int body, bool* valid) {
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    HRESULT hr = NmValidateBodyNames(&bodies, 0, domain, &check);
    *valid = SUCCEEDED(hr);
    // The loop stops at the first item that is not valid. After a failed check *valid is already
    // false and no item is read; a successful check with no items leaves it true.
    for (int i = 0; *valid && i < check.count; ++i) {
        NmCheckResultItem item = check.items[i];  // the items are walked by copy
        *valid = item.valid != 0;
    }
    NmFreeCheckResult(&check);
    return hr;
}
int GetOwningBody(int entity) { return NmGetOwningBody(entity); }
HRESULT NameThinWallFace(IUnknown* domain, int face, int featureId, int flags, int body) {
    return NmNameThinWallFace(domain, face, face, featureId, flags, body);
}
HRESULT CopyFaceName(int source, int target) { return NmCopyFaceName(source, target); }
// The service's int result is folded into two codes: a negative value becomes E_FAIL and loses its
// detail, and zero or above becomes S_OK.
HRESULT AddPtdAttribute(int entity, int parent) { return NmAddPtdAttribute(entity, parent, 0) < 0 ? E_FAIL : S_OK; }
// The output is replaced whatever hr is, so entries the caller held before are gone even after a
// failure. CollectUnnamedEntities is the one that keeps them.
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces) {
    TAG_LIST list;
    HRESULT hr = NmAskFacesOfFeature(body, featureId, &list);
    faces = TagsOf(list);
    return hr;
}
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities) {
    TAG_LIST list;
    HRESULT hr = NmAskEntitiesOfFeature(body, featureId, &list);
    entities = TagsOf(list);
    return hr;
}
int AskFirstFeatureId(int entity, int* id, bool* named) {
    int count = 0;
    *id = 0;
    // There is room for one id and no overflow pointer, so the count alone tells whether a name
    // was found. *id is preset to 0 and can't stand in for that test, which is why *named is a
    // separate result.
    const int r = NmAskFeatureIds(entity, id, 1, 1, nullptr, &count);
    *named = r >= 0 && count > 0;
    return r;
}

// The capacity of the buffer the feature ids are first asked into.
constexpr int kFeatureIdBuffer = 32;

int AskFeatureIds(int entity, std::vector<int>& ids) {
    ids.clear();
    int buffer[kFeatureIdBuffer] = {};
    int* overflow = nullptr;
    int count = 0;
    // The ids come back in one of two places: in the stack buffer, or in an array the service
    // allocates and hands out through overflow. The null preset of overflow is what tells the two
    // apart below.
    const int r = NmAskFeatureIds(entity, buffer, kFeatureIdBuffer, 0, &overflow, &count);
    // The list was cleared on entry, so a failure hands back an empty list and not the ids of an
    // earlier call.
    if (r < 0) return r;
    if (overflow) {
        ids.assign(overflow, overflow + count);
        // The array is released only after assign has copied it; swapping the two lines would read
        // freed memory.
        NmFreeIdArray(overflow);
    } else {
        // The count is held to the buffer's capacity so that the copy can't run past it: a count
        // of 5 copies 5 ids, and a count of 40 without an overflow array copies 32.
        ids.assign(buffer, buffer + std::min(count, kFeatureIdBuffer));
    }
    return r;
}

int SetFeatureIds(int entity, const std::vector<int>& ids) {
    return NmSetFeatureIds(entity, ids.data(), static_cast<int>(ids.size()));
}

int SetFeatureIdsOnNewEntity(int entity, const std::vector<int>& ids) {
    return NmSetFeatureIdsOnNewEntity(entity, ids.data(), static_cast<int>(ids.size()));
}

// Unlike AskFirstFeatureId, this drops the count, so the caller has only the returned code and the
// id to go by.
int AskFirstNameId(int entity, int* id) {
    int count = 0;
    *id = 0;
    return NmAskNameIds(entity, id, 1, 1, nullptr, &count);
}


HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body) {
    return NmNameModifiedFace(domain, face, source, featureId, flags, body);
}
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body) {
    return NmCreateBoundName(domain, entity, bindFunction, server, featureId, keyLength, key, flags, body);
}
// The keys are passed as two parallel arrays: entry i of lengths and entry i of bytes both
// describe keys[i]. Keys of 3 and 5 bytes give the lengths 3 and 5 and a count of 2.
HRESULT CreateBoundNames(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                         const std::vector<std::vector<unsigned char>>& keys, int flags, int body) {
    std::vector<int> lengths;
    std::vector<const unsigned char*> bytes;
    lengths.reserve(keys.size());
    bytes.reserve(keys.size());
    for (const std::vector<unsigned char>& key : keys) {
        lengths.push_back(static_cast<int>(key.size()));
        // This pointer borrows the key's own storage. It holds for the call below because keys is
        // taken by reference and not changed here; looping over copies of the keys would leave it
        // dangling.
        bytes.push_back(key.data());
    }
    return NmCreateBoundNames(domain, entity, bindFunction, server, featureId, static_cast<int>(keys.size()),
                              lengths.data(), bytes.data(), flags, body);
}
bool IsNamed(int entity) { return NmIsNamed(entity) != 0; }
HRESULT EntityPathBytes(int entity, int body, IUnknown* domain, std::vector<unsigned char>& bytes) {
    bytes.clear();
    NmPath* path = nullptr;
    HRESULT hr = NmCreateEntityPath(entity, body, domain, &path, nullptr, 1);
    // Success without a path is turned into E_FAIL, so a caller that sees success can rely on
    // having bytes.
    if (FAILED(hr) || !path) return FAILED(hr) ? hr : E_FAIL;
    int length = 0;
    unsigned char* data = nullptr;
    hr = NmGetPathBytes(path, &length, &data);
    // The bytes belong to the service and are copied before the two free calls below, which are
    // also reached when NmGetPathBytes fails.
    if (SUCCEEDED(hr) && data && length > 0) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    // A successful call that gave no data or a length of 0 is reported as E_FAIL, in line with the
    // missing path above.
    if (SUCCEEDED(hr) && bytes.empty()) hr = E_FAIL;
    return hr;
}

// ---- loft sections ----
HRESULT RemoveNamesOfClass(int body, int cls, int flags) { return NmRemoveNamesOfClass(body, cls, flags); }
// ---- loft geometry: names of profile edges ----
int AskNameIds(int entity, int* ids, int capacity, int* count) {
    return NmAskNameIds(entity, ids, capacity, 1, nullptr, count);
}
HRESULT NameProfileEdge(IUnknown* domain, int edge, int key, int featureId) {
    return NmNameProfileEdge(domain, edge, key, featureId);
}
HRESULT RemoveNames(int entity, int flags) { return NmRemoveNames(entity, flags); }
// The three makers of named profile wires differ only in the first two flags: 1, 0 in
// CreateNamedProfileWire, 1, 1 here and 0, 1 for a surface. The names keep these fixed choices out
// of the callers.
HRESULT CreateNamedProfileWireOfLoft(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire) {
    return NmCreateNamedProfileWire(domain, profile, feature, wire, 1, 1, 0, 0);
}
// ---- lofted and swept surfaces ----
HRESULT CreateNamedProfileWireOfSurface(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire) {
    return NmCreateNamedProfileWire(domain, profile, feature, wire, 0, 1, 0, 0);
}
// names of extruded results made from their profile elements
HRESULT NameTopCap(IUnknown* domain, int face, int featureId, int body) {
    return NmNameTopCap(domain, face, featureId, body);
}
HRESULT NameSideFace(IUnknown* domain, int edge, int face, int featureId, int body) {
    return NmNameSideFace(domain, edge, face, featureId, body);
}
HRESULT NameEntities(IUnknown* domain, const std::vector<int>& faces, const std::vector<int>& edges, int startCap,
                     int endCap, int featureId, int body) {
    // faces[i] is paired with edges[i], and a single count is sent for both arrays. With 4 faces
    // and 3 edges the service would read past the edges, so unequal sizes are refused before
    // anything is named.
    if (faces.size() != edges.size()) return E_INVALIDARG;
    return NmNameEntities(domain, static_cast<int>(faces.size()), faces.data(), edges.data(), startCap, endCap,
                          featureId, body);
}
// ---- blends: names moved from rounded edges, name integers, the name check ----------------

HRESULT AskBodyNamingFlags(IUnknown* domain, int body, int* flags) { return NmAskBodyNamingFlags(domain, body, flags); }
HRESULT AskEntityNameInts(int entity, std::vector<int>& ints) {
    ints.clear();
    int n = 0;
    int* a = nullptr;
    HRESULT hr = NmAskEntityNameInts(entity, &n, &a);
    // The output was cleared on entry and is filled only here, so a failure, a null array or a
    // count of 0 leaves it empty.
    if (SUCCEEDED(hr) && a && n > 0) ints.assign(a, a + n);
    NmFreeNameInts(a);
    return hr;
}
HRESULT NameRoundFaceFromSingleSource(IUnknown* domain, int face, int featureId, int body) {
    return NmNameRoundFaceFromSingleSource(domain, face, featureId, body);
}

HRESULT CapturedName::Capture(IUnknown* domain, int entity, int featureId, int body) {
    // The name held so far must be freed before the call writes a new pointer over name_, or it
    // would leak. A failed capture therefore doesn't bring the earlier name back.
    Reset();
    return NmCaptureEntityName(domain, 0, entity, featureId, &name_, body);
}
HRESULT CapturedName::NameId(int* id) const { return NmGetCapturedName(name_, id); }
// Applying does not free the captured name; it stays held until Reset, the next Capture, a move or
// the destructor. Before any capture name_ is null and is passed on as such, so test the object
// with its bool operator first.
HRESULT CapturedName::ApplyTo(int entity, int featureId) { return NmApplyCapturedName(entity, featureId, name_); }
void CapturedName::Reset() {
    if (name_) NmFreeCapturedName(name_);
    // Clearing the pointer lets Reset run again, as the destructor does after an explicit call,
    // without freeing the same name twice.
    name_ = nullptr;
}

namespace {
// The entities of a check item at fault: the entity checked and those
// sharing its name.
std::vector<int> itemEntities(const NmCheckResultItem& item) {
    // The checked entity goes in first and unconditionally, so the result is never empty. Zero
    // entries among the sharers are left out and repeats are kept: value0 12 with entities 15, 0,
    // 12 gives 12, 15, 12.
    std::vector<int> out{item.value0};
    for (int k = 0; k < item.entities.Count(); ++k)
        if (item.entities[k]) out.push_back(item.entities[k]);
    return out;
}
}  // namespace

HRESULT CheckBodyNames(IUnknown* domain, int body, NameFault* fault, const std::vector<int>* known) {
    *fault = NameFault::None;
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    HRESULT hr = NmValidateBodyNames(&bodies, 3, domain, &check);
    // *fault is still None here, so a caller must look at the returned code before reading None as
    // a body without faults.
    if (FAILED(hr)) return hr;
    for (int i = 0; i < check.count && *fault == NameFault::None; ++i) {
        NmCheckResultItem item = check.items[i];  // the items are walked by copy
        // An item passes only when it is valid and lists no sharers. One with sharers counts as
        // Shared even if its valid field is set; one without sharers that is not valid counts as
        // Unnamed.
        if (item.entities.IsEmpty() && item.valid != 0) continue;
        if (known) {
            // The flag stays true only if each entity of the item is in known. With known 12, 15
            // an item of 12 and 15 is passed over, while one of 12 and 18 is reported because 18
            // is new. An empty list passes nothing over, since an item has at least its checked
            // entity.
            bool old = true;
            for (int e : itemEntities(item))
                old = old && std::find(known->begin(), known->end(), e) != known->end();
            if (old) continue;
        }
        *fault = item.entities.IsEmpty() ? NameFault::Unnamed : NameFault::Shared;
    }
    NmFreeCheckResult(&check);
    return hr;
}

// Run before an operation, this gives the list that CheckBodyNames takes as known afterwards. Both
// use option 3 and the same test for a passing item; if one is changed alone, old faults could be
// reported as new.
HRESULT BodyNameFaults(IUnknown* domain, int body, std::vector<int>* entities) {
    entities->clear();
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    HRESULT hr = NmValidateBodyNames(&bodies, 3, domain, &check);
    if (FAILED(hr)) return hr;
    for (int i = 0; i < check.count; ++i) {
        NmCheckResultItem item = check.items[i];
        if (item.entities.IsEmpty() && item.valid != 0) continue;
        // Each entity is stored once, in the order first met: items of 12, 15 and then 15, 18 give
        // 12, 15, 18. The search is linear in the entities found so far.
        for (int e : itemEntities(item))
            if (std::find(entities->begin(), entities->end(), e) == entities->end()) entities->push_back(e);
    }
    NmFreeCheckResult(&check);
    return hr;
}

// ---- advanced blends ----------------------------------------------------------------
HRESULT NameBlendFace(IUnknown* domain, int face, int featureId, int body) {
    return NmNameBlendFace(domain, face, featureId, body);
}
HRESULT NameFromEntity(IUnknown* domain, int entity, int target, int featureId, int body) {
    return NmNameFromEntity(domain, entity, target, featureId, body);
}
HRESULT AskBodyNameId(int body, int* id) { return NmAskBodyNameId(body, id, 0); }
bool BodyNamingMode(IUnknown* domain, int body) {
    int flags = 0;
    // A failed query gives false, the same answer as a flag that is not set, so callers can't tell
    // the two apart.
    return SUCCEEDED(NmAskBodyNamingFlags(domain, body, &flags)) && (flags & NmBodyNamingModeFlag) != 0;
}
HRESULT NameCopiedBody(int body, IUnknown* domain, int featureId) {
    int id = featureId;
    return NmNameCopiedBody(body, 1, domain, &id, 0, 0);
}
// ---- open profiles -------------------------------------------------------------------------
HRESULT SetEntityFeatureId(int entity, int featureId) { return NmSetEntityFeatureId(entity, featureId); }
bool HasUsableName(int entity) { return NmHasUsableName(entity) != 0; }
int AskNameKind(int entity, int* kind) { return NmAskNameKind(entity, kind); }
// ---- names of from-to limits
HRESULT RemoveNamesOfClass(int body, int cls) { return NmRemoveNamesOfClass(body, cls, 1); }
HRESULT RemoveNames(int entity) { return NmRemoveNames(entity, 1); }
HRESULT NameCopiedBody(int body, IUnknown* domain, int* featureId, int other) {
    return NmNameCopiedBody(body, 0, domain, featureId, other, 0);
}
// Callers that use this pair directly keep the order of NameBodyCopy: prepare, then stamp and
// name, then finish, also when a step in between has failed.
HRESULT FinishBodyNames(int body) { return NmFinishBodyNames(body); }
HRESULT PrepareBodyNames(int body) { return NmPrepareBodyNames(body); }
// This short form fixes the mode at 0, whereas NameBodyCopy stamps with 1; pass the mode
// explicitly where that matters.
HRESULT StampNamesWithFeature(int entity, int featureId) { return NmStampNamesWithFeature(entity, featureId, 0); }
HRESULT StampNamesWithFeature(int entity, int featureId, int mode) {
    return NmStampNamesWithFeature(entity, featureId, mode);
}
HRESULT NameBottomCap(IUnknown* domain, int face, int featureId, int body) {
    return NmNameBottomCap(domain, face, featureId, body);
}

HRESULT NameBodyEntities(IUnknown* domain, int body, int featureId) {
    return NmNameBodyEntities(domain, body, featureId);
}
// ---- pipe penetration: cap faces ------------------------------------------------------
HRESULT FindNamedCapFaces(int body, IUnknown* domain, std::vector<int>& tops, std::vector<int>& bottoms) {
    TAG_LIST t, b;
    const HRESULT hr = NmFindNamedFaces(body, 1, domain, &t, &b);
    tops = TagsOf(t);
    bottoms = TagsOf(b);
    return hr;
}
HRESULT FindCapFacesOfFeature(int featureId, int body, IUnknown* domain, std::vector<int>& tops,
                              std::vector<int>& bottoms) {
    TAG_LIST bodies, t, b;
    bodies.Add(body);
    HRESULT hr = NmFindTopCapFaces(featureId, &bodies, domain, &t);
    // The bottom faces are asked for only if the top query succeeded. Both outputs are overwritten
    // either way, so after a failed top query bottoms comes back empty.
    if (SUCCEEDED(hr)) hr = NmFindBottomCapFaces(featureId, &bodies, domain, &b);
    tops = TagsOf(t);
    bottoms = TagsOf(b);
    return hr;
}

HRESULT AskBodiesOfFeature(IUnknown* domain, int featureId, std::vector<int>& bodies) {
    TAG_LIST list;
    const HRESULT hr = NmAskBodiesOfFeature(domain, featureId, &list);
    bodies = TagsOf(list);
    return hr;
}
HRESULT CollectUnnamedEntities(int body, int cls, std::vector<int>& entities) {
    TAG_LIST list;
    const HRESULT hr = NmCollectUnnamedEntities(body, cls, &list);
    const std::vector<int> found = TagsOf(list);
    // Entities are added behind those already present, so one vector can gather several classes
    // over repeated calls. Repeats are not removed: 7 in the vector and 9, 7 found give 7, 9, 7.
    entities.insert(entities.end(), found.begin(), found.end());
    return hr;
}
HRESULT AskMaxNameIndex(int body, int featureId, int* highest) { return NmAskMaxNameIndex(body, featureId, highest); }
HRESULT NameEntityWithIndex(IUnknown* domain, int entity, int index, int featureId) {
    return NmNameEntityWithIndex(domain, entity, index, featureId, 0);
}

HRESULT CleanupFeatureNames(IUnknown* target, const std::vector<ReObjectKey>& path) {
    // an empty cell files nothing, so nothing is named by it
    if (path.empty() || !ReObjectKeyIsSet(&path.back())) return S_FALSE;
    std::vector<const ReObjectKey*> keys;
    // The loop variable has to be a reference: the stored addresses must point into path, which
    // outlives the call below, and not at a copy that ends with each pass.
    for (const ReObjectKey& key : path) keys.push_back(&key);
    return NmCleanupFeatureNames(target, static_cast<int>(keys.size()), keys.data(), nullptr);
}

}  // namespace pf
// The header writes the id as a plain -1 and does not include the naming service's headers. This
// file sees both values, so a mismatch stops the build here instead of making callers misread
// entities without a name.
static_assert(pf::kNoNameId == NmNoNameId, "the facade keeps the naming service's no-name id");
