// Protrusions made normal to faces through the relationship engine beside
// the same work done directly in OCCT on the same shape: a 10 x 10 square
// sketched on the top of a 40 x 30 x 20 block, and on the top of a plate
// 200 x 200 x 10 with N posts (r 3, 10 high), grown 5 (raw: the square split
// into the face by BRepFeat_SplitShape, the region copied and thickened by
// BRepOffset_MakeOffset, and fused).
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/normal_to_face_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// With its corner at 2 the square covers 2 to 12 in x and y, inside the block's 40 x 30 top as
// well as the plate's.
constexpr double kNtfBenchSide = 10.0;
// A boss grown outward by this much adds 10 x 10 x 5 = 500 to the volume, so the block should go
// from 24,000 to 24,500.
constexpr double kNtfBenchThickness = 5.0;
// The square's corner: clear of the plate's posts (the first sits at
// 200 / 11 = 18.2 less its radius).
constexpr double kNtfBenchCorner = 2.0;

// A part to grow the boss on: the block (posts < 0) or the plate with posts.
struct NtfBenchPart {
    // Set only for the plate. It owns the post plate's builder, while doc below refers to the same
    // document, so the rest of the struct works alike for both parts.
    std::unique_ptr<bench_plate::PostPlateDocument> plate;
    ComPtr<HostDocument> doc;
    // References to the profiles, selections, values and features whose raw pointers go into
    // argument tables; the local smart pointers that made them are gone once the constructor or
    // Protrusion returns.
    std::vector<ComPtr<IUnknown>> keep;
    // Height of the face the square is sketched on: 20 for the block, the plate's own height
    // otherwise. The sketch would miss the face if this did not match the part.
    double top = 0;
    // Cleared when the part could not be computed; callers check it before they ask for the
    // protrusion or the body.
    bool ok = true;

    // Any negative count selects the block. Zero is a real case, a plate without posts.
    explicit NtfBenchPart(int posts) {
        if (posts < 0) {
            doc = HostDocument::Create();
            auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
            p->Rectangle(40, 30);
            keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
            auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
            auto args = std::make_unique<ArgTable>(21);
            args->Set(0, f->GetUnknown(), IJFeature::iid);
            args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
            args->Value(3, 13).Value(4, 2).Value(6, 20);
            f->SetRecompute("JMProtrusionFunction", std::move(args));
            ok = SUCCEEDED(doc->Recompute(f.Get()).status);
            keep.push_back(ComPtr<IUnknown>(f->GetUnknown()));
            top = 20;
        } else {
            plate = std::make_unique<bench_plate::PostPlateDocument>(posts);
            doc = plate->doc;
            ok = plate->ok;
            top = bench_plate::kHeight;
        }
    }
    int Body() const { return doc->Part()->Body(); }

