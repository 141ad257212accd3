// The open-profile revolve tries its tracked face boolean once more when the
// first attempt fails: driven through a face boolean that fails on purpose.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "extrude/ExPlatform.h"
#include "base_block.h"
#include "test_numbers.h"

namespace {

// The face booleans seen, and how many of the first ones fail.
struct RevolveRetrySeamState {
    int calls = 0;
    int failFirst = 0;
};

RevolveRetrySeamState& RevolveRetrySeam() {
    static RevolveRetrySeamState seam;
    return seam;
}

}  // namespace

// Stands in front of the feature utilities' tracked face boolean (the test
// program exports it, so the library's calls land here first).
extern "C" int FuFaceBoolean2(int nTargets, const int* targets, int nTools, const int* tools, const void* options,
                              GM_track_r_t* tracking, GM_boolean_r_t* results) {
    using Boolean = int (*)(int, const int*, int, const int*, const void*, GM_track_r_t*, GM_boolean_r_t*);
    static const Boolean real = reinterpret_cast<Boolean>(dlsym(RTLD_NEXT, "FuFaceBoolean2"));
    RevolveRetrySeamState& s = RevolveRetrySeam();
    if (++s.calls <= s.failFirst) return GM_ERR_bool_failed;
    return real ? real(nTargets, targets, nTools, tools, options, tracking, results) : GM_ERR_bad_argument;
}

namespace {

using namespace tbhost;

class RevolveRetryDrive : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        RevolveRetrySeam() = RevolveRetrySeamState{};
    }
    void TearDown() override { RevolveRetrySeam() = RevolveRetrySeamState{}; }

    // The 40 x 40 x 10 block with a corner at the origin.
    void RetryBlock() {
        auto f = AddBaseBlock(doc_.Get(), 40, 40, 10.0);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    }

    // An open profile in the plane y = 20: down from the top face at
    // (15, 20, 10) to z = 5, then in to the axis through (20, 20). A full
    // turn cuts a round pocket of radius 5 and depth 5.
    ComPtr<HostFeature> Pocket(int type, int version) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 20, 0}, tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
        p->Line({15, 20, 10}, {15, 20, 5});
        p->Line({15, 20, 5}, {20, 20, 5});
        auto f = doc_->AddFeature("JMRevolvedCutoutFunction", type, version);
        auto args = std::make_unique<ArgTable>(20);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(5, 1);
        auto axis = doc_->AddLine(tagGPosition{20, 20, 0}, tagGUnitVector{0, 0, 1});
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        args->Value(7, 2 * kPi);
        f->SetRecompute("JMRevolvedCutoutFunction", std::move(args));
        return f;
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
};

// Feature type 4 from version 4 on tries the failed face boolean once more
// and cuts the pocket: 16000 - 25 pi * 5. Version 3 does not try again and
// fails with the block as it was (16000).
TEST_F(RevolveRetryDrive, AFailedFaceBooleanIsTriedOnceMore) {
    const double pocket = 16000.0 - kPi * 25.0 * 5.0;
    const struct {
        const char* name;
        int version;
        bool cuts;
    } rows[] = {
        {"version 4 tries again", 4, true},
        {"version 3 fails", 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        RetryBlock();
        const int before = Body();
        ASSERT_NEAR(BodyVolume(before), 16000.0, 1e-6);
        // Without a failure the pocket is cut with one face boolean.
        {
            auto plain = Pocket(4, row.version);
            RecomputeResult r = doc_->Recompute(plain.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(RevolveRetrySeam().calls, 1);
            EXPECT_NEAR(BodyVolume(Body()), pocket, 1e-3);
        }
        SetUp();
        RetryBlock();
        const int block = Body();
        RevolveRetrySeam().failFirst = 1;
        auto f = Pocket(4, row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        if (row.cuts) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(RevolveRetrySeam().calls, 2);
            EXPECT_NEAR(BodyVolume(Body()), pocket, 1e-3);
            EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(RevolveRetrySeam().calls, 1);
            EXPECT_EQ(Body(), block);
            EXPECT_NEAR(BodyVolume(Body()), 16000.0, 1e-6);
        }
    }
}

}  // namespace
