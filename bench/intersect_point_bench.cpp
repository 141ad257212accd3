// The intersection points through the relationship engine beside the same
// points found directly in OCCT: an elliptic arc (x = 40 cos t, y = 40 sin t,
// z = 10 + 20 cos t mm, t in [0, π/2], drawn in metres) met by N reference
// planes x = 40 (k + 1) / (N + 1) mm, the result a wire of N + 1 edges
// whose lengths add up to the arc's (66.591672 mm). Raw: GeomAPI_IntCS of
// the arc's curve with each plane and the arc cut at the points into one
// wire.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/curve_testkit.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kIpbMm = 1e-3;
constexpr double kIpbRadius = 40 * kIpbMm;
constexpr int kIpbVersion = 3;
constexpr int kIpbInputs = 5;

// Gives the tag of the first edge in the kernel's list, or 0 for a body without edges. The tag is
// copied out before the list is freed.
int IpbFirstEdge(int body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    const int first = n > 0 ? e[0] : 0;
    GM_MEMORY_free(e);
    return first;
}

// The wire's edges and their total length.
double IpbWireLength(int body, int* edges) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_BODY_ask_edges(body, &n, &e);
    double total = 0;
    for (int i = 0; i < n; ++i) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_no;
        o.m_of_i = GM_MASS_m_of_i_no;
        double amount = 0, mass = 0;
        GM_vector_t c{};
        // An edge whose evaluation fails adds nothing to the total but still counts in edges, so a
        // short length beside the right count points to a failed measurement.
        if (GM_TOPOL_eval_mass_props(1, &e[i], 0.999999, &o, &amount, &mass, &c, nullptr, nullptr) == GM_ERR_OK)
            total += amount;
    }
    GM_MEMORY_free(e);
    *edges = n;
    return total;
}

// The arc as a named curve feature's body and the intersection-point
// feature over it with n reference planes.
struct PointsOnArc {
    // Declared first so that it is destroyed last, after the features and the references below
    // have been released.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> curve, points;
    // Holds the selection and the planes for the life of the struct; the constructor has them only
    // in locals.
    std::vector<ComPtr<IUnknown>> keep;
    std::vector<double> xs;
    int arc = 0;
    // Stays false on each early return of the constructor, so callers test it before using the
    // other members.
    bool ok = false;

    explicit PointsOnArc(int n) {
        GM_ELLIPSE_sf_t sf{};
        // The ellipse's major axis is tilted in the xz plane. With s = √1.25 ≈ 1.118, R1 = 40 s ≈
        // 44.72 mm along (1/s, 0, 0.5/s) gives 40 cos t in x and 20 cos t in z, and axis ×
        // ref_direction is +y, which gives 40 sin t in y.
        const double s = std::sqrt(1.25);
        sf.basis_set.location = GM_vector_t{{0, 0, 10 * kIpbMm}};
        sf.basis_set.axis = GM_vector_t{{-0.5 / s, 0, 1 / s}};
        sf.basis_set.ref_direction = GM_vector_t{{1 / s, 0, 0.5 / s}};
        sf.R1 = kIpbRadius * s;
        sf.R2 = kIpbRadius;
        GM_tag_t ellipse = 0;
        if (GM_ELLIPSE_create(&sf, &ellipse) != GM_ERR_OK) return;
        // The quarter turn runs from (40, 0, 30) to (0, 40, 10) mm.
        if (GM_CURVE_make_wire_body(ellipse, GM_interval_t{{0, M_PI / 2}}, &arc) != GM_ERR_OK) return;
        curve = doc->AddFeature("Curve", 1, 1);
        curve->SetResultBody(arc);
        const unsigned char key[4] = {1, 0, 0, 0};
        if (FAILED(NmCreateBoundName(doc->Domain(), IpbFirstEdge(arc), "IpbCurveEdge", GUID_NULL, curve->NamingId(),
                                     4, key, 1, 0)))
            return;
        auto selection = doc->AddSelection({IpbFirstEdge(arc)});
        selection->SetOwningFeature(static_cast<IJFeature*>(curve.Get()));
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(selection.Get())));
        std::vector<ArgTable::Ref> planes;
        for (int k = 0; k < n; ++k) {
            // Dividing by n + 1 keeps the planes off the arc's ends at x = 0 and 40 mm: n = 1
            // gives 20 mm, n = 3 gives 10, 20 and 30. As x falls steadily along the arc, each
            // plane meets it once.
            xs.push_back(kIpbRadius * (k + 1) / (n + 1));
            auto plane = doc->AddRefPlane(MakePlaneRecord({xs.back(), 0, 0}, {1, 0, 0}, {0, 1, 0}));
            keep.push_back(ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get())));
            planes.push_back({static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid, 0});
        }
        points = doc->AddFeature("IntersectionPoint", 1, kIpbVersion);
        auto args = std::make_unique<ArgTable>(kIpbInputs);
        args->Set(0, static_cast<IJFeature*>(points.Get()), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(selection.Get()), IJTopoProxy::iid);
        args->List(3, planes);
        points->SetRecompute("JMIntersectPointAssocFunc", std::move(args));
        ok = true;
    }
    // Slot 0 of the argument table points back at the feature that owns the table, so the table is
    // dropped before the members go. points is null when the constructor returned early.
    ~PointsOnArc() {
        if (points) points->SetRecompute("", nullptr);
    }
    // A copy would share the feature, and the first destructor to run would clear the other's
    // recompute.
    PointsOnArc(const PointsOnArc&) = delete;
    PointsOnArc& operator=(const PointsOnArc&) = delete;
};

void BM_IntersectionPointsOnArc(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PointsOnArc part(n);
        if (!part.ok) {
            state.SkipWithError("the arc could not be made");
            break;
        }
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.points.Get());
        state.PauseTiming();
        // A recompute that reports success but leaves no result body counts as a failure too.
        if (FAILED(r.status) || part.points->ResultBody() == 0) {
            state.SkipWithError(("intersection points failed: feature error " + std::to_string(r.featureError)).c_str());
            break;
        }
        // Overwritten in each iteration, so the counters show the last one.
        length = IpbWireLength(part.points->ResultBody(), &edges) / kIpbMm;
        state.ResumeTiming();
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length;
}
BENCHMARK(BM_IntersectionPointsOnArc)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_IntersectionPointsOnArcDirect(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    int edges = 0;
    double length = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Built as in the feature benchmark for the same arc and plane positions, but its points
        // feature is never recomputed here.
        PointsOnArc part(n);
        if (!part.ok) {
            state.SkipWithError("the arc could not be made");
            break;
        }
        state.ResumeTiming();
        if (GM_TEST_raw_curve_plane_points(part.arc, n, part.xs.data(), &edges, &length) != GM_ERR_OK) {
            state.SkipWithError("OCCT points failed");
            break;
        }
    }
    state.counters["edges"] = edges;
    state.counters["mm"] = length / kIpbMm;
}
// The same plane counts as the feature's benchmark, so rows compare pairwise; the edges counter
// should read 2, 11 and 101.
BENCHMARK(BM_IntersectionPointsOnArcDirect)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
