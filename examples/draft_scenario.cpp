// Scenario of the example host: drafts. A 40 x 30 x 10 block is extruded
// and its four sides drafted 5 degrees about the plane z = 0, drawn along
// the plane normal (11397.785, 6 faces); a second block gets a split draft
// about the plane z = 5, drawn against the normal (11696.341, 10 faces).
// Then the first block is made 12 high and both parts regenerate (the faces
// are selected by their persistent paths). A third block's front face is
// drafted about its bottom edge for a draft plane inclined to it (a 3-D
// parting line: 11751.592, 6 faces). A fourth block gets a step draft:
// its side x = 0 turns about the plane z = 0 below a parting curve at
// z = 5 (a named wire of its own feature) and leaves a step face under the
// curve (11967.192, 8 faces); it regenerates 12 high (14367.192, 8 faces)
// and a stored path to the step face finds the new one. Each
// feature's status, feature error, faces, volume (with the expected one)
// and time are printed, and the drafted bodies are written as STEP and as
// a drawing.
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/moniker_table.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The volume of a 40 x 30 block of height h whose sides lean out by k per
// unit height from z0 (k < 0: in), over z in [a, b].
double Frustum(double k, double a, double b, double z0) {
    auto prim = [&](double z) {
        const double s = z - z0;
        return 1200 * s + 70 * k * s * s + 4 * k * k * s * s * s / 3;
    };
    return prim(b) - prim(a);
}

// The byte form of an entity's persistent path.
bool PathOf(HostDocument* doc, int entity, std::vector<std::uint8_t>& bytes) {
    NmPath* path = nullptr;
    if (FAILED(NmCreateEntityPath(entity, doc->Part()->Body(), doc->Domain(), &path, nullptr, 1)) || !path)
        return false;
    int length = 0;
    unsigned char* data = nullptr;
    const bool ok = SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data;
    if (ok) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return ok;
}

struct Part {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
    ComPtr<HostFeature> draft;
    IJValue* height = nullptr;
    std::vector<ComPtr<IUnknown>> keep;  // the selections and values of the inputs
};

bool Report(const char* name, const RecomputeResult& r, int body, double expected, int faces, double ms) {
    const double v = ToMm3(BodyVolume(body));
    const int n = BodyFaceCount(body);
    const bool ok = SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 && n == faces;
    std::printf("%-22s status 0x%08x, feature error %3d, %2d faces, volume %10.3f (expected %10.3f), %7.2f ms%s\n",
                name, static_cast<unsigned>(r.status), r.featureError, n, v, expected, ms, ok ? "" : "  <-- FAILED");
    return ok;
}

// A block 40 x 30 x 10 by an extrusion, and a draft of its four sides
// (selected by their persistent paths) about the plane z = planeZ.
bool MakePart(Part& p, const char* name, double planeZ, double side, double splitCode, double expected, int faces) {
    p.doc = HostDocument::Create();
    auto profile = p.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(40 * kMm, 30 * kMm);
    p.block = p.doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    p.height = args->ValueAt(6);
    p.block->SetRecompute("JMProtrusionFunction", std::move(args));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return p.doc->Recompute(p.block.Get()); });
    if (!Report("  block", r, p.doc->Part()->Body(), 12000.0, 6, ms)) return false;

    // the side faces, selected by path
    std::vector<ArgTable::Ref> sides;
    int n = 0;
    int* all = nullptr;
    GM_BODY_ask_faces(p.doc->Part()->Body(), &n, &all);
    for (int i = 0; i < n; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(all[i], &box);
        if (std::fabs(box.coord[5] - box.coord[2]) < 1e-9) continue;  // top and bottom
        std::vector<std::uint8_t> path;
        if (!PathOf(p.doc.Get(), all[i], path)) continue;
        auto sel = p.doc->AddSelection({});
        sel->SetPath(path);
        p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        sides.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
    }
    GM_MEMORY_free(all);

    p.draft = p.doc->AddFeature(name, 70, -1);
    auto d = std::make_unique<ArgTable>(12);
    d->Set(0, static_cast<IJFeature*>(p.draft.Get()), IJFeature::iid);
    d->Set(1, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    auto angle = p.doc->AddValue(5 * kPi / 180);
    auto second = p.doc->AddValue(5 * kPi / 180);
    d->List(2, {{static_cast<IJValue*>(angle.Get()), IJValue::iid, 0}});
    d->List(3, sides);  // one set per side face
    if (sides.size() > 1) {
        std::vector<ArgTable::Ref> angles(sides.size(), {static_cast<IJValue*>(angle.Get()), IJValue::iid, 0});
        d->List(2, angles);
    }
    std::vector<ArgTable::Ref> seconds(sides.size(), {static_cast<IJValue*>(second.Get()), IJValue::iid, 0});
    d->List(6, seconds);
    d->Value(4, side);
    auto plane = p.doc->AddRefPlane(MakePlaneRecord({0, 0, planeZ * kMm}, {0, 0, 1}, {1, 0, 0}));
    d->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    auto kind = p.doc->AddValue(86), type = p.doc->AddValue(splitCode), order = p.doc->AddValue(91);
    for (IJValue* v : {static_cast<IJValue*>(angle.Get()), static_cast<IJValue*>(second.Get()),
                       static_cast<IJValue*>(kind.Get()), static_cast<IJValue*>(type.Get()),
                       static_cast<IJValue*>(order.Get())})
        p.keep.push_back(ComPtr<IUnknown>(v));
    d->List(8, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(type.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(order.Get()), IJValue::iid, 0}});
    p.draft->SetRecompute("JMAddDraftAssocFuntionEx", std::move(d));
    r = Timed(&ms, [&] { return p.doc->Recompute(p.draft.Get()); });
    return Report(name, r, p.doc->Part()->Body(), expected, faces, ms);
}

