// The loft through profile bodies: frustums and pyramids against their
// volumes, a middle section the surface passes through, vertex matches that
// turn the next profile, tracking of lateral and cap faces, and failures
// that leave the profiles as they were.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_loft.h>
#include <gmkernel/testkit.h>

#include <cmath>

using namespace gmtest;
using namespace opsfx;

namespace {

// A square of side a centred on the z axis at height z, turned by angle.
std::vector<GM_vector_t> squarePoints(double a, double z, double angle = 0) {
    std::vector<GM_vector_t> p;
    const double r = a / std::sqrt(2.0);
    for (int k = 0; k < 4; ++k) {
        const double t = angle + M_PI / 4 + k * M_PI / 2;
        p.push_back(GM_vector_t{{r * std::cos(t), r * std::sin(t), z}});
    }
    return p;
}

GM_tag_t squareWire(double a, double z, double angle = 0) {
    std::vector<GM_vector_t> p = squarePoints(a, z, angle);
    p.push_back(p.front());
    GM_tag_t w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)p.size(), p.data(), &w), GM_ERR_OK);
    return w;
}

// The same square as a sheet body (its face bounded by the wire).
GM_tag_t squareSheet(double a, double z, double angle = 0) {
    const GM_tag_t w = squareWire(a, z, angle);
    const std::vector<GM_tag_t> e = list(GM_BODY_ask_edges, w);
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_EDGE_make_faces_from_wire(e.at(0), 1, 0, &n, &f), GM_ERR_OK);
    if (f) GM_MEMORY_free(f);
    return w;
}

GM_tag_t pointBody(double x, double y, double z) {
    GM_POINT_sf_t sf{{{x, y, z}}};
    GM_tag_t p = 0, b = 0;
    EXPECT_EQ(GM_POINT_create(&sf, &p), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_make_minimum_body(p, &b), GM_ERR_OK);
    return b;
}

GM_tag_t circleWire(double r, double z) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = r;
    GM_tag_t c = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * M_PI}}, &w), GM_ERR_OK);
    return w;
}

GM_BODY_make_lofted_body_o_t loftOptions() {
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.clamp = o.end.clamp = GM_LOFT_clamp_default;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.guide_method = GM_LOFT_guide_method;
    o.surface_kind = GM_LOFT_surface_default;
    o.tolerance = 1e-5;
    return o;
}

struct Loft {
    GM_BODY_make_lofted_body_r_t r{};
    int err = 0;
    Loft(std::vector<GM_tag_t> profiles, const GM_BODY_make_lofted_body_o_t& o = loftOptions(),
         const std::vector<GM_tag_t>& starts = {}) {
        err = GM_BODY_make_lofted_body((int)profiles.size(), profiles.data(), starts.empty() ? nullptr : starts.data(),
                                       &o, &r);
    }
    ~Loft() { GM_BODY_make_lofted_body_r_f(&r); }
};

double frustum(double a, double b, double h) { return h / 3 * (a * a + b * b + a * b); }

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

}  // namespace

struct SolidCase {
    const char* name;
    double a, b, h;
    bool pointTop;
    double volume;
    int faces;
};

TEST(LoftedBody, SolidsHaveTheirHandVolumes) {
    const SolidCase cases[] = {
        {"frustum 40 to 20", 40, 20, 30, false, frustum(40, 20, 30), 6},
        {"prism 10", 10, 10, 5, false, 500, 6},
        {"pyramid 12 high 9", 12, 0, 9, true, 12 * 12 * 9 / 3.0, 5},
    };
    for (const SolidCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t bottom = squareSheet(c.a, 0);
        const GM_tag_t top = c.pointTop ? pointBody(0, 0, c.h) : squareSheet(c.b, c.h);
        Loft l({bottom, top});
        ASSERT_EQ(l.err, GM_ERR_OK);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_NEAR(amount(l.r.body), c.volume, 1e-6 * c.volume);
        EXPECT_EQ((int)faces(l.r.body).size(), c.faces);
        EXPECT_TRUE(alive(bottom) && alive(top));
        EXPECT_EQ((int)faces(bottom).size(), 1);  // the profiles are left as they were
    }
}

// Both routes (OCCT's loft, and the column construction that an end
// condition selects) track each lateral face to its column of profile
// edges, each cap to its profile face and each lateral edge to the
// profile vertices it joins.
TEST(LoftedBody, TrackingNamesColumnsCapsAndLateralEdges) {
    for (bool constrainedRoute : {false, true}) {
        SCOPED_TRACE(constrainedRoute ? "column construction" : "OCCT's loft");
        const GM_tag_t bottom = squareSheet(40, 0), top = squareSheet(20, 30);
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        if (constrainedRoute) o.start.derivative = GM_LOFT_derivative_plane_normal;
        Loft l({bottom, top}, o);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        const std::vector<GM_tag_t> made = faces(l.r.body);
        ASSERT_EQ(l.r.n_tracks, 6 + 4);
        int laterals = 0, caps = 0, edges = 0;
        for (int i = 0; i < l.r.n_tracks; ++i) {
            const GM_BODY_tracking_t& t = l.r.tracks[i];
            ASSERT_EQ(t.n_products, 1);
            if (t.track == GM_LOFT_track_lateral) {
                ++laterals;
                EXPECT_TRUE(contains(made, t.products[0]));
                ASSERT_EQ(t.n_sources, 2);  // one edge of each square
                EXPECT_TRUE(contains(list(GM_BODY_ask_edges, bottom), t.sources[0]));
                EXPECT_TRUE(contains(list(GM_BODY_ask_edges, top), t.sources[1]));
            } else if (t.track == GM_LOFT_track_cap) {
                ++caps;
                EXPECT_TRUE(contains(made, t.products[0]));
                ASSERT_EQ(t.n_sources, 1);
                EXPECT_TRUE(t.sources[0] == faces(bottom)[0] || t.sources[0] == faces(top)[0]);
            } else {
                ASSERT_EQ(t.track, GM_LOFT_track_edge);
                ++edges;
                EXPECT_TRUE(contains(list(GM_BODY_ask_edges, l.r.body), t.products[0]));
                ASSERT_EQ(t.n_sources, 2);  // a corner of each square
                EXPECT_TRUE(contains(list(GM_BODY_ask_vertices, bottom), t.sources[0]));
                EXPECT_TRUE(contains(list(GM_BODY_ask_vertices, top), t.sources[1]));
                GM_tag_t ends[2] = {0, 0};
                ASSERT_EQ(GM_EDGE_ask_vertices(t.products[0], ends), GM_ERR_OK);
                const double d = std::min(distance(position(ends[0]), position(t.sources[0])),
                                          distance(position(ends[1]), position(t.sources[0])));
                EXPECT_LT(d, 1e-9);
            }
        }
        EXPECT_EQ(laterals, 4);
        EXPECT_EQ(caps, 2);
        EXPECT_EQ(edges, 4);
    }
}

TEST(LoftedBody, ThreeSectionsPassThroughTheMiddleOne) {
    const GM_tag_t mid = circleWire(15, 10);
    Loft l({squareSheet(40, 0), mid, squareSheet(20, 20)});
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    for (int k = 0; k < 8; ++k) {
        const double t = k * M_PI / 4 + 0.1;
        const GM_vector_t p{{15 * std::cos(t), 15 * std::sin(t), 10}};
        int result = 0;
        GM_range_t rr{};
        ASSERT_EQ(GM_TOPOL_range_vector(l.r.body, p, &ro, &result, &rr), GM_ERR_OK);
        EXPECT_LT(rr.distance, 1e-6) << k;
    }
}

