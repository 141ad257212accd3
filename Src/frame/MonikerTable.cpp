/*
 * Keeps a list of monikers, each with a token and a domain id, and finds the entry that names a
 * given kernel entity. FindPath looks in the entity map first; when the map is empty it opens a
 * lookup pass, which decodes the waiting monikers and asks each path about one entity. The pass
 * borrows paths from m_decoded, and the map and the pass hold entry pointers, so the pass must be
 * closed before entries are deleted or the domain changes. The interface parts forward to the
 * table, and loading or saving goes through a stream channel.
 */
#include "frame/MonikerTable.h"

#include "frame/FrameReport.h"

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_path_entity.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

using namespace tb::frame;

// The old bytes are dropped before the copy, so bytes must not point into this entry's own buffer.
// A failure leaves the entry without a moniker. Length 0 succeeds and gives an empty moniker; a
// negative length, or a positive one with null bytes, fails.
bool MonikerTableEntry::SetMoniker(int length, const unsigned char* bytes) {
    delete[] monikerBytes;
    monikerBytes = nullptr;
    monikerLength = 0;
    if (length <= 0 || !bytes) return length == 0;
    monikerBytes = new (std::nothrow) unsigned char[static_cast<std::size_t>(length)];
    if (!monikerBytes) return false;
    std::memcpy(monikerBytes, bytes, static_cast<std::size_t>(length));
    monikerLength = length;
    return true;
}

// ---------------------------------------------------------------------------
// Naming-service and document-manager steps.

namespace {

// Class ids of the host's part-document domains, in which names resolve
// within the document only.
constexpr CLSID CLSID_HostPartDocument = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e201");
constexpr CLSID CLSID_HostPartDocumentObject = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e200");

// Persistent id of an object in its owning document, followed by the
// manager's follow-up call with that id (or 0 when none was given).
HRESULT PersistentIdOf(IUnknown* object, std::int32_t* id) {
    ComPtr<IJDocumentManager> doc;
    HRESULT hr = ReGetOwningDocument(object, &doc);
    if (FAILED(hr)) return hr;
    if (!doc) return E_FAIL;
    int value = 0;
    hr = doc->GetPersistentId(object, &value, 0);
    doc->ClosePersistentId(SUCCEEDED(hr) ? value : 0, 0);
    if (SUCCEEDED(hr)) *id = value;
    return hr;
}

// The naming service resolves names in domains of the two part-document
// classes without, and in any other domain with, cross-document resolution.
int ResolutionFlagOf(IUnknown* domain) {
    // A missing domain, or one whose class cannot be asked, is treated like any other domain.
    if (!domain) return 1;
    CLSID cls{};
    if (FAILED(ReGetObjectClassId(domain, &cls))) return 1;
    return (cls == CLSID_HostPartDocument || cls == CLSID_HostPartDocumentObject) ? 0 : 1;
}

}  // namespace

HRESULT JMonikerTable::ResolveEntry(MonikerTableEntry* e, IUnknown* domain, TAG_LIST* bodies, const char* reporter) {
    NmPath* path = nullptr;
    HRESULT hr = NmLoadPath(e->monikerLength, e->monikerBytes, domain, &path, 0, 0);
    if (FAILED(hr) || !path) {
        if (path) NmFreePath(path);
        return TB_REPORT(FAILED(hr) ? hr : E_FAIL, "moniker cannot be loaded", reporter);
    }
    // The outcome is judged by the entities found, not by a status. kEntryResolvedToNothing keeps
    // OpenLookupPass from trying the entry again until ResetResolution.
    NmResolvePath(path, bodies, domain, &e->entities, 0, 0, 0, 0, 0, ResolutionFlagOf(domain));
    NmFreePath(path);
    e->resolutionState = e->entities.ValidCount() == 0 ? kEntryResolvedToNothing : kEntryResolved;
    return S_OK;
}

// ---------------------------------------------------------------------------

JMonikerTable::JMonikerTable(IUnknown* outer) : CPersistObject(outer) {
    m_xPersist.owner = this;
    m_xTable.owner = this;
    m_xCleanup.owner = this;
    IncrementObjectCount();
}

JMonikerTable::~JMonikerTable() {
    ClearEntries();
    if (m_pDomainKey) ReObjectKeyDestroy(m_pDomainKey);
    m_pDomainKey = nullptr;
    if (m_pDomainContext) m_pDomainContext->Release();
    m_pDomainContext = nullptr;
    DecrementObjectCount();
}

