// The angle of a point on an arc record.
#include <geomcore/geomcore.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GeomArc, AngleAboutTheAxisFromTheReference) {
    GcArcRecord arc{{1, 2, 3}, {0, 0, 1}, {2, 0, 0}, 1.0, 0.0, 0.0};
    struct Row {
        const char* name;
        tagGPosition p;
        double angle;
    } rows[] = {{"onReference", {3, 2, 3}, 0.0},
                {"quarter", {1, 4, 3}, M_PI / 2},
                {"half", {-1, 2, 3}, M_PI},
                {"threeQuarters", {1, 0, 7}, 3 * M_PI / 2}};
    for (const Row& r : rows) {
        double a = -1;
        EXPECT_EQ(GcArcParamOfPoint(&arc, r.p, &a, nullptr), GC_STATUS_OK) << r.name;
        EXPECT_NEAR(a, r.angle, 1e-12) << r.name;
    }
    double a = 0;
    int status = -1;
    EXPECT_EQ(GcArcParamOfPoint(&arc, tagGPosition{1, 2, 9}, &a, &status), GC_STATUS_DEGENERATE);
    EXPECT_EQ(status, GC_STATUS_DEGENERATE);
    GcArcRecord flat = arc;
    flat.reference = tagGVector{0, 0, 5};  // along the axis
    EXPECT_EQ(GcArcParamOfPoint(&flat, tagGPosition{3, 2, 3}, &a, nullptr), GC_STATUS_DEGENERATE);
    EXPECT_EQ(GcArcParamOfPoint(nullptr, tagGPosition{3, 2, 3}, &a, nullptr), GC_STATUS_BAD_ARGUMENT);
}

}  // namespace
