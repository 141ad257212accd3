// Joins of B-curves with matched derivatives, tangential extensions, the
// projection onto a curve, B-curves at a distance, the growth of a B-surface
// across a side and the timing of the toolkit's sections, on millimetre
// geometry.
#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformBsurfExtend.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"
#include "plastic/LipSurfaces.h"

using namespace plastic;
using namespace tb::frame;

namespace {

// Builds small curves and surfaces from control points, runs the JM functions on them and measures
// the results through evaluation, length and nearest-point queries, instead of comparing stored
// numbers. Geometry is held as integer tags. The functions that extend a shape or remove a knot
// take a pointer to the tag, so a test saves the old tag to tell a replaced entity from one left
// alone. Refusals are checked as carefully as successes: the error code comes back and the
// caller's tag stays as it was. Coordinates are written in millimetres and scaled by this factor,
// so 6 mm is stored as 0.006 and a tolerance of 1e-9 means a millionth of a millimetre.
constexpr double kJnMm = 1e-3;

double JnDist(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }
tagGPosition JnMm(double x, double y, double z) { return tagGPosition{x * kJnMm, y * kJnMm, z * kJnMm}; }

// Makes a single Bezier piece as a B-curve over t0 to t1. Both end knots have multiplicity degree
// + 1, so the curve starts at the first point and ends at the last. Four points give degree 3 and
// multiplicities {4, 4}, and 8 - 3 - 1 = 4 matches the vertex count. At least two points are
// needed for a degree of 1 or more.
int JnBezier(const std::vector<tagGPosition>& pts, double t0, double t1) {
    std::vector<double> v;
    for (const tagGPosition& p : pts) v.insert(v.end(), {p.x, p.y, p.z});
    const int deg = (int)pts.size() - 1;
    std::vector<double> knots = {t0, t1};
    std::vector<int> mult = {deg + 1, deg + 1};
    GM_BCURVE_sf_t sf{};
    sf.degree = deg;
    sf.n_vertices = (int)pts.size();
    sf.vertex_dim = 3;
    // The form only points into v, mult and knots, so these vectors must stay alive and unresized
    // until the create call returns.
    sf.vertex = v.data();
    sf.form = GM_BCURVE_form_unset_c;
    sf.n_knots = 2;
    sf.knot_mult = mult.data();
    sf.knot = knots.data();
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    int c = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &c), GM_ERR_OK);
    return c;
}

GM_interval_t JnRange(int curve) {
    GM_interval_t r{};
    EXPECT_EQ(pf::CurveAskInterval(curve, &r), GM_ERR_OK);
    return r;
}

// The derivative is taken with respect to the curve's parameter and is not normalised. Its length
// is therefore the speed, which the join test compares and the extension test divides out.
tagGPosition JnAt(int curve, double t, tagGVector* d = nullptr) {
    tagGPosition p{};
    tagGVector dd{};
    EXPECT_EQ(pf::CurveEvalDerivative(curve, t, &p, &dd), GM_ERR_OK);
    if (d) *d = dd;
    return p;
}

double JnLength(int curve) {
    double l = 0;
    EXPECT_EQ(pf::CurveLength(curve, JnRange(curve), &l), GM_ERR_OK);
    return l;
}

// The distance from the point to the curve.
double JnOff(int curve, const tagGPosition& p) {
    tagGPosition q{};
    EXPECT_EQ(pf::GeomNearestPoint(curve, p, &q), GM_ERR_OK);
    return JnDist(p, q);
}

// Tags made between two markers that are still alive.
std::vector<int> JnAliveBetween(int low, int high) {
    // Both bounds are left out, so the two marker tags never show up in the result. The scan
    // relies on tags being handed out in rising order between the markers.
    std::vector<int> alive;
    for (int t = low + 1; t < high; ++t) {
        GM_logical_t is = 0;
        if (GM_ENTITY_is(t, &is) == GM_ERR_OK && is) alive.push_back(t);
    }
    return alive;
}

// A point at the origin serves as a marker: its tag records how far tag numbering has got. The
// caller deletes it.
int JnMarker() {
    int p = 0;
    EXPECT_EQ(pf::PointCreate(tagGPosition{0, 0, 0}, &p), GM_ERR_OK);
    return p;
}

}  // namespace

