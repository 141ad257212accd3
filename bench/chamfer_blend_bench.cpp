// Chamfers and face-face blends: the kernel layer's chamfer definitions and
// fix (ranges converted to OCCT's distances, tags through the builder's
// history, faces with their sources) beside BRepFilletAPI_MakeChamfer on the
// same edges, and the face-face blend of two adjacent faces beside
// BRepFilletAPI_MakeFillet on their common edge, in the same run: on a
// 40 x 30 x 10 block and on blocks with N pockets (how cost grows with the part).

#include <benchmark/benchmark.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <vector>

namespace {

std::vector<GM_tag_t> ask(int (*f)(GM_tag_t, int*, GM_tag_t**), GM_tag_t entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    f(entity, &n, &a);
    std::vector<GM_tag_t> out(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

GM_vector_t point(GM_tag_t vertex) {
    GM_tag_t p = 0;
    GM_POINT_sf_t sf{};
    GM_VERTEX_ask_point(vertex, &p);
    GM_POINT_ask(p, &sf);
    return sf.position;
}

// A block 10 * columns + 10 wide with n square pockets from its top (the
// plain 40 x 30 x 10 block for n = 0).
GM_tag_t block(int n) {
    GM_tag_t b = 0;
    if (n == 0) {
        GM_TEST_make_block(40, 30, 10, &b);
        return b;
    }
    const int columns = n <= 10 ? n : 10;
    GM_TEST_make_block(10.0 * columns + 10, 10.0 * ((n + columns - 1) / columns) + 10, 10, &b);
    GM_TEST_cut_pocket_grid(b, n, columns, 10, 7, 6, 10, 4);
    return b;
}

// The four outer vertical edges (both ends on the outer box's corners).
std::vector<GM_tag_t> outerVerticalEdges(GM_tag_t body) {
    std::vector<GM_tag_t> out;
    GM_vector_t lo{{1e300, 1e300, 0}}, hi{{-1e300, -1e300, 0}};
    for (GM_tag_t v : ask(GM_BODY_ask_vertices, body)) {
        const GM_vector_t p = point(v);
        for (int k = 0; k < 2; ++k) {
            lo.coord[k] = std::min(lo.coord[k], p.coord[k]);
            hi.coord[k] = std::max(hi.coord[k], p.coord[k]);
        }
    }
    auto corner = [&](const GM_vector_t& p) {
        return (p.coord[0] == lo.coord[0] || p.coord[0] == hi.coord[0]) &&
               (p.coord[1] == lo.coord[1] || p.coord[1] == hi.coord[1]);
    };
    for (GM_tag_t e : ask(GM_BODY_ask_edges, body)) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(e, v);
        if (!v[0] || !v[1]) continue;
        const GM_vector_t a = point(v[0]), b = point(v[1]);
        if (corner(a) && corner(b) && a.coord[0] == b.coord[0] && a.coord[1] == b.coord[1]) out.push_back(e);
    }
    return out;
}

// The faces of a block whose outward normals are +z (top) and -y (front),
// and the edge between them.
void topFront(GM_tag_t body, GM_tag_t* top, GM_tag_t* front, GM_tag_t* edge) {
    for (GM_tag_t f : ask(GM_BODY_ask_faces, body)) {
        bool allTop = true, allFront = true;
        for (GM_tag_t v : ask(GM_FACE_ask_vertices, f)) {
            const GM_vector_t p = point(v);
            allTop = allTop && p.coord[2] == 10.0;
            allFront = allFront && p.coord[1] == 0.0;
        }
        if (allTop) *top = f;
        if (allFront) *front = f;
    }
    const std::vector<GM_tag_t> a = ask(GM_FACE_ask_edges, *top), b = ask(GM_FACE_ask_edges, *front);
    for (GM_tag_t e : a)
        for (GM_tag_t g : b)
            if (e == g) *edge = e;
}

void BM_LayerChamferFourVerticalEdges(benchmark::State& state) {
    const int pockets = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t b = block(pockets);
        const std::vector<GM_tag_t> edges = outerVerticalEdges(b);
        state.ResumeTiming();
        int n = 0, fault = 0;
        GM_tag_t* out = nullptr;
        GM_EDGE_set_blend_chamfer((int)edges.size(), edges.data(), 2.0, 3.0, nullptr, nullptr, &n, &out);
        GM_MEMORY_free(out);
        GM_tag_t *faces = nullptr, *sources = nullptr, at[2] = {0, 0};
        GM_blend_underlying_t* under = nullptr;
        if (GM_BODY_fix_blends(b, nullptr, &n, &faces, &under, &sources, &fault, at) || fault != GM_blend_fault_none_c)
            state.SkipWithError("chamfer failed");
        GM_blend_underlying_f(n, under);
        GM_MEMORY_free(faces);
        GM_MEMORY_free(sources);
        state.PauseTiming();
        GM_ENTITY_delete(1, &b);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerChamferFourVerticalEdges)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OcctChamferFourVerticalEdges(benchmark::State& state) {
    GM_tag_t b = block((int)state.range(0));
    const std::vector<GM_tag_t> edges = outerVerticalEdges(b);
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_chamfer(b, (int)edges.size(), edges.data(), 2.0, 3.0, &faces))
            state.SkipWithError("chamfer failed");
        benchmark::DoNotOptimize(faces);
    }
    GM_ENTITY_delete(1, &b);
}
BENCHMARK(BM_OcctChamferFourVerticalEdges)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_LayerFaceFaceBlendTopFront(benchmark::State& state) {
    const int pockets = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        GM_tag_t b = block(pockets), top = 0, front = 0, edge = 0;
        topFront(b, &top, &front, &edge);
        GM_FACE_make_blend_o_t o{};
        o.o_t_version = 13;
        o.trim = GM_blend_trim_to_walls_c;
        o.walls = GM_blend_walls_attach_c;
        o.radius = 2.0;
        o.cross_section = GM_blend_xsection_circular_c;
        state.ResumeTiming();
        int n = 0, status = 0;
        GM_tag_t* faces = nullptr;
        if (GM_FACE_make_blend(1, &top, 1, &front, 0, 0, &o, &n, &faces, &status) ||
            status != GM_blend_status_done_c)
            state.SkipWithError("blend failed");
        GM_MEMORY_free(faces);
        state.PauseTiming();
        GM_ENTITY_delete(1, &b);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerFaceFaceBlendTopFront)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OcctFilletTopFrontEdge(benchmark::State& state) {
    GM_tag_t b = block((int)state.range(0)), top = 0, front = 0, edge = 0;
    topFront(b, &top, &front, &edge);
    for (auto _ : state) {
        int faces = 0;
        if (GM_TEST_raw_fillet(b, 1, &edge, 2.0, &faces)) state.SkipWithError("fillet failed");
        benchmark::DoNotOptimize(faces);
    }
    GM_ENTITY_delete(1, &b);
}
BENCHMARK(BM_OcctFilletTopFrontEdge)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
