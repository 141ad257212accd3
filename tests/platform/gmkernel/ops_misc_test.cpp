// Sweeps, imprints, redundant-topology removal, checks and surface
// replacement.

#include <featsvc/fs_extrude.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

TEST(OpsSweep, ExtrudeProfileGivesCapsSidesAndSourceEdges) {
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(profile, &n, &edges), GM_ERR_OK);
    const std::vector<GM_tag_t> profileEdges = handed(n, edges);
    const double dir[3] = {0, 0, 1};
    int capA = 0, capB = 0, nSide = 0;
    int* sides = nullptr;
    int* sources = nullptr;
    FsSweepInfo info{};
    ASSERT_EQ(FsExtrudeProfile(profile, reinterpret_cast<const tagGUnitVector*>(dir), 3.0, nullptr, 1, 0, &capA,
                               &capB, &nSide, &sides, &sources, &info, 0, 1),
              GM_ERR_OK);
    EXPECT_NEAR(amount(profile), 6.0, 1e-9);
    EXPECT_EQ(faces(profile).size(), 6u);
    EXPECT_EQ(info.passIndex, 1);
    EXPECT_NEAR(centre(capA).coord[2], 0.0, 1e-9);
    EXPECT_NEAR(centre(capB).coord[2], 3.0, 1e-9);
    ASSERT_EQ(nSide, 4);
    const std::vector<GM_tag_t> s = handed(nSide, sides), src = handed(nSide, sources);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(contains(profileEdges, src[k]));   // the profile's edges live on in the tool
        EXPECT_TRUE(alive(src[k]));
        // the side face stands on its source edge: same x-y centre
        const GM_vector_t fc = centre(s[k]), ec = centre(src[k]);
        EXPECT_NEAR(fc.coord[0], ec.coord[0], 1e-9);
        EXPECT_NEAR(fc.coord[1], ec.coord[1], 1e-9);
    }
    EXPECT_EQ(nFaults(profile), 0);
}

TEST(OpsSweep, RevolveFullTurnOfARectangle) {
    const GM_vector_t pts[5] = {{{1, 0, 0}}, {{2, 0, 0}}, {{2, 0, 1}}, {{1, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    const double p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    int nSide = 0;
    int* sides = nullptr;
    ASSERT_EQ(FsRevolveProfile(profile, reinterpret_cast<const tagGPosition*>(p),
                               reinterpret_cast<const tagGUnitVector*>(d), 2 * M_PI, nullptr, 1, 0, nullptr, 0,
                               &nSide, &sides, nullptr, nullptr, 0),
              GM_ERR_OK);
    EXPECT_EQ(handed(nSide, sides).size(), 4u);
    EXPECT_NEAR(amount(profile), M_PI * (4 - 1) * 1, 1e-6);
    EXPECT_EQ(nFaults(profile), 0);
}

TEST(OpsImprint, LineAcrossFaceSplitsItAndOnePieceKeepsTheTag) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const GM_tag_t top = rec.end_cap;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{4, -1, 10}};
    sf.basis_set.axis = GM_vector_t{{0, 1, 0}};
    GM_tag_t line = 0;
    ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_FACE_imprint_curve(top, line, GM_interval_t{{0, 12}}, &n, &made), GM_ERR_OK);
    EXPECT_EQ(handed(n, made).size(), 1u);
    EXPECT_EQ(faces(block).size(), 7u);
    EXPECT_TRUE(alive(top));
    const double a = amount(top);
    EXPECT_TRUE(std::abs(a - 40.0) < 1e-6 || std::abs(a - 60.0) < 1e-6) << a;
    EXPECT_NEAR(amount(block), 1000.0, 1e-6);
    EXPECT_EQ(nFaults(block), 0);

    // statuses: a line off the face's surface, a line that misses the face
    struct Case {
        double z, x;
        int status;
    };
    for (const Case& c : {Case{11, 5, GM_ERR_curve_not_on_surf}, Case{10, 20, GM_ERR_imprint_missed}}) {
        sf.basis_set.location = GM_vector_t{{c.x, -1, c.z}};
        ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        EXPECT_EQ(GM_FACE_imprint_curve(top, line, GM_interval_t{{0, 12}}, &n, &made), c.status);
    }
    GM_sweep_r_f(&rec);
}

TEST(OpsImprint, BodyOnBodyGivesCommonEdgePairs) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tool = box(3, 3, 10, 4, 4, 5);  // standing on the top face
    GM_track_r_t track{};
    ASSERT_EQ(GM_BODY_imprint_body(block, tool, nullptr, &track), GM_ERR_OK);
    EXPECT_EQ(faces(block).size(), 7u);
    EXPECT_EQ(track.n_target_edges, 4);
    EXPECT_EQ(track.n_tool_edges, 4);
    EXPECT_EQ(track.n_target_vertices, 4);
    GM_track_r_f(&track);
    const GM_tag_t far = box(30, 30, 30, 1, 1, 1);
    EXPECT_EQ(GM_BODY_imprint_body(block, far, nullptr, nullptr), GM_ERR_bool_accepted);
}

TEST(OpsClean, RedundantTopologyMergesCoplanarFaces) {
    GM_tag_t a = box(0, 0, 0, 10, 10, 10);
    GM_tag_t b = box(10, 0, 0, 5, 10, 10);
    ASSERT_EQ(FsBooleanBodies(&b, &a, GM_boolean_unite, nullptr), GM_ERR_OK);
    EXPECT_EQ(faces(a).size(), 10u);  // top, bottom, front and back come in two pieces
    ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
    EXPECT_EQ(faces(a).size(), 6u);
    EXPECT_NEAR(amount(a), 1500.0, 1e-6);
    EXPECT_EQ(nFaults(a), 0);
}

TEST(OpsReplace, TopFaceOntoTiltedPlaneKeepsItsTag) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const std::vector<GM_tag_t> before = faces(block);
    const GM_tag_t top = rec.end_cap;
    // z = 6 + 0.2 x: heights 6 to 8 over the block, mean 7
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 6}};
    const double k = 1.0 / std::sqrt(1.04);
    sf.basis_set.axis = GM_vector_t{{-0.2 * k, 0, k}};
    sf.basis_set.ref_direction = GM_vector_t{{k, 0, 0.2 * k}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    const char sense = 1;
    GM_replace_r_t res{};
    ASSERT_EQ(GM_FACE_replace_surfs(1, &top, &plane, &sense, 1e-8, nullptr, nullptr, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_replace_done);
    EXPECT_NEAR(amount(block), 700.0, 1e-6);
    const std::vector<GM_tag_t> after = faces(block);
    EXPECT_EQ(after.size(), 6u);
    for (GM_tag_t f : before) EXPECT_TRUE(contains(after, f));
    EXPECT_NEAR(amount(top), 100.0 * std::sqrt(1.04), 1e-6);
    EXPECT_EQ(nFaults(block), 0);
    GM_sweep_r_f(&rec);
}

}  // namespace
