// The projected curve through the relationship engine beside the same
// projection done directly in OCCT: a closed regular N-gon (circumradius 10
// mm about (40, 0, 50) mm in the plane z = 50 mm, drawn in metres, a named
// sketch of N edges) projected along the plane's normal onto the curved face
// of a half-round bar (radius 30 mm along x, 80 long). Raw: one
// BRepProj_Projection of the N-gon's wire on the curved face. Both report
// the projection's edges and their total length (mm).
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/curve_testkit.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// Times a polygon's projection onto a curved face, once through a feature recompute and once by
// the raw helper, and checks that both give the same length. ProjectionOnBar builds the shared
// input: the bar, the polygon as a sketch result with named edges, and the projection feature
// bound to them. Its constructor stops at the first failure, so callers have to look at ok before
// using it. The engine benchmark builds a new one for every iteration with the clock stopped,
// while the direct one reuses a single instance. Geometry is in metres; kPcbMm turns lengths into
// millimetres for checks and counters.
constexpr double kPcbMm = 1e-3;
constexpr double kPcbBarRadius = 30 * kPcbMm;
constexpr double kPcbBarLength = 80 * kPcbMm;
constexpr double kPcbRadius = 10 * kPcbMm;
constexpr double kPcbCentreX = 40 * kPcbMm;
constexpr double kPcbPlaneZ = 50 * kPcbMm;
constexpr int kPcbInputs = 12;
constexpr int kPcbVersion = 3;
constexpr int kPcbModeAlong = 82;
constexpr int kPcbSide = 1;
// The two lengths agree to this (mm).
constexpr double kPcbLengthTolerance = 1e-6;

// Works for faces and edges alike, as the kernel query is passed in. The tags are copied out
// before the kernel's array is freed. If the query leaves n at 0, the result is an empty vector.
std::vector<int> PcbTags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* t = nullptr;
    ask(body, &n, &t);
    std::vector<int> out(t, t + n);
    GM_MEMORY_free(t);
    return out;
}

// Sums the edges one by one, in metres. An edge whose evaluation fails adds nothing to the total
// but still counts in *edges, so the caller's length comparison is what shows it.
double PcbLength(int body, int* edges) {
    double total = 0;
    const std::vector<int> all = PcbTags(GM_BODY_ask_edges, body);
    for (int e : all) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        // Just the amount is requested, which for an edge is its length; centre of gravity and
        // inertia are switched off.
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_no;
        o.m_of_i = GM_MASS_m_of_i_no;
        double amount = 0, mass = 0;
        GM_vector_t c{};
        GM_tag_t t = e;
        if (GM_TOPOL_eval_mass_props(1, &t, 0.999999, &o, &amount, &mass, &c, nullptr, nullptr) == GM_ERR_OK)
            total += amount;
    }
    *edges = static_cast<int>(all.size());
    return total;
}

// The half-round bar: a cylinder along x cut down to its half above z = 0.
int PcbBar() {
    GM_tag_t bar = 0, turn = 0, block = 0, shift = 0;
    if (GM_TEST_make_cylinder(kPcbBarRadius, kPcbBarLength, &bar) != GM_ERR_OK) return 0;
    // A quarter turn about y carries the z axis onto the x axis, which lays the cylinder along x.
    GM_TRANSF_create_rotation(GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 1, 0}}, M_PI / 2, &turn);
    GM_BODY_transform(bar, turn, 1e-8, nullptr, nullptr);
    GM_ENTITY_delete(1, &turn);
    if (GM_TEST_make_block(0.2, 0.2, 0.1, &block) != GM_ERR_OK) return 0;
    // The block is 0.1 high and moves down by 0.1, so its top comes to z = 0 and the subtraction
    // takes away the lower half. In x and y it reaches well past the bar, which leaves no slivers
    // at the sides.
    GM_TRANSF_create_translation(GM_vector_t{{-0.05, -0.1, -0.1}}, &shift);
    GM_BODY_transform(block, shift, 1e-8, nullptr, nullptr);
    GM_ENTITY_delete(1, &shift);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.check_result = 1;
    o.side = GM_boolean_keep_both;
    o.token_b = GM_boolean_token_b;
    o.tolerance = 1e-5;
    GM_boolean_r_t res{};
    const int err = GM_BODY_boolean(bar, 1, &block, &o, nullptr, &res);
    // The result structure is freed on success and failure alike, which is why the error code is
    // saved first. A return of 0 means no bar.
    GM_boolean_r_f(&res);
    return err == GM_ERR_OK ? bar : 0;
}

