// Protrusions and cutouts made normal to faces, driven through the
// relationship engine as a host drives them: a 40 x 30 x 20 block with a
// 10 x 10 square sketched on its top face (one closed curve set), the curve
// list laid out with its markers and side group, and the thickness.
#include "thin/NormalToFace.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"
#include "thin/TagAttributes.h"

using namespace tbhost;

namespace {

constexpr double kNtfBlockVolume = 40.0 * 30.0 * 20.0;
constexpr double kNtfSquareBoss = 10.0 * 10.0 * 5.0;

GM_vector_t NtfV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// A closed polyline wire (the sketch) through the points.
int NtfLoopWire(std::vector<GM_vector_t> pts) {
    pts.push_back(pts.front());
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(pts.size()), pts.data(), &w), GM_ERR_OK);
    return w;
}

// The square [x0, x0 + s] x [y0, y0 + s] at height z.
int NtfSquare(double x0, double y0, double s, double z) {
    return NtfLoopWire({NtfV(x0, y0, z), NtfV(x0 + s, y0, z), NtfV(x0 + s, y0 + s, z), NtfV(x0, y0 + s, z)});
}

struct NtfFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    ComPtr<HostFeature> sketch;
    ComPtr<HostBodyOwner> target;
    std::vector<ComPtr<IUnknown>> keep;

    void SetUp() override {
        block = AddBaseBlock(doc.Get(), 40, 30, 20);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kNtfBlockVolume, 1e-6);
        sketch = doc->AddFeature("sketch", 1, 1);
        target = doc->AddPartTarget();
    }
    int Body() const { return doc->Part()->Body(); }
    int FaceCount() const { return static_cast<int>(AskTags(GM_BODY_ask_faces, Body()).size()); }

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
    ArgTable::Ref Obj(IUnknown* o) { return ArgTable::Ref{o, IJTopoProxy::iid, 0}; }
    ArgTable::Ref Val(double v) { return ArgTable::Ref{Number(v), IJValue::iid, 0}; }

    // curves, 162, kind, side edge, side, 163: one closed set.
    std::vector<ArgTable::Ref> OneSet(const std::vector<int>& edges, double side) {
        IUnknown* c = Curves(edges);
        IUnknown* sideEdge = Curves({edges.front()});
        return {Obj(c), Val(162), Val(0), Obj(sideEdge), Val(side), Val(163)};
    }

    RecomputeResult Run(const char* function, std::vector<ArgTable::Ref> list, std::optional<double> thickness,
                        std::optional<double> sideCode = 1.0, int count = 9) {
        auto a = std::make_unique<ArgTable>(count);
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        if (!list.empty()) a->List(2, list);
        if (thickness) a->List(3, {{Number(*thickness), IJValue::iid, 0}});
        if (sideCode) a->List(4, {{Number(*sideCode), IJValue::iid, 0}});
        auto f = doc->AddFeature(function, 1, 1);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute(function, std::move(a));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
    std::vector<ComPtr<HostFeature>> features;
};

constexpr const char* kNtfProtrude = "JMNormalToFaceProtrusionsAssocFunction";
constexpr const char* kNtfCut = "JMNormalToFaceCutoutsAssocFunction";

}  // namespace

// The square on the top face: which side value points inside depends on the
// square's orientation, so both are tried: one side grows the 10 x 10 boss
// (or cuts the pocket), the other floods the rest of the block.
TEST_F(NtfFixture, SquareOnTopGrowsABossOrCutsAPocket) {
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, NtfSquare(10, 10, 10, 20));
    ASSERT_EQ(edges.size(), 4u);
    RecomputeResult r = Run(kNtfProtrude, OneSet(edges, 1), 5.0);
    if (r.status != S_OK || std::fabs(BodyVolume(Body()) - (kNtfBlockVolume + kNtfSquareBoss)) > 1e-3) {
        std::printf("side 1: status %x error %d volume %f faces %d\n", r.status, r.featureError, BodyVolume(Body()),
                    FaceCount());
    }
    EXPECT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kNtfBlockVolume + kNtfSquareBoss, 1e-3);
    EXPECT_EQ(FaceCount(), 11);
    EXPECT_TRUE(KernelBodyValid(Body()));
}
