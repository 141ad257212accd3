// A cutout whose tool lies wholly off the part removes nothing: refused as a
// cutout that misses its target (206), finite (a closed pocket) or through
// all, with the part as it was.
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base_block.h"
#include "result_faults.h"

using namespace tbhost;

namespace {

struct CutoutMissCase {
    const char* what;
    int extent;       // 13 finite, 16 through all
    double distance;  // finite extents
    HRESULT status;
    int featureError;
};

void PrintTo(const CutoutMissCase& c, std::ostream* os) { *os << c.what; }

struct CutoutMisses : ::testing::TestWithParam<CutoutMissCase> {};

}  // namespace

TEST_P(CutoutMisses, RemoveNothingAndKeepThePart) {
    const CutoutMissCase& c = GetParam();
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = AddBaseBlock(doc.Get(), 100, 60, 10);
    ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
    const PartState before = PartState::Of(doc->Part()->Body());

    // A 6 x 6 square drawn on the top plane at x = 110, beyond the block.
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
    p->Line({110, 10, 10}, {116, 10, 10}).Line({116, 10, 10}, {116, 16, 10});
    p->Line({116, 16, 10}, {110, 16, 10}).Line({110, 16, 10}, {110, 10, 10});
    auto cut = doc->AddFeature("JMCutoutFunction", 1, 13);
    auto owner = doc->AddPartTarget();
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, cut->GetUnknown(), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid, 0}});
    args->Value(3, c.extent).Value(4, 1);
    if (c.extent == 13) args->Value(6, c.distance);
    cut->SetRecompute("JMCutoutFunction", std::move(args));
    const RecomputeResult r = doc->Recompute(cut.Get());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.featureError, c.featureError);
    ExpectSamePart(before, PartState::Of(doc->Part()->Body()));
}

INSTANTIATE_TEST_SUITE_P(Extents, CutoutMisses,
                         ::testing::Values(CutoutMissCase{"finite 4 deep", 13, 4.0, JM_E_RECOMPUTE_FAILED, 206},
                                           CutoutMissCase{"through all", 16, 0.0, JM_E_RECOMPUTE_FAILED, 206}));
