#include <featutil/fu_construct.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>

#include "partition_fixture.h"
#include "tag_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

std::vector<int> handed(int n, int* a) {
    std::vector<int> out;
    if (a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

int bodyType(int body) {
    int t = 0;
    EXPECT_EQ(GM_BODY_ask_type(body, &t), GM_ERR_OK);
    return t;
}

bool alive(int entity) {
    GM_logical_t is = 0;
    return GM_ENTITY_is(entity, &is) == GM_ERR_OK && is;
}

int line(GM_vector_t from, GM_vector_t to, double interval[2]) {
    double d[3] = {to.coord[0] - from.coord[0], to.coord[1] - from.coord[1], to.coord[2] - from.coord[2]};
    double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    GM_LINE_sf_t sf{};
    sf.basis_set.location = from;
    sf.basis_set.axis = GM_vector_t{{d[0] / l, d[1] / l, d[2] / l}};
    int c = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
    interval[0] = 0.0;
    interval[1] = l;
    return c;
}

int circle(double radius) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 0}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = radius;
    int c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

double mass(int body) {
    double m = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &m), GM_ERR_OK);
    return m;
}

bool valid(int body) {
    GM_logical_t v = 0;
    return GM_TEST_check_body(body, &v) == GM_ERR_OK && v;
}

class ResultEntities : public PartitionTest {};

// An L-shaped open profile is extended at one end and then closed: the
// first piece leaves a wire, the second fills the square.
TEST_F(ResultEntities, ExtensionThenClosingFillsTheProfile) {
    const GM_vector_t pts[3] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
    const std::vector<int> original = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(original.size(), 2u);
    int mark = 0, attrib = 0;
    ASSERT_NE(FuGetMarkAttdef(&mark), 0);
    ASSERT_EQ(GM_ATTRIB_create_empty(original[0], mark, &attrib), GM_ERR_OK);
    tagGPosition s0{}, e0{};
    ASSERT_EQ(FuEdgeEndPositions(original[1], &s0, &e0), GM_ERR_OK);

    double iv[2];
    int c1 = line(GM_vector_t{{10, 10, 0}}, GM_vector_t{{0, 10, 0}}, iv);
    int n = 0, nf = 0;
    int *edges = nullptr, *faces = nullptr;
    ASSERT_EQ(FuMakeResultEntities(wire, c1, iv, &n, &edges, &nf, &faces), GM_ERR_OK);
    std::vector<int> first = handed(n, edges);
    EXPECT_EQ(first.size(), 1u);
    EXPECT_EQ(handed(nf, faces).size(), 0u);
    EXPECT_EQ(bodyType(wire), GM_BODY_type_wire);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 3u);
    EXPECT_FALSE(alive(c1));  // consumed
    // The new edge shares the profile's end vertex: four vertices, not five.
    EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), 4u);
    int open = 0;
    std::vector<int> vs = AskTags(GM_BODY_ask_vertices, wire);
    for (int v : vs) open += AskTags(GM_VERTEX_ask_edges, v).size() == 1 ? 1 : 0;
    EXPECT_EQ(open, 2);

    int c2 = line(GM_vector_t{{0, 10, 0}}, GM_vector_t{{0, 0, 0}}, iv);
    ASSERT_EQ(FuMakeResultEntities(wire, c2, iv, &n, &edges, &nf, &faces), GM_ERR_OK);
    std::vector<int> second = handed(n, edges);
    std::vector<int> made = handed(nf, faces);
    ASSERT_EQ(second.size(), 1u);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(bodyType(wire), GM_BODY_type_sheet);
    EXPECT_TRUE(valid(wire));
    EXPECT_NEAR(mass(wire), 100.0, 1e-9);
    EXPECT_TRUE(FuIsPlanarFace(made[0]));
    // Every edge keeps its tag and the marked edge its attribute.
    std::vector<int> now = AskTags(GM_BODY_ask_edges, wire);
    EXPECT_EQ(now.size(), 4u);
    for (int e : {original[0], original[1], first[0], second[0]})
        EXPECT_NE(std::find(now.begin(), now.end(), e), now.end()) << e;
    int found = 0;
    ASSERT_EQ(GM_ENTITY_ask_first_attrib(original[0], mark, &found), GM_ERR_OK);
    EXPECT_EQ(found, attrib);
    EXPECT_EQ(AskTags(GM_FACE_ask_edges, made[0]).size(), 4u);
    tagGPosition s1{}, e1{};  // and its direction
    ASSERT_EQ(FuEdgeEndPositions(original[1], &s1, &e1), GM_ERR_OK);
    EXPECT_NEAR(s1.y, s0.y, 1e-12);
    EXPECT_NEAR(e1.y, e0.y, 1e-12);
}