    // The protrusion of the sketched square, set to recompute.
    ComPtr<HostFeature> Protrusion() {
        // This feature is never given a recompute function. It serves as the owner of the sketched
        // edges: its id goes into their names and the selections point back to it.
        auto sketch = doc->AddFeature("sketch", 1, 1);
        const double a = kNtfBenchCorner, b = kNtfBenchCorner + kNtfBenchSide;
        // The first corner is repeated as the fifth point to close the wire, which gives four
        // edges.
        GM_vector_t pts[5] = {{{a, a, top}}, {{b, a, top}}, {{b, b, top}}, {{a, b, top}}, {{a, a, top}}};
        int wire = 0;
        GM_TEST_make_polyline(5, pts, &wire);
        int id = 0, key = 1;
        NmGetFeatureId(sketch->GetUnknown(), &id);
        int n = 0;
        GM_tag_t* e = nullptr;
        GM_BODY_ask_edges(wire, &n, &e);
        // Copied so that the kernel's array can be freed at once and the edges used further down.
        std::vector<int> edges(e, e + n);
        GM_MEMORY_free(e);
        // Keys run 1 to 4 round the square; together with the sketch's id they give each edge a
        // name of its own.
        for (int edge : edges) NmNameProfileEdge(doc->Domain(), edge, key++, id);
        // Wraps entities in a selection owned by the sketch and returns a raw pointer. The pointer
        // stays good after the local s is gone because keep holds a reference.
        auto selection = [&](const std::vector<int>& entities) {
            auto s = doc->AddSelection(entities);
            s->SetOwningFeature(sketch->GetUnknown());
            keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
            return static_cast<IUnknown*>(static_cast<IJTopoProxy*>(s.Get()));
        };
        // The same arrangement for a number: keep holds the value object that the returned pointer
        // refers to.
        auto value = [&](double v) {
            auto x = doc->AddValue(v);
            keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(x.Get())));
            return static_cast<IUnknown*>(static_cast<IJValue*>(x.Get()));
        };
        auto target = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
        auto f = doc->AddFeature("JMNormalToFaceProtrusionsAssocFunction", 1, 1);
        auto args = std::make_unique<ArgTable>(9);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        // Selections and values are mixed in one list, so each entry carries its own interface id
        // and the order matters. The whole square comes first and its first edge alone comes
        // fourth; edges.front() relies on the wire having at least one edge.
        args->List(2, {{selection(edges), IJTopoProxy::iid, 0},
                       {value(162), IJValue::iid, 0},
                       {value(0), IJValue::iid, 0},
                       {selection({edges.front()}), IJTopoProxy::iid, 0},
                       {value(1), IJValue::iid, 0},
                       {value(163), IJValue::iid, 0}});
        args->Value(3, kNtfBenchThickness).Value(4, 1);
        f->SetRecompute("JMNormalToFaceProtrusionsAssocFunction", std::move(args));
        // The sketch is held as well, since only f is returned. The caller still has to recompute
        // f.
        keep.push_back(ComPtr<IUnknown>(sketch->GetUnknown()));
        return f;
    }
};

void RunFeature(benchmark::State& state, int posts) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new part every iteration, as the protrusion changes the body and the next one must
        // start from an unchanged face.
        NtfBenchPart part(posts);
        if (!part.ok) {
            state.SkipWithError("the part could not be built");
            break;
        }
        ComPtr<HostFeature> f = part.Protrusion();
        state.ResumeTiming();
        // The timer runs around this recompute and is stopped again before the result is checked
        // and the volume measured.
        const RecomputeResult r = part.doc->Recompute(f.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(("protrusion failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        // Overwritten each iteration, so the counter shows the last one; it stays 0 if the first
        // iteration fails.
        GM_TEST_ask_mass(part.Body(), &volume);
        // The timer has to be running when the iteration ends, because the next one opens with
        // PauseTiming.
        state.ResumeTiming();
    }
    state.counters["volume"] = volume;
}

// Builds the same part as RunFeature but never calls Protrusion; the boss is made on the part's
// body by the single OCCT call.
void RunRaw(benchmark::State& state, int posts) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NtfBenchPart part(posts);
        if (!part.ok) {
            state.SkipWithError("the part could not be built");
            break;
        }
        state.ResumeTiming();
        int faces = 0;
        // The corner is passed twice, as x and as y, followed by the top height, so the square
        // sits where the sketched one does. The volume comes back from this call, ready to compare
        // with the feature's counter.
        if (GM_TEST_raw_square_boss(part.Body(), kNtfBenchCorner, kNtfBenchCorner, part.top, kNtfBenchSide,
                                    kNtfBenchThickness, &faces, &volume) != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
    state.counters["volume"] = volume;
}

// -1 selects the plain block, for which no post count applies.
void BM_NormalToFaceBossOnBlock(benchmark::State& state) { RunFeature(state, -1); }
void BM_NormalToFaceBossOnBlockDirect(benchmark::State& state) { RunRaw(state, -1); }
void BM_NormalToFaceBossOnPlateWithPosts(benchmark::State& state) {
    RunFeature(state, static_cast<int>(state.range(0)));
}
void BM_NormalToFaceBossOnPlateWithPostsDirect(benchmark::State& state) {
    RunRaw(state, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_NormalToFaceBossOnBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalToFaceBossOnBlockDirect)->Unit(benchmark::kMillisecond);
// 0 posts gives the cost on a bare plate, and 10 and 100 show how it grows with the part. The
// direct benchmark takes the same counts so that each row has its counterpart.
BENCHMARK(BM_NormalToFaceBossOnPlateWithPosts)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalToFaceBossOnPlateWithPostsDirect)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
