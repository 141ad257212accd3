// Surface extension to a box with the last failure record, spun-surface
// enquiry, the edge check, and loop replacement through detached and
// attached curves and points, edges split and merged at vertices.

#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_trace.h>

#include <cmath>

using namespace opsfx;

namespace {

GM_tag_t TrPlane(double z) {
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return plane;
}

// The B-surface of the plane z = 0 over 10..40 x 10..40.
GM_tag_t TrBsurf() {
    GM_tag_t bs = 0;
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(TrPlane(0), GM_uvbox_t{{10, 10, 40, 40}}, 1e-6, &bs, &exact), GM_ERR_OK);
    return bs;
}

GM_SURF_extend_o_t TrExtendTo(double x0, double y0, double z0, double x1, double y1, double z1) {
    GM_SURF_extend_o_t o{};
    o.o_t_version = 2;
    o.extension = GM_SURF_extend_to_box_c;
    o.box = GM_box_t{{x0, y0, z0, x1, y1, z1}};
    o.all_sides = 1;
    o.shape = GM_SURF_extend_tangent_c;
    return o;
}

// The surface's corners in space, as the box they span in x and y.
void TrSpan(GM_tag_t surf, double span[4]) {
    GM_uvbox_t uv{};
    ASSERT_EQ(GM_SURF_ask_uvbox(surf, &uv), GM_ERR_OK);
    GM_vector_t lo{}, hi{};
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uv.param[0], uv.param[1]}}, 0, 0, 0, &lo), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{uv.param[2], uv.param[3]}}, 0, 0, 0, &hi), GM_ERR_OK);
    span[0] = std::min(lo.coord[0], hi.coord[0]);
    span[1] = std::min(lo.coord[1], hi.coord[1]);
    span[2] = std::max(lo.coord[0], hi.coord[0]);
    span[3] = std::max(lo.coord[1], hi.coord[1]);
}

std::vector<GM_tag_t> TrEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

std::vector<GM_tag_t> TrVertices(GM_tag_t body) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    return handed(n, v);
}

GM_vector_t TrPoint(GM_tag_t vertex) {
    GM_tag_t pt = 0;
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &pt), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_POINT_ask(pt, &sf), GM_ERR_OK);
    return sf.position;
}

GM_tag_t TrLine(GM_vector_t a, GM_vector_t b) {
    const double d[3] = {b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    GM_LINE_sf_t sf{GM_axis1_t{a, {{d[0] / len, d[1] / len, d[2] / len}}}};
    GM_tag_t line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

std::vector<GM_check_fault_t> TrCheck(GM_tag_t edge) {
    GM_EDGE_check_o_t o{1, 5, GM_EDGE_check_geometry_c, GM_EDGE_check_vertices_c, GM_EDGE_check_sense_c,
                        GM_EDGE_check_size_c};
    int n = 0;
    GM_check_fault_t* f = nullptr;
    EXPECT_EQ(GM_EDGE_check(edge, &o, &n, &f), GM_ERR_OK);
    std::vector<GM_check_fault_t> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// The square sheet 0..10 x 0..10 at z = 0 (the bottom face of a block).
GM_tag_t TrSquareSheet() {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 5);
    const GM_tag_t bottom = faceAt(block, 5, 5, 0);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_FACE_make_sheet_body(1, &bottom, &sheet), GM_ERR_OK);
    return sheet;
}

}  // namespace