void JMonikerTable::ClearEntries() {
    // The pass goes first, because its waiting list uses paths owned by m_decoded. The map is
    // emptied along with the entries, since its values point at them.
    CloseLookupPass(false);
    for (auto& [e, d] : m_decoded) NmFreePath(d.path);
    m_decoded.clear();
    for (MonikerTableEntry* e : m_entries) delete e;
    m_entries.clear();
    m_entityMap.clear();
}

// Returns the path decoded from the entry's moniker, or null when it cannot be loaded. The path
// belongs to m_decoded and must not be freed by the caller. It is kept with a copy of its bytes,
// so once SetMoniker has changed the entry, the next call sees the difference and decodes again. A
// null result is kept in the same way.
const NmPath* JMonikerTable::DecodedPath(MonikerTableEntry* e) {
    auto it = m_decoded.find(e);
    const auto same = [e](const Decoded& d) {
        return static_cast<std::int32_t>(d.bytes.size()) == e->monikerLength &&
               (e->monikerLength == 0 || std::memcmp(d.bytes.data(), e->monikerBytes, d.bytes.size()) == 0);
    };
    if (it != m_decoded.end() && same(it->second)) return it->second.path;
    // The stale path must go, because emplace below would not replace a record that is already
    // there.
    if (it != m_decoded.end()) {
        NmFreePath(it->second.path);
        m_decoded.erase(it);
    }
    Decoded d;
    if (e->monikerLength > 0 && e->monikerBytes) d.bytes.assign(e->monikerBytes, e->monikerBytes + e->monikerLength);
    // Loaded without a domain, so one decoded path serves passes in different domains; the domain
    // is given when the path is resolved.
    if (FAILED(NmLoadPath(e->monikerLength, e->monikerBytes, nullptr, &d.path, 0, 0)) && d.path) {
        NmFreePath(d.path);
        d.path = nullptr;
    }
    const NmPath* path = d.path;
    m_decoded.emplace(e, std::move(d));
    return path;
}

// Needed before an entry is deleted: m_decoded is keyed by the entry's address, which a later
// entry could get again. No pass may be open, as its waiting list would keep the freed path.
void JMonikerTable::ForgetDecodedPath(MonikerTableEntry* e) {
    auto it = m_decoded.find(e);
    if (it == m_decoded.end()) return;
    NmFreePath(it->second.path);
    m_decoded.erase(it);
}

// Starts a pass for one domain and queues the entries that still need resolving, normally without
// resolving them.
HRESULT JMonikerTable::OpenLookupPass(IUnknown* feature, TAG_LIST* bodies) {
    CloseLookupPass(false);
    std::int32_t domainId = 0;
    HRESULT hr = QueryDomainId(feature, &domainId);
    if (FAILED(hr)) return hr;
    IUnknown* domain = m_pDomainContext;
    ComPtr<IUnknown> featureDomain;
    if (!domain && SUCCEEDED(FsGetFeatureDomain(feature, &featureDomain, 1))) domain = featureDomain.Get();
    m_pass.open = true;
    m_pass.domainId = domainId;
    m_pass.domain = domain;
    // The pass needs its own reference, because featureDomain gives up its one when this method
    // returns. CloseLookupPass releases it.
    if (domain) domain->AddRef();
    // The bodies are copied because later FindPath calls use them, when the caller's list may be
    // gone; haveBodies keeps a null list apart from an empty one.
    m_pass.haveBodies = bodies != nullptr;
    m_pass.bodies.Destroy();
    for (int i = 0; bodies && i < bodies->Count(); ++i) m_pass.bodies.Add((*bodies)[i]);
    // The entries a whole resolution at the start would resolve, in order; a
    // moniker that cannot be loaded fails the lookup as that resolution
    // would, after the entries before it.
    for (MonikerTableEntry* e : m_entries) {
        // Id 0 belongs to each domain: in a pass for domain 7, entries with 0 and 7 take part and
        // one with 9 is left out.
        if (e->domainId != 0 && e->domainId != domainId) continue;
        if (e->entities.ValidCount() != 0 || e->resolutionState == kEntryResolvedToNothing) continue;
        const NmPath* path = DecodedPath(e);
        if (!path) {
            // as the whole resolution: the entries before it resolved and
            // mapped, this one reported
            for (MonikerTableEntry* before : m_entries) {
                if (before == e) break;
                if (before->domainId != 0 && before->domainId != domainId) continue;
                auto waiting = m_pass.waiting.find(before);
                if (waiting != m_pass.waiting.end()) {
                    NmResolvePath(waiting->second, bodies, domain, &before->entities, 0, 0, 0, 0, 0,
                                  ResolutionFlagOf(domain));
                    before->resolutionState =
                        before->entities.ValidCount() == 0 ? kEntryResolvedToNothing : kEntryResolved;
                }
                // emplace keeps an existing record, so the earliest entry wins an entity that
                // several name.
                for (int i = 0; i < before->entities.Count(); ++i) m_entityMap.emplace(before->entities[i], before);
            }
            // Closing releases the pass's reference only; domain stays valid for ResolveEntry
            // through featureDomain or m_pDomainContext.
            CloseLookupPass(false);
            return ResolveEntry(e, domain, bodies, "JMonikerTable::FindPath");
        }
        m_pass.waiting.emplace(e, path);
    }
    return S_OK;
}

