// Scenario of the example host: a weldment. Three member parts, each drawn
// by the library's extrusion in a document of its own: a base plate 200 x
// 160 x 10 mm, a web plate drawn flat 200 x 80 x 10 and a tube r 20 / 16 x 60.
// Weld parts copy them into the weldment where they occur: the base as drawn
// (320,000 mm³, 6 faces), the web turned a quarter about x and set on the base
// at y 45–55 (160,000 mm³, 6 faces), the tube on the base at (100, 120)
// (27,143.361 mm³ = 8640π, 4 faces). Fillet welds join them: the web's right
// corner with legs 6 and 4 (2,400 mm³, 5 faces), its left corner with throat
// 4 (legs 4√2, 3,200 mm³, 5 faces), round the tube with legs 6 (2,488.141 mm³
// = 792π by Pappus, 3 faces). Then the web's occurrence moves to y 25–35 and
// everything regenerates: the same volumes, the web's beads moved 20 mm,
// every stored path to a bead face found again.
#include "example_output.h"
#include "face_paths.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_weldment.h>
#include <namingsvc/namingsvc.h>
#include <entlist/taglist.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr int kWeldPartState = 137;
constexpr int kFilletEqualLegs = 158;
constexpr int kFilletUnequalLegs = 159;
constexpr int kFilletThroat = 160;

// A member object as the weldment hands it to a fillet weld.
class ScenarioMember final : public ComObject<ScenarioMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    explicit ScenarioMember(int id) : id_(id) {}
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        identifier->values[1] = id_;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        data->ints[0] = id_;
        return S_OK;
    }

private:
    int id_;
};

struct Plate {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
};

// A plate dx x dy drawn on z = 0 and extruded thick up, in its own document.
bool MakePlate(double dx, double dy, double thick, Plate* plate) {
    plate->doc = HostDocument::Create();
    if (!plate->doc) return false;
    ComPtr<HostProfile> p = plate->doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
    p->Line(MmPoint(0, 0, 0), MmPoint(dx, 0, 0)).Line(MmPoint(dx, 0, 0), MmPoint(dx, dy, 0));
    p->Line(MmPoint(dx, dy, 0), MmPoint(0, dy, 0)).Line(MmPoint(0, dy, 0), MmPoint(0, 0, 0));
    plate->block = plate->doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, plate->block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, thick * kMm);
    plate->block->SetRecompute("JMProtrusionFunction", std::move(a));
    return SUCCEEDED(plate->doc->Recompute(plate->block.Get()).status);
}

// A tube r 20 / 16 and 60 tall about the z axis, in its own document: a
// cylinder with its bore cut through.
bool MakeTube(Plate* tube) {
    tube->doc = HostDocument::Create();
    if (!tube->doc) return false;
    auto circle = [&](double r, double z) {
        ComPtr<HostProfile> p = tube->doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, z), {0, 0, 1}, {1, 0, 0}));
        p->Arc(MmPoint(r, 0, z), MmPoint(-r, 0, z), MmPoint(0, 0, z)).Arc(MmPoint(-r, 0, z), MmPoint(r, 0, z), MmPoint(0, 0, z));
        return p;
    };
    ComPtr<HostProfile> outer = circle(20, 0);
    tube->block = tube->doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, tube->block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(outer.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 60 * kMm);
    tube->block->SetRecompute("JMProtrusionFunction", std::move(a));
    if (FAILED(tube->doc->Recompute(tube->block.Get()).status)) return false;
    ComPtr<HostProfile> bore = circle(16, 60);
    ComPtr<HostFeature> cut = tube->doc->AddFeature("JMCutoutFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, cut->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = tube->doc->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(bore.Get()), IJProfileObject::iid}});
    b->Value(3, 13).Value(4, 1).Value(6, 70 * kMm);
    cut->SetRecompute("JMCutoutFunction", std::move(b));
    return SUCCEEDED(tube->doc->Recompute(cut.Get()).status);
}

bool Report(const char* what, const RecomputeResult& r, int body, int expectedError, double expected, size_t faces,
            double ms) {
    double v = 0;
    GM_TEST_ask_mass(body, &v);
    v = ToMm3(v);
    const size_t n = AskTags(GM_BODY_ask_faces, body).size();
    std::printf("  %-44s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), "
                "%.1f ms\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms);
    return SUCCEEDED(r.status) && r.featureError == expectedError && std::fabs(v - expected) < 1e-3 && n == faces;
}

// The face of the body whose centre is at (x, y, z) mm (and whose area is
// the given one, when given).
int FaceAt(int body, double x, double y, double z, double area = 0) {
    for (int f : AskTags(GM_BODY_ask_faces, body)) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        o.m_of_i = GM_MASS_m_of_i_no;
        double a = 0, m = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &f, 0.999, &o, &a, &m, &c, nullptr, nullptr);
        if (std::fabs(ToMm(c.coord[0]) - x) < 1e-6 && std::fabs(ToMm(c.coord[1]) - y) < 1e-6 &&
            std::fabs(ToMm(c.coord[2]) - z) < 1e-6 && (area <= 0 || std::fabs(ToMm2(a) - area) < 1e-3))
            return f;
    }
    return 0;
}

