// A lip along the outer rim of a shelled regular N-gon (circumradius 50,
// walls 2, height 30; the lip 1 wide and 1.5 high, one mitred piece per rim
// edge), N = 4, 16, 64, in the same run:
// - the whole lip recompute (JMLOGAscFunc through the relationship engine on
//   a part the host stand-ins built by protrusion and cutout, drawn in
//   metres, its edges and faces selected by stored paths as a host selects
//   them);
// - the library's kernel route alone (the pieces sewn, merged one by one by
//   the face boolean with their mitres matched face and edge as the same,
//   the tool then united with the part);
// - OCCT building the same pieces and fusing them one by one and then with
//   the part, and one General Fuse of the part with every piece.
// Each reports the volume it added beside the closed form.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/lip_testkit.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kCircumradius = 50.0;
constexpr double kWall = 2.0;
constexpr double kHeight = 30.0;
constexpr double kLipWidth = 1.0;
constexpr double kLipHeight = 1.5;

// Corner k of the regular n-gon whose apothem is a, at height z.
tagGPosition Corner(int n, double apothem, int k, double z) {
    const double r = apothem / std::cos(M_PI / n), t = 2.0 * M_PI * k / n;
    return tagGPosition{r * std::cos(t), r * std::sin(t), z};
}

GM_vector_t At(const tagGPosition& p);

// A prism over the regular n-gon of the apothem, from z0 up by height.
GM_tag_t PolygonPrism(int n, double apothem, double z0, double height) {
    std::vector<GM_vector_t> pts;
    for (int k = 0; k <= n; ++k) pts.push_back(At(Corner(n, apothem, k % n, z0)));
    GM_tag_t body = 0;
    if (GM_TEST_make_polyline(static_cast<int>(pts.size()), pts.data(), &body) != GM_ERR_OK) return 0;
    GM_sweep_r_t r{};
    const int err = GM_BODY_sweep(body, GM_vector_t{{0, 0, height}}, &r);
    GM_sweep_r_f(&r);
    return err == GM_ERR_OK ? body : 0;
}

// The shelled n-gon: the prism of the polygon, the inner polygon (walls 2)
// cut from the top down to the floor 2 thick.
struct ShelledPolygon {
    GM_tag_t body = 0;
    bool Make(int n) {
        const double apothem = kCircumradius * std::cos(M_PI / n);
        body = PolygonPrism(n, apothem, 0, kHeight);
        const GM_tag_t cavity = PolygonPrism(n, apothem - kWall, kWall, kHeight);
        if (!body || !cavity) return false;
        int nb = 0;
        GM_tag_t* bodies = nullptr;
        const int err = GM_BODY_subtract_bodies(body, 1, &cavity, &nb, &bodies);
        GM_MEMORY_free(bodies);
        return err == GM_ERR_OK;
    }
    int Body() const { return body; }
    int Partition() const {
        int p = 0;
        GM_SESSION_ask_curr_partition(&p);
        return p;
    }
};

GM_vector_t At(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }

GM_vector_t Centre(GM_tag_t topol) {
    const GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 1, 0};
    double amount = 0, mass = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &topol, 0.99, &o, &amount, &mass, &c, nullptr, nullptr);
    return c;
}

double Volume(GM_tag_t body) {
    const GM_mass_props_o_t o{2, GM_MASS_amount, GM_MASS_c_of_g_yes, GM_MASS_m_of_i_no, 1, 0};
    double amount = 0, mass = 0;
    GM_vector_t c{};
    GM_TOPOL_eval_mass_props(1, &body, 0.99, &o, &amount, &mass, &c, nullptr, nullptr);
    return amount;
}

