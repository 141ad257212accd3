// The cool vent beside the same construction done directly in OCCT: the
// opening x 30-70, y 20-40 cut through the floor of the moulded box 100 x 60
// x 30 (2 mm walls and floor) with N ribs along x and N spars along y, 1.5
// wide, 0.5 below the outer bottom face, 1 deep, reaching 1 past the opening,
// made by JMCoolVentAssocFunction through the host; the direct construction
// cuts the opening, fuses the bars with the part in one fuse and checks the
// result.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <host/host.h>

#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kRim = 30.0;
constexpr double kFloor = 2.0;
// Stored as x0, y0, x1, y1, two opposite corners rather than an x range followed by a y range.
constexpr double kOpening[4] = {30, 20, 70, 40};
// The bars span 0.5 to 0.5 + 1.0 = 1.5 from the bottom face, so they stay within the floor while
// kOffset + kDepth is below kFloor.
constexpr double kThickness = 1.5, kOffset = 0.5, kDepth = 1.0, kExtension = 1.0;

// Divides the opening into n + 1 equal gaps, so no bar's centre line falls on the boundary: n = 3
// gives y = 25, 30, 35. At n = 10 the pitch is 20 / 11 = 1.82, just above the 1.5 bar width; from
// n = 13 on, neighbouring ribs would overlap.
double RibY(int k, int n) { return kOpening[1] + (kOpening[3] - kOpening[1]) * (k + 1) / (n + 1); }
double SparX(int k, int n) { return kOpening[0] + (kOpening[2] - kOpening[0]) * (k + 1) / (n + 1); }

// The box with the vent's sketches drawn on the plane of its outer bottom face.
struct VentBox {
    // Declared first and therefore destroyed last, after the features, profiles and proxies below
    // have dropped their references.
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;
    std::vector<ComPtr<IUnknown>> proxies;
    ArgTable::Ref boundary{}, ribs{}, spars{};

