// The kernel layer's common enquiries and its rollback marks on a body with
// 1,000 faces, beside the raw OCCT work they stand for.
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times enquiries, rollback marks and copies on one large prism, next to raw calls on the same
// body. big() builds the prism on first use, in a partition of its own, and the benchmarks share
// it along with its lists of face and edge tags. Those that change the body return to a mark, and
// BM_CopyBody deletes its copy, so that the next benchmark meets the same body; a new one has to
// do likewise or the stored tags and counts may no longer fit.
struct Big {
    GM_tag_t partition = 0;
    GM_tag_t body = 0;
    std::vector<GM_tag_t> faces, edges;
};

// A 998-sided prism: 1,000 faces, 2,994 edges, 1,996 vertices.
Big& big() {
    // The benchmarks call big() ahead of their loops, so whichever runs first does not count the
    // building in its time.
    static Big b = [] {
        Big x;
        GM_PARTITION_create_empty(&x.partition);
        // Made current before the prism is created, so that the body belongs to this partition and
        // the marks made on it cover the body's changes.
        GM_PARTITION_set_current(x.partition);
        GM_TEST_make_prism(998, 1.0, 1.0, &x.body);
        int n = 0;
        GM_tag_t* a = nullptr;
        GM_BODY_ask_faces(x.body, &n, &a);
        // The tags are copied out because the returned array is freed next, and n and a are then
        // used again for the edges.
        x.faces.assign(a, a + n);
        GM_MEMORY_free(a);
        GM_BODY_ask_edges(x.body, &n, &a);
        x.edges.assign(a, a + n);
        GM_MEMORY_free(a);
        return x;
    }();
    return b;
}

void BM_BodyAskFaces(benchmark::State& state) {
    const GM_tag_t body = big().body;
    for (auto _ : state) {
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        benchmark::DoNotOptimize(faces);
        GM_MEMORY_free(faces);
    }
}
BENCHMARK(BM_BodyAskFaces);

// The counterpart of BM_BodyAskFaces, but it yields only a count, so there is no array to free.
void BM_RawMapShapesFaces(benchmark::State& state) {
    const GM_tag_t body = big().body;
    for (auto _ : state) {
        int n = 0;
        GM_TEST_raw_count_faces(body, &n);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RawMapShapesFaces);

void BM_FaceAskEdges(benchmark::State& state) {
    const GM_tag_t face = big().faces.front();
    for (auto _ : state) {
        int n = 0;
        GM_tag_t* edges = nullptr;
        GM_FACE_ask_edges(face, &n, &edges);
        benchmark::DoNotOptimize(edges);
        GM_MEMORY_free(edges);
    }
}
BENCHMARK(BM_FaceAskEdges);

void BM_RawFirstFaceEdges(benchmark::State& state) {
    const GM_tag_t body = big().body;
    for (auto _ : state) {
        int n = 0;
        GM_TEST_raw_first_face_edges(body, &n);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_RawFirstFaceEdges);

// Per-entity enquiries over every entity of the body.
void BM_AllFacesSurfAndClass(benchmark::State& state) {
    const Big& b = big();
    for (auto _ : state) {
        for (GM_tag_t f : b.faces) {
            GM_tag_t surf = 0;
            int cls = 0;
            GM_FACE_ask_surf(f, &surf);
            GM_ENTITY_ask_class(surf, &cls);
            benchmark::DoNotOptimize(cls);
        }
    }
    // Items are faces, 1,000 to an iteration, so the reported rate is per face and covers two
    // calls.
    state.SetItemsProcessed(state.iterations() * (int64_t)b.faces.size());
}
BENCHMARK(BM_AllFacesSurfAndClass);

void BM_AllEdgesVerticesAndFins(benchmark::State& state) {
    const Big& b = big();
    for (auto _ : state) {
        for (GM_tag_t e : b.edges) {
            GM_tag_t v[2];
            GM_EDGE_ask_vertices(e, v);
            GM_tag_t fin = 0;
            GM_logical_t positive = 0;
            GM_EDGE_ask_first_fin(e, &fin);
            GM_FIN_is_positive(fin, &positive);
            benchmark::DoNotOptimize(positive);
        }
    }
    // Items are edges, 2,994 to an iteration, each covering three calls.
    state.SetItemsProcessed(state.iterations() * (int64_t)b.edges.size());
}
BENCHMARK(BM_AllEdgesVerticesAndFins);

// Nothing changes between making and deleting the mark, so this is the cost of a mark on its own.
void BM_MakeAndDeleteMark(benchmark::State& state) {
    const Big& b = big();
    for (auto _ : state) {
        GM_tag_t mark = 0;
        GM_PARTITION_make_pmark(b.partition, &mark);
        GM_PMARK_delete(mark);
    }
}
BENCHMARK(BM_MakeAndDeleteMark);

// A change and the return to the mark: reverse one edge, go back.
void BM_ChangeAndGotoMark(benchmark::State& state) {
    const Big& b = big();
    GM_tag_t mark = 0;
    // One mark serves the whole loop and must precede the first change. Each pass returns to it,
    // so every reversal starts from the same edge direction.
    GM_PARTITION_make_pmark(b.partition, &mark);
    for (auto _ : state) {
        GM_EDGE_reverse(b.edges.front());
        GM_PMARK_goto(mark);
    }
    // Deleted after the last return, so the shared partition carries no mark into later
    // benchmarks.
    GM_PMARK_delete(mark);
}
BENCHMARK(BM_ChangeAndGotoMark);

void BM_RawDeepCopyOfShape(benchmark::State& state) {
    const GM_tag_t body = big().body;
    for (auto _ : state) GM_TEST_raw_copy_shape(body);
}
BENCHMARK(BM_RawDeepCopyOfShape)->Unit(benchmark::kMillisecond);

// A change of shape with tags carried over: a move of the whole body (new
// shape, history, topology rebuilt) and back to the mark.
void BM_TransformAndGotoMark(benchmark::State& state) {
    const Big& b = big();
    GM_tag_t mark = 0, move = 0;
    // Made before the mark, so the state returned to already contains the translation and its tag
    // can be used in every pass.
    GM_TEST_make_translation(GM_vector_t{{0, 0, 1}}, &move);
    GM_PARTITION_make_pmark(b.partition, &mark);
    for (auto _ : state) {
        GM_BODY_transform(b.body, move, 1e-8, nullptr, nullptr);
        // Without the return the body would climb by 1 in z with each pass.
        GM_PMARK_goto(mark);
    }
    GM_PMARK_delete(mark);
}
BENCHMARK(BM_TransformAndGotoMark)->Unit(benchmark::kMillisecond);

void BM_CopyBody(benchmark::State& state) {
    const Big& b = big();
    for (auto _ : state) {
        GM_tag_t copy = 0;
        GM_ENTITY_copy(b.body, &copy);
        // Deletion is part of the measured time, and keeps copies of 1,000 faces from piling up in
        // the session.
        GM_ENTITY_delete(1, &copy);
    }
}
BENCHMARK(BM_CopyBody)->Unit(benchmark::kMillisecond);

}  // namespace
