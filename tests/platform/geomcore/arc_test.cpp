// The angle of a point on an arc record, as the round's dimension geometry
// measures its end points.
#include <geomcore/gc_curves.h>
#include <geomcore/geomcore.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(GeomArc, AngleAboutTheAxisFromTheZeroDirection) {
    GcArcRecord arc{};
    arc.center = {1, 2, 3};
    arc.normal = {0, 0, 1};
    arc.xDirection = {1, 0, 0};
    arc.radius = 2.0;
    arc.ratio = 1.0;
    struct Row {
        const char* name;
        tagGPosition p;
        double angle;
    } rows[] = {{"onZeroDirection", {3, 2, 3}, 0.0},
                {"quarter", {1, 4, 3}, M_PI / 2},
                {"half", {-1, 2, 3}, M_PI},
                {"threeQuartersOffThePlane", {1, 0, 7}, 3 * M_PI / 2}};
    for (const Row& r : rows) {
        double a = -1;
        EXPECT_EQ(GcArcParamOfPoint(arc, r.p, &a), GC_STATUS_OK) << r.name;
        EXPECT_NEAR(a, r.angle, 1e-12) << r.name;
    }
    double a = 0;
    EXPECT_EQ(GcArcParamOfPoint(arc, tagGPosition{1, 2, 9}, &a), GC_STATUS_DEGENERATE);  // on the axis
}

}  // namespace
