// Scenario of the example host: groove welds in a weldment. Two member
// plates 100 x 50 x 10 mm, each drawn by the library's extrusion in a
// document of its own, are placed by weld parts 3 apart (y 0 .. 50 and
// 53 .. 103). A square groove weld fills the gap between the facing sides:
// 3,000 mm3 [3 x 10 x 100], 6 faces. The same groove set back 10 from its
// start at x = 0 and 15 from its end: 2,250 mm3 [3 x 10 x 75], 6 faces.
// Then the second plate's occurrence moves 1 mm further away and the square
// groove regenerates: 4,000 mm3 [4 x 10 x 100], every face path stored
// before found again, each to exactly one face. Last, two plates with 30
// degree bevels meeting at the root: a single V whose top side is the second
// plate's top grown across, 5,773.503 mm3 [10 x 10 tan 30 x 100], 5 faces.
// Then a plate resting on a ledge of another, 3 from its wall: the groove
// faces of both include the faces in the ledge's plane, taken from each
// other before sewing: 3,000 mm3 [3 x 10 x 100], 6 faces.
// Then the second plate chamfered 2 x 2 along its bottom edge at the groove:
// the Q side decided automatically beside the grown top is carried along the
// top's direction onto the first plate, 2,400 mm3 [3 x 8 x 100], 6 faces.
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
#include <utility>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

class GrooveMember final : public ComObject<GrooveMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    explicit GrooveMember(int id) : id_(id) {}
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

struct GroovePlate {
    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> block;
};

bool MakeGroovePlate(GroovePlate* plate) {
    plate->doc = HostDocument::Create();
    if (!plate->doc) return false;
    ComPtr<HostProfile> p = plate->doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
    p->Line(MmPoint(0, 0, 0), MmPoint(100, 0, 0)).Line(MmPoint(100, 0, 0), MmPoint(100, 50, 0));
    p->Line(MmPoint(100, 50, 0), MmPoint(0, 50, 0)).Line(MmPoint(0, 50, 0), MmPoint(0, 0, 0));
    plate->block = plate->doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, plate->block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 10 * kMm);
    plate->block->SetRecompute("JMProtrusionFunction", std::move(a));
    return SUCCEEDED(plate->doc->Recompute(plate->block.Get()).status);
}

// A plate 100 long along x whose section in the plane x = 0 is the polygon
// of (y, z) points (mm), in its own document.
bool MakeGroovePrism(const std::vector<std::pair<double, double>>& yz, GroovePlate* plate) {
    plate->doc = HostDocument::Create();
    if (!plate->doc) return false;
    ComPtr<HostProfile> p = plate->doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {1, 0, 0}, {0, 1, 0}));
    for (size_t i = 0; i < yz.size(); ++i) {
        const auto& a = yz[i];
        const auto& b = yz[(i + 1) % yz.size()];
        p->Line(MmPoint(0, a.first, a.second), MmPoint(0, b.first, b.second));
    }
    plate->block = plate->doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, plate->block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 100 * kMm);
    plate->block->SetRecompute("JMProtrusionFunction", std::move(a));
    return SUCCEEDED(plate->doc->Recompute(plate->block.Get()).status);
}

// The topology of the body whose centre lies at (x, y, z) mm.
int GrooveAt(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body, double x, double y, double z) {
    for (int t : AskTags(ask, body)) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        o.m_of_i = GM_MASS_m_of_i_no;
        double a = 0, m = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &t, 0.999, &o, &a, &m, &c, nullptr, nullptr);
        if (std::fabs(ToMm(c.coord[0]) - x) < 1e-6 && std::fabs(ToMm(c.coord[1]) - y) < 1e-6 &&
            std::fabs(ToMm(c.coord[2]) - z) < 1e-6)
            return t;
    }
    return 0;
}

