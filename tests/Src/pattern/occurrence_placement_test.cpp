// Placing occurrence copies through their members' relations: planes moved
// in the first pass and hidden in the second, each plane and profile moved,
// cut loose and tied to the pattern once, profiles reversed under a mirror,
// and the sided parameter exchanged by mirror copies.
#include <host/host.h>
#include <host/host_copy_objects.h>
#include <host/host_pattern.h>
#include <relengine/relengine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/occurrence_placement_interfaces.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pattern/OccurrenceMoves.h"

using namespace tbhost;

namespace {

// Marks a relation argument as a placed input. Member sets it on the objects handed to it, but not
// on the member's own entry.
constexpr std::uint32_t kCvPlaced = 0x80000000u;
constexpr CLSID kCvPlaceClass = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e5f1");

// A pure shift along x. The value starts zeroed, so the diagonal and the scale must be set to 1,
// or the matrix would collapse every point.
GTransform CvShift(double dx) {
    GTransform t{};
    t.matrix.m[0] = t.matrix.m[4] = t.matrix.m[8] = 1.0;
    t.translation = {dx, 0.0, 0.0};
    t.scale = 1.0;
    return t;
}

struct CvPlaceTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostOutput> collector = ComMake<HostOutput>();
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("Pattern");

    std::vector<ComPtr<HostCopyObject>> made;
    // The objects refer to one another through relations, ties and parameters, so dropping the
    // references here lets them be freed.
    void TearDown() override {
        for (auto& m : made) m->DropReferences();
    }
    // The interface list sets what the object offers. Tests leave an interface out to bring about
    // a failure or to choose another branch.
    ComPtr<HostCopyObject> Object(std::vector<IID> interfaces) {
        made.push_back(MakeCopyObject(doc.Get(), kCvPlaceClass, std::move(interfaces)));
        return made.back();
    }
    // A copied feature whose one relation takes the objects as placed inputs.
    ComPtr<HostCopyObject> Member(const std::vector<IUnknown*>& placed) {
        // The two relation interfaces are what let placement reach the member's inputs; an object
        // made without them is used below as a failing occurrence.
        auto member = Object({IJRelationStore::iid, IJRelationRemoval::iid});
        auto relation = ComMake<HostArgumentRelation>();
        relation->AddArgument(member->GetUnknown(), IJRelationStore::iid);
        for (IUnknown* p : placed) relation->AddArgument(p, IID_IUnknown, kCvPlaced);
        member->relations.push_back(relation);
        return member;
    }
    // A copied plane computed by a relation of its own from an object only it uses.
    ComPtr<HostCopyObject> Plane(bool display, ComPtr<HostCopyObject>* source = nullptr) {
        std::vector<IID> interfaces = {IJRefPlane::iid, IJTransformable::iid, IJRelationStore::iid,
                                       IJRelationRemoval::iid, IJRelationHolder::iid};
        // Only the hiding pass needs this interface, so a plane without it is still moved and tied
        // before the failure shows.
        if (display) interfaces.push_back(IJCoordinateSystems::iid);
        auto plane = Object(interfaces);
        // This local hides the fixture's list of the same name. The object is still recorded
        // there, because Object adds it itself.
        auto made = Object({});
        auto relation = ComMake<HostArgumentRelation>();
        relation->AddArgument(made->GetUnknown(), IID_IUnknown);
        plane->relations.push_back(relation);
        // Passes the source back so that a test can check that it was collected once the plane no
        // longer depends on it.
        if (source) *source = made;
        return plane;
    }
    ComPtr<HostCopyObject> Profile(std::vector<IID> extra = {}) {
        std::vector<IID> interfaces = {IJProfile::iid,           IJTransformable::iid,  IJRelationStore::iid,
                                       IJRelationRemoval::iid,   IJRelationHolder::iid, IJProfileGeometry::iid,
                                       IJProfileElements::iid};
        interfaces.insert(interfaces.end(), extra.begin(), extra.end());
        auto profile = Object(interfaces);
        // Three distinct elements make the order visible: a reversal swaps the first and the last
        // and keeps the middle one.
        for (int i = 0; i < 3; ++i) profile->elements.emplace_back(Object({})->GetUnknown());
        // Two entries keep this region out of the single-loop case, which has a test of its own,
        // and their ids show whether the region was reversed.
        profile->region = {{1, 'a', {}}, {2, 'b', {}}};
        return profile;
    }
    // An occurrence group holding the members.
    ComPtr<HostCopyPatternNode> Group(const std::vector<ComPtr<HostCopyObject>>& members) {
        auto group = ComMake<HostCopyPatternNode>("Group");
        for (const auto& m : members) group->members.emplace_back(m->GetUnknown());
        return group;
    }
    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern.Get()); }
    IUnknown* Collector() const { return static_cast<IJAssocOutput*>(collector.Get()); }
    // Looks the object up by COM identity, since the pointer passed in may belong to another of
    // its interfaces.
    bool Collected(IUnknown* object) const {
        for (const auto& c : collector->Collected())
            if (c.Get() == ComIdentity(object)) return true;
        return false;
    }
    ComPtr<HostRefPlane> MirrorPlane() {
        return doc->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    }
};

