// Scenario of the example host: smart bosses in a moulded box. The box 100 x
// 60 x 30 mm open at the top, 2 mm walls and floor (29,472 mm³, 11 faces),
// drawn in metres. Boss a: d 8 at (20, 20) on the rim plane, grown down to
// the floor, with a hole d 3 x 20 and four ribs 1.2 thick from 10 below the
// rim, reaching 3 beyond the boss (30,998.562 mm³, 31 faces); boss b: d 10 at
// (70, 35) with a hole d 4 x 25 and six graded, tapered ribs turned by 0.5
// (33,867.493, 59). The floor made 4 thick and the part regenerated
// (44,224.004, 59, the names kept); then boss a's rib count set to 6 through
// the property relay, its 2-D element updated from the data object and the
// part regenerated
// (44,339.782, 67): the first four ribs keep their names, the new ones carry
// the rib codes 114 and 115.
#include "example_output.h"
#include "shelled_box.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_smart_boss.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr char kBindFunction[] = "JMSmartBossFeatureEntitiesBindFunction";
using UpdateFunction = HRESULT (*)(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*);

double BossVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

bool BossReport(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    const double v = BossVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-44s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), %.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(v - expected) < 1e-3 && n == faces;
}

struct BossParts {
    ComPtr<HostFeature> feature;
    ComPtr<HostSmartBossData> data;
    ComPtr<HostSmartBoss2d> element;
    ComPtr<HostSmartBossSketch> sketch;
};

BossParts AddBoss(HostDocument* doc, int profileId, double x, double y, double diameter, int ribs, double rotation) {
    BossParts b;
    b.data = ComMake<HostSmartBossData>();
    b.data->bossDiameter = diameter * kMm;
    b.data->ribStatus = 1;
    b.data->ribCount = ribs;
    b.element = ComMake<HostSmartBoss2d>();
    b.element->record.bossDiameter = diameter * kMm;
    b.element->record.ribCount = ribs;
    b.element->record.rotationAngle = rotation;
    b.sketch = ComMake<HostSmartBossSketch>(MakePlaneRecord(MmPoint(0, 0, 30), {0, 0, 1}, {1, 0, 0}),
                                            MmPoint(x, y, 30), profileId,
                                            static_cast<IJSmartBoss2d*>(b.element.Get()), false);
    b.feature = doc->AddFeature("JMSmartBossAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(10);
    a->Set(0, b.feature->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(doc->AddPartTarget().Get()), IJBodyOwner::iid);
    a->Set(2, static_cast<IJProfile*>(b.sketch.Get()), IJProfile::iid);
    a->Value(3, 1);  // side 1: into the part
    a->Set(4, static_cast<IJSmartBossData*>(b.data.Get()), IJSmartBossData::iid);
    b.feature->SetRecompute("JMSmartBossAssocFunction", std::move(a));
    return b;
}

// The faces of the body whose smart-boss name has the key {1, id, code, rib}.
int FacesWithRibKey(int body, int profileId, int code, int rib) {
    const std::int32_t words[4] = {1, profileId, code, rib};
    int n = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (FAILED(NmAskBoundNameKey(f, kBindFunction, 0, &length, &bytes)) || !bytes) continue;
        if (length == 16 && std::memcmp(bytes, words, 16) == 0) ++n;
        NmFreeBoundNameKey(bytes);
    }
    return n;
}

}  // namespace

