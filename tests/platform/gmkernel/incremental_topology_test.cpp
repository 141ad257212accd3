// The rebuild after a local boolean derives only what the boolean touched.
// After every step of a table of changes (pockets, bosses, a hole through
// the block, pockets breaking into a pocket and into the hole, a hole across
// the hole's seam, a pocket from below) the body's topology is exactly what
// deriving its whole shape gives: every list in kernel order, every record,
// every tag and the shape index. The same holds after going back to a mark
// taken before a step and doing the step again, and with the route compared
// against the whole derivation at every rebuild. The boolean's answers (the
// faces' tracking, the edges it made) are the same whichever way the rebuild
// went.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

const double kUnknown = kNaN;

// On a block 40 x 30 x 20.
const ToolStep kIncrementalSteps[] = {
    {"pocket in the top", GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 2, 15}}, -80},
    {"second pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 2, 15}}, -80},
    {"hole through", GM_boolean_subtract, true, {{1.5, 0, 30}}, {{20, 20, -5}}, -kPi * 2.25 * 20},
    {"pocket in the first pocket's floor", GM_boolean_subtract, false, {{2, 2, 2}}, {{3, 3, 13}}, -8},
    {"pocket breaking into the second pocket", GM_boolean_subtract, false, {{4, 2, 3}}, {{12, 3, 17}}, -12},
    {"boss on the top", GM_boolean_unite, true, {{2, 0, 3}}, {{30, 10, 20}}, kPi * 4 * 3},
    {"block boss on the top", GM_boolean_unite, false, {{3, 3, 2}}, {{30, 22, 20}}, 18},
    {"pocket breaking into the hole", GM_boolean_subtract, false, {{4, 2, 4}}, {{21, 19, 16}}, kUnknown},
    {"hole across the hole's seam", GM_boolean_subtract, true, {{0.5, 0, 30}}, {{21.5, 20, -5}}, kUnknown},
    {"pocket from below", GM_boolean_subtract, false, {{4, 4, 3}}, {{30, 2, -1}}, -32},
    {"pocket through the low x side", GM_boolean_subtract, false, {{3, 4, 4}}, {{-1, 12, 8}}, -32},
};

std::vector<GM_tag_t> bodyEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* t = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &t), GM_ERR_OK);
    return handed(n, t);
}

// What a boolean answered besides the body: its face tracking entries
// (track, class, originals, products, each list flattened) and the edges it
// made.
struct BooleanAnswers {
    std::vector<std::vector<GM_tag_t>> tracking;
    std::vector<GM_tag_t> made;
};

