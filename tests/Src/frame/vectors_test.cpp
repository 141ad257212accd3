/*
 * Checks the vector, position and transform helpers by feeding them small literal values and
 * comparing the results with hand-computed ones. The transform tests cross two forms: the
 * transform struct, which is applied to positions, and a flat 16-number kernel matrix, which is
 * converted in and back out.
 */
#include "frame/Vectors.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tb::frame;

TEST(Vectors, ValueHelpers) {
    tagGVector v{1, 2, 3}, a, b;
    EXPECT_TRUE(IsSameVector(*ScalarTimesVector(&a, 2.0, v), *MakeScaledVector(&b, v, 2.0)));
    tagGUnitVector u{0, 0, 2}, n;
    NegateUnitVector(&n, u);  // length kept
    EXPECT_EQ(n.z, -2.0);
    tagGPosition p;
    EXPECT_TRUE(McPositionIsUnset(*MakeUnsetPosition(&p)));
    tagGVector d = VectorDifference(tagGPosition{3, 3, 3}, tagGPosition{1, 2, 3});
    EXPECT_TRUE(IsSameVector(d, tagGVector{2, 1, 0}));
    EXPECT_TRUE(IsSameVector(CrossProduct(tagGVector{1, 0, 0}, tagGVector{0, 1, 0}), tagGVector{0, 0, 1}));
    tagGUnitVector w;
    // The vector (0, 3, 4) has length 5, so normalising gives y = 3 / 5 = 0.6.
    UnitVectorFromVector(&w, tagGVector{0, 3, 4});
    EXPECT_DOUBLE_EQ(w.y, 0.6);
}

TEST(Vectors, BothIdentityMakersGiveTheIdentity) {
    GTransform a, b;
    std::memset(&a, 0xCD, sizeof a);  // every field must be written
    JMMakeIdentityTransform(&a);
    MakeIdentityTransform(&b);
    EXPECT_EQ(a.scale, 1.0);
    EXPECT_EQ(a.flags[0] | a.flags[1] | a.flags[2], 0);
    EXPECT_TRUE(McTransformIsIdentity(a));
    EXPECT_TRUE(McTransformIsIdentity(b));
    EXPECT_TRUE(McTransformEquals(a, b));
    tagGPosition p{1.5, -2, 7};
    EXPECT_TRUE(McPositionEquals(McTransformPosition(b, p), p));
}

// The kernel form is stored row by row with the translation in the last column, at indices 3, 7
// and 11.
TEST(Vectors, KernelMatrixIsTheTransposeOfTheMathForm) {
    // Rotation by 90 degrees about z and a move by (1, 2, 3), in kernel form.
    const double kernel[16] = {0, -1, 0, 1,  1, 0, 0, 2,  0, 0, 1, 3,  0, 0, 0, 1};
    GTransform t;
    JMTransformFromMatrix(kernel, &t);
    EXPECT_DOUBLE_EQ(t.translation.x, 1);
    EXPECT_DOUBLE_EQ(t.translation.y, 2);
    EXPECT_DOUBLE_EQ(t.translation.z, 3);
    // The rotation takes (1, 0, 0) to (0, 1, 0), and the move then adds (1, 2, 3), giving (1, 3,
    // 3).
    tagGPosition q = McTransformPosition(t, tagGPosition{1, 0, 0});
    EXPECT_TRUE(McPositionEquals(q, tagGPosition{1, 3, 3}));
    double back[16];
    JMMatrixFromTransform(&t, back);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(back[i], kernel[i], 1e-15) << i;
}
