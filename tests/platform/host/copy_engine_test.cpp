// The copy engine over the host's objects: what a copy run copies, shares,
// leaves out and lets a substitute stand for, and how copied geometry moves.
#include <host/host.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// Sets up one document whose feature takes itself, a part target and a list holding one profile as
// arguments, so a single copy run meets a self reference, an object to share and an object to
// copy. Each test builds its own fixture, and what a run copies depends on the copier passed to
// Run.
struct CopyEngineFixture {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("Pocket", 1, 13);
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    CopyEngineFixture() {
        // Two segments in the profile's plane z = 10 that meet at (16, 10, 10); the tests later
        // follow the first start point, (10, 10, 10).
        profile->Line({10, 10, 10}, {16, 10, 10}).Line({16, 10, 10}, {16, 16, 10});
        // Of the seven slots, 0, 1, 2 and 6 are filled; 3 to 5 stay as the table creates them.
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid, 0}});
        args->Value(6, 4.0);
        // Slot 0 names the feature that is about to own this table. A counted reference there
        // would form a cycle and keep the feature alive, so the hold is dropped before the table
        // is handed over.
        args->Unhold(ComIdentity(feature->GetUnknown()));
        feature->SetRecompute("JMCutoutFunction", std::move(args));
    }
    // One copy run of the feature through the copier; the copy (held).
    ComPtr<HostFeature> Run(IJObjectCopier* copier) {
        // The entries are freed and the batch is ended before the result is examined, so a failed
        // run leaves neither behind and returns an empty pointer.
        ReEntries* entries = nullptr;
        EXPECT_EQ(ReAllocateEntries(1, 0, &entries), S_OK);
        EXPECT_EQ(ReSetEntry(entries, 0, feature->GetUnknown()), S_OK);
        int batch = 0;
        const HRESULT hr = ReApplyCollection(entries, copier, &batch, 0, 0);
        ReFreeEntries(entries);
        EXPECT_EQ(ReEndOccurrenceBatch(batch), S_OK);
        if (FAILED(hr)) return ComPtr<HostFeature>();
        IUnknown* copy = nullptr;
        EXPECT_EQ(copier->LookupCopy(feature->GetUnknown(), &copy), S_OK);
        ComPtr<IUnknown> held;
        // LookupCopy hands back a reference, and Attach takes it over without adding another, so
        // it is released once when this function returns.
        held.Attach(copy);
        ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(copy);
        return ComPtr<HostFeature>(asFeature ? dynamic_cast<HostFeature*>(asFeature.Get()) : nullptr);
    }
    static ComPtr<IJObjectCopier> NewCopier() {
        IJObjectCopier* made = nullptr;
        EXPECT_EQ(ReCreateObjectCopier(&made), S_OK);
        ComPtr<IJObjectCopier> copier;
        copier.Attach(made);
        return copier;
    }
};

