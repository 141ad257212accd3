// Picked part edges as the path of a multi-section sweep: they carry token
// attributes while the path wire is made from them, the wire's edges take
// their tokens over, and the part's edges lose them again whether the
// recompute succeeds or fails. The boolean tells whether the feature has an
// owning feature (21800) or not (21801).
#include <gtest/gtest.h>

#include "body_checks.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "frame/ComServer.h"
#include "frame/PickedEdgeTokens.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "sweep/MultiSweepHelpers.h"
#include "sweep/MultiSweepTokens.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kTokensCutout = 22;
constexpr unsigned kTokensVersion = 18;

ComPtr<IUnknown> NewTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, t.AsOut()), S_OK);
    return t;
}

// The token an entity carries, or -1 without one.
int TokenOf(int entity) {
    int token = 0;
    return JMAttributeHasTokenAttribute(entity, &token, nullptr) == S_OK ? token : -1;
}

class PickedEdgeScene : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(100, 100);
        block_ = doc_->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(block_.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 40);
        block_->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(block_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    }

    // The block's edge along x at y = 0, z = 40.
    int FrontTopEdge() const {
        std::vector<int> edges;
        EXPECT_EQ(pf::BodyAskEdges(doc_->Part()->Body(), edges), GM_ERR_OK);
        for (int e : edges) {
            double m[3]{};
            if (pf::EdgeMidPoint(e, m) == GM_ERR_OK && std::fabs(m[1]) < 1e-9 && std::fabs(m[2] - 40) < 1e-9)
                return e;
        }
        return 0;
    }

    ComPtr<HostSelection> Picked(const std::vector<int>& edges) {
        auto s = doc_->AddSelection(edges);
        s->SetOwningFeature(static_cast<IJFeature*>(block_.Get()));
        return s;
    }

    // A cutout of the section along the picked edge.
    ComPtr<HostFeature> Cutout(const ComPtr<HostSelection>& path, const ComPtr<HostProfile>& section) {
        auto f = doc_->AddFeature("Sweep", kTokensCutout, static_cast<int>(kTokensVersion));
        f->SetMonikerTable(NewTable().Get());
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJTopoProxy*>(path.Get()), IJTopoProxy::iid, 0}});
        args->List(3, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}}).List(4, {});
        args->Value(7, 127).Value(10, 44).Value(13, 44);
        f->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));
        return f;
    }

    // A circle of radius 3 about (0, 10, 40) in the block's face x = 0.
    ComPtr<HostProfile> Section(bool withCurves = true) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 10, 40}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        if (withCurves) p->Arc({0, 13, 40}, {0, 7, 40}, {0, 10, 40}).Arc({0, 7, 40}, {0, 13, 40}, {0, 10, 40});
        return p;
    }

    double Volume() const { return BodyVolume(doc_->Part()->Body()); }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
};

// Along the picked edge a circle r 3 half above the top face removes half a
// cylinder, 450 pi, and splits the top face in two; the picked edge keeps no
// token afterwards.
TEST_F(PickedEdgeScene, PickedPathCutsAndLeavesNoTokens) {
    const int edge = FrontTopEdge();
    ASSERT_NE(edge, 0);
    auto f = Cutout(Picked({edge}), Section());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = doc_->Part()->Body();
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(Volume(), 400000 - 450 * kPi, 1e-2);
    EXPECT_EQ(BodyFaceCount(body), 8);  // the groove splits the top face in two
    ASSERT_TRUE(pf::IsEntity(edge));
    EXPECT_EQ(TokenOf(edge), -1);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

// The section cannot be made into a wire (13) after the path edges were
// attributed: they lose their tokens and the part stays as it was.
TEST_F(PickedEdgeScene, FailureAfterAttributingLeavesNoTokens) {
    const int edge = FrontTopEdge();
    ASSERT_NE(edge, 0);
    const int body = doc_->Part()->Body();
    auto f = Cutout(Picked({edge}), Section(false));
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 13);
    EXPECT_EQ(doc_->Part()->Body(), body);
    EXPECT_NEAR(Volume(), 400000, 1e-6);
    ASSERT_TRUE(pf::IsEntity(edge));
    EXPECT_EQ(TokenOf(edge), -1);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

// Picked edges without an owning feature cannot be named: 158 before any
// kernel work.
TEST_F(PickedEdgeScene, PickedEdgesWithoutOwnerFailWith158) {
    auto s = doc_->AddSelection({FrontTopEdge()});
    auto f = Cutout(s, Section());
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 158);
    EXPECT_NEAR(Volume(), 400000, 1e-6);
}

