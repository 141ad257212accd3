// Thin walls and thickening through the relationship engine beside the same
// work done directly in OCCT on the same shape: a plate 200 x 200 x 10 with N
// posts (r 3, 10 high) hollowed 1 inside with its bottom open (raw: the thick
// solid of BRepOffset_MakeOffset), and the faces seen from above (the
// plate's top, the posts' sides and tops) thickened 1 outwards as a body of
// their own (raw: the same faces sewn and thickened by BRepOffset_MakeOffset).
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Measures two shell operations on a plate with posts, each both as a feature recomputed by the
// document and as a direct kernel test call. PostPlate picks the input faces by height and wires
// them into an argument table; RunFeature recomputes that feature, while RunRaw hands the same
// faces to the direct call. Both runners build a new part in each round with the clock paused, so
// no round starts from a body that an earlier one has changed.
constexpr double kWall = 1.0;


// The box holds its low corner in coord[0..2] and its high corner in coord[3..5], so coord[2] is
// the face's lowest z and coord[5] its highest.
GM_box_t ThinBenchBox(int entity) {
    GM_box_t b{};
    GM_TOPOL_find_box(entity, &b);
    return b;
}

// The plate and its posts, with what this benchmark asks of it.
struct PostPlate : bench_plate::PostPlateDocument {
    using PostPlateDocument::PostPlateDocument;
    // The bottom face, or the faces seen from above.
    std::vector<int> Faces(bool bottom) const {
        std::vector<int> chosen;
        for (int f : bench_plate::Faces(Body())) {
            const GM_box_t b = ThinBenchBox(f);
            // Tests the top of the box, not its foot: the plate's sides also start at z = 0 but
            // reach up to the plate's height, so they fail here. The 1e-9 absorbs rounding.
            const bool isBottom = b.coord[5] < 1e-9;
            // Tests the foot of the box: the posts' sides start at the plate's height and pass
            // along with the flat tops, while the plate's own sides start lower and fail.
            const bool seenFromAbove = b.coord[2] > bench_plate::kHeight - 1e-9;
            if (bottom ? isBottom : seenFromAbove) chosen.push_back(f);
        }
        return chosen;
    }
    // Returns a borrowed pointer. The reference stored in keep holds the selection once the local
    // s is gone, so the pointer must not be used after the PostPlate is destroyed.
    IUnknown* Selection(const std::vector<int>& faces) {
        auto s = doc->AddSelection(faces);
        s->SetOwningFeature(plate->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IJTopoProxy*>(s.Get());
    }
    IUnknown* Number(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IJValue*>(value.Get());
    }
    ComPtr<HostFeature> ThinWall() {
        auto wall = doc->AddFeature("thin wall", 8, 1);
        auto a = std::make_unique<ArgTable>(12);
        a->Set(0, wall->GetUnknown(), IJFeature::iid);
        a->Set(1, static_cast<IJBodyOwner*>(last.Get()), IJBodyOwner::iid);
        a->Value(2, 4).Value(3, kWall);
        a->Set(4, Selection(Faces(true)), IJTopoProxy::iid);
        wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(a));
        return wall;
    }
    ComPtr<HostFeature> Thicken() {
        auto f = doc->AddFeature("thicken", 1, 2);
        auto a = std::make_unique<ArgTable>(10);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        // Slot 1 stays unset: the input comes through the selected faces alone, and no body owner
        // is named as it is in ThinWall.
        a->List(2, {{Selection(Faces(false)), IJTopoProxy::iid, 0}});
        a->List(3, {{Number(2.0), IJValue::iid, 0}});
        a->List(4, {{Number(kWall), IJValue::iid, 0}});
        f->SetRecompute("JMThickenAssocFunc", std::move(a));
        return f;
    }
};

std::string ThinBenchFailure(const char* what, const RecomputeResult& r) {
    return std::string(what) + " failed: status " + std::to_string(r.status) + ", feature error " +
           std::to_string(r.featureError);
}

void RunFeature(benchmark::State& state, bool thicken) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int posts = static_cast<int>(state.range(0));
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PostPlate part(posts);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        ComPtr<HostFeature> f = thicken ? part.Thicken() : part.ThinWall();
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(f.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(ThinBenchFailure(thicken ? "thicken" : "thin wall", r).c_str());
            break;
        }
        // Thickening makes a separate body, reported as resultEntity; when that is 0 the part's
        // own body is measured. Without posts, geometry gives 400000 - 198 x 198 x 9 = 47164 for
        // the thin wall and 200 x 200 x 1 = 40000 for the thickening.
        GM_TEST_ask_mass(r.resultEntity ? r.resultEntity : part.Body(), &volume);
        state.ResumeTiming();
    }
    state.counters["volume"] = volume;
}

void RunRaw(benchmark::State& state, bool thicken) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int posts = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        PostPlate part(posts);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        // The flag is inverted because Faces takes "bottom": thicken = false needs Faces(true),
        // the face to leave open.
        const std::vector<int> faces = part.Faces(!thicken);
        state.ResumeTiming();
        int n = 0;
        // The sign sets the side: -kWall grows the wall into the plate, while +kWall adds material
        // outside the chosen faces.
        const int err = thicken ? GM_TEST_raw_thicken_faces(static_cast<int>(faces.size()), faces.data(), kWall, &n)
                                : GM_TEST_raw_thick_solid(part.Body(), static_cast<int>(faces.size()), faces.data(),
                                                          -kWall, &n);
        if (err != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_ThinWallPlateWithPosts(benchmark::State& state) { RunFeature(state, false); }
void BM_ThinWallPlateWithPostsDirect(benchmark::State& state) { RunRaw(state, false); }
void BM_ThickenPlateTopWithPosts(benchmark::State& state) { RunFeature(state, true); }
void BM_ThickenPlateTopWithPostsDirect(benchmark::State& state) { RunRaw(state, true); }

BENCHMARK(BM_ThinWallPlateWithPosts)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinWallPlateWithPostsDirect)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThickenPlateTopWithPosts)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThickenPlateTopWithPostsDirect)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
