// The intersection curve through the relationship engine beside the same
// section made directly in OCCT: a plate 200 x 200 x 10 mm (drawn in metres)
// with N square pockets 5 deep, each half its grid cell across, cut by the
// plane z = 7.5 mm. The curve is the plate's outline (800 mm) and each
// pocket's square; raw: BRepAlgoAPI_Section of the whole body (/0) and one
// section per face as the feature intersects (/1). The pockets are cut at
// once on the kernel layer and their faces named as the plate's. The holes'
// variants cut round pockets instead, as wide and as deep: the curve is the
// outline and N circles.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/curve_testkit.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kIcbMm = 1e-3;
constexpr double kIcbSide = 200 * kIcbMm;
constexpr double kIcbHeight = 10 * kIcbMm;
constexpr double kIcbDepth = 5 * kIcbMm;
constexpr double kIcbCutAt = 7.5 * kIcbMm;
constexpr int kIcbVersion = 3;

int IcbColumns(int n) {
    int columns = 1;
    while (columns * columns < n) ++columns;
    return columns;
}

// A round pocket of radius r about (x, y) reaching down from above the top
// to the depth: a cylinder spun from its half-section.
GM_tag_t IcbRoundTool(double x, double y, double r) {
    const double bottom = kIcbHeight - kIcbDepth, top = 2 * kIcbHeight;
    const GM_vector_t pts[5] = {{{x, y, bottom}}, {{x + r, y, bottom}}, {{x + r, y, top}}, {{x, y, top}},
                                {{x, y, bottom}}};
    GM_tag_t body = 0;
    if (GM_TEST_make_polyline(5, pts, &body) != GM_ERR_OK) return 0;
    constexpr double kTurn = 6.283185307179586;
    if (GM_BODY_spin(body, GM_axis1_t{{{x, y, 0}}, {{0, 0, 1}}}, kTurn, nullptr) != GM_ERR_OK) return 0;
    return body;
}

// The N round pockets of the grid cut from the body at once.
bool IcbCutRoundPockets(int body, int n) {
    const int columns = IcbColumns(n);
    const double pitch = kIcbSide / columns;
    std::vector<GM_tag_t> tools;
    for (int k = 0; k < n; ++k) {
        const GM_tag_t t = IcbRoundTool((k % columns + 0.5) * pitch, (k / columns + 0.5) * pitch, pitch / 4);
        if (!t) return false;
        tools.push_back(t);
    }
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.tolerance = 1e-5;  // the kernel's default
    GM_track_r_t track{};
    GM_boolean_r_t results{};
    const int err = GM_BODY_boolean(body, n, tools.data(), &o, &track, &results);
    GM_track_r_f(&track);
    GM_boolean_r_f(&results);
    return err == GM_ERR_OK;
}

// The plate by a protrusion with its pockets cut at once on the kernel
// layer, and the intersection curve of the plate's body with the plane.
struct SectionPlate {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> plate, curve;
    std::vector<ComPtr<IUnknown>> keep;
    bool ok = true;

    explicit SectionPlate(int pockets, bool round = false) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        p->Line({0, 0, 0}, {kIcbSide, 0, 0}).Line({kIcbSide, 0, 0}, {kIcbSide, kIcbSide, 0});
        p->Line({kIcbSide, kIcbSide, 0}, {0, kIcbSide, 0}).Line({0, kIcbSide, 0}, {0, 0, 0});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        plate = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, plate->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kIcbHeight);
        plate->SetRecompute("JMProtrusionFunction", std::move(args));
        ok = SUCCEEDED(doc->Recompute(plate.Get()).status);
        if (ok && pockets > 0) {
            const int columns = IcbColumns(pockets);
            const double pitch = kIcbSide / columns;
            ok = round ? IcbCutRoundPockets(Body(), pockets)
                       : GM_TEST_cut_pocket_grid(Body(), pockets, columns, pitch, pitch / 4, pitch / 2, kIcbHeight,
                                                 kIcbDepth) == GM_ERR_OK;
            // the pocket faces named as a pocket feature would name them
            ok = ok && SUCCEEDED(NmNameResultBody(doc->Domain(), Body(), plate->NamingId(), 1, 1));
        }
    }
    int Body() const { return doc->Part()->Body(); }
    void MakeCurve() {
        auto s = doc->AddSelection({Body()});
        s->SetOwningFeature(plate->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, kIcbCutAt}, {0, 0, 1}, {1, 0, 0}));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
        curve = doc->AddFeature("JMIntersectionCurveAssocFunc", 1, kIcbVersion);
        auto args = std::make_unique<ArgTable>(5);
        args->Set(0, curve->GetUnknown(), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        curve->SetRecompute("JMIntersectionCurveAssocFunc", std::move(args));
    }
};

double IcbWireLength(int body, int* edges) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    double total = 0;
    for (int i = 0; i < n; ++i) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_no;
        o.m_of_i = GM_MASS_m_of_i_no;
        double amount = 0, mass = 0;
        GM_vector_t c{};
        if (GM_TOPOL_eval_mass_props(1, &e[i], 0.999999, &o, &amount, &mass, &c, nullptr, nullptr) == GM_ERR_OK)
            total += amount;
    }
    GM_MEMORY_free(e);
    *edges = n;
    return total;
}

void IcbFeature(benchmark::State& state, bool round) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int pockets = static_cast<int>(state.range(0));
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SectionPlate part(pockets, round);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        part.MakeCurve();
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.curve.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(("intersection curve failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        length = IcbWireLength(r.resultEntity, &edges) / kIcbMm;
        state.ResumeTiming();
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length;
}

void IcbDirect(benchmark::State& state, bool round) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int pockets = static_cast<int>(state.range(0));
    const GM_logical_t perFace = state.range(1) != 0;
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SectionPlate part(pockets, round);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        state.ResumeTiming();
        if (GM_TEST_raw_section_plane(part.Body(), GM_vector_t{{0, 0, kIcbCutAt}}, GM_vector_t{{0, 0, 1}}, perFace,
                                      &edges, &length) != GM_ERR_OK) {
            state.SkipWithError("OCCT section failed");
            break;
        }
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length / kIcbMm;
}

void BM_IntersectionCurvePlateWithPockets(benchmark::State& state) { IcbFeature(state, false); }
void BM_IntersectionCurvePlateWithPocketsDirect(benchmark::State& state) { IcbDirect(state, false); }
void BM_IntersectionCurvePlateWithHoles(benchmark::State& state) { IcbFeature(state, true); }
void BM_IntersectionCurvePlateWithHolesDirect(benchmark::State& state) { IcbDirect(state, true); }

BENCHMARK(BM_IntersectionCurvePlateWithPockets)
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionCurvePlateWithPocketsDirect)
    ->ArgsProduct({{0, 10, 100, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionCurvePlateWithHoles)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntersectionCurvePlateWithHolesDirect)
    ->ArgsProduct({{10, 100, 400}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
