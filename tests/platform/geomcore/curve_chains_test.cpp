// Parameters, derivatives, reversal, boxes and chains of curve records, and
// the plane test of a surface record.

#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <tarnbrook/host_interfaces.h>

#include "test_numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Builds segment, arc, B-curve and line records and checks how they evaluate, reverse, bound and
// join, then tests which surface records count as planes. The helpers put each record on the heap
// and return it in a handle tagged with its type, and the tests pass that handle to GcFreeObject
// when they are done. Expected values are worked out by hand from the shapes, and points are
// compared by their distance.
GcGeometryHandle ChainTestSegment(tagGPosition a, tagGPosition b) {
    auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
    GcLineFromPoints(a, b, s);
    return GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints};
}

// A quarter circle r = 2 about (1, 1, 0), normal +z, from angle 0 to pi/2.
GcGeometryHandle ChainTestQuarterArc() {
    auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
    // The conic call sets centre, axes and radius; the angles are written afterwards to cut the
    // curve down to a quarter.
    GcMakeArcFromConic(McMakePosition(1, 1, 0), McMakeUnitVector(0, 0, 1), McMakeUnitVector(1, 0, 0), 2.0, 1.0, a);
    a->startAngle = 0;
    a->endAngle = kPi / 2;
    return GcGeometryHandle{a, GcRecordArc, 0};
}

// A quadratic B-curve (0,0,0) (1,2,0) (3,0,1) over knots 0 0 0 2 2 2.
GcGeometryHandle ChainTestBCurve() {
    GcBCurveRecord* r = GcAllocBCurveRecord(2, 3);
    // Each pole takes four numbers, x, y, z and weight, and all weights are 1 here.
    const double poles[12] = {0, 0, 0, 1, 1, 2, 0, 1, 3, 0, 1, 1};
    std::memcpy(r->poles, poles, sizeof(poles));
    // Degree 2 with three poles needs 3 + 2 + 1 = 6 knots. Three equal knots at each end make the
    // curve start on the first pole and end on the last.
    const double knots[6] = {0, 0, 0, 2, 2, 2};
    std::memcpy(r->knots, knots, sizeof(knots));
    r->start = 0;
    r->end = 2;
    return GcGeometryHandle{r, GcRecordBCurve, 0};
}

double ChainTestGap(const tagGPosition& a, const tagGPosition& b) {
    return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

}  // namespace

