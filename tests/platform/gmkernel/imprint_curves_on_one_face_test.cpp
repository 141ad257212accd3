// Several curves lying on one face imprinted along normals in one call:
// they go in with one split of the body, each curve's edges handed back in
// its own record; a curve off the face sends the call the one-at-a-time
// way.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_topol.h>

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
