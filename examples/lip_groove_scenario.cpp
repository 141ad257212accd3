// Scenario of the example host: a lip and a groove on the rim of a moulded
// box. The box 100 x 60 x 30 mm open at the top, 2 mm walls and floor (a
// block and its cavity 96 x 56 cut from 2 above the floor up through all:
// 29,472 mm³, 11 faces), drawn in metres. A lip 1 wide, 1.5 high along the
// four outer rim edges (29,946.000, 23 faces), then a groove 0.6 wide, 1
// deep along the four inner rim edges (29,762.160, 31); every edge and face
// picked by a stored path. Then the block made 40 high and the part
// regenerated (36,186.000, 23 and 36,002.160, 31), with whether every face
// the lip and the groove named kept its name id. Last a ring: a lip 1 wide,
// 1.5 high round the top circle of a boss of diameter 20 and height 10 on a
// plate 60 x 40 x 5 (15,141.593 mm³, 8 faces → 15,231.128, 14 faces), then
// the ring made 2.63 wide and 1.06 high (15,293.721, 14 faces).
#include "example_output.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kLipKind = 84.0;
constexpr double kGrooveKind = 0.0;

double LipVolume(int body) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    return ToMm3(v);
}

bool LipReport(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    const double v = LipVolume(body);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-34s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), "
                "%.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(v - expected) < 1e-3 && n == faces;
}

// The plane face of the body square to axis k at the coordinate (mm).
int PlaneFaceAt(int body, int k, double at) {
    for (const int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t box{};
        if (GM_TOPOL_find_box(f, &box) != GM_ERR_OK) continue;
        if (std::fabs(box.coord[k] - at * kMm) < 1e-9 && std::fabs(box.coord[k + 3] - at * kMm) < 1e-9) return f;
    }
    return 0;
}

// The straight edge of the body from a to b (mm), either way round.
int EdgeBetween(int body, const tagGPosition& a, const tagGPosition& b) {
    const auto near = [](const GM_vector_t& p, const tagGPosition& q) {
        return std::fabs(p.coord[0] - q.x) < 1e-9 && std::fabs(p.coord[1] - q.y) < 1e-9 &&
               std::fabs(p.coord[2] - q.z) < 1e-9;
    };
    for (const int e : AskTags(GM_BODY_ask_edges, body)) {
        GM_tag_t v[2] = {0, 0};
        if (GM_EDGE_ask_vertices(e, v) != GM_ERR_OK || !v[0] || !v[1]) continue;
        GM_vector_t p[2]{};
        for (int i = 0; i < 2; ++i) {
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            if (GM_VERTEX_ask_point(v[i], &point) == GM_ERR_OK && GM_POINT_ask(point, &sf) == GM_ERR_OK)
                p[i] = sf.position;
        }
        if ((near(p[0], a) && near(p[1], b)) || (near(p[0], b) && near(p[1], a))) return e;
    }
    return 0;
}

// A selection of the entities by their stored paths (one compound path).
ArgTable::Ref StoredSelection(HostDocument* doc, const std::vector<int>& entities,
                              std::vector<ComPtr<IUnknown>>& keep) {
    const int body = doc->Part()->Body();
    NmPath* compound = nullptr;
    if (FAILED(NmCreateCompoundPath(&compound)) || !compound) return {nullptr, IJTopoProxy::iid, 0};
    for (const int e : entities) {
        NmPath* path = nullptr;
        if (SUCCEEDED(NmCreateEntityPath(e, body, doc->Domain(), &path, nullptr, 1)) && path)
            NmAddToCompoundPath(compound, path);
        NmFreePath(path);
    }
    int length = 0;
    unsigned char* bytes = nullptr;
    const bool ok = SUCCEEDED(NmGetPathBytes(compound, &length, &bytes)) && bytes;
    std::vector<std::uint8_t> stored;
    if (ok) stored.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(compound);
    ComPtr<HostSelection> s = doc->AddSelection({});
    s->SetPath(stored);
    keep.emplace_back(static_cast<IJTopoProxy*>(s.Get()));
    return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
}

