// Scenario of the example host: a tube feature. A hollow tube of outer
// diameter 20 and wall 2 runs along a centreline of a line of 50, a quarter
// arc of radius 30 and a line of 40: 8 faces and a volume of the annulus
// area times the centreline length, 36 pi (90 + 15 pi) = 15508.35. Then the
// first segment goes from 50 to 60 (16639.32) and the tube regenerates.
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
constexpr int kTubeType = 47;
constexpr int kTubeVersion = 17;

void Centreline(HostTubeData& tube, double first) {
    tube.Line({0, 0, 0}, {first, 0, 0})
        .Arc({first, 0, 0}, {first + 30, 30, 0}, {first, 30, 0}, tagGUnitVector{0, 0, 1})
        .Line({first + 30, 30, 0}, {first + 30, 70, 0});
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
// no tube feature yet), 1 on a failure.
int RunTubeScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMTubeFunction")) {
        std::printf("the tube feature is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto tube = doc->AddTubeData(20, 2, false);
    Centreline(*tube, 50);
    auto feature = doc->AddFeature("Tube", kTubeType, kTubeVersion);
    auto args = std::make_unique<ArgTable>(6);
    args->Set(0, static_cast<IJBodyFeature*>(feature.Get()), IJBodyFeature::iid);
    args->Set(2, static_cast<IJTubeData*>(tube.Get()), IJTubeData::iid);
    feature->SetRecompute("JMTubeFunction", std::move(args));

    std::printf("tube: outer diameter 20, wall 2, along line 50, quarter arc R 30, line 40\n");
    const RecomputeResult built = doc->Recompute(feature.Get());
    bool ok = Report("  tube", built, feature->ResultBody(), 8, 36 * kPi * (90 + 15 * kPi));
    tube->Clear();
    Centreline(*tube, 60);
    const RecomputeResult regenerated = doc->Regenerate(feature.Get());
    ok = Report("  first line 60", regenerated, feature->ResultBody(), 8, 36 * kPi * (100 + 15 * kPi)) && ok;
    if (feature->ResultBody()) SaveBody(outDir, "tube", feature->ResultBody());
    return ok ? 0 : 1;
}
