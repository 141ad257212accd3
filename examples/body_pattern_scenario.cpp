// Scenario of the example host: body patterns. A 10 x 10 x 10 block is
// patterned three times along x at a spacing of 15, the pattern regenerated
// with four occurrences (the first copy's faces keep their names), and the
// whole part then mirrored in the plane x = 5, where the mirror image of the
// block falls onto the block itself. Each feature's status, feature error,
// face count and volume are printed with the volume expected; the final
// body is written as STEP and as a drawing.
#include "example_output.h"

#include <host/body_facts.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

bool Report(const char* name, const RecomputeResult& r, int body, double expected, int faces, double ms) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-18s status 0x%08x, feature error %3d, %2d faces, volume %9.3f (expected %9.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The name ids of the body's face in the plane x = at, in millimetres
// (empty: none).
std::vector<int> NameIdsOfFaceAtX(int body, double at) {
    std::vector<int> ids;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = BodyBox(f);
        if (std::fabs(b.coord[0] - at * kMm) < 1e-9 && std::fabs(b.coord[3] - at * kMm) < 1e-9) {
            ids = NameInts(f);
            break;
        }
    }
    return ids;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no body pattern yet), 1 on a failure.
int RunBodyPatternScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMBodyPatternFunction")) {
        std::printf("the body pattern is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    bool ok = true;
    double ms = 0.0;

    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Line(MmPoint(0, 0, 0), MmPoint(10, 0, 0));
    profile->Line(MmPoint(10, 0, 0), MmPoint(10, 10, 0));
    profile->Line(MmPoint(10, 10, 0), MmPoint(0, 10, 0));
    profile->Line(MmPoint(0, 10, 0), MmPoint(0, 0, 0));
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    ok &= Report("block", r, doc->Part()->Body(), 1000.0, 6, ms);

    // Three occurrences along x, 15 apart: three lumps of one body.
    auto pattern = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    pattern->SetRectangular(3, 1, 15.0 * kMm, 0.0);
    auto row = doc->AddFeature("BodyPattern", 62, 1);
    auto rowArgs = std::make_unique<ArgTable>(7);
    rowArgs->Set(0, static_cast<IJFeature*>(row.Get()), IJFeature::iid);
    auto target = doc->AddPartTarget();
    rowArgs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    rowArgs->Set(2, static_cast<IJPatternParameters*>(pattern.Get()), IJPatternParameters::iid);
    row->SetRecompute("JMBodyPatternFunction", std::move(rowArgs));
    r = Timed(&ms, [&] { return doc->Recompute(row.Get()); });
    ok &= Report("pattern 3", r, doc->Part()->Body(), 3000.0, 18, ms);
    const std::vector<int> firstCopy = NameIdsOfFaceAtX(doc->Part()->Body(), 25.0);

    // Four occurrences: the first copy's far face keeps its name.
    pattern->SetRectangular(4, 1, 15.0 * kMm, 0.0);
    r = Timed(&ms, [&] { return doc->Regenerate(row.Get()); });
    ok &= Report("pattern 4", r, doc->Part()->Body(), 4000.0, 24, ms);
    const std::vector<int> again = NameIdsOfFaceAtX(doc->Part()->Body(), 25.0);
    const bool kept = !firstCopy.empty() && again == firstCopy;
    std::printf("  the first copy's face x = 25 keeps its names: %s (%zu name ids)\n", kept ? "yes" : "no",
                again.size());
    ok &= kept;

    // The part mirrored in x = 5: the block's image is the block itself,
    // the three copies go to x -15 .. -5, -30 .. -20 and -45 .. -35.
    auto plane = doc->AddRefPlane(MakePlaneRecord(MmPoint(5, 0, 0), {1, 0, 0}, {0, 1, 0}));
    auto mirror = doc->AddFeature("BodyMirror", 62, 1);
    auto mirrorArgs = std::make_unique<ArgTable>(7);
    mirrorArgs->Set(0, static_cast<IJFeature*>(mirror.Get()), IJFeature::iid);
    auto mirrorTarget = doc->AddPartTarget();
    mirrorArgs->Set(1, static_cast<IJBodyOwner*>(mirrorTarget.Get()), IJBodyOwner::iid);
    mirrorArgs->Set(2, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
    mirror->SetRecompute("JMBodyPatternFunction", std::move(mirrorArgs));
    r = Timed(&ms, [&] { return doc->Recompute(mirror.Get()); });
    ok &= Report("mirror x = 5", r, doc->Part()->Body(), 7000.0, 42, ms);

    ok &= SaveBody(outDir, "body-pattern", doc->Part()->Body());
    return ok ? 0 : 1;
}
