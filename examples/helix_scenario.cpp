// Scenario of the example host: helical features. A coil spring is swept
// from a circle of radius 1 whose centre runs at radius 10 with a pitch of
// 5; a thread is cut into a rod of radius 10 and height 40 with a triangle
// whose 2-long base lies on the rod's cylinder and whose depth is 1. Both
// are built with 4 turns, then the turns go to 5 and the part regenerates.
// A spring stored with version 0 takes the skinning route; the option
// "VORNAK_HELIX" sends one through the kernel's helical geometry; two
// springs taper outwards (the default route and version 0); a spring whose
// turns would overlap is refused.
// Each step prints its status, feature error, face count and volume with
// the value expected from Pappus' theorem; the final bodies are written as
// STEP and as drawings.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The feature error of a sweep that would cross itself.
constexpr int kSelfIntersectingSweep = 21588;

ComPtr<HostProfile> InPlaneY0(HostDocument* doc) {
    return doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
}

bool Report(const char* name, const RecomputeResult& r, int body, double value, double expected) {
    const bool ok = SUCCEEDED(r.status) && std::fabs(value - expected) < 1e-3 * (1.0 + expected);
    std::printf("%-16s status 0x%08x, feature error %4d, %2d faces, volume %10.3f (expected %10.3f)%s\n", name,
                static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), value, expected,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The 22 inputs of a helix feature about the z axis from 0 to 40 (a
// right-handed helix of the given pitch in millimetres and turns, finite
// extent).
std::unique_ptr<ArgTable> HelixInputs(HostDocument* doc, HostFeature* feature, HostProfile* profile, bool target,
                                      double pitch, double turns) {
    auto args = std::make_unique<ArgTable>(22);
    args->Set(0, static_cast<IJFeature*>(feature), IJFeature::iid);
    if (target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    auto axis = doc->AddSegment(MmPoint(0, 0, 0), MmPoint(0, 0, 40));
    args->Set(2, static_cast<IJLine*>(axis.Get()), IJLine::iid);
    args->Value(3, 29);
    args->List(4, {{static_cast<IJProfile*>(profile), IJProfile::iid}});
    args->Value(5, 13).Value(7, pitch * kMm).Value(8, turns).Value(9, 2);
    return args;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no helical features yet), 1 on a failure.
int RunHelixScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMHelixProtrusionFunction") ||
        !ReFindExport("JMHelixCutoutFunction")) {
        std::printf("the helical features are not in this build of the library\n");
        return 0;
    }
    bool ok = true;
    const double perTurn = kPi * 1.0 * 2 * kPi * 10;  // area pi at radius 10

    // The spring, a first feature.
    ComPtr<HostDocument> springDoc = HostDocument::Create();
    if (!springDoc) return 1;
    auto circle = InPlaneY0(springDoc.Get());
    circle->Arc(MmPoint(11, 0, 0), MmPoint(9, 0, 0), MmPoint(10, 0, 0));
    circle->Arc(MmPoint(9, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
    auto spring = springDoc->AddFeature("Spring", 60, 5);
    spring->SetRecompute("JMHelixProtrusionFunction",
                         HelixInputs(springDoc.Get(), spring.Get(), circle.Get(), false, 5, 4));
    RecomputeResult r = springDoc->Recompute(spring.Get());
    int body = springDoc->Part()->Body();
    ok &= Report("spring 4 turns", r, body, ToMm3(BodyVolume(body)), 4 * perTurn);
    spring->Inputs()->ValueAt(8)->SetValue(5);
    r = springDoc->Regenerate(spring.Get());
    body = springDoc->Part()->Body();
    ok &= Report("spring 5 turns", r, body, ToMm3(BodyVolume(body)), 5 * perTurn);
    ok &= SaveBody(outDir, "helix-spring", body);

    // The same spring stored with version 0: skinned along three guide
    // helices computed point by point and sewn.
    ComPtr<HostDocument> oldDoc = HostDocument::Create();
    if (!oldDoc) return 1;
    auto oldCircle = InPlaneY0(oldDoc.Get());
    oldCircle->Arc(MmPoint(11, 0, 0), MmPoint(9, 0, 0), MmPoint(10, 0, 0));
    oldCircle->Arc(MmPoint(9, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
    auto oldSpring = oldDoc->AddFeature("Spring", 60, 0);
    oldSpring->SetRecompute("JMHelixProtrusionFunction",
                            HelixInputs(oldDoc.Get(), oldSpring.Get(), oldCircle.Get(), false, 5, 4));
    r = oldDoc->Recompute(oldSpring.Get());
    body = oldDoc->Part()->Body();
    ok &= Report("v0 spring 4 t.", r, body, ToMm3(BodyVolume(body)), 4 * perTurn);
    ok &= SaveBody(outDir, "helix-spring-v0", body);

    // The same spring through the kernel's helical geometry (the option
    // "VORNAK_HELIX"): a helical surface per arc sewn with the two caps.
    setenv("TARNBROOK_OPTION_VORNAK_HELIX", "1", 1);
    ComPtr<HostDocument> kernelDoc = HostDocument::Create();
    if (!kernelDoc) return 1;
    auto kernelCircle = InPlaneY0(kernelDoc.Get());
    kernelCircle->Arc(MmPoint(11, 0, 0), MmPoint(9, 0, 0), MmPoint(10, 0, 0));
    kernelCircle->Arc(MmPoint(9, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
    auto kernelSpring = kernelDoc->AddFeature("Spring", 60, 5);
    kernelSpring->SetRecompute("JMHelixProtrusionFunction", HelixInputs(kernelDoc.Get(), kernelSpring.Get(),
                                                                        kernelCircle.Get(), false, 5, 4));
    r = kernelDoc->Recompute(kernelSpring.Get());
    body = kernelDoc->Part()->Body();
    ok &= Report("kernel spring", r, body, ToMm3(BodyVolume(body)), 4 * perTurn);
    ok &= SaveBody(outDir, "helix-spring-kernel", body);
    // The circle drawn as one closed arc: one helical surface, its caps
    // bounded by the whole circle (3 faces).
    ComPtr<HostDocument> wholeDoc = HostDocument::Create();
    if (!wholeDoc) return 1;
    auto wholeCircle = InPlaneY0(wholeDoc.Get());
    wholeCircle->Arc(MmPoint(11, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
    auto wholeSpring = wholeDoc->AddFeature("Spring", 60, 5);
    wholeSpring->SetRecompute("JMHelixProtrusionFunction",
                              HelixInputs(wholeDoc.Get(), wholeSpring.Get(), wholeCircle.Get(), false, 5, 4));
    r = wholeDoc->Recompute(wholeSpring.Get());
    unsetenv("TARNBROOK_OPTION_VORNAK_HELIX");
    body = wholeDoc->Part()->Body();
    ok &= Report("kernel 1 edge", r, body, ToMm3(BodyVolume(body)), 4 * perTurn);

    // Tapered springs: outwards by 0.05 rad over the 20-long axis. The
    // default route scales the profile with its radius (s = 1 + 2 tan 0.05):
    // 2 pi 4 A 10 (s^4 - 1) / (4 (s - 1)); version 0 carries it unscaled
    // along three guide helices on cones: A 2 pi 4 (10 + 10 tan 0.05).
    const double s = 1.0 + 2.0 * std::tan(0.05);
    const struct {
        const char* name;
        unsigned version;
        double expected;
    } tapered[] = {{"tapered spring", 5, 2 * kPi * 4 * kPi * 10 * (std::pow(s, 4) - 1) / (4 * (s - 1))},
                   {"v0 tapered", 0, kPi * 2 * kPi * 4 * (10 + 10 * std::tan(0.05))}};
    for (const auto& t : tapered) {
        ComPtr<HostDocument> taperDoc = HostDocument::Create();
        if (!taperDoc) return 1;
        auto taperCircle = InPlaneY0(taperDoc.Get());
        taperCircle->Arc(MmPoint(11, 0, 0), MmPoint(9, 0, 0), MmPoint(10, 0, 0));
        taperCircle->Arc(MmPoint(9, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
        auto taperSpring = taperDoc->AddFeature("Spring", 60, t.version);
        auto args = HelixInputs(taperDoc.Get(), taperSpring.Get(), taperCircle.Get(), false, 5, 4);
        args->Value(12, 0.05).Value(13, 5);
        taperSpring->SetRecompute("JMHelixProtrusionFunction", std::move(args));
        r = taperDoc->Recompute(taperSpring.Get());
        body = taperDoc->Part()->Body();
        ok &= Report(t.name, r, body, ToMm3(BodyVolume(body)), t.expected);
    }

    // Springs whose turns come close: at pitch 2.05 the disc (2 high) clears
    // itself a turn on and the spring builds 80 pi^2; at pitch 1 the turns
    // would overlap, and the sweep refuses the spring as self-intersecting
    // (feature error 21588, nothing posted).
    for (const double pitch : {2.05, 1.0}) {
        ComPtr<HostDocument> closeDoc = HostDocument::Create();
        if (!closeDoc) return 1;
        auto closeCircle = InPlaneY0(closeDoc.Get());
        closeCircle->Arc(MmPoint(11, 0, 0), MmPoint(9, 0, 0), MmPoint(10, 0, 0));
        closeCircle->Arc(MmPoint(9, 0, 0), MmPoint(11, 0, 0), MmPoint(10, 0, 0));
        auto closeSpring = closeDoc->AddFeature("Spring", 60, 5);
        closeSpring->SetRecompute("JMHelixProtrusionFunction", HelixInputs(closeDoc.Get(), closeSpring.Get(),
                                                                           closeCircle.Get(), false, pitch, 4));
        r = closeDoc->Recompute(closeSpring.Get());
        body = closeDoc->Part()->Body();
        if (pitch > 2.0) {
            ok &= Report("pitch 2.05", r, body, ToMm3(BodyVolume(body)), 4 * perTurn);
            continue;
        }
        const bool refused = FAILED(r.status) && r.featureError == kSelfIntersectingSweep && body == 0;
        std::printf("%-16s status 0x%08x, feature error %4d, refused (expected feature error %d)%s\n", "pitch 1",
                    static_cast<unsigned>(r.status), r.featureError, kSelfIntersectingSweep,
                    refused ? "" : "  <-- FAILED");
        ok &= refused;
    }

    // The thread cut into a rod.
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto disc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    disc->Arc(MmPoint(10, 0, 0), MmPoint(-10, 0, 0), MmPoint(0, 0, 0));
    disc->Arc(MmPoint(-10, 0, 0), MmPoint(10, 0, 0), MmPoint(0, 0, 0));
    auto rod = doc->AddFeature("Rod", 1, 13);
    auto rodArgs = std::make_unique<ArgTable>(21);
    rodArgs->Set(0, static_cast<IJFeature*>(rod.Get()), IJFeature::iid);
    rodArgs->List(2, {{static_cast<IJProfile*>(disc.Get()), IJProfile::iid}});
    rodArgs->Value(3, 13).Value(4, 2).Value(6, 40.0 * kMm);
    rod->SetRecompute("JMProtrusionFunction", std::move(rodArgs));
    r = doc->Recompute(rod.Get());
    const double rodVolume = kPi * 100.0 * 40.0;
    ok &= Report("rod", r, doc->Part()->Body(), ToMm3(BodyVolume(doc->Part()->Body())), rodVolume);

    auto triangle = InPlaneY0(doc.Get());
    triangle->Line(MmPoint(10, 0, 5), MmPoint(10, 0, 7));
    triangle->Line(MmPoint(10, 0, 7), MmPoint(9, 0, 6));
    triangle->Line(MmPoint(9, 0, 6), MmPoint(10, 0, 5));
    auto thread = doc->AddFeature("Thread", 60, 5);
    thread->SetRecompute("JMHelixCutoutFunction", HelixInputs(doc.Get(), thread.Get(), triangle.Get(), true, 5, 4));
    r = doc->Recompute(thread.Get());
    const double threadPerTurn = 1.0 * 2 * kPi * 29.0 / 3.0;
    body = doc->Part()->Body();
    ok &= Report("thread removes", r, body, rodVolume - ToMm3(BodyVolume(body)), 4 * threadPerTurn);
    thread->Inputs()->ValueAt(8)->SetValue(5);
    r = doc->Regenerate(thread.Get());
    body = doc->Part()->Body();
    ok &= Report("thread 5 turns", r, body, rodVolume - ToMm3(BodyVolume(body)), 5 * threadPerTurn);
    ok &= SaveBody(outDir, "helix-thread", body);
    return ok ? 0 : 1;
}
