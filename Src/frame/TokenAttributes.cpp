/*
 * Marks entities with integer tokens held in a kernel attribute, and names result entities from
 * the tokens and name ids of the entities they came from. A moniker table supplies the tokens: it
 * is first filled with entity paths, then each entity is given the token of its table entry. The
 * naming functions read tokens and ids off the source entities, pack them into a key and bind that
 * key to the new entity, so the tokens must stay on the sources until naming is done. Cap faces
 * take a separate route, chosen by a cap code. Many functions answer 0 for done or found, 1 for
 * nothing to do and a negative value for failure, so testing with FAILED alone misses the 1.
 */
#include "frame/TokenAttributes.h"

#include "frame/FrameReport.h"
#include "frame/PlatformKernel.h"
#include "frame/MonikerTable.h"
#include "frame/InputGuards.h"

#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Bind names handed to NmCreateBoundName, each paired with a key layout: BuildTokenKey for this
// one, BuildSurfByBoundaryKey for the next, and for the last the first piece's key with a
// four-byte number added. A layout and its bind name belong together.
constexpr const char* kLoftAndSweepBindFunc = "JMLoftAndSweepBindFunc";
constexpr const char* kSurfByBoundaryBindFunc = "SurfByBoundaryTokenBndFunc";
constexpr const char* kTokenPieceBindFunc = "TokenPieceBndFunc";  // a piece's place in its run

using pf::KernelArray;

// The attributes of one definition on an entity, first first.
int AttribsOf(int entity, int attdef, std::vector<int>* out) {
    // The list is replaced only when the query succeeds; an entity without such attributes gives
    // an empty list and GM_ERR_OK.
    int n = 0;
    KernelArray a;
    int err = GM_ENTITY_ask_attribs(entity, attdef, &n, a.As<GM_tag_t>());
    if (err != GM_ERR_OK) return err;
    out->assign(a.Get<GM_tag_t>(), a.Get<GM_tag_t>() + n);
    return GM_ERR_OK;
}

// The definition's tag, or 0 when it can be neither found nor created; callers treat 0 as failure.
int TokenAttdef() {
    int attdef = 0;
    return JMMonikerTableGetAttribDef(&attdef) ? attdef : 0;
}

// Strips the token and mark attributes from the entities of one class. The owners are all gathered
// before the first deletion, and a failure partway leaves the owners already handled without their
// attributes.
HRESULT DeleteTokensOfClass(int body, int cls) {
    int tokenDef = TokenAttdef();
    int markDef = 0;
    if (!tokenDef || !FuGetMarkAttdef(&markDef) || !markDef) return E_FAIL;
    std::vector<int> owners;
    int bodyClass = 0;
    if (GM_ENTITY_ask_class(body, &bodyClass) != GM_ERR_OK || bodyClass != GM_CLASS_body) {
        // another entity: the topology of the class it reaches
        TAG_LIST list;
        FuAskTopolOfClass(body, cls, &list);
        for (int i = 0; i < list.Count(); ++i)
            if (list[i]) owners.push_back(list[i]);
    }
    // A body: only the entities carrying either attribute (its attribute
    // index names them), not every entity of the class.
    for (int def : {tokenDef, markDef}) {
        if (bodyClass != GM_CLASS_body) break;
        int n = 0;
        GM_tag_t* attribs = nullptr;
        if (GM_PART_ask_all_attribs(body, def, &n, &attribs) != GM_ERR_OK) return E_FAIL;
        for (int i = 0; i < n; ++i) {
            GM_tag_t owner = 0;
            int ownerClass = 0;
            // An attribute of the body can sit on an entity of another class, so the owner's class
            // decides: a call for edges leaves face tokens in place.
            if (GM_ATTRIB_ask_owner(attribs[i], &owner) == GM_ERR_OK && owner &&
                GM_ENTITY_ask_class(owner, &ownerClass) == GM_ERR_OK && ownerClass == cls)
                owners.push_back(owner);
        }
        GM_MEMORY_free(attribs);
    }
    // An entity carrying both a token and a mark was gathered twice, once per definition; sorting
    // and removing repeats means each owner is handled once.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (int e : owners) {
        int n = 0;
        if (GM_ENTITY_delete_attribs(e, tokenDef, &n) != GM_ERR_OK) return E_FAIL;
        if (GM_ENTITY_delete_attribs(e, markDef, &n) != GM_ERR_OK) return E_FAIL;
    }
    return S_OK;
}