// The boolean of a step, with its tracking and made edges. Every face
// entry's originals were faces of the body and its products are; the made
// edges are the body's edges that were not, in the body's order.
BooleanAnswers incrementalBoolean(GM_tag_t body, GM_tag_t tool, int function, const std::string& what) {
    const std::vector<GM_tag_t> facesBefore = faces(body), edgesBefore = bodyEdges(body);
    GM_boolean_o10_t o = options10(function);
    GM_boolean_r_t result{};
    GM_track_r_t track{};
    BooleanAnswers out;
    EXPECT_EQ(GM_BODY_boolean(body, 1, &tool, &o, &track, &result), GM_ERR_OK) << what;
    const std::vector<GM_tag_t> facesAfter = faces(body), edgesAfter = bodyEdges(body);
    auto among = [](const std::vector<GM_tag_t>& list, GM_tag_t t) {
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    for (int k = 0; k < track.n_entries; ++k) {
        const GM_track_entry_t& e = track.entries[k];
        std::vector<GM_tag_t> flat{e.track, e.cls};
        for (int i = 0; i < e.n_originals; ++i) flat.push_back(e.originals[i]);
        flat.push_back(-1);
        for (int i = 0; i < e.n_products; ++i) flat.push_back(e.products[i]);
        out.tracking.push_back(flat);
        if (e.cls != GM_CLASS_face) continue;
        // (a created entry's originals are the tool's faces)
        for (int i = 0; i < e.n_originals && e.track != GM_track_created; ++i) {
            EXPECT_TRUE(among(facesBefore, e.originals[i])) << what << ": entry " << k;
        }
        for (int i = 0; i < e.n_products; ++i) {
            EXPECT_TRUE(among(facesAfter, e.products[i])) << what << ": entry " << k;
        }
    }
    out.made.assign(result.entities, result.entities + result.n_entities);
    std::vector<GM_tag_t> made;
    for (GM_tag_t e : edgesAfter)
        if (!among(edgesBefore, e)) made.push_back(e);
    EXPECT_EQ(out.made, made) << what;
    EXPECT_FALSE(out.tracking.empty()) << what;
    GM_track_r_f(&track);
    GM_boolean_r_f(&result);
    return out;
}

// The body's one shell lists the body's faces, in the body's order, each
// forward.
void expectShellListsTheBodysFaces(GM_tag_t body, const std::string& what) {
    int n = 0;
    GM_tag_t* shells = nullptr;
    ASSERT_EQ(GM_BODY_ask_shells(body, &n, &shells), GM_ERR_OK) << what;
    const std::vector<GM_tag_t> shellList = handed(n, shells);
    ASSERT_EQ(shellList.size(), 1u) << what;
    GM_tag_t* listed = nullptr;
    ASSERT_EQ(GM_SHELL_ask_faces(shellList[0], &n, &listed), GM_ERR_OK) << what;
    EXPECT_EQ(handed(n, listed), faces(body)) << what;
    GM_logical_t* senses = nullptr;
    ASSERT_EQ(GM_SHELL_ask_oriented_faces(shellList[0], &n, &listed, &senses), GM_ERR_OK) << what;
    EXPECT_EQ(handed(n, listed), faces(body)) << what;
    EXPECT_TRUE(std::all_of(senses, senses + n, [](GM_logical_t v) { return v != 0; })) << what;
    GM_MEMORY_free(senses);
}

// Does the step; the body is then checked against the whole derivation.
void doIncrementalStep(GM_tag_t body, const ToolStep& s, const std::string& when) {
    const double before = amount(body);
    GM_tag_t tool = stepTool(s);
    // both known valid, as a feature's target and tool are
    EXPECT_EQ(nFaults(body), 0) << s.name << when;
    EXPECT_EQ(nFaults(tool), 0) << s.name << when;
    incrementalBoolean(body, tool, s.function, s.name + when);
    if (::testing::Test::HasFatalFailure()) return;
    GM_logical_t same = 0, valid = 0;
    ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
    EXPECT_TRUE(same) << s.name << when;
    expectShellListsTheBodysFaces(body, s.name + when);
    ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid) << s.name << when;
    if (!std::isnan(s.change)) {
        EXPECT_NEAR(amount(body) - before, s.change, 1e-6) << s.name << when;
    }
}

struct RebuildCounts {
    int incremental = 0, whole = 0, mismatches = 0;
};

RebuildCounts rebuildCounts() {
    RebuildCounts c;
    EXPECT_EQ(GM_TEST_topology_rebuild(-1, nullptr, &c.incremental, &c.whole, &c.mismatches), GM_ERR_OK);
    return c;
}

// The rebuilds from the change so far that lined the shell's faces up from
// the boolean's account of the shell instead of walking it.
int facesFromChange() {
    int n = 0;
    EXPECT_EQ(GM_TEST_topology_faces_from_change(&n), GM_ERR_OK);
    return n;
}

class IncrementalTopology : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        GM_TEST_local_boolean(1, &localBefore_, nullptr, nullptr);
        GM_TEST_topology_rebuild(GetParam(), &modeBefore_, nullptr, nullptr, nullptr);
        start_ = rebuildCounts();
    }
    void TearDown() override {
        GM_TEST_topology_rebuild(modeBefore_, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(localBefore_, nullptr, nullptr, nullptr);
    }
    // The rebuilds since the test began.
    RebuildCounts since() const {
        RebuildCounts now = rebuildCounts();
        return {now.incremental - start_.incremental, now.whole - start_.whole, now.mismatches - start_.mismatches};
    }

private:
    int localBefore_ = 1, modeBefore_ = 1;
    RebuildCounts start_;
};

// Each step in turn on one block; the volume at the end is the block's
// with every worked-out change.
TEST_P(IncrementalTopology, EveryStepGivesTheWholeDerivation) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    const int linedAtStart = facesFromChange();
    for (const ToolStep& s : kIncrementalSteps) doIncrementalStep(body, s, "");
    const RebuildCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (GetParam() == 0) {
        EXPECT_EQ(c.incremental, 0);
    } else {
        // every step goes the short way, the ones through the first face too
        EXPECT_EQ(c.incremental, (int)std::size(kIncrementalSteps));
        EXPECT_EQ(c.whole, 0);
    }
    // and each of those lines the shell's faces up from the boolean's account
    EXPECT_EQ(facesFromChange() - linedAtStart, c.incremental);
    GM_ENTITY_delete(1, &body);
}

