// Mass properties of bodies on spline, swept and revolved surfaces: the
// kernel's (GM_TOPOL_eval_mass_props with centre and moments, with the
// amounts alone, and the volume and area estimate) beside OCCT's own
// BRepGProp in its fixed-order, adaptive and Gauss-Kronrod forms, on the
// same bodies in one run. The kernel's figures are right to 1e-9 relative
// on them; OCCT's forms are off by up to percents (face_mass_test).
#include <benchmark/benchmark.h>

#include "gmkernel/gm.h"
#include "gmkernel/gm_estimate.h"
#include "gmkernel/mass_testkit.h"

namespace {

// The benchmarked bodies, by the argument: 0 the arc segment prism, 1 the
// spline sphere, 2 the spline torus, 3 the revolved parabola.
int body(int which) {
    static const int bodies[4] = {
        [] {
            int b = 0;
            GM_TEST_make_mass_case(GM_TEST_MASS_arc_segment_prism, &b);
            return b;
        }(),
        [] {
            int b = 0;
            GM_TEST_make_mass_case(GM_TEST_MASS_spline_sphere, &b);
            return b;
        }(),
        [] {
            int b = 0;
            GM_TEST_make_mass_case(GM_TEST_MASS_spline_torus, &b);
            return b;
        }(),
        [] {
            int b = 0;
            GM_TEST_make_mass_case(GM_TEST_MASS_revolved_parabola, &b);
            return b;
        }(),
    };
    return bodies[which];
}

void kernel(benchmark::State& state, bool moments) {
    const int b = body(static_cast<int>(state.range(0)));
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = moments ? GM_MASS_c_of_g_yes : GM_MASS_c_of_g_no;
    o.m_of_i = moments ? GM_MASS_m_of_i_yes : GM_MASS_m_of_i_no;
    o.periphery = 1;
    double amount = 0, mass = 0, periphery = 0, inertia[9];
    GM_vector_t centre{};
    for (auto _ : state) {
        if (GM_TOPOL_eval_mass_props(1, &b, 0.999, &o, &amount, &mass, &centre, inertia, &periphery) != GM_ERR_OK)
            state.SkipWithError("mass properties failed");
        benchmark::DoNotOptimize(amount);
        benchmark::DoNotOptimize(periphery);
    }
}

void BM_KernelMassProps(benchmark::State& state) { kernel(state, true); }
BENCHMARK(BM_KernelMassProps)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_KernelMassAmounts(benchmark::State& state) { kernel(state, false); }
BENCHMARK(BM_KernelMassAmounts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_KernelEstimate(benchmark::State& state) {
    const int b = body(static_cast<int>(state.range(0)));
    double volume = 0, area = 0;
    for (auto _ : state) {
        if (GM_BODY_estimate_volume_and_area(b, &volume, &area) != GM_ERR_OK) state.SkipWithError("estimate failed");
        benchmark::DoNotOptimize(volume);
        benchmark::DoNotOptimize(area);
    }
}
BENCHMARK(BM_KernelEstimate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void occt(benchmark::State& state, int form) {
    const int b = body(static_cast<int>(state.range(0)));
    double volume = 0, area = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_mass_props(b, form, &volume, &area) != GM_ERR_OK) state.SkipWithError("OCCT failed");
        benchmark::DoNotOptimize(volume);
        benchmark::DoNotOptimize(area);
    }
}

void BM_OcctFixedOrder(benchmark::State& state) { occt(state, GM_TEST_MASS_occt_fixed); }
BENCHMARK(BM_OcctFixedOrder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OcctAdaptive(benchmark::State& state) { occt(state, GM_TEST_MASS_occt_adaptive); }
BENCHMARK(BM_OcctAdaptive)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_OcctKronrod(benchmark::State& state) { occt(state, GM_TEST_MASS_occt_kronrod); }
BENCHMARK(BM_OcctKronrod)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
