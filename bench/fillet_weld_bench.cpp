// The fillet weld through the relationship engine beside the same beads
// made directly in OCCT, in the same run: N webs 200 long, 10 thick and 80
// tall, 40 apart, standing on a plate; the plate's top faces are the first
// face set and each web's two side faces a second face set, legs 6 (N = 1,
// 10, 50: 2, 20, 100 beads). Raw: per bead both faces offset, their section
// as the path, the triangle piped along it, and every bead fused at once.
// Volumes 7,200 mm³ per web.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gmkernel/weld_testkit.h>
#include <host/host.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// Computes the same fillet welds through the engine and directly in OCCT, on identical input.
// FwbWebs builds the plate and webs as protrusions, finds the faces to weld by their centres, and
// stores them both as selections for the weld feature and as paired tag lists for the raw call.
// Its constructor sets the weld feature up without computing it; BM_FilletWeldWebs does that,
// while BM_FilletWeldWebsRaw passes the pairs on. Lengths are written in millimetres and scaled by
// 1e-3 on their way into the document.
constexpr double kFwbMm = 1e-3;
constexpr double kFwbLength = 200, kFwbPlate = 10, kFwbWeb = 10, kFwbTall = 80, kFwbClear = 40, kFwbLeg = 6;
constexpr int kFwbEqualLegs = 158;

// Answers both queries with value-initialised structures and S_OK, which gives argument 5 of the
// weld a member without particular data. The out pointers are written untested and must be valid.
class FwbMember final : public ComObject<FwbMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        *identifier = WeldMemberPartIdentifier{};
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = WeldMemberPartData{};
        return S_OK;
    }
};

tagGPosition P(double x, double y, double z) { return {x * kFwbMm, y * kFwbMm, z * kFwbMm}; }

// Where web k starts across the plate.
double WebY(int k) { return kFwbClear + k * (kFwbWeb + kFwbClear); }

// The plate with its webs and the fillet weld of every web's two corners.
struct FwbWebs {
    ComPtr<HostDocument> doc = HostDocument::Create();
    // Holds references to the objects put in argument tables, because the local pointers in
    // Protrude, Sel, Value and Member end when those return.
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostFeature> last, fillet;
    std::vector<GM_tag_t> rawFirst, rawSecond;

