// What the local boolean and the check of its patch read of a large plane
// face (each wire's bounds, plane box and simple-loop answer remembered
// between calls) against reading every wire again: on a table of parts made
// by local booleans (a grid of pockets in a block's top, a pocket breaking
// into another's rim, a round pocket, a cylinder boss, pockets after going
// back to a mark taken before them) both give the same faces, edges and
// vertices with the same tags, the same volume, the same routes and the same
// answers of the patch check; the comparing mode finds no answer that
// differs. The patch check's verdicts on faulty patches are the same either
// way.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kWhole = 0, kRemembered = 1, kCompared = 2;

// Everything a step must give alike either way; tags relative to the body's
// own tag (both runs hand out the same sequence).
struct StepFacts {
    double volume = 0;
    std::vector<GM_tag_t> faces, edges, vertices;
    bool derived = false, valid = false;
    int taken = 0, fellBack = 0, passed = 0, failed = 0, notApplicable = 0;
    bool operator==(const StepFacts& o) const {
        return std::abs(volume - o.volume) <= 1e-9 && faces == o.faces && edges == o.edges &&
               vertices == o.vertices && derived == o.derived && valid == o.valid && taken == o.taken &&
               fellBack == o.fellBack && passed == o.passed && failed == o.failed &&
               notApplicable == o.notApplicable;
    }
};

StepFacts doReadsStep(GM_tag_t body, const ToolStep& s) {
    StepFacts f;
    int taken0 = 0, fell0 = 0, passed0 = 0, failed0 = 0, na0 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken0, &fell0);
    GM_TEST_patch_check_counts(-1, nullptr, &passed0, &failed0, &na0, nullptr);
    doToolStep(body, s, s.name);
    f.volume = amount(body);
    auto relative = [&](int n, GM_tag_t* t) {
        std::vector<GM_tag_t> list = handed(n, t);
        for (GM_tag_t& x : list) x -= body;
        return list;
    };
    int n = 0;
    GM_tag_t* t = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &t), GM_ERR_OK);
    f.faces = relative(n, t);
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &t), GM_ERR_OK);
    f.edges = relative(n, t);
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &t), GM_ERR_OK);
    f.vertices = relative(n, t);
    GM_logical_t derived = 0, valid = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(body, &derived), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    f.derived = derived != 0;
    f.valid = valid != 0;
    GM_TEST_local_boolean(-1, nullptr, &f.taken, &f.fellBack);
    GM_TEST_patch_check_counts(-1, nullptr, &f.passed, &f.failed, &f.notApplicable, nullptr);
    f.taken -= taken0;
    f.fellBack -= fell0;
    f.passed -= passed0;
    f.failed -= failed0;
    f.notApplicable -= na0;
    return f;
}

