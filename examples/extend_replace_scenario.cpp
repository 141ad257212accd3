// Scenario of the example host: extending and replacing surfaces, drawn in
// metres, figures in millimetres. A wall (a line 40 long extruded 30 as a
// surface) extended 10 across its top edge, then regenerated 50 long; a
// 40 x 30 x 10 block whose top face goes onto the plane z = 15, and in a
// second part onto the plane z = 10 + 0.1x, then regenerated 12 high. Each
// feature's status, feature error, faces and area or volume are printed
// with the figures expected. Then the block's top onto a cylinder face, and
// a quarter-arc wall extended across its straight edge by the kernel's
// linear and natural shapes and by an older feature, and the same quarter
// on a B-surface grown by the older features' boundary route.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kExtReplMm = 1e-3;

// Area (sheet) or volume (solid) of the body in mm units.
bool ReportExtendReplace(const char* name, const RecomputeResult& r, int body, bool solid, double expected,
                         int faces, double ms) {
    double amount = 0.0;
    if (body) {
        if (solid) amount = BodyVolume(body) * 1e9;
        else
            for (int f : AskTags(GM_BODY_ask_faces, body)) amount += BodyVolume(f) * 1e6;
    }
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 &&
                    std::fabs(amount - expected) < 1e-6 * (1.0 + expected) && n == faces;
    std::printf("%-26s status 0x%08x, feature error %3d, %2d faces, %s %10.3f (expected %10.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, solid ? "volume" : "area  ", amount,
                expected, faces, ms, ok ? "" : "  <-- FAILED");
    return ok;
}

// The edge or face whose box spans exactly the given ranges.
int ExtendReplaceEntityIn(int body, bool face, const double (&want)[6]) {
    for (int e : AskTags(face ? GM_BODY_ask_faces : GM_BODY_ask_edges, body)) {
        const GM_box_t b = BodyBox(e);
        bool same = true;
        for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - want[k]) < 1e-9;
        if (same) return e;
    }
    return 0;
}

// The face of a wall swept 10 along y from the arc of the cylinder R 50
// whose axis runs along y through (20, 0, -35), over the block.
int CylinderWallFace(HostDocument* doc) {
    const double m = kExtReplMm;
    auto arc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    arc->Arc({50 * m, 0, 5 * m}, {-10 * m, 0, 5 * m}, {20 * m, 0, -35 * m});
    auto wall = doc->AddFeature("CylinderWall", 33, 5);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(arc.Get()), IJProfile::iid, 0}});
    args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 10 * m).Value(10, 170);
    wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
    const RecomputeResult r = doc->Recompute(wall.Get());
    if (FAILED(r.status) || !r.resultEntity) return 0;
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, r.resultEntity);
    return faces.size() == 1 ? faces.front() : 0;
}

// A block 40 x 30 x height whose top face is replaced by a reference plane
// through (0, 0, z0) with the normal (nx, 0, 1), or with cylinder by the
// face of CylinderWallFace; the block then regenerates 12 high.
bool ReplaceBlockTop(const char* name, double z0, double nx, double volume, double volumeRegenerated,
                     bool cylinder = false) {
    const double m = kExtReplMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    double ms = 0.0;
    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(40 * m, 30 * m);
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 10 * m);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = doc->Recompute(block.Get());
    bool ok = ReportExtendReplace("block 40 x 30 x 10", r, doc->Part()->Body(), true, 12000.0, 6, ms);

    const double len = std::hypot(nx, 1.0);
    auto plane = doc->AddRefPlane(MakePlaneRecord({0, 0, z0 * m}, {nx / len, 0, 1 / len}, {1 / len, 0, -nx / len}));
    auto replace = doc->AddFeature("ReplaceTop", 35, 7);
    std::vector<ComPtr<HostSelection>> picked;
    const int cylinderFace = cylinder ? CylinderWallFace(doc.Get()) : 0;
    if (cylinder && !cylinderFace) return false;
    ComPtr<HostSelection> cylinderPick = cylinder ? doc->AddSelection({cylinderFace}) : nullptr;
    // The top face at the height, picked as a host resolves its selection.
    auto replaceTop = [&](double height) {
        const double top[6] = {0, 0, height * m, 40 * m, 30 * m, height * m};
        auto faces = doc->AddSelection({ExtendReplaceEntityIn(doc->Part()->Body(), true, top)});
        faces->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        picked.push_back(faces);
        auto args = std::make_unique<ArgTable>(6);
        args->Set(0, static_cast<IJFeature*>(replace.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid);
        if (cylinder) args->Set(3, static_cast<IJTopoProxy*>(cylinderPick.Get()), IJTopoProxy::iid);
        else args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        replace->SetRecompute("JMReplaceSurfaceAssocFunction", std::move(args));
        return Timed(&ms, [&] { return doc->Recompute(replace.Get()); });
    };
    r = replaceTop(10);
    ok &= ReportExtendReplace(name, r, doc->Part()->Body(), true, volume, 6, ms);

    block->Inputs()->Value(6, 12 * m);
    r = doc->Recompute(block.Get());
    ok &= SUCCEEDED(r.status);
    r = replaceTop(12);
    ok &= ReportExtendReplace("  block 12 high, again", r, doc->Part()->Body(), true, volumeRegenerated, 6, ms);
    return ok;
}

