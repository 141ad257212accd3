// Open-profile extrusions through the relationship engine: one rib feature
// (an open line closed off against an L part, swept 4 thick about its plane
// and united by the tracked boolean) beside the same rib made directly in
// OCCT (the triangle closed by hand, BRepPrimAPI_MakePrism,
// BRepAlgoAPI_Fuse); and one more rib on a base that already carries N ribs,
// by the feature and directly in OCCT.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// An L part as long as `depth` along y (a base 40 long and 10 high, a wall
// 10 thick and 30 high on its x = 0 end) and ribs across it.
struct LPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;

    ComPtr<HostFeature> Add(const char* function, bool target, ComPtr<HostProfile> p, int extent, int side,
                            int profileSide, double distance) {
        profiles.push_back(p);
        auto f = doc->AddFeature(function, 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        if (target) {
            auto owner = doc->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, extent).Value(4, side);
        if (profileSide) args->Value(5, profileSide);
        if (extent == 13) args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return f;
    }
    bool Base(double depth) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
        const tagGPosition pts[] = {{0, 0, 0}, {0, 0, 30}, {10, 0, 30}, {10, 0, 10}, {40, 0, 10}, {40, 0, 0}};
        for (int i = 0; i < 6; ++i) p->Line(pts[i], pts[(i + 1) % 6]);
        return SUCCEEDED(doc->Recompute(Add("JMProtrusionFunction", false, p, 13, 2, 0, depth).Get()).status);
    }
    ComPtr<HostFeature> Rib(double y) {
        auto p = doc->AddProfile(MakePlaneRecord({0, y, 0}, {0, 1, 0}, {1, 0, 0}));
        p->Line({10, y, 30}, {40, y, 10});
        return Add("JMProtrusionFunction", true, p, 13, 3, 1, 4.0);
    }
};

// A rib that fails is reported, not timed.
std::string RibFailure(const RecomputeResult& r) {
    return "rib failed: status " + std::to_string(r.status) + ", feature error " + std::to_string(r.featureError);
}

void BM_RibFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        LPart part;
        if (!part.Base(30)) state.SkipWithError("base failed");
        auto rib = part.Rib(15);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(rib.Get());
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(RibFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_RibFeature)->Unit(benchmark::kMillisecond);

// The same L part swept on the kernel layer; the rib made and united
// directly in OCCT.
void BM_RibDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        const GM_vector_t l[7] = {{{0, 0, 0}},   {{0, 0, 30}},  {{10, 0, 30}}, {{10, 0, 10}},
                                  {{40, 0, 10}}, {{40, 0, 0}}, {{0, 0, 0}}};
        GM_tag_t target = 0;
        GM_TEST_make_polyline(7, l, &target);
        GM_BODY_sweep(target, GM_vector_t{{0, 30, 0}}, nullptr);
        state.ResumeTiming();
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_rib(target, GM_vector_t{{10, 13, 30}}, GM_vector_t{{40, 13, 10}},
                                                 GM_vector_t{{10, 13, 10}}, GM_vector_t{{0, 4, 0}}, &faces));
    }
}
BENCHMARK(BM_RibDirect)->Unit(benchmark::kMillisecond);

// One more rib on an L part 8 (N + 1) long that already carries N ribs, 8
// apart (the part stays inside the model box for N = 100).
constexpr double kRibPitch = 8.0;

void BM_RibOnPartWithNRibs(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        LPart part;
        if (!part.Base(kRibPitch * (n + 1))) state.SkipWithError("base failed");
        for (int k = 0; k < n; ++k) part.doc->Recompute(part.Rib(kRibPitch * (k + 0.5)).Get());
        auto rib = part.Rib(kRibPitch * (n + 0.5));
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(rib.Get());
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(RibFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_RibOnPartWithNRibs)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RibOnPartWithNRibs)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);

// The same part with N ribs made by the features; one more rib of the same
// triangle made and united directly in OCCT.
void BM_RibDirectOnPartWithNRibs(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    LPart part;
    if (!part.Base(kRibPitch * (n + 1))) state.SkipWithError("base failed");
    for (int k = 0; k < n; ++k) part.doc->Recompute(part.Rib(kRibPitch * (k + 0.5)).Get());
    const int target = part.doc->Part()->Body();
    const double y = kRibPitch * (n + 0.5) - 2.0;
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_rib(target, GM_vector_t{{10, y, 30}}, GM_vector_t{{40, y, 10}},
                                                 GM_vector_t{{10, y, 10}}, GM_vector_t{{0, 4, 0}}, &faces));
    }
}
BENCHMARK(BM_RibDirectOnPartWithNRibs)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