int GrooveVertexAt(int body, double x, double y, double z) {
    for (int v : AskTags(GM_BODY_ask_vertices, body)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t p{};
        if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &p) == GM_ERR_OK &&
            std::fabs(ToMm(p.position.coord[0]) - x) < 1e-6 && std::fabs(ToMm(p.position.coord[1]) - y) < 1e-6 &&
            std::fabs(ToMm(p.position.coord[2]) - z) < 1e-6)
            return v;
    }
    return 0;
}

struct GrooveWeldment {
    GroovePlate a, b;
    ComPtr<HostDocument> doc;
    ComPtr<HostWeldMember> aMember, bMember;
    ComPtr<HostWeldSource> aSource, bSource;
    ComPtr<HostFeature> aPart, bPart;
    std::vector<ComPtr<IUnknown>> keep;

    ComPtr<HostSelection> Select(const std::vector<int>& entities, HostFeature* owner) {
        ComPtr<HostSelection> s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        keep.push_back(ComPtr<IUnknown>(s->GetUnknown()));
        return s;
    }
    ArgTable::Ref Value(double v) {
        ComPtr<HostValue> value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(value->GetUnknown()));
        return {static_cast<IJValue*>(value.Get()), IJValue::iid};
    }

    // The groove between the plates gap apart; setbacks (mm) from the start
    // at x = 0 when given.
    struct Groove {
        ComPtr<HostFeature> feature;
        ComPtr<HostSelection> first, second, p, q, start;
        std::vector<ComPtr<HostValue>> kinds;
    };
    // Kind code 0 (the P side) of the groove.
    void Kinds(Groove& g, double o0) { g.kinds[0]->SetValue(o0); }
    Groove Add(double gap, bool setBack, double startSetback, double endSetback) {
        Groove g;
        g.feature = doc->AddFeature("JMGrooveWeldMPartAssocFunction", 1, 3);
        g.first = Select({}, aPart.Get());
        g.second = Select({}, bPart.Get());
        g.p = Select({}, bPart.Get());
        g.q = Select({}, bPart.Get());
        g.start = Select({}, bPart.Get());
        auto args = std::make_unique<ArgTable>(17);
        args->Set(0, static_cast<IJFeature*>(g.feature.Get()), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(g.first.Get()), IJTopoProxy::iid);
        args->Set(3, static_cast<IJTopoProxy*>(g.second.Get()), IJTopoProxy::iid);
        args->Set(6, static_cast<IJTopoProxy*>(g.p.Get()), IJTopoProxy::iid);
        args->Set(7, static_cast<IJTopoProxy*>(g.q.Get()), IJTopoProxy::iid);
        g.kinds = {doc->AddValue(202), doc->AddValue(202), doc->AddValue(202), doc->AddValue(202)};
        std::vector<ArgTable::Ref> kinds;
        for (const auto& k : g.kinds) kinds.push_back({static_cast<IJValue*>(k.Get()), IJValue::iid});
        args->List(9, kinds);
        if (setBack) {
            args->Set(8, static_cast<IJTopoProxy*>(g.start.Get()), IJTopoProxy::iid);
            const ArgTable::Ref s = Value(startSetback * kMm), e = Value(endSetback * kMm);
            args->Set(10, s.object, s.iid);
            args->Set(11, e.object, e.iid);
        }
        std::vector<ArgTable::Ref> members;
        for (int id : {1, 2}) {
            ComPtr<GrooveMember> m = ComMake<GrooveMember>(id);
            keep.push_back(ComPtr<IUnknown>(m->GetUnknown()));
            members.push_back({static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid});
        }
        args->List(12, members);
        g.feature->SetRecompute("JMGrooveWeldMPartAssocFunction", std::move(args));
        Reselect(g, gap);
        return g;
    }
    // The groove's entities found again on the weld parts' bodies.
    bool Reselect(Groove& g, double gap) {
        const int first = GrooveAt(GM_BODY_ask_faces, aPart->ResultBody(), 50, 50, 5);
        const int second = GrooveAt(GM_BODY_ask_faces, bPart->ResultBody(), 50, 50 + gap, 5);
        const int p = GrooveAt(GM_BODY_ask_edges, bPart->ResultBody(), 50, 50 + gap, 10);
        const int q = GrooveAt(GM_BODY_ask_edges, bPart->ResultBody(), 50, 50 + gap, 0);
        const int start = GrooveVertexAt(bPart->ResultBody(), 0, 50 + gap, 10);
        g.first->SetEntities({first});
        g.second->SetEntities({second});
        g.p->SetEntities({p});
        g.q->SetEntities({q});
        g.start->SetEntities({start});
        return first && second && p && q && start;
    }
};

