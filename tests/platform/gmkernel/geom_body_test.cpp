// Geometric enquiries on bodies and their geomBodyFaces and edges: closest points
// with the entity at the minimum, mass properties, boxes, containment,
// extreme points, face intersections, edge intervals and tangents.
#include <gtest/gtest.h>

#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_estimate.h"
#include "gmkernel/gm_geom.h"
#include "gmkernel/ops_testkit.h"
#include "gmkernel/testkit.h"
#include "gmkernel/gm_topol.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include "test_numbers.h"

namespace {


GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

void expectNear(const GM_vector_t& a, const GM_vector_t& b, double tol = 1e-7) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], tol) << "component " << k;
}

int classOf(int tag) {
    int cls = 0;
    EXPECT_EQ(GM_ENTITY_ask_class(tag, &cls), GM_ERR_OK);
    return cls;
}

std::vector<int> geomBodyFaces(int body) {
    int n = 0;
    int* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<int> v(f, f + n);
    GM_MEMORY_free(f);
    return v;
}

std::vector<int> edges(int body) {
    int n = 0;
    int* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    std::vector<int> v(e, e + n);
    GM_MEMORY_free(e);
    return v;
}

// The face of a body whose surface carries the point.
int geomBodyFaceAt(int body, GM_vector_t p) {
    for (int f : geomBodyFaces(body)) {
        int s = 0;
        GM_uv_t uv;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_SURF_parameterise_vector(s, p, &uv) == GM_ERR_OK) {
            GM_FACE_contains_vectors_o_t o{2, 0, nullptr, 1, &p, 0, 0.0, 0};
            int t = 0;
            if (GM_FACE_contains_vectors(f, &o, &t) == GM_ERR_OK && t == f) return f;
        }
    }
    return 0;
}

GM_range_o_t rangeOptions() {
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    return o;
}

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK); }
    int block = 0;
};

TEST_F(BlockTest, RangeFromAPointNamesTheFaceEdgeOrVertexAtTheMinimum) {
    struct Case {
        GM_vector_t from;
        double distance;
        int cls;
        GM_vector_t nearest;
    } cases[] = {
        {V(1, 1.5, 10), 6.0, GM_CLASS_face, V(1, 1.5, 4)},
        {V(3, 1.5, 5), std::sqrt(2.0), GM_CLASS_edge, V(2, 1.5, 4)},
        {V(3, 4, 5), std::sqrt(3.0), GM_CLASS_vertex, V(2, 3, 4)},
        {V(-1, 1, 1), 1.0, GM_CLASS_face, V(0, 1, 1)},
    };
    GM_range_o_t o = rangeOptions();
    for (const Case& c : cases) {
        int result = 0;
        GM_range_t r;
        ASSERT_EQ(GM_TOPOL_range_vector(block, c.from, &o, &result, &r), GM_ERR_OK);
        ASSERT_EQ(result, GM_RESULT_range_found);
        EXPECT_NEAR(r.distance, c.distance, 1e-9);
        EXPECT_EQ(r.end[0].entity, block);
        ASSERT_NE(r.end[0].topology, 0);
        EXPECT_EQ(classOf(r.end[0].topology), c.cls);
        expectNear(r.end[0].vector, c.nearest, 1e-9);
        expectNear(r.end[1].vector, c.from, 1e-12);
        if (c.cls == GM_CLASS_vertex) {
            int point = 0;
            GM_POINT_sf_t sf;
            ASSERT_EQ(GM_VERTEX_ask_point(r.end[0].topology, &point), GM_ERR_OK);
            ASSERT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
            expectNear(sf.position, V(2, 3, 4), 1e-12);
        }
    }

    // Asking a face directly: inside it the minimum lies in the face itself
    // (topology 0) and the parameters are its surface's; at its rim an edge.
    int top = geomBodyFaceAt(block, V(1, 1.5, 4));
    ASSERT_NE(top, 0);
    int result = 0;
    GM_range_t r;
    ASSERT_EQ(GM_TOPOL_range_vector(top, V(0.5, 1, 7), &o, &result, &r), GM_ERR_OK);
    EXPECT_EQ(r.end[0].entity, top);
    EXPECT_EQ(r.end[0].topology, 0);
    int surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(top, &surf), GM_ERR_OK);
    GM_vector_t p;
    ASSERT_EQ(GM_SURF_eval(surf, GM_uv_t{{r.end[0].parameters[0], r.end[0].parameters[1]}}, 0, 0, 0, &p),
              GM_ERR_OK);
    expectNear(p, V(0.5, 1, 4), 1e-9);
    ASSERT_EQ(GM_TOPOL_range_vector(top, V(0.5, 5, 7), &o, &result, &r), GM_ERR_OK);
    EXPECT_EQ(classOf(r.end[0].topology), GM_CLASS_edge);

    // A maximum distance that the minimum exceeds gives no answer.
    o.have_max = 1;
    o.max_distance = 1.0;
    ASSERT_EQ(GM_TOPOL_range_vector(block, V(1, 1.5, 10), &o, &result, &r), GM_ERR_OK);
    EXPECT_EQ(result, GM_RANGE_not_found);
}

