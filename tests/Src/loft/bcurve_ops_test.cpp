// B-curve copies of edges and the B-curve record operations.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "loft/BCurveOps.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// The wire is held as a function, not as a tag, so it is built while its own row runs, inside that
// row's SCOPED_TRACE. A failure in building it is then reported under the row's name.
struct EdgeCase {
    const char* name;
    std::function<int()> makeWire;  // a wire body of one edge
};

// Two points give a wire of one edge, so FirstEdge stands for the whole wire. Its ends are 5
// apart, far more than the 1e-8 allowed below, so a copy running the wrong way shows.
int lineWire() {
    std::vector<GM_vector_t> pts = {V(1, 2, 3), V(4, 6, 3)};
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(2, pts.data(), &w), GM_ERR_OK);
    return w;
}
// The span from 0.3 to 2.0 is well short of a full turn of 2 pi, so the edge has two separate end
// vertices. The closed circle has a test of its own.
int arcWire() { return CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 2.0), 0.3, 2.0); }
int ellipseWire() {
    GM_ELLIPSE_sf_t sf{};
    sf.basis_set.axis = V(0, 0, 1);
    sf.basis_set.ref_direction = V(1, 0, 0);
    sf.R1 = 3;
    sf.R2 = 1;
    int e = 0;
    EXPECT_EQ(GM_ELLIPSE_create(&sf, &e), GM_ERR_OK);
    return CurveWire(e, 0.2, 2.5);
}
// Degree 3 with five poles needs 5 + 3 + 1 = 9 knots, which the multiplicities 4 + 1 + 4 give. The
// full multiplicity at both ends makes the curve start at its first pole and end at its last.
int splineWire() {
    int b = BCurve(3, {V(0, 0, 0), V(1, 2, 0), V(3, 2, 1), V(4, 0, 1), V(6, 1, 0)}, {0, 0.4, 1}, {4, 1, 4});
    return CurveWire(b, 0.0, 1.0);
}

tagGPosition vertexPos(int v) {
    GM_tag_t pt = 0;
    GM_VERTEX_ask_point(v, &pt);
    GM_POINT_sf_t sf{};
    GM_POINT_ask(pt, &sf);
    return P(sf.position);
}

}  // namespace

TEST(BCurveCopies, RunFromStartToEndVertexOverUnitInterval) {
    const EdgeCase cases[] = {{"line", lineWire}, {"arc", arcWire}, {"ellipse", ellipseWire}, {"spline", splineWire}};
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int edge = FirstEdge(c.makeWire());
        GM_tag_t v[2];
        ASSERT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
        GM_tag_t edgeCurve = 0;
        GM_EDGE_ask_curve(edge, &edgeCurve);
        // With reversed set the copy must start at v[1] and end at v[0], while its parameter still
        // rises from 0 to 1.
        for (bool reversed : {false, true}) {
            int b = 0;
            unsigned char exact = 0;
            ASSERT_EQ(JMMakeEdgeBCurve(edge, reversed, &b, &exact, true), GM_ERR_OK);
            const GM_interval_t iv = Interval(b);
            EXPECT_NEAR(iv.value[0], 0.0, 1e-12);
            EXPECT_NEAR(iv.value[1], 1.0, 1e-12);
            EXPECT_LT(Dist(BCurveStartPoint(b), vertexPos(v[reversed ? 1 : 0])), 1e-8);
            EXPECT_LT(Dist(BCurveEndPoint(b), vertexPos(v[reversed ? 0 : 1])), 1e-8);
            Rec r(b);
            // The record must be rational for the line and the unweighted spline too, with both
            // end weights 1.
            EXPECT_EQ(r.sf.is_rational, 1);
            EXPECT_NEAR(r.weight(0), 1.0, 1e-8);
            EXPECT_NEAR(r.weight(r.sf.n_vertices - 1), 1.0, 1e-8);
            // Interior points lie on the edge's curve.
            for (double t : {0.2, 0.5, 0.8}) EXPECT_LT(DistanceTo(edgeCurve, Eval(b, t)), 1e-6);
        }
    }
}

// A full circle closes on itself, so there are no two ends to tell apart: the copy's start and end
// must coincide, and its points must keep the radius 1.5.
TEST(BCurveCopies, RingEdgeIsCopiedWithoutSnapping) {
    int w = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(1.5, &w), GM_ERR_OK);
    const int edge = FirstEdge(w);
    int b = 0;
    unsigned char exact = 0;
    ASSERT_EQ(JMMakeEdgeBCurve(edge, false, &b, &exact, true), GM_ERR_OK);
    EXPECT_EQ(exact, 1);
    EXPECT_LT(Dist(BCurveStartPoint(b), BCurveEndPoint(b)), 1e-9);
    for (double t : {0.0, 0.3, 0.7}) {
        const GM_vector_t p = Eval(b, t);
        EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 1.5, 1e-9);
    }
}

