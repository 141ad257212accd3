// Scenario of the example host: a sample part of extruded features built
// through the relationship engine (a base block, a boss, a pocket, a
// through-all cut by a circle, a to-next protrusion, a symmetric extrusion),
// regenerated, then regenerated again after the base block's height changed.
// Each feature's status, feature error, face count, volume and time are
// printed; the final body is written as STEP and as a drawing.
#include "example_output.h"

#include <host/body_facts.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

struct Step {
    const char* name;
    const char* function;
    bool target;
    std::vector<std::vector<double>> loops;  // rectangles {x, y, w, h} or circles {x, y, r}
    double z;                                // profile plane height
    int extent, side;
    double distance;
    ComPtr<HostFeature> feature;
    std::vector<ComPtr<HostProfile>> profiles;
};

double Volume(int body) { return ToMm3(tbhost::BodyVolume(body)); }

int Faces(int body) { return tbhost::BodyFaceCount(body); }

// Draws one loop of a sketch on the plane z (millimetres); each element gets its id when
// it is drawn and keeps it through later edits of the sketch.
void Draw(HostProfile* p, const std::vector<double>& loop, double z) {
    z *= kMm;
    if (loop.size() == 4) {
        double x = loop[0] * kMm, y = loop[1] * kMm, w = loop[2] * kMm, h = loop[3] * kMm;
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
        p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
    } else {
        double x = loop[0] * kMm, y = loop[1] * kMm, r = loop[2] * kMm;
        p->Arc({x + r, y, z}, {x - r, y, z}, {x, y, z}).Arc({x - r, y, z}, {x + r, y, z}, {x, y, z});
    }
}

ComPtr<HostProfile> Profile(HostDocument* doc, const std::vector<double>& loop, double z) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, z * kMm}, {0, 0, 1}, {1, 0, 0}));
    Draw(p.Get(), loop, z);
    return p;
}

void Build(HostDocument* doc, Step& s) {
    s.feature = doc->AddFeature(s.name, 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
    if (s.target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    std::vector<ArgTable::Ref> refs;
    for (const auto& loop : s.loops) {
        s.profiles.push_back(Profile(doc, loop, s.z));
        refs.push_back({static_cast<IJProfileObject*>(s.profiles.back().Get()), IJProfileObject::iid});
    }
    args->List(2, refs).Value(3, s.extent).Value(4, s.side);
    if (s.extent == 13) args->Value(6, s.distance * kMm);
    s.feature->SetRecompute(s.function, std::move(args));
}

void Run(HostDocument* doc, Step& s, bool regenerate) {
    auto t0 = std::chrono::steady_clock::now();
    RecomputeResult r = regenerate ? doc->Regenerate(s.feature.Get()) : doc->Recompute(s.feature.Get());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int body = doc->Part()->Body();
    std::printf("  %-20s %-8s feature error %4d  faces %3d  volume %10.3f  %7.2f ms\n", s.name,
                SUCCEEDED(r.status) ? "ok" : "failed", r.featureError, Faces(body), Volume(body), ms);
}

}  // namespace

// Returns 0 when the scenario ran (or the library lacks the functions).
int RunExtrudeScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProtrusionFunction") ||
        !ReFindExport("JMCutoutFunction")) {
        std::printf("the extruded features are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<Step> steps = {
        {"base block", "JMProtrusionFunction", false, {{0, 0, 80, 50}}, 0.0, 13, 2, 20.0, {}, {}},
        {"boss", "JMProtrusionFunction", true, {{10, 10, 20, 15}}, 20.0, 13, 2, 10.0, {}, {}},
        {"pocket", "JMCutoutFunction", true, {{45, 10, 25, 30}}, 20.0, 13, 1, 8.0, {}, {}},
        {"through-all hole", "JMCutoutFunction", true, {{20, 38, 6}}, 20.0, 16, 1, 0.0, {}, {}},
        {"to-next boss", "JMProtrusionFunction", true, {{60, 42, 8, 6}}, 50.0, 14, 1, 0.0, {}, {}},
        {"symmetric rib", "JMProtrusionFunction", true, {{0, 22, 80, 6}}, 20.0, 13, 3, 6.0, {}, {}},
    };
    for (auto& s : steps) Build(doc.Get(), s);

    std::printf("regeneration:\n");
    for (auto& s : steps) Run(doc.Get(), s, false);

    // The base block gets taller; the sketches on its top face move up with
    // it (their elements keep their ids, so the faces named from them keep
    // their names), and every feature regenerates in order.
    const double oldTop = steps[0].distance, newTop = 30.0;
    steps[0].feature->Inputs()->ValueAt(6)->SetValue(newTop * kMm);
    for (auto& s : steps) {
        if (s.z != oldTop) continue;
        s.z = newTop;
        for (auto& p : s.profiles) p->Translate({0, 0, (newTop - oldTop) * kMm});
    }
    std::printf("base block height 30:\n");
    Run(doc.Get(), steps[0], true);
    for (size_t i = 1; i < steps.size(); ++i) Run(doc.Get(), steps[i], false);

    const bool saved = SaveBody(outDir, "sample-part", doc->Part()->Body());
    ReUnloadFeatureLibrary();
    return saved ? 0 : 1;
}