// Asks the entries in list order and stops at the first that names the entity, so with entries A
// and B both naming entity 12, A is returned. A waiting entry is fully resolved here only when the
// naming service cannot answer from the path alone.
HRESULT JMonikerTable::FindInLookupPass(int entity, MonikerTableEntry** out) {
    TAG_LIST* bodies = m_pass.haveBodies ? &m_pass.bodies : nullptr;
    // the entity's names and its faces' names read once for all entries
    struct ResolveBatch {
        ResolveBatch() { NmBeginResolveBatch(); }
        ~ResolveBatch() { NmEndResolveBatch(); }
    } batch;
    for (MonikerTableEntry* e : m_entries) {
        if (e->domainId != 0 && e->domainId != m_pass.domainId) continue;
        bool names = false;
        auto waiting = m_pass.waiting.find(e);
        if (waiting != m_pass.waiting.end()) {
            const HRESULT asked = NmPathNamesEntity(waiting->second, bodies, entity);
            // S_OK means the path names the entity and S_FALSE that it does not; in both cases the
            // entry stays waiting.
            if (asked == S_OK || asked == S_FALSE) {
                names = asked == S_OK;
            } else {
                // only the whole resolution can tell
                NmResolvePath(waiting->second, bodies, m_pass.domain, &e->entities, 0, 0, 0, 0, 0,
                              ResolutionFlagOf(m_pass.domain));
                e->resolutionState = e->entities.ValidCount() == 0 ? kEntryResolvedToNothing : kEntryResolved;
                // Now resolved: later lookups in this pass use the entry's entities instead of its
                // path.
                m_pass.waiting.erase(waiting);
                names = e->entities.Contains(entity);
            }
        } else {
            names = e->entities.Contains(entity);
        }
        if (names) {
            *out = e;
            return S_OK;
        }
    }
    return S_FALSE;
}

// With resolveWaiting, entries still waiting are resolved in the pass's own domain before it ends;
// without it they stay unresolved for a later pass. SetDomainContext, FixupMonikersAndDomains and
// RemoveEntriesOfFeature ask for the first, as they change the domain or the entries the pass
// works with. A closed pass is left alone, so the call may be repeated.
void JMonikerTable::CloseLookupPass(bool resolveWaiting) {
    if (!m_pass.open) return;
    if (resolveWaiting) {
        // what the whole resolution at the start would have left: every
        // entry resolved and mapped, the earliest winning
        TAG_LIST* bodies = m_pass.haveBodies ? &m_pass.bodies : nullptr;
        NmBeginResolveBatch();
        for (MonikerTableEntry* e : m_entries) {
            if (e->domainId != 0 && e->domainId != m_pass.domainId) continue;
            auto waiting = m_pass.waiting.find(e);
            if (waiting != m_pass.waiting.end()) {
                NmResolvePath(waiting->second, bodies, m_pass.domain, &e->entities, 0, 0, 0, 0, 0,
                              ResolutionFlagOf(m_pass.domain));
                e->resolutionState = e->entities.ValidCount() == 0 ? kEntryResolvedToNothing : kEntryResolved;
            }
            // An entity already recorded keeps its record, even one recorded with no entry.
            for (int i = 0; i < e->entities.Count(); ++i) m_entityMap.emplace(e->entities[i], e);
        }
        NmEndResolveBatch();
    }
    // Assigning a fresh LookupPass only forgets the raw pointer, so the reference is given up
    // first. The waiting paths stay with m_decoded.
    if (m_pass.domain) m_pass.domain->Release();
    m_pass = LookupPass{};
}

HRESULT JMonikerTable::InternalQueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // COM identity needs the same IUnknown pointer from each query, so this is the object's own
    // unknown and not an interface part.
    if (iid == IID_IUnknown) {
        *object = GetOwnUnknown();
    } else if (iid == IJMLoftSweepMonikerTableImp::iid) {
        *object = static_cast<IJMLoftSweepMonikerTableImp*>(&m_xTable);
    } else if (iid == IJPersist::iid || iid == IID_IPersist) {
        *object = static_cast<IJPersist*>(&m_xPersist);
    } else if (iid == IJMonikerTableCleanup::iid) {
        *object = static_cast<IJMonikerTableCleanup*>(&m_xCleanup);
    } else {
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
}