TEST_F(BlockTest, RangeBetweenEntitiesArraysAndLocalMinima) {
    // A line beside the block, and a point body below it.
    GM_LINE_sf_t lsf{{V(5, 0, 0), V(0, 0, 1)}};
    int line = 0;
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    GM_range_o_t o = rangeOptions();
    int result = 0;
    GM_range_t r;
    ASSERT_EQ(GM_TOPOL_range(block, line, &o, &result, &r), GM_ERR_OK);
    ASSERT_EQ(result, GM_RESULT_range_found);
    EXPECT_NEAR(r.distance, 3.0, 1e-9);
    EXPECT_EQ(r.end[1].entity, line);
    EXPECT_EQ(r.end[1].topology, 0);

    GM_POINT_sf_t psf{V(1, 1.5, -2)};
    int point = 0, minimum = 0;
    ASSERT_EQ(GM_POINT_create(&psf, &point), GM_ERR_OK);
    ASSERT_EQ(GM_POINT_make_minimum_body(point, &minimum), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(minimum, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_minimum);
    ASSERT_EQ(GM_TOPOL_range(minimum, block, &o, &result, &r), GM_ERR_OK);
    EXPECT_NEAR(r.distance, 2.0, 1e-9);
    EXPECT_EQ(classOf(r.end[0].topology), GM_CLASS_vertex);
    EXPECT_EQ(classOf(r.end[1].topology), GM_CLASS_face);

    // The nearest of several edges.
    std::vector<int> es = edges(block);
    ASSERT_EQ(es.size(), 12u);
    ASSERT_EQ(GM_TOPOL_range_array_vector((int)es.size(), es.data(), V(1, -1, -1), &o, &result, &r), GM_ERR_OK);
    ASSERT_EQ(result, GM_RESULT_range_found);
    EXPECT_NEAR(r.distance, std::sqrt(2.0), 1e-9);
    EXPECT_EQ(classOf(r.end[0].entity), GM_CLASS_edge);
    EXPECT_EQ(r.end[0].topology, 0);
    EXPECT_NEAR(r.end[0].parameters[0], 1.0, 1e-9);  // the x-axis edge, parameter along it
    ASSERT_EQ(GM_TOPOL_range_array(2, es.data(), minimum, &o, &result, &r), GM_ERR_OK);
    EXPECT_EQ(result, GM_RESULT_range_found);

    // Local minima against the body, as the callers filter them.
    GM_range_local_o_t lo{2, 0, 0.0, GM_RANGE_topology_all, 0, 0};
    int n = 0;
    GM_range_t* rs = nullptr;
    ASSERT_EQ(GM_TOPOL_range_local_vector(block, V(2, 1, 1), &lo, &n, &rs), GM_ERR_OK);
    ASSERT_GE(n, 1);
    EXPECT_NEAR(rs[0].distance, 0.0, 1e-9);
    EXPECT_EQ(rs[0].end[0].entity, block);
    EXPECT_EQ(classOf(rs[0].end[0].topology), GM_CLASS_face);
    GM_MEMORY_free(rs);
}

TEST_F(BlockTest, MassPropertiesBoxAndContainment) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_yes, 1, 0};
    double volume = 0, mass = 0, periphery = 0, inertia[9];
    GM_vector_t g;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &block, 0.0, &o, &volume, &mass, &g, inertia, &periphery), GM_ERR_OK);
    EXPECT_NEAR(volume, 24.0, 1e-9);
    EXPECT_NEAR(mass, 24.0, 1e-9);
    EXPECT_NEAR(periphery, 52.0, 1e-9);
    expectNear(g, V(1, 1.5, 2), 1e-9);
    // About the centre: Ixx = m (b^2 + c^2) / 12.
    EXPECT_NEAR(inertia[0], 24.0 * (9 + 16) / 12.0, 1e-7);
    EXPECT_NEAR(inertia[1], 0.0, 1e-7);

    // One face: its area; one edge: its length.
    int top = geomBodyFaceAt(block, V(1, 1.5, 4));
    double area = 0;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &top, 0.0, &o, &area, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(area, 6.0, 1e-9);

    GM_box_t box;
    ASSERT_EQ(GM_TOPOL_find_box(block, &box), GM_ERR_OK);
    const double want[6] = {0, 0, 0, 2, 3, 4};
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box.coord[k], want[k], 1e-6);

    struct {
        GM_vector_t p;
        int answer;
    } cases[] = {{V(1, 1, 1), GM_CLASSIFY_inside},
                 {V(5, 5, 5), GM_CLASSIFY_outside},
                 {V(1, 1, -1e-3), GM_CLASSIFY_outside},
                 {V(0, 1, 1), GM_CLASSIFY_on},
                 {V(2, 3, 4), GM_CLASSIFY_on}};
    for (const auto& c : cases) {
        int answer = 0;
        ASSERT_EQ(GM_BODY_contains_vector(block, c.p, &answer), GM_ERR_OK);
        EXPECT_EQ(answer, c.answer) << c.p.coord[0] << " " << c.p.coord[1] << " " << c.p.coord[2];
    }
    int answer = 0;
    EXPECT_EQ(GM_BODY_contains_vector(top, V(0, 0, 0), &answer), GM_ERR_wrong_class);
}

