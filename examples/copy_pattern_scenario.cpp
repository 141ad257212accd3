// Scenario of the example host: patterns that copy whole features. A boss
// 6 x 6 x 5 stands at (10, 10) on a block 100 x 60 x 10; a smart pattern
// copies it three times along x, 20 apart, and a mirror copy copies it into
// the other half of the block (plane y = 30); the host recomputes the copies.
// Then the boss grows to 8 high and the pattern to four: the copies follow,
// re-created in place, and occurrence 2 keeps the name of its top face.
// The host records the smart pattern's attributes: read back from its top
// face after each run, occurrence 2 gives its own five faces.
// Each step prints status, feature error, faces, volume (with the volume
// expected) and time.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include "pattern/PatternAttributes.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

bool ReportCopyStep(const char* name, HRESULT status, int featureError, int body, double expected, int faces,
                    double ms) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = std::fabs(v - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, volume %9.3f (expected %9.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(status), featureError, n, v, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The inputs of a feature-copy pattern of the boss.
std::unique_ptr<ArgTable> CopyPatternInputs(HostCopyPatternNode* pattern, HostBodyOwner* base, IUnknown* definition,
                                            const IID& iid, IUnknown* parent, int parents, int reference) {
    auto args = std::make_unique<ArgTable>(7);
    args->Set(0, static_cast<IJFeature*>(pattern), IJFeature::iid, AssocArgModified);
    args->Set(1, static_cast<IJBodyOwner*>(base), IJBodyOwner::iid);
    args->Set(2, definition, iid);
    args->List(parents, {{parent, IJFeature::iid, 0}});
    args->Set(reference, parent, IJFeature::iid);
    return args;
}

// The first name of the flat face of the part body at height z whose box
// is centred at (cx, cy): its name id and the naming id of the feature that
// named it (NmNoNameId twice: no such face or no name). A top face is a cap
// (name id 0): the feature id tells whose cap it is.
struct FaceName {
    int nameId = NmNoNameId;
    int featureId = NmNoNameId;
    bool operator==(const FaceName& o) const { return nameId == o.nameId && featureId == o.featureId; }
};

// The flat face of the part body at height z whose box is centred at
// (cx, cy) (0: none).
int TopFace(int body, double cx, double cy, double z) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = ToMmBox(BodyBox(f));
        if (std::fabs(b.coord[2] - z) > 1e-6 || std::fabs(b.coord[5] - z) > 1e-6) continue;
        if (std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) > 1e-6 || std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) > 1e-6)
            continue;
        return f;
    }
    return 0;
}

FaceName TopFaceName(int body, double cx, double cy, double z) {
    if (const int f = TopFace(body, cx, cy, z)) {
        FaceName name;
        int count = 0;
        if (NmAskNameIds(f, &name.nameId, 1, 1, nullptr, &count) != 0 || count == 0) return FaceName{};
        if (NmAskFeatureIds(f, &name.featureId, 1, 1, nullptr, &count) != 0 || count == 0) return FaceName{};
        return name;
    }
    return FaceName{};
}

