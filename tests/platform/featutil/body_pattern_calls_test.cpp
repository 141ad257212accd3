// The body pattern's heavy calls: clashes of a target block with a second
// block apart, touching and overlapping it; the move of a copy; the validity
// checks of a sound and a broken copy; the labels they journal under.

#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <featutil/fu_body_pattern.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// A block dx x dy x dz with its lowest corner moved to (x, 0, 0).
GM_tag_t BlockAt(double x, double dx, double dy, double dz) {
    GM_tag_t block = 0;
    // EXPECT is used because ASSERT returns without a value, which a function that returns a tag
    // cannot do.
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &block), GM_ERR_OK);
    // The kit makes the block with its lowest corner at the origin, so x = 0 needs no move.
    if (x != 0.0) {
        int t = 0;
        EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, 0, 0}}, &t), GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(block, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
        // The transform is an entity of its own and is no longer needed once it has been applied.
        GM_ENTITY_delete(1, &t);
    }
    return block;
}

// Reduces the clash records to their distinct types, so a type reported for several pairs of
// entities counts once. The count starts at -1, so if the call failed without setting it the loop
// would not run.
std::set<int> ClashTypes(GM_tag_t target, GM_tag_t tool) {
    int n = -1;
    GM_CLASH_entity_t* clashes = nullptr;
    EXPECT_EQ(FuTopolClash(target, tool, 1e-5, &n, &clashes), GM_ERR_OK);
    std::set<int> types;
    for (int i = 0; i < n; ++i) types.insert(clashes[i].type);
    GM_MEMORY_free(clashes);
    return types;
}

// A 10-block at the origin and a 10 x 10 x 10 (or 4 x 4 x 4) block along x.
TEST(FuBodyPatternCalls, ClashTypesOfTwoBlocks) {
    // The target spans 0 to 10 along x. A 10-block at 15 leaves a gap of 5, at 10 it shares the
    // plane x = 10, and at 5 it overlaps from 5 to 10. The 4-block spans 3 to 7.
    const struct {
        const char* what;
        double x, size;
        int expected;   // a clash type that must be found (0: none at all)
    } cases[] = {
        {"apart", 15, 10, 0},
        {"touching face to face", 10, 10, GM_CLASH_faces_coincide},
        {"overlapping", 5, 10, GM_CLASH_faces_cross},
        {"inside", 3, 4, GM_CLASH_inside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GM_tag_t target = BlockAt(0, 10, 10, 10);
        GM_tag_t tool = 0;
        // BlockAt moves along x only, which would leave the small block touching the target's
        // faces at y = 0 and z = 0. Moving it by 3 on each axis keeps it 3 clear of all six faces.
        if (c.expected == GM_CLASH_inside) {
            ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &tool), GM_ERR_OK);
            int t = 0;
            ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{3, 3, 3}}, &t), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(tool, t, 1e-8, nullptr, nullptr), GM_ERR_OK);
        } else {
            tool = BlockAt(c.x, c.size, c.size, c.size);
        }
        const std::set<int> types = ClashTypes(target, tool);
        if (c.expected == 0) {
            EXPECT_TRUE(types.empty());
        } else {
            // Other types may be reported beside the expected one, for example where edges meet as
            // well; only the inside case below must give a single type.
            EXPECT_EQ(types.count(c.expected), 1u);
        }
        if (c.expected == GM_CLASH_inside) {
            EXPECT_EQ(types.size(), 1u);
        }
        // Neither body changed.
        double mass = 0;
        ASSERT_EQ(GM_TEST_ask_mass(target, &mass), GM_ERR_OK);
        EXPECT_NEAR(mass, 1000.0, 1e-6);
        GM_tag_t both[2] = {target, tool};
        GM_ENTITY_delete(2, both);
    }
    int n = -1;
    GM_CLASH_entity_t* clashes = nullptr;
    const GM_tag_t block = BlockAt(0, 10, 10, 10);
    // A body cannot be clashed with itself. The refusal also resets the count from -1 to 0 and
    // leaves no array to free.
    EXPECT_EQ(FuTopolClash(block, block, 1e-5, &n, &clashes), GM_ERR_bad_argument);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(clashes, nullptr);
    GM_ENTITY_delete(1, &block);
}

