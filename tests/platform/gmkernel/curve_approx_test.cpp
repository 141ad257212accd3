// B-curves approximating a curve, by arc length or in the curve's own
// parameter, and the part a curve belongs to.
#include "gm_fixture.h"

#include <gmkernel/gm_wire_imprint.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The circle r 20 about the z axis through the origin.
GM_tag_t CaCircle() {
    // The frame is given as location, axis and reference direction, so the circle lies in z = 0
    // with its angle counted from +x. The closing check of the arc length test relies on this: the
    // angle 0.5 must be (20 cos 0.5, 20 sin 0.5, 0).
    GM_CIRCLE_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
    GM_tag_t circle = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    return circle;
}

// The ellipse 30 x 10 in z = 5.
GM_tag_t CaEllipse() {
    // The half axes are 30 along x and 10 along y. They differ this much so that equal steps of
    // the parameter cover clearly unequal lengths, which a circle could not show.
    GM_ELLIPSE_sf_t sf{GM_axis2_t{{{0, 0, 5}}, {{0, 0, 1}}, {{1, 0, 0}}}, 30, 10};
    GM_tag_t ellipse = 0;
    EXPECT_EQ(GM_ELLIPSE_create(&sf, &ellipse), GM_ERR_OK);
    return ellipse;
}

// Asks for no derivatives, so the single vector is room enough for the answer. A failed evaluation
// is reported here and yields the zero point, and the caller goes on.
GM_vector_t CaAt(GM_tag_t curve, double t) {
    GM_vector_t p{};
    EXPECT_EQ(GM_CURVE_eval(curve, t, 0, &p), GM_ERR_OK);
    return p;
}

double CaDistance(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// The first field is the options version, fixed at 1; a test that needs another version has to
// fill the structure itself.
GM_CURVE_make_approx_o_t CaOptions(int param) { return GM_CURVE_make_approx_o_t{1, param}; }

}  // namespace

// By arc length the B-curve's parameter is the length along the curve from
// the interval's start: on the ellipse (whose own parameter is far from
// its length) every point lies that far along; the B-curve runs the same
// way and ends where the interval ends.
TEST(CurveMakeApprox, ByArcLengthThePointLiesThatFarAlong) {
    struct Row {
        const char* name;
        GM_tag_t curve;
        double t0, t1;
    };
    // The third interval runs past 2 pi (about 6.283), so the piece passes the point where the
    // circle's angle starts again.
    for (const Row& row : {Row{"circle's quarter", CaCircle(), 0, std::numbers::pi / 2},
                           Row{"ellipse's arc", CaEllipse(), 0.2, 2.5},
                           Row{"circle across its seam", CaCircle(), 5.5, 7.0}}) {
        SCOPED_TRACE(row.name);
        const GM_CURVE_make_approx_o_t options = CaOptions(GM_approx_param_arc_length);
        GM_tag_t bcurve = 0;
        ASSERT_EQ(GM_CURVE_make_approx(row.curve, GM_interval_t{{row.t0, row.t1}}, &options, 1e-6, &bcurve),
                  GM_ERR_OK);
        EXPECT_EQ(gmtest::cls(bcurve), GM_CLASS_bcurve);
        double length = 0;
        // The expected end of the parameter range is measured on the source curve, not on the
        // B-curve. For the circle's quarter it is 20 * pi / 2, about 31.416.
        ASSERT_EQ(GM_CURVE_find_length(row.curve, GM_interval_t{{row.t0, row.t1}}, &length), GM_ERR_OK);
        GM_interval_t range{};
        ASSERT_EQ(GM_CURVE_ask_interval(bcurve, &range), GM_ERR_OK);
        // The range starts at 0 whatever t0 is, also for the intervals starting at 0.2 and 5.5.
        EXPECT_NEAR(range.value[0], 0, 1e-9);
        EXPECT_NEAR(range.value[1], length, 1e-6);
        for (int i = 0; i <= 8; ++i) {
            // Nine points including both ends. For the circle's quarter, i = 4 gives t = pi / 4
            // and s = 20 * pi / 4, about 15.708.
            const double t = row.t0 + (row.t1 - row.t0) * i / 8;
            double s = 0;
            // At i = 0 the stretch from t0 to t is empty, so s keeps its 0 and no length is asked
            // for.
            if (i > 0) {
                ASSERT_EQ(GM_CURVE_find_length(row.curve, GM_interval_t{{row.t0, t}}, &s), GM_ERR_OK);
            }
            // The two curves are deliberately evaluated at different arguments: the B-curve at the
            // length s, the source at its own parameter t. A B-curve running backwards or keeping
            // the source's parameter would miss these points.
            EXPECT_LT(CaDistance(CaAt(bcurve, s), CaAt(row.curve, t)), 1e-6) << "at " << t;
        }
    }
    // the circle's quarter: 10 along it is the angle 0.5
    const GM_tag_t circle = CaCircle();
    const GM_CURVE_make_approx_o_t options = CaOptions(GM_approx_param_arc_length);
    GM_tag_t bcurve = 0;
    ASSERT_EQ(GM_CURVE_make_approx(circle, GM_interval_t{{0, std::numbers::pi / 2}}, &options, 1e-6, &bcurve),
              GM_ERR_OK);
    // The loop above takes its lengths from GM_CURVE_find_length, so an error shared by both
    // functions could cancel out there. Here the expected point comes from the radius alone: 10 /
    // 20 = 0.5.
    const GM_vector_t p = CaAt(bcurve, 10);
    EXPECT_NEAR(p.coord[0], 20 * std::cos(0.5), 1e-6);
    EXPECT_NEAR(p.coord[1], 20 * std::sin(0.5), 1e-6);
}

