// Wire and curve compatibility.
#include <gtest/gtest.h>

#include <cmath>

#include "loft/BCurveOps.h"
#include "loft/WireCompat.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// An open polyline section along x through the given x values.
QX_PROFILE_CVS line(std::vector<double> xs, double z) {
    std::vector<GM_vector_t> pts;
    for (double x : xs) pts.push_back(V(x, 0, z));
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return Section(ChainEdges(w));
}

// The section's vertex parameters.
std::vector<double> params(const QX_PROFILE_CVS& s) {
    std::vector<double> v;
    EXPECT_EQ(ProfileVertexParameters(s, v), GM_ERR_OK);
    return v;
}

// The section's curves form one connected chain.
bool chained(const QX_PROFILE_CVS& s) {
    for (int i = 1; i < s.count; ++i) {
        GM_tag_t a[2], b[2];
        GM_EDGE_ask_vertices(s.curves[i - 1], a);
        GM_EDGE_ask_vertices(s.curves[i], b);
        if (a[0] != b[0] && a[0] != b[1] && a[1] != b[0] && a[1] != b[1]) return false;
    }
    return true;
}

}  // namespace

TEST(WireCompat, EqualCountsStayUntouched) {
    std::vector<QX_PROFILE_CVS> s = {line({0, 1, 3}, 0), line({0, 2, 3}, 1)};
    const std::vector<int> before(s[1].curves, s[1].curves + 2);
    EXPECT_EQ(JMMakeWiresCompatibleBothWays(2, s.data(), 0), S_OK);
    EXPECT_EQ(JMMakeWiresCompatible(2, s.data()), S_OK);
    EXPECT_EQ(s[1].count, 2);
    EXPECT_EQ(std::vector<int>(s[1].curves, s[1].curves + 2), before);
    EXPECT_EQ(JMMakeWiresCompatibleBothWays(0, s.data(), 0), E_INVALIDARG);
    EXPECT_EQ(JMMakeWiresCompatible(1, nullptr), E_INVALIDARG);
    FreeSections(s);
}

TEST(WireCompat, VertexWithinToleranceOfAVertexMakesNoSplit) {
    // 1/3 of the first falls within 1e-4 (of an edge length) of the second's vertex.
    std::vector<QX_PROFILE_CVS> s = {line({0, 1, 2, 3}, 0), line({0, 1.00001, 3}, 1)};
    ASSERT_EQ(JMMakeWiresCompatibleBothWays(2, s.data(), 0), S_OK);
    EXPECT_EQ(s[1].count, 3);  // only the vertex at 2 was carried
    EXPECT_EQ(s[0].count, 3);
    const std::vector<double> a = params(s[0]), b = params(s[1]);
    ASSERT_EQ(a.size(), b.size());
    FreeSections(s);
}

TEST(WireCompat, TwoSplitsOnOneEdge) {
    QX_PROFILE_CVS s = line({0, 4}, 0);
    const int edge = s.curves[0];
    const int edges[2] = {edge, edge};
    const double fractions[2] = {0.25, 0.75};
    ASSERT_EQ(SplitProfileEdges(s, 2, edges, fractions), GM_ERR_OK);
    ASSERT_EQ(s.count, 3);
    EXPECT_TRUE(chained(s));
    const std::vector<double> p = params(s);
    EXPECT_NEAR(p[1], 0.25, 1e-9);
    EXPECT_NEAR(p[2], 0.75, 1e-9);
    const double one[1] = {1.0};
    EXPECT_EQ(SplitProfileEdges(s, 1, &s.curves[0], one), kOwnFailure);
    EXPECT_EQ(s.count, 3);
    GM_MEMORY_free(s.curves);
}

TEST(WireCompat, OneTwoAndThreeEdgeSections) {
    struct Case {
        const char* name;
        bool bothWays;
        std::vector<int> counts;  // after the operation
    };
    const Case cases[] = {
        {"both ways", true, {4, 4, 4}},
        {"one way", false, {3, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QX_PROFILE_CVS> s = {line({0, 6}, 0), line({0, 2, 6}, 1), line({0, 1, 4, 6}, 2)};
        ASSERT_EQ(c.bothWays ? JMMakeWiresCompatibleBothWays(3, s.data(), 0) : JMMakeWiresCompatible(3, s.data()),
                  S_OK);
        for (size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].count, c.counts[i]) << i;
            EXPECT_TRUE(chained(s[i])) << i;
        }
        if (!c.bothWays) {
            // The first section took the middle of the second (1/3), then the
            // third's vertex nearest to the middle of the edge it falls on.
            const std::vector<double> p0 = params(s[0]);
            EXPECT_NEAR(p0[1], 1.0 / 6.0, 1e-9);
            EXPECT_NEAR(p0[2], 2.0 / 6.0, 1e-9);
        } else {
            const std::vector<double> p0 = params(s[0]), p2 = params(s[2]);
            for (size_t k = 0; k < p0.size(); ++k) EXPECT_NEAR(p0[k], p2[k], 1e-9);
        }
        FreeSections(s);
    }
}

TEST(WireCompat, CircleAgainstASquareBothWays) {
    int w = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(2.0, &w), GM_ERR_OK);
    std::vector<QX_PROFILE_CVS> s = {Section(ChainEdges(w)), Section(ChainEdges(SquareWire(3, 2)))};
    ASSERT_EQ(JMMakeWiresCompatibleBothWays(2, s.data(), 0), S_OK);
    EXPECT_EQ(s[0].count, 4);
    EXPECT_EQ(s[1].count, 4);
    EXPECT_TRUE(chained(s[0]));
    const std::vector<double> p = params(s[0]);
    for (int k = 0; k <= 4; ++k) EXPECT_NEAR(p[(size_t)k], k / 4.0, 1e-9);
    FreeSections(s);
}

TEST(WireCompat, AVertexTooCloseToCarryLeavesTheCountsUnequalAndFails) {
    // Square 40 (perimeter 160) against one whose first side starts with a
    // 0.002-long edge: that vertex sits at 0.002 / 40 = 5e-5 of the other's
    // side, within the 1e-4 that carries no vertex, so the counts stay 4 and 5.
    const int square = SquareWire(40, 0);
    const int notched = LoopWire({V(-20, -20, 10), V(-19.998, -20, 10), V(20, -20, 10), V(20, 20, 10), V(-20, 20, 10)});
    std::vector<QX_PROFILE_CVS> s = {Section(ChainEdges(square)), Section(ChainEdges(notched))};
    ASSERT_EQ(s[1].count, 5);
    EXPECT_EQ(JMMakeWiresCompatibleBothWays(2, s.data(), 0), E_FAIL);
    FreeSections(s);
}
