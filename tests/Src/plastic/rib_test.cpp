// Ribs and webs driven as a host drives them, on the shelled box 100 x 60 x
// 30 open at the top with 2 mm walls and floor (29,472 mm3, 11 faces):
// JMRibAssocFunction and JMWebNetworkAssocFunction through the host
// stand-ins, volumes worked out by hand, refusals with the part unchanged.
#include <gtest/gtest.h>

#include <coreutil/diagnostics.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "base_block.h"
#include "plastic/RibBuilder.h"
#include "plastic/WebNetwork.h"
#include "plastic/WireEnds.h"
#include "frame/Platform.h"
#include "body_checks.h"
#include "partition_facts.h"

using namespace tbhost;

namespace {

constexpr double kRibBoxVolume = 100.0 * 60 * 30 - 96.0 * 56 * 28;  // 29,472
constexpr int kRibBoxFaces = 11;
constexpr double kChannelVolume = 100.0 * 60 * 30 - 100.0 * 56 * 28;  // 23,200
// The rib's option codes.
constexpr int kCodeRib = 12;
constexpr int kCodeExtend = 9, kCodeNoExtend = 10;
constexpr int kCodeLeft = 1, kCodeRight = 2, kCodeSymmetric = 3;
constexpr int kCodeFinite = 13, kCodeToNext = 14;

// Codes are values as the host hands them: doubles, truncated by the rib.
struct RibInputs {
    double mode = kCodeRib;
    double extend = kCodeExtend;
    double side = kCodeSymmetric;
    double direction = 2;  // the material grows down from z = 20
    double thickness = 2.0;
    double extent = kCodeFinite;
    double depth = 18.0;
    bool withDepth = true;
    int count = 13;
};

int RibPartition(int entity) {
    int p = 0;
    GM_ENTITY_ask_partition(entity, &p);
    return p;
}

class RibBox : public ::testing::Test {
protected:
    void SetUp() override { MakePart(false); }
    // The shelled box or, with channel, the U-channel: the block with a slot
    // 56 wide cut 28 deep along x through both ends (23,200 mm3).
    void MakePart(bool channel) {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 100, 60, 30);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        keep_.push_back(block);
        // The cavity: 96 x 56 cut 28 deep from the top.
        auto cut = doc_->AddFeature("JMCutoutFunction", 1, 13);
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}));
        const double x0 = channel ? -1 : 2, x1 = channel ? 101 : 98;
        p->Line({x0, 2, 30}, {x1, 2, 30}).Line({x1, 2, 30}, {x1, 58, 30});
        p->Line({x1, 58, 30}, {x0, 58, 30}).Line({x0, 58, 30}, {x0, 2, 30});
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, cut->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 1).Value(6, 28.0);
        cut->SetRecompute("JMCutoutFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(cut.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        keep_.push_back(cut);
        if (channel) {
            ASSERT_NEAR(BodyVolume(Body()), kChannelVolume, 1e-6);
            return;
        }
        ASSERT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);
        ASSERT_EQ(BodyFaceCount(Body()), kRibBoxFaces);
    }
    int Body() const { return doc_->Part()->Body(); }

    // A profile of lines through the points, in the plane through origin with
    // the normal.
    ComPtr<HostProfile> Polyline(tagGPosition origin, tagGVector normal, tagGVector x,
                                 const std::vector<tagGPosition>& points) {
        auto p = doc_->AddProfile(MakePlaneRecord(origin, normal, x));
        for (size_t i = 0; i + 1 < points.size(); ++i) p->Line(points[i], points[i + 1]);
        return p;
    }
    // The example rib's line in the plane y = 30.
    ComPtr<HostProfile> RibLine(double x0 = 10, double x1 = 90) {
        return Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0}, {{x0, 30, 20}, {x1, 30, 20}});
    }
    ComPtr<HostFeature> Rib(const ComPtr<HostProfile>& profile, const RibInputs& in, int version = 1) {
        auto f = doc_->AddFeature("JMRibAssocFunction", 1, version);
        auto args = std::make_unique<ArgTable>(in.count);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(profile.Get()), IJProfile::iid);
        args->Value(3, in.mode).Value(4, in.extend).Value(5, in.side).Value(6, in.direction);
        args->Value(7, in.thickness).Value(8, in.extent);
        if (in.withDepth && in.count > 9) args->Value(9, in.depth);
        f->SetRecompute("JMRibAssocFunction", std::move(args));
        keep_.push_back(f);
        return f;
    }
    RecomputeResult Run(const ComPtr<HostFeature>& f) { return doc_->Recompute(f.Get()); }

    // A web network on the plane z = 25 (normal +z): symmetric, finite 23
    // deep by default, down to the floor.
    struct WebInputs {
        double extend = kCodeNoExtend;
        double direction = 1;
        double thickness = 2.0;
        double side = kCodeSymmetric;
        double extent = kCodeFinite;
        double depth = 23.0;
        std::vector<double> treatment;
        int count = 14;
    };
    ComPtr<HostProfile> WebLine(std::vector<tagGPosition> points) {
        return Polyline({0, 0, 25}, {0, 0, 1}, {1, 0, 0}, points);
    }
    ComPtr<HostFeature> Web(const std::vector<ComPtr<HostProfile>>& profiles, const WebInputs& in, int version = 1) {
        auto f = doc_->AddFeature("JMWebNetworkAssocFunction", 1, version);
        auto args = std::make_unique<ArgTable>(in.count);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        std::vector<ArgTable::Ref> refs;
        for (auto& p : profiles) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
        args->List(2, refs);
        args->Value(3, in.extend).Value(4, in.direction).Value(5, in.thickness).Value(6, in.side);
        args->Value(7, in.extent).Value(8, in.depth);
        if (in.count > 11) {
            std::vector<ArgTable::Ref> values;
            for (double v : in.treatment) {
                auto value = doc_->AddValue(v);
                values_.push_back(value);
                values.push_back({static_cast<IJValue*>(value.Get()), IJValue::iid, 0});
            }
            args->List(11, values);
        }
        f->SetRecompute("JMWebNetworkAssocFunction", std::move(args));
        keep_.push_back(f);
        return f;
    }
    std::vector<ComPtr<HostValue>> values_;

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostFeature>> keep_;
};

// The example rib across the box, extended to both walls, 2 thick straddling
// y = 30, 18 deep from z = 20 down to the floor: 96 x 2 x 18 more, the floor
// split in two, three new faces.
TEST_F(RibBox, ExtendedRibReachesBothWallsAndTheFloor) {
    RecomputeResult r = Run(Rib(RibLine(), RibInputs{}));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * 2 * 18, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 15);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
}


// The top face of the rib (the plane z = 20 inside the cavity): where it lies
// across y.
bool RibTopFaceSpan(int body, double* y0, double* y1) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    bool found = false;
    for (int i = 0; i < n; ++i) {
        GM_box_t b{};
        GM_TOPOL_find_box(faces[i], &b);
        if (std::fabs(b.coord[2] - 20) < 1e-6 && std::fabs(b.coord[5] - 20) < 1e-6) {
            *y0 = b.coord[1];
            *y1 = b.coord[4];
            found = true;
        }
    }
    GM_MEMORY_free(faces);
    return found;
}

// Thickness sides: left (code 1) lies against the normal, right along it,
// symmetric across the sketch plane y = 30; the volume is the same.
TEST_F(RibBox, ThicknessSidesPlaceTheRibAboutTheSketchPlane) {
    struct Case {
        double side;
        double y0, y1;
    };
    for (const Case c : {Case{kCodeSymmetric, 29, 31}, Case{kCodeLeft, 28, 30}, Case{kCodeRight, 30, 32}}) {
        SCOPED_TRACE(c.side);
        SetUp();
        RibInputs in;
        in.side = c.side;
        RecomputeResult r = Run(Rib(RibLine(), in));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * 2 * 18, 1e-6);
        double y0 = 0, y1 = 0;
        ASSERT_TRUE(RibTopFaceSpan(Body(), &y0, &y1));
        EXPECT_NEAR(y0, c.y0, 1e-6);
        EXPECT_NEAR(y1, c.y1, 1e-6);
    }
}

// Inputs the rib refuses, each with feature error 311 and the part as it
// was: values outside their sets, lengths that make no wall, a count of 12,
// an open profile neither extended nor closed, an extension that never
// reaches the part.
TEST_F(RibBox, RefusedInputsLeaveThePartAsItWas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        RibInputs in;
        bool outside = false;
    };
    auto with = [](auto change) {
        RibInputs in;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"extent 15", with([](RibInputs& i) { i.extent = 15; })},
        {"12 inputs", with([](RibInputs& i) { i.count = 12; })},
        {"mode 13", with([](RibInputs& i) { i.mode = 13; })},
        {"extension 8", with([](RibInputs& i) { i.extend = 8; })},
        {"side 4", with([](RibInputs& i) { i.side = 4; })},
        {"direction 3", with([](RibInputs& i) { i.direction = 3; })},
        {"direction 0", with([](RibInputs& i) { i.direction = 0; })},
        {"direction NaN", with([&](RibInputs& i) { i.direction = nan; })},
        {"mode inf", with([&](RibInputs& i) { i.mode = inf; })},
        {"extent 13.9 is 13, side 3.5 is 3, but mode 11.99 is 11 (web) from a plane y: depth NaN",
         with([&](RibInputs& i) { i.extent = 13.9; i.side = 3.5; i.mode = 11.99; i.depth = nan; })},
        {"thickness 0", with([](RibInputs& i) { i.thickness = 0.0; })},
        {"thickness -2", with([](RibInputs& i) { i.thickness = -2.0; })},
        {"thickness NaN", with([&](RibInputs& i) { i.thickness = nan; })},
        {"thickness inf", with([&](RibInputs& i) { i.thickness = inf; })},
        {"depth 0", with([](RibInputs& i) { i.depth = 0.0; })},
        {"depth -18", with([](RibInputs& i) { i.depth = -18.0; })},
        {"depth NaN", with([&](RibInputs& i) { i.depth = nan; })},
        {"finite without a depth", with([](RibInputs& i) { i.withDepth = false; })},
        {"open, not extended", with([](RibInputs& i) { i.extend = kCodeNoExtend; })},
        {"a line beside the box", RibInputs{}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto profile = c.outside ? Polyline({0, 70, 0}, {0, 1, 0}, {1, 0, 0}, {{10, 70, 20}, {90, 70, 20}}) : RibLine();
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        RecomputeResult r = Run(Rib(profile, c.in));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 311);
        ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);
    }
}

