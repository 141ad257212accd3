/*
 * Checks point projection, plane fitting and the plane normal of a closed curve chain against
 * results worked out by hand. Return codes separate bad arguments from geometry that defines no
 * answer, and a status output, where one is passed, has to repeat the return code. Outputs are
 * preset to marker values such as 7, 9 or -1, so a result that was never written, or one written
 * despite a refusal, shows up. The chain tests build their variable-length profile records in
 * zeroed byte buffers.
 */
#include <geomcore/geomcore.h>
#include <tarnbrook/host_interfaces.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

TEST(GeomProject, OntoPlaneAndRefusals) {
    tagGPosition out{7, 7, 7};
    int status = -1;
    // The normal is scaled to unit length first. The point stands 5 - 1 = 4 above the plane, so it
    // drops to (1, 2, 1).
    EXPECT_EQ(GcProjectPoint(1, {1, 2, 5}, {0, 0, 1}, McMakeUnitVector(0, 0, 3), &out, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(McPositionEquals(out, {1, 2, 1}));
    // Tilted plane: the projection lies on the plane and moved along the normal.
    tagGUnitVector n = McMakeUnitVector(1, 1, 0);
    // The distance along n is (3 + 1) / sqrt(2), which moves the point by (-2, -2, 0) to (1, -1,
    // 2). Both checks are needed: lying on the plane alone would also accept a slanted projection.
    tagGPosition p{3, 1, 2};
    ASSERT_EQ(GcProjectPoint(1, p, {0, 0, 0}, n, &out, nullptr), 0);
    EXPECT_NEAR(McDotProduct(McPositionDifference({0, 0, 0}, out), McUnitVectorToVector(n)), 0, 1e-15);
    EXPECT_TRUE(McVectorIsParallel(McPositionDifference(out, p), McUnitVectorToVector(n)));

    // The earlier successes overwrote out, so it gets its marker back; the one comparison at the
    // end then covers both refusals.
    tagGPosition keep{7, 7, 7};
    out = keep;
    EXPECT_EQ(GcProjectPoint(1, p, {0, 0, 0}, {0, 0, 0}, &out, &status), GC_STATUS_DEGENERATE);
    EXPECT_EQ(status, GC_STATUS_DEGENERATE);
    EXPECT_EQ(GcProjectPoint(9, p, {0, 0, 0}, n, &out, &status), GC_STATUS_BAD_ARGUMENT);
    EXPECT_TRUE(McPositionEquals(out, keep));
}

TEST(GeomProjectPointsAlong, ObliqueProjectionOntoAPlane) {
    // The plane z = 2 reached along (1, 0, 1): each point moves by equal x and z.
    const tagGPosition pts[3] = {{0, 0, 0}, {1, 2, 5}, {-3, 1, 2}};
    tagGPosition out[3];
    int status = -1;
    // Steps may run either way along the direction: the origin moves by (2, 0, 2), the second
    // point by (-3, 0, -3), and the third already lies on the plane. The 9s of the base point do
    // not matter, since only its z counts for a normal along z.
    ASSERT_EQ(GcProjectPointsAlong(3, pts, {9, 9, 2}, {0, 0, 1}, McMakeUnitVector(1, 0, 1), out, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(McPositionEquals(out[0], {2, 0, 2}));
    EXPECT_TRUE(McPositionEquals(out[1], {-2, 2, 2}));
    EXPECT_TRUE(McPositionEquals(out[2], {-3, 1, 2}));
    // A direction in the plane, or a null one, projects nothing.
    tagGPosition keep[3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(GcProjectPointsAlong(3, pts, {0, 0, 2}, {0, 0, 1}, {1, 0, 0}, keep, &status), GC_STATUS_DEGENERATE);
    EXPECT_EQ(status, GC_STATUS_DEGENERATE);
    EXPECT_TRUE(McPositionEquals(keep[0], {7, 7, 7}));
    EXPECT_EQ(GcProjectPointsAlong(3, pts, {0, 0, 2}, {0, 0, 1}, {0, 0, 0}, keep, nullptr), GC_STATUS_DEGENERATE);
    // A missing point array is an argument error even though this direction would reach the plane.
    EXPECT_EQ(GcProjectPointsAlong(2, nullptr, {0, 0, 2}, {0, 0, 1}, {0, 0, 1}, keep, nullptr),
              GC_STATUS_BAD_ARGUMENT);
}

TEST(GeomFitPlane, LeastSquaresPlaneAndDegenerateSets) {
    // Points of the plane z = 0.5 x + 2, with alternating offsets that cancel.
    std::vector<tagGPosition> pts;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 4; ++j) {
            // The signs alternate like a chessboard over 6 by 4 points, so the offsets sum to zero
            // along each row and column. They shift neither the mean nor the slopes of the fit.
            double e = ((i + j) % 2 ? 1e-4 : -1e-4);
            pts.push_back({double(i), double(j), 0.5 * i + 2 + e});
        }
    tagGPosition o;
    tagGUnitVector n;
    int status = -1;
    ASSERT_EQ(GcFitPlane(static_cast<int>(pts.size()), pts.data(), &o, &n, &status), 0);
    EXPECT_EQ(status, 0);
    tagGUnitVector want = McMakeUnitVector(-0.5, 0, 1);
    // The absolute value compares the direction only; the next check fixes the sign, with the
    // normal pointing towards +z.
    EXPECT_NEAR(std::fabs(McDotProduct(McUnitVectorToVector(n), McUnitVectorToVector(want))), 1.0, 1e-7);
    EXPECT_GT(n.z, 0);
    // The origin is expected at the mean of the points: x is (0 + ... + 5) / 6 = 2.5.
    EXPECT_NEAR(o.x, 2.5, 1e-12);
    EXPECT_NEAR(o.z, 0.5 * 2.5 + 2, 1e-4);

    // Too few points is a bad argument, while enough points on one line or in one spot are
    // degenerate. Three corners are the smallest set that fits.
    struct Case { std::vector<tagGPosition> points; int want; };
    const Case cases[] = {
        {{{0, 0, 0}, {1, 0, 0}}, GC_STATUS_BAD_ARGUMENT},
        {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, GC_STATUS_DEGENERATE},
        {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, GC_STATUS_DEGENERATE},
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, GC_STATUS_OK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GcFitPlane(static_cast<int>(c.points.size()), c.points.data(), &o, &n, nullptr), c.want);
    EXPECT_EQ(GcFitPlane(3, nullptr, &o, &n, nullptr), GC_STATUS_BAD_ARGUMENT);
}

// A profile geometry record of lines through the points (closed) with the
// given stored plane normal.
struct GeomcoreChain {
    // Holds the header and the curve records in one block, so pointers from g() last only as long
    // as this object and its buffer.
    std::vector<unsigned char> bytes;
    HostProfileGeometry* g() { return reinterpret_cast<HostProfileGeometry*>(bytes.data()); }
    GeomcoreChain(const std::vector<std::vector<double>>& pts, std::vector<double> storedNormal) {
        const size_t n = pts.size();
        bytes.assign(sizeof(HostProfileGeometry) + n * sizeof(HostCurveRecord), 0);
        g()->count = static_cast<int>(n);
        g()->closed = 1;
        std::memcpy(g()->plane.normal, storedNormal.data(), sizeof(double) * 3);
        for (size_t i = 0; i < n; ++i) {
            HostCurveRecord& c = g()->elements[i];
            c.type = HostCurveLine;
            std::memcpy(c.start, pts[i].data(), sizeof(double) * 3);
            // The modulo joins the last point back to the first, which makes the loop closed as
            // the record claims.
            std::memcpy(c.end, pts[(i + 1) % n].data(), sizeof(double) * 3);
        }
    }
};

TEST(GeomCurveChain, NormalComesFromTheCurvesNotTheStoredPlane) {
    // Reversing the order of the points flips the expected normal, while the stored one has no
    // say. In the last row it even lies in the plane of the loop, whose x then z turn gives (0,
    // -1, 0).
    struct Case {
        const char* name;
        std::vector<std::vector<double>> pts;
        std::vector<double> stored;
        std::vector<double> expected;
    } cases[] = {
        {"counter-clockwise in xy", {{0, 0, 5}, {4, 0, 5}, {4, 3, 5}, {0, 3, 5}}, {0, 0, 1}, {0, 0, 1}},
        {"the stored normal says the opposite", {{0, 0, 5}, {4, 0, 5}, {4, 3, 5}, {0, 3, 5}}, {0, 0, -1}, {0, 0, 1}},
        {"clockwise in xy", {{0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}}, {0, 0, 1}, {0, 0, -1}},
        {"a stored normal that is no normal", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        GeomcoreChain chain(c.pts, c.stored);
        tagGUnitVector n{};
        int status = -1;
        ASSERT_EQ(GcCurveChainPlaneNormal(chain.g(), &n, &status), GC_STATUS_OK) << c.name;
        EXPECT_EQ(status, GC_STATUS_OK);
        EXPECT_NEAR(n.x, c.expected[0], 1e-12) << c.name;
        EXPECT_NEAR(n.y, c.expected[1], 1e-12) << c.name;
        EXPECT_NEAR(n.z, c.expected[2], 1e-12) << c.name;
    }
}

TEST(GeomCurveChain, ArcsTurnAboutTheStoredNormalAndLoneCurvesSpanNoPlane) {
    // A half disc: the line from (2, 0) to (-2, 0) and the arc back,
    // counter-clockwise about -z as the record stores it.
    std::vector<unsigned char> bytes(sizeof(HostProfileGeometry) + 2 * sizeof(HostCurveRecord), 0);
    auto* g = reinterpret_cast<HostProfileGeometry*>(bytes.data());
    g->count = 2;
    g->closed = 1;
    g->plane.normal[2] = -1;
    g->elements[0] = HostCurveRecord{HostCurveLine, 1, {2, 0, 0}, {-2, 0, 0}, {0, 0, 0}};
    g->elements[1] = HostCurveRecord{HostCurveArc, 2, {-2, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    tagGUnitVector n{};
    ASSERT_EQ(GcCurveChainPlaneNormal(g, &n, nullptr), GC_STATUS_OK);
    // About -z the arc from (-2, 0) passes (0, 2): the loop runs clockwise about +z.
    EXPECT_NEAR(n.z, -1.0, 1e-12);
    // A lone full circle turns about the record's normal.
    g->count = 1;
    // Equal start and end mean a whole turn. The points alone give no sense of rotation, so the
    // sign has to come from the stored normal.
    g->elements[0] = HostCurveRecord{HostCurveArc, 1, {2, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(GcCurveChainPlaneNormal(g, &n, nullptr), GC_STATUS_OK);
    EXPECT_NEAR(n.z, -1.0, 1e-12);
    // A lone line, points that are not finite: no plane.
    tagGUnitVector untouched{9, 9, 9};
    g->elements[0] = HostCurveRecord{HostCurveLine, 1, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}};
    EXPECT_EQ(GcCurveChainPlaneNormal(g, &untouched, nullptr), GC_STATUS_DEGENERATE);
    GeomcoreChain bad({{0, 0, 0}, {std::nan(""), 0, 0}, {1, 1, 0}}, {0, 0, 1});
    EXPECT_EQ(GcCurveChainPlaneNormal(bad.g(), &untouched, nullptr), GC_STATUS_DEGENERATE);
    EXPECT_EQ(untouched.x, 9);
}

}  // namespace
