// The split face through the relationship engine beside the same split done
// directly in OCCT: the top of a 40 x 30 x 20 mm block (drawn in metres)
// split by N reference planes x = 40 (k + 1) / (N + 1) mm into N + 1 strips
// (6 + N faces). Raw: each plane's section of the top laid on it and the
// block's shape split along the edges (BRepFeat_SplitShape).
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/surface_testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Times the split of one face into strips in two ways on the same fixture. SplitBlock builds the
// block, finds its top face and prepares a split feature over the planes without running it; its
// ok flag tells whether it got that far. The engine benchmark runs the split once untimed and then
// regenerates it in the loop. The direct one leaves the feature unrun and hands the unsplit body,
// the top face and the plane positions to the raw call. Both report a face count.
constexpr double kSfbMm = 1e-3;
constexpr double kSfbX = 40 * kSfbMm, kSfbY = 30 * kSfbMm, kSfbZ = 20 * kSfbMm;
constexpr int kSfbVersion = 1;
constexpr int kSfbWarning = 137;  // the split face posts its warning with success

// The block by a protrusion and a split-face feature over its top with n
// reference planes.
struct SplitBlock {
    // Declared first and so destroyed last, after the references below to objects that it handed
    // out.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, split;
    // Holds references to the profile, selection and planes beyond the constructor, whose local
    // pointers end with it.
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<double> xs;
    int top = 0;
    bool ok = false;

    explicit SplitBlock(int n) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {kSfbX, 0, 0}).Line({kSfbX, 0, 0}, {kSfbX, kSfbY, 0});
        p->Line({kSfbX, kSfbY, 0}, {0, kSfbY, 0}).Line({0, kSfbY, 0}, {0, 0, 0});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kSfbZ);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        // The block has to exist before its faces can be asked for. On failure ok stays false and
        // the benchmarks skip.
        if (FAILED(doc->Recompute(block.Get()).status)) return;
        int n_faces = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n_faces, &faces);
        for (int i = 0; i < n_faces; ++i) {
            GM_box_t b{};
            // coord[2] is the lower z of the face's box, so only a face lying wholly at 20 mm
            // passes; the sides reach down to z = 0 and fail. The 1e-9 m absorbs rounding in the
            // box.
            if (GM_TOPOL_find_box(faces[i], &b) == GM_ERR_OK && b.coord[2] > kSfbZ - 1e-9) top = faces[i];
        }
        GM_MEMORY_free(faces);
        if (!top) return;
        auto target = doc->AddSelection({top});
        target->SetOwningFeature(block->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(target.Get())));
        std::vector<ArgTable::Ref> tools;
        for (int k = 0; k < n; ++k) {
            // The block's two ends are left out: n = 3 gives 10, 20 and 30 mm, four strips of 10
            // mm. The direct benchmark reads these same positions from xs.
            xs.push_back(kSfbX * (k + 1) / (n + 1));
            auto plane = doc->AddRefPlane(MakePlaneRecord({xs.back(), 0, 0}, {1, 0, 0}, {0, 1, 0}));
            keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
            tools.push_back({static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0});
        }
        split = doc->AddFeature("JMSplitFaceAssocFunc", 0, kSfbVersion);
        auto splitArgs = std::make_unique<ArgTable>(9);
        splitArgs->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
        splitArgs->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        splitArgs->List(2, {{static_cast<IJTopoProxy*>(target.Get()), IJTopoProxy::iid, 0}});
        splitArgs->List(3, tools);
        split->SetRecompute("JMSplitFaceAssocFunc", std::move(splitArgs));
        // Means only that the inputs are complete; the split has not been recomputed yet.
        ok = true;
    }
    int Body() const { return doc->Part()->Body(); }
};

// A success status alone is not enough: a result without the expected warning counts as a failure
// too.
bool SplitDone(const RecomputeResult& r) { return SUCCEEDED(r.status) && r.featureError == kSfbWarning; }

void BM_SplitFaceByPlanes(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    SplitBlock part(static_cast<int>(state.range(0)));
    if (!part.ok) {
        state.SkipWithError("the block could not be built");
        return;
    }
    // Run once outside the timing, so that the loop measures regenerating a split that already
    // exists and a split that cannot work is reported before it.
    const RecomputeResult first = part.doc->Recompute(part.split.Get());
    if (!SplitDone(first)) {
        state.SkipWithError(("split face failed: feature error " + std::to_string(first.featureError)).c_str());
        return;
    }
    for (auto _ : state) {
        const RecomputeResult r = part.doc->Regenerate(part.split.Get());
        if (!SplitDone(r)) {
            state.SkipWithError(("split face failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
    // Read from the part's body after the loop: 6 + N gives 7, 16 and 106 faces.
    state.counters["faces"] = BodyFaceCount(part.Body());
}
BENCHMARK(BM_SplitFaceByPlanes)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_SplitFaceByPlanesDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    // The split feature is prepared here but not recomputed, so Body() is still the plain block
    // and top is still its whole upper face.
    SplitBlock part(static_cast<int>(state.range(0)));
    if (!part.ok) {
        state.SkipWithError("the block could not be built");
        return;
    }
    int faces = 0;
    for (auto _ : state)
        if (GM_TEST_raw_split_face_by_planes(part.Body(), part.top, static_cast<int>(part.xs.size()), part.xs.data(),
                                             &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT split failed");
            break;
        }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_SplitFaceByPlanesDirect)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
