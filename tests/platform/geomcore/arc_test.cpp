// The angle of a point on an arc record, as the round's dimension geometry
// measures its end points.
#include <geomcore/gc_curves.h>
#include <geomcore/geomcore.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks two things about arc records: the angle GcArcParamOfPoint gives a point, and the arc
// GcMakeTubeProfile builds from a face point. The angle is counted about the normal through the
// centre, starting at xDirection, and the point's height along the normal drops out. Each test
// pairs good input with input that has no answer, where a status other than GC_STATUS_OK is
// expected.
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
        // No row expects -1, so a call that reports success without writing the angle fails.
        double a = -1;
        EXPECT_EQ(GcArcParamOfPoint(arc, r.p, &a), GC_STATUS_OK) << r.name;
        EXPECT_NEAR(a, r.angle, 1e-12) << r.name;
    }
    double a = 0;
    // From the centre the point is (0, 0, 6), all along the normal, so no direction is left to
    // measure.
    EXPECT_EQ(GcArcParamOfPoint(arc, tagGPosition{1, 2, 9}, &a), GC_STATUS_DEGENERATE);  // on the axis
}

}  // namespace

namespace {

TEST(GeomArc, TubeProfileFromAFacePointTowardsQ) {
    // About the centre (0, 0, 2) with axis y: from P1 = (0, 0, 0) a quarter
    // towards Q = (2, 0, 2).
    GcArcRecord arc{};
    int status = -1;
    GcMakeTubeProfile({0, 0, 0}, {2, 0, 2}, 2.0, {0, 1, 0}, {0, 0, 2}, &arc, &status);
    ASSERT_EQ(status, GC_STATUS_OK);
    EXPECT_DOUBLE_EQ(arc.radius, 2.0);
    EXPECT_NEAR(arc.xDirection.z, -1.0, 1e-12);
    // A quarter turn may be stored as pi/2 or, about the opposite axis, as 3 pi/2; folding the
    // angle accepts both.
    EXPECT_NEAR(std::min(arc.endAngle, 2 * M_PI - arc.endAngle), M_PI / 2, 1e-12);

    struct Row {
        const char* name;
        double r;
        tagGUnitVector axis;
    } bad[] = {{"zero radius", 0.0, {0, 1, 0}}, {"negative radius", -1.0, {0, 1, 0}}, {"no axis", 2.0, {0, 0, 0}},
               {"not finite", std::nan(""), {0, 1, 0}}};
    for (const Row& b : bad) {
        // Reset before each call, so the check passes only if the call itself writes a failure.
        status = GC_STATUS_OK;
        GcMakeTubeProfile({0, 0, 0}, {2, 0, 2}, b.r, b.axis, {0, 0, 2}, &arc, &status);
        EXPECT_NE(status, GC_STATUS_OK) << b.name;
    }
}

}  // namespace
