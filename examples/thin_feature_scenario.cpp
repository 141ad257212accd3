// Scenario of the example host: the staged thin feature. A base 60 x 40 x
// 10 mm with a boss 20 x 20 x 20 mm on it (32,000 mm³), drawn in metres, is
// hollowed behind the boss's sides, 2 mm thick, its top left open: the thin
// body closes up on the boss's own faces and is subtracted (26,880 mm³, 16
// faces). Then the boss grows to 25 mm and the part regenerates (27,600).
// A block 40 x 30 x 20 mm, its sides and open top 2 mm walls closed by its
// bottom face as a 3 mm cap: the sheet route makes it (cap sheet, side edges
// cut at the cap, walls traced and sewn; 8,088 mm³, 11 faces, the thin
// wall's figure for the same walls, printed beside it); the block grows to
// 25 mm and regenerates (9,408). The block's sides closed by its top and
// bottom as caps: one cap sheet of two lumps (10,896 mm³, 12 faces).
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kMm3 = 1e9;  // cubic millimetres in a cubic metre

double ThinFeatureVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return v * kMm3;
}

// Returns the face whose bounding box centre lies nearest the given point in millimetres, or 0
// when the body has no faces. For the flat rectangular walls picked here the box centre is the
// middle of the face: on the 40 x 30 x 20 block, (20, 15, 20) finds the top at distance zero. On a
// tie the first face found stays.
int ThinFeatureFaceNear(int body, double x, double y, double z) {
    int best = 0;
    double bestD = 1e300;
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // The first three box coordinates are the low corner and the last three the high corner,
        // in metres, so the point is scaled before they are compared.
        const double d = std::hypot((b.coord[0] + b.coord[3]) / 2 - x * kMm, (b.coord[1] + b.coord[4]) / 2 - y * kMm,
                                    (b.coord[2] + b.coord[5]) / 2 - z * kMm);
        if (d < bestD) bestD = d, best = f;
    }
    return best;
}

// Sets up a rectangle from (x0, y0) to (x1, y1) at level z, extruded by height, with lengths in
// millimetres. It only prepares the feature; the caller must recompute it before there is a body
// to measure.
ComPtr<HostFeature> Protrusion(HostDocument* doc, double x0, double y0, double x1, double y1, double z,
                               double height, IJValue** heightValue, HostBodyOwner* target) {
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, z * kMm}, {0, 0, 1}, {1, 0, 0}));
    const double zz = z * kMm;
    // The four lines go round the rectangle corner to corner, each starting where the last one
    // ended, so the profile closes.
    p->Line({x0 * kMm, y0 * kMm, zz}, {x1 * kMm, y0 * kMm, zz}).Line({x1 * kMm, y0 * kMm, zz}, {x1 * kMm, y1 * kMm, zz});
    p->Line({x1 * kMm, y1 * kMm, zz}, {x0 * kMm, y1 * kMm, zz}).Line({x0 * kMm, y1 * kMm, zz}, {x0 * kMm, y0 * kMm, zz});
    ComPtr<HostFeature> f = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    // The target slot is filled only when the extrusion is to join an existing body, as the boss
    // does; the base and the blocks leave it unset.
    if (target) args->Set(1, static_cast<IJBodyOwner*>(target), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    args->Value(3, 13).Value(4, 2).Value(6, height * kMm);
    // The height's value is handed out so that a caller can change it later and regenerate. It has
    // to be fetched before the table is moved into the feature on the next line, after which args
    // is empty.
    if (heightValue) *heightValue = args->ValueAt(6);
    f->SetRecompute("JMProtrusionFunction", std::move(args));
    return f;
}

// A selection holding the stored path of a face, as a host keeps it.
ComPtr<HostSelection> StoredPath(HostDocument* doc, int face, int body) {
    NmPath* path = nullptr;
    // When no path can be made for the face the result is an empty pointer, and callers test for
    // it before they use the selection.
    if (FAILED(NmCreateEntityPath(face, body, doc->Domain(), &path, nullptr, 0))) return {};
    int length = 0;
    unsigned char* bytes = nullptr;
    NmGetPathBytes(path, &length, &bytes);
    ComPtr<HostSelection> s = doc->AddSelection({});
    // The bytes are copied into a vector of their own first, because the buffer and the path are
    // freed right after.
    s->SetPath(std::vector<std::uint8_t>(bytes, bytes + length));
    NmFreePathBytes(bytes);
    NmFreePath(path);
    return s;
}

// Prints the figures before judging them, so a failing step still shows what it produced. It
// passes only when the call succeeded, the volume is within 0.001 mm³ and the face count is exact;
// the feature error is printed but does not decide the outcome.
bool Report(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    const double v = ThinFeatureVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-40s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), %.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && std::fabs(v - expected) < 1e-3 && n == faces;
}

