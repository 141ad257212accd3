// The sweep along a path: the kernel layer's profile sweep
// (GM_BODY_make_swept_body, version-8 record) and the whole JMSweepAlongWire
// beside OCCT's MakePipeShell on the same disc and path in the same run
// (GM_TEST_raw_pipe). The path is a zigzag of n lines (3, 30, 100) of
// length 10 turning 30 degrees either way in the plane z = 0; the profile a
// disc of radius 0.5 across its start. The layer's cost is chaining the path
// from its start vertex, the curvature check, tracking every face, copying
// the result into a body of its own and checking it.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

namespace {

int Zigzag(int n) {
    std::vector<GM_vector_t> pts = {{{0, 0, 0}}};
    for (int i = 0; i < n; ++i) {
        const double a = (i % 2 ? -1 : 1) * M_PI / 12;
        const GM_vector_t& p = pts.back();
        pts.push_back({{p.coord[0] + 10 * std::cos(a), p.coord[1] + 10 * std::sin(a), 0}});
    }
    int w = 0;
    GM_TEST_make_polyline((int)pts.size(), pts.data(), &w);
    return w;
}

// A disc of radius 0.5 about the origin, square to the path's first line.
int Disc() {
    GM_CIRCLE_sf_t sf{};
    const double a = M_PI / 12;
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{std::cos(a), std::sin(a), 0}}, {{0, 0, 1}}};
    sf.radius = 0.5;
    int c = 0, w = 0;
    GM_CIRCLE_create(&sf, &c);
    GM_CURVE_make_wire_body(c, GM_interval_t{{0, 2 * M_PI}}, &w);
    GM_BODY_fill_planar_wire(w);
    return w;
}

void BM_KernelProfileSweep(benchmark::State& state) {
    const int path = Zigzag((int)state.range(0)), disc = Disc();
    GM_swept_body_o_t o{};
    o.o_t_version = 8;
    o.alignment = GM_sweep_align_normal;
    for (auto _ : state) {
        GM_swept_body_r_t r{};
        if (GM_BODY_make_swept_body(disc, path, 0, &o, &r) != GM_ERR_OK || r.status != GM_sweep_status_done) {
            state.SkipWithError("sweep failed");
            break;
        }
        GM_tag_t b = r.body;
        GM_swept_body_r_f(&r);
        GM_ENTITY_delete(1, &b);
    }
}

void BM_RawPipeShell(benchmark::State& state) {
    const int path = Zigzag((int)state.range(0)), disc = Disc();
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_pipe(disc, path, &faces) != GM_ERR_OK) {
            state.SkipWithError("raw pipe failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
}

// The self-interference test the sweep asks of its new tool, alone: the
// argument analyser's test of the swept zigzag's faces.
void BM_SelfInterferenceOfTheTool(benchmark::State& state) {
    const int path = Zigzag((int)state.range(0)), disc = Disc();
    GM_swept_body_o_t o{};
    o.o_t_version = 8;
    o.alignment = GM_sweep_align_normal;
    GM_swept_body_r_t r{};
    if (GM_BODY_make_swept_body(disc, path, 0, &o, &r) != GM_ERR_OK || r.status != GM_sweep_status_done) {
        state.SkipWithError("sweep failed");
        return;
    }
    for (auto _ : state) {
        GM_logical_t found = 1;
        if (GM_BODY_find_self_interference(r.body, &found) != GM_ERR_OK || found) {
            state.SkipWithError("self-interference test failed");
            break;
        }
    }
    GM_tag_t b = r.body;
    GM_swept_body_r_f(&r);
    GM_ENTITY_delete(1, &b);
}

}  // namespace

BENCHMARK(BM_SelfInterferenceOfTheTool)->Arg(3)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelProfileSweep)->Arg(3)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawPipeShell)->Arg(3)->Arg(30)->Arg(100)->Unit(benchmark::kMillisecond);
