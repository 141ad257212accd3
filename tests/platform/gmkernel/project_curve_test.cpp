// Curves projected along a direction onto a sheet (forward pieces only,
// imprinted as sheet edges), bodies of copies of edges, the check of a
// curve's geometry and the vertex of a point's minimum body.
#include "ops_fixture.h"

#include <gmkernel/gm_facesets.h>
#include <gmkernel/gm_project.h>
#include <gmkernel/gm_topol.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

GM_tag_t projLine(double x0, double y0, double z0, double dx, double dy, double dz) {
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x0, y0, z0}}, GM_vector_t{{dx / len, dy / len, dz / len}}}};
    GM_tag_t line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

std::vector<GM_tag_t> projEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    std::vector<GM_tag_t> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

double projEdgeLength(GM_tag_t edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    double length = 0;
    EXPECT_EQ(GM_EDGE_ask_curve(edge, &curve), GM_ERR_OK);
    EXPECT_EQ(GM_EDGE_find_interval(edge, &iv), GM_ERR_OK);
    EXPECT_EQ(GM_CURVE_find_length(curve, iv, &length), GM_ERR_OK);
    return length;
}

}  // namespace

// A line 10 above a sheet projected down lies on it as one edge of the same
// length; projected up it misses (nothing behind the line is kept), and the
// sheet is unchanged.
TEST(ProjectCurveDir, ForwardPiecesOnly) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(0.1, 0.1, 0, &sheet), GM_ERR_OK);
    const size_t edgesBefore = projEdges(sheet).size();
    const GM_tag_t line = projLine(0.01, 0.02, 0.01, 1, 0, 0);
    const GM_interval_t iv{{0.0, 0.03}};

    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_BODY_project_curve_dir(sheet, line, iv, GM_vector_t{{0, 0, 1}}, 1e-8, &n, &made), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    GM_MEMORY_free(made);
    EXPECT_EQ(projEdges(sheet).size(), edgesBefore);

    ASSERT_EQ(GM_BODY_project_curve_dir(sheet, line, iv, GM_vector_t{{0, 0, -1}}, 1e-8, &n, &made), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(projEdgeLength(made[0]), 0.03, 1e-12);
    GM_tag_t body = 0;
    EXPECT_EQ(GM_EDGE_ask_body(made[0], &body), GM_ERR_OK);
    EXPECT_EQ(body, sheet);
    GM_MEMORY_free(made);
    EXPECT_EQ(projEdges(sheet).size(), edgesBefore + 1);
    // the line itself stays a free curve
    GM_logical_t is = 0;
    EXPECT_EQ(GM_ENTITY_is(line, &is), GM_ERR_OK);
    EXPECT_TRUE(is);
}

TEST(ProjectCurveDir, RefusesBadNumbers) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(0.1, 0.1, 0, &sheet), GM_ERR_OK);
    const GM_tag_t line = projLine(0.01, 0.02, 0.01, 1, 0, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        GM_interval_t iv;
        GM_vector_t d;
        double tolerance;
    };
    const Case cases[] = {
        {{{0.0, 0.03}}, {{0, 0, 0}}, 1e-8},      // no direction
        {{{0.0, 0.03}}, {{0, nan, -1}}, 1e-8},   // not a number
        {{{0.0, 0.03}}, {{0, 0, -1}}, nan},      // tolerance
        {{{0.03, 0.0}}, {{0, 0, -1}}, 1e-8},     // empty interval
        {{{0.0, std::numeric_limits<double>::infinity()}}, {{0, 0, -1}}, 1e-8},
    };
    for (const Case& c : cases) {
        int n = -1;
        GM_tag_t* made = nullptr;
        EXPECT_EQ(GM_BODY_project_curve_dir(sheet, line, c.iv, c.d, c.tolerance, &n, &made), GM_ERR_bad_argument);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(made, nullptr);
    }
    EXPECT_EQ(projEdges(sheet).size(), 4u);
}

// Three lines meeting at one point and one apart: one body of four edges.
TEST(MakeGeneralBody, BranchingAndDisjoint) {
    std::vector<GM_tag_t> edges;
    const double dirs[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}};
    const double starts[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0.05, 0.05}};
    for (int i = 0; i < 4; ++i) {
        GM_tag_t wire = 0;
        const GM_tag_t line = projLine(starts[i][0], starts[i][1], starts[i][2], dirs[i][0], dirs[i][1], dirs[i][2]);
        ASSERT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, 0.01}}, &wire), GM_ERR_OK);
        edges.push_back(projEdges(wire).front());
    }
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TOPOL_make_general_body(4, edges.data(), &body), GM_ERR_OK);
    EXPECT_EQ(projEdges(body).size(), 4u);
    int nv = 0;
    GM_tag_t* v = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(body, &nv, &v), GM_ERR_OK);
    GM_MEMORY_free(v);
    EXPECT_EQ(nv, 6);  // the shared corner, three ends, and two of the apart line
}

