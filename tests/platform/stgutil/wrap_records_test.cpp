// Planar curve records wrapped onto the surface records of faces: a
// cylinder's analytic record and its B-spline record keep every length of
// the sketch; planes and cylinders that cannot take the sketch are refused.
#include <stgutil/sg_record_ops.h>
#include <stgutil/sg_wrap.h>
#include <stgutil/stgutil.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Wraps planar sketch curves onto the faces of a cylinder of radius 20 mm and height 40 mm, and
// recovers exact lines and circles from B-curves. GcWrapOp620 first prepares wrap data from a
// target record and a sketch frame. GcWrapOp621 then wraps a curve record onto an analytic target,
// or GcWrapOp622 onto a B-spline one, and the result becomes a kernel curve whose length and
// points are measured. Wrap data, surface data and records each have their own release call.
// Lengths are written in millimetres and scaled by this factor for the kernel.
constexpr double kMm = 1e-3;

GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// The B-curve record of a line of the sketch from `at` along `dir` over [0, length].
GcGeometryHandle lineRecord(GM_vector_t at, GM_vector_t dir, double length) {
    GM_LINE_sf_t sf{{at, dir}};
    int line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    GcGeometryHandle record{};
    // The interval measures a distance only if dir has unit length, as the callers' directions do.
    const GM_interval_t t{{0, length}};
    EXPECT_EQ(SgProjectCurveRecord(line, &t, 1e-9, &record), GM_ERR_OK);
    // The record does not need the line any more, so the line can go before the record is used.
    GM_ENTITY_delete(1, &line);
    return record;
}

// The other members mean something only when status is GC_STATUS_OK, since a refused wrap returns
// before they are measured. The initial -1 shows that no status was written.
struct Result {
    int status = -1;
    double length = 0;
    GM_vector_t end{};
    double maxRadiusError = 0;  // of points along the curve, from the cylinder of radius 20 mm
};

// Wraps a record through the data (analytic target when spline is null),
// then takes the wrapped record to a kernel curve as the wrap engine does.
Result wrap(const GcGeometryHandle& target, const GcBSurfaceRecord* spline, const GcWrapData& data,
            const GcGeometryHandle& curve) {
    Result r;
    SgCurveData wrapped{};
    // The target is read only in the analytic case; a B-spline target is reached through the
    // spline that GcWrapOp620 handed out.
    if (spline) GcWrapOp622(spline, &curve, &data, &wrapped, &r.status);
    else GcWrapOp621(&target, &curve, &data, &wrapped, &r.status);
    if (r.status != GC_STATUS_OK) return r;
    int kind = 0;
    EXPECT_EQ(GcWrapOp92(&wrapped, &kind), GC_STATUS_OK);
    EXPECT_EQ(kind, GC_WRAPPED_spline);
    SgCurveData converted{};
    int isConverted = 0, st = -1;
    // The wrapped record is of the spline kind, and this writes a clamped one into a second
    // record. Both own data, so both are freed below.
    GcWrapOp552(&wrapped, 1, 1e-6, &isConverted, &converted, &st);
    EXPECT_EQ(st, GC_STATUS_OK);
    EXPECT_EQ(isConverted, 1);
    GcWrapOp92(&converted, &kind);
    EXPECT_EQ(kind, GC_WRAPPED_clamped);
    int kcurve = 0;
    GM_interval_t t{};
    // The form named here has to match the record, which is clamped after the conversion.
    EXPECT_EQ(SgMakeKernelCurve(&converted, SG_CURVE_clamped_bspline, &kcurve, &t), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_find_length(kcurve, t, &r.length), GM_ERR_OK);
    // Nine evenly spaced parameters including both ends, so the last pass leaves the curve's end
    // point in r.end.
    for (int i = 0; i <= 8; ++i) {
        GM_vector_t p{};
        GM_CURVE_eval(kcurve, t.value[0] + (t.value[1] - t.value[0]) * i / 8, 0, &p);
        // The cylinder's axis is the z axis, so the distance from it is the hypotenuse of x and y.
        r.maxRadiusError = std::max(r.maxRadiusError, std::fabs(std::hypot(p.coord[0], p.coord[1]) - 20 * kMm));
        r.end = p;
    }
    GM_ENTITY_delete(1, &kcurve);
    GcFreeCurveData(&converted);
    GcFreeCurveData(&wrapped);
    return r;
}

