// The kernel's remembered and partial answers: the same script with every
// switch (marked shapes, boolean walks, topology rebuild, local patch reads,
// ray index, topology pack) at 0, 1 and 2 must give the same facts, and mode
// 2 must report no difference.
#include <gmkernel/gm.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace remembered_answers {

// Two lists filled in step: names[i] says what values[i] is. Runs are compared place by place, so
// every value pushed needs its name, and a script must push in the same order in every mode.
struct Facts {
    std::vector<double> values;
    std::vector<std::string> names;
    void body(GM_tag_t b, GM_tag_t base, const std::string& what) {
        // A body that is gone leaves a single entry instead of the full set. If it lives in one
        // mode and not in another, the lists differ in length and compareFacts stops there.
        if (!alive(b)) {
            values.push_back(-1);
            names.push_back(what + " gone");
            return;
        }
        values.push_back(amount(b));
        names.push_back(what + " volume");
        GM_logical_t valid = 0;
        EXPECT_EQ(GM_TEST_check_body(b, &valid), GM_ERR_OK);
        values.push_back(valid ? 1 : 0);
        names.push_back(what + " valid");
        values.push_back(nFaults(b));
        names.push_back(what + " faults");
        // The five questions have the same signature, so one loop serves them all; the count comes
        // before the tags, so that a change in number is seen as such.
        for (auto ask : {GM_BODY_ask_shells, GM_BODY_ask_faces, GM_BODY_ask_loops, GM_BODY_ask_edges,
                         GM_BODY_ask_vertices}) {
            int n = 0;
            GM_tag_t* t = nullptr;
            EXPECT_EQ(ask(b, &n, &t), GM_ERR_OK);
            std::vector<GM_tag_t> v = handed(n, t);
            values.push_back((double)v.size());
            names.push_back(what + " count");
            for (GM_tag_t x : v) {
                // Each run makes its own block, so bare tags would differ between runs. Taken from
                // the block's tag they can be compared: with a base of 100, a face tagged 107 is
                // recorded as 7. This also holds each mode to handing out tags in the same
                // sequence and listing them in the same order.
                values.push_back((double)(x - base));
                names.push_back(what + " tag");
            }
        }
    }
};

