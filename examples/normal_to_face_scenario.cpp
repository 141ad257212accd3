// Scenario of the example host: protrusions, cutouts and trimmed surfaces
// made normal to faces. A 10 x 10 square sketched on the top face of a
// 40 x 30 x 20 block grows a boss 5 high and, on a fresh block, sinks a
// pocket 5 deep; a rectangle sketched on a plane touching a cylinder grows a
// boss 3 thick on its side face and sinks a pocket 3 deep, and so does a
// circle r 5 sketched across the cylinder's seam; a 40 x 30 sheet is
// trimmed by a circle r 5 at its centre, and another by the reference plane
// x = 10; the square's boss follows its sketch when the block grows. All is
// drawn in metres and printed in millimetres.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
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

// The scenario is drawn in metres and printed in millimetres.
constexpr double kNtfMm = 1e-3;
// The faces of the cylinder with a ring boss or pocket across its seam.
constexpr size_t kNtfRingFaces = 6;

double NormalToFaceMass(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return v;
}

// A sketch: the body's edges named by their keys under the sketch feature.
int NormalToFaceSketch(HostDocument* doc, HostFeature* sketch, int wire) {
    int id = 0;
    NmGetFeatureId(sketch->GetUnknown(), &id);
    int key = 1;
    for (int e : AskTags(GM_BODY_ask_edges, wire)) NmNameProfileEdge(doc->Domain(), e, key++, id);
    return wire;
}

// The curve list: the curves, a side group (kind, side edge, side 1), 163.
std::vector<ArgTable::Ref> NormalToFaceCurveList(HostDocument* doc, HostFeature* sketch, const std::vector<int>& edges,
                                                 int kind, std::vector<ComPtr<IUnknown>>& keep) {
    auto sel = [&](const std::vector<int>& e) {
        auto s = doc->AddSelection(e);
        s->SetOwningFeature(sketch->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return static_cast<IUnknown*>(static_cast<IJTopoProxy*>(s.Get()));
    };
    auto val = [&](double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return static_cast<IUnknown*>(static_cast<IJValue*>(value.Get()));
    };
    return {{sel(edges), IJTopoProxy::iid, 0}, {val(162), IJValue::iid, 0},        {val(kind), IJValue::iid, 0},
            {sel({edges.front()}), IJTopoProxy::iid, 0}, {val(1), IJValue::iid, 0}, {val(163), IJValue::iid, 0}};
}

bool NormalToFaceBlockRun(const char* what, const char* function, double expected) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const double l = 40 * kNtfMm, w = 30 * kNtfMm;
    p->Line({0, 0, 0}, {l, 0, 0}).Line({l, 0, 0}, {l, w, 0});
    p->Line({l, w, 0}, {0, w, 0}).Line({0, w, 0}, {0, 0, 0});
    ComPtr<HostFeature> block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, block->GetUnknown(), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 20 * kNtfMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    if (FAILED(doc->Recompute(block.Get()).status)) return false;

    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    const double a0 = 10 * kNtfMm, a1 = 20 * kNtfMm;
    GM_vector_t pts[5] = {{{a0, a0, a1}}, {{a1, a0, a1}}, {{a1, a1, a1}}, {{a0, a1, a1}}, {{a0, a0, a1}}};
    int wire = 0;
    if (GM_TEST_make_polyline(5, pts, &wire) != GM_ERR_OK) return false;
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, NormalToFaceSketch(doc.Get(), sketch.Get(), wire));
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> f = doc->AddFeature(function, 1, 1);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, NormalToFaceCurveList(doc.Get(), sketch.Get(), edges, 0, keep));
    a->Value(3, 5 * kNtfMm).Value(4, 1);
    f->SetRecompute(function, std::move(a));
    const RecomputeResult r = doc->Recompute(f.Get());
    const double v = NormalToFaceMass(doc->Part()->Body()) / (kNtfMm * kNtfMm * kNtfMm);
    const size_t n = AskTags(GM_BODY_ask_faces, doc->Part()->Body()).size();
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, volume %.3f (expected %.3f)\n", what,
                static_cast<unsigned>(r.status), r.featureError, n, v, expected);
    return SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 && n == 11;
}

