// The sweep of several profiles along a path: three profiles along a
// quarter arc against Pappus' volumes, with and without a guide, tracking
// of lateral faces, caps and lateral edges to the profiles, and refusals
// that leave the inputs as they were.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/testkit.h>

#include <cmath>

using namespace gmtest;
using namespace opsfx;

namespace {

constexpr double kR = 40;  // radius of the path's quarter arc in the xz plane

// The path's point and unit tangent at angle t: it leaves the origin along +z.
GM_vector_t pathPoint(double t, double y = 0) { return GM_vector_t{{kR - kR * std::cos(t), y, kR * std::sin(t)}}; }
GM_vector_t pathTangent(double t) { return GM_vector_t{{std::sin(t), 0, std::cos(t)}}; }

GM_tag_t arcCurve(double y, double radius = kR) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{kR, y, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}};
    sf.radius = radius;
    GM_tag_t c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

// The quarter arc as a wire of two edges (vertices at 0, pi/4, pi/2), or of one.
GM_tag_t pathWire(bool twoEdges = true) {
    const double y = 0;
    GM_tag_t w = 0;
    const double mid = twoEdges ? M_PI / 4 : M_PI / 2;
    EXPECT_EQ(GM_CURVE_make_wire_body(arcCurve(y), GM_interval_t{{0, mid}}, &w), GM_ERR_OK);
    if (twoEdges) {
        EXPECT_EQ(GM_BODY_add_curve_to_wire(w, arcCurve(y), GM_interval_t{{mid, M_PI / 2}}, 1e-6, 0, nullptr, nullptr,
                                            nullptr, nullptr),
                  GM_ERR_OK);
    }
    return w;
}

GM_vector_t position(GM_tag_t vertex) {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &p), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_POINT_ask(p, &sf), GM_ERR_OK);
    return sf.position;
}

double distance(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

// A guide through one corner of the squares of side a across the path:
// the corner at +y, outward from the arc's centre, runs on an arc of radius
// R + a/2 at height a/2; side -1 takes the corner at -y.
GM_tag_t cornerGuide(double a, int side = 1) {
    GM_tag_t w = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(arcCurve(side * a / 2, kR + a / 2), GM_interval_t{{0, M_PI / 2}}, &w),
              GM_ERR_OK);
    return w;
}
// The same corner guide as two edges meeting at pi/4, where the middle
// square's corner lies, drawn from either end.
GM_tag_t cornerGuideOfTwoEdges(double a, bool backwards) {
    GM_tag_t w = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(arcCurve(a / 2, kR + a / 2), GM_interval_t{{0, M_PI / 4}}, &w), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(w, arcCurve(a / 2, kR + a / 2), GM_interval_t{{M_PI / 4, M_PI / 2}}, 1e-6, 0,
                                        nullptr, nullptr, nullptr, nullptr),
              GM_ERR_OK);
    if (backwards) {
        const std::vector<GM_tag_t> edges = list(GM_BODY_ask_edges, w);
        EXPECT_EQ(GM_EDGE_reverse(edges[0]), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_propagate_orientation(edges[0]), GM_ERR_OK);
    }
    return w;
}
GM_vector_t cornerPoint(double t, double a, int side = 1) {
    return GM_vector_t{{kR - (kR + a / 2) * std::cos(t), side * a / 2, (kR + a / 2) * std::sin(t)}};
}

// The vertex of the body at a point.
GM_tag_t vertexAt(GM_tag_t body, const GM_vector_t& p) {
    for (GM_tag_t v : list(GM_BODY_ask_vertices, body))
        if (distance(position(v), p) < 1e-7) return v;
    return 0;
}

// A circle of radius r across the path at angle t; its vertex lies at +y.
GM_tag_t circleAcross(double t, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{pathPoint(t), pathTangent(t), {{0, 1, 0}}};
    sf.radius = r;
    GM_tag_t c = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * M_PI}}, &w), GM_ERR_OK);
    return w;
}

