// JMonikerTable: the persistent table of monikers of a lofted or swept
// feature, with its lazily resolved entity map.
#pragma once

#include "frame/MonikerTableStream.h"

#include <tarnbrook/moniker_table.h>
#include <tarnbrook/moniker_table_cleanup.h>

#include <entlist/taglist.h>
#include <relengine/relengine.h>

#include <cstdint>
#include <list>
#include <map>
#include <vector>

struct NmPath;

struct MonikerTableEntry {
    std::int32_t token = 0;
    std::int32_t monikerLength = 0;
    unsigned char* monikerBytes = nullptr;  // owned
    std::int32_t domainId = 0;              // 0: any domain
    std::int32_t resolutionState = 2;       // 2 unresolved, 1 resolved to nothing, 0 resolved
    TAG_LIST entities;

    MonikerTableEntry() = default;
    ~MonikerTableEntry() { delete[] monikerBytes; }
    MonikerTableEntry(const MonikerTableEntry&) = delete;
    MonikerTableEntry& operator=(const MonikerTableEntry&) = delete;

    // Replaces the bytes by a copy; a failed allocation leaves the entry
    // without bytes (false).
    bool SetMoniker(int length, const unsigned char* bytes);
};

enum : std::int32_t { kEntryResolved = 0, kEntryResolvedToNothing = 1, kEntryUnresolved = 2 };

class JMonikerTable : public CPersistObject {
public:
    explicit JMonikerTable(IUnknown* outer);
    ~JMonikerTable() override;

    HRESULT InternalQueryInterface(REFIID iid, void** object) override;

    // Internal forms of the table operations.
    HRESULT FindPath(IUnknown* feature, int entity, TAG_LIST* bodies, MonikerTableEntry** entry);
    HRESULT AddEntry(int length, const unsigned char* bytes, IUnknown* domain, TAG_LIST* bodies,
                     TAG_LIST* entities, MonikerTableEntry** added, bool resolve = true);
    HRESULT SetDomainContext(IUnknown* domain);
    HRESULT ResetResolution();
    HRESULT CopyEntriesFrom(IUnknown* source, IUnknown* domain);
    HRESULT FixupMonikersAndDomains(const std::vector<std::int32_t>* oldIds, int newId);
    HRESULT GetEntry(int index, unsigned char** key, int* token);
    HRESULT SetDomain(IUnknown* keySource);
    HRESULT IsSameDomain(const ReObjectKey* key) const;
    // Removes the entries whose monikers name the feature (see
    // IJMonikerTableCleanup).
    HRESULT RemoveEntriesOfFeature(int featureId, int* removed);

    // Transfer through the relationship engine's stream (load or save by
    // its flags), and through any channel.
    HRESULT Serialize(ReStream* stream);
    HRESULT Serialize(tb::frame::MonikerStreamChannel& channel);
    HRESULT Convert(ReStream* stream);

    int EntryCount() const { return static_cast<int>(m_entries.size()); }
    const std::list<MonikerTableEntry*>& Entries() const { return m_entries; }
    std::int32_t Version() const { return m_nVersion; }
    std::int32_t NextToken() const { return m_nNextToken; }
    ReObjectKey* DomainKey() const { return m_pDomainKey; }
    IUnknown* DomainContext() const { return m_pDomainContext; }

