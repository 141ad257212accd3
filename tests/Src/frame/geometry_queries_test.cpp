// Geometry queries on block, cylinder, torus and wire fixtures.
#include "frame/GeometryQueries.h"
#include "frame/RawVector.h"
#include "frame_test_kit.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tb::frame;

namespace {

using frametest::Tags;

// The face of a body whose normal at p is n.
int FaceWithNormal(int body, const double* p, const double* n) {
    // Takes the first face that passes both tests, and gives 0 when none does, which callers check
    // before using the tag.
    for (int f : Tags(GM_BODY_ask_faces, body)) {
        double m[3];
        // Both vectors are of unit length, so a product above 0.999 allows about 2.5 degrees
        // between them.
        if (JMFaceNormal(f, p, m) == GM_ERR_OK && DotProduct(m, n) > 0.999) {
            // A matching normal does not prove that p lies on the face, so the distance from p to
            // the face must also be below 1e-7.
            GM_range_o_t o{};
            o.o_t_version = 1;
            o.bound_1 = GM_RANGE_bound_none;
            int result = 0;
            GM_range_t r{};
            if (GM_TOPOL_range_vector(f, GM_vector_t{{p[0], p[1], p[2]}}, &o, &result, &r) == GM_ERR_OK &&
                r.distance < 1e-7)
                return f;
        }
    }
    return 0;
}

int Wire(std::initializer_list<GM_vector_t> points) {
    std::vector<GM_vector_t> v(points);
    GM_tag_t body = 0;
    // The points are joined in order, so three points give a wire of two edges.
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(v.size()), v.data(), &body), GM_ERR_OK);
    return body;
}

}  // namespace

TEST(GeometryQueries, BlockFaceNormalsEdgesAndOffsets) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    // The block runs from 0 to 2 on each axis, which puts the middle of its top face at (1, 1, 2).
    const double top[3] = {1, 1, 2}, up[3] = {0, 0, 1};
    int face = FaceWithNormal(block, top, up);
    ASSERT_NE(face, 0);
    tagGUnitVector n{};
    JMGetFaceNormal(&n, face, top);
    EXPECT_NEAR(n.z, 1.0, 1e-12);

    int curve = 0, cls = 0;
    int edge = Tags(GM_FACE_ask_edges, face)[0];
    EXPECT_EQ(QX_EDGE_ask_curve(edge, &curve, &cls), GM_ERR_OK);
    EXPECT_NE(curve, 0);
    EXPECT_EQ(cls, GM_CLASS_line);

    tagGPosition p{};
    double d[3], w[3];
    ASSERT_EQ(QXGetOffsetVector(face, edge, &p, d, w), GM_ERR_OK);
    EXPECT_NEAR(p.z, 2.0, 1e-9);
    EXPECT_NEAR(d[2], 0.0, 1e-9);  // in the face
    // Runs from the middle of the face to the point on the edge. For a point at (2, 1, 2) it is
    // (1, 0, 0), so an outward unit d gives 1 and an inward one -1.
    const double out[3] = {p.x - 1, p.y - 1, 0};
    EXPECT_GT(DotProduct(d, out), 0.9);  // away from the face, across the edge
    EXPECT_NEAR(VectorLength(w), 1.0, 1e-9);

    // Every edge of a block is convex: one class for all of them.
    int first = 0;
    for (int e : Tags(GM_BODY_ask_edges, block)) {
        int c = 0;
        ASSERT_EQ(JMClassifyEdgeConvexity(e, &c), GM_ERR_OK);
        EXPECT_NE(c, 3);
        // The first edge sets the class and the others must agree, so the test does not depend on
        // which number stands for convex.
        if (!first) first = c;
        EXPECT_EQ(c, first);
    }
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1, 2, &cyl), GM_ERR_OK);
    for (int e : Tags(GM_BODY_ask_edges, cyl)) {
        int c = 0;
        ASSERT_EQ(JMClassifyEdgeConvexity(e, &c), GM_ERR_OK);
        // Compared with the class found on the block, not with a new one taken from the cylinder.
        EXPECT_EQ(c, first);  // the rims of a cylinder are convex too
    }
    // A face compared with itself has the same normals at its vertices, so it counts as tangent.
    EXPECT_TRUE(CheckFaceVertexTangency(face, face));
}

TEST(GeometryQueries, NormalCurvaturePairsEachCurvatureWithItsDirection) {
    GM_tag_t cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(2, 4, &cyl), GM_ERR_OK);
    // The cylinder has radius 2, so this point lies on its side, where the outward normal is +x.
    const double p[3] = {2, 0, 1}, outward[3] = {1, 0, 0};
    int side = FaceWithNormal(cyl, p, outward);
    ASSERT_NE(side, 0);
    double n[3], k = -1;
    ASSERT_EQ(FaceNormalAndCurvatureAlong(side, p, tagGUnitVector{0, 0, 1}, n, &k), GM_ERR_OK);
    EXPECT_NEAR(k, 0.0, 1e-9);  // along the axis the cylinder is straight
    ASSERT_EQ(FaceNormalAndCurvatureAlong(side, p, tagGUnitVector{0, 1, 0}, n, &k), GM_ERR_OK);
    // Round the axis the curvature is 1 / 2 = 0.5. Were the two curvatures swapped, this check and
    // the one along the axis would both fail. The sign is left open.
    EXPECT_NEAR(std::fabs(k), 0.5, 1e-9);
    EXPECT_NEAR(n[0], 1.0, 1e-9);

    GM_tag_t torus = 0;
    ASSERT_EQ(GM_TEST_make_torus(3, 1, &torus), GM_ERR_OK);
    // The outermost point of the tube, 3 + 1 = 4 from the axis.
    const double q[3] = {4, 0, 0};
    int face = Tags(GM_BODY_ask_faces, torus)[0];
    ASSERT_EQ(FaceNormalAndCurvatureAlong(face, q, tagGUnitVector{0, 0, 1}, n, &k), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(k), 1.0, 1e-6);  // round the tube
    ASSERT_EQ(FaceNormalAndCurvatureAlong(face, q, tagGUnitVector{0, 1, 0}, n, &k), GM_ERR_OK);
    EXPECT_NEAR(std::fabs(k), 0.25, 1e-6);  // round the axis, at radius 4
}

