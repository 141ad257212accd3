// Line and arc records: arcs through two points, angles of points, moved
// lines, the leg length of a profile, evaluation of B-curve records.

#include <geomcore/gc_curves.h>
#include <geomcore/gc_planes.h>
#include <geomcore/gc_objects.h>
#include <tarnbrook/host_interfaces.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// Checks arcs, lines, segments and B-curves against values worked out by hand, then a profile's
// leg length, the plane fitted through several curves and the line where two planes meet. Small
// helpers build positions, unit vectors and plane records. Many handles here point at records on
// the stack and must not be freed; the B-curve record comes from its allocator and goes back
// through GcFreeObject. Most tests end with input that has no answer and check which status it
// gives.
tagGPosition GcCurvesP(double x, double y, double z) { return McMakePosition(x, y, z); }
tagGUnitVector GcCurvesU(double x, double y, double z) { return McMakeUnitVector(x, y, z); }

}  // namespace

// The start point fixes the radius and the zero direction, while the end point gives only a
// direction. Here the end lies 3 from the axis, yet the radius stays 2 and the end angle is pi/2.
TEST(GcCurves, ArcFromTwoPointsAndAnglesOfPoints) {
    GcArcRecord arc{};
    // about the z axis through (1, 1, 5), from a point at radius 2 along x to one along y
    ASSERT_EQ(GcMakeArc(GcCurvesP(1, 1, 0), GcCurvesU(0, 0, 1), GcCurvesP(3, 1, 5), GcCurvesP(1, 4, 5), &arc), GC_STATUS_OK);
    EXPECT_NEAR(arc.radius, 2.0, 1e-12);
    EXPECT_NEAR(arc.center.z, 5.0, 1e-12);  // the centre lies in the plane of the start point
    EXPECT_NEAR(arc.xDirection.x, 1.0, 1e-12);
    EXPECT_NEAR(arc.startAngle, 0.0, 1e-12);
    EXPECT_NEAR(arc.endAngle, M_PI / 2, 1e-12);
    double a = 0;
    // This point is 1 from the centre of an arc of radius 2; only its direction, -x, counts, which
    // gives pi.
    ASSERT_EQ(GcArcParamOfPoint(arc, GcCurvesP(0, 1, 5), &a), GC_STATUS_OK);
    EXPECT_NEAR(a, M_PI, 1e-12);
    // Seen from the centre (1, 1, 5) the point is (0, -1, 2); without the part along z it points
    // along -y, three quarters round.
    ASSERT_EQ(GcArcParamOfPoint(arc, GcCurvesP(1, 0, 7), &a), GC_STATUS_OK);  // off the plane: projected
    EXPECT_NEAR(a, 3 * M_PI / 2, 1e-12);
    // degenerate: a start point on the axis, a null normal, a point on the axis
    EXPECT_EQ(GcMakeArc(GcCurvesP(0, 0, 0), GcCurvesU(0, 0, 1), GcCurvesP(0, 0, 3), GcCurvesP(1, 0, 0), &arc), GC_STATUS_DEGENERATE);
    EXPECT_EQ(GcMakeArc(GcCurvesP(0, 0, 0), tagGUnitVector{0, 0, 0}, GcCurvesP(1, 0, 0), GcCurvesP(0, 1, 0), &arc), GC_STATUS_DEGENERATE);
    // The axis of the arc made at the top runs through x = 1, y = 1, so this point lies on it at
    // any height.
    EXPECT_EQ(GcArcParamOfPoint(arc, GcCurvesP(1, 1, 9), &a), GC_STATUS_DEGENERATE);
    EXPECT_EQ(GcMakeArc(GcCurvesP(0, 0, 0), GcCurvesU(0, 0, 1), GcCurvesP(NAN, 0, 0), GcCurvesP(0, 1, 0), &arc), GC_STATUS_BAD_ARGUMENT);
}

