// Scenario of the example host: a tube feature. A hollow tube of outer
// diameter 20 and wall 2 runs along a centreline of a line of 50, a quarter
// arc of radius 30 and a line of 40: 8 faces and a volume of the annulus
// area times the centreline length, 36 pi (90 + 15 pi) = 15508.35. Then the
// first segment goes from 50 to 60 (16639.32) and the tube regenerates.
// A dome end treatment caps its finish with a hemispherical shell
// (-360 pi + 2/3 pi (10^3 - 8^3): 16530.41, 9 faces). Last, a wire feature
// of diameter 4 along a line of 30 with spheres on its ends: 120 pi +
// 32 pi / 3 = 410.50, 3 faces.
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
constexpr int kWireType = 106;
constexpr int kDome = 4;
constexpr int kFinish = 1;
constexpr int kSphereEnds = 3;

// A line of the given length (millimetres), a quarter arc R 30 and a line
// of 40.
void Centreline(HostTubeData& tube, double first) {
    tube.Line(MmPoint(0, 0, 0), MmPoint(first, 0, 0))
        .Arc(MmPoint(first, 0, 0), MmPoint(first + 30, 30, 0), MmPoint(first, 30, 0), tagGUnitVector{0, 0, 1})
        .Line(MmPoint(first + 30, 30, 0), MmPoint(first + 30, 70, 0));
}

bool Report(const char* name, const RecomputeResult& r, int body, int faces, double expected) {
    const double volume = ToMm3(BodyVolume(body));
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
    auto tube = doc->AddTubeData(20 * kMm, 2 * kMm, false);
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

    if (ReFindExport("JMTubeEndDomeEndTreatmentFunction")) {
        tube->SetEndTreatment(kFinish, kDome);
        auto dome = doc->AddFeature("Dome", kTubeType, kTubeVersion);
        auto domeArgs = std::make_unique<ArgTable>(6);
        domeArgs->Set(0, static_cast<IJBodyFeature*>(dome.Get()), IJBodyFeature::iid);
        domeArgs->Set(1, static_cast<IJBodyFeature*>(feature.Get()), IJBodyFeature::iid);
        domeArgs->Set(2, static_cast<IJTubeData*>(tube.Get()), IJTubeData::iid);
        dome->SetRecompute("JMTubeEndDomeEndTreatmentFunction", std::move(domeArgs));
        const RecomputeResult domed = doc->Recompute(dome.Get());
        const double change = -360 * kPi + 2.0 / 3 * kPi * (1000 - 512);
        ok = Report("  dome at finish", domed, dome->ResultBody(), 9, 36 * kPi * (100 + 15 * kPi) + change) && ok;
        if (dome->ResultBody()) SaveBody(outDir, "tube_dome", dome->ResultBody());
    }
    if (ReFindExport("JMWireFunction")) {
        std::printf("wire: diameter 4 along a line of 30, spheres on its ends\n");
        auto wireData = doc->AddTubeData(4 * kMm, 0, true);
        wireData->Line(MmPoint(0, 100, 0), MmPoint(30, 100, 0));
        wireData->SetWireEnds(kSphereEnds);
        auto wire = doc->AddFeature("Wire", kWireType, kTubeVersion);
        auto wireArgs = std::make_unique<ArgTable>(6);
        wireArgs->Set(0, static_cast<IJBodyFeature*>(wire.Get()), IJBodyFeature::iid);
        wireArgs->Set(2, static_cast<IJTubeData*>(wireData.Get()), IJTubeData::iid);
        wire->SetRecompute("JMWireFunction", std::move(wireArgs));
        const RecomputeResult wired = doc->Recompute(wire.Get());
        ok = Report("  wire", wired, wire->ResultBody(), 3, 120 * kPi + 32 * kPi / 3) && ok;
        if (wire->ResultBody()) SaveBody(outDir, "wire", wire->ResultBody());
    }
    return ok ? 0 : 1;
}