// The lip (kind 84) or groove (kind 0) along the rim lo mm in from the
// outside: its four rim edges, the walls under them, the rim face.
ComPtr<HostFeature> AddRimFeature(HostDocument* doc, double lo, double kind, double width, double height,
                                  std::vector<ComPtr<IUnknown>>& keep) {
    const int body = doc->Part()->Body();
    const double hx = 100 - lo, hy = 60 - lo, z = 30;
    const tagGPosition c[4] = {MmPoint(lo, lo, z), MmPoint(hx, lo, z), MmPoint(hx, hy, z), MmPoint(lo, hy, z)};
    std::vector<ArgTable::Ref> edges;
    for (int i = 0; i < 4; ++i)
        edges.push_back(StoredSelection(doc, {EdgeBetween(body, c[i], c[(i + 1) % 4])}, keep));
    const std::vector<int> walls = {PlaneFaceAt(body, 1, lo), PlaneFaceAt(body, 0, hx), PlaneFaceAt(body, 1, hy),
                                    PlaneFaceAt(body, 0, lo)};
    ComPtr<HostFeature> f = doc->AddFeature("Lip", 1, 1);
    auto a = std::make_unique<ArgTable>(11);
    a->Set(0, f->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    keep.emplace_back(static_cast<IJBodyOwner*>(owner.Get()));
    a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    a->List(2, edges);
    a->Set(3, StoredSelection(doc, walls, keep).object, IJTopoProxy::iid);
    a->Set(4, StoredSelection(doc, {PlaneFaceAt(body, 2, z)}, keep).object, IJTopoProxy::iid);
    a->Value(5, kind).Value(6, width * kMm).Value(7, height * kMm);
    f->SetRecompute("JMLOGAscFunc", std::move(a));
    return f;
}

// The name ids of the body's faces from the groove's floor (1 below the
// top) up.
std::vector<std::vector<int>> RimFaceNames(int body, double top) {
    std::vector<std::vector<int>> names;
    for (const int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_box_t box{};
        if (GM_TOPOL_find_box(f, &box) != GM_ERR_OK) continue;
        // the faces of the top millimetre and above: the lip's, the groove's
        // and what is left of the rim
        if (ToMm(box.coord[2]) > top - 1 - 1e-3) names.push_back(NameInts(f));  // boxes hold the tolerance
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The lip round the top circle of a boss on a plate.
int RunRingLip(const std::string& outDir) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
    p->Line(MmPoint(0, 0, 0), MmPoint(60, 0, 0)).Line(MmPoint(60, 0, 0), MmPoint(60, 40, 0));
    p->Line(MmPoint(60, 40, 0), MmPoint(0, 40, 0)).Line(MmPoint(0, 40, 0), MmPoint(0, 0, 0));
    ComPtr<HostFeature> plate = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, plate->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 5 * kMm);
    plate->SetRecompute("JMProtrusionFunction", std::move(a));
    if (FAILED(doc->Recompute(plate.Get()).status)) return 1;
    ComPtr<HostProfile> c = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 5), {0, 0, 1}, {1, 0, 0}));
    c->Arc(MmPoint(40, 20, 5), MmPoint(40, 20, 5), MmPoint(30, 20, 5));
    ComPtr<HostFeature> boss = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, boss->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
    b->Value(3, 13).Value(4, 2).Value(6, 10 * kMm);
    boss->SetRecompute("JMProtrusionFunction", std::move(b));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(boss.Get()); });
    const double pi = std::acos(-1.0);
    if (!LipReport("boss on a plate", r, doc->Part()->Body(), 12000 + 1000 * pi, 8, ms)) return 1;
    const int body = doc->Part()->Body();
    const int top = PlaneFaceAt(body, 2, 15);
    const std::vector<int> circle = AskTags(GM_FACE_ask_edges, top);
    if (circle.size() != 1) return 1;
    int wall = 0;
    for (const int f : AskTags(GM_EDGE_ask_faces, circle[0]))
        if (f != top) wall = f;
    ComPtr<HostFeature> f = doc->AddFeature("Lip", 1, 1);
    auto l = std::make_unique<ArgTable>(11);
    l->Set(0, f->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> target = doc->AddPartTarget();
    keep.emplace_back(static_cast<IJBodyOwner*>(target.Get()));
    l->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
    l->List(2, {StoredSelection(doc.Get(), circle, keep)});
    l->Set(3, StoredSelection(doc.Get(), {wall}, keep).object, IJTopoProxy::iid);
    l->Set(4, StoredSelection(doc.Get(), {top}, keep).object, IJTopoProxy::iid);
    l->Value(5, kLipKind).Value(6, 1 * kMm).Value(7, 1.5 * kMm);
    f->SetRecompute("JMLOGAscFunc", std::move(l));
    r = Timed(&ms, [&] { return doc->Recompute(f.Get()); });
    // 1.5 x pi (10^2 - 9^2) on the part
    if (!LipReport("lip round the boss's top", r, doc->Part()->Body(), 12000 + 1028.5 * pi, 14, ms)) return 1;
    if (!SaveBody(outDir, "boss-with-ring-lip", doc->Part()->Body())) return 1;
    // The ring made 2.63 wide and 1.06 high: 1.06 x pi (10^2 - 7.37^2) on
    // the part.
    if (FAILED(f->Inputs()->ValueAt(6)->SetValue(2.63 * kMm)) || FAILED(f->Inputs()->ValueAt(7)->SetValue(1.06 * kMm)))
        return 1;
    r = Timed(&ms, [&] { return doc->Regenerate(f.Get()); });
    const double wide = 12000 + 1000 * pi + 1.06 * pi * (100 - 7.37 * 7.37);
    if (!LipReport("the ring 2.63 wide, 1.06 high", r, doc->Part()->Body(), wide, 14, ms)) return 1;
    return SaveBody(outDir, "boss-with-wide-ring-lip", doc->Part()->Body()) ? 0 : 1;
}

}  // namespace

