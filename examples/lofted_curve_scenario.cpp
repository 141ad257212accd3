// Scenario of the example host: a lofted protrusion through sections given
// as intersection curves. A construction cylinder of radius 8 stands on a
// 40 x 40 x 10 block (axis through (20, 20)); three parallel planes, tilted
// by rising 1 for every 2 along x, cut its side in ellipses crossing the
// axis at 5 (inside the block), 22.5 and 40. Each ellipse is an
// intersection-curve feature (the side face against the plane); the loft
// through the three is that cylinder between the planes, so the block grows
// by pi 8^2 (40 - 10) = 6031.858. A multi-section sweep (version 20) skins
// the same three curves up the cylinder's axis from 5 to 40 with the same
// result; its path then runs on to 45 and the part regenerates: the
// cylinder grows with it by pi 8^2 x 5, the faces keeping their names.
// Prints status, feature error, faces and volume; the part is written as
// STEP and as a drawing.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 8, kAxisX = 20, kAxisY = 20, kSlope = 0.5;

void reportCurveLoft(const char* what, const RecomputeResult& r, int body) {
    double volume = 0;
    GM_TEST_ask_mass(body, &volume);
    volume = ToMm3(volume);
    std::printf("%s: status 0x%08x, feature error %d, faces %zu, volume %.3f\n", what, static_cast<unsigned>(r.status),
                r.featureError, AskTags(GM_BODY_ask_faces, body).size(), volume);
}

// The plane through the axis at height h (millimetres), rising kSlope along x.
HostPlaneRecord tiltedPlane(double h) {
    const double c = 1 / std::sqrt(1 + kSlope * kSlope), s = kSlope * c;
    return MakePlaneRecord(MmPoint(kAxisX, kAxisY, h), {-s, 0, c}, {c, 0, s});
}

// The curve where the plane cuts the cylinder's side face: an
// intersection-curve feature (the side face against the reference plane),
// recomputed, and the selection of its edges, which the feature named.
ComPtr<HostSelection> curveSection(HostDocument* doc, HostFeature* cylinder, int side, double h) {
    auto face = doc->AddSelection({side});
    face->SetOwningFeature(static_cast<IJFeature*>(cylinder));
    auto ref = doc->AddRefPlane(tiltedPlane(h));
    auto feature = doc->AddFeature("Intersection", 36, 3);
    auto args = std::make_unique<ArgTable>(5);
    args->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    args->Set(2, static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid);
    args->Set(3, static_cast<IJRefPlane*>(ref.Get()), IJRefPlane::iid);
    feature->SetRecompute("JMIntersectionCurveAssocFunc", std::move(args));
    feature->SetArgumentId(124, 2);
    feature->SetArgumentId(125, 3);
    const RecomputeResult r = doc->Recompute(feature.Get());
    const std::vector<int> edges = r.resultEntity ? AskTags(GM_BODY_ask_edges, r.resultEntity) : std::vector<int>{};
    double length = 0;  // a wire body's mass is its length
    if (r.resultEntity) GM_TEST_ask_mass(r.resultEntity, &length);
    length = ToMm(length);
    std::printf("  section at %.1f: status 0x%08x, feature error %d, edges %zu, length %.3f\n", h,
                static_cast<unsigned>(r.status), r.featureError, edges.size(), length);
    if (FAILED(r.status) || edges.empty()) return nullptr;
    auto curve = doc->AddSelection(edges);
    curve->SetOwningFeature(static_cast<IJFeature*>(feature.Get()));
    return curve;
}

// The 40 x 40 x 10 block and the three curve sections cut from the side of
// a construction cylinder; false on a failure.
bool blockAndCurves(HostDocument* doc, const char* what, std::vector<ComPtr<HostSelection>>& curves,
                    std::vector<ArgTable::Ref>& sections) {
    auto base = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    base->Rectangle(40 * kMm, 40 * kMm);
    auto block = doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(base.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(block.Get());
    reportCurveLoft(what, r, doc->Part()->Body());
    if (FAILED(r.status)) return false;

    // the construction cylinder and its side face
    int cylinder = 0, move = 0, side = 0;
    if (GM_TEST_make_cylinder(kRadius * kMm, 60 * kMm, &cylinder) != GM_ERR_OK ||
        GM_TEST_make_translation(GM_vector_t{{kAxisX * kMm, kAxisY * kMm, 0}}, &move) != GM_ERR_OK ||
        GM_BODY_transform(cylinder, move, 1e-8, nullptr, nullptr) != GM_ERR_OK)
        return false;
    for (int f : AskTags(GM_BODY_ask_faces, cylinder)) {
        int surf = 0, cls = 0;
        GM_FACE_ask_surf(f, &surf);
        GM_ENTITY_ask_class(surf, &cls);
        if (cls == GM_CLASS_cyl) side = f;
    }
    // the construction feature owning the cylinder names its faces
    auto construction = doc->AddFeature("Cylinder", 1, 1);
    if (!side || FAILED(NmNameResultBody(doc->Domain(), cylinder, construction->NamingId(), 1, 1))) return false;
    for (double h : {5.0, 22.5, 40.0}) {
        curves.push_back(curveSection(doc, construction.Get(), side, h));
        if (!curves.back()) return false;
        sections.push_back({static_cast<IJTopoProxy*>(curves.back().Get()), IJTopoProxy::iid, 0});
    }
    return true;
}

// Whether the body has the faces and volume expected; a miss is marked.
bool expect(int body, size_t faces, double volume) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    v = ToMm3(v);
    const bool ok = AskTags(GM_BODY_ask_faces, body).size() == faces && std::fabs(v - volume) < 1e-2;
    if (!ok) std::printf("  <-- FAILED: expected %zu faces, volume %.3f\n", faces, volume);
    return ok;
}

