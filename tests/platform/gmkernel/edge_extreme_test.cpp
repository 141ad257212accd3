// The point of an edge farthest along a direction: lines, arcs and whole
// circles, ellipses and B-curves, each checked against its closed form (or
// a dense sampling), ties and refusals.
#include <gtest/gtest.h>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_topol.h"
#include "gmkernel/testkit.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// The one edge of a wire made of the curve over the interval.
int EdgeOf(int curve, double t0, double t1) {
    // The body is not deleted here, because the returned edge is part of it and the tests go on
    // using it.
    int body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{t0, t1}}, &body), GM_ERR_OK);
    int n = 0;
    int* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    EXPECT_EQ(n, 1);
    // Yields 0 when no edge was made, which the table test checks for before using the edge.
    const int e = n > 0 ? edges[0] : 0;
    GM_MEMORY_free(edges);
    return e;
}

// The centre is (1, 2, 3), away from the origin, so an answer that leaves out the centre does not
// pass. With a ratio other than 1 the result is an ellipse with half axes r along x and r * ratio
// along y: Circle(8, 0.5) is 8 by 4.
int Circle(double r, double ratio = 1.0) {
    const GM_axis2_t ax{V(1, 2, 3), V(0, 0, 1), V(1, 0, 0)};
    int c = 0;
    if (ratio == 1.0) {
        const GM_CIRCLE_sf_t sf{ax, r};
        EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    } else {
        const GM_ELLIPSE_sf_t sf{ax, r, r * ratio};
        EXPECT_EQ(GM_ELLIPSE_create(&sf, &c), GM_ERR_OK);
    }
    return c;
}

// The direction is passed on as given, so callers hand in unit vectors; the parameter is then the
// length from the start point.
int Line(GM_vector_t at, GM_vector_t along) {
    const GM_LINE_sf_t sf{GM_axis1_t{at, along}};
    int l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

void ExpectAt(const GM_vector_t& got, const GM_vector_t& want, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got.coord[k], want.coord[k], tol) << "component " << k;
}

