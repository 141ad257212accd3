// A taper pipe thread in a simple hole: the hole's wall drafted into a cone
// about the plane where the thread ends, the attribute and the role name
// on the cone, and the failures that leave the part as it was. The hole is
// Ø10 × 15 mm in the top face of a block 80 × 50 × 20 mm (drawn in metres).
#include <gtest/gtest.h>

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "hole/HoleAttribute.h"
#include "hole/ThreadRecords.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kPipeMm = 0.001;
constexpr double kPipeMm3 = kPipeMm * kPipeMm * kPipeMm;
constexpr double kPipeBlockVolume = 80.0 * 50.0 * 20.0;  // mm³
constexpr double kPipeVolumeTolerance = 1e-4;            // mm³
constexpr double kPipeHoleRadius = 5.0, kPipeHoleDepth = 15.0, kPipeThreadLength = 12.0;  // mm
const double kPipeHoleTaper = std::atan(1.0 / 32.0);     // 1:16 on the diameter

double PipeBlockVolume(int body) { return BodyVolume(body) / kPipeMm3; }

std::vector<int> PipeFacesOnSurface(int body, int cls) {
    std::vector<int> out;
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    for (int i = 0; i < n; ++i) {
        GM_tag_t surface = 0;
        int c = 0;
        if (GM_FACE_ask_surf(faces[i], &surface) == GM_ERR_OK && GM_ENTITY_ask_class(surface, &c) == GM_ERR_OK &&
            c == cls)
            out.push_back(faces[i]);
    }
    GM_MEMORY_free(faces);
    return out;
}

class HoleTaperPipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterHoleDataClass();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 80 * kPipeMm, 50 * kPipeMm, 20 * kPipeMm);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
    }
    int Body() const { return doc_->Part()->Body(); }

    // A threaded simple hole of the given type whose thread is a taper pipe
    // thread of the given angle, 12 mm long.
    ComPtr<HostFeature> PipeHole(double taperAngle, int holeType = 0) {
        data_ = ComMake<HostHoleData>();
        HostHoleData::Values& v = data_->values;
        v.holeType = holeType;
        v.treatment = 1;
        v.holeDiameter = 2 * kPipeHoleRadius * kPipeMm;
        v.holeDepth = kPipeHoleDepth * kPipeMm;
        v.bottomDepthReference = 1;
        v.counterboreDiameter = 16 * kPipeMm;
        v.counterboreDepth = 5 * kPipeMm;
        v.counterboreDepthReference = 1;
        v.unitSystem = kThreadUnitMetric;
        v.thread.length = kPipeThreadLength;
        v.thread.thread.kind = kThreadKindTaperPipe;
        v.thread.thread.valueSelector = kThreadInternal;
        v.thread.thread.designation = GUserText("1/4-18 NPT");
        v.thread.taperAngle = taperAngle;
        const double z = 20 * kPipeMm, x = 40 * kPipeMm, y = 25 * kPipeMm, r = kPipeHoleRadius * kPipeMm;
        profile_ = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        profile_->Arc({x + r, y, z}, {x + r, y, z}, {x, y, z});
        auto f = doc_->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(profile_.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data_.Get()), IJHoleData::iid);
        args->Value(7, 13).Value(8, 1);
        auto depth = doc_->AddDirectedDistance(kPipeHoleDepth * kPipeMm, tagGUnitVector{0, 0, -1});
        args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        f->SetRecompute("JMHoleFunction", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostHoleData> data_;
    ComPtr<HostProfile> profile_;
};

TEST_F(HoleTaperPipeTest, TheThreadedStretchOfTheWallIsDraftedIntoACone) {
    auto hole = PipeHole(kPipeHoleTaper);
    RecomputeResult r = doc_->Recompute(hole.Get());
    ASSERT_EQ(r.status, S_OK);
    ASSERT_EQ(FsGetPostings().back().statusOut, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    EXPECT_TRUE(KernelBodyValid(Body()));
    // 3 mm of Ø10 at the bottom; above them a frustum widening from r 5 at
    // z 8 to r 5 + 12/32 at the top face.
    const double top = kPipeHoleRadius + kPipeThreadLength / 32.0;
    const double removed = kPi * kPipeHoleRadius * kPipeHoleRadius * (kPipeHoleDepth - kPipeThreadLength) +
                           kPi * kPipeThreadLength / 3.0 *
                               (kPipeHoleRadius * kPipeHoleRadius + kPipeHoleRadius * top + top * top);
    EXPECT_NEAR(PipeBlockVolume(Body()), kPipeBlockVolume - removed, kPipeVolumeTolerance);
    EXPECT_EQ(BodyFaceCount(Body()), 9);
    EXPECT_EQ(PipeFacesOnSurface(Body(), GM_CLASS_cyl).size(), 1u);
    const std::vector<int> cones = PipeFacesOnSurface(Body(), GM_CLASS_cone);
    ASSERT_EQ(cones.size(), 1u);
    const int cone = cones[0];
    GM_tag_t surface = 0;
    GM_CONE_sf_t sf{};
    ASSERT_EQ(GM_FACE_ask_surf(cone, &surface), GM_ERR_OK);
    ASSERT_EQ(GM_CONE_ask(surface, &sf), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(std::atan2(sf.sin_half_angle, sf.cos_half_angle)), kPipeHoleTaper, 1e-9);

    // The cone carries the hole attribute as the hole's wall.
    HoleDataValues values;
    HoleAttributeInfo infos[2];
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(cone, &count, infos), 0);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(infos[0].count1, 1);
    EXPECT_EQ(infos[0].faces1[0], cone);
    EXPECT_NEAR(infos[0].origin.z, 20 * kPipeMm, 1e-12);
    EXPECT_NEAR(values.holeDiameter, 2 * kPipeHoleRadius * kPipeMm, 1e-12);
    // A stored path to the cone finds it alone.
    const std::vector<std::uint8_t> path = EntityPathBytes(cone, Body(), doc_->Domain());
    EXPECT_EQ(ResolveStoredPath(path, Body()), std::vector<int>{cone});
}

// A draft that cannot be made comes after the cut: the part is rolled back
// to the block. A counterbore hole takes the plain route and keeps a
// straight wall.
TEST_F(HoleTaperPipeTest, TapersThatCannotBeMadeLeaveTheBlockAndCounterboresStayStraight) {
    const std::vector<int> bodies = PartitionBodies(doc_->Partition());
    const std::vector<std::vector<int>> names = SortedFaceNames(Body());
    for (double angle : {0.0, -kPipeHoleTaper, kNaN, kPi / 2}) {
        SCOPED_TRACE(angle);
        const int body = Body();
        RecomputeResult r = doc_->Recompute(PipeHole(angle).Get());
        EXPECT_EQ(r.featureError, 360);
        EXPECT_EQ(FsGetPostings().back().statusOut, E_FAIL);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(PipeBlockVolume(body), kPipeBlockVolume, kPipeVolumeTolerance);
        EXPECT_EQ(BodyFaceCount(body), 6);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        EXPECT_EQ(SortedFaceNames(body), names);
    }
    RecomputeResult r = doc_->Recompute(PipeHole(kPipeHoleTaper, 2).Get());
    EXPECT_EQ(r.featureError, 0);
    EXPECT_NEAR(PipeBlockVolume(Body()),
                kPipeBlockVolume - kPi * (8.0 * 8.0 * 5.0 + kPipeHoleRadius * kPipeHoleRadius * 10.0),
                kPipeVolumeTolerance);
    EXPECT_TRUE(PipeFacesOnSurface(Body(), GM_CLASS_cone).empty());
}

}  // namespace