// The quarter-arc wall r 20, h 30 (the arc from (20, 0) to (0, 20) about
// the z axis swept up) extended 10 across its straight edge x = 20: the
// linear shape continues the arc along its end tangent, the far edge
// sqrt(20^2 + 10^2) = 22.361 from the axis; a version-1 feature of type 113
// turns the edge 0.5 rad about the axis in place, 20 (pi/2 + 0.5) 30 =
// 1242.478.
bool ExtendQuarterArcWall() {
    const double m = kExtReplMm;
    const double natural = 20 * (M_PI / 2 + 0.5) * 30;
    bool ok = true;
    struct Step {
        const char* name;
        int version, type;
    };
    const Step steps[] = {{"arc wall linear", 2, 184}, {"arc wall version 1", 1, 113}, {"arc wall natural", 2, 183}};
    for (const Step& step : steps) {
        double ms = 0.0;
        ComPtr<HostDocument> doc = HostDocument::Create();
        if (!doc) return false;
        auto arc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        arc->Arc({20 * m, 0, 0}, {0, 20 * m, 0}, {0, 0, 0});
        auto wall = doc->AddFeature("ArcWall", 33, 5);
        auto wallArgs = std::make_unique<ArgTable>(21);
        wallArgs->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        wallArgs->List(2, {{static_cast<IJProfile*>(arc.Get()), IJProfile::iid, 0}});
        wallArgs->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 30 * m).Value(10, 170);
        wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(wallArgs));
        RecomputeResult r = doc->Recompute(wall.Get());
        if (FAILED(r.status) || !r.resultEntity) return false;
        const int body = r.resultEntity;
        const double straight[6] = {20 * m, 0, 0, 20 * m, 0, 30 * m};
        const int edge = ExtendReplaceEntityIn(body, false, straight);
        const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body);
        if (!edge || faces.size() != 1) return false;
        TAG_LIST edges, faceList;
        edges.Add(edge);
        faceList.Add(faces.front());
        IUnknown* edgeProxy = nullptr;
        IUnknown* faceProxy = nullptr;
        doc->CreateSelectionProxy(&edges, static_cast<IJFeature*>(wall.Get()), &edgeProxy);
        doc->CreateSelectionProxy(&faceList, static_cast<IJFeature*>(wall.Get()), &faceProxy);
        ComPtr<IUnknown> heldEdge, heldFace;
        heldEdge.Attach(edgeProxy);
        heldFace.Attach(faceProxy);
        auto extend = doc->AddFeature("ExtendArc", 34, step.version);
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(extend.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        if (step.version < 2) args->List(2, {{faceProxy, IJTopoProxy::iid, 0}});
        args->List(3, {{edgeProxy, IJTopoProxy::iid, 0}});
        args->Value(4, 10 * m).Value(5, step.type);
        extend->SetRecompute("QXExtendSurfaceAssocFunction", std::move(args));
        r = Timed(&ms, [&] { return doc->Recompute(extend.Get()); });
        if (step.type != 184) {
            ok &= ReportExtendReplace(step.name, r, body, false, natural, 1, ms);
            continue;
        }
        // the far edge: the straight edge that is not on the axis' old
        // reach of 20
        double far = 0.0;
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            const GM_box_t b = BodyBox(e);
            // (boxes are padded by a tenth of a micrometre)
            if (std::fabs(b.coord[2]) < 1e-6 && std::fabs(b.coord[5] - 30 * m) < 1e-6 &&
                std::fabs(b.coord[0] - b.coord[3]) < 1e-6 && std::fabs(b.coord[1] - b.coord[4]) < 1e-6)
                far = std::max(far, std::hypot(0.5 * (b.coord[0] + b.coord[3]), 0.5 * (b.coord[1] + b.coord[4])) / m);
        }
        const bool good = SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(far - std::sqrt(500.0)) < 1e-3;
        std::printf("%-26s status 0x%08x, feature error %3d, far edge %7.3f from the axis (expected %7.3f), "
                    "%7.1f ms%s\n",
                    step.name, static_cast<unsigned>(r.status), r.featureError, far, std::sqrt(500.0), ms,
                    good ? "" : "  <-- FAILED");
        ok &= good;
    }
    return ok;
}