// A cylinder r 20 h 40 on the z axis, a 40 x 20 rectangle sketched on the
// plane y = 20 touching it (x -20..20, z 10..30): projected onto the side
// face it bounds a quarter of it between z 10 and 30, thickened 3. The
// projected arcs are fitted within the imprint's tolerance of 0.01 mm, so
// the volumes meet their closed forms to within a few parts in ten million.
// With ring, a circle r 5 about (20, 0, 20) on the plane x = 20 instead,
// across the side face's seam, its inside (kind 4) thickened 3.
bool NormalToFaceCylinderRun(const char* what, const char* function, double expected, bool ring = false,
                             size_t faces = 8) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    int cylinder = 0;
    if (GM_TEST_make_cylinder(20 * kNtfMm, 40 * kNtfMm, &cylinder) != GM_ERR_OK) return false;
    ComPtr<HostFeature> base = doc->AddFeature("base", 1, 1);
    int id = 0;
    NmGetFeatureId(base->GetUnknown(), &id);
    NmNameResultBody(doc->Domain(), cylinder, id, 1, 1);
    doc->Part()->SetBody(cylinder);
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    const double rad = 20 * kNtfMm, z0 = 10 * kNtfMm, z1 = 30 * kNtfMm;
    GM_vector_t pts[5] = {{{-rad, rad, z0}}, {{-rad, rad, z1}}, {{rad, rad, z1}}, {{rad, rad, z0}}, {{-rad, rad, z0}}};
    int wire = 0;
    if (ring) {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{rad, 0, 20 * kNtfMm}};
        sf.basis_set.axis = GM_vector_t{{1, 0, 0}};
        sf.basis_set.ref_direction = GM_vector_t{{0, 0, 1}};
        sf.radius = 5 * kNtfMm;
        int circle = 0;
        if (GM_CIRCLE_create(&sf, &circle) != GM_ERR_OK) return false;
        if (GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * std::acos(-1.0)}}, &wire) != GM_ERR_OK) return false;
    } else if (GM_TEST_make_polyline(5, pts, &wire) != GM_ERR_OK) {
        return false;
    }
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, NormalToFaceSketch(doc.Get(), sketch.Get(), wire));
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> f = doc->AddFeature(function, 1, 1);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    constexpr int kRingKind = 4;
    a->List(2, NormalToFaceCurveList(doc.Get(), sketch.Get(), edges, ring ? kRingKind : 0, keep));
    a->Value(3, 3 * kNtfMm).Value(4, 1);
    f->SetRecompute(function, std::move(a));
    const RecomputeResult r = doc->Recompute(f.Get());
    const double v = NormalToFaceMass(doc->Part()->Body()) / (kNtfMm * kNtfMm * kNtfMm);
    const size_t n = AskTags(GM_BODY_ask_faces, doc->Part()->Body()).size();
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, volume %.3f (expected %.3f)\n", what,
                static_cast<unsigned>(r.status), r.featureError, n, v, expected);
    return SUCCEEDED(r.status) && std::fabs(v - expected) < 2e-6 * expected && n == faces;
}

