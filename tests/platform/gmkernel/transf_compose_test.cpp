// Composition of transforms, a point through a transform, the unit normal of
// two vectors, and a transform that would carry a body out of the model box.
#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <cmath>

#include "test_numbers.h"

namespace {

TEST(TransfCompose, FirstThenSecondAndPointsThroughIt) {
    int turn = 0, move = 0, both = 0;
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, kPi / 2, &turn), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{10, 0, 0}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_transform(turn, move, &both), GM_ERR_OK);
    GM_vector_t p{};
    // (1, 0, 0) turned to (0, 1, 0), then moved to (10, 1, 0).
    ASSERT_EQ(GM_VECTOR_transform(GM_vector_t{{1, 0, 0}}, both, &p), GM_ERR_OK);
    EXPECT_NEAR(p.coord[0], 10, 1e-12);
    EXPECT_NEAR(p.coord[1], 1, 1e-12);
    EXPECT_EQ(GM_VECTOR_transform(GM_vector_t{{kNaN, 0, 0}}, both, &p), GM_ERR_bad_argument);
    EXPECT_NE(GM_TRANSF_transform(turn, 0, &both), GM_ERR_OK);
    const int transforms[3] = {turn, move, both};
    GM_ENTITY_delete(3, transforms);
}

TEST(TransfCompose, PerpendicularOfTwoVectors) {
    GM_vector_t n{};
    ASSERT_EQ(GM_VECTOR_perpendicular(GM_vector_t{{2, 0, 0}}, GM_vector_t{{0, 3, 0}}, &n), GM_ERR_OK);
    EXPECT_NEAR(n.coord[2], 1, 1e-12);
    for (const GM_vector_t& b : {GM_vector_t{{-4, 0, 0}}, GM_vector_t{{0, 0, 0}}, GM_vector_t{{kInf, 1, 0}}})
        EXPECT_EQ(GM_VECTOR_perpendicular(GM_vector_t{{1, 0, 0}}, b, &n), GM_ERR_bad_argument);
}

TEST(TransfCompose, BodyKeptInsideTheModelBox) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    int far = 0, near = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{2000, 0, 0}}, &far), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, far, 1e-8, nullptr, nullptr), GM_ERR_bad_argument);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(block, &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[3], 1, 1e-6);  // unchanged
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{500, 0, 0}}, &near), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, near, 1e-8, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TOPOL_find_box(block, &box), GM_ERR_OK);
    EXPECT_NEAR(box.coord[3], 501, 1e-6);
}

}  // namespace
