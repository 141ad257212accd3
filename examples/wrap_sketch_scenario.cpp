// Scenario of the example host: wrap sketches (drawn in metres at
// millimetre size, printed in millimetres).
//  - a cylinder of radius 20 and height 40; a sketch on the plane touching
//    it (a 10 x 6 rectangle, a 45 degree line of 14.142, a circle of radius
//    3) wrapped onto its side: 6 wire edges of 6, 6, 10, 10, 14.142, 18.850,
//    feature error 137;
//  - the cylinder grown to radius 25: the same lengths, the stored path of
//    the rectangle's top edge still finds it (0.4 rad of the larger side);
//  - a cone (radius 20 at the base, 10 at height 30) revolved from its
//    section; a sketch on the plane touching it along a generator: a line
//    across the generator and a circle of radius 3 wrap to 10.000 and 18.850;
//  - a lofted surface through half circles of radii 10, 14, 10 at heights
//    0, 20, 40 (a barrel, one B-surface face) picked by a stored path; a
//    sketch on the plane touching its waist: a line along the waist and one
//    up the meridian keep their 10.000 and 12.000, a 45 degree line and a
//    circle of radius 3 come out 13.860 and 18.273 (the barrel is curved
//    both ways); the end half circles grown to radius 12 and the loft
//    recomputed: the waist line's stored path finds it, 10.000; the meridian
//    line 12.000, the 45 degree line 13.999, the circle 18.557.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kWsxMm = 1e-3;
constexpr double kWsxPi = 3.14159265358979323846;
constexpr int kWsxInputs = 9;
constexpr int kWsxDone = 137;

double WsxEdgeMm(int e) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    double length = 0;
    if (GM_EDGE_ask_curve(e, &curve) == GM_ERR_OK && GM_EDGE_find_interval(e, &iv) == GM_ERR_OK)
        GM_CURVE_find_length(curve, iv, &length);
    return length / kWsxMm;
}

std::vector<double> WsxLengths(int body) {
    std::vector<double> out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) out.push_back(WsxEdgeMm(e));
    std::sort(out.begin(), out.end());
    return out;
}

int WsxFaceOfClass(int body, int cls) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_tag_t s = 0;
        int c = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &c) == GM_ERR_OK && c == cls) return f;
    }
    return 0;
}

// The edge whose middle lies nearest the point (mm).
int WsxEdgeNear(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_tag_t curve = 0;
        GM_interval_t t{};
        GM_vector_t p{};
        GM_EDGE_ask_curve(e, &curve);
        GM_EDGE_find_interval(e, &t);
        GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &p);
        const double d = std::hypot(p.coord[0] / kWsxMm - x, p.coord[1] / kWsxMm - y, p.coord[2] / kWsxMm - z);
        if (d < bestD) bestD = d, best = e;
    }
    return best;
}

std::vector<std::uint8_t> WsxPath(HostDocument* doc, int entity, int body) {
    NmPath* path = nullptr;
    std::vector<std::uint8_t> out;
    if (NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1) != S_OK) return out;
    int length = 0;
    unsigned char* bytes = nullptr;
    if (NmGetPathBytes(path, &length, &bytes) == S_OK) out.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return out;
}

bool WsxReport(const char* what, const RecomputeResult& r, const std::vector<double>& expected) {
    const std::vector<double> lengths = WsxLengths(r.resultEntity);
    std::printf("  %s: status 0x%08x, feature error %d, %zu edges:", what, static_cast<unsigned>(r.status),
                r.featureError, lengths.size());
    for (double l : lengths) std::printf(" %.3f", l);
    std::printf(" mm\n");
    bool ok = SUCCEEDED(r.status) && r.featureError == kWsxDone && lengths.size() == expected.size();
    for (std::size_t i = 0; ok && i < lengths.size(); ++i) ok = std::fabs(lengths[i] - expected[i]) < 1e-6;
    if (!ok) std::printf("    expected feature error %d and lengths as listed  <-- FAILED\n", kWsxDone);
    return ok;
}

