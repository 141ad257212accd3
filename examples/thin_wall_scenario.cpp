// Scenario of the example host: thin walls. A 40 x 30 x 20 block (24000)
// hollowed with its top open: walls 2 inside, 2 outside, 2 about its faces,
// and 2 inside with a bottom 4 thick; each on a block of its own.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

double ThinWallVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return v;
}

// The face of the body whose box centre is nearest the point.
int ThinWallFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                    (b.coord[2] + b.coord[5]) / 2 - z);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

struct ThinWallRun {
    const char* what;
    double side;
    std::optional<double> bottom;
    double expected;
};

bool RunThinWall(const ThinWallRun& run) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p->Line({0, 0, 0}, {40, 0, 0}).Line({40, 0, 0}, {40, 30, 0});
    p->Line({40, 30, 0}, {0, 30, 0}).Line({0, 30, 0}, {0, 0, 0});
    ComPtr<HostFeature> block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, block->GetUnknown(), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 20);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    if (FAILED(doc->Recompute(block.Get()).status)) return false;
    const int body = doc->Part()->Body();

    ComPtr<HostSelection> open = doc->AddSelection({ThinWallFaceNear(body, 20, 15, 20)});
    ComPtr<HostSelection> bottom = doc->AddSelection({ThinWallFaceNear(body, 20, 15, 0)});
    ComPtr<HostValue> bottomValue = doc->AddValue(run.bottom.value_or(0));
    ComPtr<HostFeature> wall = doc->AddFeature("thin wall", 8, 1);
    auto a = std::make_unique<ArgTable>(12);
    a->Set(0, wall->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
    a->Value(2, run.side).Value(3, 2.0);
    a->Set(4, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    if (run.bottom) {
        a->List(7, {{static_cast<IJValue*>(bottomValue.Get()), IJValue::iid}});
        a->List(8, {{static_cast<IJTopoProxy*>(bottom.Get()), IJTopoProxy::iid}});
    }
    wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(a));
    const RecomputeResult r = doc->Recompute(wall.Get());
    const double v = ThinWallVolume(doc->Part()->Body());
    const size_t n = AskTags(GM_BODY_ask_faces, doc->Part()->Body()).size();
    std::printf("  %-36s status 0x%08x, feature error %d, faces %zu, volume %.3f\n", run.what,
                static_cast<unsigned>(r.status), r.featureError, n, v);
    return SUCCEEDED(r.status) && std::fabs(v - run.expected) < 1e-3 && n == 11;
}

}  // namespace

int RunThinWallScenario(const char* libraryPath, const std::string&) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMThinwallAssocFunctionNew")) {
        std::printf("the thin wall is not in this build of the library\n");
        return 0;
    }
    std::printf("thin walls of a 40 x 30 x 20 block, top open:\n");
    const ThinWallRun runs[] = {
        {"walls 2 inside", 4, std::nullopt, 24000 - 36 * 26 * 18},
        {"walls 2 outside", 5, std::nullopt, 44 * 34 * 22 - 24000},
        {"walls 2 about the faces", 3, std::nullopt, 42 * 32 * 21 - 38 * 28 * 19},
        {"walls 2 inside, bottom 4", 4, 4.0, 24000 - 36 * 26 * 16},
    };
    for (const ThinWallRun& run : runs)
        if (!RunThinWall(run)) return 1;
    return 0;
}