// A rib whose tool lies above the box meets it nowhere: no face set, 322;
// the next build starts from a clean state and succeeds.
TEST_F(RibBox, RibMissingThePartPosts322ThenTheNextBuildsClean) {
    RibInputs high;
    high.extent = kCodeToNext;
    high.withDepth = false;
    auto square = Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0},
                           {{10, 30, 40}, {20, 30, 40}, {20, 30, 50}, {10, 30, 50}, {10, 30, 40}});
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    RecomputeResult r = Run(Rib(square, high));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 322);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
    RecomputeResult next = Run(Rib(RibLine(), RibInputs{}));
    ASSERT_EQ(next.status, S_OK) << next.featureError;
    EXPECT_EQ(next.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * 2 * 18, 1e-6);
}

// The builder's own entry: a build after a failed one starts with feature
// error 0 and failure stage 0; a closed profile with extend set is built
// unextended.
TEST_F(RibBox, BuilderStateIsResetByEveryBuild) {
    auto owner = doc_->AddFeature("rib owner", 1, 1);
    keep_.push_back(owner);
    auto namedWire = [&](const ComPtr<HostProfile>& p) {
        int wire = 0;
        EXPECT_EQ(NmCreateNamedProfileWire(doc_->Domain(), static_cast<IJProfile*>(p.Get()), owner->GetUnknown(),
                                           &wire, 1, 0, 0, 0),
                  S_OK);
        return wire;
    };
    const int high = namedWire(Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0},
                                        {{10, 30, 40}, {20, 30, 40}, {20, 30, 50}, {10, 30, 50}, {10, 30, 40}}));
    ASSERT_NE(high, 0);
    EXPECT_EQ(api_place_rib(nullptr, 0, kRibModeRib, 1, Body(), high, 0, 1, 0, kRibSideSymmetric, 0, 2.0, nullptr, 1,
                            nullptr),
              0);
    EXPECT_EQ(RibState().featureError, 322);
    EXPECT_EQ(RibState().failureStage, kRibStageNoFaceSet);
    EXPECT_EQ(RibState().extend, 0);
    const int onFloor = namedWire(Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0},
                                           {{40, 30, 2}, {50, 30, 2}, {50, 30, 12}, {40, 30, 12}, {40, 30, 2}}));
    ASSERT_NE(onFloor, 0);
    EXPECT_EQ(api_place_rib(nullptr, 0, kRibModeRib, 1, Body(), onFloor, 0, 1, 0, kRibSideSymmetric, 0, 2.0, nullptr,
                            1, nullptr),
              1);
    EXPECT_EQ(RibState().featureError, 0);
    EXPECT_EQ(RibState().failureStage, 0);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 10.0 * 2 * 10, 1e-6);
    // Without a naming domain the slab's faces carry kinds: its caps 1 and 2,
    // its three free sides 3 (the fourth lies on the floor).
    std::vector<int> kinds;
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(Body(), &n, &faces);
    for (int i = 0; i < n; ++i) {
        int kind = 0;
        if (NmAskFaceKind(faces[i], &kind) == S_OK) kinds.push_back(kind);
    }
    GM_MEMORY_free(faces);
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3, 3, 3}));
    int deleted[2] = {high, onFloor};
    GM_ENTITY_delete(2, deleted);
}

TEST(RibState, FailureStagesMapToFeatureErrors) {
    struct Case {
        int stage, error;
    };
    for (const Case c : {Case{0, 311}, Case{17, 321}, Case{18, 322}, Case{5, 311}}) {
        ResetRibState(kRibModeRib, 1, kRibSideSymmetric, 0, true, true);
        EXPECT_EQ(RibState().featureError, 0);
        RibState().failureStage = c.stage;
        SetRibFailureCode();
        EXPECT_EQ(RibState().featureError, c.error) << c.stage;
    }
}

TEST(RibSheet, OrientationTableAndThicknessSplit) {
    struct Case {
        int side, direction;
        bool reversed;
    };
    for (const Case c : {Case{1, 0, true}, Case{2, 0, false}, Case{0, 0, false}, Case{1, 1, false},
                         Case{2, 1, true}, Case{0, 1, true}})
        EXPECT_EQ(RibSheetReversed(c.side, c.direction), c.reversed) << c.side << " " << c.direction;
    double front = -1, back = -1;
    ResetRibState(kRibModeWeb, 0, kRibSideSymmetric, 0, true, true);
    SplitRibThickness(3.0, &front, &back);
    EXPECT_EQ(front, 1.5);
    EXPECT_EQ(back, 1.5);
    ResetRibState(kRibModeRib, 0, kRibSideSymmetric, 0, true, true);
    SplitRibThickness(3.0, &front, &back);
    EXPECT_EQ(front, 0.0);
    EXPECT_EQ(back, 3.0);
}

TEST(RibWebKey, SixBytesLittleEndian) {
    unsigned char key[kWebEndFaceKeyLength] = {};
    MakeWebEndFaceKey(1, 0x01020304, key);
    const unsigned char expected[] = {1, 1, 4, 3, 2, 1};
    EXPECT_EQ(std::vector<unsigned char>(key, key + 6), std::vector<unsigned char>(expected, expected + 6));
}


// One web from (20,10) to (20,40), 2 thick, 23 deep from z = 25 to the
// floor: 30 x 2 x 23 more, five new faces. Extended, it runs wall to wall:
// 56 x 2 x 23, and the floor is split.
TEST_F(RibBox, WebDownToTheFloorAndExtendedWallToWall) {
    RecomputeResult r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, WebInputs{}));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 5);
    EXPECT_TRUE(KernelBodyValid(Body()));

    SetUp();
    WebInputs extended;
    extended.extend = kCodeExtend;
    r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, extended));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 56.0 * 2 * 23, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
}

// Two webs, the second ending on the first: both built, one body.
TEST_F(RibBox, WebNetworkOfTwoWebs) {
    auto a = WebLine({{20, 10, 25}, {20, 50, 25}});
    auto b = WebLine({{60, 30, 25}, {20, 30, 25}});
    RecomputeResult r = Run(Web({b, a}, WebInputs{}));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    // 40 x 2 x 23 and 39 x 2 x 23 beside it.
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + (40.0 * 2 + 39.0 * 2) * 23, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

// The web network's refusals, the part unchanged: a side other than
// symmetric, a treatment list that cannot be read (3300), a web missing
// the part (the builder's 322).
TEST_F(RibBox, WebNetworkRefusals) {
    struct Case {
        const char* what;
        double side;
        bool badTreatment;
        double z;
        int error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{"side 1", 1, false, 25, 311}, Case{"side 2", 2, false, 25, 311},
                         Case{"treatment NaN", 3, true, 25, 3300}, Case{"above the box", 3, false, 60, 322}}) {
        SCOPED_TRACE(c.what);
        WebInputs in;
        in.side = c.side;
        if (c.badTreatment) in.treatment = {173, nan, 1};
        auto p = Polyline({0, 0, c.z}, {0, 0, 1}, {1, 0, 0}, {{20, 10, c.z}, {20, 40, c.z}});
        if (c.z > 30) in.depth = 5;
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        RecomputeResult r = Run(Web({p}, in));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.error);
        ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
    }
}

// Profiles ordered for building: B ending on A comes after A whatever the
// input order; two profiles ending on each other keep the input order.
TEST_F(RibBox, WebProfilesOrderedByWhereTheyEnd) {
    auto a = WebLine({{20, 10, 25}, {20, 50, 25}});
    auto b = WebLine({{60, 30, 25}, {20, 30, 25}});
    IUnknown* in[2] = {static_cast<IJProfile*>(b.Get()), static_cast<IJProfile*>(a.Get())};
    IJProfile* out[2] = {};
    ASSERT_EQ(JMOrderWebProfiles(2, in, out), S_OK);
    EXPECT_EQ(out[0], static_cast<IJProfile*>(a.Get()));
    EXPECT_EQ(out[1], static_cast<IJProfile*>(b.Get()));
    for (IJProfile* p : out) p->Release();

    auto c = WebLine({{30, 10, 25}, {40, 20, 25}});
    auto d = WebLine({{40, 20, 25}, {30, 10, 25}});
    IUnknown* cycle[2] = {static_cast<IJProfile*>(d.Get()), static_cast<IJProfile*>(c.Get())};
    ASSERT_EQ(JMOrderWebProfiles(2, cycle, out), S_OK);
    EXPECT_EQ(out[0], static_cast<IJProfile*>(d.Get()));
    EXPECT_EQ(out[1], static_cast<IJProfile*>(c.Get()));
    for (IJProfile* p : out) p->Release();
    EXPECT_EQ(JMOrderWebProfiles(0, cycle, out), E_FAIL);
}