ComPtr<HostFeature> WsxWrap(HostDocument* doc, HostBodyOwner* owner, HostSelection* target, HostProfile* sketch) {
    auto f = doc->AddFeature("WrapSketch", 1, 1);
    auto args = std::make_unique<ArgTable>(kWsxInputs);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(owner), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJTopoProxy*>(target), IJTopoProxy::iid, 0}});
    args->List(3, {{static_cast<IJProfile*>(sketch), IJProfile::iid, 0}});
    f->SetRecompute("JMWrapSketchAssocFunc", std::move(args));
    return f;
}

using WsxVertexProxyFn = HRESULT (*)(IUnknown*, int, int, IUnknown**);
using WsxVertexMapFn = HRESULT (*)(IUnknown*, int, IUnknown**, IUnknown**, IUnknown**);

// One vertex map starting each half circle at its first end, made anew
// after the sections are edited.
bool WsxSetStartMap(HostFeature* loft, const std::vector<ComPtr<HostProfile>>& sections, ArgTable& args) {
    auto vertexProxy = reinterpret_cast<WsxVertexProxyFn>(ReFindExport("JMCreateProfileVertexProxyFromSidAndRef"));
    auto vertexMap = reinterpret_cast<WsxVertexMapFn>(ReFindExport("JMCreateVertexMap"));
    if (!vertexProxy || !vertexMap) return false;
    std::vector<IUnknown*> none(sections.size(), nullptr), starts(sections.size(), nullptr);
    bool ok = true;
    for (std::size_t i = 0; i < sections.size(); ++i)
        ok &= SUCCEEDED(vertexProxy(static_cast<IJProfile*>(sections[i].Get()), sections[i]->LastKey(), 29, &starts[i]));
    IUnknown* map = nullptr;
    if (ok)
        ok = SUCCEEDED(vertexMap(static_cast<IJFeature*>(loft), static_cast<int>(sections.size()), none.data(),
                                 starts.data(), &map)) &&
             map;
    for (IUnknown* v : starts)
        if (v) v->Release();
    if (!ok) return false;
    args.List(3, {{map, IJLoftSweepData::iid, 0}});
    map->Release();
    return true;
}

