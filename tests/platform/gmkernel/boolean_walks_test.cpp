// What the boolean reads of whole shapes to learn whether its operands met
// and whether they hold solids only, against reading them whole: on a table
// of parts (a grid of pockets in a block's top, a pocket breaking into
// another's rim, a channel breaking the block's outer boundary, a round
// pocket, a cylinder boss, tools that miss the block, a sheet cutting it,
// the steps again after going back to a mark taken before them; a block
// regenerated on, then turned inside out) every mode gives the same codes, report statuses, faces and edges with the same
// tags, volume and validity, and the same edges carrying the attribute
// each tool's edges had; the comparing mode finds no answer that differs.
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kReadWhole = 0, kReadInPart = 1, kReadCompared = 2;

// What a step gives; tags relative to the body's own (each run hands out
// the same sequence).
struct StepFacts {
    int err = 0, status = 0;
    double volume = 0;
    std::vector<GM_tag_t> faces, edges;
    std::vector<GM_tag_t> marked;  // the body's edges carrying a tool edge's attribute
    bool valid = false;
    bool operator==(const StepFacts& o) const {
        return err == o.err && status == o.status && volume == o.volume && faces == o.faces && edges == o.edges &&
               marked == o.marked && valid == o.valid;
    }
};

// The attribute every tool edge gets before its boolean: a tool's edge that
// lives on in the result keeps it, an edge of the target never gains it.
GM_tag_t toolEdgeAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("TB_TEST_TOOL_EDGE", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"TB_TEST_TOOL_EDGE", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

StepFacts doStep(GM_tag_t body, const ToolStep& s, int expected) {
    StepFacts f;
    const double before = amount(body);
    GM_tag_t tool = stepTool(s);
    EXPECT_NE(tool, 0) << s.name;
    const GM_tag_t def = toolEdgeAttdef();
    int nToolEdges = 0;
    GM_tag_t* toolEdges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(tool, &nToolEdges, &toolEdges), GM_ERR_OK);
    for (GM_tag_t e : handed(nToolEdges, toolEdges)) {
        GM_tag_t a = 0;
        EXPECT_EQ(GM_ATTRIB_create_empty(e, def, &a), GM_ERR_OK);
    }
    GM_boolean_o10_t o = options10(s.function);
    GM_boolean_r_t result{};
    f.err = GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result);
    f.status = result.status;
    GM_boolean_r_f(&result);
    EXPECT_EQ(f.err, expected) << s.name;
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    f.volume = amount(body);
    if (!std::isnan(s.change)) {
        EXPECT_NEAR(f.volume - before, s.change, 1e-6) << s.name;
    }
    auto relative = [&](int (*ask)(GM_tag_t, int*, GM_tag_t**)) { return tagsLess(body, ask, body); };
    f.faces = relative(GM_BODY_ask_faces);
    f.edges = relative(GM_BODY_ask_edges);
    for (GM_tag_t e : f.edges) {
        GM_tag_t a = 0;
        EXPECT_EQ(GM_ENTITY_ask_first_attrib(e + body, def, &a), GM_ERR_OK);
        if (a) f.marked.push_back(e);
    }
    GM_logical_t valid = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    f.valid = valid != 0;
    return f;
}

struct Step {
    ToolStep tool;
    int expected;  // the boolean's code: a tool that misses is accepted with a warning
};

// On a block 60 x 60 x 20 with a 3 x 3 grid of pockets 4 x 4 x 5 (at 3 +
// 10 i, 3 + 10 j): the steps below, back to a mark taken before them, and
// the steps again.
const Step kSteps[] = {
    {{"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}, -12}, GM_ERR_OK},
    // x 5..9, y 4..6 down to 17: half of it inside the first pocket
    {{"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12}, GM_ERR_OK},
    // x 39..41 the whole length of the block, 2 deep: the top in two pieces
    {{"channel across the top", GM_boolean_subtract, false, {{2, 70, 3}}, {{39, -5, 18}}, -240}, GM_ERR_OK},
    {{"round pocket", GM_boolean_subtract, true, {{1.5, 0, 6}}, {{30, 30, 16}}, -M_PI * 2.25 * 4}, GM_ERR_OK},
    {{"cylinder boss", GM_boolean_unite, true, {{2, 0, 3}}, {{56, 56, 20}}, M_PI * 4 * 3}, GM_ERR_OK},
    {{"pocket above the block", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 30}}, 0}, GM_ERR_bool_accepted},
    {{"boss apart from the block", GM_boolean_unite, false, {{2, 2, 3}}, {{9, 9, 30}}, NAN}, GM_ERR_bool_accepted},
    {{"pocket through the block's side", GM_boolean_subtract, false, {{4, 4, 4}}, {{-2, 28, 8}}, -32}, GM_ERR_OK},
};

std::vector<StepFacts> runTable(int mode) {
    int before = 0;
    GM_TEST_boolean_walks(mode, &before, nullptr, nullptr);
    std::vector<StepFacts> facts;
    toolEdgeAttdef();  // (made before the block, so every run's tags are alike)
    GM_tag_t body = 0, partition = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int k = 0; k < 9; ++k) {
        const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                              {{3.0 + (k % 3) * 10, 3.0 + (k / 3) * 10, 15}}, -80};
        facts.push_back(doStep(body, pocket, GM_ERR_OK));
    }
    GM_tag_t mark = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    for (int round = 0; round < 2; ++round) {
        for (const Step& s : kSteps) facts.push_back(doStep(body, s.tool, s.expected));
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    }
    EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - 9 * 80, 1e-6);
    // a sheet across the block: the target holds solids only, the tool not
    GM_tag_t sheet = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_sheet(80, 80, 0, &sheet), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{-10, -10, 10}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(sheet, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &move);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    o.side = GM_boolean_keep_back;
    StepFacts cut;
    cut.err = GM_BODY_boolean(body, 1, &sheet, &o, nullptr, nullptr);
    EXPECT_EQ(cut.err, GM_ERR_OK);
    cut.volume = amount(body);
    cut.faces = faces(body);
    for (GM_tag_t& x : cut.faces) x -= body;
    EXPECT_NEAR(cut.volume, 60.0 * 60 * 10, 1e-6);
    facts.push_back(cut);
    if (alive(sheet)) GM_ENTITY_delete(1, &sheet);
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_boolean_walks(before, nullptr, nullptr, nullptr);
    return facts;
}