HRESULT JMonikerTable::QueryDomainId(IUnknown* feature, std::int32_t* id) {
    static const char* const kFn = "JMonikerTable::XIJMLoftSweepMonikerTableImp::FindPath";
    if (m_pDomainContext) {
        // 0 means not asked yet; SetDomainContext and ResetResolution put it back to 0, so an id
        // is not carried over to another context.
        if (m_nDomainId != 0) {
            *id = m_nDomainId;
            return S_OK;
        }
        HRESULT hr = PersistentIdOf(m_pDomainContext, &m_nDomainId);
        if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
        *id = m_nDomainId;
        return S_OK;
    }
    ComPtr<IUnknown> domain;
    HRESULT hr = FsGetFeatureDomain(feature, &domain, 1);
    if (SUCCEEDED(hr) && !domain) hr = E_FAIL;
    if (SUCCEEDED(hr)) hr = PersistentIdOf(domain, id);
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
    return S_OK;
}

HRESULT JMonikerTable::FindPath(IUnknown* feature, int entity, TAG_LIST* bodies, MonikerTableEntry** out) {
    *out = nullptr;
    // An empty map starts a pass. A lookup that gets past this point has its entity recorded,
    // found or not, so later calls stay in that pass until the map is cleared.
    if (m_entityMap.empty() && !m_entries.empty()) {
        // First lookup of a pass: the entries of this domain (and of any
        // domain) waiting for resolution are taken in list order; the
        // earliest entry wins an entity.
        HRESULT hr = OpenLookupPass(feature, bodies);
        if (FAILED(hr)) return hr;
    }
    auto known = m_entityMap.find(entity);
    if (known != m_entityMap.end()) {
        *out = known->second;
        // An entity recorded without an entry gives S_FALSE at once, with no second search.
        return *out ? S_OK : S_FALSE;
    }
    MonikerTableEntry* found = nullptr;
    if (m_pass.open) FindInLookupPass(entity, &found);
    // A lookup of an unknown entity records it with no entry.
    m_entityMap[entity] = found;
    *out = found;
    return found ? S_OK : S_FALSE;
}

// Appends an entry and gets its entities in one of three ways: from the caller's list, by
// resolving the moniker at once, or not at all, leaving it for a later lookup. The entry is in the
// list before resolution is tried, so a moniker that cannot be loaded still yields an entry and
// S_OK.
HRESULT JMonikerTable::AddEntry(int length, const unsigned char* bytes, IUnknown* domain, TAG_LIST* bodies,
                                TAG_LIST* entities, MonikerTableEntry** added, bool resolve) {
    if (added) *added = nullptr;
    auto* e = new (std::nothrow) MonikerTableEntry;
    if (!e) return E_OUTOFMEMORY;
    e->token = m_nNextToken;
    e->SetMoniker(length, bytes);
    if (!m_bSkipEntryDomain && domain) {
        std::int32_t id = 0;
        if (SUCCEEDED(PersistentIdOf(domain, &id))) e->domainId = id;
    }
    m_entries.push_back(e);
    ++m_nNextToken;

    bool given = false;
    // Only a non-zero tag counts as given: a list {0, 0} falls through to resolving, while {0, 41}
    // stores 41 alone.
    if (entities)
        for (int i = 0; i < entities->Count() && !given; ++i) given = (*entities)[i] != 0;
    if (given) {
        for (int i = 0; i < entities->Count(); ++i)
            if ((*entities)[i] != 0) e->entities.Add((*entities)[i]);
        e->resolutionState = kEntryResolved;
    } else if (resolve) {
        ResolveEntry(e, domain, bodies, "JMonikerTable::AddEntry");  // failure reported, entry stays unresolved
    }
    // Corrects the kEntryResolved set above when none of the given tags counts as valid.
    if (e->resolutionState != kEntryUnresolved)
        e->resolutionState = e->entities.ValidCount() == 0 ? kEntryResolvedToNothing : kEntryResolved;
    // Plain assignment, unlike emplace in a pass: here the newest entry takes over an entity from
    // an older one.
    for (int i = 0; i < e->entities.Count(); ++i) m_entityMap[e->entities[i]] = e;
    if (added) *added = e;
    return S_OK;
}

