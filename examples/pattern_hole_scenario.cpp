// Scenario of the example host: hole data on pattern copies. A pocket
// 6 x 6 x 4 cut at (10, 10) into a block 100 x 60 x 10 is made a hole: its
// four walls carry a hole attribute (walls as the first face list, the
// floor as the fourth, the axis from (13, 13, 10) down). The pocket's faces
// are patterned 3 x 1 at spacing 20, then the whole part is patterned twice
// along x at spacing 120. For every pocket the scenario prints the axis its
// walls' attribute gives and whether its lists name that pocket's own walls
// and floor.
#include "example_output.h"
#include "pocketed_block.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

using WriteHoleAttribute = int (*)(IUnknown*, double, int, int*, int, int*, int, int*, int, int*, int,
                                   const tagGPosition*, const tagGVector*, int, double, int);
using ReadHoleAttribute = int (*)(int, int, int*, int**, int*, int**, int*, int**, int*, int**, int*, IUnknown**,
                                  int*, tagGPosition*, tagGVector*, void*);
using FaceHoleAttributes = int (*)(int, TAG_LIST*);

constexpr double kPocketTop = 10.0, kPocketFloor = 6.0, kPocketHalf = 3.0;

bool ReportPatternHoleStep(const char* name, const RecomputeResult& r, int body, double expected, int faces) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, volume %10.3f (expected %10.3f, %2d faces)%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ok ? "" : "  <-- FAILED");
    return ok;
}

// The walls (z 6..10) and the floor (z = 6) of the pocket around (cx, cy).
void PocketFaces(int body, double cx, double cy, std::vector<int>* walls, int* floor) {
    walls->clear();
    *floor = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = ToMmBox(BodyBox(f));
        if (b.coord[0] < cx - kPocketHalf - 1e-6 || b.coord[3] > cx + kPocketHalf + 1e-6 ||
            b.coord[1] < cy - kPocketHalf - 1e-6 || b.coord[4] > cy + kPocketHalf + 1e-6 ||
            std::fabs(b.coord[2] - kPocketFloor) > 1e-6)
            continue;
        if (std::fabs(b.coord[5] - kPocketTop) < 1e-6) walls->push_back(f);
        if (std::fabs(b.coord[5] - kPocketFloor) < 1e-6) *floor = f;
    }
    std::sort(walls->begin(), walls->end());
}

