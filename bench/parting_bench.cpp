// The parting split through the relationship engine beside the same work
// done directly in OCCT: a plate 200 x 200 x 10 with N pins r 3, 10 long,
// lying along x with their axes 2 above the top (each pin a protrusion of
// its own), the whole body picked and split at the parting line of the xy
// plane's normal: 2N parting edges. Raw: the contour lines of every
// non-planar face, one split by OCCT's splitter, the former seams merged;
// /1 with BRepCheck_Analyzer on the result.
//
// The parting surface of a regular polygon of N sides about the origin
// (corners at r 50; a prism 10 high picked by its bottom outline), 10 out:
// L P + L^2 N tan(pi / N) (3,392.838; 3,454.743; 3,455.736 for N = 8, 64,
// 512). Raw: the mitred strips as ruled faces (BRepFill::Face) sewn by
// BRepBuilderAPI_Sewing, /1 with the check.
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/parting_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPinRadius = 3.0;
constexpr double kPinLength = 10.0;
constexpr double kPinAxisAboveTop = 2.0;

struct PinPlate : bench_plate::PostPlateDocument {
    explicit PinPlate(int pins) : PostPlateDocument(0) {
        int columns = 1;
        while (columns * columns < pins) ++columns;
        const double pitch = bench_plate::kSide / (columns + 1);
        const double z = bench_plate::kHeight + kPinAxisAboveTop;
        for (int k = 0; k < pins && ok; ++k) {
            const double x = pitch * (1 + k % columns) - kPinLength / 2, y = pitch * (1 + k / columns);
            Protrude(MakePlaneRecord({x, 0, 0}, {1, 0, 0}, {0, 1, 0}), kPinLength, [&](HostProfile& p) {
                p.Arc({x, y + kPinRadius, z}, {x, y - kPinRadius, z}, {x, y, z})
                    .Arc({x, y - kPinRadius, z}, {x, y + kPinRadius, z}, {x, y, z});
            });
        }
    }
    ComPtr<HostFeature> Split() {
        auto s = doc->AddSelection({Body()});
        s->SetOwningFeature(last->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
        auto f = doc->AddFeature("JMPartingSplitAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, last->GetUnknown(), IJFeature::iid);
        args->Set(2, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        args->List(3, {{static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0}});
        f->SetRecompute("JMPartingSplitAssocFunc", std::move(args));
        return f;
    }
};

void BM_PartingSplitPinPlate(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int pins = static_cast<int>(state.range(0));
    double faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PinPlate part(pins);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        ComPtr<HostFeature> f = part.Split();
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(f.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(("parting split failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        faces = static_cast<double>(bench_plate::Faces(part.Body()).size());
        state.ResumeTiming();
    }
    state.counters["faces"] = faces;
}

void BM_PartingSplitPinPlateDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int pins = static_cast<int>(state.range(0));
    const GM_logical_t check = state.range(1) != 0;
    int faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PinPlate part(pins);
        if (!part.ok) {
            state.SkipWithError("the plate could not be built");
            break;
        }
        state.ResumeTiming();
        if (GM_TEST_raw_parting_split(part.Body(), GM_vector_t{{0, 0, 1}}, check, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
    }
    state.counters["faces"] = faces;
}

constexpr double kPolygonRadius = 50.0;
constexpr double kStripLength = 10.0;

// A prism of N sides named by a feature of its own, and the parting surface
// of its bottom outline, the chain running round +z from the corner on +x.
struct PolygonPart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> owner, surface;
    std::vector<ComPtr<IUnknown>> keep;
    bool ok = true;

    explicit PolygonPart(int sides) {
        GM_PARTITION_set_current(doc->Partition());
        GM_tag_t body = 0;
        ok = GM_TEST_make_prism(sides, kPolygonRadius, 10.0, &body) == GM_ERR_OK;
        if (!ok) return;
        doc->Part()->SetBody(body);
        owner = doc->AddFeature("Prism", 1, 1);
        int id = 0;
        ok = SUCCEEDED(NmGetFeatureId(owner->GetUnknown(), &id)) && NmNameResultBody(doc->Domain(), body, id, 1, 1) >= 0;
        std::vector<ArgTable::Ref> edges;
        int startEdge = 0, startVertex = 0;
        for (int e : Edges(body)) {
            GM_box_t b{};
            GM_TOPOL_find_box(e, &b);
            if (std::fabs(b.coord[2]) > 1e-9 || std::fabs(b.coord[5]) > 1e-9) continue;
            edges.push_back(Pick({e}));
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            for (int k = 0; k < 2; ++k) {
                GM_box_t vb{};
                GM_TOPOL_find_box(v[k], &vb);
                const int other = v[1 - k];
                GM_box_t ob{};
                GM_TOPOL_find_box(other, &ob);
                // the edge from the corner on +x to the next corner round +z
                if (std::fabs(vb.coord[0] - kPolygonRadius) < 1e-9 && std::fabs(vb.coord[1]) < 1e-9 && ob.coord[1] > 0) {
                    startEdge = e;
                    startVertex = v[k];
                }
            }
        }
        ok = ok && startEdge;
        auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
        surface = doc->AddFeature("JMPartingSurfaceAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(13);
        args->Set(0, surface->GetUnknown(), IJFeature::iid);
        args->List(2, edges);
        args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        args->Value(5, 1);
        const ArgTable::Ref start = Pick({startEdge, startVertex});
        args->Set(6, start.object, start.iid);
        args->Value(7, kStripLength);
        surface->SetRecompute("JMPartingSurfaceAssocFunc", std::move(args));
    }
    static std::vector<int> Edges(int body) {
        int n = 0;
        GM_tag_t* e = nullptr;
        GM_BODY_ask_edges(body, &n, &e);
        std::vector<int> out(e, e + n);
        GM_MEMORY_free(e);
        return out;
    }
    ArgTable::Ref Pick(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(owner->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
};

void BM_PartingSurfacePolygon(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int sides = static_cast<int>(state.range(0));
    double area = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PolygonPart part(sides);
        if (!part.ok) {
            state.SkipWithError("the prism could not be built");
            break;
        }
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.surface.Get());
        state.PauseTiming();
        if (FAILED(r.status)) {
            state.SkipWithError(("parting surface failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        GM_TEST_ask_mass(r.resultEntity, &area);
        state.ResumeTiming();
    }
    state.counters["area"] = area;
}

void BM_PartingSurfacePolygonDirect(benchmark::State& state) {
    const int sides = static_cast<int>(state.range(0));
    const GM_logical_t check = state.range(1) != 0;
    double area = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_parting_strips(sides, kPolygonRadius, kStripLength, check, &area) != GM_ERR_OK) {
            state.SkipWithError("OCCT failed");
            break;
        }
    }
    state.counters["area"] = area;
}

BENCHMARK(BM_PartingSurfacePolygon)->Arg(8)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartingSurfacePolygonDirect)->ArgsProduct({{8, 64, 512}, {0, 1}})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PartingSplitPinPlate)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartingSplitPinPlateDirect)->ArgsProduct({{1, 10, 100}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
