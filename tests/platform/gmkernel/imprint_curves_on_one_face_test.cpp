// Several curves lying on one face imprinted along normals in one call:
// they go in with one split of the body, each curve's edges handed back in
// its own record; a curve off the face sends the call the one-at-a-time
// way.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_topol.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

GM_tag_t oneFaceLine(double x0, double y0, double z0, double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x0, y0, z0}}, GM_vector_t{{dx / len, dy / len, 0}}}};
    GM_tag_t line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

// Imprints the lines (each over [0, 10]) on the face; the edges per line.
std::vector<std::vector<GM_tag_t>> oneFaceImprint(GM_tag_t face, const std::vector<GM_tag_t>& lines, int* status) {
    const std::vector<GM_interval_t> iv(lines.size(), GM_interval_t{{0.0, 10.0}});
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    GM_imprint_normal_r_t* results = nullptr;
    *status = GM_FACE_imprint_cus_normal(1, &face, static_cast<int>(lines.size()), lines.data(), iv.data(), 1e-5,
                                         &options, &results);
    std::vector<std::vector<GM_tag_t>> made;
    if (results)
        for (size_t i = 0; i < lines.size(); ++i)
            made.emplace_back(results[i].entities, results[i].entities + results[i].n_entities);
    GM_imprint_normal_r_f(static_cast<int>(lines.size()), results);
    return made;
}

}  // namespace

// The square 10..20 x 10..20 on the top of a 40 x 30 x 20 block as four
// lines: one edge of 10 each, the top split into the square (100) and the
// rest (1100, keeping the top's tag); the lines are left as they were.
TEST(ImprintCurvesOnOneFace, SquareOnTheTopSplitsItOnce) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const GM_tag_t top = opsfx::faceAt(block, 20, 15, 20);
    const std::vector<GM_tag_t> lines = {oneFaceLine(10, 10, 20, 1, 0), oneFaceLine(20, 10, 20, 0, 1),
                                         oneFaceLine(20, 20, 20, -1, 0), oneFaceLine(10, 20, 20, 0, -1)};
    int status = -1;
    const std::vector<std::vector<GM_tag_t>> made = oneFaceImprint(top, lines, &status);
    ASSERT_EQ(status, GM_ERR_OK);
    ASSERT_EQ(made.size(), 4u);
    for (const auto& m : made) {
        ASSERT_EQ(m.size(), 1u);
        EXPECT_NEAR(opsfx::amount(m[0]), 10.0, 1e-9);
    }
    EXPECT_EQ(opsfx::faces(block).size(), 7u);
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 15, 15, 20)), 100.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(top) + opsfx::amount(opsfx::faceAt(block, 15, 15, 20)), 1200.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(block), 24000.0, 1e-6);
    EXPECT_EQ(opsfx::nFaults(block), 0);
    EXPECT_TRUE(opsfx::alive(top));
    for (GM_tag_t l : lines) EXPECT_TRUE(opsfx::alive(l));
}

// One of the lines 1 above the top: the lines go in one by one, the three
// on the face as edges, the one above projected onto it.
TEST(ImprintCurvesOnOneFace, CurveOffTheFaceGoesInOnItsOwn) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const GM_tag_t top = opsfx::faceAt(block, 20, 15, 20);
    const std::vector<GM_tag_t> lines = {oneFaceLine(10, 10, 20, 1, 0), oneFaceLine(20, 10, 20, 0, 1),
                                         oneFaceLine(20, 20, 20, -1, 0), oneFaceLine(10, 20, 21, 0, -1)};
    int status = -1;
    const std::vector<std::vector<GM_tag_t>> made = oneFaceImprint(top, lines, &status);
    ASSERT_EQ(status, GM_ERR_OK);
    ASSERT_EQ(made.size(), 4u);
    for (const auto& m : made) EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(opsfx::faces(block).size(), 7u);
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 15, 15, 20)), 100.0, 1e-6);
    EXPECT_EQ(opsfx::nFaults(block), 0);
}

