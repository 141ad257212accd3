// The curve wire maker with the options a merge of runs asks (disjoint
// pieces allowed, no branching, checked, edges handed out): one edge per
// piece, in order, whatever the pieces do to each other; only a piece of no
// parameter length makes none. Pieces apart, where disjoint pieces are
// refused, are not connected.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"

#include <cmath>
#include <vector>

namespace {

int CcLine(double x0, double y0, double x1, double y1, GM_interval_t* interval) {
    const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    GM_LINE_sf_t sf{{GM_vector_t{{x0, y0, 0}}, GM_vector_t{{dx / len, dy / len, 0}}}};
    int c = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
    *interval = GM_interval_t{{0, len}};
    return c;
}

struct CcMade {
    int err = -1, body = 0;
    std::vector<int> edges, index;
};

CcMade CcMake(const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals, bool disjoint) {
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    o.allow_disjoint = disjoint ? 1 : 0;
    o.allow_general = 0;
    o.check = 1;
    o.want_edges = 1;
    CcMade m;
    int n = 0;
    int* edges = nullptr;
    int* index = nullptr;
    m.err = GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &o, &m.body,
                                      &n, &edges, &index);
    if (m.err == GM_ERR_OK) {
        m.edges.assign(edges, edges + n);
        m.index.assign(index, index + n);
    }
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return m;
}

}  // namespace

TEST(CurveWireCounts, OneEdgePerPieceOfAnyLength) {
    struct Case {
        const char* what;
        std::vector<double> lines;  // x0 y0 x1 y1 per line
        bool disjoint;
        int err;
        std::vector<int> index;  // the curve of each new edge
    };
    const Case cases[] = {
        {"two runs apart", {0, 0, 10, 0, 0, 5, 10, 5}, true, GM_ERR_OK, {0, 1}},
        {"a run ending inside another (a tee), not split", {0, 0, 10, 0, 5, 0, 5, 5}, true, GM_ERR_OK, {0, 1}},
        {"two runs crossing, not split", {0, 0, 10, 0, 5, -5, 5, 5}, true, GM_ERR_OK, {0, 1}},
        {"a closed run of three and one apart", {0, 0, 10, 0, 10, 0, 0, 10, 0, 10, 0, 0, 20, 0, 30, 0}, true,
         GM_ERR_OK, {0, 1, 2, 3}},
        {"two runs apart, disjoint pieces refused", {0, 0, 10, 0, 0, 5, 10, 5}, false, GM_ERR_not_connected, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> curves;
        std::vector<GM_interval_t> intervals;
        for (std::size_t i = 0; i + 3 < c.lines.size(); i += 4) {
            GM_interval_t t{};
            curves.push_back(CcLine(c.lines[i], c.lines[i + 1], c.lines[i + 2], c.lines[i + 3], &t));
            intervals.push_back(t);
        }
        const CcMade m = CcMake(curves, intervals, c.disjoint);
        ASSERT_EQ(m.err, c.err);
        if (c.err != GM_ERR_OK) continue;
        EXPECT_EQ(m.index, c.index);
        EXPECT_EQ(m.edges.size(), curves.size());
    }
}

// A piece whose interval has no length makes no edge: the one way the new
// edges can be fewer than the pieces.
TEST(CurveWireCounts, APieceOfNoLengthMakesNoEdge) {
    GM_interval_t a{}, b{};
    const int first = CcLine(0, 0, 10, 0, &a);
    const int second = CcLine(10, 0, 10, 10, &b);
    const GM_interval_t none{{0, 1e-12}};
    const CcMade m = CcMake({first, second, second}, {a, b, none}, true);
    ASSERT_EQ(m.err, GM_ERR_OK);
    EXPECT_EQ(m.index, (std::vector<int>{0, 1}));
}
