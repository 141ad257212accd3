// Scenario of the example host: a multi-section sweep cutout. A circle of
// radius 3 runs along a path in the plane z = 20, from (-10, 50) to (50, 50),
// a quarter arc of radius 20 turning to +y and a line up to y = 110, through
// a 100 x 100 x 40 block: the channel removes the section area times the
// path length inside the block, 9 pi (80 + 10 pi) = 3150.21, leaving 9
// faces. Then the last line runs on to y = 130 and the cutout regenerates
// (the same volume, the channel's faces keeping their names).
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCutoutType = 22;
constexpr int kSweepVersion = 20;
constexpr int kOrientationNormal = 127;
constexpr int kConditionCode = 44;

void Path(HostProfile& p, double lastY) {
    p.Line({-10, 50, 20}, {50, 50, 20})
        .Arc({50, 50, 20}, {70, 70, 20}, {50, 70, 20})
        .Line({70, 70, 20}, {70, lastY, 20});
}

bool Report(const char* name, const RecomputeResult& r, int body, int faces, double expected) {
    const double volume = BodyVolume(body);
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && BodyFaceCount(body) == faces &&
                    std::fabs(volume - expected) < 1e-2;
    std::printf("%-16s status 0x%08x, feature error %4d, %2d faces, volume %10.2f (expected %10.2f, %d faces)%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), volume, expected, faces,
                ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no multi-section sweep yet), 1 on a failure.
int RunMultiSweepScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMMultiSweepCutoutFunction")) {
        std::printf("the multi-section sweep is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto base = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    base->Rectangle(100, 100);
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 40);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    if (FAILED(doc->Recompute(block.Get()).status)) return 1;

    auto path = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    Path(*path, 110);
    auto section =
        doc->AddProfile(MakePlaneRecord(tagGPosition{-10, 50, 20}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    section->Arc({-10, 53, 20}, {-10, 47, 20}, {-10, 50, 20}).Arc({-10, 47, 20}, {-10, 53, 20}, {-10, 50, 20});
    auto feature = doc->AddFeature("Sweep", kCutoutType, kSweepVersion);
    auto owner = doc->AddPartTarget();
    auto args = std::make_unique<ArgTable>(19);
    args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(path.Get()), IJProfile::iid, 0}});
    args->List(3, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}});
    args->List(4, {});
    args->Value(7, kOrientationNormal).Value(10, kConditionCode).Value(13, kConditionCode);
    feature->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));

    std::printf("multi-section sweep: circle r 3 along line 60, quarter arc R 20, line 40 through a block\n");
    const double expected = 400000 - 9 * kPi * (80 + 10 * kPi);
    const RecomputeResult built = doc->Recompute(feature.Get());
    bool ok = Report("  cutout", built, doc->Part()->Body(), 9, expected);
    path->Clear();
    Path(*path, 130);
    const RecomputeResult regenerated = doc->Regenerate(feature.Get());
    ok = Report("  last line 60", regenerated, doc->Part()->Body(), 9, expected) && ok;
    if (doc->Part()->Body()) SaveBody(outDir, "multi_sweep", doc->Part()->Body());
    return ok ? 0 : 1;
}
