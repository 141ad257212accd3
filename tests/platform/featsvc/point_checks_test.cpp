// The intersection point's part services: the vertex mark that copies carry
// and split pieces do not, the check that sets it, and point coincidence.
#include <featsvc/fs_point_checks.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<GM_tag_t> ptcVertices(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    GM_BODY_ask_vertices(body, &n, &v);
    std::vector<GM_tag_t> out(v, v + n);
    GM_MEMORY_free(v);
    return out;
}

bool ptcMarked(GM_tag_t entity) {
    GM_tag_t attrib = 0;
    return GM_ENTITY_ask_first_attrib(entity, FsGetIntersectionMode(), &attrib) == GM_ERR_OK && attrib != 0;
}

}  // namespace

// The wire's end vertices carry the mark once checked; a copy of the wire
// carries it, and the vertex a point imprint makes does not.
TEST(FsPointChecks, CheckedVerticesAreMarked) {
    ASSERT_NE(FsGetIntersectionMode(), 0);
    EXPECT_EQ(FsGetIntersectionMode(), FsGetIntersectionMode());
    const GM_vector_t ends[2] = {{{0, 0, 0}}, {{0.04, 0, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, ends, &wire), GM_ERR_OK);
    for (GM_tag_t v : ptcVertices(wire)) {
        EXPECT_FALSE(ptcMarked(v));
        EXPECT_EQ(FsCheckSubEntity(v), 0);
        EXPECT_TRUE(ptcMarked(v));
    }
    GM_tag_t copy = 0;
    ASSERT_EQ(GM_ENTITY_copy(wire, &copy), GM_ERR_OK);
    for (GM_tag_t v : ptcVertices(copy)) EXPECT_TRUE(ptcMarked(v));

    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(FsCheckSubEntity(edges[0]), 0);
    GM_POINT_sf_t sf{{{0.01, 0, 0}}};
    GM_tag_t point = 0, vertex = 0, piece = 0;
    ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_imprint_point(edges[0], point, &vertex, &piece), GM_ERR_OK);
    GM_MEMORY_free(edges);
    EXPECT_FALSE(ptcMarked(vertex));
    int unmarked = 0;
    for (GM_tag_t v : ptcVertices(wire)) unmarked += ptcMarked(v) ? 0 : 1;
    EXPECT_EQ(unmarked, 1);
    EXPECT_NE(FsCheckSubEntity(wire), 0);  // a body is no sub-entity
}

TEST(FsPointChecks, PointsCoincideWithinPrecision) {
    struct Case {
        double dx;
        int flag;
    };
    const Case cases[] = {{0, 1}, {1e-9, 1}, {1e-6, 0}, {1e-3, 0}};
    for (const Case& c : cases) {
        GM_POINT_sf_t a{{{0.01, 0.02, 0.03}}}, b{{{0.01 + c.dx, 0.02, 0.03}}};
        GM_tag_t pa = 0, pb = 0;
        ASSERT_EQ(GM_POINT_create(&a, &pa), GM_ERR_OK);
        ASSERT_EQ(GM_POINT_create(&b, &pb), GM_ERR_OK);
        int flag = -1;
        EXPECT_EQ(FsIsPointOnEntity(pa, pb, &flag), GM_ERR_OK);
        EXPECT_EQ(flag, c.flag) << c.dx;
    }
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(0.01, 0.01, 0.01, &block), GM_ERR_OK);
    int flag = -1;
    EXPECT_EQ(FsIsPointOnEntity(block, block, &flag), GM_ERR_wrong_class);
    EXPECT_EQ(flag, 0);
}