// Gives each test a new current partition with one cylinder, and sorts its faces into the curved
// side and a flat cap.
class WrapRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(20 * kMm, 40 * kMm, &body), GM_ERR_OK);
        int n = 0;
        GM_tag_t* faces = nullptr;
        ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
        // The side is known by its cylindrical surface, and other faces go to cap_. The last such
        // face wins, so cap_ may be at either end and tests must read its height rather than
        // assume it.
        for (int i = 0; i < n; ++i) {
            int surf = 0, cls = 0;
            GM_FACE_ask_surf(faces[i], &surf);
            GM_ENTITY_ask_class(surf, &cls);
            (cls == GM_CLASS_cyl ? side_ : cap_) = faces[i];
        }
        GM_MEMORY_free(faces);
        ASSERT_NE(side_, 0);
        ASSERT_NE(cap_, 0);
    }
    GM_tag_t partition_ = 0, side_ = 0, cap_ = 0;
    // Touching the cylinder along x = 20 mm, x across the axis.
    GM_axis2_t touching_{V(20 * kMm, 0, 0), V(1, 0, 0), V(0, 1, 0)};
};

}  // namespace

TEST_F(WrapRecords, CylinderRecordsKeepLengthsAlongTheSheet) {
    GcGeometryHandle analytic{}, bspline{};
    // The same face yields two records: its analytic cylinder here, and a B-spline surface from
    // SgSurfaceRecordFromFace below.
    ASSERT_EQ(SgSurfaceRecordFromPeriodicFace(side_, 0.001, &analytic), GM_ERR_OK);
    ASSERT_EQ(analytic.type, GcRecordAnalyticSurface);
    const auto& a = *static_cast<const GcAnalyticSurfaceRecord*>(analytic.record);
    EXPECT_EQ(a.kind, GC_SURFACE_cylinder);
    EXPECT_NEAR(a.radius, 20 * kMm, 1e-12);
    EXPECT_NEAR(std::fabs(a.axis.z), 1.0, 1e-12);
    ASSERT_EQ(SgSurfaceRecordFromFace(side_, 0, 1, 1e-7, &bspline), GM_ERR_OK);

    const double s = 1 / std::sqrt(2.0);
    struct Case {
        const char* what;
        GM_vector_t dir;
        double length;  // mm
        GM_vector_t end;
    };
    // A length d across the axis becomes an angle d / 20 mm, and a length along the axis is kept.
    // So 10 mm across ends at 0.5 radians. At 45 degrees the length sqrt(200), about 14.14 mm,
    // splits into 10 mm each way, which ends at the same angle and 10 mm up.
    const Case cases[] = {
        {"across the axis", V(0, 1, 0), 10, V(20 * kMm * std::cos(0.5), 20 * kMm * std::sin(0.5), 0)},
        {"along the axis", V(0, 0, 1), 6, V(20 * kMm, 0, 6 * kMm)},
        {"at 45 degrees", V(0, s, s), std::sqrt(200.0),
         V(20 * kMm * std::cos(0.5), 20 * kMm * std::sin(0.5), 10 * kMm)},
    };
    for (const GcGeometryHandle* target : {&analytic, &bspline}) {
        SCOPED_TRACE(target == &analytic ? "analytic" : "B-spline");
        GcWrapData data{};
        GcBSurfaceRecord* spline = nullptr;
        int st = -1;
        // A spline is handed out only for the B-spline target, so whether it is null decides which
        // wrap operation applies afterwards.
        GcWrapOp620(target, &touching_, &data, &spline, &st);
        ASSERT_EQ(st, GC_STATUS_OK);
        EXPECT_EQ(spline != nullptr, target == &bspline);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            GcGeometryHandle line = lineRecord(V(20 * kMm, 0, 0), c.dir, c.length * kMm);
            const Result r = wrap(*target, spline, data, line);
            ASSERT_EQ(r.status, GC_STATUS_OK);
            // Developing a cylinder does not stretch it, so the length on the surface equals the
            // length in the sketch.
            EXPECT_NEAR(r.length / kMm, c.length, 1e-6);
            EXPECT_LT(r.maxRadiusError, 1e-8);
            EXPECT_NEAR(r.end.coord[0], c.end.coord[0], 1e-8);
            EXPECT_NEAR(r.end.coord[1], c.end.coord[1], 1e-8);
            EXPECT_NEAR(r.end.coord[2], c.end.coord[2], 1e-8);
            SgFreeGeometryRecord(&line);
        }
        // The other operation refuses the target's kind.
        GcGeometryHandle line = lineRecord(V(20 * kMm, 0, 0), V(0, 0, 1), 6 * kMm);
        // Stays empty through the refused call, so there is nothing to free.
        SgCurveData none{};
        if (spline) GcWrapOp621(&analytic, &line, &data, &none, &st);
        else GcWrapOp622(static_cast<const GcBSurfaceRecord*>(bspline.record), &line, &data, &none, &st);
        EXPECT_EQ(st, GC_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(none.poles, nullptr);
        SgFreeGeometryRecord(&line);
        // On the analytic pass the spline is null here.
        GcFreeSurfaceData(spline);
        GcFreeWrapData(&data);
        // Freeing resets the surface tag, which the tests read as the sign of whether wrap data
        // are set up.
        EXPECT_EQ(data.surface, 0);
    }
    SgFreeSurfaceRecord(&analytic);
    SgFreeSurfaceRecord(&bspline);
}

