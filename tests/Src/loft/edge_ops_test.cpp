// Edge, curve and value operations of the loft code, and path points.
#include <gtest/gtest.h>

#include <cmath>

#include "loft/BCurveOps.h"
#include "loft/LoftEdgeOps.h"
#include "loft/SweepPathPoints.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// A circle wire of radius r in the xy plane whose edge has one vertex at angle 0.
int circleEdgeWithVertex(double r) {
    const int w = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), r), 0, 2 * M_PI);
    const int edge = FirstEdge(w);
    GM_tag_t v[2];
    GM_EDGE_ask_vertices(edge, v);
    // A closed edge can come without a vertex. Imprinting the point (r, 0, 0) then gives it one,
    // which the shuffle test needs as a known start.
    if (!v[0]) {
        GM_POINT_sf_t sf{V(r, 0, 0)};
        int pt = 0, nv = 0, ne = 0;
        GM_POINT_create(&sf, &pt);
        EXPECT_EQ(GM_EDGE_imprint_point(edge, pt, &nv, &ne), GM_ERR_OK);
    }
    return edge;
}

// The position is reached in two steps, from vertex to point and from point to coordinates.
// Neither status is checked, so the vertex must still exist when this is called.
tagGPosition edgeOpsVertexPos(int v) {
    GM_tag_t pt = 0;
    GM_VERTEX_ask_point(v, &pt);
    GM_POINT_sf_t sf{};
    GM_POINT_ask(pt, &sf);
    return P(sf.position);
}

}  // namespace

