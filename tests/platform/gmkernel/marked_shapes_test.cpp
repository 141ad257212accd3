// The shells, and the faces of many loops, of body versions that only
// rollback marks hold are kept empty and filled again when a mark brings
// the version back. A block is changed step by step with a mark before each
// step (a grid of pockets that gives the top face more than sixteen loops, a
// pocket breaking into an earlier rim, a pocket breaking the block's outer
// boundary, a cylinder boss, a hole through); once a later mark is made the
// versions the marks hold have their long lists emptied, and going back to
// each mark in turn gives the body exactly as it was: every list in kernel
// order, every attribute, the volume, validity, and the topology the whole
// derivation of its shape. The steps done again after going back give the
// same body. With emptying off (mode 0) and every refill checked (mode 2)
// the same.
#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "body_version.h"
#include "ops_fixture.h"
#include "partition_snapshot.h"
#include "test_numbers.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kGrid = 20;  // pockets 4 x 5: the top face gets 21 loops

std::vector<ToolStep> markedSteps() {
    std::vector<ToolStep> steps;
    for (int k = 0; k < kGrid; ++k)
        steps.push_back({"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                         {{3.0 + (k % 4) * 10, 3.0 + (k / 4) * 10, 15}}, -80});
    // x 5..9, y 4..6 down to 17: half of it inside the first pocket
    steps.push_back({"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12});
    // x 56..64 over the block's side x = 60: a notch open to the side
    steps.push_back({"pocket breaking the outer boundary", GM_boolean_subtract, false, {{8, 4, 3}}, {{56, 53, 17}},
                     -4 * 4 * 3});
    steps.push_back({"cylinder boss", GM_boolean_unite, true, {{3, 0, 4}}, {{50, 30, 20}}, kPi * 9 * 4});
    steps.push_back({"hole through", GM_boolean_subtract, true, {{2, 0, 30}}, {{50, 10, -5}}, -kPi * 4 * 20});
    steps.push_back({"pocket after the hole", GM_boolean_subtract, false, {{2, 2, 3}}, {{45, 49, 17}}, -12});
    return steps;
}

int emptiedAt(GM_tag_t body, GM_tag_t mark) {
    int n = -1;
    EXPECT_EQ(GM_TEST_emptied_shapes(body, mark, &n), GM_ERR_OK);
    return n;
}

struct Counts {
    int emptied = 0, refilled = 0, mismatches = 0, held = 0;
};

Counts counts() {
    Counts c;
    EXPECT_EQ(GM_TEST_marked_shapes(-1, nullptr, &c.emptied, &c.refilled, &c.mismatches, &c.held), GM_ERR_OK);
    return c;
}

class MarkedShapes : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GM_TEST_local_boolean(1, &localBefore_, nullptr, nullptr);
        GM_TEST_marked_shapes(GetParam(), &modeBefore_, nullptr, nullptr, nullptr, nullptr);
        start_ = counts();
    }
    void TearDown() override {
        GM_TEST_marked_shapes(modeBefore_, nullptr, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(localBefore_, nullptr, nullptr, nullptr);
    }
    int heldAtStart() const { return start_.held; }
    Counts since() const {
        const Counts now = counts();
        return {now.emptied - start_.emptied, now.refilled - start_.refilled, now.mismatches - start_.mismatches,
                now.held};
    }

private:
    int localBefore_ = 1, modeBefore_ = 1;
    Counts start_;
};

TEST_P(MarkedShapes, EveryMarkGivesItsShapesBackExactly) {
    const bool emptying = GetParam() != 0;
    const std::vector<ToolStep> steps = markedSteps();
    MarkedSteps run = MarkedSteps::Run(steps);
    ASSERT_FALSE(HasFailure());
    const GM_tag_t body = run.body, partition = run.partition;
    std::vector<GM_tag_t>& marks = run.marks;
    const std::vector<BodyVersion>& versions = run.versions;
    GM_tag_t last = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &last), GM_ERR_OK);
    const BodyVersion end = BodyVersion::Of(body, partition);
    EXPECT_NEAR(end.volume, 60.0 * 60 * 20 - kGrid * 80 - 12 - 48 + kPi * 36 - kPi * 80 - 12, 1e-6);

    // Versions with a shell of 16 faces or more (from the third step on) have
    // it emptied; those whose top face has 16 loops or more (after the
    // fifteenth pocket) that face as well. The live version stays whole.
    for (size_t i = 0; i < marks.size(); ++i) {
        const size_t faces = versions[i].lists[2].size();
        const int expected = !emptying ? 0 : faces < 16 ? 0 : i >= 15 && i <= kGrid ? 2 : 1;
        if (i <= kGrid) {
            EXPECT_EQ(emptiedAt(body, marks[i]), expected) << i << " " << steps[i].name;
        } else {
            EXPECT_EQ(emptiedAt(body, marks[i]) >= 1, emptying) << steps[i].name;
        }
    }
    EXPECT_EQ(emptiedAt(body, last), 0);
    // (what earlier parts left in the store may go during this one, at the
    // store's own pace, so the shapes emptied here are counted, not those held)
    const int heldAtEnd = counts().held - heldAtStart();
    if (emptying) {
        EXPECT_GE(since().emptied, (int)steps.size());
    }

    // back to each mark in turn, from the last: the body as it was
    for (size_t i = marks.size(); i-- > 0;) {
        ASSERT_EQ(GM_PMARK_goto(marks[i]), GM_ERR_OK) << steps[i].name;
        EXPECT_EQ(emptiedAt(body, marks[i]), 0) << steps[i].name;
        const BodyVersion now = BodyVersion::Of(body, partition);
        EXPECT_EQ(now.lists, versions[i].lists) << steps[i].name;
        EXPECT_EQ(now.volume, versions[i].volume) << steps[i].name;
        EXPECT_EQ(now.snapshot.bodies, versions[i].snapshot.bodies) << steps[i].name;
        ASSERT_EQ(now.snapshot.entities.size(), versions[i].snapshot.entities.size()) << steps[i].name;
        for (size_t e = 0; e < now.snapshot.entities.size(); ++e)
            EXPECT_TRUE(now.snapshot.entities[e] == versions[i].snapshot.entities[e]) << steps[i].name;
        EXPECT_EQ(nFaults(body), 0) << steps[i].name;
        GM_logical_t same = 0;
        ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        EXPECT_TRUE(same) << steps[i].name;
    }

    // The steps done again from the middle (before the pocket into the rim)
    // give the same body as the first time, and the version the first run
    // ended with comes back as it was.
    const size_t middle = kGrid;
    ASSERT_EQ(GM_PMARK_goto(marks[middle]), GM_ERR_OK);
    for (size_t i = middle; i < steps.size(); ++i) doToolStep(body, steps[i], steps[i].name);
    GM_tag_t again = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &again), GM_ERR_OK);
    const BodyVersion redone = BodyVersion::Of(body, partition);
    EXPECT_EQ(redone.volume, end.volume);
    for (size_t k = 0; k < end.lists.size(); ++k) EXPECT_EQ(redone.lists[k].size(), end.lists[k].size()) << k;
    EXPECT_EQ(nFaults(body), 0);
    ASSERT_EQ(GM_PMARK_goto(last), GM_ERR_OK);
    EXPECT_EQ(BodyVersion::Of(body, partition).lists, end.lists);
    EXPECT_EQ(amount(body), end.volume);
    EXPECT_EQ(nFaults(body), 0);

    const Counts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (emptying) {
        EXPECT_GE(c.emptied, (int)steps.size());
        EXPECT_GE(c.refilled, (int)steps.size());
    } else {
        EXPECT_EQ(c.emptied, 0);
    }
    for (GM_tag_t m : marks) GM_PMARK_delete(m);
    GM_PMARK_delete(last);
    GM_PMARK_delete(again);
    GM_ENTITY_delete(1, &body);
    // With the marks and the body gone, and the figures the kernel remembers
    // of single faces let go (how many it keeps follows the largest bodies
    // asked about lately, in tests before this one too), the next marks let
    // their emptied shapes go (and the faces their lists keep), all but the
    // few the kernel's other memories of its latest results still hold. Each
    // mark looks at a slice of the store, at least one shape of it: as many
    // marks as shapes held look at all of it.
    ASSERT_EQ(GM_TEST_forget_remembered_faces(), GM_ERR_OK);
    const int sweeps = counts().held + 2;
    for (int k = 0; k < sweeps; ++k) {
        GM_tag_t after = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &after), GM_ERR_OK);
        GM_PMARK_delete(after);
    }
    if (emptying) {
        EXPECT_LT(counts().held - heldAtStart(), heldAtEnd / 2);
    }
}

