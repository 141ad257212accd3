// The loft-based surface driven as a host drives it: its 24 inputs reach
// the lofted features' common body in their places (shown by the body's
// answer to a bad code in each), a wrong count enters nothing and posts
// nothing, and two circles loft to the frustum's side by hand.
#include <gtest/gtest.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "loft/LoftVertexMaps.h"
#include "body_checks.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kUnisurfType = 109;

class LoftBasedSurface : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // A full circle about the z axis at height z, drawn as two half arcs.
    ComPtr<HostProfile> Circle(double z, double r) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Arc(tagGPosition{r, 0, z}, tagGPosition{-r, 0, z}, tagGPosition{0, 0, z});
        p->Arc(tagGPosition{-r, 0, z}, tagGPosition{r, 0, z}, tagGPosition{0, 0, z});
        return p;
    }

    // The feature over the two circles; edit changes the inputs.
    ComPtr<HostFeature> Surface(int count, const std::function<void(ArgTable&)>& edit = nullptr) {
        auto f = doc_->AddFeature("QXUnisurfAssocFunc", kUnisurfType, 30);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Absent(1);
        std::vector<ArgTable::Ref> sections;
        std::vector<IUnknown*> sectionProxies, vertexProxies;
        for (auto& p : {Circle(0, 10), Circle(30, 20)}) {
            profiles_.push_back(p);
            sections.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
            IUnknown* v = nullptr;
            EXPECT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(p.Get()), 1, 29, &v), S_OK);
            vertexProxies.push_back(v);
            sectionProxies.push_back(nullptr);
        }
        IUnknown* map = nullptr;
        EXPECT_EQ(JMCreateVertexMap(static_cast<IJFeature*>(f.Get()), 2, sectionProxies.data(),
                                    vertexProxies.data(), &map),
                  S_OK);
        for (IUnknown* v : vertexProxies)
            if (v) v->Release();
        args->List(2, sections);
        args->List(3, {{map, IJLoftSweepData::iid, 0}});
        if (map) map->Release();
        args->Value(4, 0).Value(5, 0).Value(6, 0);
        args->List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
        args->Value(12, 0);
        for (int i = 13; i < std::min(count, 17); ++i) args->Absent(i);
        for (int i = 17; i < count; ++i) {
            if (i == 18 || i == 21) {
                args->Absent(i);
            } else {
                args->List(i, {});
            }
        }
        if (edit) edit(*args);
        f->SetRecompute("QXUnisurfAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostProfile>> profiles_;
};

}  // namespace

// Circles r 10 at z 0 and r 20 at z 30: the side of the frustum, 30 pi
// sqrt(1000), posted as a construction surface with the feature's id.
TEST_F(LoftBasedSurface, TwoCirclesLoftToTheFrustumSide) {
    auto f = Surface(24);
    FsClearPostings();
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    double area = 0;
    for (int face : AskTags(GM_BODY_ask_faces, r.resultEntity)) area += TopolAmount(face);
    EXPECT_NEAR(area, 30 * kPi * std::sqrt(1000.0), 1e-3);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    const std::vector<FsPosting> postings = FsGetPostings();
    ASSERT_EQ(postings.size(), 1u);
    ASSERT_EQ(postings.back().records.size(), 1u);
    EXPECT_EQ(postings.back().records.front().kind, kResultKindConstruction);
}

// 23 or 25 inputs: E_INVALIDARG, the common body not entered, nothing posted.
TEST_F(LoftBasedSurface, WrongCountEntersNothing) {
    for (int count : {23, 25}) {
        auto f = Surface(count);
        FsClearPostings();
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, E_INVALIDARG);
        EXPECT_EQ(r.postings, 0);
        EXPECT_TRUE(FsGetPostings().empty());
    }
}

// A bad code in each single input is answered with the code of the
// argument it lands in: 4 start closure, 5 end closure, 6 start condition,
// 9 end condition.
TEST_F(LoftBasedSurface, EachInputLandsInItsArgument) {
    const struct {
        int input, code;
    } rows[] = {{4, 161}, {5, 162}, {6, 163}, {9, 164}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto f = Surface(24, [&](ArgTable& a) { a.Value(row.input, 999); });
        const RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.code);
    }
}
