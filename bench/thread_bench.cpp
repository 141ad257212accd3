// Threads through the relationship engine. Loading the default thread table
// file and 1,000 lookups by designation (absolute times: OCCT has nothing
// like it). An M10 cosmetic thread on a Ø10 × 15 mm boss of a block that
// carries k small pockets cut directly in the kernel (8 + 5k faces), to show
// that the thread's cost does not follow the size of the part. A taper pipe
// thread (1:16) along the boss's top 12 mm beside BRepOffsetAPI_DraftAngle
// of the same cylindrical face about the plane where the thread ends.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/taper_testkit.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/hole_records.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kMm = 0.001;
// Block 120 × 50 × 20 mm; the boss at one end, the pockets clear of it.
constexpr double kBlockLength = 120 * kMm, kBlockWidth = 50 * kMm, kBlockTop = 20 * kMm;
constexpr double kBossX = 10 * kMm, kBossY = 25 * kMm, kBossRadius = 5 * kMm, kBossHeight = 15 * kMm;
constexpr double kThreadLength = 12 * kMm;
const double kPipeTaper = std::atan(1.0 / 32.0);
// Pockets 1.2 mm square and 1 mm deep on a 2.5 mm grid from (22, 22) mm:
// 38 columns, 11 rows clear of the boss and the block's edges.
constexpr double kPocketPitch = 2.5 * kMm, kPocketOffset = 22 * kMm, kPocketSize = 1.2 * kMm;
constexpr double kPocketDepth = 1 * kMm;
constexpr int kPocketColumns = 38;
constexpr int kStandardThread = 1;
constexpr int kTaperPipeThread = 4;
constexpr int kExternalThread = 1;
constexpr int kMetricUnits = 1;
constexpr int kEndCodeStart = 29;
// Inputs of the thread feature: the faces, their end codes, the end edges.
constexpr int kThreadInputCount = 11;
constexpr int kThreadInputFaces = 3, kThreadInputEndCodes = 4, kThreadInputEndEdges = 5;
// Lookups per timed round.
constexpr int kLookups = 1000;

std::vector<int> KernelTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner) {
    int n = 0;
    GM_tag_t* tags = nullptr;
    ask(owner, &n, &tags);
    std::vector<int> out(tags, tags + n);
    GM_MEMORY_free(tags);
    return out;
}

int SurfaceClass(int face) {
    GM_tag_t surface = 0;
    int cls = 0;
    if (GM_FACE_ask_surf(face, &surface) != GM_ERR_OK) return 0;
    GM_ENTITY_ask_class(surface, &cls);
    return cls;
}

double EdgeMiddleHeight(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_vector_t p{};
    GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr);
    GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p);
    return p.coord[2];
}

