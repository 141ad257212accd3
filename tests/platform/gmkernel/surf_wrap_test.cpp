// Planar curves wrapped onto planes, cylinders, cones and B-surfaces (an
// extruded profile exactly, a bump approximately): lengths along the
// sheet kept, the wrapped curves on the surface, unfit sheets refused; the
// periodic-face and loose-edge enquiries.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"
#include "gmkernel/gm_pick.h"
#include "gmkernel/gm_wrap.h"
#include "gm_fixture.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kWrapMm = 1e-3;
constexpr double kFit = 1e-6;

GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

int Line(GM_vector_t at, GM_vector_t dir) {
    GM_LINE_sf_t sf{{at, dir}};
    int line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

int Circle(GM_vector_t centre, GM_vector_t normal, GM_vector_t x, double r) {
    GM_CIRCLE_sf_t sf{{centre, normal, x}, r};
    int c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

struct Wrapped {
    int err = -1, status = -1, curve = 0;
    GM_interval_t interval{};
    double length = 0;
};

Wrapped Wrap(int surf, const GM_axis2_t& plane, int curve, GM_interval_t t) {
    Wrapped w;
    w.err = GM_SURF_wrap_planar_curve(surf, &plane, curve, t, kFit, &w.curve, &w.interval, &w.status);
    if (w.err == GM_ERR_OK && w.status == 0) GM_CURVE_find_length(w.curve, w.interval, &w.length);
    return w;
}

GM_vector_t At(int curve, double t) {
    GM_vector_t p{};
    GM_CURVE_eval(curve, t, 0, &p);
    return p;
}

double Dist(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

class SurfWrap : public ::testing::Test {
protected:
    void SetUp() override {
        GM_CYL_sf_t cyl{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}, 20 * kWrapMm};
        ASSERT_EQ(GM_CYL_create(&cyl, &cylinder_), GM_ERR_OK);
    }
    int cylinder_ = 0;
    // Touching the cylinder along x = 20, x across the axis.
    GM_axis2_t touching_{V(20 * kWrapMm, 0, 0), V(1, 0, 0), V(0, 1, 0)};
};

}  // namespace

TEST_F(SurfWrap, CylinderKeepsLengthsAlongTheSheet) {
    const double s = 1 / std::sqrt(2.0);
    struct Case {
        const char* what;
        int curve;
        GM_interval_t t;
        double length;  // mm
        int cls;
    };
    const Case cases[] = {
        {"line across the axis: an arc", Line(V(20 * kWrapMm, 0, 0), V(0, 1, 0)), {{0, 10 * kWrapMm}}, 10, GM_CLASS_circle},
        {"line back across the axis", Line(V(20 * kWrapMm, 0, 0), V(0, -1, 0)), {{0, 10 * kWrapMm}}, 10, GM_CLASS_circle},
        {"line along the axis", Line(V(20 * kWrapMm, 0, 0), V(0, 0, 1)), {{0, 6 * kWrapMm}}, 6, GM_CLASS_line},
        {"45 degree line: a helix", Line(V(20 * kWrapMm, 0, 0), V(0, s, s)), {{0, std::sqrt(200.0) * kWrapMm}},
         std::sqrt(200.0), GM_CLASS_bcurve},
        {"circle of radius 3: on an ellipse of the surface",
         Circle(V(20 * kWrapMm, 5 * kWrapMm, 10 * kWrapMm), V(1, 0, 0), V(0, 1, 0), 3 * kWrapMm), {{0, 2 * std::numbers::pi}},
         6 * std::numbers::pi, GM_CLASS_bcurve},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Wrapped w = Wrap(cylinder_, touching_, c.curve, c.t);
        ASSERT_EQ(w.err, GM_ERR_OK);
        ASSERT_EQ(w.status, GM_WRAP_status_ok);
        EXPECT_EQ(gmtest::cls(w.curve), c.cls);
        EXPECT_NEAR(w.length / kWrapMm, c.length, 1e-6);
        // On the surface everywhere.
        for (int i = 0; i <= 8; ++i) {
            const GM_vector_t p = At(w.curve, w.interval.value[0] + (w.interval.value[1] - w.interval.value[0]) * i / 8);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 20 * kWrapMm, 1e-8);
        }
    }
    // The 45 degree line ends half a radian round, 10 up.
    const Wrapped helix = Wrap(cylinder_, touching_, Line(V(20 * kWrapMm, 0, 0), V(0, s, s)),
                               GM_interval_t{{0, std::sqrt(200.0) * kWrapMm}});
    const GM_vector_t end = At(helix.curve, helix.interval.value[1]);
    EXPECT_LT(Dist(end, V(20 * kWrapMm * std::cos(0.5), 20 * kWrapMm * std::sin(0.5), 10 * kWrapMm)), 1e-8);
}