// A square of side a across the path at angle t, centred on it.
GM_tag_t squareAcross(double t, double a) {
    const GM_vector_t c = pathPoint(t), n = pathTangent(t);
    const GM_vector_t u{{0, 1, 0}};
    const GM_vector_t v{{n.coord[1] * u.coord[2] - n.coord[2] * u.coord[1],
                         n.coord[2] * u.coord[0] - n.coord[0] * u.coord[2],
                         n.coord[0] * u.coord[1] - n.coord[1] * u.coord[0]}};
    std::vector<GM_vector_t> p;
    const double su[5] = {1, -1, -1, 1, 1}, sv[5] = {1, 1, -1, -1, 1};
    for (int k = 0; k < 5; ++k) {
        GM_vector_t q{};
        for (int i = 0; i < 3; ++i) q.coord[i] = c.coord[i] + a / 2 * (su[k] * u.coord[i] + sv[k] * v.coord[i]);
        p.push_back(q);
    }
    GM_tag_t w = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, p.data(), &w), GM_ERR_OK);
    return w;
}

GM_BODY_sweep_o6_t sweepOptions() {
    GM_BODY_sweep_o6_t o{};
    o.o_t_version = 6;
    o.alignment = 21560;
    o.path_kind = 21521;
    o.twist = 21832;
    for (GM_sweep_law_t* law : {&o.twist_law, &o.scale_law}) {
        law->kind = GM_sweep_law_none;
        law->member_c = 1;
        law->knot_type = GM_sweep_law_knots_uniform;
    }
    o.output_kind = 22542;
    o.tolerance = 1e-5;
    o.simplify = o.repair = 1;
    o.scale = 23150;
    o.update = 23250;
    o.profile_law = 23290;
    return o;
}

struct Sweep {
    GM_BODY_make_swept_body_2_r_t r{};
    int err = 0;
    Sweep(const std::vector<GM_tag_t>& profiles, GM_tag_t path, const std::vector<GM_tag_t>& pathVertices,
          const GM_BODY_sweep_o6_t& o = sweepOptions()) {
        err = GM_BODY_make_swept_body_2((int)profiles.size(), profiles.data(), path, pathVertices.data(), &o, &r);
    }
    ~Sweep() { GM_BODY_make_swept_body_2_r_f(&r); }
};

// The three path vertices at 0, pi/4 and pi/2.
std::vector<GM_tag_t> pathVertices(GM_tag_t path) {
    return {vertexAt(path, pathPoint(0)), vertexAt(path, pathPoint(M_PI / 4)), vertexAt(path, pathPoint(M_PI / 2))};
}

const double kArc = kR * M_PI / 2;

}  // namespace

// How a case gives its guide.
enum GuideForm {
    kNoGuide,
    kProfileVertices,  // one guide, the record naming the profiles' vertices on it
    kWithThePath,      // the path and a guide drawn backwards, each record naming its own vertices
};

struct SweepCase {
    const char* name;
    bool squares;
    GuideForm guide;
    double volume;  // Pappus: the profile's area times the arc its centre runs
    int faces;
};