HRESULT JMonikerTable::SetDomainContext(IUnknown* domain) {
    // A context still held from an earlier pass is let go, not leaked.
    CloseLookupPass(true);
    // Taken before the old reference is released, so setting the context that is already held
    // cannot destroy it in between.
    if (domain) domain->AddRef();
    if (m_pDomainContext) m_pDomainContext->Release();
    m_pDomainContext = domain;
    // Makes QueryDomainId ask the new context; the empty map makes the next FindPath open a pass
    // for it.
    m_nDomainId = 0;
    m_entityMap.clear();
    return S_OK;
}

HRESULT JMonikerTable::ResetResolution() {
    CloseLookupPass(false);
    for (MonikerTableEntry* e : m_entries) {
        // Both the empty entities and the unresolved state are needed for OpenLookupPass to queue
        // the entry again. Decoded paths are kept, as the monikers do not change.
        e->entities.Destroy();
        e->resolutionState = kEntryUnresolved;
    }
    if (m_pDomainContext) m_pDomainContext->Release();
    m_pDomainContext = nullptr;
    m_nDomainId = 0;
    m_entityMap.clear();
    return S_OK;
}

HRESULT JMonikerTable::CopyEntriesFrom(IUnknown* source, IUnknown* domain) {
    if (!source || !domain) return E_INVALIDARG;
    // Copies go only into an empty table, so the tokens brought along cannot meet existing ones.
    if (!m_entries.empty()) return E_FAIL;
    ComPtr<IJMLoftSweepMonikerTableImp> src = ComQuery<IJMLoftSweepMonikerTableImp>(source);
    JMonikerTable* from = nullptr;
    if (!src || FAILED(src->GetTableObject(&from)) || !from) return E_FAIL;
    if (from == this) return S_OK;
    std::int32_t largest = 0;
    bool any = false;
    for (MonikerTableEntry* s : from->m_entries) {
        // AddEntry takes the domain id from the domain passed here, so a copy does not carry over
        // the id of its source entry.
        MonikerTableEntry* e = nullptr;
        // Copied entries start unresolved: no resolution is attempted here.
        AddEntry(s->monikerLength, s->monikerBytes, domain, nullptr, nullptr, &e, false);
        if (!e) return E_OUTOFMEMORY;
        for (auto it = m_entityMap.begin(); it != m_entityMap.end();)
            it = it->second == e ? m_entityMap.erase(it) : std::next(it);
        e->entities.Destroy();
        e->token = s->token;
        e->resolutionState = kEntryUnresolved;
        // any lets the first token count even if it is below 0. Tokens 3, 8 and 5 give largest 8,
        // so the next new entry gets 9.
        if (!any || s->token > largest) {
            largest = s->token;
            any = true;
        }
    }
    // The copies keep their tokens; new entries continue after the largest.
    if (any) m_nNextToken = largest + 1;
    return S_OK;
}

HRESULT JMonikerTable::FixupMonikersAndDomains(const std::vector<std::int32_t>* oldIds, int newId) {
    static const char* const kFn = "JMonikerTable::FixupMonikersAndDomains";
    CloseLookupPass(true);  // resolved with the monikers and domains it began with
    ComPtr<IJDocumentManager> doc;
    HRESULT hr = ReGetOwningDocument(GetControllingUnknown(), &doc);
    if (SUCCEEDED(hr) && !doc) hr = E_FAIL;
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
    if (!oldIds || oldIds->empty() || newId == 0) return E_INVALIDARG;
    for (MonikerTableEntry* e : m_entries) {
        // Only entries bound to one of the old ids change: with oldIds 4 and 9 and newId 12,
        // entries with 4, 7 and 0 end with 12, 7 and 0.
        if (e->domainId == 0 || std::find(oldIds->begin(), oldIds->end(), e->domainId) == oldIds->end())
            continue;
        ComPtr<IUnknown> object;
        // When the old id no longer leads to an object, the moniker is kept and only the id is
        // replaced.
        if (SUCCEEDED(doc->ObjectFromId(e->domainId, &IID_IUnknown, object.AsOut())) && object) {
            ComPtr<IJTopoProxyResolver> resolver = ComQuery<IJTopoProxyResolver>(object);
            if (!resolver) return TB_REPORT(E_NOINTERFACE, nullptr, kFn);
            ComPtr<IUnknown> feature;
            // From here each step runs only if the one before succeeded, so the bytes and the path
            // are freed in one place below before an error is returned.
            hr = resolver->GetCurrentObject(0, &feature);
            if (SUCCEEDED(hr) && !feature) hr = E_POINTER;
            int featureId = 0;
            if (SUCCEEDED(hr)) hr = NmGetFeatureId(feature, &featureId);
            NmPath* path = nullptr;
            if (SUCCEEDED(hr)) hr = NmLoadPath(e->monikerLength, e->monikerBytes, object, &path, 0, 0);
            if (SUCCEEDED(hr)) hr = NmRetargetPath(path, featureId);
            int length = 0;
            unsigned char* bytes = nullptr;
            if (SUCCEEDED(hr)) hr = NmGetPathBytes(path, &length, &bytes);
            // SetMoniker copies the bytes, so the naming service's buffer can be freed right
            // after. DecodedPath notices the new moniker by comparing bytes.
            if (SUCCEEDED(hr) && !e->SetMoniker(length, bytes)) hr = E_OUTOFMEMORY;
            if (bytes) NmFreePathBytes(bytes);
            if (path) NmFreePath(path);
            if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
        }
        e->domainId = newId;
    }
    return S_OK;
}

