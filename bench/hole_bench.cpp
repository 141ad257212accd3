// A finite counterbore hole through the relationship engine (Ø2.4 x 6 mm to
// its shoulder, counterbore Ø4 x 2 mm, 118° vee) on a 200 x 200 x 10 mm
// plate with N Ø2 holes, beside the same tool built and cut directly in
// OCCT (two cylinders and a cone fused, BRepAlgoAPI_Cut), with and without
// BRepCheck_Analyzer on the result, to show how each grows with the plate.
// A simple Ø2.4 hole through to the next face on the same plate, beside the
// raw line-to-next-face search over the whole shape and one cylinder cut
// (the through-all hole of the same diameter shows what finding the next
// face adds).
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/hole_testkit.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Metres in one millimetre. Lengths below are written in mm times this factor, so the geometry is
// in metres, and dividing a length by it gives mm back for the counters.
constexpr double kPlateMm = 0.001;
constexpr double kPlateSide = 200 * kPlateMm, kPlateThickness = 10 * kPlateMm;
// The plate's Ø2 holes: 33 to a row, 5.8 apart, the first at (10, 10).
constexpr int kGridColumns = 33;
// With 33 columns the last hole's centre is at 10 + 32 x 5.8 = 195.6 mm and its rim at 196.6,
// inside the 200 mm side. At N = 1000 there are 31 rows, the last centred at 10 + 30 x 5.8 = 184
// mm.
constexpr double kGridPitch = 5.8 * kPlateMm, kGridOffset = 10 * kPlateMm, kGridRadius = 1 * kPlateMm;
// The counterbore hole, at (4, 4) clear of the grid.
constexpr double kBoreX = 4 * kPlateMm, kBoreY = 4 * kPlateMm;
constexpr double kShaftDiameter = 2.4 * kPlateMm, kShaftDepth = 6 * kPlateMm;
// The counterbore's radius is 2 mm, so it spans 2 to 6 mm in x and y, while the nearest grid hole
// starts at 9 mm. A larger bore or a smaller grid offset must keep that distance.
constexpr double kBoreDiameter = 4 * kPlateMm, kBoreDepth = 2 * kPlateMm;
// The full angle of the cone. Below the 6 mm shoulder it adds 1.2 / tan 59° = 0.72 mm, so the tip
// lies about 6.72 mm down and the hole stays blind in the 10 mm plate.
constexpr double kVeeAngle = 118.0;
constexpr int kCounterboreType = 2, kDepthContainsBore = 1, kDepthToShoulder = 1;
// The extent goes into argument 7 of the hole function and the side into argument 8. The simple
// holes put one of the two through codes below in argument 7 instead.
constexpr int kFinite = 13, kIntoThePlate = 1;
constexpr int kThroughNext = 14, kThroughAll = 16, kSimpleType = 0;

// The plate by a finite protrusion, its grid of holes cut at once.
struct HolePlate {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> plate, hole;
    // Holds a reference to the profiles and other argument objects for as long as the plate lives,
    // since the local pointers that made them end with each method.
    std::vector<ComPtr<IUnknown>> keep;
    // Stays false when the protrusion or the grid cut fails. The benchmarks test it before they
    // add a hole or use the body.
    bool made = false;