bool NormalToFaceTrimRun() {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    int sheet = 0;
    if (GM_TEST_make_sheet(40 * kNtfMm, 30 * kNtfMm, 0, &sheet) != GM_ERR_OK) return false;
    int id = 0;
    NmGetFeatureId(sketch->GetUnknown(), &id);
    NmNameResultBody(doc->Domain(), sheet, id, 1, 1);
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{20 * kNtfMm, 15 * kNtfMm, 0}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = 5 * kNtfMm;
    int circle = 0, wire = 0;
    if (GM_CIRCLE_create(&sf, &circle) != GM_ERR_OK) return false;
    if (GM_CURVE_make_wire_body(circle, GM_interval_t{{0, 2 * std::acos(-1.0)}}, &wire) != GM_ERR_OK) return false;
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, NormalToFaceSketch(doc.Get(), sketch.Get(), wire));
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostSelection> surface = doc->AddSelection({sheet});
    surface->SetOwningFeature(sketch->GetUnknown());
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> f = doc->AddFeature("QXTrimSurfaceAssocFunction", 1, 3);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, NormalToFaceCurveList(doc.Get(), sketch.Get(), edges, 4, keep));
    a->Value(4, 1);
    a->Set(8, static_cast<IJTopoProxy*>(surface.Get()), IJTopoProxy::iid);
    f->SetRecompute("QXTrimSurfaceAssocFunction", std::move(a));
    const RecomputeResult r = doc->Recompute(f.Get());
    const double area = r.resultEntity ? NormalToFaceMass(r.resultEntity) / (kNtfMm * kNtfMm) : 0.0;
    const size_t n = r.resultEntity ? AskTags(GM_BODY_ask_faces, r.resultEntity).size() : 0;
    const double expected = 1200 - 25 * std::acos(-1.0);
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, area %.3f (expected %.3f)\n",
                "40 x 30 sheet trimmed by circle r 5", static_cast<unsigned>(r.status), r.featureError, n, area,
                expected);
    return SUCCEEDED(r.status) && std::fabs(area - expected) < 1e-3 && n == 1 && r.featureError == 137;
}

// The 40 x 30 sheet trimmed by the reference plane x = 10 (normal +x) in
// place of curves, side 1: the part in front of the plane is kept.
bool NormalToFacePlaneTrimRun() {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    int sheet = 0;
    if (GM_TEST_make_sheet(40 * kNtfMm, 30 * kNtfMm, 0, &sheet) != GM_ERR_OK) return false;
    int id = 0;
    NmGetFeatureId(sketch->GetUnknown(), &id);
    NmNameResultBody(doc->Domain(), sheet, id, 1, 1);
    ComPtr<HostRefPlane> plane = doc->AddRefPlane(MakePlaneRecord({10 * kNtfMm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    ComPtr<HostSelection> surface = doc->AddSelection({sheet});
    surface->SetOwningFeature(sketch->GetUnknown());
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> f = doc->AddFeature("QXTrimSurfaceAssocFunction", 1, 3);
    ComPtr<HostValue> group = doc->AddValue(162), side = doc->AddValue(1), end = doc->AddValue(163);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, {ArgTable::Ref{plane->GetUnknown(), IJRefPlane::iid, 0},
                ArgTable::Ref{static_cast<IJValue*>(group.Get()), IJValue::iid, 0},
                ArgTable::Ref{plane->GetUnknown(), IJRefPlane::iid, 0},
                ArgTable::Ref{static_cast<IJValue*>(side.Get()), IJValue::iid, 0},
                ArgTable::Ref{static_cast<IJValue*>(end.Get()), IJValue::iid, 0}});
    a->Value(4, 1);
    a->Set(8, static_cast<IJTopoProxy*>(surface.Get()), IJTopoProxy::iid);
    f->SetRecompute("QXTrimSurfaceAssocFunction", std::move(a));
    const RecomputeResult r = doc->Recompute(f.Get());
    const double area = r.resultEntity ? NormalToFaceMass(r.resultEntity) / (kNtfMm * kNtfMm) : 0.0;
    const size_t n = r.resultEntity ? AskTags(GM_BODY_ask_faces, r.resultEntity).size() : 0;
    const double expected = 900;
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, area %.3f (expected %.3f)\n",
                "40 x 30 sheet trimmed by plane x = 10", static_cast<unsigned>(r.status), r.featureError, n, area,
                expected);
    return SUCCEEDED(r.status) && std::fabs(area - expected) < 1e-3 && n == 1 && r.featureError == 137;
}

// The planar face of the body whose box is [x0, x1] x [y0, y1] x [z0, z1]
// (in millimetres), within 0.02 mm: imprinted edges carry the imprint's
// tolerance, which widens their faces' boxes.
int NormalToFaceFaceWithBox(int body, double x0, double x1, double y0, double y1, double z0, double z1) {
    const double want[6] = {x0 * kNtfMm, y0 * kNtfMm, z0 * kNtfMm, x1 * kNtfMm, y1 * kNtfMm, z1 * kNtfMm};
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        if (GM_TOPOL_find_box(f, &b) != GM_ERR_OK) continue;
        bool same = true;
        for (int i = 0; i < 6; ++i) same = same && std::fabs(b.coord[i] - want[i]) < 2e-5;
        if (same) return f;
    }
    return 0;
}