// In the curve's own parameter (also with no options) the B-curve answers
// the curve's point at each parameter of the interval, within tolerance.
TEST(CurveMakeApprox, InTheCurvesOwnParameter) {
    const GM_tag_t ellipse = CaEllipse();
    const GM_CURVE_make_approx_o_t options = CaOptions(GM_approx_param_curve);
    // The cast gives both list entries the same pointer type; with a bare nullptr the element type
    // of the braced list could not be deduced.
    for (const GM_CURVE_make_approx_o_t* given : {&options, static_cast<const GM_CURVE_make_approx_o_t*>(nullptr)}) {
        GM_tag_t bcurve = 0;
        ASSERT_EQ(GM_CURVE_make_approx(ellipse, GM_interval_t{{0.2, 2.5}}, given, 1e-6, &bcurve), GM_ERR_OK);
        GM_interval_t range{};
        ASSERT_EQ(GM_CURVE_ask_interval(bcurve, &range), GM_ERR_OK);
        // Here the range is the interval itself, not 0 to the length as with arc length.
        EXPECT_NEAR(range.value[0], 0.2, 1e-9);
        EXPECT_NEAR(range.value[1], 2.5, 1e-9);
        for (int i = 0; i <= 8; ++i) {
            // 2.3 is the interval's width, 2.5 - 0.2, and must change together with the interval
            // passed above. For i = 4 the parameter is 1.35.
            const double t = 0.2 + 2.3 * i / 8;
            EXPECT_LT(CaDistance(CaAt(bcurve, t), CaAt(ellipse, t)), 1e-6) << "at " << t;
        }
    }
}