TEST(LoftedBody, VertexMatchesJoinTheMatchedCorners) {
    // The top square is turned 45 degrees: its corners lie over the middles
    // of the bottom's sides. The match joins bottom corner 0 to top corner 1.
    const GM_tag_t bottom = squareWire(40, 0), top = squareWire(40, 30, M_PI / 4);
    const std::vector<GM_tag_t> vb = list(GM_BODY_ask_vertices, bottom), vt = list(GM_BODY_ask_vertices, top);
    ASSERT_EQ(vb.size(), 4u);
    ASSERT_EQ(vt.size(), 4u);
    // the top vertex nearest to bottom vertex 0 turned on by a quarter
    const GM_vector_t p0 = position(vb[0]);
    GM_tag_t partner = 0;
    double best = 1e300;
    for (GM_tag_t v : vt) {
        const GM_vector_t q = position(v);
        // partner: 45 degrees ahead of p0 (counter-clockwise)
        const double ang = std::atan2(q.coord[1], q.coord[0]) - std::atan2(p0.coord[1], p0.coord[0]);
        const double d = std::fabs(std::remainder(ang - M_PI / 4, 2 * M_PI));
        if (d < best) best = d, partner = v;
    }
    GM_tag_t pairs[2] = {vb[0], partner};
    GM_BODY_vertex_match_t match{bottom, 1, pairs};
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.vertex_matches = GM_BODY_vertex_matches_t{1, &match};
    Loft l({bottom, top}, o, {vb[0], 0});
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    // a lateral edge joins the two matched corners
    bool joined = false;
    for (GM_tag_t e : list(GM_BODY_ask_edges, l.r.body)) {
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        if (!v[0] || !v[1]) continue;
        const GM_vector_t a = position(v[0]), b = position(v[1]);
        const GM_vector_t q = position(partner);
        if ((distance(a, p0) < 1e-6 && distance(b, q) < 1e-6) || (distance(b, p0) < 1e-6 && distance(a, q) < 1e-6))
            joined = true;
    }
    EXPECT_TRUE(joined);
}

struct FailCase {
    const char* name;
    int status;
};

TEST(LoftedBody, FailuresLeaveTheProfilesAsTheyWere) {
    const GM_tag_t bottom = squareWire(40, 0), top = squareWire(20, 30), tri = [] {
        std::vector<GM_vector_t> p{{{0, 0, 50}}, {{10, 0, 50}}, {{0, 10, 50}}, {{0, 0, 50}}};
        GM_tag_t w = 0;
        EXPECT_EQ(GM_TEST_make_polyline(4, p.data(), &w), GM_ERR_OK);
        return w;
    }();
    const std::vector<GM_tag_t> vb = list(GM_BODY_ask_vertices, bottom), vt = list(GM_BODY_ask_vertices, top);
    const std::vector<GM_tag_t> vtri = list(GM_BODY_ask_vertices, tri);
    const std::vector<GM_tag_t> edgesBefore = list(GM_BODY_ask_edges, bottom);

    {  // a point in the middle of the loft
        SCOPED_TRACE("point inside");
        Loft l({bottom, pointBody(0, 0, 10), top});
        EXPECT_EQ(l.r.status, GM_LOFT_bad_profile);
        EXPECT_EQ(l.r.body, 0);
    }
    {  // a match naming a vertex of another profile
        SCOPED_TRACE("match off its profile");
        GM_tag_t pairs[2] = {vb[0], vb[1]};
        GM_BODY_vertex_match_t m{bottom, 1, pairs};
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &m};
        Loft l({bottom, top}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_bad_matches);
    }
    {  // two matches that cross
        SCOPED_TRACE("crossing matches");
        GM_tag_t pairs[4] = {vb[0], vt[0], vb[1], vt[2]};
        GM_BODY_vertex_match_t m{bottom, 2, pairs};
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &m};
        Loft l({bottom, top}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_bad_matches);
    }
    {  // matched profiles of 4 and 3 edges
        SCOPED_TRACE("count mismatch");
        GM_tag_t pairs[2] = {vt[0], vtri[0]};
        GM_BODY_vertex_match_t m{top, 1, pairs};
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &m};
        Loft l({top, tri}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_match_counts);
    }
    {  // a guide (of several edges) that misses the profiles' vertices
        SCOPED_TRACE("guide off the profiles");
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.n_guides = 1;
        o.guides = &tri;
        Loft l({bottom, top}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_bad_matches);
    }
    {  // bad arguments are kernel errors
        SCOPED_TRACE("one profile");
        Loft l({bottom});
        EXPECT_EQ(l.err, GM_ERR_bad_argument);
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.tolerance = std::nan("");
        Loft l2({bottom, top}, o);
        EXPECT_EQ(l2.err, GM_ERR_bad_argument);
    }
    EXPECT_EQ(list(GM_BODY_ask_edges, bottom), edgesBefore);
    EXPECT_EQ(list(GM_BODY_ask_vertices, top), vt);
}

// Sections that coincide, and lofts whose lateral faces pass through each
// other or pinch to a point, make no body; a quarter turn is a sound twisted
// solid. Square 40 (corners at ±20) at z 0 to the top at z 30, the walk of
// the top starting at the corner the start vertex names: the ruled sides
// P(t) = (1 - t) A_k + t B_k enclose h/3 (A + B + M), M the mixed area
// (M = 800 untwisted, 0 a quarter turn round).
TEST(LoftedBody, CoincidentAndSelfCrossingLoftsAreRefused) {
    struct Case {
        const char* name;
        std::vector<GM_vector_t> top;  // the top's corners, counter-clockwise
        int startCorner;               // the top corner the bottom's (-20, -20) joins
        int status;
        double volume;
    };
    const std::vector<GM_vector_t> square20 = {{{-10, -10, 30}}, {{10, -10, 30}}, {{10, 10, 30}}, {{-10, 10, 30}}};
    const std::vector<GM_vector_t> rect = {{{-10, -5, 30}}, {{10, -5, 30}}, {{10, 5, 30}}, {{-10, 5, 30}}};
    const std::vector<GM_vector_t> square40 = {
        {{-20, -20, 1e-9}}, {{20, -20, 1e-9}}, {{20, 20, 1e-9}}, {{-20, 20, 1e-9}}};
    const Case cases[] = {
        {"untwisted frustum", square20, 0, GM_LOFT_ok, 28000},
        {"quarter turn", square20, 1, GM_LOFT_ok, 20000},
        {"squares 1e-9 apart", square40, 0, GM_LOFT_failed, 0},
        {"square to square, half turn: pinched", square20, 2, GM_LOFT_self_intersect, 0},
        {"square to rectangle, half turn: crossing", rect, 2, GM_LOFT_self_intersect, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GM_vector_t> b = {{{-20, -20, 0}}, {{20, -20, 0}}, {{20, 20, 0}}, {{-20, 20, 0}}, {{-20, -20, 0}}};
        std::vector<GM_vector_t> t = c.top;
        t.push_back(t.front());
        GM_tag_t bottom = 0, top = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, b.data(), &bottom), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_polyline(5, t.data(), &top), GM_ERR_OK);
        for (GM_tag_t w : {bottom, top}) {  // sheets: the loft is capped
            int n = 0;
            GM_tag_t* f = nullptr;
            ASSERT_EQ(GM_EDGE_make_faces_from_wire(list(GM_BODY_ask_edges, w).at(0), 1, 0, &n, &f), GM_ERR_OK);
            if (f) GM_MEMORY_free(f);
        }
        GM_tag_t starts[2] = {0, 0};
        for (GM_tag_t v : list(GM_BODY_ask_vertices, bottom))
            if (distance(position(v), b[0]) < 1e-12) starts[0] = v;
        for (GM_tag_t v : list(GM_BODY_ask_vertices, top))
            if (distance(position(v), c.top[(size_t)c.startCorner]) < 1e-12) starts[1] = v;
        ASSERT_TRUE(starts[0] && starts[1]);
        const std::vector<GM_tag_t> edgesBefore = list(GM_BODY_ask_edges, top);
        Loft l({bottom, top}, loftOptions(), {starts[0], starts[1]});
        ASSERT_EQ(l.err, GM_ERR_OK);
        EXPECT_EQ(l.r.status, c.status);
        if (c.status == GM_LOFT_ok) {
            EXPECT_EQ(nFaults(l.r.body), 0);
            EXPECT_NEAR(amount(l.r.body), c.volume, 1e-6 * c.volume);
        } else {
            EXPECT_EQ(l.r.body, 0);
        }
        EXPECT_EQ(list(GM_BODY_ask_edges, top), edgesBefore);
    }
}

