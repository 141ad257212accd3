// Names of thin-wall and thickened faces through an upstream edit. The side
// of a cylinder r 10 thickened 2 outwards as a tube of its own; the cylinder
// then grows from 20 to 30 high and the part regenerates. A 40 x 30 x 20
// block hollowed 2 inside with its top open, then made 25 high. Stored paths
// to the tube's outer face and top annulus, and to the wall's inner floor
// and an inner side, find exactly the new faces, under the name ids they
// had.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "tag_lists.h"
#include "frame/PlatformNaming.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// The expected values in the tests, such as 12 for the outer radius (10 + 2) and 880 pi for the
// volume, are written out as numbers, so a change to either constant has to be carried into them
// by hand.
constexpr double kTnRadius = 10.0;
constexpr double kTnWall = 2.0;

// The box holds the least x, y, z in coord[0..2] and the greatest in coord[3..5]. A face is flat
// across an axis when both its values there agree, which is how the tests pick faces by place
// instead of by tag.
GM_box_t TnBox(int entity) {
    GM_box_t b{};
    GM_TOPOL_find_box(entity, &b);
    return b;
}

// Each test builds the part with MakeBase, adds a feature on it, and turns chosen faces into
// stored paths with StoredSelection. After the upstream edit Found resolves those paths again, and
// NameIds compares the names from before and after.
struct ThinNames : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> base;
    // Null until MakeBase has run; writing to it is the upstream edit of the first two tests.
    IJValue* height = nullptr;  // held by the base feature's inputs
    // StoredSelection and Number return bare pointers while their own ComPtr ends with the call.
    // The reference held here keeps those objects alive until the fixture goes.
    std::vector<ComPtr<IUnknown>> keep;

    // The part: a cylinder r 10 or a 40 x 30 block, 20 high.
    void MakeBase(bool block) {
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // The block has a corner at the origin, so its sides include x = 0, while the circle is
        // centred there and closed from two half arcs.
        if (block)
            p->Rectangle(40, 30);
        else
            p->Arc({kTnRadius, 0, 0}, {-kTnRadius, 0, 0}, {0, 0, 0})
                .Arc({-kTnRadius, 0, 0}, {kTnRadius, 0, 0}, {0, 0, 0});
        base = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(base.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 20.0);
        // The pointer has to be taken before the table is moved into the feature, since args is
        // null afterwards. The move hands over ownership only, so the table and this value stay
        // where they are.
        height = args->ValueAt(6);
        base->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc->Recompute(base.Get()).status, S_OK);
    }
    // Asked afresh at each call, so checks after a recompute see the part's present body.
    int Body() const { return doc->Part()->Body(); }
    // The stored bytes of one path to each entity, as one selection.
    std::vector<std::uint8_t> PathBytes(const std::vector<int>& entities, int body) const {
        // The compound is used even for a single entity, so one selection can stand for several
        // faces, such as all the sides of the cylinder.
        NmPath* compound = nullptr;
        EXPECT_EQ(NmCreateCompoundPath(&compound), S_OK);
        for (int e : entities) {
            NmPath* path = nullptr;
            EXPECT_EQ(NmCreateEntityPath(e, body, doc->Domain(), &path, nullptr, 1), S_OK);
            NmAddToCompoundPath(compound, path);
            NmFreePath(path);
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        EXPECT_EQ(NmGetPathBytes(compound, &length, &bytes), S_OK);
        // The bytes are copied into the vector before the naming service's buffer is freed.
        std::vector<std::uint8_t> stored(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        return stored;
    }
    // The selection starts with no entities and gets only the path bytes, so finding its faces
    // later depends on the stored names and not on remembered tags. The body must be the one that
    // holds the entities: the part for the block's faces, the separate tube for the tube's.
    HostSelection* StoredSelection(const std::vector<int>& entities, int body) {
        auto sel = doc->AddSelection({});
        sel->SetPath(PathBytes(entities, body));
        sel->SetOwningFeature(base->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return sel.Get();
    }
    std::vector<int> Found(HostSelection* sel) const {
        TAG_LIST found;
        EXPECT_EQ(static_cast<IJTopoProxy*>(sel)->GetEntities(&found, nullptr, 0), S_OK);
        std::vector<int> faces;
        // Zero tags are skipped but repeated ones are kept, so a size of 1 in the tests means a
        // single hit, not several equal ones.
        for (int i = 0; i < found.Count(); ++i)
            if (found[i]) faces.push_back(found[i]);
        return faces;
    }
    std::vector<int> NameIds(int entity) const {
        std::vector<int> ids;
        pf::AskEntityNameInts(entity, ids);
        return ids;
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
};

TEST_F(ThinNames, TubeFacesKeepTheirNamesWhenTheCylinderGrows) {
    MakeBase(false);
    std::vector<int> sides;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        const GM_box_t b = TnBox(f);
        // Only a face running the full height from 0 to 20 passes. The end faces are flat, at 0 or
        // at 20, and fail one half of the test.
        if (std::fabs(b.coord[2]) < 1e-9 && std::fabs(b.coord[5] - 20) < 1e-9) sides.push_back(f);
    }
    ASSERT_FALSE(sides.empty());
    HostSelection* chosen = StoredSelection(sides, Body());
    auto thicken = doc->AddFeature("thicken", 1, 2);
    auto args = std::make_unique<ArgTable>(10);
    args->Set(0, thicken->GetUnknown(), IJFeature::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(chosen), IJTopoProxy::iid, 0}});
    args->List(3, {{Number(2.0), IJValue::iid, 0}});
    args->List(4, {{Number(kTnWall), IJValue::iid, 0}});
    thicken->SetRecompute("JMThickenAssocFunc", std::move(args));
    RecomputeResult r = doc->Recompute(thicken.Get());
    ASSERT_EQ(r.status, S_OK);
    // The tube is a body of its own beside the part, so it is reached through the feature's result
    // and not through Body().
    const int tube = r.resultEntity;
    // The ring between r 10 and r 12 has the area (144 - 100) pi = 44 pi, times 20 high gives 880
    // pi.
    EXPECT_NEAR(BodyVolume(tube), 880 * kPi, 1e-6);
    // The outer face and the top annulus of the tube.
    int outer = 0, annulus = 0;
    for (int f : AskTags(GM_BODY_ask_faces, tube)) {
        const GM_box_t b = TnBox(f);
        // The inner face also spans 20 in z but reaches only x = 10, and the annuli reach x = 12
        // but have no height, so both conditions are needed.
        if (std::fabs(b.coord[3] - 12) < 1e-6 && std::fabs(b.coord[5] - b.coord[2] - 20) < 1e-6) outer = f;
        if (std::fabs(b.coord[2] - 20) < 1e-6 && std::fabs(b.coord[5] - 20) < 1e-6) annulus = f;
    }
    ASSERT_NE(outer, 0);
    ASSERT_NE(annulus, 0);
    const std::vector<int> outerIds = NameIds(outer), annulusIds = NameIds(annulus);
    // Two empty lists would compare equal at the end and prove nothing, so the faces must have
    // names before the edit.
    ASSERT_FALSE(outerIds.empty());
    ASSERT_FALSE(annulusIds.empty());
    HostSelection* toOuter = StoredSelection({outer}, tube);
    HostSelection* toAnnulus = StoredSelection({annulus}, tube);

    height->SetValue(30.0);
    // The base is rebuilt first because the thickening takes its faces from it; the feature is
    // then recomputed on the taller cylinder.
    ASSERT_EQ(doc->Regenerate(base.Get()).status, S_OK);
    r = doc->Recompute(thicken.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // The ring's area stays 44 pi and the height is now 30.
    EXPECT_NEAR(BodyVolume(r.resultEntity), 1320 * kPi, 1e-6);
    const std::vector<int> outerNow = Found(toOuter), annulusNow = Found(toAnnulus);
    ASSERT_EQ(outerNow.size(), 1u);
    ASSERT_EQ(annulusNow.size(), 1u);
    // A top at z = 30 shows that the path led to the regrown face, and x = 12 that it is the outer
    // face and not the inner one.
    EXPECT_NEAR(TnBox(outerNow[0]).coord[5], 30, 1e-6);
    EXPECT_NEAR(TnBox(outerNow[0]).coord[3], 12, 1e-6);
    EXPECT_NEAR(TnBox(annulusNow[0]).coord[2], 30, 1e-6);
    EXPECT_EQ(NameIds(outerNow[0]), outerIds);
    EXPECT_EQ(NameIds(annulusNow[0]), annulusIds);
}

TEST_F(ThinNames, InnerWallFacesKeepTheirNamesWhenTheBlockGrows) {
    MakeBase(true);
    int top = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        const GM_box_t b = TnBox(f);
        if (std::fabs(b.coord[2] - 20) < 1e-9 && std::fabs(b.coord[5] - 20) < 1e-9) top = f;
    }
    ASSERT_NE(top, 0);
    HostSelection* open = StoredSelection({top}, Body());
    auto wall = doc->AddFeature("thin wall", 8, 1);
    auto args = std::make_unique<ArgTable>(12);
    args->Set(0, wall->GetUnknown(), IJFeature::iid);
    // The wall takes the base as its body owner and changes the part itself, so its results are
    // read from Body(), unlike the tube's.
    args->Set(1, static_cast<IJBodyOwner*>(base.Get()), IJBodyOwner::iid);
    args->Value(2, 4).Value(3, kTnWall);
    args->Set(4, static_cast<IJTopoProxy*>(open), IJTopoProxy::iid);
    wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(args));
    RecomputeResult r = doc->Recompute(wall.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // The hollow loses 2 on each of the four sides and at the floor but nothing at the open top:
    // 40 - 4, 30 - 4 and 20 - 2.
    EXPECT_NEAR(BodyVolume(Body()), 24000 - 36 * 26 * 18, 1e-6);
    // The inner floor at z = 2 and the inner side at x = 2.
    int floor = 0, side = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        const GM_box_t b = TnBox(f);
        // Flatness at 2 sets the inner faces apart from the outer ones, whose floor lies at z = 0
        // and whose side lies at x = 0.
        if (std::fabs(b.coord[2] - 2) < 1e-6 && std::fabs(b.coord[5] - 2) < 1e-6) floor = f;
        if (std::fabs(b.coord[0] - 2) < 1e-6 && std::fabs(b.coord[3] - 2) < 1e-6) side = f;
    }
    ASSERT_NE(floor, 0);
    ASSERT_NE(side, 0);
    const std::vector<int> floorIds = NameIds(floor), sideIds = NameIds(side);
    ASSERT_FALSE(floorIds.empty());
    ASSERT_FALSE(sideIds.empty());
    HostSelection* toFloor = StoredSelection({floor}, Body());
    HostSelection* toSide = StoredSelection({side}, Body());

    height->SetValue(25.0);
    ASSERT_EQ(doc->Regenerate(base.Get()).status, S_OK);
    r = doc->Recompute(wall.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // Only the depth of the hollow follows the edit, from 18 to 25 - 2 = 23.
    EXPECT_NEAR(BodyVolume(Body()), 30000 - 36 * 26 * 23, 1e-6);
    const std::vector<int> floorNow = Found(toFloor), sideNow = Found(toSide);
    ASSERT_EQ(floorNow.size(), 1u);
    ASSERT_EQ(sideNow.size(), 1u);
    EXPECT_NEAR(TnBox(floorNow[0]).coord[5], 2, 1e-6);
    EXPECT_NEAR(TnBox(sideNow[0]).coord[0], 2, 1e-6);
    // The floor stays at z = 2 whatever the height, so the side's top at 25 is what shows that a
    // face of the new wall was found.
    EXPECT_NEAR(TnBox(sideNow[0]).coord[5], 25, 1e-6);
    EXPECT_EQ(NameIds(floorNow[0]), floorIds);
    EXPECT_EQ(NameIds(sideNow[0]), sideIds);
}

