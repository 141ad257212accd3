// Feature-copy patterns: the regeneration of a smart pattern of a circular
// cut (radius 1.5, 5 deep) in a grid of full rows of at most 20, 10 apart, on a
// 200 x 200 x 20 block, N occurrences (the parent among them), beside the
// same N cylinders cut from the block in one OCCT subtraction, the N cuts one
// after another through the kernel layer, and the fast pattern of the same
// cut. A feature-copy pattern is N separate features by design; the
// counters give the copy machinery's share (the pattern's own recompute
// function: copy engine, moves, reconnection, occurrence tables) beside the
// copies' recomputes. Checked in the run: the regenerated part has the
// block's volume less N cylinders and the block's faces with those of N cuts;
// the cuts in turn leave the same volume.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kCutRadius = 1.5;
constexpr double kCutDepth = 5.0;
constexpr double kCutBlockSide = 200.0;
constexpr double kCutBlockHeight = 20.0;
constexpr double kCutPitch = 10.0;
constexpr int kCutRowMax = 20;

// The grid's columns: the most, up to a row's maximum, that fill every row
// (rows of 10 for 50 occurrences, of 20 for 100 and 400).
int CutColumns(int n) {
    int columns = std::min(n, kCutRowMax);
    while (columns > 1 && n % columns != 0) --columns;
    return columns;
}

// The block with n cuts: its volume in closed form, and its faces (the
// block's six and those each cut adds).
constexpr int kBlockFaces = 6;
constexpr double kVolumeRelativeTolerance = 1e-9;
double CutBlockVolume(int n) {
    return kCutBlockSide * kCutBlockSide * kCutBlockHeight - n * M_PI * kCutRadius * kCutRadius * kCutDepth;
}
bool VolumeIsCutBlocks(int body, int n) {
    const double expected = CutBlockVolume(n);
    return std::fabs(BodyVolume(body) - expected) <= kVolumeRelativeTolerance * expected;
}

// The block, the cut at (5, 5) and the grid layout of N occurrences.
struct CutGridPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, cut;
    ComPtr<HostBodyOwner> target;
    ComPtr<HostPattern> layout;
    std::vector<ComPtr<HostProfile>> profiles;
    int cutFaces = 0;  // the faces one cut adds to the block

    explicit CutGridPart(int n) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        const double s = kCutBlockSide;
        p->Line({0, 0, 0}, {s, 0, 0}).Line({s, 0, 0}, {s, s, 0}).Line({s, s, 0}, {0, s, 0}).Line({0, s, 0}, {0, 0, 0});
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kCutBlockHeight);
        args->Unhold(ComIdentity(block->GetUnknown()));
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        doc->Recompute(block.Get());

        const double z = kCutBlockHeight, c = kCutPitch / 2, r = kCutRadius;
        auto circle = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        circle->Arc({c + r, c, z}, {c - r, c, z}, {c, c, z}).Arc({c - r, c, z}, {c + r, c, z}, {c, c, z});
        cut = doc->AddFeature("JMCutoutFunction", 1, 13);
        target = doc->AddPartTarget();
        auto cargs = std::make_unique<ArgTable>(21);
        cargs->Set(0, cut->GetUnknown(), IJFeature::iid);
        cargs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        cargs->List(2, {{static_cast<IJProfileObject*>(circle.Get()), IJProfileObject::iid}});
        cargs->Value(3, 13).Value(4, 1).Value(6, kCutDepth);
        cargs->Unhold(ComIdentity(cut->GetUnknown()));
        cut->SetRecompute("JMCutoutFunction", std::move(cargs));
        cut->SetArgumentId(1, 1);
        doc->Recompute(cut.Get());
        cutFaces = BodyFaceCount(doc->Part()->Body()) - kBlockFaces;

        layout = doc->AddPattern(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        const int columns = CutColumns(n);
        layout->SetRectangular(columns, (n + columns - 1) / columns, kCutPitch, kCutPitch);
        profiles.push_back(p);
        profiles.push_back(circle);
    }
};

// The smart pattern of the cut over the part: its inputs, its part node and
// the collector of its passes.
struct SmartPatternOfCut {
    CutGridPart part;
    ComPtr<HostCopyPatternNode> node = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostOutput> output = ComMake<HostOutput>();
    std::unique_ptr<ArgTable> inputs = std::make_unique<ArgTable>(7);

    explicit SmartPatternOfCut(int n) : part(n) {
        ReSetContainerObject(part.cut->GetUnknown(), 0, static_cast<IJFeature*>(node.Get()));
        node->AddObject(part.cut->GetUnknown(), 0);
        part.doc->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        pattern->anchor = ComPtr<IUnknown>(part.block->GetUnknown());
        inputs->Set(1, static_cast<IJBodyOwner*>(part.target.Get()), IJBodyOwner::iid);
        inputs->Set(2, static_cast<IJPatternParameters*>(part.layout.Get()), IJPatternParameters::iid);
        inputs->List(4, {{part.cut->GetUnknown(), IJFeature::iid, 0}});
        inputs->Set(5, part.cut->GetUnknown(), IJFeature::iid);
    }
    ~SmartPatternOfCut() {
        part.doc->Unregister(PatternUnknown());
        ReSetContainerObject(part.cut->GetUnknown(), 0, nullptr);
    }
    SmartPatternOfCut(const SmartPatternOfCut&) = delete;
    SmartPatternOfCut& operator=(const SmartPatternOfCut&) = delete;

    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern.Get()); }

    // One pass from the cut's result: the part goes back to the cut first.
    CopyPatternPass Run() {
        if (!pattern->occurrences.empty()) {
            GM_PMARK_goto(part.cut->EndMark());
            part.doc->Part()->SetBody(part.cut->ResultBody());
        }
        inputs->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        output->Clear();
        return RecomputeCopyPattern(part.doc.Get(), pattern.Get(), "JMSmartPatternFunction", *inputs, output.Get());
    }
};