// The mitred piece k as a kernel body, its mitre faces at corner k and k + 1.
struct Piece {
    GM_tag_t body = 0, startMitre = 0, endMitre = 0;
};
// Each piece is sewn from its faces, as the lip's pieces are sewn from their
// sheets; its mitres found by where their middles lie.
Piece MakePiece(int n, int k) {
    const double outer = kCircumradius * std::cos(M_PI / n), inner = outer - kLipWidth;
    const GM_vector_t pts[4] = {At(Corner(n, outer, k, kHeight)), At(Corner(n, outer, k + 1, kHeight)),
                                At(Corner(n, inner, k + 1, kHeight)), At(Corner(n, inner, k, kHeight))};
    Piece p;
    if (GM_TEST_make_sewn_prism(4, pts, GM_vector_t{{0, 0, kLipHeight}}, &p.body) != GM_ERR_OK) return Piece{};
    const auto middle = [&](const GM_vector_t& a, const GM_vector_t& b) {
        return GM_vector_t{{(a.coord[0] + b.coord[0]) / 2, (a.coord[1] + b.coord[1]) / 2,
                            kHeight + kLipHeight / 2}};
    };
    const GM_vector_t start = middle(pts[0], pts[3]), end = middle(pts[1], pts[2]);
    int nf = 0;
    GM_tag_t* faces = nullptr;
    if (GM_BODY_ask_faces(p.body, &nf, &faces) != GM_ERR_OK) return Piece{};
    for (int i = 0; i < nf; ++i) {
        const GM_vector_t c = Centre(faces[i]);
        const auto near = [&](const GM_vector_t& q) {
            return std::hypot(c.coord[0] - q.coord[0], c.coord[1] - q.coord[1], c.coord[2] - q.coord[2]) < 1e-6;
        };
        if (near(start)) p.startMitre = faces[i];
        if (near(end)) p.endMitre = faces[i];
    }
    GM_MEMORY_free(faces);
    return p.startMitre && p.endMitre ? p : Piece{};
}

std::vector<GM_tag_t> EdgesOf(GM_tag_t face) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_FACE_ask_edges(face, &n, &e);
    std::vector<GM_tag_t> v(e, e + n);
    GM_MEMORY_free(e);
    return v;
}

// The match entries of two faces that are the same, edge by edge.
void SameFaces(GM_tag_t toolFace, GM_tag_t volumeFace, std::vector<GM_boolean_match_t>& m) {
    m.push_back(GM_boolean_match_t{1, volumeFace, toolFace, GM_boolean_match_same, 1e-4});
    const std::vector<GM_tag_t> a = EdgesOf(toolFace);
    std::vector<GM_vector_t> ca;
    for (GM_tag_t e : a) ca.push_back(Centre(e));
    for (GM_tag_t eb : EdgesOf(volumeFace)) {
        const GM_vector_t cb = Centre(eb);
        for (size_t i = 0; i < a.size(); ++i)
            if (std::hypot(ca[i].coord[0] - cb.coord[0], ca[i].coord[1] - cb.coord[1], ca[i].coord[2] - cb.coord[2]) <
                1e-7)
                m.push_back(GM_boolean_match_t{1, eb, a[i], GM_boolean_match_same, 1e-4});
    }
}