// The free ends of a wire: an open chain's start and end; three free ends
// or two START vertices give none.
TEST_F(RibBox, WireStartAndEndVertices) {
    auto chain = WebLine({{20, 10, 25}, {20, 40, 25}, {60, 40, 25}});
    const int wire = chain->Wire();
    ASSERT_NE(wire, 0);
    WireEnds ends{};
    ASSERT_EQ(JMGetWireStartEndVertices(wire, &ends, 0, 0), 1);
    tagGPosition at{};
    ASSERT_EQ(pf::VertexPosition(ends.start, &at), 0);
    EXPECT_NEAR(at.x, 20, 1e-9);
    EXPECT_NEAR(at.y, 10, 1e-9);
    ASSERT_EQ(pf::VertexPosition(ends.end, &at), 0);
    EXPECT_NEAR(at.x, 60, 1e-9);

    const int startDef = pf::GetAttdef(pf::Attdef::Start);
    ASSERT_NE(startDef, 0);
    int attrib = 0;
    ASSERT_EQ(pf::AttribCreateEmpty(ends.start, startDef, &attrib), 0);
    ASSERT_EQ(pf::AttribCreateEmpty(ends.end, startDef, &attrib), 0);
    EXPECT_EQ(JMGetWireStartEndVertices(wire, &ends, 1, 0), 0);
    EXPECT_EQ(ends.start, 0);

    // A third free end: a line from the corner.
    int line = 0;
    ASSERT_EQ(pf::LineCreate({20, 40, 25}, {0, 1, 0}, &line), 0);
    std::vector<int> added;
    ASSERT_EQ(pf::BodyImprintCurve(wire, line, GM_interval_t{{0.0, 5.0}}, added), 0);
    EXPECT_EQ(JMGetWireStartEndVertices(wire, &ends, 0, 0), 0);
}


// A closed profile up to the part: a slab of the profile's shape, the
// thickness deep, on the floor: 10 x 2 x 10 more. With extend set it is built
// unextended.
TEST_F(RibBox, ClosedRibOnTheFloor) {
    RibInputs in;
    in.extent = kCodeToNext;
    in.withDepth = false;
    auto square = Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0},
                           {{40, 30, 2}, {50, 30, 2}, {50, 30, 12}, {40, 30, 12}, {40, 30, 2}});
    RecomputeResult r = Run(Rib(square, in));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 10.0 * 2 * 10, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

std::vector<std::string> RibCaseFiles(const std::string& prefix) {
    std::vector<std::string> out;
    const std::string dir = JDiagnosticsDirectory();
    if (dir.empty() || !std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".in") out.push_back(e.path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Under the test-case flag the first case of a kind is numbered 0 and the
// next 1, in the private diagnostics directory, the profile and the part
// written beside it; without the flag nothing is written.
TEST_F(RibBox, TestCasesUnderTheDebugFlag) {
    RibInputs in;
    in.side = kCodeLeft;
    in.direction = 1;
    in.extend = kCodeNoExtend;
    auto square = [&] {
        return Polyline({0, 30, 0}, {0, 1, 0}, {1, 0, 0},
                        {{40, 30, 2}, {50, 30, 2}, {50, 30, 12}, {40, 30, 12}, {40, 30, 2}});
    };
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    Run(Rib(square(), in));
    EXPECT_TRUE(RibCaseFiles("RI1").empty());
    setenv("TARNBROOK_DEBUG_FLAGS", "5", 1);
    Run(Rib(square(), in));
    Run(Rib(square(), in));
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    const std::vector<std::string> files = RibCaseFiles("RI1");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(std::filesystem::path(files[0]).stem().string(), "RI10");
    EXPECT_EQ(std::filesystem::path(files[1]).stem().string(), "RI11");
    std::ifstream text(files[0]);
    const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all.rfind("rib\nnoextend\nleft\nleft\nfinite\n", 0), 0u) << all;
    const std::string dir = std::filesystem::path(files[0]).parent_path().string();
    EXPECT_TRUE(std::filesystem::exists(dir + "/RI10P"));
    EXPECT_TRUE(std::filesystem::exists(dir + "/RI10B"));
}


// A web to the next face: swept down from z = 25 until it leaves the floor;
// what lies in the floor adds nothing: 30 x 2 x 23 as for the finite web.
TEST_F(RibBox, WebToTheNextFaceStopsInTheFloor) {
    WebInputs in;
    in.extent = kCodeToNext;
    RecomputeResult r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, in));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

// A network whose second web misses the part: it is rolled back, tried once
// more after the others and fails again; the first web stays, 141 is posted
// and the body named.
TEST_F(RibBox, PartialWebNetworkPosts141AndKeepsTheBuiltWebs) {
    auto a = WebLine({{20, 10, 25}, {20, 40, 25}});
    auto miss = WebLine({{150, 10, 25}, {150, 40, 25}});
    RecomputeResult r = Run(Web({miss, a}, WebInputs{}));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 141);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
}

// The end faces of a web inside the box are bound under the web's bind
// name: from version 1 by the profile's first and last element ids (end
// flag 0 and 1), at version 0 by the profile's persistent id.
TEST_F(RibBox, WebEndFacesKeyedByElementIdsOrPersistentId) {
    for (int version : {1, 0}) {
        SCOPED_TRACE(version);
        SetUp();
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Line({20, 10, 25}, {20, 25, 25}, 7).Line({20, 25, 25}, {20, 40, 25}, 9);
        RecomputeResult r = Run(Web({p}, WebInputs{}, version));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
        std::vector<std::vector<unsigned char>> keys;
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i) {
            int length = 0;
            unsigned char* bytes = nullptr;
            if (NmAskBoundNameKey(faces[i], "JMWebNetworkEndFaceBindFunction", 0, &length, &bytes) == S_OK) {
                keys.emplace_back(bytes, bytes + length);
                NmFreeBoundNameKey(bytes);
            }
        }
        GM_MEMORY_free(faces);
        ASSERT_EQ(keys.size(), 2u);
        std::sort(keys.begin(), keys.end());
        for (const auto& k : keys) ASSERT_EQ(k.size(), 6u);
        EXPECT_EQ(keys[0][0], 1);
        EXPECT_EQ(keys[0][1], 0);
        EXPECT_EQ(keys[1][1], 1);
        if (version) {
            EXPECT_EQ(keys[0][2], 7);
            EXPECT_EQ(keys[1][2], 9);
        } else {
            EXPECT_EQ(std::vector<unsigned char>(keys[0].begin() + 2, keys[0].end()),
                      std::vector<unsigned char>(keys[1].begin() + 2, keys[1].end()));
        }
    }
}

// A draft of 2 degrees narrowing the web away from its plane: less than the
// straight web, more than its broad faces alone drafted would leave... the
// body stays one valid solid.
TEST_F(RibBox, DraftedWeb) {
    WebInputs in;
    in.treatment = {173, 2.0 * std::numbers::pi / 180.0, 4};
    RecomputeResult r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, in));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const double added = BodyVolume(Body()) - kRibBoxVolume;
    const double t = std::tan(2.0 * std::numbers::pi / 180.0);
    // Both broad faces drafted in: 30 (46 - 23^2 t); the ends in too: less.
    EXPECT_LT(added, 30.0 * (46.0 - 23.0 * 23.0 * t) + 1e-6) << added;
    EXPECT_GT(added, 0.0);
    EXPECT_TRUE(KernelBodyValid(Body()));
    // A crown (174) is read but builds no treatment.
    SetUp();
    in.treatment = {174, 1, 1, 1.0, 1.0, 5};
    r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, in));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
}


// A profile element without its object: 16; a count of 13 inputs: 311.
TEST_F(RibBox, WebNetworkProfileListAndCount) {
    auto f = doc_->AddFeature("JMWebNetworkAssocFunction", 1, 1);
    auto args = std::make_unique<ArgTable>(14);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    auto owner = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    auto a = WebLine({{20, 10, 25}, {20, 40, 25}});
    args->List(2, {{static_cast<IJProfile*>(a.Get()), IJProfile::iid, 0}, {nullptr, IJProfile::iid, 0}});
    args->Value(3, kCodeNoExtend).Value(4, 1).Value(5, 2.0).Value(6, kCodeSymmetric).Value(7, kCodeFinite);
    args->Value(8, 23.0);
    f->SetRecompute("JMWebNetworkAssocFunction", std::move(args));
    keep_.push_back(f);
    RecomputeResult r = Run(f);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 16);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);

    WebInputs thirteen;
    thirteen.count = 13;
    r = Run(Web({a}, thirteen));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 311);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);
}


