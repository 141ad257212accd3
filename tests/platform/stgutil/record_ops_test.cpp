// Record operations for wraps and curve merges: planes, tangents and
// distances of curve records, kernel curves as records, the cut and merge
// of curve records, and face surfaces as records joined into one.
#include <stgutil/sg_record_ops.h>

#include <geomcore/gc_chains.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <stgutil/sg_table.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives each test an empty partition of its own and makes it current, so that kernel entities from
// one test do not mix with another's.
class RecordOps : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running without a partition.
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    }
    GM_tag_t partition_ = 0;
};

template <class R>
GcGeometryHandle handleOf(const R& r, unsigned char type) {
    // The handle gets a heap copy because callers pass it to GcFreeObject. A plain memory copy is
    // enough only while the record types are trivially copyable.
    void* block = std::malloc(sizeof(R));
    std::memcpy(block, &r, sizeof(R));
    return GcGeometryHandle{block, type, 0};
}

// A ratio of 1.0 makes the ellipse a circle, here about the z axis through the origin.
GcGeometryHandle circleArc(double radius) {
    GcArcRecord arc{};
    EXPECT_EQ(GcMakeArcFromConic({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, radius, 1.0, &arc), GC_STATUS_OK);
    return handleOf(arc, GcRecordArc);
}

// Starts at the origin with a unit direction, so the parameter, 0 to 10, is also the x coordinate.
GcGeometryHandle lineAlongX() {
    return handleOf(GcLineRecord{{0, 0, 0}, {1, 0, 0}, 0.0, 10.0}, GcRecordLine);
}

// A polyline record of the spline library through the points.
SgCurveData* polyline(std::initializer_list<tagGPosition> points) {
    // The list is only needed while the record is built from it and is freed before returning. The
    // record belongs to the caller, who frees it with GcFreeRecord.
    SgPointList* list = nullptr;
    int st = 0;
    GcOp69(static_cast<int>(points.size()), &list, &st);
    EXPECT_EQ(st, GC_STATUS_OK);
    int i = 0;
    for (const tagGPosition& p : points) {
        // Coordinates lie packed in threes, so point i starts at index 3 * i.
        list->points[3 * i] = p.x, list->points[3 * i + 1] = p.y, list->points[3 * i + 2] = p.z;
        ++i;
    }
    SgCurveData* record = nullptr;
    GcOp356(list, &record, &st);
    EXPECT_EQ(st, GC_STATUS_OK);
    GcFreeCurveByTable(list);
    return record;
}

// Length and end points of the curve a record describes.
struct Measured {
    double length = -1;
    double start[3] = {0, 0, 0};
    double end[3] = {0, 0, 0};
};
// Checks a record by way of the kernel: a temporary curve is built from it, its length is taken
// over the whole interval, and it is evaluated at both interval ends. The curve is deleted before
// returning, so only plain numbers leave the function.
Measured measure(const SgCurveData& record) {
    Measured m;
    int curve = 0;
    GM_interval_t interval{};
    EXPECT_EQ(SgMakeKernelCurve(&record, record.type, &curve, &interval), GM_ERR_OK);
    EXPECT_EQ(SgAskCurveLength(curve, &interval, &m.length), GM_ERR_OK);
    GM_vector_t p[1]{};
    EXPECT_EQ(GM_CURVE_eval(curve, interval.value[0], 0, p), GM_ERR_OK);
    std::memcpy(m.start, p[0].coord, sizeof m.start);
    EXPECT_EQ(GM_CURVE_eval(curve, interval.value[1], 0, p), GM_ERR_OK);
    std::memcpy(m.end, p[0].coord, sizeof m.end);
    GM_ENTITY_delete(1, &curve);
    return m;
}

void expectAt(const double* p, double x, double y, double z, double tol = 1e-9) {
    EXPECT_NEAR(p[0], x, tol);
    EXPECT_NEAR(p[1], y, tol);
    EXPECT_NEAR(p[2], z, tol);
}

// A clamped quarter circle of radius r about the z axis from angle a0, as
// a rational record of the spline library.
SgCurveData quarter(double r, double a0) {
    // The kernel circle is turned into a B-curve over a0 to a0 + pi / 2, and that into a record.
    // Both kernel entities can go once the record exists. The caller owns the record's arrays and
    // frees them with GcFreeCurveData.
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = r;
    int circle = 0, bcurve = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_CURVE_make_bcurve(circle, GM_interval_t{{a0, a0 + M_PI / 2}}, nullptr, 1e-9, &bcurve, &exact),
              GM_ERR_OK);
    SgCurveData record{};
    EXPECT_EQ(SgCurveRecordFromBCurve(bcurve, &record), GM_ERR_OK);
    GM_ENTITY_delete(1, &bcurve);
    GM_ENTITY_delete(1, &circle);
    return record;
}

}  // namespace

