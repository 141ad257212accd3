// Surfaces of the kernel layer: records, evaluation with derivatives,
// normals and curvatures, inversion, intersections, B-surfaces and sheets.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"
#include "gmkernel/gm_geom.h"

#include <cmath>
#include "test_numbers.h"

namespace {


GM_vector_t GeomSurfV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

void geomSurfExpectNear(const GM_vector_t& a, const GM_vector_t& b, double tol = 1e-9) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], tol) << "component " << k;
}

double dot(const GM_vector_t& a, const GM_vector_t& b) {
    return a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
}

int makePlane(GM_vector_t at, GM_vector_t normal, GM_vector_t x) {
    GM_PLANE_sf_t sf{{at, normal, x}};
    int p = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &p), GM_ERR_OK);
    return p;
}

int makeCyl(double r) {
    GM_CYL_sf_t sf{{GeomSurfV(0, 0, 0), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0)}, r};
    int c = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &c), GM_ERR_OK);
    return c;
}

TEST(GeomSurf, PlaneRecordEvaluationAndInversion) {
    int p = makePlane(GeomSurfV(1, 1, 1), GeomSurfV(0, 0, 2), GeomSurfV(1, 0, 0.5));  // reference made square to the axis
    GM_PLANE_sf_t sf;
    ASSERT_EQ(GM_PLANE_ask(p, &sf), GM_ERR_OK);
    geomSurfExpectNear(sf.basis_set.location, GeomSurfV(1, 1, 1));
    geomSurfExpectNear(sf.basis_set.axis, GeomSurfV(0, 0, 1));
    geomSurfExpectNear(sf.basis_set.ref_direction, GeomSurfV(1, 0, 0));

    // Rectangular array: P, Su, Sv, Suv for one derivative each way.
    GM_vector_t d[4];
    ASSERT_EQ(GM_SURF_eval(p, GM_uv_t{{2, 3}}, 1, 1, 0, d), GM_ERR_OK);
    geomSurfExpectNear(d[0], GeomSurfV(3, 4, 1));
    geomSurfExpectNear(d[1], GeomSurfV(1, 0, 0));
    geomSurfExpectNear(d[2], GeomSurfV(0, 1, 0));
    geomSurfExpectNear(d[3], GeomSurfV(0, 0, 0));
    // Triangular array: P, Su, Sv.
    GM_vector_t t[3], n;
    ASSERT_EQ(GM_SURF_eval_with_normal(p, GM_uv_t{{2, 3}}, 1, 1, 1, t, &n), GM_ERR_OK);
    geomSurfExpectNear(t[2], GeomSurfV(0, 1, 0));
    geomSurfExpectNear(n, GeomSurfV(0, 0, 1));

    GM_uv_t uv;
    ASSERT_EQ(GM_SURF_parameterise_vector(p, GeomSurfV(-4, 6, 1), &uv), GM_ERR_OK);
    EXPECT_NEAR(uv.param[0], -5, 1e-9);
    EXPECT_NEAR(uv.param[1], 5, 1e-9);
    EXPECT_EQ(GM_SURF_parameterise_vector(p, GeomSurfV(-4, 6, 1.01), &uv), GM_ERR_not_on_curve);

    GM_uvbox_t box;
    ASSERT_EQ(GM_SURF_ask_uvbox(p, &box), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(box.param[0], -GM_SIZE_BOX);
    EXPECT_DOUBLE_EQ(box.param[3], GM_SIZE_BOX);

    GM_CYL_sf_t c;
    EXPECT_EQ(GM_CYL_ask(p, &c), GM_ERR_wrong_class);
}

TEST(GeomSurf, CylinderCurvatureIsZeroAlongTheAxisAndOneOverRadiusAround) {
    const double r = 2.0;
    int cyl = makeCyl(r);
    GM_CYL_sf_t sf;
    ASSERT_EQ(GM_CYL_ask(cyl, &sf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(sf.radius, r);
    geomSurfExpectNear(sf.basis_set.axis, GeomSurfV(0, 0, 1));

    const double u = 0.3;
    GM_vector_t n, p1, p2;
    double k1 = 0, k2 = 0;
    ASSERT_EQ(GM_SURF_eval_curvature(cyl, GM_uv_t{{u, 0.5}}, &n, &p1, &p2, &k1, &k2), GM_ERR_OK);
    geomSurfExpectNear(n, GeomSurfV(std::cos(u), std::sin(u), 0));  // pointing out of the axis
    // k1 along p1 (around the axis), k2 along p2 (the axis).
    EXPECT_NEAR(k1, 1.0 / r, 1e-12);
    EXPECT_NEAR(std::fabs(dot(p1, GeomSurfV(-std::sin(u), std::cos(u), 0))), 1.0, 1e-12);
    EXPECT_NEAR(k2, 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(p2.coord[2]), 1.0, 1e-12);

    // Inversion onto the cylinder, inside the period.
    GM_uv_t uv;
    ASSERT_EQ(GM_SURF_parameterise_vector(cyl, GeomSurfV(0, -2, 7), &uv), GM_ERR_OK);
    EXPECT_NEAR(uv.param[0], 1.5 * kPi, 1e-9);
    EXPECT_NEAR(uv.param[1], 7, 1e-9);
    EXPECT_EQ(GM_SURF_parameterise_vector(cyl, GeomSurfV(0, -2.5, 7), &uv), GM_ERR_not_on_curve);

    // A reversed copy of the surface turns its normal (and curvature) round.
    int rev = cyl;
    int ifail = -1;
    NEGENT(&rev, &ifail);
    ASSERT_EQ(ifail, GM_ERR_OK);
    GM_vector_t pos, nr;
    ASSERT_EQ(GM_SURF_parameterise_vector(rev, GeomSurfV(2, 0, 1), &uv), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_eval_with_normal(rev, uv, 0, 0, 0, &pos, &nr), GM_ERR_OK);
    geomSurfExpectNear(nr, GeomSurfV(-1, 0, 0));
    int cls = 0, nv = 0, ni = 0, sense = 0;
    double values[12];
    OUTSUR(&rev, &cls, values, &nv, &ni, nullptr, &sense, &ifail);
    EXPECT_EQ(ifail, GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_cyl);
    EXPECT_EQ(nv, 10);
    EXPECT_DOUBLE_EQ(values[9], r);
    EXPECT_EQ(sense, 1);
}

TEST(GeomSurf, ConeRecordRoundTrips) {
    GM_CONE_sf_t sf{{GeomSurfV(0, 0, 1), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0)}, 1.0, std::sin(0.25), std::cos(0.25)};
    int cone = 0;
    ASSERT_EQ(GM_CONE_create(&sf, &cone), GM_ERR_OK);
    GM_CONE_sf_t back;
    ASSERT_EQ(GM_CONE_ask(cone, &back), GM_ERR_OK);
    EXPECT_NEAR(back.radius, 1.0, 1e-15);
    EXPECT_NEAR(back.sin_half_angle, std::sin(0.25), 1e-15);
    // The v range stops at the apex.
    GM_uvbox_t box;
    ASSERT_EQ(GM_SURF_ask_uvbox(cone, &box), GM_ERR_OK);
    EXPECT_NEAR(box.param[1], -1.0 / std::sin(0.25), 1e-9);
}

TEST(GeomSurf, CurveAndSurfaceIntersections) {
    int plane = makePlane(GeomSurfV(0, 0, 1), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0));
    GM_LINE_sf_t lsf{{GeomSurfV(0, 0, 0), GeomSurfV(0, 0, 1)}};
    int line = 0;
    ASSERT_EQ(GM_LINE_create(&lsf, &line), GM_ERR_OK);
    GM_intersect_o_t o{1, 0};
    int n = 0;
    GM_intersection_t* x = nullptr;
    ASSERT_EQ(GM_SURF_intersect_curve(plane, line, GM_interval_t{{-10, 10}}, &o, &n, &x), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    EXPECT_NEAR(x[0].parameter[0], 1.0, 1e-9);
    geomSurfExpectNear(x[0].vector, GeomSurfV(0, 0, 1));
    EXPECT_EQ(x[0].type, GM_INTERSECT_simple);
    GM_MEMORY_free(x);
    ASSERT_EQ(GM_SURF_intersect_curve(plane, line, GM_interval_t{{2, 10}}, &o, &n, &x), GM_ERR_OK);
    EXPECT_EQ(n, 0);

    // A plane square to a cylinder's axis cuts it in a circle of its radius.
    int cyl = makeCyl(3.0);
    GM_SURF_intersect_surf_o_t so{};
    so.o_t_version = 1;
    int* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    ASSERT_EQ(GM_SURF_intersect_surf(plane, cyl, &so, &n, &curves, &bounds), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    GM_CIRCLE_sf_t c;
    ASSERT_EQ(GM_CIRCLE_ask(curves[0], &c), GM_ERR_OK);
    EXPECT_NEAR(c.radius, 3.0, 1e-9);
    EXPECT_NEAR(c.basis_set.location.coord[2], 1.0, 1e-9);
    EXPECT_NEAR(bounds[0].value[1] - bounds[0].value[0], 2 * kPi, 1e-9);
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);
    // The option record is read: missing or of an unknown version, refused.
    GM_SURF_intersect_surf_o_t unknown{};
    unknown.o_t_version = 99;
    for (const GM_SURF_intersect_surf_o_t* bad : {static_cast<const GM_SURF_intersect_surf_o_t*>(nullptr),
                                                   static_cast<const GM_SURF_intersect_surf_o_t*>(&unknown)}) {
        n = -1;
        EXPECT_EQ(GM_SURF_intersect_surf(plane, cyl, bad, &n, &curves, &bounds), GM_ERR_bad_argument);
        EXPECT_EQ(n, 0);
    }
}

// A cylinder and a plane through its axis meet in two lines: every bound lies
// in the model box; a box keeps each line's run inside it and drops a line
// that never enters it; a position keeps the line through it alone.
TEST(GeomSurf, SurfaceIntersectionsWithinABoxAndThroughAPosition) {
    int cyl = makeCyl(3.0);
    int plane = makePlane(GeomSurfV(0, 0, 0), GeomSurfV(0, 1, 0), GeomSurfV(1, 0, 0));
    struct Case {
        bool box;
        double lo[3], hi[3];
        bool position;
        double at[3];
        int curves;
        double zLo, zHi;  // the run along the axis
    };
    const Case cases[] = {
        {false, {}, {}, false, {}, 2, -GM_SIZE_BOX, GM_SIZE_BOX},
        {true, {-5, -1, -2}, {5, 1, 7}, false, {}, 2, -2, 7},
        {true, {0, -1, -2}, {5, 1, 7}, false, {}, 1, -2, 7},
        {true, {-1, -1, -1}, {1, 1, 1}, false, {}, 0, 0, 0},
        {false, {}, {}, true, {-3, 0, 4}, 1, -GM_SIZE_BOX, GM_SIZE_BOX},
        {true, {-5, -1, 0}, {5, 1, 1}, true, {0, 0, 0}, 2, 0, 1},
    };
    for (const Case& c : cases) {
        GM_SURF_intersect_surf_o_t o{};
        o.o_t_version = 1;
        o.have_box = c.box ? 1 : 0;
        for (int k = 0; k < 3; ++k) {
            o.box.coord[k] = c.lo[k];
            o.box.coord[k + 3] = c.hi[k];
            o.position.coord[k] = c.at[k];
        }
        o.have_position = c.position ? 1 : 0;
        int n = -1;
        int* curves = nullptr;
        GM_interval_t* bounds = nullptr;
        ASSERT_EQ(GM_SURF_intersect_surf(cyl, plane, &o, &n, &curves, &bounds), GM_ERR_OK);
        ASSERT_EQ(n, c.curves);
        for (int i = 0; i < n; ++i) {
            GM_vector_t a, b;
            ASSERT_EQ(GM_CURVE_eval(curves[i], bounds[i].value[0], 0, &a), GM_ERR_OK);
            ASSERT_EQ(GM_CURVE_eval(curves[i], bounds[i].value[1], 0, &b), GM_ERR_OK);
            EXPECT_NEAR(std::fabs(a.coord[0]), 3.0, 1e-9);
            // The curve's own range can be evaluated at both its ends.
            GM_interval_t whole;
            GM_vector_t e0, e1;
            ASSERT_EQ(GM_CURVE_ask_interval(curves[i], &whole), GM_ERR_OK);
            EXPECT_EQ(GM_CURVE_eval(curves[i], whole.value[0], 0, &e0), GM_ERR_OK);
            EXPECT_EQ(GM_CURVE_eval(curves[i], whole.value[1], 0, &e1), GM_ERR_OK);
            EXPECT_NEAR(std::min(a.coord[2], b.coord[2]), c.zLo, 1e-5);
            EXPECT_NEAR(std::max(a.coord[2], b.coord[2]), c.zHi, 1e-5);
            if (c.position && !c.box) EXPECT_NEAR(a.coord[0], -3.0, 1e-9);
        }
        GM_MEMORY_free(curves);
        GM_MEMORY_free(bounds);
    }
    // A box or position beyond the numbers the layer takes is refused.
    GM_SURF_intersect_surf_o_t o{};
    o.o_t_version = 1;
    o.have_box = 1;
    o.box.coord[3] = std::nan("");
    int n = -1;
    int* curves = nullptr;
    EXPECT_EQ(GM_SURF_intersect_surf(cyl, plane, &o, &n, &curves, nullptr), GM_ERR_bad_argument);
    o.have_box = 0;
    o.have_position = 1;
    o.position.coord[1] = 1e300;
    EXPECT_EQ(GM_SURF_intersect_surf(cyl, plane, &o, &n, &curves, nullptr), GM_ERR_bad_argument);
}

// The box of a plane face is flat: a line lying in that plane keeps its run
// across the box, whatever rounding leaves in the line's direction.
TEST(GeomSurf, SurfaceIntersectionsWithinAFlatBox) {
    const double z = 0.015;
    int top = makePlane(GeomSurfV(0, 0, z), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0));
    for (double angle : {0.1, 0.3, 0.7, 1.1, 1.9, 2.5, 3.0}) {
        SCOPED_TRACE(angle);
        const double c = std::cos(angle), s = std::sin(angle);
        int radial = makePlane(GeomSurfV(0.04, 0.02, 0), GeomSurfV(-s, c, 0), GeomSurfV(c, s, 0));
        GM_SURF_intersect_surf_o_t o{};
        o.o_t_version = 1;
        o.have_box = 1;
        const double box[6] = {0.0165, 0.0065, z, 0.0435, 0.0335, z};
        for (int k = 0; k < 6; ++k) o.box.coord[k] = box[k];
        int n = -1;
        int* curves = nullptr;
        GM_interval_t* bounds = nullptr;
        ASSERT_EQ(GM_SURF_intersect_surf(top, radial, &o, &n, &curves, &bounds), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        GM_vector_t a, b;
        ASSERT_EQ(GM_CURVE_eval(curves[0], bounds[0].value[0], 0, &a), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_eval(curves[0], bounds[0].value[1], 0, &b), GM_ERR_OK);
        const double run = std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]);
        EXPECT_GT(run, 0.005);
        GM_MEMORY_free(curves);
        GM_MEMORY_free(bounds);
    }
}