TEST(GcCurves, TransformedLineAndMidPoints) {
    GcLineRecord line{GcCurvesP(1, 0, 0), GcCurvesU(0, 0, -1), 0.0, 3.0};
    // a quarter turn about the y axis through the line's point
    const GTransform t = McMakeRotationAboutLine(M_PI / 2, GcCurvesU(0, 1, 0), GcCurvesP(1, 0, 0));
    ASSERT_EQ(GcTransformCurve(t, &line), GC_STATUS_OK);
    EXPECT_NEAR(line.point.x, 1.0, 1e-12);
    // A positive quarter turn about y carries -z to -x. The line's point lies on the axis of
    // rotation and so stays where it is.
    EXPECT_NEAR(line.direction.x, -1.0, 1e-12);
    // A rotation keeps lengths, so the parameter range must not change.
    EXPECT_NEAR(line.end, 3.0, 1e-12);
    tagGPosition mid{};
    GcGeometryHandle h{&line, GcRecordLine, 0};
    ASSERT_EQ(GcOp213(h, &mid), GC_STATUS_OK);
    // The middle of the range 0 to 3 is 1.5, and 1.5 along -x from x = 1 gives -0.5.
    EXPECT_NEAR(mid.x, -0.5, 1e-12);
    GcSegmentRecord seg{GcCurvesP(0, 0, 0), GcCurvesP(2, 4, 6)};
    ASSERT_EQ(GcOp213(GcGeometryHandle{&seg, GcRecordSegment, GcSegmentTwoPoints}, &mid), GC_STATUS_OK);
    EXPECT_NEAR(mid.y, 2.0, 1e-12);
    // The record is valid, but the type tag decides how it is read, so an unknown tag is refused.
    EXPECT_EQ(GcOp213(GcGeometryHandle{&seg, 99, 0}, &mid), GC_STATUS_BAD_ARGUMENT);
}

TEST(GcCurves, BCurveRecordEvaluatesByDeBoor) {
    // a rational quadratic quarter circle of radius 1
    GcGeometryHandle h{GcAllocBCurveRecord(2, 3), GcRecordBCurve, 0};
    ASSERT_NE(h.record, nullptr);
    auto* c = static_cast<GcBCurveRecord*>(h.record);
    const double w = std::sqrt(0.5);
    // The numbers come in fours, x, y, z and weight. The coordinates are not multiplied by the
    // weight: the middle pole is (1, 1, 0) with weight sqrt(0.5).
    const double poles[12] = {1, 0, 0, 1, 1, 1, 0, w, 0, 1, 0, 1};
    std::copy(poles, poles + 12, c->poles);
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    std::copy(knots, knots + 6, c->knots);
    c->rational = 1;
    c->start = 0;
    c->end = 1;
    tagGPosition mid{};
    ASSERT_EQ(GcOp213(h, &mid), GC_STATUS_OK);
    // With equal weights the middle would be (0.75, 0.75), about 1.06 from the origin, so this
    // fails if the weight is ignored.
    EXPECT_NEAR(std::hypot(mid.x, mid.y), 1.0, 1e-12);
    EXPECT_NEAR(mid.x, mid.y, 1e-12);
    EXPECT_EQ(GcAllocBCurveRecord(0, 3), nullptr);
    EXPECT_EQ(GcFreeObject(&h), GC_STATUS_OK);
    // Freeing also clears the pointer in the handle, so the handle no longer refers to released
    // memory.
    EXPECT_EQ(h.record, nullptr);
}