// The same quarter of the cylinder r 20, h 30 as a one-face sheet on its
// B-surface form, grown 10 across its straight edge at x = 20 by the
// boundary route of older features (QXModifyBoundaries, exported): type 113
// continues the B-surface naturally (1242.478, the far edge 20 from the
// axis), type 31 along its end tangents (the same area: the strip 10 x 30
// is flat; the far edge 22.361 from the axis).
bool ExtendBsurfQuarter() {
    using ModifyBoundaries = HRESULT (*)(IUnknown*, int*, int, int, int*, TAG_LIST*, double, int, bool, bool*);
    auto modify = reinterpret_cast<ModifyBoundaries>(ReFindExport("QXModifyBoundaries"));
    if (!modify) return false;
    const double m = kExtReplMm;
    struct Step {
        const char* name;
        int type;
        double far;
    };
    const Step steps[] = {{"B-surface arc natural", 113, 20}, {"B-surface arc linear", 31, std::sqrt(500.0)}};
    bool ok = true;
    for (const Step& step : steps) {
        GM_CYL_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20 * m};
        GM_tag_t cyl = 0, bsurf = 0, sheet = 0;
        GM_logical_t exact = 0;
        GM_uvbox_t box{};
        if (GM_CYL_create(&sf, &cyl) ||
            GM_SURF_make_bsurf(cyl, GM_uvbox_t{{0, 0, M_PI / 2, 30 * m}}, 1e-9, &bsurf, &exact) ||
            GM_SURF_ask_uvbox(bsurf, &box) || GM_SURF_make_sheet_body(bsurf, box, &sheet))
            return false;
        // the straight edge at x = 20 (its box within a micrometre)
        int edge = 0;
        for (int e : AskTags(GM_BODY_ask_edges, sheet)) {
            const GM_box_t b = BodyBox(e);
            const double want[6] = {20 * m, 0, 0, 20 * m, 0, 30 * m};
            bool same = true;
            for (int k = 0; k < 6; ++k) same = same && std::fabs(b.coord[k] - want[k]) < 1e-6;
            if (same) edge = e;
        }
        if (!edge) return false;
        TAG_LIST edges;
        edges.Add(edge);
        int body = sheet, error = 0;
        bool passed = false;
        double ms = 0.0;
        const HRESULT hr = Timed(&ms, [&] {
            return modify(nullptr, &body, -1, 1, &error, &edges, 10 * m, step.type, false, &passed);
        });
        const GM_box_t b = BodyBox(edge);
        const double far = std::hypot(0.5 * (b.coord[0] + b.coord[3]), 0.5 * (b.coord[1] + b.coord[4])) / m;
        RecomputeResult r{};
        r.status = hr;
        r.featureError = error;
        const double natural = 20 * (M_PI / 2 + 0.5) * 30;
        const double ruled = 20 * (M_PI / 2) * 30 + 300;
        ok &= ReportExtendReplace(step.name, r, sheet, false, step.type == 113 ? natural : ruled, 1, ms);
        const bool good = std::fabs(far - step.far) < 1e-3;
        std::printf("%-26s far edge %7.3f from the axis (expected %7.3f)%s\n", "", far, step.far,
                    good ? "" : "  <-- FAILED");
        ok &= good;
    }
    return ok;
}

}  // namespace

