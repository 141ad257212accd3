// Rounds: the round feature (JMRoundFunction through the host: inputs,
// groups under rollback marks, the fix, the face check and the names) and
// the kernel layer's blend setting and fix (definitions kept with the
// edges, tags through the builder's history, blend faces with their
// underlying faces and sources) beside the same fillet done directly in
// OCCT on the same shape, in the same run: the 12 edges of a 40 x 30 x 10
// block, and one edge of a block with N pockets (how cost grows with the part).

#include "bench_common.h"

#include <benchmark/benchmark.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

std::vector<GM_tag_t> edgesOf(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    std::vector<GM_tag_t> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

// A block 10 * columns + 10 wide with n square pockets from its top.
GM_tag_t pocketBlock(int n) {
    const int columns = n <= 10 ? n : 10;
    GM_tag_t b = 0;
    GM_TEST_make_block(10.0 * columns + 10, 10.0 * ((n + columns - 1) / columns) + 10, 10, &b);
    if (n > 0) GM_TEST_cut_pocket_grid(b, n, columns, 10, 7, 6, 10, 4);
    return b;
}

// The vertical edge at the origin.
GM_tag_t cornerEdge(GM_tag_t body) {
    for (GM_tag_t e : edgesOf(body)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        GM_vector_t a{}, b{};
        GM_tag_t pa = 0, pb = 0;
        if (!v[0] || !v[1] || GM_VERTEX_ask_point(v[0], &pa) || GM_VERTEX_ask_point(v[1], &pb)) continue;
        GM_POINT_sf_t sa{}, sb{};
        GM_POINT_ask(pa, &sa);
        GM_POINT_ask(pb, &sb);
        a = sa.position;
        b = sb.position;
        if (a.coord[0] == 0 && a.coord[1] == 0 && b.coord[0] == 0 && b.coord[1] == 0) return e;
    }
    return 0;
}

void layerFix(GM_tag_t body, const std::vector<GM_tag_t>& edges, benchmark::State& state) {
    int n = 0, fault = 0;
    GM_tag_t* out = nullptr;
    GM_EDGE_set_blend_constant((int)edges.size(), edges.data(), 2.0, nullptr, &n, &out);
    GM_MEMORY_free(out);
    GM_tag_t *faces = nullptr, *sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    GM_tag_t at[2] = {0, 0};
    if (GM_BODY_fix_blends(body, nullptr, &n, &faces, &under, &sources, &fault, at) || fault != GM_blend_fault_none_c)
        state.SkipWithError("fix failed");
    GM_blend_underlying_f(n, under);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(sources);
}

void BM_LayerRoundTwelveEdges(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t b = 0;
        GM_TEST_make_block(40, 30, 10, &b);
        const std::vector<GM_tag_t> edges = edgesOf(b);
        state.ResumeTiming();
        layerFix(b, edges, state);
        state.PauseTiming();
        GM_ENTITY_delete(1, &b);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerRoundTwelveEdges)->Unit(benchmark::kMillisecond);

// The kernel layer's round of one edge of a block with N pockets (0: the 12
// edges of the 40 x 30 x 10 block) with (second argument 1) and without (0)
// the self-interference test of the rounded body
// (GM_BODY_find_self_interference) in the timed part (the counter
// "interferes" tells what the test found).
void BM_RoundSelfInterference(benchmark::State& state) {
    const int pockets = (int)state.range(0);
    const bool check = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t b = 0;
        if (pockets == 0)
            GM_TEST_make_block(40, 30, 10, &b);
        else
            b = pocketBlock(pockets);
        const std::vector<GM_tag_t> edges = pockets == 0 ? edgesOf(b) : std::vector<GM_tag_t>{cornerEdge(b)};
        state.ResumeTiming();
        layerFix(b, edges, state);
        GM_logical_t found = 0;
        if (check && GM_BODY_find_self_interference(b, &found) != GM_ERR_OK)
            state.SkipWithError("the self-interference test failed");
        state.counters["interferes"] = found;
        state.PauseTiming();
        GM_ENTITY_delete(1, &b);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoundSelfInterference)->ArgsProduct({{0, 10, 100}, {0, 1}})->Unit(benchmark::kMillisecond);

// ---- the round feature -------------------------------------------------------------

// A named 40 x 30 x 10 block (a protrusion) and a round of radius 2 on all
// its edges, ready to recompute.
struct RoundedBlock {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> round;
    std::vector<ComPtr<IUnknown>> keep;

    bool Make() {
        doc = HostDocument::Create();
        if (!doc) return false;
        ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        profile->Rectangle(40, 30);
        ComPtr<HostFeature> base = doc->AddFeature("Block", 1, 13);
        auto baseArgs = std::make_unique<ArgTable>(21);
        baseArgs->Set(0, base->GetUnknown(), IJFeature::iid)
            .List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid}})
            .Value(3, 13)
            .Value(4, 2)
            .Value(6, 10.0);
        base->SetRecompute("JMProtrusionFunction", std::move(baseArgs));
        if (FAILED(doc->Recompute(base.Get()).status)) return false;
        ComPtr<HostSelection> edges = doc->AddSelection(edgesOf(doc->Part()->Body()));
        round = doc->AddFeature("Round", 10, 13);
        using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
        auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
        ComPtr<IClassFactory> factory;
        ComPtr<IUnknown> table;
        if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
            FAILED(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, table.AsOut())))
            return false;
        round->SetMonikerTable(table.Get());
        auto kind = doc->AddValue(1.0), radius = doc->AddValue(2.0);
        auto args = std::make_unique<ArgTable>(13);
        args->Set(0, round->GetUnknown(), IJFeature::iid)
            .Set(1, base->GetUnknown(), IJFeature::iid)
            .List(2, {{static_cast<IJTopoProxy*>(edges.Get()), IJTopoProxy::iid}})
            .List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid}})
            .List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid}})
            .List(5, {})
            .List(6, {})
            .List(7, {})
            .List(8, {})
            .List(9, {});
        round->SetRecompute("JMRoundFunction", std::move(args));
        keep = {ComPtr<IUnknown>(profile->GetUnknown()), ComPtr<IUnknown>(base->GetUnknown()),
                ComPtr<IUnknown>(edges->GetUnknown()), table, ComPtr<IUnknown>(kind->GetUnknown()),
                ComPtr<IUnknown>(radius->GetUnknown())};
        return true;
    }
};

