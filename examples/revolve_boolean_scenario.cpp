// Scenario of the example host: a turned part and a boolean feature built
// through the relationship engine. A flanged hub is revolved a full turn
// from one section, a groove is turned into its shank, a key block owned by
// another member is subtracted with the boolean feature, and finally a
// reference plane cuts the part, keeping the side its normal points to.
// Each feature's status, feature error, face count and volume are printed,
// with the volume expected from the dimensions; the final body is written
// as STEP and as a drawing.
#include "example_output.h"

#include <host/body_facts.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

double Volume(int body) { return ToMm3(tbhost::BodyVolume(body)); }

int Faces(int body) { return tbhost::BodyFaceCount(body); }

// A closed polygon in the plane y = 0 (normal -y), points given as (x, z)
// in millimetres.
ComPtr<HostProfile> Section(HostDocument* doc, const std::vector<std::pair<double, double>>& points) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    for (size_t i = 0; i < points.size(); ++i) {
        auto a = points[i], b = points[(i + 1) % points.size()];
        p->Line({a.first * kMm, 0, a.second * kMm}, {b.first * kMm, 0, b.second * kMm});
    }
    return p;
}

bool Report(const char* name, const RecomputeResult& r, int body, double expected) {
    double v = Volume(body);
    bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 * (1.0 + expected);
    std::printf("%-14s status 0x%08x, feature error %3d, %2d faces, volume %10.3f (expected %10.3f)%s\n", name,
                static_cast<unsigned>(r.status), r.featureError, Faces(body), v, expected, ok ? "" : "  <-- FAILED");
    return ok;
}

// The inputs of a revolved feature about the z axis.
std::unique_ptr<ArgTable> RevolveInputs(HostDocument* doc, HostFeature* feature, HostProfile* profile, bool target,
                                        int extent, int side, double angle) {
    auto args = std::make_unique<ArgTable>(20);
    args->Set(0, static_cast<IJFeature*>(feature), IJFeature::iid);
    if (target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    args->List(2, {{static_cast<IJProfile*>(profile), IJProfile::iid}});
    args->Value(3, extent).Value(4, side);
    auto axis = doc->AddLine({0, 0, 0}, {0, 0, 1});
    args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(7, angle).Value(13, 44);
    return args;
}

std::unique_ptr<ArgTable> BooleanInputs(HostDocument* doc, HostFeature* feature, IUnknown* tool, const IID& iid,
                                        double operation, double side) {
    auto args = std::make_unique<ArgTable>(8);
    args->Set(0, static_cast<IJFeature*>(feature), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{tool, iid}});
    args->Value(4, operation).Value(5, side);
    return args;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no revolved or boolean feature yet), 1 on a failure.
int RunRevolveBooleanScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMRevolvedProtrusionFunction") ||
        !ReFindExport("JMBooleanFunction")) {
        std::printf("the revolved and boolean features are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    bool ok = true;

    // A hub: bore radius 5, shank radius 10 and 30 high, flange radius 25
    // and 6 thick at the bottom.
    auto hub = doc->AddFeature("Hub", 2, 5);
    auto hubSection = Section(doc.Get(), {{5, 0}, {25, 0}, {25, 6}, {10, 6}, {10, 30}, {5, 30}});
    hub->SetRecompute("JMRevolvedProtrusionFunction",
                      RevolveInputs(doc.Get(), hub.Get(), hubSection.Get(), false, 17, 2, 2 * kPi));
    RecomputeResult r = doc->Recompute(hub.Get());
    double volume = kPi * (625.0 - 25.0) * 6.0 + kPi * (100.0 - 25.0) * 24.0;
    ok &= Report("hub", r, doc->Part()->Body(), volume);

    // A groove 2 deep and 4 wide turned into the shank at z = 15 .. 19.
    auto groove = doc->AddFeature("Groove", 2, 5);
    auto grooveSection = Section(doc.Get(), {{8, 15}, {12, 15}, {12, 19}, {8, 19}});
    groove->SetRecompute("JMRevolvedCutoutFunction",
                         RevolveInputs(doc.Get(), groove.Get(), grooveSection.Get(), true, 17, 2, 2 * kPi));
    r = doc->Recompute(groove.Get());
    volume -= kPi * (100.0 - 64.0) * 4.0;
    ok &= Report("groove", r, doc->Part()->Body(), volume);

    // A key block of another member subtracted from the flange: 6 x 6
    // through the flange at x 16 .. 22.
    int key = 0;
    int move = 0;
    if (GM_TEST_make_block(6 * kMm, 6 * kMm, 10 * kMm, &key) != 0 ||
        GM_TEST_make_translation({{16 * kMm, -3 * kMm, -2 * kMm}}, &move) != 0 ||
        GM_BODY_transform(key, move, 1e-8, nullptr, nullptr) != 0)
        return 1;
    auto keyOwner = doc->AddBodyOwner();
    keyOwner->SetBodies(HostBodiesOwn, {key});
    auto keyway = doc->AddFeature("Keyway", 60, 1);
    keyway->SetRecompute("JMBooleanFunction", BooleanInputs(doc.Get(), keyway.Get(),
                                                            static_cast<IJBodyOwner*>(keyOwner.Get()),
                                                            IJBodyOwner::iid, 130.0, 0.0));
    r = doc->Recompute(keyway.Get());
    volume -= 6.0 * 6.0 * 6.0;
    ok &= Report("keyway", r, doc->Part()->Body(), volume);

    // A cut by the plane z = 3 facing up: the upper side is kept.
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, 3 * kMm}, {0, 0, 1}, {1, 0, 0}));
    auto cut = doc->AddFeature("Facing", 60, 1);
    cut->SetRecompute("JMBooleanFunction", BooleanInputs(doc.Get(), cut.Get(), static_cast<IJRefPlane*>(plane.Get()),
                                                         IJRefPlane::iid, 130.0, 1.0));
    r = doc->Recompute(cut.Get());
    volume -= kPi * (625.0 - 25.0) * 3.0 - 6.0 * 6.0 * 3.0;
    ok &= Report("facing", r, doc->Part()->Body(), volume);

    ok &= SaveBody(outDir, "turned-hub", doc->Part()->Body());
    return ok ? 0 : 1;
}
