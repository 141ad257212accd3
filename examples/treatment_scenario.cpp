// Scenario of the example host: end treatments and sheet-metal cuts. A
// 10 x 10 boss of height 10 stands on a 40 x 30 x 10 block with a 5 degree
// draft on its start side (12835.228, 11 faces); the boss is then made 12
// high and regenerates. A 100 x 50 x 2 plate of a sheet-metal part gets a
// 20 x 10 rectangular cut through all, square to the sheet (9600, 10
// faces). Each feature's status, feature error, faces, volume (with the
// expected one) and time are printed, and both bodies are written as STEP
// and as a drawing. A second boss on a fresh block has its sides crowned by
// 1 across its height (13290.364, 11 faces).
#include "example_output.h"

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Report(const char* name, const RecomputeResult& r, int body, double expected, int faces, double ms) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 && n == faces;
    std::printf("%-24s status 0x%08x, feature error %3d, %2d faces, volume %10.3f (expected %10.3f), %7.2f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, v, expected, ms, ok ? "" : "  <-- FAILED");
    return ok;
}

// An extruded feature of one rectangle at height z (sizes in millimetres);
// start: the draft angle of the start side (0: none).
ComPtr<HostFeature> Extrusion(HostDocument* doc, const char* function, bool onPart, double x0, double y0, double w,
                              double h, double z, int side, int extent, double distance, double draftAngle,
                              IJValue** heightOut, std::vector<ComPtr<IUnknown>>& keep, int args = 21,
                              double crownHeight = 0.0) {
    x0 *= kMm, y0 *= kMm, w *= kMm, h *= kMm, z *= kMm, distance *= kMm, crownHeight *= kMm;
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    profile->Line({x0, y0, z}, {x0 + w, y0, z});
    profile->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
    profile->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
    profile->Line({x0, y0 + h, z}, {x0, y0, z});
    auto f = doc->AddFeature(function, 1, 13);
    auto a = std::make_unique<ArgTable>(args);
    a->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    if (onPart) {
        auto target = doc->AddPartTarget();
        a->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(target.Get())));
    }
    a->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    a->Value(3, extent).Value(4, side);
    if (extent == 13) a->Value(6, distance);
    if (heightOut) *heightOut = a->ValueAt(6);
    if (args == 14) a->Value(12, 1);
    if (draftAngle != 0.0) {
        // Direction code 4: the draft narrows the boss (5 would widen it).
        auto type = doc->AddValue(173), angle = doc->AddValue(draftAngle), code = doc->AddValue(4);
        a->List(17, {{static_cast<IJValue*>(type.Get()), IJValue::iid, 0},
                     {static_cast<IJValue*>(angle.Get()), IJValue::iid, 0},
                     {static_cast<IJValue*>(code.Get()), IJValue::iid, 0}});
        for (IJValue* v : {static_cast<IJValue*>(type.Get()), static_cast<IJValue*>(angle.Get()),
                           static_cast<IJValue*>(code.Get())})
            keep.push_back(ComPtr<IUnknown>(v));
    }
    if (crownHeight != 0.0) {
        // A circular crown of that height across the sides (kind 0; side
        // code 4 crowns this winding's sides outwards).
        const double values[5] = {174, 0, 4, crownHeight, 0};
        std::vector<ArgTable::Ref> list;
        for (double v : values) {
            auto value = doc->AddValue(v);
            list.push_back({static_cast<IJValue*>(value.Get()), IJValue::iid, 0});
            keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        }
        a->List(17, list);
    }
    f->SetRecompute(function, std::move(a));
    return f;
}

// A square prism of side a and height h whose sides bulge by a circular
// crown of height c across the height, mitred at the corners.
double CrownedPrism(double a, double h, double c) {
    const double r = (h * h / 4 + c * c) / (2 * c), half = std::asin(h / (2 * r));
    const double k = 2 * half - std::sin(2 * half);
    const double d = 4 * r * std::pow(std::sin(half), 3) / (3 * k) - r * std::cos(half);
    return a * a * h + 4 * (r * r * k / 2) * (a + 2 * d);
}