// A block with a boss made by two extrusions, then `pockets` pockets cut
// into the block's top on the kernel layer, and a thread feature on the
// boss's cylindrical face from its top edge.
struct ThreadPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostHoleData> data;
    int wall = 0, topEdge = 0;

    bool Build(int pockets) {
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto blockArgs = std::make_unique<ArgTable>(21);
        blockArgs->Set(0, block->GetUnknown(), IJFeature::iid);
        auto base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        const double w = kBlockLength, h = kBlockWidth;
        base->Line({0, 0, 0}, {w, 0, 0}).Line({w, 0, 0}, {w, h, 0}).Line({w, h, 0}, {0, h, 0}).Line({0, h, 0}, {0, 0, 0});
        blockArgs->List(2, {{static_cast<IJProfileObject*>(base.Get()), IJProfileObject::iid}});
        blockArgs->Value(3, 13).Value(4, 2).Value(6, kBlockTop);
        block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
        if (FAILED(doc->Recompute(block.Get()).status)) return false;

        auto circle = doc->AddProfile(MakePlaneRecord({0, 0, kBlockTop}, {0, 0, 1}, {1, 0, 0}));
        circle->Arc({kBossX + kBossRadius, kBossY, kBlockTop}, {kBossX - kBossRadius, kBossY, kBlockTop},
                    {kBossX, kBossY, kBlockTop})
            .Arc({kBossX - kBossRadius, kBossY, kBlockTop}, {kBossX + kBossRadius, kBossY, kBlockTop},
                 {kBossX, kBossY, kBlockTop});
        auto boss = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto bossArgs = std::make_unique<ArgTable>(21);
        bossArgs->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
        auto target = doc->AddPartTarget();
        bossArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        bossArgs->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
        bossArgs->Value(3, 13).Value(4, 2).Value(6, kBossHeight);
        boss->SetRecompute("JMProtrusionFunction", std::move(bossArgs));
        const RecomputeResult r = doc->Recompute(boss.Get());
        if (FAILED(r.status) || r.featureError) return false;

        const int body = doc->Part()->Body();
        if (pockets > 0 && GM_TEST_cut_pocket_grid(body, pockets, kPocketColumns, kPocketPitch, kPocketOffset,
                                                   kPocketSize, kBlockTop, kPocketDepth) != GM_ERR_OK)
            return false;
        for (int f : KernelTags(GM_BODY_ask_faces, body))
            if (SurfaceClass(f) == GM_CLASS_cyl) wall = f;
        if (!wall) return false;
        for (int e : KernelTags(GM_FACE_ask_edges, wall))
            if (EdgeMiddleHeight(e) > kBlockTop + kBossHeight / 2) topEdge = e;
        return topEdge != 0;
    }

    int FaceCount() const { return static_cast<int>(KernelTags(GM_BODY_ask_faces, doc->Part()->Body()).size()); }

    ComPtr<HostFeature> Thread(bool taperPipe) {
        data = ComMake<HostHoleData>();
        HostHoleData::Values& v = data->values;
        v.holeType = 2;
        v.treatment = 1;
        v.unitSystem = kMetricUnits;
        v.thread.length = kThreadLength / kMm;
        v.thread.thread.kind = taperPipe ? kTaperPipeThread : kStandardThread;
        v.thread.thread.valueSelector = kExternalThread;
        v.thread.thread.nominalDiameter = 10;
        v.thread.thread.value1 = 8.5;
        v.thread.thread.value2 = 8.5;
        v.thread.thread.designation = GUserText("M10");
        if (taperPipe) v.thread.taperAngle = kPipeTaper;

        auto f = doc->AddFeature("Thread", 1, 3);
        auto args = std::make_unique<ArgTable>(kThreadInputCount);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        auto face = doc->AddSelection({wall});
        auto code = doc->AddValue(kEndCodeStart);
        auto end = doc->AddSelection({topEdge});
        args->List(kThreadInputFaces, {{static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid, 0}});
        args->List(kThreadInputEndCodes, {{static_cast<IJValue*>(code.Get()), IJValue::iid, 0}});
        args->List(kThreadInputEndEdges, {{static_cast<IJTopoProxy*>(end.Get()), IJTopoProxy::iid, 0}});
        f->SetRecompute("JMThreadFunction", std::move(args));
        return f;
    }
};

using ReadTables = int (*)(char, int*, const char*);
using FindByDesignation = int (*)(int, GUserText*, JMThreadInfo*, double*);
using UnloadTables = int (*)(char*);

struct TableExports {
    ReadTables read = nullptr;
    FindByDesignation find = nullptr;
    UnloadTables unload = nullptr;

    bool Resolve() {
        if (!LoadLibrary()) return false;
        read = reinterpret_cast<ReadTables>(ReFindExport("JMReadThreadDiametersFile"));
        find = reinterpret_cast<FindByDesignation>(ReFindExport("JMGetThreadInfoByDesignation"));
        unload = reinterpret_cast<UnloadTables>(ReFindExport("JMClearThreadDiametersInfo"));
        return read && find && unload;
    }
};

