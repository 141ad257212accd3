// Lengths, points, intersections and plane projections of geometry records,
// against closed forms.

#include <geomcore/gc_curves.h>
#include <geomcore/gc_objects.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

tagGPosition P(double x, double y, double z) { return McMakePosition(x, y, z); }
tagGUnitVector U(double x, double y, double z) { return McMakeUnitVector(x, y, z); }

// Owns the record a handle holds.
struct Rec {
    GcGeometryHandle h{nullptr, 0, 0};
    Rec() = default;
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;
    Rec(Rec&& o) noexcept : h(o.h) { o.h = GcGeometryHandle{nullptr, 0, 0}; }
    ~Rec() { GcFreeObject(&h); }
};

Rec Line(tagGPosition p, tagGUnitVector d, double start, double end) {
    Rec r;
    auto* l = static_cast<GcLineRecord*>(std::malloc(sizeof(GcLineRecord)));
    *l = GcLineRecord{p, d, start, end};
    r.h = GcGeometryHandle{l, GcRecordLine, 0};
    return r;
}

Rec Segment(tagGPosition a, tagGPosition b) {
    Rec r;
    auto* s = static_cast<GcSegmentRecord*>(std::malloc(sizeof(GcSegmentRecord)));
    GcLineFromPoints(a, b, s);
    r.h = GcGeometryHandle{s, GcRecordSegment, GcSegmentTwoPoints};
    return r;
}

Rec Arc(tagGPosition c, tagGUnitVector n, tagGUnitVector x, double radius, double ratio, double a0, double a1) {
    Rec r;
    auto* a = static_cast<GcArcRecord*>(std::malloc(sizeof(GcArcRecord)));
    *a = GcArcRecord{c, n, x, radius, ratio, a0, a1};
    r.h = GcGeometryHandle{a, GcRecordArc, 0};
    return r;
}

// The quarter of the unit circle about the origin in z = 0 from (1, 0, 0) to
// (0, 1, 0), as a rational quadratic B-curve over [0, 1].
Rec QuarterCircleBCurve() {
    Rec r;
    GcBCurveRecord* b = GcAllocBCurveRecord(2, 3);
    const double w = std::sqrt(0.5);
    const double poles[12] = {1, 0, 0, 1, 1, 1, 0, w, 0, 1, 0, 1};
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    std::copy(poles, poles + 12, b->poles);
    std::copy(knots, knots + 6, b->knots);
    b->rational = 1;
    b->start = 0;
    b->end = 1;
    r.h = GcGeometryHandle{b, GcRecordBCurve, 0};
    return r;
}

double Dist(const tagGPosition& a, const tagGPosition& b) { return McDistance(a, b); }

}  // namespace

TEST(GcCurveMeasures, LengthsAndPointsMatchClosedForms) {
    struct Case {
        const char* name;
        Rec rec;
        double start, length;
    };
    Case cases[] = {
        {"line", Line(P(1, 2, 3), U(0, 0, 1), 2, 5), 2, 3},
        {"segment", Segment(P(0, 0, 0), P(3, 4, 0)), 0, 5},
        {"circle arc", Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 2, 1, 0.5, 0.5 + M_PI / 2), 0.5, M_PI},
        // full ellipse with semi-axes 2 and 1 (its perimeter to 13 digits)
        {"ellipse", Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 2, 0.5, 0, 2 * M_PI), 0, 9.688448220547675},
        {"rational B-curve", QuarterCircleBCurve(), 0, M_PI / 2},
    };
    for (Case& c : cases) {
        double start = -1, length = -1;
        ASSERT_EQ(GcCurveLength(c.rec.h, &start, &length), GC_STATUS_OK) << c.name;
        EXPECT_NEAR(start, c.start, 1e-12) << c.name;
        EXPECT_NEAR(length, c.length, 1e-9) << c.name;
    }
    tagGPosition p{};
    ASSERT_EQ(GcCurvePointAt(cases[2].rec.h, M_PI / 4, &p), GC_STATUS_OK);
    EXPECT_LT(Dist(p, P(std::sqrt(2.0), std::sqrt(2.0), 0)), 1e-12);
    ASSERT_EQ(GcCurvePointAt(cases[3].rec.h, M_PI / 2, &p), GC_STATUS_OK);  // the minor vertex
    EXPECT_LT(Dist(p, P(0, 1, 0)), 1e-12);
    ASSERT_EQ(GcCurvePointAt(cases[4].rec.h, 0.5, &p), GC_STATUS_OK);  // the middle of the quarter circle
    EXPECT_LT(Dist(p, P(std::sqrt(0.5), std::sqrt(0.5), 0)), 1e-12);
    ASSERT_EQ(GcCurvePointAt(cases[1].rec.h, 0.5, &p), GC_STATUS_OK);
    EXPECT_LT(Dist(p, P(1.5, 2, 0)), 1e-12);

    double start = 0, length = 0;
    GcGeometryHandle unknown{nullptr, 99, 0};
    EXPECT_EQ(GcCurveLength(unknown, &start, &length), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcCurvePointAt(cases[0].rec.h, NAN, &p), GC_STATUS_BAD_ARGUMENT);
}

