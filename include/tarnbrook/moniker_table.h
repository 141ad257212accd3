// The moniker table: the library's one COM class. It stores the persistent
// names (monikers) of the entities a lofted or swept feature is built from and
// gives each a small integer token. The host creates it through the library's
// class factory (DllGetClassObject) and saves it with the part.
#pragma once

#include <com/com.h>

#include <cstdint>
#include <vector>

class TAG_LIST;
class JMonikerTable;
struct MonikerTableEntry;
struct ReObjectKey;
struct ReStream;

// The class id of the moniker table; its table interface has the same value.
inline constexpr CLSID CLSID_JMonikerTable = MakeGuid("3c8e6a52-71d4-4f0b-9e27-d5a0b3c46f18");

// The table interface, operations in slot order after IUnknown.
struct IJMLoftSweepMonikerTableImp : IUnknown {
    static constexpr IID iid = CLSID_JMonikerTable;
    // The table's domain key (not copied; owned by the table).
    virtual HRESULT GetDomain(ReObjectKey** key) = 0;  // 3
    // Replaces the domain key by a new key of the source object; 1 when no
    // key could be made.
    virtual HRESULT SetDomain(IUnknown* keySource) = 0;  // 4
    // 0 when key equals the table's domain key, 1 otherwise (also for null).
    virtual HRESULT IsSameDomain(const ReObjectKey* key) = 0;  // 5
    // S_OK with the entry naming the entity, S_FALSE with null when none does.
    virtual HRESULT FindPath(MonikerTableEntry** entry, void* reserved1, void* reserved2, IUnknown* feature,
                             int entity, TAG_LIST* bodies) = 0;  // 6
    virtual HRESULT AddEntry(int length, const unsigned char* bytes, IUnknown* domain, TAG_LIST* bodies,
                             TAG_LIST* entities) = 0;  // 7
    virtual HRESULT SetDomainContext(IUnknown* domain) = 0;  // 8
    virtual HRESULT ResetResolution() = 0;  // 9
    // Re-targets the entries of the old domains to the new domain id.
    virtual HRESULT FixupMonikersAndDomains(const std::vector<std::int32_t>* oldDomainIds,
                                            int newDomainId) = 0;  // 10
    virtual HRESULT GetTokenFromTableEntry(MonikerTableEntry* entry, int* token) = 0;  // 11
    virtual HRESULT SetSkipEntryDomain() = 0;  // 12
    virtual HRESULT GetEntryCount(int* count) = 0;  // 13
    // The index-th entry's moniker, handed out as a naming-service key, and its token.
    virtual HRESULT GetEntry(int index, unsigned char** key, int* token) = 0;  // 14
    virtual HRESULT CopyEntriesFrom(IUnknown* sourceTable, IUnknown* domain) = 0;  // 15
    virtual HRESULT GetTableObject(JMonikerTable** table) = 0;  // 16
};

// The persistence interface of the relationship engine's persistent objects.
struct IJPersist : IPersist {
    static constexpr IID iid = MakeGuid("3c8e6a53-71d4-4f0b-9e27-d5a0b3c46f18");
    // 3 GetClassID (IPersist)
    virtual void* GetPersistObject() = 0;                                 // 4
    virtual HRESULT Serialize(ReStream* stream) = 0;                      // 5
    virtual HRESULT Convert(ReStream* stream) = 0;                        // 6
    virtual HRESULT Reserved7(void* a, void* b, void* c) = 0;             // 7: E_NOTIMPL
    virtual HRESULT Reserved8(void* a) = 0;                               // 8: 0
    virtual HRESULT Reserved9(void* a, void* b) = 0;                      // 9: 0
};

extern "C" {
// In-process COM server of the library.
HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT DllCanUnloadNow();
}