// Prints what the hole attribute of the pocket's first wall gives; true
// when the axis starts at (cx, cy, 10) pointing down and the lists name the
// pocket's own walls and floor.
bool ReportPocketHole(int body, double cx, double cy, ReadHoleAttribute read, FaceHoleAttributes gather) {
    std::vector<int> walls;
    int floor = 0;
    PocketFaces(body, cx, cy, &walls, &floor);
    bool ok = walls.size() == 4 && floor != 0;
    TAG_LIST attributes;
    if (ok) ok = gather(walls[0], &attributes) == 0 && attributes.ValidCount() == 1;
    int counts[4] = {0, 0, 0, 0};
    int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    int endFlag = 0, version = 0;
    IUnknown* data = nullptr;
    tagGPosition origin{};
    tagGVector direction{};
    if (ok)
        ok = read(walls[0], attributes[0], &counts[0], &lists[0], &counts[1], &lists[1], &counts[2], &lists[2],
                  &counts[3], &lists[3], &endFlag, &data, &version, &origin, &direction, nullptr) == 0;
    if (data) data->Release();
    origin = {ToMm(origin.x), ToMm(origin.y), ToMm(origin.z)};
    std::vector<int> listed(lists[0], lists[0] + counts[0]);
    std::sort(listed.begin(), listed.end());
    const bool own = ok && listed == walls && counts[3] == 1 && lists[3][0] == floor;
    for (int* l : lists) GM_MEMORY_free(l);
    ok = ok && own && std::fabs(origin.x - cx) < 1e-6 && std::fabs(origin.y - cy) < 1e-6 &&
         std::fabs(origin.z - kPocketTop) < 1e-6 && std::fabs(direction.z + 1) < 1e-9;
    std::printf("  pocket at (%5.1f, %4.1f): hole axis from (%6.2f, %5.2f, %5.2f) along (%g, %g, %g), lists name "
                "its own walls and floor: %s%s\n",
                cx, cy, origin.x, origin.y, origin.z, direction.x, direction.y, direction.z, own ? "yes" : "no",
                ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs the scenario; 0 when it ran as expected (or the library has no fast
// pattern or hole attribute yet), 1 on a failure.
int RunPatternHoleScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMFastPatternFunction") ||
        !ReFindExport("JMBodyPatternFunction")) {
        std::printf("the fast and body patterns are not in this build of the library\n");
        return 0;
    }
    auto write = reinterpret_cast<WriteHoleAttribute>(ReFindExport("QXSetHoleInfoIntoAttribute"));
    auto read = reinterpret_cast<ReadHoleAttribute>(ReFindExport("QXGetHoleInfoForGivenAttribute"));
    auto gather = reinterpret_cast<FaceHoleAttributes>(ReFindExport("QXGetFaceThreadAttributes"));
    if (!write || !read || !gather) {
        std::printf("the hole attribute is not in this build of the library\n");
        return 0;
    }
    RegisterHoleDataClass();
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::printf("hole data on pattern copies: a pocket 6 x 6 x 4 at (10, 10) in a block 100 x 60 x 10, made a hole\n");

    const PocketedBlock part = AddPocketedBlock(doc.Get());
    RecomputeResult r = doc->Recompute(part.block.Get());
    bool ok = ReportPatternHoleStep("  block", r, doc->Part()->Body(), 60000.0, 6);

    r = doc->Recompute(part.pocket.Get());
    ok &= ReportPatternHoleStep("  pocket", r, doc->Part()->Body(), 59856.0, 11);

    std::vector<int> walls;
    int floor = 0;
    PocketFaces(doc->Part()->Body(), 13, 13, &walls, &floor);
    ComPtr<HostHoleData> data = ComMake<HostHoleData>();
    data->values.holeType = 1;
    data->values.holeDiameter = 6 * kMm;
    data->values.holeDepth = 4 * kMm;
    const tagGPosition origin = MmPoint(13, 13, kPocketTop);
    const tagGVector down{0, 0, -1};
    const int written = walls.size() == 4 && floor
                            ? write(data->GetUnknown(), 0.0, 4, walls.data(), 0, nullptr, 0, nullptr, 1, &floor, 1,
                                    &origin, &down, 0, 0.0, 2)
                            : -1;
    std::printf("  hole attribute on the pocket's walls: %s\n", written == 0 ? "written" : "not written  <-- FAILED");
    ok &= written == 0;

    // The pocket's faces three times along x, 20 apart.
    auto row = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    row->SetRectangular(3, 1, 20.0 * kMm, 0.0);
    auto fast = doc->AddFeature("FastPattern", 63, 6);
    auto fastArgs = std::make_unique<ArgTable>(7);
    fastArgs->Set(0, static_cast<IJFeature*>(fast.Get()), IJFeature::iid);
    auto fastTarget = doc->AddPartTarget();
    fastArgs->Set(1, static_cast<IJBodyOwner*>(fastTarget.Get()), IJBodyOwner::iid);
    fastArgs->Set(2, static_cast<IJPatternParameters*>(row.Get()), IJPatternParameters::iid);
    fastArgs->List(4, {{static_cast<IJFeature*>(part.pocket.Get()), IJFeature::iid, 0}});
    fast->SetRecompute("JMFastPatternFunction", std::move(fastArgs));
    r = doc->Recompute(fast.Get());
    ok &= ReportPatternHoleStep("  fast pattern 3x1", r, doc->Part()->Body(), 59568.0, 21);
    for (double cx : {13.0, 33.0, 53.0}) ok &= ReportPocketHole(doc->Part()->Body(), cx, 13, read, gather);

    // The whole part twice along x, 120 apart: a second lump.
    auto pair = doc->AddPattern(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    pair->SetRectangular(2, 1, 120.0 * kMm, 0.0);
    auto whole = doc->AddFeature("BodyPattern", 62, 1);
    auto wholeArgs = std::make_unique<ArgTable>(7);
    wholeArgs->Set(0, static_cast<IJFeature*>(whole.Get()), IJFeature::iid);
    auto wholeTarget = doc->AddPartTarget();
    wholeArgs->Set(1, static_cast<IJBodyOwner*>(wholeTarget.Get()), IJBodyOwner::iid);
    wholeArgs->Set(2, static_cast<IJPatternParameters*>(pair.Get()), IJPatternParameters::iid);
    whole->SetRecompute("JMBodyPatternFunction", std::move(wholeArgs));
    r = doc->Recompute(whole.Get());
    ok &= ReportPatternHoleStep("  body pattern 2x1", r, doc->Part()->Body(), 119136.0, 42);
    for (double cx : {13.0, 33.0, 53.0, 133.0, 153.0, 173.0})
        ok &= ReportPocketHole(doc->Part()->Body(), cx, 13, read, gather);

    ok &= SaveBody(outDir, "pattern-holes", doc->Part()->Body());
    return ok ? 0 : 1;
}
