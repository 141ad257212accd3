// Solid cylinders and cones over an axial interval: volumes, faces (the
// wall alone on its surface), cones closing in their apex, and refused
// numbers.
#include <gtest/gtest.h>

#include "gm_fixture.h"
#include "gmkernel/gm_pick.h"
#include "ops_fixture.h"

#include <cmath>
#include <limits>

using namespace gmtest;

namespace {

constexpr double kPrimitivePi = 3.14159265358979323846;

// The direction is passed on as given, not scaled to unit length, so a test can hand in a long or
// zero axis. The third vector stays zero in every axis built here.
GM_axis2_t PrimitiveAxis(double x, double y, double z, double ax, double ay, double az) {
    return GM_axis2_t{{{x, y, z}}, {{ax, ay, az}}, {{0, 0, 0}}};
}

int PrimitiveFaceCount(GM_tag_t body) { return static_cast<int>(list(GM_BODY_ask_faces, body).size()); }

// The faces on a surface of the class.
int FacesOnClass(GM_tag_t body, int surfaceClass) {
    int n = 0;
    for (GM_tag_t f : list(GM_BODY_ask_faces, body)) {
        GM_tag_t s = 0;
        GM_FACE_ask_surf(f, &s);
        if (cls(s) == surfaceClass) ++n;
    }
    return n;
}

}  // namespace

TEST(SolidPrimitives, CylindersAndConesOverTheirIntervals) {
    GM_tag_t body = 0;
    // The axis points down and has length 2, so the box check below can tell whether the interval
    // is measured in unit lengths or in multiples of the given vector.
    const GM_CYL_sf_t cyl{PrimitiveAxis(1, 2, 3, 0, 0, -2), 2.0};
    ASSERT_EQ(GM_BODY_create_solid_cyl(&cyl, GM_interval_t{{1.0, 4.0}}, &body), GM_ERR_OK);
    // Radius 2 over a length of 4 - 1 = 3: pi * 4 * 3.
    EXPECT_NEAR(opsfx::amount(body), kPrimitivePi * 4.0 * 3.0, 1e-9);
    EXPECT_EQ(PrimitiveFaceCount(body), 3);
    // Of the three faces only the wall lies on a cylinder; a wall split in two would give 2 here.
    EXPECT_EQ(FacesOnClass(body, GM_CLASS_cyl), 1);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(body, &box), GM_ERR_OK);
    // Going down from z = 3, the interval's end 4 gives the low z of -1 and its start 1 the high z
    // of 2. Steps of the axis's full length 2 would give -5 and 1.
    EXPECT_NEAR(box.coord[2], 3.0 - 4.0, 1e-7);  // the interval runs along the unit axis from the location
    EXPECT_NEAR(box.coord[5], 3.0 - 1.0, 1e-7);
    GM_ENTITY_delete(1, &body);

    // A cone of radius 2 at its location, half angle 30 degrees.
    const double s = std::sin(kPrimitivePi / 6), c = std::cos(kPrimitivePi / 6), t = s / c;
    const GM_CONE_sf_t cone{PrimitiveAxis(0, 0, 0, 0, 0, 1), 2.0, s, c};
    ASSERT_EQ(GM_BODY_create_solid_cone(&cone, GM_interval_t{{0.0, 1.0}}, &body), GM_ERR_OK);
    // The radius grows by the tangent for each unit along the axis: 2 + 0.577 = 2.577 at the far
    // end.
    const double r1 = 2.0 + t;
    // Volume of a frustum of height 1, pi * h / 3 * (R * R + R * r + r * r), with R = 2.
    EXPECT_NEAR(opsfx::amount(body), kPrimitivePi / 3.0 * (4.0 + 2.0 * r1 + r1 * r1), 1e-9);
    EXPECT_EQ(PrimitiveFaceCount(body), 3);
    EXPECT_EQ(FacesOnClass(body, GM_CLASS_cone), 1);
    GM_ENTITY_delete(1, &body);
    // Down to the apex: two faces, a third of the cylinder.
    const double h = 2.0 / t;
    // The radius falls to 2 - h * t = 0 at -h (about -3.46), so that end has no flat face and only
    // the wall and the disc at 0 remain.
    ASSERT_EQ(GM_BODY_create_solid_cone(&cone, GM_interval_t{{-h, 0.0}}, &body), GM_ERR_OK);
    EXPECT_NEAR(opsfx::amount(body), kPrimitivePi * 4.0 * h / 3.0, 1e-9);
    EXPECT_EQ(PrimitiveFaceCount(body), 2);
    GM_ENTITY_delete(1, &body);
}

TEST(SolidPrimitives, RefusedNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    GM_tag_t body = 0;
    const GM_CYL_sf_t good{PrimitiveAxis(0, 0, 0, 0, 0, 1), 1.0};
    // Each row spoils one number of an otherwise good cylinder: the radius zero, negative or NaN,
    // a NaN in the location, an axis without direction.
    for (const GM_CYL_sf_t& bad : {GM_CYL_sf_t{PrimitiveAxis(0, 0, 0, 0, 0, 1), 0.0},
                                   GM_CYL_sf_t{PrimitiveAxis(0, 0, 0, 0, 0, 1), -1.0},
                                   GM_CYL_sf_t{PrimitiveAxis(0, 0, 0, 0, 0, 1), nan},
                                   GM_CYL_sf_t{PrimitiveAxis(nan, 0, 0, 0, 0, 1), 1.0},
                                   GM_CYL_sf_t{PrimitiveAxis(0, 0, 0, 0, 0, 0), 1.0}})
        EXPECT_EQ(GM_BODY_create_solid_cyl(&bad, GM_interval_t{{0.0, 1.0}}, &body), GM_ERR_bad_argument);
    // With a good cylinder, the interval alone is at fault: empty, reversed, NaN or endless.
    for (const GM_interval_t& range : {GM_interval_t{{1.0, 1.0}}, GM_interval_t{{2.0, 1.0}}, GM_interval_t{{0.0, nan}},
                                       GM_interval_t{{0.0, std::numeric_limits<double>::infinity()}}})
        EXPECT_EQ(GM_BODY_create_solid_cyl(&good, range, &body), GM_ERR_bad_argument);
    const double s = std::sin(kPrimitivePi / 4), c = std::cos(kPrimitivePi / 4);
    const GM_CONE_sf_t cone{PrimitiveAxis(0, 0, 0, 0, 0, 1), 1.0, s, c};
    // At 45 degrees the radius 1 shrinks to 0 at -1, so -2 lies beyond it.
    EXPECT_EQ(GM_BODY_create_solid_cone(&cone, GM_interval_t{{-2.0, 0.0}}, &body), GM_ERR_bad_argument);  // past the apex
    // Sine 1 and cosine 0 make a half angle of 90 degrees, where the tangent has no finite value.
    const GM_CONE_sf_t flat{PrimitiveAxis(0, 0, 0, 0, 0, 1), 1.0, 1.0, 0.0};
    EXPECT_EQ(GM_BODY_create_solid_cone(&flat, GM_interval_t{{0.0, 1.0}}, &body), GM_ERR_bad_argument);
}
