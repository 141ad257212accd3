// Patches through closed boundaries: a sphere zone's opening filled tangent
// to the zone (checked at points of the rim, its area between the flat disc
// and a little above the sphere's cap), the flat disc without tangency, and
// the boundaries no patch can fill.
#include <gtest/gtest.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_patch.h>
#include <gmkernel/gm_sweep_sheet.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"

namespace {

const GM_sweep_o_t kPatchKeepWire{1, 0};
const GM_axis1_t kPatchZAxis{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}};

// A sheet spun a full turn about z from the arc of the circle r 10 about the
// origin in the xz plane from latitude 0 to the given latitude, or from the
// segment (10, 0, 0)-(10, 0, 10) when the latitude is 0: a sphere zone or an
// open cylinder.
GM_tag_t patchZone(double latitude) {
    GM_tag_t wire = 0;
    if (latitude > 0) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{0, 0, 0}};
        sf.basis_set.axis = GM_vector_t{{0, -1, 0}};
        sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
        sf.radius = 10;
        int circle = 0;
        EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        EXPECT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{0, latitude}, &wire), GM_ERR_OK);
    } else {
        const GM_vector_t segment[2] = {{{10, 0, 0}}, {{10, 0, 10}}};
        EXPECT_EQ(GM_TEST_make_polyline(2, segment, &wire), GM_ERR_OK);
    }
    EXPECT_EQ(GM_BODY_spin_2(wire, kPatchZAxis, 2 * kPi, &kPatchKeepWire, nullptr, nullptr), GM_ERR_OK);
    return wire;
}

// The circular edge of the body lying in the plane z = height.
GM_tag_t patchRimAt(GM_tag_t body, double height) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    GM_tag_t rim = 0;
    for (GM_tag_t e : opsfx::handed(n, edges)) {
        GM_box_t box{};
        GM_TOPOL_find_box(e, &box);
        if (std::fabs(box.coord[2] - height) < 1e-6 && std::fabs(box.coord[5] - height) < 1e-6) rim = e;
    }
    return rim;
}

}  // namespace

// The opening of the zone r 10 from latitude 0 to 60 degrees (rim r 5 at
// z = 8.660): filled tangent to the zone, the patch rises above the rim
// plane and meets the sphere's normal within 1e-2 rad at 16 points of the
// rim; its area lies between the disc (78.540) and 86 (the sphere's own cap
// is 84.179). Without the zone as support the flat disc, 78.540. The zone
// is left as it was.
TEST(PatchFill, SphereZoneOpeningTangentAndFlat) {
    const double rimHeight = 10 * std::sin(kPi / 3);
    for (const bool tangent : {true, false}) {
        SCOPED_TRACE(tangent ? "tangent" : "flat");
        const GM_tag_t zone = patchZone(kPi / 3);
        const std::vector<GM_tag_t> faces = opsfx::faces(zone);
        ASSERT_EQ(faces.size(), 1u);
        const double zoneArea = opsfx::amount(faces[0]);
        EXPECT_NEAR(zoneArea, 2 * kPi * 10 * rimHeight, 1e-6);
        const GM_tag_t rim = patchRimAt(zone, rimHeight);
        ASSERT_NE(rim, 0);
        int status = 0;
        GM_tag_t patch = 0;
        double error = -1;
        ASSERT_EQ(GM_BODY_fill_boundary(1, &rim, tangent ? 1 : 0, tangent ? &faces[0] : nullptr, 1e-6, &status,
                                        &patch, &error),
                  GM_ERR_OK);
        ASSERT_EQ(status, GM_FILL_HOLE_ok);
        ASSERT_NE(patch, 0);
        EXPECT_EQ(opsfx::nFaults(patch), 0);
        const std::vector<GM_tag_t> patchFaces = opsfx::faces(patch);
        ASSERT_EQ(patchFaces.size(), 1u);
        const double area = opsfx::amount(patchFaces[0]);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(patch, &box), GM_ERR_OK);
        if (!tangent) {
            EXPECT_NEAR(area, kPi * 25, 1e-6);
            EXPECT_NEAR(box.coord[5], rimHeight, 1e-6);
        } else {
            EXPECT_GT(area, kPi * 25 + 1);
            EXPECT_LT(area, 86.0);
            EXPECT_GT(box.coord[5], rimHeight + 1);
            EXPECT_LE(error, GM_PATCH_tangency_tolerance);
            GM_tag_t surf = 0;
            ASSERT_EQ(GM_FACE_ask_surf(patchFaces[0], &surf), GM_ERR_OK);
            for (int i = 0; i < 16; ++i) {
                const double a = 2 * kPi * i / 16;
                const GM_vector_t p{{5 * std::cos(a), 5 * std::sin(a), rimHeight}};
                GM_uv_t uv{};
                ASSERT_EQ(GM_SURF_parameterise_vector(surf, p, &uv), GM_ERR_OK);
                GM_vector_t at{}, normal{};
                ASSERT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &at, &normal), GM_ERR_OK);
                const double dot = (normal.coord[0] * p.coord[0] + normal.coord[1] * p.coord[1] +
                                    normal.coord[2] * p.coord[2]) / 10;
                EXPECT_LE(std::acos(std::fmin(1.0, std::fabs(dot))), 1e-2) << "rim point " << i;
            }
        }
        EXPECT_EQ(opsfx::faces(zone).size(), 1u);
        EXPECT_NEAR(opsfx::amount(opsfx::faces(zone).front()), zoneArea, 1e-9);
        EXPECT_TRUE(opsfx::alive(rim));
        GM_ENTITY_delete(1, &patch);
        GM_ENTITY_delete(1, &zone);
    }
}

// Boundaries no patch can fill, each with its status and no body: the rim
// of an open cylinder with the wall as tangent support (a patch over the rim
// plane cannot meet a vertical wall), two sides of a square (not closed), a
// face given as a boundary edge; a tolerance that is no number is refused.
TEST(PatchFill, BoundariesThatCannotBeFilled) {
    const GM_tag_t tube = patchZone(0);
    const GM_tag_t wall = opsfx::faces(tube).front();
    const GM_tag_t rim = patchRimAt(tube, 10);
    ASSERT_NE(rim, 0);
    int status = 0;
    GM_tag_t patch = 0;
    double error = 0;
    ASSERT_EQ(GM_BODY_fill_boundary(1, &rim, 1, &wall, 1e-6, &status, &patch, &error), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_no_surface);
    EXPECT_GT(error, GM_PATCH_tangency_tolerance);
    EXPECT_EQ(patch, 0);

    const GM_vector_t corner[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}};
    GM_tag_t open = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, corner, &open), GM_ERR_OK);
    int n = 0;
    GM_tag_t* sides = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(open, &n, &sides), GM_ERR_OK);
    const std::vector<GM_tag_t> openEdges = opsfx::handed(n, sides);
    ASSERT_EQ(GM_BODY_fill_boundary((int)openEdges.size(), openEdges.data(), 0, nullptr, 1e-6, &status, &patch,
                                    nullptr),
              GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_not_closed);
    EXPECT_EQ(patch, 0);

    ASSERT_EQ(GM_BODY_fill_boundary(1, &wall, 0, nullptr, 1e-6, &status, &patch, nullptr), GM_ERR_OK);
    EXPECT_EQ(status, GM_FILL_HOLE_bad_edges);
    EXPECT_EQ(GM_BODY_fill_boundary(1, &rim, 0, nullptr, kNaN, &status, &patch, nullptr), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &open);
    GM_ENTITY_delete(1, &tube);
}