// The bar, the sketch of the N-gon and the projected-curve feature over them.
struct ProjectionOnBar {
    // Declared first, so it is destroyed last, after the features, the plane and the selections
    // made in it.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> base, sketch, projection;
    ComPtr<HostRefPlane> plane;
    std::vector<ComPtr<IUnknown>> keep;
    int bar = 0, polygon = 0, curved = 0;
    bool ok = false;

    // Makes a selection owned by the given feature and stores a reference in keep, because the
    // returned Ref carries a plain pointer.
    ArgTable::Ref Sel(const std::vector<int>& entities, HostFeature* owner) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    explicit ProjectionOnBar(int n) {
        bar = PcbBar();
        if (!bar) return;
        doc->Part()->SetBody(bar);
        base = doc->AddFeature("Base", 1, 1);
        base->SetResultBody(bar);
        if (FAILED(NmNameResultBody(doc->Domain(), bar, base->NamingId(), 1, 1))) return;
        for (int f : PcbTags(GM_BODY_ask_faces, bar)) {
            GM_box_t box{};
            GM_TOPOL_find_box(f, &box);
            // Finds the curved face by its box: the top must lie above 15 mm and the extent in x
            // must exceed 50 mm. The curved face reaches z = 30 and is 80 long, so it passes. The
            // half-round ends also reach 30 but have no extent in x, and the flat underside stays
            // at z = 0.
            if (box.coord[5] > 0.5 * kPcbBarRadius && box.coord[3] - box.coord[0] > 0.05) curved = f;
        }
        std::vector<GM_vector_t> points;
        for (int k = 0; k <= n; ++k) {
            // For k = n the remainder is 0, so the last point repeats the first bit for bit and
            // the polyline closes without a rounding gap. For n = 10 this gives 11 points and 10
            // edges.
            const double t = 2 * M_PI * (k % n) / n;
            points.push_back(GM_vector_t{{kPcbCentreX + kPcbRadius * std::cos(t), kPcbRadius * std::sin(t), kPcbPlaneZ}});
        }
        if (!curved || GM_TEST_make_polyline(n + 1, points.data(), &polygon) != GM_ERR_OK) return;
        sketch = doc->AddFeature("Sketch", 1, 1);
        sketch->SetResultBody(polygon);
        const std::vector<int> edges = PcbTags(GM_BODY_ask_edges, polygon);
        // The names below are given by index, so there must be exactly one edge for each side of
        // the polygon.
        if (static_cast<int>(edges.size()) != n) return;
        for (int i = 0; i < n; ++i) {
            // The key is the edge's number counted from 1, low byte first in four bytes. Edge 100
            // gives 64 00 00 00 in hex and edge 300 would give 2c 01 00 00. Two bytes carry the
            // number, so keys stay distinct up to 65535 edges.
            const unsigned char key[4] = {static_cast<unsigned char>((i + 1) & 0xff),
                                          static_cast<unsigned char>((i + 1) >> 8), 0, 0};
            if (FAILED(NmCreateBoundName(doc->Domain(), edges[static_cast<size_t>(i)], "PcbSketchEdge", GUID_NULL,
                                         sketch->NamingId(), 4, key, 1, 0)))
                return;
        }
        projection = doc->AddFeature("ProjectedCurve", 1, kPcbVersion);
        auto a = std::make_unique<ArgTable>(kPcbInputs);
        a->Set(0, static_cast<IJFeature*>(projection.Get()), IJFeature::iid);
        // Slot 2 takes the edge selection as a single object, hence .object, while slot 3 takes a
        // list holding the face's whole Ref.
        a->Set(2, Sel(edges, sketch.Get()).object, IJTopoProxy::iid);
        a->List(3, {Sel({curved}, base.Get())});
        plane = doc->AddRefPlane(MakePlaneRecord({0, 0, kPcbPlaneZ}, {0, 0, 1}, {1, 0, 0}));
        a->Set(4, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        a->Value(5, kPcbSide).Value(6, kPcbModeAlong);
        projection->SetRecompute("JMProjectCurveAssocFunc", std::move(a));
        projection->Inputs()->Unhold(static_cast<IJFeature*>(projection.Get()));
        // Reached when every step above succeeded; each early return leaves ok false.
        ok = true;
    }
    ~ProjectionOnBar() {
        // The constructor may have stopped before the projection was made, so the pointer is
        // tested first.
        if (projection) projection->SetRecompute("", nullptr);
    }
    ProjectionOnBar(const ProjectionOnBar&) = delete;
    ProjectionOnBar& operator=(const ProjectionOnBar&) = delete;
};

// The raw projection's length, the figure the feature's must equal.
double RawLength(ProjectionOnBar& part, int* edges) {
    double length = 0;
    // The direction is down, from the plane at z = 50 mm to the bar whose top is at 30. The
    // polygon spans x from 30 to 50 and y within 10 either way, inside the bar's outline. A return
    // of -1 marks failure, since no length is negative.
    if (GM_TEST_raw_project_wire(part.polygon, part.curved, GM_vector_t{{0, 0, -1}}, edges, &length) != GM_ERR_OK)
        return -1;
    return length / kPcbMm;
}

void BM_ProjectedCurvePolygonOnBar(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration starts from a new document, so the timed Recompute is a first computation
        // and not a repeat on an existing result.
        auto part = std::make_unique<ProjectionOnBar>(n);
        if (!part->ok) {
            state.SkipWithError("the bar or the sketch could not be made");
            break;
        }
        GM_PARTITION_set_current(part->doc->Partition());
        state.ResumeTiming();
        const RecomputeResult r = part->doc->Recompute(part->projection.Get());
        state.PauseTiming();
        int rawEdges = 0;
        const double raw = RawLength(*part, &rawEdges);
        if (FAILED(r.status) || !part->projection->ResultBody()) {
            state.SkipWithError(("projection failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        length = PcbLength(part->projection->ResultBody(), &edges) / kPcbMm;
        // A failed raw projection also ends here: raw is then -1, the difference exceeds the
        // tolerance, and the message shows the -1.
        if (std::fabs(length - raw) > kPcbLengthTolerance) {
            state.SkipWithError(("length " + std::to_string(length) + " against raw " + std::to_string(raw)).c_str());
            break;
        }
        // The document has to be released before the clock starts again, or its teardown would
        // count in the next measurement.
        part.reset();  // the document goes outside the timing
        state.ResumeTiming();
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length;
}
BENCHMARK(BM_ProjectedCurvePolygonOnBar)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ProjectedCurvePolygonOnBarDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // Built once before the loop, as the raw projection takes the polygon and the face as input.
    // The timed call here also measures the length, which the engine benchmark does with the clock
    // stopped.
    ProjectionOnBar part(n);
    if (!part.ok) {
        state.SkipWithError("the bar or the sketch could not be made");
        return;
    }
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        length = RawLength(part, &edges);
        if (length < 0) {
            state.SkipWithError("OCCT projection failed");
            break;
        }
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length;
}
BENCHMARK(BM_ProjectedCurvePolygonOnBarDirect)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
