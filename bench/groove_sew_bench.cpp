// The closing stages of a groove bead in the kernel layer beside the same
// work done directly in OCCT, in the same run: the single V of 60 degrees,
// 10 deep and 100 long (flush top, no gap) as sheets, each bevel and the top
// split into N faces along the groove (N = 1, 10, 100). Kernel: one planar
// sheet per face, GM_BODY_sew_bodies, each end loop closed in place by
// GM_BODY_fill_hole and the enclosed region made solid. Raw: the same
// polygons made faces, sewn, the end loops closed by their plane faces and
// made a solid. Both 5,773.503 mm3 (10 x 10 tan 30 x 100).
//
// The whole groove weld recompute beside the same bead made raw: two plates
// 100 x 50 x 10, 3 apart (y 0 .. 50 and 53 .. 103), drawn by the library's
// extrusion in documents of their own and brought into a weldment by weld
// parts, each plate's groove face cut across into N faces along the groove
// (P and Q cut with them); the square groove weld runs through the
// relationship engine as a host drives it, 3,000 mm3 [3 x 10 x 100]. Raw:
// the bead's four long sides as N quads each, sewn, the end loops closed by
// their plane faces and made a solid.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_weld_sheets.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_weldment.h>
#include <tarnbrook/weld_interfaces.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kGsMm = 1e-3;
constexpr double kGsLength = 100, kGsDepth = 10;
constexpr double kGsPi = 3.14159265358979323846;
const double kGsHalf = kGsDepth * std::tan(kGsPi / 6);   // the V's half width at the top
const double kGsVolume = kGsDepth * kGsHalf * kGsLength;  // mm3
constexpr double kGsGap = 3;
constexpr double kGsSquareVolume = kGsGap * kGsDepth * kGsLength;  // mm3

GM_vector_t At(double x, double y, double z) { return GM_vector_t{{x * kGsMm, y * kGsMm, z * kGsMm}}; }

// The quads of the bevels and the top, n along the groove, each as four
// corners running round its outward normal.
std::vector<std::vector<GM_vector_t>> GrooveQuads(int n) {
    std::vector<std::vector<GM_vector_t>> quads;
    for (int k = 0; k < n; ++k) {
        const double y0 = kGsLength * k / n, y1 = kGsLength * (k + 1) / n;
        quads.push_back({At(0, y0, 0), At(0, y1, 0), At(-kGsHalf, y1, kGsDepth), At(-kGsHalf, y0, kGsDepth)});
        quads.push_back({At(0, y0, 0), At(kGsHalf, y0, kGsDepth), At(kGsHalf, y1, kGsDepth), At(0, y1, 0)});
        quads.push_back({At(-kGsHalf, y0, kGsDepth), At(-kGsHalf, y1, kGsDepth), At(kGsHalf, y1, kGsDepth),
                         At(kGsHalf, y0, kGsDepth)});
    }
    return quads;
}

GM_vector_t Normal(const std::vector<GM_vector_t>& q) {
    const double u[3] = {q[1].coord[0] - q[0].coord[0], q[1].coord[1] - q[0].coord[1], q[1].coord[2] - q[0].coord[2]};
    const double v[3] = {q[2].coord[0] - q[0].coord[0], q[2].coord[1] - q[0].coord[1], q[2].coord[2] - q[0].coord[2]};
    return GM_vector_t{{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}};
}

std::vector<GM_tag_t> Listed(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t t) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<GM_tag_t> out;
    if (ask(t, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// The kernel layer's stages; the bead's volume in mm3 (0 on a failure).
double KernelBead(const std::vector<std::vector<GM_vector_t>>& quads, int* nFaces) {
    std::vector<GM_tag_t> sheets;
    for (const auto& q : quads) {
        GM_tag_t s = 0;
        if (GM_BODY_create_sheet_planar(4, q.data(), GM_axis1_t{q[0], Normal(q)}, nullptr, &s) != GM_ERR_OK) return 0;
        sheets.push_back(s);
    }
    GM_tag_t bead = 0;
    int nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    const int sewn = GM_BODY_sew_bodies((int)sheets.size(), sheets.data(), 1e-7, &bead, &nUnsewn, &unsewn);
    if (unsewn) GM_MEMORY_free(unsewn);
    if (sewn != GM_ERR_OK) return 0;
    // the two end loops: the free edges at y = 0 and at y = the length
    for (int end = 0; end < 2; ++end) {
        std::vector<GM_tag_t> loop;
        for (GM_tag_t e : Listed(GM_BODY_ask_edges, bead)) {
            if (Listed(GM_EDGE_ask_fins, e).size() != 1) continue;
            GM_vector_t s{}, st{}, f{}, ft{};
            if (GM_EDGE_find_end_tangents(e, &s, &st, &f, &ft) != GM_ERR_OK) return 0;
            const double y = end == 0 ? 0 : kGsLength * kGsMm;
            if (std::fabs(s.coord[1] - y) < 1e-9 && std::fabs(f.coord[1] - y) < 1e-9) loop.push_back(e);
        }
        GM_BODY_fill_hole_o_t o{4, GM_FILL_HOLE_fill_token, 0, GM_FILL_HOLE_surface_token, 0, loop.data(), 0,
                                GM_FILL_HOLE_tangency_token, GM_FILL_HOLE_repair_token, GM_FILL_HOLE_in_place_token};
        int status = 0;
        GM_tag_t same = 0;
        if (GM_BODY_fill_hole(bead, (int)loop.size(), loop.data(), 1e-6, &o, nullptr, &status, &same) != GM_ERR_OK ||
            status != GM_FILL_HOLE_ok)
            return 0;
    }
    const std::vector<GM_tag_t> regions = Listed(GM_BODY_ask_regions, bead);
    if (regions.size() != 2 || GM_REGION_make_solid(regions[1]) != GM_ERR_OK) return 0;
    double volume = 0;
    if (GM_TEST_ask_mass(bead, &volume) != GM_ERR_OK) return 0;
    *nFaces = (int)Listed(GM_BODY_ask_faces, bead).size();
    GM_ENTITY_delete(1, &bead);
    return volume / (kGsMm * kGsMm * kGsMm);
}

void BM_GrooveSewKernelStages(benchmark::State& state) {
    const auto quads = GrooveQuads((int)state.range(0));
    GM_tag_t partition = 0;
    GM_PARTITION_create_empty(&partition);
    GM_PARTITION_set_current(partition);
    double volume = 0;
    int faces = 0;
    for (auto _ : state) {
        volume = KernelBead(quads, &faces);
        if (std::fabs(volume - kGsVolume) > 1e-3) state.SkipWithError("wrong bead volume");
    }
    GM_PARTITION_delete(partition);
    state.counters["volume_mm3"] = volume;
    state.counters["faces"] = faces;
}

void BM_GrooveSewRawOcct(benchmark::State& state) {
    const auto quads = GrooveQuads((int)state.range(0));
    std::vector<int> counts;
    std::vector<GM_vector_t> points;
    for (const auto& q : quads) {
        counts.push_back((int)q.size());
        points.insert(points.end(), q.begin(), q.end());
    }
    double volume = 0;
    int faces = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_sew_polygons_solid((int)counts.size(), counts.data(), points.data(), 1e-7, &faces, &volume) !=
                GM_ERR_OK ||
            std::fabs(volume / (kGsMm * kGsMm * kGsMm) - kGsVolume) > 1e-3)
            state.SkipWithError("wrong bead volume");
    }
    state.counters["volume_mm3"] = volume / (kGsMm * kGsMm * kGsMm);
    state.counters["faces"] = faces;
}

// ---- the whole recompute ----

class GsMember final : public ComObject<GsMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    explicit GsMember(int id) : id_(id) {}
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        *identifier = WeldMemberPartIdentifier{};
        identifier->values[1] = id_;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = WeldMemberPartData{};
        data->ints[0] = id_;
        return S_OK;
    }

private:
    int id_;
};

double Centre(GM_tag_t t, int coordinate) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double a = 0, m = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &t, 0.999, &o, &a, &m, &c, nullptr, nullptr);
    return c.coord[coordinate] / kGsMm;
}

// The entities of the body whose centres lie at (y, z) mm.
std::vector<int> AtYZ(int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t body, double y, double z) {
    std::vector<int> out;
    for (GM_tag_t t : Listed(ask, body))
        if (std::fabs(Centre(t, 1) - y) < 1e-6 && std::fabs(Centre(t, 2) - z) < 1e-6) out.push_back(t);
    return out;
}

