// The umbrella header compiles on its own and its helpers do not clash.
#include "frame/Frame.h"

#include <gtest/gtest.h>

using namespace tb::frame;

TEST(FrameHeader, HelpersResolveWithoutAmbiguity) {
    double a[3] = {1, 2, 3}, r[3];
    EXPECT_EQ(DotProduct(a, a), 14.0);
    tagGVector v{1, 0, 0};
    EXPECT_EQ(VectorLength(v), 1.0);
    tagGPosition p;
    BuildMathPosition(&p, a);
    EXPECT_EQ(p.z, 3.0);
    EXPECT_EQ(NegateVector(r, a)[0], -1.0);
}
