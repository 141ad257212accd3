// Sweeps of a profile wire along a path wire into a sheet: the faces, their
// tracking to the path edges, the start vertex, refusals.

#include <featutil/fu_heavy.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

GM_tag_t Polyline(std::vector<GM_vector_t> pts) {
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(static_cast<int>(pts.size()), pts.data(), &body), GM_ERR_OK);
    return body;
}

std::vector<GM_tag_t> Edges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

std::vector<GM_tag_t> Vertices(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    return handed(n, v);
}

// A V-shaped profile in the plane x = 0 swept along an L-shaped path in the
// plane z = 0: four faces, two along each path edge.
TEST(SweptBody, SheetAlongThePathWithFacesTrackedToPathEdges) {
    const GM_tag_t path = Polyline({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}});
    const std::vector<GM_tag_t> pathEdges = Edges(path);
    ASSERT_EQ(pathEdges.size(), 2u);
    for (int end = 0; end < 3; ++end) {
        SCOPED_TRACE(end);
        const GM_tag_t profile = Polyline({{{0, -1, 0}}, {{0, 0, 1}}, {{0, 1, 0}}});
        GM_tag_t start = 0;
        if (end > 0) {
            // the first end, or the far end (the path is then run backwards)
            for (GM_tag_t v : Vertices(path)) {
                GM_tag_t point = 0;
                GM_POINT_sf_t p{};
                if (GM_VERTEX_ask_point(v, &point) != GM_ERR_OK || GM_POINT_ask(point, &p) != GM_ERR_OK) continue;
                if ((end == 1 && p.position.coord[0] == 0) || (end == 2 && p.position.coord[1] == 10)) start = v;
            }
            ASSERT_NE(start, 0);
        }
        GM_swept_body_r_t r{};
        const int err = FuBodyMakeSwept(profile, path, start, nullptr, &r);
        ASSERT_EQ(err, GM_ERR_OK);
        EXPECT_EQ(r.status, GM_sweep_status_done);
        ASSERT_NE(r.body, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(r.body, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        const std::vector<GM_tag_t> f = faces(r.body);
        EXPECT_EQ(f.size(), 4u);
        EXPECT_EQ(nFaults(r.body), 0);
        std::vector<int> perEdge(2, 0);
        for (int i = 0; i < r.tracking.n_entries; ++i) {
            const GM_track_entry_t& t = r.tracking.entries[i];
            EXPECT_EQ(t.track, GM_track_created);
            ASSERT_EQ(t.n_originals, 1);
            for (size_t k = 0; k < 2; ++k)
                if (t.originals[0] == pathEdges[k]) perEdge[k] += t.n_products;
            for (int p = 0; p < t.n_products; ++p) EXPECT_TRUE(contains(f, t.products[p]));
        }
        EXPECT_EQ(perEdge, (std::vector<int>{2, 2}));
        // The wires are left as they were.
        EXPECT_EQ(Edges(path), pathEdges);
        EXPECT_EQ(Edges(profile).size(), 2u);
        GM_swept_body_r_f(&r);
    }
}

// A closed square path starts at whichever corner is asked for: a V
// profile standing at the corner (10, 0) sweeps round the square into a
// closed band of eight faces, two along each side.
TEST(SweptBody, ClosedPathStartsAtAnyOfItsVertices) {
    const GM_tag_t path = Polyline({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}});
    GM_tag_t start = 0;
    for (GM_tag_t v : Vertices(path)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t p{};
        if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &p) == GM_ERR_OK &&
            p.position.coord[0] == 10 && p.position.coord[1] == 0)
            start = v;
    }
    ASSERT_NE(start, 0);
    const GM_tag_t profile = Polyline({{{10, -1, 0}}, {{10, 0, 1}}, {{10, 1, 0}}});
    GM_swept_body_r_t r{};
    ASSERT_EQ(FuBodyMakeSwept(profile, path, start, nullptr, &r), GM_ERR_OK);
    EXPECT_EQ(r.status, GM_sweep_status_done);
    EXPECT_EQ(faces(r.body).size(), 8u);
    EXPECT_EQ(nFaults(r.body), 0);
    GM_swept_body_r_f(&r);
}

TEST(SweptBody, RefusesBadInputs) {
    const GM_tag_t path = Polyline({{{0, 0, 0}}, {{10, 0, 0}}});
    const GM_tag_t profile = Polyline({{{0, -1, 0}}, {{0, 1, 0}}});
    const GM_tag_t solid = box(0, 0, 0, 1, 1, 1);
    GM_swept_body_r_t r{};
    EXPECT_EQ(GM_BODY_make_swept_body(solid, path, 0, nullptr, &r), GM_ERR_bad_body_type);
    EXPECT_EQ(r.body, 0);
    // a start vertex that is no end of the path
    const GM_tag_t stray = Vertices(profile).front();
    EXPECT_EQ(GM_BODY_make_swept_body(profile, path, stray, nullptr, &r), GM_ERR_bad_argument);
    EXPECT_EQ(r.body, 0);
    EXPECT_EQ(GM_BODY_make_swept_body(profile, path, 0, nullptr, nullptr), GM_ERR_bad_argument);
}

}  // namespace