TEST_F(BlockTest, FaceContainmentExtremesAndIntersections) {
    int top = geomBodyFaceAt(block, V(1, 1.5, 4));
    ASSERT_NE(top, 0);
    GM_vector_t pts[5] = {V(1, 1.5, 4), V(2, 1.5, 4), V(2, 3, 4), V(5, 5, 4), V(1, 1.5, 3)};
    GM_FACE_contains_vectors_o_t o{2, 0, nullptr, 5, pts, 0, 0.0, 0};
    int slots[5];
    ASSERT_EQ(GM_FACE_contains_vectors(top, &o, slots), GM_ERR_OK);
    EXPECT_EQ(slots[0], top);
    EXPECT_EQ(classOf(slots[1]), GM_CLASS_edge);
    EXPECT_EQ(classOf(slots[2]), GM_CLASS_vertex);
    EXPECT_EQ(slots[3], 0);
    EXPECT_EQ(slots[4], 0);

    GM_uvbox_t uvbox;
    ASSERT_EQ(GM_FACE_find_uvbox(top, &uvbox), GM_ERR_OK);
    EXPECT_NEAR((uvbox.param[2] - uvbox.param[0]) * (uvbox.param[3] - uvbox.param[1]), 6.0, 1e-9);

    // The top face is flat: the highest point is decided by the tie-breakers.
    GM_vector_t at;
    int topol = 0;
    ASSERT_EQ(GM_FACE_find_extreme(top, V(0, 0, 1), V(1, 0, 0), V(0, 1, 0), &at, &topol), GM_ERR_OK);
    expectNear(at, V(2, 3, 4));
    EXPECT_EQ(classOf(topol), GM_CLASS_vertex);
    ASSERT_EQ(GM_FACE_find_extreme(top, V(0, 0, 1), V(-1, 0, 0), V(0, -1, 0), &at, &topol), GM_ERR_OK);
    expectNear(at, V(0, 0, 4));
    // Along x the face's extreme is an edge side, broken by y.
    ASSERT_EQ(GM_FACE_find_extreme(top, V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), &at, &topol), GM_ERR_OK);
    expectNear(at, V(2, 3, 4));

    // A vertical line through the face hits it once, inside.
    GM_LINE_sf_t lsf{{V(1, 1.5, -1), V(0, 0, 1)}};
    int line = 0;
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    int n = 0;
    GM_intersection_t* x = nullptr;
    ASSERT_EQ(GM_FACE_intersect_curve(top, line, GM_interval_t{{0, 500}}, nullptr, &n, &x), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(x[0].parameter[0], 5.0, 1e-9);
    EXPECT_EQ(x[0].topology, top);
    EXPECT_EQ(x[0].type, GM_INTERSECT_face_simple);
    GM_MEMORY_free(x);
    // A line that meets the face's plane outside the face does not hit it.
    lsf.basis_set.location = V(7, 1.5, -1);
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_intersect_curve(top, line, GM_interval_t{{0, 500}}, nullptr, &n, &x), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    // A line in the face's plane meets it where it enters and leaves it, on
    // its edges; one starting inside the face only where it leaves.
    const struct {
        GM_vector_t from;
        std::vector<double> at;
    } inPlane[] = {{V(-1, 1.5, 4), {1.0, 3.0}}, {V(1, 1.5, 4), {1.0}}};
    for (const auto& row : inPlane) {
        GM_LINE_sf_t along{{row.from, V(1, 0, 0)}};
        ASSERT_EQ(GM_LINE_create(&along, &line), GM_ERR_OK);
        ASSERT_EQ(GM_FACE_intersect_curve(top, line, GM_interval_t{{0, 500}}, nullptr, &n, &x), GM_ERR_OK);
        ASSERT_EQ(n, static_cast<int>(row.at.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(x[i].parameter[0], row.at[i], 1e-7);
            EXPECT_EQ(classOf(x[i].topology), GM_CLASS_edge);
        }
        if (n == 2) {
            EXPECT_EQ(x[0].type, GM_INTERSECT_face_coi_start);
            EXPECT_EQ(x[1].type, GM_INTERSECT_face_coi_end);
        }
        GM_MEMORY_free(x);
    }

    // The top face against a vertical sheet through x = 1: a segment of length 3.
    GM_PLANE_sf_t psf{{V(1, 0, 0), V(1, 0, 0), V(0, 1, 0)}};
    int plane = 0, sheet = 0;
    ASSERT_EQ(GM_PLANE_create(&psf, &plane), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{-10, -10, 10, 10}}, &sheet), GM_ERR_OK);
    std::vector<int> sf = geomBodyFaces(sheet);
    ASSERT_EQ(sf.size(), 1u);
    int* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    ASSERT_EQ(GM_FACE_intersect_face(top, sf[0], nullptr, &n, &curves, &bounds), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    double len = 0;
    ASSERT_EQ(GM_CURVE_find_length(curves[0], bounds[0], &len), GM_ERR_OK);
    EXPECT_NEAR(len, 3.0, 1e-7);
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);

    // The side face at y = 0 against sheets in the plane of the bottom: one
    // well beyond the face meets it along the whole bottom edge (length 2),
    // one ending at x = 1 along half of it; each answer is a curve of its
    // own, never the edge's.
    const int side = geomBodyFaceAt(block, V(1, 0, 2));
    std::vector<int> edgeCurves;
    for (int e : edges(block)) {
        int c = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(e, &c), GM_ERR_OK);
        edgeCurves.push_back(c);
    }
    GM_PLANE_sf_t bsf{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}};
    int bottomPlane = 0;
    ASSERT_EQ(GM_PLANE_create(&bsf, &bottomPlane), GM_ERR_OK);
    const struct {
        GM_uvbox_t box;
        double length;
    } sheets[] = {{GM_uvbox_t{{-10, -10, 10, 10}}, 2.0}, {GM_uvbox_t{{-10, -10, 1, 10}}, 1.0}};
    for (const auto& row : sheets) {
        int bottomSheet = 0;
        ASSERT_EQ(GM_SURF_make_sheet_body(bottomPlane, row.box, &bottomSheet), GM_ERR_OK);
        ASSERT_EQ(GM_FACE_intersect_face(side, geomBodyFaces(bottomSheet)[0], nullptr, &n, &curves, &bounds), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        ASSERT_EQ(GM_CURVE_find_length(curves[0], bounds[0], &len), GM_ERR_OK);
        EXPECT_NEAR(len, row.length, 1e-7);
        EXPECT_EQ(std::count(edgeCurves.begin(), edgeCurves.end(), curves[0]), 0);
        GM_MEMORY_free(curves);
        GM_MEMORY_free(bounds);
    }

    // Opposite geomBodyFaces lie on different planes; a face and its surface coincide.
    int bottom = geomBodyFaceAt(block, V(1, 1.5, 0));
    int topSurf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(top, &topSurf), GM_ERR_OK);
    GM_logical_t co = 1;
    ASSERT_EQ(GM_GEOM_is_coincident(top, bottom, &co), GM_ERR_OK);
    EXPECT_EQ(co, 0);
    ASSERT_EQ(GM_GEOM_is_coincident(top, topSurf, &co), GM_ERR_OK);
    EXPECT_EQ(co, 1);
}

