// The edge wire maker's checked version: edges that collapse, run along
// each other or cross, and closed wires touching themselves, are refused
// with their own codes; pieces apart where disjoint pieces are refused give
// "not connected"; the first version joins what it is given as before.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"
#include "gm_fixture.h"

#include <cmath>
#include <vector>

namespace {

// Joins straight free edges into wires and compares the status that versions 2 and 1 of
// GM_EDGE_make_wire_body give for the same input. SegmentEdge makes the edges while the table is
// being filled, MakeWire turns a row into one call, and the loop checks both expected codes.
GM_vector_t W(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// A free edge along the segment (a wire body of one line).
int SegmentEdge(GM_vector_t a, GM_vector_t b) {
    // The points must differ, as the direction is divided by their distance. With a unit direction
    // the line's parameter is a length, so the interval from 0 to length ends at b.
    const double dx = b.coord[0] - a.coord[0], dy = b.coord[1] - a.coord[1], dz = b.coord[2] - a.coord[2];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    GM_LINE_sf_t sf{{a, W(dx / length, dy / length, dz / length)}};
    int line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    const GM_interval_t t{{0, length}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    // Finer than the table's shortest segment, 5e-7, so that edge can be made here and is left for
    // the wire maker to refuse at 1e-6.
    o.tolerance = 1e-9;
    o.want_edges = 1;
    int body = 0, n = 0;
    int* edges = nullptr;
    int* index = nullptr;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(1, &line, &t, &o, &body, &n, &edges, &index), GM_ERR_OK);
    // The tag is read before its array is freed; 0 stands for an edge that could not be made.
    const int edge = n > 0 ? edges[0] : 0;
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return edge;
}

int MakeWire(const std::vector<int>& edges, int version, bool disjoint, bool general) {
    // Fields are set by position, so this list has to follow the struct's order. The closing 1e-6
    // is the tolerance that the 5e-7 edge falls below.
    const GM_EDGE_make_wire_body_o_t o{version, static_cast<unsigned char>(disjoint),
                                       static_cast<unsigned char>(general), 0, 1e-6};
    int body = 0;
    return GM_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &o, &body, nullptr);
}

}  // namespace

TEST(WireChecks, RefusedEdgesGiveTheirCodes) {
    const double mm = 1e-3;
    struct Case {
        const char* what;
        std::vector<int> edges;
        bool disjoint, general;
        int checked, plain;  // versions 2 and 1
    };
    // Rows for overlap, crossing and a short edge set both flags, so a flag left off cannot
    // explain their refusal. The overlapping lines cover 0 to 10 and 5 to 15 mm, sharing 5 to 10.
    // The triangles meet at the origin, where four of the six edges end.
    const Case cases[] = {
        {"a square", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)), SegmentEdge(W(10 * mm, 0, 0), W(10 * mm, 10 * mm, 0)),
                      SegmentEdge(W(10 * mm, 10 * mm, 0), W(0, 10 * mm, 0)), SegmentEdge(W(0, 10 * mm, 0), W(0, 0, 0))},
         false, false, GM_ERR_OK, GM_ERR_OK},
        {"two lines along each other over 5", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                               SegmentEdge(W(5 * mm, 0, 0), W(15 * mm, 0, 0))},
         true, true, GM_ERR_wire_overlap, GM_ERR_OK},
        {"two lines crossing inside", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                       SegmentEdge(W(5 * mm, -5 * mm, 0), W(5 * mm, 5 * mm, 0))},
         true, true, GM_ERR_wire_crossing, GM_ERR_OK},
        {"a line ending inside another", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                          SegmentEdge(W(5 * mm, 0, 0), W(5 * mm, 5 * mm, 0))},
         true, true, GM_ERR_wire_crossing, GM_ERR_OK},
        {"an edge shorter than the tolerance", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                                SegmentEdge(W(10 * mm, 0, 0), W(10 * mm + 5e-7, 0, 0))},
         true, true, GM_ERR_wire_degenerate, GM_ERR_general},
        {"two triangles touching at a corner", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                                SegmentEdge(W(10 * mm, 0, 0), W(5 * mm, 5 * mm, 0)),
                                                SegmentEdge(W(5 * mm, 5 * mm, 0), W(0, 0, 0)),
                                                SegmentEdge(W(0, 0, 0), W(-10 * mm, 0, 0)),
                                                SegmentEdge(W(-10 * mm, 0, 0), W(-5 * mm, 5 * mm, 0)),
                                                SegmentEdge(W(-5 * mm, 5 * mm, 0), W(0, 0, 0))},
         false, false, GM_ERR_wire_degenerate, GM_ERR_bad_argument},
        {"two lines apart, disjoint pieces refused", {SegmentEdge(W(0, 0, 0), W(10 * mm, 0, 0)),
                                                      SegmentEdge(W(0, 5 * mm, 0), W(10 * mm, 5 * mm, 0))},
         false, false, GM_ERR_not_connected, GM_ERR_not_connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both versions get the same edge tags, version 2 first. The square must succeed twice, so
        // its edges have to remain usable after a wire has been made from them.
        EXPECT_EQ(MakeWire(c.edges, 2, c.disjoint, c.general), c.checked);
        EXPECT_EQ(MakeWire(c.edges, 1, c.disjoint, c.general), c.plain);
    }
}