TEST_F(SurfWrap, PlaneMovesAndUnfitSheetsAreRefused) {
    // A parallel plane: the curve moved along the normal, same class and length.
    GM_PLANE_sf_t plane{{V(0, 0, 50 * kWrapMm), V(0, 0, -1), V(1, 0, 0)}};
    int pl = 0;
    ASSERT_EQ(GM_PLANE_create(&plane, &pl), GM_ERR_OK);
    const int circle = Circle(V(0, 0, 0), V(0, 0, 1), V(1, 0, 0), 3 * kWrapMm);
    const GM_axis2_t sketch{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)};
    const Wrapped moved = Wrap(pl, sketch, circle, GM_interval_t{{0, 2 * std::numbers::pi}});
    ASSERT_EQ(moved.status, GM_WRAP_status_ok);
    EXPECT_EQ(gmtest::cls(moved.curve), GM_CLASS_circle);
    EXPECT_NEAR(moved.length / kWrapMm, 6 * std::numbers::pi, 1e-9);
    EXPECT_NEAR(At(moved.curve, 1.0).coord[2], 50 * kWrapMm, 1e-12);

    struct Case {
        const char* what;
        int surf;
        GM_axis2_t plane;
    };
    const Case unfit[] = {
        {"plane at an angle", pl, {V(0, 0, 0), V(0, 1, 1), V(1, 0, 0)}},
        {"cylinder axis across the sheet", cylinder_, {V(0, 0, 20 * kWrapMm), V(0, 0, 1), V(1, 0, 0)}},
        {"cylinder axis inclined to the sheet", cylinder_, {V(20 * kWrapMm, 0, 0), V(1, 0, 0.1), V(0, 1, 0)}},
    };
    for (const Case& c : unfit) {
        SCOPED_TRACE(c.what);
        const GM_vector_t o = c.plane.location;
        const int line = Line(o, c.plane.ref_direction);
        const Wrapped w = Wrap(c.surf, c.plane, line, GM_interval_t{{0, 5 * kWrapMm}});
        EXPECT_EQ(w.err, GM_ERR_OK);
        EXPECT_EQ(w.status, GM_WRAP_status_not_developed);
        EXPECT_EQ(w.curve, 0);
    }
    // Bad numbers and a curve off the sketch plane are refused before any work.
    const double nan = std::nan("");
    int out = 0, status = 0;
    GM_interval_t wi{};
    const int line = Line(V(20 * kWrapMm, 0, 0), V(0, 1, 0));
    EXPECT_EQ(GM_SURF_wrap_planar_curve(cylinder_, &touching_, line, GM_interval_t{{0, nan}}, kFit, &out, &wi, &status),
              GM_ERR_bad_argument);
    EXPECT_EQ(GM_SURF_wrap_planar_curve(cylinder_, &touching_, line, GM_interval_t{{0, 1e-3}}, 0, &out, &wi, &status),
              GM_ERR_bad_argument);
    const int off = Line(V(21 * kWrapMm, 0, 0), V(0, 1, 0));
    EXPECT_EQ(GM_SURF_wrap_planar_curve(cylinder_, &touching_, off, GM_interval_t{{0, 1e-3}}, kFit, &out, &wi, &status),
              GM_ERR_bad_argument);
}