// A point of the top face's plane (or near it) is named by the vertex or
// edge it lies on within the tolerance, else by the face when inside it:
// just within and just beyond the tolerance of an edge, a vertex and the
// plane, clear of the boundary by a little more, and beyond the face's
// corners, asked as a position and as the (u, v) of its foot.
TEST_F(BlockTest, FaceContainmentAtTheToleranceOfEdgesVerticesAndPlane) {
    int top = geomBodyFaceAt(block, V(1, 1.5, 4));
    ASSERT_NE(top, 0);
    int surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(top, &surf), GM_ERR_OK);
    constexpr double kIn = 0.5 * GM_LINEAR_TOLERANCE, kOut = 2 * GM_LINEAR_TOLERANCE, kClear = 1e-5;
    const struct {
        const char* name;
        GM_vector_t p;
        int cls;  // 0: contained by nothing
    } cases[] = {
        {"middle", V(1, 1.5, 4), GM_CLASS_face},
        {"middle, above within tolerance", V(1, 1.5, 4 + kIn), GM_CLASS_face},
        {"middle, above beyond tolerance", V(1, 1.5, 4 + kOut), 0},
        {"middle, below beyond tolerance", V(1, 1.5, 4 - kOut), 0},
        {"on the edge x = 2", V(2, 1.5, 4), GM_CLASS_edge},
        {"inside the edge within tolerance", V(2 - kIn, 1.5, 4), GM_CLASS_edge},
        {"outside the edge within tolerance", V(2 + kIn, 1.5, 4), GM_CLASS_edge},
        {"above the edge within tolerance", V(2, 1.5, 4 + kIn), GM_CLASS_edge},
        {"inside the edge, clear of it", V(2 - kClear, 1.5, 4), GM_CLASS_face},
        {"outside the edge, clear of it", V(2 + kClear, 1.5, 4), 0},
        {"inside the edge y = 0, clear of it", V(1, kClear, 4), GM_CLASS_face},
        {"outside the edge y = 0, clear of it", V(1, -kClear, 4), 0},
        {"at the corner", V(2, 3, 4), GM_CLASS_vertex},
        {"inside the corner within tolerance", V(2 - kIn, 3 - kIn, 4), GM_CLASS_vertex},
        {"outside the corner within tolerance", V(2 + kIn, 3 + kIn, 4 - kIn), GM_CLASS_vertex},
        {"inside the corner, clear of it", V(2 - kClear, 3 - kClear, 4), GM_CLASS_face},
        {"beyond the corner, clear of it", V(2 + kClear, 3 + kClear, 4), 0},
        {"far beyond the corner", V(50, 60, 4), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GM_FACE_contains_vectors_o_t o{2, 0, nullptr, 1, &c.p, 0, 0.0, 0};
        int got = -1;
        ASSERT_EQ(GM_FACE_contains_vectors(top, &o, &got), GM_ERR_OK);
        if (c.cls == 0) {
            EXPECT_EQ(got, 0);
        } else {
            ASSERT_NE(got, 0);
            EXPECT_EQ(classOf(got), c.cls);
            if (c.cls == GM_CLASS_face) {
                EXPECT_EQ(got, top);
            }
        }
        // its foot on the plane, asked as a position and by its (u, v)
        const GM_vector_t foot = V(c.p.coord[0], c.p.coord[1], 4);
        GM_uv_t uv{};
        ASSERT_EQ(GM_SURF_parameterise_vector(surf, foot, &uv), GM_ERR_OK);
        GM_FACE_contains_vectors_o_t both{2, 1, &uv, 1, &foot, 0, 0.0, 0};
        int footIn[2] = {-1, -1};
        ASSERT_EQ(GM_FACE_contains_vectors(top, &both, footIn), GM_ERR_OK);
        EXPECT_EQ(footIn[0], footIn[1]);
        if (std::fabs(c.p.coord[2] - 4) <= GM_LINEAR_TOLERANCE) {
            EXPECT_EQ(footIn[1], got);
        }
    }
}