// Before each step a mark; the step, back to the mark (the topology as it
// was, still the whole derivation), and the step again. (The live version
// and the one its body replaced last keep what the short way needs; see
// ARegeneratedStepGoesTheShortWayFromItsMark.)
TEST_P(IncrementalTopology, AStepAfterGoingBackToAMarkGivesTheWholeDerivation) {
    GM_tag_t body = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const int linedAtStart = facesFromChange();
    for (const ToolStep& s : kIncrementalSteps) {
        GM_tag_t mark = 0;
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
        const std::vector<GM_tag_t> facesBefore = faces(body);
        doIncrementalStep(body, s, " (first)");
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK) << s.name;
        GM_logical_t same = 0;
        ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        EXPECT_TRUE(same) << s.name << ": back at the mark";
        expectShellListsTheBodysFaces(body, std::string(s.name) + ": back at the mark");
        EXPECT_EQ(faces(body), facesBefore) << s.name;
        doIncrementalStep(body, s, " (again)");
        GM_PMARK_delete(mark);
    }
    const RebuildCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (GetParam() != 0) {
        // (each step twice)
        EXPECT_EQ(c.incremental, 2 * (int)std::size(kIncrementalSteps));
        EXPECT_EQ(c.whole, 0);
    }
    EXPECT_EQ(facesFromChange() - linedAtStart, c.incremental);
    GM_ENTITY_delete(1, &body);
}

// A feature regenerated on a pocketed block: a mark, the step, back to the
// mark, the step again, three times over, and then back to a mark two steps
// earlier (its version no longer kept for the short way) and the step
// again. Each time the body is the whole derivation, with the same faces,
// edges and volume as the first time (tags relative to the first face the
// step made), and, but for the whole mode, every repeat after going back to
// the last mark went the short way; a step on another body in between
// changes nothing of that.
TEST_P(IncrementalTopology, ARegeneratedStepGoesTheShortWayFromItsMark) {
    GM_tag_t body = 0, other = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &other), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int k = 0; k < 4; ++k) doIncrementalStep(body, kIncrementalSteps[k], " (before)");
    GM_tag_t early = 0, mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &early), GM_ERR_OK);
    doIncrementalStep(body, kIncrementalSteps[4], " (between the marks)");
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const double before = amount(body);
    const std::vector<GM_tag_t> facesBefore = faces(body);
    const ToolStep& step = kIncrementalSteps[5];  // the round boss on the top
    // what the step leaves: faces and edges, tags relative to the step's first new face
    auto relative = [&](const std::vector<GM_tag_t>& list, GM_tag_t base) {
        std::vector<GM_tag_t> out;
        for (GM_tag_t t : list) out.push_back(t >= base ? t - base : t);
        return out;
    };
    auto firstNew = [&]() {
        for (GM_tag_t f : faces(body))
            if (std::find(facesBefore.begin(), facesBefore.end(), f) == facesBefore.end()) return f;
        return GM_tag_t{0};
    };
    doIncrementalStep(body, step, " (first)");
    const double after = amount(body);
    const GM_tag_t base0 = firstNew();
    const std::vector<GM_tag_t> faces0 = relative(faces(body), base0), edges0 = relative(bodyEdges(body), base0);
    for (int round = 0; round < 3; ++round) {
        std::string when = " (again, round ";
        when += std::to_string(round);
        when += ")";
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK) << when;
        EXPECT_EQ(faces(body), facesBefore) << when;
        EXPECT_EQ(amount(body), before) << when;
        if (round == 1) doIncrementalStep(other, kIncrementalSteps[0], " on the other body");
        const RebuildCounts c0 = since();
        doIncrementalStep(body, step, when);
        const RebuildCounts c1 = since();
        EXPECT_EQ(c1.incremental - c0.incremental, GetParam() == 0 ? 0 : 1) << when;
        EXPECT_EQ(c1.mismatches, 0) << when;
        EXPECT_EQ(amount(body), after) << when;
        const GM_tag_t base = firstNew();
        EXPECT_EQ(relative(faces(body), base), faces0) << when;
        EXPECT_EQ(relative(bodyEdges(body), base), edges0) << when;
    }
    // two steps back: that version is rebuilt from its whole shape, alike
    ASSERT_EQ(GM_PMARK_goto(early), GM_ERR_OK);
    doIncrementalStep(body, kIncrementalSteps[4], " (between the marks, again)");
    EXPECT_EQ(amount(body), before);
    EXPECT_EQ(faces(body).size(), facesBefore.size());
    EXPECT_EQ(since().mismatches, 0);
    GM_PMARK_delete(mark);
    GM_PMARK_delete(early);
    GM_ENTITY_delete(1, &other);
    GM_ENTITY_delete(1, &body);
}

