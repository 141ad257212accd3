// Wires from edge lists, sheets fitted to them, loft vertex attributes.
#include <gtest/gtest.h>

#include <featutil/fu_loft.h>

#include "loft/LoftVertexAttributes.h"
#include "loft/LoftWires.h"
#include "loft_test_kit.h"

using namespace loft;
using namespace lofttest;

namespace {

// Returns both end positions of an edge; the tangents are asked for only because the call hands
// them out too. EXPECT is used since a gtest ASSERT cannot stand in a function that returns a
// value.
std::pair<GM_vector_t, GM_vector_t> ends(int edge) {
    GM_vector_t s, st, e, et;
    EXPECT_EQ(GM_EDGE_find_end_tangents(edge, &s, &st, &e, &et), GM_ERR_OK);
    return {s, e};
}

// Compares edges by end points alone, in either direction, so an edge and its reversed copy match.
// The shape between the ends is not compared, which is enough here because the edges compared run
// straight between corners.
bool sameEnds(int a, int b) {
    auto [a0, a1] = ends(a);
    auto [b0, b1] = ends(b);
    return (Dist(a0, b0) < 1e-9 && Dist(a1, b1) < 1e-9) || (Dist(a0, b1) < 1e-9 && Dist(a1, b0) < 1e-9);
}

int bodyOf(int edge) {
    GM_tag_t b = 0;
    GM_EDGE_ask_body(edge, &b);
    return b;
}

// Corners that no plane can carry: the first three lie in z = 0.3x - 0.3y, which gives -0.3 at (0,
// 1) where the fourth corner has 0.3. A face on this loop therefore needs a curved surface.
const std::vector<GM_vector_t> kSaddle = {V(0, 0, 0), V(1, 0, 0.3), V(1, 1, 0), V(0, 1, 0.3)};

}  // namespace

TEST(LoftWires, OneVertexGivesAPointBody) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    const int vertex = AskTags(GM_BODY_ask_vertices, block)[0];
    TAG_LIST list;
    list.Add(vertex);
    int body = 0;
    ASSERT_EQ(QXMakeWireFromEdges(&list, nullptr, 0, &body, false, false, false, nullptr, nullptr, false, false), S_OK);
    int type = 0;
    GM_BODY_ask_type(body, &type);
    EXPECT_EQ(type, GM_BODY_type_minimum);
    // With no edge to replace, the list must still hold the caller's own vertex.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], vertex);
}

TEST(LoftWires, EdgesOutOfOrderComeBackReplacedInTheCallersOrder) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 2, 2, &block), GM_ERR_OK);
    std::vector<int> chain = ChainEdges(LoopWire({V(0, 0, 2), V(2, 0, 2), V(2, 2, 2), V(0, 2, 2)}));
    // Three connected edges of the block's top, given out of chain order.
    std::vector<int> top;
    // Any three sides of a square form one connected open run, so leaving out index 3 keeps the
    // wire open. Matching by end points finds the block's own edges, since the chain's edges
    // belong to another body.
    for (int e : AskTags(GM_BODY_ask_edges, block))
        for (int i : {2, 0, 1})
            if (sameEnds(e, chain[(size_t)i])) top.push_back(e);
    ASSERT_EQ(top.size(), 3u);
    // The call overwrites the list entries with new edges, so the original tags are kept here for
    // comparison.
    std::vector<int> given = {top[0], top[1], top[2]};
    TAG_LIST list(3, given.data());
    int wire = 0;
    int *src = nullptr, *made = nullptr;
    ASSERT_EQ(QXMakeWireFromEdges(&list, nullptr, 0, &wire, true, true, false, &src, &made, false, true), S_OK);
    ASSERT_EQ(list.Count(), 3);
    // Position i must agree in four places: the new edge lies on the wire, spans the same ends as
    // the given edge, and appears beside it in the two parallel arrays.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bodyOf(list[i]), wire);
        EXPECT_TRUE(sameEnds(list[i], given[(size_t)i]));
        EXPECT_EQ(src[i], given[(size_t)i]);
        EXPECT_EQ(made[i], list[i]);
    }
    delete[] src;
    delete[] made;
    // An open wire stays a wire although a fitted sheet was asked for.
    int type = 0;
    GM_BODY_ask_type(wire, &type);
    EXPECT_EQ(type, GM_BODY_type_wire);
}

TEST(LoftWires, ClosedEdgesBecomeAFittedSheet) {
    const int source = LoopWire(kSaddle);
    std::vector<int> edges = ChainEdges(source);
    TAG_LIST list((int)edges.size(), edges.data());
    int body = 0;
    ASSERT_EQ(QXMakeWireFromEdges(&list, nullptr, 0, &body, true, true, false, nullptr, nullptr, false, true), S_OK);
    int type = 0;
    GM_BODY_ask_type(body, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body);
    ASSERT_EQ(faces.size(), 1u);
    GM_tag_t surf = 0;
    GM_FACE_ask_surf(faces[0], &surf);
    EXPECT_NE(surf, 0);
    ASSERT_EQ(list.Count(), 4);
    // The list now names the sheet's edges, still in the order of the edges passed in.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bodyOf(list[i]), body);
        EXPECT_TRUE(sameEnds(list[i], edges[(size_t)i]));
    }
    // Starts false, so a check that never writes its answer cannot pass.
    GM_logical_t valid = 0;
    GM_TEST_check_body(body, &valid);
    EXPECT_TRUE(valid);
}