// A circle a little off a cylinder made again on it: the curve that comes
// back lies on the cylinder, and an imprint on a face of the cylinder takes
// it where it refuses the circle itself. A circle further off than the
// tolerance has no piece on the surface.
TEST(GeomSurf, CurvesMadeAgainOnASurface) {
    const int cyl = makeCyl(3.0);
    struct Case {
        double radius;
        int pieces;
    };
    const Case cases[] = {{3.0 + 5e-6, 1}, {3.0, 1}, {3.001, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        GM_CIRCLE_sf_t sf{{GeomSurfV(0, 0, 1), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0)}, c.radius};
        int circle = 0;
        ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        const GM_interval_t half{{0.0, M_PI}};
        int n = -1;
        int* made = nullptr;
        ASSERT_EQ(GM_CURVE_make_spcurves(circle, cyl, half, 0, 1, 1e-5, &n, &made), GM_ERR_OK);
        ASSERT_EQ(n, c.pieces);
        if (n == 1) {
            GM_interval_t range;
            ASSERT_EQ(GM_CURVE_ask_interval(made[0], &range), GM_ERR_OK);
            for (int i = 0; i <= 8; ++i) {
                GM_vector_t p;
                ASSERT_EQ(GM_CURVE_eval(made[0], range.value[0] + (range.value[1] - range.value[0]) * i / 8, 0, &p),
                          GM_ERR_OK);
                EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 3.0, 1e-7);
                EXPECT_NEAR(p.coord[2], 1.0, 1e-7);
            }
            // A sheet of the cylinder from z = 0 to 2: the circle off it is
            // refused, the curve made on it imprinted.
            const GM_uvbox_t box{{0.0, 0.0, 2 * M_PI, 2.0}};
            int sheet = 0, face = 0;
            ASSERT_EQ(GM_SURF_make_sheet_body(cyl, box, &sheet), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_ask_first_face(sheet, &face), GM_ERR_OK);
            int k = 0;
            int* edges = nullptr;
            if (c.radius != 3.0)
                EXPECT_EQ(GM_FACE_imprint_curve(face, circle, half, &k, &edges), GM_ERR_curve_not_on_surf);
            GM_MEMORY_free(edges);
            edges = nullptr;
            EXPECT_EQ(GM_FACE_imprint_curve(face, made[0], range, &k, &edges), GM_ERR_OK);
            EXPECT_GE(k, 1);
            GM_MEMORY_free(edges);
            GM_ENTITY_delete(1, &sheet);
        }
        GM_MEMORY_free(made);
    }
    int circle = 0;
    GM_CIRCLE_sf_t sf{{GeomSurfV(0, 0, 1), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0)}, 3.0};
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    int n = -1;
    int* made = nullptr;
    EXPECT_EQ(GM_CURVE_make_spcurves(circle, cyl, GM_interval_t{{1.0, 1.0}}, 0, 1, 1e-5, &n, &made),
              GM_ERR_bad_argument);
    EXPECT_EQ(GM_CURVE_make_spcurves(circle, cyl, GM_interval_t{{0.0, 1.0}}, 0, 1, std::nan(""), &n, &made),
              GM_ERR_bad_argument);
    EXPECT_EQ(n, 0);
}

