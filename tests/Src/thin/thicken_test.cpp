// The thicken on a 40 x 30 x 10 block: the top face thickened each way as a
// solid of its own and united with the block, names of the thick faces,
// faces that do not make one sheet, and the input refusals with the part
// left as it was.
#include "thin/Thicken.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "result_faults.h"
#include "tag_lists.h"
#include "test_numbers.h"
#include "thin/TagAttributes.h"

#include <featsvc/fs_thin.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/testkit.h>

using namespace tbhost;

namespace {

constexpr double kThkBlockVolume = 40 * 30 * 10;
constexpr double kThkSlabVolume = 40 * 30 * 3;

GM_box_t ThkBox(int entity) {
    GM_box_t b{};
    GM_TOPOL_find_box(entity, &b);
    return b;
}

int ThkPartitionOf(int entity) {
    int partition = 0;
    GM_ENTITY_ask_partition(entity, &partition);
    return partition;
}

struct ThkFixture : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<ComPtr<HostFeature>> features;

    void SetUp() override {
        block = AddBaseBlock(doc.Get(), 40, 30, 10);
        ASSERT_EQ(doc->Recompute(block.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), kThkBlockVolume, 1e-6);
    }
    int Body() const { return doc->Part()->Body(); }
    // The block's face whose box has z from zLow to zHigh and the given x span.
    int FaceAt(double zLow, double zHigh, double xLow, double xHigh) const {
        for (int f : AskTags(GM_BODY_ask_faces, Body())) {
            const GM_box_t b = ThkBox(f);
            if (std::fabs(b.coord[2] - zLow) < 1e-6 && std::fabs(b.coord[5] - zHigh) < 1e-6 &&
                std::fabs(b.coord[0] - xLow) < 1e-6 && std::fabs(b.coord[3] - xHigh) < 1e-6)
                return f;
        }
        return 0;
    }
    int Top() const { return FaceAt(10, 10, 0, 40); }
    int Bottom() const { return FaceAt(0, 0, 0, 40); }
    IUnknown* Faces(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(block->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    std::unique_ptr<ArgTable> Args(const std::vector<int>& faces, std::optional<double> side,
                                   std::optional<double> thickness, bool target, int count = 10) {
        auto a = std::make_unique<ArgTable>(count);
        if (target) a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        if (!faces.empty()) a->List(2, {{Faces(faces), IJTopoProxy::iid, 0}});
        if (side) a->List(3, {{Number(*side), IJValue::iid, 0}});
        if (thickness && count > 4) a->List(4, {{Number(*thickness), IJValue::iid, 0}});
        return a;
    }
    int version = 1;  // of the thicken features Run makes
    RecomputeResult Run(std::unique_ptr<ArgTable> args) {
        auto f = doc->AddFeature("thicken", 1, version);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        f->SetRecompute("JMThickenAssocFunc", std::move(args));
        features.push_back(f);
        return doc->Recompute(f.Get());
    }
    // The model keeps no tag attribute from the thickening.
    void ExpectNoTags(int face) const {
        int value = 0;
        EXPECT_EQ(JMAskTagValue(face, &value), kTagValueMissing);
        for (int e : AskTags(GM_FACE_ask_edges, face)) EXPECT_EQ(JMAskTagValue(e, &value), kTagValueMissing);
    }
};

struct ThkSideCase {
    const char* what;
    double side;
    double zLow, zHigh;  // where the slab lies
};

void PrintTo(const ThkSideCase& c, std::ostream* os) { *os << c.what; }

struct ThkSides : ThkFixture, ::testing::WithParamInterface<ThkSideCase> {};

const ThkSideCase kThkSideCases[] = {
    {"side 2: front, along the normal", 2.0, 10, 13},
    {"side 1: back, against the normal", 1.0, 7, 10},
    {"side 3: half each way", 3.0, 8.5, 11.5},
    {"side 2.7 truncates to front", 2.7, 10, 13},
};

}  // namespace

TEST_P(ThkSides, TopFaceBecomesASlabOfItsOwn) {
    const ThkSideCase& c = GetParam();
    const int top = Top();
    const int block = Body();
    const RecomputeResult r = Run(Args({top}, c.side, 3.0, false));
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    const int slab = r.resultEntity;
    ASSERT_NE(slab, 0);
    ASSERT_NE(slab, block);
    EXPECT_NEAR(BodyVolume(slab), kThkSlabVolume, 1e-6 * kThkSlabVolume);
    EXPECT_TRUE(KernelBodyValid(slab));
    const GM_box_t b = ThkBox(slab);
    EXPECT_NEAR(b.coord[2], c.zLow, 1e-6);
    EXPECT_NEAR(b.coord[5], c.zHigh, 1e-6);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, slab);
    EXPECT_EQ(faces.size(), 6u);
    for (int f : faces) EXPECT_TRUE(NmIsNamed(f)) << f;
    // The block is left alone, without tags; the slab keeps none either.
    EXPECT_NEAR(BodyVolume(block), kThkBlockVolume, 1e-6);
    ExpectNoTags(top);
    for (int f : faces) ExpectNoTags(f);
}

