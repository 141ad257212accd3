// The thin feature's benchmark loop, shared by its two routes: each round
// builds the part afresh (untimed) and times the feature's recompute.
#pragma once

#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/testkit.h>
#include <host/host.h>

#include <string>

// Part: a fixture with `ok`, `doc`, `Body()` and `Thin()` (the feature).
template <class Part>
void TimeThinFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Part part;
        if (!part.ok) {
            state.SkipWithError("the part could not be built");
            break;
        }
        auto f = part.Thin();
        state.ResumeTiming();
        const auto r = part.doc->Recompute(f.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(("thin feature failed, feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        GM_TEST_ask_mass(part.Body(), &volume);
        state.ResumeTiming();
    }
    state.counters["volume"] = volume;
}