    // The points come already scaled by P, while z and tall are in millimetres and scaled here.
    // The feature is recomputed before returning, so the part's body includes it when the next
    // protrusion or FaceAt runs. The plate passes onPart as false, since it starts the part, and
    // the webs pass true.
    ComPtr<HostFeature> Protrude(std::vector<tagGPosition> pts, double z, double tall, bool onPart) {
        auto p = doc->AddProfile(MakePlaneRecord(P(0, 0, z), {0, 0, 1}, {1, 0, 0}));
        // The modulus closes the outline: with four points the last line runs from point 3 back to
        // point 0.
        for (std::size_t i = 0; i < pts.size(); ++i) p->Line(pts[i], pts[(i + 1) % pts.size()]);
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        if (onPart) {
            auto owner = doc->AddPartTarget();
            a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
            keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        }
        a->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, tall * kFwbMm);
        f->SetRecompute("JMProtrusionFunction", std::move(a));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        keep.push_back(ComPtr<IUnknown>(f->GetUnknown()));
        doc->Recompute(f.Get());
        return f;
    }
    ArgTable::Ref Sel(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        // The entities are those of the body as the latest protrusion left it, so the last web
        // must be in place before this is called.
        s->SetOwningFeature(last->GetUnknown());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Value(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    ArgTable::Ref Member() {
        auto m = ComMake<FwbMember>();
        doc->Register(m->GetUnknown(), CLSID_HostValue);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJWeldMemberObject*>(m.Get())));
        return {static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid, 0};
    }
    // The face of the part whose centre of area is at (x, y, z) mm.
    int FaceAt(double x, double y, double z) {
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(doc->Part()->Body(), &n, &faces);
        int found = 0;
        // Stops at the first face whose centre agrees within 1e-9 m on each axis and leaves 0 when
        // none does, so the coordinates asked for must follow the geometry exactly.
        for (int i = 0; i < n && !found; ++i) {
            GM_mass_props_o_t o{};
            o.o_t_version = 2;
            o.mass = GM_MASS_amount;
            o.c_of_g = GM_MASS_c_of_g_yes;
            o.m_of_i = GM_MASS_m_of_i_no;
            double a = 0, m = 0;
            GM_vector_t c{};
            GM_TOPOL_eval_mass_props(1, &faces[i], 0.999, &o, &a, &m, &c, nullptr, nullptr);
            if (std::fabs(c.coord[0] - x * kFwbMm) < 1e-9 && std::fabs(c.coord[1] - y * kFwbMm) < 1e-9 &&
                std::fabs(c.coord[2] - z * kFwbMm) < 1e-9)
                found = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    }

    explicit FwbWebs(int webs) {
        // The width is where a further web would start, which leaves a clear strip at both edges:
        // one web gives 40 + 50 = 90, with the web from 40 to 50.
        const double l = kFwbLength, w = WebY(webs);
        last = Protrude({P(0, 0, 0), P(l, 0, 0), P(l, w, 0), P(0, w, 0)}, 0, kFwbPlate, false);
        for (int k = 0; k < webs; ++k) {
            const double y = WebY(k);
            last = Protrude({P(0, y, kFwbPlate), P(l, y, kFwbPlate), P(l, y + kFwbWeb, kFwbPlate),
                             P(0, y + kFwbWeb, kFwbPlate)},
                            kFwbPlate, kFwbTall, true);
        }
        std::vector<int> tops;
        std::vector<ArgTable::Ref> seconds;
        // N webs split the top into N + 1 strips, hence the <=. Strip k is centred half a gap
        // before web k: for one web, y = 20 and y = 70. These centres exist only once every web
        // stands.
        for (int k = 0; k <= webs; ++k) tops.push_back(FaceAt(l / 2, WebY(k) - kFwbClear / 2, kFwbPlate));
        for (int k = 0; k < webs; ++k) {
            const double y = WebY(k), z = kFwbPlate + kFwbTall / 2;
            const int near = FaceAt(l / 2, y, z), far = FaceAt(l / 2, y + kFwbWeb, z);
            seconds.push_back(Sel({near, far}));
            // Web k stands between strips k and k + 1, so its near side pairs with tops[k] and its
            // far side with tops[k + 1]. Equal positions in rawFirst and rawSecond describe one
            // bead, so the two must grow together.
            rawFirst.insert(rawFirst.end(), {tops[static_cast<std::size_t>(k)], tops[static_cast<std::size_t>(k) + 1]});
            rawSecond.insert(rawSecond.end(), {near, far});
        }
        fillet = doc->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        auto a = std::make_unique<ArgTable>(10);
        a->Set(0, static_cast<IJFeature*>(fillet.Get()), IJFeature::iid);
        a->List(2, {Sel(tops)}).List(3, seconds);
        a->List(4, {Value(kFwbEqualLegs), Value(kFwbLeg * kFwbMm)}).List(5, {Member()});
        fillet->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(a));
    }
};

void BM_FilletWeldWebs(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("library not loaded");
        return;
    }
    const int webs = static_cast<int>(state.range(0));
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new joint for each iteration means the weld is computed on a part that has no beads
        // yet. Its construction is kept out of the time.
        FwbWebs joint(webs);
        state.ResumeTiming();
        const RecomputeResult r = joint.doc->Recompute(joint.fillet.Get());
        state.PauseTiming();
        if (FAILED(r.status) || !r.resultEntity) state.SkipWithError("fillet weld failed");
        else GM_TEST_ask_mass(r.resultEntity, &volume);
        state.ResumeTiming();
    }
    // Cubic metres to cubic millimetres. A bead is 6 × 6 / 2 × 200 = 3,600 mm³, so one web should
    // show 7,200 and ten webs 72,000, here and in the raw benchmark.
    state.counters["mm3"] = volume * 1e9;
}
BENCHMARK(BM_FilletWeldWebs)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_FilletWeldWebsRaw(benchmark::State& state) {
    // The raw beads need the library too, because FwbWebs makes the plate and webs through engine
    // features.
    if (!LoadLibrary()) {
        state.SkipWithError("library not loaded");
        return;
    }
    const int webs = static_cast<int>(state.range(0));
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FwbWebs joint(webs);
        state.ResumeTiming();
        int faces = 0;
        if (GM_TEST_raw_fillet_weld_beads(static_cast<int>(joint.rawFirst.size()), joint.rawFirst.data(),
                                          joint.rawSecond.data(), kFwbLeg * kFwbMm, &faces, &volume) != GM_ERR_OK)
            state.SkipWithError("raw beads failed");
    }
    state.counters["mm3"] = volume * 1e9;
}
BENCHMARK(BM_FilletWeldWebsRaw)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