TEST_F(BlockTest, EdgeIntervalsEndTangentsAndPlanarity) {
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    for (int e : edges(block)) {
        GM_interval_t iv;
        ASSERT_EQ(GM_EDGE_find_interval(e, &iv), GM_ERR_OK);
        GM_vector_t s, ts, f, tf;
        ASSERT_EQ(GM_EDGE_find_end_tangents(e, &s, &ts, &f, &tf), GM_ERR_OK);
        double length = 0;
        ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &e, 0.0, &o, &length, nullptr, nullptr, nullptr, nullptr),
                  GM_ERR_OK);
        GM_vector_t d = V(f.coord[0] - s.coord[0], f.coord[1] - s.coord[1], f.coord[2] - s.coord[2]);
        double chord = std::sqrt(d.coord[0] * d.coord[0] + d.coord[1] * d.coord[1] + d.coord[2] * d.coord[2]);
        EXPECT_NEAR(chord, length, 1e-9);
        EXPECT_NEAR(iv.value[1] - iv.value[0], length, 1e-9);
        // The tangents run from the start to the end.
        expectNear(ts, V(d.coord[0] / chord, d.coord[1] / chord, d.coord[2] / chord), 1e-12);
        expectNear(tf, ts, 1e-12);
        GM_logical_t planar = 0;
        ASSERT_EQ(GM_EDGE_is_planar(e, &planar, nullptr), GM_ERR_OK);
        EXPECT_EQ(planar, 1);
    }
    // A reversed edge starts at the other end; its interval stays the curve's.
    int e0 = edges(block)[0];
    GM_vector_t s0, t0, f0, u0, s1, t1, f1, u1;
    GM_interval_t iv0, iv1;
    ASSERT_EQ(GM_EDGE_find_end_tangents(e0, &s0, &t0, &f0, &u0), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_find_interval(e0, &iv0), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_reverse(e0), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_find_end_tangents(e0, &s1, &t1, &f1, &u1), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_find_interval(e0, &iv1), GM_ERR_OK);
    expectNear(s1, f0);
    expectNear(f1, s0);
    expectNear(t1, V(-t0.coord[0], -t0.coord[1], -t0.coord[2]));
    EXPECT_DOUBLE_EQ(iv1.value[0], iv0.value[0]);
    EXPECT_DOUBLE_EQ(iv1.value[1], iv0.value[1]);

    int top = geomBodyFaceAt(block, V(1, 1.5, 4));
    GM_interval_t iv;
    EXPECT_EQ(GM_EDGE_find_interval(top, &iv), GM_ERR_wrong_class);
}

TEST(GeomBody, EstimatedVolumeAndAreaAreCloseToTheClosedFormsAndZeroWithoutASolid) {
    struct Case {
        const char* name;
        std::function<int(GM_tag_t*)> make;
        double volume, area, tolerance;
    };
    const double R = 3.0, r = 1.0;
    const Case cases[] = {
        {"block", [](GM_tag_t* b) { return GM_TEST_make_block(4, 3, 2, b); }, 24.0, 52.0, 1e-9},
        {"cylinder", [](GM_tag_t* b) { return GM_TEST_make_cylinder(1.0, 2.0, b); }, 2 * kPi, 6 * kPi, 1e-2},
        {"sphere", [](GM_tag_t* b) { return GM_TEST_make_sphere(2.0, b); }, 32.0 / 3.0 * kPi, 16 * kPi, 1e-2},
        {"torus", [&](GM_tag_t* b) { return GM_TEST_make_torus(R, r, b); }, 2 * kPi * kPi * R * r * r,
         4 * kPi * kPi * R * r, 1e-2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t body = 0;
        ASSERT_EQ(c.make(&body), GM_ERR_OK);
        double volume = 0, area = 0;
        ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &volume, &area), GM_ERR_OK);
        EXPECT_NEAR(volume, c.volume, c.tolerance * c.volume);
        EXPECT_NEAR(area, c.area, c.tolerance * c.area);
        GM_ENTITY_delete(1, &body);
    }
    // A solid turned inside out measures negative, as the result check needs.
    GM_tag_t turned = 0;
    int applied = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &turned), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_arm_result_fault(4, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_apply_result_fault(turned, &applied), GM_ERR_OK);
    ASSERT_EQ(applied, 1);
    double inverted = 0, inverted_area = 0;
    ASSERT_EQ(GM_BODY_estimate_volume_and_area(turned, &inverted, &inverted_area), GM_ERR_OK);
    EXPECT_NEAR(inverted, -24.0, 1e-9);
    GM_ENTITY_delete(1, &turned);
    // A sheet encloses nothing; a face is no body; outputs are required.
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 3, 0, &sheet), GM_ERR_OK);
    double volume = -1, area = -1;
    ASSERT_EQ(GM_BODY_estimate_volume_and_area(sheet, &volume, &area), GM_ERR_OK);
    EXPECT_EQ(volume, 0.0);
    EXPECT_EQ(area, 0.0);
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(geomBodyFaces(sheet)[0], &volume, &area), GM_ERR_wrong_class);
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(sheet, nullptr, &area), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(0, &volume, &area), GM_ERR_bad_tag);
    GM_ENTITY_delete(1, &sheet);
}

