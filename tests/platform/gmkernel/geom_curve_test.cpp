// Curves of the kernel layer: records, evaluation, inversion, lengths,
// intersections, B-curve records and wire bodies.
#include <gtest/gtest.h>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/testkit.h"
#include "gmkernel/gm_topol.h"

#include <cmath>
#include <vector>
#include "test_numbers.h"

namespace {


// The outer braces build the struct and the inner ones its coord array.
GM_vector_t GeomCurveV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// Compares component by component with an absolute tolerance, so tol has to suit the size of the
// numbers. EXPECT lets all three components report before the caller goes on, and a failure is
// shown at the line in here, not at the calling line.
void geomCurveExpectNear(const GM_vector_t& a, const GM_vector_t& b, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], tol) << "component " << k;
}

// The direction need not have unit length, but a zero one is refused. The checks are EXPECT
// because the ASSERT macros of gtest cannot be used in a function that returns a value; a failed
// creation is recorded and the test goes on with whatever tag the call left, 0 if it wrote none.
int makeLine(GM_vector_t at, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = at;
    sf.basis_set.axis = dir;
    int line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

// The reference direction fixes where parameter 0 lies, and the axis fixes the sense of turning:
// the point at t is centre + r (cos t ref + sin t (axis x ref)). With axis z and ref x, t = pi/2
// therefore lies on the +y side.
int makeCircle(GM_vector_t centre, GM_vector_t axis, GM_vector_t ref, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = centre;
    sf.basis_set.axis = axis;
    sf.basis_set.ref_direction = ref;
    sf.radius = r;
    int c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

TEST(GeomCurve, LineEvaluationInversionAndParameterisation) {
    int line = makeLine(GeomCurveV(1, 2, 3), GeomCurveV(2, 0, 0));  // direction is normalised
    GM_vector_t p[3];
    // Two derivatives need three entries, the point first. The parameter is a distance along the
    // unit direction: (1, 2, 3) + 2 (1, 0, 0) = (3, 2, 3). Without normalising, the point would be
    // (5, 2, 3).
    ASSERT_EQ(GM_CURVE_eval(line, 2.0, 2, p), GM_ERR_OK);
    geomCurveExpectNear(p[0], GeomCurveV(3, 2, 3));
    geomCurveExpectNear(p[1], GeomCurveV(1, 0, 0));
    geomCurveExpectNear(p[2], GeomCurveV(0, 0, 0));

    double t = 0;
    ASSERT_EQ(GM_CURVE_parameterise_vector(line, GeomCurveV(4, 2, 3), &t), GM_ERR_OK);
    EXPECT_NEAR(t, 3.0, 1e-12);
    // The point is 0.001 off the line. Inversion refuses it instead of returning the parameter of
    // the nearest point.
    EXPECT_EQ(GM_CURVE_parameterise_vector(line, GeomCurveV(4, 2, 3.001), &t), GM_ERR_not_on_curve);

    GM_interval_t iv;
    ASSERT_EQ(GM_CURVE_ask_interval(line, &iv), GM_ERR_OK);
    // An unbounded line still reports finite numbers, the size box in both directions, so callers
    // can use the interval in arithmetic. That it is really unbounded shows only in the bound kind
    // asked for next.
    EXPECT_DOUBLE_EQ(iv.value[0], -GM_SIZE_BOX);
    EXPECT_DOUBLE_EQ(iv.value[1], GM_SIZE_BOX);

    GM_CURVE_param_sf_t par;
    ASSERT_EQ(GM_CURVE_ask_param(line, &par), GM_ERR_OK);
    EXPECT_EQ(par.low_bound, GM_PARAM_bound_infinite);
    EXPECT_EQ(par.periodic, GM_PARAM_periodic_no);

    GM_LINE_sf_t back;
    ASSERT_EQ(GM_LINE_ask(line, &back), GM_ERR_OK);
    geomCurveExpectNear(back.basis_set.location, GeomCurveV(1, 2, 3));
    geomCurveExpectNear(back.basis_set.axis, GeomCurveV(1, 0, 0));

    // Wrong classes and dead tags.
    GM_CIRCLE_sf_t c;
    EXPECT_EQ(GM_CIRCLE_ask(line, &c), GM_ERR_wrong_class);
    EXPECT_EQ(GM_CURVE_eval(999999, 0.0, 0, p), GM_ERR_bad_tag);
    // The zeroed record has a zero axis, which cannot be normalised into a direction.
    GM_LINE_sf_t bad{};
    EXPECT_EQ(GM_LINE_create(&bad, &line), GM_ERR_bad_argument);
}

TEST(GeomCurve, CircleEvaluationLengthIntervalsAndPeriodicity) {
    int c = makeCircle(GeomCurveV(0, 0, 1), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 2.0);
    GM_vector_t p[3], tangent;
    // For 2 (cos t, sin t) at pi/2 the first derivative is (-2, 0, 0), as long as the radius, and
    // the second points back to the centre. The tangent is the first derivative scaled to unit
    // length, which is why it is checked apart from p[1].
    ASSERT_EQ(GM_CURVE_eval_with_tangent(c, kPi / 2, 2, p, &tangent), GM_ERR_OK);
    geomCurveExpectNear(p[0], GeomCurveV(0, 2, 1));
    geomCurveExpectNear(p[1], GeomCurveV(-2, 0, 0));
    geomCurveExpectNear(p[2], GeomCurveV(0, -2, 0));
    geomCurveExpectNear(tangent, GeomCurveV(-1, 0, 0));

    double t = 0;
    ASSERT_EQ(GM_CURVE_parameterise_vector(c, GeomCurveV(-2, 0, 1), &t), GM_ERR_OK);
    EXPECT_NEAR(t, kPi, 1e-9);
    ASSERT_EQ(GM_CURVE_parameterise_vector(c, GeomCurveV(0, -2, 1), &t), GM_ERR_OK);
    EXPECT_NEAR(t, 1.5 * kPi, 1e-9);  // within [0, 2 pi)
    // The centre is equally far from every point of the circle and lies on none of them, so there
    // is no parameter to give.
    EXPECT_EQ(GM_CURVE_parameterise_vector(c, GeomCurveV(0, 0, 1), &t), GM_ERR_not_on_curve);

    GM_CURVE_param_sf_t par;
    ASSERT_EQ(GM_CURVE_ask_param(c, &par), GM_ERR_OK);
    EXPECT_EQ(par.low_bound, GM_PARAM_bound_finite);
    EXPECT_EQ(par.periodic, GM_PARAM_periodic_yes);
    EXPECT_NEAR(par.range.value[1] - par.range.value[0], 2 * kPi, 1e-12);

    double len = 0;
    // Length is radius times angle, 2 * pi, which differs from the parameter span of pi.
    ASSERT_EQ(GM_CURVE_find_length(c, GM_interval_t{{0, kPi}}, &len), GM_ERR_OK);
    EXPECT_NEAR(len, 2 * kPi, 1e-9);

    // The interval from one point to another follows the curve's direction,
    // across the period when needed.
    GM_interval_t iv;
    ASSERT_EQ(GM_CURVE_find_vector_interval(c, GeomCurveV(2, 0, 1), GeomCurveV(0, 2, 1), &iv), GM_ERR_OK);
    EXPECT_NEAR(iv.value[0], 0.0, 1e-9);
    EXPECT_NEAR(iv.value[1], kPi / 2, 1e-9);
    ASSERT_EQ(GM_CURVE_find_vector_interval(c, GeomCurveV(0, 2, 1), GeomCurveV(2, 0, 1), &iv), GM_ERR_OK);
    // The end point (2, 0, 1) has parameter 0 by itself, which would put the end before the start.
    // It is raised by one period to 2 pi, so the interval stays ascending and covers the three
    // quarters of the circle from pi/2 onwards.
    EXPECT_NEAR(iv.value[0], kPi / 2, 1e-9);
    EXPECT_NEAR(iv.value[1], 2 * kPi, 1e-9);

    GM_CIRCLE_sf_t sf;
    ASSERT_EQ(GM_CIRCLE_ask(c, &sf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(sf.radius, 2.0);
    geomCurveExpectNear(sf.basis_set.location, GeomCurveV(0, 0, 1));
    geomCurveExpectNear(sf.basis_set.ref_direction, GeomCurveV(1, 0, 0));

    // The older parameter enquiry agrees.
    double legacy = 0, conv = 0;
    // Starts at a value that is not the success code, so a call that never writes its status fails
    // the check below.
    int ifail = -1;
    double pt[3] = {-2, 0, 1};
    // This call takes its arguments by address and reports through ifail, not through a return
    // value. Its parameter is not compared directly; it first goes through the conversion, and
    // only the converted value has to agree with pi.
    ENPAPC(&c, pt, &legacy, &ifail);
    EXPECT_EQ(ifail, GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_convert_parm_to_gm(c, legacy, &conv), GM_ERR_OK);
    EXPECT_NEAR(conv, kPi, 1e-9);
}

TEST(GeomCurve, EllipseRecordKeepsItsShapeWhicheverRadiusIsLarger) {
    // The location is left at zero by the braces, so the ellipse is centred on the origin.
    GM_ELLIPSE_sf_t sf{};
    sf.basis_set.axis = GeomCurveV(0, 0, 1);
    sf.basis_set.ref_direction = GeomCurveV(1, 0, 0);
    sf.R1 = 1.0;  // along x
    sf.R2 = 3.0;  // along y
    int e = 0;
    ASSERT_EQ(GM_ELLIPSE_create(&sf, &e), GM_ERR_OK);
    // Points (1, 0, 0) and (0, 3, 0) lie on it.
    double t;
    EXPECT_EQ(GM_CURVE_parameterise_vector(e, GeomCurveV(1, 0, 0), &t), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_parameterise_vector(e, GeomCurveV(0, 3, 0), &t), GM_ERR_OK);
    // This point would lie on the ellipse if the radii were swapped without also turning the
    // reference direction.
    EXPECT_EQ(GM_CURVE_parameterise_vector(e, GeomCurveV(3, 0, 0), &t), GM_ERR_not_on_curve);
    GM_ELLIPSE_sf_t back;
    ASSERT_EQ(GM_ELLIPSE_ask(e, &back), GM_ERR_OK);
    // The record does not come back as it was given: radii 1 along x and 3 along y return as 3
    // along y and 1 across it. The points are the same, but code that compares records field by
    // field must allow for this.
    EXPECT_DOUBLE_EQ(back.R1, 3.0);  // the major radius along the reference direction
    EXPECT_DOUBLE_EQ(back.R2, 1.0);
    geomCurveExpectNear(back.basis_set.ref_direction, GeomCurveV(0, 1, 0));
}

TEST(GeomCurve, ReversedCopiesRunTheOtherWay) {
    int c = makeCircle(GeomCurveV(0, 0, 0), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 1.0);
    int r = 0;
    ASSERT_EQ(GM_CURVE_make_curve_reversed(c, &r), GM_ERR_OK);
    GM_vector_t a[2], b[2];
    ASSERT_EQ(GM_CURVE_eval(c, 0.7, 1, a), GM_ERR_OK);
    // Reversal maps t to 2 pi - t, so 0.7 on the circle corresponds to about 5.583 on the copy.
    // The point is the same there and the first derivative has the opposite sign.
    ASSERT_EQ(GM_CURVE_eval(r, 2 * kPi - 0.7, 1, b), GM_ERR_OK);
    geomCurveExpectNear(a[0], b[0]);
    geomCurveExpectNear(a[1], GeomCurveV(-b[1].coord[0], -b[1].coord[1], -b[1].coord[2]));
}

TEST(GeomCurve, CurveCurveIntersectionsStayWithinTheIntervals) {
    int l1 = makeLine(GeomCurveV(0, 0, 0), GeomCurveV(1, 0, 0));
    // The line starts at y = -1, so the crossing at (2, 0, 0) has parameter 1 here and 2 on the
    // first line. Different values show that the two parameters are not exchanged.
    int l2 = makeLine(GeomCurveV(2, -1, 0), GeomCurveV(0, 1, 0));
    GM_intersect_o_t o{1, 0};
    int n = 0;
    // The intersection call allocates this array and the caller frees it with GM_MEMORY_free.
    GM_intersection_t* x = nullptr;
    ASSERT_EQ(GM_CURVE_intersect_curve(l1, GM_interval_t{{0, 5}}, l2, GM_interval_t{{0, 5}}, &o, &n, &x),
              GM_ERR_OK);
    ASSERT_EQ(n, 1);
    geomCurveExpectNear(x[0].vector, GeomCurveV(2, 0, 0));
    EXPECT_NEAR(x[0].parameter[0], 2.0, 1e-9);
    EXPECT_NEAR(x[0].parameter[1], 1.0, 1e-9);
    EXPECT_EQ(x[0].type, GM_INTERSECT_simple);
    GM_MEMORY_free(x);

    // The crossing lies outside the first interval.
    ASSERT_EQ(GM_CURVE_intersect_curve(l1, GM_interval_t{{3, 5}}, l2, GM_interval_t{{0, 5}}, &o, &n, &x),
              GM_ERR_OK);
    // The crossing is at parameter 2 of the first line, below the interval's start at 3. With no
    // hits the pointer is set to null, replacing the address freed above, so there is nothing to
    // free.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(x, nullptr);

    // A line through a circle: two crossings in order along the line.
    int c = makeCircle(GeomCurveV(0, 0, 0), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 1.0);
    ASSERT_EQ(GM_CURVE_intersect_curve(l1, GM_interval_t{{-5, 5}}, c, GM_interval_t{{0, 2 * kPi}}, &o, &n, &x),
              GM_ERR_OK);
    // The crossing at (1, 0, 0) sits on the circle's seam, where parameters 0 and 2 pi are both
    // inside the interval. It must still be counted once.
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(x[0].parameter[0], -1.0, 1e-8);
    EXPECT_NEAR(x[1].parameter[0], 1.0, 1e-8);
    // Only the first hit has its circle parameter checked. The second is at the seam, where 0 and
    // 2 pi name the same point.
    EXPECT_NEAR(x[0].parameter[1], kPi, 1e-8);
    GM_MEMORY_free(x);

    // A tangent touch.
    int l3 = makeLine(GeomCurveV(0, 1, 0), GeomCurveV(1, 0, 0));
    ASSERT_EQ(GM_CURVE_intersect_curve(l3, GM_interval_t{{-5, 5}}, c, GM_interval_t{{0, 2 * kPi}}, &o, &n, &x),
              GM_ERR_OK);
    // At least one hit is asked for, not exactly one, and only the first is examined.
    ASSERT_GE(n, 1);
    EXPECT_EQ(x[0].type, GM_INTERSECT_tangent);
    // The position is looser at a tangency because the gap between the curves grows with the
    // square of the distance from the touch: moving 1e-6 along the line opens a gap of only about
    // 5e-13.
    geomCurveExpectNear(x[0].vector, GeomCurveV(0, 1, 0), 1e-6);
    GM_MEMORY_free(x);
}

TEST(GeomCurve, BCurveRecordsRoundTripAndKnotInsertionKeepsTheShape) {
    // A quadratic through three control points, clamped on [0, 1].
    double verts[9] = {0, 0, 0, 1, 2, 0, 2, 0, 0};
    // End multiplicities of degree + 1 make the curve start and end at its outer control points.
    // The multiplicities must add up to vertices + degree + 1, here 3 + 3 = 3 + 2 + 1.
    int mult[2] = {3, 3};
    double knots[2] = {0, 1};
    GM_BCURVE_sf_t sf{};
    sf.degree = 2;
    sf.n_vertices = 3;
    // The vertex array is flat, with this many doubles for each vertex, so three vertices take the
    // nine numbers above.
    sf.vertex_dim = 3;
    sf.vertex = verts;
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knots;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    int b = 0;
    ASSERT_EQ(GM_BCURVE_create(&sf, &b), GM_ERR_OK);
    GM_vector_t mid;
    // In numbers, x = (0 + 2 + 2) / 4 = 1 and y = (0 + 4 + 0) / 4 = 1.
    ASSERT_EQ(GM_CURVE_eval(b, 0.5, 0, &mid), GM_ERR_OK);
    geomCurveExpectNear(mid, GeomCurveV(1, 1, 0));  // (P0 + 2 P1 + P2) / 4

    // The curve is changed in place under the same tag. One new knot brings one new vertex, so the
    // distinct knots go from 2 to 3 and the vertices from 3 to 4, while the points of the curve
    // stay where they were.
    ASSERT_EQ(GM_BCURVE_add_knot(b, 0.25), GM_ERR_OK);
    GM_BCURVE_sf_t back{};
    ASSERT_EQ(GM_BCURVE_ask(b, &back), GM_ERR_OK);
    EXPECT_EQ(back.degree, 2);
    EXPECT_EQ(back.n_knots, 3);
    EXPECT_EQ(back.n_vertices, 4);
    EXPECT_EQ(back.is_rational, 0);
    EXPECT_DOUBLE_EQ(back.knot[1], 0.25);
    EXPECT_EQ(back.knot_mult[1], 1);
    GM_vector_t again;
    ASSERT_EQ(GM_CURVE_eval(b, 0.5, 0, &again), GM_ERR_OK);
    geomCurveExpectNear(again, mid);
    // The record's three arrays belong to the caller after the enquiry, and each is freed
    // separately.
    GM_MEMORY_free(back.vertex);
    GM_MEMORY_free(back.knot_mult);
    GM_MEMORY_free(back.knot);

    // Inconsistent counts are refused.
    mult[1] = 2;
    // The record still points at mult, so it sees the change: the multiplicities now add up to 5
    // where 3 vertices of degree 2 need 6.
    EXPECT_EQ(GM_BCURVE_create(&sf, &b), GM_ERR_bad_argument);
}

TEST(GeomCurve, SeveralKnotsInOneCallEqualSingleInsertionsAndRefusalsLeaveTheCurve) {
    // A quadratic with an interior knot at 0.5: 0.5 given twice more stops
    // at the degree, 0.25 and 0.75 come in once each.
    double verts[12] = {0, 0, 0, 1, 2, 0, 2, -1, 1, 3, 0, 0};
    // The sum is 7 = 4 vertices + degree 2 + 1.
    int mult[3] = {3, 1, 3};
    double knots[3] = {0, 0.5, 1};
    GM_BCURVE_sf_t sf{};
    sf.degree = 2;
    sf.n_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = verts;
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = 3;
    sf.knot_mult = mult;
    sf.knot = knots;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    // Three curves from one record: the first takes all knots in one call, the second takes them
    // one at a time, and the third stays untouched as the reference for the shape.
    int one = 0, each = 0, as_made = 0;
    ASSERT_EQ(GM_BCURVE_create(&sf, &one), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_create(&sf, &each), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_create(&sf, &as_made), GM_ERR_OK);
    // The list is deliberately unsorted and repeats 0.5. That knot already has multiplicity 1, so
    // the first 0.5 raises it to 2, the degree, and the second adds nothing yet still returns
    // success.
    const double added[] = {0.25, 0.5, 0.75, 0.5};
    ASSERT_EQ(GM_BCURVE_add_knots(one, 4, added), GM_ERR_OK);
    for (double k : added) ASSERT_EQ(GM_BCURVE_add_knot(each, k), GM_ERR_OK);
    GM_BCURVE_sf_t a{}, b{};
    ASSERT_EQ(GM_BCURVE_ask(one, &a), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_ask(each, &b), GM_ERR_OK);
    // The distinct knots are 0, 0.25, 0.5, 0.75 and 1, with multiplicities 3 + 1 + 2 + 1 + 3 = 10.
    // Less degree + 1 that gives the 7 vertices expected below.
    ASSERT_EQ(a.n_knots, 5);
    EXPECT_EQ(a.knot_mult[2], 2);  // capped at the degree
    ASSERT_EQ(a.n_vertices, 7);
    ASSERT_EQ(b.n_vertices, a.n_vertices);
    // The comparison is exact, without a tolerance: the combined call has to produce the same
    // doubles as the single insertions. A change in the order of the arithmetic can fail here even
    // when the shape is still right. The vertex counts are asserted first so that the index stays
    // inside both arrays.
    for (int i = 0; i < a.n_vertices * a.vertex_dim; ++i) EXPECT_EQ(a.vertex[i], b.vertex[i]) << i;
    // Steps of 1/8 land on each of the knots 0.25, 0.5 and 0.75 and also between them.
    for (int t = 0; t <= 8; ++t) {
        GM_vector_t p, q;
        ASSERT_EQ(GM_CURVE_eval(one, t / 8.0, 0, &p), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_eval(as_made, t / 8.0, 0, &q), GM_ERR_OK);
        geomCurveExpectNear(p, q);
    }
    // A knot outside the range, a missing array or a negative count leaves
    // the curve as it was.
    const double outside[] = {0.3, 1.5};
    // 0.3 would be accepted alone and comes before the bad value, so knots must be checked before
    // any is inserted. If 0.3 went in first, the count checked below would be 8 instead of 7.
    EXPECT_EQ(GM_BCURVE_add_knots(one, 2, outside), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BCURVE_add_knots(one, 1, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BCURVE_add_knots(one, -1, added), GM_ERR_bad_argument);
    // A count of zero is a valid request that does nothing, and then the array may be null.
    EXPECT_EQ(GM_BCURVE_add_knots(one, 0, nullptr), GM_ERR_OK);
    GM_BCURVE_sf_t c{};
    ASSERT_EQ(GM_BCURVE_ask(one, &c), GM_ERR_OK);
    EXPECT_EQ(c.n_vertices, 7);
    for (GM_BCURVE_sf_t* r : {&a, &b, &c}) {
        GM_MEMORY_free(r->vertex);
        GM_MEMORY_free(r->knot_mult);
        GM_MEMORY_free(r->knot);
    }
    const int curves[] = {one, each, as_made};
    GM_ENTITY_delete(3, curves);
}

TEST(GeomCurve, ConversionToBCurveIsExactForConicsAndMatchingEqualisesKnots) {
    int c = makeCircle(GeomCurveV(0, 0, 0), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 2.0);
    GM_CURVE_make_bcurve_o_t o{1, 0};
    int b = 0;
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_CURVE_make_bcurve(c, GM_interval_t{{0, kPi / 2}}, &o, 1.0000000000000002e-6, &b, &exact),
              GM_ERR_OK);
    // A circular arc can be written exactly as a rational B-curve, so the tolerance passed in is
    // not used up and the flag is set.
    EXPECT_EQ(exact, 1);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(GM_BCURVE_ask(b, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.is_rational, 1);
    // A rational curve carries a fourth number for each vertex, its weight, so code that walks the
    // vertex array must step by vertex_dim and not by 3.
    EXPECT_EQ(sf.vertex_dim, 4);
    // Every point of the copy lies on the circle, ends on the arc's ends.
    GM_interval_t iv;
    ASSERT_EQ(GM_CURVE_ask_interval(b, &iv), GM_ERR_OK);
    for (int i = 0; i <= 10; ++i) {
        GM_vector_t p;
        // The samples are spread over the copy's own interval. Its parameter does not advance
        // evenly with the angle, so only the distance from the centre is checked, not the position
        // at each step.
        ASSERT_EQ(GM_CURVE_eval(b, iv.value[0] + (iv.value[1] - iv.value[0]) * i / 10.0, 0, &p), GM_ERR_OK);
        EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 2.0, 1e-12);
    }
    GM_vector_t s, e;
    GM_CURVE_eval(b, iv.value[0], 0, &s);
    GM_CURVE_eval(b, iv.value[1], 0, &e);
    geomCurveExpectNear(s, GeomCurveV(2, 0, 0));
    geomCurveExpectNear(e, GeomCurveV(0, 2, 0));

    // A cubic B-curve and the arc matched: same degree and knot vectors.
    double verts[12] = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0};
    // Clamped again: 4 + 4 = 4 vertices + degree 3 + 1. The range 0 to 5 is chosen to differ from
    // 0 to 1, so the matching has to rescale it.
    int mult[2] = {4, 4};
    double knots[2] = {0, 5};
    GM_BCURVE_sf_t cub{};
    cub.degree = 3;
    cub.n_vertices = 4;
    cub.vertex_dim = 3;
    cub.vertex = verts;
    cub.n_knots = 2;
    cub.knot_mult = mult;
    cub.knot = knots;
    int cb = 0;
    ASSERT_EQ(GM_BCURVE_create(&cub, &cb), GM_ERR_OK);
    // Results come back in the order of the inputs: out[0] belongs to the arc and out[1] to the
    // cubic.
    int in[2] = {b, cb}, out[2] = {0, 0};
    GM_BCURVE_make_matched_o_t mo{1};
    ASSERT_EQ(GM_BCURVE_make_matched(2, in, &mo, out), GM_ERR_OK);
    GM_BCURVE_sf_t m0{}, m1{};
    ASSERT_EQ(GM_BCURVE_ask(out[0], &m0), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_ask(out[1], &m1), GM_ERR_OK);
    EXPECT_EQ(m0.degree, m1.degree);
    // Asserted, not just expected, because the loop below indexes both knot arrays with the first
    // curve's count.
    ASSERT_EQ(m0.n_knots, m1.n_knots);
    EXPECT_EQ(m0.n_vertices, m1.n_vertices);
    for (int i = 0; i < m0.n_knots; ++i) {
        EXPECT_NEAR(m0.knot[i], m1.knot[i], 1e-10);
        EXPECT_EQ(m0.knot_mult[i], m1.knot_mult[i]);
    }
    EXPECT_DOUBLE_EQ(m0.knot[0], 0.0);
    EXPECT_DOUBLE_EQ(m0.knot[m0.n_knots - 1], 1.0);
    // The matched cubic keeps its shape: its middle is the original middle.
    GM_vector_t a, z;
    // The input cubic keeps its own range after matching, so its middle is at 2.5, while the
    // matched copy runs from 0 to 1 and has it at 0.5. Both give (P0 + 3 P1 + 3 P2 + P3) / 8 =
    // (1.5, 0.75, 0).
    GM_CURVE_eval(cb, 2.5, 0, &a);
    GM_CURVE_eval(out[1], 0.5, 0, &z);
    geomCurveExpectNear(a, z);
    for (GM_BCURVE_sf_t* r : {&sf, &m0, &m1}) {
        GM_MEMORY_free(r->vertex);
        GM_MEMORY_free(r->knot_mult);
        GM_MEMORY_free(r->knot);
    }
}

TEST(GeomCurve, BCurvesThatMeetCombineIntoOne) {
    // Two quarter arcs of the unit circle as B-curves, end to start.
    int c = makeCircle(GeomCurveV(0, 0, 0), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 1.0);
    GM_CURVE_make_bcurve_o_t o{1, 0};
    int a = 0, b = 0;
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_CURVE_make_bcurve(c, GM_interval_t{{0, kPi / 2}}, &o, 1e-6, &a, &exact), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_bcurve(c, GM_interval_t{{kPi / 2, kPi}}, &o, 1e-6, &b, &exact), GM_ERR_OK);
    // The order matters to the checks below: the first arc ends at (0, 1, 0), where the second
    // begins, so the joined curve runs from (1, 0, 0) to (-1, 0, 0).
    int both[2] = {a, b}, joined = 0;
    ASSERT_EQ(GM_BCURVE_combine(2, both, &joined), GM_ERR_OK);
    GM_interval_t iv;
    ASSERT_EQ(GM_CURVE_ask_interval(joined, &iv), GM_ERR_OK);
    GM_vector_t s, e;
    GM_CURVE_eval(joined, iv.value[0], 0, &s);
    GM_CURVE_eval(joined, iv.value[1], 0, &e);
    geomCurveExpectNear(s, GeomCurveV(1, 0, 0));
    geomCurveExpectNear(e, GeomCurveV(-1, 0, 0));
    double len = 0;
    ASSERT_EQ(GM_CURVE_find_length(joined, iv, &len), GM_ERR_OK);
    // Two quarter arcs of pi/2 each.
    EXPECT_NEAR(len, kPi, 1e-9);
    // Curves that do not meet are refused.
    int l = makeLine(GeomCurveV(5, 5, 5), GeomCurveV(1, 0, 0));
    int far = 0;
    ASSERT_EQ(GM_CURVE_make_bcurve(l, GM_interval_t{{0, 1}}, &o, 1e-6, &far, &exact), GM_ERR_OK);
    int apart[2] = {a, far};
    // The first curve ends at (0, 1, 0) and the second starts at (5, 5, 5).
    EXPECT_EQ(GM_BCURVE_combine(2, apart, &joined), GM_ERR_bad_argument);
}

TEST(GeomCurve, WireBodiesFromCurvesJoinAtTheirEnds) {
    // A right triangle of three line pieces.
    int l1 = makeLine(GeomCurveV(0, 0, 0), GeomCurveV(1, 0, 0));
    // The direction has length 5 and is normalised, so parameters 0 to 5 run from (3, 0, 0) to (0,
    // 4, 0).
    int l2 = makeLine(GeomCurveV(3, 0, 0), GeomCurveV(-3, 4, 0));
    int l3 = makeLine(GeomCurveV(0, 4, 0), GeomCurveV(0, -1, 0));
    int curves[3] = {l1, l2, l3};
    // Line parameters are distances, so these are the side lengths 3, 5 and 4. Each piece ends
    // where the next begins, and the last returns to the origin.
    GM_interval_t ivs[3] = {{{0, 3}}, {{0, 5}}, {{0, 4}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    // Asks for the edge and index arrays, which the caller then frees.
    o.want_edges = 1;
    int body = 0, n = 0;
    int *edges = nullptr, *index = nullptr;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(3, curves, ivs, &o, &body, &n, &edges, &index), GM_ERR_OK);
    ASSERT_EQ(n, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(edges[i], 0);
        // Edge i stands for input curve i here; the length check on edges[1] below relies on it
        // being the sloping side.
        EXPECT_EQ(index[i], i);
    }
    GM_mass_props_o_t mo{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 0, 0};
    double length = 0;
    GM_vector_t g;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.0, &mo, &length, nullptr, &g, nullptr, nullptr), GM_ERR_OK);
    // For a wire the amount is its length: 3 + 5 + 4.
    EXPECT_NEAR(length, 12.0, 1e-9);
    double edgeLength = 0;
    // The same enquiry accepts a single edge in place of a body. The centre of gravity may be null
    // here although the options ask for it.
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &edges[1], 0.0, &mo, &edgeLength, nullptr, nullptr, nullptr, nullptr),
              GM_ERR_OK);
    EXPECT_NEAR(edgeLength, 5.0, 1e-9);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);

    // Two pieces that do not meet need the disjoint option.
    int apart[2] = {l1, l3};
    GM_interval_t ivs2[2] = {{{0, 1}}, {{0, 1}}};
    // No edges are wanted from now on, so the calls below can pass null for the count and both
    // arrays.
    o.want_edges = 0;
    // The pieces run from (0, 0, 0) to (1, 0, 0) and from (0, 4, 0) to (0, 3, 0), so no ends
    // coincide.
    EXPECT_EQ(GM_CURVE_make_wire_body_2(2, apart, ivs2, &o, &body, nullptr, nullptr, nullptr),
              GM_ERR_not_connected);
    o.allow_disjoint = 1;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(2, apart, ivs2, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);

    // A single curve over part of its interval.
    int c = makeCircle(GeomCurveV(0, 0, 0), GeomCurveV(0, 0, 1), GeomCurveV(1, 0, 0), 1.0);
    int arc = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, kPi}}, &arc), GM_ERR_OK);
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &arc, 0.0, &mo, &length, nullptr, &g, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(length, kPi, 1e-9);
    // The centroid of a half circle's arc lies at r sin(a) / a from the centre, with a half the
    // angle: 1 / (pi/2) = 2/pi, about 0.637. It is not on the curve itself.
    geomCurveExpectNear(g, GeomCurveV(0, 2 / kPi, 0), 1e-9);
}

