// The loosest precision of a body in one call is the largest figure its
// edges and vertices give one by one, on tight bodies, a rounded block,
// wires, a point, and after one vertex's precision is raised.

#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_wire.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// This figure is both the value set on a vertex and the dividing line for the checks: bodies left
// alone must stay below it, raised ones must reach it.
constexpr double kRaised = 0.05;

// The largest precision of the body's edges and vertices, asked one by one.
double loosestOneByOne(GM_tag_t body) {
    // Starting from zero, a body without edges, such as the point, gets its figure from its
    // vertices alone.
    double loosest = 0.0;
    int n = 0;
    GM_tag_t* list = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &list), GM_ERR_OK);
    for (GM_tag_t e : handed(n, list)) {
        double p = 0.0;
        EXPECT_EQ(GM_EDGE_ask_precision(e, &p), GM_ERR_OK);
        loosest = std::max(loosest, p);
    }
    // The count and the pointer are used again here, so the edges have to be read before this
    // call.
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &list), GM_ERR_OK);
    for (GM_tag_t v : handed(n, list)) {
        double p = 0.0;
        EXPECT_EQ(GM_VERTEX_ask_precision(v, &p), GM_ERR_OK);
        loosest = std::max(loosest, p);
    }
    return loosest;
}

GM_tag_t precisionBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

// One row of the table; the body that make returns belongs to the loop, which deletes it at the
// end of its turn.
struct PrecisionPart {
    const char* name;
    std::function<GM_tag_t()> make;
    bool raiseVertex;  // one vertex's precision raised to kRaised first
};

TEST(LoosestPrecision, IsTheLargestOfTheEdgesAndVertices) {
    // The wire's lambda captures these points by reference, so they must live as long as the table
    // does.
    const GM_vector_t pts[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 5, 3}}};
    const PrecisionPart parts[] = {
        {"block", precisionBlock, false},
        {"block with a loose vertex", precisionBlock, true},
        {"cylinder",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(5, 12, &b), GM_ERR_OK);
             return b;
         },
         false},
        {"sheet with a hole",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_sheet(20, 10, 3, &b), GM_ERR_OK);
             return b;
         },
         false},
        {"wire with a loose vertex",
         [&pts] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_polyline(3, pts, &b), GM_ERR_OK);
             return b;
         },
         true},
        {"point",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_point_body({{1, 2, 3}}, &b), GM_ERR_OK);
             return b;
         },
         false},
    };
    for (const PrecisionPart& p : parts) {
        GM_tag_t body = p.make();
        ASSERT_NE(body, 0) << p.name;
        if (p.raiseVertex) {
            int n = 0;
            GM_tag_t* list = nullptr;
            ASSERT_EQ(GM_BODY_ask_vertices(body, &n, &list), GM_ERR_OK) << p.name;
            const std::vector<GM_tag_t> vertices = handed(n, list);
            ASSERT_FALSE(vertices.empty()) << p.name;
            // Raising the last vertex in the list means that a search stopping early would miss
            // it.
            ASSERT_EQ(GM_VERTEX_set_precision(vertices.back(), kRaised), GM_ERR_OK) << p.name;
        }
        // The one-by-one figure is never below zero, so a call that reports success without
        // writing a result fails the comparison.
        double loosest = -1.0;
        ASSERT_EQ(GM_BODY_ask_loosest_precision(body, &loosest), GM_ERR_OK) << p.name;
        // Taking a maximum does no arithmetic on the figures, so the two results are compared
        // exactly, with no tolerance.
        EXPECT_EQ(loosest, loosestOneByOne(body)) << p.name;
        if (p.raiseVertex) EXPECT_GE(loosest, kRaised) << p.name;
        else EXPECT_LT(loosest, kRaised) << p.name;
        EXPECT_EQ(GM_ENTITY_delete(1, &body), GM_ERR_OK) << p.name;
    }
}

TEST(LoosestPrecision, RefusesWhatIsNoBody) {
    double p = 0.0;
    // Any error will do for a null tag, while the two refusals below must give a particular code.
    EXPECT_NE(GM_BODY_ask_loosest_precision(0, &p), GM_ERR_OK);
    GM_tag_t b = precisionBlock();
    EXPECT_EQ(GM_BODY_ask_loosest_precision(b, nullptr), GM_ERR_bad_argument);
    std::vector<GM_tag_t> f = faces(b);
    ASSERT_FALSE(f.empty());
    // The face is a live entity of the block, so only its class is wrong; the block must therefore
    // be deleted after this call.
    EXPECT_EQ(GM_BODY_ask_loosest_precision(f.front(), &p), GM_ERR_wrong_class);
    EXPECT_EQ(GM_ENTITY_delete(1, &b), GM_ERR_OK);
}

}  // namespace