TEST(SurfWrapCone, TouchingSheetUnrollsExactly) {
    // Radius 20 at the base, 10 at height 30: the apex at 60. The axis runs
    // down from the base so that the radius grows along it.
    const double sinA = 20 / std::hypot(20.0, 60.0), cosA = 60 / std::hypot(20.0, 60.0);
    GM_CONE_sf_t sf{{V(0, 0, 0), V(0, 0, -1), V(1, 0, 0)}, 20 * kWrapMm, sinA, cosA};
    int cone = 0;
    ASSERT_EQ(GM_CONE_create(&sf, &cone), GM_ERR_OK);
    // The sheet touches along the generator in the x-z plane.
    const double gl = std::hypot(20.0, 60.0);
    const GM_vector_t up = V(-20 / gl, 0, 60 / gl);  // along the contact generator, towards the apex
    const GM_axis2_t sheet{V(20 * kWrapMm, 0, 0), V(60 / gl, 0, 20 / gl), V(0, 1, 0)};
    auto onGenerator = [&](double fromBaseMm) {
        return V(20 * kWrapMm + up.coord[0] * fromBaseMm * kWrapMm, 0, up.coord[2] * fromBaseMm * kWrapMm);
    };
    struct Case {
        const char* what;
        int curve;
        GM_interval_t t;
        double length;
    };
    GM_vector_t start = onGenerator(10);
    start.coord[1] = -5 * kWrapMm;
    const Case cases[] = {
        {"line across the generator", Line(start, V(0, 1, 0)), {{0, 10 * kWrapMm}}, 10},
        {"circle of radius 3", Circle(onGenerator(15), sheet.axis, V(0, 1, 0), 3 * kWrapMm),
         {{0, 2 * std::numbers::pi}}, 6 * std::numbers::pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Wrapped w = Wrap(cone, sheet, c.curve, c.t);
        ASSERT_EQ(w.err, GM_ERR_OK);
        ASSERT_EQ(w.status, GM_WRAP_status_ok);
        EXPECT_NEAR(w.length / kWrapMm, c.length, 1e-6);
        // On the cone: the radius at each height.
        for (int i = 0; i <= 8; ++i) {
            const GM_vector_t p = At(w.curve, w.interval.value[0] + (w.interval.value[1] - w.interval.value[0]) * i / 8);
            EXPECT_NEAR(std::hypot(p.coord[0], p.coord[1]), 20 * kWrapMm - p.coord[2] / 3, 1e-8);
        }
    }
    // A sheet through the apex at another angle does not touch.
    const GM_axis2_t cutting{V(0, 0, 60 * kWrapMm), V(1, 0, 0), V(0, 1, 0)};
    const Wrapped w = Wrap(cone, cutting, Line(V(0, 0, 60 * kWrapMm), V(0, 1, 0)), GM_interval_t{{0, 5 * kWrapMm}});
    EXPECT_EQ(w.status, GM_WRAP_status_not_developed);
}

TEST(FacePeriodic, CylinderSideIsPeriodicItsCapsAreNot) {
    GM_CYL_sf_t cyl{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}, 20 * kWrapMm};
    int body = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&cyl, GM_interval_t{{0, 40 * kWrapMm}}, &body), GM_ERR_OK);
    int periodic = 0, plain = 0;
    for (int f : gmtest::list(GM_BODY_ask_faces, body)) {
        int answer = 0;
        ASSERT_EQ(GM_FACE_is_periodic(f, &answer), GM_ERR_OK);
        (answer == GM_FACE_periodic_yes ? periodic : plain) += 1;
    }
    EXPECT_EQ(periodic, 1);
    EXPECT_EQ(plain, 2);
    int answer = 0;
    EXPECT_EQ(GM_FACE_is_periodic(body, &answer), GM_ERR_wrong_class);
    // The shell of a solid lists no loose edges; a wire body's shell lists its edges.
    for (int s : gmtest::list(GM_BODY_ask_shells, body)) EXPECT_TRUE(gmtest::list(GM_SHELL_ask_wireframe_edges, s).empty());
    const std::vector<int> edges = gmtest::list(GM_BODY_ask_edges, body);
    int wire = 0;
    GM_EDGE_make_wire_body_o_t o{1, 1, 1, 0, 1e-6};
    ASSERT_EQ(GM_EDGE_make_wire_body(static_cast<int>(edges.size()), edges.data(), &o, &wire, nullptr), GM_ERR_OK);
    std::size_t loose = 0;
    for (int s : gmtest::list(GM_BODY_ask_shells, wire)) loose += gmtest::list(GM_SHELL_ask_wireframe_edges, s).size();
    EXPECT_EQ(loose, gmtest::list(GM_BODY_ask_edges, wire).size());
}

namespace {

// A B-surface of 5 x n_v poles (mm), cubic in u, over knots 0, 1, 2 in u and
// 0, 1 in v: n_v = 2 is degree 1 in v, n_v = 4 cubic.
int BSurface(const std::vector<GM_vector_t>& poles, int nV) {
    std::vector<double> vertex;
    for (const GM_vector_t& p : poles)
        for (double c : p.coord) vertex.push_back(c * kWrapMm);
    int uMult[] = {4, 1, 4};
    int vMult[] = {nV, nV};
    double uKnots[] = {0, 1, 2}, vKnots[] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = 3;
    sf.v_degree = nV - 1;
    sf.n_u_vertices = 5;
    sf.n_v_vertices = nV;
    sf.vertex_dim = 3;
    sf.vertex = vertex.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = 3;
    sf.n_v_knots = 2;
    sf.u_knot_mult = uMult;
    sf.v_knot_mult = vMult;
    sf.u_knot = uKnots;
    sf.v_knot = vKnots;
    int s = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &s), GM_ERR_OK);
    return s;
}