INSTANTIATE_TEST_SUITE_P(Thicken, ThkSides, ::testing::ValuesIn(kThkSideCases));

TEST_F(ThkFixture, WithATargetTheSlabIsUnitedIntoTheBlock) {
    const int block = Body();
    const RecomputeResult r = Run(Args({Top()}, 2.0, 3.0, true));
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(r.resultEntity, block);
    EXPECT_EQ(Body(), block);
    EXPECT_NEAR(BodyVolume(block), kThkBlockVolume + kThkSlabVolume, 1e-6);
    EXPECT_TRUE(KernelBodyValid(block));
    EXPECT_EQ(PartitionBodies(ThkPartitionOf(block)).size(), 1u);
    const GM_box_t b = ThkBox(block);
    EXPECT_NEAR(b.coord[5], 13, 1e-6);
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        EXPECT_TRUE(NmIsNamed(f)) << f;
        ExpectNoTags(f);
    }
    // Regenerated, the same faces come back under the same names.
    const auto names = SortedFaceNames(block);
    const RecomputeResult again = doc->Regenerate(features.back().Get());
    ASSERT_EQ(again.status, S_OK);
    EXPECT_NEAR(BodyVolume(again.resultEntity), kThkBlockVolume + kThkSlabVolume, 1e-6);
    EXPECT_EQ(SortedFaceNames(again.resultEntity), names);
}

// The slab thickened into the block (side 1, z 7 ... 10) adds nothing: the
// block keeps its 12,000 and its 6 faces, its sides not left split where the
// slab ended.
TEST_F(ThkFixture, ASlabInsideTheTargetLeavesItsFacesWhole) {
    const int block = Body();
    const RecomputeResult r = Run(Args({Top()}, 1.0, 3.0, true));
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(block), kThkBlockVolume, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, block).size(), 6u);
    EXPECT_TRUE(KernelBodyValid(block));
    for (int f : AskTags(GM_BODY_ask_faces, block)) EXPECT_TRUE(NmIsNamed(f)) << f;
}

// A unite the kernel refuses posts what its report's first entry maps to,
// unless that says no more than that the boolean failed (51, or no entry):
// then the boolean's own status is mapped. The part stays as it was.
TEST_F(ThkFixture, RefusedUnitePostsItsReportOrTheBooleanStatus) {
    const struct {
        const char* what;
        int entry;
        int error;
    } rows[] = {
        {"entry mapping to 51", 51, FsFeatureErrorFromKernelError(GM_boolean_result_failed)},
        {"an entry of its own", GM_ERR_taper_failed, FsFeatureErrorFromKernelError(GM_ERR_taper_failed)},
        {"an unmapped entry", 777, 777},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const PartState before = PartState::Of(Body());
        ASSERT_EQ(GM_TEST_fail_next("GM_BODY_boolean", 1, row.entry), GM_ERR_OK);
        const RecomputeResult r = Run(Args({Top()}, 2.0, 3.0, true));
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.error);
        ExpectSamePart(before, PartState::Of(Body()));
        EXPECT_EQ(PartitionBodies(ThkPartitionOf(Body())).size(), 1u);
        ExpectNoTags(Top());
    }
}

