// Scenario of the example host: construction surfaces on a 40 x 30 x 20 mm
// block drawn in metres. The top face offset up by 5; the open box (top and
// four sides) offset out by 2; the six faces, each copied into a sheet of
// its own, stitched into a closed body; the top and front mirrored in the
// plane x = 60; an open profile spun a quarter turn about z; the top split by
// the plane x = 10. Each feature's status, feature error, faces and area or
// volume are printed in millimetres with the figures expected; the stitched
// body is written as STEP and as a drawing.
#include "example_output.h"

#include <entlist/taglist.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kSurfMm = 1e-3;

bool ReportSurface(const char* name, const RecomputeResult& r, double expected, int faces, bool volume, double ms,
                   int featureError = 0) {
    const int body = r.resultEntity;
    const double scale = volume ? 1e9 : 1e6;  // m^3 or m^2 in mm
    const double v = body ? BodyVolume(body) * scale : 0.0;
    const int n = body ? BodyFaceCount(body) : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == featureError && std::fabs(v - expected) < 1e-6 * (1.0 + expected) &&
                    n == faces;
    std::printf("%-18s status 0x%08x, feature error %3d, %2d faces, %s %10.3f (expected %10.3f, %2d faces), "
                "%7.1f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, volume ? "volume" : "area  ", v, expected,
                faces, ms, ok ? "" : "  <-- FAILED");
    return ok;
}

// The face of the body whose box centre is nearest the point.
int SurfaceScenarioFace(int body, double x, double y, double z) {
    int best = 0;
    double bestDistance = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = BodyBox(f);
        const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x, (b.coord[1] + b.coord[4]) / 2 - y,
                                    (b.coord[2] + b.coord[5]) / 2 - z);
        if (d < bestDistance) bestDistance = d, best = f;
    }
    return best;
}

// A selection of the body's faces held by one stored (compound) path, so it
// finds the same faces again after the body is made anew.
ComPtr<HostSelection> SurfaceScenarioPathSelection(HostDocument* doc, IUnknown* owner, int body,
                                                   const std::vector<int>& faces) {
    NmPath* compound = nullptr;
    if (FAILED(NmCreateCompoundPath(&compound)) || !compound) return nullptr;
    bool made = true;
    for (int f : faces) {
        NmPath* one = nullptr;
        made = made && SUCCEEDED(NmCreateEntityPath(f, body, doc->Domain(), &one, nullptr, 1)) && one &&
               SUCCEEDED(NmAddToCompoundPath(compound, one));
        if (one) NmFreePath(one);
    }
    int length = 0;
    unsigned char* data = nullptr;
    made = made && SUCCEEDED(NmGetPathBytes(compound, &length, &data)) && data;
    NmFreePath(compound);
    if (!made) {
        NmFreePathBytes(data);
        return nullptr;
    }
    ComPtr<HostSelection> s = doc->AddSelection({});
    s->SetPath(std::vector<std::uint8_t>(data, data + length));
    s->SetOwningFeature(owner);
    NmFreePathBytes(data);
    return s;
}

// An entity stored by its path, with the first id of its name.
struct SurfaceScenarioStored {
    std::vector<std::uint8_t> path;
    int nameId = NmNoNameId;
};

SurfaceScenarioStored SurfaceScenarioStore(HostDocument* doc, int body, int entity) {
    SurfaceScenarioStored s;
    NmPath* path = nullptr;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmCreateEntityPath(entity, body, doc->Domain(), &path, nullptr, 1)) && path &&
        SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data)
        s.path.assign(data, data + length);
    NmFreePathBytes(data);
    if (path) NmFreePath(path);
    int count = 0;
    NmAskNameIds(entity, &s.nameId, 1, 1, nullptr, &count);
    return s;
}