// A seeded table of thicknesses and depths, in range and far out of it: a
// rib either adds 96 x thickness x (its depth, at most the 18 down to the
// floor: what reaches below the floor stays out) or is refused with the part
// as it was.
TEST_F(RibBox, SeededThicknessesAndDepthsGiveTheClosedFormOrARefusal) {
    std::mt19937 random(86);
    std::uniform_real_distribution<double> thickness(0.2, 12.0), depth(0.5, 40.0), wild(-1e9, 1e9);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::pair<double, double>> cases;
    for (int i = 0; i < 6; ++i) cases.emplace_back(thickness(random), depth(random));
    for (int i = 0; i < 3; ++i) cases.emplace_back(wild(random), wild(random));
    cases.emplace_back(-inf, 5.0);
    cases.emplace_back(2.0, nan);
    cases.emplace_back(1e-12, 5.0);
    for (const auto& [t, d] : cases) {
        SCOPED_TRACE(::testing::Message() << "thickness " << t << ", depth " << d);
        SetUp();
        RibInputs in;
        in.thickness = t;
        in.depth = d;
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        RecomputeResult r = Run(Rib(RibLine(), in));
        if (r.status == S_OK) {
            EXPECT_EQ(r.featureError, 0);
            EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * t * std::min(d, 18.0), 1e-6 * kRibBoxVolume);
            EXPECT_TRUE(KernelBodyValid(Body()));
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
        }
        // Everything in range is built.
        if (t >= 0.2 && t <= 12.0 && d >= 0.5 && d <= 40.0) EXPECT_EQ(r.status, S_OK) << r.featureError;
    }
}

// A kernel failure in the middle of the build (the thickening) fails the rib
// with 311 and leaves the part as it was.
TEST_F(RibBox, KernelFailureInTheBuildLeavesThePart) {
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    GM_TEST_fail_next("GM_BODY_thicken", 1, 1010);
    RecomputeResult r = Run(Rib(RibLine(), RibInputs{}));
    GM_TEST_fail_next("GM_BODY_thicken", 0, 0);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 311);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
}


double RibEdgeLength(int edge) { return TopolAmount(edge); }

// A straight one-edge profile is extended both ways to where the ray leaves
// the walls (the far side of each wall), each new edge linked to the
// profile's edge; an arc is completed to its circle and the profile closed.
TEST_F(RibBox, OneEdgeProfilesExtended) {
    auto line = WebLine({{20, 10, 25}, {20, 40, 25}});
    const int wire = line->Wire();
    int profileEdge = 0;
    ASSERT_EQ(GM_BODY_ask_first_edge(wire, &profileEdge), GM_ERR_OK);
    int closed = -1;
    ASSERT_EQ(ExtendSingleEdgeProfile(&closed, Body(), wire), 1);
    EXPECT_EQ(closed, 0);
    std::vector<double> lengths;
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    for (int i = 0; i < n; ++i) {
        lengths.push_back(RibEdgeLength(edges[i]));
        if (edges[i] != profileEdge) EXPECT_EQ(NmAskPtdParent(edges[i]), profileEdge);
    }
    GM_MEMORY_free(edges);
    std::sort(lengths.begin(), lengths.end());
    ASSERT_EQ(lengths.size(), 3u);
    EXPECT_NEAR(lengths[0], 10, 1e-9);
    EXPECT_NEAR(lengths[1], 20, 1e-9);
    EXPECT_NEAR(lengths[2], 30, 1e-9);
    WireEnds ends{};
    EXPECT_EQ(JMGetWireStartEndVertices(wire, &ends, 0, 0), 1);

    auto arc = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    arc->Arc({60, 30, 25}, {40, 30, 25}, {50, 30, 25});
    const int arcWire = arc->Wire();
    ASSERT_EQ(ExtendSingleEdgeProfile(&closed, Body(), arcWire), 1);
    EXPECT_EQ(closed, 1);
    int type = 0;
    GM_BODY_ask_type(arcWire, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_NEAR(TopolAmount(arcWire), std::numbers::pi * 100, 1e-6);
}

// The end edges of a chain continued to the part; ends whose extensions run
// into each other first close the profile where they meet.
TEST_F(RibBox, ChainEndsExtendedOrClosed) {
    auto u = WebLine({{30, 20, 25}, {20, 20, 25}, {20, 40, 25}, {30, 40, 25}});
    int wire = u->Wire();
    int closed = -1;
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 0);
    EXPECT_NEAR(TopolAmount(wire), 40 + 2 * 70, 1e-9);  // both ends out to x = 100

    auto tilted = WebLine({{30, 25, 25}, {20, 20, 25}, {20, 40, 25}, {30, 35, 25}});
    wire = tilted->Wire();
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 1);
    bool open = true;
    ASSERT_EQ(pf::WireIsOpen(wire, &open, nullptr, nullptr), 0);
    EXPECT_FALSE(open);
    // Each extension runs from its end to (40, 30): sqrt(125) long.
    EXPECT_NEAR(TopolAmount(wire), 20 + 4 * std::sqrt(125.0), 1e-9);
    // As a web, the closed triangle (20, 20), (20, 40), (40, 30) makes a
    // wall 2 thick: twice its perimeter, 23 deep; three sides out, three in,
    // the top and the floor inside cut off.
    {
        SetUp();
        WebInputs extended;
        extended.extend = kCodeExtend;
        const RecomputeResult r =
            Run(Web({WebLine({{30, 25, 25}, {20, 20, 25}, {20, 40, 25}, {30, 35, 25}})}, extended));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * 2 * (20 + 2 * std::sqrt(500.0)), 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 8);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }

    // Line ends facing each other on one line: each extension stops at the
    // middle of the gap and the profile is closed.
    auto facing = WebLine({{30, 30, 25}, {20, 30, 25}, {20, 50, 25}, {70, 50, 25}, {70, 30, 25}, {60, 30, 25}});
    wire = facing->Wire();
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_NEAR(TopolAmount(wire), 10 + 20 + 50 + 20 + 10 + 30, 1e-9);

    // An end whose extension runs into the profile itself is refused: the
    // wall would cross itself.
    auto hook = WebLine({{30, 30, 25}, {20, 20, 25}, {20, 40, 25}, {40, 40, 25}, {40, 10, 25}, {35, 15, 25}});
    wire = hook->Wire();
    EXPECT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 0);

    // An arc end whose circle never reaches the part makes no extension:
    // the profile cannot be joined to the part.
    auto withArc = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    withArc->Line({20, 20, 25}, {20, 40, 25}).Arc({20, 40, 25}, {30, 50, 25}, {30, 40, 25});
    wire = withArc->Wire();
    EXPECT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 0);
}

// A profile ending in an arc: the arc of radius 18 about (98, 30) from 120
// to 180 degrees and, tangent to it, the line (80, 30)-(80, 10). The line's
// end goes out to the far side of the front wall (10 long); the arc's end
// follows its circle into the right wall, which it meets square at 90
// degrees (x = 98), and stops halfway along its circle to the wall's far
// side (x = 100, at the angle whose cosine is 1/9).
ComPtr<HostProfile> HookWithArc(HostDocument* doc) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    p->Arc({89, 30 + 9 * std::sqrt(3.0), 25}, {80, 30, 25}, {98, 30, 25}).Line({80, 30, 25}, {80, 10, 25});
    return p;
}

TEST_F(RibBox, ArcEndFollowsItsCircleIntoTheWall) {
    auto hook = HookWithArc(doc_.Get());
    int wire = hook->Wire();
    std::vector<int> before;
    {
        int n = 0;
        GM_tag_t* edges = nullptr;
        GM_BODY_ask_edges(wire, &n, &edges);
        before.assign(edges, edges + n);
        GM_MEMORY_free(edges);
    }
    int closed = -1;
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 0);
    const double pi = std::numbers::pi;
    const double stop = 0.5 * (pi / 2 + std::acos(1.0 / 9));
    EXPECT_NEAR(TopolAmount(wire), 20 + 10 + 18 * (pi / 3) + 18 * (2 * pi / 3 - stop), 1e-6);
    // Each new edge is linked to the end edge it continues, and the wire
    // still has its two free ends, start and end.
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i)
        if (std::find(before.begin(), before.end(), edges[i]) == before.end())
            EXPECT_NE(std::find(before.begin(), before.end(), NmAskPtdParent(edges[i])), before.end());
    GM_MEMORY_free(edges);
    WireEnds ends{};
    EXPECT_EQ(JMGetWireStartEndVertices(wire, &ends, 0, 0), 1);

    // For a rib (and a web from version 2) each extension then stops 5e-5
    // short, inside the wall.
    for (const auto& [ribFlag, version] : {std::pair{1, 1}, std::pair{0, 2}}) {
        int trimmed = HookWithArc(doc_.Get())->Wire();
        const double thickness = 2.0;
        ASSERT_EQ(ExtendOpenProfileEnds(Body(), &trimmed, &thickness, tagGVector{0, 0, -1}, ribFlag, version, &closed),
                  1);
        EXPECT_NEAR(TopolAmount(trimmed), TopolAmount(wire) - 2 * 5e-5, 1e-7);
    }
}

// The same profile as a web 2 thick, 23 deep down to the floor: in the
// cavity it adds the strip x 79-81 from the front wall's face (y = 2) to y
// = 30, 28 x 2, and the quarter ring of radii 17 and 19 from 90 to 180
// degrees, (pi / 4)(19^2 - 17^2) = 18 pi; beyond x = 98 it lies in the wall.
TEST_F(RibBox, WebEndingInAnArcExtendedIntoTheWall) {
    WebInputs extended;
    extended.extend = kCodeExtend;
    const RecomputeResult r = Run(Web({HookWithArc(doc_.Get())}, extended));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * (28.0 * 2 + 18 * std::numbers::pi), 1e-6);
    // Its own faces: the top, the two sides of the strip and the two of the
    // ring; the floor split in two.
    EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 6);
    EXPECT_TRUE(KernelBodyValid(Body()));

    // Refused, the part as it was: an arc whose circle stays in the cavity
    // (about (50, 30), radius 10) never reaches a wall.
    SetUp();
    auto inCavity = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    inCavity->Arc({45, 30 + 5 * std::sqrt(3.0), 25}, {40, 30, 25}, {50, 30, 25}).Line({40, 30, 25}, {40, 10, 25});
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    const RecomputeResult refused = Run(Web({inCavity}, extended));
    EXPECT_EQ(refused.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(refused.featureError, 311);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
    // Nothing stands out of the box.
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[3], 100, 1e-9);
    EXPECT_NEAR(box.coord[1], 0, 1e-9);
}

