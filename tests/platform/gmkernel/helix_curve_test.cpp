// Helical geometry of the kernel layer: the helix through a point (on a
// cylinder, on a cone with a spiral), the surface a curve sweeps along it
// with its end curves, refusals; and a cap grown on a minimum body whose
// acorn vertex is then deleted.

#include <gmkernel/gm_helix.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <numbers>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

constexpr GM_axis1_t kZAxis{{{0, 0, 0}}, {{0, 0, 1}}};

GM_tag_t pointAt(double x, double y, double z) {
    GM_POINT_sf_t sf{{{x, y, z}}};
    GM_tag_t p = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &p), GM_ERR_OK);
    return p;
}

GM_vector_t at(GM_tag_t curve, double t) {
    GM_vector_t p{};
    EXPECT_EQ(GM_CURVE_eval(curve, t, 0, &p), GM_ERR_OK);
    return p;
}

void helixCurveExpectNear(const GM_vector_t& a, const GM_vector_t& b, double tol) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], tol) << "component " << k;
}

// The helix through (10, 0, 0) about z: turn t at angle 2 pi t (negative for
// a left hand), radius 10 + spiral t, height pitch t; the curve's parameter
// is the turn.
TEST(HelicalCurve, LiesOnTheHelixParametrisedByTheTurn) {
    struct Case {
        const char* name;
        int hand;
        double spiral;
    };
    for (const Case& c : {Case{"right", GM_HELIX_hand_right, 0.0}, Case{"left", GM_HELIX_hand_left, 0.0},
                          Case{"spiral", GM_HELIX_hand_right, 0.5}, Case{"shrinking", GM_HELIX_hand_left, -1.0}}) {
        SCOPED_TRACE(c.name);
        const GM_interval_t turns{{0.0, 4.0}};
        GM_tag_t helix = 0;
        ASSERT_EQ(GM_POINT_make_helical_curve(pointAt(10, 0, 0), &kZAxis, c.hand, &turns, 5.0, c.spiral, 1e-6, &helix),
                  GM_ERR_OK);
        GM_interval_t interval{};
        ASSERT_EQ(GM_CURVE_ask_interval(helix, &interval), GM_ERR_OK);
        EXPECT_NEAR(interval.value[0], 0.0, 1e-12);
        EXPECT_NEAR(interval.value[1], 4.0, 1e-12);
        const double sense = c.hand == GM_HELIX_hand_right ? 1.0 : -1.0;
        for (int k = 0; k <= 32; ++k) {
            const double t = 4.0 * k / 32.0;
            const double r = 10.0 + c.spiral * t;
            helixCurveExpectNear(at(helix, t), GM_vector_t{{r * std::cos(2 * kPi * t), sense * r * std::sin(2 * kPi * t), 5 * t}},
                       1e-5);
        }
    }
}

