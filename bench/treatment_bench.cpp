// End treatments and sheet-metal cuts through the relationship engine,
// each beside the same shape made directly in OCCT: a 10 x 10 boss with a
// 5 degree draft on a 40 x 30 x 10 block (prism, BRepOffsetAPI_DraftAngle
// on its four sides, BRepAlgoAPI_Fuse); a 20 x 10 cut through a 100 x 50 x 2
// sheet-metal plate (a prism cut of the plate); and the same cut on plates
// that already carry N holes; and the boss on a block that already carries
// N pockets.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <gmkernel/treatment_testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kDraft = 5.0 * 3.14159265358979323846 / 180.0;

struct Part {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<IUnknown>> keep;

    ComPtr<HostFeature> Add(const char* function, int args, bool target, double x, double y, double w, double h,
                            double z, int extent, int side, double distance, double draft = 0.0) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(p.Get())));
        auto f = doc->AddFeature(function, 1, 13);
        auto a = std::make_unique<ArgTable>(args);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        if (target) {
            auto owner = doc->AddPartTarget();
            a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        a->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        a->Value(3, extent).Value(4, side);
        if (extent == 13) a->Value(6, distance);
        if (args == 14) a->Value(12, 1);
        if (draft != 0.0) {
            // Direction code 4: the draft narrows the boss.
            auto type = doc->AddValue(173), angle = doc->AddValue(draft), code = doc->AddValue(4);
            a->List(17, {{static_cast<IJValue*>(type.Get()), IJValue::iid},
                         {static_cast<IJValue*>(angle.Get()), IJValue::iid},
                         {static_cast<IJValue*>(code.Get()), IJValue::iid}});
            for (IJValue* v : {static_cast<IJValue*>(type.Get()), static_cast<IJValue*>(angle.Get()),
                               static_cast<IJValue*>(code.Get())})
                keep.push_back(ComPtr<IUnknown>(v));
        }
        f->SetRecompute(function, std::move(a));
        return f;
    }

    // Marks the part's body as a sheet-metal plate: top and bottom walls.
    void MarkSheetMetal(double thickness) {
        const int body = doc->Part()->Body();
        FuSheetMetalBodyData data{1, thickness, 1.0, 0.44};
        FuSetSheetMetalBodyData(body, &data);
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        for (int i = 0; i < n; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(faces[i], &b);
            if (b.coord[2] > thickness - 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 1);
            if (b.coord[5] < 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 2);
        }
        GM_MEMORY_free(faces);
    }
};

void BM_DraftedBossFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    Part part;
    auto block = part.Add("JMProtrusionFunction", 21, false, 0, 0, 40, 30, 0, 13, 2, 10);
    part.doc->Recompute(block.Get());
    auto boss = part.Add("JMProtrusionFunction", 21, true, 10, 10, 10, 10, 10, 13, 2, 10, kDraft);
    if (FAILED(part.doc->Recompute(boss.Get()).status)) {
        state.SkipWithError("drafted boss failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(part.doc->Regenerate(boss.Get()).status);
}
BENCHMARK(BM_DraftedBossFeature)->Unit(benchmark::kMillisecond);

void BM_DraftedBossDirect(benchmark::State& state) {
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_drafted_boss(40, 30, 10, 10, 10, 10, 10, kDraft, &faces));
    }
}
BENCHMARK(BM_DraftedBossDirect)->Unit(benchmark::kMillisecond);

// The same boss on a block carrying N pockets (cut at once on the kernel
// layer, on the grid of 4 by 4 cells the pocket benchmarks use), standing on
// a strip of the block beyond the grid: its cost beside the plain block's.
using namespace pocketgrid;

constexpr double kBossStrip = 14.0;  // the block's strip beyond the grid

// Whether a body passes the validity check (and is known valid after it).
bool PassesCheck(GM_tag_t body) {
    int faults = 0;
    GM_check_fault_t* found = nullptr;
    const bool valid = GM_BODY_check(body, &faults, &found) == GM_ERR_OK && faults == 0;
    GM_MEMORY_free(found);
    return valid;
}

bool PocketedBlock(int n, GM_tag_t block, int columns) {
    return CutPockets(block, n, columns) == GM_ERR_OK && PassesCheck(block);
}

