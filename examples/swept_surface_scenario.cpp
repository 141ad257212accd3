// Scenario of the example host: swept construction surfaces, drawn in
// metres, figures in millimetres. A segment 10 high swept along a quarter
// arc R 50; a circle r 5 along a line 40 long, open and then capped; circles
// r 5 and r 8 at the ends of that line skinned into a frustum's side; then
// the tube's path grows to 50 and the tube is regenerated. Each feature's
// status, feature error, faces and area (or volume) are printed with the
// figures expected.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Drawing coordinates are in metres, so millimetre figures are multiplied by this; a result is
// divided by its square for areas and by its cube for volumes.
constexpr double kSweptMm = 1e-3;
constexpr double kSweptPi = 3.14159265358979323846;
constexpr int kSweptSurfaceType = 43;
constexpr int kSweptVersion = 14;

using SweptVertexProxyFn = HRESULT (*)(IUnknown*, int, int, IUnknown**);
using SweptVertexMapFn = HRESULT (*)(IUnknown*, int, IUnknown**, IUnknown**, IUnknown**);

// One document and the profiles drawn in it. The vector holds a reference to each profile, so one
// made inline, as in s.Circle(0, 5), outlives the expression that made it. Members are destroyed
// in reverse order, so these references are dropped before the document's own.
struct SweptScene {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostProfile>> profiles;

    ComPtr<HostProfile> Profile(tagGPosition origin, tagGVector normal, tagGVector x) {
        auto p = doc->AddProfile(MakePlaneRecord(origin, normal, x));
        profiles.push_back(p);
        return p;
    }
    // A circle of radius r (mm) about (x, 0, 0) facing along x.
    ComPtr<HostProfile> Circle(double x, double r) {
        const double m = kSweptMm;
        // The plane's origin is the circle's centre and its normal runs along x. The circle is
        // drawn as two half turns, the second starting where the first ends so that the loop
        // closes: for r 5 at x 0, from y = 5 to y = -5 and back.
        auto p = Profile({x * m, 0, 0}, {1, 0, 0}, {0, 1, 0});
        p->Arc({x * m, r * m, 0}, {x * m, -r * m, 0}, {x * m, 0, 0});
        p->Arc({x * m, -r * m, 0}, {x * m, r * m, 0}, {x * m, 0, 0});
        return p;
    }

    // The swept surface over the paths and sections; caps 170 asks for end
    // caps. The loft-sweep data holds each section's start.
    ComPtr<HostFeature> Surface(const std::vector<ComPtr<HostProfile>>& paths,
                                const std::vector<ComPtr<HostProfile>>& sections, double caps) {
        // Both helpers are found by name, so the library must be loaded before a surface is built,
        // and the function types above must match the exports. Without either one the result is an
        // empty pointer, which the scenario turns into a failure.
        auto vertexProxy = reinterpret_cast<SweptVertexProxyFn>(ReFindExport("JMCreateProfileVertexProxyFromSidAndRef"));
        auto vertexMap = reinterpret_cast<SweptVertexMapFn>(ReFindExport("JMCreateVertexMap"));
        if (!vertexProxy || !vertexMap) return {};
        auto f = doc->AddFeature("SweptSurface", kSweptSurfaceType, kSweptVersion);
        // Both arrays run parallel to the sections, one slot per section. The null start values
        // let the release loop below skip any slot that was not filled.
        std::vector<IUnknown*> none(sections.size(), nullptr), starts(sections.size(), nullptr);
        for (size_t i = 0; i < sections.size(); ++i)
            if (FAILED(vertexProxy(static_cast<IJProfile*>(sections[i].Get()), 1, 29, &starts[i]))) return {};
        IUnknown* map = nullptr;
        const HRESULT made = vertexMap(static_cast<IJFeature*>(f.Get()), static_cast<int>(sections.size()),
                                       none.data(), starts.data(), &map);
        // The start proxies are released before the outcome is tested, so they are let go whether
        // or not the map was made.
        for (IUnknown* s : starts)
            if (s) s->Release();
        if (FAILED(made) || !map) return {};
        auto args = std::make_unique<ArgTable>(16);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> p, s;
        for (const auto& x : paths) p.push_back({static_cast<IJProfile*>(x.Get()), IJProfile::iid, 0});
        for (const auto& x : sections) s.push_back({static_cast<IJProfile*>(x.Get()), IJProfile::iid, 0});
        // Slots 2 and 3 keep the callers' order of paths and sections. The map is released only
        // after it has been put in slot 4, because until then the local reference is what keeps it
        // alive.
        args->List(2, p).List(3, s).List(4, {{map, IJLoftSweepData::iid, 0}});
        map->Release();
        args->Value(5, 200).Value(6, 197).Value(7, 127).Value(9, 44).Value(10, 44).Value(11, caps);
        f->SetRecompute("JMSweptSurfaceAssocFunc", std::move(args));
        return f;
    }
};

// Checks one result and prints it with the expected figures. A missing body leaves both the amount
// and the face count at zero, so it cannot pass where faces are expected. The tolerance is
// absolute, 0.001 mm² or mm³ according to the volume flag.
bool Report(const char* name, const RecomputeResult& r, int body, bool volume, int faces, double expected,
            double ms) {
    double amount = 0.0;
    if (body && volume) amount = BodyVolume(body) / (kSweptMm * kSweptMm * kSweptMm);
    // An open surface encloses no volume, so its faces are measured one by one and added up,
    // scaled as areas.
    if (body && !volume)
        for (int f : AskTags(GM_BODY_ask_faces, body)) amount += BodyVolume(f) / (kSweptMm * kSweptMm);
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok =
        SUCCEEDED(r.status) && r.featureError == 0 && n == faces && std::fabs(amount - expected) < 1e-3;
    std::printf("%-26s status 0x%08x, feature error %3d, %2d faces, %s %10.3f (expected %d faces, %10.3f), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, volume ? "volume" : "area  ", amount,
                faces, expected, ms, ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

// Runs four cases, each in its own block so that its scene is gone before the next begins. A
// library without the swept surface counts as skipped and returns 0. A surface that cannot be set
// up ends the run at once, while a wrong figure only clears ok, so the remaining cases still run
// and print.
int RunSweptSurfaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMSweptSurfaceAssocFunc")) {
        std::printf("the swept surface is not in this build of the library\n");
        return 0;
    }
    const double m = kSweptMm;
    bool ok = true;
    double ms = 0.0;
    {
        SweptScene s;
        auto arc = s.Profile({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        arc->Arc({50 * m, 0, 0}, {0, 50 * m, 0}, {0, 0, 0});
        // The segment stands at the arc's start, in a plane whose normal is y, the arc's tangent
        // there.
        auto segment = s.Profile({50 * m, 0, 0}, {0, 1, 0}, {1, 0, 0});
        segment->Line({50 * m, 0, 0}, {50 * m, 0, 10 * m});
        auto f = s.Surface({arc}, {segment}, 0);
        if (!f) return 1;
        const RecomputeResult r = Timed(&ms, [&] { return s.doc->Recompute(f.Get()); });
        // The arc is 50 x pi/2 long and the segment 10 high, so the area is 250 pi, about 785.398
        // mm².
        ok &= Report("segment along quarter arc", r, f->ResultBody(), false, 1, 250 * kSweptPi, ms);
        ok &= SaveBody(outDir, "swept-surface-arc", f->ResultBody());
    }
    {
        SweptScene s;
        auto line = s.Profile({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        line->Line({0, 0, 0}, {40 * m, 0, 0});
        // The key is taken right after the line is drawn; Reshape below needs it to move this same
        // line instead of adding another.
        const int lineKey = line->LastKey();
        auto f = s.Surface({line}, {s.Circle(0, 5)}, 0);
        if (!f) return 1;
        RecomputeResult r = Timed(&ms, [&] { return s.doc->Recompute(f.Get()); });
        ok &= Report("circle r 5 along 40", r, f->ResultBody(), false, 1, 400 * kSweptPi, ms);
        ok &= SaveBody(outDir, "swept-surface-tube", f->ResultBody());
        // The path changes in place, so the same feature is run again on it: 2 pi x 5 x 50 = 500
        // pi. Regenerate then runs with nothing changed in between and must give the same figures.
        line->Reshape(lineKey, {0, 0, 0}, {50 * m, 0, 0});
        r = Timed(&ms, [&] { return s.doc->Recompute(f.Get()); });
        ok &= Report("  path 50 long", r, f->ResultBody(), false, 1, 500 * kSweptPi, ms);
        r = Timed(&ms, [&] { return s.doc->Regenerate(f.Get()); });
        ok &= Report("  regenerated", r, f->ResultBody(), false, 1, 500 * kSweptPi, ms);
    }
    {
        SweptScene s;
        auto line = s.Profile({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        line->Line({0, 0, 0}, {40 * m, 0, 0});
        auto f = s.Surface({line}, {s.Circle(0, 5)}, 170);
        if (!f) return 1;
        const RecomputeResult r = Timed(&ms, [&] { return s.doc->Recompute(f.Get()); });
        // With caps the result is measured as a solid, taken from the recompute result: pi x 5^2 x
        // 40 = 1000 pi mm³, with one side and two caps making 3 faces.
        ok &= Report("capped circle r 5 along 40", r, r.resultEntity, true, 3, 1000 * kSweptPi, ms);
        ok &= SaveBody(outDir, "swept-surface-capped", r.resultEntity);
    }
    {
        SweptScene s;
        auto line = s.Profile({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        line->Line({0, 0, 0}, {40 * m, 0, 0});
        // The sections are listed in the order in which they lie along the path, r 5 at x = 0 and
        // r 8 at x = 40.
        auto f = s.Surface({line}, {s.Circle(0, 5), s.Circle(40, 8)}, 0);
        if (!f) return 1;
        const RecomputeResult r = Timed(&ms, [&] { return s.doc->Recompute(f.Get()); });
        // The side of a frustum is pi (r1 + r2) times its slant: the slant is sqrt(40^2 + 3^2) =
        // sqrt(1609), which gives about 1638.2 mm².
        ok &= Report("circles r 5 and r 8 skinned", r, f->ResultBody(), false, 1, 13 * kSweptPi * std::sqrt(1609.0),
                     ms);
        ok &= SaveBody(outDir, "swept-surface-frustum", f->ResultBody());
    }
    return ok ? 0 : 1;
}