TEST_F(RecordOps, PlaneTangentAndDistanceOfCurveRecords) {
    GcGeometryHandle arc = circleArc(2.0), line = lineAlongX();
    tagGUnitVector n{};
    int st = -1;
    EXPECT_EQ(GcConvertToSplineCurve(&arc, 1e-6, &n, &st), GC_STATUS_OK);
    EXPECT_EQ(st, GC_STATUS_OK);
    // Only the direction of the normal's line is fixed, not its sign, so either way along z is
    // accepted.
    EXPECT_NEAR(std::fabs(n.z), 1.0, 1e-9);
    // Infinitely many planes contain a straight line, so there is no single normal to give. The
    // status is both returned and stored in st.
    EXPECT_EQ(GcConvertToSplineCurve(&line, 1e-6, &n, &st), GC_STATUS_NO_PLANE);
    EXPECT_EQ(st, GC_STATUS_NO_PLANE);
    // The tolerance must be a positive number: neither NaN nor zero passes.
    EXPECT_EQ(GcConvertToSplineCurve(&arc, NAN, &n, &st), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(GcConvertToSplineCurve(&arc, 0.0, &n, &st), GC_STATUS_BAD_ARGUMENT);

    tagGPosition p{};
    tagGUnitVector t{};
    // A quarter turn on radius 2 leads to (0, 2), where the curve runs towards negative x.
    ASSERT_EQ(GcCurveEvaluateAt(&arc, M_PI / 2, &p, &t), GC_STATUS_OK);
    EXPECT_NEAR(p.x, 0, 1e-9); EXPECT_NEAR(p.y, 2, 1e-9);
    EXPECT_NEAR(t.x, -1, 1e-6); EXPECT_NEAR(t.y, 0, 1e-6);
    ASSERT_EQ(GcCurveEvaluateAt(&line, 4.0, &p, &t), GC_STATUS_OK);
    EXPECT_NEAR(p.x, 4, 1e-12); EXPECT_NEAR(t.x, 1, 1e-12);
    EXPECT_EQ(GcCurveEvaluateAt(&line, INFINITY, &p, &t), GC_STATUS_BAD_ARGUMENT);

    struct Case {
        tagGPosition point;
        double distance;
    };
    // A point outside, 5 - 2 = 3 away; the centre, which is 2 from the whole curve and has no
    // single nearest point; and a point 4 straight above (0, 2, 0).
    for (const Case& c : {Case{{5, 0, 0}, 3.0}, Case{{0, 0, 0}, 2.0}, Case{{0, 2, 4}, 4.0}}) {
        double d = -1;
        EXPECT_EQ(GcDistancePointToCurve(&arc, &c.point, &d, &st), GC_STATUS_OK);
        EXPECT_EQ(st, GC_STATUS_OK);
        EXPECT_NEAR(d, c.distance, 1e-6);
    }
    double d = -1;
    // The segment ends at x = 10, so the distance is the hypotenuse of 3 and 4, which is 5. The
    // infinite line would give 4.
    const tagGPosition beyond{13, 0, 4}, bad{NAN, 0, 0};
    EXPECT_EQ(GcDistancePointToCurve(&line, &beyond, &d, &st), GC_STATUS_OK);
    EXPECT_NEAR(d, 5.0, 1e-9);  // to the end of the segment, not the infinite line
    EXPECT_EQ(GcDistancePointToCurve(&line, &bad, &d, &st), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(st, GC_STATUS_BAD_ARGUMENT);
    GcFreeObject(&arc);
    GcFreeObject(&line);
}

TEST_F(RecordOps, KernelCurveOverAnIntervalAsBCurveRecord) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = 3.0;
    int circle = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    GcGeometryHandle record{};
    // Half a turn on radius 3: length 3 * pi, from (3, 0, 0) to (-3, 0, 0).
    const GM_interval_t half{{0, M_PI}};
    ASSERT_EQ(SgProjectCurveRecord(circle, &half, 1e-6, &record), GM_ERR_OK);
    EXPECT_EQ(record.type, GcRecordBCurve);
    double start = 0, length = 0;
    ASSERT_EQ(GcCurveLength(record, &start, &length), GC_STATUS_OK);
    EXPECT_NEAR(length, 3 * M_PI, 1e-6);
    tagGPosition a{}, b{};
    ASSERT_EQ(GcCurveEndPoints(record, &a, &b), GC_STATUS_OK);
    EXPECT_NEAR(a.x, 3, 1e-9);
    EXPECT_NEAR(b.x, -3, 1e-9);
    EXPECT_NEAR(b.y, 0, 1e-9);
    SgFreeGeometryRecord(&record);

    // An empty interval, a reversed one and one with NaN are refused, and the handle comes back
    // without a record.
    for (const GM_interval_t& bad : {GM_interval_t{{1, 1}}, GM_interval_t{{2, 1}}, GM_interval_t{{0, NAN}}}) {
        EXPECT_EQ(SgProjectCurveRecord(circle, &bad, 1e-6, &record), GM_ERR_bad_argument);
        EXPECT_EQ(record.record, nullptr);
    }
    EXPECT_EQ(SgProjectCurveRecord(circle, &half, -1.0, &record), GM_ERR_bad_argument);
}

TEST_F(RecordOps, CutAndMergeOfCurveRecords) {
    // 10 along x, then 5 along y: 15 in all, measured along the chords.
    SgCurveData* bend = polyline({{0, 0, 0}, {10, 0, 0}, {10, 5, 0}});
    ASSERT_NE(bend, nullptr);
    // The piece between chord lengths 2 and 12.
    SgCurveData piece{};
    int st = -1;
    GcMergeOp471(bend, 2.0, 12.0, &piece, &st);
    ASSERT_EQ(st, GC_STATUS_OK);
    Measured m = measure(piece);
    // From 2 to 12 there are 8 left along x and 2 more up y, so the piece is 10 long and ends at
    // (10, 2, 0).
    EXPECT_NEAR(m.length, 10.0, 1e-9);
    expectAt(m.start, 2, 0, 0);
    expectAt(m.end, 10, 2, 0);
    GcFreeCurveData(&piece);
    // Reversed, empty, before the start, past the end at 15, and NaN. Each must leave the piece
    // without poles, so that there is nothing to free.
    for (const auto& bad : {std::pair{12.0, 2.0}, std::pair{5.0, 5.0}, std::pair{-1.0, 4.0}, std::pair{2.0, 15.5},
                            std::pair{double(NAN), 4.0}}) {
        GcMergeOp471(bend, bad.first, bad.second, &piece, &st);
        EXPECT_NE(st, GC_STATUS_OK) << bad.first << " " << bad.second;
        EXPECT_EQ(piece.poles, nullptr);
    }

    // Pieces joined head to tail merge into one curve of their whole length;
    // a start within the gap is moved onto the end before it.
    struct Case {
        const char* name;
        tagGPosition nextStart;
        int status;
    };
    // Against a permitted gap of 0.01, distances of 0 and 0.005 join, and 0.5 does not.
    for (const Case& c : {Case{"touching", {10, 5, 0}, GC_STATUS_OK}, Case{"within gap", {10, 5.005, 0}, GC_STATUS_OK},
                          Case{"apart", {10, 5.5, 0}, GC_STATUS_DEGENERATE}}) {
        SCOPED_TRACE(c.name);
        SgCurveData* back = polyline({c.nextStart, {0, 5, 0}});
        // These are shallow copies that share their arrays with bend and back. Both must outlive
        // the merge, and the copies must not be freed themselves.
        const SgCurveData pieces[2] = {*bend, *back};
        SgCurveData merged{};
        GcMergeOp411(2, pieces, GC_MERGE_in_order, 0.01, GC_MERGE_keep_corners, &merged, &st);
        ASSERT_EQ(st, c.status);
        if (st == GC_STATUS_OK) {
            EXPECT_EQ(merged.degree, 1);
            m = measure(merged);
            // The bend gives 15 and the second piece 10. The corners between them are kept, so the
            // result stays a polyline of degree 1.
            EXPECT_NEAR(m.length, 25.0, 1e-4);
            expectAt(m.start, 0, 0, 0);
            expectAt(m.end, 0, 5, 0);
        } else {
            EXPECT_EQ(merged.poles, nullptr);
        }
        // Runs after a refused merge too, when the record has no poles.
        GcFreeCurveData(&merged);
        GcFreeRecord(back);
    }
    SgCurveData merged{};
    // The order must be named, so 0 is refused, and the permitted gap may not be negative.
    GcMergeOp411(1, bend, 0, 0.01, GC_MERGE_keep_corners, &merged, &st);
    EXPECT_EQ(st, GC_STATUS_BAD_ARGUMENT);
    GcMergeOp411(1, bend, GC_MERGE_in_order, -0.01, GC_MERGE_keep_corners, &merged, &st);
    EXPECT_EQ(st, GC_STATUS_BAD_ARGUMENT);

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(GcWriteCurve(f, bend), GC_STATUS_OK);
    // Going from writing to reading on one stream needs a repositioning in between.
    std::rewind(f);
    char text[512] = {};
    // One byte less than the buffer, so the text keeps its closing zero.
    const size_t got = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    EXPECT_GT(got, 0u);
    // rfind from position 0 tests the beginning only, so the lines after the first pole are left
    // open. Knots are written as value and multiplicity: 2 + 1 + 2 = 5, which is 3 poles + degree
    // 1 + 1.
    EXPECT_EQ(std::string(text).rfind("type 27 degree 1 poles 3 rational 0\ninterval 0 15\nknots 3 0:2 10:1 15:2\n0 0 0 0 1\n", 0), 0u)
        << text;
    EXPECT_EQ(GcWriteCurve(nullptr, bend), GC_STATUS_BAD_ARGUMENT);
    GcFreeRecord(bend);
}

TEST_F(RecordOps, TwoQuarterArcsMergeIntoAHalfCircle) {
    // The first arc runs from (5, 0) to (0, 5), and the second goes on from there to (-5, 0).
    SgCurveData first = quarter(5.0, 0.0), second = quarter(5.0, M_PI / 2);
    const SgCurveData pieces[2] = {first, second};
    SgCurveData merged{};
    int st = -1;
    GcMergeOp411(2, pieces, GC_MERGE_in_order, 0.01, GC_MERGE_keep_corners, &merged, &st);
    ASSERT_EQ(st, GC_STATUS_OK);
    // Degree and weights have to survive the merge, because a curve without weights cannot follow
    // a circle exactly.
    EXPECT_EQ(merged.degree, 2);
    EXPECT_EQ(merged.rational, 1);
    const Measured m = measure(merged);
    EXPECT_NEAR(m.length, 5 * M_PI, 1e-6);
    expectAt(m.start, 5, 0, 0);
    expectAt(m.end, -5, 0, 0);
    // The wrong order does not join.
    const SgCurveData swapped[2] = {second, first};
    SgCurveData none{};
    // Swapped, the first piece ends at (-5, 0) and the next starts at (5, 0), a gap of 10 against
    // the permitted 0.01.
    GcMergeOp411(2, swapped, GC_MERGE_in_order, 0.01, GC_MERGE_keep_corners, &none, &st);
    EXPECT_EQ(st, GC_STATUS_DEGENERATE);
    GcFreeCurveData(&merged);
    // Only the originals are freed. pieces and swapped hold copies that share the same arrays.
    GcFreeCurveData(&first);
    GcFreeCurveData(&second);
}

namespace {

// A patch over x in [x0, x1], y in [y0, y1]: degree 2 along x with its middle
// row of poles raised by `bulge`, degree 1 along y; knots [0, 1] both ways.
// transpose: x runs along v; reverse: x runs from x1 to x0.
GcBSurfaceRecord* patch(double x0, double x1, double y0, double y1, double bulge, bool transpose = false,
                        bool reverse = false) {
    // Swapping u and v swaps the degrees and the pole counts with them. The caller frees the
    // record with GcFreeSurfaceData.
    GcBSurfaceRecord* s = transpose ? GcAllocBSurfaceRecord(1, 2, 2, 3) : GcAllocBSurfaceRecord(2, 1, 3, 2);
    const double xs[3] = {x0, (x0 + x1) / 2, x1};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) {
            // Reversing changes only which x a row gets. The bulge goes with the middle row, which
            // is the same from both ends.
            const int ix = reverse ? 2 - i : i;
            // The v index runs fastest. For i = 1, j = 1 the pole is 1 * 2 + 1 = 3, or 1 * 3 + 1 =
            // 4 when transposed.
            const int idx = transpose ? j * 3 + i : i * 2 + j;
            double* q = s->poles + 4 * idx;
            // Each pole takes four numbers, the last being its weight. With weight 1 the first
            // three are the plain coordinates.
            q[0] = xs[ix], q[1] = j ? y1 : y0, q[2] = ix == 1 ? bulge : 0.0, q[3] = 1.0;
        }
    // A knot vector has poles + degree + 1 entries: 3 + 2 + 1 = 6 and 2 + 1 + 1 = 4. Repeating the
    // end values makes the patch start and end on its outer poles.
    const double k2[6] = {0, 0, 0, 1, 1, 1}, k1[4] = {0, 0, 1, 1};
    std::memcpy(transpose ? s->vKnots : s->uKnots, k2, sizeof k2);
    std::memcpy(transpose ? s->uKnots : s->vKnots, k1, sizeof k1);
    EXPECT_TRUE(GcIsValidSplineSurface(*s));
    return s;
}

tagGPosition at(const GcBSurfaceRecord& s, double u, double v) {
    tagGPosition p{};
    EXPECT_EQ(GcEvalBSurface(s, u, v, &p), GC_STATUS_OK);
    return p;
}

void expectSame(const tagGPosition& a, const tagGPosition& b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}

}  // namespace

