// The kernel loft through profiles (GM_BODY_make_lofted_body) beside
// OCCT's ThruSections on the same wires in the same run (GM_TEST_raw_loft):
// n sections (2, 10, 50), squares and circles (of four quarter arcs)
// alternating, 5 apart. The layer's cost is ordering each profile from its
// start vertex, tracking every face, copying the result into a body of its
// own and checking it. The constrained route (one B-surface per column,
// interpolated across the sections) is timed as it grows with n: the same
// sections with the plane-normal condition at both ends, and n squares with
// one guide line through a corner of each.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

namespace {

int Square(double side, double z) {
    const double h = side / 2;
    const GM_vector_t pts[5] = {{{h, -h, z}}, {{h, h, z}}, {{-h, h, z}}, {{-h, -h, z}}, {{h, -h, z}}};
    int w = 0;
    GM_TEST_make_polyline(5, pts, &w);
    return w;
}

int Circle(double r, double z) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, z}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = r;
    int c = 0;
    GM_CIRCLE_create(&sf, &c);
    const int curves[4] = {c, c, c, c};
    GM_interval_t iv[4];
    for (int k = 0; k < 4; ++k) iv[k] = GM_interval_t{{-M_PI / 4 + k * M_PI / 2, -M_PI / 4 + (k + 1) * M_PI / 2}};
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-6;
    int w = 0;
    GM_CURVE_make_wire_body_2(4, curves, iv, &o, &w, nullptr, nullptr, nullptr);
    return w;
}

std::vector<int> Wires(int n) {
    std::vector<int> w;
    for (int i = 0; i < n; ++i) w.push_back(i % 2 ? Circle(8, 5.0 * i) : Square(16, 5.0 * i));
    return w;
}

GM_BODY_make_lofted_body_o_t Options() {
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.tolerance = 1e-6;
    return o;
}

void BM_KernelLoft(benchmark::State& state) {
    const int n = (int)state.range(0);
    const std::vector<int> wires = Wires(n);
    const GM_BODY_make_lofted_body_o_t o = Options();
    for (auto _ : state) {
        GM_BODY_make_lofted_body_r_t r{};
        if (GM_BODY_make_lofted_body(n, wires.data(), nullptr, &o, &r) != GM_ERR_OK || r.status != GM_LOFT_ok) {
            state.SkipWithError("loft failed");
            break;
        }
        GM_tag_t b = r.body;
        GM_BODY_make_lofted_body_r_f(&r);
        GM_ENTITY_delete(1, &b);
    }
}

void BM_RawThruSections(benchmark::State& state) {
    const int n = (int)state.range(0);
    const std::vector<int> wires = Wires(n);
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_loft(n, wires.data(), 0, &faces) != GM_ERR_OK) {
            state.SkipWithError("raw loft failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
}

void BM_ConstrainedLoftEnds(benchmark::State& state) {
    const int n = (int)state.range(0);
    const std::vector<int> wires = Wires(n);
    GM_BODY_make_lofted_body_o_t o = Options();
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_plane_normal;
    for (auto _ : state) {
        GM_BODY_make_lofted_body_r_t r{};
        if (GM_BODY_make_lofted_body(n, wires.data(), nullptr, &o, &r) != GM_ERR_OK || r.status != GM_LOFT_ok) {
            state.SkipWithError("constrained loft failed");
            break;
        }
        GM_tag_t b = r.body;
        GM_BODY_make_lofted_body_r_f(&r);
        GM_ENTITY_delete(1, &b);
    }
}

void BM_ConstrainedLoftGuide(benchmark::State& state) {
    const int n = (int)state.range(0);
    std::vector<int> wires;
    for (int i = 0; i < n; ++i) wires.push_back(Square(16, 5.0 * i));
    const GM_vector_t line[2] = {{{8, -8, 0}}, {{8, -8, 5.0 * (n - 1)}}};
    int guide = 0;
    GM_TEST_make_polyline(2, line, &guide);
    GM_BODY_make_lofted_body_o_t o = Options();
    o.n_guides = 1;
    o.guides = &guide;
    for (auto _ : state) {
        GM_BODY_make_lofted_body_r_t r{};
        if (GM_BODY_make_lofted_body(n, wires.data(), nullptr, &o, &r) != GM_ERR_OK || r.status != GM_LOFT_ok) {
            state.SkipWithError("guided loft failed");
            break;
        }
        GM_tag_t b = r.body;
        GM_BODY_make_lofted_body_r_f(&r);
        GM_ENTITY_delete(1, &b);
    }
}

// The kernel loft with (second argument 1) and without (0) the
// self-interference test of the lofted tool (GM_BODY_find_self_interference)
// in the timed loop: its cost beside the loft's own (the counter
// "interferes" tells what the test found).
void BM_LoftToolSelfInterference(benchmark::State& state) {
    const int n = (int)state.range(0);
    const bool check = state.range(1) != 0;
    const std::vector<int> wires = Wires(n);
    const GM_BODY_make_lofted_body_o_t o = Options();
    for (auto _ : state) {
        GM_BODY_make_lofted_body_r_t r{};
        if (GM_BODY_make_lofted_body(n, wires.data(), nullptr, &o, &r) != GM_ERR_OK || r.status != GM_LOFT_ok) {
            state.SkipWithError("loft failed");
            break;
        }
        GM_tag_t b = r.body;
        GM_BODY_make_lofted_body_r_f(&r);
        GM_logical_t found = 0;
        if (check && GM_BODY_find_self_interference(b, &found) != GM_ERR_OK) {
            state.SkipWithError("the self-interference test failed");
            break;
        }
        state.counters["interferes"] = found;
        GM_ENTITY_delete(1, &b);
    }
}

}  // namespace

BENCHMARK(BM_ConstrainedLoftEnds)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConstrainedLoftGuide)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelLoft)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawThruSections)->Arg(2)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftToolSelfInterference)->ArgsProduct({{2, 10, 50}, {0, 1}})->Unit(benchmark::kMillisecond);