TEST(GcCurveMeasures, IntersectionsMatchClosedForms) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        Rec a, b;
        std::vector<tagGPosition> expected;  // in the order along a
    };
    Case cases[] = {
        // a ray from the centre of a circle in its plane meets it once
        {"ray to circle", Line(P(1, 1, 0), U(1, 1, 0), 0, 1e30),
         Arc(P(1, 1, 0), U(0, 0, 1), U(1, 0, 0), 2, 1, 0, 2 * M_PI), {P(1 + 2 * h, 1 + 2 * h, 0)}},
        // a chord through an ellipse: two points
        {"line through ellipse", Line(P(-5, 0.5, 0), U(1, 0, 0), 0, 10),
         Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 2, 0.5, 0, 2 * M_PI),
         {P(-2 * std::sqrt(0.75), 0.5, 0), P(2 * std::sqrt(0.75), 0.5, 0)}},
        // a line through the arc's plane meets it where it pierces the plane
        {"oblique line", Line(P(0, 2, -1), U(0, 0, 1), -10, 10),
         Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 2, 1, 0, M_PI), {P(0, 2, 0)}},
        // the arc's range bounds the answer
        {"outside the arc's range", Line(P(0, -3, 0), U(0, 1, 0), 0, 1.5),
         Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 2, 1, 0, M_PI), {}},
        {"segments", Segment(P(0, 0, 0), P(2, 2, 0)), Segment(P(0, 2, 0), P(2, 0, 0)), {P(1, 1, 0)}},
        {"skew lines miss", Line(P(0, 0, 0), U(1, 0, 0), -5, 5), Line(P(0, 0, 1), U(0, 1, 0), -5, 5), {}},
        {"ray to B-curve", Line(P(0, 0, 0), U(1, 1, 0), 0, 1e30), QuarterCircleBCurve(), {P(h, h, 0)}},
        // the unit circle about (1, 0) crosses the quarter circle at 60 degrees
        {"arc and B-curve", Arc(P(1, 0, 0), U(0, 0, 1), U(1, 0, 0), 1, 1, 0, 2 * M_PI), QuarterCircleBCurve(),
         {P(0.5, std::sqrt(0.75), 0)}},
    };
    for (Case& c : cases) {
        GcCurveIntersection hits[4]{};
        int count = -1;
        ASSERT_EQ(GcIntersectCurves(c.a.h, c.b.h, 1e-6, 4, hits, &count), GC_STATUS_OK) << c.name;
        ASSERT_EQ(count, (int)c.expected.size()) << c.name;
        for (int i = 0; i < count; ++i) {
            EXPECT_LT(Dist(hits[i].point, c.expected[(size_t)i]), 1e-9) << c.name << " " << i;
            // both parameters give the point
            tagGPosition pa{}, pb{};
            ASSERT_EQ(GcCurvePointAt(c.a.h, hits[i].t1, &pa), GC_STATUS_OK);
            ASSERT_EQ(GcCurvePointAt(c.b.h, hits[i].t2, &pb), GC_STATUS_OK);
            EXPECT_LT(Dist(pa, c.expected[(size_t)i]), 1e-9) << c.name;
            EXPECT_LT(Dist(pb, c.expected[(size_t)i]), 1e-9) << c.name;
        }
    }
    int count = 0;
    EXPECT_EQ(GcIntersectCurves(cases[0].a.h, cases[0].b.h, 0, 0, nullptr, &count), GC_STATUS_BAD_ARGUMENT);
    // capacity 0 still counts
    ASSERT_EQ(GcIntersectCurves(cases[1].a.h, cases[1].b.h, 1e-6, 0, nullptr, &count), GC_STATUS_OK);
    EXPECT_EQ(count, 2);
}