int RunSmartBossScenario(const char* libraryPath, const std::string& outDir) {
    std::printf("smart boss: two bosses with ribs and a hole in a moulded box\n");
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMSmartBossAssocFunction")) {
        std::printf("the smart boss is not in this build of the library\n");
        return 1;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ShelledBox box;
    if (!AddShelledBox(doc.Get(), &box)) return 1;
    ComPtr<HostFeature> cut = box.cut;
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(cut.Get()); });
    if (!BossReport("shelled box", r, doc->Part()->Body(), 29472, 11, ms)) return 1;

    BossParts bossA = AddBoss(doc.Get(), 1, 20, 20, 8, 4, 0.0);
    bossA.data->ribThickness = 1.2 * kMm;
    bossA.data->ribOffset = 10 * kMm;
    bossA.data->ribShoulder = 3 * kMm;
    bossA.data->holeStatus = 1;
    bossA.data->holeDiameter = 3 * kMm;
    bossA.data->holeDepth = 20 * kMm;
    r = Timed(&ms, [&] { return doc->Recompute(bossA.feature.Get()); });
    if (!BossReport("boss a, d 8, hole d 3 x 20, four ribs", r, doc->Part()->Body(), 30998.562, 31, ms)) return 1;

    BossParts bossB = AddBoss(doc.Get(), 2, 70, 35, 10, 6, 0.5);
    bossB.data->holeStatus = 1;
    bossB.data->holeDiameter = 4 * kMm;
    bossB.data->holeDepth = 25 * kMm;
    bossB.data->ribThickness = 1.5 * kMm;
    bossB.data->ribOffset = 5 * kMm;
    bossB.data->ribShoulder = 4 * kMm;
    bossB.data->ribGrade = 0.2;
    bossB.data->ribTaperAngle = 0.1;
    r = Timed(&ms, [&] { return doc->Recompute(bossB.feature.Get()); });
    if (!BossReport("boss b, d 10, hole d 4 x 25, six ribs", r, doc->Part()->Body(), 33867.493, 59, ms)) return 1;

    // The floor 4 thick: the cavity cut 26 deep, the bosses rebuilt on it.
    const std::vector<std::vector<int>> namesBefore = FaceNames(doc->Part()->Body());
    cut->Inputs()->Value(6, 26 * kMm);
    r = doc->Regenerate(cut.Get());
    if (FAILED(r.status)) return 1;
    if (FAILED(doc->Recompute(bossA.feature.Get()).status)) return 1;
    r = Timed(&ms, [&] { return doc->Recompute(bossB.feature.Get()); });
    if (!BossReport("floor 4 thick, regenerated", r, doc->Part()->Body(), 44224.004, 59, ms)) return 1;
    std::printf("  names kept: %s\n", FaceNames(doc->Part()->Body()) == namesBefore ? "yes" : "no");

    // Boss a's rib count through the property relay and the 2-D relay.
    auto relay = reinterpret_cast<UpdateFunction>(ReFindExport("JMPropsToSmartBossDataUpdateFunc"));
    auto toElement = reinterpret_cast<UpdateFunction>(ReFindExport("JMSmartBossDataToSmartBoss2dUpdateFunc"));
    if (!relay || !toElement) return 1;
    ArgTable dims(12);
    dims.Set(0, static_cast<IJSmartBossData*>(bossA.data.Get()), IJSmartBossData::iid);
    dims.Value(9, 6, AssocArgModified);
    auto output = ComMake<HostOutput>();
    if (FAILED(relay(12, dims.Data(), nullptr, output.Get(), nullptr, nullptr))) return 1;
    ArgTable link(2);
    link.Set(0, static_cast<IJSmartBoss2d*>(bossA.element.Get()), IJSmartBoss2d::iid);
    link.Set(1, static_cast<IJSmartBossData*>(bossA.data.Get()), IJSmartBossData::iid, AssocArgModified);
    if (FAILED(toElement(2, link.Data(), nullptr, output.Get(), nullptr, nullptr))) return 1;
    std::printf("  boss a's 2-D record: rib count %d, rotation %.3f\n", bossA.element->record.ribCount,
                bossA.element->record.rotationAngle);
    r = doc->Regenerate(bossA.feature.Get());
    if (FAILED(r.status)) return 1;
    r = Timed(&ms, [&] { return doc->Recompute(bossB.feature.Get()); });
    if (!BossReport("boss a with six ribs, regenerated", r, doc->Part()->Body(), 44339.782, 67, ms)) return 1;
    int named = 0;
    for (int code : {105, 106, 107, 108, 114, 115}) named += FacesWithRibKey(doc->Part()->Body(), 1, 110, code);
    std::printf("  outer faces of boss a's ribs named 105-108, 114, 115: %d of 6\n", named);
    if (named != 6 || bossA.element->record.ribCount != 6) return 1;
    return SaveBody(outDir, "box-with-smart-bosses", doc->Part()->Body()) ? 0 : 1;
}
