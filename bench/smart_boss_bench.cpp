// The smart boss beside the same construction done directly in OCCT: boss a
// (d 8, four ribs 1.2 thick from 10 below the rim reaching 7 from the axis)
// built by api_create_SmartBoss on the moulded box 100 x 60 x 30 (2 mm walls
// and floor), and on a tray 200 x 200 x 30 that already carries N bosses 18
// apart; the direct construction fuses the cylinder and the slabs standing
// on the floor, fuses them with the part and checks the result.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

using CreateBoss = HRESULT (*)(HostPlaneRecord, int, double, tagGPosition, double, int, double, double, int, double,
                               int, double, int, int, double, double, double, double, double, int);

constexpr double kRim = 30.0;
constexpr double kFloor = 2.0;
constexpr double kPitch = 18.0;
constexpr double kFirst = 10.0;  // the first boss's centre in x and y
constexpr int kRowLength = 10;

// A box side by side by 30 open at the top, its walls and floor 2 thick.
struct Tray {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;
    bool Make(double dx, double dy) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {dx, 0, 0}).Line({dx, 0, 0}, {dx, dy, 0});
        p->Line({dx, dy, 0}, {0, dy, 0}).Line({0, dy, 0}, {0, 0, 0});
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, block->GetUnknown(), IJFeature::iid);
        a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, kRim);
        block->SetRecompute("JMProtrusionFunction", std::move(a));
        if (FAILED(doc->Recompute(block.Get()).status)) return false;
        auto c = doc->AddProfile(MakePlaneRecord({0, 0, kRim}, {0, 0, 1}, {1, 0, 0}));
        const double w = dx - 2, h = dy - 2;
        c->Line({2, 2, kRim}, {w, 2, kRim}).Line({w, 2, kRim}, {w, h, kRim});
        c->Line({w, h, kRim}, {2, h, kRim}).Line({2, h, kRim}, {2, 2, kRim});
        auto cut = doc->AddFeature("JMCutoutFunction", 1, 13);
        auto b = std::make_unique<ArgTable>(21);
        b->Set(0, cut->GetUnknown(), IJFeature::iid);
        b->Set(1, static_cast<IJBodyOwner*>(doc->AddPartTarget().Get()), IJBodyOwner::iid);
        b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
        b->Value(3, 13).Value(4, 1).Value(6, kRim - kFloor);
        cut->SetRecompute("JMCutoutFunction", std::move(b));
        features = {block, cut};
        profiles = {p, c};
        return SUCCEEDED(doc->Recompute(cut.Get()).status);
    }
    int Body() const { return doc->Part()->Body(); }
};

CreateBoss Creator() { return LoadLibrary() ? reinterpret_cast<CreateBoss>(ReFindExport("api_create_SmartBoss")) : nullptr; }

// Boss a at (x, y) on the part, made by the library.
HRESULT BossA(CreateBoss create, int body, double x, double y) {
    const HostPlaneRecord plane = MakePlaneRecord({0, 0, kRim}, {0, 0, 1}, {1, 0, 0});
    return create(plane, 1, 0.0, tagGPosition{x, y, kRim}, 8, 0, 0, 0, 0, 0, 0, 0, 1, 4, 1.2, 0, 10, 3, 0, body);
}
// The same boss done directly in OCCT.
int BossADirect(int body, double x, double y, int* faces) {
    GM_logical_t valid = 0;
    return GM_TEST_raw_boss(body, GM_vector_t{{x, y, kRim}}, kRim, kFloor, 4, 4, kRim - 10, 1.2, 7, 0, 0, faces,
                            &valid);
}
double Along(int k) { return kFirst + kPitch * (k % kRowLength); }
double Across(int k) { return kFirst + kPitch * (k / kRowLength); }

void BM_SmartBossOperation(benchmark::State& state) {
    CreateBoss create = Creator();
    if (!create) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Tray box;
        if (!box.Make(100, 60)) state.SkipWithError("box failed");
        GM_PARTITION_set_current(box.doc->Partition());
        state.ResumeTiming();
        if (FAILED(BossA(create, box.Body(), 20, 20))) {
            state.SkipWithError("boss failed");
            break;
        }
    }
}
BENCHMARK(BM_SmartBossOperation)->Unit(benchmark::kMillisecond);

void BM_SmartBossDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    Tray box;
    if (!box.Make(100, 60)) state.SkipWithError("box failed");
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(BossADirect(box.Body(), 20, 20, &faces));
    }
}
BENCHMARK(BM_SmartBossDirect)->Unit(benchmark::kMillisecond);

// One more boss on a tray 200 x 200 that carries N bosses already.
void BM_SmartBossOnTrayWithN(benchmark::State& state) {
    CreateBoss create = Creator();
    if (!create) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Tray tray;
        if (!tray.Make(200, 200)) state.SkipWithError("tray failed");
        GM_PARTITION_set_current(tray.doc->Partition());
        for (int k = 0; k < n; ++k) BossA(create, tray.Body(), Along(k), Across(k));
        state.ResumeTiming();
        if (FAILED(BossA(create, tray.Body(), Along(n), Across(n)))) {
            state.SkipWithError("boss failed");
            break;
        }
    }
}
BENCHMARK(BM_SmartBossOnTrayWithN)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartBossOnTrayWithN)->Arg(100)->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_SmartBossDirectOnTrayWithN(benchmark::State& state) {
    CreateBoss create = Creator();
    if (!create) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    Tray tray;
    if (!tray.Make(200, 200)) state.SkipWithError("tray failed");
    GM_PARTITION_set_current(tray.doc->Partition());
    for (int k = 0; k < n; ++k) BossA(create, tray.Body(), Along(k), Across(k));
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(BossADirect(tray.Body(), Along(n), Across(n), &faces));
    }
}
BENCHMARK(BM_SmartBossDirectOnTrayWithN)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