// The plane tangent to the surface at uv, x along the u direction.
GM_axis2_t TangentPlane(int surf, double u, double v) {
    GM_vector_t d[4]{};
    EXPECT_EQ(GM_SURF_eval(surf, GM_uv_t{{u, v}}, 1, 1, false, d), GM_ERR_OK);
    const GM_vector_t& su = d[1];
    const GM_vector_t& sv = d[2];
    GM_vector_t n = V(su.coord[1] * sv.coord[2] - su.coord[2] * sv.coord[1],
                      su.coord[2] * sv.coord[0] - su.coord[0] * sv.coord[2],
                      su.coord[0] * sv.coord[1] - su.coord[1] * sv.coord[0]);
    const double nn = std::hypot(n.coord[0], n.coord[1], n.coord[2]);
    const double nu = std::hypot(su.coord[0], su.coord[1], su.coord[2]);
    return GM_axis2_t{d[0], V(n.coord[0] / nn, n.coord[1] / nn, n.coord[2] / nn),
                      V(su.coord[0] / nu, su.coord[1] / nu, su.coord[2] / nu)};
}

// A point of the sketch plane at sketch coordinates (a, b) mm.
GM_vector_t OnPlane(const GM_axis2_t& p, double a, double b) {
    const GM_vector_t& n = p.axis;
    const GM_vector_t& x = p.ref_direction;
    const GM_vector_t y = V(n.coord[1] * x.coord[2] - n.coord[2] * x.coord[1],
                            n.coord[2] * x.coord[0] - n.coord[0] * x.coord[2],
                            n.coord[0] * x.coord[1] - n.coord[1] * x.coord[0]);
    GM_vector_t out{};
    for (int k = 0; k < 3; ++k) out.coord[k] = p.location.coord[k] + (a * x.coord[k] + b * y.coord[k]) * kWrapMm;
    return out;
}

struct SketchCurve {
    const char* what;
    int curve;
    GM_interval_t t;
    double length;  // mm
};

std::vector<SketchCurve> SketchOn(const GM_axis2_t& p) {
    const auto line = [&](const char* what, double a0, double b0, double a1, double b1) {
        const GM_vector_t from = OnPlane(p, a0, b0), to = OnPlane(p, a1, b1);
        const double length = Dist(from, to);
        const GM_vector_t dir =
            V((to.coord[0] - from.coord[0]) / length, (to.coord[1] - from.coord[1]) / length,
              (to.coord[2] - from.coord[2]) / length);
        return SketchCurve{what, Line(from, dir), GM_interval_t{{0, length}}, length / kWrapMm};
    };
    return {line("across, 10", 0, 0, 10, 0), line("back across, 10", 0, 0, -10, 0),
            line("up, 10", 0, -5, 0, 5), line("45 degrees", -5, -5, 5, 5),
            SketchCurve{"circle of radius 3", Circle(OnPlane(p, 2, 4), p.axis, p.ref_direction, 3 * kWrapMm),
                        GM_interval_t{{0, 2 * std::numbers::pi}}, 6 * std::numbers::pi}};
}

}  // namespace