// The barrel: the lofted surface through half circles of radii 10, 14, 10
// at heights 0, 20, 40 (one B-surface face); figures wrapped from the plane
// touching its waist, then the ends grown to 12.
bool WsxBarrel(const std::string& outDir) {
    if (!ReFindExport("JMLoftedSurfaceAssocFunc")) {
        std::printf("  (the lofted surface is not in this build: no barrel)\n");
        return true;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    const double mm = kWsxMm;
    auto owner = doc->AddPartTarget();
    std::vector<ComPtr<HostProfile>> sections;
    const double radii[3] = {10, 14, 10}, heights[3] = {0, 20, 40};
    for (int i = 0; i < 3; ++i) {
        const double r = radii[i] * mm, z = heights[i] * mm;
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Arc({r, 0, z}, {-r, 0, z}, {0, 0, z});
        sections.push_back(p);
    }
    auto loft = doc->AddFeature("LoftedSurface", 42, 28);
    auto args = std::make_unique<ArgTable>(18);
    args->Set(0, static_cast<IJFeature*>(loft.Get()), IJFeature::iid);
    std::vector<ArgTable::Ref> refs;
    for (auto& p : sections) refs.push_back({static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0});
    args->List(2, refs);
    if (!WsxSetStartMap(loft.Get(), sections, *args)) return false;
    args->Value(4, 0).Value(5, 0).Value(6, 0).List(7, {}).List(8, {}).Value(9, 0).List(10, {}).List(11, {});
    args->Value(12, 0).List(17, {});
    loft->SetRecompute("JMLoftedSurfaceAssocFunc", std::move(args));
    if (FAILED(doc->Recompute(loft.Get()).status)) return false;
    int sheet = loft->ResultBody();
    const int face = WsxFaceOfClass(sheet, GM_CLASS_bsurf);
    std::printf("  barrel lofted through radii 10, 14, 10: a B-surface face: %s\n", face ? "yes" : "no  <-- FAILED");
    if (!face) return false;
    // The face by its stored path, searched for in the loft's sheet.
    auto target = doc->AddSelection({});
    target->SetPath(WsxPath(doc.Get(), face, sheet));
    target->SetSearchBodies({sheet});
    target->SetOwningFeature(static_cast<IJFeature*>(loft.Get()));
    // The sketch on the plane y = 14 (x along -x): point (a, b) at (-a, 14, 20 + b).
    auto at = [mm](double a, double b) { return tagGPosition{-a * mm, 14 * mm, (20 + b) * mm}; };
    auto sketch = doc->AddProfile(MakePlaneRecord(at(0, 0), {0, 1, 0}, {-1, 0, 0}));
    sketch->Line(at(1, 0), at(11, 0));
    sketch->Line(at(0, -6), at(0, 6));
    sketch->Line(at(3, -12), at(13, -2));
    sketch->Arc(at(-3, 9), at(-3, 9), at(-6, 9));
    auto wrap = WsxWrap(doc.Get(), owner.Get(), target.Get(), sketch.Get());
    RecomputeResult r = doc->Recompute(wrap.Get());
    // The lines along the iso-curves are exact; the others measured.
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        bool same = got.size() == want.size();
        for (std::size_t i = 0; same && i < got.size(); ++i) same = std::fabs(got[i] - want[i]) < 1e-3;
        return same;
    };
    std::vector<double> lengths = WsxLengths(r.resultEntity);
    std::printf("  figures on the barrel: status 0x%08x, feature error %d, %zu edges:", static_cast<unsigned>(r.status),
                r.featureError, lengths.size());
    for (double l : lengths) std::printf(" %.3f", l);
    std::printf(" mm\n");
    const int waist = WsxEdgeNear(r.resultEntity, -14 * std::sin(6.0 / 14), 14 * std::cos(6.0 / 14), 20);
    const int meridian = WsxEdgeNear(r.resultEntity, 0, 14, 20);
    bool ok = SUCCEEDED(r.status) && r.featureError == kWsxDone && near(lengths, {10, 12, 13.860, 18.273}) &&
              std::fabs(WsxEdgeMm(waist) - 10) < 1e-6 && std::fabs(WsxEdgeMm(meridian) - 12) < 1e-6;
    if (!ok) std::printf("    expected 10, 12 (within 1e-6), 13.860, 18.273 and feature error %d  <-- FAILED\n", kWsxDone);
    const std::vector<std::uint8_t> waistPath = WsxPath(doc.Get(), waist, r.resultEntity);

    // The end half circles grown to radius 12; the loft recomputed with its
    // map made anew, the target searched for in its new sheet.
    for (int i : {0, 2}) {
        const double r12 = 12 * mm, z = heights[i] * mm;
        ok &= sections[(std::size_t)i]->Reshape(sections[(std::size_t)i]->LastKey(), {r12, 0, z}, {-r12, 0, z},
                                                {0, 0, z});
    }
    if (!WsxSetStartMap(loft.Get(), sections, *loft->Inputs())) return false;
    if (FAILED(doc->Recompute(loft.Get()).status)) return false;
    sheet = loft->ResultBody();
    target->SetSearchBodies({sheet});
    r = doc->Recompute(wrap.Get());
    lengths = WsxLengths(r.resultEntity);
    std::printf("  ends grown to radius 12: status 0x%08x, feature error %d, %zu edges:", static_cast<unsigned>(r.status),
                r.featureError, lengths.size());
    for (double l : lengths) std::printf(" %.3f", l);
    std::printf(" mm\n");
    const bool again = SUCCEEDED(r.status) && r.featureError == kWsxDone && near(lengths, {10, 12, 13.999, 18.557});
    if (!again) std::printf("    expected 10, 12, 13.999, 18.557  <-- FAILED\n");
    ok &= again;
    NmPath* path = nullptr;
    TAG_LIST bodies, found;
    bodies.Add(r.resultEntity);
    if (!waistPath.empty() &&
        NmLoadPath(static_cast<int>(waistPath.size()), waistPath.data(), doc->Domain(), &path, 0, 0) == S_OK) {
        NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
    }
    const bool resolved = found.Count() == 1 && std::fabs(WsxEdgeMm(found[0]) - 10) < 1e-6;
    std::printf("    stored path of the waist line finds it, 10 long: %s\n", resolved ? "yes" : "no  <-- FAILED");
    ok &= resolved;
    if (r.resultEntity) ok &= SaveBody(outDir, "wrap-sketch-barrel", r.resultEntity);
    ok &= SaveBody(outDir, "wrap-sketch-barrel-sheet", sheet);
    wrap->SetRecompute("", nullptr);
    loft->SetRecompute("", nullptr);
    return ok;
}

}  // namespace

int RunWrapSketchScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMWrapSketchAssocFunc")) {
        std::printf("wrap sketches are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double mm = kWsxMm;
    bool ok = true;
    std::printf("wrap sketches:\n");
    auto owner = doc->AddPartTarget();

    // The cylinder: a circle of radius 20 (its seam at -x) extruded 40.
    auto circle = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    circle->Arc({-20 * mm, 0, 0}, {-20 * mm, 0, 0}, {0, 0, 0});
    const int circleKey = circle->LastKey();
    auto cylinder = doc->AddFeature("JMProtrusionFunction", 1, 13);
    {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(cylinder.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 40 * mm);
        cylinder->SetRecompute("JMProtrusionFunction", std::move(args));
    }
    if (FAILED(doc->Recompute(cylinder.Get()).status)) return 1;
    const int part = cylinder->ResultBody();
    // The side face, picked by a stored path.
    auto side = doc->AddSelection({});
    side->SetPath(WsxPath(doc.Get(), WsxFaceOfClass(part, GM_CLASS_cyl), part));
    side->SetOwningFeature(static_cast<IJFeature*>(cylinder.Get()));
    // The sketch on the plane x = 20 (sketch x along y): point (a, b) at (20, a, b).
    auto at = [mm](double a, double b) { return tagGPosition{20 * mm, a * mm, b * mm}; };
    auto sketch = doc->AddProfile(MakePlaneRecord({20 * mm, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    sketch->Line(at(0, 10), at(10, 10)).Line(at(10, 10), at(10, 16)).Line(at(10, 16), at(0, 16));
    sketch->Line(at(0, 16), at(0, 10));
    sketch->Line(at(-12, 5), at(-2, 15));
    sketch->Arc(at(-3, 28), at(-3, 28), at(-6, 28));
    auto wrap = WsxWrap(doc.Get(), owner.Get(), side.Get(), sketch.Get());
    RecomputeResult r = doc->Recompute(wrap.Get());
    const std::vector<double> figures = {6, 6, 10, 10, std::sqrt(200.0), 6 * kWsxPi};
    ok &= WsxReport("rectangle, 45 degree line and circle on the cylinder", r, figures);
    const int top = WsxEdgeNear(r.resultEntity, 20 * std::cos(0.25), 20 * std::sin(0.25), 16);
    const std::vector<std::uint8_t> topPath = WsxPath(doc.Get(), top, r.resultEntity);

    // The cylinder grown to radius 25.
    ok &= circle->Reshape(circleKey, {-25 * mm, 0, 0}, {-25 * mm, 0, 0}, {0, 0, 0});
    if (FAILED(doc->Regenerate(cylinder.Get()).status)) return 1;
    r = doc->Recompute(wrap.Get());
    ok &= WsxReport("the cylinder grown to radius 25", r, figures);
    NmPath* path = nullptr;
    TAG_LIST bodies, found;
    bodies.Add(r.resultEntity);
    if (!topPath.empty() &&
        NmLoadPath(static_cast<int>(topPath.size()), topPath.data(), doc->Domain(), &path, 0, 0) == S_OK) {
        NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
        NmFreePath(path);
    }
    const bool resolved = found.Count() == 1 && std::fabs(WsxEdgeMm(found[0]) - 10) < 1e-6;
    std::printf("    stored path of the rectangle's top edge finds it, 10 long: %s\n", resolved ? "yes" : "no");
    ok &= resolved;
    if (r.resultEntity) ok &= SaveBody(outDir, "wrap-sketch", r.resultEntity);
    ok &= SaveBody(outDir, "wrap-sketch-part", cylinder->ResultBody());

    // The cone: its section revolved about z; the sketch touches it along
    // the generator at +y, its x direction across the generator.
    ComPtr<HostDocument> coneDoc = HostDocument::Create();
    if (!coneDoc) return 1;
    auto coneOwner = coneDoc->AddPartTarget();
    auto section = coneDoc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    const double pts[4][2] = {{0, 0}, {20, 0}, {10, 30}, {0, 30}};
    for (int i = 0; i < 4; ++i)
        section->Line({pts[i][0] * mm, 0, pts[i][1] * mm}, {pts[(i + 1) % 4][0] * mm, 0, pts[(i + 1) % 4][1] * mm});
    auto cone = coneDoc->AddFeature("JMRevolvedProtrusionFunction", 2, 5);
    {
        auto args = std::make_unique<ArgTable>(20);
        args->Set(0, static_cast<IJFeature*>(cone.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(section.Get()), IJProfile::iid, 0}});
        args->Value(3, 17).Value(4, 2);
        auto axis = coneDoc->AddLine({0, 0, 0}, {0, 0, 1});
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        args->Value(7, 2 * kWsxPi).Value(13, 44);
        cone->SetRecompute("JMRevolvedProtrusionFunction", std::move(args));
    }
    if (FAILED(coneDoc->Recompute(cone.Get()).status)) return 1;
    const int conePart = cone->ResultBody();
    auto coneSide = coneDoc->AddSelection({WsxFaceOfClass(conePart, GM_CLASS_cone)});
    coneSide->SetOwningFeature(static_cast<IJFeature*>(cone.Get()));
    const double gl = std::hypot(20.0, 60.0);
    auto onGenerator = [&](double slant, double across) {
        return tagGPosition{across * mm, (20 - 20 / gl * slant) * mm, 60 / gl * slant * mm};
    };
    auto coneSketch =
        coneDoc->AddProfile(MakePlaneRecord(onGenerator(0, 0), {0, 60 / gl, 20 / gl}, {1, 0, 0}));
    coneSketch->Line(onGenerator(10, -5), onGenerator(10, 5));
    const tagGPosition centre = onGenerator(15, 0);
    const tagGPosition start{centre.x + 3 * mm, centre.y, centre.z};
    coneSketch->Arc(start, start, centre);
    auto coneWrap = WsxWrap(coneDoc.Get(), coneOwner.Get(), coneSide.Get(), coneSketch.Get());
    r = coneDoc->Recompute(coneWrap.Get());
    ok &= WsxReport("line and circle on the cone", r, {10, 6 * kWsxPi});
    if (r.resultEntity) ok &= SaveBody(outDir, "wrap-sketch-cone", r.resultEntity);
    ok &= WsxBarrel(outDir);

    coneWrap->SetRecompute("", nullptr);
    cone->SetRecompute("", nullptr);
    wrap->SetRecompute("", nullptr);
    cylinder->SetRecompute("", nullptr);
    return ok ? 0 : 1;
}