TEST(GeomSurf, BSurfaceCopiesAndSheetsOverABox) {
    int cyl = makeCyl(1.5);
    GM_uvbox_t box{{0, 0, kPi / 2, 2}};
    int bs = 0;
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_SURF_make_bsurf(cyl, box, 1e-11, &bs, &exact), GM_ERR_OK);
    EXPECT_EQ(exact, 1);
    GM_uvbox_t bbox;
    ASSERT_EQ(GM_SURF_ask_uvbox(bs, &bbox), GM_ERR_OK);
    for (int i = 0; i <= 4; ++i) {
        double u = bbox.param[0] + (bbox.param[2] - bbox.param[0]) * i / 4.0;
        GM_vector_t p;
        ASSERT_EQ(GM_SURF_eval(bs, GM_uv_t{{u, bbox.param[1]}}, 0, 0, 0, &p), GM_ERR_OK);
        EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 1.5, 1e-12);
    }
    // Its standard record builds the same surface again.
    GM_BSURF_sf_t sf{};
    ASSERT_EQ(GM_BSURF_ask(bs, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.is_rational, 1);
    int again = 0;
    ASSERT_EQ(GM_BSURF_create(&sf, &again), GM_ERR_OK);
    GM_vector_t a, b;
    GM_SURF_eval(bs, GM_uv_t{{0.3, 0.7}}, 0, 0, 0, &a);
    GM_SURF_eval(again, GM_uv_t{{0.3, 0.7}}, 0, 0, 0, &b);
    geomSurfExpectNear(a, b, 1e-12);
    for (void* p : {(void*)sf.vertex, (void*)sf.u_knot_mult, (void*)sf.v_knot_mult, (void*)sf.u_knot,
                    (void*)sf.v_knot})
        GM_MEMORY_free(p);

    // A sheet over part of a plane has the box's area.
    int plane = makePlane(GeomSurfV(0, 0, 0), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0));
    int sheet = 0;
    ASSERT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{0, 0, 2, 3}}, &sheet), GM_ERR_OK);
    GM_mass_props_o_t mo{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 1, 0};
    double area = 0, periphery = 0;
    GM_vector_t g;
    ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &sheet, 0.0, &mo, &area, nullptr, &g, nullptr, &periphery), GM_ERR_OK);
    EXPECT_NEAR(area, 6.0, 1e-9);
    EXPECT_NEAR(periphery, 10.0, 1e-9);
    geomSurfExpectNear(g, GeomSurfV(1, 1.5, 0));
    EXPECT_EQ(GM_SURF_make_sheet_body(plane, GM_uvbox_t{{1, 0, 1, 3}}, &sheet), GM_ERR_bad_argument);
}