// An arc that starts at one end and arrives at the other closes a straight
// profile into a half disc; faces need not be asked for.
TEST_F(ResultEntities, ClosingArcMakesAHalfDisc) {
    const GM_vector_t pts[2] = {{{5, 0, 0}}, {{-5, 0, 0}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, pts, &wire), GM_ERR_OK);
    int arc = circle(5.0);
    const double iv[2] = {0.0, M_PI};
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(FuMakeResultEntities(wire, arc, iv, &n, &edges, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(handed(n, edges).size(), 1u);
    EXPECT_EQ(bodyType(wire), GM_BODY_type_sheet);
    EXPECT_TRUE(valid(wire));
    EXPECT_NEAR(mass(wire), M_PI * 25.0 / 2.0, 1e-7);
}

// A single arc is closed by the rest of its own circle: the edge's curve is
// used as it is and stays with the edge.
TEST_F(ResultEntities, RestOfAnEdgesOwnCircleClosesIt) {
    int c = circle(4.0);
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(c, GM_interval_t{{0.0, M_PI / 2}}, &wire), GM_ERR_OK);
    std::vector<int> edges0 = AskTags(GM_BODY_ask_edges, wire);
    ASSERT_EQ(edges0.size(), 1u);
    int own = 0;
    ASSERT_EQ(GM_EDGE_ask_curve(edges0[0], &own), GM_ERR_OK);
    const double iv[2] = {M_PI / 2, 2 * M_PI};
    int n = 0, nf = 0;
    int *edges = nullptr, *faces = nullptr;
    ASSERT_EQ(FuMakeResultEntities(wire, own, iv, &n, &edges, &nf, &faces), GM_ERR_OK);
    EXPECT_EQ(handed(n, edges).size(), 1u);
    EXPECT_EQ(handed(nf, faces).size(), 1u);
    EXPECT_TRUE(valid(wire));
    EXPECT_NEAR(mass(wire), M_PI * 16.0, 1e-7);
    int still = 0;
    ASSERT_EQ(GM_EDGE_ask_curve(edges0[0], &still), GM_ERR_OK);
    EXPECT_NE(still, 0);
}

// An end within 1e-6 of a free end joins it (the sheet is valid); one
// farther off leaves a new free end.
TEST_F(ResultEntities, NearEndsJoinWithinTheTolerance) {
    struct Case {
        double offset;
        int type;
        size_t vertices;
    } cases[] = {{5e-7, GM_BODY_type_sheet, 4}, {2e-6, GM_BODY_type_wire, 5}};
    for (const Case& c : cases) {
        const GM_vector_t pts[4] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}};
        GM_tag_t wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(4, pts, &wire), GM_ERR_OK);
        double iv[2];
        int closing = line(GM_vector_t{{0, 10, 0}}, GM_vector_t{{c.offset, 0, 0}}, iv);
        int n = 0;
        int* edges = nullptr;
        ASSERT_EQ(FuMakeResultEntities(wire, closing, iv, &n, &edges, nullptr, nullptr), GM_ERR_OK) << c.offset;
        handed(n, edges);
        EXPECT_EQ(bodyType(wire), c.type) << c.offset;
        EXPECT_EQ(AskTags(GM_BODY_ask_vertices, wire).size(), c.vertices) << c.offset;
        if (c.type == GM_BODY_type_sheet) {
            EXPECT_TRUE(valid(wire));
            EXPECT_NEAR(mass(wire), 100.0, 1e-5);
        }
    }
}

