// The parting split through the relationship engine beside the same work
// done directly in OCCT: a plate 200 x 200 x 10 with N pins r 3, 10 long,
// lying along x with their axes 2 above the top (each pin a protrusion of
// its own), the whole body picked and split at the parting line of the xy
// plane's normal: 2N parting edges. Raw: the contour lines of every
// non-planar face, one split by OCCT's splitter, the former seams merged;
// /1 with BRepCheck_Analyzer on the result.
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/parting_testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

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

BENCHMARK(BM_PartingSplitPinPlate)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartingSplitPinPlateDirect)->ArgsProduct({{1, 10, 100}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
