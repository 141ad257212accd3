// Records of kernel curves over intervals and kernel curves of records: an
// ellipse piece becomes an arc record over the same angles and comes back
// as an ellipse through the same points; a line piece becomes a B-curve
// record with the piece's ends.
#include <stgutil/stgutil.h>

#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Distance between a kernel point and a record point, which have different types.
double IntervalRecordGap(const GM_vector_t& a, const tagGPosition& b) {
    return std::hypot(a.coord[0] - b.x, a.coord[1] - b.y, a.coord[2] - b.z);
}

}  // namespace

TEST(CurveIntervalRecords, EllipseAndLineRoundTrip) {
    // Centre (1, 2, 3), radii 4 and 1, so the arc record below must hold the ratio 1 / 4 = 0.25.
    GM_ELLIPSE_sf_t sf{GM_axis2_t{GM_vector_t{{1, 2, 3}}, GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}}, 4.0, 1.0};
    GM_tag_t ellipse = 0;
    ASSERT_EQ(GM_ELLIPSE_create(&sf, &ellipse), GM_ERR_OK);
    const double piece[2] = {0.5, 2.0};
    GcGeometryHandle record{nullptr, 0, 0};
    ASSERT_EQ(SgCurveRecordFromCurveInterval(ellipse, piece, 1e-7, &record), GM_ERR_OK);
    ASSERT_EQ(record.type, GcRecordArc);
    const auto* arc = static_cast<const GcArcRecord*>(record.record);
    EXPECT_DOUBLE_EQ(arc->ratio, 0.25);
    EXPECT_DOUBLE_EQ(arc->startAngle, 0.5);
    EXPECT_DOUBLE_EQ(arc->endAngle, 2.0);
    int back = 0;
    double interval[2] = {0, 0};
    ASSERT_EQ(SgKernelCurveFromRecord(&record, &back, interval), GM_ERR_OK);
    EXPECT_EQ(interval[0], 0.5);
    EXPECT_EQ(interval[1], 2.0);
    // Both ends and a point between them. The same t is used on the ellipse, the record and the
    // curve made back from it, so the parameters must agree as well as the shape.
    for (double t : {0.5, 1.2, 2.0}) {
        GM_vector_t p{}, q{};
        ASSERT_EQ(GM_CURVE_eval(ellipse, t, 0, &p), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_eval(back, t, 0, &q), GM_ERR_OK);
        tagGPosition r{};
        ASSERT_EQ(GcCurvePointAt(record, t, &r), GC_STATUS_OK);
        EXPECT_LT(IntervalRecordGap(p, r), 1e-12) << t;
        EXPECT_LT(std::hypot(p.coord[0] - q.coord[0], p.coord[1] - q.coord[1], p.coord[2] - q.coord[2]), 1e-12) << t;
    }
    // The handle is used again for the line, so the arc's block has to be freed first.
    GcFreeObject(&record);

    GM_LINE_sf_t line{GM_axis1_t{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0.6, 0.8, 0}}}};
    GM_tag_t l = 0;
    ASSERT_EQ(GM_LINE_create(&line, &l), GM_ERR_OK);
    // The direction has length 1, since 0.36 + 0.64 = 1, so the parameter is the distance from the
    // origin: 5 gives (3, 4, 0) and 10 gives (6, 8, 0).
    const double stretch[2] = {5, 10};
    ASSERT_EQ(SgCurveRecordFromCurveInterval(l, stretch, 1e-7, &record), GM_ERR_OK);
    ASSERT_EQ(record.type, GcRecordBCurve);
    tagGPosition a{}, b{};
    ASSERT_EQ(GcCurveEndPoints(record, &a, &b), GC_STATUS_OK);
    EXPECT_LT(IntervalRecordGap(GM_vector_t{{3, 4, 0}}, a), 1e-9);
    EXPECT_LT(IntervalRecordGap(GM_vector_t{{6, 8, 0}}, b), 1e-9);
    GcFreeObject(&record);

    // An interval that runs backwards is refused, and so is one with an end that is not a number.
    // The handle is left with no record, so nothing remains to free.
    const double reversed[2] = {10, 5};
    EXPECT_EQ(SgCurveRecordFromCurveInterval(l, reversed, 1e-7, &record), GM_ERR_bad_argument);
    const double notFinite[2] = {0, std::nan("")};
    EXPECT_EQ(SgCurveRecordFromCurveInterval(l, notFinite, 1e-7, &record), GM_ERR_bad_argument);
    EXPECT_EQ(record.record, nullptr);
}
