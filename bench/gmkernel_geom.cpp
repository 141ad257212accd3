// Geometric enquiries of the kernel layer: evaluation and inversion of
// curves and surfaces, closest points, point containment and mass
// properties on small bodies.
#include <benchmark/benchmark.h>

#include "gmkernel/gm.h"
#include "gmkernel/gm_test.h"

namespace {

// Times single geometric enquiries on a circle, a block and the side face of a cylinder. Each of
// these is made once, on first use, by a function holding it in a static, and the benchmarks fetch
// it before their loops so that its making is not timed. The enquiries only read the shapes, which
// is why several benchmarks can share them.
GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

int circle() {
    static int c = [] {
        GM_CIRCLE_sf_t sf{{V(0, 0, 0), V(0, 0, 1), V(1, 0, 0)}, 2.0};
        int t = 0;
        GM_CIRCLE_create(&sf, &t);
        return t;
    }();
    return c;
}

int block() {
    static int b = [] {
        int t = 0;
        GM_TEST_make_block(2, 3, 4, &t);
        return t;
    }();
    return b;
}

int cylinderSide() {
    static int f = [] {
        int body = 0;
        GM_TEST_make_cylinder(1.0, 2.0, &body);
        GM_range_o_t o{};
        o.o_t_version = 1;
        int result = 0;
        GM_range_t r;
        // Finds the side face by closeness instead of by its place in a list. From (3, 0, 1) the
        // nearest point of a cylinder of radius 1 and height 2 is (1, 0, 1), halfway between the
        // rims, and end[0] names the entity it lies on.
        GM_TOPOL_range_vector(body, V(3, 0, 1), &o, &result, &r);
        return r.end[0].topology;
    }();
    return f;
}

void BM_CurveEval(benchmark::State& state) {
    int c = circle();
    GM_vector_t p[3];
    double t = 0;
    for (auto _ : state) {
        // Two derivatives are asked for, so p needs three places: the point, then the first and
        // second derivatives. t moves on each pass, so the parameter is not the same every time.
        GM_CURVE_eval(c, t, 2, p);
        t += 0.001;
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_CurveEval);

void BM_CurveParameterise(benchmark::State& state) {
    int c = circle();
    double t = 0;
    for (auto _ : state) {
        // The radius is 2, so (0, -2, 0) lies exactly on the circle and has a parameter to find.
        GM_CURVE_parameterise_vector(c, V(0, -2, 0), &t);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_CurveParameterise);

void BM_SurfCurvature(benchmark::State& state) {
    int surf = 0;
    GM_FACE_ask_surf(cylinderSide(), &surf);
    GM_vector_t n, p1, p2;
    double k1, k2;
    for (auto _ : state) {
        // A cylinder of radius 1 has principal curvatures of size 1 and 0 everywhere, so the
        // choice of u and v does not alter the values.
        GM_SURF_eval_curvature(surf, GM_uv_t{{0.3, 0.5}}, &n, &p1, &p2, &k1, &k2);
        benchmark::DoNotOptimize(k1);
    }
}
BENCHMARK(BM_SurfCurvature);

void BM_RangeVectorBlock(benchmark::State& state) {
    int b = block();
    GM_range_o_t o{};
    o.o_t_version = 1;
    int result = 0;
    GM_range_t r;
    for (auto _ : state) {
        // The point is beyond the block in all three directions, so the closest point is a corner;
        // for a block from the origin to (2, 3, 4) it is √3 away.
        GM_TOPOL_range_vector(b, V(3, 4, 5), &o, &result, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_RangeVectorBlock);

void BM_FaceContainsVectors(benchmark::State& state) {
    int f = cylinderSide();
    // All three lie on the radius 1 cylinder, at different heights: inside the face, on its rim at
    // z = 2, and above it at 2.5. The count in o must match both pts and slots.
    GM_vector_t pts[3] = {V(1, 0, 1), V(0, 1, 2), V(0, 1, 2.5)};
    GM_FACE_contains_vectors_o_t o{2, 0, nullptr, 3, pts, 0, 0.0, 0};
    int slots[3];
    for (auto _ : state) {
        GM_FACE_contains_vectors(f, &o, slots);
        benchmark::DoNotOptimize(slots);
    }
}
BENCHMARK(BM_FaceContainsVectors);

void BM_BodyContainsVector(benchmark::State& state) {
    int b = block();
    int answer = 0;
    for (auto _ : state) {
        GM_BODY_contains_vector(b, V(1, 1, 1), &answer);
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_BodyContainsVector);

void BM_MassPropsBlock(benchmark::State& state) {
    int b = block();
    // The inertia and periphery are not asked for, so their outputs can be null below. The volume
    // is 2 × 3 × 4 = 24.
    GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 0, 0};
    double volume = 0;
    GM_vector_t g;
    for (auto _ : state) {
        GM_TOPOL_eval_mass_props(1, &b, 0.0, &o, &volume, nullptr, &g, nullptr, nullptr);
        benchmark::DoNotOptimize(volume);
    }
}
BENCHMARK(BM_MassPropsBlock);

}  // namespace