// Each row spoils one argument of an otherwise ordinary call, so the expected status can be traced
// to that argument alone.
TEST(CurveMakeApprox, Refusals) {
    const GM_tag_t circle = CaCircle();
    GM_tag_t bounded = 0;
    GM_logical_t exact = 0;
    // The circle closes on itself and has no end to overstep, so the row about leaving the curve's
    // range needs this B-curve made over 0 to 1; the row then asks for 0 to 1.5.
    ASSERT_EQ(GM_CURVE_make_bcurve(CaEllipse(), GM_interval_t{{0, 1}}, nullptr, 1e-6, &bounded, &exact), GM_ERR_OK);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const std::vector<GM_tag_t> faces = gmtest::list(GM_BODY_ask_faces, block);
    GM_tag_t plane = 0;
    // A live tag of geometry that is not a curve, which must be told apart from a tag naming no
    // entity: wrong class for the one, bad tag for the other.
    ASSERT_EQ(GM_FACE_ask_surf(faces.at(0), &plane), GM_ERR_OK);
    // Comparisons with NaN are false, so a plain test for end <= start does not catch it; hence a
    // row of its own beside the empty and reversed intervals.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const GM_CURVE_make_approx_o_t byLength = CaOptions(GM_approx_param_arc_length);
    const GM_CURVE_make_approx_o_t unknown = CaOptions(5);
    // Filled directly because CaOptions writes version 1. The parameterisation is a known one,
    // leaving only the version to refuse.
    const GM_CURVE_make_approx_o_t version2{2, GM_approx_param_arc_length};
    struct Row {
        const char* name;
        GM_tag_t curve;
        GM_interval_t interval;
        const GM_CURVE_make_approx_o_t* options;
        double tolerance;
        // A row cannot hold the address of the loop's own output variable, so it carries a flag
        // that swaps in a null pointer.
        bool nullOut;
        int status;
    };
    for (const Row& row : {
             Row{"empty interval", circle, {{1, 1}}, &byLength, 1e-6, false, GM_ERR_bad_argument},
             Row{"reversed interval", circle, {{2, 1}}, &byLength, 1e-6, false, GM_ERR_bad_argument},
             Row{"NaN end", circle, {{0, nan}}, &byLength, 1e-6, false, GM_ERR_bad_argument},
             Row{"beyond a bounded curve's end", bounded, {{0, 1.5}}, &byLength, 1e-6, false, GM_ERR_bad_argument},
             Row{"negative tolerance", circle, {{0, 1}}, &byLength, -1e-6, false, GM_ERR_bad_argument},
             Row{"unknown parameterisation", circle, {{0, 1}}, &unknown, 1e-6, false, GM_ERR_bad_argument},
             Row{"unknown options version", circle, {{0, 1}}, &version2, 1e-6, false, GM_ERR_bad_argument},
             Row{"no output", circle, {{0, 1}}, &byLength, 1e-6, true, GM_ERR_bad_argument},
             Row{"a surface", plane, {{0, 1}}, &byLength, 1e-6, false, GM_ERR_wrong_class},
             Row{"no entity", 0, {{0, 1}}, &byLength, 1e-6, false, GM_ERR_bad_tag},
         }) {
        SCOPED_TRACE(row.name);
        // Starts at -1 so that the check below accepts both an output left alone and one set to 0,
        // but not a positive tag handed out along with an error.
        GM_tag_t bcurve = -1;
        EXPECT_EQ(GM_CURVE_make_approx(row.curve, row.interval, row.options, row.tolerance,
                                       row.nullOut ? nullptr : &bcurve),
                  row.status);
        if (!row.nullOut) {
            EXPECT_LE(bcurve, 0);
        }
    }
}

// A free curve belongs to no part; added to a body it belongs to that body
// until removed again; an edge's curve belongs to the edge's body.
TEST(CurveAskPart, FreeAddedAndAttachedCurves) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const GM_tag_t circle = CaCircle();
    // Starts at -1, so the 0 expected next must have been written by the call.
    GM_tag_t part = -1;
    ASSERT_EQ(GM_CURVE_ask_part(circle, &part), GM_ERR_OK);
    EXPECT_EQ(part, 0);
    ASSERT_EQ(GM_PART_add_geoms(block, 1, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_ask_part(circle, &part), GM_ERR_OK);
    EXPECT_EQ(part, block);
    ASSERT_EQ(GM_PART_remove_geoms(block, 1, &circle), GM_ERR_OK);
    // part still holds the block from the previous answer, so reading 0 shows that the removal
    // took effect and that the output was written again.
    ASSERT_EQ(GM_CURVE_ask_part(circle, &part), GM_ERR_OK);
    EXPECT_EQ(part, 0);
    const std::vector<GM_tag_t> edges = gmtest::list(GM_BODY_ask_edges, block);
    GM_tag_t curve = 0;
    // This curve was never added by hand; its part can only come from its being attached to the
    // edge.
    ASSERT_EQ(GM_EDGE_ask_curve(edges.at(0), &curve), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_ask_part(curve, &part), GM_ERR_OK);
    EXPECT_EQ(part, block);

    const std::vector<GM_tag_t> faces = gmtest::list(GM_BODY_ask_faces, block);
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_FACE_ask_surf(faces.at(0), &plane), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_ask_part(plane, &part), GM_ERR_wrong_class);
    EXPECT_EQ(GM_CURVE_ask_part(block, &part), GM_ERR_wrong_class);
    // Asked while the circle is still alive, so the null output is the only thing to refuse. The
    // deletion must stay after this.
    EXPECT_EQ(GM_CURVE_ask_part(circle, nullptr), GM_ERR_bad_argument);
    ASSERT_EQ(GM_ENTITY_delete(1, &circle), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_ask_part(circle, &part), GM_ERR_bad_tag);
}
