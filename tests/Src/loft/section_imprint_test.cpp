// A section's vertex at a point: an existing vertex found, a new one
// imprinted on an edge (the ordered edges chained again), the seam of a
// single closed edge removed or kept, and points off the section refused
// or projected onto it.
#include "loft_test_kit.h"

#include "frame/Platform.h"
#include "loft/LoftCrossSection.h"

using namespace lofttest;

namespace {

GM_vector_t Position(int vertex) {
    int point = 0;
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &point), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
    return sf.position;
}

}  // namespace

struct ImprintCase {
    const char* name;
    GM_vector_t at;
    bool project;
    int edgesAfter;        // ordered edges afterwards
    GM_vector_t expected;  // where the vertex lands
};

TEST(LoftSectionImprint, PointsOnASquare) {
    const ImprintCase cases[] = {
        {"an existing corner", V(5, 5, 0), false, 4, V(5, 5, 0)},
        {"the middle of a side", V(5, 0, 0), false, 5, V(5, 0, 0)},
        {"off the section, projected", V(7, 1, 0), true, 5, V(5, 1, 0)},
    };
    for (const ImprintCase& c : cases) {
        SCOPED_TRACE(c.name);
        JMLoftCrossSection s;
        ASSERT_EQ(s.SetCrossSection(SquareWire(10, 0), 0, -1, 42), S_OK);
        int vertex = 0;
        ASSERT_EQ(s.ImprintPoint(P(c.at), 0, &vertex, 1, c.project, 1e-6), GM_ERR_OK);
        ASSERT_NE(vertex, 0);
        EXPECT_LT(Dist(Position(vertex), c.expected), 1e-9);
        EXPECT_EQ(s.GetOrderedEdgeCount(), c.edgesAfter);
        // the ordered edges still make one chain round the square
        TAG_LIST chain;
        for (int i = 0; i < s.orderedEdges.Count(); ++i) chain.Add(s.orderedEdges[i]);
        TAG_LIST again;
        EXPECT_EQ(pf::ExtractEdgeChain(&chain, &again, 1, 1e-8), c.edgesAfter);
        EXPECT_EQ(again.Count(), c.edgesAfter);
    }
    // off the section without projection: the kernel's refusal, nothing changed
    JMLoftCrossSection s;
    ASSERT_EQ(s.SetCrossSection(SquareWire(10, 0), 0, -1, 42), S_OK);
    int vertex = 0;
    EXPECT_NE(s.ImprintPoint(P(7, 1, 0), 0, &vertex, 1, false, 1e-6), GM_ERR_OK);
    EXPECT_EQ(vertex, 0);
    EXPECT_EQ(s.GetOrderedEdgeCount(), 4);
}

TEST(LoftSectionImprint, SeamOfASingleClosedEdge) {
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep ? "keep" : "remove the seam");
        JMLoftCrossSection s;
        // a circle of one edge with its one vertex at (5, 0, 0)
        const int wire = CurveWire(Circle(P(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 5), 0, 2 * M_PI);
        if (AskTags(GM_BODY_ask_vertices, wire).empty()) {
            GM_POINT_sf_t sf{V(5, 0, 0)};
            GM_tag_t point = 0, seam = 0, piece = 0;
            ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
            ASSERT_EQ(GM_EDGE_imprint_point(FirstEdge(wire), point, &seam, &piece), GM_ERR_OK);
        }
        ASSERT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 1u);
        ASSERT_EQ(s.SetCrossSection(wire, 0, -1, 42), S_OK);
        int vertex = 0;
        ASSERT_EQ(s.ImprintPoint(P(0, 5, 0), keep, &vertex, 1, false, 1e-6), GM_ERR_OK);
        EXPECT_LT(Dist(Position(vertex), V(0, 5, 0)), 1e-9);
        const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, wire);
        EXPECT_EQ(vertices.size(), keep ? 2u : 1u);
        EXPECT_EQ(s.GetOrderedEdgeCount(), keep ? 2 : 1);
    }
}
