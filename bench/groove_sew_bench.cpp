// The closing stages of a groove bead in the kernel layer beside the same
// work done directly in OCCT, in the same run: the single V of 60 degrees,
// 10 deep and 100 long (flush top, no gap) as sheets, each bevel and the top
// split into N faces along the groove (N = 1, 10, 100). Kernel: one planar
// sheet per face, GM_BODY_sew_bodies, each end loop closed in place by
// GM_BODY_fill_hole and the enclosed region made solid. Raw: the same
// polygons made faces, sewn, the end loops closed by their plane faces and
// made a solid. Both 5,773.503 mm3 (10 x 10 tan 30 x 100).
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_loft.h>
#include <gmkernel/gm_weld_sheets.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kGsMm = 1e-3;
constexpr double kGsLength = 100, kGsDepth = 10;
constexpr double kGsPi = 3.14159265358979323846;
const double kGsHalf = kGsDepth * std::tan(kGsPi / 6);   // the V's half width at the top
const double kGsVolume = kGsDepth * kGsHalf * kGsLength;  // mm3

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

}  // namespace

BENCHMARK(BM_GrooveSewKernelStages)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrooveSewRawOcct)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