// Sets the modes only; the null arguments leave the previous modes and the counts unread. Each
// script calls it first, so that its bodies are built and changed in the one mode.
void setAll(int mode) {
    GM_TEST_marked_shapes(mode, nullptr, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_boolean_walks(mode, nullptr, nullptr, nullptr);
    GM_TEST_topology_rebuild(mode, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_local_patch_reads(mode, nullptr, nullptr, nullptr);
    GM_TEST_ray_index(mode, nullptr, nullptr);
    GM_TEST_topology_pack(mode, nullptr, nullptr, nullptr, nullptr);
}

// The six switches as a test found them, given back when it ends.
struct SavedSwitches {
    int v[6] = {1, 1, 1, 1, 1, 1};
    SavedSwitches() {
        // A mode of -1 only reads: the switch stays as it is and its present mode is written to v.
        // The places in v must match those the destructor uses.
        GM_TEST_marked_shapes(-1, &v[0], nullptr, nullptr, nullptr, nullptr);
        GM_TEST_boolean_walks(-1, &v[1], nullptr, nullptr);
        GM_TEST_topology_rebuild(-1, &v[2], nullptr, nullptr, nullptr);
        GM_TEST_local_patch_reads(-1, &v[3], nullptr, nullptr);
        GM_TEST_ray_index(-1, &v[4], nullptr);
        GM_TEST_topology_pack(-1, &v[5], nullptr, nullptr, nullptr);
    }
    ~SavedSwitches() {
        GM_TEST_marked_shapes(v[0], nullptr, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_boolean_walks(v[1], nullptr, nullptr, nullptr);
        GM_TEST_topology_rebuild(v[2], nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_patch_reads(v[3], nullptr, nullptr, nullptr);
        GM_TEST_ray_index(v[4], nullptr, nullptr);
        GM_TEST_topology_pack(v[5], nullptr, nullptr, nullptr, nullptr);
    }
};

// Adds up the differences the six switches have counted so far, leaving the modes alone. One
// reading says little, since earlier tests may have added to it, so callers take one before and
// one after their runs and compare the two.
long mismatches() {
    long total = 0;
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    long w = 0;
    GM_TEST_marked_shapes(-1, nullptr, nullptr, nullptr, &a, nullptr);
    GM_TEST_boolean_walks(-1, nullptr, nullptr, &w);
    GM_TEST_topology_rebuild(-1, nullptr, nullptr, nullptr, &b);
    GM_TEST_local_patch_reads(-1, nullptr, nullptr, &c);
    GM_TEST_ray_index(-1, nullptr, &d);
    GM_TEST_topology_pack(-1, nullptr, nullptr, nullptr, &e);
    total = a + b + c + d + e + w;
    return total;
}

// Applies one tool and packs the outcome into a single number for the facts: the error code times
// 1000 plus the boolean's status, so error 2 with status 1 gives 2001. A tool that could not be
// made gives -1.
int step(GM_tag_t body, const ToolStep& s) {
    GM_tag_t tool = stepTool(s);
    if (!tool) return -1;
    // (both known valid, as a feature's target and tool are: the local route)
    EXPECT_EQ(nFaults(body), 0) << s.name;
    EXPECT_EQ(nFaults(tool), 0) << s.name;
    GM_boolean_o10_t o = options10(s.function);
    GM_boolean_r_t result{};
    const int err = GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result);
    // The status is copied out before the result is freed.
    const int status = (int)result.status;
    GM_boolean_r_f(&result);
    // The boolean may have used up the tool, so it is deleted only if it still exists.
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    return err * 1000 + status;
}

void move(GM_tag_t body, double dx, double dy, double dz) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{dx, dy, dz}}, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(body, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
    // The transform is an entity of its own and would otherwise stay behind after every move.
    GM_ENTITY_delete(1, &t);
}

Facts script(int mode) {
    setAll(mode);
    int localBefore = 0;
    // The local boolean route is switched on in every mode, so the runs differ only in the six
    // switches. The setting found here is given back at the end.
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    Facts f;
    GM_tag_t part = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&part), GM_ERR_OK);
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 40, 20, &block), GM_ERR_OK);
    const GM_tag_t base = block;
    // The pockets are 4 x 4 with corners at 3 + 10 i and 3 + 10 j, cut 5 deep from the top at 20.
    // They leave gaps such as 7 to 13 between neighbours and have their floors at z = 15.
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
    f.body(block, base, "grid");
    GM_tag_t m1 = 0, m2 = 0;
    // The mark is taken before the copy is made, so going back to it later leads to a state that
    // had no copy yet.
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m1), GM_ERR_OK);
    // a copy sharing the block's shapes
    GM_tag_t copy = 0;
    EXPECT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    // Each tool is given by its size and then its corner. "between" is 2 x 2 x 4 at (8, 8, 16),
    // inside the gap 7 to 13 and up to the top at 20, so it removes 16. "joins two pockets" spans
    // x 5 to 13, from within the first pocket to the wall of the second at 13, and so opens the
    // rib between them.
    const ToolStep steps[] = {
        {"between", GM_boolean_subtract, false, {{2, 2, 4}}, {{8, 8, 16}}, -16},
        {"joins two pockets", GM_boolean_subtract, false, {{8, 2, 5}}, {{5, 4, 15}}, NAN},
        {"outer side", GM_boolean_subtract, false, {{3, 6, 5}}, {{-1, 17, 15}}, NAN},
        {"boss", GM_boolean_unite, true, {{2, 0, 3}}, {{20, 20, 20}}, NAN},
        {"on the top, touching", GM_boolean_subtract, false, {{2, 2, 2}}, {{9, 29, 20}}, NAN},
        {"between 2", GM_boolean_subtract, false, {{2, 2, 4}}, {{28, 8, 16}}, -16},
        {"between 3", GM_boolean_subtract, false, {{2, 2, 4}}, {{8, 28, 16}}, -16},
        {"joins pockets 2", GM_boolean_subtract, false, {{2, 8, 5}}, {{34, 5, 15}}, NAN},
        {"between 4", GM_boolean_subtract, false, {{1, 1, 4}}, {{18.5, 28.5, 16}}, -4},
        {"between 5", GM_boolean_subtract, false, {{1, 1, 4}}, {{28.5, 28.5, 16}}, -4},
    };
    int k = 0;
    for (const ToolStep& s : steps) {
        f.values.push_back(step(block, s));
        f.names.push_back(std::string(s.name) + " code");
        f.body(block, base, s.name);
        // The mark comes before the move, so going back to m2 undoes the shift of 0.5 as well as
        // the steps after it. The later tools keep their coordinates and so meet the raised block
        // at other heights than before.
        if (++k == 3) {
            EXPECT_EQ(GM_PARTITION_make_pmark(part, &m2), GM_ERR_OK);
            move(block, 0, 0, 0.5);
        }
        // The block has changed five times by now and the copy not at all; a mode that let changes
        // leak through shared shapes would show here.
        if (k == 5) f.body(copy, base, "copy");
    }
    // the copy changed, then back to the first mark and other steps
    f.values.push_back(step(copy, steps[0]));
    f.names.push_back("copy step");
    f.body(copy, base, "copy after");
    EXPECT_EQ(GM_PMARK_goto(m2), GM_ERR_OK);
    f.body(block, base, "at m2");
    f.body(copy, base, "copy at m2");
    // These steps ran before on the raised block and now run on the unraised one. Answers kept
    // from the first time would be wrong here, which is what going back to the mark is meant to
    // bring out.
    for (int j = 5; j < 10; ++j) {
        f.values.push_back(step(block, steps[j]));
        f.names.push_back("again code");
        f.body(block, base, std::string("again ") + steps[j].name);
    }
    EXPECT_EQ(GM_PMARK_goto(m1), GM_ERR_OK);
    f.body(block, base, "at m1");
    // From the bare grid the same tools go in backwards, so each one meets a body that has not
    // occurred before.
    for (int j = 9; j >= 5; --j) {
        f.values.push_back(step(block, steps[j]));
        f.names.push_back("reverse code");
        f.body(block, base, std::string("reverse ") + steps[j].name);
    }
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m2), GM_ERR_OK);
    f.body(block, base, "end");
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    // Going back to the first mark and deleting what is left clears the script's bodies away
    // before the next run.
    GM_PMARK_goto(m1);
    GM_ENTITY_delete(1, &block);
    if (alive(copy)) GM_ENTITY_delete(1, &copy);
    return f;
}

