// Scenario of the example host: the kernel loft through profiles
// (FuBodyMakeLofted). Two square sheets (sides 40 and 20, 30 apart) loft
// into a frustum of 6 faces and volume h/3 (a^2 + b^2 + ab) = 28000; a
// square sheet of side 40 lofts to a disc of radius 10, 30 above, into a
// valid solid whose lateral faces follow the square's sides (the circle is
// split to match them); its volume lies below the prism on the square.
#include <featutil/fu_loft.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "example_output.h"

namespace {

int SquareSheet(double side, double z) {
    const double h = side / 2;
    const GM_vector_t pts[5] = {{{-h, -h, z}}, {{h, -h, z}}, {{h, h, z}}, {{-h, h, z}}, {{-h, -h, z}}};
    int wire = 0;
    GM_TEST_make_polyline(5, pts, &wire);
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    GM_tag_t* faces = nullptr;
    int nf = 0;
    if (n > 0) GM_EDGE_make_faces_from_wire(edges[0], 1, 0, &nf, &faces);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(faces);
    return wire;
}

int CircleWire(double r, double z) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = r;
    int c = 0, w = 0;
    GM_CIRCLE_create(&sf, &c);
    GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * M_PI}}, &w);
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(w, &n, &edges);
    GM_tag_t* faces = nullptr;
    int nf = 0;
    if (n > 0) GM_EDGE_make_faces_from_wire(edges[0], 1, 0, &nf, &faces);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(faces);
    return w;
}

int Faces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    GM_BODY_ask_faces(body, &n, &f);
    GM_MEMORY_free(f);
    return n;
}

GM_BODY_make_lofted_body_o_t Options() {
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.clamp = o.end.clamp = GM_LOFT_clamp_default;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.guide_method = GM_LOFT_guide_method;
    o.surface_kind = GM_LOFT_surface_default;
    o.tolerance = 1e-6;
    return o;
}

}  // namespace

