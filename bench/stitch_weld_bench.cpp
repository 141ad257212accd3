// The stitch weld through the relationship engine beside the same removal
// done directly in OCCT, in the same run: a fillet bead 1,000 long (legs 6
// and 4: 12 mm²) in the corner of a web on a plate, stitched with gaps of 5
// and the bead length chosen for N gaps (N = 1, 10, 100); raw: the bead cut
// by N boxes across it in one BRepAlgoAPI_Cut. Volumes 11,940, 11,400 and
// 6,000 mm³.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace tbhost;

namespace {

// Times the removal of N gaps from a fillet bead, by the stitch feature and by one raw cut.
// SwbJoint builds the joint in a fixed order: plate, web, fillet, then the stitch's inputs, each
// step finding by position the faces, edge or vertex that the one before it produced. The stitch
// is left unrun, so one benchmark can time its recompute while the other cuts the untouched bead
// with the boxes from GapBoxes. Lengths are written in millimetres and scaled to metres on the way
// into the kernel.
constexpr double kSwbMm = 1e-3;
constexpr double kSwbLength = 1000, kSwbGap = 5;

// Stands in for a weld member where the features ask for one. It succeeds on each call with
// default records and null strings, so it adds no data of its own to the weld.
class SwbMember final : public ComObject<SwbMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        *identifier = WeldMemberPartIdentifier{};
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = WeldMemberPartData{};
        return S_OK;
    }
    HRESULT GetLabelStyle(BSTR* style, BSTR* second, int* flag) override {
        *style = nullptr;
        *second = nullptr;
        *flag = 0;
        return S_OK;
    }
};

// Takes millimetres and returns metres, so its results must not be scaled again.
tagGPosition P(double x, double y, double z) { return {x * kSwbMm, y * kSwbMm, z * kSwbMm}; }

// The plate, the web, the fillet bead and the inputs of a stitch of it.
struct SwbJoint {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<IUnknown>> keep;
    ComPtr<HostFeature> fillet, stitch;
    int bead = 0;

    // Adds a block-shaped protrusion and recomputes it at once, because the next step looks up
    // faces on the resulting body. The points are already in metres, coming from P, while z and
    // tall are in millimetres and are scaled here.
    ComPtr<HostFeature> Protrude(std::vector<tagGPosition> pts, double z, double tall, bool onPart) {
        auto p = doc->AddProfile(MakePlaneRecord(P(0, 0, z), {0, 0, 1}, {1, 0, 0}));
        // The modulo closes the outline: with four points the last line runs from point 3 back to
        // point 0.
        for (std::size_t i = 0; i < pts.size(); ++i) p->Line(pts[i], pts[(i + 1) % pts.size()]);
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, f->GetUnknown(), IJFeature::iid);
        // The web names the part as its target in slot 1. The plate comes first, with no body to
        // join, and leaves that slot unset.
        if (onPart) {
            auto owner = doc->AddPartTarget();
            a->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
            keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        }
        a->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, tall * kSwbMm);
        f->SetRecompute("JMProtrusionFunction", std::move(a));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        keep.push_back(ComPtr<IUnknown>(f->GetUnknown()));
        doc->Recompute(f.Get());
        return f;
    }
    ArgTable::Ref Sel(const std::vector<int>& entities, IUnknown* owner) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(owner);
        // The returned reference carries a pointer to the selection, and keep holds it alive after
        // the local s is gone. Value and Member follow the same pattern.
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Value(double v) {
        auto value = doc->AddValue(v);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJValue*>(value.Get())));
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    ArgTable::Ref Member() {
        auto m = ComMake<SwbMember>();
        // The other inputs come from the document's own Add calls; this object is made outside it
        // and is registered by hand.
        doc->Register(m->GetUnknown(), CLSID_HostValue);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJWeldMemberObject*>(m.Get())));
        return {static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid, 0};
    }
    // Finds a face of the part by its centre of gravity, given in millimetres and matched within
    // 1e-9 m on each axis. Returns 0 when no face matches.
    int FaceAt(double x, double y, double z) {
        for (int f : Tags(GM_BODY_ask_faces, doc->Part()->Body())) {
            GM_mass_props_o_t o{};
            o.o_t_version = 2;
            o.mass = GM_MASS_amount;
            o.c_of_g = GM_MASS_c_of_g_yes;
            o.m_of_i = GM_MASS_m_of_i_no;
            double a = 0, m = 0;
            GM_vector_t c{};
            GM_TOPOL_eval_mass_props(1, &f, 0.999, &o, &a, &m, &c, nullptr, nullptr);
            if (std::fabs(c.coord[0] - x * kSwbMm) < 1e-9 && std::fabs(c.coord[1] - y * kSwbMm) < 1e-9 &&
                std::fabs(c.coord[2] - z * kSwbMm) < 1e-9)
                return f;
        }
        return 0;
    }
    // Copies the kernel's array into a vector and frees it, so callers own nothing from the
    // kernel. One function serves faces, edges and vertices; a failed query gives an empty list.
    static std::vector<int> Tags(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
        int n = 0;
        GM_tag_t* a = nullptr;
        std::vector<int> out;
        if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
        GM_MEMORY_free(a);
        return out;
    }

    explicit SwbJoint(int gaps) {
        const double l = kSwbLength;
        Protrude({P(0, 0, 0), P(l, 0, 0), P(l, 160, 0), P(0, 160, 0)}, 0, 10, false);
        auto web = Protrude({P(0, 75, 10), P(l, 75, 10), P(l, 85, 10), P(0, 85, 10)}, 10, 80, true);
        // Looked up only now because the web divides the plate's top: the part in front of it runs
        // from y = 0 to 75, hence the centre 37.5. The web's side runs from z = 10 to 90, hence
        // the centre 50.
        const int base = FaceAt(l / 2, 37.5, 10), side = FaceAt(l / 2, 75, 50);
        fillet = doc->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        auto a = std::make_unique<ArgTable>(10);
        a->Set(0, static_cast<IJFeature*>(fillet.Get()), IJFeature::iid);
        a->List(2, {Sel({base}, web->GetUnknown())}).List(3, {Sel({side}, web->GetUnknown())});
        a->List(4, {Value(159), Value(6 * kSwbMm), Value(4 * kSwbMm)}).List(5, {Member()});
        fillet->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(a));
        // The fillet's result is a body of its own, and the edge and vertex searches below run on
        // it, not on the part.
        bead = doc->Recompute(fillet.Get()).resultEntity;
        int toe = 0, start = 0;
        for (int e : Tags(GM_BODY_ask_edges, bead)) {
            GM_tag_t curve = 0;
            GM_interval_t iv{};
            GM_vector_t m{};
            GM_EDGE_ask_curve(e, &curve);
            GM_EDGE_find_interval(e, &iv);
            // Takes the point at the middle of the edge's parameter range. The toe lies on the
            // plate 6 from the web, at y = 75 - 6 = 69 and z = 10; the short edges at the bead's
            // ends have their middles elsewhere.
            GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &m);
            if (std::fabs(m.coord[1] - 69 * kSwbMm) < 1e-9 && std::fabs(m.coord[2] - 10 * kSwbMm) < 1e-9 &&
                m.coord[0] > 1e-6)
                toe = e;
        }
        for (int v : Tags(GM_BODY_ask_vertices, bead)) {
            GM_tag_t point = 0;
            // The start is the toe's end at x = 0, which fixes the end from which the stitch is
            // laid out.
            GM_POINT_sf_t sf{};
            if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &sf) == GM_ERR_OK &&
                std::fabs(sf.position.coord[0]) < 1e-9 && std::fabs(sf.position.coord[1] - 69 * kSwbMm) < 1e-9 &&
                std::fabs(sf.position.coord[2] - 10 * kSwbMm) < 1e-9)
                start = v;
        }
        // the bead length for `gaps` gaps: gaps + 1 beads and the gaps fill the path
        const double b = (kSwbLength - kSwbGap * gaps) / (gaps + 1);
        stitch = doc->AddFeature("JMSkipWeldMPartFeatureAssocFunction", 1, 1);
        auto s = std::make_unique<ArgTable>(17);
        s->Set(0, static_cast<IJFeature*>(stitch.Get()), IJFeature::iid);
        s->Set(1, static_cast<IJFeature*>(fillet.Get()), IJFeature::iid);
        IUnknown* owner = fillet->GetUnknown();
        s->List(2, {Sel({toe}, owner)}).List(3, {Sel({start}, owner)});
        // Each list holds one entry with a null object, which is not the same as an empty list.
        s->List(4, {{nullptr, IJTopoProxy::iid, 0}}).List(5, {{nullptr, IJValue::iid, 0}});
        // These fill slots 6 to 11 in order, so the bead length lands in slot 10 and the gap in
        // slot 11, both in metres.
        const double values[] = {1, 0, 0, 0, b * kSwbMm, kSwbGap * kSwbMm};
        for (int i = 0; i < 6; ++i) s->Set(6 + i, static_cast<IJValue*>(Value(values[i]).object), IJValue::iid);
        s->Set(12, static_cast<IJWeldMemberObject*>(Member().object), IJWeldMemberObject::iid);
        stitch->SetRecompute("JMSkipWeldMPartFeatureAssocFunction", std::move(s));
    }
    // The boxes across the bead over the gaps the stitch removes.
    std::vector<GM_tag_t> GapBoxes(int gaps) const {
        // Must stay the same formula as in the constructor, or the boxes miss the stitch's gaps.
        // One gap gives beads of 497.5, ten give about 86.36, a hundred about 4.95.
        const double b = (kSwbLength - kSwbGap * gaps) / (gaps + 1);
        std::vector<GM_tag_t> boxes;
        for (int k = 0; k < gaps; ++k) {
            GM_tag_t box = 0, move = 0;
            GM_TEST_make_block(kSwbGap * kSwbMm, 20 * kSwbMm, 20 * kSwbMm, &box);
            // Gap k comes after k + 1 beads and k earlier gaps: for one gap it runs from 497.5 to
            // 502.5.
            const double x = (k + 1) * b + k * kSwbGap;
            // The bead spans y = 69 to 75 and z = 10 to 14. A box 20 x 20 set at y = 60 and z = 5
            // overshoots it all round, so no box face coincides with a bead face.
            GM_TEST_make_translation(GM_vector_t{{x * kSwbMm, 60 * kSwbMm, 5 * kSwbMm}}, &move);
            GM_BODY_transform(box, move, 1e-8, nullptr, nullptr);
            boxes.push_back(box);
        }
        return boxes;
    }
};