TEST_F(ThkFixture, FacesThatMakeNoSingleSheetAreRefused) {
    const PartState before = PartState::Of(Body());
    const RecomputeResult r = Run(Args({Top(), Bottom()}, 2.0, 3.0, false));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, FsFeatureErrorFromKernelError(999));
    ExpectSamePart(before, PartState::Of(Body()));
    ExpectNoTags(Top());
    ExpectNoTags(Bottom());
}

TEST_F(ThkFixture, RefusalsPostTheirCodeAndLeaveThePart) {
    struct Refusal {
        const char* what;
        bool faces;
        std::optional<double> side;
        std::optional<double> thickness;
        int error;  // -1: the kernel's refusal, mapped
    };
    const Refusal refusals[] = {
        {"no faces", false, 2.0, 3.0, 276},
        {"no side", true, std::nullopt, 3.0, 21},
        {"no thickness", true, 2.0, std::nullopt, 278},
        {"side 0 thickens neither way", true, 0.0, 3.0, -1},
        {"side 7 thickens neither way", true, 7.0, 3.0, -1},
        {"NaN side thickens neither way", true, kNaN, 3.0, -1},
        {"zero thickness", true, 2.0, 0.0, 279},
        {"NaN thickness", true, 2.0, kNaN, 279},
        {"infinite thickness", true, 2.0, kInf, 279},
        {"minus infinite thickness", true, 2.0, -kInf, 279},
        {"negative thickness", true, 2.0, -3.0, 279},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        const PartState before = PartState::Of(Body());
        const size_t bodies = PartitionBodies(ThkPartitionOf(Body())).size();
        const RecomputeResult r = Run(Args(c.faces ? std::vector<int>{Top()} : std::vector<int>{}, c.side,
                                           c.thickness, false));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (c.error >= 0) EXPECT_EQ(r.featureError, c.error);
        else EXPECT_NE(r.featureError, 0);
        ExpectSamePart(before, PartState::Of(Body()));
        EXPECT_EQ(PartitionBodies(ThkPartitionOf(Body())).size(), bodies);
        ExpectNoTags(Top());
    }
    // A wrong count posts once and fails.
    const RecomputeResult r = Run(Args({Top()}, 2.0, 3.0, false, 9));
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.featureError, kFeatureErrorGeneric);
}

// A face deleted since it was picked is no face to thicken: 277, with the
// part as it was.
TEST_F(ThkFixture, ADeletedFaceIsUnread) {
    int other = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &other), GM_ERR_OK);
    const int gone = AskTags(GM_BODY_ask_faces, other).front();
    ASSERT_EQ(GM_ENTITY_delete(1, &other), GM_ERR_OK);
    const PartState before = PartState::Of(Body());
    for (const std::vector<int>& faces : {std::vector<int>{gone}, std::vector<int>{Top(), gone}}) {
        SCOPED_TRACE(faces.size());
        const RecomputeResult r = Run(Args(faces, 2.0, 3.0, false));
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 277);
        ExpectSamePart(before, PartState::Of(Body()));
        ExpectNoTags(Top());
    }
}

// Sheets the simple offset cannot thicken, by both routes (the older one of
// version 1 takes the general construction for them, version 2 takes it
// directly). The top and front faces out by 2: 40 x 30 x 2 + 40 x 10 x 2 +
// the 40 x 2 x 2 corner = 3,360, in 8 faces (the two side faces at each end
// lie in one plane and are merged). The whole block named by its body: every
// face out by 2, 44 x 34 x 14 - 12,000 = 8,944 around a closed void.
struct ThkSheetCase {
    const char* what;
    int version;
    bool wholeBody;
    double volume;
    size_t faces;
};

