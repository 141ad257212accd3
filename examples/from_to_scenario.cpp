// Scenario of the example host: from-to extrusions. A base block between
// the planes z = 0 and z = 10, a pocket from the plane z = 12 to the plane
// z = 4, and a boss from the block's top face to the plane z = 25; then the
// pocket's to plane moves down to z = 2 and the part regenerates. Then, on
// a second block, a bevel of its top far edge cut from an open line between
// two construction slabs standing inside the block's depth. Each feature's
// status, feature error, face count, volume and time are printed.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Sizes and heights in millimetres.
HostPlaneRecord PlaneZ(double z) { return MakePlaneRecord({0, 0, z * kMm}, {0, 0, 1}, {1, 0, 0}); }

ComPtr<HostProfile> Rectangle(HostDocument* doc, double x, double y, double w, double h, double z) {
    auto p = doc->AddProfile(PlaneZ(z));
    x *= kMm, y *= kMm, w *= kMm, h *= kMm, z *= kMm;
    p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
    p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
    return p;
}

// The planar face of the part at height z (a selection the host would make).
int FaceAt(int body, double z) {
    int n = 0;
    int* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != 0) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(faces[i], &b) == 0 && std::fabs(b.coord[2] - z * kMm) < 1e-9 &&
            std::fabs(b.coord[5] - z * kMm) < 1e-9)
            found = faces[i];
    }
    GM_MEMORY_free(faces);
    return found;
}

struct Feature {
    const char* name;
    ComPtr<HostFeature> feature;
};

ComPtr<HostFeature> FromTo(HostDocument* doc, const char* function, int type, bool target,
                           const ComPtr<HostProfile>& profile) {
    auto f = doc->AddFeature(function, type, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    if (target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    args->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid}});
    args->Value(3, 15).Value(4, 2);
    f->SetRecompute(function, std::move(args));
    return f;
}

void SetPlane(HostDocument* doc, HostFeature* f, int input, double z) {
    auto p = doc->AddRefPlane(PlaneZ(z));
    f->Inputs()->Set(input, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
}

bool Run(HostDocument* doc, const Feature& s, bool regenerate) {
    auto t0 = std::chrono::steady_clock::now();
    RecomputeResult r = regenerate ? doc->Regenerate(s.feature.Get()) : doc->Recompute(s.feature.Get());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int body = doc->Part()->Body();
    std::printf("  %-20s %-8s feature error %4d  faces %3d  volume %10.3f  %7.2f ms\n", s.name,
                SUCCEEDED(r.status) ? "ok" : "failed", r.featureError, BodyFaceCount(body), ToMm3(BodyVolume(body)), ms);
    return SUCCEEDED(r.status);
}

// A construction slab across the block's section: x -5 ... 45, z -5 ... 15,
// y from y0 for depth (millimetres).
int Slab(double y0, double depth) {
    int slab = 0, move = 0;
    if (GM_TEST_make_block(50 * kMm, depth * kMm, 20 * kMm, &slab) != 0 ||
        GM_TEST_make_translation({{-5 * kMm, y0 * kMm, -5 * kMm}}, &move) != 0 ||
        GM_BODY_transform(slab, move, 1e-8, nullptr, nullptr) != 0)
        return 0;
    return slab;
}

void SetSlab(HostDocument* doc, HostFeature* f, int input, int slab) {
    auto owner = doc->AddBodyOwner();
    owner->SetBodies(HostBodiesOwn, {slab});
    f->Inputs()->Set(input, static_cast<IJConstructionBody*>(owner.Get()), IJConstructionBody::iid);
}

// The bevel of the block's top far edge: the open line (30, 0, 10) to
// (40, 0, 5) in the plane y = 0, the corner side taken, between the slabs
// y 9 ... 14 and y 19 ... 24. The cut runs from y = 14 to y = 19.
bool BevelBetweenSlabs(const std::string& outDir) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    std::printf("bevel between two slabs:\n");
    Feature base{"block", FromTo(doc.Get(), "JMProtrusionFunction", 1, false, Rectangle(doc.Get(), 0, 0, 40, 30, 0))};
    SetPlane(doc.Get(), base.feature.Get(), 9, 0.0);
    SetPlane(doc.Get(), base.feature.Get(), 10, 10.0);
    bool ok = Run(doc.Get(), base, false);
    auto line = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    line->Line({30 * kMm, 0, 10 * kMm}, {40 * kMm, 0, 5 * kMm});
    Feature bevel{"bevel", FromTo(doc.Get(), "JMCutoutFunction", 3, true, line)};
    bevel.feature->Inputs()->Value(5, 2);
    const int front = Slab(9, 5), back = Slab(19, 5);
    if (!front || !back) return false;
    SetSlab(doc.Get(), bevel.feature.Get(), 7, front);
    SetSlab(doc.Get(), bevel.feature.Get(), 8, back);
    ok = Run(doc.Get(), bevel, false) && ok;
    // 12,000 less the corner's triangle 0.5 x 10 x 5 over the 5 between the slabs.
    const double due = 12000.0 - 25.0 * 5.0, got = ToMm3(BodyVolume(doc->Part()->Body()));
    if (std::fabs(got - due) > 1e-3) {
        std::printf("  bevel volume %.3f, %.3f due\n", got, due);
        ok = false;
    }
    return SaveBody(outDir, "bevel-between-slabs", doc->Part()->Body()) && ok;
}

}  // namespace

// Returns 0 when the scenario ran (or the library lacks the functions).
int RunFromToScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProtrusionFunction") ||
        !ReFindExport("QX_from_RP_to_RP")) {
        std::printf("the from-to extrusions are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::printf("from-to extrusions:\n");
    Feature base{"base block", FromTo(doc.Get(), "JMProtrusionFunction", 1, false,
                                      Rectangle(doc.Get(), 0, 0, 40, 30, 0))};
    SetPlane(doc.Get(), base.feature.Get(), 9, 0.0);
    SetPlane(doc.Get(), base.feature.Get(), 10, 10.0);
    bool ok = Run(doc.Get(), base, false);

    Feature pocket{"pocket", FromTo(doc.Get(), "JMCutoutFunction", 3, true, Rectangle(doc.Get(), 5, 5, 10, 10, 10))};
    SetPlane(doc.Get(), pocket.feature.Get(), 9, 12.0);
    SetPlane(doc.Get(), pocket.feature.Get(), 10, 4.0);
    ok = Run(doc.Get(), pocket, false) && ok;

    Feature boss{"boss", FromTo(doc.Get(), "JMProtrusionFunction", 1, true, Rectangle(doc.Get(), 25, 10, 10, 10, 10))};
    auto top = doc->AddSelection({FaceAt(doc->Part()->Body(), 10.0)});
    boss.feature->Inputs()->Set(7, static_cast<IJTopoProxy*>(top.Get()), IJTopoProxy::iid);
    SetPlane(doc.Get(), boss.feature.Get(), 10, 25.0);
    ok = Run(doc.Get(), boss, false) && ok;

    // The pocket's to plane moves down; the pocket regenerates, the boss after it.
    SetPlane(doc.Get(), pocket.feature.Get(), 10, 2.0);
    std::printf("pocket to plane at z = 2:\n");
    ok = Run(doc.Get(), pocket, true) && ok;
    ok = Run(doc.Get(), boss, false) && ok;

    bool saved = SaveBody(outDir, "from-to-part", doc->Part()->Body());
    saved = BevelBetweenSlabs(outDir) && saved;
    ReUnloadFeatureLibrary();
    return saved && ok ? 0 : 1;
}
