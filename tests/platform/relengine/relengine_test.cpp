/*
 * Exercises the relation engine from outside: functions registered and called by name, libraries
 * loaded by path, streams and keys written and read back, relations computed, and reference counts
 * watched as objects come and go. Where a compute function is needed, the engine calls
 * RecordingFunction, which copies what it received into the global g_seen for the test to read
 * afterwards. Every such call overwrites g_seen, so a check must follow the call it is about and
 * precede the next. Registrations outlive the call that made them, so a test that registers a name
 * clears it again with a null function.
 */
#include <relengine/relengine.h>

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// What the latest call of RecordingFunction received. A count of -1 means no call yet, which a
// call with zero inputs could not be told from otherwise.
struct Seen {
    int count = -1;
    std::vector<std::uint32_t> flags;
    void* pass = nullptr;
};
Seen g_seen;

// Succeeds for two inputs and gives E_INVALIDARG for any other count, so a test can tell the
// function's own result, passed back by the engine, from an error of the engine.
HRESULT RecordingFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**, void* pass) {
    // Start from an empty record: without this the flags of successive calls would pile up, four
    // after two calls with two inputs.
    g_seen = Seen{};
    g_seen.count = count;
    g_seen.pass = pass;
    for (int i = 0; i < count; ++i) g_seen.flags.push_back(inputs[i].ref.flags);
    // Input 0 is reported as the output. The zeroed arguments of a direct call by name hold no
    // object, so nothing is recorded there.
    if (output && count > 0 && inputs[0].ref.object) output->RecordOutput(inputs[0].ref.object, &inputs[0].ref.iid);
    return count == 2 ? S_OK : E_INVALIDARG;
}

// A minimal object with one interface besides IUnknown. The tests use its identity and interface,
// not its value, so what is set is dropped and 1.0 is always read.
class Thing final : public ComObject<Thing, IJValue> {
public:
    HRESULT SetValue(double) override { return S_OK; }
    HRESULT GetValue(double* v) override { *v = 1.0; return S_OK; }
};

// An unset variable becomes an empty string, because building a std::string from a null pointer is
// undefined. The caller asserts that the result is not empty before making paths from it.
std::string libDir() {
    const char* d = std::getenv("TARNBROOK_LIBDIR");
    return d ? d : "";
}