void BM_StitchWeldRecompute(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("library not loaded");
        return;
    }
    const int gaps = static_cast<int>(state.range(0));
    double volume = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Built afresh in each iteration because the stitch cuts the bead itself; a second
        // recompute would not start from a whole bead. The timer is stopped meanwhile.
        SwbJoint joint(gaps);
        state.ResumeTiming();
        const RecomputeResult r = joint.doc->Recompute(joint.stitch.Get());
        state.PauseTiming();
        if (FAILED(r.status)) state.SkipWithError("stitch failed");
        // Measures the same bead after the cut, outside the timing.
        GM_TEST_ask_mass(joint.bead, &volume);
        state.ResumeTiming();
    }
    // Cubic metres to cubic millimetres. Each gap takes 5 x 12 = 60, so one gap leaves 12,000 - 60
    // = 11,940.
    state.counters["mm3"] = volume * 1e9;
}
BENCHMARK(BM_StitchWeldRecompute)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_StitchWeldRawCut(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("library not loaded");
        return;
    }
    const int gaps = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        SwbJoint joint(gaps);
        // The stitch of this joint is not recomputed, so the bead is still whole. Joint and boxes
        // are made with the timer stopped, leaving only the cut to be measured.
        std::vector<GM_tag_t> boxes = joint.GapBoxes(gaps);
        state.ResumeTiming();
        int faces = 0;
        benchmark::DoNotOptimize(GM_TEST_raw_subtract(joint.bead, gaps, boxes.data(), &faces));
    }
}
BENCHMARK(BM_StitchWeldRawCut)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