void BM_RoundFeatureTwelveEdges(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        RoundedBlock part;
        if (!part.Make()) {
            state.SkipWithError("the block could not be made");
            break;
        }
        state.ResumeTiming();
        if (FAILED(part.doc->Recompute(part.round.Get()).status)) state.SkipWithError("round failed");
        state.PauseTiming();
        part = RoundedBlock{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoundFeatureTwelveEdges)->Unit(benchmark::kMillisecond);

void BM_OcctFilletTwelveEdges(benchmark::State& state) {
    GM_tag_t b = 0;
    GM_TEST_make_block(40, 30, 10, &b);
    const std::vector<GM_tag_t> edges = edgesOf(b);
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_fillet(b, (int)edges.size(), edges.data(), 2.0, &faces)) state.SkipWithError("fillet failed");
        benchmark::DoNotOptimize(faces);
    }
    GM_ENTITY_delete(1, &b);
}
BENCHMARK(BM_OcctFilletTwelveEdges)->Unit(benchmark::kMillisecond);

void BM_LayerRoundOneEdgeOfPocketedBlock(benchmark::State& state) {
    const int pockets = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        const GM_tag_t b = pocketBlock(pockets);
        const std::vector<GM_tag_t> edges{cornerEdge(b)};
        state.ResumeTiming();
        layerFix(b, edges, state);
        state.PauseTiming();
        GM_tag_t del = b;
        GM_ENTITY_delete(1, &del);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerRoundOneEdgeOfPocketedBlock)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The same on a block that passed the validity check before the round (as
// every feature's result has): the round's checks then take only what it
// changed, whatever the number of pockets.
void BM_LayerRoundOneEdgeOfCheckedPocketedBlock(benchmark::State& state) {
    const int pockets = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        const GM_tag_t b = pocketBlock(pockets);
        int faults = 0;
        GM_check_fault_t* found = nullptr;
        if (GM_BODY_check(b, &faults, &found) != GM_ERR_OK || faults != 0) state.SkipWithError("the block fails the check");
        GM_MEMORY_free(found);
        const std::vector<GM_tag_t> edges{cornerEdge(b)};
        state.ResumeTiming();
        layerFix(b, edges, state);
        state.PauseTiming();
        GM_tag_t del = b;
        GM_ENTITY_delete(1, &del);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerRoundOneEdgeOfCheckedPocketedBlock)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OcctFilletOneEdgeOfPocketedBlock(benchmark::State& state) {
    const GM_tag_t b = pocketBlock((int)state.range(0));
    const GM_tag_t e = cornerEdge(b);
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_fillet(b, 1, &e, 2.0, &faces)) state.SkipWithError("fillet failed");
        benchmark::DoNotOptimize(faces);
    }
    GM_tag_t del = b;
    GM_ENTITY_delete(1, &del);
}
BENCHMARK(BM_OcctFilletOneEdgeOfPocketedBlock)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