// The measured figures: a B-surface over 10..40 extended to cover -5..55
// keeps its points and reaches past the box on every side.
TEST(SurfExtend, CoversTheBoxAndKeepsItsPoints) {
    const GM_tag_t bs = TrBsurf();
    GM_vector_t before{};
    ASSERT_EQ(GM_SURF_eval(bs, GM_uv_t{{20, 30}}, 0, 0, 0, &before), GM_ERR_OK);
    const GM_SURF_extend_o_t o = TrExtendTo(-5, -5, -1, 55, 55, 1);
    int status = 0;
    ASSERT_EQ(GM_SURF_extend(bs, &o, &status), GM_ERR_OK);
    EXPECT_TRUE(status == GM_SURF_extend_done_c || status == GM_SURF_extend_partial_c);
    EXPECT_EQ(status, GM_SURF_extend_done_c);
    double span[4];
    TrSpan(bs, span);
    EXPECT_LE(span[0], -5.0);
    EXPECT_LE(span[1], -5.0);
    EXPECT_GE(span[2], 55.0);
    EXPECT_GE(span[3], 55.0);
    GM_uv_t uv{};
    ASSERT_EQ(GM_SURF_parameterise_vector(bs, before, &uv), GM_ERR_OK);
    GM_vector_t after{};
    ASSERT_EQ(GM_SURF_eval(bs, uv, 0, 0, 0, &after), GM_ERR_OK);
    EXPECT_NEAR(std::hypot(after.coord[0] - 20, after.coord[1] - 30, after.coord[2]), 0.0, 1e-9);
}

// What is passed over: a plane has nothing to extend (kind 0), a surface that
// already covers the box is done (kind 1); bad boxes are refused.
TEST(SurfExtend, FailuresCarryTheirKind) {
    struct Case {
        const char* name;
        GM_tag_t surf;
        GM_SURF_extend_o_t options;
        int kind;
    } cases[] = {
        {"plane", TrPlane(0), TrExtendTo(-5, -5, -1, 55, 55, 1), GM_ERROR_kind_nothing_to_do},
        {"covered", TrBsurf(), TrExtendTo(15, 15, -1, 35, 35, 1), GM_ERROR_kind_already_done},
    };
    for (const Case& c : cases) {
        int status = 0;
        EXPECT_EQ(GM_SURF_extend(c.surf, &c.options, &status), GM_ERR_surf_not_extended) << c.name;
        EXPECT_EQ(status, GM_SURF_extend_not_done_c) << c.name;
        GM_ERROR_record_t rec{};
        ASSERT_EQ(GM_ERROR_ask_last(&rec), GM_ERR_OK) << c.name;
        EXPECT_EQ(rec.code, GM_ERR_surf_not_extended) << c.name;
        EXPECT_EQ(rec.kind, c.kind) << c.name;
        EXPECT_EQ(rec.entity, c.surf) << c.name;
    }
    int status = 0;
    GM_SURF_extend_o_t nan = TrExtendTo(-5, -5, -1, 55, 55, 1);
    nan.box.coord[4] = std::nan("");
    EXPECT_EQ(GM_SURF_extend(TrBsurf(), &nan, &status), GM_ERR_bad_argument);
    GM_SURF_extend_o_t inverted = TrExtendTo(55, -5, -1, -5, 55, 1);
    EXPECT_EQ(GM_SURF_extend(TrBsurf(), &inverted, &status), GM_ERR_bad_argument);
}

// A face on the B-surface takes the extended surface: same area, same tags,
// still valid.
TEST(SurfExtend, FaceKeepsItsBoundary) {
    const GM_tag_t bs = TrBsurf();
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_SURF_make_sheet_body(bs, GM_uvbox_t{{10, 10, 40, 40}}, &sheet), GM_ERR_OK);
    const GM_tag_t face = faces(sheet).front();
    const std::vector<GM_tag_t> edges = TrEdges(sheet);
    GM_tag_t surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
    const GM_SURF_extend_o_t o = TrExtendTo(0, 0, -1, 50, 50, 1);
    int status = 0;
    ASSERT_EQ(GM_SURF_extend(surf, &o, &status), GM_ERR_OK);
    EXPECT_EQ(status, GM_SURF_extend_done_c);
    EXPECT_NEAR(amount(face), 900.0, 1e-6);
    EXPECT_EQ(TrEdges(sheet), edges);
    EXPECT_EQ(nFaults(sheet), 0);
    GM_tag_t now = 0;
    ASSERT_EQ(GM_FACE_ask_surf(face, &now), GM_ERR_OK);
    double span[4];
    TrSpan(now, span);
    EXPECT_LE(span[0], 0.0);
    EXPECT_GE(span[3], 50.0);
}

