// Limit sheets of from-to extrusions: the version gates of their names and
// inner loops, offsets, solid limits made void, the names taken over from a
// construction body, and the plane data of faces.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include "extrude/FromTo.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


// These tests call the from-to limit functions directly on small sheets and blocks, then read the
// outcome back from the kernel as face counts, boxes, names, labels, regions and volumes. The
// fixture gives each test a new document, whose partition is current before any body is made. Only
// the test of names taken over recomputes a feature, because it needs a body that already carries
// names.
class LimitSheets : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        GM_PARTITION_set_current(doc_->Partition());
    }
    // Takes the middle of the box's z range. For a flat sheet parallel to the xy plane both ends
    // agree, so this is its z; for a tilted sheet it would only be the mid-height.
    double Height(int sheet) {
        GM_box_t b = BodyBox(sheet);
        return 0.5 * (b.coord[2] + b.coord[5]);
    }
    ComPtr<HostDocument> doc_;
};

TEST_F(LimitSheets, VersionGatesOfNamesAndInnerLoops) {
    struct Case {
        const char* name;
        int type, version;
        bool finish, remap, cleanLoops;
    };
    // The old finish ends and the new naming starts at different versions, so they overlap for one
    // version: 4 for type 3 and 3 for type 1, where both flags are true. Version -1 gives the same
    // answers as version 5 of type 3, so an unset version counts as new. Type 5 has all three
    // false, which shows that the new naming is not just the opposite of the old finish.
    const Case cases[] = {
        {"cutout 3: finish and remove", 3, 3, true, false, false},
        {"cutout 4: finish and remap", 3, 4, true, true, true},
        {"cutout 5: remap only", 3, 5, false, true, true},
        {"protrusion 2", 1, 2, true, false, false},
        {"protrusion 3", 1, 3, true, true, true},
        {"protrusion 4", 1, 4, false, true, true},
        {"construction surface 3", 33, 3, false, true, true},
        {"type 55 version 1", 55, 1, false, true, true},
        {"type 5 version 1", 5, 1, false, false, false},
        {"unset version", 3, -1, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tbx::LimitSheetOldFinish(c.type, c.version), c.finish);
        EXPECT_EQ(tbx::LimitSheetNewNaming(c.type, c.version), c.remap);
        EXPECT_EQ(tbx::LimitSheetCleansInnerLoops(c.type, c.version), c.cleanLoops);
    }
}

TEST_F(LimitSheets, HolesOfAFaceSheetAreClosedFromTheGatedVersions) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        int sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(10, 10, 2, &sheet), 0);
        // BodyVolume gives the area for a sheet: 100 less a round hole of radius 2, about 87.43.
        // The check proves that the hole exists before the call. Version 3 must keep that area and
        // version 4 must fill it to 100, and both calls return 0, so a gated-off call is no error.
        ASSERT_NEAR(BodyVolume(sheet), 100 - kPi * 4, 1e-3);
        ASSERT_EQ(tbx::DeleteInnerLoopsOfLimitSheet(3, version, sheet), 0);
        EXPECT_NEAR(BodyVolume(sheet), version >= 4 ? 100.0 : 100 - kPi * 4, 1e-3);
    }
}

TEST_F(LimitSheets, OffsetsMoveTheSheetsAlongTheirNormals) {
    struct Case {
        const char* name;
        double offset;
        int sideCode;
        double height;
    };
    // The third row still tells a moved sheet from an unmoved one: a shift of 5e-9 would miss the
    // expected 0.0 by more than the 1e-9 tolerance used below.
    const Case cases[] = {
        {"along the normal", 2.0, 44, 2.0}, {"side code 1 negates", 2.0, 1, -2.0},
        {"at most 1e-8 leaves it", 5e-9, 44, 0.0}, {"negative zero", -0.0, 44, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int from = 0, to = 0;
        ASSERT_EQ(GM_TEST_make_sheet(10, 10, 0, &from), 0);
        ASSERT_EQ(GM_TEST_make_sheet(10, 10, 0, &to), 0);
        // The second offset is zero, so the other sheet has to stay at height 0 while the first
        // one moves.
        FromToOffsetValues o{c.offset, c.sideCode}, none{};
        ASSERT_EQ(tbx::OffsetLimitSheets(&o, &none, &from, &to), 0);
        EXPECT_NEAR(Height(from), c.height, 1e-9);
        EXPECT_NEAR(Height(to), 0.0, 1e-12);
    }
    int from = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10, 10, 0, &from), 0);
    // Each ordered comparison with a NaN is false, so a size test alone could take it for an
    // offset too small to matter. The call has to return an error instead. The other offset and
    // sheet are null, which leaves one side in play.
    FromToOffsetValues bad{std::nan(""), 44};
    EXPECT_NE(tbx::OffsetLimitSheets(&bad, nullptr, &from, nullptr), 0);
}