// On a block 60 x 60 x 20: a 5 x 5 grid of pockets 4 x 4 x 5, then the
// steps below; then back to a mark taken before those steps, and the steps
// again.
const ToolStep kReadsSteps[] = {
    {"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}, -12},
    // x 5..9, y 4..6 down to 17: half of it inside the first pocket
    {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12},
    {"round pocket", GM_boolean_subtract, true, {{1.5, 0, 6}}, {{30, 30, 16}}, -M_PI * 2.25 * 4},
    {"cylinder boss on the top", GM_boolean_unite, true, {{2, 0, 3}}, {{56, 56, 20}}, M_PI * 4 * 3},
    {"block boss on the top", GM_boolean_unite, false, {{3, 3, 2}}, {{55, 5, 20}}, 18},
    {"pocket after the bosses", GM_boolean_subtract, false, {{2, 2, 3}}, {{29, 19, 17}}, -12},
    // a boss meeting the last grid pocket's rim at its corner (47, 47): the
    // two loops of the top share that vertex; then a pocket through the
    // boss's corner, near its loop and far from the pocket's
    {"boss at a pocket's corner", GM_boolean_unite, false, {{2, 2, 2}}, {{47, 47, 20}}, 8},
    {"pocket through the boss's corner", GM_boolean_subtract, false, {{2, 2, 5}}, {{48, 48, 18}}, -10},
};

// The facts after every step of the table, in one mode.
std::vector<StepFacts> runReadsTable(int mode) {
    int before = 0;
    GM_TEST_local_patch_reads(mode, &before, nullptr, nullptr);
    const std::vector<StepFacts> facts = factsOfGridThenStepsTwice<StepFacts>(kReadsSteps, doReadsStep);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
    return facts;
}

TEST(LocalPatchReads, RememberedFiguresGiveTheSamePartsAsReadingEveryWire) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const std::vector<StepFacts> whole = runReadsTable(kWhole);
    int byPlace0 = 0, byPlace1 = 0;
    ASSERT_EQ(GM_TEST_patch_wires_by_place(&byPlace0), GM_ERR_OK);
    const std::vector<StepFacts> remembered = runReadsTable(kRemembered);
    ASSERT_EQ(GM_TEST_patch_wires_by_place(&byPlace1), GM_ERR_OK);
    const std::vector<StepFacts> compared = runReadsTable(kCompared);
    ASSERT_EQ(whole.size(), remembered.size());
    ASSERT_EQ(whole.size(), compared.size());
    int taken = 0, passed = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(whole[i].derived);
        EXPECT_TRUE(whole[i].valid);
        EXPECT_TRUE(remembered[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
        taken += whole[i].taken;
        passed += whole[i].passed;
    }
    // the table goes through the local route and its patch check
    EXPECT_GE(taken, 30);
    EXPECT_GE(passed, 30);
    // every patch that passed had its wires matched by place
    EXPECT_GE(byPlace1 - byPlace0, passed) << byPlace1 - byPlace0;
    int compared1 = 0, differed1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, &differed1), GM_ERR_OK);
    // every remembered outer wire, box, simple-loop answer and history compared
    EXPECT_GT(compared1 - compared0, 500);
    EXPECT_EQ(differed1, differed0);
}

// The patch check on faulty patches of a pocketed block (the pocket grid
// cut at once: 16 pockets, the top holding 17 loops) answers alike in every
// mode.
TEST(LocalPatchReads, PatchCheckVerdictsOnFaultyPatchesAreTheSame) {
    const int hows[] = {GM_TEST_patch_remade, GM_TEST_patch_turned, GM_TEST_patch_dropped,
                        GM_TEST_patch_twice,  GM_TEST_patch_lifted, GM_TEST_patch_loop_lost};
    const int expected[][2] = {{1, 1}, {0, 0}, {-1, 0}, {0, 0}, {0, 0}, {0, 0}};
    // whether the wires put in and taken away are matched by place: not
    // when nothing is put in, nor when two faces put in hold the same wires
    // (they are then looked up, as the whole mode does)
    const bool byPlace[] = {true, true, false, false, true, true};
    int before = 0, compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, &before, &compared0, &differed0), GM_ERR_OK);
    for (int mode : {kWhole, kRemembered, kCompared}) {
        GM_TEST_local_patch_reads(mode, nullptr, nullptr, nullptr);
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 40, 20, &block), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
        ASSERT_EQ(nFaults(block), 0);
        const GM_tag_t top = faceAt(block, 20, 20, 20);
        ASSERT_NE(top, 0);
        // twice: the second time every wire's figures are remembered
        for (int again = 0; again < 2; ++again)
            for (size_t k = 0; k < std::size(hows); ++k) {
                SCOPED_TRACE("mode " + std::to_string(mode) + " how " + std::to_string(hows[k]));
                int patch = -2, whole = -2, placed0 = 0, placed1 = 0;
                ASSERT_EQ(GM_TEST_patch_wires_by_place(&placed0), GM_ERR_OK);
                ASSERT_EQ(GM_TEST_patch_check_faces(block, 1, &top, hows[k], &patch, &whole), GM_ERR_OK);
                ASSERT_EQ(GM_TEST_patch_wires_by_place(&placed1), GM_ERR_OK);
                EXPECT_EQ(patch, expected[k][0]);
                EXPECT_EQ(whole, expected[k][1]);
                EXPECT_EQ(placed1 - placed0, mode != kWhole && byPlace[k] ? 1 : 0);
            }
        EXPECT_EQ(nFaults(block), 0);
        GM_ENTITY_delete(1, &block);
    }
    int compared1 = 0, differed1 = 0;
    GM_TEST_local_patch_reads(before, nullptr, &compared1, &differed1);
    EXPECT_EQ(differed1, differed0);
}