    explicit HolePlate(int n) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // Four lines, each starting where the last one ended, form a closed loop that runs
        // anticlockwise seen from +z.
        p->Line({0, 0, 0}, {kPlateSide, 0, 0}).Line({kPlateSide, 0, 0}, {kPlateSide, kPlateSide, 0});
        p->Line({kPlateSide, kPlateSide, 0}, {0, kPlateSide, 0}).Line({0, kPlateSide, 0}, {0, 0, 0});
        // The cast picks one interface base by which to reach IUnknown, as an object with several
        // such bases offers more than one path to it.
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        plate = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, plate->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, kPlateThickness);
        plate->SetRecompute("JMProtrusionFunction", std::move(args));
        if (FAILED(doc->Recompute(plate.Get()).status)) return;
        // The grid is cut straight into the part's body by the test kit, with no feature of its
        // own, so it has to follow the protrusion that makes that body.
        made = GM_TEST_cut_hole_grid(Body(), n, kGridColumns, kGridPitch, kGridOffset, kGridRadius, kPlateThickness,
                                     kPlateThickness) == GM_ERR_OK;
    }
    // Asks the part on each call instead of keeping the tag, so a caller gets the body the part
    // holds at that moment.
    int Body() const { return doc->Part()->Body(); }

    // The counterbore hole feature on a circle in the top face.
    void AddHole() {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, kPlateThickness}, {0, 0, 1}, {1, 0, 0}));
        const double r = kShaftDiameter / 2;
        // The whole circle is one arc whose start and end coincide at (5.2, 4) mm, 1.2 mm from the
        // centre.
        p->Arc({kBoreX + r, kBoreY, kPlateThickness}, {kBoreX + r, kBoreY, kPlateThickness},
               {kBoreX, kBoreY, kPlateThickness});
        auto data = ComMake<HostHoleData>();
        HostHoleData::Values& v = data->values;
        v.holeType = kCounterboreType;
        v.holeDiameter = kShaftDiameter;
        v.holeDepth = kShaftDepth;
        v.counterboreDiameter = kBoreDiameter;
        v.counterboreDepth = kBoreDepth;
        v.counterboreDepthReference = kDepthContainsBore;
        v.bottomAngle = kVeeAngle;
        v.bottomDepthReference = kDepthToShoulder;
        // Points down from the top face into the plate and repeats the depth given in the hole
        // data; change the two together.
        auto depth = doc->AddDirectedDistance(kShaftDepth, tagGUnitVector{0, 0, -1});
        hole = doc->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(22);
        // The interface in each cast and the iid beside it must match, because every interface
        // base of an object can have its own address.
        args->Set(0, static_cast<IJBodyFeature*>(hole.Get()), IJBodyFeature::iid);
        auto target = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        args->Value(7, kFinite).Value(8, kIntoThePlate);
        args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        hole->SetRecompute("JMHoleFunction", std::move(args));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(p.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJHoleData*>(data.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJDirectedDistance*>(depth.Get())));
    }

    // A simple hole of the shaft's diameter at the bore's place, through to
    // the next face or through all.
    void AddSimpleHole(int extent) {
        // The same circle as the counterbore's shaft, so the two kinds of hole sit at the same
        // place on the plate. Only the extent varies between callers.
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, kPlateThickness}, {0, 0, 1}, {1, 0, 0}));
        const double r = kShaftDiameter / 2;
        p->Arc({kBoreX + r, kBoreY, kPlateThickness}, {kBoreX + r, kBoreY, kPlateThickness},
               {kBoreX, kBoreY, kPlateThickness});
        auto data = ComMake<HostHoleData>();
        data->values.holeType = kSimpleType;
        data->values.holeDiameter = kShaftDiameter;
        // The full 10 mm of the plate, given again in the directed distance below.
        data->values.holeDepth = kPlateThickness;
        auto depth = doc->AddDirectedDistance(kPlateThickness, tagGUnitVector{0, 0, -1});
        hole = doc->AddFeature("JMHoleFunction", 1, 8);
        auto args = std::make_unique<ArgTable>(22);
        args->Set(0, static_cast<IJBodyFeature*>(hole.Get()), IJBodyFeature::iid);
        auto target = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJProfile*>(p.Get()), IJProfile::iid);
        args->Set(3, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
        args->Value(7, extent).Value(8, kIntoThePlate);
        args->Set(9, static_cast<IJDirectedDistance*>(depth.Get()), IJDirectedDistance::iid);
        hole->SetRecompute("JMHoleFunction", std::move(args));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfile*>(p.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJHoleData*>(data.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJDirectedDistance*>(depth.Get())));
    }
};

std::string HoleFailure(const RecomputeResult& r) {
    return "hole failed: status " + std::to_string(r.status) + ", feature error " + std::to_string(r.featureError);
}