// A seeded table of webs ending in an arc about (98, 30) (radius R, from a
// random angle to 180 degrees, then the line down to y = 10), w thick: each
// adds 23 (28 w + pi R w / 2), the strip and the quarter ring in the cavity.
TEST_F(RibBox, SeededArcWebsGiveTheClosedForm) {
    std::mt19937 random(8687);
    std::uniform_real_distribution<double> radius(6.0, 25.0), thickness(0.5, 3.0), angle(100.0, 170.0);
    for (int k = 0; k < 8; ++k) {
        const double r = radius(random), w = thickness(random), a = angle(random) * std::numbers::pi / 180;
        SCOPED_TRACE(testing::Message() << "R " << r << ", w " << w << ", from " << a);
        SetUp();
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Arc({98 + r * std::cos(a), 30 + r * std::sin(a), 25}, {98 - r, 30, 25}, {98, 30, 25})
            .Line({98 - r, 30, 25}, {98 - r, 10, 25});
        WebInputs in;
        in.extend = kCodeExtend;
        in.thickness = w;
        const RecomputeResult res = Run(Web({p}, in));
        ASSERT_EQ(res.status, S_OK) << "feature error " << res.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * (28 * w + std::numbers::pi * r * w / 2), 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// An arc end whose wall grazes the profile's wall without its line crossing
// the profile's: the arc of radius 18 about (98, 30) from 180 to 240 degrees,
// after the lines (95, 10.5)-(80, 10.5)-(80, 30), all 2 thick. The circle
// runs down to y = 12 at x = 98, the wall's outer face (radius 19) below y =
// 11.5, the top face of the horizontal line's wall: from version 2 the arc's
// extension stops at the angle where its outer face meets that face, pi +
// asin(18.5 / 19), less 5e-5 for the sphere; the line's goes to the far side
// of the right wall (x = 100), 5e-5 short.
ComPtr<HostProfile> ArcGrazingItsLine(HostDocument* doc) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    p->Line({95, 10.5, 25}, {80, 10.5, 25})
        .Line({80, 10.5, 25}, {80, 30, 25})
        .Arc({80, 30, 25}, {89, 30 - 9 * std::sqrt(3.0), 25}, {98, 30, 25});
    return p;
}

TEST_F(RibBox, ArcExtensionStopsWhereItsWallMeetsTheProfilesWall) {
    const double thickness = 2.0;
    const double profile = 15 + 19.5 + 18 * std::numbers::pi / 3;
    struct Case {
        int mode, side, ribFlag, version, finite;
        double length;  // of the wire once extended
    };
    const double grazing = 15 + 19.5 + 18 * std::asin(18.5 / 19) - 5e-5 + 5 - 5e-5;
    const double pi = std::numbers::pi;
    // A rib 2 deep on its side 1 grows outward from the arc (radii 18 to 20)
    // and above the line (y 10.5 to 12.5): its extension stops where the
    // outer face meets y = 12.5, at pi + asin(17.5 / 20); on side 2 the walls
    // grow apart and only the sphere trims.
    const double outward = 15 + 19.5 + 18 * std::asin(17.5 / 20) + 5 - 2 * 5e-5;
    // Untrimmed: the arc on to halfway round its circle through the right
    // wall (from 270 degrees to where cos = 1 / 9), the line to the wall's
    // far side.
    const double untrimmed = profile + 18 * (0.5 * (3 * pi / 2 + 2 * pi - std::acos(1.0 / 9)) - 4 * pi / 3) + 5;
    // A rib up to the part is not trimmed against its walls.
    for (const Case c : {Case{kRibModeWeb, kRibSideSymmetric, 0, 2, 1, grazing},
                         Case{kRibModeWeb, kRibSideSymmetric, 0, 1, 1, untrimmed},
                         Case{kRibModeRib, kRibSideLeft, 1, 1, 1, outward},
                         Case{kRibModeRib, kRibSideRight, 1, 1, 1, untrimmed - 2 * 5e-5},
                         Case{kRibModeRib, kRibSideLeft, 1, 1, 0, untrimmed - 2 * 5e-5}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", side " << c.side << ", version " << c.version
                                        << ", finite " << c.finite);
        SetUp();
        RibState().mode = c.mode;
        RibState().side = c.side;
        RibState().finite = c.finite;
        RibState().direction = 0;
        int wire = ArcGrazingItsLine(doc_.Get())->Wire();
        const size_t bodies = PartitionBodies(RibPartition(Body())).size();
        int closed = -1;
        ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, &thickness, tagGVector{0, 0, -1}, c.ribFlag, c.version, &closed),
                  1);
        EXPECT_EQ(closed, 0);
        // No ribbon, offset sheet or wire left behind.
        EXPECT_EQ(PartitionBodies(RibPartition(Body())).size(), bodies);
        EXPECT_NEAR(TopolAmount(wire), c.length, 1e-6);
        WireEnds ends{};
        EXPECT_EQ(JMGetWireStartEndVertices(wire, &ends, 0, 0), 1);
    }

    // The web itself is built (below); refused with 311 and the part as it
    // was when the offset ribbons cannot be made.
    WebInputs in;
    in.extend = kCodeExtend;
    SetUp();
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    GM_TEST_fail_next("GM_BODY_reverse_orientation", 1, 1010);
    const RecomputeResult refused = Run(Web({ArcGrazingItsLine(doc_.Get())}, in, 2));
    GM_TEST_fail_next("GM_BODY_reverse_orientation", 0, 0);
    EXPECT_EQ(refused.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(refused.featureError, 311);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
}

// Webs like the one above with the line at y = Y, 2 thick, 23 deep: the
// arc's wall (radii 17 to 19) ends where its outer face meets the line wall's
// top face y = Y + 1, at pi + asin((29 - Y) / 19), less the sphere's 5e-5;
// the web's end there stays in the cavity as one of its faces. Its section:
// the line's wall from x = 79 to the right wall (38), the upright's above it
// (2 (29 - Y)) and the ring sector (36 phi), less where the upright and the
// ring overlap past the fold at (80, 30): half the segment of the outer
// circle beyond the upright's far face x = 81, (361 acos(17 / 19) - 17
// sqrt(72)) / 2.
TEST_F(RibBox, WebWhoseArcWallEndsOnItsLinesWallGivesTheClosedForm) {
    const double fold = (361 * std::acos(17.0 / 19) - 17 * std::sqrt(72.0)) / 2;
    auto section = [&](double y) {
        const double phi = std::asin((29 - y) / 19) - 5e-5 / 18;
        return 38 + 2 * (29 - y) + 36 * phi - fold;
    };
    std::mt19937 random(8690);
    std::uniform_real_distribution<double> height(10.2, 11.9);
    std::vector<double> heights{10.5};
    for (int k = 0; k < 5; ++k) heights.push_back(height(random));
    for (const double y : heights) {
        SCOPED_TRACE(testing::Message() << "Y " << y);
        SetUp();
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Line({95, y, 25}, {80, y, 25})
            .Line({80, y, 25}, {80, 30, 25})
            .Arc({80, 30, 25}, {89, 30 - 9 * std::sqrt(3.0), 25}, {98, 30, 25});
        WebInputs in;
        in.extend = kCodeExtend;
        const RecomputeResult res = Run(Web({p}, in, 2));
        ASSERT_EQ(res.status, S_OK) << "feature error " << res.featureError;
        // Within 2e-4 as measured: the pieces meet tangentially at the fold
        // and the arc's end corner lies 1.2e-5 off the line's wall, both
        // resolved by the union within its tolerance.
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * section(y), 1e-3);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
        // Nine faces more: the line's and the upright's sides, the fold's
        // face, the two curved sides, the arc's end and the top; the floor
        // takes the web's foot.
        EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 9);
    }
}