TEST(FuBodyPatternCalls, TransformMovesTheCopy) {
    const GM_tag_t block = BlockAt(0, 10, 10, 10);
    int t = 0;
    // A quarter turn about the z axis takes (x, y) to (-y, x), so the corner (10, 10) lands on
    // (-10, 10) and the block ends up on the other side of the y axis.
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, M_PI / 2, &t), GM_ERR_OK);
    int failed = -1;
    ASSERT_EQ(FuBodyTransform(block, t, 1e-8, &failed), GM_ERR_OK);
    // It was preset to -1, so 0 shows that the call wrote it.
    EXPECT_EQ(failed, 0);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(block, &box), GM_ERR_OK);
    // The box holds the lowest x, y and z in 0 to 2 and the highest in 3 to 5.
    EXPECT_NEAR(box.coord[0], -10, 1e-6);  // x from -10 to 0, y from 0 to 10
    EXPECT_NEAR(box.coord[3], 0, 1e-6);
    EXPECT_NEAR(box.coord[1], 0, 1e-6);
    EXPECT_NEAR(box.coord[4], 10, 1e-6);
    double mass = 0;
    ASSERT_EQ(GM_TEST_ask_mass(block, &mass), GM_ERR_OK);
    EXPECT_NEAR(mass, 1000.0, 1e-6);
    // A transform that is no transform is an unusable argument.
    failed = -1;
    EXPECT_NE(FuBodyTransform(block, block, 1e-8, &failed), GM_ERR_OK);
    EXPECT_EQ(failed, 0);
    // The box is asked for again to show that the refused call left the block where the first turn
    // put it.
    ASSERT_EQ(GM_TOPOL_find_box(block, &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[0], -10, 1e-6);
    GM_ENTITY_delete(1, &t);
    GM_ENTITY_delete(1, &block);
}

TEST(FuBodyPatternCalls, ChecksOfSoundAndBrokenCopies) {
    const GM_tag_t target = BlockAt(0, 10, 10, 10);
    const GM_tag_t copy = BlockAt(15, 10, 10, 10);
    int t = 0;
    // This is the move that takes the target's place to the copy's, from x = 0 to x = 15, so copy
    // and transform agree.
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{15, 0, 0}}, &t), GM_ERR_OK);
    EXPECT_EQ(FuCheckPatternTools(1, &copy, t), 0);
    EXPECT_EQ(FuCheckPatternBody(target), 0);
    // The kernel test kit gives the next check one fault.
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_check", 1, GM_check_bad_body), GM_ERR_OK);
    // A negative result reports a failed check and 0 a sound one. This call uses up the fault,
    // which is why it is set again before the body check.
    EXPECT_LT(FuCheckPatternTools(1, &copy, t), 0);
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_check", 1, GM_check_bad_body), GM_ERR_OK);
    EXPECT_LT(FuCheckPatternBody(target), 0);
    EXPECT_EQ(FuCheckPatternBody(target), 0);  // the fault was for one call only
    // A count of one with no array must be refused rather than read.
    EXPECT_LT(FuCheckPatternTools(1, nullptr, t), 0);
    EXPECT_LT(FuCheckPatternBody(t), 0);  // no body
    GM_ENTITY_delete(1, &t);
    GM_tag_t both[2] = {target, copy};
    GM_ENTITY_delete(2, both);
}

TEST(FuBodyPatternCalls, CallsAreJournalledUnderTheirLabels) {
    ::setenv("TARNBROOK_DEBUG_FLAGS", "17", 1);
    // The flags are set before the two wrapped calls and cleared straight after them, so other
    // tests in the process do not run with them.
    const GM_tag_t target = BlockAt(0, 10, 10, 10);
    const GM_tag_t tool = BlockAt(15, 10, 10, 10);
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{1, 0, 0}}, &t), GM_ERR_OK);
    int n = 0;
    GM_CLASH_entity_t* clashes = nullptr;
    EXPECT_EQ(FuTopolClash(target, tool, 1e-5, &n, &clashes), GM_ERR_OK);
    GM_MEMORY_free(clashes);
    int failed = 0;
    EXPECT_EQ(FuBodyTransform(tool, t, 1e-8, &failed), GM_ERR_OK);
    ::unsetenv("TARNBROOK_DEBUG_FLAGS");
    // Each wrapper's label must be gone once its call is over, or later kernel calls would be
    // journalled under it.
    EXPECT_STREQ(FuAskKernelCallLabel(), "");

    const std::string path = JDiagnosticsDirectory() + "/kernel_calls.txt";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The tags are handed out at run time, so the expected text is built from them: tags 12 and 34
    // would give "_topol_clash target=12 tool=34 clashes=0 -> 0". The count is 0 because the tool
    // starts at x = 15, 5 beyond the target.
    const std::string clash = "_topol_clash target=" + std::to_string(target) + " tool=" + std::to_string(tool) +
                              " clashes=0 -> 0";
    const std::string move = "_body_transform body=" + std::to_string(tool) + " transform=" + std::to_string(t) +
                             " -> 0";
    // The lines are searched for anywhere in the journal, so entries from other calls do not
    // matter; on failure the whole text is printed.
    EXPECT_NE(text.str().find(clash), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(move), std::string::npos) << text.str();
    // The journal is removed so that its lines cannot satisfy a later run that happens to get the
    // same tags.
    std::remove(path.c_str());
    GM_ENTITY_delete(1, &t);
    GM_tag_t both[2] = {target, tool};
    GM_ENTITY_delete(2, both);
}

}  // namespace