// A moved copy of the block is a second live body of a long shell and a
// top face of many loops, made of objects of its own. When the block moves
// on, its old shell and top face are emptied (no live body holds them) while
// the copy's stay whole: the copy stays valid, with its volume and faces,
// in every mode, and the block goes back to the mark as it was.
TEST_P(MarkedShapes, ALiveCopyStaysWholeWhileTheBlockMovesOn) {
    GM_tag_t body = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const std::vector<ToolStep> steps = markedSteps();
    for (int k = 0; k < kGrid; ++k) doToolStep(body, steps[(size_t)k], steps[(size_t)k].name);
    GM_tag_t shift = 0, copy = 0;
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{100, 0, 0}}, &shift), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_copy_transformed(body, shift, 1e-8, &copy), GM_ERR_OK);
    const double copyVolume = amount(copy);
    EXPECT_NEAR(copyVolume, 60.0 * 60 * 20 - kGrid * 80, 1e-6);
    const size_t copyFaces = faces(copy).size();
    GM_tag_t before = 0, after = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &before), GM_ERR_OK);
    doToolStep(body, steps[(size_t)kGrid], steps[(size_t)kGrid].name);  // shell and top face replaced
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &after), GM_ERR_OK);
    const int emptiedIfOn = GetParam() == 0 ? 0 : 2;
    EXPECT_EQ(emptiedAt(body, before), emptiedIfOn);
    EXPECT_EQ(emptiedAt(copy, after), 0);
    EXPECT_EQ(nFaults(copy), 0);
    EXPECT_EQ(amount(copy), copyVolume);
    EXPECT_EQ(faces(copy).size(), copyFaces);
    // with the copy gone the next step empties the block's version as before
    GM_ENTITY_delete(1, &copy);
    doToolStep(body, steps[(size_t)kGrid + 1], steps[(size_t)kGrid + 1].name);
    GM_tag_t last = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &last), GM_ERR_OK);
    EXPECT_EQ(emptiedAt(body, after), emptiedIfOn);
    ASSERT_EQ(GM_PMARK_goto(before), GM_ERR_OK);
    EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - kGrid * 80, 1e-6);
    EXPECT_EQ(nFaults(body), 0);
    EXPECT_EQ(since().mismatches, 0);
    for (GM_tag_t m : {before, after, last}) GM_PMARK_delete(m);
    GM_ENTITY_delete(1, &body);
}