bool GrooveReport(const char* what, const RecomputeResult& r, int body, double expected, size_t faces, double ms) {
    double v = 0;
    if (body) GM_TEST_ask_mass(body, &v);
    v = ToMm3(v);
    const size_t n = body ? AskTags(GM_BODY_ask_faces, body).size() : 0;
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && std::fabs(v - expected) < 1e-3 && n == faces;
    std::printf("  %-44s status 0x%08x, feature error %d, faces %zu, volume %.3f mm3 (expected %.3f, %zu faces), "
                "%.1f ms%s\n",
                what, static_cast<unsigned>(r.status), r.featureError, n, v, expected, faces, ms,
                ok ? "" : "  <-- FAILED");
    return ok;
}

}  // namespace

int RunGrooveWeldScenario(const char* /*libraryPath*/, const std::string& outDir) {
    std::printf("groove weld: two plates 100 x 50 x 10, 3 apart, in a weldment\n");
    GrooveWeldment w;
    if (!MakeGroovePlate(&w.a) || !MakeGroovePlate(&w.b)) return 1;
    w.doc = HostDocument::Create();
    w.aMember = AddWeldMember(w.doc.Get(), w.a.doc.Get());
    w.bMember = AddWeldMember(w.doc.Get(), w.b.doc.Get());
    w.bMember->SetOccurrenceTranslation(0, 53 * kMm, 0);
    w.aSource = AddWeldSource(w.doc.Get(), w.aMember.Get());
    w.bSource = AddWeldSource(w.doc.Get(), w.bMember.Get());
    w.aPart = AddWeldPart(w.doc.Get(), w.aMember.Get(), w.aSource.Get());
    w.bPart = AddWeldPart(w.doc.Get(), w.bMember.Get(), w.bSource.Get());
    if (FAILED(w.doc->Recompute(w.aPart.Get()).status) || FAILED(w.doc->Recompute(w.bPart.Get()).status)) return 1;

    GrooveWeldment::Groove square = w.Add(3, false, 0, 0);
    double ms = 0;
    RecomputeResult r = Timed(&ms, [&] { return w.doc->Recompute(square.feature.Get()); });
    bool ok = GrooveReport("square groove, gap 3", r, square.feature->ResultBody(), 3000, 6, ms);
    GrooveWeldment::Groove setBack = w.Add(3, true, 10, 15);
    r = Timed(&ms, [&] { return w.doc->Recompute(setBack.feature.Get()); });
    ok = GrooveReport("square groove set back 10 / 15", r, setBack.feature->ResultBody(), 2250, 6, ms) && ok;
    if (!ok) return 1;
    const std::vector<std::vector<unsigned char>> paths = StoredFacePaths(square.feature->ResultBody());

    std::printf("groove weld: the second plate moved 1 mm further, the square groove regenerated\n");
    w.bMember->SetOccurrenceTranslation(0, 54 * kMm, 0);
    if (FAILED(w.doc->Recompute(w.bPart.Get()).status) || !w.Reselect(square, 4)) return 1;
    r = Timed(&ms, [&] { return w.doc->Recompute(square.feature.Get()); });
    ok = GrooveReport("square groove, gap 4", r, square.feature->ResultBody(), 4000, 6, ms);
    const size_t found = StoredFacePathsFound(paths, square.feature->ResultBody());
    std::printf("  stored face paths found %zu of %zu%s\n", found, paths.size(),
                found == paths.size() ? "" : "  <-- FAILED");
    if (!ok || found != paths.size()) return 1;

    // A single V: both plates bevelled 30 degrees down to the root at y 50;
    // the top side of the bead grown from the second plate's top (kind 203).
    std::printf("groove weld: plates with 30 degree bevels meeting at the root\n");
    const double t = 10 * std::tan(std::numbers::pi / 6);
    GrooveWeldment v;
    if (!MakeGroovePrism({{0, 0}, {50, 0}, {50 - t, 10}, {0, 10}}, &v.a) ||
        !MakeGroovePrism({{50, 0}, {100, 0}, {100, 10}, {50 + t, 10}}, &v.b))
        return 1;
    v.doc = HostDocument::Create();
    v.aMember = AddWeldMember(v.doc.Get(), v.a.doc.Get());
    v.bMember = AddWeldMember(v.doc.Get(), v.b.doc.Get());
    v.aSource = AddWeldSource(v.doc.Get(), v.aMember.Get());
    v.bSource = AddWeldSource(v.doc.Get(), v.bMember.Get());
    v.aPart = AddWeldPart(v.doc.Get(), v.aMember.Get(), v.aSource.Get());
    v.bPart = AddWeldPart(v.doc.Get(), v.bMember.Get(), v.bSource.Get());
    if (FAILED(v.doc->Recompute(v.aPart.Get()).status) || FAILED(v.doc->Recompute(v.bPart.Get()).status)) return 1;
    GrooveWeldment::Groove single = v.Add(0, false, 0, 0);
    single.first->SetEntities({GrooveAt(GM_BODY_ask_faces, v.aPart->ResultBody(), 50, 50 - t / 2, 5)});
    single.second->SetEntities({GrooveAt(GM_BODY_ask_faces, v.bPart->ResultBody(), 50, 50 + t / 2, 5)});
    single.p->SetEntities({GrooveAt(GM_BODY_ask_edges, v.bPart->ResultBody(), 50, 50 + t, 10)});
    single.q->SetEntities({GrooveAt(GM_BODY_ask_edges, v.bPart->ResultBody(), 50, 50, 0)});
    v.Kinds(single, 203);
    r = Timed(&ms, [&] { return v.doc->Recompute(single.feature.Get()); });
    // 10 x 10 tan 30 x 100
    if (!GrooveReport("single V, bevels 30 degrees", r, single.feature->ResultBody(), 5773.503, 5, ms)) return 1;

    // The second plate resting on a ledge of the first, 3 from its wall: the
    // underside and the ledge lie in one plane and are taken from each other.
    std::printf("groove weld: the second plate resting on a ledge of the first, 3 from its wall\n");
    GrooveWeldment l;
    if (!MakeGroovePrism({{0, 0}, {60, 0}, {60, 5}, {50, 5}, {50, 15}, {0, 15}}, &l.a) ||
        !MakeGroovePrism({{53, 5}, {60, 5}, {60, 0}, {100, 0}, {100, 15}, {53, 15}}, &l.b))
        return 1;
    l.doc = HostDocument::Create();
    l.aMember = AddWeldMember(l.doc.Get(), l.a.doc.Get());
    l.bMember = AddWeldMember(l.doc.Get(), l.b.doc.Get());
    l.aSource = AddWeldSource(l.doc.Get(), l.aMember.Get());
    l.bSource = AddWeldSource(l.doc.Get(), l.bMember.Get());
    l.aPart = AddWeldPart(l.doc.Get(), l.aMember.Get(), l.aSource.Get());
    l.bPart = AddWeldPart(l.doc.Get(), l.bMember.Get(), l.bSource.Get());
    if (FAILED(l.doc->Recompute(l.aPart.Get()).status) || FAILED(l.doc->Recompute(l.bPart.Get()).status)) return 1;
    GrooveWeldment::Groove ledge = l.Add(0, false, 0, 0);
    const int la = l.aPart->ResultBody(), lb = l.bPart->ResultBody();
    ledge.first->SetEntities({GrooveAt(GM_BODY_ask_faces, la, 50, 50, 10), GrooveAt(GM_BODY_ask_faces, la, 50, 55, 5)});
    ledge.second->SetEntities(
        {GrooveAt(GM_BODY_ask_faces, lb, 50, 53, 10), GrooveAt(GM_BODY_ask_faces, lb, 50, 56.5, 5)});
    ledge.p->SetEntities({GrooveAt(GM_BODY_ask_edges, lb, 50, 53, 15)});
    ledge.q->SetEntities({GrooveAt(GM_BODY_ask_edges, lb, 50, 60, 5)});
    r = Timed(&ms, [&] { return l.doc->Recompute(ledge.feature.Get()); });
    // 3 x 10 x 100
    if (!GrooveReport("groove over a shared ledge", r, ledge.feature->ResultBody(), 3000, 6, ms)) return 1;
    // The second plate chamfered 2 x 2 along its bottom edge at the groove:
    // the faces beyond P (the top) and Q (the chamfer) turn different ways,
    // so the Q side decided automatically (kind 204) beside the grown top
    // (203) is carried along the top's direction (-y) onto the first plate.
    std::printf("groove weld: the second plate chamfered 2 x 2 at its bottom edge, Q carried along -y\n");
    GrooveWeldment c;
    if (!MakeGroovePlate(&c.a) || !MakeGroovePrism({{53, 2}, {55, 0}, {103, 0}, {103, 10}, {53, 10}}, &c.b))
        return 1;
    c.doc = HostDocument::Create();
    c.aMember = AddWeldMember(c.doc.Get(), c.a.doc.Get());
    c.bMember = AddWeldMember(c.doc.Get(), c.b.doc.Get());
    c.aSource = AddWeldSource(c.doc.Get(), c.aMember.Get());
    c.bSource = AddWeldSource(c.doc.Get(), c.bMember.Get());
    c.aPart = AddWeldPart(c.doc.Get(), c.aMember.Get(), c.aSource.Get());
    c.bPart = AddWeldPart(c.doc.Get(), c.bMember.Get(), c.bSource.Get());
    if (FAILED(c.doc->Recompute(c.aPart.Get()).status) || FAILED(c.doc->Recompute(c.bPart.Get()).status)) return 1;
    GrooveWeldment::Groove carried = c.Add(3, false, 0, 0);
    carried.second->SetEntities({GrooveAt(GM_BODY_ask_faces, c.bPart->ResultBody(), 50, 53, 6)});
    carried.q->SetEntities({GrooveAt(GM_BODY_ask_edges, c.bPart->ResultBody(), 50, 53, 2)});
    c.Kinds(carried, 203);
    carried.kinds[1]->SetValue(204);
    r = Timed(&ms, [&] { return c.doc->Recompute(carried.feature.Get()); });
    // 3 x 8 x 100
    if (!GrooveReport("Q along the top's direction", r, carried.feature->ResultBody(), 2400, 6, ms)) return 1;

    bool saved = SaveBody(outDir, "groove-square", square.feature->ResultBody());
    saved = SaveBody(outDir, "groove-setback", setBack.feature->ResultBody()) && saved;
    saved = SaveBody(outDir, "groove-single-v", single.feature->ResultBody()) && saved;
    saved = SaveBody(outDir, "groove-ledge", ledge.feature->ResultBody()) && saved;
    saved = SaveBody(outDir, "groove-q-carried", carried.feature->ResultBody()) && saved;
    return saved ? 0 : 1;
}
