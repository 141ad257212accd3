// Appending transforms, the signed angle and equality of 2-D transforms,
// and the relative tolerance.
#include <mathcore/mathcore.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi2D = 3.14159265358979323846;

GTransform2D Rotation2D(double angle, double scale) {
    GTransform2D t{};
    t.matrix[0] = std::cos(angle);
    t.matrix[1] = -std::sin(angle);
    t.matrix[2] = std::sin(angle);
    t.matrix[3] = std::cos(angle);
    t.scale = scale;
    return t;
}

TEST(McTransform2D, SignedAngleOfTheLinearPart) {
    const struct {
        double angle, scale;
    } rows[] = {{0.0, 1.0}, {kPi2D / 2, 1.0}, {-kPi2D / 2, 1.0}, {3.0, 1.0}, {-3.0, 2.5}, {kPi2D, 1.0}};
    for (const auto& row : rows) {
        GTransform2D t = Rotation2D(row.angle, row.scale);
        for (double& v : t.matrix) v *= row.scale;  // a scaled linear part turns as far
        EXPECT_NEAR(McSignedAngle(t), row.angle, 1e-12) << row.angle;
    }
    EXPECT_EQ(McSignedAngle(GTransform2D{}), 0.0);
}

TEST(McTransform2D, EqualityComparesTheMapNotTheFlags) {
    GTransform2D identity = Rotation2D(0.0, 1.0);
    GTransform2D noScale = identity;
    noScale.scale = 0.0;  // no scale: the same map
    noScale.flags[0] = 1;
    EXPECT_TRUE(McTransform2DEquals(identity, noScale));
    GTransform2D moved = identity;
    moved.translation[1] = 5e-9;
    EXPECT_TRUE(McTransform2DEquals(identity, moved));
    moved.translation[1] = 2e-8;
    EXPECT_FALSE(McTransform2DEquals(identity, moved));
    EXPECT_FALSE(McTransform2DEquals(identity, Rotation2D(1e-9, 1.0)));
    GTransform2D nan = identity;
    nan.matrix[0] = std::nan("");
    EXPECT_FALSE(McTransform2DEquals(nan, nan));
}

// Appended transforms apply in order: a turn of 90 degrees about z, then a
// move along x, takes (1, 0, 0) to (1, 1, 0); the other order to (0, 2, 0).
TEST(McTransform2D, PostMultiplyAppliesTheAppendedTransformLast) {
    const GTransform turn = McMakeRotation(kPi2D / 2, McMakeUnitVector(0, 0, 1));
    const GTransform move = McMakeTranslation({1, 0, 0});
    GTransform t = turn;
    McPostMultiplyTransform(&t, move);
    const tagGPosition a = McTransformPosition(t, {1, 0, 0});
    EXPECT_NEAR(a.x, 1.0, 1e-12);
    EXPECT_NEAR(a.y, 1.0, 1e-12);
    GTransform u = move;
    McPostMultiplyTransform(&u, turn);
    const tagGPosition b = McTransformPosition(u, {1, 0, 0});
    EXPECT_NEAR(b.x, 0.0, 1e-12);
    EXPECT_NEAR(b.y, 2.0, 1e-12);
    McPostMultiplyTransform(nullptr, move);  // nothing to append to
    EXPECT_EQ(McGetRelativeTolerance(), 1e-8);
}

}  // namespace
