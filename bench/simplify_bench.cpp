// Simplification through the relationship engine beside raw OCCT in the same
// run: a 10 x 10 x 5 boss's five faces deleted from a 40 x 30 x 10 block
// (delete faces, the whole recompute) beside BRepAlgoAPI_Defeaturing of the
// same faces; the 20 blend faces of the block with every edge rounded r = 2
// (delete blends) beside Defeaturing of them; and one pocket's five faces
// deleted from a block carrying N pockets (each cut by a cutout feature), to
// show how the cost grows with the part.
#include "bench_common.h"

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

// Returns the centre of gravity of one topology item. Only the amount and the centre are
// requested; the moments of inertia are switched off, so the last two outputs are passed as null.
// For a face this is the centroid of its area, which is what FacesWithin and BlendFaces use to
// tell faces apart.
GM_vector_t SimplifyBenchCentre(int topol) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double amount = 0, mass = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &amount, &mass, &c, nullptr, nullptr);
    return c;
}

// Wraps the kernel's "ask" calls that return a count and an array, so that faces and edges share
// one path. If the call fails or gives no array the result is empty, and callers cannot tell that
// from a body without such items.
std::vector<int> SimplifyBenchTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(body, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    // The tags have been copied by now, so the kernel's array can be released; this line is
    // reached whether or not the call succeeded.
    GM_MEMORY_free(a);
    return out;
}

// The faces whose centres lie in the box.
std::vector<int> FacesWithin(int body, double x0, double y0, double z0, double x1, double y1, double z1) {
    std::vector<int> out;
    for (int f : SimplifyBenchTags(GM_BODY_ask_faces, body)) {
        const GM_vector_t c = SimplifyBenchCentre(f);
        // The comparisons are strict, so a centre lying exactly on a limit is left out. Callers
        // therefore widen or shrink their limits a little to put each wanted or unwanted face
        // clearly on one side.
        if (c.coord[0] > x0 && c.coord[0] < x1 && c.coord[1] > y0 && c.coord[1] < y1 && c.coord[2] > z0 &&
            c.coord[2] < z1)
            out.push_back(f);
    }
    return out;
}

// A block w x h x height by a finite protrusion, and a delete feature on it.
struct SimplifyPart {
    // Declared first so that it exists before the constructor body calls Extrude, and is destroyed
    // last, after the features and the kept references.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, feature;
    // Holds references, for the life of the part, to the profiles, part targets, selections and
    // values whose interface pointers go into the argument tables.
    std::vector<ComPtr<IUnknown>> keep;