int RunLoftScenario(const char* /*libraryPath*/, const std::string& outDir) {
    bool ok = true;
    const GM_BODY_make_lofted_body_o_t o = Options();

    std::printf("loft: two square sheets (40 and 20) 30 apart\n");
    int frustum[2] = {SquareSheet(40, 0), SquareSheet(20, 30)};
    GM_BODY_make_lofted_body_r_t r{};
    int err = FuBodyMakeLofted(2, frustum, nullptr, &o, &r);
    double v = 0;
    if (!err && r.status == GM_LOFT_ok) GM_TEST_ask_mass(r.body, &v);
    const double expected = 30.0 / 3 * (40.0 * 40 + 20.0 * 20 + 40.0 * 20);
    const bool good = !err && r.status == GM_LOFT_ok && Faces(r.body) == 6 && std::fabs(v - expected) < 1e-6 * expected;
    std::printf("  status %d, %d faces, volume %.6f (expected 6 faces, %.6f)%s\n", r.status,
                r.body ? Faces(r.body) : 0, v, expected, good ? "" : "  <-- FAILED");
    ok = ok && good;
    if (r.body) SaveBody(outDir, "loft_frustum", r.body);
    GM_BODY_make_lofted_body_r_f(&r);

    std::printf("loft: a square sheet (40) to a circle (radius 10) 30 above\n");
    int mixed[2] = {SquareSheet(40, 0), CircleWire(10, 30)};
    GM_BODY_make_lofted_body_r_t r2{};
    err = FuBodyMakeLofted(2, mixed, nullptr, &o, &r2);
    double v2 = 0;
    if (!err && r2.status == GM_LOFT_ok) GM_TEST_ask_mass(r2.body, &v2);
    int faults = -1;
    GM_check_fault_t* f = nullptr;
    if (r2.body) GM_BODY_check(r2.body, &faults, &f);
    GM_MEMORY_free(f);
    const double sameAreas = 30.0 / 3 * (40.0 * 40 + M_PI * 100 + 40.0 * std::sqrt(M_PI * 100));
    const bool good2 = !err && r2.status == GM_LOFT_ok && faults == 0 && v2 > 0 && v2 < 30.0 * 1600;
    std::printf("  status %d, %d faces, %d faults, volume %.3f (a frustum of the same end areas: %.3f)%s\n",
                r2.status, r2.body ? Faces(r2.body) : 0, faults, v2, sameAreas, good2 ? "" : "  <-- FAILED");
    ok = ok && good2;
    if (r2.body) SaveBody(outDir, "loft_square_circle", r2.body);
    GM_BODY_make_lofted_body_r_f(&r2);

    // constrained: three circles around a ring lofted periodically
    std::printf("loft: three circles (radius 2) around a ring of radius 10, periodic\n");
    int ring[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        const double t = k * 2 * M_PI / 3, c = std::cos(t), s = std::sin(t);
        GM_CIRCLE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{10 * c, 10 * s, 0}}, {{-s, c, 0}}, {{c, s, 0}}};
        sf.radius = 2;
        int curve = 0;
        GM_CIRCLE_create(&sf, &curve);
        GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 2 * M_PI}}, &ring[k]);
    }
    GM_BODY_make_lofted_body_o_t po = o;
    po.periodic = GM_LOFT_periodic_yes;
    GM_BODY_make_lofted_body_r_t r3{};
    err = FuBodyMakeLofted(3, ring, nullptr, &po, &r3);
    double v3 = 0;
    if (!err && r3.status == GM_LOFT_ok) GM_TEST_ask_mass(r3.body, &v3);
    const double torus = 2 * M_PI * M_PI * 10 * 4;
    const bool good3 = !err && r3.status == GM_LOFT_ok && Faces(r3.body) == 1 && std::fabs(v3 - torus) < 0.15 * torus;
    std::printf("  status %d, %d faces, volume %.3f (the torus through the circles: %.3f)%s\n", r3.status,
                r3.body ? Faces(r3.body) : 0, v3, torus, good3 ? "" : "  <-- FAILED");
    ok = ok && good3;
    if (r3.body) SaveBody(outDir, "loft_periodic_ring", r3.body);
    GM_BODY_make_lofted_body_r_f(&r3);

    // constrained: a prism of two squares (side 10, 10 apart) whose edge at
    // the corner (5, 5) follows an arc bulging out through (6.124, 6.124, 5)
    std::printf("loft: two square sheets (10) 10 apart along a guide arc\n");
    const double s2 = 1 / std::sqrt(2.0), rho = 5 * std::sqrt(3.0), half = std::atan2(5, 5 * std::sqrt(2.0));
    GM_CIRCLE_sf_t asf{};
    asf.basis_set = GM_axis2_t{{{0, 0, 5}}, {{s2, -s2, 0}}, {{s2, s2, 0}}};
    asf.radius = rho;
    int arc = 0, guide = 0;
    GM_CIRCLE_create(&asf, &arc);
    GM_CURVE_make_wire_body(arc, GM_interval_t{{-half, half}}, &guide);
    GM_BODY_make_lofted_body_o_t go = o;
    go.n_guides = 1;
    go.guides = &guide;
    int guided[2] = {SquareSheet(10, 0), SquareSheet(10, 10)};
    GM_BODY_make_lofted_body_r_t r4{};
    err = FuBodyMakeLofted(2, guided, nullptr, &go, &r4);
    double v4 = 0;
    if (!err && r4.status == GM_LOFT_ok) GM_TEST_ask_mass(r4.body, &v4);
    const bool good4 = !err && r4.status == GM_LOFT_ok && Faces(r4.body) == 6 && v4 > 1000;
    std::printf("  status %d, %d faces, volume %.3f (the prism without the guide: 1000)%s\n", r4.status,
                r4.body ? Faces(r4.body) : 0, v4, good4 ? "" : "  <-- FAILED");
    ok = ok && good4;
    if (r4.body) SaveBody(outDir, "loft_guided_prism", r4.body);
    GM_BODY_make_lofted_body_r_f(&r4);
    return ok ? 0 : 1;
}