// A wavy profile extruded square to its plane (a B-surface of degree 1 along
// the extrusion): the iso-curves are parallel geodesics, so the wrap keeps
// every length; curves beyond the surface are skipped (14) or, partly
// beyond, refused (5); a sheet not tangent to it is refused (5).
TEST(SurfWrapBSurface, ExtrudedProfileKeepsLengths) {
    const double wave[5][2] = {{0, 0}, {10, 8}, {20, -8}, {30, 8}, {40, 0}};
    std::vector<GM_vector_t> poles;
    for (const auto& w : wave)
        for (double z : {0.0, 40.0}) poles.push_back(V(w[0], w[1], z));
    const int surf = BSurface(poles, 2);
    const GM_axis2_t plane = TangentPlane(surf, 1.0, 0.5);
    for (const SketchCurve& c : SketchOn(plane)) {
        SCOPED_TRACE(c.what);
        const Wrapped w = Wrap(surf, plane, c.curve, c.t);
        ASSERT_EQ(w.err, GM_ERR_OK);
        ASSERT_EQ(w.status, GM_WRAP_status_ok);
        EXPECT_NEAR(w.length / kWrapMm, c.length, 1e-6);
        // On the surface along its whole length.
        for (int i = 0; i <= 8; ++i) {
            const GM_vector_t p = At(w.curve, w.interval.value[0] + (w.interval.value[1] - w.interval.value[0]) * i / 8);
            GM_uv_t uv{};
            ASSERT_EQ(GM_SURF_parameterise_vector(surf, p, &uv), GM_ERR_OK);
            GM_vector_t foot{};
            ASSERT_EQ(GM_SURF_eval(surf, uv, 0, 0, false, &foot), GM_ERR_OK);
            EXPECT_LT(Dist(p, foot), 1e-8);
        }
    }
    // The plane touches at z = 20: 30 up lies wholly beyond the top (14);
    // from 10 to 30 up only partly (5).
    const auto up = [&](double b0, double b1) {
        const GM_vector_t from = OnPlane(plane, 0, b0), to = OnPlane(plane, 0, b1);
        const double length = Dist(from, to);
        const int line = Line(from, V((to.coord[0] - from.coord[0]) / length, (to.coord[1] - from.coord[1]) / length,
                                      (to.coord[2] - from.coord[2]) / length));
        return Wrap(surf, plane, line, GM_interval_t{{0, length}});
    };
    const double topSign = plane.axis.coord[0] * plane.ref_direction.coord[1] -
                           plane.axis.coord[1] * plane.ref_direction.coord[0];  // y's z component
    const double toTop = topSign > 0 ? 1 : -1;
    EXPECT_EQ(up(30 * toTop, 35 * toTop).status, GM_WRAP_status_outside);
    EXPECT_EQ(up(10 * toTop, 30 * toTop).status, GM_WRAP_status_not_developed);
    // A sheet tilted off the tangent plane.
    GM_axis2_t tilted = plane;
    tilted.axis = V(plane.axis.coord[0] * 0.8 + 0.6 * plane.ref_direction.coord[0],
                    plane.axis.coord[1] * 0.8 + 0.6 * plane.ref_direction.coord[1],
                    plane.axis.coord[2] * 0.8 + 0.6 * plane.ref_direction.coord[2]);
    tilted.ref_direction = V(plane.ref_direction.coord[0] * 0.8 - 0.6 * plane.axis.coord[0],
                             plane.ref_direction.coord[1] * 0.8 - 0.6 * plane.axis.coord[1],
                             plane.ref_direction.coord[2] * 0.8 - 0.6 * plane.axis.coord[2]);
    const GM_vector_t o = tilted.location;
    EXPECT_EQ(Wrap(surf, tilted, Line(o, tilted.ref_direction), GM_interval_t{{0, 5 * kWrapMm}}).status,
              GM_WRAP_status_not_developed);
}

// A doubly curved patch (a bump 4 high over 40 x 40, the sheet tangent at
// its middle): the iso-curves through the touching point are still followed
// exactly, so the lines along them keep their lengths; curves leaving them
// do not. Measured: the 45 degree line of 14.142136 comes out 14.149532
// (+0.052 %), the circle of 6 pi = 18.849556 comes out 18.846481 (-0.016 %).
TEST(SurfWrapBSurface, BumpChangesLengthsALittle) {
    std::vector<GM_vector_t> poles;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            const double bump = (i >= 1 && i <= 3 && (j == 1 || j == 2)) ? 4 : 0;
            poles.push_back(V(10.0 * i, 40.0 * j / 3, bump));
        }
    const int surf = BSurface(poles, 4);
    const GM_axis2_t plane = TangentPlane(surf, 1.0, 0.5);
    const double measured[] = {10, 10, 10, 14.149532, 18.846481};
    const std::vector<SketchCurve> sketch = SketchOn(plane);
    for (std::size_t i = 0; i < sketch.size(); ++i) {
        const SketchCurve& c = sketch[i];
        SCOPED_TRACE(c.what);
        const Wrapped w = Wrap(surf, plane, c.curve, c.t);
        ASSERT_EQ(w.err, GM_ERR_OK);
        ASSERT_EQ(w.status, GM_WRAP_status_ok);
        EXPECT_NEAR(w.length / kWrapMm, measured[i], 1e-5);
        EXPECT_LT(std::fabs(w.length / kWrapMm - c.length) / c.length, 1e-3);
    }
}
