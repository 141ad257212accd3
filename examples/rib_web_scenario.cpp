// Scenario of the example host: a rib and a web network in a moulded box.
// The box 100 x 60 x 30 mm open at the top, 2 mm walls and floor (29,472
// mm³, 11 faces), drawn in metres. A rib from the line (10, 30, 20)–(90, 30,
// 20) in the plane y = 30, extended to both walls, 2 mm thick about the
// plane and 18 mm deep down to the floor (32,928 mm³, 15 faces); the same rib
// up to the part fills the cavity down to the floor alike. On a further
// box a web network on the plane z = 25: web A from (20, 10) to (20, 50) and
// web B from (60, 30) ending on A, both 2 mm thick and 23 mm deep, B listed
// first and built after A (33,106 mm³, 20 faces). On a last box a web ending
// in an arc: the arc of radius 18 about (98, 30) from 120 to 180 degrees and
// the line on from (80, 30) to (80, 10), extended: the line to the front
// wall, the arc along its circle into the right wall; 2 mm thick, 23 mm deep
// (32,060.619 mm³ = 29,472 + 23 × (28 × 2 + 18π), 17 faces). On one more
// box an open D whose two arc ends face each other across a gap of their
// circle: extended, they meet in the gap's middle and close the D
// (31,835.581 mm³, 17 faces).
#include "example_output.h"
#include "shelled_box.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kMm = 1e-3;
constexpr double kMm3 = 1e9;  // cubic millimetres in a cubic metre
// The faces of the box with both webs: A five of its own, B four (its end
// lies on A's side).
constexpr size_t kWebNetworkFaces = 20;

double RibWebVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return v * kMm3;
}

bool RibWebReport(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    const double v = RibWebVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-40s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), %.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(v - expected) < 1e-3 && n == faces;
}

tagGPosition P(double x, double y, double z) { return tagGPosition{x * kMm, y * kMm, z * kMm}; }

// The box: a block 100 x 60 x 30 and its cavity 96 x 56 cut 28 deep.
bool BuildBox(HostDocument* doc, std::vector<ComPtr<HostFeature>>& keep) {
    ShelledBox box;
    if (!AddShelledBox(doc, &box)) return false;
    keep.push_back(box.block);
    keep.push_back(box.cut);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(box.cut.Get()); });
    return RibWebReport("shelled box", r, doc->Part()->Body(), 29472, 11, ms);
}