TEST_F(RecordOps, SurfacesJoinAlongAWholeCommonSide) {
    GcBSurfaceRecord* a = patch(0, 10, 0, 5, 2);
    GcBSurfaceRecord* b = patch(10, 20, 0, 5, -3);
    GcBSurfaceRecord* c = patch(20, 30, 0, 5, 1);
    // The second and third patches the other way round or with u and v
    // swapped give the same surface.
    GcBSurfaceRecord* bTurned = patch(10, 20, 0, 5, -3, true, true);
    GcBSurfaceRecord* cTurned = patch(20, 30, 0, 5, 1, false, true);
    struct Case {
        const char* name;
        std::vector<const GcBSurfaceRecord*> in;
    };
    // In the third case a and c do not touch, so the merge has to find b to put between them. The
    // last case needs patches turned round to fit the first.
    for (const Case& k : {Case{"two", {a, b}}, Case{"three in order", {a, b, c}}, Case{"three out of order", {a, c, b}},
                          Case{"turned", {a, bTurned, cTurned}}}) {
        SCOPED_TRACE(k.name);
        GcBSurfaceRecord* m = nullptr;
        int st = -1;
        ASSERT_EQ(S3MergeSurfaces(static_cast<int>(k.in.size()), k.in.data(), 1e-6, &m, &st), GC_STATUS_OK);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(st, GC_STATUS_OK);
        const int pieces = static_cast<int>(k.in.size());
        EXPECT_EQ(m->uDegree, 2);
        // Neighbours share the row of poles at their seam: 3 + 3 - 1 = 5 for two patches, 7 for
        // three.
        EXPECT_EQ(m->nU, 2 * pieces + 1);
        EXPECT_EQ(m->uKnots[0], 0.0);
        // The last knot has index nU + degree. Each patch keeps a stretch of length 1, so the
        // knots end at the number of patches.
        EXPECT_EQ(m->uKnots[m->nU + 2], static_cast<double>(pieces));
        // Each stretch of the merge is its patch: middles raised by the bulges.
        const double bulges[3] = {2, -3, 1};
        for (int i = 0; i < pieces; ++i) {
            const tagGPosition p = at(*m, i + 0.5, 0.5);
            EXPECT_NEAR(p.x, 10 * i + 5, 1e-9);
            EXPECT_NEAR(p.y, 2.5, 1e-9);
            // At the middle of a quadratic the middle pole counts for 2 * 0.5 * 0.5 = 0.5, so the
            // surface rises to half the bulge.
            EXPECT_NEAR(p.z, bulges[i] / 2, 1e-9);
        }
        // The seam between the first two patches, at the end of the common side.
        expectSame(at(*m, 1.0, 1.0), tagGPosition{10, 5, 0});
        GcFreeSurfaceData(m);
    }
    // Merged the other way: the first surface keeps its box, the other lies before it.
    const GcBSurfaceRecord* backwards[2] = {b, a};
    GcBSurfaceRecord* m = nullptr;
    ASSERT_EQ(S3MergeSurfaces(2, backwards, 1e-6, &m, nullptr), GC_STATUS_OK);
    // b keeps 0 to 1 and a is placed before it from -1 to 0, so u = -0.5 of the merge is u = 0.5
    // of a.
    EXPECT_EQ(m->uKnots[0], -1.0);
    expectSame(at(*m, 0.5, 0.25), at(*b, 0.5, 0.25));
    expectSame(at(*m, -0.5, 0.25), at(*a, 0.5, 0.25));
    GcFreeSurfaceData(m);
    GcFreeSurfaceData(bTurned);
    GcFreeSurfaceData(cTurned);
    GcFreeSurfaceData(c);

    // No whole common side: apart, half a side, different degree across.
    GcBSurfaceRecord* apart = patch(11, 20, 0, 5, 0);
    GcBSurfaceRecord* half = patch(10, 20, 0, 2.5, 0);
    // Its side at x = 10 is the same as a's, so only the degree along x differs: 1 against 2.
    GcBSurfaceRecord* flat = GcAllocBSurfaceRecord(1, 1, 2, 2);
    const double corners[4][2] = {{10, 0}, {10, 5}, {20, 0}, {20, 5}};
    for (int i = 0; i < 4; ++i)
        flat->poles[4 * i] = corners[i][0], flat->poles[4 * i + 1] = corners[i][1], flat->poles[4 * i + 2] = 0,
                        flat->poles[4 * i + 3] = 1;
    const double k1[4] = {0, 0, 1, 1};
    std::memcpy(flat->uKnots, k1, sizeof k1), std::memcpy(flat->vKnots, k1, sizeof k1);
    for (GcBSurfaceRecord* other : {apart, half, flat}) {
        const GcBSurfaceRecord* in[2] = {a, other};
        int st = -1;
        EXPECT_EQ(S3MergeSurfaces(2, in, 1e-6, &m, &st), GC_STATUS_NOT_MERGED);
        EXPECT_EQ(st, GC_STATUS_NOT_MERGED);
        EXPECT_EQ(m, nullptr);
    }
    const GcBSurfaceRecord* one[1] = {a};
    // With a NaN tolerance even a single surface is not merged, and the status is the same as for
    // surfaces that do not fit.
    EXPECT_EQ(S3MergeSurfaces(1, one, NAN, &m, nullptr), GC_STATUS_NOT_MERGED);
    // A single surface comes back as a separate record, so m and a are each freed.
    ASSERT_EQ(S3MergeSurfaces(1, one, 1e-6, &m, nullptr), GC_STATUS_OK);
    expectSame(at(*m, 0.3, 0.7), at(*a, 0.3, 0.7));
    GcFreeSurfaceData(m);
    for (GcBSurfaceRecord* s : {a, b, apart, half, flat}) GcFreeSurfaceData(s);
}