// The steps build on each other: the vertex moved by the second call is the origin from which the
// third one measures.
TEST(LoftEdgeOps, ShuffleEdgeOrigin) {
    const int edge = circleEdgeWithVertex(2.0);
    GM_tag_t v[2];
    GM_EDGE_ask_vertices(edge, v);
    const tagGPosition start = edgeOpsVertexPos(v[0]);
    // With radius 2 the circumference is 4 pi, so both distances lead back to the old vertex. The
    // call succeeds without a change and leaves the vertex output at -1.
    for (double d : {0.0, 4 * M_PI}) {
        int nv = -1, ne = -1, flag = 0;
        EXPECT_EQ(JMShuffleEdgeOrigin(edge, d, 0, &nv, &ne, &flag), S_OK);
        EXPECT_EQ(nv, -1);
        GM_tag_t w[2];
        GM_EDGE_ask_vertices(edge, w);
        EXPECT_EQ(w[0], v[0]);
    }
    // A quarter round on (arc length pi of 2 pi r = 4 pi): the old vertex
    // goes, the edge stays one closed edge, its one vertex at (0, 2, 0).
    int nv = 0, ne = -1, flag = 0;
    ASSERT_EQ(JMShuffleEdgeOrigin(edge, M_PI, 0, &nv, &ne, &flag), S_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ne, 0);
    const tagGPosition moved = edgeOpsVertexPos(nv);
    // The hypotenuse puts the vertex on the circle, and the chord of a quarter turn is 2 sqrt(2),
    // about 2.83. That chord is the same whichever way round the edge runs.
    EXPECT_NEAR(std::hypot(moved.x, moved.y), 2.0, 1e-9);
    EXPECT_NEAR(Dist(moved, start), 2.0 * std::sqrt(2.0), 1e-7);
    GM_tag_t w[2];
    ASSERT_EQ(GM_EDGE_ask_vertices(edge, w), GM_ERR_OK);
    // A closed edge reports its one vertex at both ends.
    EXPECT_EQ(w[0], nv);
    EXPECT_EQ(w[1], nv);
    GM_tag_t body = 0;
    ASSERT_EQ(GM_EDGE_ask_body(edge, &body), GM_ERR_OK);
    // Comparing whole lists shows that the edge tag survived and that the old vertex is really
    // gone from the body.
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, body), std::vector<int>{edge});
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, body), std::vector<int>{nv});

    // Keeping the old vertex splits the edge there: two edges, two vertices.
    int kv = 0, ke = 0;
    // The distance now counts from the moved vertex, so the new one is again a quarter turn away,
    // and the split-off piece is returned as a second edge.
    ASSERT_EQ(JMShuffleEdgeOrigin(edge, M_PI, 1, &kv, &ke, &flag), S_OK);
    EXPECT_NE(kv, 0);
    EXPECT_NE(ke, 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, body).size(), 2u);
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, body).size(), 2u);
    EXPECT_NEAR(Dist(edgeOpsVertexPos(kv), moved), 2.0 * std::sqrt(2.0), 1e-7);

    // An edge with two distinct ends has no origin to shift, so the call is refused. The three
    // outputs are null in this case.
    const int open = FirstEdge(LoopWire({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}));
    EXPECT_EQ(JMShuffleEdgeOrigin(open, 0.5, 0, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(LoftEdgeOps, CurveLengthAndPositions) {
    const int c = Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 2.0);
    const tagGPosition a = P(2, 0, 0), b = P(0, 2, 0);
    double l1 = 0, l2 = 0;
    ASSERT_EQ(JMCurveLengthBetweenPoints(&a, &b, c, &l1), S_OK);
    // Swapping the points must give the same length. Following the circle one way only would yield
    // pi for one order and 3 pi for the other.
    ASSERT_EQ(JMCurveLengthBetweenPoints(&b, &a, c, &l2), S_OK);
    EXPECT_NEAR(l1, M_PI, 1e-7);
    EXPECT_NEAR(l2, l1, 1e-12);
    EXPECT_EQ(JMCurveLengthBetweenPoints(&a, &b, 0, &l1), E_FAIL);

    // The point serves both to place the plane x = 1 and to choose among its crossings. The circle
    // is cut at y = 1.732 and y = -1.732, and y = 1.9 is nearer to the first.
    const double normal[3] = {1, 0, 0}, at[3] = {1, 1.9, 0};
    tagGPosition hit;
    double t = 0;
    ASSERT_EQ(JMNearestCurvePlaneIntersection(c, normal, at, &hit, &t), GM_ERR_OK);
    EXPECT_NEAR(hit.x, 1.0, 1e-9);
    EXPECT_NEAR(hit.y, std::sqrt(3.0), 1e-9);
    // The plane x = 5 lies beyond the radius of 2, so there is no crossing to return.
    const double far[3] = {5, 0, 0};
    EXPECT_EQ(JMNearestCurvePlaneIntersection(c, normal, far, &hit, &t), kOwnFailure);

    const int line = FirstEdge(LoopWire({V(0, 0, 0), V(4, 0, 0), V(4, 3, 0)}));
    GM_tag_t v[2];
    GM_EDGE_ask_vertices(line, v);
    tagGPosition p;
    ASSERT_EQ(QXGetPositionAtADistanceOnTheEdge(v[0], line, 1.0, &p), GM_ERR_OK);
    EXPECT_LT(Dist(p, edgeOpsVertexPos(v[0])) - 1.0, 1e-9);
    // The distance is measured from the given vertex into the edge, so starting at the other end
    // must again give a point 1 away from that vertex.
    ASSERT_EQ(QXGetPositionAtADistanceOnTheEdge(v[1], line, 1.0, &p), GM_ERR_OK);
    EXPECT_NEAR(Dist(p, edgeOpsVertexPos(v[1])), 1.0, 1e-9);
    // This vertex belongs to another wire and is not an end of the edge, so there is nothing to
    // measure from.
    const int far3 = AskTags(GM_BODY_ask_vertices, LoopWire({V(9, 9, 9), V(10, 9, 9), V(10, 10, 9)}))[0];
    EXPECT_EQ(QXGetPositionAtADistanceOnTheEdge(far3, line, 1.0, &p), kOwnFailure);
}

TEST(LoftEdgeOps, FinsOfALoop) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    GM_tag_t face = 0, loop = 0;
    GM_BODY_ask_first_face(block, &face);
    GM_FACE_ask_first_loop(face, &loop);
    std::vector<int> fins = AskTags(GM_LOOP_ask_fins, loop);
    // The test stops here on a wrong count, because the lines below index up to fins[3].
    ASSERT_EQ(fins.size(), 4u);
    // Listed with the fin direction: the next one; against it: the one before.
    TAG_LIST with(4, fins.data());
    EXPECT_EQ(JMFollowingFinInLoop(fins[0], &with), fins[1]);
    // The search wraps round: after the last fin comes the first.
    EXPECT_EQ(JMFollowingFinInLoop(fins[3], &with), fins[0]);
    std::vector<int> rev = {fins[0], fins[3], fins[2], fins[1]};
    TAG_LIST against(4, rev.data());
    // The fin sits first in the reversed list, so the one before it is found by wrapping to the
    // last entry, fins[1].
    EXPECT_EQ(JMFollowingFinInLoop(fins[0], &against), fins[1]);
    TAG_LIST empty;
    EXPECT_EQ(JMFollowingFinInLoop(fins[0], &empty), 0);

    // The first entry fixes where the ordered list starts. From fins[2] the chain continues with
    // 3, wraps to 0 and ends with 1.
    std::vector<int> shuffled = {fins[2], fins[0], fins[3], fins[1]};
    TAG_LIST in(4, shuffled.data()), ordered;
    ASSERT_EQ(JMOrderFinsByVertices(&in, &ordered), S_OK);
    const std::vector<int> expect = {fins[2], fins[3], fins[0], fins[1]};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ordered[i], expect[(size_t)i]);
}

