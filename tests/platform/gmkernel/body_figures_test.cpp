// A body's box and enclosing box carried from one version to the next, its
// volume and area estimate carried as exact sums of its faces' figures, and
// its loosest precision read over the walk of its shape, are bit for bit
// what measuring the whole body (over its lists, every face summed) gives: after every step of a
// table of changes (pockets, a pocket breaking into another's rim, a cut
// taking off the block's end, a boss raising the top, a cylinder boss),
// after going back to a mark taken before a step, and with every carried
// answer compared.
#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

// On a block 40 x 30 x 20.
const ToolStep kCarriedBoxSteps[] = {
    {"pocket in the top", GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 2, 15}}, -80},
    {"second pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 2, 15}}, -80},
    {"third pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{18, 2, 15}}, -80},
    // x 12..16, y 3..5 down to 17: half of it in the second pocket
    {"pocket breaking into the second rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{12, 3, 17}}, -12},
    // the whole end beyond x = 36 taken off: the box shrinks
    {"the block's end cut off", GM_boolean_subtract, false, {{10, 40, 30}}, {{36, -5, -5}}, -4 * 30 * 20},
    {"pocket through the low x side", GM_boolean_subtract, false, {{3, 4, 4}}, {{-1, 12, 8}}, -32},
    // raises the top from 20 to 23
    {"block boss on the top", GM_boolean_unite, false, {{3, 3, 3}}, {{30, 22, 20}}, 27},
    {"cylinder boss on the top", GM_boolean_unite, true, {{2, 0, 5}}, {{25, 10, 20}}, 3.14159265358979323846 * 4 * 5},
    {"pocket beside the bosses", GM_boolean_subtract, false, {{2, 2, 3}}, {{20, 20, 17}}, -12},
};

struct BodyBoxFigures {
    GM_box_t box{}, enclosing{};
    double loosest = 0.0;  // over the walk of the body's shape, or its lists (mode 0)
    double volume = 0.0, area = 0.0;  // the estimate
};

BodyBoxFigures askBodyBoxFigures(GM_tag_t body) {
    BodyBoxFigures f;
    EXPECT_EQ(GM_TOPOL_find_box(body, &f.box), GM_ERR_OK);
    EXPECT_EQ(GM_TOPOL_find_enclosing_box(body, &f.enclosing), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_ask_loosest_precision(body, &f.loosest), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(body, &f.volume, &f.area), GM_ERR_OK);
    return f;
}

// The figures as the body carries them, then measured whole: the same bits.
BodyBoxFigures expectCarriedBoxesAreWhole(GM_tag_t body, const char* when) {
    const BodyBoxFigures carried = askBodyBoxFigures(body);
    int mode = 1;
    EXPECT_EQ(GM_TEST_body_figures(0, &mode, nullptr, nullptr, nullptr), GM_ERR_OK);
    const BodyBoxFigures whole = askBodyBoxFigures(body);
    EXPECT_EQ(GM_TEST_body_figures(mode, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(std::memcmp(carried.box.coord, whole.box.coord, sizeof whole.box.coord), 0) << when;
    EXPECT_EQ(std::memcmp(carried.enclosing.coord, whole.enclosing.coord, sizeof whole.enclosing.coord), 0) << when;
    EXPECT_EQ(std::memcmp(&carried.loosest, &whole.loosest, sizeof whole.loosest), 0) << when;
    EXPECT_EQ(std::memcmp(&carried.volume, &whole.volume, sizeof whole.volume), 0) << when;
    EXPECT_EQ(std::memcmp(&carried.area, &whole.area, sizeof whole.area), 0) << when;
    // the estimate is the solid's volume, not merely the same bits
    EXPECT_NEAR(carried.volume, amount(body), 1e-9 * amount(body)) << when;
    return carried;
}

void doCarriedBoxStep(GM_tag_t body, const ToolStep& s, const char* when) {
    const std::string label = std::string(s.name) + when;
    doToolStep(body, s, label);
    if (::testing::Test::HasFatalFailure()) return;
    expectCarriedBoxesAreWhole(body, label.c_str());
}

struct CarriedBoxCounts {
    int carried = 0, whole = 0, mismatches = 0;
    int amountsCarried = 0, amountsWhole = 0;  // the estimate's sums
};

CarriedBoxCounts carriedBoxCounts() {
    CarriedBoxCounts c;
    EXPECT_EQ(GM_TEST_body_figures(-1, nullptr, &c.carried, &c.whole, &c.mismatches), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_body_amounts(&c.amountsCarried, &c.amountsWhole), GM_ERR_OK);
    return c;
}

// Run carrying (1) and carrying with every answer compared (2).
class CarriedBodyBoxes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GM_TEST_local_boolean(1, &localBefore_, nullptr, nullptr);
        GM_TEST_body_figures(GetParam(), &modeBefore_, nullptr, nullptr, nullptr);
        start_ = carriedBoxCounts();
    }
    void TearDown() override {
        GM_TEST_body_figures(modeBefore_, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(localBefore_, nullptr, nullptr, nullptr);
    }
    CarriedBoxCounts since() const {
        const CarriedBoxCounts now = carriedBoxCounts();
        return {now.carried - start_.carried, now.whole - start_.whole, now.mismatches - start_.mismatches,
                now.amountsCarried - start_.amountsCarried, now.amountsWhole - start_.amountsWhole};
    }

private:
    int localBefore_ = 1, modeBefore_ = 1;
    CarriedBoxCounts start_;
};

TEST_P(CarriedBodyBoxes, EveryStepCarriesTheWholeFigures) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    expectCarriedBoxesAreWhole(body, "the block");
    const CarriedBoxCounts atStart = since();
    for (const ToolStep& s : kCarriedBoxSteps) doCarriedBoxStep(body, s, "");
    // the end cut off and the bosses moved the box
    const BodyBoxFigures last = askBodyBoxFigures(body);
    EXPECT_NEAR(last.box.coord[3], 36.0, 1e-6);
    EXPECT_NEAR(last.box.coord[5], 25.0, 1e-6);
    EXPECT_NEAR(amount(body), 40.0 * 30 * 20 - 3 * 80 - 12 - 2400 - 32 + 27 + 3.14159265358979323846 * 20 - 12, 1e-6);
    const CarriedBoxCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    // two boxes a step: most follow from the step before (the cut that
    // takes off the end measures them whole)
    EXPECT_GE(c.carried - atStart.carried, 2 * 8);
    // every step's estimate follows from the step before, the end cut too
    // (a sum has no extreme to lose)
    EXPECT_EQ(c.amountsCarried - atStart.amountsCarried, 9);
    EXPECT_EQ(c.amountsWhole - atStart.amountsWhole, 0);
    GM_ENTITY_delete(1, &body);
}

// Before each step a mark; the step, back to the mark (the figures of the
// version before, as measured whole), and the step again.
TEST_P(CarriedBodyBoxes, BackAtAMarkTheFiguresAreTheVersionsOwn) {
    GM_tag_t body = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (const ToolStep& s : kCarriedBoxSteps) {
        char label[128];
        std::snprintf(label, sizeof label, "%s: before", s.name);
        const BodyBoxFigures before = expectCarriedBoxesAreWhole(body, label);
        GM_tag_t mark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
        doCarriedBoxStep(body, s, " (first)");
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK) << s.name;
        std::snprintf(label, sizeof label, "%s: back at the mark", s.name);
        const BodyBoxFigures back = expectCarriedBoxesAreWhole(body, label);
        EXPECT_EQ(std::memcmp(&before, &back, sizeof back), 0) << s.name;
        doCarriedBoxStep(body, s, " (again)");
        GM_PMARK_delete(mark);
    }
    EXPECT_EQ(since().mismatches, 0);
    GM_ENTITY_delete(1, &body);
}

// A 6 x 6 grid of pockets cut one by one into a 60 x 60 x 20 block: both
// boxes of every version after the first follow from the version before.
TEST_P(CarriedBodyBoxes, APocketGridCarriesEveryFigure) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    expectCarriedBoxesAreWhole(body, "the block");
    const CarriedBoxCounts atStart = since();
    for (int k = 0; k < 36; ++k) {
        const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                              {{3.0 + (k % 6) * 10, 3.0 + (k / 6) * 10, 15}}, -80};
        char when[16];
        std::snprintf(when, sizeof when, " %d", k);
        doCarriedBoxStep(body, pocket, when);
    }
    const CarriedBoxCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    EXPECT_EQ(c.carried - atStart.carried, 2 * 36);
    EXPECT_EQ(c.whole - atStart.whole, 0);
    EXPECT_EQ(c.amountsCarried - atStart.amountsCarried, 36);
    EXPECT_EQ(c.amountsWhole - atStart.amountsWhole, 0);
    GM_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Modes, CarriedBodyBoxes, ::testing::Values(1, 2));

}  // namespace
