// The pattern surface through the relationship engine beside the same
// copies made directly in OCCT: the top face (40 x 30 mm) of a block 40 x
// 30 x 20 mm built by the host (drawn in metres) patterned by N occurrences
// 50 mm apart along x, each a construction sheet of its own. Raw: the face
// copied and moved once per occurrence by BRepBuilderAPI_Transform. Both
// report the copies' faces and their total area (mm^2), 1,200 per copy.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/surface_testkit.h>
#include <host/host.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/pattern_records.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// The model is drawn in metres, so lengths are scaled by 1e-3, and areas read back in square
// metres are divided by 1e-6: one copy is 0.04 x 0.03 = 0.0012, which becomes 1,200 mm^2.
constexpr double kPsbMm = 1e-3;
constexpr double kPsbMm2 = 1e-6;
constexpr double kPsbLength = 40 * kPsbMm, kPsbWidth = 30 * kPsbMm, kPsbHeight = 20 * kPsbMm;
// Must stay above the block's 40 mm length: at 50 mm neighbouring copies lie 10 mm apart and do
// not touch.
constexpr double kPsbPitch = 50 * kPsbMm;
constexpr int kPsbPatternSurfaceType = 121;
constexpr int kPsbInputs = 8;
// The areas agree with 1,200 per copy to this (mm^2).
constexpr double kPsbAreaTolerance = 1e-6;

// Runs any kernel query of the form (tag, count, array) and returns the tags as a vector, so the
// same helper lists the faces of a body and the bodies of a partition. The array comes from the
// kernel and is released here once copied; a count of zero gives an empty vector.
std::vector<int> PsbTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* t = nullptr;
    ask(body, &n, &t);
    std::vector<int> out(t, t + n);
    GM_MEMORY_free(t);
    return out;
}

// Area of one face in square metres, taken as the amount from the mass property evaluation. The
// centroid comes from the same call and is handed out only when the caller passes a pointer for
// it.
double PsbArea(int face, GM_vector_t* centre = nullptr) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double amount = 0, mass = 0;
    GM_vector_t c{};
    GM_tag_t t = face;
    GM_TOPOL_eval_mass_props(1, &t, 0.999999, &o, &amount, &mass, &c, nullptr, nullptr);
    if (centre) *centre = c;
    return amount;
}

// The block, its top face and the pattern-surface feature of n occurrences.
struct PatternOfTop {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, pattern;
    ComPtr<HostProfile> profile;
    ComPtr<HostPatternTransforms> transforms;
    ComPtr<HostSelection> selection;
    std::vector<GM_vector_t> offsets;
    // Zero means that no top face was found.
    int top = 0;
    // Set only at the end of the constructor, so each early return leaves it false; callers test
    // it before using the other members.
    bool ok = false;

