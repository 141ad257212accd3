// Where a path meets a profile: the least-squares plane of a profile and the
// common point of a path and a section, imprinting a vertex when needed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "loft/SweepPathPoints.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

int polyline(std::vector<GM_vector_t> pts) {
    int w = 0;
    // A non-fatal check, since gtest's ASSERT macros can only be used in functions returning void.
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

tagGPosition positionOf(int vertex) {
    int point = 0;
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &point), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
    return P(sf.position);
}

int vertexCount(int body) { return (int)AskTags(GM_BODY_ask_vertices, body).size(); }

}  // namespace

TEST(SweepPathPoints, LeastSquarePlaneOfAProfile) {
    // A circle in the plane through (0, 0, 2) tilted about x by 30 degrees.
    const double a = M_PI / 6;
    // The z axis turned by 30 degrees about x: (0, -0.5, 0.866). It has unit length, so the dot
    // product below is the cosine of the angle between the normals.
    const GM_vector_t axis = V(0, -std::sin(a), std::cos(a));
    const int circle = CurveWire(Circle(P(0, 0, 2), axis, V(1, 0, 0), 3), 0, 2 * M_PI);
    SweepProfilePlane plane{};
    ASSERT_EQ(CreateLeastSquarePlane(circle, 0, &plane), GM_ERR_OK);
    EXPECT_LT(Dist(plane.origin, P(0, 0, 2)), 1e-9);
    const double dot = plane.normal.x * axis.coord[0] + plane.normal.y * axis.coord[1] + plane.normal.z * axis.coord[2];
    // The absolute value accepts a normal pointing to either side of the plane.
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9);
    // one edge of a square: the plane through that edge alone is not fixed
    const int square = SquareWire(2, 0);
    // A straight edge lies in infinitely many planes, so the call must return 3 instead of
    // choosing one.
    EXPECT_EQ(CreateLeastSquarePlane(0, FirstEdge(square), &plane), 3);
    ASSERT_EQ(CreateLeastSquarePlane(square, 0, &plane), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(plane.normal.z), 1.0, 1e-12);
}

TEST(SweepPathPoints, CommonPointOfPathAndSection) {
    // One row of the table. planeZ counts only when givePlane is set, and pathVertexGain is 1 just
    // where a vertex is imprinted on the path.
    struct Case {
        const char* name;
        int path;
        int profile;
        int wireFlag;
        bool givePlane;
        double planeZ;
        tagGPosition expect;
        bool imprinted;
        bool ranged;
        int pathVertexGain;  // vertices the path gains
    };
    const double a = M_PI / 4;
    // Each row builds its own bodies, so an imprint in one cannot change another. In the second
    // row the circle of radius 1 never touches the path, but its plane z = 4 cuts it at (0, 0, 4),
    // and the split takes the path from two vertices to three. In the last row the path climbs
    // from z = 1 to about 3.83 and never reaches z = 0, so its lower end is expected.
    const Case cases[] = {
        {"path end on a profile vertex", polyline({V(-1, -1, 0), V(-1, -1, 10)}), SquareWire(2, 0), 0, false, 0,
         P(-1, -1, 0), false, false, 0},
        {"circle threading a straight path", polyline({V(0, 0, 0), V(0, 0, 10)}),
         CurveWire(Circle(P(0, 0, 4), V(0, 0, 1), V(1, 0, 0), 1), 0, 2 * M_PI), 0, false, 0, P(0, 0, 4), true, false,
         1},
        {"circle at a path vertex", polyline({V(0, 0, 0), V(0, 0, 5), V(0, 0, 10)}),
         CurveWire(Circle(P(0, 0, 5), V(0, 0, 1), V(1, 0, 0), 1), 0, 2 * M_PI), 0, true, 5, P(0, 0, 5), false, false,
         0},
        {"wire section: an existing crossing vertex is left to the range", polyline({V(0, 0, 0), V(0, 0, 5), V(0, 0, 10)}),
         CurveWire(Circle(P(0, 0, 5), V(0, 0, 1), V(1, 0, 0), 1), 0, 2 * M_PI), 1, true, 5, P(0, 0, 5), false, true, 0},
        {"wire section touching the path", polyline({V(1, 0, -5), V(1, 0, 5)}), SquareWire(2, 0), 1, false, 0,
         P(1, 0, 0), true, false, 1},
        {"no crossing: the path vertex nearest the plane",
         polyline({V(0, 0, 1), V(std::cos(a) * 4, 0, 1 + std::sin(a) * 4)}),
         CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 1), 0, 2 * M_PI), 0, true, 0, P(0, 0, 1), false, true,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the call, because an imprint adds its vertex to this same body.
        const int before = vertexCount(c.path);
        const SweepProfilePlane plane{P(0, 0, c.planeZ), McMakeUnitVector(0, 0, 1)};
        int vertex = -1;
        // Both flags start as true and each row expects at least one false, so a call that left
        // them unwritten would fail.
        bool imprinted = true, ranged = true;
        // A failed assertion here leaves the whole test, so the rows after it are not run.
        ASSERT_EQ(JMGetSweepPathSectionCommonPoint(c.path, c.profile, c.givePlane ? &plane : nullptr, c.wireFlag,
                                                   &vertex, &imprinted, &ranged),
                  GM_ERR_OK);
        ASSERT_GT(vertex, 0);
        EXPECT_LT(Dist(positionOf(vertex), c.expect), 1e-9);
        EXPECT_EQ(imprinted, c.imprinted);
        EXPECT_EQ(ranged, c.ranged);
        EXPECT_EQ(vertexCount(c.path) - before, c.pathVertexGain);
    }
}
