// The carried volume and area sums against the sums over
// every face after changes that keep faces but turn them over or move them.
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace carried_figures_cases {

// Runs one fixed chain of edits under the given mode and returns volume and area after each step.
// Six asks give twelve numbers, so runs under different modes line up index by index.
std::vector<double> estimates(int mode) {
    int previous = 0;
    GM_TEST_body_figures(mode, &previous, nullptr, nullptr, nullptr);
    std::vector<double> out;
    auto ask = [&](GM_tag_t b) {
        double v = 0, a = 0;
        EXPECT_EQ(GM_BODY_estimate_volume_and_area(b, &v, &a), GM_ERR_OK);
        out.push_back(v);
        out.push_back(a);
    };
    GM_tag_t b = box(0, 0, 0, 10, 7, 3);
    ask(b);
    // The tool spans z 1 to 6 and the block ends at z 3, so a 2 x 2 x 2 pocket is cut: 210 - 8 =
    // 202.
    GM_tag_t tool = box(2, 2, 1, 2, 2, 5);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    EXPECT_EQ(GM_BODY_boolean(b, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK);
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    ask(b);
    EXPECT_EQ(GM_BODY_reverse_orientation(b), GM_ERR_OK);
    ask(b);
    EXPECT_EQ(GM_BODY_reverse_orientation(b), GM_ERR_OK);
    ask(b);
    GM_tag_t move = 0;
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{300, 3, 0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(b, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &move);
    ask(b);
    // After the move the first pocket lies at x 302 to 304, so this tool at 306 to 308 cuts fresh
    // material from sums that were moved along.
    tool = box(306, 5, 1, 2, 1, 5);
    EXPECT_EQ(GM_BODY_boolean(b, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK);
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    ask(b);
    GM_ENTITY_delete(1, &b);
    // Puts the caller's mode back, otherwise it would leak into later tests.
    GM_TEST_body_figures(previous, nullptr, nullptr, nullptr, nullptr);
    return out;
}

}  // namespace carried_figures_cases

TEST(CarriedFiguresCases, TurnedOverAndMovedBodies) {
    using namespace carried_figures_cases;
    int mism0 = 0, mism1 = 0;
    // The mismatch count runs on across the program, so the difference of two readings counts.
    GM_TEST_body_figures(-1, nullptr, nullptr, nullptr, &mism0);
    const auto whole = estimates(0), carried = estimates(1), compared = estimates(2);
    GM_TEST_body_figures(-1, nullptr, nullptr, nullptr, &mism1);
    EXPECT_EQ(mism1 - mism0, 0);
    ASSERT_EQ(whole.size(), carried.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        // Compares bits, with no tolerance: even 0.0 against -0.0 would fail.
        EXPECT_EQ(std::memcmp(&whole[i], &carried[i], sizeof(double)), 0);
    }
}
