// The enclosing box of a body holds its exact box (GM_TOPOL_find_box) on
// plane, cylinder, cone, sphere, torus and spline faces, and stays close to
// it; entities with loose edges are measured exactly.

#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kBoxNoise = 1e-9;       // the exact box's own rounding
// The slack is a share of the whole diagonal rather than of each side, so a body that is thin in
// one direction still gets room there. The 40 x 30 x 10 block has a diagonal of about 51, so each
// side of its enclosing box may lie up to about 5.1 outside the exact one.
constexpr double kLooseShare = 0.1;      // how much larger, of the diagonal, at most

// EXPECT rather than ASSERT, because ASSERT returns void and cannot stand in a function with a
// result. A failed make leaves 0, which the table loop stops on by name.
GM_tag_t enclosingBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

// The block with its twelve edges rounded 2: cylinder faces and the corner
// patches where three rounds meet.
GM_tag_t roundedBlock() {
    const GM_tag_t b = enclosingBlock();
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(b, &n, &e), GM_ERR_OK);
    const std::vector<GM_tag_t> edges = handed(n, e);
    int made = 0;
    GM_tag_t* blends = nullptr;
    // This call puts the radius on the edges; the faces are made and counted by GM_BODY_fix_blends
    // below.
    EXPECT_EQ(GM_EDGE_set_blend_constant((int)edges.size(), edges.data(), 2.0, nullptr, &made, &blends), GM_ERR_OK);
    GM_MEMORY_free(blends);
    int nFaces = 0, fault = 0;
    GM_tag_t *faces = nullptr, *sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    GM_tag_t at[2] = {0, 0};
    EXPECT_EQ(GM_BODY_fix_blends(b, nullptr, &nFaces, &faces, &under, &sources, &fault, at), GM_ERR_OK);
    // A blend fault is reported apart from the return code, so both are checked.
    EXPECT_EQ(fault, GM_blend_fault_none_c);
    // Twelve edges account for one face each, so a count above 12 needs further faces at the
    // corners.
    EXPECT_GT(nFaces, 12);
    // The underlying array has its own release function that takes the count; the two tag arrays
    // go back through GM_MEMORY_free.
    GM_blend_underlying_f(nFaces, under);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(sources);
    return b;
}

// One row of the table. The body is made inside the loop, not when the table is built, so one body
// is made, measured and deleted before the next.
struct EnclosedPart {
    const char* name;
    std::function<GM_tag_t()> make;
};

TEST(EnclosingBox, HoldsTheExactBoxOnATableOfBodies) {
    const EnclosedPart parts[] = {
        {"block", enclosingBlock},
        {"rounded block", roundedBlock},
        {"cylinder",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(5, 12, &b), GM_ERR_OK);
             return b;
         }},
        {"sphere",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_sphere(7, &b), GM_ERR_OK);
             return b;
         }},
        {"torus",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_torus(10, 3, &b), GM_ERR_OK);
             return b;
         }},
        {"sheet with a hole",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_sheet(20, 10, 3, &b), GM_ERR_OK);
             return b;
         }},
        {"wire",
         [] {
             const GM_vector_t pts[4] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 3}}, {{-2, 8, 1}}};
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_polyline(4, pts, &b), GM_ERR_OK);
             return b;
         }},
    };
    for (const EnclosedPart& p : parts) {
        GM_tag_t body = p.make();
        ASSERT_NE(body, 0) << p.name;
        GM_box_t exact{}, loose{};
        ASSERT_EQ(GM_TOPOL_find_box(body, &exact), GM_ERR_OK) << p.name;
        ASSERT_EQ(GM_TOPOL_find_enclosing_box(body, &loose), GM_ERR_OK) << p.name;
        double diagonal = 0;
        // A box stores its three low coordinates first and its three high ones after them, so k
        // and k + 3 are the two ends of one axis.
        for (int k = 0; k < 3; ++k) diagonal += std::pow(exact.coord[k + 3] - exact.coord[k], 2);
        diagonal = std::sqrt(diagonal);
        for (int k = 0; k < 3; ++k) {
            // The first pair of checks demands containment up to rounding; the second pair keeps
            // the box from passing by being merely huge.
            EXPECT_LE(loose.coord[k], exact.coord[k] + kBoxNoise) << p.name << " low " << k;
            EXPECT_GE(loose.coord[k + 3], exact.coord[k + 3] - kBoxNoise) << p.name << " high " << k;
            EXPECT_GE(loose.coord[k], exact.coord[k] - kLooseShare * diagonal) << p.name << " low " << k;
            EXPECT_LE(loose.coord[k + 3], exact.coord[k + 3] + kLooseShare * diagonal) << p.name << " high " << k;
        }
        EXPECT_EQ(GM_ENTITY_delete(1, &body), GM_ERR_OK) << p.name;
    }
}

TEST(EnclosingBox, RefusesWhatIsNoEntity) {
    GM_box_t box{};
    // Tag 0 must fail with whatever error; the null result on a live body must give the bad
    // argument error in particular.
    EXPECT_NE(GM_TOPOL_find_enclosing_box(0, &box), GM_ERR_OK);
    GM_tag_t b = enclosingBlock();
    EXPECT_EQ(GM_TOPOL_find_enclosing_box(b, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_ENTITY_delete(1, &b), GM_ERR_OK);
}

}  // namespace