TEST(GcCurves, LegLengthIsTheLargestSideOfTheProfileBox) {
    // The block is one curve record larger than the struct because the test fills two entries of
    // its elements array.
    const std::size_t bytes = sizeof(HostProfileGeometry) + sizeof(HostCurveRecord);
    auto* g = static_cast<HostProfileGeometry*>(std::calloc(1, bytes));
    ASSERT_NE(g, nullptr);
    g->count = 2;
    g->elements[0] = HostCurveRecord{HostCurveLine, 1, {0, 0, 0}, {7, 0, 0}, {0, 0, 0}};
    // Start and end coincide, which stands for the whole circle about (7, 5, 0). It covers x from
    // 2 to 12 and y from 0 to 10; with the line the box is 12 by 10, and the larger side is the
    // answer.
    g->elements[1] = HostCurveRecord{HostCurveArc, 2, {7, 0, 0}, {7, 0, 0}, {7, 5, 0}};  // full circle r 5
    double length = 0;
    ASSERT_EQ(GcOp204(g, &length), GC_STATUS_OK);
    EXPECT_NEAR(length, 12.0, 1e-12);  // x from 0 to 12
    g->count = 0;
    // The records are still in place, but the count alone decides, and an empty profile has no
    // length.
    EXPECT_EQ(GcOp204(g, &length), GC_STATUS_BAD_ARGUMENT);
    std::free(g);
}

