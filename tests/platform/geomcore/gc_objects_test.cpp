// Releasing geometry objects, end points of profile elements and the
// analysis of curve records taken as one chain.

#include <geomcore/gc_objects.h>
#include <tarnbrook/host_interfaces.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

tagGPosition GcObjectsP(double x, double y, double z) { return McMakePosition(x, y, z); }
tagGUnitVector GcObjectsU(double x, double y, double z) { return McMakeUnitVector(x, y, z); }

// Owns the segment records of a chain through the given corners.
struct Chain {
    std::vector<GcGeometryHandle> curves;
    explicit Chain(const std::vector<tagGPosition>& corners) {
        for (size_t i = 0; i + 1 < corners.size(); ++i) {
            auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
            GcLineFromPoints(corners[i], corners[i + 1], s);
            curves.push_back(GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints});
        }
    }
    void AddArc(const GcArcRecord& arc) {
        auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
        *a = arc;
        curves.push_back(GcGeometryHandle{a, GcRecordArc, 0});
    }
    ~Chain() {
        for (GcGeometryHandle& h : curves) EXPECT_EQ(GcFreeObject(&h), GC_STATUS_OK);
    }
    int Analyse(double tolerance, GcCurveChainAnalysis* out) const {
        return GcAnalyseCurveChain((int)curves.size(), curves.data(), tolerance, out);
    }
};

void ExpectAt(const tagGPosition& p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, 1e-12);
    EXPECT_NEAR(p.y, y, 1e-12);
    EXPECT_NEAR(p.z, z, 1e-12);
}

}  // namespace

TEST(GcObjects, EndPointsOfLineAndArcElements) {
    const HostCurveRecord line{HostCurveLine, 1, {0, 0, 0}, {4, 0, 0}, {0, 0, 0}};
    const HostCurveRecord arc{HostCurveArc, 2, {4, 0, 0}, {2, 2, 0}, {2, 0, 0}};  // quarter turn about (2, 0, 0)
    tagGPosition start{}, end{};
    ASSERT_EQ(GcCurveEndPoints(line, &start, &end), GC_STATUS_OK);
    ExpectAt(start, 0, 0, 0);
    ExpectAt(end, 4, 0, 0);
    ASSERT_EQ(GcCurveEndPoints(arc, &start, &end), GC_STATUS_OK);
    ExpectAt(start, 4, 0, 0);
    ExpectAt(end, 2, 2, 0);
    // one output is enough; the other stays as it was
    tagGPosition only = GcObjectsP(9, 9, 9);
    ASSERT_EQ(GcCurveEndPoints(arc, nullptr, &only), GC_STATUS_OK);
    ExpectAt(only, 2, 2, 0);

    // refused: no output, an unknown element, points that are not finite
    EXPECT_EQ(GcCurveEndPoints(line, nullptr, nullptr), GC_STATUS_BAD_ARGUMENT);
    HostCurveRecord unknown = line;
    unknown.type = 7;
    EXPECT_EQ(GcCurveEndPoints(unknown, &start, &end), GC_STATUS_BAD_ARGUMENT);
    HostCurveRecord bad = line;
    bad.end[1] = std::numeric_limits<double>::quiet_NaN();
    start = GcObjectsP(5, 5, 5);
    EXPECT_EQ(GcCurveEndPoints(bad, &start, &end), GC_STATUS_DEGENERATE);
    ExpectAt(start, 5, 5, 5);
}

