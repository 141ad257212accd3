// The point a given length along a curve: on the curve's B-curve
// approximation by arc length (GM_CURVE_make_approx, one approximation then
// one evaluation) beside halving the parameter step on the curve's measured
// length (GM_CURVE_find_length, OCCT's GCPnts_AbscissaPoint, 60 halvings).
// The curve is the rational quarter arc r 20 running round a cylinder's
// B-surface, whose parameter is not its length.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_helix.h>

#include <cmath>

namespace {

constexpr double kQuarter = 1.5707963267948966;
constexpr double kAlong = 5.0;
constexpr int kHalvings = 60;

// The arc at height 25 of the B-surface of the cylinder r 20 about z.
int CabArc() {
    GM_CYL_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
    GM_tag_t cyl = 0, bsurf = 0, arc = 0;
    GM_logical_t exact = 0;
    if (GM_CYL_create(&sf, &cyl) || GM_SURF_make_bsurf(cyl, GM_uvbox_t{{0, 0, kQuarter, 30}}, 1e-6, &bsurf, &exact) ||
        GM_SURF_make_curve_v_isoparam(bsurf, 25, &arc))
        return 0;
    return arc;
}

void BM_PointAlongByApprox(benchmark::State& state) {
    const int arc = CabArc();
    GM_interval_t interval{};
    if (!arc || GM_CURVE_ask_interval(arc, &interval)) {
        state.SkipWithError("arc failed");
        return;
    }
    const GM_CURVE_make_approx_o_t options{1, GM_approx_param_arc_length};
    for (auto _ : state) {
        int approx = 0;
        GM_vector_t p{};
        if (GM_CURVE_make_approx(arc, interval, &options, 1e-6, &approx) || GM_CURVE_eval(approx, kAlong, 0, &p)) {
            state.SkipWithError("approximation failed");
            break;
        }
        benchmark::DoNotOptimize(p);
        GM_ENTITY_delete(1, &approx);
    }
}
BENCHMARK(BM_PointAlongByApprox)->Unit(benchmark::kMicrosecond);

void BM_PointAlongByHalving(benchmark::State& state) {
    const int arc = CabArc();
    GM_interval_t interval{};
    if (!arc || GM_CURVE_ask_interval(arc, &interval)) {
        state.SkipWithError("arc failed");
        return;
    }
    for (auto _ : state) {
        double lo = interval.value[0], hi = interval.value[1];
        for (int i = 0; i < kHalvings; ++i) {
            const double mid = 0.5 * (lo + hi);
            double length = 0;
            GM_CURVE_find_length(arc, GM_interval_t{{interval.value[0], mid}}, &length);
            (length < kAlong ? lo : hi) = mid;
        }
        GM_vector_t p{};
        GM_CURVE_eval(arc, 0.5 * (lo + hi), 0, &p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_PointAlongByHalving)->Unit(benchmark::kMicrosecond);

}  // namespace
