// Scenario of the example host: patterns that copy whole features. A pocket
// 6 x 6 x 4 is cut at (10, 10) into a block 100 x 60 x 10; a smart pattern
// copies it three times along x, 20 apart (the host recomputes the two
// copies); a mirror copy copies it into the other half of the block (plane
// y = 30). Each step prints status, feature error, faces, volume (with the volume
// expected) and time.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

bool ReportCopyStep(const char* name, HRESULT status, int featureError, int body, double expected, int faces,
                    double ms) {
    const double v = BodyVolume(body);
    const int n = BodyFaceCount(body);
    const bool ok = std::fabs(v - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, volume %9.3f (expected %9.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(status), featureError, n, v, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The inputs of a feature-copy pattern of the pocket.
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
    blockProfile->Line({0, 0, 0}, {100, 0, 0}).Line({100, 0, 0}, {100, 60, 0});
    blockProfile->Line({100, 60, 0}, {0, 60, 0}).Line({0, 60, 0}, {0, 0, 0});
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(blockProfile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 10.0);
    blockArgs->Unhold(ComIdentity(block->GetUnknown()));
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    ok &= ReportCopyStep("block", r.status, r.featureError, doc->Part()->Body(), 60000.0, 6, ms);

    auto pocketProfile = doc->AddProfile(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
    pocketProfile->Line({10, 10, 10}, {16, 10, 10}).Line({16, 10, 10}, {16, 16, 10});
    pocketProfile->Line({16, 16, 10}, {10, 16, 10}).Line({10, 16, 10}, {10, 10, 10});
    auto pocket = doc->AddFeature("Pocket", 1, 13);
    auto target = doc->AddPartTarget();
    auto pocketArgs = std::make_unique<ArgTable>(21);
    pocketArgs->Set(0, static_cast<IJFeature*>(pocket.Get()), IJFeature::iid);
    pocketArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    pocketArgs->List(2, {{static_cast<IJProfileObject*>(pocketProfile.Get()), IJProfileObject::iid, 0}});
    pocketArgs->Value(3, 13).Value(4, 1).Value(6, 4.0);
    pocketArgs->Unhold(ComIdentity(pocket->GetUnknown()));
    pocket->SetRecompute("JMCutoutFunction", std::move(pocketArgs));
    pocket->SetArgumentId(1, 1);
    r = Timed(&ms, [&] { return doc->Recompute(pocket.Get()); });
    ok &= ReportCopyStep("pocket", r.status, r.featureError, doc->Part()->Body(), 59856.0, 11, ms);

    // The part holds its features; patterns are features of the document.
    ComPtr<HostCopyPatternNode> part = ComMake<HostCopyPatternNode>("Part");
    ReSetContainerObject(pocket->GetUnknown(), 0, static_cast<IJFeature*>(part.Get()));
    part->AddObject(pocket->GetUnknown(), 0);
    ComPtr<HostOutput> output = ComMake<HostOutput>();

    struct Step {
        const char* name;
        bool mirror;
        double spacing;
        double volume;
        int faces;
    };
    const Step steps[] = {
        {"smart pattern 3 x 20", false, 20.0, 59568.0, 21},
        {"mirror copy y = 30", true, 0.0, 59424.0, 26},
    };
    for (const Step& s : steps) {
        ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>(s.name, s.mirror ? 6 : 5);
        pattern->anchor = ComPtr<IUnknown>(pocket->GetUnknown());
        IUnknown* patternUnknown = static_cast<IJFeature*>(pattern.Get());
        doc->Register(patternUnknown, CLSID_OccurrenceGroup);
        auto grid = doc->AddPattern(MakePlaneRecord({0, 0, 10}, {0, 0, 1}, {1, 0, 0}));
        grid->SetRectangular(3, 1, s.spacing, 0.0);
        auto plane = doc->AddRefPlane(MakePlaneRecord({0, 30, 0}, {0, 1, 0}, {1, 0, 0}));
        auto inputs = s.mirror ? CopyPatternInputs(pattern.Get(), target.Get(), static_cast<IJPlane*>(plane.Get()),
                                                   IJPlane::iid, pocket->GetUnknown(), 3, 4)
                               : CopyPatternInputs(pattern.Get(), target.Get(),
                                                   static_cast<IJPatternParameters*>(grid.Get()),
                                                   IJPatternParameters::iid, pocket->GetUnknown(), 4, 5);
        output->Clear();
        const char* function = s.mirror ? "JMMirrorCopyFunction" : "JMSmartPatternFunction";
        CopyPatternPass pass =
            Timed(&ms, [&] { return RecomputeCopyPattern(doc.Get(), pattern.Get(), function, *inputs, output.Get()); });
        ok &= ReportCopyStep(s.name, pass.status, pass.occurrence.featureError, doc->Part()->Body(), s.volume,
                             s.faces, ms);
        std::printf("  %d occurrence features recomputed\n", pass.recomputed);
        ok &= pass.status == JM_S_OCCURRENCES_CHANGED && pass.failedOccurrence < 0;
        doc->Unregister(patternUnknown);
    }
    ReSetContainerObject(pocket->GetUnknown(), 0, nullptr);

    ok &= SaveBody(outDir, "copy-pattern", doc->Part()->Body());
    return ok ? 0 : 1;
}