TEST(GeomCurve, WireBodiesChainPiecesWhateverTheirDirections) {
    // (0,0,0) -> (1,0,0), then a piece given from (2,0,0) back to (1,0,0),
    // then (2,0,0) -> (2,1,0): one open chain of three edges, four vertices.
    int a = makeLine(GeomCurveV(0, 0, 0), GeomCurveV(1, 0, 0));
    int b = makeLine(GeomCurveV(2, 0, 0), GeomCurveV(-1, 0, 0));
    int c = makeLine(GeomCurveV(2, 0, 0), GeomCurveV(0, 1, 0));
    int curves[3] = {a, b, c};
    GM_interval_t ivs[3] = {{{0, 1}}, {{0, 1}}, {{0, 1}}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    int body = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(3, curves, ivs, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);
    int type = 0, n = 0;
    ASSERT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
    int* verts = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(body, &n, &verts), GM_ERR_OK);
    // Three pieces have six ends; the two joints at (1, 0, 0) and (2, 0, 0) are each shared by two
    // ends, which leaves four vertices. Ends that failed to merge would give more.
    EXPECT_EQ(n, 4);
    GM_MEMORY_free(verts);
    GM_logical_t valid = 0;
    // The middle piece runs against the chain, so the body is also checked for validity, which the
    // vertex count alone would not show.
    ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    EXPECT_EQ(valid, 1);

    // Three pieces meeting at one point branch: only with general topology.
    int d = makeLine(GeomCurveV(1, 0, 0), GeomCurveV(0, 0, 1));
    // At (1, 0, 0) the first two pieces end and the third starts, so three edges share one vertex.
    // The pieces are connected, hence the refusal is a bad argument and not the error for pieces
    // that do not meet.
    int branch[3] = {a, b, d};
    EXPECT_EQ(GM_CURVE_make_wire_body_2(3, branch, ivs, &o, &body, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    o.allow_general = 1;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(3, branch, ivs, &o, &body, nullptr, nullptr, nullptr), GM_ERR_OK);
}

TEST(GeomCurve, TransformsAndVectors) {
    int rot = 0;
    // The arguments are a point on the axis, the axis direction and the angle.
    ASSERT_EQ(GM_TRANSF_create_rotation(GeomCurveV(1, 0, 0), GeomCurveV(0, 0, 1), kPi / 2, &rot), GM_ERR_OK);
    GM_TRANSF_sf_t m;
    ASSERT_EQ(GM_TRANSF_ask(rot, &m), GM_ERR_OK);
    // (2, 0, 0) turns about the line x = 1 to (1, 1, 0).
    double x = m.matrix[0][0] * 2 + m.matrix[0][3], y = m.matrix[1][0] * 2 + m.matrix[1][3];
    // The matrix acts on column vectors, with the translation in the last column. Here x = 0 * 2 +
    // 1 and y = 1 * 2 - 1; the translation (1, -1) is what keeps the point (1, 0, 0) fixed.
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(m.matrix[3][3], 1.0);
    int copy = 0;
    ASSERT_EQ(GM_TRANSF_create(&m, &copy), GM_ERR_OK);
    GM_TRANSF_sf_t m2;
    ASSERT_EQ(GM_TRANSF_ask(copy, &m2), GM_ERR_OK);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.matrix[r][c], m2.matrix[r][c], 1e-12);
    // The first three entries of the bottom row have to be zero. This spoils m, which is filled
    // afresh by the translation enquiry further down.
    m.matrix[3][0] = 1.0;  // not an affine matrix
    EXPECT_EQ(GM_TRANSF_create(&m, &copy), GM_ERR_bad_argument);
    // A mirror at twice the size is a rigid motion with an equal scale; a
    // shear or unequal scales are not (shapes would not follow them).
    GM_TRANSF_sf_t s{};
    // The columns stay perpendicular and all have length 2; the one negative sign makes it a
    // mirror.
    s.matrix[0][0] = -2.0;
    s.matrix[1][1] = s.matrix[2][2] = 2.0;
    s.matrix[3][3] = 1.0;
    EXPECT_EQ(GM_TRANSF_create(&s, &copy), GM_ERR_OK);
    // The second column becomes (0.5, 2, 0), no longer perpendicular to the first, (-2, 0, 0).
    s.matrix[0][1] = 0.5;
    EXPECT_EQ(GM_TRANSF_create(&s, &copy), GM_ERR_bad_argument);
    // The shear is taken out first, so that the next refusal can only come from the scales 2, 2
    // and 3.
    s.matrix[0][1] = 0.0;
    s.matrix[2][2] = 3.0;
    EXPECT_EQ(GM_TRANSF_create(&s, &copy), GM_ERR_bad_argument);

    int tr = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GeomCurveV(1, 2, 3), &tr), GM_ERR_OK);
    ASSERT_EQ(GM_TRANSF_ask(tr, &m), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(m.matrix[2][3], 3.0);

    GM_logical_t par = 0;
    // The second vector is -2 times the first: opposite directions count as parallel.
    ASSERT_EQ(GM_VECTOR_is_parallel(GeomCurveV(1, 2, 3), GeomCurveV(-2, -4, -6), &par), GM_ERR_OK);
    EXPECT_EQ(par, 1);
    // These directions differ by an angle of about 1e-6, which is already too much to count as
    // parallel.
    ASSERT_EQ(GM_VECTOR_is_parallel(GeomCurveV(1, 0, 0), GeomCurveV(1, 1e-6, 0), &par), GM_ERR_OK);
    EXPECT_EQ(par, 0);
    GM_vector_t u;
    ASSERT_EQ(GM_VECTOR_normalise(GeomCurveV(3, 0, 4), &u), GM_ERR_OK);
    geomCurveExpectNear(u, GeomCurveV(0.6, 0, 0.8), 1e-15);
    // A zero vector has no direction, so it is refused instead of being divided by its length.
    EXPECT_EQ(GM_VECTOR_normalise(GeomCurveV(0, 0, 0), &u), GM_ERR_bad_argument);
}

}  // namespace
