// Scenario of the example host: simplifying a part. A 40 x 30 x 10 block
// with a boss 10 x 10 x 5 at x, y in [10, 20], a through-all hole r = 3 at
// (30, 15) and its vertical edge at (40, 0) rounded r = 2 (12208.673, 13
// faces) is copied by the simplified base feature, and the copy loses its
// small holes (threshold 6), then its blends, then the boss's faces, each by
// a delete feature that heals the body; the part's own body stays as it was.
#include "example_output.h"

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

constexpr double kSimplifyPi = 3.14159265358979323846;

double SimplifyVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

// The centre of a face or edge, in millimetres.
GM_vector_t SimplifyCentre(int topol) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    for (double& x : c.coord) x = ToMm(x);
    return c;
}

// The face (or edge) of the body whose centre is nearest the point (in
// millimetres).
int SimplifyNearest(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int t : AskTags(ask, body)) {
        const GM_vector_t c = SimplifyCentre(t);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) bestD = d, best = t;
    }
    return best;
}

// Recomputes the feature and reports the part body after it.
bool SimplifyReport(const char* what, HostDocument* doc, HostFeature* feature, double expected, size_t faces) {
    const RecomputeResult r = doc->Recompute(feature);
    const int body = doc->Part()->Body();
    const double v = SimplifyVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-40s status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what,
                static_cast<unsigned>(r.status), r.featureError, n, v);
    return SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 && n == faces;
}

}  // namespace

int RunSimplifyScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMDeleteFacesAssocCFunction")) {
        std::printf("the simplification features are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<HostProfile>> profiles;
    std::vector<ComPtr<HostBodyOwner>> owners;
    std::vector<ComPtr<HostSelection>> selections;
    std::vector<ComPtr<HostValue>> values;
    std::vector<ComPtr<HostFeature>> features;
    auto holder = [&]() {
        owners.push_back(doc->AddPartTarget());
        return static_cast<IJBodyOwner*>(owners.back().Get());
    };
    auto selection = [&](const std::vector<int>& entities) {
        selections.push_back(doc->AddSelection(entities));
        return static_cast<IJTopoProxy*>(selections.back().Get());
    };
    // An extrusion of a rectangle or circle in the plane z: a protrusion up
    // from it, or a cutout through the part.
    auto extrusion = [&](const char* function, bool onPart, const std::vector<double>& loop, double z, int extent,
                         double distance) {
        ComPtr<HostFeature> f = doc->AddFeature(function, 1, 13);
        ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, z * kMm}, {0, 0, 1}, {1, 0, 0}));
        z *= kMm;
        if (loop.size() == 4) {
            const double x = loop[0] * kMm, y = loop[1] * kMm, w = loop[2] * kMm, h = loop[3] * kMm;
            p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + h, z});
            p->Line({x + w, y + h, z}, {x, y + h, z}).Line({x, y + h, z}, {x, y, z});
        } else {
            const double x = loop[0] * kMm, y = loop[1] * kMm, r = loop[2] * kMm;
            p->Arc({x + r, y, z}, {x - r, y, z}, {x, y, z}).Arc({x - r, y, z}, {x + r, y, z}, {x, y, z});
        }
        profiles.push_back(p);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        if (onPart) args->Set(1, holder(), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        const bool cut = std::string(function) == "JMCutoutFunction";
        args->Value(3, extent).Value(4, cut ? 1 : 2);
        if (distance > 0) args->Value(6, distance * kMm);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return f;
    };
    auto body = [&]() { return doc->Part()->Body(); };

    std::printf("simplifying a block with a boss, a hole and a round:\n");
    auto block = extrusion("JMProtrusionFunction", false, {0, 0, 40, 30}, 0, 13, 10);
    if (!SimplifyReport("block 40 x 30 x 10", doc.Get(), block.Get(), 12000, 6)) return 1;
    auto boss = extrusion("JMProtrusionFunction", true, {10, 10, 10, 10}, 10, 13, 5);
    if (!SimplifyReport("boss 10 x 10 x 5", doc.Get(), boss.Get(), 12500, 11)) return 1;
    auto hole = extrusion("JMCutoutFunction", true, {30, 15, 3}, 10, 16, 0);
    if (!SimplifyReport("through-all hole r = 3", doc.Get(), hole.Get(), 12500 - 90 * kSimplifyPi, 12)) return 1;
    auto round = doc->AddFeature("JMRoundFunction", 10, 13);
    {
        auto a = std::make_unique<ArgTable>(13);
        values.push_back(doc->AddValue(2.0 * kMm));
        values.push_back(doc->AddValue(1.0));
        a->Set(0, round->GetUnknown(), IJFeature::iid).Set(1, block->GetUnknown(), IJFeature::iid);
        a->List(2, {{selection({SimplifyNearest(GM_BODY_ask_edges, body(), 40, 0, 5)}), IJTopoProxy::iid}});
        a->List(3, {{static_cast<IJValue*>(values[1].Get()), IJValue::iid}});
        a->List(4, {{static_cast<IJValue*>(values[0].Get()), IJValue::iid}});
        a->List(5, {}).List(6, {}).List(7, {}).List(8, {}).List(9, {});
        round->SetRecompute("JMRoundFunction", std::move(a));
    }
    const double part = 12500 - 90 * kSimplifyPi - 10 * (4 - kSimplifyPi);
    if (!SimplifyReport("edge at (40, 0) rounded r = 2", doc.Get(), round.Get(), part, 13)) return 1;

    // the simplified base: a copy of the part's body, which becomes the
    // body the delete features simplify (the part's own stays as it is); its
    // holder is the base feature, whose proxy factory gives the parent
    ComPtr<HostFeature> baseHolder = doc->AddFeature("base body", 1, 1);
    baseHolder->SetResultBody(body());
    features.push_back(baseHolder);
    const int partBody = body();
    {
        ComPtr<HostFeature> f = doc->AddFeature("simplified base", 1, 1);
        f->SetArgumentId(297, 2);
        auto args = std::make_unique<ArgTable>(4);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(baseHolder.Get()), IJBodyOwner::iid);
        f->SetRecompute("JMSimplifiedBaseFeatureAssocCFunction", std::move(args));
        features.push_back(f);
        if (!SimplifyReport("simplified base copy", doc.Get(), f.Get(), part, 13) || body() == partBody) return 1;
    }

    // the delete features, each on the simplified body through a holder
    auto simplify = [&](const char* what, const char* function, int count, auto inputs, double volume,
                        size_t faces) {
        ComPtr<HostFeature> f = doc->AddFeature(what, 1, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, f->GetUnknown(), IJFeature::iid).Set(1, holder(), IJBodyOwner::iid);
        inputs(*args);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return SimplifyReport(what, doc.Get(), f.Get(), volume, faces);
    };
    if (!simplify("delete holes (threshold 6)", "JMDeleteHolesAssocCFunction", 6,
                  [](ArgTable& a) { a.Value(2, 1.0).Value(3, 6.0 * kMm); }, 12500 - 10 * (4 - kSimplifyPi), 12))
        return 1;
    const int blend = SimplifyNearest(GM_BODY_ask_faces, body(), 39.414, 0.586, 5);
    if (!simplify("delete blends", "JMDeleteBlendsAssocCFunction", 5,
                  [&](ArgTable& a) { a.Set(2, selection({blend}), IJTopoProxy::iid); }, 12500, 11))
        return 1;
    std::vector<int> bossFaces;
    for (int f : AskTags(GM_BODY_ask_faces, body())) {
        const GM_vector_t c = SimplifyCentre(f);
        if (c.coord[2] > 10 + 1e-6) bossFaces.push_back(f);
    }
    if (!simplify("delete faces of the boss", "JMDeleteFacesAssocCFunction", 5,
                  [&](ArgTable& a) { a.Set(2, selection(bossFaces), IJTopoProxy::iid); }, 12000, 6))
        return 1;
    // the part's own body is untouched
    std::printf("  %-40s faces %zu, volume %.3f\n", "the part's body after all", AskTags(GM_BODY_ask_faces, partBody).size(),
                SimplifyVolume(partBody));
    if (std::fabs(SimplifyVolume(partBody) - part) > 1e-3) return 1;
    return SaveBody(outDir, "simplified", body()) ? 0 : 1;
}