// The bevelled plates in a weldment and the groove weld between them.
struct GsWeldment {
    std::vector<ComPtr<HostWeldMember>> members;
    std::vector<ComPtr<HostWeldSource>> sources;
    std::vector<ComPtr<GsMember>> memberObjects;
    std::vector<ComPtr<HostProfile>> profiles;
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostSelection>> selections;
    std::vector<ComPtr<HostValue>> values;
    ComPtr<HostDocument> plates[2];
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> parts[2], groove;

    // A prism of the (y, z) mm profile, 100 long along x.
    ComPtr<HostDocument> Plate(const std::vector<std::pair<double, double>>& yz) {
        auto d = HostDocument::Create();
        auto profile = d->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        for (std::size_t i = 0; i < yz.size(); ++i) {
            const auto& a = yz[i];
            const auto& b = yz[(i + 1) % yz.size()];
            profile->Line({0, a.first * kGsMm, a.second * kGsMm}, {0, b.first * kGsMm, b.second * kGsMm});
        }
        auto f = d->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, kGsLength * kGsMm);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        d->Recompute(f.Get());
        profiles.push_back(profile);
        features.push_back(f);
        return d;
    }

    // The plate's face in the plane y (mm) cut across at x = 100 k / n by
    // lines imprinted along its normals.
    static void CutWall(GM_tag_t body, double y, int n) {
        for (int k = 1; k < n; ++k) {
            const double x = kGsLength * k / n;
            // the piece not cut yet: the face reaching farthest along x
            GM_tag_t face = 0;
            double farthest = -1;
            for (GM_tag_t f : Listed(GM_BODY_ask_faces, body)) {
                const double c[3] = {Centre(f, 0), Centre(f, 1), Centre(f, 2)};
                if (std::fabs(c[2] - kGsDepth / 2) < 1e-6 && std::fabs(c[1] - y) < 1e-6 && c[0] > farthest) {
                    face = f;
                    farthest = c[0];
                }
            }
            if (!face) return;
            GM_LINE_sf_t sf{};
            sf.basis_set.location = At(x, y, -1);
            sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
            GM_tag_t line = 0;
            GM_LINE_create(&sf, &line);
            const GM_interval_t interval{{0, (kGsDepth + 2) * kGsMm}};
            const GM_imprint_normal_o_t o{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
            GM_imprint_normal_r_t* r = nullptr;
            GM_FACE_imprint_cus_normal(1, &face, 1, &line, &interval, 1e-7, &o, &r);
            if (r) GM_imprint_normal_r_f(1, r);
            GM_ENTITY_delete(1, &line);
        }
    }

    ArgTable::Ref Sel(const std::vector<int>& entities, HostFeature* owner) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        selections.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    ArgTable::Ref Value(double v) {
        auto value = doc->AddValue(v);
        values.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }

    explicit GsWeldment(int n) {
        plates[0] = Plate({{0, 0}, {50, 0}, {50, kGsDepth}, {0, kGsDepth}});
        plates[1] = Plate({{53, 0}, {103, 0}, {103, kGsDepth}, {53, kGsDepth}});
        for (int i = 0; i < 2; ++i) {
            auto member = AddWeldMember(doc.Get(), plates[i].Get());
            auto source = AddWeldSource(doc.Get(), member.Get());
            parts[i] = AddWeldPart(doc.Get(), member.Get(), source.Get());
            doc->Recompute(parts[i].Get());
            members.push_back(member);
            sources.push_back(source);
            CutWall(parts[i]->ResultBody(), i == 0 ? 50 : 53, n);
        }
        const GM_tag_t a = parts[0]->ResultBody(), b = parts[1]->ResultBody();
        groove = doc->AddFeature("JMGrooveWeldMPartAssocFunction", 1, 3);
        auto args = std::make_unique<ArgTable>(17);
        args->Set(0, static_cast<IJFeature*>(groove.Get()), IJFeature::iid);
        const std::vector<int> first = AtYZ(GM_BODY_ask_faces, a, 50, kGsDepth / 2),
                               second = AtYZ(GM_BODY_ask_faces, b, 53, kGsDepth / 2);
        const auto set = [&](int index, const ArgTable::Ref& r) { args->Set(index, r.object, r.iid); };
        set(2, Sel(first, parts[0].Get()));
        set(3, Sel(second, parts[1].Get()));
        set(6, Sel(AtYZ(GM_BODY_ask_edges, b, 53, kGsDepth), parts[1].Get()));
        set(7, Sel(AtYZ(GM_BODY_ask_edges, b, 53, 0), parts[1].Get()));
        args->List(9, {Value(202), Value(202), Value(202), Value(202)});
        std::vector<ArgTable::Ref> refs;
        for (int id : {1, 2}) {
            memberObjects.push_back(ComMake<GsMember>(id));
            refs.push_back({static_cast<IJWeldMemberObject*>(memberObjects.back().Get()), IJWeldMemberObject::iid, 0});
        }
        args->List(12, refs);
        groove->SetRecompute("JMGrooveWeldMPartAssocFunction", std::move(args));
        faces = static_cast<int>(first.size() + second.size());
    }
    int faces = 0;
};