// The wire made from attributed edges carries their tokens on the matching
// edges; clearing takes them off the part's edges only.
TEST_F(PickedEdgeScene, WireEdgesTakeThePickedTokensOver) {
    std::vector<int> all;
    ASSERT_EQ(pf::BodyAskEdges(doc_->Part()->Body(), all), GM_ERR_OK);
    // two edges of the top face meeting at (100, 0, 40)
    std::vector<int> chain;
    for (int e : all) {
        double m[3]{};
        ASSERT_EQ(pf::EdgeMidPoint(e, m), GM_ERR_OK);
        if (std::fabs(m[2] - 40) > 1e-9) continue;
        if (std::fabs(m[1]) < 1e-9 || std::fabs(m[0] - 100) < 1e-9) chain.push_back(e);
    }
    ASSERT_EQ(chain.size(), 2u);
    auto table = NewTable();
    IUnknown* domain = nullptr;
    ASSERT_EQ(pf::GetFeatureDomain(static_cast<IJFeature*>(block_.Get()), &domain), S_OK);
    ComPtr<IUnknown> heldDomain;
    heldDomain.Attach(domain);

    int wire = 0;
    {
        tb::frame::PickedEdgeTokens tokens;
        ASSERT_EQ(tokens.Attribute(table.Get(), static_cast<IJFeature*>(block_.Get()), domain, chain), S_OK);
        const int t0 = TokenOf(chain[0]), t1 = TokenOf(chain[1]);
        EXPECT_GT(t0, 0);
        EXPECT_GT(t1, 0);
        EXPECT_NE(t0, t1);
        TAG_LIST list;
        for (int e : chain) list.Add(e);
        ASSERT_EQ(ImprintCurvesAndName(&list, domain, 7, &wire), S_OK);
        std::vector<int> made;
        ASSERT_EQ(pf::BodyAskEdges(wire, made), GM_ERR_OK);
        ASSERT_EQ(made.size(), 2u);
        // the list now follows the wire's edges
        for (std::size_t i = 0; i < made.size(); ++i) EXPECT_EQ(TokenOf(made[i]), TokenOf(list[int(i)]));
        tokens.Clear();
        EXPECT_EQ(TokenOf(chain[0]), -1);
        EXPECT_EQ(TokenOf(chain[1]), -1);
        for (int e : made) EXPECT_GT(TokenOf(e), 0) << "the wire's edges keep theirs";
    }
    pf::DeleteIfAlive(wire);
    EXPECT_EQ(tb::frame::PickedEdgeTokens().Attribute(nullptr, static_cast<IJFeature*>(block_.Get()), domain, chain),
              E_FAIL);
}

// 21801 for a feature of its own, 21800 once another feature owns it; a
// cutout owned by another feature still cuts.
TEST_F(PickedEdgeScene, OwnerTokenOfTheBoolean) {
    auto f = Cutout(Picked({FrontTopEdge()}), Section());
    IUnknown* self = static_cast<IJFeature*>(f.Get());
    EXPECT_EQ(sweep::MultiSweepOwnerToken(self), GM_boolean_token_b);
    EXPECT_EQ(sweep::MultiSweepOwnerToken(nullptr), GM_boolean_token_b);
    auto owner = doc_->AddFeature("Group", 1, 1);
    ASSERT_EQ(ReSetContainerObject(self, ReContainerOwningFeature, static_cast<IJFeature*>(owner.Get())), S_OK);
    EXPECT_EQ(sweep::MultiSweepOwnerToken(self), GM_boolean_token_b_tracked);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 400000 - 450 * kPi, 1e-2);
    ASSERT_EQ(ReSetContainerObject(self, ReContainerOwningFeature, nullptr), S_OK);
    EXPECT_EQ(sweep::MultiSweepOwnerToken(self), GM_boolean_token_b);
}

}  // namespace
