// Scenario of the example host: a cool vent in the floor of a moulded box.
// The box 100 x 60 x 30 mm open at the top, 2 mm walls and floor (29,472
// mm³, 11 faces), drawn in metres. The vent's boundary is the rectangle x
// 30–70, y 20–40 on the plane of the outer bottom face, cut into the part
// through all; ribs along x at y = 25, 30, 35 and spars along y at x = 40,
// 50, 60 drawn from boundary to boundary, 1.5 thick, 0.5 below the surface,
// 1 deep, reaching 1 into the opening's walls. Five runs: the opening only,
// the ribs, the spars, the grille of both, which is then regenerated with
// the floor made 3 thick, and the grille drafted 2 degrees (the opening
// widening with depth, the bars narrowing below their tops).
#include "example_output.h"
#include "shelled_box.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

double VentVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

bool VentReport(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    const double v = VentVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), "
                "%.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(v - expected) < 1e-3 && n == faces;
}

// The box: a block 100 x 60 x 30 and its cavity 96 x 56 cut 28 deep.
bool VentBox(HostDocument* doc, std::vector<ComPtr<HostFeature>>& keep) {
    ShelledBox box;
    if (!AddShelledBox(doc, &box)) return false;
    keep.push_back(box.block);
    keep.push_back(box.cut);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(box.cut.Get()); });
    return VentReport("shelled box", r, doc->Part()->Body(), 29472, 11, ms);
}

// One selection of every edge of the profile's wire.
ArgTable::Ref EdgesOf(HostProfile* p, std::vector<ComPtr<IUnknown>>& keep) {
    TAG_LIST edges;
    for (const int e : AskTags(GM_BODY_ask_edges, p->Wire())) edges.Add(e);
    IUnknown* proxy = nullptr;
    if (FAILED(p->CreateProxy(&edges, 0, &proxy, 0, 0, 0)) || !proxy) return {nullptr, IJTopoProxy::iid, 0};
    keep.emplace_back(proxy);
    proxy->Release();
    return {proxy, IJTopoProxy::iid, 0};
}

struct VentRun {
    const char* what;
    const char* file;
    bool ribs, spars;
    double volume;
    size_t faces;
    double thickerFloor;  // above 0: regenerated with the floor 3 thick, this volume
    double draftDegrees = 0;  // above 0: the opening and the bars drafted, the reference on the outer face
};

int RunVent(const std::string& outDir, const VentRun& run) {
    std::printf("cool vent: %s\n", run.what);
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> keep;
    std::vector<ComPtr<IUnknown>> proxies;
    if (!doc) return 1;
    // The sketches and their selections first: they outlive a regeneration
    // of the box.
    const HostPlaneRecord bottom = MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0});
    ComPtr<HostProfile> boundary = doc->AddProfile(bottom);
    boundary->Line(MmPoint(30, 20, 0), MmPoint(70, 20, 0)).Line(MmPoint(70, 20, 0), MmPoint(70, 40, 0));
    boundary->Line(MmPoint(70, 40, 0), MmPoint(30, 40, 0)).Line(MmPoint(30, 40, 0), MmPoint(30, 20, 0));
    ComPtr<HostProfile> ribs = doc->AddProfile(bottom);
    for (const double y : {25.0, 30.0, 35.0}) ribs->Line(MmPoint(30, y, 0), MmPoint(70, y, 0));
    ComPtr<HostProfile> spars = doc->AddProfile(bottom);
    for (const double x : {40.0, 50.0, 60.0}) spars->Line(MmPoint(x, 20, 0), MmPoint(x, 40, 0));
    const ArgTable::Ref boundaryEdges = EdgesOf(boundary.Get(), proxies);
    const ArgTable::Ref ribEdges = EdgesOf(ribs.Get(), proxies);
    const ArgTable::Ref sparEdges = EdgesOf(spars.Get(), proxies);
    if (!VentBox(doc.Get(), keep)) return 1;

    ComPtr<HostFeature> vent = doc->AddFeature("JMCoolVentAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(28);
    a->Set(0, vent->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    a->List(3, {boundaryEdges});
    // thickness, offset below the surface, depth, extension: the same for both
    const double sizes[] = {1.5 * kMm, 0.5 * kMm, 1 * kMm, 1 * kMm};
    if (run.ribs) {
        a->List(4, {ribEdges});
        for (int i = 0; i < 4; ++i) a->Value(5 + i, sizes[i]);
    } else {
        a->List(4, {});
    }
    if (run.spars) {
        a->List(9, {sparEdges});
        for (int i = 0; i < 4; ++i) a->Value(10 + i, sizes[i]);
    } else {
        a->List(9, {});
    }
    // through all, along the boundary's normal (into the part), no round;
    // a draft about the outer face (reference selector set), the direction
    // selector cleared
    a->Value(14, 16).Value(15, 2).Value(21, 0);
    if (run.draftDegrees > 0) a->Value(17, 26).Value(18, run.draftDegrees * M_PI / 180).Value(19, 5).Value(20, 0);
    else a->Value(17, 0);
    vent->SetRecompute("JMCoolVentAssocFunction", std::move(a));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(vent.Get()); });
    if (!VentReport(run.what, r, doc->Part()->Body(), run.volume, run.faces, ms)) return 1;
    if (run.thickerFloor > 0) {
        // The floor made 3 thick: the cavity cut 27 deep, the box and the
        // vent regenerated.
        HostFeature* cut = keep.back().Get();
        if (FAILED(cut->Inputs()->ValueAt(6)->SetValue(27 * kMm)) || FAILED(doc->Regenerate(cut).status)) return 1;
        r = Timed(&ms, [&] { return doc->Recompute(vent.Get()); });
        if (!VentReport("the floor 3 thick, regenerated", r, doc->Part()->Body(), run.thickerFloor, run.faces, ms))
            return 1;
    }
    return SaveBody(outDir, run.file, doc->Part()->Body()) ? 0 : 1;
}

}  // namespace

int RunCoolVentScenario(const char* /*libraryPath*/, const std::string& outDir) {
    const VentRun runs[] = {
        {"the opening only", "box-with-vent", false, false, 27872.0, 15, 0},
        {"three ribs", "box-with-vent-ribs", true, false, 28052.0, 27, 0},
        {"three spars", "box-with-vent-spars", false, true, 27962.0, 27, 0},
        {"ribs and spars", "box-with-vent-grille", true, true, 28121.75, 65, 32697.75},
        {"the grille drafted 2 degrees", "box-with-vent-grille-drafted", true, true, 28108.610, 65, 0, 2.0},
    };
    int rc = 0;
    for (const VentRun& run : runs)
        if (rc == 0) rc = RunVent(outDir, run);
    return rc;
}
