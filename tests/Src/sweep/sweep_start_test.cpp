// Start vertices of sweeps and paths turned to start at a section plane.
#include <gtest/gtest.h>

#include <featsvc/fs_helpers.h>

#include <cmath>
#include <string>

#include "../loft/loft_test_kit.h"
#include "frame/GeometryQueries.h"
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

namespace {

// A wire of whole curves over the intervals.
int startWireOf(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals) {
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_general = 1;
    int body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2((int)curves.size(), curves.data(), intervals.data(), &o, &body, nullptr,
                                        nullptr, nullptr),
              GM_ERR_OK);
    return body;
}

// A planar sheet bounded by a circle of radius r about the centre.
int startDisc(tagGPosition centre, GM_vector_t axis, GM_vector_t ref, double r) {
    const int w = CurveWire(Circle(centre, axis, ref, r), 0, 2 * M_PI);
    EXPECT_EQ(QX_SHEET_fit_geometry(w), GM_ERR_OK);
    return w;
}

// Whether the edge runs away from the vertex (its first vertex).
bool StartsAt(int edge, int vertex) {
    GM_tag_t v[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    return v[0] == vertex;
}

}  // namespace

// A ring path of one edge without vertices whose profile plane cuts it
// twice, at (0, -20, 0) and (0, 20, 0): the start vertex is imprinted at
// the crossing nearest to the plane's origin (0, -20, 0), and none at the
// other.
TEST(SweepStart, RingPathCutByThePlaneGetsItsVertexAtTheCrossing) {
    const int path = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 20), 0, 2 * M_PI);
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, path);
    ASSERT_EQ(edges.size(), 1u);
    const int farWire = polyline({V(100, 100, 100), V(101, 100, 100)});
    const SweepProfilePlane plane{P(0, -20, 0), McMakeUnitVector(1, 0, 0)};
    ASSERT_EQ(EnsureVertexOnRingPath(path, 1, edges.data(), farWire, &plane), GM_ERR_OK);
    // (the kernel's imprint on a ring edge also gives it a vertex at its
    // seam, so the ring may come back as two edges)
    int atCrossing = 0, atOtherCrossing = 0;
    for (int v : AskTags(GM_BODY_ask_vertices, path)) {
        if (Dist(positionOf(v), P(0, -20, 0)) < 1e-9) ++atCrossing;
        if (Dist(positionOf(v), P(0, 20, 0)) < 1e-9) ++atOtherCrossing;
    }
    EXPECT_EQ(atCrossing, 1);
    EXPECT_EQ(atOtherCrossing, 0);
}

// An open path whose two ends both lie on the section plane (x = 0), at
// (0, 5, 0) and (0, -5, 0): at equal distances from the plane's origin the
// copy starts at the path's first end; an origin nearer the second end
// starts it there.
TEST(SweepStart, PathWithBothEndsOnThePlaneStartsAtTheNearerOrTheFirst) {
    struct Case {
        const char* name;
        tagGPosition origin;
        bool firstEnd;
    };
    const Case cases[] = {{"equal distances: the first end", P(0, 0, 0), true},
                          {"origin by (0, -5, 0)", P(0, -4, 0), false},
                          {"origin by (0, 5, 0)", P(0, 4, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int path = polyline({V(0, 5, 0), V(3, 5, 0), V(3, -5, 0), V(0, -5, 0)});
        int open = 0, end1 = 0, end2 = 0;
        ASSERT_EQ(JMOpenWire(path, &open, &end1, &end2), GM_ERR_OK);
        ASSERT_TRUE(open && end1 && end2);
        const tagGPosition expect =
            c.firstEnd ? positionOf(end1) : (Dist(positionOf(end1), c.origin) < 2 ? positionOf(end1) : positionOf(end2));
        const SweepProfilePlane plane{c.origin, McMakeUnitVector(1, 0, 0)};
        int copy = 0, onPlane = -1;
        ASSERT_EQ(JMStartPathAtProfile(plane, path, &copy, &onPlane, 0, 0), S_OK);
        EXPECT_EQ(onPlane, 1);
        // exactly one edge of the copy starts at the expected end, and none
        // ends there
        int starting = 0;
        for (int e : AskTags(GM_BODY_ask_edges, copy)) {
            GM_tag_t v[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            if (v[0] && Dist(positionOf(v[0]), expect) < 1e-9) ++starting;
            if (v[1] && Dist(positionOf(v[1]), expect) < 1e-9) ADD_FAILURE() << "an edge ends at the start";
        }
        EXPECT_EQ(starting, 1);
    }
}

// The edge the sweep starts along at a vertex joining two path edges: on a
// tangent-continuous ring (two half circles) both tangents make the same
// angle with the plane's normal, so the second edge at the vertex is taken;
// on a closed path with a corner there (a triangle) the first one is. The
// chosen edge runs away from the vertex, the other runs into it.
TEST(SweepStart, OrientationAtAVertexOfTwoEdges) {
    struct Case {
        const char* name;
        bool ring;
        bool second;
    };
    const Case cases[] = {{"tangent-continuous ring: the second edge", true, true},
                          {"triangle with a corner: the first edge", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int path = c.ring ? startWireOf({Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 20),
                                          Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 20)},
                                         {{{0, M_PI}}, {{M_PI, 2 * M_PI}}})
                                : LoopWire({V(20, 0, 0), V(0, 20, 0), V(-20, -5, 0)});
        int start = 0;
        for (int v : AskTags(GM_BODY_ask_vertices, path))
            if (Dist(positionOf(v), P(20, 0, 0)) < 1e-9) start = v;
        ASSERT_NE(start, 0);
        int n = 0;
        int* atStart = nullptr;
        GM_logical_t* senses = nullptr;
        ASSERT_EQ(GM_VERTEX_ask_oriented_edges(start, &n, &atStart, &senses), GM_ERR_OK);
        ASSERT_EQ(n, 2);
        const int first = atStart[0], second = atStart[1];
        GM_MEMORY_free(atStart);
        GM_MEMORY_free(senses);
        const int profile = startDisc(P(20, 0, 0), V(0, 1, 0), V(1, 0, 0), 2);
        const SweepProfilePlane plane{P(20, 0, 0), McMakeUnitVector(0, 1, 0)};
        ASSERT_EQ(OrientPathFromVertex(path, start, profile, &plane), GM_ERR_OK);
        EXPECT_TRUE(StartsAt(c.second ? second : first, start));
        EXPECT_FALSE(StartsAt(c.second ? first : second, start));
    }
}