TEST_F(WrapRecords, TargetsThatCannotTakeTheSketchAreRefused) {
    GcGeometryHandle cylinder{}, cap{};
    ASSERT_EQ(SgSurfaceRecordFromPeriodicFace(side_, 0.001, &cylinder), GM_ERR_OK);
    ASSERT_EQ(SgSurfaceRecordFromPeriodicFace(cap_, 0.001, &cap), GM_ERR_OK);
    EXPECT_EQ(static_cast<const GcAnalyticSurfaceRecord*>(cap.record)->kind, GC_SURFACE_plane);
    // The second vector of a frame is the normal of the sketch plane. This plane is parallel to
    // the caps, while touching_ has its normal along x and so runs parallel to the axis.
    const GM_axis2_t acrossAxis{V(0, 0, 50 * kMm), V(0, 0, 1), V(1, 0, 0)};
    struct Case {
        const char* what;
        const GcGeometryHandle* target;
        GM_axis2_t plane;
        int status;
    };
    // The same two planes swap roles between the targets: acrossAxis suits the cap but not the
    // cylinder, and touching_ suits the cylinder but not the cap. A frame with a NaN is a bad
    // argument, not a failed development.
    const Case cases[] = {
        {"cylinder, sketch across its axis", &cylinder, acrossAxis, GC_WRAP_not_developed},
        {"cap, sketch square to it", &cap, touching_, GC_WRAP_not_developed},
        {"cap, sketch parallel", &cap, acrossAxis, GC_STATUS_OK},
        {"frame not finite", &cylinder, GM_axis2_t{V(NAN, 0, 0), V(1, 0, 0), V(0, 1, 0)}, GC_STATUS_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GcWrapData data{};
        GcBSurfaceRecord* spline = nullptr;
        int st = -1;
        GcWrapOp620(c.target, &c.plane, &data, &spline, &st);
        EXPECT_EQ(st, c.status);
        // Only a successful call leaves a surface in the data.
        EXPECT_EQ(data.surface != 0, c.status == GC_STATUS_OK);
        if (st == GC_STATUS_OK) {
            // A circle of radius 3 on the parallel sketch lands on the cap's plane (z 0 or 40 mm),
            // its length kept.
            GM_CIRCLE_sf_t sf{{V(5 * kMm, 0, 50 * kMm), V(0, 0, 1), V(1, 0, 0)}, 3 * kMm};
            int circle = 0;
            ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
            GcGeometryHandle record{};
            const GM_interval_t whole{{0, 2 * M_PI}};
            ASSERT_EQ(SgProjectCurveRecord(circle, &whole, 1e-9, &record), GM_ERR_OK);
            SgCurveData wrapped{};
            GcWrapOp621(c.target, &record, &data, &wrapped, &st);
            ASSERT_EQ(st, GC_STATUS_OK);
            int kcurve = 0;
            GM_interval_t t{};
            // The wrapped record goes to the kernel directly in its spline form, without the
            // clamping that GcWrapOp552 does in wrap().
            ASSERT_EQ(SgMakeKernelCurve(&wrapped, SG_CURVE_bspline, &kcurve, &t), GM_ERR_OK);
            double length = 0;
            GM_CURVE_find_length(kcurve, t, &length);
            // The circumference at radius 3 mm is 2 pi * 3 = 6 pi mm.
            EXPECT_NEAR(length / kMm, 6 * M_PI, 1e-6);
            GM_vector_t p{};
            GM_CURVE_eval(kcurve, t.value[0], 0, &p);
            // The cap is the target in the one case that succeeds, so its record gives the height
            // to expect whichever end it is.
            EXPECT_NEAR(p.coord[2], static_cast<const GcAnalyticSurfaceRecord*>(cap.record)->origin.z, 1e-12);
            GM_ENTITY_delete(1, &kcurve);
            GcFreeCurveData(&wrapped);
            SgFreeGeometryRecord(&record);
        }
        GcFreeWrapData(&data);
    }
    // A curve wholly beyond a B-spline target's domain: 14.
    GcGeometryHandle bspline{};
    ASSERT_EQ(SgSurfaceRecordFromFace(side_, 0, 1, 1e-7, &bspline), GM_ERR_OK);
    GcWrapData data{};
    GcBSurfaceRecord* spline = nullptr;
    int st = -1;
    GcWrapOp620(&bspline, &touching_, &data, &spline, &st);
    ASSERT_EQ(st, GC_STATUS_OK);
    // The line runs from z = 100 to 106 mm, while the face is only 40 mm high.
    GcGeometryHandle far = lineRecord(V(20 * kMm, 0, 100 * kMm), V(0, 0, 1), 6 * kMm);
    SgCurveData wrapped{};
    GcWrapOp622(spline, &far, &data, &wrapped, &st);
    EXPECT_EQ(st, GC_WRAP_outside);
    // With nothing handed out, the refused record needs no release, but the line, the spline and
    // the wrap data still do.
    EXPECT_EQ(wrapped.poles, nullptr);
    SgFreeGeometryRecord(&far);
    GcFreeSurfaceData(spline);
    GcFreeWrapData(&data);
    SgFreeSurfaceRecord(&bspline);

    int kind = 0, converted = 0;
    SgCurveData out{};
    // GcWrapOp92 reports a null record through its return value, GcWrapOp552 through its status
    // argument.
    EXPECT_EQ(GcWrapOp92(nullptr, &kind), GC_STATUS_BAD_ARGUMENT);
    GcWrapOp552(nullptr, 1, 1e-6, &converted, &out, &st);
    EXPECT_EQ(st, GC_STATUS_BAD_ARGUMENT);
    GcGeometryHandle none{};
    EXPECT_EQ(SgSurfaceRecordFromPeriodicFace(side_, NAN, &none), GM_ERR_bad_argument);
    SgFreeSurfaceRecord(&cylinder);
    SgFreeSurfaceRecord(&cap);
}

namespace {

// A kernel B-curve (SgMakeKernelCurve of the record) of a kernel curve over
// an interval, as a wrapped record becomes one.
int bcurveOf(int curve, GM_interval_t t, GM_interval_t* made) {
    // The curve goes into a record handle, from there into curve data, and from the data into a
    // kernel B-curve. The data and the handle are released separately. The interval written to
    // made belongs to the new B-curve, so callers evaluate with it and not with t.
    GcGeometryHandle record{};
    EXPECT_EQ(SgProjectCurveRecord(curve, &t, 1e-9, &record), GM_ERR_OK);
    SgCurveData* data = nullptr;
    EXPECT_EQ(GcCurveRecordFromHandle(&record, &data), GC_STATUS_OK);
    int bcurve = 0;
    EXPECT_EQ(SgMakeKernelCurve(data, SG_CURVE_bspline, &bcurve, made), GM_ERR_OK);
    GcFreeRecord(data);
    SgFreeGeometryRecord(&record);
    return bcurve;
}

}  // namespace

// Lines and circles held as B-curves become the exact kernel curve again,
// starting where the B-curve starts and as long; anything else stays as it
// is: a polyline with a corner, an arc of an ellipse, a non-rational curve.
TEST_F(WrapRecords, ExactLinesAndCirclesComeBackFromTheirBCurves) {
    // When cls is 0 the length is not looked at.
    struct Case {
        const char* what;
        int curve;
        GM_interval_t interval;
        int cls;        // of the exact curve, 0: none
        double length;  // mm
    };
    int line = 0, circle = 0, ellipse = 0, corner = 0;
    GM_LINE_sf_t lsf{{V(1 * kMm, 2 * kMm, 3 * kMm), V(0.6, 0.8, 0)}};
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    GM_CIRCLE_sf_t csf{{V(0, 0, 5 * kMm), V(0, 0, 1), V(1, 0, 0)}, 3 * kMm};
    ASSERT_EQ(GM_CIRCLE_create(&csf, &circle), GM_ERR_OK);
    // The radii differ by 0.1 mm, far more than the tolerance of 1e-10, so an arc of this must not
    // pass for a circle.
    GM_ELLIPSE_sf_t esf{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}, 3 * kMm, 2.9 * kMm};
    ASSERT_EQ(GM_ELLIPSE_create(&esf, &ellipse), GM_ERR_OK);
    {
        // Two legs of 10 mm meeting at a right angle at knot 1. The multiplicities add up to 5,
        // which is 3 poles + degree 1 + 1, as a B-curve needs.
        double poles[] = {0, 0, 0, 10 * kMm, 0, 0, 10 * kMm, 10 * kMm, 0};
        int mult[] = {2, 1, 2};
        double knots[] = {0, 1, 2};
        GM_BCURVE_sf_t sf{};
        sf.degree = 1;
        sf.n_vertices = 3;
        sf.vertex_dim = 3;
        sf.vertex = poles;
        sf.n_knots = 3;
        sf.knot_mult = mult;
        sf.knot = knots;
        ASSERT_EQ(GM_BCURVE_create(&sf, &corner), GM_ERR_OK);
    }
    const double pi = std::acos(-1.0);
    // The arc lengths are radius times angle: 3 * 1.5 pi = 4.5 pi for three quarters, and 3 * 0.1
    // = 0.3 for the small arc.
    const Case cases[] = {
        {"a line", line, {{0, 10 * kMm}}, GM_CLASS_line, 10},
        {"a whole circle", circle, {{0, 2 * pi}}, GM_CLASS_circle, 6 * pi},
        {"an arc of three quarters from 1", circle, {{1, 1 + 1.5 * pi}}, GM_CLASS_circle, 4.5 * pi},
        {"a small arc", circle, {{0.2, 0.3}}, GM_CLASS_circle, 0.3},
        {"an ellipse's arc", ellipse, {{0, 2}}, 0, 0},
        {"a polyline with a corner", corner, {{0, 2}}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GM_interval_t made{};
        const int bcurve = bcurveOf(c.curve, c.interval, &made);
        ASSERT_NE(bcurve, 0);
        int exact = -1;
        // Marker values that no case should produce, so an untouched interval can be told from a
        // written one.
        GM_interval_t exactInterval{{-7, -7}};
        ASSERT_EQ(SgExactCurveOfBCurve(bcurve, &made, 1e-10, &exact, &exactInterval), GM_ERR_OK);
        // Finding no exact curve is not an error: the call succeeds, gives tag 0 and leaves the
        // interval alone.
        if (!c.cls) {
            EXPECT_EQ(exact, 0);
            EXPECT_EQ(exactInterval.value[0], -7);
        } else {
            ASSERT_NE(exact, 0);
            int cls = 0;
            GM_ENTITY_ask_class(exact, &cls);
            EXPECT_EQ(cls, c.cls);
            double length = 0;
            // The length is taken over the returned interval, because the exact line or circle
            // itself is not trimmed to the B-curve's extent.
            ASSERT_EQ(GM_CURVE_find_length(exact, exactInterval, &length), GM_ERR_OK);
            EXPECT_NEAR(length / kMm, c.length, 1e-9);
            // The same ends and the same middle.
            for (double f : {0.0, 0.5, 1.0}) {
                GM_vector_t p{}, q{};
                GM_CURVE_eval(bcurve, made.value[0] + f * (made.value[1] - made.value[0]), 0, &p);
                GM_CURVE_eval(exact, exactInterval.value[0] + f * (exactInterval.value[1] - exactInterval.value[0]), 0,
                              &q);
                // The middle is compared only for lines. A rational B-curve does not run round a
                // circle at constant speed, so half of its parameter range need not be half of the
                // angle; the ends must agree in both cases.
                if (c.cls == GM_CLASS_line || f != 0.5) {
                    EXPECT_NEAR(std::hypot(p.coord[0] - q.coord[0], p.coord[1] - q.coord[1], p.coord[2] - q.coord[2]),
                                0, 1e-12)
                        << f;
                }
            }
            GM_ENTITY_delete(1, &exact);
        }
        GM_ENTITY_delete(1, &bcurve);
    }
    // Bad numbers are refused.
    int exact = 0;
    GM_interval_t out{};
    const GM_interval_t nan{{std::nan(""), 1}};
    // The numbers are checked even for a curve that would be left as it is: the same line with
    // good numbers returns GM_ERR_OK below.
    EXPECT_EQ(SgExactCurveOfBCurve(line, &nan, 1e-10, &exact, &out), GM_ERR_bad_argument);
    const GM_interval_t ok{{0, 1e-3}};
    EXPECT_EQ(SgExactCurveOfBCurve(line, &ok, std::nan(""), &exact, &out), GM_ERR_bad_argument);
    EXPECT_EQ(SgExactCurveOfBCurve(line, &ok, 1e-10, &exact, &out), GM_ERR_OK);  // not a B-curve: left
    EXPECT_EQ(exact, 0);
}

// A plane face reaches the wrap as its B-spline form (degree 1 both ways):
// the wrap data treat it as its plane, a sketch above it parallel moves a
// line onto it keeping its 10, a sketch plane tilted to it is refused (5).
TEST_F(WrapRecords, FlatRecordIsWrappedOntoAsItsPlane) {
    GcGeometryHandle record{};
    ASSERT_EQ(SgSurfaceRecordFromFace(cap_, 0, 1, 1e-6, &record), GM_ERR_OK);
    ASSERT_EQ(record.type, GcRecordBSurface);
    const auto* flat = static_cast<const GcBSurfaceRecord*>(record.record);
    ASSERT_EQ(flat->uDegree, 1);
    ASSERT_EQ(flat->vDegree, 1);
    GM_vector_t capPoint{};
    {
        int surf = 0;
        GM_FACE_ask_surf(cap_, &surf);
        GM_PLANE_sf_t sf{};
        ASSERT_EQ(GM_PLANE_ask(surf, &sf), GM_ERR_OK);
        // The cap may be at either end of the cylinder, so its height comes from the kernel plane.
        capPoint = sf.basis_set.location;
    }
    // The sketch lies 10 mm above the cap, so the wrapped line has to move down by that much to
    // pass the height check.
    const double above = capPoint.coord[2] + 10 * kMm;
    const GM_axis2_t parallel{V(0, 0, above), V(0, 0, 1), V(1, 0, 0)};
    GcWrapData data{};
    GcBSurfaceRecord* spline = nullptr;
    int status = -1;
    GcWrapOp620(&record, &parallel, &data, &spline, &status);
    ASSERT_EQ(status, GC_STATUS_OK);
    // The record is in B-spline form, so a spline is handed out and GcWrapOp622 is the operation
    // to use, even though the data hold a plane.
    ASSERT_NE(spline, nullptr);
    int cls = 0;
    GM_ENTITY_ask_class(data.surface, &cls);
    EXPECT_EQ(cls, GM_CLASS_plane);
    GcGeometryHandle line = lineRecord(V(-5 * kMm, 2 * kMm, above), V(1, 0, 0), 10 * kMm);
    SgCurveData wrapped{};
    GcWrapOp622(spline, &line, &data, &wrapped, &status);
    ASSERT_EQ(status, GC_STATUS_OK);
    int kcurve = 0;
    GM_interval_t t{};
    ASSERT_EQ(SgMakeKernelCurve(&wrapped, SG_CURVE_bspline, &kcurve, &t), GM_ERR_OK);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(kcurve, t, &length), GM_ERR_OK);
    EXPECT_NEAR(length / kMm, 10, 1e-9);
    // Both ends must have dropped to the cap's height, while the start and end of the sketch line
    // were 10 mm above it.
    for (int end = 0; end < 2; ++end) {
        GM_vector_t p{};
        GM_CURVE_eval(kcurve, t.value[end], 0, &p);
        EXPECT_NEAR(p.coord[2], capPoint.coord[2], 1e-12);
    }
    GM_ENTITY_delete(1, &kcurve);
    GcFreeCurveData(&wrapped);
    GcFreeWrapData(&data);
    GcFreeSurfaceData(spline);
    // Tilted by a degree: not parallel, nothing handed out.
    const double a = std::acos(-1.0) / 180;
    // The normal leans from z towards y by one degree, to about (0, 0.0175, 0.9998), and still has
    // unit length.
    const GM_axis2_t tilted{V(0, 0, above), V(0, std::sin(a), std::cos(a)), V(1, 0, 0)};
    // The old spline has been freed; clearing the pointer lets the check below show that the
    // refused call handed out none.
    spline = nullptr;
    GcWrapOp620(&record, &tilted, &data, &spline, &status);
    EXPECT_EQ(status, GC_WRAP_not_developed);
    EXPECT_EQ(spline, nullptr);
    // The data were freed after the first wrap and reused here, and the refusal leaves them
    // without a surface, so they need no second release.
    EXPECT_EQ(data.surface, 0);
    SgFreeSurfaceRecord(&record);
    SgFreeGeometryRecord(&line);
}
