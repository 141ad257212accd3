// Splitting an edge at several points in one operation: the pieces, their
// tags, the vertices handed back per point, and the points that cut nothing.
#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kImpMm = 1e-3;

GM_vector_t ImpMm(double x, double y, double z) { return GM_vector_t{{x * kImpMm, y * kImpMm, z * kImpMm}}; }

int ImpPoint(double x, double y, double z) {
    GM_POINT_sf_t sf{ImpMm(x, y, z)};
    int point = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
    return point;
}

// A wire body of one edge along the curve's whole interval.
int ImpWire(int curve) {
    GM_interval_t t{};
    EXPECT_EQ(GM_CURVE_ask_interval(curve, &t), GM_ERR_OK);
    int wire = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(curve, t, &wire), GM_ERR_OK);
    return wire;
}

int ImpLineWire(double lengthMm) {
    GM_LINE_sf_t sf{{ImpMm(0, 0, 0), GM_vector_t{{1, 0, 0}}}};
    int line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    int wire = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, lengthMm * kImpMm}}, &wire), GM_ERR_OK);
    return wire;
}

double EdgeLengthMm(int edge) {
    int c = 0;
    GM_interval_t t{};
    double length = 0;
    EXPECT_EQ(GM_EDGE_ask_curve(edge, &c), GM_ERR_OK);
    EXPECT_EQ(GM_EDGE_find_interval(edge, &t), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_find_length(c, t, &length), GM_ERR_OK);
    return length / kImpMm;
}

double EdgeStartXMm(int edge) {
    int v[2] = {0, 0};
    EXPECT_EQ(GM_EDGE_ask_vertices(edge, v), GM_ERR_OK);
    int point = 0;
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_VERTEX_ask_point(v[0], &point), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
    return sf.position.coord[0] / kImpMm;
}

}  // namespace

// Positions out of order, a repeat and one at the end vertex: one operation
// cuts the 100 mm line in four 25 mm pieces, the first keeping the edge's tag.
TEST(EdgeImprintPoints, CutsAtEveryPointAtOnce) {
    const int wire = ImpLineWire(100);
    const std::vector<GM_tag_t> before = gmtest::list(GM_BODY_ask_edges, wire);
    ASSERT_EQ(before.size(), 1u);
    const int edge = before[0];
    const std::vector<int> points = {ImpPoint(75, 0, 0), ImpPoint(25, 0, 0), ImpPoint(50, 0, 0),
                                     ImpPoint(50, 0, 0), ImpPoint(100, 0, 0)};
    std::vector<GM_tag_t> vertices(points.size(), -1), pieces(points.size(), 0);
    int n = 0;
    ASSERT_EQ(GM_EDGE_imprint_points(edge, static_cast<int>(points.size()), points.data(), vertices.data(), &n,
                                     pieces.data()),
              GM_ERR_OK);
    EXPECT_NE(vertices[0], 0);
    EXPECT_NE(vertices[1], 0);
    EXPECT_NE(vertices[2], 0);
    EXPECT_EQ(vertices[3], 0);  // the same place as the point before
    EXPECT_EQ(vertices[4], 0);  // the edge's end vertex
    ASSERT_EQ(n, 3);
    EXPECT_NEAR(EdgeStartXMm(edge), 0, 1e-9);
    EXPECT_NEAR(EdgeLengthMm(edge), 25, 1e-9);
    for (int k = 0; k < n; ++k) {
        EXPECT_NEAR(EdgeStartXMm(pieces[static_cast<std::size_t>(k)]), 25.0 * (k + 1), 1e-9) << k;
        EXPECT_NEAR(EdgeLengthMm(pieces[static_cast<std::size_t>(k)]), 25, 1e-9) << k;
    }
    EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, wire).size(), 4u);
    EXPECT_EQ(gmtest::list(GM_BODY_ask_vertices, wire).size(), 5u);
    GM_ENTITY_delete(1, &wire);
}