TEST(HelicalCurve, Refusals) {
    const GM_interval_t turns{{0.0, 4.0}}, empty{{1.0, 1.0}};
    struct Case {
        const char* name;
        GM_vector_t point;
        int hand;
        const GM_interval_t* turns;
        double pitch, spiral;
    };
    const Case cases[] = {
        {"point on the axis", {{0, 0, 3}}, GM_HELIX_hand_right, &turns, 5.0, 0.0},
        {"no pitch", {{10, 0, 0}}, GM_HELIX_hand_right, &turns, 0.0, 0.0},
        {"negative pitch", {{10, 0, 0}}, GM_HELIX_hand_right, &turns, -5.0, 0.0},
        {"not a hand", {{10, 0, 0}}, 5, &turns, 5.0, 0.0},
        {"radius shrinks to nothing", {{10, 0, 0}}, GM_HELIX_hand_right, &turns, 5.0, -3.0},
        {"no turns", {{10, 0, 0}}, GM_HELIX_hand_right, &empty, 5.0, 0.0},
        {"no interval", {{10, 0, 0}}, GM_HELIX_hand_right, nullptr, 5.0, 0.0},
        {"not a number", {{10, 0, 0}}, GM_HELIX_hand_right, &turns, std::nan(""), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t helix = -1;
        EXPECT_EQ(GM_POINT_make_helical_curve(pointAt(c.point.coord[0], c.point.coord[1], c.point.coord[2]), &kZAxis,
                                              c.hand, c.turns, c.pitch, c.spiral, 1e-6, &helix),
                  GM_ERR_bad_argument);
        EXPECT_EQ(helix, 0);
    }
}

// A disc of radius 1 at radius 10 beside the y axis (2 high along it): its
// copy a whole turn on moves by the pitch along the axis and the spiral
// outwards, so the turns overlap when that move is shorter than 2; fewer
// than one turn never overlap. A wire is no profile; a bad number is refused.
TEST(HelicalTurnsOverlap, DiscAgainstItsCopyATurnOn) {
    GM_tag_t disc = 0, wire = 0, move = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(1.0, &disc), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_fill_planar_wire(disc), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 0, 0}}, &move), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(disc, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_circle_wire(1.0, &wire), GM_ERR_OK);
    const GM_axis1_t yAxis{{{0, 0, 0}}, {{0, 1, 0}}};
    struct Case {
        const char* name;
        double turns, pitch, spiral;
        int overlap;
    };
    const Case cases[] = {
        {"pitch 1", 4, 1.0, 0.0, 1},           {"pitch 1.95", 4, 1.95, 0.0, 1},
        {"pitch 2.05", 4, 2.05, 0.0, 0},       {"pitch 1.95, spiral 0.7", 4, 1.95, 0.7, 0},
        {"pitch 1.5, spiral 0.7", 4, 1.5, 0.7, 1}, {"pitch 1, spiral -0.7", 4, 1.0, -0.7, 1},
        {"half a turn of pitch 1", 0.5, 1.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_interval_t turns{{0.0, c.turns}};
        int overlap = -1;
        ASSERT_EQ(GM_BODY_ask_helical_turns_overlap(disc, &yAxis, &turns, c.pitch, c.spiral, 1e-6, &overlap),
                  GM_ERR_OK);
        EXPECT_EQ(overlap, c.overlap);
    }
    const GM_interval_t four{{0.0, 4.0}};
    int overlap = -1;
    EXPECT_EQ(GM_BODY_ask_helical_turns_overlap(wire, &yAxis, &four, 1.0, 0.0, 1e-6, &overlap), GM_ERR_bad_body_type);
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(GM_BODY_ask_helical_turns_overlap(disc, &yAxis, &four, std::nan(""), 0.0, 1e-6, &overlap),
              GM_ERR_bad_argument);
}

