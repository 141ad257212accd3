// Scale and twist laws on the sweep of one profile along a path: a square
// that doubles along a line makes the frustum, a turning profile keeps the
// prism's volume and turns right-handed about the path, a law along a
// line-arc path runs linearly in the arc length, the faces stay tracked to
// the profile, and laws the sweep cannot follow are refused.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <limits>
#include <string>

using namespace gmtest;
using namespace opsfx;

namespace {

constexpr double kLength = 30;

GM_tag_t lineCurve(GM_vector_t from, GM_vector_t dir) {
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = dir;
    GM_tag_t l = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &l), GM_ERR_OK);
    return l;
}

// A straight path from the origin along +x, in one edge or two.
GM_tag_t linePath(bool twoEdges = false) {
    const GM_tag_t l = lineCurve({{0, 0, 0}}, {{1, 0, 0}});
    GM_tag_t w = 0;
    const double mid = twoEdges ? kLength / 2 : kLength;
    EXPECT_EQ(GM_CURVE_make_wire_body(l, GM_interval_t{{0, mid}}, &w), GM_ERR_OK);
    if (twoEdges) {
        EXPECT_EQ(GM_BODY_add_curve_to_wire(w, l, GM_interval_t{{mid, kLength}}, 1e-6, 0, nullptr, nullptr, nullptr,
                                            nullptr),
                  GM_ERR_OK);
    }
    return w;
}

// A line of 20 along +x, then a quarter arc of radius 20 turning to +y.
GM_tag_t lineArcPath() {
    GM_tag_t w = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(lineCurve({{0, 0, 0}}, {{1, 0, 0}}), GM_interval_t{{0, 20}}, &w), GM_ERR_OK);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{20, 20, 0}}, {{0, 0, 1}}, {{0, -1, 0}}};
    sf.radius = 20;
    GM_tag_t c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(w, c, GM_interval_t{{0, M_PI / 2}}, 1e-6, 0, nullptr, nullptr, nullptr,
                                        nullptr),
              GM_ERR_OK);
    return w;
}

// A closed rectangle across the path at x = 0: w along y, h along z,
// centred at (0, cy, cz).
GM_tag_t rectangle(double w, double h, double cy = 0, double cz = 0) {
    const GM_vector_t p[5] = {{{0, cy - w / 2, cz - h / 2}},
                              {{0, cy + w / 2, cz - h / 2}},
                              {{0, cy + w / 2, cz + h / 2}},
                              {{0, cy - w / 2, cz + h / 2}},
                              {{0, cy - w / 2, cz - h / 2}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, p, &body), GM_ERR_OK);
    return body;
}

GM_vector_t sweptBody2LawsPosition(GM_tag_t vertex) {
    GM_tag_t p = 0;
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &p), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_POINT_ask(p, &sf), GM_ERR_OK);
    return sf.position;
}

// The path's vertex at a point.
GM_tag_t vertexNear(GM_tag_t body, double x, double y, double z) {
    for (GM_tag_t v : list(GM_BODY_ask_vertices, body)) {
        const GM_vector_t q = sweptBody2LawsPosition(v);
        if (std::hypot(q.coord[0] - x, q.coord[1] - y, q.coord[2] - z) < 1e-7) return v;
    }
    return 0;
}

GM_BODY_sweep_o6_t sweepOptions() {
    GM_BODY_sweep_o6_t o{};
    o.o_t_version = 6;
    o.alignment = GM_sweep_align_normal;
    o.path_kind = GM_sweep_path_token;
    o.twist = GM_sweep_twist_token;
    for (GM_sweep_law_t* law : {&o.twist_law, &o.scale_law}) {
        law->kind = GM_sweep_law_none;
        law->member_c = 1;
        law->knot_type = GM_sweep_law_knots_uniform;
    }
    o.output_kind = GM_sweep_end_scale_none;
    o.tolerance = 1e-5;
    o.simplify = o.repair = 1;
    o.scale = 23150;
    o.update = 23250;
    o.profile_law = 23290;
    return o;
}

// A linear law's storage: its two path vertices and values.
struct Law {
    GM_tag_t vertices[2] = {0, 0};
    double values[2] = {0, 0};
    void into(GM_sweep_law_t& law) {
        law.kind = GM_sweep_law_linear;
        law.n_values = 2;
        law.vertices = vertices;
        law.values = values;
    }
};

struct Sweep {
    GM_BODY_make_swept_body_2_r_t r{};
    int err = 0;
    Sweep(const std::vector<GM_tag_t>& profiles, GM_tag_t path, const std::vector<GM_tag_t>& pathVertices,
          const GM_BODY_sweep_o6_t& o) {
        err = GM_BODY_make_swept_body_2((int)profiles.size(), profiles.data(), path, pathVertices.data(), &o, &r);
    }
    ~Sweep() { GM_BODY_make_swept_body_2_r_f(&r); }
    int count(int kind) const {
        int n = 0;
        for (int i = 0; i < r.n_tracks; ++i) n += r.tracks[i].track == kind;
        return n;
    }
};

}  // namespace

