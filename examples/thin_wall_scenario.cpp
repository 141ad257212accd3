// Scenario of the example host: thin walls and thickening. A 40 x 30 x 20
// block (24000) hollowed with its top open: walls 2 inside, 2 outside, 2
// about its faces, and 2 inside with a bottom 4 thick; each on a block of its
// own. Then faces thickened by 2: the side of a cylinder r 10, h 20 as a
// tube of its own and united with the cylinder, and the block's top and
// front faces, which meet at a crease.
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

// The kernel's volume converted to cubic millimetres, the unit of the expected values in both run
// tables. It starts from 0, so a query that writes nothing gives 0, which matches no expected
// volume.
double ThinWallVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

// The face of the body whose box centre is nearest the point (millimetres).
int ThinWallFaceNear(int body, double x, double y, double z) {
    // Stays 0 if the body has no faces.
    int best = 0;
    double bestD = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // Converted before measuring, because the point to compare with is given in millimetres.
        b = ToMmBox(b);
        // The box holds its low corner in coord 0 to 2 and its high corner in 3 to 5. The top face
        // of the plain block spans (0, 0, 20) to (40, 30, 20), so its centre is (20, 15, 20).
        const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                    (b.coord[2] + b.coord[5]) / 2 - z);
        // A strict comparison: of two equally near faces the first one listed wins.
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

// One row of the thin wall table. The side goes unchanged into argument 2; the rows use 4 for
// inside, 5 for outside and 3 for about the faces.
struct ThinWallRun {
    const char* what;
    double side;
    // In millimetres; when empty, the bottom gets the same 2 mm as the walls.
    std::optional<double> bottom;
    double expected;
};

// Builds a fresh document for the row, recomputes the block, hollows it and checks the outcome, so
// no run sees the body of another.
bool RunThinWall(const ThinWallRun& run) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    // Each line starts where the one before ends, and the last returns to the origin, which closes
    // the outline.
    p->Line(MmPoint(0, 0, 0), MmPoint(40, 0, 0)).Line(MmPoint(40, 0, 0), MmPoint(40, 30, 0));
    p->Line(MmPoint(40, 30, 0), MmPoint(0, 30, 0)).Line(MmPoint(0, 30, 0), MmPoint(0, 0, 0));
    ComPtr<HostFeature> block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, block->GetUnknown(), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 20 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    // The block must be computed before its faces can be picked below, as the picks are tags taken
    // from its body.
    if (FAILED(doc->Recompute(block.Get()).status)) return false;
    const int body = doc->Part()->Body();

    ComPtr<HostSelection> open = doc->AddSelection({ThinWallFaceNear(body, 20, 15, 20)});
    ComPtr<HostSelection> bottom = doc->AddSelection({ThinWallFaceNear(body, 20, 15, 0)});
    // Without a bottom thickness this is a plain 0 that is never handed over, since lists 7 and 8
    // are filled only when the row has one.
    ComPtr<HostValue> bottomValue = doc->AddValue(run.bottom.value_or(0) * kMm);
    ComPtr<HostFeature> wall = doc->AddFeature("thin wall", 8, 1);
    auto a = std::make_unique<ArgTable>(12);
    a->Set(0, wall->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
    a->Value(2, run.side).Value(3, 2.0 * kMm);
    a->Set(4, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    // The two lists go together: the thickness in list 7 belongs to the face in list 8.
    if (run.bottom) {
        a->List(7, {{static_cast<IJValue*>(bottomValue.Get()), IJValue::iid}});
        a->List(8, {{static_cast<IJTopoProxy*>(bottom.Get()), IJTopoProxy::iid}});
    }
    wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(a));
    const RecomputeResult r = doc->Recompute(wall.Get());
    // The body is asked of the part again, so the checks see what the part holds after the thin
    // wall and not the tag kept from the block.
    const double v = ThinWallVolume(doc->Part()->Body());
    const size_t n = AskTags(GM_BODY_ask_faces, doc->Part()->Body()).size();
    std::printf("  %-36s status 0x%08x, feature error %d, faces %zu, volume %.3f\n", run.what,
                static_cast<unsigned>(r.status), r.featureError, n, v);
    // Eleven faces are four sides and a bottom outside, the same five inside, and the rim around
    // the opening.
    return SUCCEEDED(r.status) && std::fabs(v - run.expected) < 1e-3 && n == 11;
}

// A part of one protrusion: a 40 x 30 block or a cylinder r 10, 20 high.
ComPtr<HostFeature> ThinWallBase(HostDocument* doc, bool cylinder) {
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    if (cylinder) {
        // Two half circles, each given as start, end and centre; a single arc round the full
        // circle would have the same start and end point.
        p->Arc(MmPoint(10, 0, 0), MmPoint(-10, 0, 0), MmPoint(0, 0, 0)).Arc(MmPoint(-10, 0, 0), MmPoint(10, 0, 0), MmPoint(0, 0, 0));
    } else {
        p->Line(MmPoint(0, 0, 0), MmPoint(40, 0, 0)).Line(MmPoint(40, 0, 0), MmPoint(40, 30, 0));
        p->Line(MmPoint(40, 30, 0), MmPoint(0, 30, 0)).Line(MmPoint(0, 30, 0), MmPoint(0, 0, 0));
    }
    ComPtr<HostFeature> base = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, base->GetUnknown(), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    args->Value(3, 13).Value(4, 2).Value(6, 20 * kMm);
    base->SetRecompute("JMProtrusionFunction", std::move(args));
    // Returned without being recomputed: the caller has to do that before it asks the part for a
    // body.
    return base;
}

