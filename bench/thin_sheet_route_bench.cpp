// The staged thin feature's sheet route on the open box (a 40 x 30 x 20
// block, its sides 2 thick and its top open, closed by its bottom as a 3 cap:
// cap sheet, side edges, tracing and sewing) through the relationship
// engine, beside the same part done directly in OCCT: the walls' sheet offset
// face by face, split at the cap plane, closed there and cut from the block.
#include "bench_common.h"
#include "thin_bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Times the making of an open box from a solid block, as a recomputed feature and as one direct
// kernel test call. OpenBox extrudes the block, finds its faces by position and passes walls, open
// top and bottom cap to the feature through the argument table. Unlike a part hollowed by walls
// alone, this one needs a second thickness and a cap face, and both runs take them from the same
// constants and the same lookups. TimeThinFeature drives the feature run, while the direct run
// repeats that loop around its own call.
constexpr double kSheetWall = 2.0;
constexpr double kSheetCap = 3.0;

// Compares bounding box centres with the given point and keeps the closest face. For this block
// the centres are matched exactly: the side at x = 0 spans y 0 to 30 and z 0 to 20, so (0, 15, 10)
// is at distance 0. The result is 0 if the body has no faces.
int SheetBenchFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    const std::vector<int> all(faces, faces + n);
    GM_MEMORY_free(faces);
    for (int f : all) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                    (b.coord[2] + b.coord[5]) / 2 - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

struct OpenBox {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block;
    bool ok = false;
    // One extrusion is enough, so slot 1, the body to join, is left unset. ok is true only if the
    // recompute succeeded, and it must be checked before the faces are looked up.
    OpenBox() {
        ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {40, 30, 0});
        p->Line({40, 30, 0}, {0, 30, 0}).Line({0, 30, 0}, {0, 0, 0});
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, 20.0);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        ok = SUCCEEDED(doc->Recompute(block.Get()).status);
    }
    int Body() const { return doc->Part()->Body(); }
    // The four sides, then the top.
    std::vector<int> Walls() const {
        const int b = Body();
        return {SheetBenchFaceNear(b, 0, 15, 10), SheetBenchFaceNear(b, 40, 15, 10), SheetBenchFaceNear(b, 20, 0, 10),
                SheetBenchFaceNear(b, 20, 30, 10), SheetBenchFaceNear(b, 20, 15, 20)};
    }
    // Kept apart from Walls because the bottom is no part of the wall group: it goes in as the
    // cap, with its own thickness.
    int Bottom() const { return SheetBenchFaceNear(Body(), 20, 15, 0); }
    ComPtr<HostFeature> Thin() {
        const std::vector<int> walls = Walls();
        ComPtr<HostSelection> group = doc->AddSelection(walls);
        // The last entry of Walls is the top, so reordering that list would open a different face.
        ComPtr<HostSelection> open = doc->AddSelection({walls.back()});
        ComPtr<HostSelection> cap = doc->AddSelection({Bottom()});
        ComPtr<HostValue> t = doc->AddValue(kSheetWall);
        ComPtr<HostValue> c = doc->AddValue(kSheetCap);
        ComPtr<HostFeature> f = doc->AddFeature("thin feature", 0, 1);
        auto a = std::make_unique<ArgTable>(11);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        a->List(3, {{static_cast<IJValue*>(t.Get()), IJValue::iid}});
        a->List(4, {{static_cast<IJTopoProxy*>(group.Get()), IJTopoProxy::iid}});
        a->Set(5, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
        // Slots 6 and 7 belong together: the cap's thickness and the face it applies to. With
        // walls of 2 and a cap of 3 the hollow is 36 x 26 x 17 = 15912, which leaves 24000 - 15912
        // = 8088 of the block.
        a->List(6, {{static_cast<IJValue*>(c.Get()), IJValue::iid}});
        a->List(7, {{static_cast<IJTopoProxy*>(cap.Get()), IJTopoProxy::iid}});
        f->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
        return f;
    }
};

void BM_ThinFeatureOpenBox(benchmark::State& state) { TimeThinFeature<OpenBox>(state); }

void BM_ThinFeatureOpenBoxRaw(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        OpenBox part;
        if (!part.ok) {
            state.SkipWithError("the block could not be built");
            break;
        }
        const std::vector<int> walls = part.Walls();
        // One offset for each entry of Walls, in the same order: the sides go 2 inwards and the
        // open top stays where it is. The cap is not listed here, as its face and thickness are
        // separate arguments of the call.
        const std::vector<double> offsets = {-kSheetWall, -kSheetWall, -kSheetWall, -kSheetWall, 0.0};
        // Looked up while the clock is still paused, like the walls, so the face search does not
        // count towards the direct route.
        const int bottom = part.Bottom();
        state.ResumeTiming();
        if (GM_TEST_raw_thin_sheet_route(part.Body(), static_cast<int>(walls.size()), walls.data(), offsets.data(),
                                         bottom, kSheetCap, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}

BENCHMARK(BM_ThinFeatureOpenBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinFeatureOpenBoxRaw)->Unit(benchmark::kMillisecond);

}  // namespace