// A body moved by a rigid motion keeps its objects and carries the motion as
// a place of its own: the shells and top faces the pockets cut afterwards
// list members placed by it, and those lists must come back member for
// member, place and orientation included. Each motion of the table moves the
// pocketed block, then three pockets follow with a mark before each; back at
// each mark the body is exactly as it was, and in mode 2 every refill is
// compared with the list as it was read.
TEST_P(MarkedShapes, AMovedBlockComesBackExactly) {
    const std::vector<ToolStep> grid = markedSteps();
    const GM_vector_t moves[] = {{{7, -3, 2}}, {{-40, 25, 0}}};
    for (const GM_vector_t& by : moves) {
        const std::string label = "moved by " + std::to_string(by.coord[0]) + ", " + std::to_string(by.coord[1]);
        GM_tag_t body = 0, partition = 0;
        ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
        ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
        for (int k = 0; k < kGrid; ++k) doToolStep(body, grid[(size_t)k], label);
        GM_tag_t shift = 0;
        ASSERT_EQ(GM_TEST_make_translation(by, &shift), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(body, shift, 1e-8, nullptr, nullptr), GM_ERR_OK);
        GM_ENTITY_delete(1, &shift);
        // (places on the block as it was, moved with it: a pocket beside the
        // grid, one breaking into its rim, one more)
        const auto at = [&](double x, double y, double z) {
            return GM_vector_t{{x + by.coord[0], y + by.coord[1], z + by.coord[2]}};
        };
        const std::vector<ToolStep> steps = {
            {"pocket on the moved block", GM_boolean_subtract, false, {{4, 4, 5}}, at(48, 3, 15), -80},
            {"pocket into its rim", GM_boolean_subtract, false, {{4, 2, 3}}, at(50, 4, 17), -12},
            {"pocket after it", GM_boolean_subtract, false, {{2, 2, 3}}, at(45, 49, 17), -12},
        };
        std::vector<GM_tag_t> marks;
        std::vector<BodyVersion> versions;
        for (const ToolStep& step : steps) {
            marks.emplace_back();
            ASSERT_EQ(GM_PARTITION_make_pmark(partition, &marks.back()), GM_ERR_OK);
            versions.push_back(BodyVersion::Of(body, partition));
            doToolStep(body, step, label + ": " + step.name);
        }
        GM_tag_t last = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &last), GM_ERR_OK);
        EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - kGrid * 80 - 80 - 12 - 12, 1e-6) << label;
        for (size_t i = 0; i < marks.size(); ++i)
            EXPECT_EQ(emptiedAt(body, marks[i]) >= 1, GetParam() != 0) << label << " " << steps[i].name;
        for (size_t i = marks.size(); i-- > 0;) {
            ASSERT_EQ(GM_PMARK_goto(marks[i]), GM_ERR_OK) << label;
            const BodyVersion now = BodyVersion::Of(body, partition);
            EXPECT_EQ(now.lists, versions[i].lists) << label << " " << steps[i].name;
            EXPECT_EQ(now.volume, versions[i].volume) << label << " " << steps[i].name;
            ASSERT_EQ(now.snapshot.entities.size(), versions[i].snapshot.entities.size()) << label;
            for (size_t e = 0; e < now.snapshot.entities.size(); ++e)
                EXPECT_TRUE(now.snapshot.entities[e] == versions[i].snapshot.entities[e]) << label;
            EXPECT_EQ(nFaults(body), 0) << label << " " << steps[i].name;
        }
        // the pockets cut again from the first mark give the same body
        for (const ToolStep& step : steps) doToolStep(body, step, label + ", again: " + step.name);
        EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - kGrid * 80 - 80 - 12 - 12, 1e-6) << label;
        EXPECT_EQ(nFaults(body), 0) << label;
        for (GM_tag_t m : marks) GM_PMARK_delete(m);
        GM_PMARK_delete(last);
        GM_ENTITY_delete(1, &body);
    }
    EXPECT_EQ(since().mismatches, 0);
}