TEST_F(LimitSheets, ASolidLimitBecomesItsBoundary) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 5, 6, &block), 0);
    int sheet = 0;
    ASSERT_EQ(tbx::MakeLimitSheetBody(block, &sheet, nullptr, 0, 3, 13, 0, false), 0);
    ASSERT_NE(sheet, 0);
    EXPECT_NE(sheet, block);
    EXPECT_EQ(BodyFaceCount(sheet), 6);
    std::vector<int> regions;
    ASSERT_EQ(pf::BodyAskRegions(sheet, regions), 0);
    for (int r : regions) {
        // Starts as true so that a query which leaves the flag unwritten fails the expectation.
        bool solid = true;
        ASSERT_EQ(pf::RegionIsSolid(r, &solid), 0);
        EXPECT_FALSE(solid);
    }
    EXPECT_NEAR(BodyVolume(block), 120.0, 1e-9);  // the limit itself is left alone
}

TEST_F(LimitSheets, AConstructionBodysNamesAreTakenOverAndLabelled) {
    // A named body: the result of a protrusion.
    auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(4, 5);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    // Slot 6 is the depth of the protrusion, here 6.
    args->Value(3, 13).Value(4, 2).Value(6, 6.0);
    f->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const int body = doc_->Part()->Body();
    int sheet = 0;
    ASSERT_EQ(tbx::MakeLimitSheetBody(body, &sheet, doc_->Domain(), 77, 3, 5, 0, false), 0);
    std::vector<int> faces, labelled, edges, vertices;
    ASSERT_EQ(pf::BodyAskFaces(sheet, faces), 0);
    ASSERT_EQ(pf::AskLabelledEntities(sheet, tbx::kLabelRemappedLimitFace, labelled), 0);
    // Equal counts tie the labels to the whole set of faces, and the loops after it show that
    // names are carried by faces only: edges and vertices of the limit sheet end up without any.
    EXPECT_EQ(labelled.size(), faces.size());
    for (int face : faces) EXPECT_TRUE(pf::IsNamed(face));
    ASSERT_EQ(pf::BodyAskEdges(sheet, edges), 0);
    ASSERT_EQ(pf::BodyAskVertices(sheet, vertices), 0);
    for (int e : edges) EXPECT_FALSE(pf::IsNamed(e));
    for (int v : vertices) EXPECT_FALSE(pf::IsNamed(v));
}

TEST_F(LimitSheets, PlaneDataOfAReversedFaceRunsAgainstItsSurface) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 5, 6, &block), 0);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(block, faces), 0);
    int seen = 0;
    for (int face : faces) {
        ExtentProfilePlane plane{};
        ASSERT_EQ(QX_FACE_GetPlaneData(face, &plane), 0);
        GM_box_t b{};
        GM_TOPOL_find_box(face, &b);
        // The block spans z from 0 to 6. A face whose highest z is 0 is the bottom and one whose
        // lowest z is 6 is the top; side faces run from 0 to 6 and match neither branch. The count
        // of 2 at the end keeps the test from passing with no face compared.
        if (std::fabs(b.coord[5]) < 1e-9) {  // the bottom face looks down
            EXPECT_NEAR(plane.normal.z, -1.0, 1e-12);
            ++seen;
        } else if (std::fabs(b.coord[2] - 6) < 1e-9) {
            EXPECT_NEAR(plane.normal.z, 1.0, 1e-12);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 2);
    // Without a marked profile edge the sweep extent has nothing to measure.
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 2, 0, &sheet), 0);
    ExtentProfilePlane a{}, b{};
    a.normal = b.normal = {0, 0, 1};
    b.origin = {0, 0, 5};
    double length = 0;
    tagGUnitVector d{0, 0, 0}, up{0, 0, 1};
    EXPECT_EQ(tbx::PlaneToPlaneSweepExtent(sheet, &up, &a, &b, &length, &d), 19);
}

TEST_F(LimitSheets, ABaseFromToWithAFaceLimitStillOfThePartFailsWith948) {
    int profile = 0, block = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 2, 0, &profile), 0);
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), 0);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(block, faces), 0);
    ExtentProfilePlane plane{}, to{};
    plane.normal = to.normal = {0, 0, 1};
    plane.xDirection = to.xDirection = {1, 0, 0};
    to.origin = {0, 0, 10};
    ExtentProfileFrame frame{};
    int face = faces[0];
    // The first limit is a face tag taken straight from the block, so the face still belongs to
    // that body; the second is a plane at z = 10. The limits hold pointers to these locals, which
    // must outlive the call.
    FromToLimits limits{2, &face, 1, &to};
    FromToOffsetValues none{};
    int featureError = 0;
    EXPECT_EQ(QX_base_extrude_from_to(&profile, &plane, &frame, 1, &limits, &none, &none, nullptr, nullptr, 0,
                                      &featureError, 1, 13, 1, nullptr, nullptr),
              948);
    EXPECT_EQ(featureError, pf::FeatureErrorFromKernelError(948));
    // The call gets the profile's address and could replace the tag, so the area, 2 x 2 = 4, is
    // measured through the variable after the failure.
    EXPECT_NEAR(BodyVolume(profile), 4.0, 1e-9);  // the profile is left as it was
}

}  // namespace
