// Mass properties of bodies on spline, swept, revolved and offset surfaces
// against their figures in closed form: the volume, area, length, centre
// and moments the kernel hands out (GM_TOPOL_eval_mass_props, the volume and
// area estimate, the tests' own GM_TEST_ask_mass) to 1e-9 relative.
//
// OCCT's own integration misses most of them: its adaptive form (relative
// error 1e-9 asked) gives the arc segment prism's volume 0.32% high and its
// area 0.14% high, the spline cylinder's, cone's, sphere's and torus's
// volumes and areas about 1e-7 low, the revolved parabola's volume 1e-6 low,
// and the spline torus's moments off by 7e-5; its fixed-order form is
// further off.

#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/mass_testkit.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kRelative = 1e-9;
const double pi = std::acos(-1.0);

// The parabolic arc of the cases (chord 20, height 2.5): y = 2.5 - 10 w^2
// along w in [-1/2, 1/2], ds = 20 sqrt(1 + w^2) dw: its length, and the
// integral of its height over its length.
double sqrtIntegral(double a) { return (a * std::sqrt(1 + a * a) + std::asinh(a)) / 2; }
double squareSqrtIntegral(double a) {
    return a * (1 + 2 * a * a) * std::sqrt(1 + a * a) / 8 - std::asinh(a) / 8;
}
const double parabolaLength = 40 * sqrtIntegral(0.5);
const double parabolaHeightIntegral = 40 * (2.5 * sqrtIntegral(0.5) - 10 * squareSqrtIntegral(0.5));
const double parabolaArea = 2.0 / 3.0 * 20 * 2.5;

struct Figures {
    double amount = 0, periphery = 0;
    GM_vector_t centre{};
    double inertia[9] = {};  // about the centre
};

Figures massProps(GM_tag_t body) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_yes;
    o.periphery = 1;
    Figures f;
    double mass = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &f.amount, &mass, &f.centre, f.inertia, &f.periphery),
              GM_ERR_OK);
    return f;
}

// The amount and periphery alone (the route that skips centre and moments).
Figures amounts(GM_tag_t body) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_no;
    o.m_of_i = GM_MASS_m_of_i_no;
    o.periphery = 1;
    Figures f;
    double mass = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &f.amount, &mass, nullptr, nullptr, &f.periphery),
              GM_ERR_OK);
    return f;
}

void expectNear(double got, double truth, double scale, const std::string& what) {
    EXPECT_NEAR(got, truth, kRelative * scale) << what;
}

GM_tag_t make(int kind) {
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_mass_case(kind, &body), GM_ERR_OK);
    return body;
}

TEST(FaceMass, SolidsVolumeAndAreaInClosedForm) {
    const double seg = 100.0 / 2 * (3 - std::sin(3.0));
    const struct {
        const char* name;
        int kind;
        double volume, area;
    } cases[] = {
        {"arc segment prism", GM_TEST_MASS_arc_segment_prism, 5 * seg, 2 * seg + 5 * (10 * 3 + 20 * std::sin(1.5))},
        {"parabola prism", GM_TEST_MASS_parabola_prism, 5 * parabolaArea, 2 * parabolaArea + 5 * (parabolaLength + 20)},
        {"spline cylinder", GM_TEST_MASS_spline_cylinder, 63 * pi, 60 * pi},
        {"spline cone", GM_TEST_MASS_spline_cone, 56 * pi, 6 * pi * std::sqrt(40.0) + 20 * pi},
        {"spline sphere", GM_TEST_MASS_spline_sphere, 500 * pi / 3, 100 * pi},
        {"spline torus", GM_TEST_MASS_spline_torus, 48 * pi * pi, 48 * pi * pi},
        // (Pappus: the segment's centroid 2/5 of its height from the chord)
        {"revolved parabola", GM_TEST_MASS_revolved_parabola, 2 * pi * 9 * parabolaArea,
         2 * pi * 8 * 20 + 2 * pi * (8 * parabolaLength + parabolaHeightIntegral)},
    };
    for (const auto& c : cases) {
        const GM_tag_t body = make(c.kind);
        const Figures all = massProps(body), only = amounts(body);
        expectNear(all.amount, c.volume, c.volume, std::string(c.name) + " volume");
        expectNear(all.periphery, c.area, c.area, std::string(c.name) + " area");
        expectNear(only.amount, c.volume, c.volume, std::string(c.name) + " volume, amounts only");
        expectNear(only.periphery, c.area, c.area, std::string(c.name) + " area, amounts only");
        double volume = 0, area = 0;
        ASSERT_EQ(GM_BODY_estimate_volume_and_area(body, &volume, &area), GM_ERR_OK);
        expectNear(volume, c.volume, c.volume, std::string(c.name) + " estimated volume");
        expectNear(area, c.area, c.area, std::string(c.name) + " estimated area");
        double mass = 0;
        ASSERT_EQ(GM_TEST_ask_mass(body, &mass), GM_ERR_OK);
        expectNear(mass, c.volume, c.volume, std::string(c.name) + " test oracle");
    }
}