TEST_F(RecordOps, FaceSurfaceRecordsAndSplineSurfaces) {
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(20.0, 40.0, &body), GM_ERR_OK);
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    int cylindrical = 0;
    for (int i = 0; i < n; ++i) {
        int surf = 0, cls = 0;
        ASSERT_EQ(GM_FACE_ask_surf(faces[i], &surf), GM_ERR_OK);
        ASSERT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
        // The flat ends are passed over. The count checked after the loop keeps the test from
        // succeeding without having looked at a cylindrical face.
        if (cls != GM_CLASS_cyl) continue;
        ++cylindrical;
        GcGeometryHandle record{};
        ASSERT_EQ(SgSurfaceRecordFromFace(faces[i], 0, 1, 1e-5, &record), GM_ERR_OK);
        ASSERT_EQ(record.type, GcRecordBSurface);
        GcBSurfaceRecord* spline = nullptr;
        ASSERT_EQ(GcOp257(&record, &spline), GC_STATUS_OK);
        ASSERT_NE(spline, nullptr);
        // The last knot sits at index poles + degree, one less than the number of knots. The
        // samples below are spread between these ends.
        const double u0 = spline->uKnots[0], u1 = spline->uKnots[spline->nU + spline->uDegree];
        const double v0 = spline->vKnots[0], v1 = spline->vKnots[spline->nV + spline->vDegree];
        // Start values beyond any sample. Taking both extremes over the grid leaves open whether
        // the axis runs along u or v, and the samples at 0 and 1 reach the full height of 0 to 40.
        double zMin = 1e9, zMax = -1e9;
        for (double fu : {0.0, 0.3, 0.7, 1.0})
            for (double fv : {0.0, 0.5, 1.0}) {
                const tagGPosition p = at(*spline, u0 + fu * (u1 - u0), v0 + fv * (v1 - v0));
                // Every sample must lie on radius 20 within 1e-5, the tolerance the record was
                // asked for.
                EXPECT_NEAR(std::hypot(p.x, p.y), 20.0, 1e-5);
                zMin = std::min(zMin, p.z), zMax = std::max(zMax, p.z);
            }
        EXPECT_NEAR(zMin, 0.0, 1e-6);
        EXPECT_NEAR(zMax, 40.0, 1e-6);
        GcGeometryHandle back{};
        ASSERT_EQ(GcSurfaceOperation(spline, GC_SURFACE_make_record, &back), GC_STATUS_OK);
        EXPECT_EQ(back.type, GcRecordBSurface);
        EXPECT_EQ(static_cast<GcBSurfaceRecord*>(back.record)->nU, spline->nU);
        // The handle gets a block of its own rather than the spline passed in.
        EXPECT_NE(back.record, spline);
        EXPECT_EQ(GcSurfaceOperation(spline, 2, &back), GC_STATUS_BAD_ARGUMENT);
        EXPECT_EQ(back.record, nullptr);
        GcFreeSurfaceData(spline);
        GcFreeSurface(&record);
        // The same face is refused once either of the two flags differs from the 0 and 1 used
        // above.
        EXPECT_EQ(SgSurfaceRecordFromFace(faces[i], 1, 1, 1e-5, &record), GM_ERR_bad_argument);
        EXPECT_EQ(SgSurfaceRecordFromFace(faces[i], 0, 0, 1e-5, &record), GM_ERR_bad_argument);
    }
    EXPECT_EQ(cylindrical, 1);
    // The face array is handed over to the caller, who returns it to the kernel's own allocator.
    GM_MEMORY_free(faces);
    GcGeometryHandle line = lineAlongX();
    GcBSurfaceRecord* none = nullptr;
    // A curve record cannot become a spline surface, and the result pointer stays null.
    EXPECT_EQ(GcOp257(&line, &none), GC_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(none, nullptr);
    GcFreeObject(&line);
}