    explicit PatternOfTop(int n) {
        profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        profile->Line({0, 0, 0}, {kPsbLength, 0, 0}).Line({kPsbLength, 0, 0}, {kPsbLength, kPsbWidth, 0});
        profile->Line({kPsbLength, kPsbWidth, 0}, {0, kPsbWidth, 0}).Line({0, kPsbWidth, 0}, {0, 0, 0});
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, block->GetUnknown(), IJFeature::iid);
        a->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, kPsbHeight);
        block->SetRecompute("JMProtrusionFunction", std::move(a));
        // The block has to be computed here, because its faces can be searched and selected only
        // once the body exists.
        if (FAILED(doc->Recompute(block.Get()).status)) return;
        const int body = doc->Part()->Body();
        for (int f : PsbTags(GM_BODY_ask_faces, body)) {
            GM_vector_t c{};
            PsbArea(f, &c);
            // The centroid height singles out the top face: it lies at z = 0.02, while the side
            // faces have theirs at 0.01 and the bottom at 0.
            if (std::fabs(c.coord[2] - kPsbHeight) < 1e-9) top = f;
        }
        if (!top) return;
        transforms = doc->AddPatternTransforms();
        // One record more than the copies: record 0 is the identity for the parent, and records 1
        // to n carry the moves. For n = 10 the last move is 0.5 m. The offsets list leaves the
        // parent out, so the direct run makes the same n copies.
        std::vector<SpatialOccurrence> records(static_cast<size_t>(n) + 1);
        records[0].transform = McMakeIdentityTransform();
        for (int k = 1; k <= n; ++k) {
            records[static_cast<size_t>(k)].index = k;
            records[static_cast<size_t>(k)].transform = McMakeTranslation({kPsbPitch * k, 0, 0});
            offsets.push_back(GM_vector_t{{kPsbPitch * k, 0, 0}});
        }
        transforms->SetOccurrences(records);
        selection = doc->AddSelection({top});
        selection->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        pattern = doc->AddFeature("JMPatternSurfaceAssocFunc", kPsbPatternSurfaceType, 1);
        auto p = std::make_unique<ArgTable>(kPsbInputs);
        p->Set(0, static_cast<IJFeature*>(pattern.Get()), IJFeature::iid);
        p->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        p->List(2, {{static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid, 0}});
        p->Set(3, static_cast<IJPatternTransforms*>(transforms.Get()), IJPatternTransforms::iid);
        // The pattern is only set up here; its recompute is left to the benchmark, which times it.
        pattern->SetRecompute("JMPatternSurfaceAssocFunc", std::move(p));
        ok = true;
    }
    // The argument table names the pattern itself in slot 0, so it is taken off the feature before
    // the members are released. The pattern is null if the constructor returned early.
    ~PatternOfTop() {
        if (pattern) pattern->SetRecompute("", nullptr);
    }
    // A copy would share the same pattern feature, and the first destructor to run would take the
    // arguments away from both.
    PatternOfTop(const PatternOfTop&) = delete;
    PatternOfTop& operator=(const PatternOfTop&) = delete;

    // The faces of every sheet beside the part and their area (mm^2).
    double SheetArea(int* faces) const {
        // Everything in the document's partition except the part's own body counts as a copy, so
        // the partition must hold no other bodies when this is called.
        double area = 0;
        *faces = 0;
        const int body = doc->Part()->Body();
        for (int b : PsbTags(GM_PARTITION_ask_bodies, doc->Partition())) {
            if (b == body) continue;
            for (int f : PsbTags(GM_BODY_ask_faces, b)) {
                area += PsbArea(f);
                ++*faces;
            }
        }
        return area / kPsbMm2;
    }
};

constexpr double Expected(int n) { return 40.0 * 30.0 * n; }

void BM_PatternSurfaceOfTop(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int faces = 0;
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Held on the heap so that the document can be destroyed inside the loop while the timer
        // is paused.
        auto part = std::make_unique<PatternOfTop>(n);
        if (!part->ok) {
            state.SkipWithError("the block could not be made");
            break;
        }
        GM_PARTITION_set_current(part->doc->Partition());
        state.ResumeTiming();
        const RecomputeResult r = part->doc->Recompute(part->pattern.Get());
        state.PauseTiming();
        // Measured before the result is tested, so that the error text can report the faces and
        // area even when the recompute failed.
        area = part->SheetArea(&faces);
        if (FAILED(r.status) || r.featureError || faces != n || std::fabs(area - Expected(n)) > kPsbAreaTolerance) {
            state.SkipWithError(("pattern failed: feature error " + std::to_string(r.featureError) + ", faces " +
                                 std::to_string(faces) + ", area " + std::to_string(area)).c_str());
            break;
        }
        part.reset();  // the document goes outside the timing
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
    state.counters["mm2"] = area;
}
BENCHMARK(BM_PatternSurfaceOfTop)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PatternSurfaceOfTopDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // Built once and shared by all iterations, since only the top face and the offsets are read;
    // the pattern feature is not recomputed here.
    PatternOfTop part(n);
    if (!part.ok) {
        state.SkipWithError("the block could not be made");
        return;
    }
    int faces = 0;
    double area = 0;
    for (auto _ : state) {
        const GM_tag_t top = part.top;
        // The area comes back in square metres, unlike that of SheetArea, so it is converted both
        // in this test and for the counter.
        if (GM_TEST_raw_translated_face_copies(1, &top, n, part.offsets.data(), &faces, &area) != GM_ERR_OK ||
            faces != n || std::fabs(area / kPsbMm2 - Expected(n)) > kPsbAreaTolerance) {
            state.SkipWithError("OCCT copies failed");
            break;
        }
    }
    state.counters["faces"] = faces;
    state.counters["mm2"] = area / kPsbMm2;
}
BENCHMARK(BM_PatternSurfaceOfTopDirect)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