// The end cap sits at x = 30: its area and centre show the scale, the turn
// and the turn's hand (right-handed about +x takes +y to +z).
TEST(SweptBody2Laws, ScaleAndTwistAlongALine) {
    struct Case {
        const char* name;
        double w, h, cy;
        double endScale, endTwist;
        bool lawGivenEndFirst;
        double volume, capArea, capY, capZ;
    };
    const double a = 10, b = 20;
    const double frustum = kLength / 3 * (a * a + b * b + a * b);  // 7000
    const Case cases[] = {
        {"square doubling", a, a, 0, 2, 0, false, frustum, b * b, 0, 0},
        {"square doubling, law from the far end", a, a, 0, 2, 0, true, frustum, b * b, 0, 0},
        {"square halving", a, a, 0, 0.5, 0, false, kLength / 3 * (100 + 25 + 50), 25, 0, 0},
        {"square turning a quarter", a, a, 0, 1, M_PI / 2, false, a * a * kLength, a * a, 0, 0},
        {"off-centre square turning a quarter", 2, 2, 10, 1, M_PI / 2, false, 4 * kLength, 4, 0, 10},
        {"off-centre square turning back a quarter", 2, 2, 10, 1, -M_PI / 2, false, 4 * kLength, 4, 0, -10},
        {"off-centre square turning half and doubling", 2, 2, 10, 2, M_PI, false, kLength / 3 * (4 + 16 + 8), 16,
         -20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t path = linePath();
        const GM_tag_t profile = rectangle(c.w, c.h, c.cy);
        const GM_tag_t start = vertexNear(path, 0, 0, 0), end = vertexNear(path, kLength, 0, 0);
        ASSERT_TRUE(start && end);
        GM_BODY_sweep_o6_t o = sweepOptions();
        Law scale, twist;
        for (Law* l : {&scale, &twist}) {
            l->vertices[0] = c.lawGivenEndFirst ? end : start;
            l->vertices[1] = c.lawGivenEndFirst ? start : end;
        }
        scale.values[0] = c.lawGivenEndFirst ? c.endScale : 1;
        scale.values[1] = c.lawGivenEndFirst ? 1 : c.endScale;
        twist.values[1] = c.endTwist;
        if (c.endScale != 1) scale.into(o.scale_law);
        if (c.endTwist != 0) twist.into(o.twist_law);
        Sweep s({profile}, path, {start}, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        EXPECT_NEAR(amount(s.r.body), c.volume, 1e-3 * c.volume);
        EXPECT_EQ(faces(s.r.body).size(), 6u);
        // four lateral faces from the four profile edges, both caps, four lateral edges
        EXPECT_EQ(s.count(GM_LOFT_track_lateral), 4);
        EXPECT_EQ(s.count(GM_LOFT_track_cap), 2);
        EXPECT_EQ(s.count(GM_LOFT_track_edge), 4);
        const GM_tag_t cap = faceAt(s.r.body, kLength, c.capY, c.capZ);
        const GM_vector_t at = centre(cap);
        EXPECT_NEAR(at.coord[0], kLength, 1e-6);
        EXPECT_NEAR(at.coord[1], c.capY, 1e-4);
        EXPECT_NEAR(at.coord[2], c.capZ, 1e-4);
        EXPECT_NEAR(amount(cap), c.capArea, 1e-4 * c.capArea);
        // the inputs stay as they were
        EXPECT_EQ(list(GM_BODY_ask_edges, profile).size(), 4u);
        EXPECT_EQ(list(GM_BODY_ask_edges, path).size(), 1u);
    }
}

// Along a line of 20 and a quarter arc of radius 20 (10 pi) a circle of
// radius 1 scales linearly in the arc length: the volume is the integral of
// pi (1 + k s)^2 over the length L = 20 + 10 pi, with k = (2 - 1) / L.
TEST(SweptBody2Laws, ScaleRunsLinearlyInTheArcLength) {
    const GM_tag_t path = lineArcPath();
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}};
    sf.radius = 1;
    GM_tag_t circle = 0, profile = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * M_PI}}, &profile), GM_ERR_OK);
    const GM_tag_t start = vertexNear(path, 0, 0, 0), end = vertexNear(path, 40, 20, 0);
    ASSERT_TRUE(start && end);
    GM_BODY_sweep_o6_t o = sweepOptions();
    Law scale;
    scale.vertices[0] = start;
    scale.vertices[1] = end;
    scale.values[0] = 1;
    scale.values[1] = 2;
    scale.into(o.scale_law);
    Sweep s({profile}, path, {start}, o);
    ASSERT_EQ(s.err, GM_ERR_OK);
    ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
    const double length = 20 + 10 * M_PI;
    // integral of (1 + s/L)^2 ds over [0, L] = L (1 + 1 + 1/3)
    const double volume = M_PI * length * (7.0 / 3.0);
    EXPECT_NEAR(amount(s.r.body), volume, 2e-3 * volume);
    EXPECT_EQ(nFaults(s.r.body), 0);
}