void BM_GrooveWeldRecompute(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("library not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    double volume = 0;
    int faces = 0, groove = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<GsWeldment>(n);
        groove = w->faces;
        state.ResumeTiming();
        const RecomputeResult r = w->doc->Recompute(w->groove.Get());
        state.PauseTiming();
        if (FAILED(r.status) || !r.resultEntity || GM_TEST_ask_mass(r.resultEntity, &volume) != GM_ERR_OK ||
            std::fabs(volume / (kGsMm * kGsMm * kGsMm) - kGsSquareVolume) > 1e-3) {
            state.counters["feature_error"] = r.featureError;
            state.SkipWithError("wrong groove bead");
            break;
        }
        faces = static_cast<int>(Listed(GM_BODY_ask_faces, r.resultEntity).size());
        w.reset();
        state.ResumeTiming();
    }
    state.counters["volume_mm3"] = volume / (kGsMm * kGsMm * kGsMm);
    state.counters["faces"] = faces;
    state.counters["groove_faces"] = groove;
}

// The square bead's four long sides, each as n quads along x, every quad's
// corners running round its outward normal.
std::vector<std::vector<GM_vector_t>> SquareQuads(int n) {
    std::vector<std::vector<GM_vector_t>> quads;
    const double y0 = 50, y1 = 50 + kGsGap, h = kGsDepth;
    for (int k = 0; k < n; ++k) {
        const double x0 = kGsLength * k / n, x1 = kGsLength * (k + 1) / n;
        quads.push_back({At(x0, y0, 0), At(x1, y0, 0), At(x1, y0, h), At(x0, y0, h)});
        quads.push_back({At(x0, y1, 0), At(x0, y1, h), At(x1, y1, h), At(x1, y1, 0)});
        quads.push_back({At(x0, y0, h), At(x1, y0, h), At(x1, y1, h), At(x0, y1, h)});
        quads.push_back({At(x0, y0, 0), At(x0, y1, 0), At(x1, y1, 0), At(x1, y0, 0)});
    }
    return quads;
}

void BM_GrooveWeldRecomputeRaw(benchmark::State& state) {
    const auto quads = SquareQuads(static_cast<int>(state.range(0)));
    std::vector<int> counts;
    std::vector<GM_vector_t> points;
    for (const auto& q : quads) {
        counts.push_back(static_cast<int>(q.size()));
        points.insert(points.end(), q.begin(), q.end());
    }
    double volume = 0;
    int faces = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_sew_polygons_solid(static_cast<int>(counts.size()), counts.data(), points.data(), 1e-7,
                                           &faces, &volume) != GM_ERR_OK ||
            std::fabs(volume / (kGsMm * kGsMm * kGsMm) - kGsSquareVolume) > 1e-3) {
            state.SkipWithError("wrong bead volume");
            break;
        }
    }
    state.counters["volume_mm3"] = volume / (kGsMm * kGsMm * kGsMm);
    state.counters["faces"] = faces;
}

}  // namespace

BENCHMARK(BM_GrooveWeldRecompute)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrooveWeldRecomputeRaw)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrooveSewKernelStages)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrooveSewRawOcct)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