bool Regenerate(Part& p, const char* name, double expected, int faces) {
    p.height->SetValue(12.0 * kMm);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return p.doc->Regenerate(p.block.Get()); });
    if (!Report("  block (12 high)", r, p.doc->Part()->Body(), 14400.0, 6, ms)) return false;
    r = Timed(&ms, [&] { return p.doc->Recompute(p.draft.Get()); });
    return Report(name, r, p.doc->Part()->Body(), expected, faces, ms);
}

// A third block whose front face (y = 0) alone is drafted 5 degrees about
// its bottom edge (parting kind 88) for a draft plane whose normal is
// (1, 0, 1): the edge is inclined to the draw direction (a 3-D parting
// line), and the face turns about it until it makes 5 degrees with the
// direction, a tilt phi with sin(phi) = sqrt(2) sin(5 degrees).
bool DraftAboutInclinedEdge(Part& p, double expected) {
    p.doc = HostDocument::Create();
    auto profile = p.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(40 * kMm, 30 * kMm);
    p.block = p.doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    p.block->SetRecompute("JMProtrusionFunction", std::move(args));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return p.doc->Recompute(p.block.Get()); });
    if (!Report("  block", r, p.doc->Part()->Body(), 12000.0, 6, ms)) return false;

    int front = 0, bottom = 0, n = 0;
    int* all = nullptr;
    GM_BODY_ask_faces(p.doc->Part()->Body(), &n, &all);
    for (int i = 0; i < n && !front; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(all[i], &box);
        if (std::fabs(box.coord[1]) < 1e-9 && std::fabs(box.coord[4]) < 1e-9) front = all[i];
    }
    GM_MEMORY_free(all);
    GM_FACE_ask_edges(front, &n, &all);
    for (int i = 0; i < n && !bottom; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(all[i], &box);
        if (std::fabs(box.coord[5]) < 1e-9) bottom = all[i];
    }
    GM_MEMORY_free(all);
    if (!front || !bottom) return false;
    auto set = p.doc->AddSelection({front});
    auto parting = p.doc->AddSelection({bottom});
    auto angle = p.doc->AddValue(5 * kPi / 180);
    auto kind = p.doc->AddValue(88), type = p.doc->AddValue(44), order = p.doc->AddValue(91);
    p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(set.Get())));
    p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(parting.Get())));
    for (IJValue* v : {static_cast<IJValue*>(angle.Get()), static_cast<IJValue*>(kind.Get()),
                       static_cast<IJValue*>(type.Get()), static_cast<IJValue*>(order.Get())})
        p.keep.push_back(ComPtr<IUnknown>(v));

    p.draft = p.doc->AddFeature("draft (3-D edge)", 70, -1);
    auto d = std::make_unique<ArgTable>(12);
    d->Set(0, static_cast<IJFeature*>(p.draft.Get()), IJFeature::iid);
    d->Set(1, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    d->List(2, {{static_cast<IJValue*>(angle.Get()), IJValue::iid, 0}});
    d->List(3, {{static_cast<IJTopoProxy*>(set.Get()), IJTopoProxy::iid, 0}});
    d->Value(4, 5.0);
    const double h = std::sqrt(0.5);
    auto plane = p.doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {h, 0, h}, {h, 0, -h}));
    d->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    d->List(6, {{static_cast<IJValue*>(angle.Get()), IJValue::iid, 0}});
    d->Set(7, static_cast<IJTopoProxy*>(parting.Get()), IJTopoProxy::iid);
    d->List(8, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(type.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(order.Get()), IJValue::iid, 0}});
    p.draft->SetRecompute("JMAddDraftAssocFuntionEx", std::move(d));
    r = Timed(&ms, [&] { return p.doc->Recompute(p.draft.Get()); });
    return Report("draft (3-D edge)", r, p.doc->Part()->Body(), expected, 6, ms);
}