// The same profile built as a finite rib on side 1, w thick across the
// plane, its wall d wide growing outward from the arc (radii 18 to 18 + d)
// and above the line: refused with the part as it was, or the line's wall
// (18 d) and the upright's above it (d (30 - Y - d)), the ring sector up to
// where its outer face meets y = Y + d, less their overlap past the fold,
// between the circles of radius 18 and 18 + d over 18 - d <= u <= 18 (u =
// 98 - x).
TEST_F(RibBox, RibWhoseArcWallEndsOnItsLinesWallGivesTheClosedForm) {
    auto segment = [](double r, double u) { return (u * std::sqrt(r * r - u * u) + r * r * std::asin(u / r)) / 2; };
    std::mt19937 random(8692);
    std::uniform_real_distribution<double> height(8.0, 11.9), depth(0.3, 3.0), thickness(0.5, 3.0);
    int built = 0, tried = 0;
    for (int k = 0; k < 12 && tried < 4; ++k) {
        const double y = height(random), d = depth(random), w = thickness(random);
        const double r = 18 + d, s = (30 - y - d) / r;
        // Only where the walls are clear of each other where the extension
        // starts and its outer face meets the line's wall.
        if (30 - r * std::sqrt(3.0) / 2 <= y + d + 0.05 || s >= 1) continue;
        const double phi = std::asin(s);
        if (98 - r * std::cos(phi) >= 95) continue;
        SCOPED_TRACE(testing::Message() << "Y " << y << ", d " << d << ", w " << w);
        SetUp();
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Line({95, y, 25}, {80, y, 25})
            .Line({80, y, 25}, {80, 30, 25})
            .Arc({80, 30, 25}, {89, 30 - 9 * std::sqrt(3.0), 25}, {98, 30, 25});
        RibInputs in;
        in.side = kCodeLeft;
        in.direction = 1;
        in.thickness = w;
        in.depth = d;
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        const RecomputeResult res = Run(Rib(p, in));
        ++tried;
        if (res.status != S_OK) {
            EXPECT_NE(res.featureError, 0);
            ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
            continue;
        }
        const double overlap = segment(r, 18) - segment(r, 18 - d) - segment(18, 18) + segment(18, 18 - d);
        const double sector = (r * r - 18 * 18) / 2 * (phi - 2 * std::asin(2.5e-5 / 18));
        const double section = 18 * d + d * (30 - y - d) + sector - overlap;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + w * section, 1e-3);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
        ++built;
    }
    EXPECT_EQ(tried, 4);
    RecordProperty("built", built);
}

// A seeded table of finite ribs on side 1 (growing outward from the arc and
// above the line) with the line at y = Y and the depth d: the arc's
// extension stops where its outer face (radius 18 + d) meets the line wall's
// top face y = Y + d, at pi + asin((30 - Y - d) / (18 + d)), or, when they
// never meet, runs on into the wall.
TEST_F(RibBox, SeededRibDepthsTrimTheArcExtensionToTheClosedForm) {
    std::mt19937 random(8686);
    std::uniform_real_distribution<double> height(8.0, 11.9), depth(0.3, 3.0);
    const double pi = std::numbers::pi;
    int trimmedCases = 0;
    for (int k = 0; k < 10; ++k) {
        const double y = height(random), d = depth(random);
        SCOPED_TRACE(testing::Message() << "Y " << y << ", d " << d);
        // Keep the walls clear of each other where the extension starts.
        if (30 - (18 + d) * std::sqrt(3.0) / 2 <= y + d + 0.05) continue;
        SetUp();
        RibState().mode = kRibModeRib;
        RibState().side = kRibSideLeft;
        RibState().finite = 1;
        RibState().direction = 0;
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Line({95, y, 25}, {80, y, 25}).Line({80, y, 25}, {80, 30, 25}).Arc({80, 30, 25}, {89, 30 - 9 * std::sqrt(3.0), 25},
                                                                               {98, 30, 25});
        int wire = p->Wire();
        int closed = -1;
        ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, &d, tagGVector{0, 0, -1}, 1, 1, &closed), 1);
        const double s = (30 - y - d) / (18 + d);
        const double meet = pi + std::asin(std::min(1.0, s));
        const bool meets = s < 1 && 98 + (18 + d) * std::cos(meet) < 95;
        trimmedCases += meets;
        const double stop = meets ? meet : 0.5 * (3 * pi / 2 + 2 * pi - std::acos(1.0 / 9));
        EXPECT_NEAR(TopolAmount(wire), 15 + (30 - y) + 18 * (stop - pi) + 5 - 2 * 5e-5, 1e-6);
    }
    EXPECT_GT(trimmedCases, 0);
    // A depth that makes no wall cannot trim: refused.
    for (const double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(bad);
        SetUp();
        RibState().mode = kRibModeRib;
        RibState().side = kRibSideLeft;
        RibState().finite = 1;
        int wire = ArcGrazingItsLine(doc_.Get())->Wire();
        int closed = -1;
        EXPECT_EQ(ExtendOpenProfileEnds(Body(), &wire, &bad, tagGVector{0, 0, -1}, 1, 1, &closed), 0);
    }
}

// A wall of thickness w centred on the boundary of the part of a disc of
// radius r cut off by a line at signed distance c from its centre (the part
// holding the centre when c > 0): the cut disc grown by w / 2 less the one
// shrunk by w / 2, each again a disc cut by a line, the corners sharp.
double DiscUpToLine(double r, double c) { return r * r * std::acos(-c / r) + c * std::sqrt(r * r - c * c); }
double CutDiscWall(double r, double c, double w) {
    return DiscUpToLine(r + w / 2, c + w / 2) - DiscUpToLine(r - w / 2, c - w / 2);
}

tagGPosition OnCircle(double r, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return tagGPosition{50 + r * std::cos(a), 30 + r * std::sin(a), 25};
}

// On the circle of radius r about (50, 30), inside the cavity: the arc from
// 180 + g to 270 degrees, the diameter up to 90 degrees and the arc from
// there to 180 - g. The arcs' free ends face each other across the gap of
// 2g on their circle, which never reaches a wall.
ComPtr<HostProfile> OpenD(HostDocument* doc, double r, double g) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    p->Arc(OnCircle(r, 180 + g), OnCircle(r, 270), {50, 30, 25})
        .Line(OnCircle(r, 270), OnCircle(r, 90))
        .Arc(OnCircle(r, 90), OnCircle(r, 180 - g), {50, 30, 25});
    return p;
}

std::vector<int> WireEdges(int wire) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    std::vector<int> out(edges, edges + n);
    GM_MEMORY_free(edges);
    return out;
}

// The extensions of facing arc ends run along each other across the gap:
// each stops at its middle and the profile closes into the D of the half
// circle and its diameter. As a web 2 thick, 23 deep down to the floor, the
// D's wall: the top, two sides on the circle and two on the diameter, and
// the floor inside the D cut off from the rest.
TEST_F(RibBox, FacingArcEndsMeetInTheMiddleOfTheirGap) {
    const double pi = std::numbers::pi;
    auto d = OpenD(doc_.Get(), 10, 30);
    int wire = d->Wire();
    const std::vector<int> before = WireEdges(wire);
    int closed = -1;
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 1);
    bool open = true;
    ASSERT_EQ(pf::WireIsOpen(wire, &open, nullptr, nullptr), 0);
    EXPECT_FALSE(open);
    EXPECT_NEAR(TopolAmount(wire), 10 * pi + 20, 1e-6);
    int added = 0;
    for (const int e : WireEdges(wire)) {
        if (std::find(before.begin(), before.end(), e) != before.end()) continue;
        ++added;
        EXPECT_NEAR(TopolAmount(e), 10 * pi / 6, 1e-6);  // 30 degrees each
        EXPECT_NE(std::find(before.begin(), before.end(), NmAskPtdParent(e)), before.end());
    }
    EXPECT_EQ(added, 2);

    SetUp();
    WebInputs extended;
    extended.extend = kCodeExtend;
    const RecomputeResult r = Run(Web({OpenD(doc_.Get(), 10, 30)}, extended));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * CutDiscWall(10, 0, 2), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 6);
    EXPECT_TRUE(KernelBodyValid(Body()));
    // No extension or trial body left beside the part.
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});

    // Refused, the part as it was: an arc whose extension runs into a line's
    // free end while the line's own extension goes off to the wall.
    SetUp();
    auto hooked = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
    hooked->Line(OnCircle(10, 210), OnCircle(10, 270))
        .Line(OnCircle(10, 270), OnCircle(10, 90))
        .Arc(OnCircle(10, 90), OnCircle(10, 150), {50, 30, 25});
    const PartitionFacts facts = PartitionFacts::Of(RibPartition(Body()));
    const RecomputeResult refused = Run(Web({hooked}, extended));
    EXPECT_EQ(refused.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(refused.featureError, 311);
    ExpectSamePartition(facts, PartitionFacts::Of(RibPartition(Body())));
}

// An arc end's extension (round its circle from 0 down through 270 to 180
// degrees) crosses the extension of the line end (50, 40)-(44, 34) at (40,
// 30), inside the cavity: both stop there and the profile closes into the
// circle less the segment cut off by the chord (40, 30)-(50, 40), at
// 10 / sqrt(2) from the centre.
TEST_F(RibBox, ArcExtensionCrossingALineExtensionClosesTheProfile) {
    const double pi = std::numbers::pi;
    auto make = [this] {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
        p->Arc(OnCircle(10, 0), OnCircle(10, 90), {50, 30, 25}).Line(OnCircle(10, 90), {44, 34, 25});
        return p;
    };
    int wire = make()->Wire();
    int closed = -1;
    ASSERT_EQ(ExtendOpenProfileEnds(Body(), &wire, nullptr, tagGVector{0, 0, -1}, 0, 1, &closed), 1);
    EXPECT_EQ(closed, 1);
    EXPECT_NEAR(TopolAmount(wire), 10 * (3 * pi / 2) + 10 * std::sqrt(2.0), 1e-6);
    EXPECT_EQ(WireEdges(wire).size(), 4u);

    SetUp();
    WebInputs extended;
    extended.extend = kCodeExtend;
    const RecomputeResult r = Run(Web({make()}, extended));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * CutDiscWall(10, 10 / std::sqrt(2.0), 2), 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), kRibBoxFaces + 6);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
}

