// The check of a changed plane face whose outer loop was replaced leaves out
// only the old loops far from where the rim changed: on the top face of a
// block with ten pockets, a corner cut off along its own edges hands the
// outer loop alone (or with the pocket next to it) to OCCT's check, and
// every answer is the whole face's, a loop crossing a pocket included.

#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

struct OuterLoopCase {
    const char* name;
    int how;
    double x, y, size;
    bool valid;
    int handed;  // loops handed to OCCT's check; -1: not counted here
};

TEST(OuterLoopCheck, ReplacedOuterLoopGivesTheWholeFacesAnswer) {
    // 110 x 20 x 10, pockets 6 x 6 at x 7 + 10 k, y 7..13, from the top
    GM_tag_t b = 0;
    ASSERT_EQ(GM_TEST_make_block(110, 20, 10, &b), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(b, 10, 10, 10, 7, 6, 10, 4), GM_ERR_OK);
    ASSERT_EQ(nFaults(b), 0);  // (the body passed: its faces are the old ones)
    const GM_tag_t top = faceAt(b, 55, 10, 10);  // (by its centre)
    ASSERT_NE(top, 0);
    const OuterLoopCase cases[] = {
        {"corner cut far from the pockets", GM_TEST_outer_corner_cut, 0, 0, 2, true, 1},
        {"far corner cut", GM_TEST_outer_corner_cut, 110, 20, 2, true, 1},
        {"corner cut beside a pocket", GM_TEST_outer_corner_cut, 110, 20, 8, true, 2},
        {"corner cut across a pocket", GM_TEST_outer_corner_cut, 0, 0, 16, false, -1},
        {"new outer loop across a pocket", GM_TEST_outer_rectangle, 0, 0, 12, false, -1},
        {"new outer loop leaving pockets out", GM_TEST_outer_rectangle, -5, -5, 30, false, -1},
    };
    // The loops handed on are counted with the near reads on, whatever the
    // environment asks.
    int previous = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (const OuterLoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        int loops = 0, handed = 0, part = 0, whole = 0;
        ASSERT_EQ(GM_TEST_face_outer_loop_changed(top, c.how, c.x, c.y, c.size, &loops, &handed, &part, &whole),
                  GM_ERR_OK);
        EXPECT_EQ(loops, 11);
        EXPECT_EQ(whole, c.valid ? 1 : 0);
        EXPECT_EQ(part, whole);
        if (c.handed >= 0) {
            EXPECT_EQ(handed, c.handed);
        }
    }
    GM_TEST_local_patch_reads(previous, nullptr, nullptr, nullptr);
    GM_ENTITY_delete(1, &b);
}

}  // namespace