    SimplifyPart(double w, double h, double height) { block = Extrude(false, {0, 0, w, h}, 0, height); }
    // Draws the rectangle r = {x, y, width, height} at level z as four lines that close on their
    // start point, then extrudes it by height. {10, 10, 10, 10} at z = 10 runs through (10, 10),
    // (20, 10), (20, 20) and (10, 20). The feature is recomputed before returning, so the next
    // step finds the material in place.
    ComPtr<HostFeature> Extrude(bool onPart, const std::vector<double>& r, double z, double height) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        const double x = r[0], y = r[1], w = r[2], h = r[3];
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        // Slot 1 names the part to work on. The first block has no body to join, so the
        // constructor passes false and the slot stays unset.
        if (onPart) {
            auto owner = doc->AddPartTarget();
            keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, height);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        doc->Recompute(f.Get());
        return f;
    }
    // A pocket w x h, depth deep, cut down from the plane z.
    void Cut(const std::vector<double>& r, double z, double depth) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        const double x = r[0], y = r[1], w = r[2], h = r[3];
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        auto owner = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        auto f = doc->AddFeature("JMCutoutFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 1).Value(6, depth);
        f->SetRecompute("JMCutoutFunction", std::move(args));
        doc->Recompute(f.Get());
        // Nothing is returned to the caller, unlike in Extrude, so the reference to the feature is
        // kept here.
        keep.push_back(ComPtr<IUnknown>(f->GetUnknown()));
    }
    // Every edge of the block rounded r = 2.
    void RoundEveryEdge() {
        // The edges are read from the body as it stands now, so this has to run while the block is
        // still plain: it then selects the 12 edges of the box.
        auto s = doc->AddSelection(SimplifyBenchTags(GM_BODY_ask_edges, Body()));
        auto radius = doc->AddValue(2.0), kind = doc->AddValue(1.0);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(radius.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(kind.Get())));
        auto round = doc->AddFeature("JMRoundFunction", 10, 13);
        auto a = std::make_unique<ArgTable>(13);
        a->Set(0, round->GetUnknown(), IJFeature::iid).Set(1, block->GetUnknown(), IJFeature::iid);
        // Slots 2, 3 and 4 are parallel lists with one entry each: a single selection holding all
        // the edges, with one kind and one radius for the whole of it.
        a->List(2, {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid}});
        a->List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid}});
        a->List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid}});
        a->List(5, {}).List(6, {}).List(7, {}).List(8, {}).List(9, {});
        round->SetRecompute("JMRoundFunction", std::move(a));
        doc->Recompute(round.Get());
    }
    int Body() const { return doc->Part()->Body(); }
    // A delete feature (delete faces, 5 inputs; delete blends, 5) of the faces.
    void Delete(const char* function, const std::vector<int>& faces, int version) {
        auto s = doc->AddSelection(faces);
        auto owner = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        // The operation is chosen by the function name given to SetRecompute below; the feature
        // name is the same for both kinds of delete.
        feature = doc->AddFeature("simplify", 1, version);
        auto args = std::make_unique<ArgTable>(5);
        args->Set(0, feature->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        feature->SetRecompute(function, std::move(args));
    }
};

std::string SimplifyFailure(const RecomputeResult& r) {
    return "delete failed: status " + std::to_string(r.status) + ", feature error " + std::to_string(r.featureError);
}

// D: the block with the boss at x, y in [10, 20].
std::unique_ptr<SimplifyPart> BossPart() {
    auto part = std::make_unique<SimplifyPart>(40, 30, 10);
    // The boss starts on the block's top plane, z = 10, and rises to z = 15.
    part->Extrude(true, {10, 10, 10, 10}, 10, 5);
    return part;
}
// The boss's top has its centre at (15, 15, 15) and a wall, for example, at (10, 15, 12.5), so all
// five lie inside. The lower limit of 10.001 shuts out the block's own top face at z = 10. These
// limits follow the sizes in BossPart and must change with them.
std::vector<int> BossFaces(int body) { return FacesWithin(body, 9.9, 9.9, 10.001, 20.1, 20.1, 15.1); }

// Deleting the faces changes the part, so each iteration builds a new one. The modelling, the face
// search and the setup of the delete feature run with the timer paused.
void BM_DeleteBossFaces(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto part = BossPart();
        part->Delete("JMDeleteFacesAssocCFunction", BossFaces(part->Body()), 0);
        state.ResumeTiming();
        const RecomputeResult r = part->doc->Recompute(part->feature.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(SimplifyFailure(r).c_str());
            // SkipWithError records the failure but does not leave the loop body, so the break is
            // needed.
            break;
        }
    }
}
BENCHMARK(BM_DeleteBossFaces)->Unit(benchmark::kMillisecond);

// Builds the same part and picks the same faces as BM_DeleteBossFaces, but hands them straight to
// the raw call with no delete feature, so the two results can be compared.
void BM_DeleteBossFacesDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto part = BossPart();
        const std::vector<int> faces = BossFaces(part->Body());
        state.ResumeTiming();
        int n = 0;
        if (GM_TEST_raw_defeature(part->Body(), static_cast<int>(faces.size()), faces.data(), &n) != GM_ERR_OK) {
            state.SkipWithError("OCCT defeaturing failed");
            break;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DeleteBossFacesDirect)->Unit(benchmark::kMillisecond);