// A seeded table of webs closed by their extensions, thickness w: open Ds
// (radius r, gap 2g), each adding 23 times the wall of the half disc
// whatever the gap; and the arc from 0 to 90 degrees with the line from 90
// degrees toward the point at phi, 0.6 of the way, whose extensions cross at
// that point: the disc cut by the chord at r cos((phi - 90) / 2) from the
// centre.
TEST_F(RibBox, SeededClosingArcWebsGiveTheClosedForm) {
    std::mt19937 random(8686);
    std::uniform_real_distribution<double> radius(6.0, 20.0), gap(3.0, 80.0), thickness(0.5, 3.0),
        chordTo(150.0, 300.0);
    for (int k = 0; k < 12; ++k) {
        const double r = radius(random), w = thickness(random), g = gap(random), phi = chordTo(random);
        const bool d = k % 2 == 0;
        SCOPED_TRACE(testing::Message() << (d ? "D" : "chord") << " r " << r << ", w " << w << ", g " << g
                                        << ", phi " << phi);
        SetUp();
        ComPtr<HostProfile> p;
        double wall = 0;
        if (d) {
            p = OpenD(doc_.Get(), r, g);
            wall = CutDiscWall(r, 0, w);
        } else {
            p = doc_->AddProfile(MakePlaneRecord({0, 0, 25}, {0, 0, 1}, {1, 0, 0}));
            const tagGPosition top = OnCircle(r, 90), to = OnCircle(r, phi);
            const tagGPosition end{top.x + 0.6 * (to.x - top.x), top.y + 0.6 * (to.y - top.y), 25};
            p->Arc(OnCircle(r, 0), top, {50, 30, 25}).Line(top, end);
            wall = CutDiscWall(r, r * std::cos((phi - 90) * std::numbers::pi / 360), w);
        }
        WebInputs in;
        in.extend = kCodeExtend;
        in.thickness = w;
        const RecomputeResult res = Run(Web({p}, in));
        ASSERT_EQ(res.status, S_OK) << "feature error " << res.featureError;
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 23 * wall, 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
    }
}

// The extension helpers on straight extensions: the hit nearest the profile
// end on the part (from either end of the extension's curve), a stretch
// shared with another extension, the halving of two that run along each
// other, the cut at a parameter and the cut by the small sphere.
TEST_F(RibBox, ExtensionsIntersectedCutAndHalved) {
    auto line = [](tagGPosition from, tagGUnitVector d, double length) {
        int curve = 0, body = 0;
        EXPECT_EQ(pf::LineCreate(from, d, &curve), 0);
        EXPECT_EQ(pf::CurveMakeWireBody(curve, GM_interval_t{{0.0, length}}, &body), 0);
        return body;
    };
    int found = 0, touch = 0;
    double t = 0;
    // Out from (50, 30, 25) along +x: the right wall's inner face at 48.
    int out = line({50, 30, 25}, {1, 0, 0}, 60);
    ASSERT_EQ(IntersectExtensionWithBody(Body(), out, 0, 0, 0, &found, &touch, &t), 1);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(t, 48, 1e-9);
    // The same stretch drawn from (110, 30, 25) back along -x, its profile
    // end at its parameter end: the largest hit, 12.
    int back = line({110, 30, 25}, {-1, 0, 0}, 60);
    ASSERT_EQ(IntersectExtensionWithBody(Body(), back, 1, 0, 0, &found, &touch, &t), 1);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(t, 12, 1e-9);
    // Nothing met: the sentinel stays.
    int inCavity = line({50, 30, 25}, {0, 1, 0}, 10);
    ASSERT_EQ(IntersectExtensionWithBody(Body(), inCavity, 0, 0, 0, &found, &touch, &t), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(t, 9999.0);
    // A sheet is no target.
    int sheet = 0;
    const GM_axis2_t basis{{{50, 30, 25}}, {{0, 0, 1}}, {{1, 0, 0}}};
    ASSERT_EQ(GM_BODY_create_sheet_rectangle(10, 10, basis, &sheet), GM_ERR_OK);
    EXPECT_EQ(IntersectExtensionWithBody(sheet, out, 0, 0, 0, &found, &touch, &t), 0);

    // Cut at the inner face, then 5e-5 short of it by the sphere.
    int vertex = 0;
    ASSERT_EQ(TrimExtensionAt(&out, 0, 48, &vertex), 1);
    EXPECT_NEAR(TopolAmount(out), 48, 1e-9);
    tagGPosition at{};
    ASSERT_EQ(pf::VertexPosition(vertex, &at), 0);
    EXPECT_NEAR(at.x, 98, 1e-9);
    ASSERT_EQ(TrimExtensionBySphere(5e-5, &vertex, &out, 0), 1);
    EXPECT_NEAR(TopolAmount(out), 48 - 5e-5, 1e-7);
    for (const double radius : {-1.0, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        const int kept = out;
        EXPECT_EQ(TrimExtensionBySphere(radius, &vertex, &out, 0), 0);
        EXPECT_EQ(out, kept);
    }

    // Two that run along each other from facing ends 20 apart: they touch;
    // halved, each spans 10 and the second still ends at its profile end.
    int a = line({40, 30, 25}, {1, 0, 0}, 20), b = line({60, 30, 25}, {-1, 0, 0}, 20);
    ASSERT_EQ(IntersectExtensionWithBody(b, a, 0, 1, 1, &found, &touch, &t), 1);
    EXPECT_EQ(touch, 1);
    ASSERT_EQ(HalveCrossingExtensions(&a, 0, &b, 0), 1);
    EXPECT_NEAR(TopolAmount(a), 10, 1e-9);
    EXPECT_NEAR(TopolAmount(b), 10, 1e-9);
    GM_vector_t centre{};
    TopolAmount(b, &centre);
    EXPECT_NEAR(centre.coord[0], 55, 1e-9);
    for (const int body : {out, back, inCavity, sheet, a, b}) GM_ENTITY_delete(1, &body);
}

// Rays to the part: from inside the cavity to the far side of the first
// wall; along a face (the floor's top) no material is entered; away from
// the part, or with a direction that is no unit vector, nothing.
TEST_F(RibBox, RaysToThePart) {
    struct Case {
        tagGPosition from;
        tagGUnitVector direction;
        bool found;
        tagGVector vector;
    };
    const Case cases[] = {
        {{50, 30, 20}, {1, 0, 0}, true, {50, 0, 0}},
        {{50, 30, 20}, {0, 0, -1}, true, {0, 0, -20}},
        {{50, 30, 20}, {0, 0, 1}, false, {0, 0, 0}},
        {{50, 30, 2}, {1, 0, 0}, true, {50, 0, 0}},
        {{50, -5, 20}, {0, 1, 0}, true, {0, 7, 0}},
        {{50, 30, 20}, {0.6, 0.6, 0}, false, {0, 0, 0}},
        {{50, 30, 1}, {1, 0, 0}, true, {50, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from.x << " " << c.from.y << " " << c.from.z);
        tagGVector v{9, 9, 9};
        EXPECT_EQ(pf::SolveCurvePoint(Body(), c.from, c.direction, 100.0, &v), c.found);
        EXPECT_NEAR(v.x, c.vector.x, 1e-9);
        EXPECT_NEAR(v.y, c.vector.y, 1e-9);
        EXPECT_NEAR(v.z, c.vector.z, 1e-9);
    }
}


// A web drawn as an L, (20, 10)-(20, 40)-(60, 40), 2 thick about the
// profile and 23 deep: 70 x 2 x 23 more, the ribbon's two faces thickened
// together with a mitred corner.
TEST_F(RibBox, LShapedWeb) {
    RecomputeResult r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}, {60, 40, 25}})}, WebInputs{}));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 32692.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 18);
    EXPECT_TRUE(KernelBodyValid(Body()));
}


