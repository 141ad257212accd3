// Curve records of the spline library and arc-length measures on kernel curves.
#include <gmkernel/gm.h>
#include <gtest/gtest.h>
#include <stgutil/sg_curve.h>

#include <cmath>

namespace {

// Measures arc length on circles in the plane z = 0 and takes one of them through a B-curve record
// and back. The first test finds lengths over an interval and the parameter at a given distance
// from either end of it. The second turns a circle into a kernel B-curve, reads that into a
// record, and makes a clamped kernel curve from the record to compare with the circle. Both get
// their circle from this helper, centred on the origin with parameter 0 on the x axis.
GM_tag_t circle(double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = r;
    GM_tag_t c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

}  // namespace

TEST(SgCurve, LengthAndParameterAtDistanceBothWays) {
    const GM_tag_t c = circle(2.0);
    const GM_interval_t half{{0, M_PI}};
    double len = 0;
    ASSERT_EQ(SgAskCurveLength(c, &half, &len), GM_ERR_OK);
    EXPECT_NEAR(len, 2 * M_PI, 1e-9);
    // Swapping the ends does not change the sign: an angle of pi at radius 2 measures 2 pi either
    // way.
    const GM_interval_t reversed{{M_PI, 0}};
    ASSERT_EQ(SgAskCurveLength(c, &reversed, &len), GM_ERR_OK);
    EXPECT_NEAR(len, 2 * M_PI, 1e-9);
    double t = 0;
    // The flag picks the end to measure from. At radius 2 a distance of 1 is an angle of 0.5, so 1
    // gives 0.5 and 0 gives pi - 0.5.
    ASSERT_EQ(SgCurveParameterAtDistance(c, &half, 1.0, 1, &t), GM_ERR_OK);
    EXPECT_NEAR(t, 0.5, 1e-9);
    ASSERT_EQ(SgCurveParameterAtDistance(c, &half, 1.0, 0, &t), GM_ERR_OK);
    EXPECT_NEAR(t, M_PI - 0.5, 1e-9);
    ASSERT_EQ(SgCurveParameterAtDistance(c, &half, 0.0, 1, &t), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(t, 0.0);
    // The half circle is about 6.28 long, so 7 runs past its end.
    EXPECT_EQ(SgCurveParameterAtDistance(c, &half, 7.0, 1, &t), GM_ERR_bad_argument);
    EXPECT_EQ(SgCurveParameterAtDistance(c, &half, NAN, 1, &t), GM_ERR_bad_argument);
}

TEST(SgCurve, PeriodicBCurveComesBackClampedWithTheSameShape) {
    const GM_tag_t c = circle(1.5);
    GM_tag_t b = 0;
    GM_logical_t exact = 0;
    GM_CURVE_make_bcurve_o_t o{1, 0};
    ASSERT_EQ(GM_CURVE_make_bcurve(c, GM_interval_t{{0, 2 * M_PI}}, &o, 1e-6, &b, &exact), GM_ERR_OK);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(GM_BCURVE_ask(b, &sf), GM_ERR_OK);
    // Kept for the failure message, because sf is filled again from the clamped curve.
    const bool periodic = sf.is_periodic;
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot_mult);
    GM_MEMORY_free(sf.knot);

    SgCurveData* rec = static_cast<SgCurveData*>(GfAlloc(sizeof(SgCurveData)));
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ(SgCurveRecordFromBCurve(b, rec), GM_ERR_OK);
    // End knots of multiplicity degree + 1 make the curve start and end on its outer poles.
    EXPECT_EQ(rec->mults[0], rec->degree + 1);
    EXPECT_EQ(rec->mults[rec->n_knots - 1], rec->degree + 1);
    GM_tag_t clamped = 0;
    GM_interval_t iv{};
    ASSERT_EQ(SgMakeKernelCurve(rec, SG_CURVE_clamped_bspline, &clamped, &iv), GM_ERR_OK);
    ASSERT_EQ(GM_BCURVE_ask(clamped, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.is_periodic, 0);
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot_mult);
    GM_MEMORY_free(sf.knot);
    // Every point of the clamped curve lies on the circle, and its ends meet.
    for (int i = 0; i <= 16; ++i) {
        const double t = iv.value[0] + (iv.value[1] - iv.value[0]) * i / 16.0;
        GM_vector_t p;
        ASSERT_EQ(GM_CURVE_eval(clamped, t, 0, &p), GM_ERR_OK);
        EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 1.5, 1e-9) << (periodic ? "periodic" : "open");
        EXPECT_NEAR(p.coord[2], 0.0, 1e-12);
    }
    GM_vector_t a, z;
    GM_CURVE_eval(clamped, iv.value[0], 0, &a);
    GM_CURVE_eval(clamped, iv.value[1], 0, &z);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], z.coord[k], 1e-12);
    EXPECT_EQ(SgMakeKernelCurve(rec, 5, &clamped, &iv), GM_ERR_bad_argument);
    // This releases what the record holds and clears poles, but not the record itself, which stays
    // readable until GfFree.
    GcFreeCurveData(rec);
    EXPECT_EQ(rec->poles, nullptr);
    GfFree(rec);
}