// Reads back, through the library's exported readers, the occurrence whose
// face is given and the faces it made; true when it is the expected
// occurrence and its faces all lie within x0..x1.
bool ReportOccurrenceFaces(int face, int expectedIndex, std::size_t expectedFaces, double x0, double x1) {
    using FromEntity = HRESULT (*)(int, std::vector<PatternOccurrenceRecord>*);
    using EntitiesOf = HRESULT (*)(int, const PatternOccurrenceRecord*, TAG_LIST*);
    auto fromEntity = reinterpret_cast<FromEntity>(ReFindExport("QXGetPatternOccurrenceFromEntity"));
    auto entitiesOf = reinterpret_cast<EntitiesOf>(ReFindExport("QXGetPatternOccurrenceEntitiesFromEntity"));
    std::vector<PatternOccurrenceRecord> records;
    TAG_LIST entities;
    if (!face || !fromEntity || !entitiesOf || fromEntity(face, &records) != S_OK || records.size() != 1 ||
        entitiesOf(face, &records[0], &entities) != S_OK) {
        std::printf("  the pattern attributes give no occurrence  <-- FAILED\n");
        return false;
    }
    std::size_t faces = 0;
    bool inside = true;
    for (int i = 0; i < entities.Count(); ++i) {
        int cls = 0;
        if (GM_ENTITY_ask_class(entities[i], &cls) != GM_ERR_OK || cls != GM_CLASS_face) continue;
        ++faces;
        const GM_box_t b = ToMmBox(BodyBox(entities[i]));
        inside &= b.coord[0] > x0 - 1e-6 && b.coord[3] < x1 + 1e-6;
    }
    const bool ok = records[0].index == expectedIndex && faces == expectedFaces && inside;
    std::printf("  the pattern attributes give occurrence %d: %zu faces, %s x %g..%g%s\n", records[0].index, faces,
                inside ? "all within" : "NOT all within", x0, x1, ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs the scenario; 0 when it ran as expected (or the library has no
// feature-copy pattern yet), 1 on a failure.
int RunCopyPatternScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMSmartPatternFunction")) {
        std::printf("the feature-copy patterns are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    bool ok = true;
    double ms = 0.0;

    auto blockProfile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    blockProfile->Line(MmPoint(0, 0, 0), MmPoint(100, 0, 0)).Line(MmPoint(100, 0, 0), MmPoint(100, 60, 0));
    blockProfile->Line(MmPoint(100, 60, 0), MmPoint(0, 60, 0)).Line(MmPoint(0, 60, 0), MmPoint(0, 0, 0));
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(blockProfile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    blockArgs->Unhold(ComIdentity(block->GetUnknown()));
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    ok &= ReportCopyStep("block", r.status, r.featureError, doc->Part()->Body(), 60000.0, 6, ms);

    auto bossProfile = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
    bossProfile->Line(MmPoint(10, 10, 10), MmPoint(16, 10, 10)).Line(MmPoint(16, 10, 10), MmPoint(16, 16, 10));
    bossProfile->Line(MmPoint(16, 16, 10), MmPoint(10, 16, 10)).Line(MmPoint(10, 16, 10), MmPoint(10, 10, 10));
    auto boss = doc->AddFeature("Boss", 1, 13);
    auto target = doc->AddPartTarget();
    auto bossArgs = std::make_unique<ArgTable>(21);
    bossArgs->Set(0, static_cast<IJFeature*>(boss.Get()), IJFeature::iid);
    bossArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    bossArgs->List(2, {{static_cast<IJProfileObject*>(bossProfile.Get()), IJProfileObject::iid, 0}});
    bossArgs->Value(3, 13).Value(4, 2).Value(6, 5.0 * kMm);
    bossArgs->Unhold(ComIdentity(boss->GetUnknown()));
    boss->SetRecompute("JMProtrusionFunction", std::move(bossArgs));
    boss->SetArgumentId(1, 1);
    r = Timed(&ms, [&] { return doc->Recompute(boss.Get()); });
    ok &= ReportCopyStep("boss 6 x 6 x 5", r.status, r.featureError, doc->Part()->Body(), 60180.0, 11, ms);

    // The part holds its features; patterns are features of the document.
    ComPtr<HostCopyPatternNode> part = ComMake<HostCopyPatternNode>("Part");
    ReSetContainerObject(boss->GetUnknown(), 0, static_cast<IJFeature*>(part.Get()));
    part->AddObject(boss->GetUnknown(), 0);
    ComPtr<HostOutput> output = ComMake<HostOutput>();

    ComPtr<HostCopyPatternNode> smart = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostCopyPatternNode> mirror = ComMake<HostCopyPatternNode>("Mirror", 8);
    for (HostCopyPatternNode* pattern : {smart.Get(), mirror.Get()}) {
        pattern->anchor = ComPtr<IUnknown>(boss->GetUnknown());
        doc->Register(static_cast<IJFeature*>(pattern), CLSID_OccurrenceGroup);
    }
    auto grid = doc->AddPattern(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
    grid->SetRectangular(3, 1, 20.0 * kMm, 0.0);
    // The smart pattern's definition: the host records its pattern
    // attributes (one move of 20 along x per occurrence).
    auto definition = doc->AddPatternFeature(kPatternKindRectangular, 0);
    definition->AddParent(boss->GetUnknown());
    definition->SetParameterObject(static_cast<IJPatternParameters*>(grid.Get()), 0);
    const auto setMoves = [&](int count) {
        std::vector<std::vector<double>> moves;
        for (int i = 0; i < count; ++i) moves.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 20.0 * kMm * i, 0, 0, 1});
        definition->SetMatrices(moves);
    };
    setMoves(3);
    smart->definition = definition;
    smart->namingId = doc->Register(static_cast<IJFeature*>(smart.Get()), CLSID_OccurrenceGroup);
    auto plane = doc->AddRefPlane(MakePlaneRecord(MmPoint(0, 30, 0), {0, 1, 0}, {1, 0, 0}));
    auto smartInputs = CopyPatternInputs(smart.Get(), target.Get(), static_cast<IJPatternParameters*>(grid.Get()),
                                         IJPatternParameters::iid, boss->GetUnknown(), 4, 5);
    auto mirrorInputs = CopyPatternInputs(mirror.Get(), target.Get(), static_cast<IJPlane*>(plane.Get()),
                                          IJPlane::iid, boss->GetUnknown(), 3, 4);
    const auto runPattern = [&](const char* name, bool isMirror, double volume, int faces) {
        output->Clear();
        ArgTable& inputs = isMirror ? *mirrorInputs : *smartInputs;
        HostCopyPatternNode* pattern = isMirror ? mirror.Get() : smart.Get();
        const char* function = isMirror ? "JMMirrorCopyFunction" : "JMSmartPatternFunction";
        CopyPatternPass pass =
            Timed(&ms, [&] { return RecomputeCopyPattern(doc.Get(), pattern, function, inputs, output.Get()); });
        ok &= ReportCopyStep(name, pass.status, pass.occurrence.featureError, doc->Part()->Body(), volume, faces, ms);
        std::printf("  %d occurrence features recomputed\n", pass.recomputed);
        ok &= pass.status == JM_S_OCCURRENCES_CHANGED && pass.failedOccurrence < 0 && pass.attributes == S_OK;
    };

    runPattern("smart pattern 3 x 20", false, 60540.0, 21);
    ok &= ReportOccurrenceFaces(TopFace(doc->Part()->Body(), 53, 13, 15), 2, 5, 50, 56);
    runPattern("mirror copy y = 30", true, 60720.0, 26);
    // occurrence 2 of the pattern: the boss copied to x 50..56
    const FaceName topName = TopFaceName(doc->Part()->Body(), 53, 13, 15);
    ok &= topName.featureId != NmNoNameId;
    const auto reportName = [&](const FaceName& now) {
        std::printf("  occurrence 2's top face %s its name (name id %d of feature %d, now %d of feature %d)\n",
                    now == topName ? "kept" : "LOST", topName.nameId, topName.featureId, now.nameId, now.featureId);
        return now == topName;
    };

    // The boss grows to 8: the host regenerates it and the two patterns after it.
    boss->Inputs()->ValueAt(6)->SetValue(8.0 * kMm);
    r = Timed(&ms, [&] { return doc->Regenerate(boss.Get()); });
    ok &= SUCCEEDED(r.status);
    runPattern("pattern, boss 8 high", false, 60000.0 + 3 * 288.0, 21);
    ok &= ReportOccurrenceFaces(TopFace(doc->Part()->Body(), 53, 13, 18), 2, 5, 50, 56);
    runPattern("mirror, boss 8 high", true, 61152.0, 26);
    ok &= reportName(TopFaceName(doc->Part()->Body(), 53, 13, 18));

    // Four along x: the host takes the part back to the boss and runs both again.
    GM_PMARK_goto(boss->EndMark());
    doc->Part()->SetBody(boss->ResultBody());
    grid->SetRectangular(4, 1, 20.0 * kMm, 0.0);
    setMoves(4);
    smartInputs->AddFlags(0, AssocArgModified);
    mirrorInputs->AddFlags(0, AssocArgModified);
    runPattern("pattern, count 4", false, 60000.0 + 4 * 288.0, 26);
    ok &= ReportOccurrenceFaces(TopFace(doc->Part()->Body(), 53, 13, 18), 2, 5, 50, 56);
    runPattern("mirror, count 4", true, 61440.0, 31);
    ok &= reportName(TopFaceName(doc->Part()->Body(), 53, 13, 18));

    for (HostCopyPatternNode* pattern : {smart.Get(), mirror.Get()}) doc->Unregister(static_cast<IJFeature*>(pattern));
    ReSetContainerObject(boss->GetUnknown(), 0, nullptr);

    ok &= SaveBody(outDir, "copy-pattern", doc->Part()->Body());
    return ok ? 0 : 1;
}