// A ruled strip between two lines of one plane is one flat face, which the
// loft hands out after the validity check alone: a sound 10 x 5 rectangle,
// also with the second line drawn back (the loft turns it round rather than
// crossing the sides). Flat faces crossing each other are still refused
// (the half turn to a rectangle above: its strips are flat).
TEST(LoftedBody, FlatStripBetweenTwoLines) {
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "the second drawn back" : "both one way");
        std::vector<GM_vector_t> a = {{{0, 0, 0}}, {{10, 0, 0}}}, b = {{{0, 5, 0}}, {{10, 5, 0}}};
        if (back) std::swap(b[0], b[1]);
        GM_tag_t first = 0, second = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, a.data(), &first), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_polyline(2, b.data(), &second), GM_ERR_OK);
        Loft l({first, second});
        ASSERT_EQ(l.err, GM_ERR_OK);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(list(GM_BODY_ask_faces, l.r.body).size(), 1u);
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_NEAR(amount(l.r.body), 50, 1e-9);
    }
}

// A circle of four quarter arcs (joints at 45, 135, 225 and 315 degrees).
GM_tag_t arcCircleWire(double r, double z) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = r;
    GM_tag_t c = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    const GM_tag_t curves[4] = {c, c, c, c};
    GM_interval_t iv[4];
    for (int k = 0; k < 4; ++k) iv[k] = GM_interval_t{{-M_PI / 4 + k * M_PI / 2, -M_PI / 4 + (k + 1) * M_PI / 2}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(4, curves, iv, &o, &w, nullptr, nullptr, nullptr), GM_ERR_OK);
    return w;
}

// Sound lofts through several sections pass the self-interference test the
// loft asks of its result: squares of side 16 and circles of radius 8 (four
// arcs, their joints at the squares' corners) in turn, 5 apart, so
// neighbouring lateral faces meet tangentially across every circle (where
// the faces' intersection finds their shared edge, or a curve on neither
// face). Unlike the half turns above, these lofts are made; so are lofts
// through many squares whose sides wave between 13 and 19, where every
// section edge meets the next columns' faces at its ends.
TEST(LoftedBody, SectionsInTurnPassTheSelfInterferenceTest) {
    struct Case {
        int sections;
        bool squaresOnly;
    };
    for (const Case& c : {Case{3, false}, Case{4, false}, Case{8, true}, Case{12, true}}) {
        SCOPED_TRACE(c.sections);
        std::vector<GM_tag_t> wires;
        for (int i = 0; i < c.sections; ++i)
            wires.push_back(c.squaresOnly ? squareWire(16 + 3 * std::sin(i), 5.0 * i)
                                          : i % 2 ? arcCircleWire(8, 5.0 * i) : squareWire(16, 5.0 * i));
        Loft l(wires);
        ASSERT_EQ(l.err, GM_ERR_OK);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_EQ((int)faces(l.r.body).size(), 4);
    }
}

// An open profile lofted to a closed one: three edges of a square 40
// (W: (0,0) (40,0) (40,40) (0,40) at z 0, open at x = 0) to the sheet of a
// square 20 (S: (10,10) (30,10) (30,30) (10,30) at z 30), each corner of S
// matched to the corner of W it lies over. The walk out along W and back
// has six edges; the closed side from (10,30) back to (10,10) faces three
// of them and is split into thirds. The section at t = z / 30 is the
// polygon through (1 - t) W_k + t S_k, its area quadratic in t, so
// Simpson's rule is exact: A(0) = 0, A(1) = 400, A(1/2) = 1100/3 (the
// mid polygon (5,5) (35,5) (35,35) (5,35) (25,95/3) (25,25/3)), and the
// volume is 30/6 (0 + 4 A(1/2) + 400) = 28000/3. Matches that the walk
// out and back cannot follow (crossing pairs), and an open-to-closed loft
// of more than two profiles, make no body.
TEST(LoftedBody, OpenProfileLoftsOntoAClosedOne) {
    const std::vector<GM_vector_t> u = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 40, 0}}, {{0, 40, 0}}};
    const std::vector<GM_vector_t> sq = {
        {{10, 10, 30}}, {{30, 10, 30}}, {{30, 30, 30}}, {{10, 30, 30}}, {{10, 10, 30}}};
    struct Case {
        const char* name;
        std::vector<int> openCorner;  // the corner of W each corner of S is matched to
        bool third;                   // a third profile above the square
        int status;
    };
    const Case cases[] = {
        {"each corner over its own", {0, 1, 2, 3}, false, GM_LOFT_ok},
        {"crossing pairs", {0, 2, 1, 3}, false, GM_LOFT_match_counts},
        {"three profiles", {0, 1, 2, 3}, true, GM_LOFT_match_counts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t open = 0, closed = 0;
        ASSERT_EQ(GM_TEST_make_polyline(4, u.data(), &open), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_polyline(5, sq.data(), &closed), GM_ERR_OK);
        int nf = 0;
        GM_tag_t* f = nullptr;
        ASSERT_EQ(GM_EDGE_make_faces_from_wire(list(GM_BODY_ask_edges, closed).at(0), 1, 0, &nf, &f), GM_ERR_OK);
        if (f) GM_MEMORY_free(f);
        auto vertexAt = [](GM_tag_t body, const GM_vector_t& p) {
            for (GM_tag_t v : list(GM_BODY_ask_vertices, body))
                if (distance(position(v), p) < 1e-9) return v;
            return GM_tag_t(0);
        };
        std::vector<GM_tag_t> pairs;
        for (size_t k = 0; k < 4; ++k) {
            pairs.push_back(vertexAt(open, u[(size_t)c.openCorner[k]]));
            pairs.push_back(vertexAt(closed, sq[k]));
            ASSERT_TRUE(pairs[pairs.size() - 2] && pairs.back());
        }
        GM_BODY_vertex_match_t match{open, 4, pairs.data()};
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &match};
        std::vector<GM_tag_t> profiles = {open, closed};
        if (c.third) profiles.push_back(squareWire(10, 50));
        const size_t closedEdges = list(GM_BODY_ask_edges, closed).size();
        Loft l(profiles, o);
        ASSERT_EQ(l.err, GM_ERR_OK);
        EXPECT_EQ(l.r.status, c.status);
        EXPECT_EQ(list(GM_BODY_ask_edges, closed).size(), closedEdges);  // the profile is not split
        if (c.status != GM_LOFT_ok) {
            EXPECT_EQ(l.r.body, 0);
            continue;
        }
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_NEAR(amount(l.r.body), 28000.0 / 3, 1e-6);
        EXPECT_EQ((int)faces(l.r.body).size(), 7);  // six sides and the square's cap
        // every side comes from one edge of W and one of S
        int sides = 0;
        for (int t = 0; t < l.r.n_tracks; ++t)
            if (l.r.tracks[t].track == GM_LOFT_track_lateral) {
                ++sides;
                EXPECT_EQ(l.r.tracks[t].n_sources, 2);
            }
        EXPECT_EQ(sides, 6);
    }
}

TEST(LoftedBody, UnequalProfilesAreMadeCompatible) {
    // a square to a circle: OCCT splits the circle to match the square
    const GM_tag_t bottom = squareWire(40, 0), top = circleWire(12, 30);
    Loft l({bottom, top});
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_GE((int)faces(l.r.body).size(), 4);
}

// ---- constrained lofts: periodic, end conditions, guides ------------------------------------

namespace {

// A circle of radius r in the plane through the z axis at angle theta, its
// centre R from the axis (sections around a ring).
GM_tag_t ringCircle(double R, double r, double theta) {
    GM_CIRCLE_sf_t sf{};
    const double c = std::cos(theta), s = std::sin(theta);
    sf.basis_set = GM_axis2_t{{{R * c, R * s, 0}}, {{-s, c, 0}}, {{c, s, 0}}};
    sf.radius = r;
    GM_tag_t curve = 0, w = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &curve), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 2 * M_PI}}, &w), GM_ERR_OK);
    return w;
}

GM_vector_t sub(const GM_vector_t& a, const GM_vector_t& b) {
    return GM_vector_t{{a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]}};
}
double loftedBodyDot(const GM_vector_t& a, const GM_vector_t& b) {
    return a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
}
double norm(const GM_vector_t& a) { return std::sqrt(loftedBodyDot(a, a)); }
double angleBetween(const GM_vector_t& a, const GM_vector_t& b) {
    return std::acos(std::min(1.0, std::fabs(loftedBodyDot(a, b)) / (norm(a) * norm(b))));
}

// The surface of the body's face nearest the point, and the point's
// parameters on it.
GM_tag_t surfaceAt(GM_tag_t body, const GM_vector_t& p, GM_uv_t* uv) {
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    int result = 0;
    GM_range_t rr{};
    EXPECT_EQ(GM_TOPOL_range_vector(body, p, &ro, &result, &rr), GM_ERR_OK);
    EXPECT_LT(rr.distance, 1e-6);
    // a point on a profile lies on an edge: take the edge's face that rises
    // highest above it (the lateral face, not a cap)
    GM_tag_t face = rr.end[0].topology;
    if (cls(face) == GM_CLASS_edge) {
        GM_tag_t best = 0;
        for (GM_tag_t f : list(GM_EDGE_ask_faces, face))
            if (!best || centre(f).coord[2] > centre(best).coord[2]) best = f;
        face = best;
    }
    GM_tag_t surf = 0;
    EXPECT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_parameterise_vector(surf, p, uv), GM_ERR_OK);
    return surf;
}

// Point and derivatives (u, v) of the surface at uv.
std::vector<GM_vector_t> evalD1(GM_tag_t surf, GM_uv_t uv) {
    GM_vector_t out[4] = {};
    EXPECT_EQ(GM_SURF_eval(surf, uv, 1, 1, 0, out), GM_ERR_OK);
    return {out[0], out[1], out[2]};  // p, du, dv
}

double distanceToBody(GM_tag_t body, const GM_vector_t& p) {
    GM_range_o_t ro{};
    ro.o_t_version = 1;
    int result = 0;
    GM_range_t rr{};
    EXPECT_EQ(GM_TOPOL_range_vector(body, p, &ro, &result, &rr), GM_ERR_OK);
    return rr.distance;
}

}  // namespace

// Three circles around a ring lofted periodically: a closed valid solid
// near the torus volume, one face tracked to the three circles, with no
// kink where the loft closes.
TEST(LoftedBody, PeriodicLoftClosesSmoothly) {
    const double R = 10, r = 2;
    std::vector<GM_tag_t> circles;
    for (int k = 0; k < 3; ++k) circles.push_back(ringCircle(R, r, k * 2 * M_PI / 3));
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.periodic = GM_LOFT_periodic_yes;
    Loft l(circles, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    const double torus = 2 * M_PI * M_PI * R * r * r;
    EXPECT_NEAR(amount(l.r.body), torus, 0.15 * torus);
    ASSERT_EQ((int)faces(l.r.body).size(), 1);
    // one face from the three circles, and the closed lateral edge through
    // their vertices
    ASSERT_EQ(l.r.n_tracks, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(l.r.tracks[i].track, i == 0 ? GM_LOFT_track_lateral : GM_LOFT_track_edge);
        EXPECT_EQ(l.r.tracks[i].n_sources, 3);
    }
    // the directions into and out of the first circle agree
    GM_uv_t uv{};
    const GM_vector_t onFirst{{R + r, 0, 0}};
    const GM_tag_t surf = surfaceAt(l.r.body, onFirst, &uv);
    const double h = 1e-4;
    GM_vector_t before{}, at{}, after{};
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uv.param[0], uv.param[1]}}, 0, 0, 0, &at), GM_ERR_OK);
    GM_uv_t a = uv, b = uv;
    // one side of the seam may lie at the other end of the period
    GM_uvbox_t box{};
    ASSERT_EQ(GM_SURF_ask_uvbox(surf, &box), GM_ERR_OK);
    const double v0 = box.param[1], v1 = box.param[3], period = v1 - v0;
    a.param[1] = uv.param[1] - h < v0 ? uv.param[1] - h + period : uv.param[1] - h;
    b.param[1] = uv.param[1] + h > v1 ? uv.param[1] + h - period : uv.param[1] + h;
    ASSERT_EQ(GM_SURF_eval(surf, a, 0, 0, 0, &before), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval(surf, b, 0, 0, 0, &after), GM_ERR_OK);
    EXPECT_LT(angleBetween(sub(at, before), sub(after, at)), 1e-3);
}

