// Scenario of the example host: extrusions of open profiles. An L part
// (a base 40 x 30 x 10 with a wall 10 x 30 raised 20 on one end) gets a rib,
// a single line from the wall's top inner edge down to the base's far top
// edge, 4 thick about the middle plane; a block 40 x 30 x 10 gets its top
// far edge bevelled by an open line cut through all; a block with a pocket
// gets a rib from one pocket wall to the other (an open line extruded from
// face to face) and a second one from a reference plane to a wall; a block
// gets a corner and a tab raised from open profiles drawn on its top face
// (the face swept, the tool trimmed by the front face's plane). Each
// feature's status,
// feature error, face count, volume and time are printed; the bodies are
// written as STEP and as drawings.
#include "example_output.h"

#include <host/body_facts.h>
#include <gmkernel/gm.h>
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

struct Feature {
    const char* name;
    const char* function;
    bool target;
    ComPtr<HostProfile> profile;
    int extent, side, profileSide;
    double distance;
    int version = 13;
};

// A polygon of points given in millimetres.
ComPtr<HostProfile> Polygon(HostDocument* doc, const HostPlaneRecord& plane, const std::vector<tagGPosition>& pts,
                            bool closed) {
    auto p = doc->AddProfile(plane);
    const size_t n = closed ? pts.size() : pts.size() - 1;
    auto mm = [](const tagGPosition& q) { return MmPoint(q.x, q.y, q.z); };
    for (size_t i = 0; i < n; ++i) p->Line(mm(pts[i]), mm(pts[(i + 1) % pts.size()]));
    return p;
}

bool Run(HostDocument* doc, const Feature& f) {
    auto feature = doc->AddFeature(f.name, 1, f.version);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, feature->GetUnknown(), IJFeature::iid);
    if (f.target) {
        auto owner = doc->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    }
    args->List(2, {{static_cast<IJProfileObject*>(f.profile.Get()), IJProfileObject::iid}});
    args->Value(3, f.extent).Value(4, f.side);
    if (f.profileSide) args->Value(5, f.profileSide);
    if (f.extent == 13) args->Value(6, f.distance * kMm);
    feature->SetRecompute(f.function, std::move(args));
    auto t0 = std::chrono::steady_clock::now();
    RecomputeResult r = doc->Recompute(feature.Get());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int body = doc->Part()->Body();
    std::printf("  %-20s %-8s feature error %4d  faces %3d  volume %10.3f  %7.2f ms\n", f.name,
                SUCCEEDED(r.status) ? "ok" : "failed", r.featureError, tbhost::BodyFaceCount(body),
                ToMm3(tbhost::BodyVolume(body)), ms);
    return SUCCEEDED(r.status);
}

// A from-to feature between two limits: a face of the part (the planar face
// where coordinate `axis` is `at`, in millimetres) or a reference plane
// through that place.
struct Limit {
    bool plane;
    int axis;
    double at;
};

int PartFace(int body, int axis, double at) {
    int n = 0;
    int* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != 0) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(faces[i], &b) == 0 && std::fabs(b.coord[axis] - at * kMm) < 1e-9 &&
            std::fabs(b.coord[axis + 3] - at * kMm) < 1e-9)
            found = faces[i];
    }
    GM_MEMORY_free(faces);
    return found;
}

bool RunFromTo(HostDocument* doc, const char* name, const char* function, const ComPtr<HostProfile>& profile,
               int profileSide, const Limit (&limits)[2]) {
    auto feature = doc->AddFeature(name, std::string(function) == "JMCutoutFunction" ? 3 : 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, feature->GetUnknown(), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid}});
    args->Value(3, 15).Value(4, 2);
    if (profileSide) args->Value(5, profileSide);
    feature->SetRecompute(function, std::move(args));
    for (int i = 0; i < 2; ++i) {
        const Limit& l = limits[i];
        if (l.plane) {
            tagGPosition o{0, 0, 0};
            tagGVector n{0, 0, 0};
            (&o.x)[l.axis] = l.at * kMm;
            (&n.x)[l.axis] = 1.0;
            auto p = doc->AddRefPlane(MakePlaneRecord(o, n, l.axis == 0 ? tagGVector{0, 1, 0} : tagGVector{1, 0, 0}));
            feature->Inputs()->Set(9 + i, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
        } else {
            auto s = doc->AddSelection({PartFace(doc->Part()->Body(), l.axis, l.at)});
            feature->Inputs()->Set(7 + i, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        }
    }
    auto t0 = std::chrono::steady_clock::now();
    RecomputeResult r = doc->Recompute(feature.Get());
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int body = doc->Part()->Body();
    std::printf("  %-20s %-8s feature error %4d  faces %3d  volume %10.3f  %7.2f ms\n", name,
                SUCCEEDED(r.status) ? "ok" : "failed", r.featureError, tbhost::BodyFaceCount(body),
                ToMm3(tbhost::BodyVolume(body)), ms);
    return SUCCEEDED(r.status);
}

}  // namespace