// One point off the edge refuses the whole call with the body unchanged;
// points that all lie at vertices change nothing and cut nothing.
TEST(EdgeImprintPoints, RefusesAPointOffTheEdgeAndCutsNothingAtVertices) {
    const int wire = ImpLineWire(100);
    const int edge = gmtest::list(GM_BODY_ask_edges, wire)[0];
    struct Case {
        std::vector<int> points;
        int status;
    };
    const Case cases[] = {
        {{ImpPoint(30, 0, 0), ImpPoint(60, 1, 0)}, GM_ERR_not_on_curve},
        {{ImpPoint(130, 0, 0)}, GM_ERR_not_on_curve},
        {{ImpPoint(0, 0, 0), ImpPoint(100, 0, 0)}, GM_ERR_OK},
    };
    for (const Case& c : cases) {
        std::vector<GM_tag_t> vertices(c.points.size(), -1), pieces(c.points.size(), 0);
        int n = -1;
        EXPECT_EQ(GM_EDGE_imprint_points(edge, static_cast<int>(c.points.size()), c.points.data(), vertices.data(),
                                         &n, pieces.data()),
                  c.status);
        EXPECT_EQ(n, 0);
        for (GM_tag_t v : vertices) EXPECT_EQ(v, 0);
        EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, wire).size(), 1u);
        EXPECT_NEAR(EdgeLengthMm(edge), 100, 1e-9);
    }
    int n = 0;
    GM_tag_t vertex = 0, piece = 0;
    EXPECT_EQ(GM_EDGE_imprint_points(edge, 0, nullptr, &vertex, &n, &piece), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &wire);
}

// A full circle r 10 mm: the first point gives the ring its vertex, the
// second cuts it in two halves of 10 pi mm.
TEST(EdgeImprintPoints, RingTakesItsFirstPointThenSplits) {
    GM_CIRCLE_sf_t sf{{ImpMm(0, 0, 0), GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}}, 10 * kImpMm};
    int circle = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    const int wire = ImpWire(circle);
    const int edge = gmtest::list(GM_BODY_ask_edges, wire)[0];
    const std::vector<int> points = {ImpPoint(0, 10, 0), ImpPoint(0, -10, 0)};
    std::vector<GM_tag_t> vertices(2, 0), pieces(2, 0);
    int n = 0;
    ASSERT_EQ(GM_EDGE_imprint_points(edge, 2, points.data(), vertices.data(), &n, pieces.data()), GM_ERR_OK);
    EXPECT_NE(vertices[0], 0);
    EXPECT_NE(vertices[1], 0);
    EXPECT_NE(vertices[0], vertices[1]);
    ASSERT_EQ(n, 1);
    const std::vector<GM_tag_t> edges = gmtest::list(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges.size(), 2u);
    for (GM_tag_t e : edges) EXPECT_NEAR(EdgeLengthMm(e), 10 * M_PI, 1e-9);
    EXPECT_EQ(gmtest::list(GM_BODY_ask_vertices, wire).size(), 2u);
    GM_ENTITY_delete(1, &wire);
}