// A square picked from a block's top face loop, lofted up to a smaller
// square with tangency to the block's side faces: the lateral faces leave
// the block in the planes of its sides.
TEST(LoftedBody, TangencyToFacesAlongTheStartProfile) {
    const GM_tag_t block = box(-5, -5, -10, 10, 10, 10);
    const GM_tag_t top = faceAt(block, 0, 0, 0);
    std::vector<GM_tag_t> sides, edges;
    for (GM_tag_t e : list(GM_FACE_ask_edges, top))
        for (GM_tag_t f : list(GM_EDGE_ask_faces, e))
            if (f != top) {
                sides.push_back(f);
                edges.push_back(e);
            }
    ASSERT_EQ(sides.size(), 4u);
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.start.derivative = GM_LOFT_derivative_faces;
    o.start.n_faces = 4;
    o.start.faces = sides.data();
    o.start.edges = edges.data();
    const double magnitudes[4] = {1, 1, 1, 1};
    o.start.n_magnitudes = 4;
    o.start.magnitudes = magnitudes;
    Loft l({squareWire(10, 0), squareWire(6, 10)}, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 4);
    // along each top edge of the block: the loft's normal is the side's
    const struct {
        GM_vector_t at, normal;
    } rows[] = {{{{5, 1, 0}}, {{1, 0, 0}}}, {{{-1, 5, 0}}, {{0, 1, 0}}}, {{{-5, -2, 0}}, {{1, 0, 0}}},
                {{{3, -5, 0}}, {{0, 1, 0}}}};
    for (const auto& row : rows) {
        GM_uv_t uv{};
        const GM_tag_t surf = surfaceAt(l.r.body, row.at, &uv);
        GM_vector_t p{}, normal{};
        ASSERT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &normal), GM_ERR_OK);
        EXPECT_LT(angleBetween(normal, row.normal), 1e-3);
    }
    EXPECT_TRUE(alive(block));
    EXPECT_EQ((int)faces(block).size(), 6);
}

// The plane-normal condition makes the loft leave the start square along
// the normal, though the top square sits off to the side.
TEST(LoftedBody, PlaneNormalConditionSetsTheLateralDerivative) {
    const GM_tag_t bottom = squareSheet(10, 0);
    std::vector<GM_vector_t> p = squarePoints(10, 10);
    for (GM_vector_t& q : p) q.coord[0] += 6;
    p.push_back(p.front());
    GM_tag_t top = 0;
    ASSERT_EQ(GM_TEST_make_polyline((int)p.size(), p.data(), &top), GM_ERR_OK);
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.start.derivative = GM_LOFT_derivative_plane_normal;
    const GM_vector_t normal{{0, 0, 1}};
    o.start.n_vectors = 1;
    o.start.vectors = &normal;
    Loft l({bottom, top}, o);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 5);  // four sides and the bottom cap
    for (const GM_vector_t& at : {GM_vector_t{{5, 0, 0}}, GM_vector_t{{0, 5, 0}}, GM_vector_t{{-5, 2, 0}}}) {
        GM_uv_t uv{};
        const GM_tag_t surf = surfaceAt(l.r.body, at, &uv);
        const std::vector<GM_vector_t> d = evalD1(surf, uv);
        // one of the two parameter directions runs along the profile, the
        // other (the loft's) along the normal
        const double across = std::min(angleBetween(d[1], normal), angleBetween(d[2], normal));
        EXPECT_LT(across, 1e-6);
    }
}

// A guide arc through a corner of both squares: the lateral edge at that
// corner follows the arc, and the squares are still lofted through; the
// same when the guide is split in two edges at its middle (a guide
// imprinted where it meets a section).
TEST(LoftedBody, GuideArcBecomesTheLateralEdge) {
  for (bool split : {false, true}) {
    SCOPED_TRACE(split ? "guide of two edges" : "guide of one edge");
    const double rho = 5 * std::sqrt(3.0);
    GM_CIRCLE_sf_t sf{};
    const double s2 = 1 / std::sqrt(2.0);
    sf.basis_set = GM_axis2_t{{{0, 0, 5}}, {{s2, -s2, 0}}, {{s2, s2, 0}}};
    sf.radius = rho;
    GM_tag_t arc = 0, guide = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &arc), GM_ERR_OK);
    const double t = std::atan2(5, 5 * std::sqrt(2.0));
    ASSERT_EQ(GM_CURVE_make_wire_body(arc, GM_interval_t{{-t, t}}, &guide), GM_ERR_OK);
    if (split) {
        GM_POINT_sf_t middle{{{rho * s2, rho * s2, 5}}};
        GM_tag_t point = 0, vertex = 0, piece = 0;
        ASSERT_EQ(GM_POINT_create(&middle, &point), GM_ERR_OK);
        int n = 0;
        GM_tag_t* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(guide, &n, &edges), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_imprint_point(edges[0], point, &vertex, &piece), GM_ERR_OK);
        GM_MEMORY_free(edges);
        ASSERT_EQ(GM_BODY_ask_edges(guide, &n, &edges), GM_ERR_OK);
        GM_MEMORY_free(edges);
        ASSERT_EQ(n, 2);
    }
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.n_guides = 1;
    o.guides = &guide;
    const GM_tag_t bottom = squareSheet(10, 0), top = squareSheet(10, 10);
    Loft l({bottom, top}, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 6);
    // the bulge adds volume over the prism
    EXPECT_GT(amount(l.r.body), 1000);
    for (int k = 0; k <= 10; ++k) {
        const double a = -t + 2 * t * k / 10;
        const GM_vector_t q{{rho * std::cos(a) * s2, rho * std::cos(a) * s2, 5 + rho * std::sin(a)}};
        EXPECT_LT(distanceToBody(l.r.body, q), 1e-6) << k;
    }
    // the middle of a side far from the guide stays on the straight side
    EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{-5, 0, 5}}), 1e-6);
  }
}

// A guide on rational columns: two circles (radius 5, 10 apart) whose
// lateral edge at their vertices follows an arc bulging out to (6, 0, 5);
// the tube passes through both circles and along the guide.
TEST(LoftedBody, GuideOnRationalColumns) {
    // the arc through (5, 0, 0), (6, 0, 5), (5, 0, 10): centre (x0, 0, 5)
    const double x0 = -7, rho = 13, half = std::asin(5 / rho);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{x0, 0, 5}}, {{0, -1, 0}}, {{1, 0, 0}}};
    sf.radius = rho;
    GM_tag_t arc = 0, guide = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &arc), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(arc, GM_interval_t{{-half, half}}, &guide), GM_ERR_OK);
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.n_guides = 1;
    o.guides = &guide;
    const GM_tag_t bottom = circleWire(5, 0), top = circleWire(5, 10);
    Loft l({bottom, top}, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    for (int k = 0; k <= 10; ++k) {
        const double a = -half + 2 * half * k / 10;
        const GM_vector_t q{{x0 + rho * std::cos(a), 0, 5 + rho * std::sin(a)}};
        EXPECT_LT(distanceToBody(l.r.body, q), 1e-6) << k;
        const double u = 2 * M_PI * k / 10;
        EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{5 * std::cos(u), 5 * std::sin(u), 0}}), 1e-6) << k;
        EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{5 * std::cos(u), 5 * std::sin(u), 10}}), 1e-6) << k;
    }
    // the side opposite the guide stays near the straight wall (the bulge
    // is 1 at the guide)
    EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{-5, 0, 5}}), 0.1);
}