TEST(GeomCheck, GoodLineHasNoFault) {
    const GM_tag_t line = projLine(0, 0, 0, 1, 1, 0);
    GM_tag_t curve = 0;
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_CURVE_make_wire_body(line, GM_interval_t{{0, 0.02}}, &wire), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_ask_curve(projEdges(wire).front(), &curve), GM_ERR_OK);
    int n = -1;
    GM_check_fault_t* faults = nullptr;
    EXPECT_EQ(GM_GEOM_check(curve, &n, &faults), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    GM_MEMORY_free(faults);
    EXPECT_EQ(GM_GEOM_check(wire, &n, &faults), GM_ERR_wrong_class);
}

TEST(PointAskVertex, VertexOfTheMinimumBody) {
    GM_POINT_sf_t sf{GM_vector_t{{0.01, 0.02, 0.03}}};
    GM_tag_t point = 0, body = 0, vertex = 0;
    ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_ask_vertex(point, &vertex), GM_ERR_bad_tag);  // no body made yet
    ASSERT_EQ(GM_POINT_make_minimum_body(point, &body), GM_ERR_OK);
    ASSERT_EQ(GM_POINT_ask_vertex(point, &vertex), GM_ERR_OK);
    GM_tag_t owner = 0;
    EXPECT_EQ(GM_VERTEX_ask_body(vertex, &owner), GM_ERR_OK);
    EXPECT_EQ(owner, body);
    GM_ENTITY_delete(1, &body);
    EXPECT_EQ(GM_POINT_ask_vertex(point, &vertex), GM_ERR_bad_tag);
    EXPECT_EQ(vertex, 0);
}

// Imprinting along a vector goes both ways: a line above the sheet lands on
// it looking up as well as down. A square imprinted on the sheet bounds a
// face set of its own; without the square's edges the sheet is one set.
TEST(ImprintCusVec, BothWaysAndTheFaceSetsTheImprintBounds) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(0.1, 0.1, 0, &sheet), GM_ERR_OK);
    const GM_BODY_imprint_cus_vec_o_t options{2, 22811, 22780};
    const double c[4][2] = {{0.02, 0.02}, {0.06, 0.02}, {0.06, 0.06}, {0.02, 0.06}};
    std::vector<GM_tag_t> curves;
    std::vector<GM_interval_t> intervals;
    for (int i = 0; i < 4; ++i) {
        const double* a = c[i];
        const double* b = c[(i + 1) % 4];
        curves.push_back(projLine(a[0], a[1], 0.01, b[0] - a[0], b[1] - a[1], 0));
        intervals.push_back(GM_interval_t{{0.0, 0.04}});
    }
    GM_BODY_imprint_cus_vec_r_t results{};
    ASSERT_EQ(GM_BODY_imprint_cus_vec(sheet, 4, curves.data(), intervals.data(), GM_vector_t{{0, 0, 1}}, 1e-6,
                                      &options, &results),
              GM_ERR_OK);
    ASSERT_EQ(results.n_curves, 4);
    std::vector<GM_tag_t> made;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(results.n_entities[i], 1);
        EXPECT_NEAR(projEdgeLength(results.entities[i][0]), 0.04, 1e-9);
        made.push_back(results.entities[i][0]);
    }
    GM_BODY_imprint_cus_vec_r_f(&results);
    int nf = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(sheet, &nf, &faces), GM_ERR_OK);
    ASSERT_EQ(nf, 2);
    std::vector<GM_tag_t> all(faces, faces + nf);
    GM_MEMORY_free(faces);
    for (const GM_tag_t seed : all) {
        GM_BODY_find_facesets_o_t fo{1, 15906, 1, &seed};
        GM_boolean_r_t sets{};
        ASSERT_EQ(GM_BODY_find_facesets(sheet, 4, made.data(), &fo, &sets), GM_ERR_OK);
        ASSERT_EQ(sets.n_groups_a, 1);
        ASSERT_EQ(sets.groups_a[0].n_faces, 1);
        EXPECT_EQ(sets.groups_a[0].faces[0], seed);
        GM_boolean_r_f(&sets);
        ASSERT_EQ(GM_BODY_find_facesets(sheet, 0, nullptr, &fo, &sets), GM_ERR_OK);
        ASSERT_EQ(sets.n_groups_a, 1);
        EXPECT_EQ(sets.groups_a[0].n_faces, 2);
        GM_boolean_r_f(&sets);
    }
    // A curve beside the sheet makes nothing.
    const GM_tag_t away = projLine(0.5, 0.5, 0.0, 1, 0, 0);
    const GM_interval_t iv{{0.0, 0.01}};
    ASSERT_EQ(GM_BODY_imprint_cus_vec(sheet, 1, &away, &iv, GM_vector_t{{0, 0, 1}}, 1e-6, &options, &results),
              GM_ERR_OK);
    ASSERT_EQ(results.n_curves, 1);
    EXPECT_EQ(results.n_entities[0], 0);
    GM_BODY_imprint_cus_vec_r_f(&results);
}
