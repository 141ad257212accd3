// Body patterns through the relationship engine: a 10 x 10 x 10 block
// patterned N times along x (copies apart, so each stays a lump of the one
// body) beside the same N moved copies united with the block directly in
// OCCT in one boolean. Fast patterns of a hole (radius 1.5, 5 deep) in a
// grid on a 200 x 200 x 20 block, N occurrences, beside the N cylinders cut
// from the block directly in OCCT in one boolean.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kSide = 10.0;
constexpr double kSpacing = 15.0;

struct PatternPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> pattern;

    explicit PatternPart(int n) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {kSide, 0, 0}).Line({kSide, 0, 0}, {kSide, kSide, 0});
        p->Line({kSide, kSide, 0}, {0, kSide, 0}).Line({0, kSide, 0}, {0, 0, 0});
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kSide);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        doc->Recompute(block.Get());

        auto layout = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        layout->SetRectangular(n + 1, 1, kSpacing, 0.0);
        pattern = doc->AddFeature("BodyPattern", 62, 1);
        auto pargs = std::make_unique<ArgTable>(7);
        pargs->Set(0, pattern->GetUnknown(), IJFeature::iid);
        auto owner = doc->AddPartTarget();
        pargs->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        pargs->Set(2, static_cast<IJPatternParameters*>(layout.Get()), IJPatternParameters::iid);
        pattern->SetRecompute("JMBodyPatternFunction", std::move(pargs));
    }
};

// N copies of the block (beside the parent); 50 copies 15 apart reach x = 760,
// inside the model box.
void BM_BodyPattern(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PatternPart part(n);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.pattern.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(("body pattern failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_BodyPattern)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The same copies moved on the kernel layer and united with the block in
// one OCCT fuse.
void BM_BodyPatternDirectFuse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(kSide, kSide, kSide, &block);
        std::vector<GM_tag_t> copies(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            GM_tag_t move = 0;
            GM_ENTITY_copy(block, &copies[static_cast<size_t>(i)]);
            GM_TEST_make_translation(GM_vector_t{{kSpacing * (i + 1), 0, 0}}, &move);
            GM_BODY_transform(copies[static_cast<size_t>(i)], move, 1e-8, nullptr, nullptr);
        }
        state.ResumeTiming();
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_unite(block, n, copies.data(), &faces));
    }
}
BENCHMARK(BM_BodyPatternDirectFuse)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// The hole grid: N occurrences (the parent among them) in rows of at most
// 20, 10 apart, the parent hole at (5, 5).
constexpr double kHoleRadius = 1.5;
constexpr double kHoleDepth = 5.0;
constexpr double kHoleBlockSide = 200.0;
constexpr double kHoleBlockHeight = 20.0;
constexpr double kHolePitch = 10.0;
constexpr int kHoleRowMax = 20;

struct HoleGridPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> pattern;

    explicit HoleGridPart(int n) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        const double s = kHoleBlockSide;
        p->Line({0, 0, 0}, {s, 0, 0}).Line({s, 0, 0}, {s, s, 0}).Line({s, s, 0}, {0, s, 0}).Line({0, s, 0}, {0, 0, 0});
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kHoleBlockHeight);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        doc->Recompute(block.Get());

        const double z = kHoleBlockHeight, c = kHolePitch / 2, r = kHoleRadius;
        auto circle = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        circle->Arc({c + r, c, z}, {c - r, c, z}, {c, c, z}).Arc({c - r, c, z}, {c + r, c, z}, {c, c, z});
        auto hole = doc->AddFeature("Hole", 1, 13);
        auto hargs = std::make_unique<ArgTable>(21);
        hargs->Set(0, hole->GetUnknown(), IJFeature::iid);
        auto owner = doc->AddPartTarget();
        hargs->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        hargs->List(2, {{static_cast<IJProfileObject*>(circle.Get()), IJProfileObject::iid}});
        hargs->Value(3, 13).Value(4, 1).Value(6, kHoleDepth);
        hole->SetRecompute("JMCutoutFunction", std::move(hargs));
        doc->Recompute(hole.Get());

        auto layout = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        const int columns = std::min(n, kHoleRowMax);
        layout->SetRectangular(columns, (n + columns - 1) / columns, kHolePitch, kHolePitch);
        pattern = doc->AddFeature("FastPattern", 63, 6);
        auto pargs = std::make_unique<ArgTable>(7);
        pargs->Set(0, pattern->GetUnknown(), IJFeature::iid);
        auto target = doc->AddPartTarget();
        pargs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        pargs->Set(2, static_cast<IJPatternParameters*>(layout.Get()), IJPatternParameters::iid);
        pargs->List(4, {{hole->GetUnknown(), IJFeature::iid}});
        pattern->SetRecompute("JMFastPatternFunction", std::move(pargs));
        owners.push_back(owner);
        owners.push_back(target);
        profiles.push_back(p);
        profiles.push_back(circle);
        features.push_back(hole);
        layouts.push_back(layout);
    }
    std::vector<ComPtr<HostBodyOwner>> owners;
    std::vector<ComPtr<HostProfile>> profiles;
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostPattern>> layouts;
};

// N occurrences of the hole (N - 1 copies beside the parent).
void BM_FastPatternHoles(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        HoleGridPart part(n);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.pattern.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(("fast pattern failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_FastPatternHoles)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The N holes as cylinders in place on the block, for the raw columns.
std::vector<GM_tag_t> HoleTools(int n) {
    const int columns = std::min(n, kHoleRowMax);
    std::vector<GM_tag_t> tools(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        GM_tag_t move = 0;
        GM_TEST_make_cylinder(kHoleRadius, kHoleDepth, &tools[static_cast<size_t>(i)]);
        const double x = kHolePitch / 2 + kHolePitch * (i % columns), y = kHolePitch / 2 + kHolePitch * (i / columns);
        GM_TEST_make_translation(GM_vector_t{{x, y, kHoleBlockHeight - kHoleDepth}}, &move);
        GM_BODY_transform(tools[static_cast<size_t>(i)], move, 1e-8, nullptr, nullptr);
    }
    return tools;
}

// The N holes cut from the block by a raw OCCT subtraction: all tools at
// once, or one after another.
void RawHoleCuts(benchmark::State& state, int (*subtract)(GM_tag_t, int, const GM_tag_t*, int*)) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(kHoleBlockSide, kHoleBlockSide, kHoleBlockHeight, &block);
        const std::vector<GM_tag_t> tools = HoleTools(n);
        state.ResumeTiming();
        int faces = 0;
        benchmark::DoNotOptimize(subtract(block, n, tools.data(), &faces));
    }
}

// The N holes as cylinders cut from the block in one OCCT subtraction.
void BM_FastPatternRawOneCut(benchmark::State& state) { RawHoleCuts(state, GM_TEST_raw_subtract); }
BENCHMARK(BM_FastPatternRawOneCut)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The N holes cut from the block one after another, as N separate features
// would be in OCCT (400 takes about three quarters of a minute: 10 and 100).
void BM_FastPatternRawCutsInTurn(benchmark::State& state) { RawHoleCuts(state, GM_TEST_raw_subtract_in_turn); }
BENCHMARK(BM_FastPatternRawCutsInTurn)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
