// The named wire built edge by edge from part edges: edges join at either
// open end in either direction, must come in chain order, and the list
// comes back in the wire's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../loft/loft_test_kit.h"
#include "sweep/MultiSweepHelpers.h"

using namespace lofttest;

namespace {

int LineCurve(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    int l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// The one edge of a wire of one curve over the interval.
int EdgeOf(int curve, double t0, double t1) {
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, CurveWire(curve, t0, t1));
    EXPECT_EQ(edges.size(), 1u);
    return edges.empty() ? 0 : edges[0];
}

// Line 50 along x, a quarter arc of R 30 turning to +y, a line 40 up.
struct Chain {
    int first = EdgeOf(LineCurve(V(0, 0, 0), V(1, 0, 0)), 0, 50);
    int arc = EdgeOf(Circle(P(50, 30, 0), V(0, 0, 1), V(0, -1, 0), 30), 0, M_PI / 2);
    int last = EdgeOf(LineCurve(V(80, 30, 0), V(0, 1, 0)), 0, 40);
};

TAG_LIST ListOf(std::vector<int> edges) {
    TAG_LIST l;
    for (int e : edges) l.Add(e);
    return l;
}

}  // namespace

TEST(ImprintCurvesAndName, OneEdgeKeepsItsDirection) {
    const int edge = EdgeOf(LineCurve(V(0, 0, 0), V(1, 0, 0)), 0, 10);
    TAG_LIST list = ListOf({edge});
    int wire = 0;
    ASSERT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), S_OK);
    int start = 0, end = 0;
    ASSERT_EQ(sweep::FindOpenWireEnds(&start, wire, &end), GM_ERR_OK);
    EXPECT_LT(Dist(At(start), P(0, 0, 0)), 1e-9);
    EXPECT_LT(Dist(At(end), P(10, 0, 0)), 1e-9);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], edge);
}

// In chain order, or from the arc outwards (the arc turns to meet the first
// line, then each edge joins whichever end it touches): one open chain from
// end to end, the list a reordering of the same edges.
TEST(ImprintCurvesAndName, EdgesJoinEitherEndInEitherDirection) {
    const Chain c;
    for (const std::vector<int>& order : {std::vector<int>{c.first, c.arc, c.last},
                                          std::vector<int>{c.last, c.arc, c.first},
                                          std::vector<int>{c.arc, c.first, c.last}}) {
        SCOPED_TRACE(order[0] == c.first ? "in chain order" : order[0] == c.last ? "backwards" : "from the arc");
        TAG_LIST list = ListOf(order);
        int wire = 0;
        ASSERT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), S_OK);
        EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 3u);
        int start = 0, end = 0;
        ASSERT_EQ(sweep::FindOpenWireEnds(&start, wire, &end), GM_ERR_OK);
        const double a = Dist(At(start), P(0, 0, 0)) + Dist(At(end), P(80, 70, 0));
        const double b = Dist(At(end), P(0, 0, 0)) + Dist(At(start), P(80, 70, 0));
        EXPECT_LT(std::min(a, b), 1e-6);
        std::vector<int> back;
        for (int i = 0; i < list.Count(); ++i) back.push_back(list[i]);
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::sort(back.begin(), back.end());
        EXPECT_EQ(back, sorted);
    }
}

// The lines first: the first line touches neither end of the second.
TEST(ImprintCurvesAndName, EdgesOutOfChainOrderFail) {
    const Chain c;
    TAG_LIST list = ListOf({c.first, c.last, c.arc});
    int wire = 0;
    EXPECT_EQ(ImprintCurvesAndName(&list, nullptr, 0, &wire), E_FAIL);
    EXPECT_EQ(wire, 0);
    TAG_LIST empty;
    EXPECT_EQ(ImprintCurvesAndName(&empty, nullptr, 0, &wire), E_FAIL);
}

// A closed wire has no open ends; a single ring edge neither.
TEST(FindOpenWireEnds, ClosedWireHasNone) {
    const int square = SquareWire(10, 0);
    int start = -1, end = -1;
    EXPECT_EQ(sweep::FindOpenWireEnds(&start, square, &end), GM_ERR_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}
