// The axis of an analytic surface at a point: the record's axis for planes,
// cylinders, cones and tori, the radial direction through the point for a
// sphere; refusals for other surfaces and unusable points.
#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A frame at (1, 2, 3) whose axis is the unit vector (0, 0.6, 0.8).
GM_axis2_t AxTiltedFrame() { return GM_axis2_t{{{1, 2, 3}}, {{0, 0.6, 0.8}}, {{1, 0, 0}}}; }

// The surface of the first face of a test body.
int AxSurfaceOf(int body) {
    GM_tag_t face = 0, surface = 0;
    EXPECT_EQ(GM_BODY_ask_first_face(body, &face), GM_ERR_OK);
    EXPECT_EQ(GM_FACE_ask_surf(face, &surface), GM_ERR_OK);
    return surface;
}

// The sphere r 10 about the origin.
int AxSphere() {
    GM_tag_t ball = 0;
    EXPECT_EQ(GM_TEST_make_sphere(10, &ball), GM_ERR_OK);
    return AxSurfaceOf(ball);
}

void AxExpectAxis(int surface, tagGPosition at, double x, double y, double z) {
    tagGUnitVector axis{};
    ASSERT_EQ(FsAskAnalyticAxis(surface, &at, &axis), GM_ERR_OK);
    EXPECT_NEAR(axis.x, x, 1e-12);
    EXPECT_NEAR(axis.y, y, 1e-12);
    EXPECT_NEAR(axis.z, z, 1e-12);
}

}  // namespace

TEST(AnalyticAxis, AxisOfEachAnalyticSurface) {
    GM_tag_t plane = 0, cyl = 0, cone = 0, ring = 0;
    GM_PLANE_sf_t planeSf{AxTiltedFrame()};
    ASSERT_EQ(GM_PLANE_create(&planeSf, &plane), GM_ERR_OK);
    GM_CYL_sf_t cylSf{AxTiltedFrame(), 5};
    ASSERT_EQ(GM_CYL_create(&cylSf, &cyl), GM_ERR_OK);
    GM_CONE_sf_t coneSf{AxTiltedFrame(), 5, std::sin(0.3), std::cos(0.3)};
    ASSERT_EQ(GM_CONE_create(&coneSf, &cone), GM_ERR_OK);
    // the point plays no part: the axis is the same everywhere
    for (int surface : {plane, cyl, cone}) {
        SCOPED_TRACE(surface);
        AxExpectAxis(surface, tagGPosition{6, 2, 3}, 0, 0.6, 0.8);
        AxExpectAxis(surface, tagGPosition{-40, 7, 9}, 0, 0.6, 0.8);
    }
    // the test torus lies about the z axis
    ASSERT_EQ(GM_TEST_make_torus(10, 2, &ring), GM_ERR_OK);
    const int torus = AxSurfaceOf(ring);
    GM_TORUS_sf_t torusSf{};
    ASSERT_EQ(GM_TORUS_ask(torus, &torusSf), GM_ERR_OK);
    const GM_vector_t a = torusSf.basis_set.axis;
    ASSERT_NEAR(std::fabs(a.coord[2]), 1, 1e-12);
    AxExpectAxis(torus, tagGPosition{12, 0, 0}, a.coord[0], a.coord[1], a.coord[2]);
    AxExpectAxis(torus, tagGPosition{0, 10, 2}, a.coord[0], a.coord[1], a.coord[2]);
}

// Every line through a sphere's centre is an axis of it: the one through the
// point, so that its cross product with a direction along a meridian is the
// axis of that meridian's great circle.
TEST(AnalyticAxis, SphereAnswersTheRadialDirection) {
    const int sphere = AxSphere();
    AxExpectAxis(sphere, tagGPosition{0, 0, 10}, 0, 0, 1);
    AxExpectAxis(sphere, tagGPosition{10, 0, 0}, 1, 0, 0);
    AxExpectAxis(sphere, tagGPosition{-6, -8, 0}, -0.6, -0.8, 0);
    // a point off the sphere still gives the line through it
    AxExpectAxis(sphere, tagGPosition{0, 50, 0}, 0, 1, 0);
}

TEST(AnalyticAxis, Refusals) {
    const int sphere = AxSphere();
    GM_tag_t bsurf = 0, line = 0;
    GM_PLANE_sf_t planeSf{AxTiltedFrame()};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&planeSf, &plane), GM_ERR_OK);
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{0, 0, 10, 10}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    GM_LINE_sf_t lineSf{GM_axis1_t{{{0, 0, 0}}, {{1, 0, 0}}}};
    ASSERT_EQ(GM_LINE_create(&lineSf, &line), GM_ERR_OK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        int surface;
        tagGPosition at;
        bool nullOut;
        int status;
    };
    for (const Row& row : {Row{"sphere's centre", sphere, {0, 0, 0}, false, GM_ERR_bad_argument},
                           Row{"NaN point", sphere, {nan, 0, 10}, false, GM_ERR_bad_argument},
                           Row{"infinite point", plane, {inf, 0, 0}, false, GM_ERR_bad_argument},
                           Row{"no output", plane, {0, 0, 0}, true, GM_ERR_bad_argument},
                           Row{"B-surface", bsurf, {1, 2, 3}, false, GM_ERR_wrong_class},
                           Row{"a curve", line, {0, 0, 0}, false, GM_ERR_wrong_class},
                           Row{"no entity", 0, {0, 0, 0}, false, GM_ERR_bad_tag}}) {
        SCOPED_TRACE(row.name);
        tagGUnitVector axis{7, 7, 7};
        EXPECT_EQ(FsAskAnalyticAxis(row.surface, &row.at, row.nullOut ? nullptr : &axis), row.status);
        if (!row.nullOut) {
            EXPECT_EQ(axis.x, 7);
        }
    }
    EXPECT_EQ(FsAskAnalyticAxis(sphere, nullptr, nullptr), GM_ERR_bad_argument);
}
