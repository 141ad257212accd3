// The marks' emptied shells against copies, moved bodies,
// bodies in other partitions, marks deleted out of order and a partition
// deleted. The same script in mode 0 (whole) and in modes 1 and 2 must see
// the same bodies.
#include <gmkernel/gm.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace marked_shapes_cases {

struct Seen {
    std::vector<double> values;
    void body(GM_tag_t b) {
        values.push_back(alive(b) ? amount(b) : -1.0);
        values.push_back(alive(b) ? (double)faces(b).size() : -1.0);
        values.push_back(alive(b) ? (double)nFaults(b) : -1.0);
    }
};

void pocket(GM_tag_t body, double x, double y, GM_tag_t partition = 0) {
    GM_tag_t tool = box(x, y, 8, 1, 1, 5);
    if (partition) {
        EXPECT_EQ(GM_BODY_change_partition(tool, partition), GM_ERR_OK);
    }
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    EXPECT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK);
    if (alive(tool)) GM_ENTITY_delete(1, &tool);
}

Seen script(int mode) {
    int previous = 0;
    GM_TEST_marked_shapes(mode, &previous, nullptr, nullptr, nullptr, nullptr);
    Seen seen;
    GM_tag_t p1 = 0, p2 = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&p1), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_create_empty(&p2), GM_ERR_OK);
    GM_tag_t x = 0;
    EXPECT_EQ(GM_TEST_make_prism(24, 10, 10, &x), GM_ERR_OK);  // 26 faces, top at z = 10
    GM_tag_t m1 = 0, m2 = 0, m3 = 0, q1 = 0, q2 = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(p1, &m1), GM_ERR_OK);
    // a copy and a moved copy of version A
    GM_tag_t y = 0, z = 0, move = 0;
    EXPECT_EQ(GM_ENTITY_copy(x, &y), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{50, 0, 0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_copy_transformed(x, move, 1e-8, &z), GM_ERR_OK);
    GM_ENTITY_delete(1, &move);
    // x moves on; y goes to the other partition and is marked there
    pocket(x, -2, -2);
    EXPECT_EQ(GM_BODY_change_partition(y, p2), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(p2, &q1), GM_ERR_OK);
    pocket(y, 1, 1, p2);
    pocket(z, 51, 1);
    EXPECT_EQ(GM_PARTITION_make_pmark(p1, &m2), GM_ERR_OK);
    pocket(x, 2, -3);
    EXPECT_EQ(GM_PARTITION_make_pmark(p2, &q2), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(p1, &m3), GM_ERR_OK);
    seen.body(x);
    seen.body(y);
    seen.body(z);
    // marks deleted out of order, back to the first
    EXPECT_EQ(GM_PMARK_delete(m2), GM_ERR_OK);
    EXPECT_EQ(GM_PMARK_goto(m1), GM_ERR_OK);
    seen.body(x);
    seen.body(z);
    GM_tag_t x2 = 0;
    EXPECT_EQ(GM_ENTITY_copy(x, &x2), GM_ERR_OK);
    seen.body(x2);
    EXPECT_EQ(GM_PMARK_goto(m3), GM_ERR_OK);
    seen.body(x);
    // the other partition back to its first mark, then deleted
    EXPECT_EQ(GM_PMARK_goto(q1), GM_ERR_OK);
    seen.body(y);
    pocket(y, -3, 2, p2);
    seen.body(y);
    GM_tag_t m4 = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(p1, &m4), GM_ERR_OK);
    EXPECT_EQ(GM_PMARK_goto(q2), GM_ERR_OK);
    seen.body(y);
    EXPECT_EQ(GM_PARTITION_delete(p2), GM_ERR_OK);
    for (int k = 0; k < 8; ++k) {
        GM_tag_t mk = 0;
        EXPECT_EQ(GM_PARTITION_make_pmark(p1, &mk), GM_ERR_OK);
        GM_PMARK_delete(mk);
    }
    EXPECT_EQ(GM_PMARK_goto(m1), GM_ERR_OK);
    seen.body(x);
    pocket(x, 3, 3);
    seen.body(x);
    EXPECT_EQ(GM_PMARK_goto(m4), GM_ERR_OK);
    seen.body(x);
    seen.body(z);
    for (GM_tag_t m : {m1, m3, m4}) GM_PMARK_delete(m);
    for (GM_tag_t b : {x, z, x2})
        if (alive(b)) GM_ENTITY_delete(1, &b);
    GM_TEST_marked_shapes(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
    return seen;
}

}  // namespace marked_shapes_cases

TEST(MarkedShapesCases, CopiesMovedBodiesPartitionsAndMarksOutOfOrder) {
    using namespace marked_shapes_cases;
    int e0 = 0, m0 = 0, e1 = 0, m1 = 0;
    GM_TEST_marked_shapes(-1, nullptr, &e0, nullptr, &m0, nullptr);
    const Seen whole = script(0);
    const Seen emptied = script(1);
    const Seen checked = script(2);
    GM_TEST_marked_shapes(-1, nullptr, &e1, nullptr, &m1, nullptr);
    EXPECT_GT(e1 - e0, 0);
    EXPECT_EQ(m1 - m0, 0);
    EXPECT_EQ(whole.values, emptied.values);
    EXPECT_EQ(whole.values, checked.values);
}