// The step face under the parting curve on the side x = 0 (0 when none).
int StepFaceAtX0(int body) {
    int n = 0, found = 0;
    int* all = nullptr;
    GM_BODY_ask_faces(body, &n, &all);
    for (int i = 0; i < n && !found; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(all[i], &box);
        if (std::fabs(box.coord[2] - 5 * kMm) < 1e-9 && std::fabs(box.coord[5] - 5 * kMm) < 1e-9 && std::fabs(box.coord[0]) < 1e-9 &&
            box.coord[3] < 1 * kMm)
            found = all[i];
    }
    GM_MEMORY_free(all);
    return found;
}

// A fourth block: a step draft (type 108) of its side x = 0 (selected by
// its path) about the plane z = 0, with a parting curve at z = 5 (kind 89):
// a wire named by a feature of its own, so that its edges take tokens from
// the draft's moniker table and the step face is named from them. Then the block is made 12 high and the step face at x = 0, selected
// by its path, is looked up again.
bool StepDraft(Part& p, double expected, double expected12) {
    p.doc = HostDocument::Create();
    // the parting curve: a wire round the block at z = 5, named by its
    // feature; made before the block, so that regenerating the block keeps it
    const double z5 = 5 * kMm, x40 = 40 * kMm, y30 = 30 * kMm;
    const GM_vector_t pts[5] = {{{0, 0, z5}}, {{x40, 0, z5}}, {{x40, y30, z5}}, {{0, y30, z5}}, {{0, 0, z5}}};
    GM_tag_t wire = 0;
    if (GM_TEST_make_polyline(5, pts, &wire) != 0) return false;
    int n = 0;
    int* all = nullptr;
    GM_BODY_ask_edges(wire, &n, &all);
    std::vector<int> wireEdges(all, all + n);
    GM_MEMORY_free(all);
    ComPtr<HostFeature> curve = p.doc->AddFeature("Parting curve", 1, -1);
    int curveId = 0;
    if (FAILED(NmGetFeatureId(static_cast<IJFeature*>(curve.Get()), &curveId))) return false;
    for (std::size_t i = 0; i < wireEdges.size(); ++i)
        if (FAILED(NmNameProfileEdge(p.doc->Domain(), wireEdges[i], static_cast<int>(i + 1), curveId))) return false;
    auto parting = p.doc->AddSelection(wireEdges);
    parting->SetOwningFeature(static_cast<IJFeature*>(curve.Get()));
    p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(parting.Get())));

    auto profile = p.doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(40 * kMm, 30 * kMm);
    p.block = p.doc->AddFeature("Block", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    p.height = args->ValueAt(6);
    p.block->SetRecompute("JMProtrusionFunction", std::move(args));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return p.doc->Recompute(p.block.Get()); });
    if (!Report("  block", r, p.doc->Part()->Body(), 12000.0, 6, ms)) return false;

    std::vector<ArgTable::Ref> sides;
    GM_BODY_ask_faces(p.doc->Part()->Body(), &n, &all);
    for (int i = 0; i < n; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(all[i], &box);
        if (std::fabs(box.coord[3]) > 1e-9) continue;  // the side x = 0 only
        std::vector<std::uint8_t> path;
        if (!PathOf(p.doc.Get(), all[i], path)) continue;
        auto sel = p.doc->AddSelection({});
        sel->SetPath(path);
        p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        sides.push_back({static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0});
    }
    GM_MEMORY_free(all);
    if (sides.size() != 1) return false;

    p.draft = p.doc->AddFeature("draft (step)", 70, -1);
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> table;
    using GetClassObject = HRESULT (*)(const CLSID&, const IID&, void**);
    auto getClassObject = reinterpret_cast<GetClassObject>(ReFindExport("DllGetClassObject"));
    if (!getClassObject || FAILED(getClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut())) ||
        FAILED(factory->CreateInstance(nullptr, IJMLoftSweepMonikerTableImp::iid, table.AsOut())))
        return false;
    p.draft->SetMonikerTable(table.Get());
    auto angle = p.doc->AddValue(5 * kPi / 180);
    auto kind = p.doc->AddValue(89), type = p.doc->AddValue(108), order = p.doc->AddValue(91);
    for (IJValue* v : {static_cast<IJValue*>(angle.Get()), static_cast<IJValue*>(kind.Get()),
                       static_cast<IJValue*>(type.Get()), static_cast<IJValue*>(order.Get())})
        p.keep.push_back(ComPtr<IUnknown>(v));
    auto d = std::make_unique<ArgTable>(12);
    d->Set(0, static_cast<IJFeature*>(p.draft.Get()), IJFeature::iid);
    d->Set(1, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    std::vector<ArgTable::Ref> angles(sides.size(), {static_cast<IJValue*>(angle.Get()), IJValue::iid, 0});
    d->List(2, angles);
    d->List(3, sides);
    d->Value(4, 5.0);
    auto plane = p.doc->AddRefPlane(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    d->Set(5, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
    d->List(6, {});
    d->Set(7, static_cast<IJTopoProxy*>(parting.Get()), IJTopoProxy::iid);
    d->List(8, {{static_cast<IJValue*>(kind.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(type.Get()), IJValue::iid, 0},
                {static_cast<IJValue*>(order.Get()), IJValue::iid, 0}});
    p.draft->SetRecompute("JMAddDraftAssocFuntionEx", std::move(d));
    r = Timed(&ms, [&] { return p.doc->Recompute(p.draft.Get()); });
    if (!Report("draft (step)", r, p.doc->Part()->Body(), expected, 8, ms)) return false;

    // the step face at x = 0, selected by its path
    std::vector<std::uint8_t> stepPath;
    const int step = StepFaceAtX0(p.doc->Part()->Body());
    if (!step || !PathOf(p.doc.Get(), step, stepPath)) return false;
    auto stepSel = p.doc->AddSelection({});
    stepSel->SetPath(stepPath);
    p.keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(stepSel.Get())));
    if (!Regenerate(p, "draft (step, 12 high)", expected12, 8)) return false;
    TAG_LIST found;
    const bool same = SUCCEEDED(stepSel->GetEntities(&found, nullptr, 0)) && found.ValidCount() == 1 &&
                      found[0] == StepFaceAtX0(p.doc->Part()->Body());
    std::printf("  step face by its path after regeneration: %s\n", same ? "found" : "NOT FOUND");
    return same;
}

}  // namespace