// A curve whose projection onto a face falls on an edge the face has (a
// line 3 beside the block's side face, level with its top edge), or that
// runs along that edge itself, is answered by that edge: no new edge, no
// new face. A line lower down still splits the face.
TEST(ImprintCurvesOnOneFace, ProjectionOntoAnExistingEdgeAnswersThatEdge) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    const GM_tag_t side = opsfx::faceAt(block, 40, 15, 10);
    ASSERT_NE(side, 0);
    GM_tag_t topEdge = 0;
    for (GM_tag_t e : gmtest::list(GM_FACE_ask_edges, side)) {
        const GM_vector_t c = opsfx::centre(e);
        if (std::fabs(c.coord[2] - 20) < 1e-9) topEdge = e;
    }
    ASSERT_NE(topEdge, 0);
    const auto lineAlongY = [](double x, double z) {
        GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x, 0, z}}, GM_vector_t{{0, 1, 0}}}};
        GM_tag_t line = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        return line;
    };
    const GM_interval_t whole{{0.0, 30.0}};
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    const auto imprint = [&](const std::vector<GM_tag_t>& lines) {
        const std::vector<GM_interval_t> iv(lines.size(), whole);
        GM_imprint_normal_r_t* results = nullptr;
        EXPECT_EQ(GM_FACE_imprint_cus_normal(1, &side, (int)lines.size(), lines.data(), iv.data(), 1e-6, &options,
                                             &results),
                  GM_ERR_OK);
        std::vector<std::vector<GM_tag_t>> made;
        for (size_t i = 0; results && i < lines.size(); ++i)
            made.emplace_back(results[i].entities, results[i].entities + results[i].n_entities);
        GM_imprint_normal_r_f((int)lines.size(), results);
        return made;
    };
    for (double x : {43.0, 40.0}) {
        SCOPED_TRACE(x);
        const auto made = imprint({lineAlongY(x, 20)});
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0], std::vector<GM_tag_t>{topEdge});
        EXPECT_EQ(opsfx::faces(block).size(), 6u);
        EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, block).size(), 12u);
    }
    // one along the edge, one across the face's middle, in one call
    const auto made = imprint({lineAlongY(40, 20), lineAlongY(40, 10)});
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], std::vector<GM_tag_t>{topEdge});
    ASSERT_EQ(made[1].size(), 1u);
    EXPECT_NE(made[1][0], topEdge);
    EXPECT_NEAR(opsfx::amount(made[1][0]), 30.0, 1e-9);
    EXPECT_EQ(opsfx::faces(block).size(), 7u);
    EXPECT_NEAR(opsfx::amount(block), 40 * 30 * 20, 1e-6);
}

namespace {

// The area a circle of radius r in a plane touching a cylinder of radius R
// covers on it when projected along the cylinder's normals: the integral of
// 2 sqrt(r^2 - x^2) / (1 + x^2 / R^2) over -r..r, taken with x = r sin t,
// whose smooth periodic integrand the midpoint rule sums exactly enough.
double RingRegionOnCylinder(double r, double R) {
    constexpr int kSteps = 4000;
    double sum = 0;
    for (int k = 0; k < kSteps; ++k) {
        const double t = -M_PI / 2 + M_PI * (k + 0.5) / kSteps;
        const double x = r * std::sin(t), c = std::cos(t);
        sum += 2 * r * r * c * c / (1 + x * x / (R * R));
    }
    return sum * M_PI / kSteps;
}

}  // namespace