// A full spin of a B-curve circle off the axis: a spun surface whose profile
// is a B-curve (what counts as free-form).
TEST(SpunAsk, ProfileAndAxis) {
    GM_CIRCLE_sf_t c{GM_axis2_t{{{20, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}}, 5};
    GM_tag_t circle = 0, bcurve = 0;
    ASSERT_EQ(GM_CIRCLE_create(&c, &circle), GM_ERR_OK);
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_CURVE_make_bcurve(circle, GM_interval_t{{0, 6.283185307179586}}, nullptr, 1e-6, &bcurve, &exact),
              GM_ERR_OK);
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(bcurve, GM_interval_t{{0, 1}}, &wire), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_spin(wire, GM_axis1_t{{{0, 0, 0}}, {{0, 0, 1}}}, 2 * 3.141592653589793, nullptr), GM_ERR_OK);
    GM_tag_t surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(faces(wire).front(), &surf), GM_ERR_OK);
    ASSERT_EQ(gmtest::cls(surf), GM_CLASS_spun);
    GM_SPUN_sf_t sf{};
    ASSERT_EQ(GM_SPUN_ask(surf, &sf), GM_ERR_OK);
    EXPECT_EQ(gmtest::cls(sf.profile), GM_CLASS_bcurve);
    EXPECT_NEAR(std::fabs(sf.axis.axis.coord[2]), 1.0, 1e-12);
    GM_TRCURVE_sf_t tr{};
    EXPECT_EQ(GM_SPUN_ask(TrPlane(0), &sf), GM_ERR_wrong_class);
    EXPECT_EQ(GM_TRCURVE_ask(bcurve, &tr), GM_ERR_wrong_class);
}