// Constraints the loft refuses leave nothing behind: a periodic loft with
// a point end, and a guide clamp record without its guide.
TEST(LoftedBody, ConstrainedFailures) {
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.periodic = GM_LOFT_periodic_yes;
    const GM_tag_t a = squareWire(10, 0), b = squareWire(8, 5), apex = pointBody(0, 0, 10);
    Loft l({a, b, apex}, o);
    EXPECT_EQ(l.r.status, GM_LOFT_bad_profile);
    EXPECT_EQ(l.r.body, 0);
    // a clamp record that names no guide
    GM_BODY_make_lofted_body_o_t c = loftOptions();
    GM_BODY_loft_guide_clamp_t clamp{};
    clamp.clamp = GM_LOFT_clamp_default;
    clamp.derivative = GM_LOFT_derivative_faces;
    const int guideIndex = 0;
    c.n_clamps = 1;
    c.clamps = &clamp;
    c.clamp_guides = &guideIndex;
    Loft l2({a, b}, c);
    EXPECT_EQ(l2.r.status, GM_LOFT_unsupported);
    EXPECT_TRUE(alive(a) && alive(b) && alive(apex));
}

// Derivative vectors at the start vertices, with magnitude 2: the loft
// leaves the start square along the vector, twice as fast. The vectors are
// per unit of the end span's parameter, so along the chord-length profile
// parameter the derivative is vector × magnitude / span (span 10 here).
TEST(LoftedBody, DerivativeVectorsWithMagnitudes) {
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.start.derivative = GM_LOFT_derivative_vectors;
    const GM_vector_t lean{{1, 0, 1}};
    const GM_vector_t vectors[4] = {lean, lean, lean, lean};
    const double magnitudes[4] = {2, 2, 2, 2};
    o.start.n_vectors = 4;
    o.start.vectors = vectors;
    o.start.n_magnitudes = 4;
    o.start.magnitudes = magnitudes;
    Loft l({squareSheet(10, 0), squareSheet(10, 10)}, o);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 6);
    for (const GM_vector_t& at : {GM_vector_t{{5, 0, 0}}, GM_vector_t{{0, 5, 0}}, GM_vector_t{{-5, -3, 0}}}) {
        GM_uv_t uv{};
        const std::vector<GM_vector_t> d = evalD1(surfaceAt(l.r.body, at, &uv), uv);
        const GM_vector_t& along = angleBetween(d[1], lean) < angleBetween(d[2], lean) ? d[1] : d[2];
        EXPECT_LT(angleBetween(along, lean), 1e-6);
        EXPECT_NEAR(norm(along) * 10, 2 * std::sqrt(2.0), 1e-6);
    }
    // too few vectors for the square's four vertices
    o.start.n_vectors = 3;
    Loft l2({squareSheet(10, 0), squareSheet(10, 10)}, o);
    EXPECT_EQ(l2.r.status, GM_LOFT_failed);
    EXPECT_EQ(l2.r.body, 0);
}

namespace {

// The corner arc of GuideArcBecomesTheLateralEdge as a wire of one edge, or
// of two edges split at its middle.
GM_tag_t cornerArcGuide(bool split, double* halfAngle, double* radius) {
    const double rho = 5 * std::sqrt(3.0);
    const double s2 = 1 / std::sqrt(2.0);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 5}}, {{s2, -s2, 0}}, {{s2, s2, 0}}};
    sf.radius = rho;
    GM_tag_t arc = 0, guide = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &arc), GM_ERR_OK);
    const double t = std::atan2(5, 5 * std::sqrt(2.0));
    EXPECT_EQ(GM_CURVE_make_wire_body(arc, GM_interval_t{{-t, t}}, &guide), GM_ERR_OK);
    if (split) {
        GM_POINT_sf_t mid{{{rho * s2, rho * s2, 5}}};
        GM_tag_t point = 0, v = 0, e = 0;
        EXPECT_EQ(GM_POINT_create(&mid, &point), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_imprint_point(list(GM_BODY_ask_edges, guide).at(0), point, &v, &e), GM_ERR_OK);
        EXPECT_EQ(list(GM_BODY_ask_edges, guide).size(), 2u);
    }
    *halfAngle = t;
    *radius = rho;
    return guide;
}

}  // namespace

// A guide of two edges (split where the loft does not care) steers the loft
// as the same arc of one edge does: the same lateral edge and volume.
TEST(LoftedBody, GuideOfSeveralEdgesActsAsOneCurve) {
    double t = 0, rho = 0;
    double volumes[2] = {0, 0};
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "two edges" : "one edge");
        GM_tag_t guide = cornerArcGuide(split, &t, &rho);
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        o.n_guides = 1;
        o.guides = &guide;
        Loft l({squareSheet(10, 0), squareSheet(10, 10)}, o);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(nFaults(l.r.body), 0);
        const double s2 = 1 / std::sqrt(2.0);
        for (int k = 0; k <= 10; ++k) {
            const double a = -t + 2 * t * k / 10;
            const GM_vector_t q{{rho * std::cos(a) * s2, rho * std::cos(a) * s2, 5 + rho * std::sin(a)}};
            EXPECT_LT(distanceToBody(l.r.body, q), 1e-6) << k;
        }
        volumes[split ? 1 : 0] = amount(l.r.body);
    }
    EXPECT_NEAR(volumes[0], volumes[1], 1e-6 * volumes[0]);
}

// A guide clamp record along a straight corner guide of a prism: both sides
// at the corner leave the guide tangent to the face, a plane through the
// guide turned 10 degrees from the side y = 5 (normals along the guide
// within 1e-3 rad of the face's); the corner is rounded out, so the volume
// grows past the prism's 1000.
TEST(LoftedBody, GuideClampMakesTheColumnsTangentToTheFace) {
    const std::vector<GM_vector_t> line = {GM_vector_t{{5, 5, 0}}, GM_vector_t{{5, 5, 10}}};
    GM_tag_t guide = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, line.data(), &guide), GM_ERR_OK);
    // the face: a sheet through the guide in a vertical plane turned 10
    // degrees from y = 5 (normal (sin a, cos a, 0)), beside the corner
    const double a = 10 * M_PI / 180, c = std::cos(a), sn = std::sin(a);
    const std::vector<GM_vector_t> rect = {GM_vector_t{{5, 5, -1}}, GM_vector_t{{5 + 4 * c, 5 - 4 * sn, -1}},
                                           GM_vector_t{{5 + 4 * c, 5 - 4 * sn, 11}}, GM_vector_t{{5, 5, 11}},
                                           GM_vector_t{{5, 5, -1}}};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_polyline((int)rect.size(), rect.data(), &sheet), GM_ERR_OK);
    int nf = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_EDGE_make_faces_from_wire(list(GM_BODY_ask_edges, sheet).at(0), 1, 0, &nf, &made), GM_ERR_OK);
    ASSERT_EQ(nf, 1);
    const GM_tag_t face = made[0];
    GM_MEMORY_free(made);
    const GM_tag_t guideEdge = list(GM_BODY_ask_edges, guide).at(0);
    GM_BODY_loft_guide_clamp_t clamp{};
    clamp.clamp = GM_LOFT_clamp_default;
    clamp.derivative = GM_LOFT_derivative_faces;
    const double magnitude = 1.0;
    clamp.n_entries = 1;
    clamp.faces = &face;
    clamp.edges = &guideEdge;
    clamp.magnitudes = &magnitude;
    const int guideIndex = 0;
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.n_guides = 1;
    o.guides = &guide;
    o.n_clamps = 1;
    o.clamps = &clamp;
    o.clamp_guides = &guideIndex;
    Loft l({squareSheet(10, 0), squareSheet(10, 10)}, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 6);
    EXPECT_GT(amount(l.r.body), 1000 + 1);
    const GM_vector_t faceNormal{{sn, c, 0}};
    int sides = 0;
    for (GM_tag_t f : faces(l.r.body)) {
        GM_tag_t surf = 0;
        ASSERT_EQ(GM_FACE_ask_surf(f, &surf), GM_ERR_OK);
        bool alongGuide = true;
        for (int k = 1; k < 10 && alongGuide; ++k) {
            const GM_vector_t at{{5, 5, double(k)}};
            GM_range_o_t ro{};
            ro.o_t_version = 1;
            int result = 0;
            GM_range_t rr{};
            ASSERT_EQ(GM_TOPOL_range_vector(f, at, &ro, &result, &rr), GM_ERR_OK);
            if (rr.distance > 1e-6) {
                alongGuide = false;
                break;
            }
            GM_uv_t uv{};
            ASSERT_EQ(GM_SURF_parameterise_vector(surf, at, &uv), GM_ERR_OK);
            GM_vector_t p{}, normal{};
            ASSERT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &normal), GM_ERR_OK);
            EXPECT_LT(angleBetween(normal, faceNormal), 1e-3) << k;
        }
        if (alongGuide) ++sides;
    }
    EXPECT_EQ(sides, 2);  // both lateral faces at the guide
    // the corner still runs along the guide
    for (int k = 0; k <= 10; ++k) EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{5, 5, double(k)}}), 1e-6);
    EXPECT_TRUE(alive(face));
}

