// Two level sheets subtracted from a prism the sweep just made: the piece
// the kernel builds directly and OCCT's split of the prism give the same
// outcome for every facing of the sheets and side kept (code, volume, faces,
// the side faces' surviving tags), the compare mode finds no difference,
// and back at a mark taken before the cut the same cut comes out the same.
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ops_fixture.h"
#include "prism_split_fixture.h"

using namespace opsfx;

namespace {

// A 10 x 10 prism from z = 20 down to z = -20, cut by sheets at z = 4
// and z = 12.
PrismCut cutPrism(bool lowUp, bool highUp, int side, int mode, long* taken) {
    const std::vector<GM_vector_t> pts = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    long mism = 0;
    return opsfx::cutPrism(pts, -40, 4, lowUp, 12, highUp, side, mode, taken, &mism);
}

}  // namespace

TEST(PrismSplit, DirectPieceAndSplitterAgreeForEveryFacingAndSide) {
    long mismatchesBefore = 0, mismatchesAfter = 0;
    GM_TEST_prism_split(-1, nullptr, nullptr, &mismatchesBefore);
    struct Row {
        bool lowUp, highUp;
        int side;
        bool direct;    // the piece between the sheets is the one kept
        double volume;  // of what the cut keeps
    };
    const Row rows[] = {
        {true, false, GM_boolean_keep_front, true, 800},     // both face the middle
        {false, true, GM_boolean_keep_back, true, 800},      // both face away, the back kept
        {false, true, GM_boolean_keep_front, false, 3200},   // the two ends
        {true, false, GM_boolean_keep_back, false, 3200},
        // sheets facing one way: the middle is in front of one and behind the
        // other, and the splitter's verdict for it is its own
        {true, true, GM_boolean_keep_front, false, 800},
        {false, false, GM_boolean_keep_front, false, 3200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.lowUp << row.highUp << " side " << row.side);
        long takenSplit = 0, takenDirect = 0, takenCompared = 0;
        const PrismCut split = cutPrism(row.lowUp, row.highUp, row.side, 0, &takenSplit);
        const PrismCut direct = cutPrism(row.lowUp, row.highUp, row.side, 1, &takenDirect);
        cutPrism(row.lowUp, row.highUp, row.side, 2, &takenCompared);
        EXPECT_EQ(takenSplit, 0);
        EXPECT_EQ(takenDirect, row.direct ? 1 : 0);
        EXPECT_EQ(takenCompared, takenDirect);
        EXPECT_EQ(direct.err, GM_ERR_OK);
        EXPECT_NEAR(direct.volume, row.volume, 1e-6);
        EXPECT_EQ(direct.faults, 0);
        EXPECT_EQ(direct.err, split.err);
        EXPECT_EQ(direct.volume, split.volume);
        EXPECT_EQ(direct.faces, split.faces);
        EXPECT_EQ(direct.kept, split.kept);
    }
    GM_TEST_prism_split(-1, nullptr, nullptr, &mismatchesAfter);
    EXPECT_EQ(mismatchesAfter, mismatchesBefore);
}

// Back at a mark taken before the cut, the prism is the one the sweep made
// and the same cut is built directly again, to the same piece.
TEST(PrismSplit, BackAtAMarkBeforeTheCutTheCutComesOutTheSame) {
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    const GM_vector_t pts[5] = {{{5, 5, 20}}, {{15, 5, 20}}, {{15, 15, 20}}, {{5, 15, 20}}, {{5, 5, 20}}};
    GM_tag_t prism = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &prism), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, -40}}, nullptr), GM_ERR_OK);
    const std::vector<GM_tag_t> was = faces(prism);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    std::vector<std::vector<GM_tag_t>> kept;
    std::vector<double> volumes;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        long before = 0, after = 0;
        GM_TEST_prism_split(-1, nullptr, &before, nullptr);
        GM_tag_t sheets[2] = {levelSheet(4, true), levelSheet(12, false)};
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        o.side = GM_boolean_keep_front;
        ASSERT_EQ(GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr), GM_ERR_OK);
        GM_TEST_prism_split(-1, nullptr, &after, nullptr);
        EXPECT_EQ(after - before, 1);
        volumes.push_back(amount(prism));
        std::vector<GM_tag_t> k;
        for (GM_tag_t f : faces(prism))
            if (contains(was, f)) k.push_back(f);
        kept.push_back(k);
        EXPECT_EQ(faces(prism).size(), 6u);
        EXPECT_EQ(nFaults(prism), 0);
        if (pass == 0) {
            ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
            EXPECT_EQ(faces(prism), was);
            EXPECT_NEAR(amount(prism), 4000.0, 1e-6);
        }
    }
    EXPECT_NEAR(volumes[0], 800.0, 1e-6);
    EXPECT_EQ(volumes[0], volumes[1]);
    EXPECT_EQ(kept[0].size(), 4u);  // the side faces
    EXPECT_EQ(kept[0], kept[1]);
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &prism);
}