int carriedWires() {
    int n = 0;
    EXPECT_EQ(GM_TEST_topology_carried_wires(&n), GM_ERR_OK);
    return n;
}

// The rebuilds so far that passed a face's loops by wire on to the next
// one, and that took them over.
std::pair<int, int> loopsPassedOn() {
    std::pair<int, int> n;
    EXPECT_EQ(GM_TEST_topology_loops_passed_on(&n.first, &n.second), GM_ERR_OK);
    return n;
}

// The rebuilds so far that took the wires of the face whose wires they
// carried from the walk before.
int wiresTakenOver() {
    int n = 0;
    EXPECT_EQ(GM_TEST_topology_wires_taken_over(&n), GM_ERR_OK);
    return n;
}

// The faces so far whose carried wires were found at their old places, and
// of those the faces whose loops' fins were read as runs of the fin list.
std::pair<int, int> wiresByPlace() {
    std::pair<int, int> n;
    EXPECT_EQ(GM_TEST_topology_wires_by_place(&n.first, &n.second), GM_ERR_OK);
    return n;
}

// Every pocket replaces the block's top face, which holds the rims of the
// pockets before it: the rebuild from the change carries those rims and the
// outer wire over whole. On a 60 x 60 x 20 block with a 6 x 6 grid of
// pockets, more pockets between them and one breaking into an earlier rim
// (its loop is derived again) each leave the whole derivation; the same
// after going back to a mark taken after the grid and doing them again.
TEST_P(IncrementalTopology, PocketsOnAPocketedTopCarryItsRims) {
    GM_tag_t body = 0, partition = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const int carriedAtStart = carriedWires();
    const std::pair<int, int> passedAtStart = loopsPassedOn();
    const int wiresAtStart = wiresTakenOver();
    const std::pair<int, int> placedAtStart = wiresByPlace();
    for (int k = 0; k < 36; ++k) {
        const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                              {{3.0 + (k % 6) * 10, 3.0 + (k / 6) * 10, 15}}, -80};
        char when[16];
        std::snprintf(when, sizeof when, " %d", k);
        doIncrementalStep(body, pocket, when);
    }
    // the k-th grid pocket carries the outer wire and the k rims before it
    const int carriedByGrid = carriedWires() - carriedAtStart;
    if (GetParam() == 0)
        EXPECT_EQ(carriedByGrid, 0);
    else
        EXPECT_EQ(carriedByGrid, 36 + 35 * 36 / 2);
    // each grid pocket passes the top face's loops on, and each after the
    // first takes them over from the pocket before
    const std::pair<int, int> passedByGrid = loopsPassedOn();
    EXPECT_EQ(passedByGrid.first - passedAtStart.first, GetParam() == 0 ? 0 : 36);
    EXPECT_EQ(passedByGrid.second - passedAtStart.second, GetParam() == 0 ? 0 : 35);
    // and takes the top face's wires, listed by the pocket before, over
    EXPECT_EQ(wiresTakenOver() - wiresAtStart, GetParam() == 0 ? 0 : 35);
    // and finds them at their places, its loops lined up with them by the
    // pocket before, their fins where that pocket listed them
    EXPECT_EQ(wiresByPlace().first - placedAtStart.first, GetParam() == 0 ? 0 : 35);
    EXPECT_EQ(wiresByPlace().second - placedAtStart.second, GetParam() == 0 ? 0 : 35);
    GM_tag_t mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const std::vector<GM_tag_t> facesAtMark = faces(body);
    const ToolStep more[] = {
        {"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}, -12},
        {"pocket near the far corner", GM_boolean_subtract, false, {{2, 2, 3}}, {{49, 49, 17}}, -12},
        // x 5..9, y 4..6 down to 17: half of it inside the first pocket
        {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12},
        {"pocket after the break", GM_boolean_subtract, false, {{2, 2, 3}}, {{29, 19, 17}}, -12},
    };
    for (const char* when : {" (first)", " (again)"}) {
        for (const ToolStep& s : more) doIncrementalStep(body, s, when);
        // the breaking pocket adds its floor and three walls and notches the
        // first pocket's wall at x = 7
        EXPECT_EQ(faces(body).size(), 6u + 36u * 5u + 3u * 5u + 4u) << when;
        EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - 36 * 80 - 4 * 12, 1e-6) << when;
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        GM_logical_t same = 0;
        ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        EXPECT_TRUE(same) << "back at the mark" << when;
        EXPECT_EQ(faces(body), facesAtMark) << when;
    }
    GM_PMARK_delete(mark);
    const RebuildCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (GetParam() != 0) {
        EXPECT_GT(carriedWires() - carriedAtStart, carriedByGrid);
    }
    GM_ENTITY_delete(1, &body);
}