    // Wraps the edges of a profile's wire in one proxy, the form in which the vent receives its
    // sketches. If the edge query fails the list stays empty; if no proxy results, the returned
    // reference has a null object.
    ArgTable::Ref EdgesOf(HostProfile* p) {
        TAG_LIST edges;
        int n = 0;
        GM_tag_t* tags = nullptr;
        if (GM_BODY_ask_edges(p->Wire(), &n, &tags) == GM_ERR_OK)
            for (int i = 0; i < n; ++i) edges.Add(tags[i]);
        GM_MEMORY_free(tags);
        IUnknown* proxy = nullptr;
        if (FAILED(p->CreateProxy(&edges, 0, &proxy, 0, 0, 0)) || !proxy) return {nullptr, IJTopoProxy::iid, 0};
        // The vector takes its own reference before the creation reference is released, which
        // keeps the proxy alive as long as the box.
        proxies.emplace_back(proxy);
        proxy->Release();
        return {proxy, IJTopoProxy::iid, 0};
    }
    // Draws the three vent sketches, then extrudes the block and hollows it from the rim. With
    // members = 0 the rib and spar profiles get no lines, and Vent leaves their references out.
    bool Make(int members) {
        const HostPlaneRecord bottom = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        auto b = doc->AddProfile(bottom);
        const double x0 = kOpening[0], y0 = kOpening[1], x1 = kOpening[2], y1 = kOpening[3];
        b->Line({x0, y0, 0}, {x1, y0, 0}).Line({x1, y0, 0}, {x1, y1, 0});
        b->Line({x1, y1, 0}, {x0, y1, 0}).Line({x0, y1, 0}, {x0, y0, 0});
        auto r = doc->AddProfile(bottom);
        auto s = doc->AddProfile(bottom);
        for (int k = 0; k < members; ++k) {
            r->Line({x0, RibY(k, members), 0}, {x1, RibY(k, members), 0});
            s->Line({SparX(k, members), y0, 0}, {SparX(k, members), y1, 0});
        }
        profiles = {b, r, s};
        boundary = EdgesOf(b.Get());
        ribs = EdgesOf(r.Get());
        spars = EdgesOf(s.Get());

        auto p = doc->AddProfile(bottom);
        p->Line({0, 0, 0}, {100, 0, 0}).Line({100, 0, 0}, {100, 60, 0});
        p->Line({100, 60, 0}, {0, 60, 0}).Line({0, 60, 0}, {0, 0, 0});
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, block->GetUnknown(), IJFeature::iid);
        a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, kRim);
        block->SetRecompute("JMProtrusionFunction", std::move(a));
        // The block has to exist before the cutout is recomputed, because the cutout's target is
        // the part's body.
        if (FAILED(doc->Recompute(block.Get()).status)) return false;
        // The cavity is sketched on the rim plane, 2 inside the outer outline, and cut 30 - 2 = 28
        // deep, leaving the floor between z = 0 and z = 2.
        auto c = doc->AddProfile(MakePlaneRecord({0, 0, kRim}, {0, 0, 1}, {1, 0, 0}));
        c->Line({2, 2, kRim}, {98, 2, kRim}).Line({98, 2, kRim}, {98, 58, kRim});
        c->Line({98, 58, kRim}, {2, 58, kRim}).Line({2, 58, kRim}, {2, 2, kRim});
        auto cut = doc->AddFeature("JMCutoutFunction", 1, 13);
        auto t = std::make_unique<ArgTable>(21);
        t->Set(0, cut->GetUnknown(), IJFeature::iid);
        t->Set(1, static_cast<IJBodyOwner*>(doc->AddPartTarget().Get()), IJBodyOwner::iid);
        t->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
        t->Value(3, 13).Value(4, 1).Value(6, kRim - kFloor);
        cut->SetRecompute("JMCutoutFunction", std::move(t));
        features = {block, cut};
        profiles.push_back(p);
        profiles.push_back(c);
        return SUCCEEDED(doc->Recompute(cut.Get()).status);
    }
    // Adds the vent to the part that Make left and recomputes only that feature, so Make must have
    // succeeded first.
    RecomputeResult Vent(int members) {
        auto vent = doc->AddFeature("JMCoolVentAssocFunction", 1, 1);
        auto a = std::make_unique<ArgTable>(28);
        a->Set(0, vent->GetUnknown(), IJFeature::iid);
        a->Set(1, static_cast<IJBodyOwner*>(doc->AddPartTarget().Get()), IJBodyOwner::iid);
        a->List(3, {boundary});
        const double sizes[] = {kThickness, kOffset, kDepth, kExtension};
        a->List(4, members ? std::vector<ArgTable::Ref>{ribs} : std::vector<ArgTable::Ref>{});
        a->List(9, members ? std::vector<ArgTable::Ref>{spars} : std::vector<ArgTable::Ref>{});
        // Ribs take slots 5 to 8 and spars 10 to 13, both in the order of sizes. Without members
        // these slots stay unset and lists 4 and 9 are empty.
        if (members)
            for (int i = 0; i < 4; ++i) a->Value(5 + i, sizes[i]).Value(10 + i, sizes[i]);
        a->Value(14, 16).Value(15, 2).Value(17, 0).Value(21, 0);
        vent->SetRecompute("JMCoolVentAssocFunction", std::move(a));
        features.push_back(vent);
        return doc->Recompute(vent.Get());
    }
    int Body() const { return doc->Part()->Body(); }
};

void BM_CoolVentOperation(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // A vent changes the part, so every iteration needs a new box, built while the timer is
        // paused.
        VentBox box;
        if (!box.Make(n)) {
            state.SkipWithError("box failed");
            break;
        }
        GM_PARTITION_set_current(box.doc->Partition());
        state.ResumeTiming();
        const RecomputeResult r = box.Vent(n);
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError("vent failed");
            break;
        }
    }
}
BENCHMARK(BM_CoolVentOperation)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_CoolVentDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // Made without rib or spar sketches, since the direct construction takes the bar counts as
    // numbers. The one box serves all iterations, which requires the call to leave its body
    // unchanged.
    VentBox box;
    if (!box.Make(0)) {
        state.SkipWithError("box failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        GM_logical_t valid = 0;
        // The opening's cut runs from z = -1 to 3, passing the 2 thick floor by 1 on both sides so
        // that no tool face coincides with a floor face.
        benchmark::DoNotOptimize(GM_TEST_raw_vent(box.Body(), kOpening, -1.0, kFloor + 1.0, kOffset,
                                                  kOffset + kDepth, n, n, kThickness, kExtension, &faces, &valid));
    }
}
BENCHMARK(BM_CoolVentDirect)->Arg(0)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