void BM_DraftedBossOnBlockWithNPockets(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch, width = std::max(side, kBossStrip);
    Part part;
    auto block = part.Add("JMProtrusionFunction", 21, false, 0, 0, width, side + kBossStrip, 0, 13, 2, kBlockHeight);
    part.doc->Recompute(block.Get());
    const int body = part.doc->Part()->Body();
    // the pocket faces named as a pocket feature would name them
    if (!PocketedBlock(n, body, columns) ||
        FAILED(NmNameResultBody(part.doc->Domain(), body, block->NamingId(), 1, 1))) {
        state.SkipWithError("pocket grid failed");
        return;
    }
    auto boss = part.Add("JMProtrusionFunction", 21, true, width / 2 - 5, side + 2, 10, 10, kBlockHeight, 13, 2, 10,
                         kDraft);
    if (FAILED(part.doc->Recompute(boss.Get()).status)) {
        state.SkipWithError("drafted boss failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(part.doc->Regenerate(boss.Get()).status);
}
BENCHMARK(BM_DraftedBossOnBlockWithNPockets)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DraftedBossDirectOnBlockWithNPockets(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch, width = std::max(side, kBossStrip);
    ComPtr<HostDocument> doc = HostDocument::Create();
    GM_tag_t block = 0;
    GM_TEST_make_block(width, side + kBossStrip, kBlockHeight, &block);
    if (!PocketedBlock(n, block, columns)) {
        state.SkipWithError("pocket grid failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(
            GM_TEST_raw_drafted_boss_on(block, kBlockHeight, width / 2 - 5, side + 2, 10, 10, kDraft, &faces));
    }
}
BENCHMARK(BM_DraftedBossDirectOnBlockWithNPockets)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// A plate of a sheet-metal part with n holes, 2 by 2, on a grid of 4 by 4
// cells, 12 to a row from x = y = 51, cut on the kernel layer; the plate is
// wide enough to hold every row, and the 20 x 10 cut goes beside them.
void MakePlate(Part& part, int n, double* length) {
    const int columns = 12;
    const int rows = n / columns + 1;
    *length = 100.0;
    const double width = 50.0 + 4.0 * rows;
    auto plate = part.Add("JMProtrusionFunction", 21, false, 0, 0, *length, width, 0, 13, 2, 2.0);
    part.doc->Recompute(plate.Get());
    if (n > 0) GM_TEST_cut_pocket_grid(part.doc->Part()->Body(), n, columns, 4.0, 51.0, 2.0, 2.0, 2.0);
    part.MarkSheetMetal(2.0);
}

// One more sheet-metal cut regenerated on the plate with n holes; checked:
// the plate passed the validity check before the timer, as a plate made by
// features has (each feature's result is checked), so the kernel may
// subtract the checked cut solid through the plate's faces near it only.
void RegenerateSheetMetalCut(benchmark::State& state, bool checked) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    Part part;
    double length = 0;
    MakePlate(part, static_cast<int>(state.range(0)), &length);
    if (checked && !PassesCheck(part.doc->Part()->Body())) {
        state.SkipWithError("the plate fails the check");
        return;
    }
    auto cut = part.Add("JMSheetMetalCutoutFunction", 14, true, 40, 20, 20, 10, 2.0, 16, 1, 0.0);
    if (FAILED(part.doc->Recompute(cut.Get()).status)) {
        state.SkipWithError("sheet-metal cut failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(part.doc->Regenerate(cut.Get()).status);
}

void BM_SheetMetalCutFeature(benchmark::State& state) { RegenerateSheetMetalCut(state, false); }
BENCHMARK(BM_SheetMetalCutFeature)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SheetMetalCutFeatureOnCheckedPlate(benchmark::State& state) { RegenerateSheetMetalCut(state, true); }
BENCHMARK(BM_SheetMetalCutFeatureOnCheckedPlate)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SheetMetalCutDirect(benchmark::State& state) {
    Part part;
    double length = 0;
    MakePlate(part, static_cast<int>(state.range(0)), &length);
    const int body = part.doc->Part()->Body();
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_prism_cut(body, 40, 20, 20, 10, -1.0, 3.0, &faces));
    }
}
BENCHMARK(BM_SheetMetalCutDirect)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
