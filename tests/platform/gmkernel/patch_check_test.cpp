// The check of a patch: a solid made from a valid solid by replacing some of
// its faces (the local boolean's result) is judged from the faces put in and
// the shell where the change touched it. Its answer must be OCCT's check of
// the whole result wherever it gives one: valid patches pass, and patches
// turned over, left open, doubled, lifted off their edges or missing a loop
// are refused. Pockets cut one after another, past the length at which the
// record of what passed is made whole again, and a pocket cut after going
// back to a mark, each agree with the whole check.
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// A block 40 x 40 x 20 with 16 pockets 4 x 4 x 5 in its top face (corners at
// 3 + 10 i, 3 + 10 j): 86 faces, the top holding 17 loops.
constexpr double kPatchSide = 40, kPatchHeight = 20, kPatchPitch = 10, kPatchOffset = 3, kPatchPocket = 4,
                 kPatchDepth = 5;

GM_tag_t patchCheckBlock() {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(kPatchSide, kPatchSide, kPatchHeight, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, kPatchPitch, kPatchOffset, kPatchPocket, kPatchHeight,
                                      kPatchDepth),
              GM_ERR_OK);
    return block;
}

// The faces of the pocket at (x0, y0) (its four walls and its floor), found
// by their centres.
std::vector<GM_tag_t> pocketFaces(GM_tag_t block, double x0, double y0) {
    const double mid = kPatchPocket / 2, floor = kPatchHeight - kPatchDepth, wall = kPatchHeight - kPatchDepth / 2;
    return {faceAt(block, x0, y0 + mid, wall),     faceAt(block, x0 + kPatchPocket, y0 + mid, wall),
            faceAt(block, x0 + mid, y0, wall),     faceAt(block, x0 + mid, y0 + kPatchPocket, wall),
            faceAt(block, x0 + mid, y0 + mid, floor)};
}

struct PatchCheckCase {
    const char* name;
    int how;
    int patch;  // the patch check's answer (-1: it leaves the patch to the whole check)
    int whole;  // OCCT's check of the whole result
};

const PatchCheckCase kPatchCheckCases[] = {
    {"Remade", GM_TEST_patch_remade, 1, 1},
    {"TurnedOver", GM_TEST_patch_turned, 0, 0},
    {"TakenAway", GM_TEST_patch_dropped, -1, 0},
    {"PutInTwice", GM_TEST_patch_twice, 0, 0},
    {"LiftedOffItsEdges", GM_TEST_patch_lifted, 0, 0},
    {"LastLoopLost", GM_TEST_patch_loop_lost, 0, 0},
};

class PatchCheckFaults : public ::testing::TestWithParam<PatchCheckCase> {};