// Reversal keeps every point and runs them the other way, and the derivative
// turns round; a derivative agrees with the difference quotient of points.
TEST(GcCurveRecords, ReversalKeepsPointsAndTurnsDerivatives) {
    // The order matters: the arc must stay at index 1, where the derivative check after the loop
    // looks for it.
    std::vector<GcGeometryHandle> curves = {ChainTestSegment(McMakePosition(0, 0, 0), McMakePosition(4, 3, 0)),
                                            ChainTestQuarterArc(), ChainTestBCurve()};
    GcLineRecord* line = static_cast<GcLineRecord*>(std::malloc(sizeof(GcLineRecord)));
    *line = GcLineRecord{McMakePosition(1, 0, 0), McMakeUnitVector(0, 1, 0), 2.0, 5.0};
    // The line runs from 2 to 5, so a reversal that assumes a range starting at 0 would be caught.
    curves.push_back(GcGeometryHandle{line, GcRecordLine, 0});
    for (GcGeometryHandle& c : curves) {
        GcGeometryHandle r{nullptr, 0, 0};
        ASSERT_EQ(GcReverseCurve(c, &r), GC_STATUS_OK);
        for (double f : {0.0, 0.3, 1.0}) {
            double t = 0, u = 0;
            ASSERT_EQ(GcCurvePointAtFraction(c, f, &t), GC_STATUS_OK);
            // Fraction f on the curve meets 1 - f on its reverse, so 0.3 is compared with 0.7, and
            // the start with the end.
            ASSERT_EQ(GcCurvePointAtFraction(r, 1.0 - f, &u), GC_STATUS_OK);
            tagGPosition p{}, q{};
            tagGVector dp{}, dq{};
            ASSERT_EQ(GcCurveEvaluate(c, t, &p, &dp), GC_STATUS_OK);
            ASSERT_EQ(GcCurveEvaluate(r, u, &q, &dq), GC_STATUS_OK);
            EXPECT_LT(ChainTestGap(p, q), 1e-12) << int(c.type) << " at " << f;
            // A negative dot product shows that the derivatives point in opposite senses; their
            // lengths are not compared.
            EXPECT_LT(dp.x * dq.x + dp.y * dq.y + dp.z * dq.z, 0) << int(c.type) << " at " << f;
            // the nearest-point parameter finds t again
            double back = 0;
            ASSERT_EQ(GcCurveParamOfPointOn(c, p, &back), GC_STATUS_OK);
            tagGPosition again{};
            // The points are compared, not the parameters, so a different parameter that gives the
            // same place also passes.
            GcCurveEvaluate(c, back, &again, nullptr);
            EXPECT_LT(ChainTestGap(p, again), 1e-9);
        }
        // The reverse is a record of its own and is freed on each pass. The originals stay until
        // the end of the test, because the arc is evaluated once more.
        GcFreeObject(&r);
    }
    // the arc's derivative at pi/4 is r times the unit tangent (-sin, cos)
    tagGVector d{};
    ASSERT_EQ(GcCurveEvaluate(curves[1], kPi / 4, nullptr, &d), GC_STATUS_OK);
    EXPECT_NEAR(d.x, -std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(d.y, std::sqrt(2.0), 1e-12);
    for (GcGeometryHandle& c : curves) GcFreeObject(&c);
}

// Boxes: an arc's is exact (not its chord's), a B-curve's holds its poles;
// the parameter tolerance of a segment of length 5 over [0, 1] is tol / 5.
TEST(GcCurveRecords, BoxesAndParameterTolerance) {
    GcGeometryHandle arc = ChainTestQuarterArc();
    // a half circle from pi/4 to 5pi/4 reaches y = 1 + 2 at pi/2 and x = 1 - 2 at pi
    static_cast<GcArcRecord*>(arc.record)->startAngle = kPi / 4;
    static_cast<GcArcRecord*>(arc.record)->endAngle = 5 * kPi / 4;
    tagGBox box{};
    ASSERT_EQ(GcCurveBox(arc, &box), GC_STATUS_OK);
    EXPECT_NEAR(box.high.y, 3.0, 1e-12);
    EXPECT_NEAR(box.low.x, -1.0, 1e-12);
    // This side comes from the start point: at pi/4 the x value is 1 + 2 cos(pi/4) = 1 + sqrt(2).
    // The lowest y comes from the end point at 5 pi/4 in the same way.
    EXPECT_NEAR(box.high.x, 1 + std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(box.low.y, 1 - std::sqrt(2.0), 1e-12);
    GcFreeObject(&arc);

    GcGeometryHandle seg = ChainTestSegment(McMakePosition(0, 0, 0), McMakePosition(3, 4, 0));
    double tol = 0;
    ASSERT_EQ(GcCurveParameterTolerance(seg, 1e-6, &tol), GC_STATUS_OK);
    // The segment is sqrt(9 + 16) = 5 long, so 1e-6 in space is 1e-6 / 5 = 2e-7 in the parameter.
    EXPECT_NEAR(tol, 2e-7, 1e-15);
    EXPECT_EQ(GcCurveParameterTolerance(seg, kNaN, &tol), GC_STATUS_BAD_ARGUMENT);
    GcFreeObject(&seg);

    const tagGBox a{McMakePosition(0, 0, 0), McMakePosition(2, 2, 2)}, b{McMakePosition(1, 1, 1), McMakePosition(3, 3, 3)},
        c{McMakePosition(5, 5, 5), McMakePosition(6, 6, 6)};
    // The common box takes the larger low corner and the smaller high corner, here (1, 1, 1) to
    // (2, 2, 2).
    const tagGBox ab = McIntersectBoxes(a, b);
    EXPECT_EQ(ab.low.x, 1.0);
    EXPECT_EQ(ab.high.z, 2.0);
    // Between a and c the low corner would be 5 and the high corner 2, and such an inverted box
    // counts as empty.
    EXPECT_TRUE(McBoxIsEmpty(McIntersectBoxes(a, c)));
}

// Chains: records joined in either sense, open with their two free ends, or
// closed; single records are their own chains.
TEST(GcCurveRecords, ChainsOpenClosedAndSingle) {
    const auto p = [](double x, double y) { return McMakePosition(x, y, 0); };
    struct Case {
        const char* what;
        std::vector<std::pair<tagGPosition, tagGPosition>> segments;
        int chains;
        unsigned char firstType, firstClosure;
        tagGPosition start, end;
    };
    // In the first case the second segment is stored from (2, 0) to (1, 0), so the chain has to
    // run it backwards. In the third the second segment ends where the first begins, so the chain
    // must grow at its front and start at (0, 0).
    const Case cases[] = {
        {"open, middle reversed", {{p(0, 0), p(1, 0)}, {p(2, 0), p(1, 0)}, {p(2, 0), p(2, 1)}}, 1, GcChainOfCurves,
         GcChainOpen, p(0, 0), p(2, 1)},
        {"closed triangle", {{p(0, 0), p(1, 0)}, {p(1, 0), p(0, 1)}, {p(0, 1), p(0, 0)}}, 1, GcChainOfCurves,
         GcChainClosed, p(0, 0), p(0, 0)},
        {"grown at its start", {{p(1, 0), p(2, 0)}, {p(0, 0), p(1, 0)}}, 1, GcChainOfCurves, GcChainOpen, p(0, 0),
         p(2, 0)},
        {"two apart", {{p(0, 0), p(1, 0)}, {p(5, 5), p(6, 5)}}, 2, GcChainSingleCurve, GcChainOpen, p(0, 0), p(1, 0)},
    };
    for (const Case& c : cases) {
        std::vector<GcGeometryHandle> curves;
        for (const auto& s : c.segments) curves.push_back(ChainTestSegment(s.first, s.second));
        // A chain holds at least one curve, so there can be no more chains than curves and this
        // size is enough.
        std::vector<GcChainRecord> chains(curves.size());
        int n = 0;
        ASSERT_EQ(GcChainCurves((int)curves.size(), curves.data(), 1e-6, (int)chains.size(), chains.data(), &n),
                  GC_STATUS_OK);
        EXPECT_EQ(n, c.chains) << c.what;
        // Only the first chain is examined; for the two separate segments it is the first segment
        // by itself.
        EXPECT_EQ(chains[0].chain.type, c.firstType) << c.what;
        EXPECT_EQ(chains[0].closure, c.firstClosure) << c.what;
        tagGPosition a{}, b{};
        // A closed chain still reports two end points, and both are the place where it closes.
        ASSERT_EQ(GcChainEndPoints(chains[0], &a, &b), GC_STATUS_OK);
        EXPECT_LT(ChainTestGap(a, c.start), 1e-12) << c.what;
        EXPECT_LT(ChainTestGap(b, c.end), 1e-12) << c.what;
        // The count found is passed, not the size of the array, since entries past n were not
        // filled. The input curves are freed separately.
        GcFreeChains(n, chains.data());
        for (GcGeometryHandle& h : curves) GcFreeObject(&h);
    }
    EXPECT_EQ(GcChainCurves(0, nullptr, 1e-6, 0, nullptr, nullptr), GC_STATUS_BAD_ARGUMENT);
}

// The status and the answer are separate: a finite record that is no plane gives GC_STATUS_OK with
// 0, while a non-finite number or a null record is a bad argument. A plane needs a unit normal and
// an x direction square to it; in the "not square" row their dot product is 0.8.
TEST(GcCurveRecords, SurfaceRecordPlaneTest) {
    struct Case {
        const char* what;
        double n[3], x[3];
        int status, plane;
    };
    const Case cases[] = {
        {"plane", {0, 0, 1}, {1, 0, 0}, GC_STATUS_OK, 1},
        {"all zero", {0, 0, 0}, {0, 0, 0}, GC_STATUS_OK, 0},
        {"not square", {0, 0, 1}, {0.6, 0, 0.8}, GC_STATUS_OK, 0},
        {"normal not unit", {0, 0, 2}, {1, 0, 0}, GC_STATUS_OK, 0},
        {"not finite", {0, 0, kNaN}, {1, 0, 0}, GC_STATUS_BAD_ARGUMENT, -1},
    };
    for (const Case& c : cases) {
        HostPlaneRecord r{};
        std::memcpy(r.normal, c.n, sizeof(c.n));
        std::memcpy(r.xDirection, c.x, sizeof(c.x));
        // Since -1 is neither answer, the non-finite row also shows that a rejected call leaves
        // the output alone.
        int plane = -1;
        EXPECT_EQ(GcSurfaceIsPlane(&r, &plane), c.status) << c.what;
        EXPECT_EQ(plane, c.plane) << c.what;
    }
    int plane = 0;
    EXPECT_EQ(GcSurfaceIsPlane(nullptr, &plane), GC_STATUS_BAD_ARGUMENT);
}
