// Start vertices of sweeps and paths turned to start at a section plane.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../loft/loft_test_kit.h"
#include "sweep/SweepStart.h"

using namespace lofttest;
using namespace sweep;

namespace {

int polyline(std::vector<GM_vector_t> pts) {
    int w = 0;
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

}  // namespace

TEST(SweepStart, StartVertexFromThePlane) {
    struct Case {
        const char* name;
        std::vector<GM_vector_t> path;
        SweepProfilePlane plane;
        bool a, c;
        int result;
        tagGPosition expect;
        bool imprinted;
    };
    const Case cases[] = {
        {"both ends on the plane, first kept", {V(0, 0, 0), V(0, 10, 0)}, {P(0, 0, 0), McMakeUnitVector(1, 0, 0)},
         true, false, GM_ERR_OK, P(0, 0, 0), false},
        {"both ends on the plane with C: the crossings decide (none)", {V(0, 0, 0), V(0, 10, 0)},
         {P(0, 0, 0), McMakeUnitVector(1, 0, 0)}, true, true, kNothingFound, P(0, 0, 0), false},
        {"normal along y: the crossing is imprinted", {V(1, -5, 0), V(1, 5, 0)},
         {P(0, 0, 0), McMakeUnitVector(0, 1, 0)}, true, true, GM_ERR_OK, P(1, 0, 0), true},
        {"crossing nearest the profile", {V(2, -5, 0), V(2, 5, 0), V(-2, 5, 0), V(-2, -5, 0)},
         {P(0, 0, 0), McMakeUnitVector(0, 1, 0)}, false, true, GM_ERR_OK, P(-2, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int path = polyline(c.path);
        const std::vector<int> edges = ChainEdges(path);
        // the profile: a small square about (-1.5, 0, 0) in the plane y = 0
        const int profile = LoopWire({V(-1.75, 0, -0.25), V(-1.25, 0, -0.25), V(-1.25, 0, 0.25), V(-1.75, 0, 0.25)});
        int vertex = 0;
        bool imprinted = false;
        EXPECT_EQ(JMGetSweepStartVertexWithPlane(&path, (int)edges.size(), profile, edges.data(), c.plane, c.a, false,
                                                 c.c, &imprinted, &vertex),
                  c.result);
        if (c.result != GM_ERR_OK) {
            EXPECT_EQ(vertex, 0);
            continue;
        }
        ASSERT_NE(vertex, 0);
        EXPECT_LT(Dist(positionOf(vertex), c.expect), 1e-9);
        EXPECT_EQ(imprinted, c.imprinted);
    }
}

TEST(SweepStart, RingPathWithoutCrossingGetsAVertexAtItsStart) {
    const int path = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 20), 0, 2 * M_PI);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, path);
    ASSERT_EQ(edges.size(), 1u);
    const int farWire = polyline({V(100, 100, 100), V(101, 100, 100)});
    ASSERT_EQ(EnsureVertexOnRingPath(path, 1, edges.data(), farWire, nullptr), GM_ERR_OK);
    const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, path);
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_LT(Dist(positionOf(vertices[0]), P(20, 0, 0)), 1e-9);
}

TEST(SweepStart, PathStartsAtTheSectionPlane) {
    const SweepProfilePlane plane{P(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    struct Case {
        const char* name;
        int path;
        int onPlane;
        tagGPosition start;
    };
    const Case cases[] = {
        {"far end on the plane", polyline({V(10, 0, 0), V(10, 5, 0), V(0, 5, 0)}), 1, P(0, 5, 0)},
        {"neither end: the nearest to the plane", polyline({V(10, 0, 0), V(3, 0, 0)}), 0, P(3, 0, 0)},
        {"closed path copied as it is", LoopWire({V(0, 0, 0), V(5, 0, 0), V(5, 5, 0)}), 1, P(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int copy = 0, onPlane = -1;
        ASSERT_EQ(JMStartPathAtProfile(plane, c.path, &copy, &onPlane, 0, 0), S_OK);
        ASSERT_NE(copy, 0);
        EXPECT_NE(copy, c.path);
        EXPECT_EQ(onPlane, c.onPlane);
        if (std::string(c.name).rfind("closed", 0) == 0) continue;  // every vertex ends an edge
        // the path's edge at the start runs away from it
        for (int e : AskTags(GM_BODY_ask_edges, c.path)) {
            GM_tag_t v[2];
            ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            if (v[1] && Dist(positionOf(v[1]), c.start) < 1e-9) ADD_FAILURE() << "an edge ends at the start";
        }
    }
}