// The rims a cut carried are carried again by the next cut on the same face
// without a second look at their fins; a cut on another face between them,
// and a cut breaking into a rim carried several times, leave the whole
// derivation all the same.
TEST_P(IncrementalTopology, RimsCarriedAgainAfterCutsElsewhere) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
    const int carriedAtStart = carriedWires();
    const std::pair<int, int> passedAtStart = loopsPassedOn();
    const int wiresAtStart = wiresTakenOver();
    const std::pair<int, int> placedAtStart = wiresByPlace();
    const ToolStep steps[] = {
        {"first rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 2, 15}}, -80},
        {"second rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 2, 15}}, -80},
        {"third rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{18, 2, 15}}, -80},
        {"pocket in the low y side", GM_boolean_subtract, false, {{4, 3, 4}}, {{30, -1, 8}}, -32},
        {"fourth rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{2, 10, 15}}, -80},
        {"fifth rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{10, 10, 15}}, -80},
        // x 4..8, y 3..5 down to 17: half of it inside the first pocket,
        // whose rim the cuts before carried four times
        {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{4, 3, 17}}, -12},
        {"sixth rim", GM_boolean_subtract, false, {{4, 4, 5}}, {{18, 10, 15}}, -80},
    };
    for (const ToolStep& s : steps) doIncrementalStep(body, s, "");
    EXPECT_NEAR(amount(body), 40.0 * 30 * 20 - 6 * 80 - 32 - 12, 1e-6);
    const RebuildCounts c = since();
    EXPECT_EQ(c.mismatches, 0);
    if (GetParam() == 0)
        EXPECT_EQ(carriedWires(), carriedAtStart);
    else
        EXPECT_GT(carriedWires() - carriedAtStart, 10);
    // Every cut passes its face's loops on. A cut on the top takes them over
    // from the cut before when that was on the top too (the second, third,
    // fifth, the breaking one, dropping the first rim's loop and adding its
    // own, and the sixth); after the side's cut the top's loops are read
    // from their records again.
    const std::pair<int, int> passed = loopsPassedOn();
    EXPECT_EQ(passed.first - passedAtStart.first, GetParam() == 0 ? 0 : 8);
    EXPECT_EQ(passed.second - passedAtStart.second, GetParam() == 0 ? 0 : 5);
    // The wires of the face a cut carried go with its walk: the same five
    // cuts on the top take the top's over; the side's cut lists the side's
    // wires, so the fourth rim iterates the top's again.
    EXPECT_EQ(wiresTakenOver() - wiresAtStart, GetParam() == 0 ? 0 : 5);
    // and those five find the top's wires at their places, the breaking
    // one past the first rim's, which it replaced
    EXPECT_EQ(wiresByPlace().first - placedAtStart.first, GetParam() == 0 ? 0 : 5);
    EXPECT_EQ(wiresByPlace().second - placedAtStart.second, GetParam() == 0 ? 0 : 5);
    GM_ENTITY_delete(1, &body);
}

// A grid of 36 pockets cut one by one: 6 + 36 x 5 faces, the topology the
// whole derivation's after the last; the same face, edge and vertex tags in
// the same order, and the same tracking and made edges from each boolean,
// whichever way each rebuild went.
TEST(IncrementalTopologyGrid, PocketGridKeepsTheSameTagsEitherWay) {
    int localBefore = 1, modeBefore = 1;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    std::vector<std::vector<GM_tag_t>> lists[2];
    std::vector<BooleanAnswers> answers[2];
    for (int mode : {0, 1}) {
        GM_TEST_topology_rebuild(mode, mode == 0 ? &modeBefore : nullptr, nullptr, nullptr, nullptr);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
        for (int k = 0; k < 36; ++k) {
            const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                                  {{3.0 + (k % 6) * 10, 3.0 + (k / 6) * 10, 15}}, -80};
            GM_tag_t tool = stepTool(pocket);
            EXPECT_EQ(nFaults(body), 0) << k;
            EXPECT_EQ(nFaults(tool), 0) << k;
            answers[mode].push_back(incrementalBoolean(body, tool, GM_boolean_subtract, "grid pocket"));
        }
        GM_logical_t same = 0;
        ASSERT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
        EXPECT_TRUE(same) << "mode " << mode;
        EXPECT_EQ(faces(body).size(), 6u + 36u * 5u);
        EXPECT_NEAR(amount(body), 60.0 * 60 * 20 - 36 * 80, 1e-6);
        int n = 0;
        GM_tag_t* t = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(body, &n, &t), GM_ERR_OK);
        std::vector<GM_tag_t> edges = handed(n, t);
        ASSERT_EQ(GM_BODY_ask_vertices(body, &n, &t), GM_ERR_OK);
        std::vector<GM_tag_t> vertices = handed(n, t);
        // tags relative to the block's first face: both runs hand out the same sequence
        const GM_tag_t base = faces(body).front();
        for (auto* list : {&edges, &vertices})
            for (GM_tag_t& x : *list) x -= base;
        for (BooleanAnswers& a : answers[mode]) {
            for (GM_tag_t& x : a.made) x -= base;
            for (auto& entry : a.tracking)
                for (size_t i = 2; i < entry.size(); ++i)
                    if (entry[i] > 0) entry[i] -= base;
        }
        std::vector<GM_tag_t> faceList = faces(body);
        for (GM_tag_t& x : faceList) x -= base;
        lists[mode] = {faceList, edges, vertices};
        GM_ENTITY_delete(1, &body);
    }
    EXPECT_EQ(lists[0], lists[1]);
    ASSERT_EQ(answers[0].size(), answers[1].size());
    for (size_t k = 0; k < answers[0].size(); ++k) {
        EXPECT_EQ(answers[0][k].tracking, answers[1][k].tracking) << "pocket " << k;
        EXPECT_EQ(answers[0][k].made, answers[1][k].made) << "pocket " << k;
    }
    GM_TEST_topology_rebuild(modeBefore, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
}

// The table's steps on one block, those through the block's first face (the
// hole through, the pocket from below) among them: the body's faces, edges,
// vertices, shell and regions come out with the same tags in the same order
// (less the body's) whichever way each rebuild went, so the shell and the
// solid region follow the first face as the whole derivation has them.
TEST(IncrementalTopologyTags, StepsThroughTheFirstFaceTagTheShellAndRegionsAlike) {
    int localBefore = 1, modeBefore = 1;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    GM_TEST_topology_rebuild(-1, &modeBefore, nullptr, nullptr, nullptr);
    std::vector<std::vector<GM_tag_t>> lists[2];
    for (int mode : {0, 1}) {
        GM_TEST_topology_rebuild(mode, nullptr, nullptr, nullptr, nullptr);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &body), GM_ERR_OK);
        for (const ToolStep& s : kIncrementalSteps) {
            doIncrementalStep(body, s, mode == 0 ? " (whole)" : " (from the change)");
            std::vector<GM_tag_t> step;
            for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices, GM_BODY_ask_shells,
                             GM_BODY_ask_regions}) {
                const std::vector<GM_tag_t> t = tagsLess(body, ask, body);
                step.insert(step.end(), t.begin(), t.end());
                step.push_back(-1);
            }
            lists[mode].push_back(step);
        }
        GM_ENTITY_delete(1, &body);
    }
    ASSERT_EQ(lists[0].size(), lists[1].size());
    for (size_t k = 0; k < lists[0].size(); ++k) EXPECT_EQ(lists[0][k], lists[1][k]) << kIncrementalSteps[k].name;
    GM_TEST_topology_rebuild(modeBefore, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, IncrementalTopology, ::testing::Values(0, 1, 2), [](const auto& info) {
    return std::string(info.param == 0 ? "Whole" : info.param == 1 ? "Incremental" : "Compared");
});

}  // namespace
