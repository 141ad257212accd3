// Scenario of the example host: a 40 x 30 x 10 block whose two vertical
// edges at (40, 0) and (0, 0) are rounded with radius 2 through a stored
// path, then the block is regenerated 25 high with a 10 x 5 notch cut into
// its top side and the round recomputed: the round stays on the same edges
// and its blend faces keep their names. The rounded block is written as
// STEP and as a drawing.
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

// The name ids of the cylindrical faces, in face order.
std::vector<int> blendNameIds(int body) {
    std::vector<int> ids;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        int surf = 0, cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        if (cls != GM_CLASS_cyl) continue;
        int id[4] = {0};
        int n = 0;
        NmAskNameIds(f, id, 4, 1, nullptr, &n);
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

int RunRoundScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMRoundFunction")) {
        std::printf("JMRoundFunction is not in this build of the library\n");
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
    const int body = doc->Part()->Body();

    // The edge set: a stored compound path of the two vertical edges.
    NmPath* compound = nullptr;
    NmCreateCompoundPath(&compound);
    for (auto [x, y] : {std::pair{40.0, 0.0}, std::pair{0.0, 0.0}}) {
        NmPath* path = nullptr;
        if (FAILED(NmCreateEntityPath(VerticalEdgeAt(body, x, y), body, doc->Domain(), &path, nullptr, 0))) return 1;
        NmAddToCompoundPath(compound, path);
        NmFreePath(path);
    }
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(compound, &length, &bytes);
    ComPtr<HostSelection> edges = doc->AddSelection({});
    edges->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(compound);

    ComPtr<HostFeature> round = doc->AddFeature("Round", 10, 13);
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> table;
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
    if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
        FAILED(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, table.AsOut())))
        return 1;
    round->SetMonikerTable(table.Get());
    auto kind = doc->AddValue(1.0), radius = doc->AddValue(2.0 * kMm);
    auto args = std::make_unique<ArgTable>(13);
    args->Set(0, round->GetUnknown(), IJFeature::iid)
        .Set(1, base->GetUnknown(), IJFeature::iid)
        .List(2, {{static_cast<IJTopoProxy*>(edges.Get()), IJTopoProxy::iid}})
        .List(3, {{static_cast<IJValue*>(kind.Get()), IJValue::iid}})
        .List(4, {{static_cast<IJValue*>(radius.Get()), IJValue::iid}})
        .List(5, {})
        .List(6, {})
        .List(7, {})
        .List(8, {})
        .List(9, {});
    round->SetRecompute("JMRoundFunction", std::move(args));
    r = doc->Recompute(round.Get());
    report("round r = 2 on the vertical edges at (40, 0) and (0, 0)", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    const std::vector<int> names = blendNameIds(doc->Part()->Body());

    // The block regenerated 25 high with a notch in its top side (the piece
    // at x > 25 keeps the side's id, four new lines follow it), the round
    // recomputed on it.
    height->SetValue(25.0 * kMm);
    profile->Reshape(3, MmPoint(40, 30, 0), MmPoint(25, 30, 0));
    int after = 3;
    const tagGPosition notch[] = {MmPoint(25, 30, 0), MmPoint(25, 25, 0), MmPoint(15, 25, 0), MmPoint(15, 30, 0),
                                  MmPoint(0, 30, 0)};
    for (int i = 0; i < 4; ++i) after = profile->InsertLineAfter(after, notch[i], notch[i + 1]);
    r = doc->Regenerate(base.Get());
    if (FAILED(r.status)) return 1;
    r = doc->Recompute(round.Get());
    report("after the height change and the notch", r, doc->Part()->Body());
    const bool kept = blendNameIds(doc->Part()->Body()) == names && names.size() == 2;
    std::printf("blend faces kept their name ids: %s\n", kept ? "yes" : "no");
    if (FAILED(r.status) || !kept) return 1;
    return SaveBody(outDir, "rounded-block", doc->Part()->Body()) ? 0 : 1;
}
