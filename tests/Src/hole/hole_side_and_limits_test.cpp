// Which way a hole runs and where its shaft ends: the side of its profile a
// host asks for, the limit a from-to hole with a countersink or counterbore
// runs its shaft to, and a part of two solid regions of which a hole cuts
// one. Volumes in mm³ against their closed forms.
#include <gtest/gtest.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleAttribute.h"
#include "hole/HoleFeature.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr double kSideMm = 0.001;
constexpr double kSideMm3 = kSideMm * kSideMm * kSideMm;
constexpr double kSideBlockVolume = 80.0 * 50.0 * 20.0;
constexpr double kSideVolumeTolerance = 1e-4;

double SideCylinder(double h, double r) { return kPi * r * r * h; }
double SideFrustum(double h, double r1, double r2) { return kPi * h / 3.0 * (r1 * r1 + r1 * r2 + r2 * r2); }

// A block 80 x 50 x 20 mm and holes on it, inputs as a host sets them.
class HoleSideTest : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), 80 * kSideMm, 50 * kSideMm, 20 * kSideMm);
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
    }
    int Body() const { return doc_->Part()->Body(); }
    double Volume() const { return tbhost::BodyVolume(Body()) / kSideMm3; }

    // A Ø d circle at (cx, cy) in the plane z (mm), normal +z.
    ComPtr<HostProfile> Circle(double d, double z, double cx = 40.0, double cy = 25.0) {
        auto p = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{0, 0, z * kSideMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        const double r = d / 2 * kSideMm, x = cx * kSideMm, y = cy * kSideMm;
        p->Arc({x + r, y, z * kSideMm}, {x + r, y, z * kSideMm}, {x, y, z * kSideMm});
        return p;
    }

    // A hole of the data on the profile; extent 13 with the depth, or 15
    // (limits set by the caller).
    ComPtr<HostFeature> Hole(HostProfile* profile, HostHoleData* data, int extent, int side, int version = 8) {
        auto f = doc_->AddFeature("JMHoleFunction", 1, version);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(profile), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data), IJHoleData::iid);
        args->Value(7, extent).Value(8, side);
        if (extent == 13) {
            auto d = doc_->AddDirectedDistance(data->values.holeDepth, tagGUnitVector{0, 0, -1});
            args->Set(9, static_cast<IJDirectedDistance*>(d.Get()), IJDirectedDistance::iid);
        }
        f->SetRecompute("JMHoleFunction", std::move(args));
        return f;
    }

    ComPtr<HostHoleData> Data(int type, double diameter, double depth) {
        auto data = ComMake<HostHoleData>();
        data->values.holeType = type;
        data->values.holeDiameter = diameter * kSideMm;
        data->values.holeDepth = depth * kSideMm;
        data->values.bottomDepthReference = 1;
        data->values.counterboreDepthReference = 1;
        return data;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_;
};

// The side of the profile a host asks for, and a hole cut with it: a Ø10
// circle in the plane z 5 inside the block, finite depth 10. Its centre
// lies on side 1, so the hole runs down and out through the bottom (5 of
// its 10 inside); a side point beyond the circle's start gives side 2 and
// the hole runs up into a closed void (all 10 inside); a point on the
// start line counts as side 1.
TEST_F(HoleSideTest, TheProfileSideTurnsTheHole) {
    const tagGPosition start{45 * kSideMm, 25 * kSideMm, 5 * kSideMm};  // tangent +y there
    const struct {
        const char* name;
        bool setPoint;
        tagGPosition point;
        int side;
        double removed;
        int faces;
    } rows[] = {
        {"the circle's centre", false, {}, 1, SideCylinder(5.0, 5.0), 8},
        {"beyond the start", true, {start.x + 5 * kSideMm, start.y, start.z}, 2, SideCylinder(10.0, 5.0), 9},
        {"on the start line", true, {start.x, start.y + 3 * kSideMm, start.z}, 1, SideCylinder(5.0, 5.0), 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto profile = Circle(10.0, 5.0);
        if (row.setPoint) profile->SetSidePoint(row.point);
        int side = 0;
        ASSERT_EQ(DetermineProfileSide(static_cast<IJProfile*>(profile.Get()), &side), S_OK);
        EXPECT_EQ(side, row.side);
        auto data = Data(0, 10.0, 10.0);
        RecomputeResult r = doc_->Recompute(Hole(profile.Get(), data.Get(), 13, side).Get());
        ASSERT_EQ(r.status, S_OK);
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(Volume(), kSideBlockVolume - row.removed, kSideVolumeTolerance);
        EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(KernelBodyValid(Body()));
        // The attribute's axis starts at the circle's centre whatever point
        // told the side.
        int wall = 0, n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n && !wall; ++i)
            if (QXDoesFaceHaveHoleAttribute(faces[i])) wall = faces[i];
        GM_MEMORY_free(faces);
        ASSERT_NE(wall, 0);
        HoleDataValues values;
        HoleAttributeInfo infos[2];
        infos[0].values = &values;
        int count = 0;
        ASSERT_EQ(QXGetHoleInfoEx(wall, &count, infos), 0);
        ASSERT_EQ(count, 1);
        EXPECT_NEAR(infos[0].origin.x, 40 * kSideMm, 1e-12);
        EXPECT_NEAR(infos[0].origin.y, 25 * kSideMm, 1e-12);
        EXPECT_NEAR(infos[0].origin.z, 5 * kSideMm, 1e-12);
    }
}