// The rib across the box, finite 18 deep or (depth null) up to the part.
int RunRib(const std::string& outDir, bool toNext) {
    std::printf(toNext ? "rib and web: a rib up to the part across the box, extended to its walls\n"
                       : "rib and web: a rib across the box, extended to its walls\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> keep;
    if (!doc || !BuildBox(doc.Get(), keep)) return 1;
    ComPtr<HostProfile> line = doc->AddProfile(MakePlaneRecord(P(0, 30, 0), {0, 1, 0}, {1, 0, 0}));
    line->Line(P(10, 30, 20), P(90, 30, 20));
    ComPtr<HostFeature> rib = doc->AddFeature("JMRibAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(13);
    a->Set(0, rib->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    a->Set(2, static_cast<IJProfile*>(line.Get()), IJProfile::iid);
    // rib, extended, symmetric, direction 2 (growing down), 2 thick, finite 18 deep
    a->Value(3, 12).Value(4, 9).Value(5, 3).Value(6, 2).Value(7, 2 * kMm);
    if (toNext)
        a->Value(8, 14);
    else
        a->Value(8, 13).Value(9, 18 * kMm);
    rib->SetRecompute("JMRibAssocFunction", std::move(a));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(rib.Get()); });
    if (!RibWebReport(toNext ? "rib 2 thick, up to the part, wall to wall" : "rib 2 thick, 18 deep, wall to wall", r,
                      doc->Part()->Body(), 32928, 15, ms))
        return 1;
    return SaveBody(outDir, toNext ? "box-with-rib-to-next" : "box-with-rib", doc->Part()->Body()) ? 0 : 1;
}

int RunWebNetwork(const std::string& outDir) {
    std::printf("rib and web: a web network of two webs, B ending on A\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> keep;
    if (!doc || !BuildBox(doc.Get(), keep)) return 1;
    ComPtr<HostProfile> webA = doc->AddProfile(MakePlaneRecord(P(0, 0, 25), {0, 0, 1}, {1, 0, 0}));
    webA->Line(P(20, 10, 25), P(20, 50, 25));
    ComPtr<HostProfile> webB = doc->AddProfile(MakePlaneRecord(P(0, 0, 25), {0, 0, 1}, {1, 0, 0}));
    webB->Line(P(60, 30, 25), P(20, 30, 25));
    ComPtr<HostFeature> net = doc->AddFeature("JMWebNetworkAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(14);
    a->Set(0, net->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    a->List(2, {{static_cast<IJProfile*>(webB.Get()), IJProfile::iid}, {static_cast<IJProfile*>(webA.Get()), IJProfile::iid}});
    // not extended, direction 1 (down), 2 thick, symmetric, finite 23 deep
    a->Value(3, 10).Value(4, 1).Value(5, 2 * kMm).Value(6, 3).Value(7, 13).Value(8, 23 * kMm);
    a->List(11, {});
    net->SetRecompute("JMWebNetworkAssocFunction", std::move(a));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(net.Get()); });
    if (!RibWebReport("webs A and B, 2 thick, 23 deep", r, doc->Part()->Body(), 33106, kWebNetworkFaces, ms))
        return 1;
    return SaveBody(outDir, "box-with-webs", doc->Part()->Body()) ? 0 : 1;
}

// One extended web on the plane z = 25, 2 thick, 23 deep down to the floor,
// from the profile drawn by `draw`.
template <typename Draw>
int RunExtendedWeb(const std::string& outDir, const char* title, const char* what, Draw draw, double expected,
                   size_t faces, const char* file) {
    std::printf("rib and web: %s\n", title);
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> keep;
    if (!doc || !BuildBox(doc.Get(), keep)) return 1;
    ComPtr<HostProfile> web = doc->AddProfile(MakePlaneRecord(P(0, 0, 25), {0, 0, 1}, {1, 0, 0}));
    draw(*web);
    ComPtr<HostFeature> net = doc->AddFeature("JMWebNetworkAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(14);
    a->Set(0, net->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    a->List(2, {{static_cast<IJProfile*>(web.Get()), IJProfile::iid}});
    // extended, direction 1 (down), 2 thick, symmetric, finite 23 deep
    a->Value(3, 9).Value(4, 1).Value(5, 2 * kMm).Value(6, 3).Value(7, 13).Value(8, 23 * kMm);
    a->List(11, {});
    net->SetRecompute("JMWebNetworkAssocFunction", std::move(a));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(net.Get()); });
    if (!RibWebReport(what, r, doc->Part()->Body(), expected, faces, ms)) return 1;
    return SaveBody(outDir, file, doc->Part()->Body()) ? 0 : 1;
}

int RunArcWeb(const std::string& outDir) {
    return RunExtendedWeb(
        outDir, "a web ending in an arc, extended into the walls", "web ending in an arc, 2 thick, 23 deep",
        [](HostProfile& web) {
            web.Arc(P(89, 30 + 9 * std::sqrt(3.0), 25), P(80, 30, 25), P(98, 30, 25)).Line(P(80, 30, 25), P(80, 10, 25));
        },
        29472 + 23 * (28 * 2 + 18 * std::numbers::pi), 17, "box-with-arc-web");
}

// The area of the disc of radius r on its centre's side of a line at
// distance c from the centre (c < 0: the line passes on the far side).
double DiscUpToLine(double r, double c) { return r * r * std::acos(-c / r) + c * std::sqrt(r * r - c * c); }

// An open D on the circle of radius 10 about (50, 30): the arc from 210 to
// 270 degrees, the diameter up to 90 degrees, the arc on to 150 degrees. The
// arcs' ends face each other across the gap of 60 degrees; their extensions
// meet at 180 degrees and close the D: a wall 2 thick along the half circle
// and its diameter, the disc of radius 11 up to x = 51 less that of radius 9
// up to x = 49.
int RunClosingArcWeb(const std::string& outDir) {
    auto at = [](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return P(50 + 10 * std::cos(a), 30 + 10 * std::sin(a), 25);
    };
    return RunExtendedWeb(
        outDir, "an open D whose arc ends face each other, closed by their extensions",
        "web closed across the gap, 2 thick, 23 deep",
        [&at](HostProfile& web) {
            web.Arc(at(210), at(270), P(50, 30, 25)).Line(at(270), at(90)).Arc(at(90), at(150), P(50, 30, 25));
        },
        29472 + 23 * (DiscUpToLine(11, 1) - DiscUpToLine(9, -1)), 17, "box-with-closed-d-web");
}

}  // namespace

int RunRibWebScenario(const char* /*libraryPath*/, const std::string& outDir) {
    int rc = RunRib(outDir, false);
    if (rc == 0) rc = RunRib(outDir, true);
    if (rc == 0) rc = RunWebNetwork(outDir);
    if (rc == 0) rc = RunArcWeb(outDir);
    if (rc == 0) rc = RunClosingArcWeb(outDir);
    return rc;
}