// A square frustum of base a and height h whose sides lean in by angle.
double Frustum(double a, double h, double angle) {
    const double b = a - 2.0 * h * std::tan(angle);
    return h / 3.0 * (a * a + b * b + a * b);
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no extruded features yet), 1 on a failure.
int RunTreatmentScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProtrusionFunction") ||
        !ReFindExport("JMSheetMetalCutoutFunction")) {
        std::printf("treatment scenario: no extruded features in the library yet\n");
        return 0;
    }
    std::printf("treatment scenario:\n");
    const double angle = 5 * kPi / 180;
    bool ok = true;
    double ms = 0;
    std::vector<ComPtr<IUnknown>> keep;

    ComPtr<HostDocument> doc = HostDocument::Create();
    auto block = Extrusion(doc.Get(), "JMProtrusionFunction", false, 0, 0, 40, 30, 0, 2, 13, 10.0, 0.0, nullptr, keep);
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    ok = ok && Report("  block", r, doc->Part()->Body(), 12000.0, 6, ms);
    IJValue* height = nullptr;
    auto boss = Extrusion(doc.Get(), "JMProtrusionFunction", true, 10, 10, 10, 10, 10, 2, 13, 10.0, angle, &height,
                          keep);
    r = Timed(&ms, [&] { return doc->Recompute(boss.Get()); });
    ok = ok && Report("drafted boss", r, doc->Part()->Body(), 12000.0 + Frustum(10, 10, angle), 11, ms);
    if (ok && height) {
        height->SetValue(12.0 * kMm);
        r = Timed(&ms, [&] { return doc->Regenerate(boss.Get()); });
        ok = Report("drafted boss (12 high)", r, doc->Part()->Body(), 12000.0 + Frustum(10, 12, angle), 11, ms);
    }
    ok = ok && SaveBody(outDir, "drafted-boss", doc->Part()->Body());

    ComPtr<HostDocument> crowned = HostDocument::Create();
    auto base = Extrusion(crowned.Get(), "JMProtrusionFunction", false, 0, 0, 40, 30, 0, 2, 13, 10.0, 0.0, nullptr,
                          keep);
    r = Timed(&ms, [&] { return crowned->Recompute(base.Get()); });
    ok = ok && Report("  block", r, crowned->Part()->Body(), 12000.0, 6, ms);
    auto crownedBoss = Extrusion(crowned.Get(), "JMProtrusionFunction", true, 10, 10, 10, 10, 10, 2, 13, 10.0, 0.0,
                                 nullptr, keep, 21, 1.0);
    r = Timed(&ms, [&] { return crowned->Recompute(crownedBoss.Get()); });
    ok = ok && Report("crowned boss", r, crowned->Part()->Body(), 12000.0 + CrownedPrism(10, 10, 1.0), 11, ms);
    ok = ok && SaveBody(outDir, "crowned-boss", crowned->Part()->Body());

    ComPtr<HostDocument> sheet = HostDocument::Create();
    auto plate = Extrusion(sheet.Get(), "JMProtrusionFunction", false, 0, 0, 100, 50, 0, 2, 13, 2.0, 0.0, nullptr, keep);
    r = Timed(&ms, [&] { return sheet->Recompute(plate.Get()); });
    ok = ok && Report("  sheet-metal plate", r, sheet->Part()->Body(), 10000.0, 6, ms);
    if (ok) {
        // The host marks the part's body and its walls as sheet metal.
        const int body = sheet->Part()->Body();
        FuSheetMetalBodyData data{1, 2.0 * kMm, 1.0 * kMm, 0.44};
        FuSetSheetMetalBodyData(body, &data);
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        for (int i = 0; i < n; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(faces[i], &b);
            if (b.coord[2] > 2.0 * kMm - 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 1);
            if (b.coord[5] < 1e-9) FuSetSheetMetalFace(faces[i], FuSheetFaceWall, 2);
        }
        GM_MEMORY_free(faces);
    }
    auto cut = Extrusion(sheet.Get(), "JMSheetMetalCutoutFunction", true, 40, 20, 20, 10, 2, 1, 16, 0.0, 0.0, nullptr,
                         keep, 14);
    r = Timed(&ms, [&] { return sheet->Recompute(cut.Get()); });
    ok = ok && Report("sheet-metal cut", r, sheet->Part()->Body(), 9600.0, 10, ms);
    ok = ok && SaveBody(outDir, "sheet-metal-cut", sheet->Part()->Body());
    return ok ? 0 : 1;
}