// A long run of patches on one body: a 6 x 6 grid of pockets in a block
// 100 x 100 x 20, a pocket breaking the block's side (its patch takes edges
// away), pockets after it, then back to a mark taken before that pocket and
// pockets again. The records of the passed patches are merged as they pile
// up (noted whole again only when reading every wire); every mode gives the
// same parts and patch check answers, the comparing mode finds every merged
// record answering as its chain.
struct LongRunFacts {
    std::vector<StepFacts> steps;
};

LongRunFacts runLongPatchChain(int mode) {
    int before = 0, localBefore = 0;
    GM_TEST_local_patch_reads(mode, &before, nullptr, nullptr);
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    LongRunFacts out;
    GM_tag_t body = 0, partition = 0;
    EXPECT_EQ(GM_TEST_make_block(100, 100, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    auto pocketAt = [](double x, double y) {
        return ToolStep{"pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{x, y, 15}}, -80};
    };
    for (int k = 0; k < 36; ++k)
        out.steps.push_back(doReadsStep(body, pocketAt(3.0 + (k % 6) * 12, 3.0 + (k / 6) * 12)));
    GM_tag_t mark = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const ToolStep throughSide{"pocket breaking the side", GM_boolean_subtract, false,
                               {{4, 4, 5}},                  {{-2, 9, 15}},       -40};
    for (int round = 0; round < 2; ++round) {
        if (round == 0) out.steps.push_back(doReadsStep(body, throughSide));
        for (int k = 0; k < 5; ++k) out.steps.push_back(doReadsStep(body, pocketAt(9.0 + k * 9, 92)));
        if (round == 0) {
            EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        }
    }
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
    return out;
}

TEST(LocalPatchReads, LongRunsOfPatchesGiveTheSamePartsInEveryMode) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const LongRunFacts whole = runLongPatchChain(kWhole);
    const LongRunFacts remembered = runLongPatchChain(kRemembered);
    int compared1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, nullptr), GM_ERR_OK);
    const LongRunFacts compared = runLongPatchChain(kCompared);
    ASSERT_EQ(whole.steps.size(), 36u + 1 + 10);
    ASSERT_EQ(remembered.steps.size(), whole.steps.size());
    ASSERT_EQ(compared.steps.size(), whole.steps.size());
    int passed = 0;
    for (size_t i = 0; i < whole.steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(whole.steps[i].valid);
        EXPECT_TRUE(remembered.steps[i] == whole.steps[i]);
        EXPECT_TRUE(compared.steps[i] == whole.steps[i]);
        passed += whole.steps[i].passed;
    }
    // (each pocket's patch passed its check, but where it fell to the whole one)
    EXPECT_GE(passed, 40);
    int compared2 = 0, differed2 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared2, &differed2), GM_ERR_OK);
    EXPECT_GT(compared2 - compared1, 36);
    EXPECT_EQ(differed2, differed0);
}

TEST(LocalPatchReads, RefusesAnUnknownMode) {
    int before = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, &before, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_local_patch_reads(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    int now = -1;
    EXPECT_EQ(GM_TEST_local_patch_reads(-1, &now, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(now, before);
}

}  // namespace
