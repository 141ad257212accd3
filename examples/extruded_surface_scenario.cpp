// Scenario of the example host: extruded and bounded construction surfaces
// drawn in metres, figures in millimetres. A 40 x 30 rectangle extruded 10
// into the open tube of its four sides, then regenerated 50 wide; a circle
// r 10 extruded 10 one way and 5 the other; a circle r 5 between the planes
// z = -5 and z = 12; the rectangle symmetric 10 drafted 5 degrees on both
// sides, narrowing and widening; the tube's top closed by a bounded surface, again after
// the tube grows to 15 high; a circle's rim filled flat. Each feature's
// status, feature error, faces and area are printed with the figures
// expected; the patched tube is written as STEP and as a drawing.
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

constexpr double kExtSurfMm = 1e-3;
constexpr double kExtSurfPi = 3.14159265358979323846;

bool ReportExtrudedSurface(const char* name, const RecomputeResult& r, double expected, int faces, double ms) {
    const int body = r.resultEntity;
    double area = 0.0;
    if (body)
        for (int f : AskTags(GM_BODY_ask_faces, body)) area += BodyVolume(f) * 1e6;
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(area - expected) < 1e-6 * (1.0 + expected) &&
                    n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, area %10.3f (expected %10.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, area, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

// The edges of the body lying in the plane z = height.
std::vector<int> ExtrudedSurfaceRim(int body, double height) {
    std::vector<int> out;
    for (int e : AskTags(GM_BODY_ask_edges, body)) {
        const GM_box_t b = BodyBox(e);
        if (std::fabs(b.coord[2] - height) < 1e-9 && std::fabs(b.coord[5] - height) < 1e-9) out.push_back(e);
    }
    return out;
}

}  // namespace

int RunExtrudedSurfaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMExtrudedSurfaceAssocFunc") ||
        !ReFindExport("JMSurfaceBoundaryAssocFunc")) {
        std::printf("the extruded and bounded surfaces are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    const double m = kExtSurfMm;
    bool ok = true;
    double ms = 0.0;

    // An extruded surface of one profile on z = 0, the open-profile option on.
    auto extrude = [&](const char* name, HostProfile* profile, auto&& set) {
        auto f = doc->AddFeature(name, 33, 5);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile), IJProfile::iid, 0}});
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(10, 170);
        set(*args);
        f->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
        return f;
    };
    const HostPlaneRecord ground = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});

    auto rectangle = doc->AddProfile(ground);
    rectangle->Rectangle(40 * m, 30 * m);
    auto tube = extrude("Tube", rectangle.Get(), [&](ArgTable& a) { a.Value(5, 10 * m); });
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("rectangle tube 10", r, 1400.0, 4, ms);

    // The bounded surface over the tube's top edges, one input each.
    auto patch = doc->AddFeature("Cover", 0, 1);
    std::vector<ComPtr<HostSelection>> selections;
    auto cover = [&](int tubeBody, double height) {
        std::vector<ArgTable::Ref> boundary;
        for (int e : ExtrudedSurfaceRim(tubeBody, height)) {
            auto s = doc->AddSelection({e});
            s->SetOwningFeature(static_cast<IJFeature*>(tube.Get()));
            selections.push_back(s);
            boundary.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
        }
        auto args = std::make_unique<ArgTable>(7);
        args->Set(0, static_cast<IJFeature*>(patch.Get()), IJFeature::iid);
        args->List(3, boundary);
        args->Value(5, 2.0);
        patch->SetRecompute("JMSurfaceBoundaryAssocFunc", std::move(args));
        return Timed(&ms, [&] { return doc->Recompute(patch.Get()); });
    };
    RecomputeResult p = cover(r.resultEntity, 10 * m);
    ok &= ReportExtrudedSurface("cover of the tube", p, 1200.0, 1, ms);

    // Regenerated 50 wide, then 15 high with its cover.
    rectangle->Reshape(1, {0, 0, 0}, {50 * m, 0, 0});
    rectangle->Reshape(2, {50 * m, 0, 0}, {50 * m, 30 * m, 0});
    rectangle->Reshape(3, {50 * m, 30 * m, 0}, {0, 30 * m, 0});
    r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("tube 50 wide", r, 1600.0, 4, ms);
    tube->Inputs()->Value(5, 15 * m);
    r = Timed(&ms, [&] { return doc->Recompute(tube.Get()); });
    ok &= ReportExtrudedSurface("tube 15 high", r, 2400.0, 4, ms);
    p = cover(r.resultEntity, 15 * m);
    ok &= ReportExtrudedSurface("cover at 15", p, 1500.0, 1, ms);
    const int patchedTube = r.resultEntity;

    auto circle = doc->AddProfile(ground);
    circle->Arc({10 * m, 0, 0}, {-10 * m, 0, 0}, {0, 0, 0}).Arc({-10 * m, 0, 0}, {10 * m, 0, 0}, {0, 0, 0});
    auto twoWays = extrude("TwoWays", circle.Get(), [&](ArgTable& a) {
        a.Value(5, 10 * m).Value(12, kExtentFinite).Value(13, kSideLeft).Value(14, 5 * m);
    });
    r = Timed(&ms, [&] { return doc->Recompute(twoWays.Get()); });
    ok &= ReportExtrudedSurface("circle 10 up, 5 down", r, 2 * kExtSurfPi * 10 * 15, 2, ms);

    auto small = doc->AddProfile(ground);
    small->Arc({5 * m, 0, 0}, {-5 * m, 0, 0}, {0, 0, 0}).Arc({-5 * m, 0, 0}, {5 * m, 0, 0}, {0, 0, 0});
    auto low = doc->AddRefPlane(MakePlaneRecord({0, 0, -5 * m}, {0, 0, 1}, {1, 0, 0}));
    auto high = doc->AddRefPlane(MakePlaneRecord({0, 0, 12 * m}, {0, 0, 1}, {1, 0, 0}));
    auto between = extrude("Between", small.Get(), [&](ArgTable& a) {
        a.Value(3, kExtentFromTo);
        a.Set(8, static_cast<IJRefPlane*>(low.Get()), IJRefPlane::iid);
        a.Set(9, static_cast<IJRefPlane*>(high.Get()), IJRefPlane::iid);
    });
    r = Timed(&ms, [&] { return doc->Recompute(between.Get()); });
    ok &= ReportExtrudedSurface("circle z -5 to 12", r, 2 * kExtSurfPi * 5 * 17, 2, ms);

    // The rectangle symmetric 10 with a 5 degree draft on both sides: two
    // mirrored halves (start and end angles of opposite signs) whose side
    // faces narrow (a positive start) or widen away from the profile plane,
    // each face a trapezoid of slant height 5 / cos 5 whose far edge moves
    // by 5 tan 5 at both ends.
    std::vector<ComPtr<HostValue>> draftValues;
    std::vector<ComPtr<HostProfile>> draftProfiles;
    auto drafted = [&](const char* name, double startDegrees, double endDegrees) {
        draftProfiles.push_back(doc->AddProfile(ground));
        draftProfiles.back()->Rectangle(40 * m, 30 * m);
        auto f = extrude(name, draftProfiles.back().Get(), [&](ArgTable& a) {
            a.Value(4, kSideSymmetric).Value(5, 10 * m);
            for (int index : {17, 18}) {
                std::vector<ArgTable::Ref> refs;
                const double degrees = index == 17 ? startDegrees : endDegrees;
                for (double v : {173.0, degrees * kExtSurfPi / 180, 5.0}) {
                    draftValues.push_back(doc->AddValue(v));
                    refs.push_back({static_cast<IJValue*>(draftValues.back().Get()), IJValue::iid, 0});
                }
                a.List(index, refs);
            }
        });
        return Timed(&ms, [&] { return doc->Recompute(f.Get()); });
    };
    const double moved = 5 * std::tan(5 * kExtSurfPi / 180), slant = 5 / std::cos(5 * kExtSurfPi / 180);
    r = drafted("DraftedIn", 5, -5);
    ok &= ReportExtrudedSurface("tube 5 deg narrowing", r, 2 * (140 - 4 * moved) * slant, 8, ms);
    r = drafted("DraftedOut", -5, 5);
    ok &= ReportExtrudedSurface("tube 5 deg widening", r, 2 * (140 + 4 * moved) * slant, 8, ms);

    ok &= SaveBody(outDir, "patched-tube", patchedTube);
    return ok ? 0 : 1;
}
