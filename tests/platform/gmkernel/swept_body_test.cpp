// Sweeps of a profile wire along a path wire into a sheet: the faces, their
// tracking to the path edges, the start vertex, refusals.

#include <featutil/fu_heavy.h>

#include <cmath>
#include <string>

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

// A profile at an inner vertex of an open path is swept along the whole
// path, both ways from there.
TEST(SweptBody, InnerStartVertexSweepsTheWholePath) {
    const GM_tag_t path = Polyline({{{0, 0, -5}}, {{0, 0, 0}}, {{0, 0, 5}}});
    const GM_tag_t profile = Polyline({{{0, -1, 0}}, {{0, 1, 0}}});
    GM_tag_t inner = 0;
    for (GM_tag_t v : Vertices(path)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t p{};
        if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &p) == GM_ERR_OK &&
            std::fabs(p.position.coord[2]) < 1e-12)
            inner = v;
    }
    ASSERT_NE(inner, 0);
    GM_swept_body_r_t r{};
    ASSERT_EQ(GM_BODY_make_swept_body(profile, path, inner, nullptr, &r), GM_ERR_OK);
    EXPECT_EQ(r.status, GM_sweep_status_done);
    ASSERT_NE(r.body, 0);
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(r.body, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 20.0, 1e-6);
    GM_swept_body_r_f(&r);
}

// The version-8 record: a disc swept into a solid, tracked from the
// profile; the statuses of records and paths the sweep cannot take.
TEST(SweptBody, ProfileSweepIntoASolidTrackedFromTheProfile) {
    const GM_tag_t path = Polyline({{{0, 0, 0}}, {{0, 0, 4}}, {{0, 6, 4}}});
    GM_tag_t disc = 0;
    ASSERT_EQ(GM_TEST_make_circle_wire(1, &disc), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_fill_planar_wire(disc), GM_ERR_OK);
    const std::vector<GM_tag_t> profileEdges = Edges(disc);
    ASSERT_EQ(profileEdges.size(), 1u);
    GM_tag_t profileFace = 0;
    ASSERT_EQ(GM_BODY_ask_first_face(disc, &profileFace), GM_ERR_OK);
    GM_swept_body_o_t o{};
    o.o_t_version = 8;
    o.alignment = GM_sweep_align_normal;
    GM_swept_body_r_t r{};
    ASSERT_EQ(GM_BODY_make_swept_body(disc, path, 0, &o, &r), GM_ERR_OK);
    ASSERT_EQ(r.status, GM_sweep_status_done);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(r.body, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_solid);
    EXPECT_EQ(nFaults(r.body), 0);
    double volume = 0;
    ASSERT_EQ(GM_TEST_ask_mass(r.body, &volume), GM_ERR_OK);
    EXPECT_NEAR(volume, M_PI * 10, 1e-6);  // mitred corner: the centreline length
    int sides = 0, caps = 0;
    for (int i = 0; i < r.tracking.n_entries; ++i) {
        const GM_track_entry_t& t = r.tracking.entries[i];
        if (t.cls != GM_CLASS_face) continue;
        ASSERT_EQ(t.n_originals, 1);
        if (t.originals[0] == profileEdges[0]) sides += t.n_products;
        if (t.originals[0] == profileFace) caps += t.n_products;
    }
    EXPECT_EQ(sides, 2);
    EXPECT_EQ(caps, 2);
    EXPECT_EQ(faces(r.body).size(), 4u);
    GM_swept_body_r_f(&r);

    struct Refusal {
        const char* name;
        int alignment;
        int twistKind;
        GM_tag_t path;
        int status;
    };
    const Refusal refusals[] = {
        {"unknown alignment", 1, 0, path, GM_sweep_status_bad_options},
        {"twist law", GM_sweep_align_normal, GM_sweep_law_linear, path, GM_sweep_status_bad_law},
        {"a short straight path", GM_sweep_align_normal, 0,
         Polyline({{{0, 0, 0}}, {{0, 0, 0.5}}}), GM_sweep_status_done},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.name);
        GM_swept_body_o_t bad = o;
        bad.alignment = c.alignment;
        bad.twist.kind = c.twistKind;
        GM_swept_body_r_t rr{};
        ASSERT_EQ(GM_BODY_make_swept_body(disc, c.path, 0, &bad, &rr), GM_ERR_OK);
        EXPECT_EQ(rr.status, c.status);
        EXPECT_EQ(rr.body != 0, c.status == GM_sweep_status_done);
        GM_swept_body_r_f(&rr);
    }
}

}  // namespace