TEST(GeomBody, CylinderSphereAndTorusMeasuresAndCurvatures) {
    int cyl = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(1.0, 2.0, &cyl), GM_ERR_OK);
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 1, 0};
    double volume = 0, area = 0;
    GM_vector_t g;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &cyl, 0.0, &o, &volume, nullptr, &g, nullptr, &area), GM_ERR_OK);
    EXPECT_NEAR(volume, 2 * kPi, 1e-9);
    EXPECT_NEAR(area, 6 * kPi, 1e-9);
    expectNear(g, V(0, 0, 1), 1e-9);

    // The side face: its surface is the cylinder; the range finds it.
    GM_range_o_t ro = rangeOptions();
    int result = 0;
    GM_range_t r;
    ASSERT_EQ(GM_TOPOL_range_vector(cyl, V(3, 0, 1), &ro, &result, &r), GM_ERR_OK);
    EXPECT_NEAR(r.distance, 2.0, 1e-9);
    int side = r.end[0].topology;
    ASSERT_EQ(classOf(side), GM_CLASS_face);
    int surf = 0;
    ASSERT_EQ(GM_FACE_ask_surf(side, &surf), GM_ERR_OK);
    GM_CYL_sf_t csf;
    ASSERT_EQ(GM_CYL_ask(surf, &csf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(csf.radius, 1.0);
    GM_vector_t n, p1, p2;
    double k1, k2;
    ASSERT_EQ(GM_SURF_eval_curvature(surf, GM_uv_t{{0.4, 1.0}}, &n, &p1, &p2, &k1, &k2), GM_ERR_OK);
    EXPECT_NEAR(k1, 1.0, 1e-12);
    EXPECT_NEAR(k2, 0.0, 1e-12);
    // Along x the side's extreme is its seam line; the tie goes to the top,
    // where the ring edge holds the point. Points on the seam are in the face.
    GM_vector_t at;
    int topol = 0;
    ASSERT_EQ(GM_FACE_find_extreme(side, V(1, 0, 0), V(0, 0, 1), V(0, 1, 0), &at, &topol), GM_ERR_OK);
    expectNear(at, V(1, 0, 2));
    EXPECT_EQ(classOf(topol), GM_CLASS_edge);
    GM_vector_t pts[3] = {V(1, 0, 1), V(0, 1, 2), V(0, 1, 2.5)};
    GM_FACE_contains_vectors_o_t co{2, 0, nullptr, 3, pts, 0, 0.0, 0};
    int slots[3];
    ASSERT_EQ(GM_FACE_contains_vectors(side, &co, slots), GM_ERR_OK);
    EXPECT_EQ(slots[0], side);
    EXPECT_EQ(classOf(slots[1]), GM_CLASS_edge);
    EXPECT_EQ(slots[2], 0);
    // A line across the side face meets it twice, once on its seam.
    GM_LINE_sf_t lsf{{V(-5, 0, 1), V(1, 0, 0)}};
    int line = 0, nx = 0;
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    GM_intersection_t* x = nullptr;
    ASSERT_EQ(GM_FACE_intersect_curve(side, line, GM_interval_t{{0, 500}}, nullptr, &nx, &x), GM_ERR_OK);
    ASSERT_EQ(nx, 2);
    EXPECT_NEAR(x[0].parameter[0], 4.0, 1e-9);
    EXPECT_NEAR(x[1].parameter[0], 6.0, 1e-9);
    EXPECT_EQ(x[0].topology, side);
    EXPECT_EQ(x[1].topology, side);
    GM_MEMORY_free(x);
    // The circular edges are planar, with the axis as their plane's normal.
    for (int e : edges(cyl)) {
        GM_logical_t planar = 0;
        GM_vector_t normal;
        ASSERT_EQ(GM_EDGE_is_planar(e, &planar, &normal), GM_ERR_OK);
        EXPECT_EQ(planar, 1);
        EXPECT_NEAR(std::fabs(normal.coord[2]), 1.0, 1e-9);
    }

    int sphere = 0;
    ASSERT_EQ(GM_TEST_make_sphere(2.0, &sphere), GM_ERR_OK);
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &sphere, 0.0, &o, &volume, nullptr, &g, nullptr, &area), GM_ERR_OK);
    EXPECT_NEAR(volume, 4.0 / 3.0 * kPi * 8.0, 1e-8);
    EXPECT_NEAR(area, 16 * kPi, 1e-8);
    std::vector<int> sf = geomBodyFaces(sphere);
    ASSERT_EQ(sf.size(), 1u);
    ASSERT_EQ(GM_FACE_ask_surf(sf[0], &surf), GM_ERR_OK);
    GM_SPHERE_sf_t ssf;
    ASSERT_EQ(GM_SPHERE_ask(surf, &ssf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(ssf.radius, 2.0);
    ASSERT_EQ(GM_SURF_eval_curvature(surf, GM_uv_t{{0.3, 0.2}}, &n, &p1, &p2, &k1, &k2), GM_ERR_OK);
    EXPECT_NEAR(k1, 0.5, 1e-12);
    EXPECT_NEAR(k2, 0.5, 1e-12);
    GM_uv_t suv;
    ASSERT_EQ(GM_SURF_parameterise_vector(surf, V(0, 0, 2), &suv), GM_ERR_OK);  // the pole
    ASSERT_EQ(GM_TOPOL_range_vector(sphere, V(3, 4, 0), &ro, &result, &r), GM_ERR_OK);
    EXPECT_NEAR(r.distance, 3.0, 1e-9);
    expectNear(r.end[0].vector, V(1.2, 1.6, 0), 1e-9);
    int inside = 0;
    ASSERT_EQ(GM_BODY_contains_vector(sphere, V(1, 1, 1), &inside), GM_ERR_OK);
    EXPECT_EQ(inside, GM_CLASSIFY_inside);
    ASSERT_EQ(GM_BODY_contains_vector(sphere, V(1.2, 1.2, 1.2), &inside), GM_ERR_OK);
    EXPECT_EQ(inside, GM_CLASSIFY_outside);

    const double R = 3.0, rr = 1.0;
    int torus = 0;
    ASSERT_EQ(GM_TEST_make_torus(R, rr, &torus), GM_ERR_OK);
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &torus, 0.0, &o, &volume, nullptr, &g, nullptr, &area), GM_ERR_OK);
    EXPECT_NEAR(volume, 2 * kPi * kPi * R * rr * rr, 1e-8);
    EXPECT_NEAR(area, 4 * kPi * kPi * R * rr, 1e-8);
    sf = geomBodyFaces(torus);
    ASSERT_EQ(sf.size(), 1u);
    ASSERT_EQ(GM_FACE_ask_surf(sf[0], &surf), GM_ERR_OK);
    GM_TORUS_sf_t tsf;
    ASSERT_EQ(GM_TORUS_ask(surf, &tsf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(tsf.major_radius, R);
    EXPECT_DOUBLE_EQ(tsf.minor_radius, rr);
    // On the outer equator: 1/r round the tube, 1/(R + r) round the axis.
    GM_uv_t uv;
    ASSERT_EQ(GM_SURF_parameterise_vector(surf, V(R + rr, 0, 0), &uv), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval_curvature(surf, uv, &n, &p1, &p2, &k1, &k2), GM_ERR_OK);
    expectNear(n, V(1, 0, 0), 1e-12);
    EXPECT_NEAR(k1, 1.0 / rr, 1e-12);
    EXPECT_NEAR(std::fabs(p1.coord[2]), 1.0, 1e-12);
    EXPECT_NEAR(k2, 1.0 / (R + rr), 1e-12);
    EXPECT_NEAR(std::fabs(p2.coord[1]), 1.0, 1e-12);
    // On the inner equator the surface is saddle-shaped.
    ASSERT_EQ(GM_SURF_parameterise_vector(surf, V(R - rr, 0, 0), &uv), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval_curvature(surf, uv, &n, &p1, &p2, &k1, &k2), GM_ERR_OK);
    EXPECT_NEAR(k1, 1.0 / rr, 1e-12);
    EXPECT_NEAR(k2, -1.0 / (R - rr), 1e-12);
}

}  // namespace

