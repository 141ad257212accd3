// The staged thin feature on the boss part (a 60 x 40 x 10 base with a 20 x
// 20 x 20 boss, hollowed behind the boss's sides 2 thick, its top open: the
// direct route) through the relationship engine, beside the same work done
// directly in OCCT on the same shape: the faces sewn into a solid, offset
// face by face, and cut from the part.
#include "bench_common.h"
#include "thin_bench_common.h"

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

// Times the hollowing of a boss on a base, first as a feature recomputed by the document, then as
// one direct kernel test call on the same faces. BossPart extrudes base and boss in its
// constructor, finds the boss's faces by position and, in Thin, packs them into the feature's
// argument table. The feature run goes through the shared TimeThinFeature loop and reports a
// volume; the direct run has its own loop and reports a face count.
constexpr double kThinWall = 2.0;

// Sets the feature up without recomputing it, which is left to the caller. The four lines run head
// to tail so that the outline closes, and they lie at the same z as the profile's plane. A null
// target leaves slot 1 unset, as for the base, which has no body to join yet.
ComPtr<HostFeature> ThinBenchProtrusion(HostDocument* doc, double x0, double y0, double x1, double y1, double z,
                                        double height, HostBodyOwner* target) {
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    p->Line({x0, y0, z}, {x1, y0, z}).Line({x1, y0, z}, {x1, y1, z});
    p->Line({x1, y1, z}, {x0, y1, z}).Line({x0, y1, z}, {x0, y0, z});
    ComPtr<HostFeature> f = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    if (target) args->Set(1, static_cast<IJBodyOwner*>(target), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    args->Value(3, 13).Value(4, 2).Value(6, height);
    f->SetRecompute("JMProtrusionFunction", std::move(args));
    return f;
}

// Picks the face whose bounding box centre lies nearest the point, since face tags are not known
// in advance. On equal distances the first face found stays, and a body without faces gives 0.
int ThinBenchFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    const std::vector<int> all(faces, faces + n);
    // The tags are already copied, so the kernel's array can be released before the loop.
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

struct BossPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> base, boss;
    ComPtr<HostBodyOwner> target;
    bool ok = false;
    // The order matters: the base must be recomputed before the boss can be added to the part's
    // body. If either step fails ok stays false, and callers check it before they ask for Walls or
    // Thin.
    BossPart() {
        base = ThinBenchProtrusion(doc.Get(), 0, 0, 60, 40, 0, 10, nullptr);
        if (FAILED(doc->Recompute(base.Get()).status)) return;
        target = doc->AddPartTarget();
        boss = ThinBenchProtrusion(doc.Get(), 20, 10, 40, 30, 10, 20, target.Get());
        ok = SUCCEEDED(doc->Recompute(boss.Get()).status);
    }
    int Body() const { return doc->Part()->Body(); }
    // The boss's sides, then its top.
    std::vector<int> Walls() const {
        const int b = Body();
        // Each point is the centre of the wanted face. The side at x = 20 spans y 10 to 30 and z
        // 10 to 30, which gives (20, 20, 20).
        return {ThinBenchFaceNear(b, 20, 20, 20), ThinBenchFaceNear(b, 40, 20, 20), ThinBenchFaceNear(b, 30, 10, 20),
                ThinBenchFaceNear(b, 30, 30, 20), ThinBenchFaceNear(b, 30, 20, 30)};
    }
    ComPtr<HostFeature> Thin() {
        const std::vector<int> walls = Walls();
        ComPtr<HostSelection> group = doc->AddSelection(walls);
        // Relies on Walls listing the top last. The top is passed twice, as a member of the group
        // and as the open face.
        ComPtr<HostSelection> open = doc->AddSelection({walls.back()});
        ComPtr<HostValue> t = doc->AddValue(kThinWall);
        ComPtr<HostFeature> f = doc->AddFeature("thin feature", 0, 1);
        auto a = std::make_unique<ArgTable>(11);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        a->Set(1, static_cast<IJBodyOwner*>(boss.Get()), IJBodyOwner::iid);
        a->List(3, {{static_cast<IJValue*>(t.Get()), IJValue::iid}});
        a->List(4, {{static_cast<IJTopoProxy*>(group.Get()), IJTopoProxy::iid}});
        a->Set(5, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
        // Both cap lists are passed empty, as this part has no cap thickness and no cap face.
        a->List(6, {}).List(7, {});
        f->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
        return f;
    }
};

void BM_ThinFeatureBoss(benchmark::State& state) { TimeThinFeature<BossPart>(state); }

void BM_ThinFeatureBossDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BossPart part;
        if (!part.ok) {
            state.SkipWithError("the part could not be built");
            break;
        }
        const std::vector<int> walls = part.Walls();
        // Runs parallel to Walls, so the two orders must change together. The four sides move 2
        // inwards, leaving a 16 x 16 hollow in the 20 x 20 boss, and the top keeps offset 0
        // because it is the open face.
        const std::vector<double> offsets = {-kThinWall, -kThinWall, -kThinWall, -kThinWall, 0.0};
        state.ResumeTiming();
        if (GM_TEST_raw_thin_direct(part.Body(), static_cast<int>(walls.size()), walls.data(), offsets.data(),
                                    &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = faces;
}

BENCHMARK(BM_ThinFeatureBoss)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThinFeatureBossDirect)->Unit(benchmark::kMillisecond);

}  // namespace