// Reading the default hole-size and pipe-thread files (forced reload).
void BM_ThreadTablesLoadDefaultFile(benchmark::State& state) {
    TableExports x;
    if (!x.Resolve()) {
        state.SkipWithError("libtarnbrook.so or its table exports not found");
        return;
    }
    for (auto _ : state) {
        int status = 0;
        const int r = x.read(1, &status, nullptr);
        // Built-in bits mean a section fell back: the file was not read.
        if (r != 0 || status != 0) {
            state.SkipWithError(("table load failed: result " + std::to_string(r) + ", status " +
                                 std::to_string(status)).c_str());
            break;
        }
    }
    char loaded = 1;
    x.unload(&loaded);
}

// 1,000 lookups by designation in the loaded tables, metric and inch rows.
void BM_ThreadDesignationLookups(benchmark::State& state) {
    TableExports x;
    if (!x.Resolve()) {
        state.SkipWithError("libtarnbrook.so or its table exports not found");
        return;
    }
    int status = 0;
    if (x.read(1, &status, nullptr) != 0 || status != 0) {
        state.SkipWithError("default tables not read");
        return;
    }
    struct Wanted {
        int unit;
        const char* designation;
    };
    const Wanted wanted[] = {{1, "M10"}, {1, "M10 x 1.25"}, {0, "1/4-20 UNC"}, {0, "#4-40 UNC"}};
    std::vector<GUserText> texts;
    for (const Wanted& w : wanted) texts.emplace_back(w.designation);
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kLookups; ++i) {
            const std::size_t k = static_cast<std::size_t>(i) % texts.size();
            JMThreadInfo info;
            info.valueSelector = 0;
            double value = 0;
            found += x.find(wanted[k].unit, &texts[k], &info, &value) == 0 ? 1 : 0;
        }
        if (found != kLookups) {
            state.SkipWithError(("only " + std::to_string(found) + " designations found").c_str());
            break;
        }
    }
    char loaded = 1;
    x.unload(&loaded);
}

// Argument: pockets cut into the block (8 + 5 × pockets faces).
void ThreadOnPart(benchmark::State& state, bool taperPipe) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    RegisterHoleDataClass();
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ThreadPart part;
        if (!part.Build(static_cast<int>(state.range(0)))) {
            state.SkipWithError("part not built");
            break;
        }
        faces = part.FaceCount();
        auto thread = part.Thread(taperPipe);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(thread.Get());
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(("thread failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
    state.counters["faces"] = faces;
}

void BM_CosmeticThreadOnPart(benchmark::State& state) { ThreadOnPart(state, false); }
void BM_TaperPipeThreadOnBoss(benchmark::State& state) { ThreadOnPart(state, true); }

// BRepOffsetAPI_DraftAngle of the boss's cylindrical face about the plane
// where the thread ends (the part built beforehand, untimed).
void BM_RawBossWallDraft(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    ThreadPart part;
    if (!part.Build(0)) {
        state.SkipWithError("part not built");
        return;
    }
    const int body = part.doc->Part()->Body();
    const GM_tag_t wall = part.wall;
    const double neutral = kBlockTop + kBossHeight - kThreadLength;
    for (auto _ : state) {
        GM_logical_t valid = 0;
        if (GM_TEST_raw_taper(body, 1, &wall, neutral, kPipeTaper, &valid) != GM_ERR_OK || !valid) {
            state.SkipWithError("raw draft failed");
            break;
        }
    }
}

}  // namespace

BENCHMARK(BM_ThreadTablesLoadDefaultFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThreadDesignationLookups)->Unit(benchmark::kMicrosecond);
// Pockets 0, 18 and 198: parts of 8, 98 and 998 faces. Each round builds its
// part untimed, so the rounds are fixed.
BENCHMARK(BM_CosmeticThreadOnPart)->Arg(0)->Arg(18)->Arg(198)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TaperPipeThreadOnBoss)->Arg(0)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBossWallDraft)->Unit(benchmark::kMillisecond);
