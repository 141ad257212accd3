// The moniker table as a COM object: identity, counters, persistence through
// the relationship engine's stream, and the table operations that need no
// naming service.
#include "frame/MonikerTable.h"

#include <tarnbrook/moniker_table.h>

#include <coreutil/errors.h>
#include <gtest/gtest.h>

#include <vector>

using namespace tb::frame;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as the table's stream expects; the unsigned copy keeps the shifts well defined
// for negative values.
void MonikerTableInt(Bytes& b, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// The relationship engine's key: format 1, document id, object id.
void Key(Bytes& b, std::int32_t doc, std::int32_t obj) { MonikerTableInt(b, 1); MonikerTableInt(b, doc); MonikerTableInt(b, obj); }

// An interface the table does not implement, for the refusal paths. Objects of the class below
// also serve as plain domain contexts, where just their identity and reference count matter.
struct IDummy : IUnknown {
    static constexpr IID iid = MakeGuid("0e3c3f10-0000-4000-8000-000000000001");
};
class Dummy : public ComObject<Dummy, IDummy> {};

// Creates the table through the class factory, as a COM client would. The checks are EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value.
ComPtr<IJMLoftSweepMonikerTableImp> NewTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IJMLoftSweepMonikerTableImp> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, t.AsOut()), S_OK);
    return t;
}

// The pointer is not released by the callers, so they must hold the table's ComPtr for as long as
// they use it.
JMonikerTable* Obj(IJMLoftSweepMonikerTableImp* t) {
    JMonikerTable* o = nullptr;
    EXPECT_EQ(t->GetTableObject(&o), S_OK);
    return o;
}

// Each call gets a fresh stream, so reading starts at the first byte. The result is returned
// unchecked because the corrupt cases expect a failure.
HRESULT Load(IJMLoftSweepMonikerTableImp* t, const Bytes& bytes) {
    ReStream s;
    s.flags = ReStreamLoad;
    s.bytes = bytes;
    return ComQuery<IJPersist>(t)->Serialize(&s);
}

Bytes Save(IJMLoftSweepMonikerTableImp* t) {
    ReStream s;
    s.flags = ReStreamSave;
    EXPECT_EQ(ComQuery<IJPersist>(t)->Serialize(&s), S_OK);
    return s.bytes;
}

// Unlike the memory channel's key, this one has no length prefix: it is a fixed 12 bytes between
// the next token and the count. The second entry has length 0, so no bytes follow it.
Bytes V1Stream() {
    Bytes b;
    MonikerTableInt(b, 1); MonikerTableInt(b, 3); Key(b, 4, 9); MonikerTableInt(b, 2);
    MonikerTableInt(b, 1); MonikerTableInt(b, 2); b.push_back(0xAB); b.push_back(0xCD);
    MonikerTableInt(b, 2); MonikerTableInt(b, 0);
    return b;
}

// Tokens 3, 7 and 5 are out of order on purpose of the order checks, and the middle entry combines
// an empty moniker with the one domain id that is not zero, 12.
Bytes V3Stream() {
    Bytes b;
    MonikerTableInt(b, 3); MonikerTableInt(b, 8); Key(b, 2, 5); MonikerTableInt(b, 3);
    MonikerTableInt(b, 3); MonikerTableInt(b, 1); b.push_back(0x11); MonikerTableInt(b, 0);
    MonikerTableInt(b, 7); MonikerTableInt(b, 0); MonikerTableInt(b, 12);
    MonikerTableInt(b, 5); MonikerTableInt(b, 3); b.push_back(1); b.push_back(2); b.push_back(3); MonikerTableInt(b, 0);
    return b;
}

}  // namespace

