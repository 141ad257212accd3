// Tangent side faces of a cutout made normal to faces: a block whose wall
// at the far end leans in by a draft angle, and a 10 x 10 square sketched on
// its top against that wall. A cutout 5 deep whose side meets the wall at 5
// degrees or less takes the wall's surface (the cut runs on along the wall
// and leaves no sliver); at a steeper draft the side stays upright.
#include "thin/NormalToFace.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr const char* kNtgCutout = "JMNormalToFaceCutoutsAssocFunction";
constexpr double kNtgDepth = 5.0;

struct NtgTangentCase {
    const char* what;
    double draftDegrees;
    int version;
    bool takesWallSurface;
};
void PrintTo(const NtgTangentCase& c, std::ostream* os) { *os << c.what; }

struct NtgTangentTest : ::testing::TestWithParam<NtgTangentCase> {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, sketch;
    ComPtr<HostBodyOwner> target;
    std::vector<ComPtr<IUnknown>> keep;

    int Body() const { return doc->Part()->Body(); }
    IUnknown* Curves(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(sketch->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
};

}  // namespace

// The block: the trapezoid (0, 0), (40, 0), (40 - 20 tan a, 20), (0, 20) in
// x-z, 30 deep in y. The pocket 10 x 10 x 5 against the leaning wall: 500
// mm3, and with the wall's surface taken the wedge 1/2 d^2 tan a L =
// 125 tan a more.
TEST_P(NtgTangentTest, CutoutSideAgainstALeaningWall) {
    const NtgTangentCase& c = GetParam();
    const double lean = std::tan(c.draftDegrees * kDeg);
    const double xTop = 40.0 - 20.0 * lean;
    auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {xTop, 0, 20});
    p->Line({xTop, 0, 20}, {0, 0, 20}).Line({0, 0, 20}, {0, 0, 0});
    block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 30.0);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const double blockVolume = (40.0 - 10.0 * lean) * 20.0 * 30.0;
    ASSERT_NEAR(BodyVolume(Body()), blockVolume, 1e-6 * blockVolume);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), GM_ERR_OK);
    const double y0 = box.coord[1] + 10.0;

    sketch = doc->AddFeature("sketch", 1, 1);
    target = doc->AddPartTarget();
    int sketchId = 0;
    ASSERT_EQ(NmGetFeatureId(sketch->GetUnknown(), &sketchId), S_OK);
    // Anticlockwise from above; the first side away from the wall.
    GM_vector_t pts[5] = {{{xTop - 10, y0, 20}}, {{xTop, y0, 20}}, {{xTop, y0 + 10, 20}}, {{xTop - 10, y0 + 10, 20}},
                          {{xTop - 10, y0, 20}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(square.size(), 4u);
    int key = 1;
    for (int e : square) ASSERT_EQ(NmNameProfileEdge(doc->Domain(), e, key++, sketchId), S_OK);

    auto a = std::make_unique<ArgTable>(9);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, {{Curves(square), IJTopoProxy::iid, 0},
                {Number(162), IJValue::iid, 0},
                {Number(0), IJValue::iid, 0},
                {Curves({square.front()}), IJTopoProxy::iid, 0},
                {Number(1), IJValue::iid, 0},
                {Number(163), IJValue::iid, 0}});
    a->Set(3, Number(kNtgDepth), IJValue::iid);
    a->Set(4, Number(1), IJValue::iid);
    auto cut = doc->AddFeature(kNtgCutout, 1, c.version);
    a->Set(0, cut->GetUnknown(), IJFeature::iid);
    cut->SetRecompute(kNtgCutout, std::move(a));
    const RecomputeResult r = doc->Recompute(cut.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    const double wedge = 0.5 * kNtgDepth * kNtgDepth * lean * 10.0;
    const double expected = blockVolume - 500.0 - (c.takesWallSurface ? wedge : 0.0);
    EXPECT_NEAR(BodyVolume(Body()), expected, 1e-6 * blockVolume);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

INSTANTIATE_TEST_SUITE_P(Ntg, NtgTangentTest,
                         ::testing::Values(NtgTangentCase{"3 degrees, version 2: the wall's surface", 3.0, 2, true},
                                           NtgTangentCase{"6 degrees, version 2: upright", 6.0, 2, false},
                                           NtgTangentCase{"3 degrees, version 1: upright", 3.0, 1, false},
                                           // The side already lies on the wall's plane: kept, still valid.
                                           NtgTangentCase{"upright wall, version 2", 0.0, 2, false}));

// A cutout along a concave edge: the block steps down to z = 10 at x = 20,
// its riser leaning back 3 degrees, and the 10 x 10 square sits on the
// lower step against the riser's foot. The riser rises from the edge where
// the cut's side goes down, so the side keeps its own plane: exactly 500
// mm3 go and the part stays valid.
// The block: (0, 0), (40, 0), (40, 10), (20, 10), (20 - 10 tan a, 20),
// (0, 20) in x-z, 30 deep: (600 - 50 tan a) 30 mm3.
TEST_F(NtgTangentTest, CutoutAlongAConcaveStepStaysUpright) {
    const double lean = std::tan(3.0 * kDeg);
    auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {40, 0, 10}).Line({40, 0, 10}, {20, 0, 10});
    p->Line({20, 0, 10}, {20 - 10 * lean, 0, 20}).Line({20 - 10 * lean, 0, 20}, {0, 0, 20}).Line({0, 0, 20}, {0, 0, 0});
    block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 30.0);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const double blockVolume = (600.0 - 50.0 * lean) * 30.0;
    ASSERT_NEAR(BodyVolume(Body()), blockVolume, 1e-6 * blockVolume);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), GM_ERR_OK);
    const double y0 = box.coord[1] + 10.0;

    sketch = doc->AddFeature("sketch", 1, 1);
    target = doc->AddPartTarget();
    int sketchId = 0;
    ASSERT_EQ(NmGetFeatureId(sketch->GetUnknown(), &sketchId), S_OK);
    // Anticlockwise from above; the last side along the riser's foot.
    GM_vector_t pts[5] = {{{20, y0, 10}}, {{30, y0, 10}}, {{30, y0 + 10, 10}}, {{20, y0 + 10, 10}}, {{20, y0, 10}}};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
    const std::vector<int> square = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(square.size(), 4u);
    int key = 1;
    for (int e : square) ASSERT_EQ(NmNameProfileEdge(doc->Domain(), e, key++, sketchId), S_OK);

    auto a = std::make_unique<ArgTable>(9);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, {{Curves(square), IJTopoProxy::iid, 0},
                {Number(162), IJValue::iid, 0},
                {Number(0), IJValue::iid, 0},
                {Curves({square.front()}), IJTopoProxy::iid, 0},
                {Number(1), IJValue::iid, 0},
                {Number(163), IJValue::iid, 0}});
    a->Set(3, Number(kNtgDepth), IJValue::iid);
    a->Set(4, Number(1), IJValue::iid);
    auto cut = doc->AddFeature(kNtgCutout, 1, 2);
    a->Set(0, cut->GetUnknown(), IJFeature::iid);
    cut->SetRecompute(kNtgCutout, std::move(a));
    const RecomputeResult r = doc->Recompute(cut.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), blockVolume - 500.0, 1e-6 * blockVolume);
    EXPECT_TRUE(KernelBodyValid(Body()));
}