// Matching and joining are checked as a chain: the matched copies must abut in parameter and agree
// in derivative before they are joined, and the joined curve must then allow one junction knot to
// be removed without a change of shape.
TEST(LipJoins, MatchedJoinKeepsBothShapesAndDropsItsKnot) {
    // A straight cubic into a bending one, tangent where they meet but at
    // different speeds.
    const int a = JnBezier({JnMm(0, 0, 0), JnMm(2, 0, 0), JnMm(4, 0, 0), JnMm(6, 0, 0)}, 0, 1);
    // The curve a arrives at 3 * (6 - 4) / 1 = 6 mm per unit of parameter, while this one leaves
    // at 3 * (7 - 6) / 2 = 1.5 because its range is 2 long. The directions agree and the speeds
    // differ by a factor of 4, which is what matching has to even out.
    const int b = JnBezier({JnMm(6, 0, 0), JnMm(7, 0, 0), JnMm(9, 2, 0), JnMm(9, 5, 1)}, 3, 5);
    for (int which : {1, 0}) {
        SCOPED_TRACE(which);
        int ma = 0, mb = 0, joined = 0;
        ASSERT_EQ(JMMatchBCurvesForJoin(a, b, which, &ma, &mb), GM_ERR_OK);
        const GM_interval_t ra = JnRange(ma), rb = JnRange(mb);
        // The end of one range must be the start of the other, since the joined curve carries both
        // pieces at their own parameters.
        EXPECT_DOUBLE_EQ(ra.value[1], rb.value[0]);
        tagGVector da{}, db{};
        JnAt(ma, ra.value[1], &da);
        JnAt(mb, rb.value[0], &db);
        // The whole vectors are compared, not just their directions, because dropping a junction
        // knot needs equal speed too. The tolerance is relative to that speed.
        EXPECT_LT(VectorLength(VectorDifference(da, db)), 1e-9 * VectorLength(da));
        ASSERT_EQ(JMJoinBCurves(ma, mb, &joined), GM_ERR_OK);
        GM_BCURVE_sf_t sf{};
        ASSERT_EQ(pf::BCurveAsk(joined, &sf), GM_ERR_OK);
        // Two cubics have 4 vertices each and share the one at the junction, so 4 + 4 - 1 = 7. The
        // junction knot has multiplicity 3, which on its own promises a degree 3 curve position
        // only.
        EXPECT_EQ(sf.n_vertices, 7);
        EXPECT_EQ(sf.n_knots, 3);
        EXPECT_EQ(sf.knot_mult[1], 3);
        // Releases the arrays that the query filled in, so that sf can be used for the next query.
        JMClearBCurveData(&sf);
        // Both pieces at their own parameters on the joined curve.
        std::vector<std::pair<double, tagGPosition>> samples;
        for (int i = 0; i <= 10; ++i) {
            const double ta = ra.value[0] + (ra.value[1] - ra.value[0]) * i / 10.0;
            const double tb = rb.value[0] + (rb.value[1] - rb.value[0]) * i / 10.0;
            samples.push_back({ta, JnAt(ma, ta)});
            samples.push_back({tb, JnAt(mb, tb)});
        }
        for (const auto& s : samples) EXPECT_LT(JnDist(JnAt(joined, s.first), s.second), 1e-12);
        // The junction knot goes with its vertex; the shape stays.
        const double junction = ra.value[1];
        ASSERT_EQ(JMRemoveBCurveJoinKnot(&joined, &junction), GM_ERR_OK);
        ASSERT_EQ(pf::BCurveAsk(joined, &sf), GM_ERR_OK);
        // One removal takes one vertex and one multiplicity, 7 to 6 and 3 to 2. A double knot in a
        // cubic guarantees a continuous first derivative, so the shape can only survive this
        // because the derivatives were matched beforehand.
        EXPECT_EQ(sf.n_vertices, 6);
        EXPECT_EQ(sf.knot_mult[1], 2);
        JMClearBCurveData(&sf);
        for (const auto& s : samples) EXPECT_LT(JnDist(JnAt(joined, s.first), s.second), 1e-9 * kJnMm);
        // Nothing left to remove: unchanged.
        const int before = joined;
        ASSERT_EQ(JMRemoveBCurveJoinKnot(&joined, nullptr), GM_ERR_OK);
        EXPECT_EQ(joined, before);
        for (int c : {ma, mb, joined}) pf::Delete(c);
    }

    // Tangents at 0.01 rad, running against each other, or curves that do
    // not meet cannot be joined.
    const double s = std::sin(0.01), c = std::cos(0.01);
    // The first leg is 2 mm long and turned by 0.01 rad from the x axis, so the ends meet and only
    // the direction is off.
    const int kinked = JnBezier({JnMm(6, 0, 0), JnMm(6 + 2 * c, 2 * s, 0), JnMm(10, 1, 0), JnMm(12, 1, 0)}, 0, 1);
    // The first leg runs from x = 6 back to x = 4, against the direction in which a arrives. The
    // tangents are parallel but opposite, so a test for parallelism alone would let this pair
    // through.
    const int back = JnBezier({JnMm(6, 0, 0), JnMm(4, 0, 0), JnMm(4, 3, 0), JnMm(3, 5, 0)}, 0, 1);
    // Starts at x = 7 while a ends at x = 6. The parameter ranges 0 to 1 and 1 to 2 do abut, so
    // the 1 mm gap in position is what must cause the refusal.
    const int apart = JnBezier({JnMm(7, 0, 0), JnMm(9, 0, 0), JnMm(10, 1, 0), JnMm(12, 1, 0)}, 1, 2);
    int x = 0, y = 0, j = 0;
    EXPECT_EQ(JMMatchBCurvesForJoin(a, kinked, 1, &x, &y), kLipImpossible);
    EXPECT_EQ(JMMatchBCurvesForJoin(a, back, 1, &x, &y), kLipImpossible);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(JMJoinBCurves(a, apart, &j), kLipImpossible);
    EXPECT_EQ(j, 0);
    for (int t : {a, b, kinked, back, apart}) pf::Delete(t);
}

