// Surface replacement of block faces.
#include "frame/FaceReplace.h"
#include "frame/GeometryQueries.h"
#include "frame_test_kit.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using frametest::Faces;

// Replaces the top face of a unit block with planes and checks the result by volume, validity,
// face count and naming, then tries the queries behind the replacement. SetUp makes a fresh
// document, builds the block in its partition and leaves the upper face in top, so it must run
// before any test touches block or top. Plane supplies the new surfaces: a plane at height z whose
// axis points along nz. Volume reads the block again from the kernel after each operation.
int Plane(double z, double nz) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, z}};
    sf.basis_set.axis = GM_vector_t{{0, 0, nz}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    int plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return plane;
}

struct ReplaceTest : ::testing::Test {
    ComPtr<tbhost::HostDocument> doc = tbhost::HostDocument::Create();
    GM_tag_t block = 0;
    int top = 0;
    void SetUp() override {
        // The document's partition is made current before the block is created, so the block
        // belongs to the document whose domain the tests pass on.
        GM_PARTITION_set_current(doc->Partition());
        ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
        const double p[3] = {0.5, 0.5, 1};
        for (int f : Faces(block)) {
            double n[3];
            if (JMFaceNormal(f, p, n) == GM_ERR_OK && n[2] > 0.999) {
                GM_box_t box{};
                GM_TOPOL_find_box(f, &box);
                // The box holds its minimum corner first, so coord[2] is the lowest z of the face.
                // The top face has 1 there, while a side face starts at 0.
                if (box.coord[2] > 0.99) top = f;
            }
        }
        ASSERT_NE(top, 0);
    }
    double Volume() {
        double v = 0;
        EXPECT_EQ(GM_TEST_ask_mass(block, &v), GM_ERR_OK);
        return v;
    }
};

}  // namespace

TEST_F(ReplaceTest, PlaneRaisesTheTopFaceWhicheverWayItsNormalPoints) {
    for (double nz : {1.0, -1.0}) {
        // The test framework has already run SetUp once; running it again gives each axis
        // direction its own unit block instead of one already raised to 1.5.
        SetUp();
        TAG_LIST faces, replacing;
        faces.Add(top);
        replacing.Add(Plane(1.5, nz));
        int sheet = 0, done = 0;
        ASSERT_EQ(JMFaceReplaceSurface2(doc->Domain(), block, 1, &faces, &replacing, &sheet, 7, &done), GM_ERR_OK);
        EXPECT_EQ(done, 1);
        // The 1 x 1 base now reaches z = 1.5, so the volume is 1.5 for both directions of the
        // plane's axis.
        EXPECT_NEAR(Volume(), 1.5, 1e-6);
        GM_logical_t valid = 0;
        EXPECT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
        EXPECT_EQ(Faces(block).size(), 6u);
        EXPECT_NE(NmIsNamed(top), 0);  // renamed as modified
    }
}

TEST_F(ReplaceTest, InvalidInputs) {
    TAG_LIST faces, replacing, none;
    faces.Add(top);
    replacing.Add(Plane(1.5, 1));
    replacing.Add(Plane(2.5, 1));  // not coincident with the first
    int sheet = 0, done = 0;
    // The three calls fail alike with 120: planes 1.0 apart, no faces, no replacing surfaces.
    EXPECT_EQ(JMFaceReplaceSurface2(doc->Domain(), block, 1, &faces, &replacing, &sheet, 7, &done), 120);
    EXPECT_EQ(JMFaceReplaceSurface2(doc->Domain(), block, 1, &none, &replacing, &sheet, 7, &done), 120);
    EXPECT_EQ(JMFaceReplaceSurface2(doc->Domain(), block, 1, &faces, &none, &sheet, 7, &done), 120);
    EXPECT_NEAR(Volume(), 1.0, 1e-9);  // nothing changed

    const double values[] = {-2, 1, -1};
    // The absolute values are 2, 1 and 1, and the tie goes to the earlier index, 1. A count of 0
    // gives -1.
    EXPECT_EQ(JMIndexOfSmallestAbsoluteValue(3, values), 1);
    EXPECT_EQ(JMIndexOfSmallestAbsoluteValue(0, values), -1);
}

TEST_F(ReplaceTest, SenseFromAPlaneTheLineMisses) {
    // A plane parallel to the normal line: the sense comes from its axis.
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{5, 0, 0}};
    sf.basis_set.axis = GM_vector_t{{1, 0, 0}};
    sf.basis_set.ref_direction = GM_vector_t{{0, 1, 0}};
    int plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    // Starts outside 0 and 1, so the last check fails if the call leaves the sense unwritten.
    char sense = 9;
    int surface = 0;
    EXPECT_EQ(JMGetReplaceSurfaceAndSense(top, plane, &sense, &surface, false), GM_ERR_OK);
    EXPECT_EQ(surface, plane);
    EXPECT_TRUE(sense == 0 || sense == 1);
}

TEST_F(ReplaceTest, NormalsAtPositionAndAveraged) {
    tagGUnitVector n{};
    ASSERT_EQ(JMGetFaceNormalAtPosition(top, static_cast<const double*>(nullptr), &n), GM_ERR_OK);
    EXPECT_NEAR(n.z, 1.0, 1e-9);
    const tagGPosition far{0.2, 0.3, 7.0};  // nearest face point is used
    ASSERT_EQ(JMGetFaceNormalAtPosition(top, &far, &n), GM_ERR_OK);
    EXPECT_NEAR(n.z, 1.0, 1e-9);

    GM_tag_t surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(top, &surf), GM_ERR_OK);
    GM_uvbox_t box{};
    ASSERT_EQ(GM_FACE_find_uvbox(top, &box), GM_ERR_OK);
    double avg[3] = {9, 9, 9};
    EXPECT_EQ(JMAverageSurfaceNormal(box.param, surf, avg), 0);
    // The average belongs to the surface, whose normal may run against the face's, so the sign is
    // left open.
    EXPECT_NEAR(std::fabs(avg[2]), 1.0, 1e-9);
    double stale[3] = {9, 9, 9};
    EXPECT_EQ(JMAverageSurfaceNormal(box.param, 0, stale), 0);  // no surface: null, not stale
    EXPECT_EQ(stale[0], 0.0);
    EXPECT_EQ(stale[2], 0.0);
}