// A closed guide on a periodic loft: the three circles around the ring with
// the circle of radius 12 through their outer vertices as guide. The loft
// closes into one valid face that runs along the whole guide; the guide
// pulls the outer side out to the torus's, so the body holds more than the
// unguided loft. The face's intersection with itself finds only its own
// edges (its seams), so the loft's self-interference test passes it.
TEST(LoftedBody, ClosedGuideSteersAPeriodicLoft) {
    const double R = 10, r = 2;
    std::vector<GM_tag_t> circles;
    for (int k = 0; k < 3; ++k) circles.push_back(ringCircle(R, r, k * 2 * M_PI / 3));
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.periodic = GM_LOFT_periodic_yes;
    Loft plain(circles, o);
    ASSERT_EQ(plain.r.status, GM_LOFT_ok);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = R + r;
    GM_tag_t ring = 0, guide = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &ring), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(ring, GM_interval_t{{0, 2 * M_PI}}, &guide), GM_ERR_OK);
    o.n_guides = 1;
    o.guides = &guide;
    Loft l(circles, o);
    ASSERT_EQ(l.err, GM_ERR_OK);
    ASSERT_EQ(l.r.status, GM_LOFT_ok);
    EXPECT_EQ(nFaults(l.r.body), 0);
    EXPECT_EQ((int)faces(l.r.body).size(), 1);
    for (int k = 0; k < 24; ++k) {
        const double a = 2 * M_PI * k / 24;
        EXPECT_LT(distanceToBody(l.r.body, GM_vector_t{{(R + r) * std::cos(a), (R + r) * std::sin(a), 0}}), 1e-6) << k;
    }
    EXPECT_GT(amount(l.r.body), amount(plain.r.body));
    EXPECT_TRUE(alive(guide));

    // a guide that does not close cannot run round a periodic loft
    GM_tag_t arc = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(ring, GM_interval_t{{0, 1.5 * M_PI}}, &arc), GM_ERR_OK);
    o.guides = &arc;
    Loft open(circles, o);
    EXPECT_EQ(open.r.status, GM_LOFT_bad_matches);
    EXPECT_EQ(open.r.body, 0);
    for (GM_tag_t c : circles) EXPECT_TRUE(alive(c));
    EXPECT_TRUE(alive(arc));
}

// Derivative vectors between two squares (40 below, 20 at 30 above) along
// the loft, as long as the gap: the columns leave the held square upright at
// the speed of a straight column. One end held: a parabola (the free end
// takes the derivative the held one and the two squares fix; OCCT would
// otherwise hold it at zero), side s = 40 - 20u² held below, 20 + 20(1 - u)²
// held above; a vector pointing back out of the loft is turned along it.
TEST(LoftedBody, DerivativeVectorsAtOneEndOfTwo) {
    const GM_vector_t up{{0, 0, 30}}, down{{0, 0, -30}};
    const GM_vector_t ups[4] = {up, up, up, up}, downs[4] = {down, down, down, down};
    struct Row {
        bool atStart;
        const GM_vector_t* vectors;
        double volume;
    } rows[] = {{true, ups, 30 * (1600 - 1600.0 / 3 + 80)},
                {true, downs, 30 * (1600 - 1600.0 / 3 + 80)},
                {false, ups, 30 * (400 + 800.0 / 3 + 80)},
                {false, downs, 30 * (400 + 800.0 / 3 + 80)}};
    for (const Row& row : rows) {
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        GM_BODY_loft_end_t& e = row.atStart ? o.start : o.end;
        e.derivative = GM_LOFT_derivative_vectors;
        e.n_vectors = 4;
        e.vectors = row.vectors;
        Loft l({squareSheet(40, 0), squareSheet(20, 30)}, o);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_NEAR(amount(l.r.body), row.volume, 1e-6 * row.volume) << row.atStart;
    }
}

// Derivative vectors on three corners of the end square, the fourth left
// free. A held corner's lateral edge is the parabola of the test above
// (the column leaves the square upright); the free corner's is the straight
// line of the loft without conditions, and the rows between it and its
// held neighbours keep their derivative. A listed vertex that is not the
// profile's fails the loft.
TEST(LoftedBody, DerivativeVectorsLeaveUnlistedVerticesFree) {
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "start" : "end");
        const GM_tag_t bottom = squareSheet(40, 0), top = squareSheet(20, 30);
        const GM_tag_t held = atStart ? bottom : top;
        std::vector<GM_tag_t> corners = list(GM_BODY_ask_vertices, held);
        ASSERT_EQ(corners.size(), 4u);
        const GM_tag_t free = corners.back();
        corners.pop_back();
        const GM_vector_t up{{0, 0, 30}};
        const GM_vector_t vectors[3] = {up, up, up};
        GM_BODY_make_lofted_body_o_t o = loftOptions();
        GM_BODY_loft_end_t& e = atStart ? o.start : o.end;
        e.derivative = GM_LOFT_derivative_vectors;
        e.n_vectors = 3;
        e.vectors = vectors;
        e.vertices = corners.data();
        Loft l({bottom, top}, o);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        EXPECT_EQ(nFaults(l.r.body), 0);
        EXPECT_EQ((int)faces(l.r.body).size(), 6);
        // distance to the boundary (a point inside a solid is at 0 from it)
        auto boundary = [](GM_tag_t body, const GM_vector_t& p) {
            double best = 1e30;
            for (GM_tag_t f : faces(body)) best = std::min(best, distanceToBody(f, p));
            return best;
        };
        Loft plain({bottom, top});
        ASSERT_EQ(plain.r.status, GM_LOFT_ok);
        // corner (x, y) of the held square's quadrant at height 30 u: its
        // distance from the axis along x and y is h(u) on a held corner
        for (GM_tag_t v : list(GM_BODY_ask_vertices, held)) {
            const GM_vector_t p = position(v);
            const double sx = p.coord[0] > 0 ? 1 : -1, sy = p.coord[1] > 0 ? 1 : -1;
            for (double u : {0.25, 0.5, 0.75}) {
                const double straight = 20 - 10 * u;
                const double bent = atStart ? 20 - 10 * u * u : 10 + 10 * (1 - u) * (1 - u);
                const GM_vector_t onLine{{sx * straight, sy * straight, 30 * u}};
                const GM_vector_t onParabola{{sx * bent, sy * bent, 30 * u}};
                if (v == free) {
                    EXPECT_LT(boundary(l.r.body, onLine), 1e-6) << u;
                    EXPECT_LT(boundary(plain.r.body, onLine), 1e-6) << u;
                    EXPECT_GT(boundary(l.r.body, onParabola), 0.1) << u;
                } else {
                    EXPECT_LT(boundary(l.r.body, onParabola), 1e-6) << v << " " << u;
                    EXPECT_GT(boundary(l.r.body, onLine), 0.1) << v << " " << u;
                }
            }
        }
        // a vertex of the other square is not one of this end's
        const std::vector<GM_tag_t> other = list(GM_BODY_ask_vertices, atStart ? top : bottom);
        corners[0] = other.front();
        Loft wrong({bottom, top}, o);
        EXPECT_EQ(wrong.r.status, GM_LOFT_failed);
        EXPECT_EQ(wrong.r.body, 0);
    }
}

