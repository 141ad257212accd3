// Scenario of the example host: the kernel loft through profiles
// (FuBodyMakeLofted). Two square sheets (sides 40 and 20, 30 apart) loft
// into a frustum of 6 faces and volume h/3 (a^2 + b^2 + ab) = 28000; a
// square sheet of side 40 lofts to a disc of radius 10, 30 above, into a
// valid solid whose lateral faces follow the square's sides (the circle is
// split to match them); its volume lies below the prism on the square.
// Last, the sweep of several profiles (FuBodyMakeSwept2): three squares of
// side 6 along a quarter arc of radius 40 with one corner on a guide arc,
// a bent prism of 10 faces and volume 36 x 20 pi = 2261.947.
#include <featutil/fu_loft.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "example_output.h"

namespace {

// A square sheet of the side about the z axis at height z (millimetres).
int SquareSheet(double side, double z) {
    const double h = side / 2 * kMm;
    z *= kMm;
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
    r *= kMm, z *= kMm;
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

// The vertex of the body at a point (0: none).
int VertexAt(int body, const GM_vector_t& p) {
    int n = 0, found = 0;
    GM_tag_t* vs = nullptr;
    GM_BODY_ask_vertices(body, &n, &vs);
    for (int k = 0; k < n && !found; ++k) {
        int point = 0;
        GM_POINT_sf_t sf{};
        if (GM_VERTEX_ask_point(vs[k], &point) || GM_POINT_ask(point, &sf)) continue;
        const double d = std::hypot(sf.position.coord[0] - p.coord[0], sf.position.coord[1] - p.coord[1],
                                    sf.position.coord[2] - p.coord[2]);
        if (d < 1e-7) found = vs[k];
    }
    GM_MEMORY_free(vs);
    return found;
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
    v = ToMm3(v);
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
    v2 = ToMm3(v2);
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
        sf.basis_set = GM_axis2_t{{{10 * kMm * c, 10 * kMm * s, 0}}, {{-s, c, 0}}, {{c, s, 0}}};
        sf.radius = 2 * kMm;
        int curve = 0;
        GM_CIRCLE_create(&sf, &curve);
        GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 2 * M_PI}}, &ring[k]);
    }
    GM_BODY_make_lofted_body_o_t po = o;
    po.periodic = GM_LOFT_periodic_yes;
    GM_BODY_make_lofted_body_r_t r3{};
    err = FuBodyMakeLofted(3, ring, nullptr, &po, &r3);
    // The loft is a closed sheet: its area beside that of the torus through
    // the circles (4 pi^2 R r).
    double a3 = 0;
    if (!err && r3.status == GM_LOFT_ok) GM_TEST_ask_mass(r3.body, &a3);
    a3 = ToMm2(a3);
    const double torus = 4 * M_PI * M_PI * 10 * 2;
    const bool good3 = !err && r3.status == GM_LOFT_ok && Faces(r3.body) == 1 && std::fabs(a3 - torus) < 0.15 * torus;
    std::printf("  status %d, %d faces, area %.3f (the torus through the circles: %.3f)%s\n", r3.status,
                r3.body ? Faces(r3.body) : 0, a3, torus, good3 ? "" : "  <-- FAILED");
    ok = ok && good3;
    if (r3.body) SaveBody(outDir, "loft_periodic_ring", r3.body);
    GM_BODY_make_lofted_body_r_f(&r3);

    // constrained: a prism of two squares (side 10, 10 apart) whose edge at
    // the corner (5, 5) follows an arc bulging out through (6.124, 6.124, 5)
    std::printf("loft: two square sheets (10) 10 apart along a guide arc\n");
    const double s2 = 1 / std::sqrt(2.0), rho = 5 * std::sqrt(3.0), half = std::atan2(5, 5 * std::sqrt(2.0));
    GM_CIRCLE_sf_t asf{};
    asf.basis_set = GM_axis2_t{{{0, 0, 5 * kMm}}, {{s2, -s2, 0}}, {{s2, s2, 0}}};
    asf.radius = rho * kMm;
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
    v4 = ToMm3(v4);
    const bool good4 = !err && r4.status == GM_LOFT_ok && Faces(r4.body) == 6 && v4 > 1000;
    std::printf("  status %d, %d faces, volume %.3f (the prism without the guide: 1000)%s\n", r4.status,
                r4.body ? Faces(r4.body) : 0, v4, good4 ? "" : "  <-- FAILED");
    ok = ok && good4;
    if (r4.body) SaveBody(outDir, "loft_guided_prism", r4.body);
    GM_BODY_make_lofted_body_r_f(&r4);

    // the sweep of three squares (side 6) along a quarter arc of radius 40
    // (two edges), one corner following a guide arc: a bent prism of
    // volume 36 x 20 pi (Pappus) and 4 x 2 + 2 faces
    std::printf("sweep: three squares (6) along a quarter arc (radius 40) with a corner guide\n");
    const double R = 40, a = 6;
    auto arcAt = [R](double y, double radius) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{R * kMm, y * kMm, 0}}, {{0, 1, 0}}, {{-1, 0, 0}}};
        sf.radius = radius * kMm;
        int c = 0;
        GM_CIRCLE_create(&sf, &c);
        return c;
    };
    int path = 0, cornerGuide = 0;
    GM_CURVE_make_wire_body(arcAt(0, R), GM_interval_t{{0, M_PI / 4}}, &path);
    GM_BODY_add_curve_to_wire(path, arcAt(0, R), GM_interval_t{{M_PI / 4, M_PI / 2}}, 1e-6, 0, nullptr, nullptr,
                              nullptr, nullptr);
    GM_CURVE_make_wire_body(arcAt(a / 2, R + a / 2), GM_interval_t{{0, M_PI / 2}}, &cornerGuide);
    int squares[3] = {0, 0, 0}, onPath[3] = {0, 0, 0}, corners[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const double t = M_PI / 4 * i, c = std::cos(t), s = std::sin(t);
        const GM_vector_t centre{{(R - R * c) * kMm, 0, R * s * kMm}}, u{{0, 1, 0}}, w{{-c, 0, s}};
        const double su[5] = {1, -1, -1, 1, 1}, sw[5] = {1, 1, -1, -1, 1};
        GM_vector_t pts[5];
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 3; ++j)
                pts[k].coord[j] = centre.coord[j] + a / 2 * kMm * (su[k] * u.coord[j] + sw[k] * w.coord[j]);
        GM_TEST_make_polyline(5, pts, &squares[i]);
        corners[i] = VertexAt(squares[i], pts[0]);
        onPath[i] = VertexAt(path, centre);
    }
    GM_BODY_sweep_guide_t record{corners, 3, GM_SWEEP_guide_token, {0, 0, 0, 0}};
    GM_BODY_sweep_o6_t so{};
    so.o_t_version = 6;
    so.alignment = 21560;
    so.path_kind = 21521;
    so.tolerance = 1e-5;
    so.n_guides = 1;
    so.guides = &cornerGuide;
    so.guide_records = &record;
    GM_BODY_make_swept_body_2_r_t r5{};
    err = FuBodyMakeSwept2(3, squares, path, onPath, &so, &r5);
    double v5 = 0;
    if (!err && r5.status == GM_SWEEP2_ok) GM_TEST_ask_mass(r5.body, &v5);
    v5 = ToMm3(v5);
    const double bent = a * a * R * M_PI / 2;
    // The sweep fits its surfaces within 1e-5 m: at the prism's real size (a
    // square of 6 mm) that moves the volume by about 0.1 %.
    constexpr double kBentPrismTolerance = 2e-3;
    const bool good5 =
        !err && r5.status == GM_SWEEP2_ok && Faces(r5.body) == 10 && std::fabs(v5 - bent) < kBentPrismTolerance * bent;
    std::printf("  status %d, %d faces, volume %.3f (expected 10 faces, %.3f)%s\n", r5.status,
                r5.body ? Faces(r5.body) : 0, v5, bent, good5 ? "" : "  <-- FAILED");
    ok = ok && good5;
    if (r5.body) SaveBody(outDir, "sweep_guided_arc", r5.body);
    GM_BODY_make_swept_body_2_r_f(&r5);
    return ok ? 0 : 1;
}
