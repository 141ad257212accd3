// A block minus 100 cylinders: the kernel layer's boolean (tags, history,
// attributes of surviving faces) beside the same subtraction done directly
// in OCCT on the same shapes, in the same run. The ratio of the two times is
// the layer's overhead.

#include <benchmark/benchmark.h>
#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kSide = 10;  // 10 x 10 cylinders

// A cylinder of radius r along z through (x, y), from z = -1 to z = 11,
// spun from its rectangular half-section.
GM_tag_t cylinder(double x, double y, double r) {
    const GM_vector_t pts[5] = {{{x, y, -1}}, {{x + r, y, -1}}, {{x + r, y, 11}}, {{x, y, 11}}, {{x, y, -1}}};
    GM_tag_t body = 0;
    GM_TEST_make_polyline(5, pts, &body);
    GM_BODY_spin(body, GM_axis1_t{{{x, y, 0}}, {{0, 0, 1}}}, 6.283185307179586, nullptr);
    return body;
}

void makeBodies(GM_tag_t& block, std::vector<GM_tag_t>& tools) {
    GM_TEST_make_block(100, 100, 10, &block);
    tools.clear();
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) tools.push_back(cylinder(5 + 10 * i, 5 + 10 * j, 3));
}

void deleteAll(GM_tag_t block, const std::vector<GM_tag_t>& tools) {
    std::vector<GM_tag_t> all;
    GM_logical_t is = 0;
    if (GM_ENTITY_is(block, &is) == GM_ERR_OK && is) all.push_back(block);
    for (GM_tag_t t : tools)
        if (GM_ENTITY_is(t, &is) == GM_ERR_OK && is) all.push_back(t);
    if (!all.empty()) GM_ENTITY_delete((int)all.size(), all.data());
}

void BM_LayerBlockMinus100Cylinders(benchmark::State& state) {
    const bool check = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t block = 0;
        std::vector<GM_tag_t> tools;
        makeBodies(block, tools);
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.check_result = check ? 1 : 0;
        o.side = GM_boolean_keep_both;
        o.tolerance = 1e-5;
        GM_track_r_t track{};
        GM_boolean_r_t results{};
        state.ResumeTiming();
        const int err = GM_BODY_boolean(block, (int)tools.size(), tools.data(), &o, &track, &results);
        state.PauseTiming();
        if (err != GM_ERR_OK) state.SkipWithError("boolean failed");
        GM_track_r_f(&track);
        GM_boolean_r_f(&results);
        deleteAll(block, tools);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerBlockMinus100Cylinders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_RawOcctBlockMinus100Cylinders(benchmark::State& state) {
    for (auto _ : state) {
        // fresh bodies each time, as for the layer: OCCT keeps no caches
        // between runs that the layer's runs would not have
        state.PauseTiming();
        GM_tag_t block = 0;
        std::vector<GM_tag_t> tools;
        makeBodies(block, tools);
        int faces = 0;
        state.ResumeTiming();
        if (GM_TEST_raw_subtract(block, (int)tools.size(), tools.data(), &faces) != GM_ERR_OK)
            state.SkipWithError("raw cut failed");
        benchmark::DoNotOptimize(faces);
        state.PauseTiming();
        deleteAll(block, tools);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RawOcctBlockMinus100Cylinders)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Both in every iteration, on fresh bodies each, in alternating order: the
// counters give the mean times and their ratio, free of drift between runs.
void BM_PairedLayerOverRaw(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    double raw = 0, layer = 0;
    int round = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool rawTurn = (k == 0) == (round % 2 == 0);
            GM_tag_t block = 0;
            std::vector<GM_tag_t> tools;
            makeBodies(block, tools);
            GM_boolean_o10_t o{};
            o.o_t_version = 10;
            o.function = GM_boolean_subtract;
            o.side = GM_boolean_keep_both;
            GM_track_r_t track{};
            GM_boolean_r_t results{};
            int faces = 0;
            const auto t0 = clock::now();
            const int err = rawTurn ? GM_TEST_raw_subtract(block, (int)tools.size(), tools.data(), &faces)
                                    : GM_BODY_boolean(block, (int)tools.size(), tools.data(), &o, &track, &results);
            const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
            if (err != GM_ERR_OK) state.SkipWithError("subtraction failed");
            (rawTurn ? raw : layer) += ms;
            GM_track_r_f(&track);
            GM_boolean_r_f(&results);
            deleteAll(block, tools);
        }
        ++round;
    }
    state.counters["raw_ms"] = raw / round;
    state.counters["layer_ms"] = layer / round;
    state.counters["ratio"] = raw > 0 ? layer / raw : 0;
}
BENCHMARK(BM_PairedLayerOverRaw)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace
