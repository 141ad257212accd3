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
//    across the generator and a circle of radius 3 wrap to 10.000 and 18.850.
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

    coneWrap->SetRecompute("", nullptr);
    cone->SetRecompute("", nullptr);
    wrap->SetRecompute("", nullptr);
    cylinder->SetRecompute("", nullptr);
    return ok ? 0 : 1;
}