namespace {

GM_tag_t vertexNear(GM_tag_t body, const GM_vector_t& at) {
    for (GM_tag_t v : list(GM_BODY_ask_vertices, body))
        if (distance(position(v), at) < 1e-9) return v;
    return 0;
}

GM_tag_t spanMarkAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("test/span-mark", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"test/span-mark", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

std::vector<int> spanMarks(GM_tag_t entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_ENTITY_ask_attribs(entity, spanMarkAttdef(), &n, &a), GM_ERR_OK);
    std::vector<int> out;
    for (GM_tag_t t : take(n, a)) {
        int m = 0;
        int* v = nullptr;
        EXPECT_EQ(GM_ATTRIB_ask_ints(t, 0, &m, &v), GM_ERR_OK);
        for (int x : take(m, v)) out.push_back(x);
    }
    return out;
}

}  // namespace

// A one-edge chain lofted against a three-edge chain matched at their
// vertices (the single edge's start to the first two, its end to the last
// two): a fan, a ruled face and a fan sewn into one sheet whose area is the
// two triangles' and the trapezoid's; the faces tracked to the profile
// edges they span, the matched pairs' edges to their vertices, the sheet's
// boundary edges carrying the profile edges' marks. Matching only the ends
// (one stretch of one edge against three) and crossing matches fail.
TEST(LoftedBody, UnequalChainsMatchedAtVerticesLoftBySpans) {
    const double h = 1.0;
    const GM_vector_t a0{{0, 0, 0}}, a1{{3, 0, 0}};
    const GM_vector_t b[4] = {{{0, 0, h}}, {{1, 1, h}}, {{2, 1, h}}, {{3, 0, h}}};
    const GM_vector_t aPts[2] = {a0, a1};
    GM_tag_t one = 0, three = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, aPts, &one), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_polyline(4, b, &three), GM_ERR_OK);
    const GM_tag_t va0 = vertexNear(one, a0), va1 = vertexNear(one, a1);
    GM_tag_t vb[4];
    for (int k = 0; k < 4; ++k) ASSERT_NE(vb[k] = vertexNear(three, b[k]), 0);
    ASSERT_TRUE(va0 && va1);
    const GM_tag_t d = spanMarkAttdef();
    std::vector<GM_tag_t> profileEdges = list(GM_BODY_ask_edges, one);
    for (GM_tag_t e : list(GM_BODY_ask_edges, three)) profileEdges.push_back(e);
    ASSERT_EQ(profileEdges.size(), 4u);
    for (GM_tag_t e : profileEdges) {
        GM_tag_t at = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(e, d, &at), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_set_ints(at, 0, 1, &e), GM_ERR_OK);
    }
    const double area = h * std::sqrt(2.0) + 2 * std::sqrt(1 + h * h);

    // the pairs in any order
    GM_tag_t pairs[8] = {va1, vb[3], va1, vb[2], va0, vb[1], va0, vb[0]};
    GM_BODY_vertex_match_t m{one, 4, pairs};
    GM_BODY_make_lofted_body_o_t o = loftOptions();
    o.vertex_matches = GM_BODY_vertex_matches_t{1, &m};
    {
        Loft l({one, three}, o);
        ASSERT_EQ(l.err, GM_ERR_OK);
        ASSERT_EQ(l.r.status, GM_LOFT_ok);
        const GM_tag_t sheet = l.r.body;
        EXPECT_EQ(nFaults(sheet), 0);
        const auto fs = faces(sheet);
        ASSERT_EQ(fs.size(), 3u);
        double sum = 0;
        for (GM_tag_t f : fs) sum += amount(f);
        EXPECT_NEAR(sum, area, 1e-9 * area);
        EXPECT_EQ(list(GM_BODY_ask_edges, sheet).size(), 8u);   // 4 + 2 sides + 2 inner
        int lateral = 0, lateralEdges = 0;
        for (int k = 0; k < l.r.n_tracks; ++k) {
            const GM_BODY_tracking_t& t = l.r.tracks[k];
            ASSERT_EQ(t.n_products, 1);
            if (t.track == GM_LOFT_track_lateral) {
                ++lateral;
                const double a = amount(t.products[0]);
                // the trapezoid spans both chains' middle edges, each fan one edge of the three
                EXPECT_EQ(t.n_sources, std::fabs(a - 2 * std::sqrt(1 + h * h)) < 1e-9 ? 2 : 1) << a;
                for (int s = 0; s < t.n_sources; ++s) EXPECT_TRUE(contains(profileEdges, t.sources[s]));
            } else if (t.track == GM_LOFT_track_edge) {
                ++lateralEdges;
                ASSERT_EQ(t.n_sources, 2);
                EXPECT_TRUE(t.sources[0] == va0 || t.sources[0] == va1);
            }
        }
        EXPECT_EQ(lateral, 3);
        EXPECT_EQ(lateralEdges, 4);
        // the boundary along each profile edge carries that edge's mark
        int marked = 0;
        for (GM_tag_t e : list(GM_BODY_ask_edges, sheet)) {
            const std::vector<int> marks = spanMarks(e);
            if (marks.empty()) continue;
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_TRUE(contains(profileEdges, marks[0]));
            ++marked;
        }
        EXPECT_EQ(marked, 4);
        EXPECT_EQ(list(GM_BODY_ask_edges, one).size(), 1u);   // the profiles as they were
        EXPECT_EQ(list(GM_BODY_ask_edges, three).size(), 3u);
    }
    {
        SCOPED_TRACE("only the ends matched");
        GM_tag_t ends[4] = {va0, vb[0], va1, vb[3]};
        GM_BODY_vertex_match_t e{one, 2, ends};
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &e};
        Loft l({one, three}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_match_counts);
        EXPECT_EQ(l.r.body, 0);
    }
    {
        SCOPED_TRACE("crossing matches");
        GM_tag_t crossing[6] = {va0, vb[2], va1, vb[1], va1, vb[3]};
        GM_BODY_vertex_match_t c{one, 3, crossing};
        o.vertex_matches = GM_BODY_vertex_matches_t{1, &c};
        Loft l({one, three}, o);
        EXPECT_EQ(l.r.status, GM_LOFT_bad_matches);
    }
}