TEST(GeomSurf, RangeToGeometryAndCoincidence) {
    int cyl = makeCyl(1.0);
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t r;
    ASSERT_EQ(GM_GEOM_range_vector(cyl, GeomSurfV(3, 0, 5), &o, &result, &r), GM_ERR_OK);
    EXPECT_EQ(result, GM_RESULT_range_found);
    EXPECT_NEAR(r.distance, 2.0, 1e-9);
    geomSurfExpectNear(r.end[0].vector, GeomSurfV(1, 0, 5));
    EXPECT_EQ(r.end[0].entity, cyl);
    EXPECT_EQ(r.end[0].topology, 0);
    EXPECT_NEAR(r.end[0].parameters[1], 5.0, 1e-9);

    GM_range_local_o_t lo{1, 1, 1e-6, 0, 0, 0};
    int n = 0;
    GM_range_t* rs = nullptr;
    ASSERT_EQ(GM_GEOM_range_local_vector(cyl, GeomSurfV(3, 0, 5), &lo, &n, &rs), GM_ERR_OK);
    ASSERT_GE(n, 1);
    EXPECT_NEAR(rs[0].distance, 2.0, 1e-9);
    GM_MEMORY_free(rs);

    // An ellipse has two local minima from a point on its minor axis; only
    // the nearest unless all are asked for.
    GM_ELLIPSE_sf_t esf{{GeomSurfV(0, 0, 0), GeomSurfV(0, 0, 1), GeomSurfV(1, 0, 0)}, 3.0, 1.0};
    int ellipse = 0;
    ASSERT_EQ(GM_ELLIPSE_create(&esf, &ellipse), GM_ERR_OK);
    ASSERT_EQ(GM_GEOM_range_local_vector(ellipse, GeomSurfV(0, 0.5, 0), &lo, &n, &rs), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    geomSurfExpectNear(rs[0].end[0].vector, GeomSurfV(0, 1, 0));
    GM_MEMORY_free(rs);
    lo.find_all = 1;
    ASSERT_EQ(GM_GEOM_range_local_vector(ellipse, GeomSurfV(0, 0.5, 0), &lo, &n, &rs), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    EXPECT_NEAR(rs[0].distance, 0.5, 1e-9);
    EXPECT_NEAR(rs[1].distance, 1.5, 1e-9);
    geomSurfExpectNear(rs[1].end[0].vector, GeomSurfV(0, -1, 0));
    GM_MEMORY_free(rs);

    // The same cylinder made twice is coincident; a wider one is not.
    GM_logical_t co = 0;
    ASSERT_EQ(GM_GEOM_is_coincident(cyl, makeCyl(1.0), &co), GM_ERR_OK);
    EXPECT_EQ(co, 1);
    ASSERT_EQ(GM_GEOM_is_coincident(cyl, makeCyl(1.1), &co), GM_ERR_OK);
    EXPECT_EQ(co, 0);
}

}  // namespace
