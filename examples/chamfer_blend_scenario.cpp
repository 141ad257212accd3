// Scenario of the example host: a 40 x 30 x 10 block whose vertical edge at
// (40, 0) is chamfered 2 x 3, then blended with radius 2 between its top and
// back faces, each through stored paths; the block is then regenerated 25
// high with both features, which land on the same entities and keep the
// name ids of their faces. The result is written as STEP and as a drawing.
// A second scenario rolls a ball over a chamfer: the top front edge of the
// block chamfered 2 x 2, then the top and front faces (no longer sharing an
// edge) blended with radius 5; and on a fresh block a blend held on a line
// along y = 3 on the top face, its radius set by the line.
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
    volume = ToMm3(volume);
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
    profile->Line(MmPoint(0, 0, 0), MmPoint(40, 0, 0));
    profile->Line(MmPoint(40, 0, 0), MmPoint(40, 30, 0));
    profile->Line(MmPoint(40, 30, 0), MmPoint(0, 30, 0));
    profile->Line(MmPoint(0, 30, 0), MmPoint(0, 0, 0));
    ComPtr<HostFeature> base = doc->AddFeature("Block", 1, 13);
    auto baseArgs = std::make_unique<ArgTable>(21);
    baseArgs->Set(0, base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 10.0 * kMm);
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
        .Value(5, 2.0 * kMm)
        .Value(6, 3.0 * kMm);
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
    auto radius = doc->AddValue(2.0 * kMm);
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
    height->SetValue(25.0 * kMm);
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

namespace {

// The edge of the body whose two ends lie at y = 0, z = 10.
int topFrontEdge(int body) {
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        int v[2] = {0, 0};
        if (GM_EDGE_ask_vertices(e, v) != GM_ERR_OK || !v[0] || !v[1]) continue;
        tagGPosition a{}, b{};
        FsAskVertexPosition(v[0], &a);
        FsAskVertexPosition(v[1], &b);
        if (std::hypot(a.y, a.z - 10 * kMm) < 1e-9 && std::hypot(b.y, b.z - 10 * kMm) < 1e-9) return e;
    }
    return 0;
}

// A block 40 x 30 x 10 made by a protrusion of a rectangle, in a new document.
struct BlockPart {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> base;
    int Body() const { return doc->Part()->Body(); }
};

bool makeBlock(BlockPart& part) {
    part.doc = HostDocument::Create();
    if (!part.doc) return false;
    ComPtr<HostProfile> profile = part.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Line(MmPoint(0, 0, 0), MmPoint(40, 0, 0));
    profile->Line(MmPoint(40, 0, 0), MmPoint(40, 30, 0));
    profile->Line(MmPoint(40, 30, 0), MmPoint(0, 30, 0));
    profile->Line(MmPoint(0, 30, 0), MmPoint(0, 0, 0));
    part.base = part.doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, part.base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(6, 10.0 * kMm);
    part.base->SetRecompute("JMProtrusionFunction", std::move(args));
    return SUCCEEDED(part.doc->Recompute(part.base.Get()).status);
}

// An advanced blend of the top and front faces with the radius; hold lines
// (settings 1, 1) when given.
RecomputeResult blendTopFront(BlockPart& part, double r, std::vector<int> holds) {
    const int body = part.Body();
    ComPtr<HostSelection> faces = part.doc->AddSelection({faceFacing(body, 0, 0, 1), faceFacing(body, 0, -1, 0)});
    ComPtr<HostFeature> blend = part.doc->AddFeature("AdvBlend", 11, 11);
    ComPtr<IUnknown> table = monikerTable();
    RecomputeResult failed;
    failed.status = E_FAIL;
    if (!table) return failed;
    blend->SetMonikerTable(table.Get());
    auto radius = part.doc->AddValue(r * kMm);
    auto one = part.doc->AddValue(1.0);
    ComPtr<HostSelection> held = part.doc->AddSelection(holds);
    auto args = std::make_unique<ArgTable>(13);
    args->Set(0, blend->GetUnknown(), IJFeature::iid)
        .Set(1, part.base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid}})
        .List(3, {{static_cast<IJValue*>(radius.Get()), IJValue::iid}})
        .List(6, {})
        .List(8, {});
    if (holds.empty()) {
        args->List(4, {}).List(9, {});
    } else {
        args->List(4, {{static_cast<IJTopoProxy*>(held.Get()), IJTopoProxy::iid}})
            .List(9, {{static_cast<IJValue*>(one.Get()), IJValue::iid}, {static_cast<IJValue*>(one.Get()), IJValue::iid}});
    }
    blend->SetRecompute("JMAdvBlendFunction", std::move(args));
    return part.doc->Recompute(blend.Get());
}

}  // namespace

int RunBallBlendScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMChamferFunction") ||
        !ReFindExport("JMAdvBlendFunction")) {
        std::printf("JMAdvBlendFunction is not in this build of the library\n");
        return 0;
    }
    // The top front edge chamfered 2 x 2, then a ball of radius 5 rolled
    // over the chamfer between the top and front faces.
    BlockPart part;
    if (!makeBlock(part)) return 1;
    ComPtr<HostSelection> edge = part.doc->AddSelection({topFrontEdge(part.Body())});
    ComPtr<HostFeature> chamfer = part.doc->AddFeature("Chamfer", 9, 11);
    ComPtr<IUnknown> chamferTable = monikerTable();
    if (!chamferTable) return 1;
    chamfer->SetMonikerTable(chamferTable.Get());
    auto args = std::make_unique<ArgTable>(10);
    args->Set(0, chamfer->GetUnknown(), IJFeature::iid)
        .Set(1, part.base->GetUnknown(), IJFeature::iid)
        .Value(2, 41)
        .List(4, {{static_cast<IJTopoProxy*>(edge.Get()), IJTopoProxy::iid}})
        .Value(5, 2.0 * kMm);
    chamfer->SetRecompute("JMChamferFunction", std::move(args));
    RecomputeResult r = part.doc->Recompute(chamfer.Get());
    report("chamfer 2 x 2 on the top front edge", r, part.Body());
    if (FAILED(r.status)) return 1;
    r = blendTopFront(part, 5.0, {});
    report("ball r = 5 over the chamfer between the top and front faces", r, part.Body());
    if (FAILED(r.status) || !SaveBody(outDir, "ball-over-chamfer", part.Body())) return 1;

    // A fresh block, the blend held on a line along y = 3 on the top face.
    BlockPart held;
    if (!makeBlock(held)) return 1;
    const GM_vector_t ends[2] = {{{0, 3 * kMm, 10 * kMm}}, {{40 * kMm, 3 * kMm, 10 * kMm}}};
    int wire = 0;
    if (GM_TEST_make_polyline(2, ends, &wire) != GM_ERR_OK) return 1;
    r = blendTopFront(held, 2.0, {AskTags(GM_BODY_ask_edges, wire).front()});
    report("blend held on the line y = 3 of the top face", r, held.Body());
    if (FAILED(r.status)) return 1;
    return SaveBody(outDir, "held-blend", held.Body()) ? 0 : 1;
}