// Each case grows one end by 2 mm and checks the length, the place of the new end, the old shape
// and the smoothness at the old end. The second part checks that unusable lengths leave the tag
// alone.
TEST(LipJoins, TangentialExtensionsAreLongerAndSmooth) {
    struct Case {
        const char* name;
        std::vector<tagGPosition> pts;
        bool atStart;
    };
    const Case cases[] = {
        {"straight, at its end", {JnMm(0, 0, 0), JnMm(3, 0, 0), JnMm(7, 0, 0), JnMm(10, 0, 0)}, false},
        {"straight, at its start", {JnMm(0, 0, 0), JnMm(3, 0, 0), JnMm(7, 0, 0), JnMm(10, 0, 0)}, true},
        {"bent, at its end", {JnMm(0, 0, 0), JnMm(3, 0, 0), JnMm(6, 2, 0), JnMm(7, 5, 1)}, false},
        {"bent, at its start", {JnMm(0, 0, 0), JnMm(3, 0, 0), JnMm(6, 2, 0), JnMm(7, 5, 1)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int curve = JnBezier(c.pts, 0, 1);
        const double before = JnLength(curve);
        GM_interval_t r = JnRange(curve);
        // The old end and its derivative must be read now, because a successful extension deletes
        // this curve and rewrites r.
        const tagGPosition end = JnAt(curve, r.value[c.atStart ? 0 : 1]);
        tagGVector d{};
        JnAt(curve, r.value[c.atStart ? 0 : 1], &d);
        std::vector<tagGPosition> old;
        for (int i = 0; i <= 8; ++i) old.push_back(JnAt(curve, i / 8.0));
        const int was = curve;
        ASSERT_EQ(JMExtendCurveTangentially(&curve, &r, c.atStart, 2 * kJnMm), GM_ERR_OK);
        EXPECT_NE(curve, was);
        GM_logical_t alive = 1;
        GM_ENTITY_is(was, &alive);
        EXPECT_FALSE(alive);
        EXPECT_NEAR(JnLength(curve), before + 2 * kJnMm, 1e-9);
        // The new end 2 mm on along the old end's tangent.
        const tagGVector u = ScalarTimesVector((c.atStart ? -1.0 : 1.0) / VectorLength(d), d);
        const tagGPosition want{end.x + 2 * kJnMm * u.x, end.y + 2 * kJnMm * u.y, end.z + 2 * kJnMm * u.z};
        EXPECT_LT(JnDist(JnAt(curve, r.value[c.atStart ? 0 : 1]), want), 1e-9);
        // The old points are checked by distance to the new curve, not at equal parameters, so
        // this holds even if the extension changes the parametrisation.
        for (const tagGPosition& p : old) EXPECT_LT(JnOff(curve, p), 1e-9);
        // One derivative across the old end: the curve's knots stay double.
        GM_BCURVE_sf_t sf{};
        ASSERT_EQ(pf::BCurveAsk(curve, &sf), GM_ERR_OK);
        ASSERT_EQ(sf.n_knots, 3);
        EXPECT_EQ(sf.knot_mult[1], 2);
        const double k = sf.knot[1];
        JMClearBCurveData(&sf);
        tagGVector lo{}, hi{};
        const tagGPosition pk = JnAt(curve, k, &lo);
        // The single interior knot must lie exactly where the old curve ended, which makes it the
        // seam between old shape and extension.
        EXPECT_LT(JnDist(pk, end), 1e-9);
        // The derivative is sampled a ten-millionth of the range to either side of the seam. The
        // curve may bend there, so the two vectors differ slightly even when smooth, and the bound
        // of 1e-5 below leaves room for that.
        const double h = 1e-7 * (r.value[1] - r.value[0]);
        JnAt(curve, k - h, &lo);
        JnAt(curve, k + h, &hi);
        EXPECT_LT(VectorLength(VectorDifference(lo, hi)), 1e-5 * VectorLength(lo));
        pf::Delete(curve);
    }

    // Lengths that cannot be met leave the curve as it was.
    int curve = JnBezier({JnMm(0, 0, 0), JnMm(3, 0, 0), JnMm(7, 0, 0), JnMm(10, 0, 0)}, 0, 1);
    const int was = curve;
    GM_interval_t r = JnRange(curve);
    for (double bad : {std::nan(""), (double)INFINITY, -1e-3, 1e300}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(JMExtendCurveTangentially(&curve, &r, false, bad), GM_ERR_OK);
        EXPECT_EQ(curve, was);
    }
    // A length of 1e-9 counts as nothing to do: the call succeeds, yet the curve keeps its tag.
    // Callers therefore cannot take success to mean that a new curve was made.
    EXPECT_EQ(JMExtendCurveTangentially(&curve, &r, false, 1e-9), GM_ERR_OK);
    EXPECT_EQ(curve, was);
    pf::Delete(curve);
}

// Covers the foot point with its derivatives on a circle, then the choice among several curves by
// their distance from a position.
TEST(LipCurves, ProjectionAndTheCurveAtADistance) {
    // A circle of 10 mm about the z axis: unit tangent, speed r and the
    // second derivative pointing at the centre.
    int circle = 0;
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, 10 * kJnMm,
                               &circle),
              GM_ERR_OK);
    tagGPosition foot{};
    tagGUnitVector t{};
    double der[12] = {};
    // The point lies 2 mm outside the circle and 3 mm above its plane, and both offsets drop away
    // to leave the foot at (0, 10, 0).
    ASSERT_EQ(JMProjectToCurve(JnMm(0, 12, 3), circle, &foot, &t, der), GM_ERR_OK);
    EXPECT_LT(JnDist(foot, JnMm(0, 10, 0)), 1e-12);
    EXPECT_NEAR(t.x, -1, 1e-12);
    // With the circle as (10 cos t, 10 sin t, 0), the foot is at a quarter turn. The first
    // derivative there is (-10, 0, 0) and the second is (0, -10, 0), so the entry at 0 holds the x
    // of the first and the entry at 7 the y of the second.
    EXPECT_NEAR(der[0], -10 * kJnMm, 1e-12);
    EXPECT_NEAR(der[3], 0, 1e-12);
    EXPECT_NEAR(der[7], -10 * kJnMm, 1e-12);
    EXPECT_NEAR(der[11], 0, 1e-12);
    EXPECT_EQ(JMProjectToCurve(tagGPosition{NAN, 0, 0}, circle, &foot, &t, nullptr), kLipImpossible);

    // Two lines 3 mm and 7 mm from the position.
    int near = 0, far = 0;
    ASSERT_EQ(pf::LineCreate(JnMm(0, 3, 0), tagGUnitVector{1, 0, 0}, &near), GM_ERR_OK);
    ASSERT_EQ(pf::LineCreate(JnMm(0, 7, 0), tagGUnitVector{1, 0, 0}, &far), GM_ERR_OK);
    const int curves[2] = {near, far};
    // Both pieces are 5 mm long and have an end at x = 0, straight above the position, so their
    // nearest distances are exactly 3 mm and 7 mm.
    const GM_interval_t ranges[2] = {{{0, 5 * kJnMm}}, {{-5 * kJnMm, 0}}};
    struct Case {
        double distance;
        int count;
        int want;  // the line's y in mm, or -1 for a refusal
    };
    // At 6.5 mm the far line misses by 0.5 and the near one by 3.5, so y = 7 is wanted; at 3.5 mm
    // it is the reverse. At 1 mm the misses are 2 and 6, and the pair is refused. A single curve
    // is accepted in spite of the same 2 mm miss, and an empty list is refused.
    for (const Case& c : {Case{6.5 * kJnMm, 2, 7}, Case{3.5 * kJnMm, 2, 3}, Case{1 * kJnMm, 2, -1}, Case{1 * kJnMm, 1, 3},
                          Case{5 * kJnMm, 0, -1}}) {
        SCOPED_TRACE(c.distance);
        int b = 0;
        const int err = JMMakeBCurveAtDistance(ranges, c.count, curves, tagGPosition{0, 0, 0}, c.distance, &b);
        if (c.want < 0) {
            EXPECT_EQ(err, kLipImpossible);
            EXPECT_EQ(b, 0);
            continue;
        }
        ASSERT_EQ(err, GM_ERR_OK);
        EXPECT_TRUE(pf::IsOfClass(b, GM_CLASS_bcurve));
        const GM_interval_t r = JnRange(b);
        // Both lines run parallel to x, so the y of any one point tells which of them was picked.
        EXPECT_NEAR(JnAt(b, r.value[0]).y, c.want * kJnMm, 1e-12);
        EXPECT_NEAR(JnLength(b), 5 * kJnMm, 1e-12);
        pf::Delete(b);
    }
    for (int tag : {circle, near, far}) pf::Delete(tag);
}