TEST(FaceMass, SolidCentresAndMoments) {
    // Solids of density 1 about their centres: the cylinder (radius 3,
    // height 7), the sphere (radius 5), the torus (radii 6 and 2).
    const double cyl = 63 * pi, sph = 500 * pi / 3, tor = 48 * pi * pi;
    const struct {
        const char* name;
        int kind;
        double cz, ixx, izz;
    } cases[] = {
        {"spline cylinder", GM_TEST_MASS_spline_cylinder, 3.5, cyl * (3 * 9 + 49) / 12, cyl * 9 / 2},
        {"spline sphere", GM_TEST_MASS_spline_sphere, 0, 0.4 * sph * 25, 0.4 * sph * 25},
        {"spline torus", GM_TEST_MASS_spline_torus, 0, tor * (4 * 36 + 5 * 4) / 8, tor * (36 + 3 * 4.0 / 4)},
    };
    for (const auto& c : cases) {
        const Figures f = massProps(make(c.kind));
        const double size = 10;
        expectNear(f.centre.coord[0], 0, size, std::string(c.name) + " centre x");
        expectNear(f.centre.coord[1], 0, size, std::string(c.name) + " centre y");
        expectNear(f.centre.coord[2], c.cz, size, std::string(c.name) + " centre z");
        expectNear(f.inertia[0], c.ixx, c.izz, std::string(c.name) + " Ixx");
        expectNear(f.inertia[4], c.ixx, c.izz, std::string(c.name) + " Iyy");
        expectNear(f.inertia[8], c.izz, c.izz, std::string(c.name) + " Izz");
        for (int k : {1, 2, 3, 5, 6, 7}) expectNear(f.inertia[k], 0, c.izz, std::string(c.name) + " product");
    }
}