TEST(GcObjects, FreesAreSafeOnNullAndClearTheHandle) {
    EXPECT_EQ(GcFreeObject(static_cast<GcGeometryHandle*>(nullptr)), GC_STATUS_BAD_ARGUMENT);
    GcGeometryHandle empty{nullptr, 0, 0};
    EXPECT_EQ(GcFreeObject(&empty), GC_STATUS_OK);
    GcGeometryHandle h{std::malloc(sizeof(GcArcRecord)), GcRecordArc, 0};
    EXPECT_EQ(GcFreeObject(&h), GC_STATUS_OK);
    EXPECT_EQ(h.record, nullptr);
    EXPECT_EQ(h.type, 0);
    // a record of a kind the library does not know is not its to free
    int foreign = 0;
    GcGeometryHandle other{&foreign, 99, 0};
    EXPECT_EQ(GcFreeObject(&other), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(other.record, &foreign);

    GcFreeObject(static_cast<HostProfileGeometry*>(nullptr));
    GcFreeObject(static_cast<HostProfileGeometry*>(std::calloc(1, sizeof(HostProfileGeometry))));
    GcFreePointObject(nullptr);
    auto* points = static_cast<HostGeometryObject*>(std::calloc(2, sizeof(HostGeometryObject)));
    GcFreePointObject(points);
}

TEST(GcObjects, ChainsAreClassifiedClosedOrOpen) {
    struct Case {
        const char* name;
        std::vector<tagGPosition> corners;
        int closed, planar, chainClass;
        tagGPosition planePoint;
    };
    const Case cases[] = {
        // a square of side 2 in the plane z = 1: closed, planar, its centre
        {"closed square", {GcObjectsP(0, 0, 1), GcObjectsP(2, 0, 1), GcObjectsP(2, 2, 1), GcObjectsP(0, 2, 1), GcObjectsP(0, 0, 1)}, 1, 1, GcChainPlanar, GcObjectsP(1, 1, 1)},
        // an L of legs 2 and 1: open, planar; the mean of the points of both legs
        {"open L", {GcObjectsP(0, 0, 0), GcObjectsP(2, 0, 0), GcObjectsP(2, 1, 0)}, 0, 1, GcChainPlanar, GcObjectsP(1.5, 0.25, 0)},
        // three edges of a cube's faces, out of every plane
        {"non-planar", {GcObjectsP(0, 0, 0), GcObjectsP(1, 0, 0), GcObjectsP(1, 1, 0), GcObjectsP(1, 1, 1)}, 0, 0, GcChainNonPlanar, GcObjectsP(5.0 / 6, 0.5, 1.0 / 6)},
        // two segments on one line: planar in the sense that a plane holds them
        {"straight", {GcObjectsP(0, 0, 0), GcObjectsP(1, 1, 0), GcObjectsP(3, 3, 0)}, 0, 1, GcChainLinear, GcObjectsP(1.25, 1.25, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chain chain(c.corners);
        GcCurveChainAnalysis a{};
        ASSERT_EQ(chain.Analyse(1e-6, &a), GC_STATUS_OK);
        EXPECT_EQ(a.closed, c.closed);
        EXPECT_EQ(a.planar, c.planar);
        EXPECT_EQ(a.chainClass, c.chainClass);
        ExpectAt(a.planePoint, c.planePoint.x, c.planePoint.y, c.planePoint.z);
        if (c.chainClass == GcChainPlanar) {  // the planar cases lie in planes z = constant
            EXPECT_NEAR(std::fabs(a.normal.z), 1.0, 1e-12);
        }
    }
}

TEST(GcObjects, ChainOfAnArcAndTolerances) {
    // a full circle of radius 3 about (1, 2, 0) tilted about x: closed,
    // planar, its centre the plane point, its normal the circle's axis
    GcArcRecord circle{};
    const double s = std::sqrt(0.5);
    ASSERT_EQ(GcMakeArcFromConic(GcObjectsP(1, 2, 0), GcObjectsU(0, -s, s), GcObjectsU(1, 0, 0), 3, 1, &circle), GC_STATUS_OK);
    {
        Chain chain({});
        chain.AddArc(circle);
        GcCurveChainAnalysis a{};
        ASSERT_EQ(chain.Analyse(1e-9, &a), GC_STATUS_OK);
        EXPECT_EQ(a.closed, 1);
        EXPECT_EQ(a.chainClass, GcChainPlanar);
        ExpectAt(a.planePoint, 1, 2, 0);
        EXPECT_NEAR(std::fabs(a.normal.y * -s + a.normal.z * s), 1.0, 1e-9);
    }
    // a square whose last corner rises by 1e-4: non-planar at 1e-6, planar at 1e-3
    Chain lifted({GcObjectsP(0, 0, 0), GcObjectsP(1, 0, 0), GcObjectsP(1, 1, 0), GcObjectsP(0, 1, 1e-4)});
    GcCurveChainAnalysis a{};
    ASSERT_EQ(lifted.Analyse(1e-6, &a), GC_STATUS_OK);
    EXPECT_EQ(a.chainClass, GcChainNonPlanar);
    EXPECT_EQ(a.closed, 0);
    ASSERT_EQ(lifted.Analyse(1e-3, &a), GC_STATUS_OK);
    EXPECT_EQ(a.chainClass, GcChainPlanar);

    // refused: no records, a null output, a bad tolerance, an unknown record
    a.chainClass = 42;
    EXPECT_EQ(GcAnalyseCurveChain(0, lifted.curves.data(), 1e-6, &a), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lifted.Analyse(1e-6, nullptr), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lifted.Analyse(-1, &a), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(lifted.Analyse(std::numeric_limits<double>::infinity(), &a), GC_STATUS_BAD_ARGUMENT);
    int foreign = 0;
    const GcGeometryHandle unknown{&foreign, 99, 0};
    EXPECT_EQ(GcAnalyseCurveChain(1, &unknown, 1e-6, &a), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(a.chainClass, 42);  // untouched by every failure
}