// Whether the stored path finds exactly one entity of the body, and that
// entity still has the name id it had.
bool SurfaceScenarioFindsOne(HostDocument* doc, int body, const SurfaceScenarioStored& stored) {
    NmPath* path = nullptr;
    TAG_LIST bodies, found;
    bodies.Add(body);
    if (stored.path.empty() ||
        NmLoadPath(static_cast<int>(stored.path.size()), stored.path.data(), doc->Domain(), &path, 0, 0) != S_OK)
        return false;
    NmResolvePath(path, &bodies, doc->Domain(), &found, 0, 0, 0, 0, 0, 1);
    NmFreePath(path);
    if (found.Count() != 1) return false;
    int id = NmNoNameId, count = 0;
    NmAskNameIds(found[0], &id, 1, 1, nullptr, &count);
    return id == stored.nameId;
}

// The offset-surface feature of the selection (version 4).
ComPtr<HostFeature> SurfaceScenarioOffset(HostDocument* doc, const char* name, HostSelection* faces,
                                          double distance) {
    auto f = doc->AddFeature(name, 0, 4);
    auto args = std::make_unique<ArgTable>(12);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->Set(2, static_cast<IJTopoProxy*>(faces), IJTopoProxy::iid);
    args->Value(3, 2).Value(4, distance);
    f->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
    return f;
}