// The library's route: pieces made, merged one by one on their mitres,
// the tool united with the part.
int KernelLip(int n, int part, bool unite = true) {
    Piece first = MakePiece(n, 0);
    if (!first.body) return GM_ERR_general;
    GM_tag_t toolEnd = first.endMitre;
    for (int k = 1; k < n; ++k) {
        const Piece p = MakePiece(n, k);
        if (!p.body) return GM_ERR_general;
        std::vector<GM_boolean_match_t> m;
        std::vector<GM_tag_t> targets{toolEnd}, tools{p.startMitre};
        SameFaces(toolEnd, p.startMitre, m);
        if (k == n - 1) {
            targets.push_back(first.startMitre);
            tools.push_back(p.endMitre);
            SameFaces(first.startMitre, p.endMitre, m);
        }
        GM_boolean_match_topol_t list{3, (int)m.size(), m.data(), 0, 0.0, GM_boolean_relax_off};
        GM_boolean_o14_t o{};
        o.o_t_version = 14;
        o.function = GM_boolean_unite;
        o.topology_match = &list;
        o.side = GM_boolean_keep_both;
        o.token_b = GM_boolean_token_b;
        o.tolerance = 1e-5;
        GM_boolean_r_t res{};
        GM_track_r_t track{};
        const int err = GM_FACE_boolean((int)targets.size(), targets.data(), (int)tools.size(), tools.data(), &o,
                                        &track, &res);
        const int status = res.status;
        GM_boolean_r_f(&res);
        // the piece's far mitre as a face of the tool now
        toolEnd = 0;
        for (int e = 0; e < track.n_entries; ++e) {
            const GM_track_entry_t& t = track.entries[e];
            if (t.n_originals == 1 && t.originals[0] == p.endMitre && t.n_products == 1) toolEnd = t.products[0];
        }
        GM_track_r_f(&track);
        if (err || status != GM_boolean_result_done) return err ? err : status;
        if (!toolEnd && k < n - 1) return GM_ERR_general;
    }
    if (!unite) return GM_ERR_OK;
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_unite;
    o.check_result = 1;
    o.side = GM_boolean_keep_both;
    o.token_b = GM_boolean_token_b;
    o.tolerance = 1e-5;
    const int err = GM_BODY_boolean(part, 1, &first.body, &o, nullptr, nullptr);
    return err == GM_ERR_bool_accepted ? GM_ERR_OK : err;
}

double Expected(int n) {
    // the lip's footprint: the n-gon less its offset by the width
    const double a = kCircumradius * std::cos(M_PI / n), b = a - kLipWidth;
    return n * std::tan(M_PI / n) * (a * a - b * b) * kLipHeight;
}

void KernelRoute(benchmark::State& state, bool unite) {
    const int n = static_cast<int>(state.range(0));
    ShelledPolygon part;
    if (!part.Make(n)) {
        state.SkipWithError("part failed");
        return;
    }
    const double before = Volume(part.Body());
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t mark = 0;
        GM_PARTITION_make_pmark(part.Partition(), &mark);
        state.ResumeTiming();
        if (const int err = KernelLip(n, part.Body(), unite)) {
            state.SkipWithError(("lip failed: " + std::to_string(err)).c_str());
            break;
        }
        state.PauseTiming();
        if (unite) state.counters["added_volume"] = Volume(part.Body()) - before;
        state.counters["expected"] = Expected(n);
        GM_PMARK_goto(mark);
        GM_PMARK_delete(mark);
        state.ResumeTiming();
    }
}
void BM_LipKernelRoute(benchmark::State& state) { KernelRoute(state, true); }
// The pieces made and merged into the tool only (no union with the part).
void BM_LipKernelMergeOnly(benchmark::State& state) { KernelRoute(state, false); }
BENCHMARK(BM_LipKernelMergeOnly)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LipKernelRoute)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void RawLip(benchmark::State& state, GM_logical_t single) {
    const int n = static_cast<int>(state.range(0));
    ShelledPolygon part;
    if (!part.Make(n)) {
        state.SkipWithError("part failed");
        return;
    }
    const double before = Volume(part.Body());
    for (auto _ : state) {
        double volume = 0;
        int faces = 0;
        if (GM_TEST_raw_polygon_lip(part.Body(), n, kCircumradius, kHeight, kLipWidth, kLipHeight, single, &volume,
                                    &faces) != GM_ERR_OK) {
            state.SkipWithError("raw lip failed");
            break;
        }
        state.counters["added_volume"] = volume - before;
        state.counters["expected"] = Expected(n);
    }
}
void BM_LipRawOneByOne(benchmark::State& state) { RawLip(state, 0); }
void BM_LipRawGeneralFuse(benchmark::State& state) { RawLip(state, 1); }
BENCHMARK(BM_LipRawOneByOne)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LipRawGeneralFuse)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// ---- the whole recompute through the host ----

using namespace tbhost;

constexpr double kMm = 1e-3;
constexpr double kMm3 = 1e-9;
constexpr double kLipKind = 84.0;
constexpr int kLipInputs = 11;
// Added volumes agree with the closed form to this (mm^3).
constexpr double kVolumeTolerance = 1e-3;

