// Frames from pairs of axes, rotation angles and the symmetric eigenproblem.
#include <mathcore/mathcore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "test_numbers.h"

namespace {

// Each triple is a point, an X axis and a Y axis, first where they are and then where they must
// land. Axes need not have unit length: (0, 2, 0) has length 2, yet a point one unit along X still
// lands one unit from the new origin.
TEST(MathFrames, RotationFromAxesCarriesOriginAndAxes) {
    GTransform t{};
    // Starts at a value other than success, so the check for 0 proves that the call wrote it.
    int status = 1;
    // X onto (0, 1, 0), Y onto the part of (1, 3, 1) square to it: (1, 0, 1)/sqrt 2.
    McMakeRotationFromAxes({1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {0, 2, 0}, {1, 3, 1}, &t, &status);
    ASSERT_EQ(status, 0);
    const tagGPosition o = McTransformPosition(t, {1, 0, 0});
    EXPECT_NEAR(o.z, 5, 1e-12);
    const tagGPosition px = McTransformPosition(t, {2, 0, 0});  // origin + X
    EXPECT_NEAR(px.y, 1, 1e-12);
    EXPECT_NEAR(px.z, 5, 1e-12);
    const tagGPosition py = McTransformPosition(t, {1, 1, 0});  // origin + Y
    EXPECT_NEAR(py.x, std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(py.z, 5 + std::sqrt(0.5), 1e-12);
    // Parallel, null or not-a-number axes give a negative status.
    for (const tagGUnitVector& b : {tagGUnitVector{0, -4, 0}, tagGUnitVector{0, 0, 0}, tagGUnitVector{kNaN, 0, 1}}) {
        McMakeRotationFromAxes({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, b, &t, &status);
        EXPECT_LT(status, 0);
    }
}

// Compares the rebuilt matrices and not the angles, because different triples can describe one
// rotation. In the third row b is a quarter turn and only c - a = 0.4 matters, so (-0.4, pi/2, 0)
// would be an equally good answer.
TEST(MathFrames, EulerAnglesInvertTheFixedAxisSequence) {
    for (const auto& abc : {std::array<double, 3>{0.3, -0.2, 1.1}, std::array<double, 3>{-2.5, 1.2, 3.0},
                            std::array<double, 3>{0.0, kPi / 2, 0.4}}) {
        // R = Rz(c) Ry(b) Rx(a).
        const GTransform rx = McMakeRotation(abc[0], {1, 0, 0});
        const GTransform ry = McMakeRotation(abc[1], {0, 1, 0});
        const GTransform rz = McMakeRotation(abc[2], {0, 0, 1});
        // The first argument of a composition acts first, so this turns about x, then y, then z.
        const GTransform r = McComposeTransforms(McComposeTransforms(rx, ry), rz);
        double a = 0, b = 0, c = 0;
        McMatrixToEulerAngles(r, &a, &b, &c, nullptr);
        const GTransform back = McComposeTransforms(
            McComposeTransforms(McMakeRotation(a, {1, 0, 0}), McMakeRotation(b, {0, 1, 0})),
            McMakeRotation(c, {0, 0, 1}));
        for (int i = 0; i < 9; ++i) EXPECT_NEAR(back.matrix.m[i], r.matrix.m[i], 1e-12) << i;
        EXPECT_LE(std::fabs(b), kPi / 2 + 1e-12);
    }
}

TEST(MathFrames, SymmetricEigenAscendingWithUnitColumns) {
    // Eigenvalues 1, 2, 4 of a rotated diagonal.
    const double m[9] = {3, 1, 0, 1, 3, 0, 0, 0, 1};
    double values[3], vectors[9];
    int status = 1;
    S2SymmetricEigen(3, 3, m, 2, values, vectors, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(values[0], 1, 1e-12);
    EXPECT_NEAR(values[1], 2, 1e-12);
    EXPECT_NEAR(values[2], 4, 1e-12);
    // Column 1 is (1, -1, 0)/sqrt2 with its largest component positive.
    const double r = std::sqrt(0.5);
    // Vectors are stored as columns of a row-major array, so entries 1 and 4 are the x and y of
    // the second eigenvector.
    EXPECT_NEAR(std::fabs(vectors[1]), r, 1e-12);
    EXPECT_NEAR(std::fabs(vectors[4]), r, 1e-12);
    EXPECT_GT(std::max(vectors[1], vectors[4]), 0);
    for (int k = 0; k < 3; ++k) {
        // M v = lambda v.
        for (int i = 0; i < 3; ++i) {
            double mv = 0;
            for (int j = 0; j < 3; ++j) mv += m[3 * i + j] * vectors[3 * j + k];
            EXPECT_NEAR(mv, values[k] * vectors[3 * i + k], 1e-12);
        }
    }
    double nan[9] = {kNaN, 0, 0, 0, 1, 0, 0, 0, 1};
    // A marker unlike the eigenvalue 1 left there, to show that a refused matrix leaves the values
    // untouched.
    values[0] = 7;
    S2SymmetricEigen(3, 3, nan, 2, values, vectors, &status);
    EXPECT_LT(status, 0);
    EXPECT_EQ(values[0], 7);
    S2SymmetricEigen(2, 2, m, 2, values, vectors, &status);
    EXPECT_LT(status, 0);
}

}  // namespace