TEST(BooleanWalks, ReadingInPartGivesTheSamePartsAsReadingWhole) {
    long compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_boolean_walks(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const std::vector<StepFacts> whole = runTable(kReadWhole);
    long compared1 = 0;
    GM_TEST_boolean_walks(-1, nullptr, &compared1, nullptr);
    const std::vector<StepFacts> inPart = runTable(kReadInPart);
    const std::vector<StepFacts> compared = runTable(kReadCompared);
    ASSERT_EQ(whole.size(), inPart.size());
    ASSERT_EQ(whole.size(), compared.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(inPart[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
    }
    // every boolean step leaves a valid body (the sheet's cut, last, is checked by its volume)
    // and the first pocket's floor keeps its tool's four edges with their attribute
    EXPECT_GE(whole.front().marked.size(), 4u);
    for (size_t i = 0; i + 1 < whole.size(); ++i) EXPECT_TRUE(whole[i].valid) << i;
    long compared2 = 0, differed2 = 0;
    ASSERT_EQ(GM_TEST_boolean_walks(-1, nullptr, &compared2, &differed2), GM_ERR_OK);
    // reading whole compares nothing; the comparing run compares the solids'
    // members and the verdict at every step that met the block
    EXPECT_EQ(compared1, compared0);
    EXPECT_GE(compared2 - compared1, 2 * (9 + 2 * 6));
    EXPECT_EQ(differed2, differed0);
}

// A target no boolean made (a block as made, the part a feature regenerates
// from) is read for which way it faces at each boolean on it: read once and
// remembered but in the whole mode. A boss, back to the mark, the boss
// again, three times; then the block turned inside out (the same shapes the
// other way round: never answered from what was read of the block) and a
// pocket in it. Every mode gives the same codes, faces, edges, volume and
// validity at every step; the comparing mode compares each remembered
// answer with a fresh read and finds none that differs.
std::vector<StepFacts> regenerateOnABlock(int mode) {
    int before = 0;
    GM_TEST_boolean_walks(mode, &before, nullptr, nullptr);
    std::vector<StepFacts> facts;
    toolEdgeAttdef();
    GM_tag_t body = 0, partition = 0, mark = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const ToolStep boss{"boss", GM_boolean_unite, false, {{10, 10, 10}}, {{10, 10, 10}}, 1000};
    for (int round = 0; round < 3; ++round) {
        facts.push_back(doStep(body, boss, GM_ERR_OK));
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    }
    EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK);
    EXPECT_LT(amount(body), 0.0);
    StepFacts turned;
    GM_tag_t tool = stepTool({"pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 2, 7}}, NAN});
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    turned.err = GM_BODY_boolean(body, 1, &tool, &o, nullptr, nullptr);
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    turned.volume = amount(body);
    turned.faces = tagsLess(body, GM_BODY_ask_faces, body);
    turned.edges = tagsLess(body, GM_BODY_ask_edges, body);
    facts.push_back(turned);
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_boolean_walks(before, nullptr, nullptr, nullptr);
    return facts;
}

TEST(BooleanWalks, ARegeneratedTargetIsReadForItsFacingOnce) {
    long compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_boolean_walks(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const std::vector<StepFacts> whole = regenerateOnABlock(kReadWhole);
    const std::vector<StepFacts> inPart = regenerateOnABlock(kReadInPart);
    long compared1 = 0;
    GM_TEST_boolean_walks(-1, nullptr, &compared1, nullptr);
    const std::vector<StepFacts> compared = regenerateOnABlock(kReadCompared);
    ASSERT_EQ(whole.size(), 4u);
    ASSERT_EQ(inPart.size(), whole.size());
    ASSERT_EQ(compared.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(inPart[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(whole[i].valid) << i;
        EXPECT_NEAR(whole[i].volume, 40.0 * 30 * 10 + 1000, 1e-6) << i;
        EXPECT_EQ(whole[i].faces.size(), 11u) << i;
    }
    long compared2 = 0, differed2 = 0;
    ASSERT_EQ(GM_TEST_boolean_walks(-1, nullptr, &compared2, &differed2), GM_ERR_OK);
    // the two bosses after going back at least answered from what was read
    EXPECT_GE(compared2 - compared1, 2);
    EXPECT_EQ(differed2, differed0);
}

TEST(BooleanWalks, RefusesAnUnknownMode) {
    int before = 0;
    ASSERT_EQ(GM_TEST_boolean_walks(-1, &before, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_boolean_walks(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    int now = -1;
    EXPECT_EQ(GM_TEST_boolean_walks(-1, &now, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(now, before);
}

}  // namespace
