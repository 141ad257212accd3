// Scenario of the example host: a 40 x 30 x 10 block whose vertical edge at
// (40, 0) is chamfered 2 x 3, then blended with radius 2 between its top and
// back faces, each through stored paths; the block is then regenerated 25
// high with both features, which land on the same entities and keep the
// name ids of their faces. The result is written as STEP and as a drawing.
#include "example_output.h"

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace tbhost;

namespace {

int faceFacing(int body, double x, double y, double z) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        tagGPosition p{};
        tagGUnitVector n{};
        if (FsAskFacePointAndNormal(f, &p, &n) == 0 && n.x * x + n.y * y + n.z * z > 0.999) return f;
    }
    return 0;
}

// A selection holding the stored path of an entity.
ComPtr<HostSelection> storedPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    if (FAILED(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 0))) return {};
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(path, &length, &bytes);
    ComPtr<HostSelection> s = doc->AddSelection({});
    s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return s;
}

ComPtr<IUnknown> monikerTable() {
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> table;
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
    if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
        FAILED(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, table.AsOut())))
        return {};
    return table;
}

// The first name ids of the faces that are neither planes of the block's
// six sides nor anything else kept: the chamfer's plane and the blend's
// cylinder, sorted.
std::vector<int> madeFaceNameIds(int body) {
    std::vector<int> ids;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        tagGPosition p{};
        tagGUnitVector n{};
        FsAskFacePointAndNormal(f, &p, &n);
        const bool axisAligned = std::max({std::abs(n.x), std::abs(n.y), std::abs(n.z)}) > 0.999999;
        int surf = 0, cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        if (axisAligned && cls == GM_CLASS_plane) continue;
        int id[4] = {0};
        int count = 0;
        NmAskNameIds(f, id, 4, 1, nullptr, &count);
        ids.push_back(id[0]);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void report(const char* what, const RecomputeResult& r, int body) {
    double volume = 0;
    GM_TEST_ask_mass(body, &volume);
    std::printf("%s: status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what, static_cast<unsigned>(r.status),
                r.featureError, AskTags(GM_BODY_ask_faces, body).size(), volume);
}

}  // namespace

int RunChamferBlendScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMChamferFunction") ||
        !ReFindExport("JMAdvBlendFunction")) {
        std::printf("JMChamferFunction is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Line({0, 0, 0}, {40, 0, 0});
    profile->Line({40, 0, 0}, {40, 30, 0});
    profile->Line({40, 30, 0}, {0, 30, 0});
    profile->Line({0, 30, 0}, {0, 0, 0});
    ComPtr<HostFeature> base = doc->AddFeature("Block", 1, 13);
    auto baseArgs = std::make_unique<ArgTable>(21);
    baseArgs->Set(0, base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 10.0);
    IJValue* height = baseArgs->ValueAt(6);
    base->SetRecompute("JMProtrusionFunction", std::move(baseArgs));
    RecomputeResult r = doc->Recompute(base.Get());
    if (FAILED(r.status)) return 1;
    int body = doc->Part()->Body();

    // The chamfer: two setbacks 2 and 3 on the vertical edge at (40, 0).
    ComPtr<HostSelection> edge = storedPath(doc.Get(), VerticalEdgeAt(body, 40, 0), body);
    ComPtr<HostFeature> chamfer = doc->AddFeature("Chamfer", 9, 11);
    ComPtr<IUnknown> chamferTable = monikerTable();
    if (!edge || !chamferTable) return 1;
    chamfer->SetMonikerTable(chamferTable.Get());
    auto args = std::make_unique<ArgTable>(10);
    args->Set(0, chamfer->GetUnknown(), IJFeature::iid)
        .Set(1, base->GetUnknown(), IJFeature::iid)
        .Value(2, 43)
        .List(4, {{static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid}})
        .Value(5, 2.0)
        .Value(6, 3.0);
    chamfer->SetRecompute("JMChamferFunction", std::move(args));
    r = doc->Recompute(chamfer.Get());
    report("chamfer 2 x 3 on the vertical edge at (40, 0)", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;

    // The advanced blend: radius 2 between the top and back faces.
    body = doc->Part()->Body();
    ComPtr<HostSelection> top = storedPath(doc.Get(), faceFacing(body, 0, 0, 1), body);
    ComPtr<HostSelection> back = storedPath(doc.Get(), faceFacing(body, 0, 1, 0), body);
    ComPtr<HostFeature> blend = doc->AddFeature("AdvBlend", 11, 11);
    ComPtr<IUnknown> blendTable = monikerTable();
    if (!top || !back || !blendTable) return 1;
    blend->SetMonikerTable(blendTable.Get());
    auto radius = doc->AddValue(2.0);
    auto bargs = std::make_unique<ArgTable>(13);
    bargs->Set(0, blend->GetUnknown(), IJFeature::iid)
        .Set(1, base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJTopoProxy*>(top.Get()), IJTopoProxy::iid}})
        .List(3, {{static_cast<IJValue*>(radius.Get()), IJValue::iid}})
        .List(4, {})
        .List(6, {})
        .List(8, {{static_cast<IJTopoProxy*>(back.Get()), IJTopoProxy::iid}})
        .List(9, {});
    blend->SetRecompute("JMAdvBlendFunction", std::move(bargs));
    r = doc->Recompute(blend.Get());
    report("advanced blend r = 2 between the top and back faces", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    const std::vector<int> names = madeFaceNameIds(doc->Part()->Body());

    // The block regenerated 25 high, chamfer and blend recomputed on it.
    height->SetValue(25.0);
    r = doc->Regenerate(base.Get());
    if (FAILED(r.status)) return 1;
    r = doc->Recompute(chamfer.Get());
    report("chamfer after the height change", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    r = doc->Recompute(blend.Get());
    report("blend after the height change", r, doc->Part()->Body());
    const bool kept = madeFaceNameIds(doc->Part()->Body()) == names && names.size() == 2;
    std::printf("chamfer and blend faces kept their name ids: %s\n", kept ? "yes" : "no");
    if (FAILED(r.status) || !kept) return 1;
    return SaveBody(outDir, "chamfered-blended-block", doc->Part()->Body()) ? 0 : 1;
}
