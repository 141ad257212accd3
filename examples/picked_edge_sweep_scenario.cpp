// Scenario of the example host: a multi-section sweep cutout whose path is
// an edge picked on the part. A circle of radius 3 about (0, 10, 40), in the
// block's face x = 0, runs along the block's front top edge (y = 0, z = 40)
// of a 100 x 100 x 40 block: half of the cylinder lies above the top face,
// so the groove removes 9 pi / 2 x 100 = 450 pi = 1413.72, leaving 8 faces
// (the groove splits the top face in two).
#include "example_output.h"

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCutoutType = 22;
constexpr int kSweepVersion = 18;
constexpr int kGrooveFaces = 8;

// The edge of the body running along x at y = 0, z = 40.
int FrontTopEdge(int body) {
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        int v[2] = {0, 0};
        if (GM_EDGE_ask_vertices(e, v) != GM_ERR_OK || !v[0] || !v[1]) continue;
        tagGPosition a{}, b{};
        FsAskVertexPosition(v[0], &a);
        FsAskVertexPosition(v[1], &b);
        if (std::hypot(a.y, a.z - 40 * kMm) < 1e-9 && std::hypot(b.y, b.z - 40 * kMm) < 1e-9) return e;
    }
    return 0;
}

}  // namespace

ComPtr<IUnknown> NewMonikerTable() {
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> table;
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
    if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
        FAILED(factory->CreateInstance(nullptr, IID_IUnknown, table.AsOut())))
        return {};
    return table;
}

// Runs the scenario; 0 when it ran as expected, 1 on a failure.
int RunPickedEdgeSweepScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMMultiSweepCutoutFunction")) {
        std::printf("the multi-section sweep is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    auto base = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    base->Rectangle(100 * kMm, 100 * kMm);
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 40 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    if (FAILED(doc->Recompute(block.Get()).status)) return 1;

    auto picked = doc->AddSelection({FrontTopEdge(doc->Part()->Body())});
    picked->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
    auto section = doc->AddProfile(MakePlaneRecord(MmPoint(0, 10, 40), tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    section->Arc(MmPoint(0, 13, 40), MmPoint(0, 7, 40), MmPoint(0, 10, 40)).Arc(MmPoint(0, 7, 40), MmPoint(0, 13, 40), MmPoint(0, 10, 40));
    auto feature = doc->AddFeature("Sweep", kCutoutType, kSweepVersion);
    ComPtr<IUnknown> table = NewMonikerTable();
    if (!table) return 1;
    feature->SetMonikerTable(table.Get());
    auto owner = doc->AddPartTarget();
    auto args = std::make_unique<ArgTable>(19);
    args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0}});
    args->List(3, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}}).List(4, {});
    args->Value(7, 127).Value(10, 44).Value(13, 44);
    feature->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));

    std::printf("multi-section sweep along a picked edge: circle r 3 about the block's front top edge\n");
    const RecomputeResult r = doc->Recompute(feature.Get());
    const int body = doc->Part()->Body();
    const double volume = ToMm3(BodyVolume(body)), expected = 400000 - 450 * kPi;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && BodyFaceCount(body) == kGrooveFaces &&
                    std::fabs(volume - expected) < 1e-2;
    std::printf("  groove         status 0x%08x, feature error %4d, %2d faces, volume %10.2f (expected %10.2f, %d "
                "faces)%s\n",
                static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), volume, expected, kGrooveFaces,
                ok ? "" : "  <-- FAILED");
    if (body) SaveBody(outDir, "picked_edge_sweep", body);
    return ok ? 0 : 1;
}
