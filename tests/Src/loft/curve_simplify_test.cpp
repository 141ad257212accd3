// Curve simplification of edges and body boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "loft/CurveSimplify.h"
#include "loft_test_kit.h"

using namespace lofttest;

namespace {

// The status of the class query is dropped, so callers must pass the tag of a live curve.
int curveClass(int curve) {
    int c = 0;
    GM_ENTITY_ask_class(curve, &c);
    return c;
}

// A linear B-curve whose vertices are the seven samples at i / 6.
int sevenPointCurve(const std::vector<GM_vector_t>& samples) {
    // The multiplicities add up to 9, which is the seven vertices plus degree 1 plus 1. The list
    // must therefore hold exactly seven samples, or the knots no longer fit. With degree 1 the
    // curve passes through each sample, so sample 3 is met at parameter 0.5.
    return BCurve(1, samples, {0, 1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1}, {2, 1, 1, 1, 1, 1, 2});
}

}  // namespace

TEST(CurveSimplify, RecognisesLinesAndCircles) {
    struct Case {
        const char* name;
        std::function<int()> make;
        double t0, t1;
        int cls;
    };
    const Case cases[] = {
        {"straight spline",
         [] { return BCurve(3, {V(0, 0, 0), V(1, 1, 1), V(2, 2, 2), V(4, 4, 4)}, {0, 1}, {4, 4}); }, 0, 1,
         GM_CLASS_line},
        {"full circle",
         [] {
             int c = Circle(P(1, 2, 3), V(0, 0, 1), V(1, 0, 0), 2.5);
             int b = 0;
             GM_logical_t exact = 0;
             GM_CURVE_make_bcurve_o_t o{1, 0};
             // A non-fatal check is used because this lambda returns an int, and a fatal assertion
             // can only return from a void function.
             EXPECT_EQ(GM_CURVE_make_bcurve(c, GM_interval_t{{0, 2 * M_PI}}, &o, 1e-6, &b, &exact), GM_ERR_OK);
             return b;
         },
         0, 1, GM_CLASS_circle},
        {"arc", [] { return Circle(P(0, 0, 0), V(0, 1, 1), V(1, 0, 0), 1.0); }, 0.5, 2.0, GM_CLASS_circle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int curve = c.make();
        GM_interval_t iv = Interval(curve);
        double interval[2] = {c.t0, c.t1};
        // For the full circle, 0 and 1 are only a marker: the B-curve made from it brings its own
        // parameter range, so that range is used instead. The arc keeps 0.5 to 2.0, and the
        // straight spline is kept out by the class test although it also has 0 and 1.
        if (c.cls == GM_CLASS_circle && c.t0 == 0 && c.t1 == 1) {
            interval[0] = iv.value[0];
            interval[1] = iv.value[1];
        }
        int simple = 0;
        ASSERT_EQ(JMSimplifyCurve(curve, interval, &simple), 1);
        EXPECT_EQ(curveClass(simple), c.cls);
        // Eleven points of the input are measured by distance to the result, not at equal
        // parameters, since the two may run at different speeds. The straight spline, for
        // instance, is at (1.625, 1.625, 1.625) at parameter 0.5, not at the middle of its chord,
        // (2, 2, 2).
        for (int i = 0; i <= 10; ++i)
            EXPECT_LT(DistanceTo(simple, Eval(curve, interval[0] + (interval[1] - interval[0]) * i / 10.0)), 1e-8);
    }
}

TEST(CurveSimplify, RefusesWhatIsNeitherLineNorCircle) {
    struct Case {
        const char* name;
        std::function<int()> make;
    };
    const Case cases[] = {
        {"helix",
         [] {
             std::vector<GM_vector_t> s;
             // Each step turns 0.5 rad at radius 1 and climbs 0.2, so the last sample is at 3 rad
             // and height 1.2. Seen along z the samples lie on a circle; only the climb rules it
             // out.
             for (int i = 0; i <= 6; ++i) s.push_back(V(std::cos(i * 0.5), std::sin(i * 0.5), 0.2 * i));
             return sevenPointCurve(s);
         }},
        {"three nearly collinear samples",
         [] {
             // The first three samples bend by only 4e-9, so a circle through them would have a
             // radius of about 2.5e8. The later samples leave both that circle and the line by up
             // to 1.
             return sevenPointCurve({V(0, 0, 0), V(1, 0, 0), V(2, 4e-9, 0), V(3, 1e-3, 0), V(4, 0, 1), V(5, 0, 0),
                                     V(6, 1, 0)});
         }},
        {"closed curve on a line",
         [] {
             // The samples run out to x = 3 and back. All are collinear, but the two ends
             // coincide, so the chord from start to end has no direction.
             return sevenPointCurve({V(0, 0, 0), V(1, 0, 0), V(2, 0, 0), V(3, 0, 0), V(2, 0, 0), V(1, 0, 0),
                                     V(0, 0, 0)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int curve = c.make();
        const double interval[2] = {0, 1};
        // Starting at -1 shows that a refusal writes 0 to the output rather than leaving it
        // untouched.
        int simple = -1;
        EXPECT_EQ(JMSimplifyCurve(curve, interval, &simple), 0);
        EXPECT_EQ(simple, 0);
        // A refusal must not delete the curve it was given.
        EXPECT_TRUE(Alive(curve));
    }
}

TEST(CurveSimplify, EdgeAgainstItsLineCurveKeepsItsDirection) {
    // The three vertices are evenly spaced on one line, so this quadratic is straight although its
    // class is not line.
    const int b = BCurve(2, {V(0, 0, 0), V(1, 0.5, 0), V(2, 1, 0)}, {0, 1}, {3, 3});
    const int w = CurveWire(b, 0, 1);
    const int edge = FirstEdge(w);
    // The reversal comes before the reference values are read, so they describe an edge that runs
    // against its curve. Read earlier, they would hold the opposite direction.
    ASSERT_EQ(GM_EDGE_reverse(edge), GM_ERR_OK);
    GM_vector_t s0, t0, e0, u0;
    ASSERT_EQ(GM_EDGE_find_end_tangents(edge, &s0, &t0, &e0, &u0), GM_ERR_OK);
    ASSERT_EQ(loft::SimplifyEdgeCurve(edge), 1);
    GM_tag_t curve = 0;
    int cls = 0;
    GM_logical_t sense = 1;
    ASSERT_EQ(GM_EDGE_ask_geometry(edge, 0, &curve, &cls, nullptr, nullptr, &sense), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_line);
    GM_vector_t s1, t1, e1, u1;
    ASSERT_EQ(GM_EDGE_find_end_tangents(edge, &s1, &t1, &e1, &u1), GM_ERR_OK);
    // Had the new line turned the edge round, the start and end would be swapped and the tangent
    // negated, so these three distances catch a lost direction.
    EXPECT_LT(Dist(s0, s1), 1e-9);
    EXPECT_LT(Dist(e0, e1), 1e-9);
    EXPECT_LT(Dist(t0, t1), 1e-9);
    GM_logical_t valid = 0;
    GM_TEST_check_body(w, &valid);
    EXPECT_TRUE(valid);
}

TEST(CurveSimplify, BodyOfLinesAndCirclesOnlyGetsPrecisionsAndCleanUp) {
    int body = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1.0, 2.0, &body), GM_ERR_OK);
    std::vector<int> edges = AskTags(GM_BODY_ask_edges, body);
    std::vector<int> curves;
    // Curve tags are stored in edge order, so the later comparison by index relies on the edge
    // list coming back in the same order, which is checked first.
    for (int e : edges) {
        GM_tag_t c = 0;
        GM_EDGE_ask_curve(e, &c);
        curves.push_back(c);
    }
    double before = 0, after = 0;
    GM_TEST_ask_mass(body, &before);
    EXPECT_EQ(JMSimplifyBodyBoundaries(body), GM_ERR_OK);
    GM_TEST_ask_mass(body, &after);
    EXPECT_NEAR(after, before, 1e-9);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, body), edges);
    for (size_t i = 0; i < edges.size(); ++i) {
        GM_tag_t c = 0;
        GM_EDGE_ask_curve(edges[i], &c);
        // The boundary curves of a cylinder are already circles, so each edge must keep the very
        // same curve tag, not just an equal shape.
        EXPECT_EQ(c, curves[i]);
    }
    EXPECT_EQ(JMLoftAndSweepCreateFunc(), 0);
}