// The faces' names of the body, sorted (a face's own ids in order).
std::vector<std::vector<int>> faceNames(int body) {
    std::vector<std::vector<int>> names;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        int ids[16];
        int* more = nullptr;
        int n = 0;
        NmAskNameIds(f, ids, 16, 0, &more, &n);
        const int* all = more ? more : ids;
        names.emplace_back(all, all + n);
        if (more) NmFreeIdArray(more);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The multi-section sweep through the three curves, up the axis from 5 to
// 40, then on to 45.
int runCurveSweep(const std::string& outDir) {
    if (!ReFindExport("JMMultiSweepProtrusionFunction")) return 0;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<HostSelection>> curves;
    std::vector<ArgTable::Ref> sections;
    if (!blockAndCurves(doc.Get(), "curve sweep: block", curves, sections)) return 1;
    auto path = doc->AddProfile(MakePlaneRecord(MmPoint(kAxisX, kAxisY, 5), {0, 1, 0}, {1, 0, 0}));
    path->Line(MmPoint(kAxisX, kAxisY, 5), MmPoint(kAxisX, kAxisY, 40));
    auto f = doc->AddFeature("Sweep", 21, 20);
    ComPtr<IUnknown> table = NewMonikerTable();
    if (!table) return 1;
    f->SetMonikerTable(table.Get());
    auto in = std::make_unique<ArgTable>(19);
    in->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    in->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    in->List(2, {{static_cast<IJProfile*>(path.Get()), IJProfile::iid, 0}});
    in->List(3, sections).List(4, {});
    in->Value(7, 127).Value(10, 44).Value(13, 44);
    f->SetRecompute("JMMultiSweepProtrusionFunction", std::move(in));
    RecomputeResult r = doc->Recompute(f.Get());
    reportCurveLoft("curve sweep: skinned through the three curves along the axis (expected 22031.858, 8 faces)", r,
                    doc->Part()->Body());
    const double grown = 16000 + kPi * kRadius * kRadius * 30, longer = grown + kPi * kRadius * kRadius * 5;
    if (FAILED(r.status) || !expect(doc->Part()->Body(), 8, grown)) return 1;
    const auto names = faceNames(doc->Part()->Body());
    path->Reshape(1, MmPoint(kAxisX, kAxisY, 5), MmPoint(kAxisX, kAxisY, 45));
    r = doc->Regenerate(f.Get());
    reportCurveLoft("curve sweep: path on to 45 (expected 23037.168, 8 faces)", r, doc->Part()->Body());
    if (FAILED(r.status) || !expect(doc->Part()->Body(), 8, longer)) return 1;
    const bool kept = faceNames(doc->Part()->Body()) == names;
    std::printf("curve sweep: face names %s\n", kept ? "kept" : "changed  <-- FAILED");
    SaveBody(outDir, "swept_intersection_curves", doc->Part()->Body());
    return kept ? 0 : 1;
}

}  // namespace

int RunLoftedCurveScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMLoftedProtrusionFunction")) {
        std::printf("JMLoftedProtrusionFunction is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<HostSelection>> curves;
    std::vector<ArgTable::Ref> sections;
    if (!blockAndCurves(doc.Get(), "curve loft: block", curves, sections)) return 1;

    auto f = doc->AddFeature("Loft", 19, 30);
    auto in = std::make_unique<ArgTable>(21);
    in->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    auto owner = doc->AddPartTarget();
    in->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    in->List(2, sections).List(3, {});
    in->Value(5, 0).Value(8, 0).Value(11, 0).Value(14, 0);
    in->List(17, {});
    f->SetRecompute("JMLoftedProtrusionFunction", std::move(in));
    RecomputeResult r = doc->Recompute(f.Get());
    reportCurveLoft("curve loft: lofted protrusion through three intersection curves", r, doc->Part()->Body());
    if (FAILED(r.status)) return 1;
    SaveBody(outDir, "lofted_intersection_curves", doc->Part()->Body());
    return runCurveSweep(outDir);
}