void PrintTo(const ThkSheetCase& c, std::ostream* os) { *os << c.what; }

struct ThkSheets : ThkFixture, ::testing::WithParamInterface<ThkSheetCase> {};

const ThkSheetCase kThkSheetCases[] = {
    {"top and front, version 1", 1, false, 3360.0, 8},
    {"top and front, version 2", 2, false, 3360.0, 8},
    {"the whole block, version 1", 1, true, 8944.0, 12},
    {"the whole block, version 2", 2, true, 8944.0, 12},
};

TEST_P(ThkSheets, CreasedAndClosedSheetsByBothRoutes) {
    const ThkSheetCase& c = GetParam();
    version = c.version;
    const int block = Body();
    int front = 0;
    for (int f : AskTags(GM_BODY_ask_faces, block)) {
        const GM_box_t b = ThkBox(f);
        if (std::fabs(b.coord[1]) < 1e-6 && std::fabs(b.coord[4]) < 1e-6) front = f;
    }
    ASSERT_NE(front, 0);
    const int prepared = FsPreparedThickenInputCount();
    const RecomputeResult r =
        Run(Args(c.wholeBody ? std::vector<int>{block} : std::vector<int>{Top(), front}, 2.0, 2.0, false));
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, 0);
    EXPECT_EQ(FsPreparedThickenInputCount(), prepared + 1);
    EXPECT_EQ(FsLastPreparedThickenBody(), block);
    const int thick = r.resultEntity;
    ASSERT_NE(thick, block);
    EXPECT_NEAR(BodyVolume(thick), c.volume, 1e-6 * c.volume);
    EXPECT_TRUE(KernelBodyValid(thick));
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, thick);
    EXPECT_EQ(faces.size(), c.faces);
    for (int f : faces) {
        EXPECT_TRUE(NmIsNamed(f)) << f;
        ExpectNoTags(f);
    }
    EXPECT_NEAR(BodyVolume(block), kThkBlockVolume, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Thicken, ThkSheets, ::testing::ValuesIn(kThkSheetCases));

// Version 1 takes the older thickening; when it fails, the partition goes
// back to the mark made before it and the newer thickening gives the same
// slab. When both fail the feature fails and the part is as it was.
TEST_F(ThkFixture, TheOlderThickeningFallsBackToTheNewer) {
    const PartState before = PartState::Of(Body());
    const size_t bodies = PartitionBodies(ThkPartitionOf(Body())).size();
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_thicken", 1, GM_ERR_sweep_failed), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_thicken_3", 1, GM_ERR_sweep_failed), GM_ERR_OK);
    const RecomputeResult failed = Run(Args({Top()}, 2.0, 3.0, false));
    EXPECT_EQ(failed.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(failed.featureError, FsFeatureErrorFromKernelError(GM_ERR_sweep_failed));
    ExpectSamePart(before, PartState::Of(Body()));
    EXPECT_EQ(PartitionBodies(ThkPartitionOf(Body())).size(), bodies);
    ExpectNoTags(Top());

    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_thicken", 1, GM_ERR_sweep_failed), GM_ERR_OK);
    const RecomputeResult r = Run(Args({Top()}, 2.0, 3.0, false));
    ASSERT_EQ(r.status, S_OK);
    EXPECT_NEAR(BodyVolume(r.resultEntity), kThkSlabVolume, 1e-6 * kThkSlabVolume);
    const GM_box_t b = ThkBox(r.resultEntity);
    EXPECT_NEAR(b.coord[2], 10, 1e-6);
    EXPECT_NEAR(b.coord[5], 13, 1e-6);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 6u);
    for (int f : AskTags(GM_BODY_ask_faces, r.resultEntity)) EXPECT_TRUE(NmIsNamed(f)) << f;
}