// One row of the thicken table, with the volume in cubic millimetres and the face count that the
// result must have.
struct ThickenRun {
    const char* what;
    bool cylinder;
    bool united;
    double expected;
    size_t faces;
};

// The faces of the part thickened 2 along their normals: the cylinder's
// side (every face from z 0 to 20), or the block's top and front.
bool RunThicken(const ThickenRun& run) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    ComPtr<HostFeature> base = ThinWallBase(doc.Get(), run.cylinder);
    if (FAILED(doc->Recompute(base.Get()).status)) return false;
    const int body = doc->Part()->Body();
    std::vector<int> chosen;
    if (run.cylinder) {
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            GM_box_t b{};
            GM_TOPOL_find_box(f, &b);
            // A cap lies in one plane, so its box fails one of the two tests. The box is not
            // converted here, hence the 20 * kMm.
            if (std::fabs(b.coord[2]) < 1e-9 && std::fabs(b.coord[5] - 20 * kMm) < 1e-9) chosen.push_back(f);
        }
    } else {
        chosen = {ThinWallFaceNear(body, 20, 15, 20), ThinWallFaceNear(body, 20, 0, 10)};
    }
    ComPtr<HostSelection> faces = doc->AddSelection(chosen);
    faces->SetOwningFeature(base->GetUnknown());
    // A side code and not a length, so it is not scaled by kMm as the thickness is.
    ComPtr<HostValue> side = doc->AddValue(2.0);
    ComPtr<HostValue> thickness = doc->AddValue(2.0 * kMm);
    ComPtr<HostFeature> thicken = doc->AddFeature("thicken", 1, 2);
    auto a = std::make_unique<ArgTable>(10);
    a->Set(0, thicken->GetUnknown(), IJFeature::iid);
    // Left unset, the thickened faces become a body of their own; set, they are joined to the
    // base.
    if (run.united) a->Set(1, static_cast<IJBodyOwner*>(base.Get()), IJBodyOwner::iid);
    a->List(2, {{static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid}});
    a->List(3, {{static_cast<IJValue*>(side.Get()), IJValue::iid}});
    a->List(4, {{static_cast<IJValue*>(thickness.Get()), IJValue::iid}});
    thicken->SetRecompute("JMThickenAssocFunc", std::move(a));
    const RecomputeResult r = doc->Recompute(thicken.Get());
    // The feature's own result is measured and not the part's body, because a thickening that is
    // not united is expected to hold only the new material.
    const int result = r.resultEntity;
    const double v = ThinWallVolume(result);
    const size_t n = AskTags(GM_BODY_ask_faces, result).size();
    std::printf("  %-36s status 0x%08x, feature error %d, faces %zu, volume %.3f (expected %.3f, %zu faces)\n",
                run.what, static_cast<unsigned>(r.status), r.featureError, n, v, run.expected, run.faces);
    return SUCCEEDED(r.status) && std::fabs(v - run.expected) < 1e-3 && n == run.faces;
}

}  // namespace

// Returns 0 when all runs pass or the library lacks the function, and 1 at the first run that
// fails.
int RunThinWallScenario(const char* libraryPath, const std::string&) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMThinwallAssocFunctionNew")) {
        std::printf("the thin wall is not in this build of the library\n");
        return 0;
    }
    std::printf("thin walls of a 40 x 30 x 20 block, top open:\n");
    // Inside, the cavity is 36 x 26 x 18, as the open top loses nothing: 24000 - 16848 = 7152.
    // Outside, the block grows to 44 x 34 x 22, giving 8912. About the faces, each side moves 1
    // both ways, giving 8008. With a bottom of 4 the cavity is only 16 deep, giving 9024.
    const ThinWallRun runs[] = {
        {"walls 2 inside", 4, std::nullopt, 24000 - 36 * 26 * 18},
        {"walls 2 outside", 5, std::nullopt, 44 * 34 * 22 - 24000},
        {"walls 2 about the faces", 3, std::nullopt, 42 * 32 * 21 - 38 * 28 * 19},
        {"walls 2 inside, bottom 4", 4, 4.0, 24000 - 36 * 26 * 16},
    };
    for (const ThinWallRun& run : runs)
        if (!RunThinWall(run)) return 1;
    if (!ReFindExport("JMThickenAssocFunc")) return 0;
    std::printf("faces thickened by 2 along their normals:\n");
    const double pi = std::acos(-1.0);
    // The tube is pi * (144 - 100) * 20 = 880 pi, and with the cylinder 144 * 20 pi = 2880 pi. The
    // block's plates are 40 * 30 * 2 and 40 * 20 * 2, plus 40 * 2 * 2 to fill the crease. That
    // L-shaped bar has six long faces and two ends, hence 8.
    const ThickenRun thickens[] = {
        {"the side of a cylinder r 10, h 20", true, false, 880 * pi, 4},
        {"the same, united with the cylinder", true, true, 2880 * pi, 3},
        {"the top and front of the block", false, false, 2400 + 1600 + 160, 8},
    };
    for (const ThickenRun& run : thickens)
        if (!RunThicken(run)) return 1;
    return 0;
}