// Common end of the token-based naming functions. Failures are flattened to E_FAIL, while a
// success code is passed on unchanged. The callers that have no body to give pass 0.
HRESULT BindWithKey(IUnknown* domain, int entity, const char* bindName, int featureId,
                    const std::vector<unsigned char>& key, int body) {
    HRESULT hr = NmCreateBoundName(domain, entity, bindName, GUID_NULL, featureId, static_cast<int>(key.size()),
                                   key.data(), 1, body);
    return FAILED(hr) ? E_FAIL : hr;
}

// The naming context of a feature: its naming id and domain.
HRESULT FeatureIdAndDomain(IUnknown* feature, int* featureId, ComPtr<IUnknown>& domain) {
    // The domain query can succeed and still hand back nothing; that is turned into a failure so
    // that callers need not test the pointer.
    if (FAILED(NmGetFeatureId(feature, featureId))) return E_FAIL;
    HRESULT hr = FsGetFeatureDomain(feature, domain.ReleaseAndGetAddressOf(), 1);
    if (SUCCEEDED(hr) && !domain) hr = E_FAIL;
    return hr;
}

// A null list counts as holding nothing, so callers may leave out a cap list.
bool InList(TAG_LIST* list, int tag) { return list && list->Find(tag) >= 0; }

// Names listed faces as caps for cap code 3 alone; with another code, or no list, it answers S_OK
// and names nothing. Zero entries are skipped, and the first naming failure ends the loop.
HRESULT NameCaps(IUnknown* domain, int code, TAG_LIST* caps, int featureId, int resultBody, bool top) {
    if (!caps || code != 3) return S_OK;
    for (int i = 0; i < caps->Count(); ++i) {
        int face = (*caps)[i];
        if (!face) continue;
        HRESULT hr = top ? NmNameTopCap(domain, face, featureId, resultBody)
                         : NmNameBottomCap(domain, face, featureId, resultBody);
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// The token attribute.

extern "C" int JMMonikerTableGetAttribDef(int* attdef) {
    // Answers 1 for success and 0 for failure, unlike the HRESULT functions around it. The output
    // is cleared first, so a failed call leaves 0 there.
    if (!attdef) return 0;
    *attdef = 0;
    GM_tag_t def = 0;
    // Looking the definition up before creating it lets every later call share the one made by the
    // first.
    if (GM_ATTDEF_find("TB_MONIKER_TOKEN", &def) == GM_ERR_OK && def) {
        *attdef = def;
        return 1;
    }
    const int fields[] = {GM_ATTDEF_field_int};
    // One integer field holds two values, the entity the token was set on and then the token.
    // Setting token 7 on entity 120 stores {120, 7}; readers and writers here depend on that
    // order.
    GM_ATTDEF_sf_t sf{"TB_MONIKER_TOKEN", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    if (GM_ATTDEF_create(&sf, &def) != GM_ERR_OK || !def) return 0;
    *attdef = def;
    return 1;
}

// Answers 0 when a token is found, 1 when the entity has none and E_FAIL on error. The outputs may
// be null and are written only on 0. Just the first attribute is read, so further ones on the same
// entity go unseen.
extern "C" int JMAttributeHasTokenAttribute(int entity, int* token, int* taggedEntity) {
    int def = TokenAttdef();
    if (!def) return E_FAIL;
    GM_tag_t attrib = 0;
    if (GM_ENTITY_ask_first_attrib(entity, def, &attrib) != GM_ERR_OK) return E_FAIL;
    if (!attrib) return 1;
    int n = 0;
    KernelArray v;
    // Both values are needed, so an attribute with fewer than two integers is an error and not a
    // missing token.
    if (GM_ATTRIB_ask_ints(attrib, 0, &n, v.As<int>()) != GM_ERR_OK || n < 2) return E_FAIL;
    if (token) *token = v.Get<int>()[1];
    if (taggedEntity) *taggedEntity = v.Get<int>()[0];
    return 0;
}

// Replaces the entity's token. The old attributes are deleted first because the reader takes the
// first one it finds and could otherwise return a stale token.
extern "C" int JMMonikerTableSetToken(int entity, int token) {
    int def = TokenAttdef();
    if (!def) return E_FAIL;
    std::vector<int> attribs;
    if (AttribsOf(entity, def, &attribs) != GM_ERR_OK) return E_FAIL;
    for (int a : attribs)
        if (GM_ENTITY_delete(1, &a) != GM_ERR_OK) return E_FAIL;
    GM_tag_t created = 0;
    const int values[2] = {entity, token};
    if (GM_ATTRIB_create_empty(entity, def, &created) != GM_ERR_OK) return E_FAIL;
    if (GM_ATTRIB_set_ints(created, 0, 2, values) != GM_ERR_OK) return E_FAIL;
    return 0;
}

// Asks for a single name id. Answers 1, with the output untouched, when the entity has none.
HRESULT JMGetEntityNameId(int entity, int* id) {
    int ids[1] = {0};
    int count = 0;
    if (NmAskNameIds(entity, ids, 1, 1, nullptr, &count) < 0) return E_FAIL;
    if (count <= 0) return 1;
    *id = ids[0];
    return 0;
}

// A token takes precedence over a name id: kind 2 means the value is a token, kind 1 a name id. An
// entity with both is reported by its token. The outputs are set only when the answer is 0, and 1
// means it has neither.
HRESULT JMGetEntityTokenOrNameId(int entity, char* kind, int* value) {
    int token = 0;
    int r = JMAttributeHasTokenAttribute(entity, &token, nullptr);
    if (r < 0) return E_FAIL;
    if (r == 0) {
        *kind = 2;
        *value = token;
        return 0;
    }
    int id = 0;
    HRESULT hr = JMGetEntityNameId(entity, &id);
    if (FAILED(hr)) return E_FAIL;
    if (hr == 1) return 1;
    *kind = 1;
    *value = id;
    return 0;
}

// The answer is the reverse of what a condition would suggest: 0 means the entity has a token or a
// name id, 1 means it has neither, is zero or could not be asked.
int JMHasTokenOrNameId(int entity) {
    if (!entity) return 1;
    char kind = 0;
    int value = 0;
    return JMGetEntityTokenOrNameId(entity, &kind, &value) == 0 ? 0 : 1;
}

// Adds a copy of each token attribute to the target and leaves the target's own in place. Answers
// 1 when the source had none to copy.
extern "C" int JMMonikerTableCopyAttributes(int fromEntity, int toEntity) {
    if (!pf::EntryCheck("JMMonikerTableCopyAttributes").Entities({fromEntity, toEntity})) return E_FAIL;
    int def = TokenAttdef();
    if (!def) return E_FAIL;
    std::vector<int> attribs;
    if (AttribsOf(fromEntity, def, &attribs) != GM_ERR_OK) return E_FAIL;
    int copied = 0;
    for (int a : attribs) {
        int n = 0;
        KernelArray v;
        if (GM_ATTRIB_ask_ints(a, 0, &n, v.As<int>()) != GM_ERR_OK) return E_FAIL;
        GM_tag_t created = 0;
        if (GM_ATTRIB_create_empty(toEntity, def, &created) != GM_ERR_OK) return E_FAIL;
        // The values are copied unchanged, so the first still gives the entity the token was set
        // on. A token copied from 120 to 340 reads back with 120 as its tagged entity.
        if (GM_ATTRIB_set_ints(created, 0, n, v.Get<int>()) != GM_ERR_OK) return E_FAIL;
        ++copied;
    }
    return copied > 0 ? 0 : 1;
}

HRESULT JMDeleteEdgeTokenAttributes(int body) { return DeleteTokensOfClass(body, GM_CLASS_edge); }
HRESULT JMDeleteFaceTokenAttributes(int body) { return DeleteTokensOfClass(body, GM_CLASS_face); }
HRESULT JMDeleteVertexTokenAttributes(int body) { return DeleteTokensOfClass(body, GM_CLASS_vertex); }

// Covers edges and faces but not vertices, and stops at the first failure, so a failure on edges
// leaves the faces as they were.
HRESULT JMDeleteTemporaryAttributeTokens(int body) {
    HRESULT hr = JMDeleteEdgeTokenAttributes(body);
    if (FAILED(hr)) return TB_REPORT(hr, "edge tokens", "JMDeleteTemporaryAttributeTokens");
    hr = JMDeleteFaceTokenAttributes(body);
    if (FAILED(hr)) return TB_REPORT(hr, "face tokens", "JMDeleteTemporaryAttributeTokens");
    return S_OK;
}

extern "C" HRESULT JMDeleteTemporaryAttributeTokensOnBody(int* body, int) {
    // A null pointer goes into the entry check as 0, so nothing is read through it before the test
    // that follows.
    if (!pf::EntryCheck("JMDeleteTemporaryAttributeTokensOnBody")
             .Entities({body ? *body : 0}))
        return pf::kForeignInput;
    if (!body) return E_FAIL;
    int tokenDef = TokenAttdef();
    int markDef = 0;
    if (!tokenDef || !FuGetMarkAttdef(&markDef) || !markDef) return E_FAIL;
    // Deletes the attributes themselves whatever class of entity owns them, so vertices are
    // covered too. A definition whose query fails or finds nothing is passed over, and the other
    // is still tried.
    for (int def : {tokenDef, markDef}) {
        int n = 0;
        KernelArray a;
        if (GM_PART_ask_all_attribs(*body, def, &n, a.As<GM_tag_t>()) != GM_ERR_OK || n == 0) continue;
        GM_ENTITY_delete(n, a.Get<GM_tag_t>());  // failures passed over
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Naming a set of entities through the feature's moniker table.

namespace {

// Gathers the bodies of the entities as context for the table lookups. Entities that belong to no
// body add nothing.
void OwningBodies(TAG_LIST* entities, TAG_LIST* bodies) {
    for (int i = 0; i < entities->Count(); ++i) {
        int e = (*entities)[i];
        if (!e) continue;
        int b = NmGetOwningBody(e);
        if (b) bodies->Add(b);
    }
}

}  // namespace

// First pass: gives a table entry to each entity that lacks one. It sets no attribute; that is
// left to the second pass.
HRESULT JMMonikerTableUpdate(IUnknown* table, IUnknown* feature, IUnknown* domain, TAG_LIST* entities) {
    ComPtr<IJMLoftSweepMonikerTableImp> t = ComQuery<IJMLoftSweepMonikerTableImp>(table);
    if (!t || !entities) return E_FAIL;
    TAG_LIST bodies;
    OwningBodies(entities, &bodies);
    for (int i = 0; i < entities->Count(); ++i) {
        int e = (*entities)[i];
        if (!e) continue;
        MonikerTableEntry* entry = nullptr;
        // S_FALSE is the answer for an entity not in the table yet. One whose lookup failed is
        // skipped here, but the attribute pass looks it up again and fails unless it gets S_OK and
        // an entry.
        if (t->FindPath(&entry, nullptr, nullptr, feature, e, &bodies) != S_FALSE) continue;  // known, or error
        NmPath* path = nullptr;
        void* aux = nullptr;
        if (FAILED(NmCreateEntityPath(e, NmGetOwningBody(e), domain, &path, &aux, 1)) || !path) {
            if (path) NmFreePath(path);
            return E_FAIL;
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        HRESULT hr = NmGetPathBytes(path, &length, &bytes);
        if (FAILED(hr)) {
            NmFreePath(path);
            return TB_REPORT(hr, "path bytes", "JMMonikerTableUpdate");
        }
        TAG_LIST one;
        // The new entry is for this entity alone, while the body list covers the whole set. The
        // path and its bytes are freed after AddEntry has been given them.
        one.Add(e);
        t->AddEntry(length, bytes, domain, &bodies, &one);
        NmFreePathBytes(bytes);
        NmFreePath(path);
    }
    return S_OK;
}

// Second pass: writes each entity's table token onto it as an attribute. Every nonzero entity must
// have an entry by now, so the update has to run first. A failure partway leaves the attributes
// already created.
HRESULT JMMonikerTableAttributeEntities(IUnknown* table, IUnknown* feature, IUnknown*, TAG_LIST* entities) {
    ComPtr<IJMLoftSweepMonikerTableImp> t = ComQuery<IJMLoftSweepMonikerTableImp>(table);
    int def = TokenAttdef();
    if (!t || !entities || !def) return E_FAIL;
    TAG_LIST bodies;
    OwningBodies(entities, &bodies);
    for (int i = 0; i < entities->Count(); ++i) {
        int e = (*entities)[i];
        if (!e) continue;
        MonikerTableEntry* entry = nullptr;
        if (t->FindPath(&entry, nullptr, nullptr, feature, e, &bodies) != S_OK || !entry) return E_FAIL;
        int values[2] = {e, entry->token};
        GM_tag_t attrib = 0;
        if (GM_ATTRIB_create_empty(e, def, &attrib) != GM_ERR_OK) return E_FAIL;
        if (GM_ATTRIB_set_ints(attrib, 0, 2, values) != GM_ERR_OK) return E_FAIL;
    }
    return S_OK;
}

extern "C" HRESULT JMMonikerTableUpdateAndAttributeEntities(IUnknown* table, IUnknown* feature, IUnknown* domain,
                                                            TAG_LIST* entities) {
    if (!pf::EntryCheck("JMMonikerTableUpdateAndAttributeEntities").List(entities)) return pf::kForeignInput;
    static const char* const kFn = "JMMonikerTableUpdateAndAttributeEntities";
    if (!table || !feature || !domain) return E_INVALIDARG;
    ComPtr<IJMLoftSweepMonikerTableImp> t = ComQuery<IJMLoftSweepMonikerTableImp>(table);
    if (!t) return TB_REPORT(E_NOINTERFACE, nullptr, kFn);
    // The domain context is set before either pass, and the update runs before the attributes
    // because they take their tokens from its entries.
    HRESULT hr = t->SetDomainContext(domain);
    if (SUCCEEDED(hr)) hr = JMMonikerTableUpdate(t, feature, domain, entities);
    if (SUCCEEDED(hr)) hr = JMMonikerTableAttributeEntities(t, feature, domain, entities);
    if (FAILED(hr)) TB_REPORT(hr, nullptr, kFn);
    // Reached after success and failure alike, so the resolution state of the lookups does not
    // outlive this call.
    t->ResetResolution();
    return hr;
}

// ---------------------------------------------------------------------------
// Token-based bound names.

extern "C" HRESULT JMCreateUnknownEntityPath(IUnknown* domain, int entity, int featureId, int body,
                                             TokenList* tokens, TokenList* ids) {
    if (!pf::EntryCheck("JMCreateUnknownEntityPath").Entities({entity, body})) return pf::kForeignInput;
    // At least one token or name id is required: without either, the key would say nothing about
    // where the entity came from.
    if ((!tokens || tokens->IsEmpty()) && (!ids || ids->IsEmpty())) return E_FAIL;
    return BindWithKey(domain, entity, kLoftAndSweepBindFunc, featureId, tb::frame::BuildTokenKey(tokens, ids), body);
}

// Builds the key from the source entities. A source with both a token and name ids contributes
// both, unlike JMGetEntityTokenOrNameId, which picks one. Zero sources are skipped; if none of the
// rest has a token or an id, the final call fails.
HRESULT JMCreateUnknownEntityPathFromSources(IUnknown* domain, int entity, int count, const int* sources,
                                             int featureId, int body) {
    TokenList tokens, ids;
    for (int i = 0; i < count; ++i) {
        int s = sources[i];
        if (!s) continue;
        int local[15];
        int* overflow = nullptr;
        int n = 0;
        if (NmAskNameIds(s, local, 15, 0, &overflow, &n) < 0) {
            if (overflow) NmFreeIdArray(overflow);
            return E_FAIL;
        }
        // The count is the full number of ids, not the number that fitted. With 4 ids they are
        // read from the local array; with 20 they come from the overflow array, which has to be
        // freed on each path.
        const int* all = (n > 15 && overflow) ? overflow : local;
        for (int k = 0; k < n; ++k) ids.AddTail(all[k]);
        if (overflow) NmFreeIdArray(overflow);
        int token = 0;
        if (JMAttributeHasTokenAttribute(s, &token, nullptr) == 0) tokens.AddTail(token);
    }
    return JMCreateUnknownEntityPath(domain, entity, featureId, body, &tokens, &ids);
}

extern "C" HRESULT JMCreateTokenBasedUnknownAttribute(IUnknown* domain, int entity, int featureId, TokenList* tokens,
                                                      TokenList* ids, const char* bindName, bool removeNamesFirst) {
    if (!pf::EntryCheck("JMCreateTokenBasedUnknownAttribute").Entities({entity})) return pf::kForeignInput;
    if (!tokens && !ids) return E_FAIL;
    // Checked before any name is removed, so a call with nothing to bind leaves the entity's
    // present names alone.
    if ((!tokens || tokens->IsEmpty()) && (!ids || ids->IsEmpty()))
        return TB_REPORT(E_FAIL, "no tokens and no name ids", "JMCreateTokenBasedUnknownAttribute");
    if (removeNamesFirst) NmRemoveNames(entity, 1);
    return BindWithKey(domain, entity, bindName, featureId, tb::frame::BuildTokenKey(tokens, ids), 0);
}

// Names the pieces of one run. With keys A, B and C, the first piece gets A and A+1, the second B,
// A and A+2, the third C, A and A+3: its own key, the shared first key and its place. The order of
// the entities therefore decides the names. A single entity gets its own key alone.
HRESULT JMNameTokenPieces(IUnknown* domain, int featureId, const std::vector<int>& entities,
                          const std::vector<std::vector<unsigned char>>& keys, const char* bindName,
                          bool removeNamesFirst, std::vector<int>* familyIds) {
    static const char* const kFn = "JMNameTokenPieces";
    if (familyIds) familyIds->clear();
    if (entities.size() != keys.size() || !bindName) return TB_REPORT(E_INVALIDARG, nullptr, kFn);
    if (entities.empty()) return S_OK;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (keys[i].size() <= 1) return TB_REPORT(E_FAIL, "no tokens and no name ids", kFn);
        // Old names go just before the entity's first new one. Removing them in the second loop
        // would wipe out the names bound here.
        if (removeNamesFirst) NmRemoveNames(entities[i], 1);
        if (FAILED(BindWithKey(domain, entities[i], bindName, featureId, keys[i], 0))) return E_FAIL;
    }
    if (entities.size() > 1) {
        for (std::size_t i = 0; i < entities.size(); ++i) {
            // The first piece already has this key from the loop above, so only the later ones are
            // given it.
            if (i > 0 && FAILED(BindWithKey(domain, entities[i], bindName, featureId, keys.front(), 0)))
                return E_FAIL;
            // the piece's place: the first key and the piece's number from 1
            std::vector<unsigned char> piece = keys.front();
            const auto number = static_cast<std::uint32_t>(i + 1);
            // The number is appended low byte first, whatever the machine's byte order: piece 2
            // adds 2, 0, 0, 0 and piece 258 adds 2, 1, 0, 0.
            for (int b = 0; b < 4; ++b) piece.push_back(static_cast<unsigned char>(number >> (8 * b)));
            if (FAILED(BindWithKey(domain, entities[i], kTokenPieceBindFunc, featureId, piece, 0))) return E_FAIL;
        }
    }
    if (familyIds) {
        int id = 0;
        // Every piece is given the first piece's name id as its family. If that piece has no name
        // id the call answers 1, which is no failure, and the family ids are 0.
        if (FAILED(JMGetEntityNameId(entities.front(), &id))) return E_FAIL;
        familyIds->assign(entities.size(), id);
    }
    return S_OK;
}

HRESULT QXCreateSurfByBoundaryTokenAttribute(IUnknown* domain, int entity, int featureId, TokenList* tokens,
                                             bool isEdge) {
    if (!tokens || tokens->IsEmpty()) return E_FAIL;
    std::vector<unsigned char> key = tb::frame::BuildSurfByBoundaryKey(isEdge, *tokens);
    // Unlike the other token-naming functions, this one always removes the old names, once the
    // token list is known not to be empty.
    NmRemoveNames(entity, 1);
    return BindWithKey(domain, entity, kSurfByBoundaryBindFunc, featureId, key, 0);
}

// ---------------------------------------------------------------------------
// Name sets, caps and secondary solids.

int JMDoEntityNameSetsDiffer(TAG_LIST* a, TAG_LIST* b) {
    // An empty second set counts as different even from an empty first one, so a face without
    // sources does not match a cap.
    if (!b || b->ValidCount() == 0) return 1;
    std::vector<int> tokens, ids;
    for (int i = 0; i < b->Count(); ++i) {
        char kind = 0;
        int value = 0;
        // Entities with neither a token nor a name id are left out on both sides. Tokens and ids
        // are kept apart, so token 5 does not match name id 5.
        if ((*b)[i] && JMGetEntityTokenOrNameId((*b)[i], &kind, &value) == 0)
            (kind == 2 ? tokens : ids).push_back(value);
    }
    if (a) {
        for (int i = 0; i < a->Count(); ++i) {
            char kind = 0;
            int value = 0;
            if (!(*a)[i] || JMGetEntityTokenOrNameId((*a)[i], &kind, &value) != 0) continue;
            std::vector<int>& bag = kind == 2 ? tokens : ids;
            auto it = std::find(bag.begin(), bag.end(), value);
            if (it == bag.end()) return 1;
            // Each match is used up, so repeats count: tokens {5, 5} against {5} differ at the
            // second 5, while {4, 5} and {5, 4} agree. Whatever remains at the end was missing
            // from the first set.
            bag.erase(it);
        }
    }
    return (tokens.empty() && ids.empty()) ? 0 : 1;
}

// Answers 0 when the face was named as a cap, 1 when it is not this cap and E_FAIL on error. Cap
// type 1 is the top and 2 the bottom. Codes 0, 2 and 4 name nothing; code 3 names the face without
// comparing it.
HRESULT JMNameLoftCapFace(int sourceCount, int capCode, IUnknown* domain, int face, const int* sources,
                          int featureId, int resultBody, TAG_LIST* capList, int capType) {
    if (capCode == 0) return 1;
    if (capType != 1 && capType != 2) return E_FAIL;
    if (capCode < 1 || capCode > 4) return E_FAIL;
    if (capCode == 2 || capCode == 4) return 1;
    if (!capList) return E_FAIL;
    // With code 1 the face is the cap only if its source entities carry the same tokens and name
    // ids as the cap list.
    if (capCode == 1) {
        TAG_LIST src(sourceCount, sources);
        if (JMDoEntityNameSetsDiffer(capList, &src)) return 1;
    }
    HRESULT hr = capType == 1 ? NmNameTopCap(domain, face, featureId, resultBody)
                              : NmNameBottomCap(domain, face, featureId, resultBody);
    return FAILED(hr) ? E_FAIL : 0;
}

extern "C" HRESULT JMMonikerTableAttributeSecondarySolidSweep(IUnknown* feature, tagJMFaceToEdgeMap* map,
                                                              int startCapCode, TAG_LIST* startCaps, int endCapCode,
                                                              TAG_LIST* endCaps, int resultBody) {
    if (!pf::EntryCheck("JMMonikerTableAttributeSecondarySolidSweep")
             .Entities({resultBody})
             .List(startCaps)
             .List(endCaps))
        return pf::kForeignInput;
    int featureId = 0;
    ComPtr<IUnknown> domain;
    if (FAILED(FeatureIdAndDomain(feature, &featureId, domain)) || !map) return E_FAIL;
    for (int i = 0; i < map->count; ++i) {
        int face = map->faces[i];
        // Cap faces are kept out of source-based naming and left to NameCaps, which acts on code 3
        // alone; with another code they get no name here.
        if (!face || InList(startCaps, face) || InList(endCaps, face)) continue;
        if (FAILED(JMCreateUnknownEntityPathFromSources(domain, face, map->edgeCounts[i], map->edges[i], featureId,
                                                        resultBody)))
            return E_FAIL;
    }
    if (FAILED(NameCaps(domain, startCapCode, startCaps, featureId, resultBody, true))) return E_FAIL;
    if (FAILED(NameCaps(domain, endCapCode, endCaps, featureId, resultBody, false))) return E_FAIL;
    return S_OK;
}

// Differs from the plain sweep in that a face may fill several rows of the map. Rows (F, {1, 2}),
// (G, {3}) and (F, {2, 4}) name F once, from sources 1, 2 and 4, and G from 3.
HRESULT JMMonikerTableAttributeSecondarySolidSweepMerged(IUnknown* feature, tagJMFaceToEdgeMap* map,
                                                         int startCapCode, TAG_LIST* startCaps, int endCapCode,
                                                         TAG_LIST* endCaps, int namingContext) {
    int featureId = 0;
    ComPtr<IUnknown> domain;
    if (FAILED(FeatureIdAndDomain(feature, &featureId, domain)) || !map) return E_FAIL;
    std::vector<int> done;
    for (int i = 0; i < map->count; ++i) {
        int face = map->faces[i];
        if (!face || InList(startCaps, face) || InList(endCaps, face)) continue;
        if (std::find(done.begin(), done.end(), face) != done.end()) continue;  // each face named once
        done.push_back(face);
        std::vector<int> sources;
        // Starting at the current row is enough: had the face appeared in an earlier row, it would
        // already be in the done list.
        for (int j = i; j < map->count; ++j) {
            if (map->faces[j] != face) continue;
            for (int k = 0; k < map->edgeCounts[j]; ++k)
                if (std::find(sources.begin(), sources.end(), map->edges[j][k]) == sources.end())
                    sources.push_back(map->edges[j][k]);
        }
        if (FAILED(JMCreateUnknownEntityPathFromSources(domain, face, static_cast<int>(sources.size()), sources.data(),
                                                        featureId, namingContext)))
            return E_FAIL;
    }
    if (FAILED(NameCaps(domain, startCapCode, startCaps, featureId, namingContext, true))) return E_FAIL;
    if (FAILED(NameCaps(domain, endCapCode, endCaps, featureId, namingContext, false))) return E_FAIL;
    return S_OK;
}

HRESULT JMMonikerTableAttributeSecondarySolidLoft(IUnknown* feature, tagJMFaceToEdgeMap* map, int startCapCode,
                                                  TAG_LIST* startCaps, int endCapCode, TAG_LIST* endCaps,
                                                  int resultBody) {
    int featureId = 0;
    if (FAILED(NmGetFeatureId(feature, &featureId))) return E_FAIL;
    ComPtr<IUnknown> domain;
    HRESULT hr = FsGetFeatureDomain(feature, &domain, 1);
    if (SUCCEEDED(hr) && !domain) hr = E_FAIL;
    if (FAILED(hr)) return TB_REPORT(hr, "feature domain", "JMMonikerTableAttributeSecondarySolidLoft");
    if (!map) return E_FAIL;
    // Each cap is given to at most one face, the first in map order that qualifies. With code 3 on
    // both sides there is no comparison, so the first nonzero face becomes the start cap and the
    // next one the end cap.
    bool startNamed = false, endNamed = false;
    for (int i = 0; i < map->count; ++i) {
        int face = map->faces[i];
        if (!face) continue;
        if (!startNamed && startCapCode != 0) {
            HRESULT r = JMNameLoftCapFace(map->edgeCounts[i], startCapCode, domain, face, map->edges[i], featureId,
                                          resultBody, startCaps, 1);
            if (FAILED(r)) return E_FAIL;
            if (r == 0) {
                startNamed = true;
                // A face named as a cap must not go on to the end cap test or be named from its
                // sources as well.
                continue;
            }
        }
        if (!endNamed && endCapCode != 0) {
            HRESULT r = JMNameLoftCapFace(map->edgeCounts[i], endCapCode, domain, face, map->edges[i], featureId,
                                          resultBody, endCaps, 2);
            if (FAILED(r)) return E_FAIL;
            if (r == 0) {
                endNamed = true;
                continue;
            }
        }
        // An answer of 1 means the face has neither a token nor a name id, or could not be asked;
        // such a face is passed over.
        if (JMHasTokenOrNameId(face) == 1) continue;
        if (FAILED(JMCreateUnknownEntityPathFromSources(domain, face, map->edgeCounts[i], map->edges[i], featureId,
                                                        resultBody)))
            return E_FAIL;
    }
    return S_OK;
}

extern "C" HRESULT JMMonikerTableAttributeSecondarySolid(IUnknown* feature, int bodyToClean, tagJMFaceToEdgeMap* map,
                                                         int kind, int startCapCode, TAG_LIST* startCaps,
                                                         int endCapCode, TAG_LIST* endCaps, int resultBody) {
    if (!pf::EntryCheck("JMMonikerTableAttributeSecondarySolid")
             .Entities({bodyToClean, resultBody})
             .List(startCaps)
             .List(endCaps))
        return pf::kForeignInput;
    // Stands for any kind other than 0 (sweep) and 1 (loft), which names nothing and fails.
    HRESULT hr = E_FAIL;
    if (kind == 0)
        hr = JMMonikerTableAttributeSecondarySolidSweep(feature, map, startCapCode, startCaps, endCapCode, endCaps,
                                                        resultBody);
    else if (kind == 1)
        hr = JMMonikerTableAttributeSecondarySolidLoft(feature, map, startCapCode, startCaps, endCapCode, endCaps,
                                                       resultBody);
    // The edge tokens go last, because naming reads them from the source edges. They are removed
    // whether or not naming succeeded, and the outcome of the removal does not change the returned
    // status.
    JMDeleteEdgeTokenAttributes(bodyToClean);
    return hr;
}

extern "C" HRESULT QX_GetMonikerTableForTheGivenFeature(IUnknown* domain, IUnknown* feature, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(domain);
    if (!context) return E_NOINTERFACE;
    ReObjectKey* key = nullptr;
    HRESULT hr = ReObjectKeyCreate(&key);
    // Success without a key is reported as lack of memory, so that S_OK is not returned without a
    // table.
    if (FAILED(hr) || !key) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    hr = context->GetObjectKey(feature, key);
    // The context can answer with success and leave the key unset; the table lookup needs a set
    // key, so this counts as failure. The key is destroyed on both outcomes.
    if (SUCCEEDED(hr) && !ReObjectKeyIsSet(key)) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = FsGetFeatureMonikerTable(feature, key, 1, table);
    ReObjectKeyDestroy(key);
    return hr;
}

// Tells whether the entries of a appear in another order than in b. With b = {10, 20, 30}, a =
// {10, 30, 20} gives places 0, 2 and 1, and the step back from 2 to 1 answers 1. Entries missing
// from b are ignored, and a repeated entry is no step back.
int JMAreEntitiesOutOfOrder(int count, int n, const int* a, const int* b) {
    int previous = -1;
    for (int i = 0; i < count; ++i) {
        int pos = -1;
        for (int k = 0; k < n; ++k)
            if (b[k] == a[i]) {
                pos = k;
                break;
            }
        if (pos < 0) continue;
        if (pos < previous) return 1;
        previous = pos;
    }
    return 0;
}

// Stops at the first inner loop found. Otherwise the returned status is that of the last loop
// asked, and a loop whose type cannot be read does not end the search. A null list gives false and
// GM_ERR_OK.
int JMHasInnerLoop(TAG_LIST* faces, bool* out) {
    *out = false;
    int status = GM_ERR_OK;
    if (!faces) return status;
    for (int i = 0; i < faces->Count(); ++i) {
        if (!(*faces)[i]) continue;
        TAG_LIST loops;
        FuAskTopolOfClass((*faces)[i], GM_CLASS_loop, &loops);
        for (int k = 0; k < loops.Count(); ++k) {
            int type = 0;
            status = GM_LOOP_ask_type(loops[k], &type);
            if (status == GM_ERR_OK && (type == GM_LOOP_type_inner || type == GM_LOOP_type_inner_singular)) {
                *out = true;
                return status;
            }
        }
    }
    return status;
}