// Failures leave the profile and the curve as they were.
TEST_F(ResultEntities, FailuresChangeNothing) {
    const GM_vector_t pts[4] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 5}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, pts, &wire), GM_ERR_OK);
    double iv[2];
    int n = 7, nf = 7;
    int *edges = nullptr, *faces = nullptr;

    // A piece that meets no free end.
    int apart = line(GM_vector_t{{20, 0, 0}}, GM_vector_t{{30, 0, 0}}, iv);
    EXPECT_EQ(FuMakeResultEntities(wire, apart, iv, &n, &edges, &nf, &faces), GM_ERR_not_connected);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(edges, nullptr);
    EXPECT_TRUE(alive(apart));

    // A piece that closes the profile off its plane cannot be filled.
    int skew = line(GM_vector_t{{0, 10, 5}}, GM_vector_t{{0, 0, 0}}, iv);
    EXPECT_EQ(FuMakeResultEntities(wire, skew, iv, &n, &edges, &nf, &faces), GM_ERR_bad_argument);
    EXPECT_TRUE(alive(skew));
    EXPECT_EQ(bodyType(wire), GM_BODY_type_wire);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 3u);

    // Both ends on the same free vertex, an empty interval, a sheet body.
    int back = line(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 0.5}}, iv);
    const double loopIv[2] = {0.0, 0.0};
    EXPECT_NE(FuMakeResultEntities(wire, back, loopIv, &n, &edges, &nf, &faces), GM_ERR_OK);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(2, 2, 0, &sheet), GM_ERR_OK);
    EXPECT_EQ(FuMakeResultEntities(sheet, back, iv, &n, &edges, &nf, &faces), GM_ERR_bad_body_type);
    EXPECT_EQ(FuMakeResultEntities(wire, back, nullptr, &n, &edges, &nf, &faces), GM_ERR_bad_argument);
    EXPECT_EQ(AskTags(GM_BODY_ask_edges, wire).size(), 3u);
}

// ---- crown profiles --------------------------------------------------------------------------

struct P3 {
    double x, y, z;
};

P3 at(int curve, double t, P3* d1 = nullptr) {
    GM_vector_t p[2]{};
    EXPECT_EQ(GM_CURVE_eval(curve, t, d1 ? 1 : 0, p), GM_ERR_OK);
    if (d1) *d1 = P3{p[1].coord[0], p[1].coord[1], p[1].coord[2]};
    return P3{p[0].coord[0], p[0].coord[1], p[0].coord[2]};
}

double dist(P3 a, P3 b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

class Crown : public ResultEntities {
protected:
    // A side running from (0, 0, 0) along +z to (0, 0, 10), crown normal +x.
    int Make(int radiusKind, double value, int takeoffKind, double second, FuCurveRecord* r,
             tagGUnitVector normal = {1, 0, 0}, tagGPosition end = {0, 0, 10}, double width = 10.0) {
        const tagGPosition start{0, 0, 0};
        const tagGUnitVector side{0, 0, 1};
        return FuMakeCrownSurface(&start, &normal, &side, &end, width, 5, 0, radiusKind, value, takeoffKind, second,
                                  r);
    }
};

// A height crown and a radius crown are circular arcs from P to R; the
// middle of the curve is its highest point.
TEST_F(Crown, CircularCrowns) {
    struct Case {
        int radiusKind;
        double value;
        double height;  // signed, along +x
        double radius;
    } cases[] = {
        {0, 2.0, 2.0, (25.0 + 4.0) / 4.0},
        {0, -3.0, -3.0, (25.0 + 9.0) / 6.0},
        {1, 8.0, 8.0 - std::sqrt(64.0 - 25.0), 8.0},
        {1, -5.5, -(5.5 - std::sqrt(5.5 * 5.5 - 25.0)), 5.5},
    };
    for (const Case& c : cases) {
        FuCurveRecord r{};
        ASSERT_EQ(Make(c.radiusKind, c.value, 0, 0.0, &r), 0) << c.value;
        EXPECT_EQ(r.type, FuCurveRecordBCurve);
        EXPECT_EQ(r.interval[0], 0.0);
        EXPECT_EQ(r.interval[1], 1.0);
        EXPECT_LT(dist(at(r.curve, 0.0), P3{0, 0, 0}), 1e-12);
        EXPECT_LT(dist(at(r.curve, 1.0), P3{0, 0, 10}), 1e-12);
        P3 mid = at(r.curve, 0.5);
        EXPECT_NEAR(mid.x, c.height, 1e-9) << c.value;
        EXPECT_NEAR(mid.y, 0.0, 1e-12);
        EXPECT_NEAR(mid.z, 5.0, 1e-9);
        // On a circle of the radius, centred on the perpendicular bisector.
        const double sign = c.height > 0 ? 1.0 : -1.0;
        const P3 centre{sign * (std::fabs(c.height) - c.radius), 0, 5};
        for (double t = 0.0; t <= 1.0; t += 0.125) EXPECT_NEAR(dist(at(r.curve, t), centre), c.radius, 1e-9);
        double length = 0;
        ASSERT_EQ(GM_CURVE_find_length(r.curve, GM_interval_t{{0, 1}}, &length), GM_ERR_OK);
        EXPECT_NEAR(length, 2.0 * c.radius * std::asin(5.0 / c.radius), 1e-7);
        GM_ENTITY_delete(1, &r.curve);
    }
}

// A takeoff crown leaves the profile end at the angle and peaks in the
// middle at the height.
TEST_F(Crown, TakeoffCrown) {
    FuCurveRecord r{};
    const double angle = M_PI / 6;
    ASSERT_EQ(Make(0, 1.5, 1, angle, &r), 0);
    P3 d0{}, d1{};
    EXPECT_LT(dist(at(r.curve, 0.0, &d0), P3{0, 0, 0}), 1e-12);
    EXPECT_LT(dist(at(r.curve, 1.0, &d1), P3{0, 0, 10}), 1e-12);
    EXPECT_NEAR(std::atan2(d0.x, d0.z), angle, 1e-12);
    EXPECT_NEAR(std::atan2(-d1.x, d1.z), angle, 1e-12);
    EXPECT_NEAR(at(r.curve, 0.5).x, 1.5, 1e-12);
    EXPECT_NEAR(at(r.curve, 0.25).x, at(r.curve, 0.75).x, 1e-12);
    for (double t = 0.05; t < 1.0; t += 0.05) EXPECT_GT(at(r.curve, t).x, 0.0);
    GM_ENTITY_delete(1, &r.curve);
}

// Swept across the side, the crown profile gives a sheet whose area is its
// length times the sweep, as the end treatment uses it; a crown normal that
// leans along the side is made square to it first.
TEST_F(Crown, SweptCrownSheet) {
    FuCurveRecord r{};
    const double s = std::sqrt(0.5);
    ASSERT_EQ(Make(0, 2.0, 0, 0.0, &r, tagGUnitVector{s, 0, s}), 0);
    EXPECT_NEAR(at(r.curve, 0.5).x, 2.0, 1e-9);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(r.curve, GM_interval_t{{r.interval[0], r.interval[1]}}, &length), GM_ERR_OK);
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(r.curve, GM_interval_t{{r.interval[0], r.interval[1]}}, &profile), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(profile, GM_vector_t{{0, 4, 0}}, nullptr), GM_ERR_OK);
    EXPECT_EQ(bodyType(profile), GM_BODY_type_sheet);
    EXPECT_TRUE(valid(profile));
    EXPECT_NEAR(mass(profile), 4.0 * length, 1e-6);
}