// Runs the scenario; returns 0 when it ran as expected (or the library has
// no draft feature yet), 1 on a failure.
int RunDraftScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMAddDraftAssocFuntionEx") ||
        !ReFindExport("JMProtrusionFunction")) {
        std::printf("draft scenario: no draft feature in the library yet\n");
        return 0;
    }
    std::printf("draft scenario:\n");
    const double k = std::tan(5 * kPi / 180);
    bool ok = true;
    Part plain, split;
    ok = ok && MakePart(plain, "draft (plain, 5.0)", 0, 5.0, 44, Frustum(-k, 0, 10, 0), 6);
    ok = ok && MakePart(split, "draft (split, 4.0)", 5, 4.0, 90,
                        Frustum(-k, 5, 10, 5) + Frustum(k, 0, 5, 5), 10);
    ok = ok && Regenerate(plain, "draft (plain, 12 high)", Frustum(-k, 0, 12, 0), 6);
    ok = ok && Regenerate(split, "draft (split, 12 high)", Frustum(-k, 5, 12, 5) + Frustum(k, 0, 5, 5), 10);
    ok = ok && SaveBody(outDir, "draft-plain", plain.doc->Part()->Body());
    ok = ok && SaveBody(outDir, "draft-split", split.doc->Part()->Body());
    Part hinge;
    const double phi = std::asin(std::sqrt(2.0) * std::sin(5 * kPi / 180));
    ok = ok && DraftAboutInclinedEdge(hinge, 12000 - 2000 * std::tan(phi));
    ok = ok && SaveBody(outDir, "draft-hinge", hinge.doc->Part()->Body());
    Part step;
    ok = ok && StepDraft(step, 12000 - 30 * k * 25 / 2, 14400 - 30 * k * 25 / 2);
    ok = ok && SaveBody(outDir, "draft-step", step.doc->Part()->Body());
    return ok ? 0 : 1;
}
