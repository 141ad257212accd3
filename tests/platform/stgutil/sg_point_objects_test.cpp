// Curve objects of proxies: their end points and the parameters of
// positions on their kernel curve.
#include <stgutil/sg_point_objects.h>

#include <geomcore/geomcore.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Checks the end points of a curve object and the parameters of positions on its kernel curve,
// here a circle of radius 10 at height 5. The object is filled as a curve object and copied
// bytewise into the general form that both functions take. That general object is reused, so each
// call sees whichever variant was copied last. Valid queries come first, then inputs that must be
// refused.
TEST(PointObjects, CurveObjectEndsAndParameters) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 5}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = 10;
    int circle = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    HostGeometryCurveObject c{};
    c.type = HostGeometryCurve;
    c.curve = circle;
    c.start[0] = 10 * std::cos(1.0);
    c.start[1] = 10 * std::sin(1.0);
    c.start[2] = 5;
    HostGeometryObject object{};
    std::memcpy(&object, &c, sizeof c);

    // A ring: both ends where the interval starts.
    tagGPosition start{}, end{};
    // Either output may be null when only one end is wanted, but not both.
    ASSERT_EQ(GcCurveEndPoints(object, &start, nullptr), GC_STATUS_OK);
    ASSERT_EQ(GcCurveEndPoints(object, nullptr, &end), GC_STATUS_OK);
    EXPECT_EQ(start.x, c.start[0]);
    EXPECT_EQ(end.y, c.start[1]);
    EXPECT_EQ(GcCurveEndPoints(object, nullptr, nullptr), GC_STATUS_BAD_ARGUMENT);

    const double pi = std::acos(-1.0);
    double t = 0;
    // The start was placed at angle 1, and the circle's parameter is its angle in radians.
    ASSERT_EQ(GcPointFromObject(object, start, &t), GC_STATUS_OK);
    EXPECT_NEAR(t, 1, 1e-9);
    ASSERT_EQ(GcPointFromObject(object, tagGPosition{0, 10, 5}, &t), GC_STATUS_OK);
    EXPECT_NEAR(t, pi / 2, 1e-9);
    ASSERT_EQ(GcPointFromObject(object, tagGPosition{-10, 0, 5}, &t), GC_STATUS_OK);
    EXPECT_NEAR(t, pi, 1e-9);
    // A marker value: it must survive the three failing calls below.
    t = 42;
    EXPECT_NE(GcPointFromObject(object, tagGPosition{0, 0, 5}, &t), GC_STATUS_OK);  // the centre, off the curve
    EXPECT_EQ(GcPointFromObject(object, tagGPosition{NAN, 0, 5}, &t), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcPointFromObject(object, start, nullptr), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(t, 42);

    // A start that is not finite, a point object, a curve object without a curve.
    HostGeometryCurveObject bad = c;
    bad.start[1] = INFINITY;
    std::memcpy(&object, &bad, sizeof bad);
    EXPECT_EQ(GcCurveEndPoints(object, &start, &end), GC_STATUS_DEGENERATE);
    HostGeometryObject point{};
    point.type = HostGeometryPoint;
    EXPECT_EQ(GcCurveEndPoints(point, &start, &end), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcPointFromObject(point, start, &t), GC_STATUS_BAD_ARGUMENT);
    HostGeometryCurveObject none = c;
    none.curve = 0;
    // This copy comes from c, so its start is finite again and only the absent curve can cause the
    // refusal.
    std::memcpy(&object, &none, sizeof none);
    EXPECT_EQ(GcPointFromObject(object, start, &t), GC_STATUS_BAD_ARGUMENT);
}

}  // namespace
