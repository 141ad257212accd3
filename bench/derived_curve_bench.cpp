// The derived curve's merge beside raw OCCT in one run: N picked edges of a
// zigzag polyline (segments of 1 mm rising and falling 0.5 mm) joined into
// a wire, named and merged into one curve by the library's worker
// (QXCreateDerivedCurve, mode 2), beside OCCT doing the same geometric job
// on the same edges: each edge's curve cut to its range, the pieces joined by
// GeomConvert_CompCurveToBSplineCurve, the result made an edge and a wire
// (BM_RawMergeEdges). BM_RawJoinSegments is the earlier counterpart: the
// segments made afresh from the points and joined, and the length measured.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/derived_curve_testkit.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kMm = 1e-3;

std::vector<GM_vector_t> Zigzag(int edges) {
    std::vector<GM_vector_t> p;
    for (int i = 0; i <= edges; ++i) p.push_back(GM_vector_t{{i * kMm, (i % 2) * 0.5 * kMm, 0}});
    return p;
}

// A wire of the zigzag's segments (picked edges of a body of their own).
int ZigzagWire(const std::vector<GM_vector_t>& p) {
    std::vector<int> lines;
    std::vector<GM_interval_t> intervals;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        GM_vector_t d{{p[i + 1].coord[0] - p[i].coord[0], p[i + 1].coord[1] - p[i].coord[1], 0}};
        const double len = std::hypot(d.coord[0], d.coord[1]);
        GM_LINE_sf_t sf{};
        sf.basis_set.location = p[i];
        sf.basis_set.axis = GM_vector_t{{d.coord[0] / len, d.coord[1] / len, 0}};
        int line = 0;
        GM_LINE_create(&sf, &line);
        lines.push_back(line);
        intervals.push_back(GM_interval_t{0, len});
    }
    const GM_CURVE_make_wire_body_o_t options{1, 1e-6, 1, 0, 1, 0, 0};
    int wire = 0, n = 0;
    int* edges = nullptr;
    int* index = nullptr;
    GM_CURVE_make_wire_body_2(static_cast<int>(lines.size()), lines.data(), intervals.data(), &options, &wire, &n,
                              &edges, &index);
    GM_MEMORY_free(edges);
    GM_MEMORY_free(index);
    return wire;
}

using CreateDerived = HRESULT (*)(IUnknown*, int, TAG_LIST*, TAG_LIST*, double, int, int*, int*);

void BM_DerivedCurveMerge(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("library not loaded");
    auto create = reinterpret_cast<CreateDerived>(ReFindExport("QXCreateDerivedCurve"));
    if (!create) return state.SkipWithError("QXCreateDerivedCurve not exported");
    ComPtr<HostDocument> doc = HostDocument::Create();
    const int picked = ZigzagWire(Zigzag(static_cast<int>(state.range(0))));
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(picked, &n, &edges);
    TAG_LIST edgeList(n, edges), vertexList;
    for (int i = 0; i < n; ++i) {
        int v[2] = {0, 0};
        GM_EDGE_ask_vertices(edges[i], v);
        vertexList.AddNoCheck(v[0]);
        vertexList.AddNoCheck(v[1]);
    }
    // Each picked edge carries its token, as the recompute gives it.
    auto attdef = reinterpret_cast<int (*)(int*)>(ReFindExport("JMMonikerTableGetAttribDef"));
    int def = 0;
    if (!attdef || !attdef(&def)) return state.SkipWithError("no token attribute definition");
    for (int i = 0; i < n; ++i) {
        GM_tag_t attrib = 0;
        const int value[2] = {edges[i], i + 1};
        GM_ATTRIB_create_empty(edges[i], def, &attrib);
        GM_ATTRIB_set_ints(attrib, 0, 2, value);
    }
    GM_MEMORY_free(edges);
    for (auto _ : state) {
        int wire = 0, error = 0;
        const HRESULT hr = create(doc->Domain(), 1, &edgeList, &vertexList, 1e-6, 2, &wire, &error);
        if (FAILED(hr)) {
            std::fprintf(stderr, "merge: 0x%08x error %d\n", static_cast<unsigned>(hr), error);
            state.SkipWithError("the merge failed");
        }
        GM_ENTITY_delete(1, &wire);
    }
    GM_ENTITY_delete(1, &picked);
}
BENCHMARK(BM_DerivedCurveMerge)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawJoinSegments(benchmark::State& state) {
    const std::vector<GM_vector_t> points = Zigzag(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double length = 0;
        if (GM_TEST_raw_join_segments(static_cast<int>(points.size()), points.data(), &length) != GM_ERR_OK)
            state.SkipWithError("raw join failed");
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_RawJoinSegments)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawMergeEdges(benchmark::State& state) {
    const int picked = ZigzagWire(Zigzag(static_cast<int>(state.range(0))));
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(picked, &n, &edges);
    const std::vector<int> list(edges, edges + n);
    GM_MEMORY_free(edges);
    for (auto _ : state) {
        int poles = 0;
        if (GM_TEST_raw_merge_edges(static_cast<int>(list.size()), list.data(), &poles) != GM_ERR_OK)
            state.SkipWithError("raw merge failed");
        benchmark::DoNotOptimize(poles);
    }
    GM_ENTITY_delete(1, &picked);
}
BENCHMARK(BM_RawMergeEdges)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