// The weldment: members, weld parts and fillets, with what the fillets
// select.
struct Weldment {
    Plate base, web, tube;
    ComPtr<HostDocument> doc;
    ComPtr<HostWeldMember> baseMember, webMember, tubeMember;
    ComPtr<HostWeldSource> baseSource, webSource, tubeSource;
    ComPtr<HostFeature> basePart, webPart, tubePart;
    struct Fillet {
        ComPtr<HostFeature> feature;
        ComPtr<HostSelection> top, wall;
        HostFeature* wallPart;
        double wallX, wallY, wallZ, wallArea;
    };
    std::vector<Fillet> fillets;
    std::vector<ComPtr<IUnknown>> keep;

    // The fillet's faces found again on the weld parts' bodies.
    bool Select(Fillet& f) {
        const int top = FaceAt(basePart->ResultBody(), 100, 80, 10);
        const int wall = FaceAt(f.wallPart->ResultBody(), f.wallX, f.wallY, f.wallZ, f.wallArea);
        if (!top || !wall) return false;
        f.top->SetEntities({top});
        f.wall->SetEntities({wall});
        return true;
    }

    Fillet AddFillet(HostFeature* wallPart, double x, double y, double z, double area, int kind, double size1,
                     double size2) {
        Fillet f;
        f.wallPart = wallPart;
        f.wallX = x;
        f.wallY = y;
        f.wallZ = z;
        f.wallArea = area;
        f.feature = doc->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        f.top = doc->AddSelection({});
        f.top->SetOwningFeature(static_cast<IJFeature*>(basePart.Get()));
        f.wall = doc->AddSelection({});
        f.wall->SetOwningFeature(static_cast<IJFeature*>(wallPart));
        auto a = std::make_unique<ArgTable>(10);
        a->Set(0, static_cast<IJFeature*>(f.feature.Get()), IJFeature::iid);
        a->List(2, {{static_cast<IJTopoProxy*>(f.top.Get()), IJTopoProxy::iid}});
        a->List(3, {{static_cast<IJTopoProxy*>(f.wall.Get()), IJTopoProxy::iid}});
        std::vector<ArgTable::Ref> size;
        for (double v : {static_cast<double>(kind), size1 * kMm, size2 * kMm}) {
            ComPtr<HostValue> value = doc->AddValue(v);
            keep.push_back(ComPtr<IUnknown>(value->GetUnknown()));
            size.push_back({static_cast<IJValue*>(value.Get()), IJValue::iid});
        }
        a->List(4, size);
        std::vector<ArgTable::Ref> members;
        for (int id : {1, 2}) {
            ComPtr<ScenarioMember> m = ComMake<ScenarioMember>(id);
            keep.push_back(ComPtr<IUnknown>(m->GetUnknown()));
            members.push_back({static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid});
        }
        a->List(5, members);
        f.feature->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(a));
        return f;
    }
};

struct BeadFigures {
    const char* what;
    double volume;
    size_t faces;
};
constexpr BeadFigures kBeads[] = {
    {"right corner, legs 6 and 4", 2400, 5}, {"left corner, throat 4", 3200, 5}, {"round the tube, legs 6", 2488.141, 3}};

bool RecomputeFillets(Weldment& w, const char* when) {
    bool ok = true;
    for (size_t i = 0; i < w.fillets.size(); ++i) {
        if (!w.Select(w.fillets[i])) {
            std::printf("  %s: the faces of fillet %zu are not found  <-- FAILED\n", when, i + 1);
            return false;
        }
        double ms = 0;
        RecomputeResult r = Timed(&ms, [&] { return w.doc->Recompute(w.fillets[i].feature.Get()); });
        const std::string what = std::string("fillet, ") + kBeads[i].what;
        ok = Report(what.c_str(), r, w.fillets[i].feature->ResultBody(), 0, kBeads[i].volume, kBeads[i].faces, ms) && ok;
    }
    return ok;
}

}  // namespace

