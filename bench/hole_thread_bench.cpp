// Holes through the relationship engine beside the same geometry made
// directly in OCCT in the same run: a Ø10 × 15 mm flat hole in a block
// 80 × 50 × 20 mm (JMHoleFunction beside BRepAlgoAPI_Cut of the same
// cylinder), and the same hole tapped with a taper pipe thread 12 mm long at
// 1:16 (the cut, the wall drafted into a cone by the draft worker, the
// attribute and the names) beside the raw cut plus BRepOffsetAPI_DraftAngle
// of the wall about the plane where the thread ends.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/taper_testkit.h>
#include <gmkernel/testkit.h>
#include <host/hole_data.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

constexpr double kMm = 0.001;
constexpr double kRadius = 5 * kMm, kDepth = 15 * kMm, kThreadLength = 12 * kMm;
constexpr double kCx = 40 * kMm, kCy = 25 * kMm, kTop = 20 * kMm;
const double kTaper = std::atan(1.0 / 32.0);
constexpr int kTaperPipeKind = 4;
constexpr int kInternalThread = 0;
constexpr int kMetricUnits = 1;

struct HolePart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostHoleData> data;
    ComPtr<HostProfile> profile;

    void Block() {
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        const double w = 80 * kMm, h = 50 * kMm;
        p->Line({0, 0, 0}, {w, 0, 0}).Line({w, 0, 0}, {w, h, 0}).Line({w, h, 0}, {0, h, 0}).Line({0, h, 0}, {0, 0, 0});
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kTop);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        doc->Recompute(f.Get());
    }

    // A simple flat hole, threaded with a taper pipe thread when asked.
    ComPtr<HostFeature> Hole(bool taperPipe) {
        data = ComMake<HostHoleData>();
        HostHoleData::Values& v = data->values;
        v.holeDiameter = 2 * kRadius;
        v.holeDepth = kDepth;
        v.bottomDepthReference = 1;
        v.unitSystem = kMetricUnits;
        if (taperPipe) {
            v.treatment = 1;
            v.thread.length = kThreadLength / kMm;
            v.thread.taperAngle = kTaper;
            v.thread.thread.kind = kTaperPipeKind;
            v.thread.thread.valueSelector = kInternalThread;
            v.thread.thread.designation = GUserText("1/4-18 NPT");
        }
        profile = doc->AddProfile(MakePlaneRecord({0, 0, kTop}, {0, 0, 1}, {1, 0, 0}));
        profile->Arc({kCx + kRadius, kCy, kTop}, {kCx + kRadius, kCy, kTop}, {kCx, kCy, kTop});
        auto f = doc->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(profile.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        args->Value(7, 13).Value(8, 1);
        auto depth = doc->AddDirectedDistance(kDepth, tagGUnitVector{0, 0, -1});
        args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        f->SetRecompute("JMHoleFunction", std::move(args));
        return f;
    }
};

void HoleFeature(benchmark::State& state, bool taperPipe) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    RegisterHoleDataClass();
    for (auto _ : state) {
        state.PauseTiming();
        HolePart part;
        part.Block();
        auto hole = part.Hole(taperPipe);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(hole.Get());
        if (FAILED(r.status) || r.featureError) {
            state.SkipWithError(("hole failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
}

void BM_HoleFeatureFlat(benchmark::State& state) { HoleFeature(state, false); }
void BM_HoleFeatureTaperPipe(benchmark::State& state) { HoleFeature(state, true); }

// The hole's block and its cylinder, on the kernel layer.
void BlockAndCylinder(GM_tag_t* block, GM_tag_t* cylinder) {
    GM_TEST_make_block(80 * kMm, 50 * kMm, kTop, block);
    GM_TEST_make_cylinder(kRadius, kDepth, cylinder);
    GM_tag_t move = 0;
    GM_TEST_make_translation(GM_vector_t{{kCx, kCy, kTop - kDepth}}, &move);
    GM_BODY_transform(*cylinder, move, 1e-8, nullptr, nullptr);
    GM_ENTITY_delete(1, &move);
}

// BRepAlgoAPI_Cut of the same cylinder from the same block.
void BM_HoleRawCut(benchmark::State& state) {
    GM_tag_t partition = 0;
    GM_PARTITION_create_empty(&partition);
    GM_PARTITION_set_current(partition);
    GM_tag_t block = 0, cylinder = 0;
    BlockAndCylinder(&block, &cylinder);
    for (auto _ : state) {
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(block, 1, &cylinder, &faces));
    }
    GM_PARTITION_delete(partition);
}

// BRepOffsetAPI_DraftAngle of the cut hole's wall about the plane where the
// thread ends (the cut made beforehand, untimed).
void BM_HoleRawWallDraft(benchmark::State& state) {
    GM_tag_t partition = 0;
    GM_PARTITION_create_empty(&partition);
    GM_PARTITION_set_current(partition);
    GM_tag_t block = 0, cylinder = 0;
    BlockAndCylinder(&block, &cylinder);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    GM_BODY_subtract_bodies(block, 1, &cylinder, &n, &bodies);
    GM_MEMORY_free(bodies);
    GM_tag_t wall = 0;
    int count = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(block, &count, &faces);
    for (int i = 0; i < count; ++i) {
        GM_tag_t surface = 0;
        int cls = 0;
        GM_FACE_ask_surf(faces[i], &surface);
        GM_ENTITY_ask_class(surface, &cls);
        if (cls == GM_CLASS_cyl) wall = faces[i];
    }
    GM_MEMORY_free(faces);
    for (auto _ : state) {
        GM_logical_t valid = 0;
        if (GM_TEST_raw_taper(block, 1, &wall, kTop - kThreadLength, kTaper, &valid) != GM_ERR_OK || !valid) {
            state.SkipWithError("raw draft failed");
            break;
        }
    }
    GM_PARTITION_delete(partition);
}

}  // namespace

BENCHMARK(BM_HoleFeatureFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoleRawCut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoleFeatureTaperPipe)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoleRawWallDraft)->Unit(benchmark::kMillisecond);