// The shelled n-gon in metres, built by the host: the n-gon protruded 30
// high, the inner n-gon (walls 2) cut from the rim down to the floor 2 thick.
struct HostPolygon {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;
    std::vector<ComPtr<IUnknown>> keep;

    HostPolygon() = default;
    ~HostPolygon() {
        for (auto& f : features) f->SetRecompute("", nullptr);
    }
    HostPolygon(const HostPolygon&) = delete;
    HostPolygon& operator=(const HostPolygon&) = delete;

    static void Polygon(HostProfile& p, int n, double apothem, double z) {
        for (int k = 0; k < n; ++k) {
            const tagGPosition a = Corner(n, apothem, k, z), b = Corner(n, apothem, k + 1, z);
            p.Line({a.x * kMm, a.y * kMm, a.z * kMm}, {b.x * kMm, b.y * kMm, b.z * kMm});
        }
    }
    bool Make(int n) {
        const double apothem = kCircumradius * std::cos(M_PI / n);
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        Polygon(*p, n, apothem, 0);
        auto block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto a = std::make_unique<ArgTable>(21);
        a->Set(0, block->GetUnknown(), IJFeature::iid);
        a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
        a->Value(3, 13).Value(4, 2).Value(6, kHeight * kMm);
        block->SetRecompute("JMProtrusionFunction", std::move(a));
        if (FAILED(doc->Recompute(block.Get()).status)) return false;
        auto c = doc->AddProfile(MakePlaneRecord({0, 0, kHeight * kMm}, {0, 0, 1}, {1, 0, 0}));
        Polygon(*c, n, apothem - kWall, kHeight);
        auto cut = doc->AddFeature("JMCutoutFunction", 1, 13);
        auto b = std::make_unique<ArgTable>(21);
        b->Set(0, cut->GetUnknown(), IJFeature::iid);
        b->Set(1, static_cast<IJBodyOwner*>(doc->AddPartTarget().Get()), IJBodyOwner::iid);
        b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
        b->Value(3, 13).Value(4, 1).Value(6, (kHeight - kWall) * kMm);
        cut->SetRecompute("JMCutoutFunction", std::move(b));
        features = {block, cut};
        profiles = {p, c};
        return SUCCEEDED(doc->Recompute(cut.Get()).status);
    }
    int Body() const { return doc->Part()->Body(); }

    // A selection of the entities by their stored paths (one compound path).
    ArgTable::Ref PathSel(const std::vector<int>& entities) {
        NmPath* compound = nullptr;
        if (FAILED(NmCreateCompoundPath(&compound))) return {nullptr, IJTopoProxy::iid, 0};
        for (int e : entities) {
            NmPath* path = nullptr;
            if (SUCCEEDED(NmCreateEntityPath(e, Body(), doc->Domain(), &path, nullptr, 1))) {
                NmAddToCompoundPath(compound, path);
                NmFreePath(path);
            }
        }
        int length = 0;
        unsigned char* bytes = nullptr;
        NmGetPathBytes(compound, &length, &bytes);
        const std::vector<std::uint8_t> stored(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(compound);
        auto sel = doc->AddSelection({});
        sel->SetPath(stored);
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(sel.Get())));
        return {static_cast<IJTopoProxy*>(sel.Get()), IJTopoProxy::iid, 0};
    }

    // The lip feature on the outer rim: its edges (each its own selection),
    // the outer walls below them and the rim face.
    ComPtr<HostFeature> AddLip(int n) {
        const double outer = kCircumradius * std::cos(M_PI / n) * kMm, top = kHeight * kMm;
        int ne = 0;
        GM_tag_t* edges = nullptr;
        GM_BODY_ask_edges(Body(), &ne, &edges);
        std::vector<int> rim, walls;
        int rimFace = 0;
        for (int i = 0; i < ne; ++i) {
            const GM_vector_t c = Centre(edges[i]);
            if (std::fabs(c.coord[2] - top) > 1e-9 || std::fabs(std::hypot(c.coord[0], c.coord[1]) - outer) > 1e-9)
                continue;
            int nf = 0;
            GM_tag_t* faces = nullptr;
            GM_EDGE_ask_faces(edges[i], &nf, &faces);
            for (int k = 0; k < nf; ++k) {
                if (std::fabs(Centre(faces[k]).coord[2] - top) < 1e-9) rimFace = faces[k];
                else walls.push_back(faces[k]);
            }
            GM_MEMORY_free(faces);
            rim.push_back(edges[i]);
        }
        GM_MEMORY_free(edges);
        if (static_cast<int>(rim.size()) != n || static_cast<int>(walls.size()) != n || !rimFace) return {};
        auto f = doc->AddFeature("Lip", 1, 1);
        auto args = std::make_unique<ArgTable>(kLipInputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc->AddPartTarget();
        keep.push_back(ComPtr<IUnknown>(static_cast<IJBodyOwner*>(owner.Get())));
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        std::vector<ArgTable::Ref> selections;
        for (int e : rim) selections.push_back(PathSel({e}));
        args->List(2, selections);
        args->Set(3, PathSel(walls).object, IJTopoProxy::iid);
        args->Set(4, PathSel({rimFace}).object, IJTopoProxy::iid);
        args->Value(5, kLipKind).Value(6, kLipWidth * kMm).Value(7, kLipHeight * kMm);
        f->SetRecompute("JMLOGAscFunc", std::move(args));
        features.push_back(f);
        return f;
    }
};