TEST(FaceMass, SheetsAreaCentreAndMoments) {
    // Thin sheets of density 1 about their centres: the holed plate (a
    // B-spline face, either way round), the spline cylinder's side (radius
    // 3, height 7) and a half cylinder's offset surface (radius 4).
    const double plate = 200 - 9 * pi, side = 42 * pi, half = 28 * pi;
    const struct {
        const char* name;
        int kind;
        double area, perimeter;
        double cx, cy, cz;
        double ixx, iyy, izz;
    } cases[] = {
        {"holed spline plate", GM_TEST_MASS_spline_holed_sheet, plate, 60 + 6 * pi, 10, 5, 0,
         200 * 100.0 / 12 - 9 * pi * 9 / 4, 200 * 400.0 / 12 - 9 * pi * 9 / 4, 200 * 500.0 / 12 - 9 * pi * 9 / 2},
        {"reversed holed spline plate", GM_TEST_MASS_reversed_holed_sheet, plate, 60 + 6 * pi, 10, 5, 0,
         200 * 100.0 / 12 - 9 * pi * 9 / 4, 200 * 400.0 / 12 - 9 * pi * 9 / 4, 200 * 500.0 / 12 - 9 * pi * 9 / 2},
        {"spline cylinder side", GM_TEST_MASS_spline_cylinder_side, side, 12 * pi, 0, 0, 3.5, side * (4.5 + 49.0 / 12),
         side * (4.5 + 49.0 / 12), side * 9},
        // (a half shell of radius 4 from angle 0 to pi: its centre 2R/pi
        // off the axis; its moments about the axis and across it, moved to
        // the centre)
        {"offset half cylinder", GM_TEST_MASS_offset_half_cylinder, half, 8 * pi + 14, 0, 8 / pi, 3.5,
         half * (8 + 49.0 / 12) - half * 64 / (pi * pi), half * (8 + 49.0 / 12), half * 16 - half * 64 / (pi * pi)},
    };
    for (const auto& c : cases) {
        const GM_tag_t body = make(c.kind);
        const Figures f = massProps(body);
        expectNear(f.amount, c.area, c.area, std::string(c.name) + " area");
        expectNear(f.periphery, c.perimeter, c.perimeter, std::string(c.name) + " perimeter");
        expectNear(f.centre.coord[0], c.cx, 10, std::string(c.name) + " centre x");
        expectNear(f.centre.coord[1], c.cy, 10, std::string(c.name) + " centre y");
        expectNear(f.centre.coord[2], c.cz, 10, std::string(c.name) + " centre z");
        expectNear(f.inertia[0], c.ixx, c.izz, std::string(c.name) + " Ixx");
        expectNear(f.inertia[4], c.iyy, c.izz, std::string(c.name) + " Iyy");
        expectNear(f.inertia[8], c.izz, c.izz, std::string(c.name) + " Izz");
        for (int k : {1, 2, 3, 5, 6, 7}) expectNear(f.inertia[k], 0, c.izz, std::string(c.name) + " product");
        double mass = 0;
        ASSERT_EQ(GM_TEST_ask_mass(body, &mass), GM_ERR_OK);
        expectNear(mass, c.area, c.area, std::string(c.name) + " test oracle");
    }
}

TEST(FaceMass, EachFaceOfASolidInClosedForm) {
    // The parabola prism's faces one by one: its spline side 5 times the
    // arc's length, its flat side 5 x 20, its caps the segment's area.
    const GM_tag_t body = make(GM_TEST_MASS_parabola_prism);
    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    ASSERT_EQ(n, 4);
    std::vector<double> areas;
    for (int i = 0; i < n; ++i) areas.push_back(massProps(faces[i]).amount);
    GM_MEMORY_free(faces);
    std::sort(areas.begin(), areas.end());
    expectNear(areas[0], parabolaArea, parabolaArea, "cap");
    expectNear(areas[1], parabolaArea, parabolaArea, "cap");
    expectNear(areas[2], 100, 100, "flat side");
    expectNear(areas[3], 5 * parabolaLength, 5 * parabolaLength, "spline side");
}

TEST(FaceMass, SplineEdgesLengthAndCentre) {
    // The parabola prism's edges: the two arcs (at z = 0 and 5, centred at
    // x = 10 and the arc's mean height), the two chords, the two uprights
    // at the profile's two corners.
    const GM_tag_t body = make(GM_TEST_MASS_parabola_prism);
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    ASSERT_EQ(n, 6);
    std::vector<double> lengths;
    int arcs = 0;
    for (int i = 0; i < n; ++i) {
        const Figures f = massProps(edges[i]);
        lengths.push_back(f.amount);
        if (f.amount > 20.5) {
            ++arcs;
            expectNear(f.centre.coord[0], 10, 10, "arc centre x");
            expectNear(f.centre.coord[1], parabolaHeightIntegral / parabolaLength, 10, "arc centre y");
        }
    }
    GM_MEMORY_free(edges);
    EXPECT_EQ(arcs, 2);
    std::sort(lengths.begin(), lengths.end());
    for (int i = 0; i < 2; ++i) expectNear(lengths[static_cast<std::size_t>(i)], 5, 5, "upright");
    for (int i = 2; i < 4; ++i) expectNear(lengths[static_cast<std::size_t>(i)], 20, 20, "chord");
    for (int i = 4; i < 6; ++i) expectNear(lengths[static_cast<std::size_t>(i)], parabolaLength, parabolaLength, "arc");
}

