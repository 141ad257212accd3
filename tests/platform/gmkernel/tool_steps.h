// Tables of boolean steps that change a part one tool at a time: a block or
// a cylinder placed on the body and cut from it or united with it, with the
// volume the step changes.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"

namespace opsfx {

struct ToolStep {
    const char* name;
    int function;
    bool round;        // a cylinder (radius size[0], height size[2]) or a block
    GM_vector_t size;  // block: dx, dy, dz
    GM_vector_t at;    // the block's low corner, the cylinder's base centre
    double change;     // the volume's change; NaN where not worked out by hand
};

// A block or cylinder tool made and moved into place; 0 (after a failure
// naming `name`) when that fails.
inline GM_tag_t stepTool(const char* name, bool round, const GM_vector_t& size, const GM_vector_t& at) {
    GM_tag_t tool = 0, move = 0;
    const int made = round ? GM_TEST_make_cylinder(size.coord[0], size.coord[2], &tool)
                           : GM_TEST_make_block(size.coord[0], size.coord[1], size.coord[2], &tool);
    EXPECT_EQ(made, GM_ERR_OK) << name;
    EXPECT_EQ(GM_TEST_make_translation(at, &move), GM_ERR_OK) << name;
    const int moved = GM_BODY_transform(tool, move, 1e-8, nullptr, nullptr);
    EXPECT_EQ(moved, GM_ERR_OK) << name;
    return made == GM_ERR_OK && moved == GM_ERR_OK ? tool : 0;
}

inline GM_tag_t stepTool(const ToolStep& s) { return stepTool(s.name, s.round, s.size, s.at); }

// Does a step on `body`: its tool made, the body and the tool both known
// valid (as a feature's target and tool are), the boolean, and the volume's
// change where the step gives it. Failures name `label`.
inline void doToolStep(GM_tag_t body, const ToolStep& s, const std::string& label) {
    const double before = amount(body);
    GM_tag_t tool = stepTool(s);
    ASSERT_NE(tool, 0) << label;
    EXPECT_EQ(nFaults(body), 0) << label;
    EXPECT_EQ(nFaults(tool), 0) << label;
    GM_boolean_o10_t o = options10(s.function);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK) << label;
    GM_boolean_r_f(&result);
    if (!std::isnan(s.change)) {
        EXPECT_NEAR(amount(body) - before, s.change, 1e-6) << label;
    }
}

// Steps on the grid below (a block 60 x 60 x 20 with a 5 x 5 grid of
// pockets 4 x 4 x 5 at 3 + 10 i, 3 + 10 j): into a face of many loops and
// beside it.
inline const ToolStep kGridSteps[] = {
    {"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}, -12},
    // x 5..9, y 4..6 down to 17: half of it inside the first pocket
    {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12},
    // x 19..21 the whole length of the block, 2 deep: the top splits into
    // two pieces, each holding two columns of pocket rims
    {"channel across the top", GM_boolean_subtract, false, {{2, 70, 3}}, {{19, -5, 18}}, -240},
    {"round pocket", GM_boolean_subtract, true, {{1.5, 0, 6}}, {{30, 30, 16}}, -M_PI * 2.25 * 4},
    {"cylinder boss on the right piece", GM_boolean_unite, true, {{2, 0, 3}}, {{56, 56, 20}}, M_PI * 4 * 3},
    {"pocket in the left piece", GM_boolean_subtract, false, {{2, 2, 3}}, {{1, 50, 17}}, -12},
};

// The facts `step` reads after each step of a 60 x 60 x 20 block given a 5 x 5
// grid of 4 x 4 x 5 pockets, then a mark, then `steps` twice, going back to
// the mark after each round (the block's volume checked there), with the
// local boolean on. The block is deleted at the end.
template <class Facts, class Steps, class Step>
std::vector<Facts> factsOfGridThenStepsTwice(const Steps& steps, Step step) {
    int localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    std::vector<Facts> facts;
    GM_tag_t body = 0, partition = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int k = 0; k < 25; ++k) {
        const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                              {{3.0 + (k % 5) * 10, 3.0 + (k / 5) * 10, 15}}, -80};
        facts.push_back(step(body, pocket));
    }
    GM_tag_t mark = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    for (int round = 0; round < 2; ++round) {
        for (const ToolStep& s : steps) facts.push_back(step(body, s));
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - 25 * 80, 1e-6);
    }
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    return facts;
}

}  // namespace opsfx