    IJMLoftSweepMonikerTableImp* TableInterface() { return &m_xTable; }
    IJPersist* PersistInterface() { return &m_xPersist; }

private:
    struct XIJPersist final : IJPersist {
        JMonikerTable* owner = nullptr;
        JMonikerTable* This();
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetClassID(CLSID* clsid) override;
        void* GetPersistObject() override;
        HRESULT Serialize(ReStream* stream) override;
        HRESULT Convert(ReStream* stream) override;
        HRESULT Reserved7(void*, void*, void*) override { return E_NOTIMPL; }
        HRESULT Reserved8(void*) override { return S_OK; }
        HRESULT Reserved9(void*, void*) override { return S_OK; }
    };
    struct XIJMonikerTableCleanup final : IJMonikerTableCleanup {
        JMonikerTable* owner = nullptr;
        JMonikerTable* This();
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT RemoveEntriesOfFeature(int featureId, int* removed) override;
    };
    struct XIJMLoftSweepMonikerTableImp final : IJMLoftSweepMonikerTableImp {
        JMonikerTable* owner = nullptr;
        JMonikerTable* This();
        HRESULT QueryInterface(REFIID iid, void** object) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetDomain(ReObjectKey** key) override;
        HRESULT SetDomain(IUnknown* keySource) override;
        HRESULT IsSameDomain(const ReObjectKey* key) override;
        HRESULT FindPath(MonikerTableEntry** entry, void*, void*, IUnknown* feature, int entity,
                         TAG_LIST* bodies) override;
        HRESULT AddEntry(int length, const unsigned char* bytes, IUnknown* domain, TAG_LIST* bodies,
                         TAG_LIST* entities) override;
        HRESULT SetDomainContext(IUnknown* domain) override;
        HRESULT ResetResolution() override;
        HRESULT FixupMonikersAndDomains(const std::vector<std::int32_t>* oldIds, int newId) override;
        HRESULT GetTokenFromTableEntry(MonikerTableEntry* entry, int* token) override;
        HRESULT SetSkipEntryDomain() override;
        HRESULT GetEntryCount(int* count) override;
        HRESULT GetEntry(int index, unsigned char** key, int* token) override;
        HRESULT CopyEntriesFrom(IUnknown* source, IUnknown* domain) override;
        HRESULT GetTableObject(JMonikerTable** table) override;
    };

    HRESULT QueryDomainId(IUnknown* feature, std::int32_t* id);
    HRESULT ResolveEntry(MonikerTableEntry* entry, IUnknown* domain, TAG_LIST* bodies, const char* reporter);
    void ClearEntries();

    // A pass of lookups (from the first lookup after the entity map was
    // emptied until it is emptied again) finds each entity's entry as if
    // every entry waiting for resolution had been resolved at its start,
    // against its bodies: the entries are asked about the entity alone, in
    // order, and an entry is resolved whole only when it cannot be asked so.
    struct LookupPass {
        bool open = false;
        std::int32_t domainId = 0;
        IUnknown* domain = nullptr;  // held
        TAG_LIST bodies;
        bool haveBodies = false;
        std::map<MonikerTableEntry*, const NmPath*> waiting;  // not yet resolved, with their paths
    };
    HRESULT OpenLookupPass(IUnknown* feature, TAG_LIST* bodies);
    HRESULT FindInLookupPass(int entity, MonikerTableEntry** out);
    // Ends the pass; the entries still waiting are resolved first when the
    // table goes on without resetting its resolutions.
    void CloseLookupPass(bool resolveWaiting);
    // The entry's moniker decoded (kept while its bytes stay the same), or
    // null when it cannot be loaded.
    const NmPath* DecodedPath(MonikerTableEntry* entry);
    void ForgetDecodedPath(MonikerTableEntry* entry);

    IUnknown* m_pDomainContext = nullptr;
    std::int32_t m_nDomainId = 0;
    XIJPersist m_xPersist;
    XIJMLoftSweepMonikerTableImp m_xTable;
    XIJMonikerTableCleanup m_xCleanup;
    std::int32_t m_nVersion = tb::frame::kMonikerTableVersion;
    std::int32_t m_nNextToken = 1;
    ReObjectKey* m_pDomainKey = nullptr;
    std::uint8_t m_bSkipEntryDomain = 0;
    std::list<MonikerTableEntry*> m_entries;
    std::map<std::int32_t, MonikerTableEntry*> m_entityMap;
    LookupPass m_pass;
    struct Decoded {
        std::vector<unsigned char> bytes;
        NmPath* path = nullptr;  // owned; null when the bytes do not load
    };
    std::map<MonikerTableEntry*, Decoded> m_decoded;
};

namespace tb::frame {
// Live moniker tables and server locks of the COM server.
void IncrementObjectCount();
void DecrementObjectCount();
void IncrementLockCount();
void DecrementLockCount();
int ObjectCount();
int LockCount();
}  // namespace tb::frame