void compareFacts(const Facts& a, const Facts& b, const char* what) {
    // The loop below uses one index for both lists, so their lengths must agree first. ASSERT
    // leaves only this function; the caller goes on with its other checks.
    ASSERT_EQ(a.values.size(), b.values.size()) << what;
    int shown = 0;
    // Values are compared exactly, with no tolerance, so volumes must agree to the last bit.
    // Reports stop at 20, since one early difference can upset everything after it.
    for (size_t i = 0; i < a.values.size() && shown < 20; ++i)
        if (a.values[i] != b.values[i]) {
            ++shown;
            ADD_FAILURE() << what << ": " << a.names[i] << " #" << i << " " << a.values[i] << " vs " << b.values[i];
        }
}

// A script run with every switch at 0, 1 and 2 gives the same facts, and
// mode 2 reports no difference.
void sameFactsInEveryMode(Facts (*script)(int)) {
    // Declared before any script runs, so its destructor gives the modes back once all the
    // comparisons are done.
    const SavedSwitches saved;
    const long before = mismatches();
    // Mode 0 is the yardstick: the other two runs are each compared with it, not with each other.
    const Facts whole = script(0);
    const Facts fast = script(1);
    const Facts compared = script(2);
    const long after = mismatches();
    compareFacts(whole, fast, "mode 1 against 0");
    compareFacts(whole, compared, "mode 2 against 0");
    EXPECT_EQ(after, before) << "differences reported in mode 2";
}

// Does the work of sameFactsInEveryMode itself, because it has to read counters between the runs.
TEST(RememberedAnswers, EverySwitchGivesTheSameFacts) {
    const SavedSwitches saved;
    const long before = mismatches();
    const Facts whole = script(0);
    // Read after the mode 0 run and again after the mode 1 run, so the differences belong to mode
    // 1 alone.
    int taken0 = 0, fell0 = 0, emptied0 = 0, derived0 = 0, wires0 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken0, &fell0);
    GM_TEST_marked_shapes(-1, nullptr, &emptied0, nullptr, nullptr, nullptr);
    GM_TEST_ray_face_boxes_derived(&derived0);
    GM_TEST_topology_wires_taken_over(&wires0);
    const Facts fast = script(1);
    int taken1 = 0, fell1 = 0, emptied1 = 0, derived1 = 0, wires1 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken1, &fell1);
    GM_TEST_marked_shapes(-1, nullptr, &emptied1, nullptr, nullptr, nullptr);
    GM_TEST_ray_face_boxes_derived(&derived1);
    GM_TEST_topology_wires_taken_over(&wires1);
    // (the remembered routes are taken in mode 1)
    EXPECT_GT(taken1 - taken0, 0);
    // Equal facts alone would prove little if the quick routes were never taken, so each of these
    // counters must have grown during the mode 1 run.
    EXPECT_GT(emptied1 - emptied0, 0);
    EXPECT_GT(derived1 - derived0, 0);
    EXPECT_GT(wires1 - wires0, 0);
    const Facts compared = script(2);
    const long after = mismatches();
    compareFacts(whole, fast, "mode 1 against 0");
    compareFacts(whole, compared, "mode 2 against 0");
    EXPECT_EQ(after, before) << "differences reported in mode 2";
}