// A foot 20 x 20 x 5 under the block is inserted before the open-topped
// wall: the reference to the wall's inner side x = 2 (made from the block's
// side x = 0, profile element 4) still finds that side only, not the foot's
// inner side x = 12 (made from the foot's side x = 10, its own element 4).
TEST_F(ThinNames, InnerSideFindsOnlyItsOwnWallWhenAFootIsInsertedBefore) {
    MakeBase(true);
    int top = 0;
    for (int f : AskTags(GM_BODY_ask_faces, Body())) {
        const GM_box_t b = TnBox(f);
        if (std::fabs(b.coord[2] - 20) < 1e-9 && std::fabs(b.coord[5] - 20) < 1e-9) top = f;
    }
    ASSERT_NE(top, 0);
    HostSelection* open = StoredSelection({top}, Body());
    auto wall = doc->AddFeature("thin wall", 8, 1);
    auto args = std::make_unique<ArgTable>(12);
    args->Set(0, wall->GetUnknown(), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(base.Get()), IJBodyOwner::iid);
    args->Value(2, 4).Value(3, kTnWall);
    args->Set(4, static_cast<IJTopoProxy*>(open), IJTopoProxy::iid);
    wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(args));
    ASSERT_EQ(doc->Recompute(wall.Get()).status, S_OK);
    // Reads the current body at each call, so the same search serves before and after the foot is
    // put in.
    const auto innerSides = [&](double x) {
        std::vector<int> out;
        for (int f : AskTags(GM_BODY_ask_faces, Body())) {
            const GM_box_t b = TnBox(f);
            if (std::fabs(b.coord[0] - x) < 1e-6 && std::fabs(b.coord[3] - x) < 1e-6) out.push_back(f);
        }
        return out;
    };
    ASSERT_EQ(innerSides(2).size(), 1u);
    HostSelection* toSide = StoredSelection(innerSides(2), Body());

    // The foot: x 10..30, y 5..25 under the block's floor, 5 deep.
    auto footProfile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, -1}, {1, 0, 0}));
    // The order of the lines matters: the side x = 10 is drawn fourth, which gives it the same
    // element number as the block's side x = 0 and makes the two inner sides easy to confuse.
    footProfile->Line({10, 5, 0}, {30, 5, 0}).Line({30, 5, 0}, {30, 25, 0});
    footProfile->Line({30, 25, 0}, {10, 25, 0}).Line({10, 25, 0}, {10, 5, 0});
    auto foot = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto footArgs = std::make_unique<ArgTable>(21);
    footArgs->Set(0, foot->GetUnknown(), IJFeature::iid);
    auto target = doc->AddPartTarget();
    keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
    // The foot is given the part as its target and so joins the block; the base feature leaves
    // this slot unset.
    footArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    footArgs->List(2, {{static_cast<IJProfile*>(footProfile.Get()), IJProfile::iid, 0}});
    footArgs->Value(3, 13).Value(4, 2).Value(6, 5.0);
    foot->SetRecompute("JMProtrusionFunction", std::move(footArgs));

    // The foot was added after the wall but is recomputed before it. This order of calls is what
    // puts it upstream of the wall.
    ASSERT_EQ(doc->Regenerate(base.Get()).status, S_OK);
    RecomputeResult r = doc->Recompute(foot.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // The foot adds 20 x 20 x 5 = 2000. Checking here makes sure it has joined the block before
    // the wall hollows both.
    ASSERT_NEAR(BodyVolume(Body()), 24000 + 2000, 1e-6);
    // The foot's bottom is at z = -5 and its inner floor at -3, so its hollow runs 5 up to the
    // block's inner floor at z = 2, and is 20 - 4 = 16 wide each way.
    r = doc->Recompute(wall.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // the hollow reaches down into the foot: 36 x 26 x 18 and 16 x 16 x 5
    EXPECT_NEAR(BodyVolume(Body()), 26000 - 36 * 26 * 18 - 16 * 16 * 5, 1e-6);
    // The rival face must exist, or finding a single face below would say nothing about telling
    // the two apart.
    ASSERT_EQ(innerSides(12).size(), 1u);
    const std::vector<int> sideNow = Found(toSide);
    ASSERT_EQ(sideNow.size(), 1u) << "the reference finds " << sideNow.size() << " faces";
    EXPECT_EQ(sideNow, innerSides(2));
}

}  // namespace
