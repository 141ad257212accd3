#include <geomcore/geomcore.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(GeomProject, OntoPlaneAndRefusals) {
    tagGPosition out{7, 7, 7};
    int status = -1;
    EXPECT_EQ(GcProjectPoint(1, {1, 2, 5}, {0, 0, 1}, McMakeUnitVector(0, 0, 3), &out, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(McPositionEquals(out, {1, 2, 1}));
    // Tilted plane: the projection lies on the plane and moved along the normal.
    tagGUnitVector n = McMakeUnitVector(1, 1, 0);
    tagGPosition p{3, 1, 2};
    ASSERT_EQ(GcProjectPoint(1, p, {0, 0, 0}, n, &out, nullptr), 0);
    EXPECT_NEAR(McDotProduct(McPositionDifference({0, 0, 0}, out), McUnitVectorToVector(n)), 0, 1e-15);
    EXPECT_TRUE(McVectorIsParallel(McPositionDifference(out, p), McUnitVectorToVector(n)));

    tagGPosition keep{7, 7, 7};
    out = keep;
    EXPECT_EQ(GcProjectPoint(1, p, {0, 0, 0}, {0, 0, 0}, &out, &status), GC_STATUS_DEGENERATE);
    EXPECT_EQ(status, GC_STATUS_DEGENERATE);
    EXPECT_EQ(GcProjectPoint(9, p, {0, 0, 0}, n, &out, &status), GC_STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(McPositionEquals(out, keep));
}

TEST(GeomFitPlane, LeastSquaresPlaneAndDegenerateSets) {
    // Points of the plane z = 0.5 x + 2, with alternating offsets that cancel.
    std::vector<tagGPosition> pts;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            double e = ((i + j) % 2 ? 1e-4 : -1e-4);
            pts.push_back({double(i), double(j), 0.5 * i + 2 + e});
        }
    tagGPosition o;
    tagGUnitVector n;
    int status = -1;
    ASSERT_EQ(GcFitPlane(static_cast<int>(pts.size()), pts.data(), &o, &n, &status), 0);
    EXPECT_EQ(status, 0);
    tagGUnitVector want = McMakeUnitVector(-0.5, 0, 1);
    EXPECT_NEAR(std::fabs(McDotProduct(McUnitVectorToVector(n), McUnitVectorToVector(want))), 1.0, 1e-7);
    EXPECT_GT(n.z, 0);
    EXPECT_NEAR(o.x, 2.5, 1e-12);
    EXPECT_NEAR(o.z, 0.5 * 2.5 + 2, 1e-4);

    struct Case { std::vector<tagGPosition> points; int want; };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, GC_STATUS_BAD_ARGUMENT},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, GC_STATUS_DEGENERATE},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, GC_STATUS_DEGENERATE},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, GC_STATUS_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GcFitPlane(static_cast<int>(c.points.size()), c.points.data(), &o, &n, nullptr), c.want);
    EXPECT_EQ(GcFitPlane(3, nullptr, &o, &n, nullptr), GC_STATUS_BAD_ARGUMENT);
}

}  // namespace