namespace {

// A bicubic patch of 12 x 9 mm, bulging in z.
int JnPatch() {
    // The control points go in with j, the v direction, running fastest. The four inner ones are
    // raised to z = 2 mm, while the rest follow a slope from 0 to 1.5 mm at the far corner, so the
    // patch is curved in both directions.
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double z = (i == 1 || i == 2) && (j == 1 || j == 2) ? 2 : (i + j) * 0.25;
            v.insert(v.end(), {4.0 * i * kJnMm, 3.0 * j * kJnMm, z * kJnMm});
        }
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = v.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = sf.n_v_knots = 2;
    // Both directions have the same degree and range, so they can share one pair of knot arrays.
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    sf.u_knot_type = sf.v_knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_false_c;
    sf.convexity = GM_CONVEXITY_unset_c;
    int s = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &s), GM_ERR_OK);
    return s;
}

}  // namespace

// Grows one side at a time and checks that the other three bounds, and the old surface at its old
// parameters, stay put.
TEST(LipSurfaces, BSurfaceGrownAcrossOneSide) {
    struct Case {
        const char* name;
        int side;        // index into the lengths {u low, v low, u high, v high}
        bool alongU;     // the cross curves run in u
    };
    for (const Case& c : {Case{"u high", 2, true}, Case{"v low", 1, false}}) {
        SCOPED_TRACE(c.name);
        int s = JnPatch();
        GM_uvbox_t old{};
        ASSERT_EQ(pf::SurfAskUvbox(s, &old), GM_ERR_OK);
        std::vector<std::pair<std::array<double, 2>, tagGPosition>> samples;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j) {
                const double u = old.param[0] + (old.param[2] - old.param[0]) * i / 4.0;
                const double v = old.param[1] + (old.param[3] - old.param[1]) * j / 4.0;
                tagGPosition p{};
                pf::SurfEval(s, u, v, &p);
                samples.push_back({{u, v}, p});
            }
        double lengths[4] = {0, 0, 0, 0};
        // The lengths follow the order of the parameter box, so the same index picks both the side
        // to grow and the bound that is allowed to move.
        lengths[c.side] = 2 * kJnMm;
        const int was = s;
        ASSERT_EQ(JMExtendBSurface(&s, lengths), GM_ERR_OK);
        EXPECT_NE(s, was);
        GM_uvbox_t box{};
        ASSERT_EQ(pf::SurfAskUvbox(s, &box), GM_ERR_OK);
        for (int k = 0; k < 4; ++k)
            if (k != c.side) EXPECT_DOUBLE_EQ(box.param[k], old.param[k]) << k;
        for (const auto& smp : samples) {
            tagGPosition p{};
            ASSERT_EQ(pf::SurfEval(s, smp.first[0], smp.first[1], &p), GM_ERR_OK);
            // Unlike the curve extension test, this one compares at equal parameters: the old
            // range must keep its parametrisation and the growth must lie outside it.
            EXPECT_LT(JnDist(p, smp.second), 1e-12);
        }
        // The cross curve in the middle grows by 2 mm.
        int cross = 0;
        // Holding v constant gives a curve that runs in u, the direction of growth for the u high
        // side; the other case holds u constant. The middle of the side is used.
        if (c.alongU) ASSERT_EQ(pf::SurfMakeCurveVIsoparam(s, 0.5 * (box.param[1] + box.param[3]), &cross), GM_ERR_OK);
        else ASSERT_EQ(pf::SurfMakeCurveUIsoparam(s, 0.5 * (box.param[0] + box.param[2]), &cross), GM_ERR_OK);
        double grown = 0;
        // Only the added stretch is measured. Growth at a high side lies between the old and the
        // new upper bound, growth at a low side between the new and the old lower bound.
        const GM_interval_t piece = c.alongU ? GM_interval_t{{old.param[2], box.param[2]}}
                                             : GM_interval_t{{box.param[1], old.param[1]}};
        ASSERT_EQ(pf::CurveLength(cross, piece, &grown), GM_ERR_OK);
        EXPECT_NEAR(grown, 2 * kJnMm, 1e-6);
        pf::Delete(cross);
        pf::Delete(s);
    }

    // Lengths within 1e-8 of zero grow nothing; a plane, a non-finite length
    // or one the library refuses leave the caller's surface as it was.
    int s = JnPatch();
    const double tiny[4] = {1e-9, -1e-9, 0, 0};
    ASSERT_EQ(JMExtendBSurface(&s, tiny), GM_ERR_OK);
    GM_uvbox_t box{};
    pf::SurfAskUvbox(s, &box);
    EXPECT_DOUBLE_EQ(box.param[0], 0);
    EXPECT_DOUBLE_EQ(box.param[2], 1);
    const int kept = s;
    // One row each for a non-finite length, a negative one that is too large to count as zero, and
    // one far beyond any usable size. The negative 1e-9 above is accepted, so the sign alone does
    // not decide.
    const double bad[3][4] = {{0, NAN, 0, 0}, {0, 0, -2 * kJnMm, 0}, {1e300, 0, 0, 0}};
    for (const auto& l : bad) {
        EXPECT_NE(JMExtendBSurface(&s, l), GM_ERR_OK);
        EXPECT_EQ(s, kept);
    }
    int plane = 0;
    ASSERT_EQ(pf::PlaneCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, &plane),
              GM_ERR_OK);
    const int p0 = plane;
    const double two[4] = {2 * kJnMm, 0, 0, 0};
    EXPECT_EQ(JMExtendBSurface(&plane, two), kLipImpossible);
    EXPECT_EQ(plane, p0);
    // No temporary entity is left behind.
    const int low = JnMarker();
    ASSERT_EQ(JMExtendBSurface(&s, two), GM_ERR_OK);
    const int high = JnMarker();
    EXPECT_EQ(JnAliveBetween(low, high), std::vector<int>{s});
    for (int t : {s, plane, low, high}) pf::Delete(t);
}

