// The boundary route of older extend-surface features on one-face sheets of
// every analytic surface: areas against closed forms, the face and its
// edges keeping their tags, the new curves where the surface puts them, and
// refusals that leave the sheet as it was.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendSurfaceFeature.h"
#include "test_numbers.h"

namespace {

int XbrFace(int body) {
    GM_tag_t face = 0;
    EXPECT_EQ(GM_BODY_ask_first_face(body, &face), GM_ERR_OK);
    return face;
}

std::vector<int> XbrEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    return edges;
}

// The sheet of one face on the surface over the uv box.
int XbrSheet(int surface, double u0, double v0, double u1, double v1) {
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_SURF_make_sheet_body(surface, GM_uvbox_t{{u0, v0, u1, v1}}, &sheet), GM_ERR_OK);
    return sheet;
}

// The surface of the first face of a solid primitive.
int XbrSurfaceOf(int solid) {
    GM_tag_t surface = 0;
    GM_tag_t face = XbrFace(solid);
    EXPECT_EQ(GM_FACE_ask_surf(face, &surface), GM_ERR_OK);
    return surface;
}

GM_axis2_t XbrZAxis() { return GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}; }

// The edge of the body whose centre of mass is nearest the point.
int XbrEdgeNear(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int e : XbrEdges(body)) {
        GM_vector_t c{};
        TopolAmount(e, &c);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = e;
    }
    return best;
}

struct XbrSheetCase {
    const char* name;
    std::function<int()> sheet;
    std::function<int(int)> edge;  // the edge to extend
    double distance;
    double areaBefore, areaAfter;
    double edgeAfter;  // the length of the extended edge afterwards
};

int XbrQuarterCylinder() {
    GM_CYL_sf_t sf{XbrZAxis(), 20};
    GM_tag_t cyl = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &cyl), GM_ERR_OK);
    return XbrSheet(cyl, 0, 0, kPi / 2, 30);
}

// A frustum: radius 5 at z = 0 opening at 45 degrees to radius 10 at z = 5.
int XbrFrustum() {
    GM_CONE_sf_t sf{XbrZAxis(), 5, std::sqrt(0.5), std::sqrt(0.5)};
    GM_tag_t cone = 0;
    EXPECT_EQ(GM_CONE_create(&sf, &cone), GM_ERR_OK);
    return XbrSheet(cone, 0, 0, 2 * kPi, 5 * std::sqrt(2.0));
}

int XbrUpperHemisphere() {
    GM_tag_t ball = 0;
    EXPECT_EQ(GM_TEST_make_sphere(10, &ball), GM_ERR_OK);
    return XbrSheet(XbrSurfaceOf(ball), 0, 0, 2 * kPi, kPi / 2);
}

// A quarter turn of the torus R 20, rho 5 from its outer equator (v = 0)
// round to v = 3.
int XbrTorusBand() {
    GM_tag_t ring = 0;
    EXPECT_EQ(GM_TEST_make_torus(20, 5, &ring), GM_ERR_OK);
    return XbrSheet(XbrSurfaceOf(ring), 0, 0, kPi / 2, 3);
}

int XbrDisc() {
    GM_tag_t cylinder = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(10, 5, &cylinder), GM_ERR_OK);
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(cylinder, faces), 0);
    for (int f : faces) {
        GM_vector_t c{};
        TopolAmount(f, &c);
        if (std::fabs(c.coord[2] - 5) < 1e-9 && std::hypot(c.coord[0], c.coord[1]) < 1e-9) {
            GM_tag_t sheet = 0;
            EXPECT_EQ(GM_FACE_make_sheet_body(1, &f, &sheet), GM_ERR_OK);
            return sheet;
        }
    }
    return 0;
}

int XbrRectangle() {
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_BODY_create_sheet_rectangle(40, 30, XbrZAxis(), &sheet), GM_ERR_OK);
    return sheet;
}

}  // namespace