// The segment from (9, 0, 0) to (11, 0, 0) swept 3.25 turns of pitch 4:
// its v ends are the segment and the segment turned a quarter and raised
// 13; the middle of the segment runs on the helix of radius 10; with a
// spiral the end segment lies 3.25 spirals farther out.
TEST(HelicalSurface, EndCurvesAreTheCurveAtStartAndEnd) {
    for (const double spiral : {0.0, 0.4}) {
        SCOPED_TRACE(spiral);
        GM_LINE_sf_t line{{{{9, 0, 0}}, {{1, 0, 0}}}};
        GM_tag_t segment = 0;
        ASSERT_EQ(GM_LINE_create(&line, &segment), GM_ERR_OK);
        const GM_interval_t turns{{0.0, 3.25}};
        GM_tag_t surf = 0;
        ASSERT_EQ(GM_CURVE_make_helical_surf(segment, GM_interval_t{{0.0, 2.0}}, &kZAxis, GM_HELIX_hand_right, &turns,
                                             4.0, spiral, 1e-6, &surf),
                  GM_ERR_OK);
        GM_uvbox_t box{};
        ASSERT_EQ(GM_SURF_ask_uvbox(surf, &box), GM_ERR_OK);
        GM_tag_t start = 0, end = 0;
        ASSERT_EQ(GM_SURF_make_curve_v_isoparam(surf, box.param[1], &start), GM_ERR_OK);
        ASSERT_EQ(GM_SURF_make_curve_v_isoparam(surf, box.param[3], &end), GM_ERR_OK);
        GM_interval_t iv{};
        ASSERT_EQ(GM_CURVE_ask_interval(start, &iv), GM_ERR_OK);
        helixCurveExpectNear(at(start, iv.value[0]), GM_vector_t{{9, 0, 0}}, 1e-6);
        helixCurveExpectNear(at(start, iv.value[1]), GM_vector_t{{11, 0, 0}}, 1e-6);
        ASSERT_EQ(GM_CURVE_ask_interval(end, &iv), GM_ERR_OK);
        const double out = 3.25 * spiral;
        helixCurveExpectNear(at(end, iv.value[0]), GM_vector_t{{0, 9 + out, 13}}, 1e-4);
        helixCurveExpectNear(at(end, iv.value[1]), GM_vector_t{{0, 11 + out, 13}}, 1e-4);
        // outside its v range there is no isoparametric
        GM_tag_t none = -1;
        EXPECT_EQ(GM_SURF_make_curve_v_isoparam(surf, box.param[3] + 1.0, &none), GM_ERR_bad_argument);
        EXPECT_EQ(none, 0);
    }
}

// A square grown edge by edge on a minimum body: the first edge joins beside
// the acorn vertex, the last one closes the loop into a face (the acorn
// stays beside it), and deleting the acorn leaves a sheet of one face.
TEST(HelixCapBody, MinimumBodyGrowsAFaceAndLosesItsAcorn) {
    int body = 0, ifail = -1;
    CRMINO(&body, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    int nv = 0;
    GM_tag_t* v = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(body, &nv, &v), GM_ERR_OK);
    const std::vector<GM_tag_t> acorn = handed(nv, v);
    ASSERT_EQ(acorn.size(), 1u);
    // the acorn is the body's only entity: it cannot go
    EXPECT_EQ(GM_VERTEX_delete_acorn(acorn[0]), GM_ERR_bad_argument);
    const double corners[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        GM_vector_t d{{corners[k + 1][0] - corners[k][0], corners[k + 1][1] - corners[k][1], 0}};
        const double length = std::hypot(d.coord[0], d.coord[1]);
        GM_LINE_sf_t sf{{{{corners[k][0], corners[k][1], 0}}, d}};
        GM_tag_t line = 0;
        ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        int n = 0;
        GM_tag_t* e = nullptr;
        if (k == 0) {
            ASSERT_EQ(GM_BODY_imprint_curve(body, line, GM_interval_t{{0, length}}, &n, &e), GM_ERR_OK);
        } else {
            ASSERT_EQ(GM_BODY_add_curve_to_wire(body, line, GM_interval_t{{0, length}}, 1e-6, 1, &n, &e, nullptr,
                                                nullptr),
                      GM_ERR_OK);
        }
        EXPECT_EQ(handed(n, e).size(), 1u);
    }
    EXPECT_EQ(faces(body).size(), 1u);
    EXPECT_TRUE(alive(acorn[0]));
    ASSERT_EQ(GM_VERTEX_delete_acorn(acorn[0]), GM_ERR_OK);
    EXPECT_FALSE(alive(acorn[0]));
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    ASSERT_EQ(faces(body).size(), 1u);
    EXPECT_NEAR(amount(faces(body)[0]), 6.0, 1e-9);
    // a vertex with edges is no acorn
    ASSERT_EQ(GM_BODY_ask_vertices(body, &nv, &v), GM_ERR_OK);
    const std::vector<GM_tag_t> corners4 = handed(nv, v);
    ASSERT_FALSE(corners4.empty());
    EXPECT_EQ(GM_VERTEX_delete_acorn(corners4[0]), GM_ERR_bad_argument);
}

}  // namespace