// Runs the same two calls with the environment variable cleared and then set, which also shows
// that the setting is picked up again within one process.
TEST(LipCurves, TimedSectionsAreLoggedOnlyWhenTimingIsOn) {
    int line = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, &line), GM_ERR_OK);
    const GM_interval_t r{{0, 5 * kJnMm}};
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The variable is cleared explicitly for the first pass, since the process may have
        // inherited a value.
        if (on) setenv("TARNBROOK_FEATURE_TIMING", "1", 1);
        else unsetenv("TARNBROOK_FEATURE_TIMING");
        // A new capture for each pass keeps the entries of one from being counted in the other. It
        // has to exist before the timed calls.
        JLogCapture log;
        int b = 0;
        ASSERT_EQ(JMMakeBCurve(line, r, kLipCurveTolerance, &b, nullptr), GM_ERR_OK);
        tagGPosition foot{};
        tagGUnitVector t{};
        ASSERT_EQ(JMProjectToCurve(JnMm(1, 1, 0), b, &foot, &t, nullptr), GM_ERR_OK);
        size_t timed = 0;
        for (const JLogEntry& e : log.Entries())
            if (e.kind == JLogKind::Timing) ++timed;
        // One timing entry is expected for each of the two calls. An exact count also catches
        // nested calls that would log a section of their own.
        EXPECT_EQ(timed, on ? 2u : 0u);
        EXPECT_EQ(log.Contains("JMMakeBCurve"), on);
        EXPECT_EQ(log.Contains("JMProjectToCurve"), on);
        pf::Delete(b);
    }
    // The environment belongs to the whole process, so the setting is removed before other tests
    // run.
    unsetenv("TARNBROOK_FEATURE_TIMING");
    pf::Delete(line);
}

