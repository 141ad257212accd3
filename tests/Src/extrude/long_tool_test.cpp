// The long tool: a profile sheet moved back by H and swept 2H runs from -H
// to +H about the profile plane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>

#include "extrude/LongTool.h"
#include "frame/Platform.h"

using namespace tbhost;

namespace {

// Checks the swept tool on a 2 by 3 sheet that SetUp makes afresh at z = 0 in a new document, so
// each test starts from the same profile. MakeLongTool does the whole job in one call;
// MoveProfileBack and then SweepLongTool do it in two steps that need the same normal and reach.
// They change sheet_ in place, so the tests read volume, box and faces from that one tag, and
// refused input must leave it as it was.
class LongTool : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        GM_PARTITION_set_current(doc_->Partition());
        ASSERT_EQ(GM_TEST_make_sheet(2.0, 3.0, 0.0, &sheet_), GM_ERR_OK);
    }
    // Gives the height of the whole cap only because the sweep runs along z: each point of a plane
    // square to z shares the z of its origin.
    double CapHeight(int face) {
        bool planar = false, reversed = false;
        pf::FacePlane plane;
        EXPECT_EQ(pf::FaceAskPlane(face, &planar, &plane, &reversed), 0);
        EXPECT_TRUE(planar);
        return plane.origin.z;
    }
    ComPtr<HostDocument> doc_;
    int sheet_ = 0;
};

TEST_F(LongTool, RunsFromMinusReachToPlusReach) {
    const tagGUnitVector up{0, 0, 1};
    tbx::LongToolFaces faces;
    ASSERT_EQ(tbx::MakeLongTool(sheet_, up, 5.0, nullptr, 0, 0, 0, &faces), 0);
    EXPECT_NEAR(BodyVolume(sheet_), 2.0 * 3.0 * 10.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(sheet_), 6);
    GM_box_t box = BodyBox(sheet_);
    EXPECT_NEAR(box.coord[2], -5.0, 1e-9);
    EXPECT_NEAR(box.coord[5], 5.0, 1e-9);
    ASSERT_NE(faces.capA, 0);
    ASSERT_NE(faces.capB, 0);
    EXPECT_NEAR(CapHeight(faces.capA), -5.0, 1e-9);
    EXPECT_NEAR(CapHeight(faces.capB), 5.0, 1e-9);
    EXPECT_EQ(faces.sideFaces.size(), 4u);
    ASSERT_EQ(faces.sideData.size(), faces.sideFaces.size());
    for (int e : faces.sideData) EXPECT_NE(e, 0);
    EXPECT_TRUE(pf::DebugCheckBody(sheet_, "long tool"));
}

TEST_F(LongTool, TwoHalvesGiveTheSameToolAlongAnOddNormal) {
    // The open-profile builders work between the halves: the profile is
    // already moved back when the sweep starts.
    const double s = 1.0 / std::sqrt(2.0);
    // Unit length, since 0 + 1/2 + 1/2 = 1; moving back 4 along it shifts y and z by -4 / sqrt 2,
    // about -2.828.
    const tagGUnitVector n{0, s, s};
    ASSERT_EQ(tbx::MoveProfileBack(sheet_, n, 4.0), 0);
    GM_box_t moved = BodyBox(sheet_);
    EXPECT_NEAR(moved.coord[2], -4.0 * s, 1e-9);
    EXPECT_NEAR(moved.coord[1], -4.0 * s, 1e-9);
    tbx::LongToolFaces faces;
    ASSERT_EQ(tbx::SweepLongTool(sheet_, n, 4.0, nullptr, 0, 0, 0, &faces), 0);
    // An oblique prism: base area 6, height 8 along the normal's z part.
    EXPECT_NEAR(BodyVolume(sheet_), 6.0 * 8.0 * s, 1e-6);
    GM_box_t box = BodyBox(sheet_);
    EXPECT_NEAR(box.coord[2], -4.0 * s, 1e-9);
    EXPECT_NEAR(box.coord[5], 4.0 * s, 1e-9);
}

TEST_F(LongTool, RefusesABadReachAndLeavesTheProfile) {
    const tagGUnitVector up{0, 0, 1};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double reach;
        tagGUnitVector normal;
    } cases[] = {
        {"zero reach", 0.0, up}, {"negative reach", -1.0, up}, {"not a number", nan, up},
        {"infinite", inf, up},   {"beyond the model box", 1e9, up}, {"null normal", 1.0, {0, 0, 0}},
    };
    // The cases share one sheet, so a refusal that moved it would also upset the cases after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tbx::LongToolFaces faces;
        // A planted value: reading 0 afterwards shows that the refused call itself cleared the
        // field.
        faces.capA = 99;
        EXPECT_NE(tbx::MakeLongTool(sheet_, c.normal, c.reach, nullptr, 0, 0, 0, &faces), 0);
        EXPECT_EQ(faces.capA, 0);
        EXPECT_NEAR(BodyVolume(sheet_), 6.0, 1e-9);  // still the sheet's area, where it was
        GM_box_t box = BodyBox(sheet_);
        EXPECT_NEAR(box.coord[2], 0.0, 1e-12);
    }
}

}  // namespace
