// Offset and stitched construction surfaces through the relationship engine
// beside the same work done directly in OCCT: a plate 200 x 200 x 10 with N
// posts (r 3, 10 high). The faces seen from above offset by +1 (area
// 40,000 + 80 pi N; raw: the faces sewn and offset by
// BRepOffsetAPI_MakeOffsetShape, /1 with BRepCheck_Analyzer on the result),
// and every face of the plate as a sheet of its own stitched into a solid
// (400,000 + 90 pi N; raw: BRepBuilderAPI_Sewing and MakeSolid, /1 with the
// check).
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/surface_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kOffsetDistance = 1.0;
constexpr double kSewTolerance = 1e-5;


// The plate and its posts, with what this benchmark asks of it.
struct SurfacePlate : bench_plate::PostPlateDocument {
    using PostPlateDocument::PostPlateDocument;
    // The faces at z >= the plate's height: its top, the posts' sides and tops.
    std::vector<int> FacesSeenFromAbove() const {
        std::vector<int> chosen;
        for (int f : bench_plate::Faces(Body())) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            if (b.coord[2] > bench_plate::kHeight - 1e-9) chosen.push_back(f);
        }
        return chosen;
    }
    ComPtr<HostFeature> Offset() {
        auto s = doc->AddSelection(FacesSeenFromAbove());
        s->SetOwningFeature(plate->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        // Version 2: the checked offset, and no one-feature rule for the
        // source body (the plate and its posts are N + 1 features).
        auto f = doc->AddFeature("JMOffsetSurfaceAssocFunc", 0, 2);
        auto args = std::make_unique<ArgTable>(12);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        args->Value(3, 2).Value(4, kOffsetDistance);
        f->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
        return f;
    }
    // Each face of the plate as a sheet of its own.
    std::vector<int> Sheets() {
        std::vector<int> sheets;
        for (int face : bench_plate::Faces(Body())) {
            GM_tag_t sheet = 0;
            if (GM_FACE_make_sheet_body(1, &face, &sheet) != GM_ERR_OK) ok = false;
            sheets.push_back(sheet);
        }
        return sheets;
    }
    ComPtr<HostFeature> Stitch(const std::vector<int>& sheets) {
        std::vector<ArgTable::Ref> refs;
        for (int sheet : sheets) {
            auto owner = doc->AddBodyOwner();
            owner->SetBodies(1, {sheet});
            keep.push_back(ComPtr<IUnknown>(static_cast<IJConstructionBody*>(owner.Get())));
            refs.push_back({static_cast<IJConstructionBody*>(owner.Get()), IJConstructionBody::iid, 0});
        }
        auto f = doc->AddFeature("JMStitchSurfaceAssocFunc", 0, 2);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->List(2, refs);
        f->SetRecompute("JMStitchSurfaceAssocFunc", std::move(args));
        return f;
    }
};

std::string SurfaceBenchFailure(const char* what, const RecomputeResult& r) {
    return std::string(what) + " failed: status " + std::to_string(r.status) + ", feature error " +
           std::to_string(r.featureError);
}

void RunSurfaceFeature(benchmark::State& state, bool stitch) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int posts = static_cast<int>(state.range(0));
    double amount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SurfacePlate part(posts);
        ComPtr<HostFeature> f = stitch ? part.Stitch(part.Sheets()) : part.Offset();
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(f.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(SurfaceBenchFailure(stitch ? "stitch" : "offset", r).c_str());
            break;
        }
        GM_TEST_ask_mass(r.resultEntity, &amount);
        state.ResumeTiming();
    }
    state.counters[stitch ? "volume" : "area"] = amount;
}

void RunSurfaceRaw(benchmark::State& state, bool stitch) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int posts = static_cast<int>(state.range(0));
    const GM_logical_t check = state.range(1) != 0;
    double amount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SurfacePlate part(posts);
        std::vector<int> faces;
        if (stitch) {
            for (int sheet : part.Sheets())
                for (int face : bench_plate::Faces(sheet)) faces.push_back(face);
        } else {
            faces = part.FacesSeenFromAbove();
        }
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        state.ResumeTiming();
        int n = 0;
        const int err = stitch ? GM_TEST_raw_sew_faces(static_cast<int>(faces.size()), faces.data(), kSewTolerance,
                                                       check, &n, &amount)
                               : GM_TEST_raw_offset_faces(static_cast<int>(faces.size()), faces.data(),
                                                          kOffsetDistance, check, &n, &amount);
        if (err != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
        benchmark::DoNotOptimize(n);
    }
    state.counters[stitch ? "volume" : "area"] = amount;
}

void BM_OffsetSurfacePlateWithPosts(benchmark::State& state) { RunSurfaceFeature(state, false); }
void BM_OffsetSurfacePlateWithPostsDirect(benchmark::State& state) { RunSurfaceRaw(state, false); }
void BM_StitchSurfacePlateWithPosts(benchmark::State& state) { RunSurfaceFeature(state, true); }
void BM_StitchSurfacePlateWithPostsDirect(benchmark::State& state) { RunSurfaceRaw(state, true); }

BENCHMARK(BM_OffsetSurfacePlateWithPosts)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OffsetSurfacePlateWithPostsDirect)
    ->ArgsProduct({{0, 10, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchSurfacePlateWithPosts)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StitchSurfacePlateWithPostsDirect)
    ->ArgsProduct({{0, 10, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
