// Helical features through the relationship engine beside OCCT done
// directly: the spring (a circle of radius 1 at radius 10, pitch 5) at 1, 10
// and 40 turns, the whole recompute, beside BRepOffsetAPI_MakePipeShell in
// binormal mode on the same split helical spine, also through the kernel
// route (helical surfaces sewn with their caps); and the thread cut into a
// rod of radius 10 (a triangle on the cylinder, 10 turns), the whole
// recompute, beside BRepAlgoAPI_Cut of the same tool with glue and a fuzzy
// value.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPitch = 5.0;

ComPtr<HostProfile> InPlaneY0(HostDocument* doc) {
    return doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
}

ComPtr<HostFeature> Helix(HostDocument* doc, const char* function, HostProfile* profile, bool target, double turns) {
    auto f = doc->AddFeature(function, 60, 5);
    auto args = std::make_unique<ArgTable>(22);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    if (target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    auto axis = doc->AddSegment({0, 0, 0}, {0, 0, 60});
    args->Set(2, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(3, 29);
    args->List(4, {{static_cast<IJProfile*>(profile), IJProfile::iid}});
    args->Value(5, 13).Value(7, kPitch).Value(8, turns).Value(9, 2);
    f->SetRecompute(function, std::move(args));
    return f;
}

void BM_HelicalProtrusionSpring(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const double turns = static_cast<double>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto circle = InPlaneY0(doc.Get());
        circle->Arc({11, 0, 0}, {9, 0, 0}, {10, 0, 0});
        circle->Arc({9, 0, 0}, {11, 0, 0}, {10, 0, 0});
        auto f = Helix(doc.Get(), "JMHelixProtrusionFunction", circle.Get(), false, turns);
        state.ResumeTiming();
        if (FAILED(doc->Recompute(f.Get()).status)) state.SkipWithError("helical protrusion failed");
    }
}
BENCHMARK(BM_HelicalProtrusionSpring)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// The same spring through the kernel route (the option "VORNAK_HELIX"): one
// helical surface per profile edge, sewn with the two caps. The circle is
// two arcs (range 1 = 2) or one closed edge (range 1 = 1).
void BM_HelicalProtrusionSpringKernelRoute(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const double turns = static_cast<double>(state.range(0));
    const bool wholeCircle = state.range(1) == 1;
    setenv("TARNBROOK_OPTION_VORNAK_HELIX", "1", 1);
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        auto circle = InPlaneY0(doc.Get());
        if (wholeCircle) {
            circle->Arc({11, 0, 0}, {11, 0, 0}, {10, 0, 0});
        } else {
            circle->Arc({11, 0, 0}, {9, 0, 0}, {10, 0, 0});
            circle->Arc({9, 0, 0}, {11, 0, 0}, {10, 0, 0});
        }
        auto f = Helix(doc.Get(), "JMHelixProtrusionFunction", circle.Get(), false, turns);
        state.ResumeTiming();
        if (FAILED(doc->Recompute(f.Get()).status)) state.SkipWithError("helical protrusion failed");
    }
    unsetenv("TARNBROOK_OPTION_VORNAK_HELIX");
}
BENCHMARK(BM_HelicalProtrusionSpringKernelRoute)
    ->ArgsProduct({{1, 10, 40}, {2, 1}})
    ->ArgNames({"turns", "edges"})
    ->Unit(benchmark::kMillisecond);

void BM_RawOcctSpring(benchmark::State& state) {
    const double turns = static_cast<double>(state.range(0));
    for (auto _ : state) {
        // the shape only: its volume is not part of what the feature does
        int faces = 0;
        if (GM_TEST_raw_helix_spring(1, 10, kPitch, turns, &faces, nullptr) != GM_ERR_OK)
            state.SkipWithError("raw sweep failed");
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_RawOcctSpring)->Arg(1)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

// A rod of radius 10, 60 high.
int Rod(HostDocument* doc) {
    auto disc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    disc->Arc({10, 0, 0}, {-10, 0, 0}, {0, 0, 0});
    disc->Arc({-10, 0, 0}, {10, 0, 0}, {0, 0, 0});
    auto rod = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, rod->GetUnknown(), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(disc.Get()), IJProfile::iid}});
    args->Value(3, 13).Value(4, 2).Value(6, 60.0);
    rod->SetRecompute("JMProtrusionFunction", std::move(args));
    doc->Recompute(rod.Get());
    return doc->Part()->Body();
}

ComPtr<HostProfile> Triangle(HostDocument* doc) {
    auto t = InPlaneY0(doc);
    t->Line({10, 0, 5}, {10, 0, 7});
    t->Line({10, 0, 7}, {9, 0, 6});
    t->Line({9, 0, 6}, {10, 0, 5});
    return t;
}

void BM_HelicalCutoutThread(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        Rod(doc.Get());
        auto t = Triangle(doc.Get());
        auto f = Helix(doc.Get(), "JMHelixCutoutFunction", t.Get(), true, 10);
        state.ResumeTiming();
        if (FAILED(doc->Recompute(f.Get()).status)) state.SkipWithError("helical cutout failed");
    }
}
BENCHMARK(BM_HelicalCutoutThread)->Unit(benchmark::kMillisecond);

// The same tool, made by the kernel layer's helical sweep, cut from the rod
// directly in OCCT with glue and a fuzzy value of 1e-5.
void BM_RawOcctGluedThreadCut(benchmark::State& state) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    const int rod = Rod(doc.Get());
    const GM_vector_t pts[4] = {{{10, 0, 5}}, {{10, 0, 7}}, {{9, 0, 6}}, {{10, 0, 5}}};
    GM_tag_t profile = 0, path = 0;
    GM_TEST_make_polyline(4, pts, &profile);
    GM_BODY_fill_planar_wire(profile);
    const GM_vector_t ends[2] = {{{0, 0, 6}}, {{0, 0, 56}}};
    GM_TEST_make_polyline(2, ends, &path);
    double controls[3] = {0, 0.5, 1}, angles[2] = {0, 2 * std::numbers::pi * 10};
    int orders[2] = {3, 3};
    GM_swept_body_o_t o;
    GM_swept_body_o_init(&o);
    o.twist.kind = GM_sweep_law_twist;
    o.twist.controls = controls;
    o.twist.n_angles = 2;
    o.twist.orders = orders;
    o.twist.angles = angles;
    GM_swept_body_r_t r{};
    if (GM_BODY_make_swept_body(profile, path, 0, &o, &r) != GM_ERR_OK || r.status != GM_sweep_status_done) {
        state.SkipWithError("tool failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_glued_subtract(rod, r.body, 1e-5, &faces) != GM_ERR_OK) state.SkipWithError("cut failed");
        benchmark::DoNotOptimize(faces);
    }
    GM_swept_body_r_f(&r);
}
BENCHMARK(BM_RawOcctGluedThreadCut)->Unit(benchmark::kMillisecond);

}  // namespace
