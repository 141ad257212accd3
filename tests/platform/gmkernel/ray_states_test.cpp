// The rays of the check of a boolean against its set operation tell inside
// from outside as OCCT's solid classifier does, also through faces of many
// loops (a block's top with a loop per pocket), which the rays meet through
// the loops near where they cross.

#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

// A block 40 x 40 x 20 with 16 pockets 4 x 4 x 5 (corners at 3 + 10 i,
// 3 + 10 j), the pockets in its top or its bottom face; optionally turned
// by 20 degrees about an oblique axis (its faces placed, its planes slanted).
constexpr double kSide = 40, kHeight = 20, kPitch = 10, kOffset = 3, kPocket = 4, kDepth = 5;
constexpr int kPockets = 16, kColumns = 4;

struct Part {
    const char* name;
    bool fromBelow;
    bool turned;
};

GM_tag_t make(const Part& part) {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(kSide, kSide, kHeight, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(block, kPockets, kColumns, kPitch, kOffset, kPocket,
                                      part.fromBelow ? kDepth : kHeight, kDepth),
              GM_ERR_OK);
    if (part.turned) {
        int t = 0;
        EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 20, 10}}, GM_vector_t{{1, 2, 0.5}}, 20 * M_PI / 180, &t),
                  GM_ERR_OK);
        EXPECT_EQ(GM_BODY_transform(block, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    }
    return block;
}

TEST(RayStates, AgreeWithTheSolidClassifierThroughFacesOfManyLoops) {
    const Part parts[] = {{"pockets from above", false, false},
                          {"pockets from below", true, false},
                          {"pockets from above, turned", false, true}};
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        const GM_tag_t block = make(part);
        // Points over the block's box grown by a tenth each way, and the
        // centres of the pockets' mouths just above and below the face
        // holding them, and just inside and outside their floors.
        std::vector<GM_vector_t> points;
        for (int i = 1; i <= 400; ++i)
            points.push_back(GM_vector_t{
                {-4 + 48 * radicalInverse(i, 2), -4 + 48 * radicalInverse(i, 3), -2 + 24 * radicalInverse(i, 5)}});
        const double mouth = part.fromBelow ? 0 : kHeight;
        const double floor = part.fromBelow ? kDepth : kHeight - kDepth;
        for (int k = 0; k < kPockets; ++k) {
            const double x = kOffset + kPocket / 2 + (k % kColumns) * kPitch;
            const double y = kOffset + kPocket / 2 + (k / kColumns) * kPitch;
            for (double z : {mouth - 0.01, mouth + 0.01, floor - 0.01, floor + 0.01})
                points.push_back(GM_vector_t{{x, y, z}});
        }
        if (part.turned) {
            // the same places on the turned block
            int t = 0;
            ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 20, 10}}, GM_vector_t{{1, 2, 0.5}},
                                                20 * M_PI / 180, &t),
                      GM_ERR_OK);
            for (GM_vector_t& p : points) ASSERT_EQ(GM_VECTOR_transform(p, t, &p), GM_ERR_OK);
        }
        const int n = (int)points.size();
        std::vector<int> rays((size_t)n), solid((size_t)n);
        ASSERT_EQ(GM_TEST_ray_point_states(block, n, points.data(), rays.data(), solid.data()), GM_ERR_OK);
        int told = 0, inside = 0;
        for (int i = 0; i < n; ++i) {
            if (rays[(size_t)i] < 0 || solid[(size_t)i] < 0) continue;
            ++told;
            inside += solid[(size_t)i];
            EXPECT_EQ(rays[(size_t)i], solid[(size_t)i]) << "point " << i;
        }
        EXPECT_GE(told, n - 4);
        // the block less its pockets fills 400 / 1,152 of the sampled box, so
        // about that share of the spread points lies inside
        EXPECT_GT(inside, 100);
    }
}

TEST(RayStates, RefuseBadInput) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_vector_t p{{0.5, 0.5, 0.5}}, nan{{std::nan(""), 0, 0}};
    int a = 0, b = 0;
    EXPECT_EQ(GM_TEST_ray_point_states(block, 1, &nan, &a, &b), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_point_states(block, -1, &p, &a, &b), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_ray_point_states(block + 1000, 1, &p, &a, &b), GM_ERR_bad_tag);
    ASSERT_EQ(GM_TEST_ray_point_states(block, 1, &p, &a, &b), GM_ERR_OK);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

}  // namespace