double Mm3(int body) { return BodyVolume(body) / kMm3; }

// The recompute of the lip feature: the part built and the selections made
// outside the timing, the recompute timed; the added volume checked.
void BM_LipRecompute(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto part = std::make_unique<HostPolygon>();
        ComPtr<HostFeature> lip;
        if (!part->Make(n) || !(lip = part->AddLip(n))) {
            state.SkipWithError("part failed");
            break;
        }
        GM_PARTITION_set_current(part->doc->Partition());
        const double before = Mm3(part->Body());
        state.ResumeTiming();
        const RecomputeResult r = part->doc->Recompute(lip.Get());
        state.PauseTiming();
        const double added = Mm3(part->Body()) - before;
        if (FAILED(r.status) || r.featureError || std::fabs(added - Expected(n)) > kVolumeTolerance) {
            state.SkipWithError(("lip failed: feature error " + std::to_string(r.featureError) + ", added " +
                                 std::to_string(added)).c_str());
            break;
        }
        state.counters["added_volume"] = added;
        state.counters["expected"] = Expected(n);
        state.counters["faces"] = BodyFaceCount(part->Body());
        // the document goes outside the timing
        lip = ComPtr<HostFeature>();
        part.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LipRecompute)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

// Raw OCCT on the host's part (metres): the same pieces, the same volume.
void RawLipOnHostPart(benchmark::State& state, GM_logical_t single) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    HostPolygon part;
    if (!part.Make(n)) {
        state.SkipWithError("part failed");
        return;
    }
    const double before = Mm3(part.Body());
    for (auto _ : state) {
        double volume = 0;
        int faces = 0;
        if (GM_TEST_raw_polygon_lip(part.Body(), n, kCircumradius * kMm, kHeight * kMm, kLipWidth * kMm,
                                    kLipHeight * kMm, single, &volume, &faces) != GM_ERR_OK ||
            std::fabs(volume / kMm3 - before - Expected(n)) > kVolumeTolerance) {
            state.SkipWithError("raw lip failed");
            break;
        }
        state.counters["added_volume"] = volume / kMm3 - before;
        state.counters["expected"] = Expected(n);
        state.counters["faces"] = faces;
    }
}
void BM_LipRawOneByOneOnHostPart(benchmark::State& state) { RawLipOnHostPart(state, 0); }
void BM_LipRawGeneralFuseOnHostPart(benchmark::State& state) { RawLipOnHostPart(state, 1); }
BENCHMARK(BM_LipRawOneByOneOnHostPart)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LipRawGeneralFuseOnHostPart)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