namespace {

// A point strictly inside a face: on the face, away from its edges, also
// where the middle of the face's parameter box falls into a hole.
TEST(GeomBody, InteriorPointOfAFaceAvoidsItsHoleAndEdges) {
    struct Case {
        double holeRadius;
    } cases[] = {{0.0}, {4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holeRadius);
        int sheet = 0;
        ASSERT_EQ(GM_TEST_make_sheet(10, 10, c.holeRadius, &sheet), GM_ERR_OK);
        int n = 0;
        int* geomBodyFaces = nullptr;
        ASSERT_EQ(GM_BODY_ask_faces(sheet, &n, &geomBodyFaces), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        int face = geomBodyFaces[0];
        GM_MEMORY_free(geomBodyFaces);
        GM_vector_t p{};
        ASSERT_EQ(GM_FACE_find_interior_point(face, &p), GM_ERR_OK);
        EXPECT_NEAR(p.coord[2], 0.0, 1e-9);
        const double margin = std::min({p.coord[0], p.coord[1], 10 - p.coord[0], 10 - p.coord[1]});
        EXPECT_GT(margin, 1e-3);
        const double fromCentre = std::hypot(p.coord[0] - 5, p.coord[1] - 5);
        if (c.holeRadius > 0) {
            EXPECT_GT(fromCentre, c.holeRadius + 1e-3);
        }
    }
    GM_vector_t p{};
    EXPECT_EQ(GM_FACE_find_interior_point(0, &p), GM_ERR_bad_tag);
}

// Which points of its plane a plane face holds, over a grid and at points
// chosen to be hard: on the lines of its edges beyond their ends (a ray from
// the point may run along an edge or through a vertex) and just either side
// of its edges. The geomBodyFaces: the top of a block with an L-shaped hole and a
// square one (also turned about a slanted axis, so the face's plane is
// slanted and its edges lie on no axis), a hexagon, and a square with a
// round hole (a curved edge).
TEST(GeomBody, PlaneFaceContainmentAgreesWithTheFacesOutline) {
    constexpr double kTop = 5.0;
    auto inBox = [](double x, double y, double x0, double y0, double x1, double y1) {
        return x > x0 && x < x1 && y > y0 && y < y1;
    };
    // the pocketed block's top in its own (x, y): 1 on the face, 0 off it
    auto pocketedTop = [&](double x, double y) {
        if (!inBox(x, y, 0, 0, 20, 20)) return 0;
        const bool hole = inBox(x, y, 2, 2, 6, 6) || inBox(x, y, 5, 2, 9, 6) || inBox(x, y, 2, 5, 6, 9) ||
                          inBox(x, y, 12, 12, 16, 16);
        return hole ? 0 : 1;
    };
    auto pocketedBlock = [&]() {
        int block = 0;
        EXPECT_EQ(GM_TEST_make_block(20, 20, kTop, &block), GM_ERR_OK);
        // three overlapping pockets make an L, one more a square
        EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 3, 2, 3, 2, 4, kTop, 2), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 1, 12, 4, kTop, 2), GM_ERR_OK);
        return block;
    };
    // points on edge lines past their ends, and either side of edges
    const std::vector<std::pair<double, double>> hard = {
        {1, 2},       {10, 2},       {2, 1},       {2, 10},      {7, 9},       {10, 6},      {6, 10},
        {1, 6},       {11, 12},      {18, 16},     {12, 18},     {16, 11},     {1, 9},       {10, 9},
        {2 - 1e-5, 4}, {2 + 1e-5, 4}, {6 + 1e-5, 7}, {6 - 1e-5, 7}, {12 - 1e-5, 14}, {12 + 1e-5, 14},
        {20 - 1e-5, 10}, {20 + 1e-5, 10}, {4, 9 + 1e-5}, {4, 9 - 1e-5}, {7, 6 + 1e-5}, {7, 6 - 1e-5}};
    struct Part {
        const char* name;
        std::function<int()> make;
        GM_vector_t onFace;                       // a point of the face, in the part's own frame
        std::function<int(double, double)> holds;  // 1 on, 0 off, -1 too near to tell
        double angle;                             // the part turned about (1, 1, 1) through the origin
    } parts[] = {
        {"pocketed block", pocketedBlock, V(1, 1, kTop), pocketedTop, 0.0},
        {"pocketed block, turned", pocketedBlock, V(1, 1, kTop), pocketedTop, 0.7},
        {"hexagon", [] { int b = 0; EXPECT_EQ(GM_TEST_make_prism(6, 5, kTop, &b), GM_ERR_OK); return b; },
         V(0, 0, kTop),
         [](double x, double y) {
             const double apothem = 5 * std::cos(kPi / 6);
             // inside every edge's line, or outside one of them
             bool in = true, out = false;
             for (int k = 0; k < 6; ++k) {
                 const double a = kPi / 6 + k * kPi / 3;
                 const double d = x * std::cos(a) + y * std::sin(a) - apothem;
                 in = in && d < -1e-3;
                 out = out || d > 1e-3;
             }
             return in ? 1 : out ? 0 : -1;
         },
         0.0},
        {"square with a round hole",
         [] { int b = 0; EXPECT_EQ(GM_TEST_make_sheet(10, 10, 4, &b), GM_ERR_OK); return b; }, V(1, 1, 0),
         [](double x, double y) {
             const double r = std::hypot(x - 5, y - 5);
             if (x < -1e-3 || y < -1e-3 || x > 10 + 1e-3 || y > 10 + 1e-3 || r < 4 - 1e-3) return 0;
             if (x > 1e-3 && y > 1e-3 && x < 10 - 1e-3 && y < 10 - 1e-3 && r > 4 + 1e-3) return 1;
             return -1;
         },
         0.0},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.name);
        const int body = part.make();
        // turning the part turns every point asked about with it
        int turn = 0;
        ASSERT_EQ(GM_TRANSF_create_rotation(V(0, 0, 0), V(1, 1, 1), part.angle, &turn), GM_ERR_OK);
        if (part.angle != 0.0) {
            ASSERT_EQ(GM_BODY_transform(body, turn, 1e-6, nullptr, nullptr), GM_ERR_OK);
        }
        GM_TRANSF_sf_t m{};
        ASSERT_EQ(GM_TRANSF_ask(turn, &m), GM_ERR_OK);
        auto turned = [&](double x, double y, double z) {
            GM_vector_t q{};
            for (int r = 0; r < 3; ++r)
                q.coord[r] = m.matrix[r][0] * x + m.matrix[r][1] * y + m.matrix[r][2] * z + m.matrix[r][3];
            return q;
        };
        const double z = part.onFace.coord[2];
        const int face = geomBodyFaceAt(body, turned(part.onFace.coord[0], part.onFace.coord[1], z));
        ASSERT_NE(face, 0);
        std::vector<std::pair<double, double>> points = hard;
        for (double x = -0.65; x < 21; x += 0.7)
            for (double y = -0.65; y < 21; y += 0.7) points.push_back({x, y});
        int asked = 0;
        for (const auto& [x, y] : points) {
            const int want = part.holds(x, y);
            if (want < 0) continue;
            GM_vector_t p = turned(x, y, z);
            GM_FACE_contains_vectors_o_t o{2, 0, nullptr, 1, &p, 0, 0.0, 0};
            int got = -1;
            ASSERT_EQ(GM_FACE_contains_vectors(face, &o, &got), GM_ERR_OK);
            EXPECT_EQ(got, want ? face : 0) << "at " << x << ", " << y;
            ++asked;
        }
        EXPECT_GT(asked, 500);
    }
}

}  // namespace

