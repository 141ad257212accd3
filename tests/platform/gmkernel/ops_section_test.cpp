// Sections by a plane, clashes, combining bodies into regions, sewing.

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// The normal goes into the axis unscaled and only the reference direction is normalised here, so
// callers pass a unit normal. If creation fails the test is marked failed and the tag returned is
// still 0.
GM_tag_t planeAt(double x0, double y0, double z0, double nx, double ny, double nz) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{x0, y0, z0}};
    sf.basis_set.axis = GM_vector_t{{nx, ny, nz}};
    // any direction square to the axis
    sf.basis_set.ref_direction = std::abs(nz) < 0.9 ? GM_vector_t{{-ny, nx, 0}} : GM_vector_t{{1, 0, 0}};
    // Both choices have a zero z component, so the two-argument hypot gives the full length. For a
    // normal along z, (-ny, nx, 0) would have length 0 and the division below would break, hence
    // the fixed x direction there.
    const double l = std::hypot(sf.basis_set.ref_direction.coord[0], sf.basis_set.ref_direction.coord[1]);
    for (double& c : sf.basis_set.ref_direction.coord) c /= l;
    GM_tag_t plane = 0;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return plane;
}

TEST(OpsSection, PlaneCutsBlockIntoPiecesOnEitherSide) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    // a mark on the bottom face, which ends up wholly in the back piece
    GM_ATTDEF_sf_t def{};
    def.name = "ops section mark";
    GM_tag_t attdef = 0, attrib = 0;
    ASSERT_EQ(GM_ATTDEF_create(&def, &attdef), GM_ERR_OK);
    ASSERT_EQ(GM_ATTRIB_create_empty(faceAt(block, 5, 5, 0), attdef, &attrib), GM_ERR_OK);
    GM_section_r_t res{};
    // The plane z = 3 has its normal along +z, so front is the part above it, 10 * 10 * 7 = 700,
    // and back the part below, 10 * 10 * 3 = 300.
    ASSERT_EQ(GM_BODY_section_with_surf(block, planeAt(0, 0, 3, 0, 0, 1), nullptr, &res), GM_ERR_OK);
    ASSERT_EQ(res.n_front, 1);
    ASSERT_EQ(res.n_back, 1);
    EXPECT_EQ(res.front[0], block);  // the body lives on as its front piece
    EXPECT_NEAR(amount(res.front[0]), 700.0, 1e-6);
    EXPECT_NEAR(amount(res.back[0]), 300.0, 1e-6);
    int n = 0;
    GM_tag_t* attribs = nullptr;
    ASSERT_EQ(GM_ENTITY_ask_attribs(faceAt(res.back[0], 5, 5, 0), attdef, &n, &attribs), GM_ERR_OK);
    EXPECT_EQ(handed(n, attribs), std::vector<GM_tag_t>{attrib});  // the same attribute moved along
    EXPECT_EQ(nFaults(res.front[0]), 0);
    EXPECT_EQ(nFaults(res.back[0]), 0);
    // res is filled again by the second cut, so the first result is released before that.
    GM_section_r_f(&res);

    // a plane that misses the body leaves it whole on one side
    const GM_tag_t other = box(0, 0, 0, 10, 10, 10);
    // The whole block lies below z = 20, against the normal, so it counts as back and the front
    // list is empty.
    ASSERT_EQ(GM_BODY_section_with_surf(other, planeAt(0, 0, 20, 0, 0, 1), nullptr, &res), GM_ERR_OK);
    EXPECT_EQ(res.n_front, 0);
    ASSERT_EQ(res.n_back, 1);
    EXPECT_NEAR(amount(res.back[0]), 1000.0, 1e-6);
    GM_section_r_f(&res);
}