TEST_F(Crown, ImpossibleCrownsFail) {
    struct Case {
        int radiusKind;
        double value;
        int takeoffKind;
        double second;
        tagGUnitVector normal;
        tagGPosition end;
        double width;
        int expected;
    } cases[] = {
        {0, 5.0, 0, 0, {1, 0, 0}, {0, 0, 10}, 10, -2},         // height of half the span
        {0, 0.0, 0, 0, {1, 0, 0}, {0, 0, 10}, 10, -2},         // no crown
        {1, 5.0, 0, 0, {1, 0, 0}, {0, 0, 10}, 10, -2},         // radius of half the span
        {0, 1.0, 1, 0.0, {1, 0, 0}, {0, 0, 10}, 10, -2},       // no takeoff angle
        {0, 1.0, 1, M_PI / 2, {1, 0, 0}, {0, 0, 10}, 10, -2},  // square takeoff
        {0, 2.0, 1, 0.3, {1, 0, 0}, {0, 0, 10}, 10, -2},       // too high for that angle
        {0, 1.0, 0, 0, {0, 0, 1}, {0, 0, 10}, 10, -1},         // normal along the side
        {0, 1.0, 0, 0, {1, 0, 0}, {1, 0, 10}, 10, -1},         // R off the side line
        {0, 1.0, 0, 0, {1, 0, 0}, {0, 0, -10}, 10, -1},        // R behind P
        {0, 1.0, 0, 0, {1, 0, 0}, {0, 0, 10}, 9, -1},          // width disagrees
    };
    for (const Case& c : cases) {
        FuCurveRecord r{7, 7, {7, 7}};
        EXPECT_EQ(Make(c.radiusKind, c.value, c.takeoffKind, c.second, &r, c.normal, c.end, c.width), c.expected)
            << c.value << " " << c.second;
        EXPECT_EQ(r.type, 0);
        EXPECT_EQ(r.curve, 0);
    }
    FuCurveRecord r{};
    EXPECT_EQ(FuMakeCrownSurface(nullptr, nullptr, nullptr, nullptr, 1, 5, 0, 0, 1, 0, 0, &r), -1);
    EXPECT_EQ(FuMakeCrownSurface(nullptr, nullptr, nullptr, nullptr, 1, 5, 0, 0, 1, 0, 0, nullptr), -1);
}

}  // namespace