HRESULT JMonikerTable::GetEntry(int index, unsigned char** key, int* token) {
    if (index < 0 || index >= EntryCount()) return E_FAIL;
    auto it = m_entries.begin();
    std::advance(it, index);
    MonikerTableEntry* e = *it;
    if (!e) return E_FAIL;
    // Set before the key is copied, so the token is filled in even when the copy fails.
    if (token) *token = e->token;
    return NmCopyMonikerToKey(e->monikerLength, e->monikerBytes, key);
}

// The new key is complete before the old one is destroyed, so a failure keeps the domain as it
// was. Failure is reported as 1, which is S_FALSE and passes SUCCEEDED; a caller has to compare
// with S_OK.
HRESULT JMonikerTable::SetDomain(IUnknown* keySource) {
    ReObjectKey* key = nullptr;
    if (FAILED(ReObjectKeyCreate(&key)) || !key) return 1;
    if (FAILED(ReObjectKeyFromObject(keySource, key))) {
        ReObjectKeyDestroy(key);
        return 1;
    }
    if (m_pDomainKey) ReObjectKeyDestroy(m_pDomainKey);
    m_pDomainKey = key;
    return S_OK;
}

HRESULT JMonikerTable::IsSameDomain(const ReObjectKey* key) const {
    // A missing key on either side gives 1, so two tables without a key do not count as the same
    // domain.
    if (!key || !m_pDomainKey) return 1;
    return ReObjectKeyEquals(key, m_pDomainKey) ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Persistence.

namespace {

// The relationship engine's stream seen as a moniker-stream channel; the
// stream is also the archive of the domain key.
class ReStreamChannel final : public MonikerStreamChannel {
public:
    explicit ReStreamChannel(ReStream* s) : s_(s) {}
    std::uint32_t Flags() const override { return s_->flags; }
    HRESULT Transfer(void* data, std::uint32_t size) override { return ReStreamTransfer(s_, size, data); }
    // Bytes left to read, 60 at position 40 of 100, or -1 when the stream is not loading or stands
    // past its end, where the subtraction would wrap.
    std::int64_t Remaining() const override {
        if (!(s_->flags & ReStreamLoad) || s_->position > s_->bytes.size()) return -1;
        return static_cast<std::int64_t>(s_->bytes.size() - s_->position);
    }
    HRESULT SaveKey(const void* key) override {
        ReObjectKey unset{};  // a table that never had a domain saves an unset key
        return ReObjectKeySave(key ? static_cast<const ReObjectKey*>(key) : &unset, s_, 0);
    }
    // On success the key belongs to the caller, who gives it back through FreeKey; a key that
    // could not be loaded is destroyed here.
    HRESULT LoadKey(void** key) override {
        *key = nullptr;
        ReObjectKey* k = nullptr;
        HRESULT hr = ReObjectKeyCreate(&k);
        if (FAILED(hr) || !k) return E_OUTOFMEMORY;
        hr = ReObjectKeyLoad(k, s_, 0);
        if (FAILED(hr)) {
            ReObjectKeyDestroy(k);
            return hr;
        }
        *key = k;
        return S_OK;
    }
    void FreeKey(void* key) override { if (key) ReObjectKeyDestroy(static_cast<ReObjectKey*>(key)); }

private:
    ReStream* s_;
};

}  // namespace

HRESULT JMonikerTable::Serialize(ReStream* stream) {
    if (!stream) return E_POINTER;
    ReStreamChannel ch(stream);
    return Serialize(ch);
}

HRESULT JMonikerTable::Serialize(MonikerStreamChannel& ch) {
    const std::uint32_t flags = ch.Flags();
    if (flags & kStreamSkip) return S_OK;
    if (flags & kStreamLoad) {
        // Loading replaces the table: entries and key go first, so a failed
        // load leaves an empty table, never a partial one.
        ClearEntries();
        if (m_pDomainKey) ch.FreeKey(m_pDomainKey);
        m_pDomainKey = nullptr;
        m_nVersion = kMonikerTableVersion;
        m_nNextToken = 1;
        MonikerTableImage img;
        HRESULT hr = LoadMonikerTable(ch, img);
        if (FAILED(hr)) return hr;
        // Entries are gathered in a list of their own and swapped in once all exist, so running
        // out of memory midway leaves the table empty.
        std::list<MonikerTableEntry*> loaded;
        for (MonikerImageEntry& s : img.entries) {
            auto* e = new (std::nothrow) MonikerTableEntry;
            if (!e || !e->SetMoniker(static_cast<int>(s.bytes.size()), s.bytes.data())) {
                delete e;
                for (MonikerTableEntry* x : loaded) delete x;
                // The table has not taken over the key yet, so it is freed here.
                ch.FreeKey(img.key);
                return E_OUTOFMEMORY;
            }
            e->token = s.token;
            // Token, moniker and domain id are what an entry gets back from the image; what it
            // resolved to is worked out again after loading.
            e->domainId = s.domainId;
            loaded.push_back(e);
        }
        m_entries.swap(loaded);
        m_nVersion = img.version;
        m_nNextToken = img.nextToken;
        m_pDomainKey = static_cast<ReObjectKey*>(img.key);
        return S_OK;
    }
    if (flags & kStreamSave) {
        // The views point at the entries' own bytes, so the entries must stay unchanged until the
        // save is done.
        std::vector<MonikerEntryView> views;
        views.reserve(m_entries.size());
        for (const MonikerTableEntry* e : m_entries)
            views.push_back({e->token, e->monikerLength, e->monikerBytes, e->domainId});
        return SaveMonikerTable(ch, m_nVersion, m_nNextToken, m_pDomainKey, views);
    }
    return E_UNEXPECTED;
}

HRESULT JMonikerTable::Convert(ReStream* stream) {
    static const char* const kFn = "JMonikerTable::XIJPersist::Convert";
    int from = 1, to = 1;
    HRESULT hr = ReStreamConvert(stream, CLSID_JMonikerTable, &from, &to);
    if (FAILED(hr)) return TB_REPORT(hr, "stream conversion failed", kFn);
    hr = Serialize(stream);
    if (FAILED(hr)) return TB_REPORT(hr, "stream transfer failed", kFn);
    return hr;
}

// ---------------------------------------------------------------------------
// Interface parts.

JMonikerTable* JMonikerTable::XIJPersist::This() { return owner; }
// This part counts and queries through the External calls, while the other two go to the object's
// own unknown.
HRESULT JMonikerTable::XIJPersist::QueryInterface(REFIID iid, void** o) { return This()->ExternalQueryInterface(iid, o); }
ULONG JMonikerTable::XIJPersist::AddRef() { return This()->ExternalAddRef(); }
ULONG JMonikerTable::XIJPersist::Release() { return This()->ExternalRelease(); }
HRESULT JMonikerTable::XIJPersist::GetClassID(CLSID* clsid) {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_JMonikerTable;
    return S_OK;
}
void* JMonikerTable::XIJPersist::GetPersistObject() { return This(); }
HRESULT JMonikerTable::XIJPersist::Serialize(ReStream* s) { return This()->Serialize(s); }
HRESULT JMonikerTable::XIJPersist::Convert(ReStream* s) { return This()->Convert(s); }

// Deletes the entries whose moniker names the feature. Entries with an empty moniker, or one that
// cannot be loaded, are kept. S_FALSE tells that none was removed.
HRESULT JMonikerTable::RemoveEntriesOfFeature(int featureId, int* removed) {
    if (removed) *removed = 0;
    // Must come before a delete, as the pass holds pointers to the entries and their paths.
    CloseLookupPass(true);
    int gone = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        MonikerTableEntry* e = *it;
        NmPath* path = nullptr;
        const bool names = e && e->monikerLength > 0 &&
                           NmLoadPath(e->monikerLength, e->monikerBytes, nullptr, &path, 0, 0) == S_OK &&
                           NmPathNamesFeature(path, featureId) == S_OK;
        NmFreePath(path);
        if (!names) {
            ++it;
            continue;
        }
        // Records that point at the entry go before it is deleted, or FindPath would hand out a
        // dead pointer. If that empties the map while entries remain, the next lookup starts a new
        // pass.
        for (auto m = m_entityMap.begin(); m != m_entityMap.end();)
            m = m->second == e ? m_entityMap.erase(m) : std::next(m);
        ForgetDecodedPath(e);
        delete e;
        it = m_entries.erase(it);
        ++gone;
    }
    if (removed) *removed = gone;
    return gone > 0 ? S_OK : S_FALSE;
}

