// Extruded features through the relationship engine: regenerating a sample
// part; one pocket feature beside the same prism and subtraction done on the
// kernel layer with the subtraction run directly in OCCT; and one pocket on
// a block that already carries N pockets, beside the same done directly.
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

struct Part {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;

    ComPtr<HostFeature> Add(const char* function, bool target, double x, double y, double w, double h, double z,
                            int extent, int side, double distance) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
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
        if (extent == 13) args->Value(6, distance);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return f;
    }
};

void BM_RegenerateSamplePart(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        Part part;
        part.Add("JMProtrusionFunction", false, 0, 0, 80, 50, 0, 13, 2, 20);
        part.Add("JMProtrusionFunction", true, 10, 10, 20, 15, 20, 13, 2, 10);
        part.Add("JMCutoutFunction", true, 45, 10, 25, 30, 20, 13, 1, 8);
        part.Add("JMCutoutFunction", true, 35, 40, 6, 6, 20, 16, 1, 0);
        part.Add("JMProtrusionFunction", true, 0, 22, 80, 6, 20, 13, 3, 6);
        for (auto& f : part.features) benchmark::DoNotOptimize(part.doc->Recompute(f.Get()).status);
    }
}
BENCHMARK(BM_RegenerateSamplePart)->Unit(benchmark::kMillisecond);

void BM_PocketFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Part part;
        auto base = part.Add("JMProtrusionFunction", false, 0, 0, 40, 30, 0, 13, 2, 10);
        part.doc->Recompute(base.Get());
        auto pocket = part.Add("JMCutoutFunction", true, 10, 10, 20, 10, 10, 13, 1, 4);
        state.ResumeTiming();
        benchmark::DoNotOptimize(part.doc->Recompute(pocket.Get()).status);
    }
}
BENCHMARK(BM_PocketFeature)->Unit(benchmark::kMillisecond);

// The same prism swept on the kernel layer and subtracted directly in OCCT.
void BM_PocketDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        const GM_vector_t block[5] = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 30, 0}}, {{0, 30, 0}}, {{0, 0, 0}}};
        const GM_vector_t pocket[5] = {{{10, 10, 10}}, {{30, 10, 10}}, {{30, 20, 10}}, {{10, 20, 10}}, {{10, 10, 10}}};
        GM_tag_t target = 0, tool = 0;
        GM_TEST_make_polyline(5, block, &target);
        GM_BODY_sweep(target, GM_vector_t{{0, 0, 10}}, nullptr);
        GM_TEST_make_polyline(5, pocket, &tool);
        state.ResumeTiming();
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, -4}}, nullptr);
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(target, 1, &tool, &faces));
    }
}
BENCHMARK(BM_PocketDirect)->Unit(benchmark::kMillisecond);

// A block with N pockets in its top face, on a grid of 4 by 4 cells: the
// block is made by a protrusion feature; the N pockets, 2 by 2 and 2 deep,
// are cut into it at once on the kernel layer (making them one pocket
// feature after another would take far too long for N = 1000). The next
// pocket goes into the first free cell.
using namespace pocketgrid;

void BM_PocketOnBlockWithNPockets(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch;
    Part part;
    auto base = part.Add("JMProtrusionFunction", false, 0, 0, side, side, 0, 13, 2, kBlockHeight);
    part.doc->Recompute(base.Get());
    const int block = part.doc->Part()->Body();
    if (CutPockets(block, n, columns) != GM_ERR_OK) {
        state.SkipWithError("pocket grid failed");
        return;
    }
    // The last of N pocket features would have checked the block.
    int faults = 0;
    GM_check_fault_t* found = nullptr;
    GM_BODY_check(block, &faults, &found);
    if (found) GM_MEMORY_free(found);
    auto extra = part.Add("JMCutoutFunction", true, CellCorner(n, columns, false), CellCorner(n, columns, true),
                          kPocketSize, kPocketSize, kBlockHeight, 13, 1, kPocketDepth);
    for (auto _ : state) benchmark::DoNotOptimize(part.doc->Regenerate(extra.Get()).status);
}
BENCHMARK(BM_PocketOnBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketOnBlockWithNPockets)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The same pocket on the same block, swept on the kernel layer and
// subtracted directly in OCCT.
void BM_PocketDirectOnBlockWithNPockets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch;
    ComPtr<HostDocument> doc = HostDocument::Create();
    GM_tag_t block = 0;
    GM_TEST_make_block(side, side, kBlockHeight, &block);
    if (CutPockets(block, n, columns) != GM_ERR_OK) {
        state.SkipWithError("pocket grid failed");
        return;
    }
    const double x = CellCorner(n, columns, false), y = CellCorner(n, columns, true), z = kBlockHeight;
    const double w = kPocketSize;
    const GM_vector_t outline[5] = {{{x, y, z}}, {{x + w, y, z}}, {{x + w, y + w, z}}, {{x, y + w, z}}, {{x, y, z}}};
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t tool = 0;
        GM_TEST_make_polyline(5, outline, &tool);
        state.ResumeTiming();
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, -kPocketDepth}}, nullptr);
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(block, 1, &tool, &faces));
        state.PauseTiming();
        GM_ENTITY_delete(1, &tool);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PocketDirectOnBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PocketDirectOnBlockWithNPockets)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