// Feeds NaN, 1e300 and negative values into one argument at a time while the others stay usable,
// so each refusal can be put down to that argument.
TEST(LipCurves, NonFiniteAndHugeNumbersAreRefused) {
    int line = 0, block = 0;
    ASSERT_EQ(pf::LineCreate(tagGPosition{0, 0, 0}, tagGUnitVector{1, 0, 0}, &line), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(40 * kJnMm, 30 * kJnMm, 10 * kJnMm, &block), GM_ERR_OK);
    const GM_interval_t r{{0, 5 * kJnMm}};
    const double nan = std::nan(""), huge = 1e300;
    int out = 0;
    double t = 0;
    // The tolerance counts for circles and ellipses only.
    int circle = 0;
    ASSERT_EQ(pf::CircleCreate(tagGPosition{0, 0, 0}, tagGUnitVector{0, 0, 1}, tagGUnitVector{1, 0, 0}, 10 * kJnMm,
                               &circle),
              GM_ERR_OK);
    EXPECT_NE(JMMakeBCurve(circle, GM_interval_t{{0, 1}}, nan, &out, nullptr), GM_ERR_OK);
    EXPECT_NE(JMMakeBCurve(line, GM_interval_t{{0, huge}}, kLipCurveTolerance, &out, nullptr), GM_ERR_OK);
    // The output is shared by the calls so far, so a zero here shows that neither of the refused
    // conversions wrote a tag.
    EXPECT_EQ(out, 0);
    for (double d : {nan, huge, -huge}) EXPECT_NE(JMCurveParameterAtDistance(line, r, 1, d, &t), GM_ERR_OK) << d;
    const int curves[2] = {line, circle};
    const GM_interval_t ranges[2] = {r, {{0, 1}}};
    // A single curve is taken without its distance having to fit, as the earlier test shows, so
    // the NaN distance has to be refused in its own right.
    EXPECT_NE(JMMakeBCurveAtDistance(ranges, 1, curves, tagGPosition{0, 0, 0}, nan, &out), GM_ERR_OK);
    EXPECT_NE(JMMakeBCurveAtDistance(ranges, 2, curves, tagGPosition{huge, 0, 0}, 1, &out), GM_ERR_OK);
    EXPECT_NE(JMMakeBCurveAtDistance(ranges, 2, curves, tagGPosition{0, 0, 0}, huge, &out), GM_ERR_OK);
    // A corner curve of a block edge reaching 1e300 back.
    std::vector<int> edges;
    pf::BodyAskEdges(block, edges);
    int ends[2] = {};
    // The checked access stops the test if the block returned no edges, which makes the plain
    // index in the loop below valid.
    pf::EdgeAskVertices(edges.at(0), ends);
    GM_interval_t kr{};
    int tooShort = 0;
    for (double d : {nan, huge, -1.0})
        EXPECT_NE(JMMakeCornerEdgeBCurve(edges[0], ends[0], d, &kr, &tooShort, &out), GM_ERR_OK) << d;
    EXPECT_EQ(out, 0);
    pf::Delete(line);
    pf::Delete(circle);
}