// The edges of a block pass the check; a detached curve is a fault until a
// curve is attached; a curve against the edge stays pending as state 13819,
// and its reverse completes the body with every tag kept.
TEST(LoopEdit, EdgeCheckAndCurveRunningAgainst) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 5);
    const std::vector<GM_tag_t> edges = TrEdges(block);
    for (GM_tag_t e : edges) EXPECT_TRUE(TrCheck(e).empty());
    const GM_tag_t e = edges.front();
    GM_tag_t ends[2] = {0, 0};
    ASSERT_EQ(GM_EDGE_ask_vertices(e, ends), GM_ERR_OK);
    const GM_vector_t a = TrPoint(ends[0]), b = TrPoint(ends[1]);
    ASSERT_EQ(GM_EDGE_detach_curves(1, &e), GM_ERR_OK);
    GM_tag_t curve = -1;
    int cls = -1;
    ASSERT_EQ(GM_EDGE_ask_geometry(e, 0, &curve, &cls, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(curve, 0);
    std::vector<GM_check_fault_t> f = TrCheck(e);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].state, GM_EDGE_state_bad_geometry);
    // meanwhile the body's shape changes by nothing else
    GM_tag_t v = 0, piece = 0;
    EXPECT_EQ(GM_EDGE_euler_split(edges.back(), &v, &piece), GM_ERR_body_pending);
    EXPECT_EQ(TrEdges(block), edges);

    const GM_tag_t against = TrLine(b, a);
    ASSERT_EQ(GM_EDGE_attach_curves(1, &e, &against), GM_ERR_OK);
    f = TrCheck(e);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].state, GM_EDGE_state_reversed);

    ASSERT_EQ(GM_EDGE_detach_curves(1, &e), GM_ERR_OK);
    EXPECT_FALSE(alive(against));
    const GM_tag_t along = TrLine(a, b);
    ASSERT_EQ(GM_EDGE_attach_curves(1, &e, &along), GM_ERR_OK);
    EXPECT_TRUE(TrCheck(e).empty());
    EXPECT_EQ(TrEdges(block), edges);
    EXPECT_EQ(nFaults(block), 0);
    EXPECT_NEAR(amount(block), 500.0, 1e-6);
    ASSERT_EQ(GM_EDGE_ask_geometry(e, 0, &curve, &cls, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(curve, along);
    EXPECT_EQ(cls, GM_CLASS_line);
}

// Replacing the geometry of a loop: every curve and point of the square
// detached, the 12 x 12 square's attached; the face grows to 144 with the
// same face, edges and vertices. A curve off a vertex is refused.
TEST(LoopEdit, ReplaceSquareLoop) {
    const GM_tag_t sheet = TrSquareSheet();
    const GM_tag_t face = faces(sheet).front();
    const std::vector<GM_tag_t> edges = TrEdges(sheet), vertices = TrVertices(sheet);
    ASSERT_EQ(edges.size(), 4u);
    ASSERT_EQ(vertices.size(), 4u);
    ASSERT_EQ(GM_VERTEX_detach_points((int)vertices.size(), vertices.data()), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_detach_curves((int)edges.size(), edges.data()), GM_ERR_OK);
    for (GM_tag_t v : vertices) {
        GM_tag_t old = -1;
        ASSERT_EQ(GM_VERTEX_ask_point(v, &old), GM_ERR_OK);
        EXPECT_EQ(old, 0);
    }
    std::vector<GM_tag_t> points;
    std::vector<GM_vector_t> at;
    // the new corners: the old ones (read on a twin sheet) moved 1 outwards
    const GM_tag_t ref = TrSquareSheet();
    const std::vector<GM_tag_t> refVertices = TrVertices(ref);
    for (GM_tag_t v : refVertices) {
        GM_vector_t p = TrPoint(v);
        p.coord[0] = p.coord[0] < 5 ? -1 : 11;
        p.coord[1] = p.coord[1] < 5 ? -1 : 11;
        at.push_back(p);
        GM_POINT_sf_t sf{p};
        GM_tag_t pt = 0;
        ASSERT_EQ(GM_POINT_create(&sf, &pt), GM_ERR_OK);
        points.push_back(pt);
    }
    ASSERT_EQ(GM_VERTEX_attach_points((int)vertices.size(), vertices.data(), points.data()), GM_ERR_OK);
    // the new curves between the new points, in each edge's direction
    const std::vector<GM_tag_t> refEdges = TrEdges(ref);
    std::vector<GM_tag_t> curves;
    auto indexOf = [&](GM_tag_t v) { return (size_t)(std::find(refVertices.begin(), refVertices.end(), v) - refVertices.begin()); };
    for (GM_tag_t e : refEdges) {
        GM_tag_t ends[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(e, ends), GM_ERR_OK);
        curves.push_back(TrLine(at[indexOf(ends[0])], at[indexOf(ends[1])]));
    }
    const GM_tag_t off = TrLine(GM_vector_t{{-1, -3, 0}}, GM_vector_t{{11, -3, 0}});
    EXPECT_NE(GM_EDGE_attach_curves(1, &edges[0], &off), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_attach_curves((int)edges.size(), edges.data(), curves.data()), GM_ERR_OK);
    EXPECT_NEAR(amount(face), 144.0, 1e-6);
    EXPECT_EQ(faces(sheet).front(), face);
    EXPECT_EQ(TrEdges(sheet), edges);
    EXPECT_EQ(TrVertices(sheet), vertices);
    EXPECT_EQ(nFaults(sheet), 0);
}

// Euler split at an edge's middle and merge back at the new vertex: the
// square keeps its area and the first piece keeps the edge's tag.
TEST(LoopEdit, SplitAndMergeAtVertex) {
    const GM_tag_t sheet = TrSquareSheet();
    const GM_tag_t face = faces(sheet).front();
    const GM_tag_t e = TrEdges(sheet).front();
    GM_tag_t v = 0, ne = 0;
    ASSERT_EQ(GM_EDGE_euler_split(e, &v, &ne), GM_ERR_OK);
    ASSERT_NE(v, 0);
    ASSERT_NE(ne, 0);
    EXPECT_EQ(TrEdges(sheet).size(), 5u);
    EXPECT_TRUE(alive(e));
    EXPECT_NEAR(amount(e), 5.0, 1e-9);
    EXPECT_NEAR(amount(face), 100.0, 1e-6);
    EXPECT_EQ(nFaults(sheet), 0);
    GM_tag_t kept = 0;
    ASSERT_EQ(GM_VERTEX_euler_merge_edges(v, &kept), GM_ERR_OK);
    EXPECT_EQ(TrEdges(sheet).size(), 4u);
    EXPECT_TRUE(kept == e || kept == ne);
    EXPECT_NEAR(amount(kept), 10.0, 1e-9);
    EXPECT_FALSE(alive(v));
    EXPECT_NEAR(amount(face), 100.0, 1e-6);
    EXPECT_EQ(nFaults(sheet), 0);
    EXPECT_EQ(GM_VERTEX_euler_merge_edges(face, &kept), GM_ERR_wrong_class);
}

// Merging an edge into its neighbour at their shared vertex: the neighbour
// keeps its tag and runs the length of both; two pieces of one line give a
// line, two arcs of one circle a circle, a corner one B-curve. An end vertex
// (one edge) or an edge not at the vertex is refused with nothing changed.
TEST(LoopEdit, MergeEdgeIntoItsNeighbourAtAVertex) {
    struct MergeCase {
        const char* name;
        std::vector<GM_vector_t> points;   // a polyline; empty: a half circle of radius 2 split at its middle
        int curveClass;
        double length;
    };
    const MergeCase cases[] = {
        {"one line", {{{0, 0, 0}}, {{1, 0, 0}}, {{3, 0, 0}}}, GM_CLASS_line, 3.0},
        {"corner", {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}}, GM_CLASS_bcurve, 3.0},
        {"one circle", {}, GM_CLASS_circle, 2 * M_PI},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t wire = 0;
        if (c.points.empty()) {
            GM_CIRCLE_sf_t sf{};
            sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
            sf.radius = 2;
            GM_tag_t circle = 0;
            ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
            ASSERT_EQ(GM_CURVE_make_wire_body(circle, GM_interval_t{{0, M_PI}}, &wire), GM_ERR_OK);
            GM_tag_t v = 0, ne = 0;
            ASSERT_EQ(GM_EDGE_euler_split(gmtest::list(GM_BODY_ask_edges, wire).front(), &v, &ne), GM_ERR_OK);
        } else {
            ASSERT_EQ(GM_TEST_make_polyline((int)c.points.size(), c.points.data(), &wire), GM_ERR_OK);
        }
        const auto edges = gmtest::list(GM_BODY_ask_edges, wire);
        ASSERT_EQ(edges.size(), 2u);
        GM_tag_t shared = 0;
        for (GM_tag_t v : gmtest::list(GM_BODY_ask_vertices, wire)) {
            int n = 0;
            GM_tag_t* es = nullptr;
            ASSERT_EQ(GM_VERTEX_ask_edges(v, &n, &es), GM_ERR_OK);
            GM_MEMORY_free(es);
            if (n == 2) shared = v;
        }
        ASSERT_NE(shared, 0);
        GM_tag_t ends[2];
        ASSERT_EQ(GM_EDGE_ask_vertices(edges[0], ends), GM_ERR_OK);
        const GM_tag_t endVertex = ends[0] == shared ? ends[1] : ends[0];
        EXPECT_EQ(GM_EDGE_euler_merge_vertices(edges[1], endVertex), GM_ERR_bad_argument);
        EXPECT_EQ(GM_EDGE_euler_merge_vertices(shared, shared), GM_ERR_wrong_class);
        EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, wire), edges);

        ASSERT_EQ(GM_EDGE_euler_merge_vertices(edges[1], shared), GM_ERR_OK);
        EXPECT_EQ(gmtest::list(GM_BODY_ask_edges, wire), std::vector<GM_tag_t>{edges[0]});
        EXPECT_FALSE(alive(edges[1]));
        EXPECT_FALSE(alive(shared));
        EXPECT_EQ(gmtest::list(GM_BODY_ask_vertices, wire).size(), 2u);
        GM_tag_t curve = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(edges[0], &curve), GM_ERR_OK);
        EXPECT_EQ(gmtest::cls(curve), c.curveClass);
        EXPECT_NEAR(amount(edges[0]), c.length, 1e-6);
        EXPECT_EQ(nFaults(wire), 0);
    }
}