// The thin wall of the same walls (inside 2, top open, bottom 3): its volume.
double ThinWallOfTheSameWalls() {
    // Builds the block again in a document of its own, leaving the caller's part untouched.
    // Failures return -1, which cannot match the volume the caller compares with.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block = Protrusion(doc.Get(), 0, 0, 40, 30, 0, 20, nullptr, nullptr);
    if (FAILED(doc->Recompute(block.Get()).status)) return -1;
    const int body = doc->Part()->Body();
    // Faces are chosen directly by tag here, not by stored path as in the open box, so they must
    // be looked up on the block's body before the wall is recomputed.
    ComPtr<HostSelection> open = doc->AddSelection({ThinFeatureFaceNear(body, 20, 15, 20)});
    ComPtr<HostSelection> bottom = doc->AddSelection({ThinFeatureFaceNear(body, 20, 15, 0)});
    ComPtr<HostValue> bottomValue = doc->AddValue(3 * kMm);
    ComPtr<HostFeature> wall = doc->AddFeature("thin wall", 8, 1);
    auto a = std::make_unique<ArgTable>(12);
    a->Set(0, wall->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
    a->Value(2, 4).Value(3, 2 * kMm);
    a->Set(4, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    // Slots 7 and 8 go together: a thickness and the face it applies to. The bottom thus gets 3
    // mm, while slot 3 gives 2 mm for the walls.
    a->List(7, {{static_cast<IJValue*>(bottomValue.Get()), IJValue::iid}});
    a->List(8, {{static_cast<IJTopoProxy*>(bottom.Get()), IJTopoProxy::iid}});
    wall->SetRecompute("JMThinwallAssocFunctionNew", std::move(a));
    if (FAILED(doc->Recompute(wall.Get()).status)) return -1;
    return ThinFeatureVolume(doc->Part()->Body());
}

// Runs the sheet route twice, on the block at 20 and at 25 mm, and compares the first result with
// the thin wall. It stops with 1 at the first step that fails, since later steps build on the body
// left by earlier ones.
int RunOpenBox(const std::string& outDir) {
    std::printf("thin feature: an open box closed by its bottom as a 3 mm cap (sheet route)\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    IJValue* height = nullptr;
    ComPtr<HostFeature> block = Protrusion(doc.Get(), 0, 0, 40, 30, 0, 20, &height, nullptr);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    if (!Report("block", r, doc->Part()->Body(), 24000, 6, ms)) return 1;
    const int body = doc->Part()->Body();
    // The top must stay last in this list: walls.back() is used below as the open face. It is
    // therefore both a wall with a thickness and the face left open.
    const std::vector<int> walls = {ThinFeatureFaceNear(body, 0, 15, 10), ThinFeatureFaceNear(body, 40, 15, 10),
                                    ThinFeatureFaceNear(body, 20, 0, 10), ThinFeatureFaceNear(body, 20, 30, 10),
                                    ThinFeatureFaceNear(body, 20, 15, 20)};
    // These two vectors own the selections and values, while the argument lists below are filled
    // with plain pointers to them. Groups and thicknesses are filled in step, so entry i of one
    // belongs to entry i of the other.
    std::vector<ComPtr<HostSelection>> paths;
    std::vector<ComPtr<HostValue>> values;
    std::vector<ArgTable::Ref> groups, thicknesses;
    for (int w : walls) {
        paths.push_back(StoredPath(doc.Get(), w, body));
        values.push_back(doc->AddValue(2 * kMm));
        // The new selection is tested before a pointer to it goes into the groups.
        if (!paths.back()) return 1;
        groups.push_back({static_cast<IJTopoProxy*>(paths.back().Get()), IJTopoProxy::iid});
        thicknesses.push_back({static_cast<IJValue*>(values.back().Get()), IJValue::iid});
    }
    ComPtr<HostSelection> open = StoredPath(doc.Get(), walls.back(), body);
    // The cap's path, like those of the walls, is taken from the solid block, before the thin
    // feature changes the body.
    ComPtr<HostSelection> cap = StoredPath(doc.Get(), ThinFeatureFaceNear(body, 20, 15, 0), body);
    ComPtr<HostValue> capThickness = doc->AddValue(3 * kMm);
    if (!open || !cap) return 1;
    ComPtr<HostFeature> thin = doc->AddFeature("thin feature", 0, 1);
    auto a = std::make_unique<ArgTable>(11);
    a->Set(0, thin->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
    a->List(3, thicknesses);
    a->List(4, groups);
    a->Set(5, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    a->List(6, {{static_cast<IJValue*>(capThickness.Get()), IJValue::iid}});
    a->List(7, {{static_cast<IJTopoProxy*>(cap.Get()), IJTopoProxy::iid}});
    thin->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
    r = Timed(&ms, [&] { return doc->Recompute(thin.Get()); });
    // The cavity is 40 - 2 x 2 = 36 by 30 - 2 x 2 = 26 and 20 - 3 = 17 deep: 24000 - 36 x 26 x 17
    // = 8088. The 11 faces are four outer sides, the bottom, four inner sides, the inner floor and
    // the rim.
    if (!Report("hollowed and capped", r, doc->Part()->Body(), 8088, 11, ms)) return 1;
    const double wall = ThinWallOfTheSameWalls();
    std::printf("  %-40s volume %.3f mm3 (expected 8088.000)\n", "thin wall of the same walls", wall);
    // The two features must agree on the same walls; the -1 of a failed thin wall is caught here
    // too.
    if (std::fabs(wall - 8088) > 1e-3) return 1;
    if (!SaveBody(outDir, "thin-feature-open-box", doc->Part()->Body())) return 1;

    // Only the height changes; the thin feature keeps its stored paths, which must find the same
    // faces on the taller block.
    height->SetValue(25 * kMm);
    // The block comes first and is checked as a full solid again, 40 x 30 x 25 = 30000. The thin
    // feature then runs on that body: 30000 - 36 x 26 x 22 = 9408, still with 11 faces.
    r = Timed(&ms, [&] { return doc->Regenerate(block.Get()); });
    if (!Report("  block 25 high", r, doc->Part()->Body(), 30000, 6, ms)) return 1;
    r = Timed(&ms, [&] { return doc->Recompute(thin.Get()); });
    if (!Report("regenerated", r, doc->Part()->Body(), 9408, 11, ms)) return 1;
    return SaveBody(outDir, "thin-feature-open-box-25", doc->Part()->Body()) ? 0 : 1;
}

// The same block's four sides 2 mm walls closed by its top and bottom as 3 mm
// caps: two cap faces that do not touch make one cap sheet of two lumps; a
// closed cavity 36 x 26 x 14 (10,896 mm³, 6 outer and 6 inner faces).
int RunClosedBox(const std::string& outDir) {
    std::printf("thin feature: a closed box, its top and bottom 3 mm caps (one cap sheet of two lumps)\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ComPtr<HostFeature> block = Protrusion(doc.Get(), 0, 0, 40, 30, 0, 20, nullptr, nullptr);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(block.Get()); });
    if (!Report("block", r, doc->Part()->Body(), 24000, 6, ms)) return 1;
    const int body = doc->Part()->Body();
    // The top is not among the walls this time; it goes with the bottom into the caps.
    const std::vector<int> walls = {ThinFeatureFaceNear(body, 0, 15, 10), ThinFeatureFaceNear(body, 40, 15, 10),
                                    ThinFeatureFaceNear(body, 20, 0, 10), ThinFeatureFaceNear(body, 20, 30, 10)};
    const std::vector<int> caps = {ThinFeatureFaceNear(body, 20, 15, 20), ThinFeatureFaceNear(body, 20, 15, 0)};
    // One selection holds all four walls and shares one thickness, where the open box gives each
    // wall a group of its own. The caps likewise share one selection and one value.
    ComPtr<HostSelection> group = doc->AddSelection(walls);
    ComPtr<HostSelection> capGroup = doc->AddSelection(caps);
    ComPtr<HostValue> thickness = doc->AddValue(2 * kMm);
    ComPtr<HostValue> capThickness = doc->AddValue(3 * kMm);
    ComPtr<HostFeature> thin = doc->AddFeature("thin feature", 0, 1);
    auto a = std::make_unique<ArgTable>(11);
    a->Set(0, thin->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(block.Get()), IJBodyOwner::iid);
    a->List(3, {{static_cast<IJValue*>(thickness.Get()), IJValue::iid}});
    a->List(4, {{static_cast<IJTopoProxy*>(group.Get()), IJTopoProxy::iid}});
    // Slot 5, which holds the open face in the other cases, is left unset because this box has
    // none.
    a->List(6, {{static_cast<IJValue*>(capThickness.Get()), IJValue::iid}});
    a->List(7, {{static_cast<IJTopoProxy*>(capGroup.Get()), IJTopoProxy::iid}});
    thin->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
    r = Timed(&ms, [&] { return doc->Recompute(thin.Get()); });
    // Both caps take 3 mm from the height, so the cavity is 20 - 6 = 14 high and 24000 - 36 x 26 x
    // 14 = 10896.
    if (!Report("hollowed, closed at both ends", r, doc->Part()->Body(), 10896, 12, ms)) return 1;
    return SaveBody(outDir, "thin-feature-closed-box", doc->Part()->Body()) ? 0 : 1;
}

}  // namespace

// Runs the boss case first and then the two boxes, stopping at the first failure and returning its
// code. The library path is ignored and nothing is loaded here.
int RunThinFeatureScenario(const char* /*libraryPath*/, const std::string& outDir) {
    std::printf("thin feature: the boss hollowed behind its sides, top open\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ComPtr<HostFeature> base = Protrusion(doc.Get(), 0, 0, 60, 40, 0, 10, nullptr, nullptr);
    // The base is recomputed before the part target is made and the boss set up, so the part
    // already has a body for the boss to join.
    if (FAILED(doc->Recompute(base.Get()).status)) return 1;
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    IJValue* bossHeight = nullptr;
    ComPtr<HostFeature> boss = Protrusion(doc.Get(), 20, 10, 40, 30, 10, 20, &bossHeight, target.Get());
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(boss.Get()); });
    // 60 x 40 x 10 + 20 x 20 x 20 = 32000. The base keeps its 6 faces, its top now with a hole
    // where the boss stands, and the boss adds four sides and a top, making 11.
    if (!Report("base with boss", r, doc->Part()->Body(), 32000, 11, ms)) return 1;

    const int body = doc->Part()->Body();
    // The boss runs from z = 10 to z = 30, so its sides are centred at z = 20. As in the open box,
    // the top comes last because walls.back() is the open face.
    const std::vector<int> walls = {ThinFeatureFaceNear(body, 20, 20, 20), ThinFeatureFaceNear(body, 40, 20, 20),
                                    ThinFeatureFaceNear(body, 30, 10, 20), ThinFeatureFaceNear(body, 30, 30, 20),
                                    ThinFeatureFaceNear(body, 30, 20, 30)};
    // each wall a group of its own, 2 thick, by its stored path
    std::vector<ComPtr<HostSelection>> paths;
    // Like the paths, the values are held here so that they stay alive while the argument lists
    // refer to them.
    std::vector<ComPtr<HostValue>> values;
    std::vector<ArgTable::Ref> groups, thicknesses;
    for (int w : walls) {
        paths.push_back(StoredPath(doc.Get(), w, body));
        values.push_back(doc->AddValue(2 * kMm));
        if (!paths.back()) return 1;
        groups.push_back({static_cast<IJTopoProxy*>(paths.back().Get()), IJTopoProxy::iid});
        thicknesses.push_back({static_cast<IJValue*>(values.back().Get()), IJValue::iid});
    }
    ComPtr<HostSelection> open = StoredPath(doc.Get(), walls.back(), body);
    if (!open) return 1;
    ComPtr<HostFeature> thin = doc->AddFeature("thin feature", 0, 1);
    auto a = std::make_unique<ArgTable>(11);
    a->Set(0, thin->GetUnknown(), IJFeature::iid);
    a->Set(1, static_cast<IJBodyOwner*>(boss.Get()), IJBodyOwner::iid);
    a->List(3, thicknesses);
    a->List(4, groups);
    a->Set(5, static_cast<IJTopoProxy*>(open.Get()), IJTopoProxy::iid);
    // No caps are given, so both cap lists are set but empty; the cavity is closed by the boss's
    // own faces instead.
    a->List(6, {}).List(7, {});
    thin->SetRecompute("JMThinFeatureAssocFunc", std::move(a));
    r = Timed(&ms, [&] { return doc->Recompute(thin.Get()); });
    // The cavity is 20 - 2 x 2 = 16 square and as deep as the boss is high: 32000 - 16 x 16 x 20 =
    // 26880. Four inner sides and a floor are added to the 11 faces, giving 16.
    if (!Report("hollowed (direct route)", r, doc->Part()->Body(), 26880, 16, ms)) return 1;
    if (!SaveBody(outDir, "thin-feature-boss", doc->Part()->Body())) return 1;

    // The boss is regenerated and checked solid before the thin feature runs again: 24000 + 20 x
    // 20 x 25 = 34000, then 34000 - 16 x 16 x 25 = 27600. The face counts stay at 11 and 16, since
    // only the height has changed.
    bossHeight->SetValue(25 * kMm);
    r = Timed(&ms, [&] { return doc->Regenerate(boss.Get()); });
    if (!Report("  boss 25 high", r, doc->Part()->Body(), 34000, 11, ms)) return 1;
    r = Timed(&ms, [&] { return doc->Recompute(thin.Get()); });
    if (!Report("regenerated", r, doc->Part()->Body(), 27600, 16, ms)) return 1;
    if (!SaveBody(outDir, "thin-feature-boss-25", doc->Part()->Body())) return 1;
    if (int rc = RunOpenBox(outDir)) return rc;
    return RunClosedBox(outDir);
}
