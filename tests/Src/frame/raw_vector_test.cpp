/*
 * Checks the raw array helpers for vectors and boxes at their limits: tiny lengths, operand order,
 * aliasing, and boxes without thickness.
 */
#include "frame/RawVector.h"

#include <gtest/gtest.h>

using namespace tb::frame;

TEST(RawVector, UnitizeKeepsTinyVectorsAndNormalisesOthers) {
    double r[3];
    const double zero[3] = {0, 0, 0};
    UnitizeVector(r, zero);
    EXPECT_EQ(r[0], 0.0); EXPECT_EQ(r[1], 0.0); EXPECT_EQ(r[2], 0.0);
    const double tiny[3] = {1e-8, 0, 0};  // length exactly at the limit: unchanged
    UnitizeVector(r, tiny);
    EXPECT_EQ(r[0], 1e-8);
    const double v[3] = {3, 0, 4};
    UnitizeVector(r, v);
    EXPECT_DOUBLE_EQ(r[0], 0.6); EXPECT_DOUBLE_EQ(r[1], 0.0); EXPECT_DOUBLE_EQ(r[2], 0.8);
}

TEST(RawVector, CrossProductOrderMattersAndMayAlias) {
    double a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, r[3];
    CrossProduct(r, a, b);
    EXPECT_EQ(r[2], 1.0);
    CrossProduct(r, b, a);
    EXPECT_EQ(r[2], -1.0);
    // Writing straight into the operand would lose a[0] = 1 before the last component needs it,
    // giving 0 instead of 1.
    CrossProduct(a, a, b);  // result written over an operand
    EXPECT_EQ(a[0], 0.0); EXPECT_EQ(a[2], 1.0);
}

TEST(RawVector, Boxes) {
    // Boxes hold the three minima, then the three maxima. The touching pair shares just the plane
    // x = 1, which returns 3, not 0.
    const double a[6] = {0, 0, 0, 1, 1, 1}, touching[6] = {1, 0, 0, 2, 1, 1}, inner[6] = {0.5, 0.5, 0.5, 3, 3, 3};
    double out[6];
    EXPECT_EQ(BoxIntersection(a, touching, out), 3);
    EXPECT_EQ(BoxIntersection(a, inner, out), 0);
    EXPECT_EQ(out[0], 0.5); EXPECT_EQ(out[5], 1.0);
    EXPECT_EQ(BoxUnion(a, a, out), 0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], a[i]);
    const double flat[6] = {0, 0, 0, 1, 1, 0};
    EXPECT_EQ(BoxUnion(flat, flat, out), 3);
}