// Each sheet grown across one edge: the face keeps its tag, the edges theirs,
// and the area is the closed form's.
TEST(ExtendBoundaryRoute, AnalyticFacesGrowByTheirClosedForms) {
    const double sqrt2 = std::sqrt(2.0);
    const XbrSheetCase cases[] = {
        // 40 x 30 centred on the origin: the edge x = 20 out by 10
        {"rectangle side", XbrRectangle, [](int b) { return XbrEdgeNear(b, 20, 0, 0); }, 10, 1200, 1500, 30},
        {"rectangle side trimmed back", XbrRectangle, [](int b) { return XbrEdgeNear(b, 20, 0, 0); }, -5, 1200,
         1050, 30},
        {"disc r 10 grown to r 15", XbrDisc, [](int b) { return XbrEdgeNear(b, 0, 0, 5); }, 5, 100 * kPi,
         225 * kPi, 30 * kPi},
        // the straight edge at x = 20 turned 0.5 rad about the axis
        {"quarter cylinder across its straight edge", XbrQuarterCylinder,
         [](int b) { return XbrEdgeNear(b, 20, 0, 15); }, 10, 300 * kPi, 20 * (kPi / 2 + 0.5) * 30, 30},
        {"quarter cylinder across its arc", XbrQuarterCylinder,
         [](int b) { return XbrEdgeNear(b, 20 * 2 / kPi, 20 * 2 / kPi, 30); }, 10, 300 * kPi, 400 * kPi, 10 * kPi},
        // the small circle towards the apex by sqrt 2: radius 5 -> 4
        {"frustum's small circle", XbrFrustum, [](int b) { return XbrEdgeNear(b, 0, 0, 0); }, sqrt2,
         kPi * 15 * 5 * sqrt2, kPi * 14 * 6 * sqrt2, 8 * kPi},
        // the latitude v = 3 moved by 1 would pass the inner equator: held
        // at v = pi, rho U (R v + rho sin v) over U = pi / 2
        {"torus latitude held at the inner equator", XbrTorusBand,
         [](int b) {
             const double r = 20 + 5 * std::cos(3.0);
             return XbrEdgeNear(b, 2 * r / kPi, 2 * r / kPi, 5 * std::sin(3.0));
         },
         1, 5 * kPi / 2 * (60 + 5 * std::sin(3.0)), 5 * kPi / 2 * 20 * kPi, 15 * kPi / 2},
        // the equator down by the arc 5: 2 pi r^2 (1 + sin 0.5)
        {"hemisphere's equator", XbrUpperHemisphere, [](int b) { return XbrEdgeNear(b, 0, 0, 0); }, 5,
         200 * kPi, 200 * kPi * (1 + std::sin(0.5)), 20 * kPi * std::cos(0.5)},
    };
    for (const XbrSheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int sheet = c.sheet();
        ASSERT_NE(sheet, 0);
        const int face = XbrFace(sheet);
        EXPECT_NEAR(TopolAmount(XbrFace(sheet)), c.areaBefore, 1e-6 * c.areaBefore);
        const std::vector<int> edges = XbrEdges(sheet);
        const int edge = c.edge(sheet);
        ASSERT_NE(edge, 0);
        TAG_LIST list;
        list.Add(edge);
        int valid = 0, invalid = 0;
        ASSERT_EQ(ValidateExtendSurfaceInputEdgesForV12(nullptr, &list, &valid, &invalid), 0);
        EXPECT_EQ(valid, 1);
        EXPECT_EQ(invalid, 0);
        int body = sheet, error = 0;
        bool passed = true;
        ASSERT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, c.distance,
                                     surface::kExtendTypeOlderNatural, false, &passed),
                  S_OK);
        EXPECT_EQ(error, 0);
        EXPECT_NEAR(TopolAmount(XbrFace(sheet)), c.areaAfter, 1e-6 * c.areaAfter);
        EXPECT_NEAR(TopolAmount(edge), c.edgeAfter, 1e-6 * c.edgeAfter);
        EXPECT_EQ(XbrFace(sheet), face);
        EXPECT_EQ(XbrEdges(sheet), edges);
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
}

// Refusals leave the sheet as it was: a latitude moved past the pole, a
// trim through the whole face; an edge of a solid is no edge to extend.
TEST(ExtendBoundaryRoute, RefusalsLeaveTheSheetAsItWas) {
    struct Row {
        const char* name;
        std::function<int()> sheet;
        std::function<int(int)> edge;
        double distance;
    };
    const Row rows[] = {
        {"equator past the pole", XbrUpperHemisphere, [](int b) { return XbrEdgeNear(b, 0, 0, 0); }, -20},
        {"trimmed through the face", XbrRectangle, [](int b) { return XbrEdgeNear(b, 20, 0, 0); }, -40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int sheet = row.sheet();
        ASSERT_NE(sheet, 0);
        const int face = XbrFace(sheet);
        const double area = TopolAmount(face);
        const std::vector<int> edges = XbrEdges(sheet);
        const int edge = row.edge(sheet);
        ASSERT_NE(edge, 0);
        const double length = TopolAmount(edge);
        TAG_LIST list;
        list.Add(edge);
        int body = sheet, error = 0;
        bool passed = true;
        EXPECT_EQ(QXModifyBoundaries(nullptr, &body, -1, 1, &error, &list, row.distance,
                                     surface::kExtendTypeOlderNatural, false, &passed),
                  E_FAIL);
        EXPECT_EQ(error, 0);
        EXPECT_NEAR(TopolAmount(face), area, 1e-9 * area);
        EXPECT_NEAR(TopolAmount(edge), length, 1e-9 * length);
        EXPECT_EQ(XbrEdges(sheet), edges);
        EXPECT_TRUE(KernelBodyValid(sheet));
    }
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(10, 5, &block), GM_ERR_OK);
    TAG_LIST solidEdges;
    for (int e : XbrEdges(block)) solidEdges.Add(e);
    int valid = -1, invalid = -1;
    EXPECT_EQ(ValidateExtendSurfaceInputEdgesForV12(nullptr, &solidEdges, &valid, &invalid), 0);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(invalid, solidEdges.Count());
}
