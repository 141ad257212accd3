// The taper of the side faces of a comb (a base 1 high with fins 1 wide, 5
// high and 1 apart, 20 deep): the kernel layer's taper (neutral planes from
// references, tags kept through the history, tracking, merging of faces
// left on one surface) beside BRepOffsetAPI_DraftAngle on the same faces of
// the same shape in the same run, for N = 4, 40 and 400 drafted faces.

#include <benchmark/benchmark.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_taper.h>
#include <gmkernel/taper_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kAngle = 2.0 * 3.14159265358979323846 / 180.0;

// The comb with n / 2 fins, and its fin side faces (normals along x).
GM_tag_t makeComb(int nFaces, std::vector<GM_tag_t>& sides, GM_tag_t* plane) {
    const int fins = nFaces / 2;
    std::vector<GM_vector_t> pts;
    const double width = 2.0 * fins + 1.0;
    pts.push_back({{0, 0, 0}});
    pts.push_back({{width, 0, 0}});
    pts.push_back({{width, 0, 1}});
    for (int i = fins - 1; i >= 0; --i) {
        const double x = 2.0 * i + 1.0;
        pts.push_back({{x + 1, 0, 1}});
        pts.push_back({{x + 1, 0, 6}});
        pts.push_back({{x, 0, 6}});
        pts.push_back({{x, 0, 1}});
    }
    pts.push_back({{0, 0, 1}});
    pts.push_back({{0, 0, 0}});
    GM_tag_t body = 0;
    GM_TEST_make_polyline((int)pts.size(), pts.data(), &body);
    GM_BODY_sweep(body, GM_vector_t{{0, 20, 0}}, nullptr);
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    sides.clear();
    for (int i = 0; i < n; ++i) {
        GM_box_t box{};
        GM_TOPOL_find_box(faces[i], &box);
        const bool vertical = std::abs(box.coord[3] - box.coord[0]) < 1e-9;  // x constant
        if (vertical && box.coord[2] > 1 - 1e-9) sides.push_back(faces[i]);
    }
    GM_MEMORY_free(faces);
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 1}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_PLANE_create(&sf, plane);
    return body;
}

void BM_LayerTaper(benchmark::State& state) {
    GM_tag_t partition = 0;
    GM_PARTITION_create_empty(&partition);
    GM_PARTITION_set_current(partition);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GM_tag_t> sides;
        GM_tag_t plane = 0;
        GM_tag_t comb = makeComb((int)state.range(0), sides, &plane);
        std::vector<GM_tag_t> refs(sides.size(), plane);
        GM_FACE_taper_o_t o{};
        o.o_t_version = 7;
        o.merge_face = 1;
        o.check_fa_fa = GM_check_fa_fa_yes_c;
        o.method = GM_taper_method_isocline_c;
        GM_track_r_t track{};
        GM_TOPOL_local_r_t report{};
        state.ResumeTiming();
        const int err = GM_FACE_taper((int)sides.size(), sides.data(), refs.data(), GM_vector_t{{0, 0, 1}}, kAngle,
                                      1e-6, &o, &track, &report);
        state.PauseTiming();
        if (err != GM_ERR_OK) state.SkipWithError("taper failed");
        GM_track_r_f(&track);
        GM_ENTITY_delete(1, &comb);
        GM_ENTITY_delete(1, &plane);
        state.ResumeTiming();
    }
    state.counters["faces"] = (double)state.range(0);
    GM_PARTITION_delete(partition);
}

void BM_RawDraftAngle(benchmark::State& state) {
    GM_tag_t partition = 0;
    GM_PARTITION_create_empty(&partition);
    GM_PARTITION_set_current(partition);
    std::vector<GM_tag_t> sides;
    GM_tag_t plane = 0;
    GM_tag_t comb = makeComb((int)state.range(0), sides, &plane);
    for (auto _ : state) {
        GM_logical_t valid = 0;
        if (GM_TEST_raw_taper(comb, (int)sides.size(), sides.data(), 1.0, kAngle, &valid) != GM_ERR_OK || !valid)
            state.SkipWithError("raw draft failed");
    }
    state.counters["faces"] = (double)state.range(0);
    GM_PARTITION_delete(partition);
}

}  // namespace

BENCHMARK(BM_LayerTaper)->Arg(4)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawDraftAngle)->Arg(4)->Arg(40)->Arg(400)->Unit(benchmark::kMillisecond);