// The regeneration of a smart pattern of N occurrences (made once before
// the timing; every iteration re-creates its N - 1 copies in place and the
// host recomputes them). machinery_ms is the pattern's own function,
// copies_ms the copies' recomputes, machinery_share the first over both.
void BM_SmartPatternRegeneration(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    SmartPatternOfCut smart(n);
    CopyPatternPass first = smart.Run();
    if (first.status != JM_S_OCCURRENCES_CHANGED || first.failedOccurrence >= 0) {
        state.SkipWithError("the pattern's first pass failed");
        return;
    }
    double machinery = 0.0, copies = 0.0;
    for (auto _ : state) {
        const CopyPatternPass pass = smart.Run();
        if (pass.status != JM_S_OCCURRENCES_CHANGED || pass.failedOccurrence >= 0 || pass.recomputed != n - 1) {
            state.SkipWithError("regeneration failed");
            break;
        }
        machinery += pass.patternSeconds;
        copies += pass.occurrenceSeconds;
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const int body = smart.part.doc->Part()->Body();
    if (!VolumeIsCutBlocks(body, n) || BodyFaceCount(body) != kBlockFaces + n * smart.part.cutFaces)
        state.SkipWithError("the regenerated part is not the block with its cuts");
    state.counters["machinery_ms"] = 1e3 * machinery / iterations;
    state.counters["copies_ms"] = 1e3 * copies / iterations;
    state.counters["machinery_share"] = machinery + copies > 0.0 ? machinery / (machinery + copies) : 0.0;
}
BENCHMARK(BM_SmartPatternRegeneration)->Arg(10)->Arg(50)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

// The fast pattern of the same cut (its faces patterned in one boolean).
void BM_SmartPatternBesideFastPattern(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        CutGridPart part(n);
        auto fast = part.doc->AddFeature("FastPattern", 63, 6);
        auto pargs = std::make_unique<ArgTable>(7);
        pargs->Set(0, fast->GetUnknown(), IJFeature::iid);
        auto target = part.doc->AddPartTarget();
        pargs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        pargs->Set(2, static_cast<IJPatternParameters*>(part.layout.Get()), IJPatternParameters::iid);
        pargs->List(4, {{part.cut->GetUnknown(), IJFeature::iid}});
        fast->SetRecompute("JMFastPatternFunction", std::move(pargs));
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(fast.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(("fast pattern failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
    }
}
BENCHMARK(BM_SmartPatternBesideFastPattern)->Arg(10)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

// The N cylinders placed as the occurrences are.
std::vector<GM_tag_t> CutTools(int n) {
    const int columns = CutColumns(n);
    std::vector<GM_tag_t> tools(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        GM_tag_t move = 0;
        GM_TEST_make_cylinder(kCutRadius, kCutDepth, &tools[static_cast<size_t>(i)]);
        const double x = kCutPitch / 2 + kCutPitch * (i % columns), y = kCutPitch / 2 + kCutPitch * (i / columns);
        GM_TEST_make_translation(GM_vector_t{{x, y, kCutBlockHeight - kCutDepth}}, &move);
        GM_BODY_transform(tools[static_cast<size_t>(i)], move, 1e-8, nullptr, nullptr);
    }
    return tools;
}

// All N cylinders cut from the block in one OCCT subtraction.
void BM_SmartPatternRawOneCut(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(kCutBlockSide, kCutBlockSide, kCutBlockHeight, &block);
        std::vector<GM_tag_t> tools = CutTools(n);
        state.ResumeTiming();
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(block, n, tools.data(), &faces));
    }
}
BENCHMARK(BM_SmartPatternRawOneCut)->Arg(10)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

// The N cuts one after another through the kernel layer (GM_BODY_boolean,
// one tool each, no result check), as N separate features make them.
void BM_SmartPatternSequentialCuts(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(kCutBlockSide, kCutBlockSide, kCutBlockHeight, &block);
        std::vector<GM_tag_t> tools = CutTools(n);
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.check_result = 0;
        o.side = GM_boolean_keep_both;
        o.tolerance = 1e-5;
        state.ResumeTiming();
        bool cut = true;
        for (GM_tag_t tool : tools) {
            GM_track_r_t track{};
            GM_boolean_r_t results{};
            if (GM_BODY_boolean(block, 1, &tool, &o, &track, &results) != GM_ERR_OK) {
                state.SkipWithError("cut failed");
                cut = false;
                break;
            }
            GM_track_r_f(&track);
            GM_boolean_r_f(&results);
        }
        state.PauseTiming();
        if (cut && !VolumeIsCutBlocks(block, n)) state.SkipWithError("the cuts leave another volume");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SmartPatternSequentialCuts)->Arg(10)->Arg(50)->Arg(100)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