TEST(SweptBody2, ProfilesAlongAnArcHaveTheirHandVolumes) {
    const SweepCase cases[] = {
        {"circles", false, kNoGuide, M_PI * 25 * kArc, -1},
        {"squares", true, kNoGuide, 36 * kArc, 4 * 2 + 2},
        {"squares with a corner guide", true, kProfileVertices, 36 * kArc, 4 * 2 + 2},
        {"squares with the path and a corner guide", true, kWithThePath, 36 * kArc, 4 * 2 + 2},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t path = pathWire();
        std::vector<GM_tag_t> profiles;
        for (double t : {0.0, M_PI / 4, M_PI / 2}) profiles.push_back(c.squares ? squareAcross(t, 6) : circleAcross(t, 5));
        const std::vector<GM_tag_t> pv = pathVertices(path);
        ASSERT_TRUE(pv[0] && pv[1] && pv[2]);
        GM_BODY_sweep_o6_t o = sweepOptions();
        o.n_path_vertices = 1;
        o.path_vertices = &pv[1];
        GM_tag_t guides[2] = {0, 0};
        std::vector<GM_tag_t> guideVertices, onPath = pv;
        GM_BODY_sweep_guide_t records[2] = {};
        for (GM_BODY_sweep_guide_t& r : records) {
            r.n_vertices = 3;
            r.token = GM_SWEEP_guide_token;
        }
        if (c.guide == kProfileVertices) {
            guides[0] = cornerGuide(6);
            for (int i = 0; i < 3; ++i) guideVertices.push_back(vertexAt(profiles[i], cornerPoint(M_PI / 4 * i, 6)));
            records[0].vertices = guideVertices.data();
            o.n_guides = 1;
            o.guides = guides;
            o.guide_records = records;
        } else if (c.guide == kWithThePath) {
            guides[0] = path;
            guides[1] = cornerGuideOfTwoEdges(6, true);
            for (int i = 0; i < 3; ++i) guideVertices.push_back(vertexAt(guides[1], cornerPoint(M_PI / 4 * i, 6)));
            ASSERT_TRUE(guideVertices[0] && guideVertices[1] && guideVertices[2]);
            records[0].vertices = onPath.data();
            records[1].vertices = guideVertices.data();
            o.n_guides = 2;
            o.guides = guides;
            o.guide_records = records;
        }
        Sweep s(profiles, path, pv, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        EXPECT_NEAR(amount(s.r.body), c.volume, 1e-3 * c.volume);
        if (c.faces > 0) {
            EXPECT_EQ((int)faces(s.r.body).size(), c.faces);
        }
        for (GM_tag_t p : profiles) EXPECT_EQ(list(GM_BODY_ask_edges, p).size(), c.squares ? 4u : 1u);
        if (c.guide != kNoGuide) {
            GM_range_o_t ro{};
            ro.o_t_version = 1;
            for (int k = 0; k <= 8; ++k) {
                int result = 0;
                GM_range_t rr{};
                const GM_vector_t q = cornerPoint(M_PI / 2 * k / 8, 6);
                ASSERT_EQ(GM_TOPOL_range_vector(s.r.body, q, &ro, &result, &rr), GM_ERR_OK);
                EXPECT_LT(rr.distance, 10 * o.tolerance) << k;  // the pipe's approximation
            }
        }
    }
}

// Each lateral face comes from its column of profile edges (one edge of
// every profile), each cap from its end profile, each lateral edge from
// its column of profile vertices.
TEST(SweptBody2, TrackingNamesColumnsCapsAndLateralEdges) {
    const GM_tag_t path = pathWire();
    std::vector<GM_tag_t> profiles;
    for (double t : {0.0, M_PI / 4, M_PI / 2}) profiles.push_back(squareAcross(t, 6));
    Sweep s(profiles, path, pathVertices(path));
    ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
    const std::vector<GM_tag_t> made = faces(s.r.body);
    int laterals = 0, caps = 0, edges = 0;
    for (int i = 0; i < s.r.n_tracks; ++i) {
        const GM_BODY_tracking_t& t = s.r.tracks[i];
        ASSERT_EQ(t.n_products, 1);
        const std::vector<GM_tag_t> src(t.sources, t.sources + t.n_sources);
        if (t.track == GM_LOFT_track_lateral) {
            ++laterals;
            EXPECT_TRUE(contains(made, t.products[0]));
            ASSERT_EQ(t.n_sources, 3);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(contains(list(GM_BODY_ask_edges, profiles[k]), src[k])) << k;
        } else if (t.track == GM_LOFT_track_cap) {
            ++caps;
            ASSERT_EQ(t.n_sources, 4);
            const GM_tag_t end = contains(list(GM_BODY_ask_edges, profiles[0]), src[0]) ? profiles[0] : profiles[2];
            for (GM_tag_t e : src) EXPECT_TRUE(contains(list(GM_BODY_ask_edges, end), e));
        } else if (t.track == GM_LOFT_track_edge) {
            ++edges;
            ASSERT_EQ(t.n_sources, 3);
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(contains(list(GM_BODY_ask_vertices, profiles[k]), src[k])) << k;
            // the lateral edge runs through the vertices it came from
            GM_tag_t ends[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(t.products[0], ends), GM_ERR_OK);
            for (GM_tag_t end : ends) {
                double d = 1e9;
                for (GM_tag_t v : src) d = std::min(d, distance(position(end), position(v)));
                EXPECT_LT(d, 1e-6);
            }
        }
    }
    EXPECT_EQ(laterals, 8);  // four sides along two path edges
    EXPECT_EQ(caps, 2);
    EXPECT_EQ(edges, 8);
}

// Refusals name their reason, make no body and change no input.
TEST(SweptBody2, RefusalsLeaveTheInputsAsTheyWere) {
    struct Case {
        const char* name;
        int status;
    };
    const GM_tag_t path = pathWire();
    std::vector<GM_tag_t> profiles;
    for (double t : {0.0, M_PI / 4, M_PI / 2}) profiles.push_back(squareAcross(t, 6));
    const std::vector<GM_tag_t> pv = pathVertices(path);
    GM_tag_t guides[2] = {cornerGuide(6), cornerGuide(6, -1)};
    std::vector<GM_tag_t> guideVertices;
    for (int i = 0; i < 3; ++i) guideVertices.push_back(vertexAt(profiles[i], cornerPoint(M_PI / 4 * i, 6)));
    GM_BODY_sweep_guide_t records[2] = {};
    for (GM_BODY_sweep_guide_t& r : records) {
        r.vertices = guideVertices.data();
        r.n_vertices = 3;
        r.token = GM_SWEEP_guide_token;
    }
    const GM_tag_t circle = circleAcross(M_PI / 4, 3);

    const Case cases[] = {{"a second guide", GM_SWEEP2_too_many_guides},
                          {"the path and two guides", GM_SWEEP2_too_many_guides},
                          {"the path as a guide through a point off it", GM_SWEEP2_bad_guide},
                          {"guide missing its vertices", GM_SWEEP2_bad_guide},
                          {"path vertices out of order", GM_SWEEP2_bad_path},
                          {"single-edge alignment on two path edges", GM_SWEEP2_bad_path},
                          {"unknown record version", GM_SWEEP2_bad_options},
                          {"matches of a square to a circle", GM_SWEEP2_match_counts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_BODY_sweep_o6_t o = sweepOptions();
        std::vector<GM_tag_t> use = profiles, vertices = pv;
        GM_tag_t pairs[2] = {0, 0};
        GM_BODY_vertex_match_t match{};
        GM_tag_t withPath[3] = {path, guides[0], guides[1]};
        GM_BODY_sweep_guide_t withPathRecords[3] = {records[0], records[0], records[1]};
        if (c.status == GM_SWEEP2_too_many_guides && c.name[4] == 'p') {
            withPathRecords[0].vertices = vertices.data();
            o.n_guides = 3;
            o.guides = withPath;
            o.guide_records = withPathRecords;
        } else if (c.status == GM_SWEEP2_too_many_guides) {
            o.n_guides = 2;
            o.guides = guides;
            o.guide_records = records;
        } else if (c.status == GM_SWEEP2_bad_guide && c.name[4] == 'p') {
            // a corner of the squares is no point of the path
            o.n_guides = 2;
            o.guides = withPath;
            o.guide_records = withPathRecords;
        } else if (c.status == GM_SWEEP2_bad_guide) {
            o.n_guides = 1;
            o.guides = &guides[1];
            o.guide_records = &records[1];  // the vertices lie on the first guide, not this one
        } else if (c.status == GM_SWEEP2_bad_path && c.name[0] == 'p') {
            std::swap(vertices[0], vertices[1]);
        } else if (c.status == GM_SWEEP2_bad_path) {
            o.alignment = 21562;
        } else if (c.status == GM_SWEEP2_bad_options) {
            o.o_t_version = 8;
        } else {
            use[1] = circle;
            pairs[0] = pairs[1] = guideVertices[0];
            match = GM_BODY_vertex_match_t{profiles[0], 1, pairs};
            o.n_vertex_matches = 1;
            o.vertex_matches = &match;
        }
        Sweep s(use, path, vertices, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        EXPECT_EQ(s.r.status, c.status);
        EXPECT_EQ(s.r.body, 0);
        EXPECT_EQ(s.r.n_fault_entities >= 1, c.status != GM_SWEEP2_bad_options);
        EXPECT_EQ(s.r.n_tracks, 0);
        if (c.status == GM_SWEEP2_too_many_guides) {
            EXPECT_EQ(s.r.fault_entities[0], guides[1]);
        }
        if (c.status == GM_SWEEP2_bad_guide && c.name[4] == 'p') {
            EXPECT_EQ(s.r.fault_entities[s.r.n_fault_entities - 1], path);
        }
        for (GM_tag_t p : use) EXPECT_TRUE(alive(p));
        EXPECT_EQ(list(GM_BODY_ask_edges, path).size(), 2u);
    }
    // bad arguments are kernel errors
    GM_BODY_make_swept_body_2_r_t r{};
    const GM_BODY_sweep_o6_t o = sweepOptions();
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, nullptr, &o, &r), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, pv.data(), nullptr, &r), GM_ERR_bad_argument);
    GM_BODY_sweep_o6_t nan = sweepOptions();
    nan.tolerance = std::nan("");
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, pv.data(), &nan, &r), GM_ERR_bad_argument);
}
