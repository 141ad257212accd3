// The sweep of several profiles along a path: three profiles along a
// quarter arc against Pappus' volumes, with and without a guide, tracking
// of lateral faces, caps and lateral edges to the profiles, and refusals
// that leave the inputs as they were.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_helix.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/testkit.h>

#include <algorithm>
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

GM_vector_t sweptBody2Position(GM_tag_t vertex) {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &p), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_POINT_ask(p, &sf), GM_ERR_OK);
    return sf.position;
}

double sweptBody2Distance(const GM_vector_t& a, const GM_vector_t& b) {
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
        if (sweptBody2Distance(sweptBody2Position(v), p) < 1e-7) return v;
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

GM_BODY_sweep_o6_t sweptBody2SweepOptions() {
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

// SweptBody2Sweep options steered by guides, each through the one profile vertex
// of `at` at its index; guides and vertices must outlive the options.
struct GuidedOptions {
    std::vector<GM_BODY_sweep_guide_t> records;
    GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
    GuidedOptions(std::vector<GM_tag_t>& guides, std::vector<GM_tag_t>& at) {
        for (GM_tag_t& v : at) records.push_back(GM_BODY_sweep_guide_t{&v, 1, GM_SWEEP_guide_token, {}});
        o.n_guides = (int)guides.size();
        o.guides = guides.data();
        o.guide_records = records.data();
    }
    GuidedOptions(const GuidedOptions&) = delete;
    GuidedOptions& operator=(const GuidedOptions&) = delete;
};

struct SweptBody2Sweep {
    GM_BODY_make_swept_body_2_r_t r{};
    int err = 0;
    SweptBody2Sweep(const std::vector<GM_tag_t>& profiles, GM_tag_t path, const std::vector<GM_tag_t>& pathVertices,
          const GM_BODY_sweep_o6_t& o = sweptBody2SweepOptions()) {
        err = GM_BODY_make_swept_body_2((int)profiles.size(), profiles.data(), path, pathVertices.data(), &o, &r);
    }
    ~SweptBody2Sweep() { GM_BODY_make_swept_body_2_r_f(&r); }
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
        GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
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
        SweptBody2Sweep s(profiles, path, pv, o);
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
    SweptBody2Sweep s(profiles, path, pathVertices(path));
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
                for (GM_tag_t v : src) d = std::min(d, sweptBody2Distance(sweptBody2Position(end), sweptBody2Position(v)));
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

    const Case cases[] = {{"the path as a guide through a point off it", GM_SWEEP2_bad_guide},
                          {"guide missing its vertices", GM_SWEEP2_bad_guide},
                          {"path vertices out of order", GM_SWEEP2_bad_path},
                          {"single-edge alignment on two path edges", GM_SWEEP2_bad_path},
                          {"unknown record version", GM_SWEEP2_bad_options},
                          {"matches of a square to a circle", GM_SWEEP2_match_counts}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
        std::vector<GM_tag_t> use = profiles, vertices = pv;
        GM_tag_t pairs[2] = {0, 0};
        GM_BODY_vertex_match_t match{};
        GM_tag_t withPath[3] = {path, guides[0], guides[1]};
        GM_BODY_sweep_guide_t withPathRecords[3] = {records[0], records[0], records[1]};
        if (c.status == GM_SWEEP2_bad_guide && c.name[4] == 'p') {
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
        SweptBody2Sweep s(use, path, vertices, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        EXPECT_EQ(s.r.status, c.status);
        EXPECT_EQ(s.r.body, 0);
        EXPECT_EQ(s.r.n_fault_entities >= 1, c.status != GM_SWEEP2_bad_options);
        EXPECT_EQ(s.r.n_tracks, 0);
        if (c.status == GM_SWEEP2_bad_guide && c.name[4] == 'p') {
            EXPECT_EQ(s.r.fault_entities[s.r.n_fault_entities - 1], path);
        }
        for (GM_tag_t p : use) EXPECT_TRUE(alive(p));
        EXPECT_EQ(list(GM_BODY_ask_edges, path).size(), 2u);
    }
    // bad arguments are kernel errors
    GM_BODY_make_swept_body_2_r_t r{};
    const GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, nullptr, &o, &r), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, pv.data(), nullptr, &r), GM_ERR_bad_argument);
    GM_BODY_sweep_o6_t nan = sweptBody2SweepOptions();
    nan.tolerance = std::nan("");
    EXPECT_EQ(GM_BODY_make_swept_body_2(3, profiles.data(), path, pv.data(), &nan, &r), GM_ERR_bad_argument);
}

// ---- two or more guides ---------------------------------------------------------------

namespace {

struct XY {
    double x, y;
};

// The area of the polygon whose corners run from `bottom` at z = 0 to `top`
// at z = 30 along straight lines, at height z.
double areaAt(const std::vector<XY>& bottom, const std::vector<XY>& top, double z) {
    const double f = z / 30;
    double twice = 0;
    for (size_t k = 0; k < bottom.size(); ++k) {
        const size_t n = (k + 1) % bottom.size();
        const double x0 = bottom[k].x + (top[k].x - bottom[k].x) * f, y0 = bottom[k].y + (top[k].y - bottom[k].y) * f;
        const double x1 = bottom[n].x + (top[n].x - bottom[n].x) * f, y1 = bottom[n].y + (top[n].y - bottom[n].y) * f;
        twice += x0 * y1 - x1 * y0;
    }
    return std::fabs(twice) / 2;
}

GM_tag_t polyline(std::vector<GM_vector_t> pts) {
    GM_tag_t w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

std::vector<GM_tag_t> partitionBodies() {
    GM_tag_t partition = 0;
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    return list(GM_PARTITION_ask_bodies, partition);
}

// A section in the plane z = 0 whose corners ride straight paths up to
// z = 30; the path and the guides each run through one corner (or the path
// through a point inside).
struct StraightCase {
    const char* name;
    std::vector<XY> bottom, top;  // the corners at z = 0 and where the lines through them reach at z = 30
    std::vector<int> guided;      // the corners a guide runs through
    XY path;                      // where the path crosses z = 0 (it runs straight up)
    bool pathDown = false;        // the path drawn from z = 30
    bool guidesDown = false;      // the guides drawn from z = 30
    bool pathListed = false;      // the path given among the guides too
    double pathSplit = 0;         // a path of two edges meeting at this height
};

}  // namespace

// The corners move along straight lines, so every section is the polygon
// of the corners' points at its height (an affine image of the profile for
// the path and two guides; for more guides the profile is drawn onto the
// guides' points), its area quadratic in the height, and the solid's volume
// is the prismatoid's h / 6 (A0 + 4 Am + A1) exactly.
TEST(SweptBody2, SeveralGuidesCarryTheSectionAlongStraightLines) {
    const std::vector<XY> triangle{{0, 0}, {10, 0}, {0, 8}}, triangleTop{{0, 0}, {16, 2}, {-3, 14}};
    const std::vector<XY> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, squareTop{{0, 0}, {14, 0}, {14, 13}, {0, 13}};
    const std::vector<XY> centred{{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, skewTop{{-6, -7}, {8, -5}, {5, 5}, {-5, 9}};
    const StraightCase cases[] = {
        {"a triangle on the path and two guides", triangle, triangleTop, {1, 2}, {0, 0}},
        {"the same drawn from the top", triangle, triangleTop, {1, 2}, {0, 0}, true, true},
        {"the same with only the guides drawn from the top", triangle, triangleTop, {1, 2}, {0, 0}, false, true},
        {"a square with three corners on three paths", square, squareTop, {1, 3}, {0, 0}, false, false, true},
        {"the same along a path of two edges", square, squareTop, {1, 3}, {0, 0}, false, false, false, 12},
        {"a square on four guides about a path through its middle", centred, skewTop, {0, 1, 2, 3}, {0, 0}},
    };
    for (const StraightCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GM_vector_t> corners;
        for (const XY& p : c.bottom) corners.push_back(GM_vector_t{{p.x, p.y, 0}});
        corners.push_back(corners.front());
        const GM_tag_t profile = polyline(corners);
        const GM_vector_t pathLow{{c.path.x, c.path.y, 0}}, pathHigh{{c.path.x, c.path.y, 30}};
        std::vector<GM_vector_t> pathPoints{pathLow, pathHigh};
        if (c.pathSplit > 0) pathPoints.insert(pathPoints.begin() + 1, GM_vector_t{{c.path.x, c.path.y, c.pathSplit}});
        if (c.pathDown) std::reverse(pathPoints.begin(), pathPoints.end());
        const GM_tag_t path = polyline(pathPoints);
        std::vector<GM_tag_t> guides, onProfile;
        for (int k : c.guided) {
            const GM_vector_t low{{c.bottom[k].x, c.bottom[k].y, 0}}, high{{c.top[k].x, c.top[k].y, 30}};
            guides.push_back(c.guidesDown ? polyline({high, low}) : polyline({low, high}));
            onProfile.push_back(vertexAt(profile, low));
            ASSERT_NE(onProfile.back(), 0);
        }
        std::vector<GM_tag_t> pv{vertexAt(path, pathLow)};
        ASSERT_NE(pv[0], 0);
        std::vector<GM_BODY_sweep_guide_t> records;
        for (GM_tag_t& v : onProfile) records.push_back(GM_BODY_sweep_guide_t{&v, 1, GM_SWEEP_guide_token, {}});
        if (c.pathListed) {
            guides.insert(guides.begin(), path);
            records.insert(records.begin(), GM_BODY_sweep_guide_t{pv.data(), 1, GM_SWEEP_guide_token, {}});
        }
        GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
        o.n_guides = (int)guides.size();
        o.guides = guides.data();
        o.guide_records = records.data();
        SweptBody2Sweep s({profile}, path, pv, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        const double volume =
            30.0 / 6 * (areaAt(c.bottom, c.top, 0) + 4 * areaAt(c.bottom, c.top, 15) + areaAt(c.bottom, c.top, 30));
        EXPECT_NEAR(amount(s.r.body), volume, 1e-7 * volume);
        const int pathEdges = c.pathSplit > 0 ? 2 : 1;
        const int sides = (int)c.bottom.size();
        EXPECT_EQ((int)faces(s.r.body).size(), sides * pathEdges + 2);
        // every corner runs along its line, guided or not
        GM_range_o_t ro{};
        ro.o_t_version = 1;
        for (size_t k = 0; k < c.bottom.size(); ++k)
            for (double z : {7.5, 15.0, 22.5}) {
                const double f = z / 30;
                const GM_vector_t q{{c.bottom[k].x + (c.top[k].x - c.bottom[k].x) * f,
                                     c.bottom[k].y + (c.top[k].y - c.bottom[k].y) * f, z}};
                int result = 0;
                GM_range_t rr{};
                ASSERT_EQ(GM_TOPOL_range_vector(s.r.body, q, &ro, &result, &rr), GM_ERR_OK);
                EXPECT_LT(rr.distance, 1e-6) << k << " at " << z;
            }
        // every face tracked: the sides to their profile edge, the caps to
        // the profile; every lateral edge to its profile vertex
        const std::vector<GM_tag_t> profileEdges = list(GM_BODY_ask_edges, profile);
        const std::vector<GM_tag_t> profileVertices = list(GM_BODY_ask_vertices, profile);
        int laterals = 0, caps = 0, edges = 0;
        for (int i = 0; i < s.r.n_tracks; ++i) {
            const GM_BODY_tracking_t& t = s.r.tracks[i];
            ASSERT_EQ(t.n_products, 1);
            ASSERT_EQ(t.n_sources >= 1, true);
            if (t.track == GM_LOFT_track_lateral) {
                ++laterals;
                EXPECT_EQ(t.n_sources, 1);
                EXPECT_TRUE(contains(profileEdges, t.sources[0]));
            } else if (t.track == GM_LOFT_track_cap) {
                ++caps;
                EXPECT_EQ(t.n_sources, sides);
            } else if (t.track == GM_LOFT_track_edge) {
                ++edges;
                EXPECT_EQ(t.n_sources, 1);
                EXPECT_TRUE(contains(profileVertices, t.sources[0]));
            }
        }
        EXPECT_EQ(laterals, sides * pathEdges);
        EXPECT_EQ(caps, 2);
        EXPECT_EQ(edges, sides * pathEdges);
    }
}

// Squares across the quarter arc with two guides through their two outer
// corners: the section turns with the path as the pipe turns it, and the
// solid has Pappus' volume; with three squares the sections between them
// are blended, with the path listed among the guides it holds the centres.
TEST(SweptBody2, SeveralGuidesAlongAnArc) {
    struct Case {
        const char* name;
        int squares;
        bool pathListed;
    };
    for (const Case& c : {Case{"one square", 1, false}, Case{"three squares", 3, false},
                          Case{"one square, the path listed", 1, true}}) {
        SCOPED_TRACE(c.name);
        const GM_tag_t path = pathWire();
        const std::vector<GM_tag_t> allVertices = pathVertices(path);
        std::vector<GM_tag_t> profiles, pv;
        for (int i = 0; i < c.squares; ++i) {
            profiles.push_back(squareAcross(M_PI / 4 * i, 6));
            pv.push_back(allVertices[(size_t)i]);
        }
        std::vector<GM_tag_t> guides{cornerGuide(6), cornerGuide(6, -1)};
        std::vector<std::vector<GM_tag_t>> at(2);
        for (int i = 0; i < c.squares; ++i)
            for (int side : {0, 1})
                at[(size_t)side].push_back(vertexAt(profiles[(size_t)i], cornerPoint(M_PI / 4 * i, 6, side ? -1 : 1)));
        std::vector<GM_BODY_sweep_guide_t> records;
        for (auto& v : at) records.push_back(GM_BODY_sweep_guide_t{v.data(), c.squares, GM_SWEEP_guide_token, {}});
        if (c.pathListed) {
            guides.push_back(path);
            records.push_back(GM_BODY_sweep_guide_t{pv.data(), c.squares, GM_SWEEP_guide_token, {}});
        }
        GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
        o.n_guides = (int)guides.size();
        o.guides = guides.data();
        o.guide_records = records.data();
        SweptBody2Sweep s(profiles, path, pv, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        EXPECT_NEAR(amount(s.r.body), 36 * kArc, 1e-5 * 36 * kArc);
        EXPECT_EQ((int)faces(s.r.body).size(), 4 * 2 + 2);
        GM_range_o_t ro{};
        ro.o_t_version = 1;
        for (int side : {1, -1})
            for (int k = 0; k <= 8; ++k) {
                int result = 0;
                GM_range_t rr{};
                ASSERT_EQ(GM_TOPOL_range_vector(s.r.body, cornerPoint(M_PI / 2 * k / 8, 6, side), &ro, &result, &rr),
                          GM_ERR_OK);
                EXPECT_LT(rr.distance, 1e-6) << k;
            }
        int laterals = 0, caps = 0, edges = 0;
        for (int i = 0; i < s.r.n_tracks; ++i) {
            const GM_BODY_tracking_t& t = s.r.tracks[i];
            if (t.track == GM_LOFT_track_lateral) {
                ++laterals;
                ASSERT_EQ(t.n_sources, c.squares);
                for (int k = 0; k < c.squares; ++k)
                    EXPECT_TRUE(contains(list(GM_BODY_ask_edges, profiles[(size_t)k]), t.sources[k])) << k;
            } else if (t.track == GM_LOFT_track_cap) {
                ++caps;
            } else if (t.track == GM_LOFT_track_edge) {
                ++edges;
                ASSERT_EQ(t.n_sources, c.squares);
                for (int k = 0; k < c.squares; ++k)
                    EXPECT_TRUE(contains(list(GM_BODY_ask_vertices, profiles[(size_t)k]), t.sources[k])) << k;
            }
        }
        EXPECT_EQ(laterals, 8);
        EXPECT_EQ(caps, 2);
        EXPECT_EQ(edges, 8);
    }
}

// Guides the section cannot follow are refused with 21584 naming the
// guides, leaving no body behind and the inputs as they were.
TEST(SweptBody2, SeveralGuidesRefusals) {
    struct Case {
        const char* name;
        XY pathAt;                 // where the path starts on the square's plane
        std::vector<XY> guideTop;  // where the guides through corners 1 and 2 reach at their top
        double guideHeight;        // the height the guides reach
        int fault;                 // the guide named (-1: both)
    };
    const Case cases[] = {
        {"a guide ending below the path's end", {0, 0}, {{12, 0}, {12, 12}}, 30, 0},
        {"the guide vertices in line with the path vertex", {5, 0}, {{10, 0}, {10, 10}}, 30, -1},
        {"the guides' points falling in line with the path's", {0, 0}, {{16, 0}, {8, 0}}, 30, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inLine = c.pathAt.x == 5;
        // the square (0,0) (10,0) (10,10) (0,10); with the path at (5, 0)
        // that point is a vertex of it too
        std::vector<GM_vector_t> corners{{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}};
        if (inLine) corners = {{{0, 0, 0}}, {{5, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}};
        const GM_tag_t profile = polyline(corners);
        const GM_vector_t low{{c.pathAt.x, c.pathAt.y, 0}};
        const GM_tag_t path = polyline({low, GM_vector_t{{c.pathAt.x, c.pathAt.y, 30}}});
        // the guides through (10, 0) and (10, 10), or through (0, 0) and (10, 0)
        const GM_vector_t first = inLine ? GM_vector_t{{0, 0, 0}} : GM_vector_t{{10, 0, 0}};
        const GM_vector_t second = inLine ? GM_vector_t{{10, 0, 0}} : GM_vector_t{{10, 10, 0}};
        const double shortBy = c.name[2] == 'g' ? 10 : 0;  // the first guide stops short
        std::vector<GM_tag_t> guides{
            polyline({first, GM_vector_t{{c.guideTop[0].x, c.guideTop[0].y, c.guideHeight - shortBy}}}),
            polyline({second, GM_vector_t{{c.guideTop[1].x, c.guideTop[1].y, c.guideHeight}}})};
        std::vector<GM_tag_t> at{vertexAt(profile, first), vertexAt(profile, second)};
        ASSERT_TRUE(at[0] && at[1]);
        GuidedOptions guided(guides, at);
        const GM_BODY_sweep_o6_t& o = guided.o;
        const std::vector<GM_tag_t> before = partitionBodies();
        SweptBody2Sweep s({profile}, path, {vertexAt(path, low)}, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        EXPECT_EQ(s.r.status, GM_SWEEP2_bad_guide);
        EXPECT_EQ(s.r.body, 0);
        EXPECT_EQ(s.r.n_tracks, 0);
        ASSERT_GE(s.r.n_fault_entities, 1);
        const std::vector<GM_tag_t> named(s.r.fault_entities, s.r.fault_entities + s.r.n_fault_entities);
        if (c.fault >= 0) {
            EXPECT_TRUE(contains(named, guides[(size_t)c.fault]));
        } else {
            EXPECT_TRUE(contains(named, guides[0]) || contains(named, guides[1]));
        }
        EXPECT_EQ(partitionBodies(), before);
        EXPECT_EQ(list(GM_BODY_ask_edges, profile).size(), corners.size() - 1);
    }
}

// Two helices through two corners of a square about the straight path
// through its middle turn the square as it rises: every section is the
// square turned, so the twisted prism keeps the volume area x height; the
// untwisted square's other corners ride the same helical motion.
TEST(SweptBody2, SeveralGuidesTwistTheSectionAlongALine) {
    constexpr GM_axis1_t kAxis{{{0, 0, 0}}, {{0, 0, 1}}};
    for (double turns : {0.25, 0.75}) {
        SCOPED_TRACE(turns);
        const GM_tag_t profile = polyline({{{3, 3, 0}}, {{-3, 3, 0}}, {{-3, -3, 0}}, {{3, -3, 0}}, {{3, 3, 0}}});
        const GM_tag_t path = polyline({{{0, 0, 0}}, {{0, 0, 30}}});
        std::vector<GM_tag_t> guides;
        const GM_interval_t range{{0, turns}};
        for (const GM_vector_t& corner : {GM_vector_t{{3, 3, 0}}, GM_vector_t{{-3, 3, 0}}}) {
            GM_POINT_sf_t sf{corner};
            GM_tag_t point = 0, helix = 0, wire = 0;
            ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
            ASSERT_EQ(
                GM_POINT_make_helical_curve(point, &kAxis, GM_HELIX_hand_right, &range, 30 / turns, 0, 1e-8, &helix),
                GM_ERR_OK);
            ASSERT_EQ(GM_CURVE_make_wire_body(helix, range, &wire), GM_ERR_OK);
            guides.push_back(wire);
        }
        std::vector<GM_tag_t> at{vertexAt(profile, GM_vector_t{{3, 3, 0}}), vertexAt(profile, GM_vector_t{{-3, 3, 0}})};
        ASSERT_TRUE(at[0] && at[1]);
        GuidedOptions guided(guides, at);
        const GM_BODY_sweep_o6_t& o = guided.o;
        SweptBody2Sweep s({profile}, path, {vertexAt(path, GM_vector_t{{0, 0, 0}})}, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        EXPECT_NEAR(amount(s.r.body), 36 * 30, 1e-5 * 36 * 30);
        EXPECT_EQ((int)faces(s.r.body).size(), 6);
        // the corner that no guide holds, at mid height
        const double a = 2 * M_PI * turns / 2;
        const GM_vector_t q{{-3 * std::cos(a) + 3 * std::sin(a), -3 * std::sin(a) - 3 * std::cos(a), 15}};
        GM_range_o_t ro{};
        ro.o_t_version = 1;
        int result = 0;
        GM_range_t rr{};
        ASSERT_EQ(GM_TOPOL_range_vector(s.r.body, q, &ro, &result, &rr), GM_ERR_OK);
        EXPECT_LT(rr.distance, 1e-5);
    }
}

// A ring: the square carried round a whole circle by two circles through
// its outer corners closes on itself (Pappus: area x 2 pi x radius).
TEST(SweptBody2, SeveralGuidesRoundAClosedPath) {
    GM_tag_t path = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(arcCurve(0), GM_interval_t{{0, M_PI}}, &path), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_add_curve_to_wire(path, arcCurve(0), GM_interval_t{{M_PI, 2 * M_PI}}, 1e-6, 0, nullptr, nullptr,
                                        nullptr, nullptr),
              GM_ERR_OK);
    const GM_tag_t profile = squareAcross(0, 6);
    std::vector<GM_tag_t> guides, at;
    for (int side : {1, -1}) {
        GM_tag_t w = 0;
        ASSERT_EQ(GM_CURVE_make_wire_body(arcCurve(side * 3, kR + 3), GM_interval_t{{0, 2 * M_PI}}, &w), GM_ERR_OK);
        guides.push_back(w);
        at.push_back(vertexAt(profile, cornerPoint(0, 6, side)));
        ASSERT_NE(at.back(), 0);
    }
    GuidedOptions guided(guides, at);
    const GM_BODY_sweep_o6_t& o = guided.o;
    const GM_tag_t start = vertexAt(path, pathPoint(0));
    ASSERT_NE(start, 0);
    SweptBody2Sweep s({profile}, path, {start}, o);
    ASSERT_EQ(s.err, GM_ERR_OK);
    ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
    EXPECT_EQ(nFaults(s.r.body), 0);
    EXPECT_NEAR(amount(s.r.body), 36 * 2 * M_PI * kR, 1e-5 * 36 * 2 * M_PI * kR);
    EXPECT_EQ((int)faces(s.r.body).size(), 4 * 2);
}

// An open profile (an L of two sides 10) swept up 30 along its corner
// lines makes a sheet of two faces: 2 x 10 x 30, with no caps, each face
// tracked to its side and each of the three lateral edges to its vertex.
TEST(SweptBody2, SeveralGuidesSweepAnOpenProfileIntoASheet) {
    const GM_tag_t profile = polyline({{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}});
    const GM_tag_t path = polyline({{{0, 0, 0}}, {{0, 0, 30}}});
    std::vector<GM_tag_t> guides{polyline({{{10, 0, 0}}, {{10, 0, 30}}}), polyline({{{10, 10, 30}}, {{10, 10, 0}}})};
    std::vector<GM_tag_t> at{vertexAt(profile, GM_vector_t{{10, 0, 0}}), vertexAt(profile, GM_vector_t{{10, 10, 0}})};
    ASSERT_TRUE(at[0] && at[1]);
    GuidedOptions guided(guides, at);
    const GM_BODY_sweep_o6_t& o = guided.o;
    SweptBody2Sweep s({profile}, path, {vertexAt(path, GM_vector_t{{0, 0, 0}})}, o);
    ASSERT_EQ(s.err, GM_ERR_OK);
    ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
    EXPECT_EQ(nFaults(s.r.body), 0);
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(s.r.body, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 600, 1e-9 * 600);
    EXPECT_EQ(faces(s.r.body).size(), 2u);
    int laterals = 0, caps = 0, edges = 0;
    for (int i = 0; i < s.r.n_tracks; ++i) {
        const GM_BODY_tracking_t& t = s.r.tracks[i];
        laterals += t.track == GM_LOFT_track_lateral;
        caps += t.track == GM_LOFT_track_cap;
        edges += t.track == GM_LOFT_track_edge;
    }
    EXPECT_EQ(laterals, 2);
    EXPECT_EQ(caps, 0);
    EXPECT_EQ(edges, 3);
}

// Two profiles, a square of side 6 at the path's start and one of side 10
// at its end, along a straight path through their middles with two guides
// through two corners of both: the sections between are the two placed
// squares blended, squares of side 6 + 4 z / 30, and the solid is the
// frustum 30 / 3 (36 + 100 + 60). A pentagon at the end has one edge more
// than the square: refused with 21588 naming it.
TEST(SweptBody2, SeveralGuidesBlendTwoProfiles) {
    for (bool pentagon : {false, true}) {
        SCOPED_TRACE(pentagon ? "a pentagon at the end" : "a larger square at the end");
        const GM_tag_t low = polyline({{{3, 3, 0}}, {{-3, 3, 0}}, {{-3, -3, 0}}, {{3, -3, 0}}, {{3, 3, 0}}});
        std::vector<GM_vector_t> top{{{5, 5, 30}}, {{-5, 5, 30}}, {{-5, -5, 30}}, {{5, -5, 30}}, {{5, 5, 30}}};
        if (pentagon) top.insert(top.begin() + 3, GM_vector_t{{0, -7, 30}});
        const GM_tag_t high = polyline(top);
        const GM_tag_t path = polyline({{{0, 0, 0}}, {{0, 0, 30}}});
        std::vector<GM_tag_t> guides{polyline({{{3, 3, 0}}, {{5, 5, 30}}}), polyline({{{-3, 3, 0}}, {{-5, 5, 30}}})};
        std::vector<std::vector<GM_tag_t>> at{
            {vertexAt(low, GM_vector_t{{3, 3, 0}}), vertexAt(high, GM_vector_t{{5, 5, 30}})},
            {vertexAt(low, GM_vector_t{{-3, 3, 0}}), vertexAt(high, GM_vector_t{{-5, 5, 30}})}};
        std::vector<GM_BODY_sweep_guide_t> records;
        for (auto& v : at) records.push_back(GM_BODY_sweep_guide_t{v.data(), 2, GM_SWEEP_guide_token, {}});
        GM_BODY_sweep_o6_t o = sweptBody2SweepOptions();
        o.n_guides = 2;
        o.guides = guides.data();
        o.guide_records = records.data();
        const std::vector<GM_tag_t> before = partitionBodies();
        const std::vector<GM_tag_t> pv{vertexAt(path, GM_vector_t{{0, 0, 0}}), vertexAt(path, GM_vector_t{{0, 0, 30}})};
        SweptBody2Sweep s({low, high}, path, pv, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        if (pentagon) {
            EXPECT_EQ(s.r.status, GM_SWEEP2_match_counts);
            ASSERT_GE(s.r.n_fault_entities, 1);
            EXPECT_EQ(s.r.fault_entities[0], high);
            EXPECT_EQ(partitionBodies(), before);
            continue;
        }
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        EXPECT_NEAR(amount(s.r.body), 1960, 1e-7 * 1960);
        EXPECT_EQ(faces(s.r.body).size(), 6u);
    }
}