TEST_F(CvPlaceTest, SharedPlaneIsMovedCutLooseAndTiedOnceThenHiddenInTheSecondPass) {
    for (int memberCount : {1, 3}) {
        ComPtr<HostCopyObject> source;
        // std::addressof gives the address of the smart pointer itself, even if its class
        // overloads the & operator.
        auto plane = Plane(true, std::addressof(source));
        std::vector<ComPtr<HostCopyObject>> members;
        for (int i = 0; i < memberCount; ++i) members.push_back(Member({plane->GetUnknown()}));
        auto group = Group(members);
        // A single member is passed as the occurrence itself; three are passed through their
        // group. Both routes must treat the shared plane alike.
        IUnknown* occurrence = memberCount == 1 ? members[0]->GetUnknown() : static_cast<IJFeature*>(group.Get());
        const GTransform shift = CvShift(20.0);
        ASSERT_EQ(TranslateOccurrence(PatternUnknown(), &shift, occurrence, Collector()), S_OK);

        // The first three events happen once however many members use the plane, while hiding is
        // repeated for each member. With three members the list is unrelate, move, tie, hide,
        // hide, hide.
        std::vector<std::string> expected = {"unrelate", "move", "tie"};
        expected.insert(expected.end(), static_cast<std::size_t>(memberCount), "hide");
        EXPECT_EQ(plane->events, expected) << memberCount;
        ASSERT_EQ(plane->transforms.size(), 1u);
        EXPECT_DOUBLE_EQ(plane->transforms[0].translation.x, 20.0);
        // Cutting loose removes the plane's own relation. Its source, which nothing else uses,
        // must then turn up in the collector.
        EXPECT_TRUE(plane->relations.empty());
        EXPECT_TRUE(Collected(source->GetUnknown()));
        // The tie hands the plane on: its compute function records the plane.
        ASSERT_EQ(plane->ties.size(), 1u);
        ASSERT_EQ(ReComputeRelation(plane->ties[0].Get()), S_OK);
        std::vector<IUnknown*> outputs;
        plane->ties[0]->GetRecordedOutputs(&outputs);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0], plane->GetUnknown());
        // Both rounds share the collector, so it is emptied before the next one.
        collector->Clear();
    }
}

TEST_F(CvPlaceTest, PlacementFailsOnAPlaneWithoutDisplayAfterMovingItAndOnAMemberWithoutRelations) {
    auto plane = Plane(false);
    auto member = Member({plane->GetUnknown()});
    const GTransform shift = CvShift(5.0);
    EXPECT_EQ(TranslateOccurrence(PatternUnknown(), &shift, member->GetUnknown(), Collector()), E_FAIL);
    // The failure does not roll back the first pass: the plane stays moved and tied. A caller
    // can't read E_FAIL as "nothing changed".
    EXPECT_EQ(plane->transforms.size(), 1u);
    EXPECT_EQ(plane->ties.size(), 1u);

    // Without a relation store there is no way to find what the member uses, so placement fails
    // instead of skipping it.
    auto storeless = Object({});
    EXPECT_EQ(TranslateOccurrence(PatternUnknown(), &shift, storeless->GetUnknown(), Collector()), E_FAIL);
    EXPECT_EQ(TranslateOccurrence(PatternUnknown(), &shift, nullptr, Collector()), E_INVALIDARG);
}