TEST(GcCurves, PlaneFittedThroughCurveRecords) {
    GcSegmentRecord a{GcCurvesP(0, 0, 0), GcCurvesP(1, 0, 1)}, b{GcCurvesP(1, 0, 1), GcCurvesP(1, 2, 1)}, skew{GcCurvesP(1, 2, 1), GcCurvesP(0, 2, 3)};
    GcArcRecord arc{};
    ASSERT_EQ(GcMakeArcFromConic(GcCurvesP(1, 2, 3), GcCurvesU(0, 0, 1), GcCurvesU(1, 0, 0), 2, 1, &arc), GC_STATUS_OK);
    // These handles only point at the local records, which must outlive the rows.
    auto seg = [](GcSegmentRecord* r) { return GcGeometryHandle{r, GcRecordSegment, GcSegmentTwoPoints}; };
    const GcGeometryHandle arcHandle{&arc, GcRecordArc, 0};
    struct Row {
        const char* name;
        std::vector<GcGeometryHandle> curves;
        int status;
        // In these rows 1 means that one plane holds the curves and 2 that a plane was sought but
        // does not hold them. Failing rows carry 0, which is not compared.
        int fitClass;
        tagGUnitVector normal;  // up to sense
    };
    const Row rows[] = {
        {"two segments in the plane z = x", {seg(&a), seg(&b)}, GC_STATUS_OK, 1, GcCurvesU(-1, 0, 1)},
        {"a segment out of that plane", {seg(&a), seg(&b), seg(&skew)}, GC_STATUS_OK, 2, GcCurvesU(0, 0, 0)},
        {"a whole circle", {arcHandle}, GC_STATUS_OK, 1, GcCurvesU(0, 0, 1)},
        {"one straight segment", {seg(&a)}, GC_STATUS_DEGENERATE, 0, GcCurvesU(0, 0, 0)},
        {"no curve", {}, GC_STATUS_BAD_ARGUMENT, 0, GcCurvesU(0, 0, 0)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        tagGPosition origin{};
        tagGUnitVector normal{};
        int fitClass = 0, status = -1;
        EXPECT_EQ(GcFitPlane((int)r.curves.size(), r.curves.data(), 0.0002, 0.00001, &origin, &normal, &fitClass,
                             &status),
                  r.status);
        EXPECT_EQ(status, r.status);
        // A failed fit is checked by its status alone, since there is no plane to compare.
        if (r.status != GC_STATUS_OK) continue;
        EXPECT_EQ(fitClass, r.fitClass);
        if (r.fitClass == 1) {
            // The fitted normal may point to either side, so the absolute dot product of the two
            // unit vectors is compared with 1.
            EXPECT_NEAR(std::fabs(normal.x * r.normal.x + normal.y * r.normal.y + normal.z * r.normal.z), 1.0, 1e-9);
        }
    }
}

namespace {

// The normal is stored as given, without scaling, so tests can pass a length of 2 or 0. The fields
// not set here, such as xDirection, stay zero.
HostPlaneRecord GcTestPlane(double ox, double oy, double oz, double nx, double ny, double nz) {
    HostPlaneRecord p{};
    p.origin[0] = ox;
    p.origin[1] = oy;
    p.origin[2] = oz;
    p.normal[0] = nx;
    p.normal[1] = ny;
    p.normal[2] = nz;
    return p;
}

}  // namespace

TEST(GcIntersectionCurveTest, LineOfTwoPlanesNearTheMidpointOfTheirOrigins) {
    // x = 0.02 and z = 0.03 (the second normal not of unit length): the line
    // runs along -y (n1 x n2 = x x z), through (0.02, y, 0.03) with y the
    // mean of the origins' y.
    const HostPlaneRecord a = GcTestPlane(0.02, 0.1, 5.0, 1, 0, 0);
    const HostPlaneRecord b = GcTestPlane(-3.0, 0.3, 0.03, 0, 0, 2);
    HostLineRecord line{};
    int st = -1;
    EXPECT_EQ(GcIntersectionCurve(&a, &b, &line, &st), GC_STATUS_OK);
    EXPECT_EQ(st, GC_STATUS_OK);
    EXPECT_NEAR(line.origin[0], 0.02, 1e-12);
    // The mean of the origins' y values is (0.1 + 0.3) / 2 = 0.2; x and z are fixed by the planes
    // themselves.
    EXPECT_NEAR(line.origin[1], 0.2, 1e-12);
    EXPECT_NEAR(line.origin[2], 0.03, 1e-12);
    EXPECT_NEAR(line.direction[1], -1.0, 1e-12);
    // The line gets a range of length 1, centred on its origin.
    EXPECT_EQ(line.start, -0.5);
    EXPECT_EQ(line.end, 0.5);

    // A tilted pair: the point lies on both planes.
    const HostPlaneRecord c = GcTestPlane(0.04, 0.025, 0.03, 1, 0, 1);
    const HostPlaneRecord d = GcTestPlane(0, 0, 0.02, 0, 0, 1);
    // The status pointer may be null; the return value carries the same result.
    ASSERT_EQ(GcIntersectionCurve(&c, &d, &line, nullptr), GC_STATUS_OK);
    EXPECT_NEAR(line.origin[2], 0.02, 1e-12);
    // The first plane is x + z = 0.04 + 0.03 = 0.07 and the second is z = 0.02, so the line lies
    // at x = 0.05.
    EXPECT_NEAR(line.origin[0] + line.origin[2], 0.07, 1e-12);
    EXPECT_NEAR(line.origin[1], 0.0125, 1e-12);
}

TEST(GcIntersectionCurveTest, ParallelNullAndNonFinitePlanesGiveNoBoundedLine) {
    const double nan = std::nan("");
    const HostPlaneRecord base = GcTestPlane(0, 0, 0, 0, 0, 1);
    const HostPlaneRecord others[] = {
        GcTestPlane(0, 0, 1, 0, 0, -1),          // parallel, opposite
        GcTestPlane(0, 0, 0, 0, 1e-13, 1),       // parallel within the angular tolerance
        GcTestPlane(0, 0, 0, 0, 0, 0),           // null normal
        GcTestPlane(0, 0, 0, nan, 0, 1),         // non-finite normal
        GcTestPlane(0, HUGE_VAL, 0, 1, 0, 0),    // non-finite origin
    };
    for (const HostPlaneRecord& other : others) {
        HostLineRecord line{};
        int st = 0;
        EXPECT_EQ(GcIntersectionCurve(&base, &other, &line, &st), GC_STATUS_DEGENERATE);
        EXPECT_EQ(st, GC_STATUS_DEGENERATE);
        // A failed call still writes the line's range, setting it to the unbounded limits instead
        // of -0.5 to 0.5.
        EXPECT_EQ(line.start, kGcUnboundedStart);
        EXPECT_EQ(line.end, kGcUnboundedEnd);
    }
    HostLineRecord line{};
    // A missing plane is a bad argument, unlike a plane that is present but has unusable numbers,
    // which is degenerate.
    EXPECT_EQ(GcIntersectionCurve(nullptr, &base, &line, nullptr), GC_STATUS_BAD_ARGUMENT);
}
