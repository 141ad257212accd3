// Scenario of the example host: the fast pattern and mirror of faces. A
// pocket 6 x 6 x 4 is cut at (10, 10) into a block 100 x 60 x 10, its faces
// are patterned 3 x 2 at spacings 20 and mirrored in the plane y = 30; the
// pattern is then regenerated with 4 x 2 occurrences and with the spacing
// along x 25, the mirror after it each time; last the block is made 120
// long and the pocket 6 deep and the part regenerated from the block. Each
// step prints its status, feature error, face count, volume (with the
// volume expected) and time, and whether the floor of occurrence (row 2,
// column 1) kept its name ids; after the upstream change also whether the
// path stored to that floor finds exactly it. The host puts the pocket's
// faces in a group before the pattern: each copy the pattern makes gets a
// group of its own five faces.
#include "example_output.h"
#include "pocketed_block.h"

#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <host/body_facts.h>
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

bool ReportFastStep(const char* name, const RecomputeResult& r, int body, double expected, int faces, double ms) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-18s status 0x%08x, feature error %3d, %2d faces, volume %9.3f (expected %9.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The pocket floor at height z centred at (cx, cy); 0 when there is none.
int FloorFace(int body, double cx, double cy, double z = 6.0) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = ToMmBox(BodyBox(f));
        if (std::fabs(b.coord[2] - z) > 1e-6 || std::fabs(b.coord[5] - z) > 1e-6) continue;
        if (std::fabs((b.coord[0] + b.coord[3]) / 2 - cx) > 1e-6 || std::fabs((b.coord[1] + b.coord[4]) / 2 - cy) > 1e-6)
            continue;
        return f;
    }
    return 0;
}

// The name ids of the pocket floor (z = 6) centred at (cx, cy); empty when
// there is none.
std::vector<int> FloorNameIds(int body, double cx, double cy, double z = 6.0) {
    const int f = FloorFace(body, cx, cy, z);
    return f ? NameInts(f) : std::vector<int>{};
}

// The path a host stores for a face (null when none can be made).
NmPath* StoredPath(int face, int body) {
    NmPath* path = nullptr;
    if (FAILED(NmCreateEntityPath(face, body, nullptr, &path, nullptr, 1))) return nullptr;
    return path;
}

// The faces of the body a stored path finds.
std::vector<int> Resolve(const NmPath* path, int body) {
    TAG_LIST bodies, found;
    bodies.Add(body);
    if (path) NmResolvePath(path, &bodies, nullptr, &found, 0, 0, 0, 0, 0, 1);
    return std::vector<int>(found.Data(), found.Data() + found.Count());
}

// The pocket's five faces at x0..x0 + 6, y 10..16 below the top.
std::vector<int> PocketFacesAt(int body, double x0) {
    std::vector<int> out;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = ToMmBox(BodyBox(f));
        if (b.coord[0] > x0 - 1e-6 && b.coord[3] < x0 + 6 + 1e-6 && b.coord[1] > 10 - 1e-6 &&
            b.coord[4] < 16 + 1e-6 && b.coord[2] > 6 - 1e-6 && b.coord[5] < 10 + 1e-6)
            out.push_back(f);
    }
    return out;
}

// The groups after the pattern: the host's group of the pocket and one of
// five faces per copy; no label left on the body.
bool ReportPocketGroups(int body, int copies) {
    const std::vector<int> groups = AskTags(GM_PART_ask_groups, body);
    int fiveFaceGroups = 0;
    for (int g : groups)
        if (AskTags(GM_GROUP_ask_entities, g).size() == 5) ++fiveFaceGroups;
    int label = 0, labels = 0;
    if (FuGetLabelAttdef(&label))
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            int n = 0;
            GM_ENTITY_ask_attribs(f, label, &n, nullptr);
            labels += n;
        }
    const bool ok = int(groups.size()) == copies + 1 && fiveFaceGroups == copies + 1 && labels == 0;
    std::printf("  the pocket's face group: %zu groups of the part (expected %d), %d of five faces, %d labels left%s\n",
                groups.size(), copies + 1, fiveFaceGroups, labels, ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no fast pattern yet), 1 on a failure.
int RunFastPatternScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMFastPatternFunction")) {
        std::printf("the fast pattern is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    bool ok = true;
    double ms = 0.0;

    const PocketedBlock part = AddPocketedBlock(doc.Get());
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(part.block.Get()); });
    ok &= ReportFastStep("block", r, doc->Part()->Body(), 60000.0, 6, ms);

    r = Timed(&ms, [&] { return doc->Recompute(part.pocket.Get()); });
    ok &= ReportFastStep("pocket", r, doc->Part()->Body(), 59856.0, 11, ms);
    // The host groups the pocket's faces: the pattern gives every copy a group.
    const std::vector<int> pocketFaces = PocketFacesAt(doc->Part()->Body(), 10.0);
    int pocketGroup = 0;
    ok &= GM_GROUP_create_from_entities(int(pocketFaces.size()), pocketFaces.data(), &pocketGroup) == GM_ERR_OK;

    // The pocket's faces in a 3 x 2 grid, 20 apart both ways.
    auto grid = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    grid->SetRectangular(3, 2, 20.0 * kMm, 20.0 * kMm);
    auto pattern = doc->AddFeature("FastPattern", 63, 6);
    auto patternArgs = std::make_unique<ArgTable>(7);
    patternArgs->Set(0, static_cast<IJFeature*>(pattern.Get()), IJFeature::iid);
    auto patternTarget = doc->AddPartTarget();
    patternArgs->Set(1, static_cast<IJBodyOwner*>(patternTarget.Get()), IJBodyOwner::iid);
    patternArgs->Set(2, static_cast<IJPatternParameters*>(grid.Get()), IJPatternParameters::iid);
    patternArgs->List(4, {{static_cast<IJFeature*>(part.pocket.Get()), IJFeature::iid, 0}});
    pattern->SetRecompute("JMFastPatternFunction", std::move(patternArgs));
    r = Timed(&ms, [&] { return doc->Recompute(pattern.Get()); });
    ok &= ReportFastStep("fast pattern 3x2", r, doc->Part()->Body(), 59136.0, 36, ms);
    const std::vector<int> floorIds = FloorNameIds(doc->Part()->Body(), 53.0, 33.0);
    ok &= ReportPocketGroups(doc->Part()->Body(), 5);
    NmPath* floorPath = StoredPath(FloorFace(doc->Part()->Body(), 53.0, 33.0), doc->Part()->Body());

    // The pocket mirrored in y = 30.
    auto plane = doc->AddRefPlane(MakePlaneRecord(MmPoint(0, 30, 0), {0, 1, 0}, {1, 0, 0}));
    auto mirror = doc->AddFeature("FastMirror", 63, 6);
    auto mirrorArgs = std::make_unique<ArgTable>(7);
    mirrorArgs->Set(0, static_cast<IJFeature*>(mirror.Get()), IJFeature::iid);
    auto mirrorTarget = doc->AddPartTarget();
    mirrorArgs->Set(1, static_cast<IJBodyOwner*>(mirrorTarget.Get()), IJBodyOwner::iid);
    mirrorArgs->Set(2, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
    mirrorArgs->List(3, {{static_cast<IJFeature*>(part.pocket.Get()), IJFeature::iid, 0}});
    mirror->SetRecompute("JMFastMirrorFunction", std::move(mirrorArgs));
    r = Timed(&ms, [&] { return doc->Recompute(mirror.Get()); });
    ok &= ReportFastStep("fast mirror y = 30", r, doc->Part()->Body(), 58992.0, 41, ms);

    // Changes to the pattern, each regenerated with the mirror after it.
    struct Change {
        const char* name;
        int n1;
        double s1;
        double floorX;  // where occurrence (2, 1)'s floor lies now
    };
    for (const Change& c : {Change{"counts 4x2", 4, 20.0, 53.0}, Change{"spacing x 25", 4, 25.0, 63.0}}) {
        grid->SetRectangular(c.n1, 2, c.s1 * kMm, 20.0 * kMm);
        r = Timed(&ms, [&] { return doc->Regenerate(pattern.Get()); });
        ok &= ReportFastStep(c.name, r, doc->Part()->Body(), 58848.0, 46, ms);
        r = Timed(&ms, [&] { return doc->Recompute(mirror.Get()); });
        ok &= ReportFastStep("  and the mirror", r, doc->Part()->Body(), 58704.0, 51, ms);
        const std::vector<int> again = FloorNameIds(doc->Part()->Body(), c.floorX, 33.0);
        const bool kept = !floorIds.empty() && again == floorIds;
        std::printf("  occurrence (2, 1)'s floor at (%g, 33) keeps its name ids: %s (%zu ids)\n", c.floorX,
                    kept ? "yes" : "no", again.size());
        ok &= kept;
    }

    // Upstream: the block 120 long and the pocket 6 deep, the part
    // regenerated from the block; 72000 - 9 x 216.
    part.blockProfile->Reshape(1, MmPoint(0, 0, 0), MmPoint(120, 0, 0));
    part.blockProfile->Reshape(2, MmPoint(120, 0, 0), MmPoint(120, 60, 0));
    part.blockProfile->Reshape(3, MmPoint(120, 60, 0), MmPoint(0, 60, 0));
    part.pocket->Inputs()->ValueAt(6)->SetValue(6.0 * kMm);
    r = Timed(&ms, [&] {
        RecomputeResult last = doc->Regenerate(part.block.Get());
        for (HostFeature* next : {part.pocket.Get(), pattern.Get(), mirror.Get()})
            if (SUCCEEDED(last.status)) last = doc->Recompute(next);
        return last;
    });
    ok &= ReportFastStep("block 120, depth 6", r, doc->Part()->Body(), 70056.0, 51, ms);
    const int floor = FloorFace(doc->Part()->Body(), 63.0, 33.0, 4.0);
    const bool kept = floor && !floorIds.empty() && NameInts(floor) == floorIds;
    const bool found = floor && Resolve(floorPath, doc->Part()->Body()) == std::vector<int>{floor};
    std::printf("  occurrence (2, 1)'s floor at (63, 33, 4) keeps its name ids: %s; its stored path finds it: %s\n",
                kept ? "yes" : "no", found ? "yes" : "no");
    ok &= kept && found;
    NmFreePath(floorPath);

    ok &= SaveBody(outDir, "fast-pattern", doc->Part()->Body());
    return ok ? 0 : 1;
}