TEST(BCurveRecords, ReverseAndNormalize) {
    const int b = BCurve(2, {V(0, 0, 0), V(1, 1, 0), V(2, 0, 0), V(3, 1, 0)}, {2, 3, 5}, {3, 1, 3},
                         {2.0, 1.0, 1.5, 3.0});
    int r = 0;
    ASSERT_EQ(ReverseBCurve(b, &r), GM_ERR_OK);
    EXPECT_NEAR(Interval(r).value[0], 0.0, 1e-12);
    EXPECT_NEAR(Interval(r).value[1], 1.0, 1e-12);
    // Reversal also moves the knots from [2, 5] to [0, 1], so s on the result is 2 + 3(1 - s) on
    // the source: s = 0 gives 5, s = 0.25 gives 4.25 and s = 1 gives 2.
    for (double s : {0.0, 0.25, 0.5, 0.9, 1.0})
        EXPECT_LT(Dist(Eval(r, s), Eval(b, 2.0 + 3.0 * (1.0 - s))), 1e-12) << s;

    int n = 0;
    // NormalizeBCurve takes the tag by address and works on a copy here, because b is still needed
    // for the comparison below.
    ASSERT_EQ(GM_ENTITY_copy(b, &n), GM_ERR_OK);
    ASSERT_EQ(NormalizeBCurve(&n), GM_ERR_OK);
    Rec rec(n);
    EXPECT_EQ(rec.sf.is_rational, 1);
    EXPECT_EQ(rec.sf.knot_mult[0], 3);
    EXPECT_EQ(rec.sf.knot_mult[rec.sf.n_knots - 1], 3);
    EXPECT_DOUBLE_EQ(rec.sf.knot[0], 0.0);
    EXPECT_DOUBLE_EQ(rec.sf.knot[rec.sf.n_knots - 1], 1.0);
    // The end weights go from 2 and 3 to 1 and 1. A common factor would keep their ratio of 1.5,
    // so the parameter has to change as well, and the points are compared by distance to b instead
    // of at equal parameters.
    EXPECT_NEAR(rec.weight(0), 1.0, 1e-8);
    EXPECT_NEAR(rec.weight(rec.sf.n_vertices - 1), 1.0, 1e-8);
    // Same point set.
    for (double s : {0.1, 0.4, 0.6, 0.95}) EXPECT_LT(DistanceTo(b, Eval(n, s)), 1e-9) << s;
}

TEST(BCurveRecords, MobiusMapsKnotsAndKeepsThePointSet) {
    const int b = BCurve(3, {V(0, 0, 0), V(1, 2, 0), V(2, 2, 1), V(3, 0, 1), V(4, 1, 2), V(5, 0, 0)},
                         {0, 0.3, 0.6, 1}, {4, 1, 1, 4});
    Rec r(b);
    const double a = 0.4;
    ASSERT_EQ(MobiusReparametrize(&r.sf, a), GM_ERR_OK);
    const double old[4] = {0, 0.3, 0.6, 1};
    // The map fixes 0 and 1 and moves what lies between: with a = 0.4, knot 0.3 becomes 0.3 / 0.58
    // = 0.517 and 0.6 becomes 0.6 / 0.76 = 0.789.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.sf.knot[i], old[i] / (a + old[i] * (1 - a)), 1e-15);
    int m = 0;
    ASSERT_EQ(GM_BCURVE_create(&r.sf, &m), GM_ERR_OK);
    for (int i = 0; i <= 20; ++i) {
        const double s = i / 20.0;
        const double u = a * s / (1 - s * (1 - a));  // the old parameter of s
        EXPECT_LT(Dist(Eval(m, s), Eval(b, u)), 1e-9) << s;
    }
    // The factor taking p to q.
    Rec r2(b);
    // Solving 0.3 / (a + 0.3(1 - a)) = 0.5 gives a = 3/7, so the knot at 0.3 lands on 0.5. The
    // record is a fresh one because r has already been mapped.
    ASSERT_EQ(MobiusReparametrizeParameter(&r2.sf, 0.3, 0.5), GM_ERR_OK);
    EXPECT_NEAR(r2.sf.knot[1], 0.5, 1e-12);
}