// A block with a grid split in two by a channel through it, the two bodies
// pocketed on, marks taken and gone back to, one body sent to another
// partition: every mode the same facts.
Facts splitScript(int mode) {
    setAll(mode);
    int localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    Facts f;
    GM_tag_t part = 0, part2 = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&part), GM_ERR_OK);
    // A second partition, so that a body can be placed where the marks of the first are not taken.
    EXPECT_EQ(GM_PARTITION_create_empty(&part2), GM_ERR_OK);
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 40, 20, &block), GM_ERR_OK);
    const GM_tag_t base = block;
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
    GM_tag_t m1 = 0, m2 = 0, q1 = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m1), GM_ERR_OK);
    f.values.push_back(step(block, {"pocket", GM_boolean_subtract, false, {{2, 2, 4}}, {{8, 8, 16}}, NAN}));
    f.names.push_back("pocket code");
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m2), GM_ERR_OK);
    // the channel: all the way through in y and z between the columns
    GM_tag_t tool = stepTool("channel", false, GM_vector_t{{2, 50, 30}}, GM_vector_t{{19, -5, -5}});
    // The channel spans x 19 to 21, within the gap 17 to 23 between the second and third columns.
    // It meets no grid pocket and leaves two bodies 19 wide, each with eight of the grid's
    // pockets.
    EXPECT_EQ(nFaults(block), 0);
    EXPECT_EQ(nFaults(tool), 0);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t result{};
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    // The tags are copied because the result, and its array with it, is freed a few lines on.
    std::vector<GM_tag_t> bodies(result.bodies, result.bodies + result.n_bodies);
    f.values.push_back(result.status);
    f.names.push_back("channel status");
    f.values.push_back(result.n_bodies);
    f.names.push_back("channel bodies");
    GM_boolean_r_f(&result);
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
    // One part is expected to keep the block's tag; the other is whichever body has a different
    // one. It stays 0 if the block was not split, and the steps on it are then left out.
    GM_tag_t other = 0;
    for (GM_tag_t b : bodies)
        if (b != block) other = b;
    f.body(block, base, "left");
    f.body(other, base, "right");
    // This mark holds both halves before either is cut further.
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &q1), GM_ERR_OK);
    f.values.push_back(step(block, {"left pocket", GM_boolean_subtract, false, {{2, 2, 4}}, {{8, 28, 16}}, NAN}));
    f.names.push_back("left code");
    if (other) {
        f.values.push_back(step(other, {"right pocket", GM_boolean_subtract, false, {{2, 2, 4}}, {{28, 8, 16}}, NAN}));
        f.names.push_back("right code");
        f.body(other, base, "right after");
    }
    GM_tag_t m3 = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m3), GM_ERR_OK);
    EXPECT_EQ(GM_PMARK_goto(q1), GM_ERR_OK);
    f.body(block, base, "left at q1");
    f.body(other, base, "right at q1");
    if (other) {
        // After going back, the right half gets its pocket at y = 28 instead of 8, so what was
        // remembered of the undone cut no longer fits.
        f.values.push_back(step(other, {"right pocket 2", GM_boolean_subtract, false, {{2, 2, 4}}, {{28, 28, 16}}, NAN}));
        f.names.push_back("right code 2");
    }
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m3), GM_ERR_OK);
    // This mark is older than the channel, so the block is whole again, and whether the right half
    // still exists is recorded as a fact of its own.
    EXPECT_EQ(GM_PMARK_goto(m2), GM_ERR_OK);
    f.body(block, base, "block at m2");
    f.values.push_back(alive(other) ? 1 : 0);
    f.names.push_back("right alive at m2");
    // The pocket spans x 18 to 20 and so cuts into material the undone channel had removed from 19
    // on. It can only come out right if nothing of the split lingers.
    f.values.push_back(step(block, {"after m2", GM_boolean_subtract, false, {{2, 2, 4}}, {{18, 18, 16}}, NAN}));
    f.names.push_back("after m2 code");
    GM_tag_t copy = 0;
    EXPECT_EQ(GM_ENTITY_copy(block, &copy), GM_ERR_OK);
    // The copy leaves the partition of the block, which is then marked, cut and taken back to m1.
    // The copy's facts are read before and after that return.
    EXPECT_EQ(GM_BODY_change_partition(copy, part2), GM_ERR_OK);
    GM_tag_t q2 = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(part2, &q2), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m3), GM_ERR_OK);
    f.values.push_back(step(block, {"after copy", GM_boolean_subtract, false, {{2, 2, 4}}, {{28, 18, 16}}, NAN}));
    f.names.push_back("after copy code");
    EXPECT_EQ(GM_PARTITION_make_pmark(part, &m3), GM_ERR_OK);
    f.body(copy, base, "copy");
    f.body(block, base, "block end");
    EXPECT_EQ(GM_PMARK_goto(m1), GM_ERR_OK);
    f.body(block, base, "block at m1");
    f.body(copy, base, "copy at m1");
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    GM_ENTITY_delete(1, &block);
    // The copy goes before the partition it was moved to is deleted.
    if (alive(copy)) GM_ENTITY_delete(1, &copy);
    GM_PARTITION_delete(part2);
    return f;
}

