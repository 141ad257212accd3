// Speed matching along section chains.
#include <gtest/gtest.h>

#include <cmath>

#include "loft/BCurveOps.h"
#include "loft/SpeedMatching.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// An open chain of arcs of the unit circle at height z, split at the angles.
std::vector<int> arcChain(double z, std::vector<double> cuts, double end) {
    // The circle's parameter is its angle, so the wire runs from angle 0 to end, and a value below
    // 2 * M_PI leaves the chain open.
    const int c = Circle(P(0, 0, z), V(0, 0, 1), V(1, 0, 0), 1.0);
    const int w = CurveWire(c, 0, end);
    for (double a : cuts) {
        GM_POINT_sf_t sf{V(std::cos(a), std::sin(a), z)};
        int pt = 0, nv = 0, ne = 0;
        GM_POINT_create(&sf, &pt);
        // The edges are asked for again at each cut because earlier cuts have split them. The
        // first edge that accepts the point ends the search, so one cut adds at most one split.
        for (int e : AskTags(GM_BODY_ask_edges, w))
            if (GM_EDGE_imprint_point(e, pt, &nv, &ne) == GM_ERR_OK) break;
    }
    return ChainEdges(w);
}

// A polyline chain with kinks at every joint.
std::vector<int> kinkedChain(double z) {
    std::vector<GM_vector_t> pts = {V(1, 0, z), V(0.5, 0.9, z), V(-0.8, 0.6, z), V(-0.3, -0.9, z)};
    int w = 0;
    GM_TEST_make_polyline(4, pts.data(), &w);
    return ChainEdges(w);
}

// Position of the vertex two edges share. If va[0] is not a vertex of b, va[1] is taken without a
// check, so the edges passed in must meet.
tagGPosition jointOf(int a, int b) {
    GM_tag_t va[2], vb[2];
    GM_EDGE_ask_vertices(a, va);
    GM_EDGE_ask_vertices(b, vb);
    const int v = (va[0] == vb[0] || va[0] == vb[1]) ? va[0] : va[1];
    GM_tag_t pt = 0;
    GM_VERTEX_ask_point(v, &pt);
    GM_POINT_sf_t sf{};
    GM_POINT_ask(pt, &sf);
    return P(sf.position);
}

// |speed of b| / |speed of a| at their common vertex.
double speedRatio(int a, int b) {
    // Both tangents are taken at the same joint, so their lengths alone make the ratio: 1.0 means
    // the speed does not jump there.
    const tagGPosition j = jointOf(a, b);
    tagGVector ta, tb;
    EXPECT_EQ(EdgeTangentAtPosition(a, j, &ta, 1e-8), GM_ERR_OK);
    EXPECT_EQ(EdgeTangentAtPosition(b, j, &tb, 1e-8), GM_ERR_OK);
    return std::sqrt(tb.x * tb.x + tb.y * tb.y + tb.z * tb.z) / std::sqrt(ta.x * ta.x + ta.y * ta.y + ta.z * ta.z);
}

int speedMatchingCurveClass(int edge) {
    GM_tag_t c = 0;
    int cls = 0;
    GM_EDGE_ask_geometry(edge, 0, &c, &cls, nullptr, nullptr, nullptr);
    return cls;
}

// Every edge still lies on the unit circle about the z axis.
void expectOnUnitCircle(const std::vector<int>& edges) {
    for (int e : edges) {
        GM_tag_t c = 0;
        GM_interval_t iv{};
        GM_EDGE_ask_geometry(e, 1, &c, nullptr, nullptr, &iv, nullptr);
        // Nine samples, both ends included. Leaving z out of the distance lets the check serve a
        // chain at any height.
        for (int i = 0; i <= 8; ++i) {
            const GM_vector_t p = Eval(c, iv.value[0] + (iv.value[1] - iv.value[0]) * i / 8.0);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 1.0, 1e-7);
        }
    }
}

// With kEnd these give arcs of 0.5, 0.7 and 0.5 pi. The unequal lengths matter: over equal
// parameter ranges the mean speeds would stand as 1.4 and 0.71 at the two joints, well away from
// the 1.0 that matching has to reach.
const std::vector<double> kCuts = {M_PI / 2, 1.2 * M_PI};
constexpr double kEnd = 1.7 * M_PI;

}  // namespace