TEST(EdgeExtreme, ClosedFormsOfLinesArcsAndConics) {
    const double pi = std::numbers::pi;
    const double s = std::sqrt(0.5);
    struct Case {
        const char* what;
        int edge;
        GM_vector_t direction;
        GM_vector_t at;
    };
    const int circle = EdgeOf(Circle(5), 0, 2 * pi);
    // The circle lies in z = 3, so the z part of a tilted direction adds the same amount to each
    // point and the top along (0, 1, 1) is that along y: (1, 7, 3). For (3, 3, 0) it is 5 *
    // 0.7071, about 3.536, from the centre in both x and y. The arc over the seam ends at 5 pi / 2
    // and has its top at 2 pi.
    const Case cases[] = {
        {"line, toward its end", EdgeOf(Line(V(0, 0, 0), V(1, 0, 0)), 0, 10), V(1, 1, 0), V(10, 0, 0)},
        {"line, toward its start", EdgeOf(Line(V(0, 0, 0), V(1, 0, 0)), 0, 10), V(-1, 0, 0), V(0, 0, 0)},
        {"whole circle along x", circle, V(1, 0, 0), V(6, 2, 3)},
        {"whole circle along -y", circle, V(0, -1, 0), V(1, -3, 3)},
        {"whole circle, diagonal, unnormalised", circle, V(3, 3, 0), V(1 + 5 * s, 2 + 5 * s, 3)},
        {"whole circle, tilted direction", circle, V(0, 1, 1), V(1, 7, 3)},
        // The quarter arc from angle pi/2 to pi holds no top along x: its
        // end nearest it, at pi/2.
        {"quarter arc without its top", EdgeOf(Circle(5), pi / 2, pi), V(1, 0, 0), V(1, 7, 3)},
        {"arc over the seam", EdgeOf(Circle(5), 3 * pi / 2, 5 * pi / 2), V(1, 0, 0), V(6, 2, 3)},
        // The ellipse 8 by 4: its top along (1, 1) at angle atan(4/8).
        {"ellipse along the diagonal", EdgeOf(Circle(8, 0.5), 0, 2 * pi), V(1, 1, 0),
         V(1 + 8 * std::cos(std::atan(0.5)), 2 + 4 * std::sin(std::atan(0.5)), 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.edge, 0);
        GM_vector_t at{};
        ASSERT_EQ(GM_EDGE_find_extreme(c.edge, c.direction, &at), GM_ERR_OK);
        ExpectAt(at, c.at);
    }
}

// Points equally far: the first in the edge's sense, which a reversed edge
// turns round.
TEST(EdgeExtreme, TiesGoToTheFirstPointInTheEdgesSense) {
    // The direction used below is perpendicular to the line, so all its points are equally far and
    // only the tie rule decides.
    const int edge = EdgeOf(Line(V(0, 0, 0), V(1, 0, 0)), 0, 10);
    GM_vector_t at{};
    ASSERT_EQ(GM_EDGE_find_extreme(edge, V(0, 0, 1), &at), GM_ERR_OK);
    ExpectAt(at, V(0, 0, 0));
    // Turns the edge's sense but not its place in space, so the first point is now the former end,
    // (10, 0, 0).
    ASSERT_EQ(GM_EDGE_reverse(edge), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_find_extreme(edge, V(0, 0, 1), &at), GM_ERR_OK);
    ExpectAt(at, V(10, 0, 0));
}

// A B-curve's extreme agrees with the best of a dense sampling.
TEST(EdgeExtreme, BCurveAgreesWithDenseSampling) {
    const GM_vector_t through[5] = {V(0, 0, 0), V(2, 3, 0), V(5, 4, 1), V(8, 1, 0), V(10, -2, 0)};
    int curve = 0;
    ASSERT_EQ(GM_BCURVE_create_fitted(5, through, 1e-6, &curve), GM_ERR_OK);
    GM_interval_t iv{};
    // The fit chooses the parameter range, so it is asked for and not assumed.
    ASSERT_EQ(GM_CURVE_ask_interval(curve, &iv), GM_ERR_OK);
    const int edge = EdgeOf(curve, iv.value[0], iv.value[1]);
    for (const GM_vector_t d : {V(0, 1, 0), V(1, 1, 1), V(-1, 0.2, 0)}) {
        GM_vector_t at{};
        ASSERT_EQ(GM_EDGE_find_extreme(edge, d, &at), GM_ERR_OK);
        // The directions are not unit vectors; dividing by n makes h a true distance, so the
        // tolerances mean the same for each of them.
        const double n = std::sqrt(d.coord[0] * d.coord[0] + d.coord[1] * d.coord[1] + d.coord[2] * d.coord[2]);
        auto h = [&](const GM_vector_t& p) {
            return (p.coord[0] * d.coord[0] + p.coord[1] * d.coord[1] + p.coord[2] * d.coord[2]) / n;
        };
        double best = -1e300;
        for (int i = 0; i <= 20000; ++i) {
            GM_vector_t p[1];
            ASSERT_EQ(GM_CURVE_eval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * i / 20000, 0, p), GM_ERR_OK);
            best = std::max(best, h(p[0]));
        }
        // The two limits differ on purpose. The answer may not fall below the best sample, but the
        // true top can lie between two of the 20001 samples and so be slightly higher than any of
        // them.
        EXPECT_GE(h(at), best - 1e-9);
        EXPECT_LE(h(at), best + 1e-6);
    }
}

TEST(EdgeExtreme, Refusals) {
    const int edge = EdgeOf(Line(V(0, 0, 0), V(1, 0, 0)), 0, 10);
    // A point off the line, so any write by a refused call shows in the last check.
    GM_vector_t at = V(7, 7, 7);
    EXPECT_EQ(GM_EDGE_find_extreme(edge, V(1, 0, 0), nullptr), GM_ERR_bad_argument);
    // Along a zero direction no point is farther than another, and NaN or infinite components give
    // no usable distance either.
    EXPECT_EQ(GM_EDGE_find_extreme(edge, V(0, 0, 0), &at), GM_ERR_bad_argument);
    EXPECT_EQ(GM_EDGE_find_extreme(edge, V(NAN, 0, 0), &at), GM_ERR_bad_argument);
    EXPECT_EQ(GM_EDGE_find_extreme(edge, V(INFINITY, 0, 0), &at), GM_ERR_bad_argument);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // Only the refusal itself is checked, not which error a body in place of an edge gives.
    EXPECT_NE(GM_EDGE_find_extreme(block, V(1, 0, 0), &at), GM_ERR_OK);
    // One check at the end covers all the refused calls above that were given this output.
    ExpectAt(at, V(7, 7, 7));
}

}  // namespace