// A rectangle 4 x 2 centred on the same line-arc path turns a quarter:
// centred sections keep the volume area x length, and at the far end the
// rectangle's long side stands across the path's plane (z), where without
// the twist it lies in it.
TEST(SweptBody2Laws, TwistFollowsACurvedPath) {
    for (const double turn : {0.0, M_PI / 2}) {
        SCOPED_TRACE(turn);
        const GM_tag_t path = lineArcPath();
        const GM_tag_t profile = rectangle(4, 2);
        const GM_tag_t start = vertexNear(path, 0, 0, 0), end = vertexNear(path, 40, 20, 0);
        ASSERT_TRUE(start && end);
        GM_BODY_sweep_o6_t o = sweepOptions();
        Law twist;
        twist.vertices[0] = start;
        twist.vertices[1] = end;
        twist.values[1] = turn;
        if (turn != 0) {
            twist.into(o.twist_law);
        } else {
            o.twist_law = o.scale_law = GM_sweep_law_t{};  // members left zeroed are no laws
        }
        Sweep s({profile}, path, {start}, o);
        ASSERT_EQ(s.err, GM_ERR_OK);
        ASSERT_EQ(s.r.status, GM_SWEEP2_ok);
        EXPECT_EQ(nFaults(s.r.body), 0);
        const double volume = 8 * (20 + 10 * M_PI);
        EXPECT_NEAR(amount(s.r.body), volume, 1e-3 * volume);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(faceAt(s.r.body, 40, 20, 0), &box), GM_ERR_OK);
        const double halfHeight = turn != 0 ? 2 : 1;
        EXPECT_NEAR(box.coord[2], -halfHeight, 1e-3);
        EXPECT_NEAR(box.coord[5], halfHeight, 1e-3);
    }
}

TEST(SweptBody2Laws, LawsTheSweepCannotFollowAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int err;     // the call's answer
        int status;  // the result's status when the call answers GM_ERR_OK
    };
    const Case cases[] = {
        {"a law with two profiles", GM_ERR_OK, GM_SWEEP2_bad_options},
        {"a law vertex inside the path", GM_ERR_OK, GM_SWEEP2_bad_options},
        {"a twist kept parallel in space", GM_ERR_OK, GM_SWEEP2_bad_options},
        {"a scale of 0", GM_ERR_bad_argument, 0},
        {"a twist that is no number", GM_ERR_bad_argument, 0},
        {"a law of one value", GM_ERR_bad_argument, 0},
        {"a law of an unknown kind", GM_ERR_bad_argument, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t path = linePath(true);
        const GM_tag_t start = vertexNear(path, 0, 0, 0), mid = vertexNear(path, kLength / 2, 0, 0),
                       end = vertexNear(path, kLength, 0, 0);
        ASSERT_TRUE(start && mid && end);
        std::vector<GM_tag_t> profiles{rectangle(4, 4)}, pathVertices{start};
        GM_BODY_sweep_o6_t o = sweepOptions();
        Law law;
        law.vertices[0] = start;
        law.vertices[1] = end;
        law.values[0] = 1;
        law.values[1] = 2;
        const std::string name = c.name;
        if (name == "a law with two profiles") {
            profiles.push_back(rectangle(4, 4));
            pathVertices.push_back(mid);
        } else if (name == "a law vertex inside the path") {
            law.vertices[1] = mid;
        } else if (name == "a twist kept parallel in space") {
            o.alignment = GM_sweep_align_parallel;
        } else if (name == "a scale of 0") {
            law.values[0] = 0;
        } else if (name == "a twist that is no number") {
            law.values[1] = nan;
        }
        const bool twisted = name == "a twist kept parallel in space" || name == "a twist that is no number";
        law.into(twisted ? o.twist_law : o.scale_law);
        if (name == "a law of one value") o.scale_law.n_values = 1;
        if (name == "a law of an unknown kind") o.scale_law.kind = GM_sweep_law_twist;
        const size_t before = list(GM_BODY_ask_edges, path).size();
        Sweep s(profiles, path, pathVertices, o);
        EXPECT_EQ(s.err, c.err);
        if (c.err == GM_ERR_OK) {
            EXPECT_EQ(s.r.status, c.status);
        }
        EXPECT_EQ(s.r.body, 0);
        EXPECT_EQ(list(GM_BODY_ask_edges, path).size(), before);
        EXPECT_EQ(list(GM_BODY_ask_edges, profiles[0]).size(), 4u);
    }
}

