// The check of a face that passed with many loops and gained or lost a few
// reads each old loop's edges again only when they may have changed: an old
// loop remembered as passed is handed to OCCT's check again once an edge's
// or a vertex's precision is raised in place behind the kernel's back, or an
// edge gains a curve on another surface, after going back to a mark as well,
// and every mode of the reads (every wire read again, remembered, both
// compared) gives the same loops to check and the same part after the next
// pocket.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace looppass {

constexpr int kWhole = 0, kRemembered = 1, kCompared = 2;
constexpr double kRaisedPrecision = 1e-5;  // far above the block's own, far below its sizes
constexpr int kRaisedLoop = 5;             // a pocket's rim in the top's list of loops

struct RaiseCase {
    const char* name;
    int what;       // GM_TEST_raise_edge, GM_TEST_raise_vertex or GM_TEST_raise_curve
    bool rollback;  // three more pockets, then back to a mark taken before them
};
const RaiseCase kRaiseCases[] = {
    {"edge precision", GM_TEST_raise_edge, false},
    {"vertex precision", GM_TEST_raise_vertex, false},
    {"edge precision after going back to a mark", GM_TEST_raise_edge, true},
    {"vertex precision after going back to a mark", GM_TEST_raise_vertex, true},
    {"a curve on another surface", GM_TEST_raise_curve, false},
    {"a curve on another surface after going back to a mark", GM_TEST_raise_curve, true},
};

struct RaiseFacts {
    int loops = 0, checked = 0, checkedAgain = 0, checkedRaised = 0;
    double volume = 0;
    int faces = 0, faults = -1, taken = 0;
    bool operator==(const RaiseFacts& o) const {
        return loops == o.loops && checked == o.checked && checkedAgain == o.checkedAgain &&
               checkedRaised == o.checkedRaised && std::abs(volume - o.volume) <= 1e-9 && faces == o.faces &&
               faults == o.faults && taken == o.taken;
    }
};

ToolStep pocketAt(double x, double y) {
    return ToolStep{"pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{x, y, 15}}, -80};
}

// On a block 60 x 60 x 20 a 4 x 4 grid of pockets 4 x 4 x 5 (the top then
// holds 17 loops), the case's raise on the top's loop kRaisedLoop, and one
// more pocket.
RaiseFacts runRaise(const RaiseCase& c, int mode) {
    int before = 0;
    GM_TEST_local_patch_reads(mode, &before, nullptr, nullptr);
    RaiseFacts f;
    GM_tag_t body = 0, partition = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (int k = 0; k < 16; ++k) doToolStep(body, pocketAt(3.0 + (k % 4) * 10, 3.0 + (k / 4) * 10), c.name);
    GM_tag_t mark = 0;
    if (c.rollback) {
        EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
        for (double y : {3.0, 13.0, 23.0}) doToolStep(body, pocketAt(53, y), c.name);
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    }
    GM_tag_t top = faceAt(body, 30, 30, 20);
    EXPECT_EQ(GM_TEST_face_loops_to_check(top, &f.loops, &f.checked), GM_ERR_OK);
    // (asked again: in the remembering modes each old loop's pass is remembered now)
    int loops = 0;
    EXPECT_EQ(GM_TEST_face_loops_to_check(top, &loops, &f.checkedAgain), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_raise_loop_precision(top, kRaisedLoop, c.what, kRaisedPrecision), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_face_loops_to_check(top, &loops, &f.checkedRaised), GM_ERR_OK);
    int taken0 = 0, taken1 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken0, nullptr);
    doToolStep(body, pocketAt(43, 43), c.name);
    GM_TEST_local_boolean(-1, nullptr, &taken1, nullptr);
    f.taken = taken1 - taken0;
    f.volume = amount(body);
    f.faces = (int)faces(body).size();
    f.faults = nFaults(body);
    if (mark) GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
    return f;
}

TEST(LoopPass, AnOldLoopChangedInPlaceIsCheckedAgain) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    for (const RaiseCase& c : kRaiseCases) {
        SCOPED_TRACE(c.name);
        const RaiseFacts whole = runRaise(c, kWhole);
        // the top as it passed: only its outer loop is looked at again
        EXPECT_EQ(whole.loops, 17);
        EXPECT_EQ(whole.checked, 1);
        EXPECT_EQ(whole.checkedAgain, 1);
        // the loop changed in place is handed to OCCT's check again
        EXPECT_GT(whole.checkedRaised, 1);
        EXPECT_LE(whole.checkedRaised, 17);
        // the pocket after it: 60 x 60 x 20 less 17 pockets of 80, through the local route
        EXPECT_NEAR(whole.volume, 72000.0 - 17 * 80, 1e-6);
        EXPECT_EQ(whole.faces, 6 + 17 * 5);
        EXPECT_EQ(whole.faults, 0);
        EXPECT_EQ(whole.taken, 1);
        EXPECT_TRUE(runRaise(c, kRemembered) == whole);
        EXPECT_TRUE(runRaise(c, kCompared) == whole);
    }
    int compared1 = 0, differed1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, &differed1), GM_ERR_OK);
    EXPECT_GT(compared1, compared0);
    EXPECT_EQ(differed1, differed0);
}

}  // namespace looppass
