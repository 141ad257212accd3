// B-spline surface records grown across a side of their parameter box:
// the old surface unchanged, the new span where the kind puts it (a
// rational arc continued on its circle, a straight continuation along the
// end tangent), refusals of bad records and numbers.

#include <geomcore/gc_surfaces.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kGsPi = 3.14159265358979323846;

// Frees a record when the test ends.
struct GsOwned {
    GcBSurfaceRecord* r = nullptr;
    GsOwned() = default;
    explicit GsOwned(GcBSurfaceRecord* p) : r(p) {}
    GsOwned(const GsOwned&) = delete;
    GsOwned& operator=(const GsOwned&) = delete;
    ~GsOwned() { GcFreeSurfaceData(r); }
};

void GsPole(GcBSurfaceRecord* s, int i, int j, double x, double y, double z, double w) {
    double* q = s->poles + 4 * (i * s->nV + j);
    q[0] = x, q[1] = y, q[2] = z, q[3] = w;
}

// The quarter circle r 20 from (20, 0) to (0, 20) along u (rational
// quadratic over [0, 1]) swept 30 along z (v, linear over [0, 1]).
GcBSurfaceRecord* GsQuarterCylinder() {
    GcBSurfaceRecord* s = GcAllocBSurfaceRecord(2, 1, 3, 2);
    s->rational = 1;
    const double w = std::sqrt(0.5);
    for (int j = 0; j < 2; ++j) {
        GsPole(s, 0, j, 20, 0, 30.0 * j, 1);
        GsPole(s, 1, j, 20, 20, 30.0 * j, w);
        GsPole(s, 2, j, 0, 20, 30.0 * j, 1);
    }
    const double uk[] = {0, 0, 0, 1, 1, 1}, vk[] = {0, 0, 1, 1};
    std::copy(uk, uk + 6, s->uKnots);
    std::copy(vk, vk + 4, s->vKnots);
    return s;
}

double GsRadius(const GcBSurfaceRecord& s, double u, double v) {
    tagGPosition p{};
    EXPECT_EQ(GcEvalBSurface(s, u, v, &p), GC_STATUS_OK);
    return std::hypot(p.x, p.y);
}

}  // namespace

// Natural growth at either end of u keeps the arc on its circle and adds
// the arc 10 (0.5 rad at r 20); linear growth leaves along the tangent, the
// far edge sqrt(500) from the axis. The old surface is unchanged.
TEST(GcSurfaces, QuarterCylinderGrowsNaturallyAndLinearly) {
    GsOwned quarter(GsQuarterCylinder());
    ASSERT_TRUE(GcIsValidSplineSurface(*quarter.r));
    struct Row {
        int alongMin, kind;
        double farRadius;
    };
    for (const Row row : {Row{0, GC_EXTEND_NATURAL, 20}, Row{1, GC_EXTEND_NATURAL, 20},
                          Row{0, GC_EXTEND_LINEAR, std::sqrt(500.0)}, Row{1, GC_EXTEND_LINEAR, std::sqrt(500.0)}}) {
        SCOPED_TRACE(testing::Message() << "min " << row.alongMin << " kind " << row.kind);
        GcBSurfaceRecord* grown = nullptr;
        ASSERT_EQ(GcExtendSurface(*quarter.r, 10, row.alongMin, 1, row.kind, &grown), GC_STATUS_OK);
        GsOwned owned(grown);
        ASSERT_TRUE(GcIsValidSplineSurface(*grown));
        EXPECT_EQ(grown->nU, 5);
        const double u0 = grown->uKnots[0], u1 = grown->uKnots[grown->nU + grown->uDegree];
        const double far = row.alongMin ? u0 : u1;
        for (double v : {0.0, 0.5, 1.0}) EXPECT_NEAR(GsRadius(*grown, far, v), row.farRadius, 1e-9);
        // the old quarter is unchanged: its points at the old knots
        tagGPosition a{}, b{};
        ASSERT_EQ(GcEvalBSurface(*grown, row.alongMin ? 0.0 : 1.0, 0.5, &a), GC_STATUS_OK);
        ASSERT_EQ(GcEvalBSurface(*quarter.r, row.alongMin ? 0.0 : 1.0, 0.5, &b), GC_STATUS_OK);
        EXPECT_NEAR(a.x, b.x, 1e-12);
        EXPECT_NEAR(a.y, b.y, 1e-12);
        if (row.kind == GC_EXTEND_NATURAL) {
            // the new span's middle is on the circle too, 0.25 rad beyond
            const double oldEnd = row.alongMin ? 0.0 : 1.0;
            EXPECT_NEAR(GsRadius(*grown, 0.5 * (far + oldEnd), 0.5), 20, 1e-9);
            tagGPosition p{};
            ASSERT_EQ(GcEvalBSurface(*grown, far, 0.5, &p), GC_STATUS_OK);
            const double angle = std::atan2(p.y, p.x);
            EXPECT_NEAR(angle, row.alongMin ? -0.5 : kGsPi / 2 + 0.5, 1e-6);
        }
    }
}