TEST(GeometryQueries, WireEndsAndEdgeOverlap) {
    int w = Wire({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
    int open = 0, s = 0, e = 0;
    EXPECT_EQ(JMOpenWire(w, &open, &s, &e), 0);
    EXPECT_EQ(open, 1);
    std::vector<int> edges = Tags(GM_BODY_ask_edges, w);
    ASSERT_EQ(edges.size(), 2u);
    GM_tag_t v0[2], v1[2];
    GM_EDGE_ask_vertices(edges[0], v0);
    GM_EDGE_ask_vertices(edges[1], v1);
    // The order in which the kernel lists the two edges is not assumed, so the start may belong to
    // either one.
    EXPECT_TRUE(s == v0[0] || s == v1[0]);
    EXPECT_TRUE(e == v0[1] || e == v1[1]);
    EXPECT_NE(s, e);

    GM_tag_t circle = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(1, &circle), GM_ERR_OK);
    EXPECT_EQ(JMOpenWire(circle, &open, &s, &e), 0);
    EXPECT_EQ(open, 0);
    // A closed wire has no ends, and the tags left by the open wire are overwritten with 0.
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);

    bool overlap = false;
    EXPECT_EQ(QXDoEdgeAAndEdgeBOverlap(edges[0], edges[0], &overlap), GM_ERR_OK);
    EXPECT_TRUE(overlap);
    EXPECT_EQ(QXDoEdgeAAndEdgeBOverlap(edges[0], edges[1], &overlap), GM_ERR_OK);
    EXPECT_FALSE(overlap);  // collinear, touching at one vertex only
    // The long edge covers x from 0 to 2 and the short one from 0.5 to 1. They belong to separate
    // bodies, so only their geometry can make them overlap, and the order of the arguments must
    // not matter.
    int lng = Tags(GM_BODY_ask_edges, Wire({{{0, 0, 0}}, {{2, 0, 0}}}))[0];
    int shrt = Tags(GM_BODY_ask_edges, Wire({{{0.5, 0, 0}}, {{1, 0, 0}}}))[0];
    EXPECT_EQ(QXDoEdgeAAndEdgeBOverlap(lng, shrt, &overlap), GM_ERR_OK);
    EXPECT_TRUE(overlap);
    EXPECT_EQ(QXDoEdgeAAndEdgeBOverlap(shrt, lng, &overlap), GM_ERR_OK);
    EXPECT_TRUE(overlap);

    int match = -1;
    EXPECT_EQ(JMGetMatchingEdge(shrt, 0, nullptr, &match), GM_ERR_OK);
    // An empty candidate list is no error: the result is 0, written over the -1.
    EXPECT_EQ(match, 0);
    // The long edge stands second, so the search must get past the first candidate to reach it.
    const int candidates[] = {edges[1], lng};
    EXPECT_EQ(JMGetMatchingEdge(shrt, 2, candidates, &match), GM_ERR_OK);
    EXPECT_EQ(match, lng);
}

TEST(GeometryQueries, EdgeCoincidence) {
    int lng = Tags(GM_BODY_ask_edges, Wire({{{0, 0, 0}}, {{2, 0, 0}}}))[0];
    int rev = Tags(GM_BODY_ask_edges, Wire({{{2, 0, 0}}, {{0, 0, 0}}}))[0];
    int shrt = Tags(GM_BODY_ask_edges, Wire({{{0.5, 0, 0}}, {{1, 0, 0}}}))[0];
    int agree = -1;
    EXPECT_EQ(AreEdgesCoincident(lng, lng, &agree), 1);
    EXPECT_EQ(agree, 1);
    agree = -1;
    EXPECT_EQ(AreEdgesCoincident(lng, rev, &agree), 1);
    EXPECT_EQ(agree, 1);  // ends agree in either pairing
    EXPECT_EQ(AreEdgesCoincident(shrt, lng, &agree), 1);
    // The short edge lies within the long one, hence 1 above, but its ends at 0.5 and 1 do not
    // meet those at 0 and 2.
    EXPECT_EQ(agree, 0);
    agree = -1;
    // The answer depends on the order: the long edge sticks out of the short one, so the result is
    // 0 and agree keeps its -1.
    EXPECT_EQ(AreEdgesCoincident(lng, shrt, &agree), 0);
    EXPECT_EQ(agree, -1);
}

TEST(GeometryQueries, BlockFacesMeetAtAnAngleAreNotTangent) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    std::vector<int> faces = Tags(GM_BODY_ask_faces, block);
    int adjacentPairs = 0;
    // Adds up the tangent pairs among the first face and the five others. Neighbours meet at right
    // angles and the opposite face shares no vertex, so the sum stays 0.
    for (size_t i = 1; i < faces.size(); ++i) adjacentPairs += CheckFaceVertexTangency(faces[0], faces[i]);
    EXPECT_EQ(adjacentPairs, 0);
}
