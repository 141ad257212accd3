#include <gmkernel/gm_wire.h>

#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_ops.h>

#include "gm_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gmtest;

namespace {

class WireGrow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GM_PARTITION_create_empty(&partition_), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_set_current(partition_), GM_ERR_OK);
    }
    void TearDown() override { GM_PARTITION_delete(partition_); }

    int Line(double x0, double y0, double x1, double y1, GM_interval_t* iv) {
        const double l = std::hypot(x1 - x0, y1 - y0);
        GM_LINE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{x0, y0, 0}};
        sf.basis_set.axis = GM_vector_t{{(x1 - x0) / l, (y1 - y0) / l, 0}};
        int c = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
        *iv = GM_interval_t{{0, l}};
        return c;
    }
    // Free ends: vertices with one edge.
    int FreeEnds(int body) {
        int n = 0;
        for (GM_tag_t v : list(GM_BODY_ask_vertices, body)) n += list(GM_VERTEX_ask_edges, v).size() == 1;
        return n;
    }
    int Type(int body) {
        int t = 0;
        EXPECT_EQ(GM_BODY_ask_type(body, &t), GM_ERR_OK);
        return t;
    }
    GM_tag_t partition_ = 0;
};

// Joining the ends of two separate wires makes one open wire, which is not
// filled; closing it without fill leaves a closed wire.
TEST_F(WireGrow, JoiningTwoPiecesStaysOpenUntilClosed) {
    GM_interval_t iv[2];
    int c[2] = {Line(0, 0, 4, 0, &iv[0]), Line(4, 3, 0, 3, &iv[1])};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_disjoint = 1;
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(2, c, iv, &o, &wire, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(FreeEnds(wire), 4);

    GM_interval_t bridge;
    int b = Line(4, 0, 4, 3, &bridge);
    int n = 0, nf = 0;
    GM_tag_t *edges = nullptr, *faces = nullptr;
    ASSERT_EQ(GM_BODY_add_curve_to_wire(wire, b, bridge, 0.0, 1, &n, &edges, &nf, &faces), GM_ERR_OK);
    EXPECT_EQ(take(n, edges).size(), 1u);
    EXPECT_EQ(nf, 0);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(Type(wire), GM_BODY_type_wire);
    EXPECT_EQ(FreeEnds(wire), 2);

    int close = Line(0, 3, 0, 0, &bridge);
    ASSERT_EQ(GM_BODY_add_curve_to_wire(wire, close, bridge, 0.0, 0, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(Type(wire), GM_BODY_type_wire);
    EXPECT_EQ(FreeEnds(wire), 0);
    EXPECT_EQ(list(GM_BODY_ask_edges, wire).size(), 4u);
    EXPECT_EQ(list(GM_BODY_ask_vertices, wire).size(), 4u);
    GM_logical_t alive = 1;
    ASSERT_EQ(GM_ENTITY_is(close, &alive), GM_ERR_OK);
    EXPECT_FALSE(alive);
}

TEST_F(WireGrow, RefusesWhatItCannotJoin) {
    GM_tag_t circle = 0;  // a ring edge has no free end
    ASSERT_EQ(GM_TEST_make_circle_wire(2.0, &circle), GM_ERR_OK);
    GM_interval_t iv;
    int c = Line(2, 0, 5, 0, &iv);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(circle, c, iv, 0.0, 1, nullptr, nullptr, nullptr, nullptr),
              GM_ERR_not_connected);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(block, c, iv, 0.0, 1, nullptr, nullptr, nullptr, nullptr),
              GM_ERR_bad_body_type);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(circle, 0, iv, 0.0, 1, nullptr, nullptr, nullptr, nullptr), GM_ERR_bad_tag);
    EXPECT_EQ(list(GM_BODY_ask_edges, circle).size(), 1u);
}

