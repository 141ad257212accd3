// From-to extrusions through the relationship engine: one pocket between two
// reference planes (the whole recompute) beside a prism between the same
// planes subtracted directly in OCCT, and one more such pocket on a block
// already carrying N pockets.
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

// Cuts a pocket between two horizontal planes, once as an engine cutout feature and once as a
// swept outline subtracted in OCCT, on a plain block and on one with N pockets. Part::Block
// computes its feature at once, while Part::Pocket only sets the cutout up, so the caller chooses
// when it is computed and timed. The direct benchmarks repeat the engine ones' coordinates in
// kernel calls, so a change of size or position in one of a pair must be made in the other as
// well.
HostPlaneRecord PlaneZ(double z) { return MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}); }

struct Part {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<IUnknown>> keep;

    // The sketch plane and the lines share z, which keeps the outline in its plane. Each line
    // starts where the one before ended and the last returns to (x, y), so the outline is closed.
    ComPtr<HostProfile> Rectangle(double x, double y, double w, double h, double z) {
        auto p = doc->AddProfile(PlaneZ(z));
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        return p;
    }
    // A block by a finite protrusion.
    void Block(double w, double h, double height) {
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto p = Rectangle(0, 0, w, h, 0);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, height);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        // Computed straight away because a cutout takes the part's body as its target, so the
        // block has to exist before a pocket is recomputed.
        doc->Recompute(f.Get());
    }
    // A pocket from the plane z = from to the plane z = to.
    ComPtr<HostFeature> Pocket(double x, double y, double w, double h, double from, double to) {
        auto f = doc->AddFeature("JMCutoutFunction", 3, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        auto p = Rectangle(x, y, w, h, from);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        // Slot 6, where Block gives its height, stays unset. The extent comes from the two
        // reference planes in slots 9 and 10, and the profile is drawn on the first of them.
        args->Value(3, 15).Value(4, 2);
        auto a = doc->AddRefPlane(PlaneZ(from)), b = doc->AddRefPlane(PlaneZ(to));
        args->Set(9, static_cast<IJRefPlane*>(a.Get()), IJRefPlane::iid);
        args->Set(10, static_cast<IJRefPlane*>(b.Get()), IJRefPlane::iid);
        f->SetRecompute("JMCutoutFunction", std::move(args));
        return f;
    }
};

// A pocket that fails is reported, not timed.
std::string PocketFailure(const RecomputeResult& r) {
    return "pocket failed: status " + std::to_string(r.status) + ", feature error " + std::to_string(r.featureError);
}

void BM_PlaneToPlanePocket(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Part part;
        part.Block(40, 30, 10);
        // The first plane lies 2 above the block's top at 10 and the second at 4, so the tool is 8
        // long and removes 10 × 10 × 6 = 600. Starting above the top keeps the tool's end face
        // from coinciding with the block's.
        auto pocket = part.Pocket(5, 5, 10, 10, 12, 4);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(pocket.Get());
        // A success status with a non-zero feature error still counts as a failure. SkipWithError
        // does not leave a range-based loop by itself, hence the break.
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(PocketFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_PlaneToPlanePocket)->Unit(benchmark::kMillisecond);

// A prism between the two planes, subtracted directly in OCCT.
void BM_PlaneToPlanePocketDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t target = 0, tool = 0;
        GM_TEST_make_block(40, 30, 10, &target);
        // The square from 5 to 15 at z = 12, matching Pocket(5, 5, 10, 10, 12, 4). The fifth point
        // repeats the first to close the outline.
        const GM_vector_t outline[5] = {{{5, 5, 12}}, {{15, 5, 12}}, {{15, 15, 12}}, {{5, 15, 12}}, {{5, 5, 12}}};
        GM_TEST_make_polyline(5, outline, &tool);
        state.ResumeTiming();
        // Timed together with the subtraction, since the engine's recompute also has to build its
        // tool. It ends at 12 - 8 = 4, the second plane, and the outline's own tag then serves as
        // the tool body.
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, -8}}, nullptr);
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(target, 1, &tool, &faces));
    }
}
BENCHMARK(BM_PlaneToPlanePocketDirect)->Unit(benchmark::kMillisecond);

// One more plane-to-plane pocket on a block carrying N of them (cut at once
// on the kernel layer, on a grid of 4 by 4 cells).
using namespace pocketgrid;

void BM_PlaneToPlanePocketOnBlockWithNPockets(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch;
    Part part;
    part.Block(side, side, kBlockHeight);
    const int block = part.doc->Part()->Body();
    // The pockets are cut straight into the part's body, so the document holds just two features,
    // the block and the extra pocket, whatever N is.
    if (CutPockets(block, n, columns) != GM_ERR_OK) {
        state.SkipWithError("pocket grid failed");
        return;
    }
    // A part whose pockets features cut has had every result checked; the
    // grid cut at once on the kernel layer is checked here the same way.
    int faults = 0;
    // Starts as null and is freed before the verdict is acted on, so the invalid path releases the
    // fault list too.
    GM_check_fault_t* found = nullptr;
    const bool valid = GM_BODY_check(block, &faults, &found) == GM_ERR_OK && faults == 0;
    GM_MEMORY_free(found);
    if (!valid) {
        state.SkipWithError("pocket grid invalid");
        return;
    }
    // The extra pocket goes in cell n, its corner's x asked for with false and its y with true. It
    // runs from 1 above the top to kPocketDepth below it.
    auto extra = part.Pocket(CellCorner(n, columns, false), CellCorner(n, columns, true), kPocketSize, kPocketSize,
                             kBlockHeight + 1, kBlockHeight - kPocketDepth);
    for (auto _ : state) {
        // The same feature is regenerated in each pass, so the loop needs no paused setup, unlike
        // BM_PlaneToPlanePocket with its new part every time.
        const RecomputeResult r = part.doc->Regenerate(extra.Get());
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(PocketFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_PlaneToPlanePocketOnBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PlaneToPlanePocketDirectOnBlockWithNPockets(benchmark::State& state) {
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
    const double x = CellCorner(n, columns, false), y = CellCorner(n, columns, true), z = kBlockHeight + 1;
    const double w = kPocketSize;
    const GM_vector_t outline[5] = {{{x, y, z}}, {{x + w, y, z}}, {{x + w, y + w, z}}, {{x, y + w, z}}, {{x, y, z}}};
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t tool = 0;
        GM_TEST_make_polyline(5, outline, &tool);
        state.ResumeTiming();
        // From kBlockHeight + 1 down by kPocketDepth + 1 ends at kBlockHeight - kPocketDepth, the
        // second plane of the engine benchmark.
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, -(kPocketDepth + 1)}}, nullptr);
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(block, 1, &tool, &faces));
        state.PauseTiming();
        // The document and block outlive the loop, so the tool is deleted here; otherwise each
        // pass would leave another body behind. The pause keeps the deletion out of the time.
        GM_ENTITY_delete(1, &tool);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlaneToPlanePocketDirectOnBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
