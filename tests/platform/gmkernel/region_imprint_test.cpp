// Curves imprinted into the region of a wire or minimum body: joins at
// common ends, crossings split with general topology, and a piece running
// along an existing edge refused with the body and the curve as they were.
#include "gm_fixture.h"

#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_wire_imprint.h>
#include <gmkernel/gm_session.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gmtest;

namespace {

// The axis is made a unit vector, so the line's parameter measures distance from (x0, y0) and the
// interval 0 to len covers just the stretch between the two points. From (0.05, -0.05) to (0.05,
// 0.05) the axis is (0, 1, 0) and the interval 0 to 0.1. The points must differ, since len is a
// divisor.
GM_tag_t RegionLine(double x0, double y0, double x1, double y1, GM_interval_t* interval) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    GM_LINE_sf_t sf{};
    sf.basis_set.location = {{x0, y0, 0}};
    sf.basis_set.axis = {{(x1 - x0) / len, (y1 - y0) / len, 0}};
    GM_tag_t line = 0;
    GM_LINE_create(&sf, &line);
    *interval = {{0.0, len}};
    return line;
}

// Gives 0 for a body that has no region. The tests ask again before each imprint instead of
// holding on to a region's tag while the body changes.
GM_tag_t FirstRegion(GM_tag_t body) {
    const auto regions = list(GM_BODY_ask_regions, body);
    return regions.empty() ? 0 : regions.front();
}

// Adds the straight distances between edge ends in x and y, which is the true length only for
// straight edges in a plane of constant z, as RegionLine makes them. Splitting an edge leaves the
// sum alone: 0.05 + 0.05 is still 0.1.
double RegionWireLength(GM_tag_t body) {
    double total = 0;
    for (GM_tag_t e : list(GM_BODY_ask_edges, body)) {
        GM_tag_t v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        GM_tag_t p0 = 0, p1 = 0;
        GM_VERTEX_ask_point(v[0], &p0);
        GM_VERTEX_ask_point(v[1], &p1);
        GM_POINT_sf_t a{}, b{};
        GM_POINT_ask(p0, &a);
        GM_POINT_ask(p1, &b);
        total += std::hypot(a.position.coord[0] - b.position.coord[0], a.position.coord[1] - b.position.coord[1]);
    }
    return total;
}

// The vertices the wire's edges end at (a minimum body's lone vertex aside).
size_t RegionEdgeVertexCount(GM_tag_t body) {
    // A vertex shared by several edges is counted once, so the count tells a shared joint from two
    // vertices at the same place.
    std::vector<GM_tag_t> seen;
    for (GM_tag_t e : list(GM_BODY_ask_edges, body)) {
        GM_tag_t v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        for (GM_tag_t x : v)
            if (x && std::find(seen.begin(), seen.end(), x) == seen.end()) seen.push_back(x);
    }
    return seen.size();
}

// General topology is a session setting that outlives a test, so it is read before each test and
// put back afterwards, also when an ASSERT ends the test early.
class RegionImprint : public ::testing::Test {
protected:
    void SetUp() override { GM_SESSION_ask_general_topology(&saved_); }
    void TearDown() override { GM_SESSION_set_general_topology(saved_); }
    GM_logical_t saved_ = 0;
};

}  // namespace