// The older interface's minimum body: one acorn vertex and nothing else, in
// the current partition. Edges grow it into a wire; the first one replaces
// the acorn even where it starts at the acorn's point.
TEST_F(WireGrow, MinimumBodyGrowsIntoAWire) {
    int body = 0, ifail = -1;
    CRMINO(&body, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    EXPECT_EQ(Type(body), GM_BODY_type_minimum);
    ASSERT_EQ(list(GM_BODY_ask_vertices, body).size(), 1u);
    EXPECT_TRUE(list(GM_BODY_ask_edges, body).empty());
    EXPECT_TRUE(list(GM_BODY_ask_faces, body).empty());
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    EXPECT_EQ(partition, partition_);

    GM_interval_t iv[2];
    int c[2] = {Line(0, 0, 4, 0, &iv[0]), Line(4, 0, 4, 3, &iv[1])};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    GM_tag_t source = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(2, c, iv, &o, &source, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (GM_tag_t e : list(GM_BODY_ask_edges, source)) {
        GM_tag_t made = 0;
        ASSERT_EQ(GM_BODY_add_edge(body, e, 1e-6, 1, &made), GM_ERR_OK);
        EXPECT_NE(made, 0);
    }
    EXPECT_EQ(Type(body), GM_BODY_type_wire);
    EXPECT_EQ(list(GM_BODY_ask_edges, body).size(), 2u);
    EXPECT_EQ(list(GM_BODY_ask_vertices, body).size(), 3u);
    EXPECT_EQ(FreeEnds(body), 2);

    CRMINO(nullptr, &ifail);
    EXPECT_EQ(ifail, GM_ERR_bad_argument);
    CRMINO(&body, nullptr);  // no answer slot: nothing happens
}

// The older interface's sphere: a solid of one spherical face about the
// centre, in the current partition; radii and centres out of range refused.
TEST_F(WireGrow, SphereIsOneFacedSolid) {
    const double centre[3] = {1, 2, 3};
    const double radius = 2;
    int body = 0, ifail = -1;
    CRSPSO(centre, &radius, &body, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    EXPECT_EQ(Type(body), GM_BODY_type_solid);
    EXPECT_EQ(list(GM_BODY_ask_faces, body).size(), 1u);
    double mass = 0;
    ASSERT_EQ(GM_TEST_ask_mass(body, &mass), GM_ERR_OK);
    EXPECT_NEAR(mass, 4.0 / 3 * M_PI * 8, 1e-6);
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    EXPECT_EQ(partition, partition_);

    const double far[3] = {1e6, 0, 0};
    for (double r : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        body = -1;
        CRSPSO(centre, &r, &body, &ifail);
        EXPECT_EQ(ifail, GM_ERR_bad_argument) << r;
        EXPECT_EQ(body, 0);
    }
    CRSPSO(far, &radius, &body, &ifail);
    EXPECT_EQ(ifail, GM_ERR_bad_argument);
    CRSPSO(nullptr, &radius, &body, &ifail);
    EXPECT_EQ(ifail, GM_ERR_bad_argument);
}

}  // namespace

// A vertex's precision is raised in place: the body keeps its tags, a value
// below the current precision changes nothing, a mark rolled back to gives
// the old precision again, and what is no number is refused.
TEST_F(WireGrow, VertexPrecisionIsRaisedInPlace) {
    GM_interval_t iv[2];
    int c[2] = {Line(0, 0, 4, 0, &iv[0]), Line(4, 0, 4, 3, &iv[1])};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body_2(2, c, iv, &o, &wire, nullptr, nullptr, nullptr), GM_ERR_OK);
    const std::vector<GM_tag_t> vertices = list(GM_BODY_ask_vertices, wire), edges = list(GM_BODY_ask_edges, wire);
    const GM_tag_t v = vertices.at(0);
    double before = 0, after = 0;
    ASSERT_EQ(GM_VERTEX_ask_precision(v, &before), GM_ERR_OK);
    GM_tag_t mark = 0;
    ASSERT_EQ(GM_PARTITION_make_pmark(partition_, &mark), GM_ERR_OK);
    ASSERT_EQ(GM_VERTEX_set_precision(v, 1e-3), GM_ERR_OK);
    ASSERT_EQ(GM_VERTEX_ask_precision(v, &after), GM_ERR_OK);
    EXPECT_NEAR(after, 1e-3, 1e-12);
    EXPECT_EQ(list(GM_BODY_ask_vertices, wire), vertices);
    EXPECT_EQ(list(GM_BODY_ask_edges, wire), edges);
    ASSERT_EQ(GM_VERTEX_set_precision(v, 1e-9), GM_ERR_OK);  // lower: left as it is
    ASSERT_EQ(GM_VERTEX_ask_precision(v, &after), GM_ERR_OK);
    EXPECT_NEAR(after, 1e-3, 1e-12);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    ASSERT_EQ(GM_VERTEX_ask_precision(v, &after), GM_ERR_OK);
    EXPECT_EQ(after, before);
    for (double bad : {-1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(GM_VERTEX_set_precision(v, bad), GM_ERR_bad_argument);
    EXPECT_EQ(GM_VERTEX_set_precision(edges.at(0), 1e-3), GM_ERR_wrong_class);
}