// R: every edge of the block rounded r = 2; its 20 blend faces are the faces
// that are not on the block's six planes.
std::vector<int> BlendFaces(int body) {
    std::vector<int> out;
    for (int f : SimplifyBenchTags(GM_BODY_ask_faces, body)) {
        const GM_vector_t c = SimplifyBenchCentre(f);
        const bool onSide = std::fabs(c.coord[0]) < 1e-6 || std::fabs(c.coord[0] - 40) < 1e-6 ||
                            std::fabs(c.coord[1]) < 1e-6 || std::fabs(c.coord[1] - 30) < 1e-6 ||
                            std::fabs(c.coord[2]) < 1e-6 || std::fabs(c.coord[2] - 10) < 1e-6;
        if (!onSide) out.push_back(f);
    }
    return out;
}

void BM_DeleteEveryBlend(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SimplifyPart part(40, 30, 10);
        part.RoundEveryEdge();
        // BlendFaces has to run after RoundEveryEdge, because the blend faces do not exist before
        // it.
        part.Delete("JMDeleteBlendsAssocCFunction", BlendFaces(part.Body()), 2);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.feature.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(SimplifyFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_DeleteEveryBlend)->Unit(benchmark::kMillisecond);

void BM_DeleteEveryBlendDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SimplifyPart part(40, 30, 10);
        part.RoundEveryEdge();
        // Collected with the timer paused, so that the mass property call made for each face does
        // not count towards the defeaturing time.
        const std::vector<int> faces = BlendFaces(part.Body());
        state.ResumeTiming();
        int n = 0;
        if (GM_TEST_raw_defeature(part.Body(), static_cast<int>(faces.size()), faces.data(), &n) != GM_ERR_OK) {
            state.SkipWithError("OCCT defeaturing failed");
            break;
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_DeleteEveryBlendDirect)->Unit(benchmark::kMillisecond);

using namespace pocketgrid;

// The first pocket's floor and walls (cell 0 at (1, 1), 2 x 2, 2 deep).
std::vector<int> FirstPocketFaces(int body) {
    return FacesWithin(body, 0.9, 0.9, kBlockHeight - kPocketDepth - 0.001, 1.1 + kPocketSize, 1.1 + kPocketSize,
                       kBlockHeight - 0.001);
}

// A block with n pockets of the grid, each cut by a cutout feature (so that
// every face carries its names, as in a modelled part).
std::unique_ptr<SimplifyPart> PocketPart(int n) {
    const int columns = GridColumns(n);
    // The block is square and grows with the grid, one pitch per column, so the pockets keep their
    // spacing whatever n is.
    const double side = columns * kPitch;
    auto part = std::make_unique<SimplifyPart>(side, side, kBlockHeight);
    // Each Cut recomputes its own feature, so a part with 10 pockets takes 11 recomputes to build,
    // counting the block.
    for (int k = 0; k < n; ++k)
        part->Cut({CellCorner(k, columns, false), CellCorner(k, columns, true), kPocketSize, kPocketSize},
                  kBlockHeight, kPocketDepth);
    return part;
}

// The same pocket is deleted whatever n is, so a difference between the runs comes from the rest
// of the part. The growing cost of building the pockets falls in the paused section.
void BM_DeletePocketOfBlockWithNPockets(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto part = PocketPart(n);
        part->Delete("JMDeleteFacesAssocCFunction", FirstPocketFaces(part->Body()), 0);
        state.ResumeTiming();
        const RecomputeResult r = part->doc->Recompute(part->feature.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(SimplifyFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_DeletePocketOfBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_DeletePocketOfBlockWithNPocketsDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto part = PocketPart(n);
        const std::vector<int> faces = FirstPocketFaces(part->Body());
        state.ResumeTiming();
        int count = 0;
        if (GM_TEST_raw_defeature(part->Body(), static_cast<int>(faces.size()), faces.data(), &count) != GM_ERR_OK) {
            state.SkipWithError("OCCT defeaturing failed");
            break;
        }
        benchmark::DoNotOptimize(count);
    }
}
// Uses the same pocket counts as the feature benchmark above; keep the two lists equal so that
// every run has its counterpart.
BENCHMARK(BM_DeletePocketOfBlockWithNPocketsDirect)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
