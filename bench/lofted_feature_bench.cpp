// The lofted protrusion (JMLoftedProtrusionFunction through the host: inputs,
// bracket, section wires, kernel loft, boolean with the block, naming,
// posting) through two and five square sections, beside the same loft and
// union done directly in OCCT in the same run (GM_TEST_raw_loft through the
// section wires, GM_TEST_raw_unite of the block with the lofted solid); and
// one lofted protrusion on a block with N pockets, to show how the cost
// grows with the part.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <memory>
#include <vector>

#include "bench_common.h"

using namespace tbhost;

namespace {

constexpr double kSide = 40.0;
constexpr double kBlockHeight = 10.0;

// Section i: a square shrinking from side 40 on the block's top, 10 apart.
double SideOf(int i) { return kSide - 4.0 * i; }
double HeightOf(int i) { return kBlockHeight + 10.0 * i; }

ComPtr<HostProfile> Square(HostDocument* doc, double side, double z) {
    const double corner = (kSide - side) / 2;
    auto p = doc->AddProfile(MakePlaneRecord({corner, corner, z}, {0, 0, 1}, {1, 0, 0}));
    p->Rectangle(side, side);
    return p;
}

// The part: the block made by an extrusion and, when asked, n pockets cut
// into its bottom face (away from the loft, which stands on the top face).
ComPtr<HostDocument> BlockPart(int pockets) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    base->Rectangle(kSide, kSide);
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, kBlockHeight);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    doc->Recompute(block.Get());
    if (pockets > 0) {
        const int columns = pocketgrid::GridColumns(pockets);
        const double pitch = (kSide - 2.0) / columns;
        GM_TEST_cut_pocket_grid(doc->Part()->Body(), pockets, columns, pitch, 1.0, pitch / 2, 1.0, 1.0);
    }
    return doc;
}

// The host's lofted protrusion through n sections.
void BM_LoftedProtrusion(benchmark::State& state, int sections, int pockets) {
    if (!LoadLibrary()) {
        state.SkipWithError("the feature library could not be loaded");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = BlockPart(pockets);
        std::vector<ComPtr<HostProfile>> profiles;
        std::vector<ArgTable::Ref> refs;
        for (int i = 0; i < sections; ++i) {
            profiles.push_back(Square(doc.Get(), SideOf(i), HeightOf(i)));
            refs.push_back({static_cast<IJProfile*>(profiles.back().Get()), IJProfile::iid, 0});
        }
        auto f = doc->AddFeature("Loft", 19, 30);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, refs).List(3, {}).List(17, {});
        args->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
        f->SetRecompute("JMLoftedProtrusionFunction", std::move(args));
        state.ResumeTiming();
        RecomputeResult r = doc->Recompute(f.Get());
        if (FAILED(r.status)) state.SkipWithError("the lofted protrusion failed");
        benchmark::DoNotOptimize(r);
    }
}

// The same loft and union straight in OCCT: ThruSections through the section
// wires, then the fuse of the block with the lofted solid (made once through
// the kernel layer beforehand).
void BM_RawLoftAndUnite(benchmark::State& state, int sections) {
    GM_tag_t block = 0;
    GM_TEST_make_block(kSide, kSide, kBlockHeight, &block);
    std::vector<GM_tag_t> wires, sheets;
    for (int i = 0; i < sections; ++i) {
        const double s = SideOf(i), c = (kSide - s) / 2, z = HeightOf(i);
        std::vector<GM_vector_t> pts = {{{c, c, z}}, {{c + s, c, z}}, {{c + s, c + s, z}}, {{c, c + s, z}}, {{c, c, z}}};
        GM_tag_t w = 0;
        GM_TEST_make_polyline(int(pts.size()), pts.data(), &w);
        wires.push_back(w);
        GM_tag_t sheet = 0;
        GM_TEST_make_polyline(int(pts.size()), pts.data(), &sheet);
        if (i == 0 || i == sections - 1) GM_BODY_fill_planar_wire(sheet);
        sheets.push_back(sheet);
    }
    GM_BODY_make_lofted_body_o_t o{};
    o.o_t_version = 15;
    o.periodic = GM_LOFT_periodic_no;
    o.start.clamp = o.end.clamp = GM_LOFT_clamp_default;
    o.start.derivative = o.end.derivative = GM_LOFT_derivative_none;
    o.guide_method = GM_LOFT_guide_method;
    o.surface_kind = GM_LOFT_surface_default;
    o.tolerance = 1e-6;
    GM_BODY_make_lofted_body_r_t r{};
    GM_BODY_make_lofted_body(sections, sheets.data(), nullptr, &o, &r);
    const GM_tag_t tool = r.body;
    GM_BODY_make_lofted_body_r_f(&r);
    if (!tool) {
        state.SkipWithError("the kernel loft failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        GM_TEST_raw_loft(sections, wires.data(), sections == 2 ? 1 : 0, &faces);
        GM_TEST_raw_unite(block, 1, &tool, &faces);
        benchmark::DoNotOptimize(faces);
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_LoftedProtrusion, two_sections, 2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawLoftAndUnite, two_sections, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoftedProtrusion, five_sections, 5, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RawLoftAndUnite, five_sections, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoftedProtrusion, two_sections_10_pockets, 2, 10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoftedProtrusion, two_sections_100_pockets, 2, 100)->Unit(benchmark::kMillisecond);