// The edge a wire uses reversed, cut at three points: the piece from the
// edge's start (its far end along the curve) keeps the tag and its
// attribute, every piece carries the attribute, the wire stays one valid
// chain; an edge of a solid is cut through its faces, which stay valid.
TEST(EdgeImprintPoints, ReversedWireEdgeAndSolidEdge) {
    GM_vector_t corners[3] = {ImpMm(0, 0, 0), ImpMm(40, 0, 0), ImpMm(40, 40, 0)};
    int wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, corners, &wire), GM_ERR_OK);
    int edge = 0;
    for (int e : gmtest::list(GM_BODY_ask_edges, wire))
        if (std::fabs(EdgeStartXMm(e) - 40) < 1e-9) edge = e;  // the edge up the side x = 40
    ASSERT_NE(edge, 0);
    ASSERT_EQ(GM_EDGE_reverse(edge), GM_ERR_OK);
    GM_tag_t attdef = 0;
    ASSERT_EQ(GM_ATTDEF_find("TB_IMPRINT_POINTS_TEST", &attdef), GM_ERR_OK);
    if (!attdef) {
        const int fields[] = {GM_ATTDEF_field_int};
        GM_ATTDEF_sf_t sf{"TB_IMPRINT_POINTS_TEST", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
        ASSERT_EQ(GM_ATTDEF_create(&sf, &attdef), GM_ERR_OK);
    }
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(edge, attdef, &attrib), GM_ERR_OK);
    const int value = 7;
    ASSERT_EQ(GM_ATTRIB_set_ints(attrib, 0, 1, &value), GM_ERR_OK);

    const std::vector<int> points = {ImpPoint(40, 10, 0), ImpPoint(40, 30, 0), ImpPoint(40, 20, 0)};
    std::vector<GM_tag_t> vertices(3, 0), pieces(3, 0);
    int n = 0;
    ASSERT_EQ(GM_EDGE_imprint_points(edge, 3, points.data(), vertices.data(), &n, pieces.data()), GM_ERR_OK);
    ASSERT_EQ(n, 3);
    for (GM_tag_t v : vertices) EXPECT_NE(v, 0);
    EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, wire).size(), 5u);
    EXPECT_EQ(gmtest::list(GM_BODY_ask_vertices, wire).size(), 6u);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(wire, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    // The edge runs from (40, 40) down: the tag stays with the piece 30..40.
    GM_vector_t s{}, st{}, e{}, et{};
    ASSERT_EQ(GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et), GM_ERR_OK);
    EXPECT_NEAR(s.coord[1] / kImpMm, 40, 1e-9);
    EXPECT_NEAR(e.coord[1] / kImpMm, 30, 1e-9);
    const double starts[3] = {30, 20, 10};
    for (int k = 0; k < 3; ++k) {
        const GM_tag_t p = pieces[static_cast<std::size_t>(k)];
        EXPECT_NEAR(EdgeLengthMm(p), 10, 1e-9) << k;
        ASSERT_EQ(GM_EDGE_find_end_tangents(p, &s, &st, &e, &et), GM_ERR_OK);
        EXPECT_NEAR(s.coord[1] / kImpMm, starts[k], 1e-9) << k;
    }
    for (GM_tag_t p : {static_cast<GM_tag_t>(edge), pieces[0], pieces[1], pieces[2]}) {
        int count = 0;
        EXPECT_EQ(GM_ENTITY_ask_attribs(p, attdef, &count, nullptr), GM_ERR_OK);
        EXPECT_EQ(count, 1) << p;
    }
    GM_ENTITY_delete(1, &wire);

    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.04, 0.03, 0.01, &block), GM_ERR_OK);
    int bottom = 0;
    for (int x : gmtest::list(GM_BODY_ask_edges, block)) {
        GM_vector_t a{}, at{}, b{}, bt{};
        ASSERT_EQ(GM_EDGE_find_end_tangents(x, &a, &at, &b, &bt), GM_ERR_OK);
        if (std::fabs(std::fabs(b.coord[0] - a.coord[0]) - 0.04) < 1e-12 && std::fabs(a.coord[1] - b.coord[1]) < 1e-12 &&
            std::fabs(a.coord[2]) < 1e-12 && std::fabs(b.coord[2]) < 1e-12)
            bottom = x;
    }
    ASSERT_NE(bottom, 0);
    int y = 0;
    {
        GM_vector_t a{}, at{}, b{}, bt{};
        ASSERT_EQ(GM_EDGE_find_end_tangents(bottom, &a, &at, &b, &bt), GM_ERR_OK);
        y = a.coord[1] > 0.015 ? 30 : 0;
    }
    const std::vector<int> onBlock = {ImpPoint(10, y, 0), ImpPoint(20, y, 0)};
    std::vector<GM_tag_t> blockVertices(2, 0), blockPieces(2, 0);
    ASSERT_EQ(GM_EDGE_imprint_points(bottom, 2, onBlock.data(), blockVertices.data(), &n, blockPieces.data()),
              GM_ERR_OK);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, block).size(), 14u);
    ASSERT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    GM_ENTITY_delete(1, &block);
}