TEST(LoftEdgeOps, ToroidSheetNeedsTwoRegions) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(1, 1, 0, &sheet), GM_ERR_OK);
    // An open sheet closes off no space, so no second region exists that could become solid, and a
    // separate code reports this.
    EXPECT_EQ(JMMakeToroidSheetBodySolid(sheet), kNotTwoRegions);
}

TEST(SweepPathPoints, PathVertexNearestTheProfilePlane) {
    // Two edges along x; the plane x = 1 crosses the first one.
    const std::vector<int> path = ChainEdges([] {
        std::vector<GM_vector_t> pts = {V(0, 0, 0), V(4, 0, 0), V(4, 4, 0)};
        int w = 0;
        GM_TEST_make_polyline(3, pts.data(), &w);
        return w;
    }());
    SweepProfilePlane plane{P(1, 0, 0), McMakeUnitVector(1, 0, 0)};
    int vertex = 0;
    // The crossing at (1, 0, 0) is 1 from the start of its edge and 3 from the other end, so the
    // start is chosen.
    ASSERT_EQ(JMGetPathVertexNearestProfile(2, path.data(), plane, &vertex), GM_ERR_OK);
    EXPECT_LT(Dist(edgeOpsVertexPos(vertex), P(0, 0, 0)), 1e-12);
    // On the plane: that vertex.
    SweepProfilePlane through{P(4, 2, 0), McMakeUnitVector(1, 0, 0)};
    // The plane x = 4 contains the whole second edge, and its point (4, 2, 0) is 2 away from both
    // ends of that edge. The corner, which comes first on the path, is the expected one.
    ASSERT_EQ(JMGetPathVertexNearestProfile(2, path.data(), through, &vertex), GM_ERR_OK);
    EXPECT_LT(Dist(edgeOpsVertexPos(vertex), P(4, 0, 0)), 1e-12);
    // No crossing: the nearest end.
    SweepProfilePlane beyond{P(-3, 0, 0), McMakeUnitVector(1, 0, 0)};
    // The plane x = -3 is 3 away from the start of the path and 7 from its last point.
    ASSERT_EQ(JMGetPathVertexNearestProfile(2, path.data(), beyond, &vertex), GM_ERR_OK);
    EXPECT_LT(Dist(edgeOpsVertexPos(vertex), P(0, 0, 0)), 1e-12);

    std::vector<GM_vector_t> pts = {V(0, 0, 0), V(2, 0, 0), V(2, 2, 0)};
    int w = 0;
    GM_TEST_make_polyline(3, pts.data(), &w);
    tagGVector t{};
    SweepProfilePlane start{P(0, 0, 0), McMakeUnitVector(1, 0, 0)};
    ASSERT_TRUE(JMGetOpenWireEndTangent(w, start, &t));
    // The wire leaves this end along x but reaches its other end along y, so the values show which
    // end was used. The absolute value accepts a tangent pointing into the wire or out of it.
    EXPECT_NEAR(std::fabs(t.x), 1.0, 1e-12);
    EXPECT_NEAR(t.y, 0.0, 1e-12);
}
