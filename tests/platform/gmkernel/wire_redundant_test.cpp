// Redundant topology of free wires: edges merge across a vertex where two
// edges on one line or one circle meet; a wire whose two-edge vertices all
// join straight edges at an angle keeps every edge and tag (the quick test
// that spares the merge), a crossing of three or more edges stays.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct WrPiece {
    bool arc;
    double ax, ay, bx, by;  // line: from a to b; arc: centre a, radius bx, over [by, by + pi / 2]
};

int wrWire(const std::vector<WrPiece>& pieces) {
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    for (const WrPiece& p : pieces) {
        int c = 0;
        if (!p.arc) {
            const double dx = p.bx - p.ax, dy = p.by - p.ay, len = std::hypot(dx, dy);
            GM_LINE_sf_t sf{};
            sf.basis_set.location = GM_vector_t{{p.ax, p.ay, 0}};
            sf.basis_set.axis = GM_vector_t{{dx / len, dy / len, 0}};
            EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
            intervals.push_back(GM_interval_t{{0, len}});
        } else {
            GM_CIRCLE_sf_t sf{};
            sf.basis_set.location = GM_vector_t{{p.ax, p.ay, 0}};
            sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
            sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
            sf.radius = p.bx;
            EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
            intervals.push_back(GM_interval_t{{p.by, p.by + M_PI / 2}});
        }
        curves.push_back(c);
    }
    const GM_CURVE_make_wire_body_o_t options{1, 1e-6, 1, 1, 1, 0, 0};  // branching allowed
    int wire = 0, n = 0;
    int* edges = nullptr;
    int* index = nullptr;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &options,
                                        &wire, &n, &edges, &index),
              GM_ERR_OK);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return wire;
}

std::vector<int> wrEdges(int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WireRedundant, EdgesMergeOnlyAlongOneCurve) {
    struct Case {
        const char* what;
        std::vector<WrPiece> pieces;
        std::size_t after;  // edges after; as many as before means every tag kept
    };
    const Case cases[] = {
        {"zigzag", {{false, 0, 0, 1, 0.5}, {false, 1, 0.5, 2, 0}, {false, 2, 0, 3, 0.5}, {false, 3, 0.5, 4, 0}}, 4},
        {"closed square", {{false, 0, 0, 1, 0}, {false, 1, 0, 1, 1}, {false, 1, 1, 0, 1}, {false, 0, 1, 0, 0}}, 4},
        {"three lines from one point", {{false, 0, 0, 1, 0}, {false, 0, 0, -1, 0}, {false, 0, 0, 0, 1}}, 3},
        {"nearly straight on", {{false, 0, 0, 1, 0}, {false, 1, 0, 2, 0.01}}, 2},
        {"two collinear lines", {{false, 0, 0, 1, 0}, {false, 1, 0, 3, 0}}, 1},
        {"collinear pair after a corner", {{false, 0, 1, 0, 0}, {false, 0, 0, 1, 0}, {false, 1, 0, 2, 0}}, 2},
        {"two arcs of one circle", {{true, 0, 0, 1, 0}, {true, 0, 0, 1, M_PI / 2}}, 1},
        {"line into an arc", {{false, -1, 1, -1, 0}, {true, 0, 0, 1, M_PI}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int wire = wrWire(c.pieces);
        const std::vector<int> before = wrEdges(wire);
        ASSERT_EQ(before.size(), c.pieces.size());
        ASSERT_EQ(GM_TOPOL_delete_redundant(wire), GM_ERR_OK);
        const std::vector<int> after = wrEdges(wire);
        EXPECT_EQ(after.size(), c.after);
        if (c.after == before.size()) {
            EXPECT_EQ(after, before);
        }
        int n = 0;
        GM_check_fault_t* faults = nullptr;
        EXPECT_EQ(GM_BODY_check(wire, &n, &faults), GM_ERR_OK);
        EXPECT_EQ(n, 0);
        GM_MEMORY_free(faults);
        GM_ENTITY_delete(1, &wire);
    }
}

}  // namespace
