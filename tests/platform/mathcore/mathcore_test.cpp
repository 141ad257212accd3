/*
 * Pins the conventions that 3-D transforms, comparisons, vectors and boxes keep, with inputs small
 * enough to work out by hand. Points are compared through one helper, coordinate by coordinate,
 * where a tolerance of 0 demands exact results. The tests share no state and can run in any order.
 * Inside the transform test the values do build on each other: a rotation and a translation are
 * composed, and the composite then goes through the matrix round trip and the inversion.
 */
#include <mathcore/mathcore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include "test_numbers.h"

namespace {


void ExpectNear(const tagGPosition& a, const tagGPosition& b, double tol = 1e-12) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(MathIdentity, ZeroScaleMakerGivesTheIdentity) {
    // The identity as callers build it: unit matrix from null rows, zero
    // translation, scale argument 0.0, zero flags.
    tagGVector zero = McMakeVector(0, 0, 0);
    GMatrix3x3 unit = McMakeMatrix3x3(zero, zero, zero, 1);
    // A scale argument of 0.0 means no scaling and is stored as 1.0, so code reading the scale can
    // multiply by it directly.
    GTransform t = McMakeTransform(unit, zero, 0.0, 0, 0, 0);
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(t.flags[0], 0);
    EXPECT_EQ(t.flags[1], 0);
    EXPECT_EQ(t.flags[2], 0);
    EXPECT_TRUE(McTransformIsIdentity(t));
    EXPECT_TRUE(McTransformEquals(t, McMakeIdentityTransform()));
    tagGPosition p = McMakePosition(1.5, -2, 3);
    ExpectNear(McTransformPosition(t, p), p, 0);
    tagG4x4 m = McMatrixFromTransform(t);
    // Indices divisible by 5 (0, 5, 10, 15) are the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0 : 0.0) << i;

    // Without the flag null rows stay null.
    GMatrix3x3 nul = McMakeMatrix3x3(zero, zero, zero, 0);
    for (double v : nul.m) EXPECT_EQ(v, 0.0);
}

TEST(MathTransform, RotationTranslationAndMatrixRoundTrip) {
    tagGUnitVector z = McMakeUnitVector(0, 0, 5);
    GTransform r = McMakeRotationAboutLine(kPi / 2, z, McMakePosition(1, 0, 0));
    // (2,0,0) turns a quarter about the vertical line through (1,0,0).
    ExpectNear(McTransformPosition(r, McMakePosition(2, 0, 0)), McMakePosition(1, 1, 0));
    tagGUnitVector u = McMakeUnitVector(1, 0, 0);
    // A direction takes the turn but not the translation. This rotation carries the translation
    // (1, -1, 0), which would bring y back to 0 if it were added.
    McTransformUnitVectorInPlace(r, &u);
    EXPECT_NEAR(u.y, 1.0, 1e-15);

    GTransform tr = McMakeTranslation(McMakeVector(1, 2, 3));
    // Order matters here: (2, 0, 0) turns to (1, 1, 0) and then moves to (2, 3, 3), while moving
    // first would end at (-1, 2, 3).
    GTransform both = McComposeTransforms(r, tr);  // rotate first, then move
    tagGPosition q = McMakePosition(2, 0, 0);
    McTransformPositionInPlace(both, &q);
    ExpectNear(q, McMakePosition(2, 3, 3));

    // tagG4x4 carries the translation in 12..14; round trip keeps the map.
    tagG4x4 m = McMatrixFromTransform(both);
    EXPECT_EQ(m.m[12], both.translation.x);
    EXPECT_EQ(m.m[13], both.translation.y);
    EXPECT_EQ(m.m[14], both.translation.z);
    GTransform back{};
    EXPECT_EQ(McTransformFromMatrix(&back, m), 0);
    EXPECT_TRUE(McTransformEquals(back, both));
    EXPECT_NEAR(back.scale, 1.0, 1e-15);

    bool ok = false;
    GTransform inv = McInvertTransform(both, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(McTransformIsIdentity(McComposeTransforms(both, inv)));

    // A mirror reverses orientation and is its own inverse.
    GTransform mir = McMakeMirror(McMakePosition(0, 0, 2), McMakeUnitVector(0, 0, 1));
    EXPECT_EQ(mir.flags[kGTransformReflects], 1);
    ExpectNear(McTransformPosition(mir, McMakePosition(1, 1, 0)), McMakePosition(1, 1, 4));
    EXPECT_TRUE(McTransformIsIdentity(McComposeTransforms(mir, mir)));

    // A uniformly scaled matrix comes back as scale times a rotation.
    tagG4x4 s = McMatrixFromTransform(McMakeIdentityTransform());
    // Only the linear diagonal is doubled; entry 15 stays 1. The factor must end up in the scale
    // alone, since keeping it in the matrix as well would send (1, 1, 1) to (4, 4, 4).
    for (int i : {0, 5, 10}) s.m[i] = 2.0;
    GTransform st{};
    McTransformFromMatrix(&st, s);
    EXPECT_NEAR(st.scale, 2.0, 1e-15);
    EXPECT_EQ(st.flags[kGTransformGeneral], 0);
    ExpectNear(McTransformPosition(st, McMakePosition(1, 1, 1)), McMakePosition(2, 2, 2));
}

TEST(MathCompare, TolerancesAreTheDocumentedOnes) {
    EXPECT_EQ(McGetDistanceTolerance(), 1e-8);
    EXPECT_EQ(McGetAngularTolerance(), 1e-11);
    tagGPosition o = McMakePosition(0, 0, 0);
    EXPECT_TRUE(McPositionEquals(o, McMakePosition(0, 0, 0.9e-8)));
    EXPECT_FALSE(McPositionEquals(o, McMakePosition(0, 0, 1.1e-8)));
    EXPECT_TRUE(McVectorEquals(McMakeVector(1, 0, 0), McMakeVector(1 + 5e-9, 0, 0)));
    EXPECT_FALSE(McVectorEquals(McMakeVector(1, 0, 0), McMakeVector(1 + 2e-8, 0, 0)));
    EXPECT_TRUE(McUnitVectorEquals(McMakeUnitVector(1, 0, 0), McMakeUnitVector(1, 1e-12, 0)));
    // Unit vectors are held to the angular tolerance: a deviation of 1e-9 fails here although it
    // is below the distance tolerance of 1e-8.
    EXPECT_FALSE(McUnitVectorEquals(McMakeUnitVector(1, 0, 0), McMakeUnitVector(1, 1e-9, 0)));

    EXPECT_TRUE(McPositionIsUnset(McMakeUnsetPosition()));
    EXPECT_FALSE(McPositionIsUnset(McMakePosition(1e30, 1e30, 0)));

    struct Case { tagGVector a, b; bool parallel; };
    const Case cases[] = {
        {{1, 0, 0}, {3, 0, 0}, true},
        {{1, 0, 0}, {-2, 0, 0}, true},   // either sense
        {{1, 0, 0}, {1, 1e-6, 0}, false},
        {{0, 0, 0}, {0, 1, 0}, true},    // no direction: parallel to all
        {{1, 2, 3}, {2, 4, 6}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(McVectorIsParallel(c.a, c.b), c.parallel);
    EXPECT_TRUE(McUnitVectorIsParallel(McMakeUnitVector(0, 1, 0), McMakeUnitVector(0, -1, 0)));
    // A null unit vector is parallel to nothing, unlike the null plain vector in the table above.
    EXPECT_FALSE(McUnitVectorIsParallel(McMakeUnitVector(0, 0, 0), McMakeUnitVector(0, 1, 0)));
}

TEST(MathOps, VectorsPointsAndBoxes) {
    tagGUnitVector u = McMakeUnitVector(3, 0, 4);
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.z, 0.8);
    // Normalising a zero vector must give a null vector that can be tested for, not the NaN a
    // division by its length would produce.
    tagGUnitVector null = McMakeUnitVector(0, 0, 0);
    EXPECT_TRUE(McUnitVectorIsNull(null));
    EXPECT_FALSE(std::isnan(null.x));
    tagGUnitVector n = McNegateUnitVector(u);
    EXPECT_EQ(n.x, -0.6);

    tagGVector c = McCrossProduct(McMakeVector(1, 0, 0), McMakeVector(0, 1, 0));
    EXPECT_EQ(c.z, 1);
    EXPECT_EQ(McCrossProduct(McMakeVector(0, 1, 0), McMakeVector(1, 0, 0)).z, -1);
    EXPECT_NEAR(McAngleBetween(McMakeVector(1, 0, 0), McMakeVector(-1, 1e-20, 0)), kPi, 1e-15);
    EXPECT_NEAR(McAngleBetween(McMakeVector(1, 0, 0), McMakeVector(1, 1, 0)), kPi / 4, 1e-15);
    EXPECT_EQ(McAngleBetween(McMakeVector(0, 0, 0), McMakeVector(1, 0, 0)), 0);

    tagGPosition a = McMakePosition(1, 2, 3), b = McMakePosition(4, 6, 3);
    EXPECT_EQ(McDistance(a, b), 5);
    tagGVector d = McPositionDifference(a, b);  // from a to b
    EXPECT_EQ(d.x, 3);
    EXPECT_EQ(d.y, 4);
    ExpectNear(McPositionPlusVector(a, d), b, 0);
    // The midpoint (2.5, 4, 3) is exact in binary, so no tolerance is needed.
    ExpectNear(McInterpolatePositions(a, b, 0.5), McMakePosition(2.5, 4, 3), 0);

    tagGBox e = McMakeEmptyBox();
    EXPECT_TRUE(McBoxIsEmpty(e));
    tagGBox b1{{0, 0, 0}, {1, 1, 1}}, b2{{-1, 0.5, 0}, {0.5, 2, 0.5}};
    // The union takes the smaller low and the larger high for each coordinate separately, so one
    // corner can mix both boxes: high is (1, 2, 1), with y from b2 and the rest from b1.
    tagGBox u12 = McBoxExtend(b1, b2);
    ExpectNear(u12.low, McMakePosition(-1, 0, 0), 0);
    ExpectNear(u12.high, McMakePosition(1, 2, 1), 0);
    // An empty box is neutral on either side of the union, so a running box can start from it.
    ExpectNear(McBoxExtend(e, b1).high, b1.high, 0);
    ExpectNear(McBoxExtend(b1, e).low, b1.low, 0);
}

}  // namespace