void BM_CounterboreHoleFeature(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    HolePlate part(static_cast<int>(state.range(0)));
    if (!part.made) {
        state.SkipWithError("plate failed");
        return;
    }
    part.AddHole();
    // This first run makes the hole outside the timed loop, so neither it nor the building of the
    // plate counts in the result.
    RecomputeResult first = part.doc->Recompute(part.hole.Get());
    if (FAILED(first.status) || first.featureError != 0) {
        // The temporary string lives until the end of this statement, long enough for the call
        // that reads it.
        state.SkipWithError(HoleFailure(first).c_str());
        return;
    }
    for (auto _ : state) {
        const RecomputeResult r = part.doc->Regenerate(part.hole.Get());
        if (FAILED(r.status) || r.featureError != 0) {
            state.SkipWithError(HoleFailure(r).c_str());
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
}
// N = 0 is the plate without a grid, the base against which growth with the face count is read.
BENCHMARK(BM_CounterboreHoleFeature)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void RawCounterbore(benchmark::State& state, int check) {
    HolePlate part(static_cast<int>(state.range(0)));
    if (!part.made) {
        state.SkipWithError("plate failed");
        return;
    }
    for (auto _ : state) {
        int faces = 0;
        // Takes radii where the hole data takes diameters, hence the halves: 1.2 mm for the shaft
        // and 2 mm for the bore.
        if (GM_TEST_raw_counterbore_cut(part.Body(), kBoreX, kBoreY, kPlateThickness, kShaftDiameter / 2, kShaftDepth,
                                        kBoreDiameter / 2, kBoreDepth, kVeeAngle, check, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT counterbore cut failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
}

void BM_CounterboreHoleDirect(benchmark::State& state) { RawCounterbore(state, 0); }
BENCHMARK(BM_CounterboreHoleDirect)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Differs from the benchmark above only in the check flag, so at equal N the gap between the two
// times is the cost of the check.
void BM_CounterboreHoleDirectChecked(benchmark::State& state) { RawCounterbore(state, 1); }
BENCHMARK(BM_CounterboreHoleDirectChecked)->Arg(0)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// The simple hole regenerated on the plate with N holes; the counters give
// the volume it removed (mm³: π 1.2² 10 = 45.239) and the faces after it.
void SimpleHole(benchmark::State& state, int extent) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    HolePlate part(static_cast<int>(state.range(0)));
    if (!part.made) {
        state.SkipWithError("plate failed");
        return;
    }
    // Has to be read before the first recompute, which cuts the hole into the part's body.
    const double before = tbhost::BodyVolume(part.Body());
    part.AddSimpleHole(extent);
    RecomputeResult first = part.doc->Recompute(part.hole.Get());
    if (FAILED(first.status) || first.featureError != 0) {
        state.SkipWithError(HoleFailure(first).c_str());
        return;
    }
    for (auto _ : state) {
        const RecomputeResult r = part.doc->Regenerate(part.hole.Get());
        if (FAILED(r.status) || r.featureError != 0) {
            state.SkipWithError(HoleFailure(r).c_str());
            break;
        }
    }
    // Cubic metres in one mm³, 1e-9: a removed volume of 4.5239e-8 m³ is reported as 45.239.
    constexpr double kMm3 = kPlateMm * kPlateMm * kPlateMm;
    state.counters["removed_mm3"] = (before - tbhost::BodyVolume(part.Body())) / kMm3;
    state.counters["faces"] = tbhost::BodyFaceCount(part.Body());
}

// Straight below the hole the next face is the plate's bottom, so this and the through-all hole
// both go 10 mm deep and should report the same removed volume.
void BM_ThroughNextHoleFeature(benchmark::State& state) { SimpleHole(state, kThroughNext); }
BENCHMARK(BM_ThroughNextHoleFeature)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ThroughAllHoleFeature(benchmark::State& state) { SimpleHole(state, kThroughAll); }
BENCHMARK(BM_ThroughAllHoleFeature)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ThroughNextHoleDirect(benchmark::State& state) {
    HolePlate part(static_cast<int>(state.range(0)));
    if (!part.made) {
        state.SkipWithError("plate failed");
        return;
    }
    // Both are overwritten in each iteration, so the counters show the last cut.
    double depth = 0;
    int faces = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_through_next_cut(part.Body(), kBoreX, kBoreY, kPlateThickness, kShaftDiameter / 2, &depth,
                                         &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT through-next cut failed");
            break;
        }
    }
    // The depth the search found, from metres to mm: 0.01 / 0.001 = 10 for this plate.
    state.counters["depth_mm"] = depth / kPlateMm;
    state.counters["faces"] = faces;
}
BENCHMARK(BM_ThroughNextHoleDirect)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