TEST_F(RegionImprint, CrossingSplitsBothEdgesWithGeneralTopologyOnly) {
    // The whole sequence runs on a new body for each setting; only the expected counts differ.
    for (const GM_logical_t general : {GM_logical_t(1), GM_logical_t(0)}) {
        SCOPED_TRACE(general);
        GM_SESSION_set_general_topology(general);
        int body = 0, fail = 0;
        CRMINO(&body, &fail);
        ASSERT_EQ(fail, 0);
        GM_interval_t iv{};
        int n = 0;
        GM_tag_t* made = nullptr;
        GM_tag_t first = RegionLine(0, 0, 0.1, 0, &iv);
        ASSERT_EQ(GM_REGION_imprint_curve(FirstRegion(body), first, iv, &n, &made), GM_ERR_OK);
        EXPECT_EQ(take(n, made).size(), 1u);
        GM_logical_t alive = 1;
        GM_ENTITY_is(first, &alive);
        EXPECT_FALSE(alive);  // consumed

        // Across the middle of the first edge.
        GM_tag_t across = RegionLine(0.05, -0.05, 0.05, 0.05, &iv);
        ASSERT_EQ(GM_REGION_imprint_curve(FirstRegion(body), across, iv, &n, &made), GM_ERR_OK);
        // The lines cross at (0.05, 0). With general topology both are split there, giving two new
        // edges and four in all; without it the new line stays one edge beside the first.
        EXPECT_EQ(take(n, made).size(), general ? 2u : 1u);
        EXPECT_EQ(list(GM_BODY_ask_edges, body).size(), general ? 4u : 2u);
        // The length is the same either way: four edges of 0.05 or two of 0.1.
        EXPECT_NEAR(RegionWireLength(body), 0.2, 1e-9);
        // Joining the free end: shares the vertex.
        GM_tag_t on = RegionLine(0.1, 0, 0.1, 0.07, &iv);
        ASSERT_EQ(GM_REGION_imprint_curve(FirstRegion(body), on, iv, &n, &made), GM_ERR_OK);
        GM_MEMORY_free(made);
        // Four line ends and the crossing make five vertices with general topology, four without.
        // The third line adds only its far end (0.1, 0.07), because it shares the vertex at (0.1,
        // 0).
        EXPECT_EQ(RegionEdgeVertexCount(body), general ? 6u : 5u);
        // With general topology the minimum body's lone vertex is gone.
        if (general) {
            EXPECT_EQ(list(GM_BODY_ask_vertices, body).size(), 6u);
        }
        GM_ENTITY_delete(1, &body);
    }
}

TEST_F(RegionImprint, StretchAlongAnEdgeIsRefusedAndChangesNothing) {
    // Crossings are allowed here, so a refusal comes from the overlap and not from the setting.
    GM_SESSION_set_general_topology(1);
    int body = 0, fail = 0;
    CRMINO(&body, &fail);
    GM_interval_t iv{};
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_REGION_imprint_curve(FirstRegion(body), RegionLine(0, 0, 0.1, 0, &iv), iv, &n, &made), GM_ERR_OK);
    GM_MEMORY_free(made);
    const auto edgesBefore = list(GM_BODY_ask_edges, body);
    struct Case {
        double x0, y0, x1, y1;
    };
    // A stretch within the edge, the whole edge run backwards, and a stretch that starts outside
    // the edge and ends at its middle.
    for (const Case c : {Case{0.02, 0, 0.08, 0}, Case{0.1, 0, 0, 0}, Case{-0.05, 0, 0.05, 0}}) {
        GM_tag_t line = RegionLine(c.x0, c.y0, c.x1, c.y1, &iv);
        EXPECT_EQ(GM_REGION_imprint_curve(FirstRegion(body), line, iv, &n, &made), GM_ERR_imprint_overlap);
        GM_logical_t alive = 0;
        GM_ENTITY_is(line, &alive);
        EXPECT_TRUE(alive);  // kept for the caller
        // The tags are compared in order, so an edge replaced by an equal one would show too.
        EXPECT_EQ(list(GM_BODY_ask_edges, body), edgesBefore);
        GM_ENTITY_delete(1, &line);
    }
    EXPECT_NEAR(RegionWireLength(body), 0.1, 1e-9);

    // A body with faces is no wire.
    GM_tag_t block = 0;
    GM_TEST_make_block(0.1, 0.1, 0.1, &block);
    // The line lies at y = 0.2, off a block only 0.1 wide, so nothing but the kind of body can
    // cause the refusal.
    GM_tag_t line = RegionLine(0, 0.2, 0.1, 0.2, &iv);
    EXPECT_EQ(GM_REGION_imprint_curve(FirstRegion(block), line, iv, &n, &made), GM_ERR_bad_body_type);
    GM_tag_t doomed[] = {body, block, line};
    GM_ENTITY_delete(3, doomed);
}