TEST(LoftWires, FittingLeavesSheetsWithSurfacesAndCarriesVertexAttributes) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 1, 0, &sheet), GM_ERR_OK);
    const int before = sheet;
    // A sheet whose face already has a surface must keep its body tag.
    ASSERT_EQ(QX_SHEET_fit_geometry_new1(&sheet, nullptr, 0, nullptr), GM_ERR_OK);
    EXPECT_EQ(sheet, before);

    // A saddle face without surface whose vertices carry loft vertex attributes.
    int w = LoopWire(kSaddle);
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(FirstEdge(w), 1, 1, &n, &made), GM_ERR_OK);
    GM_MEMORY_free(made);
    for (int v : AskTags(GM_BODY_ask_vertices, w)) {
        const std::vector<int> around = AskTags(GM_VERTEX_ask_edges, v);
        ASSERT_EQ(SetLoftVertexAttribute(v, around[0], kLoftVertexLeaving), S_OK);
    }
    // The call may write a new tag into its argument, so w keeps the old one to show that the
    // former body is gone.
    int fitted = w;
    ASSERT_EQ(QX_SHEET_fit_geometry_new1(&fitted, nullptr, 0, nullptr), GM_ERR_OK);
    EXPECT_NE(fitted, w);
    EXPECT_FALSE(Alive(w));
    const std::vector<int> vertices = AskTags(GM_BODY_ask_vertices, fitted);
    ASSERT_EQ(vertices.size(), 4u);
    for (int v : vertices) {
        // count goes in as the room in both arrays and comes back as the number of entries found.
        int count = 4, edges[4], codes[4];
        ASSERT_EQ(GetLoftVertexAttributes(v, &count, edges, codes), S_OK);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(codes[0], kLoftVertexLeaving);
        // The stored edge must have been carried over to the new body, because the edges of w went
        // with it.
        EXPECT_EQ(bodyOf(edges[0]), fitted);
    }
}

TEST(LoftWires, StaleVertexAttributesAreDropped) {
    const int w = LoopWire({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)});
    const int other = FirstEdge(LoopWire({V(5, 0, 0), V(6, 0, 0), V(6, 1, 0)}));
    const int v = AskTags(GM_BODY_ask_vertices, w)[0];
    // The edge belongs to a separate triangle and does not meet v, which makes the entry stale.
    ASSERT_EQ(SetLoftVertexAttribute(v, other, kLoftVertexArriving), S_OK);
    int count = 2, edges[2], codes[2];
    ASSERT_EQ(GetLoftVertexAttributes(v, &count, edges, codes), S_OK);
    EXPECT_EQ(count, 0);
    int attdef = 0;
    FuAskLoftVertexAttdef(&attdef);
    int n = 0;
    GM_tag_t* a = nullptr;
    // Asks the kernel directly, to show that the attribute has left the vertex and is not merely
    // filtered out of the answer above.
    GM_ENTITY_ask_attribs(v, attdef, &n, &a);
    GM_MEMORY_free(a);
    EXPECT_EQ(n, 0);
}

TEST(LoftWires, WireFromEntityListAndTagAttributes) {
    const std::vector<int> edges = ChainEdges(LoopWire({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0)}));
    TAG_LIST list((int)edges.size(), edges.data());
    const int wire = JMCreateUnAttributedWireFromEntityList(&list);
    ASSERT_NE(wire, 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 4u);
    // A vertex is no edge, so the list is refused with a zero tag.
    TAG_LIST bad;
    bad.Add(AskTags(GM_BODY_ask_vertices, wire)[0]);
    EXPECT_EQ(JMCreateUnAttributedWireFromEntityList(&bad), 0);
}

TEST(LoftWires, EdgeListOpenness) {
    std::vector<int> edges = ChainEdges(LoopWire({V(0, 0, 0), V(1, 0, 0), V(1, 1, 0)}));
    TAG_LIST closed((int)edges.size(), edges.data());
    // Both start at -1, so a zero in a afterwards shows that the call wrote it for the closed
    // loop.
    int a = -1, b = -1;
    EXPECT_EQ(JMIsEdgeListOpen(&closed, &a, &b), 0);
    EXPECT_EQ(a, 0);
    // Two of the triangle's three edges leave two loose ends, reported as two different nonzero
    // tags.
    TAG_LIST open(2, edges.data());
    EXPECT_EQ(JMIsEdgeListOpen(&open, &a, &b), 1);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    EXPECT_NE(a, b);
}

TEST(LoftWires, FillFailuresMapToTheirStatuses) {
    struct Case {
        int status, result;
    };
    // 22091 and 22094 pass through unchanged, while 22095 and a status outside the group, such as
    // 12345, both fall back to 22090.
    for (const Case c : {Case{22091, 22091}, Case{22094, 22094}, Case{22095, 22090}, Case{22090, 22090},
                         Case{12345, 22090}})
        EXPECT_EQ(FillFailureResult(c.status), c.result) << c.status;
}