// A profile with a fitted degree-4 spline side (through (0, 0), (10, 17),
// (20, -13), (30, 19), (40, 0), closed by lines down to y = -30) swept 5 up:
// its side face on a swept spline surface.
TEST(FaceMass, SweptSplineSideAgainstItsCurve) {
    const GM_vector_t through[5] = {{{0, 0, 0}}, {{10, 17, 0}}, {{20, -13, 0}}, {{30, 19, 0}}, {{40, 0, 0}}};
    GM_tag_t curve = 0;
    ASSERT_EQ(GM_BCURVE_create_fitted(5, through, 1e-6, &curve), GM_ERR_OK);
    GM_interval_t iv{};
    ASSERT_EQ(GM_CURVE_ask_interval(curve, &iv), GM_ERR_OK);
    // The curve's length from its points: polylines of n and 2n chords,
    // extrapolated (their error goes as 1/n^2).
    auto polyline = [&](int n) {
        double sum = 0;
        GM_vector_t prev[1];
        EXPECT_EQ(GM_CURVE_eval(curve, iv.value[0], 0, prev), GM_ERR_OK);
        for (int i = 1; i <= n; ++i) {
            GM_vector_t p[1];
            EXPECT_EQ(GM_CURVE_eval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * i / n, 0, p), GM_ERR_OK);
            sum += std::hypot(p[0].coord[0] - prev[0].coord[0], p[0].coord[1] - prev[0].coord[1],
                              p[0].coord[2] - prev[0].coord[2]);
            prev[0] = p[0];
        }
        return sum;
    };
    const double length = (4 * polyline(40000) - polyline(20000)) / 3;
    EXPECT_NEAR(length, 123.066434, 1e-6);

    const GM_vector_t corners[4] = {{{40, 0, 0}}, {{40, -30, 0}}, {{0, -30, 0}}, {{0, 0, 0}}};
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, corners, &body), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_add_curve_to_wire(body, curve, iv, 1e-6, 0, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    GM_sweep_r_t r{};
    ASSERT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, 5}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);

    int n = 0;
    GM_tag_t* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(body, &n, &faces), GM_ERR_OK);
    ASSERT_EQ(n, 6);
    double side = 0, cap = 0;
    for (int i = 0; i < n; ++i) {
        const Figures f = massProps(faces[i]);
        if (std::abs(f.centre.coord[2]) < 1e-9) cap = f.amount;       // (the bottom cap)
        if (std::abs(f.amount - 5 * length) < 1) side = f.amount;  // (the spline side)
    }
    GM_MEMORY_free(faces);
    expectNear(side, 5 * length, 5 * length, "spline side: 5 x the curve's length");
    expectNear(side, 615.332168, 615.332168, "spline side");
    int m = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(body, &m, &edges), GM_ERR_OK);
    int splines = 0;
    for (int i = 0; i < m; ++i) {
        const double l = massProps(edges[i]).amount;
        if (std::abs(l - length) < 1) {
            ++splines;
            expectNear(l, length, length, "spline edge");
        }
    }
    GM_MEMORY_free(edges);
    EXPECT_EQ(splines, 2);
    const Figures solid = massProps(body);
    expectNear(solid.amount, 5 * cap, 5 * cap, "volume: 5 x the cap's area");
    expectNear(solid.periphery, 2 * cap + 5 * (length + 100), solid.periphery, "boundary area");
}

}  // namespace