int RunLipGrooveScenario(const char* /*libraryPath*/, const std::string& outDir) {
    std::printf("lip and groove\n");
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    std::vector<ComPtr<IUnknown>> keep;
    // The block 100 x 60 x 30 and its cavity cut from 2 above the floor up
    // through all, so that the walls follow the block's height.
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
    p->Line(MmPoint(0, 0, 0), MmPoint(100, 0, 0)).Line(MmPoint(100, 0, 0), MmPoint(100, 60, 0));
    p->Line(MmPoint(100, 60, 0), MmPoint(0, 60, 0)).Line(MmPoint(0, 60, 0), MmPoint(0, 0, 0));
    ComPtr<HostFeature> block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 30 * kMm);
    block->SetRecompute("JMProtrusionFunction", std::move(a));
    if (FAILED(doc->Recompute(block.Get()).status)) return 1;
    ComPtr<HostProfile> c = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 2), {0, 0, 1}, {1, 0, 0}));
    c->Line(MmPoint(2, 2, 2), MmPoint(98, 2, 2)).Line(MmPoint(98, 2, 2), MmPoint(98, 58, 2));
    c->Line(MmPoint(98, 58, 2), MmPoint(2, 58, 2)).Line(MmPoint(2, 58, 2), MmPoint(2, 2, 2));
    ComPtr<HostFeature> cut = doc->AddFeature("JMCutoutFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, cut->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
    b->Value(3, 16).Value(4, 2);  // through all, along the profile's normal
    cut->SetRecompute("JMCutoutFunction", std::move(b));
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return doc->Recompute(cut.Get()); });
    if (!LipReport("shelled box", r, doc->Part()->Body(), 29472, 11, ms)) return 1;

    ComPtr<HostFeature> lip = AddRimFeature(doc.Get(), 0, kLipKind, 1, 1.5, keep);
    r = Timed(&ms, [&] { return doc->Recompute(lip.Get()); });
    if (!LipReport("lip on the outer rim", r, doc->Part()->Body(), 29946.0, 23, ms)) return 1;
    ComPtr<HostFeature> groove = AddRimFeature(doc.Get(), 2, kGrooveKind, 0.6, 1, keep);
    r = Timed(&ms, [&] { return doc->Recompute(groove.Get()); });
    if (!LipReport("groove on the inner rim", r, doc->Part()->Body(), 29762.160, 31, ms)) return 1;
    if (!SaveBody(outDir, "box-with-lip-and-groove", doc->Part()->Body())) return 1;
    const std::vector<std::vector<int>> before = RimFaceNames(doc->Part()->Body(), 30);

    // The block 40 high: the part regenerated from it.
    if (FAILED(block->Inputs()->ValueAt(6)->SetValue(40 * kMm)) || FAILED(doc->Regenerate(block.Get()).status) ||
        FAILED(doc->Recompute(cut.Get()).status))
        return 1;
    r = Timed(&ms, [&] { return doc->Recompute(lip.Get()); });
    if (!LipReport("40 high: the lip", r, doc->Part()->Body(), 36186.0, 23, ms)) return 1;
    r = Timed(&ms, [&] { return doc->Recompute(groove.Get()); });
    if (!LipReport("40 high: the groove", r, doc->Part()->Body(), 36002.160, 31, ms)) return 1;
    const std::vector<std::vector<int>> after = RimFaceNames(doc->Part()->Body(), 40);
    size_t kept = 0;
    for (const auto& n : before)
        if (!n.empty() && std::binary_search(after.begin(), after.end(), n)) ++kept;
    std::printf("  lip and groove faces keeping their name ids: %zu of %zu\n", kept, before.size());
    if (before.empty() || kept != before.size()) return 1;
    if (!SaveBody(outDir, "box-with-lip-and-groove-40", doc->Part()->Body())) return 1;
    return RunRingLip(outDir);
}