TEST_P(PatchCheckFaults, AnswersAsTheWholeCheck) {
    const PatchCheckCase& c = GetParam();
    const GM_tag_t block = patchCheckBlock();
    const GM_tag_t top = faceAt(block, kPatchSide / 2, kPatchSide / 2, kPatchHeight);
    const std::vector<GM_tag_t> pocket = pocketFaces(block, kPatchOffset, kPatchOffset);
    const GM_tag_t wall = pocket.front(), floor = pocket.back();
    ASSERT_NE(top, 0);
    std::vector<GM_tag_t> topAndPocket = pocketFaces(block, 13, 13);
    topAndPocket.push_back(top);
    const std::vector<std::pair<std::string, std::vector<GM_tag_t>>> patches = {
        {"top", {top}}, {"floor", {floor}}, {"wall", {wall}}, {"top and a pocket", topAndPocket}};
    for (const auto& [what, faces] : patches) {
        SCOPED_TRACE(what);
        int patch = -2, whole = -2;
        ASSERT_EQ(GM_TEST_patch_check_faces(block, (int)faces.size(), faces.data(), c.how, &patch, &whole),
                  GM_ERR_OK);
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(patch, c.patch);
    }
    // the body itself is left as it was
    EXPECT_EQ(nFaults(block), 0);
    EXPECT_NEAR(amount(block), kPatchSide * kPatchSide * kPatchHeight - 16 * 80, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, PatchCheckFaults, ::testing::ValuesIn(kPatchCheckCases),
                         [](const ::testing::TestParamInfo<PatchCheckCase>& i) { return std::string(i.param.name); });

TEST(PatchCheck, RefusesBadArguments) {
    const GM_tag_t block = patchCheckBlock();
    const GM_tag_t top = faceAt(block, kPatchSide / 2, kPatchSide / 2, kPatchHeight);
    const GM_tag_t other = box(100, 0, 0, 1, 1, 1);
    const GM_tag_t otherFace = faces(other).front();
    int patch = 0, whole = 0;
    EXPECT_EQ(GM_TEST_patch_check_faces(block, 1, &top, 99, &patch, &whole), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_patch_check_faces(block, 0, &top, GM_TEST_patch_remade, &patch, &whole), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_patch_check_faces(block, 1, &otherFace, GM_TEST_patch_remade, &patch, &whole),
              GM_ERR_wrong_class);
    EXPECT_EQ(GM_TEST_patch_check_counts(2, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
}

struct PatchCounts {
    int passed = 0, failed = 0, notApplicable = 0, disagreed = 0;
    static PatchCounts Now() {
        PatchCounts c;
        EXPECT_EQ(GM_TEST_patch_check_counts(-1, nullptr, &c.passed, &c.failed, &c.notApplicable, &c.disagreed),
                  GM_ERR_OK);
        return c;
    }
};

// Cuts a pocket 1 x 1 x 2 at (x, y) in the top of the block through the
// boolean, the local route on.
void cutSmallPocket(GM_tag_t block, double x, double y) {
    const GM_tag_t tool = box(x, y, kPatchHeight - 2, 1, 1, 3);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
}

// Pockets one after another in a bare block (the first few too small a body
// for the local route), then one after going back to a mark taken before
// the last: every answer of the patch check is the whole check's, most
// pockets are judged by it, and volume, validity and topology are the
// whole shape's.
TEST(PatchCheck, PocketsInTurnAgreeWithTheWholeCheck) {
    int previousRoute = 0, previousCompare = 0;
    GM_TEST_local_boolean(1, &previousRoute, nullptr, nullptr);
    ASSERT_EQ(GM_TEST_patch_check_counts(1, &previousCompare, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    const PatchCounts before = PatchCounts::Now();

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(kPatchSide, kPatchSide, kPatchHeight, &block), GM_ERR_OK);
    constexpr int kRows = 6;
    constexpr double kSmallPitch = 6, kSmallOffset = 2;
    for (int i = 0; i < kRows; ++i)
        for (int j = 0; j < kRows; ++j) cutSmallPocket(block, kSmallOffset + kSmallPitch * i, kSmallOffset + kSmallPitch * j);
    const PatchCounts cut = PatchCounts::Now();
    EXPECT_EQ(cut.disagreed - before.disagreed, 0);
    EXPECT_EQ(cut.failed - before.failed, 0);
    EXPECT_GE(cut.passed - before.passed, kRows * kRows - 4);
    const double volume = kPatchSide * kPatchSide * kPatchHeight - kRows * kRows * 2;
    EXPECT_NEAR(amount(block), volume, 1e-6);
    EXPECT_EQ(faces(block).size(), 6u + 5u * kRows * kRows);
    GM_logical_t derived = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
    EXPECT_TRUE(derived);

    // a mark, a pocket, back to the mark, another pocket elsewhere
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const std::vector<GM_tag_t> facesAtMark = faces(block);
    cutSmallPocket(block, 5, 5);
    EXPECT_NEAR(amount(block), volume - 2, 1e-6);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_EQ(faces(block), facesAtMark);
    EXPECT_NEAR(amount(block), volume, 1e-6);
    cutSmallPocket(block, 5, 11);
    EXPECT_NEAR(amount(block), volume - 2, 1e-6);
    EXPECT_EQ(nFaults(block), 0);
    EXPECT_EQ(faces(block).size(), 6u + 5u * (kRows * kRows + 1));
    derived = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
    EXPECT_TRUE(derived);
    const PatchCounts after = PatchCounts::Now();
    EXPECT_EQ(after.disagreed - before.disagreed, 0);
    EXPECT_EQ(after.passed - cut.passed, 2);
    EXPECT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);

    GM_TEST_patch_check_counts(previousCompare, nullptr, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_local_boolean(previousRoute, nullptr, nullptr, nullptr);
}

// Round posts (r 1, 2 high, on the top) and round holes (r 1, 2 deep) one
// after another through the boolean, the local route on: the cylinders'
// sides close on their seams, which the patch check counts as the seam's
// face using it both ways round. Every answer is the whole check's, most
// are the patch check's own, and volume and topology are the whole shape's.
TEST(PatchCheck, RoundPostsAndHolesInTurnAgreeWithTheWholeCheck) {
    struct Case {
        const char* name;
        int function;  // GM_boolean_unite: posts standing on the top; subtract: holes
        double sign;
    };
    const Case cases[] = {{"posts", GM_boolean_unite, 1}, {"holes", GM_boolean_subtract, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int previousRoute = 0, previousCompare = 0;
        GM_TEST_local_boolean(1, &previousRoute, nullptr, nullptr);
        ASSERT_EQ(GM_TEST_patch_check_counts(1, &previousCompare, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const PatchCounts before = PatchCounts::Now();

        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(kPatchSide, kPatchSide, kPatchHeight, &block), GM_ERR_OK);
        constexpr int kRows = 5;
        constexpr double kRoundPitch = 7, kRoundOffset = 4, kRadius = 1, kReach = 2;
        auto place = [&](double x, double y) {
            // a post from the top up, a hole from 2 below the top to 1 above it
            const double z0 = c.function == GM_boolean_unite ? kPatchHeight : kPatchHeight - kReach;
            const double z1 = c.function == GM_boolean_unite ? kPatchHeight + kReach : kPatchHeight + 1;
            // (a circle swept, as a feature makes its tool)
            GM_tag_t tool = 0, move = 0;
            ASSERT_EQ(GM_TEST_make_circle_wire(kRadius, &tool), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, z0}}, &move), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(tool, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
            GM_sweep_r_t swept{};
            ASSERT_EQ(GM_BODY_sweep(tool, GM_vector_t{{0, 0, z1 - z0}}, &swept), GM_ERR_OK);
            GM_sweep_r_f(&swept);
            GM_boolean_o10_t o = options10(c.function);
            GM_boolean_r_t res{};
            ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
            GM_boolean_r_f(&res);
        };
        for (int i = 0; i < kRows; ++i)
            for (int j = 0; j < kRows; ++j) place(kRoundOffset + kRoundPitch * i, kRoundOffset + kRoundPitch * j);
        const PatchCounts made = PatchCounts::Now();
        EXPECT_EQ(made.disagreed - before.disagreed, 0);
        EXPECT_EQ(made.failed - before.failed, 0);
        EXPECT_GE(made.passed - before.passed, kRows * kRows - 4);
        const double each = M_PI * kRadius * kRadius * kReach;
        const double volume = kPatchSide * kPatchSide * kPatchHeight + c.sign * kRows * kRows * each;
        EXPECT_NEAR(amount(block), volume, 1e-6);
        // a post: side and top; a hole: side and floor
        EXPECT_EQ(faces(block).size(), 6u + 2u * kRows * kRows);
        GM_logical_t derived = 0;
        EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
        EXPECT_TRUE(derived);

        // a mark, one more, back to the mark, another elsewhere
        GM_tag_t partition = 0, mark = 0;
        ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
        const std::vector<GM_tag_t> facesAtMark = faces(block);
        place(37.5, 2.5);
        EXPECT_NEAR(amount(block), volume + c.sign * each, 1e-6);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        EXPECT_EQ(faces(block), facesAtMark);
        EXPECT_NEAR(amount(block), volume, 1e-6);
        place(2.5, 37.5);
        EXPECT_NEAR(amount(block), volume + c.sign * each, 1e-6);
        EXPECT_EQ(nFaults(block), 0);
        derived = 0;
        EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
        EXPECT_TRUE(derived);
        const PatchCounts after = PatchCounts::Now();
        EXPECT_EQ(after.disagreed - before.disagreed, 0);
        EXPECT_EQ(after.failed - before.failed, 0);
        EXPECT_EQ(after.passed - made.passed, 2);
        EXPECT_EQ(GM_PMARK_delete(mark), GM_ERR_OK);

        GM_TEST_patch_check_counts(previousCompare, nullptr, nullptr, nullptr, nullptr, nullptr);
        GM_TEST_local_boolean(previousRoute, nullptr, nullptr, nullptr);
    }
}

}  // namespace