// What the side query refuses (side left as it was), and a hole whose
// profile gives no side point: posted with the profile's code (16), the block unchanged.
TEST_F(HoleSideTest, WithoutASidePointNothingIsDecidedOrCut) {
    auto profile = Circle(10.0, 20.0);
    auto empty = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto plane = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    int side = 7;
    EXPECT_EQ(DetermineProfileSide(nullptr, &side), E_INVALIDARG);
    EXPECT_EQ(DetermineProfileSide(static_cast<IJProfile*>(profile.Get()), nullptr), E_INVALIDARG);
    EXPECT_EQ(DetermineProfileSide(static_cast<IJProfile*>(empty.Get()), &side), E_FAIL);
    EXPECT_EQ(DetermineProfileSide(static_cast<IJRefPlane*>(plane.Get()), &side), E_NOINTERFACE);
    EXPECT_EQ(side, 7);

    profile->SetSidePoint({kNaN, 0, 0});
    EXPECT_EQ(DetermineProfileSide(static_cast<IJProfile*>(profile.Get()), &side), E_FAIL);
    auto data = Data(0, 10.0, 10.0);
    auto hole = Hole(profile.Get(), data.Get(), 13, 1);
    RecomputeResult r = doc_->Recompute(hole.Get());
    EXPECT_EQ(r.featureError, 16);  // the profile gives no side
    EXPECT_EQ(hole->ResultBody(), 0);  // the failure posted: no result taken in
    EXPECT_NEAR(Volume(), kSideBlockVolume, kSideVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
}

// From-to holes from the top face to the plane z 5, whose countersink or
// counterbore is cut from the profile plane: given in either order, the
// shaft runs to the limit farther down and removes the same volume. A
// feature of version 3 takes the to limit as given: its shaft, from the
// countersink's end up to the top face, meets nothing new and the hole is
// refused with the block unchanged.
class HoleShaftLimitTest : public HoleSideTest {
protected:
    int TopFace() {
        int n = 0, found = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        for (int i = 0; i < n && !found; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(faces[i], &b);
            if (std::fabs(b.coord[2] - 20 * kSideMm) < 1e-9 && std::fabs(b.coord[5] - 20 * kSideMm) < 1e-9)
                found = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    }
    ComPtr<HostFeature> FromTo(HostProfile* profile, HostHoleData* data, bool planeFirst, int version) {
        auto f = Hole(profile, data, 15, 1, version);
        plane_ = doc_->AddRefPlane(
            MakePlaneRecord(tagGPosition{0, 0, 5 * kSideMm}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        top_ = doc_->AddSelection({TopFace()});
        f->Inputs()->Set(planeFirst ? 10 : 11, static_cast<IJRefPlane*>(plane_.Get()), IJRefPlane::iid);
        f->Inputs()->Set(planeFirst ? 11 : 10, static_cast<IJTopoProxy*>(top_.Get()), IJTopoProxy::iid);
        return f;
    }
    ComPtr<HostRefPlane> plane_;
    ComPtr<HostSelection> top_;
};

TEST_F(HoleShaftLimitTest, TheShaftRunsToTheFartherLimit) {
    const double lDrill = (11.0 - 6.6) / (2.0 * std::tan(59.0 * kDeg));
    const struct {
        const char* name;
        int type;
        double slot, boreDepth, coneAngle;
        double removed;
        int faces;
    } rows[] = {
        {"countersink", 1, 13.0, 0.0, 90.0, SideFrustum(3.2, 6.5, 3.3) + SideCylinder(15.0 - 3.2, 3.3), 9},
        {"counterbore", 2, 11.0, 6.5, 0.0, SideCylinder(6.5, 5.5) + SideCylinder(15.0 - 6.5, 3.3), 10},
        {"counterdrill", 3, 11.0, 6.5, 118.0,
         SideCylinder(6.5, 5.5) + SideFrustum(lDrill, 5.5, 3.3) + SideCylinder(15.0 - 6.5 - lDrill, 3.3), 10},
    };
    for (const auto& row : rows)
        for (bool planeFirst : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (planeFirst ? ", the plane given first" : ", the face given first"));
            SetUp();
            auto profile = Circle(6.6, 20.0);
            auto data = Data(row.type, 6.6, 0.0);
            data->values.counterboreDiameter = data->values.countersinkDiameter = row.slot * kSideMm;
            data->values.counterboreDepth = row.boreDepth * kSideMm;
            data->values.countersinkAngle = row.coneAngle;
            RecomputeResult r = doc_->Recompute(FromTo(profile.Get(), data.Get(), planeFirst, 8).Get());
            ASSERT_EQ(r.status, S_OK);
            EXPECT_EQ(r.featureError, 0);
            EXPECT_NEAR(Volume(), kSideBlockVolume - row.removed, kSideVolumeTolerance);
            EXPECT_EQ(tbhost::BodyFaceCount(Body()), row.faces);
            EXPECT_TRUE(KernelBodyValid(Body()));
        }

    SetUp();
    auto profile = Circle(6.6, 20.0);
    auto data = Data(1, 6.6, 0.0);
    data->values.countersinkDiameter = 13.0 * kSideMm;
    data->values.countersinkAngle = 90.0;
    RecomputeResult r = doc_->Recompute(FromTo(profile.Get(), data.Get(), true, 3).Get());
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.featureError, 206);
    EXPECT_NEAR(Volume(), kSideBlockVolume, kSideVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6);
}

// A part body of two solid regions, the block and a 10 mm cube beside it:
// a hole into the block cuts it, leaves the cube, and warns with 137. The
// regions are told apart by a point of each one's first face, for the
// block a point of its front face: the hole stands on the middle of the
// block's front edge so that its tool holds that point.
TEST_F(HoleSideTest, AHoleInOneOfTwoRegionsWarnsWith137) {
    GM_tag_t cube = 0, shift = 0;
    ASSERT_EQ(GM_TEST_make_block(10 * kSideMm, 10 * kSideMm, 10 * kSideMm, &cube), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{100 * kSideMm, 0, 0}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(cube, shift, 0.0, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &shift);
    int body = Body();
    ASSERT_EQ(pf::BooleanBodies(&cube, &body, 15903, "second region"), 0);
    ASSERT_EQ(body, Body());
    ASSERT_NEAR(Volume(), kSideBlockVolume + 1000.0, kSideVolumeTolerance);

    auto profile = Circle(10.0, 20.0, 40.0, 0.0);
    auto data = Data(0, 10.0, 15.0);
    RecomputeResult r = doc_->Recompute(Hole(profile.Get(), data.Get(), 13, 1).Get());
    EXPECT_FALSE(r.rolledBack);
    EXPECT_EQ(r.featureError, 137);
    // Half the cylinder lies in the block: a notch of a half wall and a floor.
    EXPECT_NEAR(Volume(), kSideBlockVolume + 1000.0 - SideCylinder(15.0, 5.0) / 2, kSideVolumeTolerance);
    EXPECT_EQ(tbhost::BodyFaceCount(Body()), 6 + 2 + 6);
    EXPECT_TRUE(KernelBodyValid(Body()));
}

}  // namespace