// A circle of radius r in the plane touching the cylinder r 20 h 40 (seam at
// x = 20) at the angle a, about height z, imprinted along the side face's
// normals: its projection goes in as one closed loop of edges (each end
// shared by two of them) round faces covering the closed-form area, the
// rest of the side face and the caps as they were. Centred on the seam, or
// crossing it off centre, it is the same as anywhere else. A seeded table
// adds circles anywhere round the cylinder (a loop of r 10.8 off the seam,
// fitted within the tolerance, once went in as a dozen loose edges and no
// face).
TEST(ImprintCurvesOnOneFace, ClosedCurveAcrossTheSeamGoesInAsOneLoop) {
    constexpr double kPi = M_PI, kR = 20, kH = 40;
    struct Case {
        double angle, z, r;
    };
    std::vector<Case> cases = {{0, 20, 5}, {0.1, 20, 5}, {-0.2, 12, 7}, {M_PI / 2, 20, 5}, {M_PI, 25, 10}, {0, 20, 12}};
    std::mt19937 random(8385);
    for (int k = 0; k < 10; ++k) {
        const double r = std::uniform_real_distribution<double>(1, 12)(random);
        const double z = std::uniform_real_distribution<double>(r + 1, kH - r - 1)(random);
        // half of them near the seam
        const double spread = k % 2 ? M_PI : 0.6;
        cases.push_back({std::uniform_real_distribution<double>(-spread, spread)(random), z, r});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("angle " + std::to_string(c.angle) + " z " + std::to_string(c.z) + " r " + std::to_string(c.r));
        GM_tag_t cylinder = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(kR, kH, &cylinder), GM_ERR_OK);
        GM_tag_t side = 0;
        for (GM_tag_t f : opsfx::faces(cylinder))
            if (opsfx::amount(f) > 2 * kPi * kR * kH - 1e-6) side = f;
        ASSERT_NE(side, 0);
        const double ca = std::cos(c.angle), sa = std::sin(c.angle);
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{kR * ca, kR * sa, c.z}};
        sf.basis_set.axis = GM_vector_t{{ca, sa, 0}};
        sf.basis_set.ref_direction = GM_vector_t{{0, 0, 1}};
        sf.radius = c.r;
        GM_tag_t circle = 0;
        ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        const GM_interval_t whole{{0.0, 2 * M_PI}};
        const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
        GM_imprint_normal_r_t* results = nullptr;
        ASSERT_EQ(GM_FACE_imprint_cus_normal(1, &side, 1, &circle, &whole, 1e-5, &options, &results), GM_ERR_OK);
        std::vector<GM_tag_t> made(results[0].entities, results[0].entities + results[0].n_entities);
        GM_imprint_normal_r_f(1, results);
        ASSERT_FALSE(made.empty());
        // one closed loop: every end is the end of two of the edges made
        std::map<GM_tag_t, int> ends;
        for (GM_tag_t e : made) {
            GM_tag_t v[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            for (GM_tag_t vertex : v) ++ends[vertex];
        }
        for (const auto& [vertex, n] : ends)
            if (vertex) EXPECT_EQ(n, 2);
        // the faces inside the loop (all but the caps and the rest of the side)
        double inside = 0, outside = 0;
        int insideFaces = 0;
        for (GM_tag_t f : opsfx::faces(cylinder)) {
            const double a = opsfx::amount(f);
            if (std::fabs(a - kPi * kR * kR) < 1e-6) continue;
            if (a < kPi * kR * kH) {
                inside += a;
                ++insideFaces;
            } else {
                outside += a;
            }
        }
        const double region = RingRegionOnCylinder(c.r, kR);
        EXPECT_NEAR(inside, region, 1e-5 * region);
        EXPECT_NEAR(inside + outside, 2 * kPi * kR * kH, 1e-6 * kH);
        EXPECT_GE(insideFaces, 1);
        EXPECT_LE(insideFaces, 2);
        EXPECT_EQ(opsfx::faces(cylinder).size(), 3u + static_cast<size_t>(insideFaces));
        EXPECT_NEAR(opsfx::amount(cylinder), kPi * kR * kR * kH, 1e-6 * kR * kR * kH);
        EXPECT_EQ(opsfx::nFaults(cylinder), 0);
    }
}