JMonikerTable* JMonikerTable::XIJMonikerTableCleanup::This() { return owner; }
HRESULT JMonikerTable::XIJMonikerTableCleanup::QueryInterface(REFIID iid, void** o) {
    return This()->GetOwnUnknown()->QueryInterface(iid, o);
}
ULONG JMonikerTable::XIJMonikerTableCleanup::AddRef() { return This()->GetOwnUnknown()->AddRef(); }
ULONG JMonikerTable::XIJMonikerTableCleanup::Release() { return This()->GetOwnUnknown()->Release(); }
HRESULT JMonikerTable::XIJMonikerTableCleanup::RemoveEntriesOfFeature(int featureId, int* removed) {
    return This()->RemoveEntriesOfFeature(featureId, removed);
}

JMonikerTable* JMonikerTable::XIJMLoftSweepMonikerTableImp::This() { return owner; }
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::QueryInterface(REFIID iid, void** o) {
    return This()->GetOwnUnknown()->QueryInterface(iid, o);
}
ULONG JMonikerTable::XIJMLoftSweepMonikerTableImp::AddRef() { return This()->GetOwnUnknown()->AddRef(); }
ULONG JMonikerTable::XIJMLoftSweepMonikerTableImp::Release() { return This()->GetOwnUnknown()->Release(); }
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::GetDomain(ReObjectKey** key) {
    // The key stays the table's own; it is destroyed when SetDomain replaces it or a load clears
    // it.
    if (key) *key = This()->m_pDomainKey;
    return S_OK;
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::SetDomain(IUnknown* src) { return This()->SetDomain(src); }
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::IsSameDomain(const ReObjectKey* key) {
    return This()->IsSameDomain(key);
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::FindPath(MonikerTableEntry** entry, void*, void*,
                                                              IUnknown* feature, int entity, TAG_LIST* bodies) {
    MonikerTableEntry* found = nullptr;
    HRESULT hr = This()->FindPath(feature, entity, bodies, &found);
    if (entry) *entry = found;
    return hr;
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::AddEntry(int length, const unsigned char* bytes,
                                                              IUnknown* domain, TAG_LIST* bodies,
                                                              TAG_LIST* entities) {
    return This()->AddEntry(length, bytes, domain, bodies, entities, nullptr);
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::SetDomainContext(IUnknown* d) { return This()->SetDomainContext(d); }
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::ResetResolution() { return This()->ResetResolution(); }
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::FixupMonikersAndDomains(const std::vector<std::int32_t>* ids,
                                                                             int newId) {
    return This()->FixupMonikersAndDomains(ids, newId);
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::GetTokenFromTableEntry(MonikerTableEntry* entry, int* token) {
    if (!entry)
        return TB_REPORT(E_POINTER, nullptr, "JMonikerTable::XIJMLoftSweepMonikerTableImp::GetTokenFromTableEntry");
    if (token) *token = entry->token;
    return S_OK;
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::SetSkipEntryDomain() {
    // Acts on entries added from now on; ids already stored stay.
    This()->m_bSkipEntryDomain = 1;
    return S_OK;
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::GetEntryCount(int* count) {
    if (count) *count = This()->EntryCount();
    return S_OK;
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::GetEntry(int index, unsigned char** key, int* token) {
    return This()->GetEntry(index, key, token);
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::CopyEntriesFrom(IUnknown* src, IUnknown* domain) {
    return This()->CopyEntriesFrom(src, domain);
}
HRESULT JMonikerTable::XIJMLoftSweepMonikerTableImp::GetTableObject(JMonikerTable** table) {
    // The pointer carries no reference, so the caller must keep the interface it asked, as
    // CopyEntriesFrom does with src.
    if (!table) return E_INVALIDARG;
    *table = This();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Counters and creation.

namespace {
// Each table raises this in its constructor and lowers it in its destructor, so the two calls must
// stay paired.
int g_objects = 0;
int g_locks = 0;
}  // namespace

namespace tb::frame {
void IncrementObjectCount() { ++g_objects; }
void DecrementObjectCount() { --g_objects; }
void IncrementLockCount() { ++g_locks; }
void DecrementLockCount() { --g_locks; }
int ObjectCount() { return g_objects; }
int LockCount() { return g_locks; }

}  // namespace tb::frame
