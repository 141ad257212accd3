// Tubes: the tube feature (JMTubeFunction through the host: the tube data's
// profiles and centreline, two sweeps along it, the bore subtracted, naming
// and posting) beside the same tube made directly in OCCT in the same run
// (GM_TEST_raw_tube: two MakePipeShell sweeps and a cut). The centreline
// has n segments (3, 30, 300): lines of 50 and quarter arcs of radius 30
// turning left and right in turn (line, arc, line for 3); outer diameter
// 20, wall 2. The 300-segment tube is the same drawn at a tenth of the size
// (it would leave the model box otherwise).
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/host.h>

#include <memory>

using namespace tbhost;

namespace {

// The drawing scale of an n-segment tube.
double Scale(int n) { return n > 30 ? 0.1 : 1.0; }

void Centreline(HostTubeData& tube, int n) {
    const double k = Scale(n);
    tagGPosition p{0, 0, 0};
    double hx = 1, hy = 0;  // heading in the plane z = 0
    bool left = true;
    for (int i = 0; i < n; ++i) {
        if (i % 2 == 0) {
            const tagGPosition e{p.x + 50 * k * hx, p.y + 50 * k * hy, 0};
            tube.Line(p, e);
            p = e;
            continue;
        }
        // a quarter turn: left about +z, right about -z
        const double s = left ? 1 : -1;
        const double sx = -s * hy, sy = s * hx;  // towards the centre
        const tagGPosition c{p.x + 30 * k * sx, p.y + 30 * k * sy, 0};
        const tagGPosition e{c.x + 30 * k * hx, c.y + 30 * k * hy, 0};
        tube.Arc(p, e, c, tagGUnitVector{0, 0, s});
        p = e;
        hx = sx;
        hy = sy;
        left = !left;
    }
}

void BM_TubeFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        const int n = static_cast<int>(state.range(0));
        auto tube = doc->AddTubeData(20 * Scale(n), 2 * Scale(n), false);
        Centreline(*tube, static_cast<int>(state.range(0)));
        auto f = doc->AddFeature("Tube", 47, 17);
        auto args = std::make_unique<ArgTable>(6);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        args->Set(2, static_cast<IJTubeData*>(tube.Get()), IJTubeData::iid);
        f->SetRecompute("JMTubeFunction", std::move(args));
        state.ResumeTiming();
        if (FAILED(doc->Recompute(f.Get()).status)) state.SkipWithError("tube failed");
    }
}
BENCHMARK(BM_TubeFeature)->Arg(3)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_RawOcctTube(benchmark::State& state) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    const int n = static_cast<int>(state.range(0));
    auto tube = doc->AddTubeData(20 * Scale(n), 2 * Scale(n), false);
    Centreline(*tube, static_cast<int>(state.range(0)));
    int outer = 0, inner = 0, path = 0, problems = 0;
    HostSweepPlane plane{};
    if (tube->GetTubeBodies(nullptr, 0, &outer, &inner, &plane, &path, nullptr, &problems) != S_OK) {
        state.SkipWithError("tube bodies failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_tube(outer, inner, path, &faces) != GM_ERR_OK) state.SkipWithError("raw tube failed");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_RawOcctTube)->Arg(3)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