// Returns 0 when the scenario ran (or the library lacks the functions).
int RunOpenProfileScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProtrusionFunction") ||
        !ReFindExport("JMCutoutFunction") || !ReFindExport("QX_linear_open")) {
        std::printf("the open-profile extrusions are not in this build of the library\n");
        return 0;
    }
    const HostPlaneRecord planeY0 = MakePlaneRecord({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
    const HostPlaneRecord planeY15 = MakePlaneRecord({0, 15 * kMm, 0}, {0, 1, 0}, {1, 0, 0});
    const HostPlaneRecord planeZ0 = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

    std::printf("L part with a rib:\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto lProfile = Polygon(doc.Get(), planeY0, {{0, 0, 0}, {0, 0, 30}, {10, 0, 30}, {10, 0, 10}, {40, 0, 10}, {40, 0, 0}},
                            true);
    auto ribLine = Polygon(doc.Get(), planeY15, {{10, 15, 30}, {40, 15, 10}}, false);
    bool ok = Run(doc.Get(), {"L part", "JMProtrusionFunction", false, lProfile, 13, 2, 0, 30.0});
    ok = ok && Run(doc.Get(), {"rib", "JMProtrusionFunction", true, ribLine, 13, 3, 1, 4.0});
    if (!ok) return 1;
    const bool savedRib = SaveBody(outDir, "l-part-with-rib", doc->Part()->Body());

    std::printf("bevelled block:\n");
    ComPtr<HostDocument> doc2 = HostDocument::Create();
    if (!doc2) return 1;
    auto block = Polygon(doc2.Get(), planeZ0, {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}}, true);
    auto bevel = Polygon(doc2.Get(), planeY0, {{30, 0, 10}, {40, 0, 5}}, false);
    ok = Run(doc2.Get(), {"block", "JMProtrusionFunction", false, block, 13, 2, 0, 10.0});
    ok = ok && Run(doc2.Get(), {"bevel", "JMCutoutFunction", true, bevel, 16, 2, 2, 0.0});
    if (!ok) return 1;
    const bool savedBevel = SaveBody(outDir, "bevelled-block", doc2->Part()->Body());

    // Ribs in a pocket: the block 40 x 30 x 20 with a pocket 30 x 20, 10
    // deep, cut from the plane z = 22 to the plane z = 10; a rib from the
    // wall x = 5 down to the floor, from the pocket's wall y = 5 to its wall
    // y = 25; a second rib on the other end from the plane y = 15 to y = 25.
    std::printf("pocket with from-to ribs:\n");
    ComPtr<HostDocument> doc3 = HostDocument::Create();
    if (!doc3) return 1;
    const HostPlaneRecord planeZ20 = MakePlaneRecord({0, 0, 20 * kMm}, {0, 0, 1}, {1, 0, 0});
    auto block3 = Polygon(doc3.Get(), planeZ0, {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}}, true);
    auto pocket = Polygon(doc3.Get(), planeZ20, {{5, 5, 20}, {35, 5, 20}, {35, 25, 20}, {5, 25, 20}}, true);
    auto rib1 = Polygon(doc3.Get(), planeY15, {{5, 15, 18}, {20, 15, 10}}, false);
    auto rib2 = Polygon(doc3.Get(), planeY15, {{35, 15, 18}, {25, 15, 10}}, false);
    ok = Run(doc3.Get(), {"block", "JMProtrusionFunction", false, block3, 13, 2, 0, 20.0});
    ok = ok && RunFromTo(doc3.Get(), "pocket", "JMCutoutFunction", pocket, 0, {{true, 2, 22.0}, {true, 2, 10.0}});
    ok = ok && RunFromTo(doc3.Get(), "rib face to face", "JMProtrusionFunction", rib1, 1,
                         {{false, 1, 5.0}, {false, 1, 25.0}});
    ok = ok && RunFromTo(doc3.Get(), "rib plane to face", "JMProtrusionFunction", rib2, 2,
                         {{true, 1, 15.0}, {false, 1, 25.0}});
    if (!ok) return 1;
    const bool savedRibs = SaveBody(outDir, "pocket-with-ribs", doc3->Part()->Body());

    // Open profiles drawn on the block's top face, meeting its outer edges:
    // the corner 10 x 10 raised 5 has two faces around it (the face is
    // swept; an older feature, named without moniker tokens), the tab
    // 10 x 5 on the front edge one (the tool is trimmed by its plane).
    std::printf("block with a raised corner and tab:\n");
    ComPtr<HostDocument> doc4 = HostDocument::Create();
    if (!doc4) return 1;
    const HostPlaneRecord planeZ10 = MakePlaneRecord({0, 0, 10 * kMm}, {0, 0, 1}, {1, 0, 0});
    auto block4 = Polygon(doc4.Get(), planeZ0, {{0, 0, 0}, {40, 0, 0}, {40, 30, 0}, {0, 30, 0}}, true);
    auto corner = Polygon(doc4.Get(), planeZ10, {{10, 0, 10}, {10, 10, 10}, {0, 10, 10}}, false);
    auto tab = Polygon(doc4.Get(), planeZ10, {{30, 0, 10}, {30, 5, 10}, {20, 5, 10}, {20, 0, 10}}, false);
    ok = Run(doc4.Get(), {"block", "JMProtrusionFunction", false, block4, 13, 2, 0, 10.0});
    ok = ok && Run(doc4.Get(), {"corner face sweep", "JMProtrusionFunction", true, corner, 13, 2, 1, 5.0, 0});
    ok = ok && Run(doc4.Get(), {"tab trimmed tool", "JMProtrusionFunction", true, tab, 13, 2, 1, 5.0});
    if (!ok) return 1;
    const bool savedRaised = SaveBody(outDir, "block-with-raised-corner", doc4->Part()->Body());
    return savedRib && savedBevel && savedRibs && savedRaised ? 0 : 1;
}