// The block's recompute inputs: a 40 x 30 rectangle on z = 0, height high.
std::unique_ptr<ArgTable> NormalToFaceBlockArgs(HostDocument* doc, HostFeature* block, double height) {
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const double l = 40 * kNtfMm, w = 30 * kNtfMm;
    p->Line({0, 0, 0}, {l, 0, 0}).Line({l, 0, 0}, {l, w, 0});
    p->Line({l, w, 0}, {0, w, 0}).Line({0, w, 0}, {0, 0, 0});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, block->GetUnknown(), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    args->Value(3, 13).Value(4, 2).Value(6, height * kNtfMm);
    return args;
}

// The boss of the square grown 5 on the block; then the block grows to 25
// high, the square moves up 5 with it (its elements keep their keys) and the
// part regenerates: 40 x 30 x 25 + 10 x 10 x 5 = 30,500 mm3, 11 faces, and
// the path stored to each of the boss's four sides and its top finds the
// face grown from the same sketch element. The part is saved.
bool NormalToFaceRegenerateRun(const std::string& outDir) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> sketch = doc->AddFeature("sketch", 1, 1);
    const double a0 = 10 * kNtfMm, a1 = 20 * kNtfMm;
    GM_vector_t pts[5] = {{{a0, a0, a1}}, {{a1, a0, a1}}, {{a1, a1, a1}}, {{a0, a1, a1}}, {{a0, a0, a1}}};
    int wire = 0;
    if (GM_TEST_make_polyline(5, pts, &wire) != GM_ERR_OK) return false;
    const std::vector<int> edges = AskTags(GM_BODY_ask_edges, NormalToFaceSketch(doc.Get(), sketch.Get(), wire));
    ComPtr<HostFeature> block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    block->SetRecompute("JMProtrusionFunction", NormalToFaceBlockArgs(doc.Get(), block.Get(), 20));
    if (FAILED(doc->Recompute(block.Get()).status)) return false;
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    ComPtr<HostFeature> boss = doc->AddFeature("JMNormalToFaceProtrusionsAssocFunction", 1, 1);
    auto a = std::make_unique<ArgTable>(9);
    a->Set(0, boss->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    a->List(2, NormalToFaceCurveList(doc.Get(), sketch.Get(), edges, 0, keep));
    a->Value(3, 5 * kNtfMm).Value(4, 1);
    boss->SetRecompute("JMNormalToFaceProtrusionsAssocFunction", std::move(a));
    if (FAILED(doc->Recompute(boss.Get()).status)) return false;
    // The boss's sides in the order of the square's edges, its top last.
    auto bossFaces = [&](double z0) {
        const int body = doc->Part()->Body();
        const double z1 = z0 + 5;
        return std::vector<int>{NormalToFaceFaceWithBox(body, 10, 20, 10, 10, z0, z1),
                                NormalToFaceFaceWithBox(body, 20, 20, 10, 20, z0, z1),
                                NormalToFaceFaceWithBox(body, 10, 20, 20, 20, z0, z1),
                                NormalToFaceFaceWithBox(body, 10, 10, 10, 20, z0, z1),
                                NormalToFaceFaceWithBox(body, 10, 20, 10, 20, z1, z1)};
    };
    std::vector<std::vector<unsigned char>> stored;
    for (int f : bossFaces(20)) {
        NmPath* path = nullptr;
        int length = 0;
        unsigned char* bytes = nullptr;
        if (!f || NmCreateEntityPath(f, doc->Part()->Body(), doc->Domain(), &path, nullptr, 1) != S_OK) return false;
        const bool got = NmGetPathBytes(path, &length, &bytes) == S_OK;
        NmFreePath(path);
        if (!got) return false;
        stored.emplace_back(bytes, bytes + length);
        NmFreePathBytes(bytes);
    }
    int up = 0;
    if (GM_TEST_make_translation(GM_vector_t{{0, 0, 5 * kNtfMm}}, &up) != GM_ERR_OK ||
        GM_BODY_transform(wire, up, 1e-6, nullptr, nullptr) != GM_ERR_OK)
        return false;
    block->SetRecompute("JMProtrusionFunction", NormalToFaceBlockArgs(doc.Get(), block.Get(), 25));
    if (FAILED(doc->Regenerate(block.Get()).status)) return false;
    const RecomputeResult r = doc->Recompute(boss.Get());
    const int body = doc->Part()->Body();
    const double v = NormalToFaceMass(body) / (kNtfMm * kNtfMm * kNtfMm);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    const std::vector<int> now = bossFaces(25);
    int kept = 0;
    for (size_t k = 0; k < now.size(); ++k) {
        NmPath* path = nullptr;
        if (!now[k] || NmLoadPath(static_cast<int>(stored[k].size()), stored[k].data(), doc->Domain(), &path, 0, 0) != S_OK)
            continue;
        TAG_LIST bodies, found;
        bodies.Add(body);
        const HRESULT hr = NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 0);
        NmFreePath(path);
        if (hr == S_OK && found.Count() == 1 && found[0] == now[k]) ++kept;
    }
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, volume %.3f (expected 30500.000), names kept %d of 5\n",
                "block 25 high, square moved up 5", static_cast<unsigned>(r.status), r.featureError, n, v, kept);
    return SUCCEEDED(r.status) && std::fabs(v - 30500) < 1e-3 && n == 11 && kept == 5 &&
           SaveBody(outDir, "normal-to-face-boss", body);
}

}  // namespace

int RunNormalToFaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMNormalToFaceProtrusionsAssocFunction")) {
        std::printf("the normal-to-face features are not in this build of the library\n");
        return 0;
    }
    std::printf("normal to faces: a 10 x 10 square on the top of a 40 x 30 x 20 block, thickness 5:\n");
    if (!NormalToFaceBlockRun("protrusion", "JMNormalToFaceProtrusionsAssocFunction", 24500)) return 1;
    if (!NormalToFaceBlockRun("cutout", "JMNormalToFaceCutoutsAssocFunction", 23500)) return 1;
    std::printf("normal to faces: a 40 x 20 rectangle on the plane y = 20 touching a cylinder r 20 h 40, thickness 3:\n");
    const double pi = std::acos(-1.0);
    if (!NormalToFaceCylinderRun("protrusion", "JMNormalToFaceProtrusionsAssocFunction", 16645 * pi)) return 1;
    if (!NormalToFaceCylinderRun("cutout", "JMNormalToFaceCutoutsAssocFunction", 15445 * pi)) return 1;
    // The circle's region A = integral of 2 sqrt(25 - x^2) / (1 + x^2 / 400)
    // over -5..5 = 77.3495 mm2; thickened 3 out it adds 64.5 A / 20, in it
    // takes 55.5 A / 20.
    std::printf("normal to faces: a circle r 5 on the plane x = 20 across the cylinder's seam, thickness 3:\n");
    constexpr double kRingRegion = 77.349546;
    if (!NormalToFaceCylinderRun("protrusion", "JMNormalToFaceProtrusionsAssocFunction",
                                 16000 * pi + 64.5 * kRingRegion / 20, true, kNtfRingFaces))
        return 1;
    if (!NormalToFaceCylinderRun("cutout", "JMNormalToFaceCutoutsAssocFunction", 16000 * pi - 55.5 * kRingRegion / 20,
                                 true, kNtfRingFaces))
        return 1;
    if (!NormalToFaceTrimRun()) return 1;
    if (!NormalToFacePlaneTrimRun()) return 1;
    std::printf("normal to faces: the square's boss, then the block regenerated:\n");
    if (!NormalToFaceRegenerateRun(outDir)) return 1;
    return 0;
}