// The self-interference test: a block and a disc swept along an L have none;
// a disc swept along a path that crosses itself would pass the validity
// check, and the sweep refuses it on this test.
TEST(SweptBody, SelfInterferenceTestFindsAPathCrossingItself) {
    GM_logical_t found = 1;
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(GM_BODY_find_self_interference(block, &found), GM_ERR_OK);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(GM_BODY_find_self_interference(block, nullptr), GM_ERR_bad_argument);

    struct Case {
        const char* name;
        std::vector<GM_vector_t> path;
        GM_logical_t crosses;
    };
    const Case cases[] = {
        {"an L", {{{0, 0, 0}}, {{0, 0, 40}}, {{0, 30, 40}}}, 0},
        {"a loop crossing its first leg",
         {{{0, 0, 0}}, {{0, 0, 50}}, {{0, 30, 50}}, {{0, 30, 20}}, {{0, -20, 20}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t disc = 0;
        ASSERT_EQ(GM_TEST_make_circle_wire(1, &disc), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_fill_planar_wire(disc), GM_ERR_OK);
        GM_swept_body_o_t o{};
        o.o_t_version = 8;
        o.alignment = GM_sweep_align_normal;
        GM_swept_body_r_t r{};
        ASSERT_EQ(GM_BODY_make_swept_body(disc, Polyline(c.path), 0, &o, &r), GM_ERR_OK);
        if (c.crosses) {
            // The sweep asks the same test of its tool and refuses it.
            EXPECT_EQ(r.status, GM_sweep_status_self_intersect);
        } else {
            ASSERT_EQ(r.status, GM_sweep_status_done);
            found = -1;
            ASSERT_EQ(GM_BODY_find_self_interference(r.body, &found), GM_ERR_OK);
            EXPECT_EQ(found, 0);
        }
        GM_swept_body_r_f(&r);
    }
}

// Both path sweeps answer one status table: a disc of radius 1 (in the
// plane z = 0 about the origin) swept by the version-8 sweep and by the
// several-profile sweep gives the same status for the same fault, and no
// body for a refusal: an L path 40 + 30 long is swept (pi x 70); a path
// whose last leg runs through its first is self-intersecting (21588), as
// is a bend of radius 0.5 under a radius of 1; a disc lying in a plane that
// holds the straight path would sweep into no volume (21582).
TEST(SweptBody, BothPathSweepsAnswerOneStatusTable) {
    auto quarterArc = [](double radius) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{radius, 0, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}};
        sf.radius = radius;
        GM_tag_t c = 0, w = 0;
        EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
        EXPECT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, M_PI / 2}}, &w), GM_ERR_OK);
        return w;
    };
    struct Case {
        const char* name;
        GM_tag_t path;
        int status;
    };
    const Case cases[] = {
        {"an L", Polyline({{{0, 0, 0}}, {{0, 0, 40}}, {{0, 30, 40}}}), GM_sweep_status_done},
        {"a loop crossing its first leg",
         Polyline({{{0, 0, 0}}, {{0, 0, 50}}, {{0, 30, 50}}, {{0, 30, 20}}, {{0, -20, 20}}}),
         GM_sweep_status_self_intersect},
        {"a bend of radius 0.5", quarterArc(0.5), GM_sweep_status_self_intersect},
        {"a path in the disc's plane", Polyline({{{0, 0, 0}}, {{40, 0, 0}}}), GM_sweep_status_bad_profile},
    };
    for (const Case& c : cases)
        for (bool tracked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (tracked ? ", several-profile sweep" : ", version-8 sweep"));
            GM_tag_t disc = 0;
            ASSERT_EQ(GM_TEST_make_circle_wire(1, &disc), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_fill_planar_wire(disc), GM_ERR_OK);
            GM_tag_t start = 0;
            for (GM_tag_t v : Vertices(c.path)) {
                GM_tag_t point = 0;
                GM_POINT_sf_t sf{};
                ASSERT_EQ(GM_VERTEX_ask_point(v, &point), GM_ERR_OK);
                ASSERT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
                if (std::hypot(sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]) < 1e-9) start = v;
            }
            ASSERT_NE(start, 0);
            int status = 0;
            GM_tag_t body = 0;
            if (tracked) {
                GM_BODY_sweep_o6_t o{};
                o.o_t_version = 6;
                o.alignment = GM_sweep_align_normal;
                o.tolerance = 1e-6;
                GM_BODY_make_swept_body_2_r_t r{};
                ASSERT_EQ(GM_BODY_make_swept_body_2(1, &disc, c.path, &start, &o, &r), GM_ERR_OK);
                status = r.status;
                body = r.body;
                GM_BODY_make_swept_body_2_r_f(&r);
            } else {
                GM_swept_body_o_t o{};
                o.o_t_version = 8;
                o.alignment = GM_sweep_align_normal;
                GM_swept_body_r_t r{};
                ASSERT_EQ(GM_BODY_make_swept_body(disc, c.path, start, &o, &r), GM_ERR_OK);
                status = r.status;
                body = r.body;
                GM_swept_body_r_f(&r);
            }
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(body != 0, c.status == GM_sweep_status_done);
            if (body && c.status == GM_sweep_status_done) {
                double volume = 0;
                ASSERT_EQ(GM_TEST_ask_mass(body, &volume), GM_ERR_OK);
                EXPECT_NEAR(volume, M_PI * 70, 1e-3);
            }
        }
}