TEST(BCurveRecords, EndWeights) {
    const int base = BCurve(3, {V(0, 0, 0), V(1, 2, 0), V(2, 2, 1), V(3, 0, 1)}, {0, 1}, {4, 4}, {1.0, 2.0, 0.5, 1.5});
    // One end fixed: every weight scales.
    int c = 0;
    ASSERT_EQ(GM_ENTITY_copy(base, &c), GM_ERR_OK);
    // Both weights are read and written back. The end is left free here, so its 0 is ignored and
    // replaced by 1.5 * 3 = 4.5.
    double sw = 3.0, ew = 0;
    ASSERT_EQ(SetBCurveEndWeights(&c, true, &sw, false, &ew), GM_ERR_OK);
    EXPECT_NEAR(sw, 3.0, 1e-12);
    EXPECT_NEAR(ew, 4.5, 1e-12);
    {
        Rec r(c);
        const double expect[4] = {3.0, 6.0, 1.5, 4.5};
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.weight(i), expect[i], 1e-12);
    }
    for (double t : {0.2, 0.5, 0.7}) EXPECT_LT(Dist(Eval(c, t), Eval(base, t)), 1e-12);
    // Both fixed: the shape stays.
    int d = 0;
    ASSERT_EQ(GM_ENTITY_copy(base, &d), GM_ERR_OK);
    sw = 2.0;
    ew = 0.7;
    ASSERT_EQ(SetBCurveEndWeights(&d, true, &sw, true, &ew), GM_ERR_OK);
    EXPECT_NEAR(sw, 2.0, 1e-8);
    EXPECT_NEAR(ew, 0.7, 1e-8);
    // Going from end weights 1 and 1.5 to 2 and 0.7 changes their ratio, which shifts points along
    // the curve. Hence the check by distance, where the uniform scaling above could compare equal
    // parameters.
    for (double t : {0.1, 0.35, 0.5, 0.8}) EXPECT_LT(DistanceTo(base, Eval(d, t)), 1e-9);
    // Knots not over [0, 1] are refused.
    int off = BCurve(1, {V(0, 0, 0), V(1, 0, 0)}, {0, 2}, {2, 2});
    EXPECT_EQ(SetBCurveEndWeights(&off, true, &sw, false, &ew), kOwnFailure);
}

TEST(BCurveRecords, SnapEndsAndPointCurve) {
    const int b = BCurve(3, {V(0, 0, 0), V(1, 0, 0), V(2, 1, 0), V(3, 1, 0)}, {0, 1}, {4, 4});
    Rec r(b);
    const tagGUnitVector st = McMakeUnitVector(0, 1, 0), et = McMakeUnitVector(1, 0, 0);
    // Both end poles move to the given points, and their neighbours are placed along the given
    // tangents at distance 1, which is also their distance in b. Coordinates are packed by threes,
    // so v[3] to v[5] are the second vertex.
    ASSERT_EQ(SnapBCurveEnds(&r.sf, P(0, 0, 1), st, P(3, 2, 0), et), GM_ERR_OK);
    const double* v = r.sf.vertex;
    EXPECT_DOUBLE_EQ(v[2], 1.0);
    EXPECT_NEAR(v[3], 0.0, 1e-12);  // second vertex: start + tangent * 1
    EXPECT_NEAR(v[4], 1.0, 1e-12);
    EXPECT_NEAR(v[9], 3.0, 1e-12);
    EXPECT_NEAR(v[10], 2.0, 1e-12);
    EXPECT_NEAR(v[6], 2.0, 1e-12);  // second-last: end - tangent * 1
    EXPECT_NEAR(v[7], 2.0, 1e-12);

    int pc = 0;
    ASSERT_EQ(MakePointBCurve(P(1, 2, 3), &pc), GM_ERR_OK);
    Rec pr(pc);
    EXPECT_EQ(pr.sf.degree, 1);
    EXPECT_EQ(pr.sf.n_vertices, 2);
    EXPECT_EQ(pr.sf.is_rational, 0);
    for (double t : {0.0, 0.5, 1.0}) EXPECT_LT(Dist(Eval(pc, t), V(1, 2, 3)), 1e-15);
}

TEST(BCurveRecords, StraightnessOfEdgeCurves) {
    EXPECT_EQ(IsEdgeCurveStraight(FirstEdge(lineWire())), 1);
    EXPECT_EQ(IsEdgeCurveStraight(FirstEdge(ellipseWire())), 0);
    const int straight = BCurve(3, {V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0)}, {0, 1}, {4, 4});
    EXPECT_EQ(IsEdgeCurveStraight(FirstEdge(CurveWire(straight, 0, 1))), 1);
    // One pole 2e-5 off the line pulls the cubic at most 4/9 of that away, about 0.9e-5, and this
    // must already count as not straight. The collinear cubic above shows that the shape decides,
    // not the curve's class.
    const int bent = BCurve(3, {V(0, 0, 0), V(1, 0, 0), V(2, 2e-5, 0), V(3, 0, 0)}, {0, 1}, {4, 4});
    EXPECT_EQ(IsEdgeCurveStraight(FirstEdge(CurveWire(bent, 0, 1))), 0);
    EXPECT_TRUE(IsBCurveEntity(bent));
    EXPECT_FALSE(IsOtherCurveEdge(FirstEdge(ellipseWire())));
}