// The box grown to 120 long upstream: the rib, extended again, follows the
// moved wall (34,112 + 116 x 2 x 18 = 38,288, 15 faces); its top face and
// its two side faces keep their name ids; no temporary attribute is left.
TEST_F(RibBox, RibFollowsTheMovedWall) {
    doc_ = HostDocument::Create();
    keep_.clear();
    auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Line({0, 0, 0}, {100, 0, 0}, 1).Line({100, 0, 0}, {100, 60, 0}, 2);
    p->Line({100, 60, 0}, {0, 60, 0}, 3).Line({0, 60, 0}, {0, 0, 0}, 4);
    auto block = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    a->Value(3, 13).Value(4, 2).Value(6, 30.0);
    block->SetRecompute("JMProtrusionFunction", std::move(a));
    ASSERT_EQ(Run(block).status, S_OK);
    auto c = doc_->AddProfile(MakePlaneRecord({0, 0, 30}, {0, 0, 1}, {1, 0, 0}));
    c->Line({2, 2, 30}, {98, 2, 30}, 1).Line({98, 2, 30}, {98, 58, 30}, 2);
    c->Line({98, 58, 30}, {2, 58, 30}, 3).Line({2, 58, 30}, {2, 2, 30}, 4);
    auto cut = doc_->AddFeature("JMCutoutFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, cut->GetUnknown(), IJFeature::iid);
    auto owner = doc_->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid, 0}});
    b->Value(3, 13).Value(4, 1).Value(6, 28.0);
    cut->SetRecompute("JMCutoutFunction", std::move(b));
    ASSERT_EQ(Run(cut).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), kRibBoxVolume, 1e-6);
    auto rib = Rib(RibLine(), RibInputs{});
    ASSERT_EQ(Run(rib).status, S_OK);
    ASSERT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * 2 * 18, 1e-6);

    // The rib's top face (z = 20) and its side faces (y = 29 and y = 31).
    auto ribFaces = [&] {
        std::vector<int> found(3, 0);
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n; ++i) {
            GM_box_t box{};
            GM_TOPOL_find_box(faces[i], &box);
            auto flat = [&](int axis, double at) {
                return std::fabs(box.coord[axis] - at) < 1e-6 && std::fabs(box.coord[axis + 3] - at) < 1e-6;
            };
            if (flat(2, 20)) found[0] = faces[i];
            if (flat(1, 29)) found[1] = faces[i];
            if (flat(1, 31)) found[2] = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    };
    auto ids = [&](const std::vector<int>& faces) {
        std::vector<int> out;
        for (int f : faces) {
            int id = -1;
            EXPECT_EQ(pf::AskFirstNameId(f, &id), 0);
            out.push_back(id);
        }
        return out;
    };
    const std::vector<int> before = ribFaces();
    for (int f : before) ASSERT_NE(f, 0);
    const std::vector<int> idsBefore = ids(before);

    ASSERT_TRUE(p->Reshape(1, {0, 0, 0}, {120, 0, 0}));
    ASSERT_TRUE(p->Reshape(2, {120, 0, 0}, {120, 60, 0}));
    ASSERT_TRUE(p->Reshape(3, {120, 60, 0}, {0, 60, 0}));
    ASSERT_TRUE(c->Reshape(1, {2, 2, 30}, {118, 2, 30}));
    ASSERT_TRUE(c->Reshape(2, {118, 2, 30}, {118, 58, 30}));
    ASSERT_TRUE(c->Reshape(3, {118, 58, 30}, {2, 58, 30}));
    ASSERT_EQ(doc_->Regenerate(block.Get()).status, S_OK);
    ASSERT_EQ(Run(cut).status, S_OK);
    const double box120 = 120.0 * 60 * 30 - 116.0 * 56 * 28;
    ASSERT_NEAR(BodyVolume(Body()), box120, 1e-6);
    RecomputeResult r = Run(rib);
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 38288.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 15);
    const std::vector<int> after = ribFaces();
    for (int f : after) ASSERT_NE(f, 0);
    EXPECT_EQ(ids(after), idsBefore);
    for (auto which : {pf::Attdef::Mark, pf::Attdef::Keep, pf::Attdef::TempFace, pf::Attdef::Start, pf::Attdef::End,
                       pf::Attdef::Left, pf::Attdef::Right}) {
        std::vector<int> attribs;
        ASSERT_EQ(pf::AskAllAttribs(Body(), pf::GetAttdef(which), attribs), 0);
        EXPECT_TRUE(attribs.empty());
    }
}


// A finite web without extension whose local union fails: from version 2
// the part is rolled back to before the imprint and the whole tool united
// (the same web); at version 1 the web fails with the part as it was.
TEST_F(RibBox, FiniteWebFallsBackToTheWholeToolFromVersion2) {
    for (int version : {2, 1}) {
        SCOPED_TRACE(version);
        SetUp();
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        GM_TEST_fail_next("GM_FACE_boolean", 1, GM_ERR_bool_bad_result);
        RecomputeResult r = Run(Web({WebLine({{20, 10, 25}, {20, 40, 25}})}, WebInputs{}, version));
        GM_TEST_fail_next("GM_FACE_boolean", 0, 0);
        if (version == 2) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 30.0 * 2 * 23, 1e-6);
            EXPECT_TRUE(KernelBodyValid(Body()));
            EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, 311);
            ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
        }
    }
}


// The rib up to the part: growing down it fills the cavity to the floor, as
// the finite rib 18 deep does (32,928, 15 faces); growing up toward the box's
// opening it encloses nothing: 321, the part as it was.
TEST_F(RibBox, RibUpToThePartFillsTheCavityOrFindsItOpen) {
    RibInputs in;
    in.extent = kCodeToNext;
    in.withDepth = false;
    RecomputeResult r = Run(Rib(RibLine(), in));
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96.0 * 2 * 18, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 15);
    EXPECT_TRUE(KernelBodyValid(Body()));
    EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});

    SetUp();
    in.direction = 1;
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    r = Run(Rib(RibLine(), in));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 321);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
}


// Ribs up to the part, a seeded table: across the U-channel in the plane x
// = X (its walls y = 2 and 58 and the floor close the rib's cell: w x 56 x
// 18 more) and across the box's corner by the walls x = 98 and y = 58, the
// line through (90, 50) at the angle g below the x axis (w x 8 (1 / sin g +
// 1 / cos g) x 18 more), and across the box at random places. Thicknesses
// that make no wall are refused with the part as it was.
TEST_F(RibBox, SeededRibsUpToThePartGiveTheClosedForm) {
    std::mt19937 random(8691);
    std::uniform_real_distribution<double> thickness(0.5, 4.0), across(10.0, 90.0), angle(20.0, 70.0);
    RibInputs in;
    in.extent = kCodeToNext;
    in.withDepth = false;
    for (int k = 0; k < 8; ++k) {
        const bool channel = k % 2 == 0;
        const double w = thickness(random);
        in.thickness = w;
        if (channel) {
            const double x = across(random);
            SCOPED_TRACE(testing::Message() << "channel, X " << x << ", w " << w);
            MakePart(true);
            const RecomputeResult r =
                Run(Rib(Polyline({x, 0, 0}, {1, 0, 0}, {0, -1, 0}, {{x, 40, 20}, {x, 20, 20}}), in));
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(Body()), kChannelVolume + w * 56 * 18, 1e-6);
        } else {
            const double g = angle(random) * std::numbers::pi / 180;
            SCOPED_TRACE(testing::Message() << "corner, angle " << g << ", w " << w);
            SetUp();
            const tagGVector d{std::cos(g), -std::sin(g), 0}, n{std::sin(g), std::cos(g), 0};
            const tagGPosition a{90 - 2 * d.x, 50 - 2 * d.y, 20}, b{90 + 2 * d.x, 50 + 2 * d.y, 20};
            const RecomputeResult r = Run(Rib(Polyline({90, 50, 20}, n, d, {a, b}), in));
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + w * 8 * (1 / std::sin(g) + 1 / std::cos(g)) * 18, 1e-6);
        }
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
    }
    // Across the box in the plane y = Y at the height Z, down to the floor:
    // the slab's share in the cavity, 96 x (the part of Y +- w / 2 between the
    // walls' faces y = 2 and 58) x (Z - 2), the slab running into a wall near
    // it; or refused with the part as it was.
    std::uniform_real_distribution<double> across2(2.2, 57.8), height(4.0, 29.0);
    int exact = 0;
    for (int k = 0; k < 8; ++k) {
        const double y = k < 2 ? (k == 0 ? 2.5 : 57.2) : across2(random), z = height(random), w = thickness(random);
        SCOPED_TRACE(testing::Message() << "across the box, Y " << y << ", Z " << z << ", w " << w);
        SetUp();
        in.thickness = w;
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        const RecomputeResult r = Run(Rib(Polyline({0, y, 0}, {0, 1, 0}, {1, 0, 0}, {{10, y, z}, {90, y, z}}), in));
        if (r.status != S_OK) {
            EXPECT_NE(r.featureError, 0);
            ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
            continue;
        }
        const double inside = std::min(y + w / 2, 58.0) - std::max(y - w / 2, 2.0);
        EXPECT_NEAR(BodyVolume(Body()), kRibBoxVolume + 96 * inside * (z - 2), 1e-6);
        EXPECT_TRUE(KernelBodyValid(Body()));
        EXPECT_EQ(PartitionBodies(RibPartition(Body())), std::vector<int>{Body()});
        ++exact;
    }
    EXPECT_GT(exact, 4);
    for (const double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e12}) {
        SCOPED_TRACE(bad);
        MakePart(true);
        in.thickness = bad;
        const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
        const RecomputeResult r = Run(Rib(Polyline({50, 0, 0}, {1, 0, 0}, {0, -1, 0}, {{50, 40, 20}, {50, 20, 20}}), in));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
    }
}

// A profile that makes no wire (no elements) and a part input that is no
// body owner: 311, never a success, the part as it was.
TEST_F(RibBox, ProfileWithoutWireOrPartWithoutBody) {
    const PartitionFacts before = PartitionFacts::Of(RibPartition(Body()));
    auto empty = doc_->AddProfile(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
    RecomputeResult r = Run(Rib(empty, RibInputs{}));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 311);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));

    auto f = doc_->AddFeature("JMRibAssocFunction", 1, 1);
    auto args = std::make_unique<ArgTable>(13);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    auto line = RibLine();
    args->Set(1, static_cast<IJProfile*>(line.Get()), IJProfile::iid);
    args->Set(2, static_cast<IJProfile*>(line.Get()), IJProfile::iid);
    args->Value(3, kCodeRib).Value(4, kCodeExtend).Value(5, kCodeSymmetric).Value(6, 2).Value(7, 2.0);
    args->Value(8, kCodeFinite).Value(9, 18.0);
    f->SetRecompute("JMRibAssocFunction", std::move(args));
    keep_.push_back(f);
    r = Run(f);
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 311);
    EXPECT_EQ(r.resultEntity, 0);
    ExpectSamePartition(before, PartitionFacts::Of(RibPartition(Body())));
}

}  // namespace
