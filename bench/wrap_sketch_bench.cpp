// The wrap sketch beside raw OCCT in one run: N sketch segments on the plane
// touching a cylinder of radius 20 and height 200 (each across 0.5 and up
// 180, side by side) wrapped onto its side by the library's recompute
// (JMWrapSketchAssocFunc through the host stand-ins), beside the same
// segments made edges on the side from their exact curves on the surface
// and a copy of the side split by them (BRepAlgoAPI_Splitter).
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <com/com.h>
#include <gmkernel/gm.h>
#include <gmkernel/wrap_testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kWbMm = 1e-3;
constexpr double kWbRadius = 20;
constexpr double kWbHeight = 200;

// Segment k of n: from (s, 10) to (s + 0.5, 190), the segments spread
// over 80 across the contact generator.
void Segment(int k, int n, double* s0, double* t0, double* s1, double* t1) {
    *s0 = -40 + 80.0 * k / n;
    *t0 = 10;
    *s1 = *s0 + 0.5;
    *t1 = 190;
}

void BM_WrapSketch(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    if (!ReFindExport("JMWrapSketchAssocFunc")) return state.SkipWithError("JMWrapSketchAssocFunc not exported");
    const int n = static_cast<int>(state.range(0));
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto circle = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    circle->Arc({-kWbRadius * kWbMm, 0, 0}, {-kWbRadius * kWbMm, 0, 0}, {0, 0, 0});
    auto cylinder = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(cylinder.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, kWbHeight * kWbMm);
    cylinder->SetRecompute("JMProtrusionFunction", std::move(args));
    if (FAILED(doc->Recompute(cylinder.Get()).status)) return state.SkipWithError("no cylinder");
    int side = 0;
    for (int f : [&] {
             int count = 0;
             GM_tag_t* faces = nullptr;
             GM_BODY_ask_faces(cylinder->ResultBody(), &count, &faces);
             std::vector<int> out(faces, faces + count);
             GM_MEMORY_free(faces);
             return out;
         }()) {
        GM_tag_t s = 0;
        int cls = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &cls) == GM_ERR_OK && cls == GM_CLASS_cyl)
            side = f;
    }
    auto target = doc->AddSelection({side});
    target->SetOwningFeature(static_cast<IJFeature*>(cylinder.Get()));
    auto sketch = doc->AddProfile(MakePlaneRecord({kWbRadius * kWbMm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    for (int k = 0; k < n; ++k) {
        double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
        Segment(k, n, &s0, &t0, &s1, &t1);
        sketch->Line({kWbRadius * kWbMm, s0 * kWbMm, t0 * kWbMm}, {kWbRadius * kWbMm, s1 * kWbMm, t1 * kWbMm});
    }
    auto owner = doc->AddPartTarget();
    auto wrap = doc->AddFeature("WrapSketch", 1, 1);
    auto wrapArgs = std::make_unique<ArgTable>(9);
    wrapArgs->Set(0, static_cast<IJFeature*>(wrap.Get()), IJFeature::iid);
    wrapArgs->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    wrapArgs->List(2, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
    wrapArgs->List(3, {{static_cast<IJProfile*>(sketch.Get()), IJProfile::iid, 0}});
    wrap->SetRecompute("JMWrapSketchAssocFunc", std::move(wrapArgs));
    for (auto _ : state) {
        const RecomputeResult r = doc->Recompute(wrap.Get());
        if (FAILED(r.status)) state.SkipWithError("the wrap failed");
        benchmark::DoNotOptimize(r.resultEntity);
    }
    wrap->SetRecompute("", nullptr);
    cylinder->SetRecompute("", nullptr);
}
BENCHMARK(BM_WrapSketch)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RawWrapSegments(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> s0(n), t0(n), s1(n), t1(n);
    for (int k = 0; k < n; ++k) {
        Segment(k, n, &s0[k], &t0[k], &s1[k], &t1[k]);
        s0[k] *= kWbMm, t0[k] *= kWbMm, s1[k] *= kWbMm, t1[k] *= kWbMm;
    }
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_wrap_lines(kWbRadius * kWbMm, kWbHeight * kWbMm, n, s0.data(), t0.data(), s1.data(),
                                   t1.data(), &faces) != GM_ERR_OK)
            state.SkipWithError("raw wrap failed");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_RawWrapSegments)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