// The deviation of one edge from another at evenly spread samples: a
// parallel line stays at its offset, samples beyond the end of a shorter
// edge measure to that end and say so, and a bad count or entity is refused.
TEST(EdgeDeviation, SamplesMeasureToTheOtherEdge) {
    auto lineEdge = [](GM_vector_t a, GM_vector_t b) {
        GM_vector_t p[] = {a, b};
        int wire = 0;
        EXPECT_EQ(GM_TEST_make_polyline(2, p, &wire), GM_ERR_OK);
        return edges(wire).front();
    };
    const int base = lineEdge(V(0, 0, 0), V(4, 0, 0));
    const int parallel = lineEdge(V(0, 1, 0), V(4, 1, 0));
    const int shorter = lineEdge(V(0, 0, 0), V(2, 0, 0));
    struct Row {
        const char* name;
        int other, samples, status;
        std::vector<double> deviations;
    } rows[] = {
        {"parallel, midpoint", parallel, 1, GM_ERR_OK, {1.0}},
        {"parallel, four samples", parallel, 4, GM_ERR_OK, {1.0, 1.0, 1.0, 1.0}},
        {"itself", base, 3, GM_ERR_OK, {0.0, 0.0, 0.0}},
        {"past the end of a shorter edge", shorter, 4, GM_ERR_deviation_outside, {0.0, 0.0, 0.5, 1.5}},
    };
    for (const Row& row : rows) {
        std::vector<double> d(size_t(row.samples), -1.0);
        EXPECT_EQ(GM_EDGE_find_deviation(base, row.other, row.samples, d.data()), row.status) << row.name;
        for (size_t k = 0; k < d.size(); ++k) EXPECT_NEAR(d[k], row.deviations[k], 1e-9) << row.name << " " << k;
    }
    double d = 0;
    EXPECT_EQ(GM_EDGE_find_deviation(base, parallel, 0, &d), GM_ERR_bad_argument);
    EXPECT_EQ(GM_EDGE_find_deviation(base, parallel, 1, nullptr), GM_ERR_bad_argument);
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    EXPECT_NE(GM_EDGE_find_deviation(base, block, 1, &d), GM_ERR_OK);
}