// Growth along v on the low end: the straight generators grow by 10.
TEST(GcSurfaces, GrowthAlongV) {
    GsOwned quarter(GsQuarterCylinder());
    for (int kind : {GC_EXTEND_NATURAL, GC_EXTEND_LINEAR}) {
        GcBSurfaceRecord* grown = nullptr;
        ASSERT_EQ(GcExtendSurface(*quarter.r, 10, 1, 0, kind, &grown), GC_STATUS_OK);
        GsOwned owned(grown);
        tagGPosition p{};
        ASSERT_EQ(GcEvalBSurface(*grown, 0.5, grown->vKnots[0], &p), GC_STATUS_OK);
        EXPECT_NEAR(p.z, -10, 1e-9);
        EXPECT_NEAR(std::hypot(p.x, p.y), 20, 1e-9);
    }
}

// Bad numbers and records are refused with nothing handed out.
TEST(GcSurfaces, Refusals) {
    GsOwned quarter(GsQuarterCylinder());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double d : {0.0, -1.0, nan, inf}) {
        GcBSurfaceRecord* grown = quarter.r;  // cleared on refusal
        EXPECT_EQ(GcExtendSurface(*quarter.r, d, 0, 1, GC_EXTEND_NATURAL, &grown), GC_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(grown, nullptr);
    }
    GcBSurfaceRecord* grown = nullptr;
    EXPECT_EQ(GcExtendSurface(*quarter.r, 10, 0, 1, 3, &grown), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcExtendSurface(*quarter.r, 10, 0, 1, GC_EXTEND_NATURAL, nullptr), GC_STATUS_BAD_ARGUMENT);
    // an unclamped knot vector, a zero weight, a knot that is not finite
    GcBSurfaceRecord* copy = nullptr;
    ASSERT_EQ(GcCopySplineSurface(quarter.r, &copy), GC_STATUS_OK);
    GsOwned bad(copy);
    bad.r->uKnots[0] = -0.5;
    EXPECT_FALSE(GcIsValidSplineSurface(*bad.r));
    bad.r->uKnots[0] = 0;
    bad.r->poles[3] = 0;
    EXPECT_FALSE(GcIsValidSplineSurface(*bad.r));
    bad.r->poles[3] = 1;
    bad.r->vKnots[3] = nan;
    EXPECT_FALSE(GcIsValidSplineSurface(*bad.r));
    EXPECT_EQ(GcExtendSurface(*bad.r, 10, 0, 1, GC_EXTEND_NATURAL, &grown), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcAllocBSurfaceRecord(0, 1, 2, 2), nullptr);
    EXPECT_EQ(GcAllocBSurfaceRecord(2, 1, 2, 2), nullptr);
    EXPECT_EQ(GcWriteSurface(nullptr, *quarter.r), GC_STATUS_BAD_ARGUMENT);
    GcGeometryHandle h{nullptr, GcRecordBSurface, 0};
    EXPECT_EQ(GcFreeSurface(&h), GC_STATUS_OK);
    EXPECT_EQ(GcFreeSurface(nullptr), GC_STATUS_BAD_ARGUMENT);
}

TEST(GcSurfaces, WorkingSplineGrownAtEachSideAsTheSharedExtension) {
    GsOwned quarter(GsQuarterCylinder());
    GcBSurfaceRecord* copy = nullptr;
    ASSERT_EQ(GcCopySurface(quarter.r, &copy), GC_STATUS_OK);
    GsOwned ownedCopy(copy);
    EXPECT_EQ(copy->nU, quarter.r->nU);
    EXPECT_EQ(copy->poles[4], quarter.r->poles[4]);
    // Sides 0 to 3: u low, u high, v low, v high.
    for (int side = 0; side < 4; ++side) {
        SCOPED_TRACE(side);
        GcBSurfaceRecord* spline = nullptr;
        ASSERT_EQ(S2WriteSpline(*copy, &spline), GC_STATUS_OK);
        ASSERT_EQ(S3InsertKnots(&spline, 10, side), GC_STATUS_OK);
        GsOwned grown(spline);
        GcBSurfaceRecord* want = nullptr;
        ASSERT_EQ(GcExtendSurface(*copy, 10, side % 2 == 0, side < 2, GC_EXTEND_NATURAL, &want), GC_STATUS_OK);
        GsOwned wanted(want);
        ASSERT_EQ(spline->nU, want->nU);
        ASSERT_EQ(spline->nV, want->nV);
        for (int k = 0; k < 4 * want->nU * want->nV; ++k) EXPECT_EQ(spline->poles[k], want->poles[k]) << k;
    }
    // A side or a length the extension refuses: the spline stays.
    GcBSurfaceRecord* spline = nullptr;
    ASSERT_EQ(S2WriteSpline(*copy, &spline), GC_STATUS_OK);
    GsOwned kept(spline);
    for (const auto& bad : {std::pair<double, int>{10, 4}, {10, -1}, {-10, 1}, {std::nan(""), 0}}) {
        EXPECT_EQ(S3InsertKnots(&spline, bad.first, bad.second), GC_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(spline, kept.r);
    }
    EXPECT_EQ(S3InsertKnots(nullptr, 10, 0), GC_STATUS_BAD_ARGUMENT);
}