TEST(LipJoins, SeededExtensionsGrowByTheirLength) {
    // Random cubics, straight or bent, grown at a random end by random
    // lengths in range and far out: refused with the curve kept, or longer
    // by exactly the length with the old curve inside the new one.
    unsigned seed = 8913;
    const auto next = [&seed]() {
        // The unsigned product wraps around by definition, so the sequence is the same on each
        // run. Dropping the low 8 bits of a 32-bit value leaves 24, and dividing by 2^24 gives a
        // number from 0 up to but not including 1.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) / double(1u << 24);
    };
    int grown = 0;
    for (int i = 0; i < 24; ++i) {
        const bool bent = i % 2 == 1;
        std::vector<tagGPosition> pts;
        for (int k = 0; k < 4; ++k)
            pts.push_back(JnMm(5.0 * k + next(), bent ? 4 * next() : 0.0, bent ? 4 * next() : 0.0));
        int curve = JnBezier(pts, 0, 1 + next());
        GM_interval_t r = JnRange(curve);
        const double before = JnLength(curve);
        // The indices 5, 11, 17 and 23 get lengths from 10^4 up to 10^294, all on bent curves. The
        // other twenty get between 0.001 and about 30 mm.
        const double length = i % 6 == 5 ? std::pow(10.0, 4 + 290 * next()) : (0.001 + 30 * next()) * kJnMm;
        const bool atStart = next() < 0.5;
        SCOPED_TRACE(testing::Message() << i << " length " << length << (atStart ? " at start" : " at end"));
        const int was = curve;
        if (JMExtendCurveTangentially(&curve, &r, atStart, length) != GM_ERR_OK) {
            EXPECT_EQ(curve, was);
            pf::Delete(curve);
            continue;
        }
        ++grown;
        // The tolerance grows with the length: it is about 1e-9 for a tiny extension and about
        // 3.1e-8 for one of 30 mm.
        EXPECT_NEAR(JnLength(curve), before + length, 1e-9 * (1 + length / kJnMm));
        for (int k = 0; k <= 4; ++k) {
            // The old curve's points at its own quarters (from the old
            // control polygon: Bezier points by de Casteljau).
            const double t = k / 4.0, s = 1 - t;
            const tagGPosition& a = pts[0];
            const tagGPosition& b = pts[1];
            const tagGPosition& c = pts[2];
            const tagGPosition& d = pts[3];
            const auto mix = [&](double pa, double pb, double pc, double pd) {
                // The four weights sum to 1. At t = 0.5 they are 1/8, 3/8, 3/8 and 1/8. They do
                // not depend on the curve's parameter range, so its random upper end needs no
                // correction here.
                return s * s * s * pa + 3 * s * s * t * pb + 3 * s * t * t * pc + t * t * t * pd;
            };
            const tagGPosition q{mix(a.x, b.x, c.x, d.x), mix(a.y, b.y, c.y, d.y), mix(a.z, b.z, c.z, d.z)};
            EXPECT_LT(JnOff(curve, q), 1e-9) << k;
        }
        pf::Delete(curve);
    }
    // Refusals are skipped in the loop, so without this a function that refused everything would
    // pass. Twenty of the lengths are ordinary, which leaves room for at most two refusals among
    // them if the four huge ones are refused.
    EXPECT_GE(grown, 18);
}