TEST(OpsClash, KindsOfClash) {
    struct Case {
        // Low corner and edge length of the second cube: 5 overlaps a corner of the block, 20 is
        // clear of it, 10 meets the face x = 10, and -1 with edge 12 reaches 11 and encloses it.
        double x0, y0, z0, d;
        int type;  // 0: none
    };
    // against the block [0, 10]^3
    for (const Case& c : {Case{5, 5, 5, 10, GM_TOPOL_clash_interference}, Case{20, 20, 20, 1, 0},
                          Case{10, 0, 0, 5, GM_TOPOL_clash_touch}, Case{-1, -1, -1, 12, GM_TOPOL_clash_containment}}) {
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t other = box(c.x0, c.y0, c.z0, c.d, c.d, c.d);
        GM_TOPOL_clash_o_t o{};
        o.o_t_version = 2;
        int n = 0;
        GM_TOPOL_clash_t* clashes = nullptr;
        ASSERT_EQ(GM_TOPOL_clash(1, &block, nullptr, 1, &other, nullptr, &o, &n, &clashes), GM_ERR_OK);
        if (c.type == 0) {
            EXPECT_EQ(n, 0);
        } else {
            ASSERT_EQ(n, 1);
            // x0 differs in all four cases, so printing it tells which one failed.
            EXPECT_EQ(clashes[0].type, c.type) << c.x0;
        }
        if (clashes) GM_MEMORY_free(clashes);
    }
}

TEST(OpsCombine, BodiesBecomeRegionsOfOne) {
    const GM_tag_t a = box(0, 0, 0, 1, 1, 1);
    const GM_tag_t b = box(5, 0, 0, 2, 1, 1);
    int n = 0;
    GM_tag_t* regions = nullptr;
    ASSERT_EQ(GM_BODY_ask_regions(a, &n, &regions), GM_ERR_OK);
    const std::vector<GM_tag_t> r = handed(n, regions);
    ASSERT_FALSE(r.empty());
    GM_tag_t solid = 0;
    // A region may be solid or not, and the combine below needs the solid one. The tag stays 0 if
    // none is found, which the assertion after the loop catches.
    for (GM_tag_t reg : r) {
        GM_logical_t is = 0;
        if (GM_REGION_is_solid(reg, &is) == GM_ERR_OK && is) solid = reg;
    }
    ASSERT_NE(solid, 0);
    ASSERT_EQ(GM_REGION_combine_bodies(solid, 1, &b), GM_ERR_OK);
    EXPECT_FALSE(alive(b));
    // The boxes are apart, so volumes add up, 1 + 2 = 3, and no faces merge, 6 + 6 = 12.
    EXPECT_NEAR(amount(a), 3.0, 1e-9);
    EXPECT_EQ(faces(a).size(), 12u);
}

TEST(OpsSew, TwoOpenSheetsSewAlongTheirCommonEdges) {
    // two L-shaped pairs of walls that together make a square tube
    const GM_vector_t p1[3] = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 2, 0}}};
    // Starts where p1 ends and ends where p1 starts, so the swept sheets meet along the verticals
    // at (2, 2) and (0, 0).
    const GM_vector_t p2[3] = {{{2, 2, 0}}, {{0, 2, 0}}, {{0, 0, 0}}};
    GM_tag_t a = 0, b = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, p1, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(3, p2, &b), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(a, GM_vector_t{{0, 0, 2}}, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(b, GM_vector_t{{0, 0, 2}}, nullptr), GM_ERR_OK);
    // Taken before sewing, to check afterwards that these faces kept their tags.
    const std::vector<GM_tag_t> aFaces = faces(a);
    const GM_tag_t sheets[2] = {a, b};
    GM_tag_t sewn = 0;
    // Starts at -1 so that the 0 expected below must come from the call.
    int nUnsewn = -1;
    ASSERT_EQ(GM_BODY_sew_bodies(2, sheets, 1e-6, &sewn, &nUnsewn, nullptr), GM_ERR_OK);
    EXPECT_EQ(sewn, a);
    EXPECT_EQ(nUnsewn, 0);
    EXPECT_FALSE(alive(b));
    const std::vector<GM_tag_t> f = faces(a);
    EXPECT_EQ(f.size(), 4u);
    for (GM_tag_t t : aFaces) EXPECT_TRUE(contains(f, t));
    // four vertical edges, each shared by two walls: 4 around the top and
    // 4 around the bottom stay open
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(a, &n, &edges), GM_ERR_OK);
    // Each sheet had 3 vertical, 2 top and 2 bottom edges; sewing turns two pairs into one edge
    // each, 14 - 2 = 12.
    EXPECT_EQ(handed(n, edges).size(), 12u);
    EXPECT_EQ(nFaults(a), 0);
}

}  // namespace
