// Hermite cubics through sampled points and ruled B-surfaces between two
// rails.
#include "plastic/LipSurfaces.h"

#include <gmkernel/gm.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/Vectors.h"
#include "plastic/LipGeometry.h"

using namespace plastic;
using namespace tb::frame;

namespace {

double SfDist(const tagGPosition& a, const tagGPosition& b) { return VectorLength(VectorDifference(a, b)); }

// A failed evaluation ends only this helper, since ASSERT_EQ returns from a void function. The
// caller carries on with p and d as it set them, so it should zero them first.
void SfEval(int curve, double t, tagGPosition* p, tagGVector* d) {
    GM_vector_t v[2] = {};
    ASSERT_EQ(pf::CurveEvalDerivatives(curve, t, 1, v), GM_ERR_OK);
    *p = tagGPosition{v[0].coord[0], v[0].coord[1], v[0].coord[2]};
    *d = tagGVector{v[1].coord[0], v[1].coord[1], v[1].coord[2]};
}

}  // namespace

TEST(LipHermite, PassesThroughEveryPointWithItsDerivative) {
    struct Case {
        const char* name;
        std::vector<tagGPosition> p;
        std::vector<tagGVector> d;
        std::vector<double> u;
    };
    // The second case starts at parameter 1 and has spans of 0.002, 0.003 and 0.001, so a build
    // that assumed a start at 0 or even spacing would fail.
    const Case cases[] = {
        {"one span", {{0, 0, 0}, {0.004, 0.001, 0}}, {{0.01, 0, 0}, {0, 0.01, 0.002}}, {0, 0.5}},
        {"three spans",
         {{0, 0, 0}, {0.002, 0.001, 0}, {0.003, 0.003, 0.001}, {0.001, 0.005, 0}},
         {{1, 0, 0}, {0.5, 0.5, 0.1}, {0, 1, 0}, {-1, 0, -0.2}},
         {1, 1.002, 1.005, 1.006}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = (int)c.p.size();
        int curve = 0;
        ASSERT_EQ(JMMakeHermiteBCurve(n, c.p.data(), c.d.data(), c.u.data(), &curve), GM_ERR_OK);
        GM_BCURVE_sf_t sf{};
        ASSERT_EQ(pf::BCurveAsk(curve, &sf), GM_ERR_OK);
        EXPECT_EQ(sf.degree, 3);
        // A clamped cubic with double interior knots has 4 + 2(n - 2) = 2n poles, two for each
        // point: 4 for the one span, 8 for the three.
        EXPECT_EQ(sf.n_vertices, 2 * n);
        EXPECT_EQ(sf.is_rational, 0);
        JMClearBCurveData(&sf);
        for (int i = 0; i < n; ++i) {
            tagGPosition p{};
            tagGVector d{};
            SfEval(curve, c.u[(size_t)i], &p, &d);
            EXPECT_LT(SfDist(p, c.p[(size_t)i]), 1e-12) << i;
            // The bound grows with the derivative's length. An end derivative of a cubic span is 3
            // / h times a pole difference, so the 0.001 span multiplies rounding by 3000.
            EXPECT_LT(VectorLength(VectorDifference(d, c.d[(size_t)i])), 1e-9 * (1 + VectorLength(c.d[(size_t)i])))
                << i;
        }
        pf::Delete(curve);
    }
    const tagGPosition p[2] = {{0, 0, 0}, {1, 0, 0}};
    const tagGVector d[2] = {{1, 0, 0}, {1, 0, 0}};
    const double flat[2] = {1, 1};
    int curve = 0;
    // Equal parameters leave a span of zero length, over which no derivative can be matched.
    EXPECT_EQ(JMMakeHermiteBCurve(2, p, d, flat, &curve), kLipImpossible);
    EXPECT_EQ(JMMakeHermiteBCurve(1, p, d, flat, &curve), kLipImpossible);
    // Neither refusal may write a tag to the output.
    EXPECT_EQ(curve, 0);
}

TEST(LipRuledSurface, InterleavesTheRails) {
    // A straight rail and a bent one 3 mm above it: the surface holds each
    // rail on its v side and the straight segments between them.
    const tagGPosition lo[2] = {{0, 0, 0}, {0.01, 0, 0}};
    // The derivative equals the chord over the unit parameter range, so this cubic is exactly the
    // straight segment.
    const tagGVector loD[2] = {{0.01, 0, 0}, {0.01, 0, 0}};
    // Three points give 6 poles against the lower rail's 4, so the rails must be brought to a
    // common u basis before they can form one pole grid.
    const tagGPosition hi[3] = {{0, 0, 0.003}, {0.005, 0.001, 0.003}, {0.01, 0, 0.003}};
    const tagGVector hiD[3] = {{0.01, 0.002, 0}, {0.01, 0, 0}, {0.01, -0.002, 0}};
    const double u2[2] = {0, 1}, u3[3] = {0, 0.5, 1};
    int a = 0, b = 0;
    ASSERT_EQ(JMMakeHermiteBCurve(2, lo, loD, u2, &a), GM_ERR_OK);
    ASSERT_EQ(JMMakeHermiteBCurve(3, hi, hiD, u3, &b), GM_ERR_OK);
    int surface = 0;
    ASSERT_EQ(JMMakeRuledBSurface(a, b, &surface), GM_ERR_OK);
    GM_BSURF_sf_t sf{};
    ASSERT_EQ(GM_BSURF_ask(surface, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.v_degree, 1);
    EXPECT_EQ(sf.n_v_vertices, 2);
    JMClearBSurfData(&sf);
    // The box is read as low u, low v, high u, high v.
    GM_uvbox_t box{};
    ASSERT_EQ(pf::SurfAskUvbox(surface, &box), GM_ERR_OK);
    for (int i = 0; i <= 10; ++i) {
        const double u = box.param[0] + (box.param[2] - box.param[0]) * i / 10.0;
        tagGPosition s0{}, s1{}, sm{};
        ASSERT_EQ(pf::SurfEval(surface, u, box.param[1], &s0), GM_ERR_OK);
        ASSERT_EQ(pf::SurfEval(surface, u, box.param[3], &s1), GM_ERR_OK);
        ASSERT_EQ(pf::SurfEval(surface, u, 0.5 * (box.param[1] + box.param[3]), &sm), GM_ERR_OK);
        EXPECT_NEAR(s0.z, 0, 1e-15);
        EXPECT_NEAR(s0.y, 0, 1e-15);
        EXPECT_NEAR(s1.z, 0.003, 1e-15);
        tagGPosition onB{};
        // The nearest point is used so that the check asks only that s1 lies on the rail, not that
        // both share a parameter.
        ASSERT_EQ(pf::GeomNearestPoint(b, s1, &onB), GM_ERR_OK);
        EXPECT_LT(SfDist(onB, s1), 1e-9);
        EXPECT_LT(SfDist(sm, tagGPosition{0.5 * (s0.x + s1.x), 0.5 * (s0.y + s1.y), 0.5 * (s0.z + s1.z)}), 1e-12);
    }
    pf::Delete(surface);
    pf::Delete(a);
    pf::Delete(b);
}
