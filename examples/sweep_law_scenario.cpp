// Scenario of the example host: end scale and twist on a sweep. A square of
// side 10 runs along a line of 30 (a multi-section sweep protrusion with one
// section) while it doubles and turns a quarter: the frustum's
// 30/3 (10^2 + 20^2 + 10 x 20) = 7000 with 6 faces (a turning section keeps
// its area). Then the end scale goes to 1.5 and the twist to an eighth and
// the sweep regenerates: 30/3 (100 + 225 + 150) = 4750, 6 faces, the faces
// keeping their names. The laws apply when the library is loaded with the
// scale-and-twist setting on ("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST"); the
// host turns it on unless the environment says otherwise.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kProtrusionType = 21;
constexpr int kSweepVersion = 20;
constexpr int kOrientationNormal = 127;
constexpr int kConditionCode = 44;
constexpr int kEndScaleInput = 11, kEndTwistInput = 14;
constexpr double kSide = 10, kLength = 30;
// The twisted sides are fitted within the kernel's absolute tolerance: at
// the part's real size the volume moves by up to about 0.1 %.
constexpr double kLawTolerance = 2e-3;

double Frustum(double b) { return kLength / 3 * (kSide * kSide + b * b + kSide * b); }

bool Report(const char* name, const RecomputeResult& r, int body, int faces, double expected) {
    const double volume = body ? ToMm3(BodyVolume(body)) : 0.0;
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && n == faces &&
                    std::fabs(volume - expected) < kLawTolerance * expected;
    std::printf("%-16s status 0x%08x, feature error %4d, %2d faces, volume %10.2f (expected %10.2f, %d faces)%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, volume, expected, faces,
                ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Turns the scale-and-twist setting on before the library is first loaded,
// unless the environment already says.
void EnableSweepLaws() { setenv("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST", "1", 0); }

// Runs the scenario; returns 0 when it ran as expected (or the setting is
// off, or the library has no multi-section sweep), 1 on a failure.
int RunSweepLawScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMMultiSweepProtrusionFunction")) {
        std::printf("the multi-section sweep is not in this build of the library\n");
        return 0;
    }
    const char* setting = std::getenv("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST");
    if (!setting || std::strtoul(setting, nullptr, 0) == 0) {
        std::printf("sweep laws: the scale-and-twist setting is off; skipped\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto path = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    path->Line(MmPoint(0, 0, 0), MmPoint(kLength, 0, 0));
    auto section = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    const double h = kSide / 2 * kMm;
    section->Line({0, -h, -h}, {0, h, -h}).Line({0, h, -h}, {0, h, h}).Line({0, h, h}, {0, -h, h}).Line({0, -h, h},
                                                                                                     {0, -h, -h});
    auto feature = doc->AddFeature("Sweep", kProtrusionType, kSweepVersion);
    auto args = std::make_unique<ArgTable>(19);
    args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(path.Get()), IJProfile::iid, 0}});
    args->List(3, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}});
    args->List(4, {});
    args->Value(7, kOrientationNormal).Value(10, kConditionCode).Value(13, kConditionCode);
    args->Value(kEndScaleInput, 2.0).Value(kEndTwistInput, kPi / 2);
    feature->SetRecompute("JMMultiSweepProtrusionFunction", std::move(args));

    std::printf("sweep laws: square 10 along a line of 30, doubling and turning a quarter\n");
    const RecomputeResult built = doc->Recompute(feature.Get());
    bool ok = Report("  scale 2, 90°", built, built.resultEntity, 6, Frustum(2 * kSide));
    const auto names = built.resultEntity ? FaceNames(built.resultEntity) : std::vector<std::vector<int>>{};
    feature->Inputs()->ValueAt(kEndScaleInput)->SetValue(1.5);
    feature->Inputs()->ValueAt(kEndTwistInput)->SetValue(kPi / 4);
    const RecomputeResult regenerated = doc->Regenerate(feature.Get());
    ok = Report("  scale 1.5, 45°", regenerated, regenerated.resultEntity, 6, Frustum(1.5 * kSide)) && ok;
    const bool kept = regenerated.resultEntity && !names.empty() && FaceNames(regenerated.resultEntity) == names;
    std::printf("  face names %s\n", kept ? "kept" : "changed  <-- FAILED");
    ok = ok && kept;
    if (regenerated.resultEntity) SaveBody(outDir, "sweep_laws", regenerated.resultEntity);
    return ok ? 0 : 1;
}
