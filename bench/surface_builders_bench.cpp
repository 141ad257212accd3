// Construction-surface builders beside raw OCCT in one run: the extruded
// surface of an open polyline of N points (the recompute through the
// relationship engine, and the kernel's sheet sweep alone, without the
// naming) beside BRepPrimAPI_MakePrism of the wire and BRepCheck_Analyzer;
// the patch over a twisted quadrilateral 40 x 30 raised 10 at one corner
// (QX_BODY_create_patch) beside BRepOffsetAPI_MakeFilling.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_sweep_sheet.h>
#include <gmkernel/surface_builders_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// The zigzag polyline of n points on z = 0, 1 apart along x.
std::vector<GM_vector_t> SurfaceBenchZigzag(int n) {
    // y alternates between 0 and 0.5, so neighbouring segments are never in line and cannot merge
    // into one face: n points give n - 1 separate segments.
    std::vector<GM_vector_t> points;
    for (int i = 0; i < n; ++i) points.push_back(GM_vector_t{{static_cast<double>(i), (i % 2) * 0.5, 0}});
    return points;
}

// Each iteration recomputes a new feature in a new document, so the time is that of a first
// recompute and not of an update.
void BM_ExtrudedSurfaceFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const std::vector<GM_vector_t> points = SurfaceBenchZigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty list. No line
        // joins the last point to the first, so the profile stays open.
        for (size_t i = 0; i + 1 < points.size(); ++i)
            profile->Line({points[i].coord[0], points[i].coord[1], 0}, {points[i + 1].coord[0], points[i + 1].coord[1], 0});
        auto f = doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        // The distance 10 matches the vector (0, 0, 10) that the kernel and raw benchmarks sweep
        // along. Coordinates go in unscaled in all three.
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10).Value(10, 170);
        f->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
        state.ResumeTiming();
        const RecomputeResult r = doc->Recompute(f.Get());
        if (FAILED(r.status)) state.SkipWithError(("failed, feature error " + std::to_string(r.featureError)).c_str());
        state.PauseTiming();
        // The document is let go while the timer is stopped, so that dropping it does not count
        // towards the recompute.
        doc.Reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExtrudedSurfaceFeature)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The kernel's sheet sweep of the polyline's wire with the far end named,
// followed by the check the recompute makes of its result.
void BM_KernelSheetSweep(benchmark::State& state) {
    // Calls the kernel directly, so unlike the feature benchmark it does not load the library
    // first.
    const std::vector<GM_vector_t> points = SurfaceBenchZigzag(static_cast<int>(state.range(0)));
    const GM_sweep_o_t options{1, 1};
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t wire = 0;
        // The sweep is given the wire's own tag and returns no other body here, so each iteration
        // needs a new wire, and deleting that tag afterwards clears the result.
        GM_TEST_make_polyline(static_cast<int>(points.size()), points.data(), &wire);
        state.ResumeTiming();
        if (GM_BODY_sweep_2(wire, GM_vector_t{{0, 0, 10}}, &options, nullptr, nullptr) != GM_ERR_OK)
            state.SkipWithError("sweep failed");
        state.PauseTiming();
        GM_ENTITY_delete(1, &wire);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KernelSheetSweep)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// There is no setup or clean-up to leave out, so the timer runs throughout, over whatever the raw
// call builds from the points. A result that comes back as not valid counts as a failure, just
// like an error code.
void BM_RawSheetPrism(benchmark::State& state) {
    const std::vector<GM_vector_t> points = SurfaceBenchZigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int faces = 0, valid = 0;
        if (GM_TEST_raw_sheet_prism(static_cast<int>(points.size()), points.data(), GM_vector_t{{0, 0, 10}}, &faces,
                                    &valid) != GM_ERR_OK ||
            !valid)
            state.SkipWithError("raw prism failed");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_RawSheetPrism)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Three corners lie on z = 0 and the third listed is raised to 10, so no plane holds all four and
// the patch has to curve. The first corner is repeated at the end to close the polyline.
const GM_vector_t kSurfaceBenchQuad[5] = {{{0, 0, 0}}, {{40, 0, 0}}, {{40, 30, 10}}, {{0, 30, 0}}, {{0, 0, 0}}};

using SurfaceBenchPatch = int (*)(TAG_LIST*, TAG_LIST*, IUnknown*, IUnknown*, unsigned long, double, int, unsigned,
                                  int*, int*);

void BM_BoundedSurfacePatch(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    // The function is found by name at run time and cast, so the compiler cannot check the call:
    // SurfaceBenchPatch has to match the exported signature exactly.
    auto patch = reinterpret_cast<SurfaceBenchPatch>(ReFindExport("QX_BODY_create_patch"));
    if (!patch) {
        state.SkipWithError("QX_BODY_create_patch not exported");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t wire = 0;
        // All five points are passed, which gives a closed wire of four edges.
        GM_TEST_make_polyline(5, kSurfaceBenchQuad, &wire);
        int n = 0;
        GM_tag_t* edges = nullptr;
        GM_BODY_ask_edges(wire, &n, &edges);
        // Both lists are new in each iteration, so no tags carry over from a deleted wire. The
        // support list stays empty.
        TAG_LIST boundary, support;
        for (int i = 0; i < n; ++i) boundary.Add(edges[i]);
        GM_MEMORY_free(edges);
        state.ResumeTiming();
        // Set to 0 before the call, so that a body tag still at 0 afterwards shows that no patch
        // was made, even if the return code is 0.
        int error = 0, body = 0;
        if (patch(&boundary, &support, nullptr, nullptr, 0, 2.0, wire, 1, &error, &body) != 0 || !body)
            state.SkipWithError("patch failed");
        state.PauseTiming();
        // The patch is a body apart from the wire, so each is deleted, the patch only if there is
        // one. Otherwise bodies would pile up over the iterations.
        if (body) GM_ENTITY_delete(1, &body);
        GM_ENTITY_delete(1, &wire);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BoundedSurfacePatch)->Unit(benchmark::kMillisecond);

void BM_RawFilling(benchmark::State& state) {
    for (auto _ : state) {
        double area = 0;
        // Passes only the four distinct corners, leaving out the repeated fifth point that the
        // polyline above needs.
        if (GM_TEST_raw_fill_polygon(4, kSurfaceBenchQuad, &area) != GM_ERR_OK) state.SkipWithError("raw fill failed");
        benchmark::DoNotOptimize(area);
    }
}
// The quadrilateral is fixed, so there is no size argument, as with the patch benchmark it is
// compared with.
BENCHMARK(BM_RawFilling)->Unit(benchmark::kMillisecond);

}  // namespace