TEST(GcCurveMeasures, ArcProjectedOntoAnObliquePlaneIsTheEllipseThroughTheProjectedPoints) {
    // a circle of radius 2 about (1, 2, 3) in a plane tilted about x, projected onto a plane tilted about y
    const double tilt = 0.4;
    Rec arc = Arc(P(1, 2, 3), U(0, -std::sin(tilt), std::cos(tilt)), U(1, 0, 0), 2, 1, 0.3, 0.3 + 1.5 * M_PI);
    const tagGUnitVector n = U(std::sin(0.7), 0, std::cos(0.7));
    const tagGPosition o = P(0, 0, -1);
    Rec out;
    ASSERT_EQ(GcProjectCurveToPlane(arc.h, o, n, 1e-3, &out.h), GC_STATUS_OK);
    ASSERT_EQ(out.h.type, GcRecordArc);
    const auto& e = *static_cast<const GcArcRecord*>(out.h.record);
    EXPECT_LT(e.ratio, 1.0);
    const double shift = 0.3 - e.startAngle;
    EXPECT_NEAR(e.endAngle - e.startAngle, 1.5 * M_PI, 1e-12);
    for (int k = 0; k <= 12; ++k) {
        const double t = 0.3 + 1.5 * M_PI * k / 12;
        tagGPosition p{}, q{};
        ASSERT_EQ(GcCurvePointAt(arc.h, t, &p), GC_STATUS_OK);
        const double off = (p.x - o.x) * n.x + (p.y - o.y) * n.y + (p.z - o.z) * n.z;
        const tagGPosition expected = P(p.x - off * n.x, p.y - off * n.y, p.z - off * n.z);
        ASSERT_EQ(GcCurvePointAt(out.h, t - shift, &q), GC_STATUS_OK);
        EXPECT_LT(Dist(q, expected), 1e-12) << k;
    }
    // the ellipse's semi-axes: the circle's radius, and the radius foreshortened by the planes' angle
    const double cosAngle = std::cos(tilt) * std::cos(0.7);  // the two normals' dot product
    EXPECT_NEAR(e.radius, 2.0, 1e-12);
    EXPECT_NEAR(e.ratio, cosAngle, 1e-12);

    // seen edge-on, a half circle becomes the stretch of the line it covers
    Rec half = Arc(P(0, 0, 0), U(0, 0, 1), U(1, 0, 0), 1, 1, 0, M_PI);
    Rec flat;
    ASSERT_EQ(GcProjectCurveToPlane(half.h, P(0, 0, 0), U(0, 1, 0), 1e-3, &flat.h), GC_STATUS_OK);
    ASSERT_EQ(flat.h.type, GcRecordLine);
    double start = 0, length = 0;
    ASSERT_EQ(GcCurveLength(flat.h, &start, &length), GC_STATUS_OK);
    EXPECT_NEAR(length, 2.0, 1e-12);

    // a B-curve keeps its weights: the quarter circle onto a plane along z is still the quarter circle
    Rec b = QuarterCircleBCurve();
    Rec bp;
    ASSERT_EQ(GcProjectCurveToPlane(b.h, P(0, 0, 5), U(0, 0, 1), 1e-3, &bp.h), GC_STATUS_OK);
    tagGPosition mid{};
    ASSERT_EQ(GcCurvePointAt(bp.h, 0.5, &mid), GC_STATUS_OK);
    EXPECT_LT(Dist(mid, P(std::sqrt(0.5), std::sqrt(0.5), 5)), 1e-12);

    // a line along the normal collapses to a point
    Rec along = Line(P(0, 0, 0), U(0, 0, 1), 0, 1);
    Rec none;
    EXPECT_EQ(GcProjectCurveToPlane(along.h, P(0, 0, 0), U(0, 0, 1), 1e-3, &none.h), GC_STATUS_DEGENERATE);
    EXPECT_EQ(none.h.record, nullptr);
    EXPECT_EQ(GcProjectCurveToPlane(along.h, P(0, 0, 0), McMakeUnitVector(0, 0, 0), 1e-3, &none.h),
              GC_STATUS_BAD_ARGUMENT);
}