TEST(SpeedMatching, TangentCurvedJointsOfTwoSectionsGetEqualSpeeds) {
    const std::vector<int> a = arcChain(0, kCuts, kEnd), b = arcChain(2, kCuts, kEnd);
    ASSERT_EQ(a.size(), 3u);
    std::vector<QX_PROFILE_CVS> s = {Section(a), Section(b)};
    // The open chain ends its walk at its free end.
    EXPECT_EQ(MatchSectionChainSpeeds(2, s.data()), kOwnFailure);
    // The failure code does not mean that nothing was done: the same edge tags must now carry
    // B-curves with equal speeds at both joints.
    for (int e : a) EXPECT_EQ(speedMatchingCurveClass(e), GM_CLASS_bcurve);
    for (size_t k = 0; k + 1 < a.size(); ++k) EXPECT_NEAR(speedRatio(a[k], a[k + 1]), 1.0, 1e-6) << k;
    expectOnUnitCircle(a);
    FreeSections(s);
}

TEST(SpeedMatching, KinkInTheOtherSectionLeavesTheJointAlone) {
    // Four points make three edges, as many as the arc chain has, so each smooth joint of a has a
    // kinked one opposite it.
    const std::vector<int> a = arcChain(0, kCuts, kEnd), b = kinkedChain(2);
    std::vector<QX_PROFILE_CVS> s = {Section(a), Section(b)};
    MatchSectionChainSpeeds(2, s.data());
    for (size_t k = 0; k + 1 < a.size(); ++k) EXPECT_GT(std::fabs(speedRatio(a[k], a[k + 1]) - 1.0), 1e-3) << k;
    expectOnUnitCircle(a);
    FreeSections(s);
}

TEST(SpeedMatching, ThreeSectionsOnlyGetBCurveGeometry) {
    const std::vector<int> a = arcChain(0, kCuts, kEnd), b = arcChain(1, kCuts, kEnd), c = arcChain(2, kCuts, kEnd);
    std::vector<QX_PROFILE_CVS> s = {Section(a), Section(b), Section(c)};
    // Unlike the two-section call this one succeeds, yet the joints of a must keep their unequal
    // speeds.
    EXPECT_EQ(MatchSectionChainSpeeds(3, s.data()), GM_ERR_OK);
    for (const auto& chain : {a, b, c})
        for (int e : chain) EXPECT_EQ(speedMatchingCurveClass(e), GM_CLASS_bcurve);
    for (size_t k = 0; k + 1 < a.size(); ++k) EXPECT_GT(std::fabs(speedRatio(a[k], a[k + 1]) - 1.0), 1e-3) << k;
    expectOnUnitCircle(a);
    FreeSections(s);
}

TEST(SpeedMatching, SingleEdgeSectionKeepsItsParametrisation) {
    const std::vector<int> a = arcChain(0, {}, M_PI), b = arcChain(1, {}, M_PI);
    GM_tag_t c0 = 0;
    GM_EDGE_ask_curve(a[0], &c0);
    // Taken before the call, while the edge still has its circle: the point at 60 degrees, (0.5,
    // 0.866, 0).
    const GM_vector_t mid0 = Eval(c0, M_PI / 3);
    std::vector<QX_PROFILE_CVS> s = {Section(a), Section(b)};
    MatchSectionChainSpeeds(2, s.data());
    EXPECT_EQ(speedMatchingCurveClass(a[0]), GM_CLASS_bcurve);
    GM_tag_t c1 = 0;
    GM_interval_t iv{};
    GM_EDGE_ask_geometry(a[0], 1, &c1, nullptr, nullptr, &iv, nullptr);
    EXPECT_NEAR(iv.value[0], 0.0, 1e-12);
    EXPECT_NEAR(iv.value[1], 1.0, 1e-12);
    // The range has gone from 0..pi to 0..1, so the old parameter no longer applies. The distance
    // to the curve shows that the shape still passes through the point.
    EXPECT_LT(DistanceTo(c1, mid0), 1e-9);
    FreeSections(s);
}