TEST(CopyEngine, CopiesFeaturesWithTheirGeometryAndSharesThePart) {
    CopyEngineFixture f;
    // Counted before the run and compared at the end, to show that Run closes the batch it opens.
    const int batches = ReOpenOccurrenceBatches();
    ComPtr<IJObjectCopier> copier = CopyEngineFixture::NewCopier();
    ComPtr<HostFeature> copy = f.Run(copier.Get());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), f.feature.Get());
    EXPECT_NE(copy->NamingId(), f.feature->NamingId());
    EXPECT_EQ(copy->Function(), "JMCutoutFunction");
    AssocArg* in = copy->Inputs()->Data();
    // The original's slot 0 names the original, so the copier must redirect it to the copy.
    // Identities are compared because two interface pointers to one object may differ.
    EXPECT_EQ(ComIdentity(in[0].ref.object), ComIdentity(copy->GetUnknown()));  // its own output
    EXPECT_EQ(ComIdentity(in[1].ref.object), ComIdentity(f.target->GetUnknown()));  // shared
    std::vector<JIDREF> listed;
    ASSERT_TRUE(copy->Inputs()->IsList(2, &listed));
    ASSERT_EQ(listed.size(), 1u);
    // The list stores an untyped interface pointer, so it goes back to the interface it was stored
    // as before the cast to the concrete class.
    auto* copiedProfile = dynamic_cast<HostProfile*>(static_cast<IJProfileObject*>(listed[0].object));
    ASSERT_NE(copiedProfile, nullptr);
    EXPECT_NE(copiedProfile, f.profile.Get());
    ASSERT_EQ(copiedProfile->Elements().size(), 2u);
    // the copy moves on its own: translated by 20 along x, the original stays
    const GTransform shift = McMakeTranslation({20, 0, 0});
    EXPECT_EQ(static_cast<IJTransformable*>(copiedProfile)->Transform(&shift), S_OK);
    EXPECT_DOUBLE_EQ(copiedProfile->Elements()[0].start[0], 30.0);
    EXPECT_DOUBLE_EQ(f.profile->Elements()[0].start[0], 10.0);
    // reflected in y = 30: y 10 goes to 50
    const GTransform mirror = McMakeMirror({0, 30, 0}, {0, 1, 0});
    // Applied on top of the shift: y becomes 2 * 30 - 10 = 50, while x stays at 30.
    EXPECT_EQ(static_cast<IJTransformable*>(copiedProfile)->Transform(&mirror), S_OK);
    EXPECT_DOUBLE_EQ(copiedProfile->Elements()[0].start[1], 50.0);
    GTransform broken = shift;
    // One NaN component is enough for the whole transform to be refused.
    broken.translation.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(static_cast<IJTransformable*>(copiedProfile)->Transform(&broken), E_INVALIDARG);
    EXPECT_EQ(ReOpenOccurrenceBatches(), batches);
}

TEST(CopyEngine, MapDecidesLeftOutAndSubstitutedObjects) {
    CopyEngineFixture f;
    // left out: the profile is not copied and the copy's list element is empty
    ComPtr<IJObjectCopier> leaving = CopyEngineFixture::NewCopier();
    // Mapping comes before the run that consults it. The profile is given here as IJProfile but
    // sits in the argument list as IJProfileObject, so the match cannot rest on equal pointers.
    ASSERT_EQ(leaving->MapObject(static_cast<IJProfile*>(f.profile.Get()), nullptr, ReCopyMapPlain), S_OK);
    ComPtr<HostFeature> copy = f.Run(leaving.Get());
    ASSERT_TRUE(copy);
    std::vector<JIDREF> listed;
    ASSERT_TRUE(copy->Inputs()->IsList(2, &listed));
    EXPECT_EQ(listed[0].object, nullptr);
    // substitute: an old copy takes the original's state and keeps its identity and naming id
    ComPtr<HostFeature> old = f.doc->AddFeature("Old", 1, 13);
    // Read before the run, since the substitute is overwritten in place.
    const int oldId = old->NamingId();
    ComPtr<IJObjectCopier> reusing = CopyEngineFixture::NewCopier();
    ASSERT_EQ(reusing->MapObject(f.feature->GetUnknown(), old->GetUnknown(), ReCopyMapSubstitute), S_OK);
    ComPtr<HostFeature> again = f.Run(reusing.Get());
    EXPECT_EQ(again.Get(), old.Get());
    EXPECT_EQ(old->NamingId(), oldId);
    EXPECT_EQ(old->Function(), "JMCutoutFunction");
    ASSERT_TRUE(old->Inputs());
    // The self reference follows the substitute too: slot 0 names the old feature, not the one it
    // was copied from.
    EXPECT_EQ(ComIdentity(old->Inputs()->Data()[0].ref.object), ComIdentity(old->GetUnknown()));
    // deletion: a deleted copy drops its inputs
    EXPECT_EQ(ReDeleteObject(old->GetUnknown()), S_OK);
    // The local pointer still holds the object, so its state can be read after deletion.
    EXPECT_TRUE(old->Deleted());
    EXPECT_EQ(old->Inputs(), nullptr);
}

}  // namespace
