// Stages of the groove weld bead on their own: the face of each chain edge
// with its gaps filled.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <gmkernel/gm.h>
#include <host/body_facts.h>

#include "body_checks.h"
#include "weld/GrooveBeadHelpers.h"

#include "weld/GrooveBeadStages.h"

using namespace weld;

namespace {

// Open chains fill leading and trailing gaps from their neighbours and a
// gap between two equal faces; closed chains only the last, without
// wrapping round.
TEST(GrooveBeadStages, FaceGapsFillAsTheChainAllows) {
    struct Case {
        std::vector<int> faces;
        bool open;
        std::vector<int> filled;
    };
    const Case cases[] = {
        {{0, 7, 0, 9, 0}, true, {7, 7, 0, 9, 9}},
        {{0, 7, 0, 7, 0}, true, {7, 7, 7, 7, 7}},
        {{0, 7, 0, 7, 0}, false, {0, 7, 7, 7, 0}},
        {{7, 0, 0, 7}, false, {7, 7, 7, 7}},
        {{0, 0}, true, {0, 0}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> faces = c.faces;
        EXPECT_EQ(JMFillFaceGaps(faces, c.open), 0);
        EXPECT_EQ(faces, c.filled);
    }
}

// A wire body of straight edges through the points (mm) on z = 0.
int StPolyline(const std::vector<std::pair<double, double>>& xy) {
    std::vector<GM_tag_t> edges, wires;
    for (std::size_t i = 0; i + 1 < xy.size(); ++i) {
        const double dx = xy[i + 1].first - xy[i].first, dy = xy[i + 1].second - xy[i].second;
        const double l = std::hypot(dx, dy);
        GM_LINE_sf_t sf{};
        sf.basis_set.location = {{xy[i].first * 1e-3, xy[i].second * 1e-3, 0}};
        sf.basis_set.axis = {{dx / l, dy / l, 0}};
        int line = 0, wire = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        EXPECT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, l * 1e-3}}, &wire), GM_ERR_OK);
        int n = 0;
        GM_tag_t* e = nullptr;
        GM_BODY_ask_edges(wire, &n, &e);
        edges.push_back(e[0]);
        GM_MEMORY_free(e);
        wires.push_back(wire);
    }
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-8;
    int body = 0;
    EXPECT_EQ(GM_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &o, &body, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(static_cast<int>(wires.size()), wires.data());
    return body;
}

std::vector<int> StOf(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

int StVertexAt(int body, double x, double y) {
    for (int v : StOf(GM_BODY_ask_vertices, body)) {
        tagGPosition p{};
        if (JMVertexPosition(v, &p) == 0 && JMPointDistance(p, {x * 1e-3, y * 1e-3, 0}) < 1e-12) return v;
    }
    return 0;
}

// One edge against three (a bent chain): the middle vertices of the three
// go to the nearer end of the one edge, and the side lofted between the
// matches covers the region between them, 30 x 3.5 + 40 x 4 + 30 x 3.5 mm2.
TEST(GrooveBeadStages, OneEdgeIsLoftedAgainstThreeAtMatchedVertices) {
    const int one = StPolyline({{0, 0}, {100, 0}});
    const int three = StPolyline({{0, 3}, {30, 4}, {70, 4}, {100, 3}});
    const int a0 = StVertexAt(one, 0, 0), a1 = StVertexAt(one, 100, 0);
    const int b0 = StVertexAt(three, 0, 3), b1 = StVertexAt(three, 30, 4), b2 = StVertexAt(three, 70, 4),
              b3 = StVertexAt(three, 100, 3);
    ASSERT_TRUE(a0 && a1 && b0 && b1 && b2 && b3);
    std::vector<int> pairs;
    ASSERT_EQ(JMMatchLoftVertices(one, a0, three, b0, pairs), 0);
    EXPECT_EQ(pairs, (std::vector<int>{a0, b0, a0, b1, a1, b2, a1, b3}));
    std::vector<int> sheets;
    ASSERT_EQ(JMLoftSideSheet(StOf(GM_BODY_ask_edges, one), a0, a1, StOf(GM_BODY_ask_edges, three), 1e-5, sheets), 0);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NEAR(TopolAmount(sheets[0], nullptr), 370e-6, 1e-12);
    EXPECT_TRUE(KernelBodyValid(sheets[0]));
    // the same edge against itself carries no side
    std::vector<int> none;
    EXPECT_EQ(JMLoftSideSheet(StOf(GM_BODY_ask_edges, one), a0, a1, StOf(GM_BODY_ask_edges, one), 1e-5, none), 0);
    EXPECT_TRUE(none.empty());
}

}  // namespace
