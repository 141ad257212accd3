// The check of a changed plane face whose outer loop was replaced leaves out
// only the old loops far from where the rim changed: on the top face of a
// block with ten pockets, a corner cut off along its own edges hands the
// outer loop alone (or with the pocket next to it) to OCCT's check, and
// every answer is the whole face's, a loop crossing a pocket included. A
// face whose edges were only split is checked by its pieces.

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

// The check of a changed face whose only change since it passed is straight
// edges split on their own lines takes the pieces and the vertices the
// splits made, not the whole face: on the faces of a block with a pocket,
// a sound split passes as OCCT's check of the whole face does, a split
// point off the line fails as it does, and what is no such split (a piece
// a hair long, a loop left open, pieces on a copy of the line) is handed
// on to the whole check.

struct SplitCase {
    const char* name;
    int how;
    int answer;  // the pieces' check: 1 passes, 0 fails, -1 handed on whole
    int whole;   // OCCT's check of the whole face; -1: not asserted
};

struct SplitPlace {
    const char* name;
    double face[3];  // the face by its centre
    double edge[3];  // the edge split by its middle
};

TEST(SplitFaceCheck, SplitEdgesCheckedByTheirPieces) {
    // 30 x 20 x 10 with a pocket 6 x 6 at x 7..13, y 7..13 from the top
    GM_tag_t b = 0;
    ASSERT_EQ(GM_TEST_make_block(30, 20, 10, &b), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(b, 1, 1, 10, 7, 6, 10, 4), GM_ERR_OK);
    ASSERT_EQ(nFaults(b), 0);  // (the body passed: its faces are the old ones)
    const SplitPlace places[] = {
        {"top, its outer loop", {15, 10, 10}, {30, 10, 10}},
        {"top, the pocket's loop", {15, 10, 10}, {13, 10, 10}},
        {"bottom (reversed in the shell)", {15, 10, 0}, {15, 0, 0}},
        {"side", {15, 0, 5}, {15, 0, 10}},
    };
    const SplitCase cases[] = {
        {"split on its own line", GM_TEST_split_sound, 1, 1},
        {"a split point off the line", GM_TEST_split_point_off, 0, 0},
        {"a piece a hair long", GM_TEST_split_short_piece, -1, -1},
        {"the loop left open", GM_TEST_split_gap, -1, 0},
        {"pieces on a copy of the line", GM_TEST_split_line_copied, -1, 1},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_split_face_check(1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (const SplitPlace& p : places) {
        SCOPED_TRACE(p.name);
        const GM_tag_t face = faceAt(b, p.face[0], p.face[1], p.face[2]);
        ASSERT_NE(face, 0);
        for (const SplitCase& c : cases) {
            SCOPED_TRACE(c.name);
            int answer = 2, whole = 2;
            ASSERT_EQ(GM_TEST_face_edge_split(face, c.how, p.edge[0], p.edge[1], p.edge[2], &answer, &whole),
                      GM_ERR_OK);
            EXPECT_EQ(answer, c.answer);
            if (c.whole >= 0) {
                EXPECT_EQ(whole, c.whole);
            }
        }
    }
    // switched off, a sound split is handed on whole
    ASSERT_EQ(GM_TEST_split_face_check(0, nullptr, nullptr, nullptr), GM_ERR_OK);
    int answer = 2, whole = 2;
    ASSERT_EQ(GM_TEST_face_edge_split(faceAt(b, 15, 10, 10), GM_TEST_split_sound, 30, 10, 10, &answer, &whole),
              GM_ERR_OK);
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(whole, 1);
    GM_TEST_split_face_check(previous, nullptr, nullptr, nullptr);
    GM_ENTITY_delete(1, &b);
}

}  // namespace
