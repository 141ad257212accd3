// Equality of points within the session precision, and the refusal of
// numbers that are no coordinates.
#include <gmkernel/gm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Puts a table of point pairs through GM_VECTOR_is_equal in both argument orders, so neither
// status nor answer may depend on which point comes first. Refused rows expect a flag of 0 besides
// their error.
struct EqualCase {
    GM_vector_t a, b;
    int status;
    GM_logical_t equal;
};

}  // namespace

TEST(VectorIsEqual, WithinThePrecisionOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // In the third row each coordinate differs by only 0.6e-8, so the distance decides, not the
    // single coordinates.
    const EqualCase cases[] = {
        {{{1, 2, 3}}, {{1, 2, 3}}, GM_ERR_OK, 1},
        {{{0, 0, 0}}, {{0.9e-8, 0, 0}}, GM_ERR_OK, 1},
        {{{0, 0, 0}}, {{0.6e-8, 0.6e-8, 0.6e-8}}, GM_ERR_OK, 0},   // 1.04e-8 apart
        {{{0, 0, 1}}, {{0, 0, -1}}, GM_ERR_OK, 0},
        {{{5, 5, 5}}, {{5, 5, 5 + 2e-8}}, GM_ERR_OK, 0},
        {{{nan, 0, 0}}, {{0, 0, 0}}, GM_ERR_bad_argument, 0},
        {{{0, 0, 0}}, {{0, inf, 0}}, GM_ERR_bad_argument, 0},
        {{{0, 0, 1e300}}, {{0, 0, 1e300}}, GM_ERR_bad_argument, 0},
    };
    for (const EqualCase& c : cases) {
        // 7 is neither answer, so a first call that left the flag unwritten would be noticed.
        GM_logical_t equal = 7;
        EXPECT_EQ(GM_VECTOR_is_equal(c.a, c.b, &equal), c.status);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(GM_VECTOR_is_equal(c.b, c.a, &equal), c.status);
        EXPECT_EQ(equal, c.equal);
    }
    EXPECT_EQ(GM_VECTOR_is_equal(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 0}}, nullptr), GM_ERR_bad_argument);
}