// The lateral face of a cylinder r 10 h 20 offset out by 2: r 12, 480 pi.
bool RunCylinderOffset() {
    const double m = kSurfMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    auto circle = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    circle->Arc({10 * m, 0, 0}, {-10 * m, 0, 0}, {0, 0, 0}).Arc({-10 * m, 0, 0}, {10 * m, 0, 0}, {0, 0, 0});
    auto rod = doc->AddFeature("Cylinder", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(rod.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(circle.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 20 * m);
    rod->SetRecompute("JMProtrusionFunction", std::move(args));
    double ms = 0.0;
    RecomputeResult r = doc->Recompute(rod.Get());
    const int body = doc->Part()->Body();
    if (FAILED(r.status) || !body) return false;
    int lateral = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        const GM_box_t b = BodyBox(f);
        if (b.coord[5] - b.coord[2] > 10 * m) lateral = f;
    }
    auto faces = doc->AddSelection({lateral});
    faces->SetOwningFeature(static_cast<IJFeature*>(rod.Get()));
    auto offset = SurfaceScenarioOffset(doc.Get(), "OffsetCylinder", faces.Get(), 2 * m);
    r = Timed(&ms, [&] { return doc->Recompute(offset.Get()); });
    return ReportSurface("cylinder side +2", r, 480.0 * 3.14159265358979323846, 1, false, ms);
}

// The mid surface of an L-bracket 2 thick, inner bend radius 2, flanges 40
// and 30 beyond the bend, 30 wide: (70 + 1.5 pi) x 30.
bool RunBracketMidSurface() {
    const double m = kSurfMm;
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return false;
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
    p->Line({4 * m, 0, 0}, {44 * m, 0, 0}).Line({44 * m, 0, 0}, {44 * m, 0, 2 * m});
    p->Line({44 * m, 0, 2 * m}, {4 * m, 0, 2 * m});
    p->Arc({2 * m, 0, 4 * m}, {4 * m, 0, 2 * m}, {4 * m, 0, 4 * m});  // arcs run counter-clockwise
    p->Line({2 * m, 0, 4 * m}, {2 * m, 0, 34 * m}).Line({2 * m, 0, 34 * m}, {0, 0, 34 * m});
    p->Line({0, 0, 34 * m}, {0, 0, 4 * m}).Arc({0, 0, 4 * m}, {4 * m, 0, 0}, {4 * m, 0, 4 * m});
    auto bracket = doc->AddFeature("Bracket", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(bracket.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 30 * m);
    bracket->SetRecompute("JMProtrusionFunction", std::move(args));
    double ms = 0.0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(bracket.Get()); });
    const int body = doc->Part()->Body();
    r.resultEntity = body;
    bool ok = ReportSurface("L-bracket", r, 4200.0 + 90.0 * 3.14159265358979323846, 10, true, ms);
    if (!body) return false;
    // The sheet-metal marks a sheet-metal part keeps: outer faces side 1,
    // inner faces side 2, by their boxes in x and z.
    const FuSheetMetalBodyData data{1, 2 * m, 2 * m, 0.5};
    ok &= FuSetSheetMetalBodyData(body, &data) == GM_ERR_OK;
    struct Mark {
        double x0, x1, z0, z1;
        int kind, side;
    };
    const Mark marks[] = {{4, 44, 0, 0, FuSheetFaceWall, 1}, {0, 4, 0, 4, FuSheetFaceBend, 1},
                          {0, 0, 4, 34, FuSheetFaceWall, 1}, {4, 44, 2, 2, FuSheetFaceWall, 2},
                          {2, 4, 2, 4, FuSheetFaceBend, 2},  {2, 2, 4, 34, FuSheetFaceWall, 2}};
    for (const Mark& k : marks)
        for (int f : AskTags(GM_BODY_ask_faces, body)) {
            const GM_box_t b = BodyBox(f);
            if (std::fabs(b.coord[0] - k.x0 * m) < 1e-8 && std::fabs(b.coord[3] - k.x1 * m) < 1e-8 &&
                std::fabs(b.coord[2] - k.z0 * m) < 1e-8 && std::fabs(b.coord[5] - k.z1 * m) < 1e-8)
                ok &= FuSetSheetMetalFace(f, k.kind, k.side) == GM_ERR_OK;
        }
    auto mid = doc->AddFeature("MidSurface", 0, 2);
    auto midArgs = std::make_unique<ArgTable>(12);
    midArgs->Set(0, static_cast<IJFeature*>(mid.Get()), IJFeature::iid);
    midArgs->Set(1, static_cast<IJBodyOwner*>(bracket.Get()), IJBodyOwner::iid);
    midArgs->Value(2, 0.5).Value(3, 1);
    mid->SetRecompute("JMMidSurfaceAssocFunc", std::move(midArgs));
    r = Timed(&ms, [&] { return doc->Recompute(mid.Get()); });
    ok &= ReportSurface("mid surface", r, 2100.0 + 45.0 * 3.14159265358979323846, 3, false, ms);

    // A construction surface built after the bracket (its bottom face, 40 x
    // 30, offset down 5): a mid surface asked of it walks back to the
    // bracket and gives the same sheet.
    auto bottom = doc->AddSelection({SurfaceScenarioFace(body, 24 * m, -15 * m, 0)});
    bottom->SetOwningFeature(static_cast<IJFeature*>(bracket.Get()));
    auto below = SurfaceScenarioOffset(doc.Get(), "OffsetBracketBottom", bottom.Get(), 5 * m);
    ok &= below->ConnectAfter(static_cast<IJFeature*>(bracket.Get()), 0, 0) == S_OK;
    r = Timed(&ms, [&] { return doc->Recompute(below.Get()); });
    ok &= ReportSurface("bracket bottom +5", r, 1200.0, 1, false, ms);
    auto midAfter = doc->AddFeature("MidSurfaceAfterOffset", 0, 2);
    auto midAfterArgs = std::make_unique<ArgTable>(12);
    midAfterArgs->Set(0, static_cast<IJFeature*>(midAfter.Get()), IJFeature::iid);
    midAfterArgs->Set(1, static_cast<IJBodyOwner*>(below.Get()), IJBodyOwner::iid);
    midAfterArgs->Value(2, 0.5).Value(3, 1);
    midAfter->SetRecompute("JMMidSurfaceAssocFunc", std::move(midAfterArgs));
    r = Timed(&ms, [&] { return doc->Recompute(midAfter.Get()); });
    ok &= ReportSurface("mid of the offset", r, 2100.0 + 45.0 * 3.14159265358979323846, 3, false, ms);
    return ok;
}

}  // namespace

int RunConstructionSurfaceScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMOffsetSurfaceAssocFunc") ||
        !ReFindExport("JMStitchSurfaceAssocFunc")) {
        std::printf("the construction surfaces are not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    bool ok = true;
    double ms = 0.0;

    auto profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(40 * kSurfMm, 30 * kSurfMm);
    auto block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 20 * kSurfMm);
    block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    const int body = doc->Part()->Body();
    r.resultEntity = body;
    ok &= ReportSurface("block", r, 24000.0, 6, true, ms);

    const double m = kSurfMm;
    const int top = SurfaceScenarioFace(body, 20 * m, 15 * m, 20 * m);
    const int bottom = SurfaceScenarioFace(body, 20 * m, 15 * m, 0);
    const int left = SurfaceScenarioFace(body, 0, 15 * m, 10 * m), right = SurfaceScenarioFace(body, 40 * m, 15 * m, 10 * m);
    const int front = SurfaceScenarioFace(body, 20 * m, 0, 10 * m), back = SurfaceScenarioFace(body, 20 * m, 30 * m, 10 * m);

    std::vector<ComPtr<HostSelection>> selections;
    auto offset = [&](const char* name, const std::vector<int>& faces, double distance) {
        auto s = doc->AddSelection(faces);
        s->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        selections.push_back(s);
        auto f = doc->AddFeature(name, 0, 5);
        auto args = std::make_unique<ArgTable>(12);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        args->Value(3, 2).Value(4, distance);
        f->SetRecompute("JMOffsetSurfaceAssocFunc", std::move(args));
        return Timed(&ms, [&] { return doc->Recompute(f.Get()); });
    };
    r = offset("OffsetTop", {top}, 5 * m);
    ok &= ReportSurface("offset top +5", r, 1200.0, 1, false, ms);
    r = offset("OffsetOpenBox", {top, left, right, front, back}, 2 * m);
    ok &= ReportSurface("open box +2", r, 4928.0, 5, false, ms);

    // Offsets that select their faces by stored paths, so they follow the
    // block when its height changes below: the top and front out by 2 (a
    // 40 x 32 top and a 40 x 22 front), the open box again, and each face
    // copied where it lies (distance 0), the six copies stitched.
    IUnknown* blockOwner = static_cast<IJFeature*>(block.Get());
    auto byPath = [&](const std::vector<int>& faces) {
        auto s = SurfaceScenarioPathSelection(doc.Get(), blockOwner, body, faces);
        if (s) selections.push_back(s);
        return s;
    };
    std::vector<ComPtr<HostFeature>> followers;
    auto topFrontPath = byPath({top, front});
    auto openBoxPath = byPath({top, left, right, front, back});
    if (!topFrontPath || !openBoxPath) return 1;
    auto topFront = SurfaceScenarioOffset(doc.Get(), "OffsetTopFront", topFrontPath.Get(), 2 * m);
    auto openBoxFollows = SurfaceScenarioOffset(doc.Get(), "OffsetOpenBoxByPath", openBoxPath.Get(), 2 * m);
    std::vector<ComPtr<HostFeature>> zeroCopies;
    std::vector<ArgTable::Ref> copyRefs;
    for (int face : {top, bottom, left, right, front, back}) {
        auto one = byPath({face});
        if (!one) return 1;
        zeroCopies.push_back(SurfaceScenarioOffset(doc.Get(), "CopyInPlace", one.Get(), 0.0));
        copyRefs.push_back({static_cast<IJBodyOwner*>(zeroCopies.back().Get()), IJConstructionBody::iid, 0});
    }
    auto stitchCopies = doc->AddFeature("StitchCopies", 0, 2);
    auto stitchCopiesArgs = std::make_unique<ArgTable>(8);
    stitchCopiesArgs->Set(0, static_cast<IJFeature*>(stitchCopies.Get()), IJFeature::iid);
    stitchCopiesArgs->List(2, copyRefs);
    stitchCopies->SetRecompute("JMStitchSurfaceAssocFunc", std::move(stitchCopiesArgs));
    // The followers in order; the figures at the block height given.
    int topFrontSheet = 0, stitchedCopies = 0;
    auto runFollowers = [&](const char* suffix, double sheet, double box, double solid) {
        bool good = true;
        std::string label = std::string("top+front +2") + suffix;
        RecomputeResult f = Timed(&ms, [&] { return doc->Recompute(topFront.Get()); });
        topFrontSheet = f.resultEntity;
        good &= ReportSurface(label.c_str(), f, sheet, 2, false, ms);
        label = std::string("open box by path") + suffix;
        f = Timed(&ms, [&] { return doc->Recompute(openBoxFollows.Get()); });
        good &= ReportSurface(label.c_str(), f, box, 5, false, ms);
        for (auto& c : zeroCopies) good &= SUCCEEDED(doc->Recompute(c.Get()).status);
        label = std::string("stitch copies") + suffix;
        f = Timed(&ms, [&] { return doc->Recompute(stitchCopies.Get()); });
        stitchedCopies = f.resultEntity;
        good &= ReportSurface(label.c_str(), f, solid, 6, true, ms);
        return good;
    };
    ok &= runFollowers("", 2160.0, 4928.0, 24000.0);
    // Paths stored to the 2 faces and 7 edges of the top+front sheet and to
    // the 6 faces of the stitched copies, checked after the block grows.
    std::vector<SurfaceScenarioStored> onSheet, onSolid;
    for (int e : AskTags(GM_BODY_ask_faces, topFrontSheet)) onSheet.push_back(SurfaceScenarioStore(doc.Get(), topFrontSheet, e));
    for (int e : AskTags(GM_BODY_ask_edges, topFrontSheet)) onSheet.push_back(SurfaceScenarioStore(doc.Get(), topFrontSheet, e));
    for (int e : AskTags(GM_BODY_ask_faces, stitchedCopies))
        onSolid.push_back(SurfaceScenarioStore(doc.Get(), stitchedCopies, e));

    // Six sheets, one per face, stitched into a closed body.
    std::vector<ComPtr<HostBodyOwner>> owners;
    std::vector<ArgTable::Ref> refs;
    for (int face : {top, bottom, left, right, front, back}) {
        GM_tag_t sheet = 0;
        if (GM_FACE_make_sheet_body(1, &face, &sheet) != GM_ERR_OK) return 1;
        auto owner = doc->AddBodyOwner();
        owner->SetBodies(1, {sheet});
        owners.push_back(owner);
        refs.push_back({static_cast<IJConstructionBody*>(owner.Get()), IJConstructionBody::iid, 0});
    }
    auto stitch = doc->AddFeature("Stitch", 0, 2);
    auto stitchArgs = std::make_unique<ArgTable>(8);
    stitchArgs->Set(0, static_cast<IJFeature*>(stitch.Get()), IJFeature::iid);
    stitchArgs->List(2, refs);
    stitch->SetRecompute("JMStitchSurfaceAssocFunc", std::move(stitchArgs));
    r = Timed(&ms, [&] { return doc->Recompute(stitch.Get()); });
    ok &= ReportSurface("stitch six sheets", r, 24000.0, 6, true, ms);

    ok &= SaveBody(outDir, "stitched-surface", r.resultEntity);

    // The top and front mirrored in the plane x = 60: 1200 + 800.
    if (ReFindExport("JMMirrorSurfaceAssocFunc")) {
        auto sources = doc->AddSelection({top, front});
        sources->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        selections.push_back(sources);
        auto plane = doc->AddRefPlane(MakePlaneRecord({60 * m, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        auto mirror = doc->AddFeature("MirrorSurface", 111, 1);
        auto args = std::make_unique<ArgTable>(8);
        args->Set(0, static_cast<IJFeature*>(mirror.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJTopoProxy*>(sources.Get()), IJTopoProxy::iid, 0}});
        args->Set(3, static_cast<IJPlane*>(plane.Get()), IJPlane::iid);
        mirror->SetRecompute("JMMirrorSurfaceAssocFunc", std::move(args));
        r = Timed(&ms, [&] { return doc->Recompute(mirror.Get()); });
        ok &= ReportSurface("mirror in x = 60", r, 2000.0, 2, false, ms);
    }

    // The open profile (10, 0, 0) - (20, 0, 0) - (20, 0, 30) spun a quarter
    // turn about z: a quarter annulus and a quarter cylinder, 1500 pi / 4.
    if (ReFindExport("JMRevolvedSurfaceAssocFunc")) {
        auto open = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, -1, 0}, {1, 0, 0}));
        open->Line({10 * m, 0, 0}, {20 * m, 0, 0});
        open->Line({20 * m, 0, 0}, {20 * m, 0, 30 * m});
        auto axis = doc->AddLine({0, 0, 0}, {0, 0, 1});
        auto revolved = doc->AddFeature("RevolvedSurface", 0, 5);
        auto args = std::make_unique<ArgTable>(18);
        args->Set(0, static_cast<IJFeature*>(revolved.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(open.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 3.14159265358979323846 / 2).Value(5, 2).Value(9, 170);
        args->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        revolved->SetRecompute("JMRevolvedSurfaceAssocFunc", std::move(args));
        r = Timed(&ms, [&] { return doc->Recompute(revolved.Get()); });
        ok &= ReportSurface("revolved 90 deg", r, 375.0 * 3.14159265358979323846, 2, false, ms);

        // The same profile a full turn: the whole annulus, slit by the
        // element square to the axis, and the whole cylinder, 1500 pi.
        auto full = doc->AddFeature("RevolvedSurface", 0, 5);
        auto fullArgs = std::make_unique<ArgTable>(18);
        fullArgs->Set(0, static_cast<IJFeature*>(full.Get()), IJFeature::iid);
        fullArgs->List(2, {{static_cast<IJProfile*>(open.Get()), IJProfile::iid, 0}});
        fullArgs->Value(3, 17).Value(5, 2).Value(9, 170);
        fullArgs->Set(6, static_cast<IJLine*>(axis.Get()), IJLine::iid);
        full->SetRecompute("JMRevolvedSurfaceAssocFunc", std::move(fullArgs));
        r = Timed(&ms, [&] { return doc->Recompute(full.Get()); });
        ok &= ReportSurface("revolved full turn", r, 1500.0 * 3.14159265358979323846, 2, false, ms);
    }

    // The top split by the plane x = 10 into 300 and 900: the block keeps its
    // volume with 7 faces, and the split posts its success warning 137.
    if (ReFindExport("JMSplitFaceAssocFunc")) {
        auto targets = doc->AddSelection({top});
        targets->SetOwningFeature(static_cast<IJFeature*>(block.Get()));
        selections.push_back(targets);
        auto plane = doc->AddRefPlane(MakePlaneRecord({10 * m, 0, 0}, {1, 0, 0}, {0, 1, 0}));
        auto split = doc->AddFeature("SplitFace", 0, 1);
        auto args = std::make_unique<ArgTable>(9);
        args->Set(0, static_cast<IJFeature*>(split.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJTopoProxy*>(targets.Get()), IJTopoProxy::iid, 0}});
        args->List(3, {{static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0}});
        split->SetRecompute("JMSplitFaceAssocFunc", std::move(args));
        r = Timed(&ms, [&] { return doc->Recompute(split.Get()); });
        ok &= ReportSurface("split top x = 10", r, 24000.0, 7, true, ms, 137);
    }

    // The block goes from 20 to 25 high and the part regenerates: the
    // offsets and the stitch find their faces again by their paths. Top and
    // front 1280 + 40 x 27; the open box 1496 + 156 x 27; the solid 30000.
    block->Inputs()->ValueAt(6)->SetValue(25 * m);
    r = Timed(&ms, [&] { return doc->Regenerate(block.Get()); });
    r.resultEntity = doc->Part()->Body();
    ok &= ReportSurface("block 25 high", r, 30000.0, 6, true, ms);
    ok &= runFollowers(" (25)", 2360.0, 5708.0, 30000.0);
    {
        int found = 0;
        for (const auto& s : onSheet) found += SurfaceScenarioFindsOne(doc.Get(), topFrontSheet, s) ? 1 : 0;
        for (const auto& s : onSolid) found += SurfaceScenarioFindsOne(doc.Get(), stitchedCopies, s) ? 1 : 0;
        const int stored = static_cast<int>(onSheet.size() + onSolid.size());
        const bool good = stored == 15 && found == stored;
        std::printf("stored paths       %d (expected 15), each finding exactly its entity with its name id: %d%s\n",
                    stored, found, good ? "" : "  <-- FAILED");
        ok &= good;
    }

    ok &= RunCylinderOffset();
    ok &= RunBracketMidSurface();
    return ok ? 0 : 1;
}