int RunWeldScenario(const char* /*libraryPath*/, const std::string& outDir) {
    std::printf("weld: a web welded to a base plate in a weldment\n");
    Weldment w;
    if (!MakePlate(200, 160, 10, &w.base) || !MakePlate(200, 80, 10, &w.web) || !MakeTube(&w.tube)) return 1;
    w.doc = HostDocument::Create();
    w.baseMember = AddWeldMember(w.doc.Get(), w.base.doc.Get());
    w.webMember = AddWeldMember(w.doc.Get(), w.web.doc.Get());
    // The web is drawn flat: a quarter turn about x stands it up (y -10 .. 0),
    // its occurrence sets it on the base at y 45 .. 55.
    w.webMember->SetMemberTransform(McMakeRotation(std::numbers::pi / 2, {1, 0, 0}));
    w.webMember->SetOccurrenceTranslation(0, 55 * kMm, 10 * kMm);
    w.tubeMember = AddWeldMember(w.doc.Get(), w.tube.doc.Get());
    w.tubeMember->SetOccurrenceTranslation(100 * kMm, 120 * kMm, 10 * kMm);
    w.baseSource = AddWeldSource(w.doc.Get(), w.baseMember.Get());
    w.webSource = AddWeldSource(w.doc.Get(), w.webMember.Get());
    w.tubeSource = AddWeldSource(w.doc.Get(), w.tubeMember.Get());
    w.basePart = AddWeldPart(w.doc.Get(), w.baseMember.Get(), w.baseSource.Get());
    w.webPart = AddWeldPart(w.doc.Get(), w.webMember.Get(), w.webSource.Get());
    w.tubePart = AddWeldPart(w.doc.Get(), w.tubeMember.Get(), w.tubeSource.Get());

    auto placeParts = [&](const char* webWhat) {
        double ms = 0;
        RecomputeResult r = Timed(&ms, [&] { return w.doc->Regenerate(w.basePart.Get()); });
        bool ok = Report("weld part: base plate 200 x 160 x 10", r, w.basePart->ResultBody(), kWeldPartState, 320000,
                         6, ms);
        r = Timed(&ms, [&] { return w.doc->Recompute(w.webPart.Get()); });
        ok = Report(webWhat, r, w.webPart->ResultBody(), kWeldPartState, 160000, 6, ms) && ok;
        r = Timed(&ms, [&] { return w.doc->Recompute(w.tubePart.Get()); });
        // the tube: 60 high, the ring r 16 .. 20 [8640 pi]
        ok = Report("weld part: tube r 20 / 16 x 60 at (100, 120)", r, w.tubePart->ResultBody(), kWeldPartState,
                    27143.361, 4, ms) &&
             ok;
        return ok;
    };
    if (!placeParts("weld part: web 200 x 80 x 10 at y 45 .. 55")) return 1;
    w.fillets.push_back(w.AddFillet(w.webPart.Get(), 100, 55, 50, 0, kFilletUnequalLegs, 6, 4));
    w.fillets.push_back(w.AddFillet(w.webPart.Get(), 100, 45, 50, 0, kFilletThroat, 4, 0));
    // the tube's outer face: 2 pi 20 x 60
    w.fillets.push_back(w.AddFillet(w.tubePart.Get(), 100, 120, 40, 2400 * std::numbers::pi, kFilletEqualLegs, 6, 0));
    if (!RecomputeFillets(w, "first")) return 1;
    std::vector<std::vector<std::vector<unsigned char>>> paths;
    std::vector<GM_box_t> boxes;
    for (const auto& f : w.fillets) {
        paths.push_back(StoredFacePaths(f.feature->ResultBody()));
        GM_box_t box{};
        GM_TOPOL_find_box(f.feature->ResultBody(), &box);
        boxes.push_back(box);
    }

    std::printf("weld: the web's occurrence moved to y 25 .. 35, everything regenerated\n");
    w.webMember->SetOccurrenceTranslation(0, 35 * kMm, 10 * kMm);
    for (auto& f : w.fillets)
        if (f.wallPart == w.webPart.Get()) f.wallY -= 20;
    if (!placeParts("weld part: web moved to y 25 .. 35")) return 1;
    if (!RecomputeFillets(w, "moved")) return 1;
    bool ok = true;
    for (size_t i = 0; i < w.fillets.size(); ++i) {
        const int bead = w.fillets[i].feature->ResultBody();
        GM_box_t box{};
        GM_TOPOL_find_box(bead, &box);
        const double shift = ToMm(box.coord[1] - boxes[i].coord[1]);
        const double expected = w.fillets[i].wallPart == w.webPart.Get() ? -20 : 0;
        const size_t found = StoredFacePathsFound(paths[i], bead);
        const bool good = std::fabs(shift - expected) < 1e-6 && found == paths[i].size();
        std::printf("  fillet %zu: moved %.3f mm along y (expected %.3f), stored face paths found %zu of %zu%s\n",
                    i + 1, shift, expected, found, paths[i].size(), good ? "" : "  <-- FAILED");
        ok = ok && good;
    }
    if (!ok) return 1;
    bool saved = SaveBody(outDir, "weld-base", w.basePart->ResultBody());
    saved = SaveBody(outDir, "weld-web", w.webPart->ResultBody()) && saved;
    saved = SaveBody(outDir, "weld-tube", w.tubePart->ResultBody()) && saved;
    for (size_t i = 0; i < w.fillets.size(); ++i) {
        const std::string name = "weld-fillet-" + std::to_string(i + 1);
        saved = SaveBody(outDir, name.c_str(), w.fillets[i].feature->ResultBody()) && saved;
    }
    return saved ? 0 : 1;
}
