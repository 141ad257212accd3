// Scenario of the example host: a multi-section sweep cutout. A circle of
// radius 3 runs along a path in the plane z = 20, from (-10, 50) to (50, 50),
// a quarter arc of radius 20 turning to +y and a line up to y = 110, through
// a 100 x 100 x 40 block: the channel removes the section area times the
// path length inside the block, 9 pi (80 + 10 pi) = 3150.21, leaving 9
// faces. Then the last line runs on to y = 130 and the cutout regenerates
// (the same volume, the channel's faces keeping their names). A version-23
// cutout with three equal circles (at the path's start, inside its first
// line and at its end) goes to the kernel multi-sweep, which finds each
// section's vertex where its plane meets the path: the same channel. The
// same three circles before version 23 are skinned along the path, each
// where it lies: the same volume, with 12 faces (the block's six and two
// half-tubes along each of the path's three edges). Last, one square of side
// 10 standing in the xz plane (x 20..30, z 15..25) is swept by the kernel
// multi-sweep a quarter turn about z along two paths through opposite
// corners, drawn opposite ways (an arc of radius 20 at z = 15 counter-
// clockwise, one of radius 30 at z = 25 clockwise): the first carries the
// square, the second steers it, and the protrusion (no target) is the
// quarter ring of Pappus's 100 x (pi / 2) x 25 = 3926.99, 6 faces. Then a
// square of side 20 on the block's top (x, y 40..60) rises 30 along three
// paths through three of its corners, straight up from (40, 40), out to
// (66, 40) and to (40, 64): the first carries it, the other two spread it
// into rectangles, and the block grows by the prismatoid 30/6 (20 x 20 +
// 4 x 23 x 22 + 26 x 24) = 15240 to 415240, 11 faces. The third path's end
// moves to (40, 66) and the part regenerates: 30/6 (400 + 4 x 23 x 23 +
// 26 x 26) = 15960 added, 415960, the faces keeping their names.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCutoutType = 22;
constexpr int kProtrusionType = 21;
constexpr int kRingFaces = 6;
constexpr int kThreePathFaces = 11;
constexpr int kSweepVersion = 20;
constexpr int kKernelMultiSweepVersion = 23;
constexpr int kThreeSectionFaces = 14;
constexpr int kSkinnedFaces = 12;
// The sections' surfaces are fitted within the kernel's absolute tolerance;
// at the parts' real size that moves the volume of a cut of 3150 mm³ by up
// to a few tenths of a mm³, and the quarter ring of 3927 mm³ by about 1 mm³.
constexpr double kThreeSectionTolerance = 1.0;
constexpr double kRingTolerance = 2.0;
constexpr int kOrientationNormal = 127;
constexpr int kConditionCode = 44;

void Path(HostProfile& p, double lastY) {
    p.Line(MmPoint(-10, 50, 20), MmPoint(50, 50, 20))
        .Arc(MmPoint(50, 50, 20), MmPoint(70, 70, 20), MmPoint(50, 70, 20))
        .Line(MmPoint(70, 70, 20), MmPoint(70, lastY, 20));
}

bool Report(const char* name, const RecomputeResult& r, int body, int faces, double expected,
            double tolerance = 1e-2) {
    const double volume = ToMm3(BodyVolume(body));
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && BodyFaceCount(body) == faces &&
                    std::fabs(volume - expected) < tolerance;
    std::printf("%-16s status 0x%08x, feature error %4d, %2d faces, volume %10.2f (expected %10.2f, %d faces)%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), volume, expected, faces,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The 100 x 100 x 40 block with a corner at the origin.
bool MakeBlock(HostDocument& doc) {
    auto base = doc.AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    base->Rectangle(100 * kMm, 100 * kMm);
    auto block = doc.AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 40 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    return SUCCEEDED(doc.Recompute(block.Get()).status);
}

// A circle of radius 3 about c in the plane facing along n (x in the plane).
ComPtr<HostProfile> Circle(HostDocument& doc, tagGPosition c, tagGVector n, tagGVector x) {
    auto p = doc.AddProfile(MakePlaneRecord(c, n, x));
    const double r = 3 * kMm;
    const tagGPosition a{c.x + r * x.x, c.y + r * x.y, c.z + r * x.z};
    const tagGPosition b{c.x - r * x.x, c.y - r * x.y, c.z - r * x.z};
    p->Arc(a, b, c).Arc(b, a, c);
    return p;
}

ComPtr<HostFeature> Cutout(HostDocument& doc, int version, HostProfile* path,
                           const std::vector<ComPtr<HostProfile>>& sections) {
    auto feature = doc.AddFeature("Sweep", kCutoutType, version);
    auto owner = doc.AddPartTarget();
    auto args = std::make_unique<ArgTable>(19);
    args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(path), IJProfile::iid, 0}});
    std::vector<ArgTable::Ref> refs;
    for (const auto& s : sections) refs.push_back({static_cast<IJProfile*>(s.Get()), IJProfile::iid, 0});
    args->List(3, refs);
    args->List(4, {});
    args->Value(7, kOrientationNormal).Value(10, kConditionCode).Value(13, kConditionCode);
    feature->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));
    return feature;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no multi-section sweep yet), 1 on a failure.
int RunMultiSweepScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMMultiSweepCutoutFunction")) {
        std::printf("the multi-section sweep is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    if (!MakeBlock(*doc)) return 1;
    auto path = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 20), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    Path(*path, 110);
    auto feature =
        Cutout(*doc, kSweepVersion, path.Get(), {Circle(*doc, MmPoint(-10, 50, 20), {1, 0, 0}, {0, 1, 0})});

    std::printf("multi-section sweep: circle r 3 along line 60, quarter arc R 20, line 40 through a block\n");
    const double expected = 400000 - 9 * kPi * (80 + 10 * kPi);
    const RecomputeResult built = doc->Recompute(feature.Get());
    bool ok = Report("  cutout", built, doc->Part()->Body(), 9, expected);
    path->Clear();
    Path(*path, 130);
    const RecomputeResult regenerated = doc->Regenerate(feature.Get());
    ok = Report("  last line 60", regenerated, doc->Part()->Body(), 9, expected) && ok;
    if (doc->Part()->Body()) SaveBody(outDir, "multi_sweep", doc->Part()->Body());

    // version 23: three equal sections, the kernel multi-sweep
    ComPtr<HostDocument> doc23 = HostDocument::Create();
    if (!doc23 || !MakeBlock(*doc23)) return 1;
    auto path23 =
        doc23->AddProfile(MakePlaneRecord(MmPoint(0, 0, 20), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    Path(*path23, 110);
    auto three = Cutout(*doc23, kKernelMultiSweepVersion, path23.Get(),
                        {Circle(*doc23, MmPoint(-10, 50, 20), {1, 0, 0}, {0, 1, 0}),
                         Circle(*doc23, MmPoint(20, 50, 20), {1, 0, 0}, {0, 1, 0}),
                         Circle(*doc23, MmPoint(70, 110, 20), {0, 1, 0}, {-1, 0, 0})});
    std::printf("multi-section sweep, version 23: three circles r 3 (start, x = 20, end) along the same path\n");
    ok = Report("  cutout", doc23->Recompute(three.Get()), doc23->Part()->Body(), kThreeSectionFaces, expected,
                kThreeSectionTolerance) &&
         ok;
    if (doc23->Part()->Body()) SaveBody(outDir, "multi_sweep_v23", doc23->Part()->Body());

    // before version 23: the same three sections skinned along the path
    ComPtr<HostDocument> docSkin = HostDocument::Create();
    if (!docSkin || !MakeBlock(*docSkin)) return 1;
    auto pathSkin =
        docSkin->AddProfile(MakePlaneRecord(MmPoint(0, 0, 20), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    Path(*pathSkin, 110);
    auto skinned = Cutout(*docSkin, kSweepVersion, pathSkin.Get(),
                          {Circle(*docSkin, MmPoint(-10, 50, 20), {1, 0, 0}, {0, 1, 0}),
                           Circle(*docSkin, MmPoint(20, 50, 20), {1, 0, 0}, {0, 1, 0}),
                           Circle(*docSkin, MmPoint(70, 110, 20), {0, 1, 0}, {-1, 0, 0})});
    std::printf("multi-section sweep, version 20: the three circles skinned along the same path\n");
    ok = Report("  cutout", docSkin->Recompute(skinned.Get()), docSkin->Part()->Body(), kSkinnedFaces, expected,
                kThreeSectionTolerance) &&
         ok;
    if (docSkin->Part()->Body()) SaveBody(outDir, "multi_sweep_skinned", docSkin->Part()->Body());

    // version 23: one section along two paths drawn opposite ways
    ComPtr<HostDocument> docTwo = HostDocument::Create();
    if (!docTwo) return 1;
    auto square = docTwo->AddProfile(MakePlaneRecord(MmPoint(20, 0, 15), tagGVector{0, -1, 0}, tagGVector{1, 0, 0}));
    square->Rectangle(10 * kMm, 10 * kMm);
    auto inner = docTwo->AddProfile(MakePlaneRecord(MmPoint(0, 0, 15), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    inner->Arc(MmPoint(20, 0, 15), MmPoint(0, 20, 15), MmPoint(0, 0, 15));
    auto outer = docTwo->AddProfile(MakePlaneRecord(MmPoint(0, 0, 25), tagGVector{0, 0, -1}, tagGVector{1, 0, 0}));
    outer->Arc(MmPoint(0, 30, 25), MmPoint(30, 0, 25), MmPoint(0, 0, 25));
    auto ring = docTwo->AddFeature("Sweep", kProtrusionType, kKernelMultiSweepVersion);
    auto ringArgs = std::make_unique<ArgTable>(19);
    ringArgs->Set(0, static_cast<IJFeature*>(ring.Get()), IJFeature::iid);
    ringArgs->List(2, {{static_cast<IJProfile*>(inner.Get()), IJProfile::iid, 0},
                       {static_cast<IJProfile*>(outer.Get()), IJProfile::iid, 0}});
    ringArgs->List(3, {{static_cast<IJProfile*>(square.Get()), IJProfile::iid, 0}});
    ringArgs->List(4, {});
    ringArgs->Value(7, kOrientationNormal).Value(10, kConditionCode).Value(13, kConditionCode);
    ring->SetRecompute("JMMultiSweepProtrusionFunction", std::move(ringArgs));
    std::printf("multi-section sweep, version 23: a square of side 10 a quarter turn along two paths drawn opposite ways\n");
    const RecomputeResult swept = docTwo->Recompute(ring.Get());
    ok = Report("  protrusion", swept, swept.resultEntity, kRingFaces, 100 * (kPi / 2) * 25, kRingTolerance) && ok;
    if (swept.resultEntity) SaveBody(outDir, "multi_sweep_two_paths", swept.resultEntity);

    // version 23: one section along three paths, on the block
    ComPtr<HostDocument> docThree = HostDocument::Create();
    if (!docThree || !MakeBlock(*docThree)) return 1;
    auto top = docThree->AddProfile(MakePlaneRecord(MmPoint(40, 40, 40), tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    top->Rectangle(20 * kMm, 20 * kMm);
    auto up = docThree->AddProfile(MakePlaneRecord(MmPoint(40, 40, 40), tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    up->Line(MmPoint(40, 40, 40), MmPoint(40, 40, 70));
    auto outX = docThree->AddProfile(MakePlaneRecord(MmPoint(60, 40, 40), tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    outX->Line(MmPoint(60, 40, 40), MmPoint(66, 40, 70));
    auto outY = docThree->AddProfile(MakePlaneRecord(MmPoint(40, 60, 40), tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    outY->Line(MmPoint(40, 60, 40), MmPoint(40, 64, 70));
    auto spread = docThree->AddFeature("Sweep", kProtrusionType, kKernelMultiSweepVersion);
    auto spreadArgs = std::make_unique<ArgTable>(19);
    spreadArgs->Set(0, static_cast<IJFeature*>(spread.Get()), IJFeature::iid);
    auto owner = docThree->AddPartTarget();
    spreadArgs->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    spreadArgs->List(2, {{static_cast<IJProfile*>(up.Get()), IJProfile::iid, 0},
                         {static_cast<IJProfile*>(outX.Get()), IJProfile::iid, 0},
                         {static_cast<IJProfile*>(outY.Get()), IJProfile::iid, 0}});
    spreadArgs->List(3, {{static_cast<IJProfile*>(top.Get()), IJProfile::iid, 0}});
    spreadArgs->List(4, {});
    spreadArgs->Value(7, kOrientationNormal).Value(10, kConditionCode).Value(13, kConditionCode);
    spread->SetRecompute("JMMultiSweepProtrusionFunction", std::move(spreadArgs));
    std::printf("multi-section sweep, version 23: a square of side 20 on the block rising along three paths\n");
    ok = Report("  protrusion", docThree->Recompute(spread.Get()), docThree->Part()->Body(), kThreePathFaces,
                400000 + 15240) &&
         ok;
    std::vector<std::vector<int>> names = FaceNames(docThree->Part()->Body());
    outY->Clear();
    outY->Line(MmPoint(40, 60, 40), MmPoint(40, 66, 70));
    ok = Report("  third to y 66", docThree->Regenerate(spread.Get()), docThree->Part()->Body(), kThreePathFaces,
                400000 + 15960) &&
         ok;
    const bool kept = FaceNames(docThree->Part()->Body()) == names;
    std::printf("  face names %s\n", kept ? "kept" : "changed  <-- FAILED");
    ok = kept && ok;
    if (docThree->Part()->Body()) SaveBody(outDir, "multi_sweep_three_paths", docThree->Part()->Body());
    return ok ? 0 : 1;
}