TEST(RememberedAnswers, SplitBodiesGiveTheSameFacts) {
    sameFactsInEveryMode(splitScript);
}

// A long run of local pockets on a block with a 6 x 6 grid, every fourth one
// joining two grid pockets (edges taken away), the body raised by 1 half
// way (the later tools then leave voids inside), a mark, and the run's
// second half again after going back to it.
Facts longScript(int mode) {
    setAll(mode);
    int localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    Facts f;
    GM_tag_t part = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&part), GM_ERR_OK);
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &block), GM_ERR_OK);
    const GM_tag_t base = block;
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 36, 6, 10, 3, 4, 20, 5), GM_ERR_OK);
    GM_tag_t mark = 0;
    std::vector<ToolStep> steps;
    for (int k = 0; k < 24; ++k) {
        // Five columns of steps on a grid of six, so that column c + 1 always exists for a join.
        // For k = 7, c is 2 and r is 1: the tool starts at (25, 14) and runs 8 along x to 33, the
        // near wall of the next pocket.
        const int c = k % 5, r = k / 5;
        if (k % 4 == 3)  // joins grid pockets (c, r) and (c + 1, r)
            steps.push_back({"join", GM_boolean_subtract, false, {{8, 2, 5}}, {{5.0 + c * 10, 4.0 + r * 10, 15}}, NAN});
        else
            steps.push_back({"between", GM_boolean_subtract, false, {{2, 2, 4}}, {{8.0 + c * 10, 8.0 + r * 10, 16}}, NAN});
    }
    for (int round = 0; round < 2; ++round) {
        for (size_t k = 0; k < steps.size(); ++k) {
            // The mark already holds the result of steps 0 to 11, so the second round starts at
            // 12.
            if (round == 1 && k < 12) continue;
            f.values.push_back(step(block, steps[k]));
            f.names.push_back("code");
            f.body(block, base, std::string(steps[k].name) + " " + std::to_string(k));
            // Unlike in script, the move comes before the mark, so going back keeps the body
            // raised and the second round repeats steps 12 to 23 on the very state they first met.
            if (round == 0 && k == 11) {
                GM_tag_t t = 0;
                EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, 1}}, &t), GM_ERR_OK);
                EXPECT_EQ(GM_BODY_transform(block, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
                GM_ENTITY_delete(1, &t);
                EXPECT_EQ(GM_PARTITION_make_pmark(part, &mark), GM_ERR_OK);
            }
        }
        if (round == 0) {
            // Undoes the second half before it is run again; both runs of it are recorded in the
            // facts.
            EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        }
    }
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    GM_ENTITY_delete(1, &block);
    return f;
}

TEST(RememberedAnswers, LongRunsWithJoinsGiveTheSameFacts) {
    sameFactsInEveryMode(longScript);
}

}  // namespace remembered_answers
