// New edge curves of the boundary route where the landed cases do not reach:
// an interior iso-line edge of a curved B-surface moved by its length along
// the cross curve, a sphere's meridian turned about the pole axis, and
// every surface and curve made on the way gone again afterwards, on success
// and on failure.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <set>
#include <vector>

#include "body_checks.h"
#include "frame/Platform.h"
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendSurfaceFeature.h"
#include "test_numbers.h"

namespace {

int XncFace(int body) {
    GM_tag_t face = 0;
    EXPECT_EQ(GM_BODY_ask_first_face(body, &face), GM_ERR_OK);
    return face;
}

std::vector<int> XncEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    return edges;
}

int XncEdgeNear(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int e : XncEdges(body)) {
        GM_vector_t c{};
        TopolAmount(e, &c);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestDistance) bestDistance = d, best = e;
    }
    return best;
}

GM_axis2_t XncZAxis() { return GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}; }

// The quarter of the cylinder r 20 about z from the x axis round to the y
// axis, 30 high, on its B-surface form, with the corner beyond x = 10 above
// z = 20 cut out: the notch's side lies on the interior iso line at the
// angle pi / 3. 300 pi - 100 pi / 3.
int XncNotchedQuarterCylinder() {
    GM_CYL_sf_t sf{XncZAxis(), 20};
    GM_tag_t cyl = 0, bsurf = 0, sheet = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &cyl), GM_ERR_OK);
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(cyl, GM_uvbox_t{{0, 0, kPi / 2, 30}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    GM_uvbox_t box{};
    EXPECT_EQ(GM_SURF_ask_uvbox(bsurf, &box), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(bsurf, box, &sheet), GM_ERR_OK);
    GM_tag_t block = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(30, 35, 20, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{-20, -5, 20}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(sheet, 1, &block, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return sheet;
}

// The 40 x 30 sheet in z = 0 on a B-surface.
int XncPlaneBsurfSheet() {
    GM_PLANE_sf_t sf{XncZAxis()};
    GM_tag_t plane = 0, bsurf = 0, sheet = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{0, 0, 40, 30}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    GM_uvbox_t box{};
    EXPECT_EQ(GM_SURF_ask_uvbox(bsurf, &box), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(bsurf, box, &sheet), GM_ERR_OK);
    return sheet;
}

// The 40 x 30 B-surface sheet with the corner at (40, 30) cut off along a
// diagonal 10 long: 1175.
int XncCutCornerSheet() {
    const int sheet = XncPlaneBsurfSheet();
    GM_tag_t block = 0, turn = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(20, 20, 20, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, kPi / 4, &turn), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, turn, 1e-6, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{35, 25, -10}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(block, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(sheet, 1, &block, &n, &bodies), GM_ERR_OK);
    GM_MEMORY_free(bodies);
    return sheet;
}

// The lune of the sphere r 10 between the meridians at 0 and 90 degrees of
// longitude, pole to pole: 100 pi.
int XncSphereLune() {
    GM_tag_t ball = 0, face = 0, sphere = 0, sheet = 0;
    EXPECT_EQ(GM_TEST_make_sphere(10, &ball), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_ask_first_face(ball, &face), GM_ERR_OK);
    EXPECT_EQ(GM_FACE_ask_surf(face, &sphere), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(sphere, GM_uvbox_t{{0, -kPi / 2, kPi / 2, kPi / 2}}, &sheet), GM_ERR_OK);
    return sheet;
}

// A free point: its tag marks a moment (tags only grow).
int XncTagMark() {
    GM_POINT_sf_t sf{{{0, 0, 0}}};
    GM_tag_t point = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
    return point;
}

// Curves and surfaces made between the marks that still live and are not
// the geometry of one of the body's edges or faces: left behind, free or in
// the body's part.
std::vector<int> XncGeometryLeft(int body, int from, int to) {
    std::set<int> attached;
    for (int e : XncEdges(body)) {
        GM_tag_t curve = 0;
        if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK) attached.insert(curve);
    }
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    for (int f : faces) {
        GM_tag_t surface = 0;
        if (GM_FACE_ask_surf(f, &surface) == GM_ERR_OK) attached.insert(surface);
    }
    std::vector<int> left;
    for (int tag = from + 1; tag < to; ++tag) {
        GM_logical_t live = 0;
        int cls = 0;
        if (GM_ENTITY_is(tag, &live) != GM_ERR_OK || !live || GM_ENTITY_ask_class(tag, &cls) != GM_ERR_OK) continue;
        if ((GM_CLASS_is_curve(cls) || GM_CLASS_is_surface(cls)) && !attached.count(tag)) left.push_back(tag);
    }
    return left;
}

HRESULT XncExtend(int sheet, int edge, double distance, int version = 1) {
    TAG_LIST list;
    list.Add(edge);
    int body = sheet, error = 0;
    bool passed = false;
    return QXModifyBoundaries(nullptr, &body, -1, version, &error, &list, distance, surface::kExtendTypeOlderNatural,
                              false, &passed);
}

}  // namespace

// The notch's side (an interior iso line of the rational B-surface, whose
// parameter is not the length round the arc) goes 5 round the arc: the
// face gains 5 x 10, and the edge sits at the angle pi / 3 + 5 / 20 on the
// cylinder.
TEST(ExtendNewCurves, InteriorEdgeOfACurvedBsurfaceMovesByArcLength) {
    const int sheet = XncNotchedQuarterCylinder();
    const int face = XncFace(sheet);
    const double before = 300 * kPi - 100 * kPi / 3;
    ASSERT_NEAR(TopolAmount(face), before, 1e-6 * before);
    const double angle = kPi / 3;
    const int edge = XncEdgeNear(sheet, 20 * std::cos(angle), 20 * std::sin(angle), 25);
    const int from = XncTagMark();
    ASSERT_EQ(XncExtend(sheet, edge, 5), S_OK);
    EXPECT_NEAR(TopolAmount(face), before + 50, 1e-6 * before);
    GM_vector_t c{};
    TopolAmount(edge, &c);
    const double moved = angle + 5.0 / 20;
    EXPECT_NEAR(c.coord[0], 20 * std::cos(moved), 1e-5);
    EXPECT_NEAR(c.coord[1], 20 * std::sin(moved), 1e-5);
    EXPECT_NEAR(c.coord[2], 25, 1e-5);
    EXPECT_TRUE(KernelBodyValid(sheet));
    EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
}

// A meridian of a sphere turns about the pole axis (the axis of the great
// circle along the extension at the edge's middle on the equator): the lune
// widens by 5 / 10 rad, gaining 2 r d = 100.
TEST(ExtendNewCurves, SphereMeridianTurnsAboutThePoleAxis) {
    const int sheet = XncSphereLune();
    const int face = XncFace(sheet);
    ASSERT_NEAR(TopolAmount(face), 100 * kPi, 1e-6 * 100 * kPi);
    const int edge = XncEdgeNear(sheet, 0, 20 / kPi, 0);
    const int from = XncTagMark();
    ASSERT_EQ(XncExtend(sheet, edge, 5), S_OK);
    EXPECT_NEAR(TopolAmount(face), 100 * kPi + 100, 1e-6 * 100 * kPi);
    GM_vector_t c{};
    TopolAmount(edge, &c);
    const double longitude = kPi / 2 + 0.5;
    EXPECT_NEAR(c.coord[0], 20 / kPi * std::cos(longitude), 1e-5);
    EXPECT_NEAR(c.coord[1], 20 / kPi * std::sin(longitude), 1e-5);
    EXPECT_TRUE(KernelBodyValid(sheet));
    EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
}

// The grown B-surfaces and the new B-curves are in the body's part while
// the faces and edges take them over, and gone afterwards: after a growth
// of a B-surface face, after a growth refused once the surface had grown (an
// edge across the face that is no iso line of it), and after an analytic
// face's move.
TEST(ExtendNewCurves, NothingMadeOnTheWayIsLeft) {
    {
        SCOPED_TRACE("B-surface top edge +10");
        const int sheet = XncPlaneBsurfSheet();
        const int edge = XncEdgeNear(sheet, 20, 30, 0);
        const int from = XncTagMark();
        ASSERT_EQ(XncExtend(sheet, edge, 10), S_OK);
        EXPECT_NEAR(TopolAmount(XncFace(sheet)), 1600, 1e-6 * 1600);
        EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
    }
    {
        SCOPED_TRACE("B-surface refused after growing");
        // the diagonal edge is no iso line: refused once the face's surface
        // has been made again
        const int sheet = XncCutCornerSheet();
        const double before = TopolAmount(XncFace(sheet));
        ASSERT_NEAR(before, 1175, 1e-6 * 1175);
        const int edge = XncEdgeNear(sheet, 35, 25, 0);
        const int from = XncTagMark();
        EXPECT_EQ(XncExtend(sheet, edge, 5), E_FAIL);
        EXPECT_NEAR(TopolAmount(XncFace(sheet)), before, 1e-9 * before);
        EXPECT_TRUE(KernelBodyValid(sheet));
        EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
    }
    {
        SCOPED_TRACE("B-surface refused before growing");
        // the notch's side past the arc's far end (20 pi / 6 away)
        const int sheet = XncNotchedQuarterCylinder();
        const double before = TopolAmount(XncFace(sheet));
        const double angle = kPi / 3;
        const int side = XncEdgeNear(sheet, 20 * std::cos(angle), 20 * std::sin(angle), 25);
        const int from = XncTagMark();
        EXPECT_EQ(XncExtend(sheet, side, 20 * kPi / 6 + 1), E_FAIL);
        EXPECT_NEAR(TopolAmount(XncFace(sheet)), before, 1e-9 * before);
        EXPECT_TRUE(KernelBodyValid(sheet));
        EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
    }
    {
        SCOPED_TRACE("analytic lune, version 0");
        const int sheet = XncSphereLune();
        const int edge = XncEdgeNear(sheet, 0, 20 / kPi, 0);
        const int from = XncTagMark();
        ASSERT_EQ(XncExtend(sheet, edge, 5, 0), S_OK);
        EXPECT_NEAR(TopolAmount(XncFace(sheet)), 100 * kPi + 100, 1e-6 * 100 * kPi);
        EXPECT_TRUE(XncGeometryLeft(sheet, from, XncTagMark()).empty());
    }
}
