// Multi-section sweeps: the cutout (JMMultiSweepCutoutFunction through the
// host: path and section wires, the sweep along the path, the boolean with
// the block, naming and posting) beside the same cut made directly in OCCT
// in the same run (GM_TEST_raw_pipe_cut: a MakePipeShell sweep and a
// BRepAlgoAPI_Cut). A circle of radius 3 along a line, a quarter arc of
// radius 20 and a line through a 100 x 100 x 40 block.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/host.h>

#include <memory>

using namespace tbhost;

namespace {

// The geometry both benchmarks share. The constructor computes the block but only draws the path
// and section, so the raw benchmark can use the uncut block while the other adds the cutout
// feature with AddCutout.
struct Scene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostProfile> path, section;
    ComPtr<HostFeature> cutout;

    Scene() {
        auto base = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        base->Rectangle(100, 100);
        auto block = doc->AddFeature("Block", 1, 13);
        auto blockArgs = std::make_unique<ArgTable>(21);
        blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
        blockArgs->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
        blockArgs->Value(3, 13).Value(4, 2).Value(6, 40);
        block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
        // The block must be computed here: the cutout needs a body to cut, and the raw benchmark
        // asks the part for its body straight after construction.
        doc->Recompute(block.Get());
        path = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // The path lies at mid height, starts 10 before the face x = 0 and ends 10 past the face y
        // = 100, so the sweep passes right through both. The arc's centre (50, 70) is square to
        // each line at the joints, which makes the path smooth: it arrives along x and leaves
        // along y.
        path->Line({-10, 50, 20}, {50, 50, 20})
            .Arc({50, 50, 20}, {70, 70, 20}, {50, 70, 20})
            .Line({70, 70, 20}, {70, 110, 20});
        // The section's plane stands at the path's start with its normal along x, the direction of
        // the first line, so the circle is square to the path.
        section =
            doc->AddProfile(MakePlaneRecord(tagGPosition{-10, 50, 20}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        // Two half arcs of radius 3 about the path's first point close the circle.
        section->Arc({-10, 53, 20}, {-10, 47, 20}, {-10, 50, 20}).Arc({-10, 47, 20}, {-10, 53, 20}, {-10, 50, 20});
    }

    // Sets the feature up without computing it, which leaves the recompute to the timed part of
    // the loop.
    void AddCutout() {
        cutout = doc->AddFeature("Sweep", 22, 20);
        auto owner = doc->AddPartTarget();
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, static_cast<IJFeature*>(cutout.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        // Path and section go in separate lists, slots 2 and 3; swapping them would sweep the
        // wrong wire.
        args->List(2, {{static_cast<IJProfile*>(path.Get()), IJProfile::iid, 0}});
        args->List(3, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}});
        args->List(4, {});
        args->Value(7, 127).Value(10, 44).Value(13, 44);
        cutout->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));
    }
};

void BM_MultiSweepCutout(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a fresh scene, because the cutout changes the part's body and a
        // second recompute would not start from the plain block.
        Scene scene;
        scene.AddCutout();
        state.ResumeTiming();
        if (FAILED(scene.doc->Recompute(scene.cutout.Get()).status)) state.SkipWithError("cutout failed");
    }
}
BENCHMARK(BM_MultiSweepCutout)->Unit(benchmark::kMillisecond);

// The library is needed here too, since the scene's block is made by a feature function. AddCutout
// is not called, so the block stays whole.
void BM_RawOcctPipeCut(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    Scene scene;
    const int block = scene.doc->Part()->Body();
    const int path = scene.path->Wire();
    const int profile = scene.section->Wire();
    // A zero tag means a piece is missing, and the || then skips the fill. Filling changes the
    // section wire itself into a planar sheet, so it is done once, ahead of the loop; the path
    // stays a wire.
    if (!block || !path || !profile || GM_BODY_fill_planar_wire(profile) != GM_ERR_OK) {
        state.SkipWithError("scene failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_pipe_cut(block, profile, path, &faces) != GM_ERR_OK) state.SkipWithError("raw cut failed");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_RawOcctPipeCut)->Unit(benchmark::kMillisecond);

}  // namespace