TEST(RelEngine, CallsRegisteredFunctionByName) {
    ReRegisterComputeFunction("TestRecordingFunction", RecordingFunction);
    AssocArg args[2] = {};
    EXPECT_EQ(ReCallComputeFunction("TestRecordingFunction", 2, args, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(g_seen.count, 2);
    // E_INVALIDARG comes from RecordingFunction, which wants two inputs. A name nobody registered
    // gives E_NOTIMPL instead, so the two failures stay apart.
    EXPECT_EQ(ReCallComputeFunction("TestRecordingFunction", 1, args, nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(ReCallComputeFunction("NoSuchFunctionAnywhere", 0, nullptr, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);
    // Registering null under a name removes it, and the lookup then finds nothing.
    ReRegisterComputeFunction("TestRecordingFunction", nullptr);
    EXPECT_EQ(ReFindComputeFunction("TestRecordingFunction"), nullptr);
}

TEST(RelEngine, LoadsLibrariesOnlyByAbsolutePath) {
    ASSERT_FALSE(libDir().empty()) << "TARNBROOK_LIBDIR must name the build's library directory";
    // A bare file name is an argument error, even though the same file loads by its full path just
    // below. A full path with no file behind it gives E_FAIL.
    EXPECT_EQ(ReLoadFeatureLibrary("libfeatsvc.so"), E_INVALIDARG);
    // Any library of the build serves to show the lookup by exported name.
    ASSERT_EQ(ReLoadFeatureLibrary((libDir() + "/libfeatsvc.so").c_str()), S_OK);
    // The export comes back without its type, so the cast must match the real signature. The
    // pointer leads into the library and must not be called after the unload.
    auto map = reinterpret_cast<int (*)(int)>(ReFindExport("FsFeatureErrorFromKernelError"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map(0), 0);
    EXPECT_EQ(ReFindExport("NoSuchExport"), nullptr);
    ReUnloadFeatureLibrary();
    EXPECT_EQ(ReLoadFeatureLibrary((libDir() + "/missing-library.so").c_str()), E_FAIL);
    // The default is the feature library in TARNBROOK_LIBDIR.
    EXPECT_EQ(ReLoadFeatureLibrary(nullptr), S_OK);
    ReUnloadFeatureLibrary();
}

TEST(RelEngine, StreamTransfersInTheDirectionOfItsFlags) {
    ReStream save;
    save.flags = ReStreamSave;
    std::uint32_t a = 0x01020304, b = 7;
    ASSERT_EQ(ReStreamTransfer(&save, 4, &a), S_OK);
    ASSERT_EQ(ReStreamTransfer(&save, 4, &b), S_OK);
    // Each word takes four bytes, low byte first: 0x01020304 becomes 4, 3, 2, 1 and 7 becomes 7,
    // 0, 0, 0.
    EXPECT_EQ(save.bytes, (std::vector<std::uint8_t>{4, 3, 2, 1, 7, 0, 0, 0}));

    // A second stream starts reading at the front of the copied bytes. Eight bytes serve two reads
    // of four, and the third fails.
    ReStream load;
    load.flags = ReStreamLoad;
    load.bytes = save.bytes;
    std::uint32_t x = 0, y = 0, z = 0;
    EXPECT_EQ(ReStreamTransfer(&load, 4, &x), S_OK);
    EXPECT_EQ(ReStreamTransfer(&load, 4, &y), S_OK);
    EXPECT_EQ(ReStreamTransfer(&load, 4, &z), E_FAIL);  // nothing left
    EXPECT_EQ(x, a);
    EXPECT_EQ(y, b);

    // With neither direction set in the flags, a transfer is refused.
    ReStream none;
    EXPECT_EQ(ReStreamTransfer(&none, 4, &x), E_UNEXPECTED);
    EXPECT_EQ(ReStreamTransfer(nullptr, 4, &x), E_POINTER);
    EXPECT_EQ(ReStreamConvert(&save, IJValue::iid, nullptr, nullptr), S_OK);
    EXPECT_TRUE(save.convertedClass == IJValue::iid);
}

TEST(RelEngine, ObjectKeysSaveAndLoadTheirOwnFormat) {
    ReObjectKey* key = nullptr;
    ASSERT_EQ(ReObjectKeyCreate(&key), S_OK);
    EXPECT_FALSE(ReObjectKeyIsSet(key));
    *key = ReObjectKey{3, 42};
    ReStream s;
    s.flags = ReStreamSave;
    ASSERT_EQ(ReObjectKeySave(key, &s, 0), S_OK);
    // The 12 bytes begin with the format word and the key follows, so a cut after 8 bytes ends
    // inside the key.
    EXPECT_EQ(s.bytes.size(), 12u);

    ReStream l;
    l.flags = ReStreamLoad;
    l.bytes = s.bytes;
    ReObjectKey back{0, 0};
    ASSERT_EQ(ReObjectKeyLoad(&back, &l, 0), S_OK);
    EXPECT_TRUE(ReObjectKeyEquals(&back, key));

    // A wrong format word or a short key is refused.
    ReStream bad;
    bad.flags = ReStreamLoad;
    bad.bytes = s.bytes;
    bad.bytes[0] = 9;
    EXPECT_EQ(ReObjectKeyLoad(&back, &bad, 0), E_FAIL);
    bad.bytes = std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.begin() + 8);
    bad.bytes[0] = 1;
    // The refused load may have moved the read position. Without the rewind this case could fail
    // for lack of bytes at that position rather than for the short key.
    bad.position = 0;
    EXPECT_EQ(ReObjectKeyLoad(&back, &bad, 0), E_FAIL);
    ReObjectKeyDestroy(key);
}

// Name keys: one key per text, never one a document's object could have.
TEST(RelEngine, NameKeysAreOnePerText) {
    ReObjectKey a{}, b{}, c{};
    ASSERT_EQ(ReNameKeyFromString("OccFor12", &a), S_OK);
    ASSERT_EQ(ReNameKeyFromString("OccFor12", &b), S_OK);
    ASSERT_EQ(ReNameKeyFromString("OccFor13", &c), S_OK);
    EXPECT_TRUE(ReObjectKeyIsSet(&a));
    EXPECT_EQ(a.documentId, ReNameKeyDocument);
    EXPECT_TRUE(ReObjectKeyEquals(&a, &b));
    EXPECT_FALSE(ReObjectKeyEquals(&a, &c));
    // c still holds the key of "OccFor13" here, so the next check shows that a refused empty text
    // clears the key instead of leaving the old one.
    EXPECT_EQ(ReNameKeyFromString("", &c), E_INVALIDARG);
    EXPECT_FALSE(ReObjectKeyIsSet(&c));
    EXPECT_EQ(ReNameKeyFromString(nullptr, &c), E_POINTER);
}

TEST(RelEngine, RelationsPassModifiedInputsAndRecordOutputs) {
    ReRegisterComputeFunction("TestRelationFunction", RecordingFunction);
    ComPtr<Thing> out = ComMake<Thing>(), in = ComMake<Thing>();
    IJRelation* rel = nullptr;
    // The arguments after the result pointer follow the format: out becomes input 0, in becomes
    // input 1, and 5 reaches the function as its pass pointer.
    ASSERT_EQ(ReCreateRelation(out.Get(), GUID_NULL, "TestRelationFunction", "%>r%<r%n", &rel, out.Get(),
                               &IJValue::iid, in.Get(), &IJValue::iid, 5),
              S_OK);
    // Only the second input is reported as changed, so only flags[1] may carry the modified mark.
    ASSERT_EQ(ReNotifyModify(in.Get()), S_OK);
    EXPECT_EQ(ReComputeRelation(rel), S_OK);
    ASSERT_EQ(g_seen.flags.size(), 2u);
    EXPECT_EQ(g_seen.flags[0] & AssocArgModified, 0u);
    EXPECT_NE(g_seen.flags[1] & AssocArgModified, 0u);
    EXPECT_EQ(g_seen.pass, reinterpret_cast<void*>(5));
    std::vector<IUnknown*> outputs;
    rel->GetRecordedOutputs(&outputs);
    ASSERT_EQ(outputs.size(), 1u);
    // RecordingFunction reports input 0, which is out. Objects are compared by their IUnknown,
    // since pointers to different interfaces of one object may differ.
    EXPECT_EQ(outputs[0], out->GetUnknown());
    // The modified mark is consumed by the compute.
    EXPECT_EQ(ReComputeRelation(rel), S_OK);
    EXPECT_EQ(g_seen.flags[1] & AssocArgModified, 0u);
    rel->Release();
    EXPECT_EQ(ReCreateRelation(out.Get(), GUID_NULL, "TestRelationFunction", "%x", &rel), E_INVALIDARG);
    ReRegisterComputeFunction("TestRelationFunction", nullptr);
}

// Counts the living instances, so a test can see the moment a Release destroys one.
class Aggregated final : public CPersistObject {
public:
    static int alive;
    Aggregated(IUnknown* outer) : CPersistObject(outer) { ++alive; }
    ~Aggregated() override { --alive; }
};
int Aggregated::alive = 0;

TEST(RelEngine, PersistObjectCountsOnItsOwnUnknown) {
    // The object starts with no references. AddRef makes one and QueryInterface a second, so the
    // first Release leaves it alive and the next destroys it.
    auto* p = new Aggregated(nullptr);
    IUnknown* own = p->GetOwnUnknown();
    EXPECT_EQ(p->GetControllingUnknown(), own);
    own->AddRef();
    IUnknown* again = nullptr;
    ASSERT_EQ(own->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, own);
    // Preset to a non-null value, so the refusal has to write the null that is checked.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(own->QueryInterface(IJValue::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    again->Release();
    EXPECT_EQ(Aggregated::alive, 1);
    own->Release();
    EXPECT_EQ(Aggregated::alive, 0);

    ComPtr<Thing> outer = ComMake<Thing>();
    auto* inner = new Aggregated(outer->GetUnknown());
    EXPECT_EQ(inner->GetControllingUnknown(), outer->GetUnknown());
    // Even inside an outer object the own unknown counts for the inner one alone: a single AddRef
    // and Release destroy it.
    inner->GetOwnUnknown()->AddRef();
    inner->GetOwnUnknown()->Release();
    EXPECT_EQ(Aggregated::alive, 0);
}

}  // namespace

namespace {

// Serves as both the owned feature and its owner. Only its identity, interface and reference count
// matter to the test.
class OwnedFeature final : public ComObject<OwnedFeature, IJFeature> {
public:
    HRESULT GetDomain(IUnknown** d) override { *d = nullptr; return E_NOTIMPL; }
    HRESULT GetFeatureType(int* t) override { *t = 0; return S_OK; }
    HRESULT GetNamingId(int* id) override { *id = 0; return S_OK; }
    HRESULT GetMonikerTable(IUnknown** t) override { *t = nullptr; return S_FALSE; }
    HRESULT GetName(const char** n) override { *n = ""; return S_OK; }
};

// The feature that owns a feature: set, asked under an interface, replaced,
// cleared, and dropped when the owned object unregisters, with the engine's
// reference to the container released each time.
TEST(RelEngine, ContainerObjects) {
    ComPtr<OwnedFeature> feature = ComMake<OwnedFeature>();
    ComPtr<OwnedFeature> owner = ComMake<OwnedFeature>();
    ComPtr<Thing> notAFeature = ComMake<Thing>();
    IUnknown* self = static_cast<IJFeature*>(feature.Get());

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(ReGetContainerObject(self, ReContainerOwningFeature, IJFeature::iid, &out), S_FALSE);
    EXPECT_EQ(out, nullptr);

    // Later counts are compared with this baseline, so the test does not depend on how many
    // references the object starts with.
    const ULONG before = owner->RefCount();
    ASSERT_EQ(ReSetContainerObject(self, ReContainerOwningFeature, static_cast<IJFeature*>(owner.Get())), S_OK);
    EXPECT_EQ(owner->RefCount(), before + 1);
    ASSERT_EQ(ReGetContainerObject(self, ReContainerOwningFeature, IJFeature::iid, &out), S_OK);
    EXPECT_EQ(out, static_cast<IJFeature*>(owner.Get()));
    // The lookup hands out a reference of its own. If it were kept, the comparisons with the
    // baseline below would be off by one.
    static_cast<IJFeature*>(out)->Release();
    EXPECT_EQ(ReGetContainerObject(self, 3, IJFeature::iid, &out), S_FALSE) << "another relation";

    // Setting does not ask for an interface, so an object without IJFeature is accepted. The
    // lookup then gives E_NOINTERFACE, as distinct from S_FALSE for no container at all.
    ASSERT_EQ(ReSetContainerObject(self, ReContainerOwningFeature, static_cast<IJValue*>(notAFeature.Get())), S_OK);
    EXPECT_EQ(owner->RefCount(), before);
    EXPECT_EQ(ReGetContainerObject(self, ReContainerOwningFeature, IJFeature::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    // The owner is put back so that unregistering has a reference to release.
    ASSERT_EQ(ReSetContainerObject(self, ReContainerOwningFeature, static_cast<IJFeature*>(owner.Get())), S_OK);
    ReUnregisterObject(self);
    EXPECT_EQ(owner->RefCount(), before);
    EXPECT_EQ(ReGetContainerObject(self, ReContainerOwningFeature, IJFeature::iid, &out), S_FALSE);
    EXPECT_EQ(ReSetContainerObject(nullptr, ReContainerOwningFeature, nullptr), E_POINTER);
}

}  // namespace