TEST(MonikerTableServer, ClassObjectAndUnloadCounters) {
    // A non-null start value tells an output left alone from one set to null. An unsupported
    // interface leaves it alone, while an unknown class clears it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IDummy::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void*>(1));  // untouched
    EXPECT_EQ(DllGetClassObject(IDummy::iid, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);

    // The counters belong to the whole module, so this holds only if no earlier test left a table
    // or a lock behind.
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    {
        auto t = NewTable();
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    }
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
    // Holding the factory does not by itself keep the module loaded: with the pointer still alive,
    // the answer turns back to S_OK as soon as the lock is taken off.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IUnknown, factory.AsOut()), S_OK);
    factory->LockServer(TRUE);
    EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
    factory->LockServer(FALSE);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
}

TEST(MonikerTableServer, InterfacesShareOneIdentity) {
    auto t = NewTable();
    ComPtr<IJPersist> persist = ComQuery<IJPersist>(t);
    ComPtr<IPersist> plain = ComQuery<IPersist>(t);
    ASSERT_TRUE(persist);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(ComSameObject(persist, t));
    CLSID cls{};
    EXPECT_EQ(persist->GetClassID(&cls), S_OK);
    EXPECT_EQ(cls, CLSID_JMonikerTable);
    // The persist interface hands out the same object address as GetTableObject, so both reach one
    // table state.
    EXPECT_EQ(persist->GetPersistObject(), Obj(t));
    void* none = reinterpret_cast<void*>(1);
    // QueryInterface on the table clears the output when it refuses, unlike DllGetClassObject with
    // an unsupported interface.
    EXPECT_EQ(t->QueryInterface(IDummy::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(persist->Reserved7(nullptr, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(t->GetTableObject(nullptr), E_INVALIDARG);
    int token = 0;
    EXPECT_EQ(t->GetTokenFromTableEntry(nullptr, &token), E_POINTER);
    EXPECT_EQ(t->IsSameDomain(nullptr), 1);
}

TEST(MonikerTableStream, NewTableSavesVersionThreeAndAnUnsetKey) {
    auto t = NewTable();
    Bytes want;
    // An unset key still takes its 12 bytes, format 1 with both ids zero, so an empty table is 24
    // bytes long. The first token to be given out is 1.
    MonikerTableInt(want, 3); MonikerTableInt(want, 1); Key(want, 0, 0); MonikerTableInt(want, 0);
    EXPECT_EQ(Save(t), want);
}

TEST(MonikerTableStream, HandWrittenStreamsLoadAndSaveBackByteExact) {
    // A version 1 table must save as version 1 again; raising it to 3 would add domain ids and
    // change the bytes.
    for (const Bytes& stream : {V1Stream(), V3Stream()}) {
        auto t = NewTable();
        ASSERT_EQ(Load(t, stream), S_OK);
        EXPECT_EQ(Save(t), stream);
    }
    auto t = NewTable();
    ASSERT_EQ(Load(t, V1Stream()), S_OK);
    JMonikerTable* o = Obj(t);
    EXPECT_EQ(o->Version(), 1);
    EXPECT_EQ(o->NextToken(), 3);
    ASSERT_NE(o->DomainKey(), nullptr);
    EXPECT_EQ(o->DomainKey()->documentId, 4);
    EXPECT_EQ(o->DomainKey()->objectId, 9);
    ASSERT_EQ(o->EntryCount(), 2);
    // Version 1 has no domain ids, so they read as 0. Resolution state is not in the stream, and
    // loaded entries start unresolved.
    for (MonikerTableEntry* e : o->Entries()) {
        EXPECT_EQ(e->domainId, 0);
        EXPECT_EQ(e->resolutionState, kEntryUnresolved);
    }
    EXPECT_EQ(o->Entries().front()->monikerLength, 2);
    // An entry of length 0 holds a null pointer, so readers must go by the length before they
    // touch the bytes.
    EXPECT_EQ(o->Entries().back()->monikerBytes, nullptr);

    // The second load goes into the same object, so the pointer taken before it stays usable, but
    // entry pointers from the first load should not be kept.
    ASSERT_EQ(Load(t, V3Stream()), S_OK);
    EXPECT_EQ(o->EntryCount(), 3);  // replaced, not appended
    EXPECT_EQ(o->Entries().front()->token, 3);
    EXPECT_EQ((*std::next(o->Entries().begin()))->domainId, 12);
}

TEST(MonikerTableStream, CorruptStreamsLeaveAnEmptyTable) {
    Bytes v3 = V3Stream();
    Bytes badKey = v3;
    // Offset 8 is the low byte of the key's format, after 4 bytes of version and 4 of next token.
    badKey[8] = 2;  // key format 2
    // The stream ends right after a count of 0x40000000, so the load has to fail on missing data
    // rather than trust the count.
    Bytes bigCount;
    MonikerTableInt(bigCount, 3); MonikerTableInt(bigCount, 2); Key(bigCount, 1, 1); MonikerTableInt(bigCount, 0x40000000);
    // The length claims 0x7FFFFFFF bytes where 4 remain.
    Bytes bigLength;
    MonikerTableInt(bigLength, 3); MonikerTableInt(bigLength, 2); Key(bigLength, 1, 1); MonikerTableInt(bigLength, 1); MonikerTableInt(bigLength, 1);
    MonikerTableInt(bigLength, 0x7FFFFFFF); MonikerTableInt(bigLength, 0);
    Bytes v9 = v3;
    v9[0] = 9;
    // The two cuts drop the last byte of the final domain id and stop 6 bytes in, halfway through
    // the next token.
    for (const Bytes& bad : {Bytes(v3.begin(), v3.end() - 1), Bytes(v3.begin(), v3.begin() + 6), badKey, bigCount,
                             bigLength, v9}) {
        auto t = NewTable();
        // A good load comes first so that the failure has something to clear. Here a failed load
        // empties the table and sets the next token back to 1, whereas the codec alone leaves its
        // image untouched.
        ASSERT_EQ(Load(t, V3Stream()), S_OK);
        EXPECT_EQ(Load(t, bad), E_FAIL);
        JMonikerTable* o = Obj(t);
        EXPECT_EQ(o->EntryCount(), 0);
        EXPECT_EQ(o->DomainKey(), nullptr);
        EXPECT_EQ(o->NextToken(), 1);
    }
}

TEST(MonikerTableStream, SkipTransfersNothingAndConvertLoads) {
    auto t = NewTable();
    ASSERT_EQ(Load(t, V1Stream()), S_OK);
    ReStream skip;
    // Skip wins over load when both flags are set. The stream holds no bytes, so an attempt to
    // read would fail, and the two entries must survive.
    skip.flags = ReStreamSkip | ReStreamLoad;
    EXPECT_EQ(ComQuery<IJPersist>(t)->Serialize(&skip), S_OK);
    EXPECT_EQ(Obj(t)->EntryCount(), 2);

    ReStream s;
    s.flags = ReStreamLoad;
    s.bytes = V3Stream();
    // Convert loads as Serialize does and also writes the table's class id into the stream.
    EXPECT_EQ(ComQuery<IJPersist>(t)->Convert(&s), S_OK);
    EXPECT_EQ(s.convertedClass, CLSID_JMonikerTable);
    EXPECT_EQ(Obj(t)->EntryCount(), 3);
}

TEST(MonikerTable, CopyEntriesTakesTokensAndNextTokenFromTheSource) {
    auto src = NewTable();
    ASSERT_EQ(Load(src, V3Stream()), S_OK);  // tokens 3, 7, 5
    auto dst = NewTable();
    auto domain = ComMake<Dummy>();
    // The null source is refused before the target changes, since the next copy still finds it
    // empty.
    EXPECT_EQ(dst->CopyEntriesFrom(nullptr, domain->GetUnknown()), E_INVALIDARG);
    ASSERT_EQ(dst->CopyEntriesFrom(src, domain->GetUnknown()), S_OK);
    JMonikerTable* o = Obj(dst);
    // The source's 8 is taken over; numbering three entries afresh from 1 would give 4.
    EXPECT_EQ(o->NextToken(), 8);
    std::vector<int> tokens;
    for (MonikerTableEntry* e : o->Entries()) {
        tokens.push_back(e->token);
        EXPECT_EQ(e->resolutionState, kEntryUnresolved);
    }
    EXPECT_EQ(tokens, (std::vector<int>{3, 7, 5}));
    // Copied entries keep their tokens, so a second copy into the same table would repeat them; it
    // is refused and the three entries stay.
    EXPECT_EQ(dst->CopyEntriesFrom(src, domain->GetUnknown()), E_FAIL);  // not empty
    EXPECT_EQ(o->EntryCount(), 3);

    int count = 0;
    EXPECT_EQ(dst->GetEntryCount(&count), S_OK);
    unsigned char* key = nullptr;
    int token = 0;
    EXPECT_EQ(dst->GetEntry(count, &key, &token), E_FAIL);
}

TEST(MonikerTable, EntitiesMapToTheLatestEntryThatNamesThem) {
    auto t = NewTable();
    JMonikerTable* o = Obj(t);
    auto domain = ComMake<Dummy>();
    MonikerTableEntry* found = nullptr;
    EXPECT_EQ(t->FindPath(&found, nullptr, nullptr, nullptr, 42, nullptr), S_FALSE);  // empty table
    EXPECT_EQ(found, nullptr);

    // The domain context is set before entries are added. An entry added with a live domain starts
    // resolved, unlike one that was loaded or copied.
    ASSERT_EQ(t->SetDomainContext(domain->GetUnknown()), S_OK);
    const unsigned char m[] = {1, 2};
    TAG_LIST ents;
    ents.Add(101);
    MonikerTableEntry* first = nullptr;
    ASSERT_EQ(o->AddEntry(2, m, domain->GetUnknown(), nullptr, &ents, &first), S_OK);
    EXPECT_EQ(first->token, 1);
    EXPECT_EQ(first->resolutionState, kEntryResolved);
    EXPECT_EQ(t->FindPath(&found, nullptr, nullptr, nullptr, 101, nullptr), S_OK);
    EXPECT_EQ(found, first);
    MonikerTableEntry* second = nullptr;
    // The same bytes and entity again are not merged with the first entry: a second one gets token
    // 2, and the lookup of 101 moves to it.
    ASSERT_EQ(o->AddEntry(2, m, domain->GetUnknown(), nullptr, &ents, &second), S_OK);
    EXPECT_EQ(second->token, 2);
    EXPECT_EQ(t->FindPath(&found, nullptr, nullptr, nullptr, 101, nullptr), S_OK);
    EXPECT_EQ(found, second);
    EXPECT_EQ(t->FindPath(&found, nullptr, nullptr, nullptr, 77, nullptr), S_FALSE);

    // The reset keeps the entries but empties their entity lists and drops the domain context, so
    // entities can no longer be looked up until they are resolved again.
    ASSERT_EQ(t->ResetResolution(), S_OK);
    for (MonikerTableEntry* e : o->Entries()) {
        EXPECT_EQ(e->resolutionState, kEntryUnresolved);
        EXPECT_EQ(e->entities.ValidCount(), 0);
    }
    EXPECT_EQ(o->DomainContext(), nullptr);
}

TEST(MonikerTable, SecondDomainContextReleasesTheFirst) {
    auto t = NewTable();
    auto a = ComMake<Dummy>();
    auto b = ComMake<Dummy>();
    // Counts are compared with this starting value rather than fixed numbers. It serves for the
    // second object too, as both are created the same way.
    ULONG base = a->RefCount();
    ASSERT_EQ(t->SetDomainContext(a->GetUnknown()), S_OK);
    EXPECT_EQ(a->RefCount(), base + 1);
    ASSERT_EQ(t->SetDomainContext(b->GetUnknown()), S_OK);
    EXPECT_EQ(a->RefCount(), base);
    EXPECT_EQ(Obj(t)->DomainContext(), b->GetUnknown());
    ASSERT_EQ(t->ResetResolution(), S_OK);
    EXPECT_EQ(b->RefCount(), base);
}