// Two pocketed blocks cut in turns, a mark before each cut: each emptied
// list follows the list of the other block's shape of its kind (no member in
// common), then, when one block is cut twice in a row, a list of its own
// (nearly every member in common, a few dropped and added, among them faces
// of the first pocket's rim). Back at each mark both blocks are exactly as
// they were, and in mode 2 no kept or refilled list differs from the list
// read whole.
TEST_P(MarkedShapes, BlocksCutInTurnsComeBackExactly) {
    const std::vector<ToolStep> grid = markedSteps();
    GM_tag_t a = 0, b = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &a), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &b), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int k = 0; k < kGrid; ++k) {
        doToolStep(a, grid[(size_t)k], "block a");
        doToolStep(b, grid[(size_t)k], "block b");
    }
    const ToolStep& rim = grid[(size_t)kGrid];
    const ToolStep& side = grid[(size_t)kGrid + 1];
    const ToolStep& after = grid.back();
    struct Cut {
        GM_tag_t body;
        const ToolStep* step;
    };
    const Cut cuts[] = {{a, &rim}, {b, &rim}, {a, &side}, {b, &side}, {b, &after}, {a, &after}};
    std::vector<GM_tag_t> marks;
    std::vector<std::pair<BodyVersion, BodyVersion>> versions;
    for (const Cut& c : cuts) {
        marks.emplace_back();
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &marks.back()), GM_ERR_OK);
        versions.emplace_back(BodyVersion::Of(a, partition), BodyVersion::Of(b, partition));
        doToolStep(c.body, *c.step, c.body == a ? "block a" : "block b");
    }
    GM_tag_t last = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &last), GM_ERR_OK);
    const double whole = 60.0 * 60 * 20 - kGrid * 80 - 12 - 48 - 12;
    EXPECT_NEAR(amount(a), whole, 1e-6);
    EXPECT_NEAR(amount(b), whole, 1e-6);
    for (size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(emptiedAt(cuts[i].body, marks[i]) >= 2, GetParam() != 0) << "mark " << i;
    for (size_t i = marks.size(); i-- > 0;) {
        ASSERT_EQ(GM_PMARK_goto(marks[i]), GM_ERR_OK);
        const BodyVersion nowA = BodyVersion::Of(a, partition), nowB = BodyVersion::Of(b, partition);
        EXPECT_EQ(nowA.lists, versions[i].first.lists) << "mark " << i;
        EXPECT_EQ(nowB.lists, versions[i].second.lists) << "mark " << i;
        EXPECT_EQ(nowA.volume, versions[i].first.volume) << "mark " << i;
        EXPECT_EQ(nowB.volume, versions[i].second.volume) << "mark " << i;
        EXPECT_EQ(nFaults(a), 0) << "mark " << i;
        EXPECT_EQ(nFaults(b), 0) << "mark " << i;
    }
    // cut again from the first mark, in another order: the same blocks
    for (const Cut& c : {cuts[1], cuts[3], cuts[4], cuts[0], cuts[2], cuts[5]})
        doToolStep(c.body, *c.step, c.body == a ? "block a, again" : "block b, again");
    EXPECT_NEAR(amount(a), whole, 1e-6);
    EXPECT_NEAR(amount(b), whole, 1e-6);
    EXPECT_EQ(nFaults(a), 0);
    EXPECT_EQ(nFaults(b), 0);
    EXPECT_EQ(since().mismatches, 0);
    for (GM_tag_t m : marks) GM_PMARK_delete(m);
    GM_PMARK_delete(last);
    for (GM_tag_t body : {a, b}) GM_ENTITY_delete(1, &body);
}

INSTANTIATE_TEST_SUITE_P(Modes, MarkedShapes, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return std::string(i.param == 0 ? "Off" : i.param == 1 ? "Emptied" : "Checked");
                         });

}  // namespace