int RunExtendReplaceScenario(const char* libraryPath, const std::string& /*outDir*/) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("QXExtendSurfaceAssocFunction") ||
        !ReFindExport("JMReplaceSurfaceAssocFunction")) {
        std::printf("the extend and replace surfaces are not in this build of the library\n");
        return 0;
    }
    const double m = kExtReplMm;
    bool ok = true;
    double ms = 0.0;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;

    // The wall: the line (0, 0, 0)-(40, 0, 0) extruded 30 up as a surface.
    auto line = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    line->Line({0, 0, 0}, {40 * m, 0, 0});
    auto wall = doc->AddFeature("Wall", 33, 5);
    auto wallArgs = std::make_unique<ArgTable>(21);
    wallArgs->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
    wallArgs->List(2, {{static_cast<IJProfile*>(line.Get()), IJProfile::iid, 0}});
    wallArgs->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 30 * m).Value(10, 170);
    wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(wallArgs));
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(wall.Get()); });
    ok &= ReportExtendReplace("wall 40 x 30", r, r.resultEntity, false, 1200.0, 1, ms);

    // Extended 10 across its top edge (the natural shape), the edge picked
    // as a host resolves its selection.
    auto extend = doc->AddFeature("ExtendTop", 34, 2);
    std::vector<ComPtr<IUnknown>> proxies;
    auto extendTop = [&](int wallBody, double length) {
        const double topEdge[6] = {0, 0, 30 * m, length * m, 0, 30 * m};
        TAG_LIST edges;
        edges.Add(ExtendReplaceEntityIn(wallBody, false, topEdge));
        IUnknown* proxy = nullptr;
        doc->CreateSelectionProxy(&edges, static_cast<IJFeature*>(wall.Get()), &proxy);
        proxies.emplace_back();
        proxies.back().Attach(proxy);
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(extend.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        args->List(3, {{proxy, IJTopoProxy::iid, 0}});
        args->Value(4, 10 * m).Value(5, 183);
        extend->SetRecompute("QXExtendSurfaceAssocFunction", std::move(args));
        return Timed(&ms, [&] { return doc->Recompute(extend.Get()); });
    };
    r = extendTop(r.resultEntity, 40);
    ok &= ReportExtendReplace("wall extended 10", r, r.resultEntity, false, 1600.0, 1, ms);

    // The line grows to 50 and both features regenerate.
    line->Reshape(1, {0, 0, 0}, {50 * m, 0, 0});
    r = doc->Recompute(wall.Get());
    ok &= SUCCEEDED(r.status);
    r = extendTop(r.resultEntity, 50);
    ok &= ReportExtendReplace("  wall 50 long, again", r, r.resultEntity, false, 2000.0, 1, ms);

    ok &= ReplaceBlockTop("top onto z = 15", 15, 0, 18000.0, 18000.0);
    ok &= ReplaceBlockTop("top onto z = 10 + 0.1x", 10, -0.1, 14400.0, 14400.0);
    // 30 (2 (10 sqrt 2100 + 1250 asin 0.4) - 1400)
    const double underCylinder = 30 * (2 * (10 * std::sqrt(2100.0) + 1250 * std::asin(0.4)) - 1400);
    ok &= ReplaceBlockTop("top onto the cylinder", 0, 0, underCylinder, underCylinder, true);
    ok &= ExtendQuarterArcWall();
    ok &= ExtendBsurfQuarter();
    return ok ? 0 : 1;
}
