// End scale and twist on the tracked sweep, driven as a host drives a
// multi-section sweep protrusion: a square of side 10 along a line of 30
// that doubles makes the frustum, one that turns a quarter keeps the
// prism's volume, and the faces keep their names when the law changes and
// the part regenerates. The laws apply only when the library was loaded
// with the scale-and-twist setting on (ctest runs these tests so); without
// it they are skipped.
#include <gtest/gtest.h>

#include "body_checks.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <memory>
#include <numbers>
#include <vector>

#include "frame/ComServer.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kProtrusion = 21;
constexpr unsigned kTrackedVersion = 20;
constexpr double kSide = 10, kLawsLength = 30;
constexpr int kEndScaleInput = 11, kEndTwistInput = 14;

// h/3 (a^2 + b^2 + ab) for squares of sides a and b a height h apart.
double Frustum(double a, double b) { return kLawsLength / 3 * (a * a + b * b + a * b); }

class SweepLaws : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tb::frame::SweepWithScaleAndTwist()) GTEST_SKIP() << "the scale-and-twist setting is off";
        doc_ = HostDocument::Create();
    }

    // A square of side 10 across the origin facing +x, swept along the
    // line to (30, 0, 0) with the given end scale and twist (radians).
    ComPtr<HostFeature> Protrusion(double endScale, double endTwist) {
        path_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        path_->Line({0, 0, 0}, {kLawsLength, 0, 0});
        section_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        const double h = kSide / 2;
        section_->Line({0, -h, -h}, {0, h, -h}).Line({0, h, -h}, {0, h, h}).Line({0, h, h}, {0, -h, h}).Line(
            {0, -h, h}, {0, -h, -h});
        auto f = doc_->AddFeature("Sweep", kProtrusion, static_cast<int>(kTrackedVersion));
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(path_.Get()), IJProfile::iid, 0}})
            .List(3, {{static_cast<IJProfile*>(section_.Get()), IJProfile::iid, 0}})
            .List(4, {});
        args->Value(7, 127).Value(10, 44).Value(13, 44);
        args->Value(kEndScaleInput, endScale).Value(kEndTwistInput, endTwist);
        f->SetRecompute("JMMultiSweepProtrusionFunction", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> path_, section_;
};

}  // namespace

TEST_F(SweepLaws, ScaleAndTwistShapeTheSweptSolid) {
    struct Case {
        const char* name;
        double endScale, endTwist, volume;
    };
    const Case cases[] = {
        {"doubling: the frustum", 2, 0, Frustum(kSide, 2 * kSide)},
        {"a quarter turn: the prism's volume", 0, kPi / 2, kSide * kSide * kLawsLength},
        {"doubling while turning a quarter", 2, kPi / 2, Frustum(kSide, 2 * kSide)},
        {"neither (end values of 0): the prism", 0, 0, kSide * kSide * kLawsLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = HostDocument::Create();
        auto f = Protrusion(c.endScale, c.endTwist);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_NEAR(BodyVolume(r.resultEntity), c.volume, 1e-3 * c.volume);
        EXPECT_EQ(BodyFaceCount(r.resultEntity), 6);
    }
}

// The caps and the four side faces keep their names when the end scale
// goes from 2 to 1.5 and the twist from a quarter to an eighth.
TEST_F(SweepLaws, NamesSurviveTheLawChanging) {
    auto f = Protrusion(2, kPi / 2);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const auto before = SortedFaceNames(r.resultEntity);
    ASSERT_EQ(before.size(), 6u);
    // face by face: a reference stored to each face finds it alone
    const auto paths = StoredFacePaths(r.resultEntity);
    ExpectEachPathFindsItsOwnFace(paths, r.resultEntity);

    f->Inputs()->ValueAt(kEndScaleInput)->SetValue(1.5);
    f->Inputs()->ValueAt(kEndTwistInput)->SetValue(kPi / 4);
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    EXPECT_NEAR(BodyVolume(r.resultEntity), Frustum(kSide, 1.5 * kSide), 1e-3 * Frustum(kSide, 1.5 * kSide));
    EXPECT_EQ(SortedFaceNames(r.resultEntity), before);
    ExpectEachPathFindsItsOwnFace(paths, r.resultEntity);
}