TEST_F(CvPlaceTest, MirrorReversesEachProfileOnceAndTranslationLeavesItsOrder) {
    auto mirrorPlane = MirrorPlane();
    for (bool mirror : {false, true}) {
        auto profile = Profile();
        // A copy taken beforehand, since the mirror reorders the profile's own list.
        const std::vector<ComPtr<IUnknown>> order = profile->elements;
        // Two members reach the profile: it is still reversed once.
        auto group = Group({Member({profile->GetUnknown()}), Member({profile->GetUnknown()})});
        IUnknown* occurrence = static_cast<IJFeature*>(group.Get());
        const GTransform shift = CvShift(20.0);
        // Both calls get a null collector here and must still succeed.
        const HRESULT hr = mirror ? MirrorOccurrence(PatternUnknown(), mirrorPlane->GetUnknown(), occurrence, nullptr)
                                  : TranslateOccurrence(PatternUnknown(), &shift, occurrence, nullptr);
        ASSERT_EQ(hr, S_OK) << mirror;
        ASSERT_EQ(profile->elements.size(), 3u);
        // Under the mirror, position 0 must hold the old element 2 and position 2 the old element
        // 0; under the translation each index keeps its element.
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(profile->elements[i].Get(), order[mirror ? order.size() - 1 - i : i].Get()) << mirror;
        ASSERT_EQ(profile->region.size(), 2u);
        EXPECT_EQ(profile->region[0].id, mirror ? 2 : 1);
        // Two members reach the profile, yet one invalidation is expected. A second reversal would
        // also restore the old order and go unnoticed without these counts.
        EXPECT_EQ(profile->invalidations.size(), mirror ? 1u : 0u);
        ASSERT_EQ(profile->transforms.size(), 1u);
        EXPECT_EQ(profile->ties.size(), 1u);
        // The mirror in y = 30 sends (0, 10, 0) to (0, 50, 0).
        if (mirror) {
            // A mirror in y = 30 maps y to 60 - y, so the translation part is twice the plane's
            // offset.
            EXPECT_NEAR(profile->transforms[0].translation.y, 60.0, 1e-12);
        }
    }
}

TEST_F(CvPlaceTest, TaggedSingleLoopRegionKeepsItsStateFromVersionSeven) {
    struct Row {
        int version;
        std::uint8_t kind;
        bool patternProfile;
        bool invalidated;
    };
    // The region keeps its state only when three things hold together: version 7, kind 't' or 's',
    // and a profile that offers IJPatternParameters. The other rows each break one of them and
    // expect an invalidation.
    const Row rows[] = {{6, 't', true, true},  {6, 's', true, true}, {7, 't', true, false},
                        {7, 's', true, false}, {7, 'x', true, true}, {7, 't', false, true}};
    auto mirrorPlane = MirrorPlane();
    for (const Row& row : rows) {
        auto node = ComMake<HostCopyPatternNode>("Mirror", row.version);
        auto profile = row.patternProfile ? Profile({IJPatternParameters::iid}) : Profile();
        // A single entry makes this the single-loop case; the two-entry region that Profile sets
        // up would not reach it.
        profile->region = {{7, row.kind, {}}};
        auto member = Member({profile->GetUnknown()});
        ASSERT_EQ(MirrorOccurrence(static_cast<IJFeature*>(node.Get()), mirrorPlane->GetUnknown(),
                                   member->GetUnknown(), nullptr),
                  S_OK);
        EXPECT_EQ(profile->invalidations.size(), row.invalidated ? 1u : 0u)
            << row.version << " " << row.kind << " " << row.patternProfile;
        if (row.invalidated) {
            EXPECT_EQ(profile->invalidations[0], kProfileInvalidateCode);
        }
    }
}

TEST_F(CvPlaceTest, MirrorCopiesExchangeTheSidedParameterFromVersionTwo) {
    struct Row {
        int version;
        int type;
        double before;
        double after;
    };
    // From version 2, types 28 and 29 exchange 1 and 2: 2.0 becomes 1.0, and 1.0 becomes 2.0.
    // Version 1, type 27 and the value 3.0 each leave the parameter as it was.
    const Row rows[] = {{1, 28, 2.0, 2.0}, {2, 28, 2.0, 1.0}, {2, 29, 1.0, 2.0},
                        {8, 29, 2.0, 1.0}, {2, 28, 3.0, 3.0}, {2, 27, 2.0, 2.0}};
    auto mirrorPlane = MirrorPlane();
    for (const Row& row : rows) {
        auto node = ComMake<HostCopyPatternNode>("Mirror", row.version);
        // With no placed inputs there is no plane or profile to move, so only the parameter can
        // change.
        auto member = Member({});
        // Member creates a plain relation holder; these two interfaces let it also act as a
        // feature with parameters.
        member->interfaces.push_back(IJFeature::iid);
        member->interfaces.push_back(IJFeatureParameters::iid);
        member->featureType = row.type;
        member->parameterId = 102;
        auto value = Object({IJValue::iid});
        value->value = row.before;
        member->parameter = ComPtr<IUnknown>(value->GetUnknown());
        ASSERT_EQ(MirrorOccurrence(static_cast<IJFeature*>(node.Get()), mirrorPlane->GetUnknown(),
                                   member->GetUnknown(), nullptr),
                  S_OK);
        // Exact comparison is fine here, because 1, 2 and 3 are represented exactly as doubles.
        EXPECT_EQ(value->value, row.after) << row.version << " " << row.type << " " << row.before;
    }
}

}  // namespace
