// One more pocket in a block that has N: the kernel layer's boolean with
// its local route (only the faces near the tool), the same boolean of the
// whole body (route off), and the same cut directly in OCCT
// (BRepAlgoAPI_Cut, non-destructive as the layer runs it, no tags or
// history), in one run. The part is the regeneration benchmark's: a block
// 20 high with square pockets 4 by 4 and 5 deep on a pitch of 8; the new
// pocket goes into the first free cell, flush with the top. Each timed
// boolean is undone by going back to a rollback mark made before it, so
// every iteration cuts the same pocket into the same block. N = 1,000 runs
// three cuts; one size alone:
//   bench_local_boolean_bench --benchmark_filter='/1000/'
// The Miss and Touch pairs lift the same tool off the top face by 5e-5 (a
// tool that misses by more than the tolerance) or onto it (standing on the
// face, nothing to cut): the cases the local route leaves to the whole body,
// whose attempt is what they measure.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <vector>

namespace {

constexpr double kHeight = 20.0, kPocket = 4.0, kDepth = 5.0, kPitch = 8.0, kOffset = 2.0;

int Columns(int n) {
    int c = 1;
    while (c * c < n + 1) ++c;
    return c;
}

struct Part {
    GM_tag_t block = 0, tool = 0, mark = 0;
    int faces = 0;

    explicit Part(int n, double lift = 0.0) {
        const int columns = Columns(n);
        GM_TEST_make_block(columns * kPitch, columns * kPitch, kHeight, &block);
        GM_TEST_cut_pocket_grid(block, n, columns, kPitch, kOffset, kPocket, kHeight, kDepth);
        const double x = kOffset + (n % columns) * kPitch, y = kOffset + (n / columns) * kPitch,
                     z = kHeight - kDepth + lift;
        const GM_vector_t pts[5] = {{{x, y, z}}, {{x + kPocket, y, z}}, {{x + kPocket, y + kPocket, z}},
                                    {{x, y + kPocket, z}}, {{x, y, z}}};
        GM_TEST_make_polyline(5, pts, &tool);
        GM_sweep_r_t r{};
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, kDepth}}, &r);
        GM_sweep_r_f(&r);
        Valid();
        GM_tag_t partition = 0;
        GM_SESSION_ask_curr_partition(&partition);
        GM_PARTITION_make_pmark(partition, &mark);
        GM_BODY_ask_faces(block, &faces, nullptr);
    }
    // Target and tool known valid, as a feature's are (the check of a shape
    // that passed lately costs nothing; the layer keeps the last few, so the
    // tool is checked first lest noting it push the block out).
    void Valid() {
        int n = 0;
        GM_BODY_check(tool, &n, nullptr);
        GM_BODY_check(block, &n, nullptr);
    }
    int Cut() {
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.side = GM_boolean_keep_both;
        o.check_result = 1;
        o.tolerance = 1e-5;
        GM_track_r_t track{};
        GM_boolean_r_t results{};
        const int err = GM_BODY_boolean(block, 1, &tool, &o, &track, &results);
        GM_track_r_f(&track);
        GM_boolean_r_f(&results);
        return err;
    }
    void Undo() {
        GM_PMARK_goto(mark);
        Valid();
    }
};

// The tool's lift off the pocket's place: a pocket, a miss, a touch.
constexpr double kMissLift = kDepth + 5e-5, kTouchLift = kDepth;

void Layer(benchmark::State& state, int local, double lift = 0.0) {
    const int n = static_cast<int>(state.range(0));
    Part part(n, lift);
    int previous = 0, taken0 = 0, taken1 = 0;
    GM_TEST_local_boolean(local, &previous, &taken0, nullptr);
    for (auto _ : state) {
        // a pocket is cut; off the top there is nothing to cut (5072, or done
        // with the body unchanged where the tool stands on the face)
        const int err = part.Cut();
        if (err != GM_ERR_OK && (lift == 0.0 || err != GM_ERR_bool_accepted)) {
            state.SkipWithError("boolean failed");
            break;
        }
        state.PauseTiming();
        part.Undo();
        state.ResumeTiming();
    }
    GM_TEST_local_boolean(previous, nullptr, &taken1, nullptr);
    state.counters["faces"] = part.faces;
    state.counters["local_share"] = double(taken1 - taken0) / double(state.iterations());
}

void BM_PocketLocal(benchmark::State& state) { Layer(state, 1); }
void BM_PocketWholeBody(benchmark::State& state) { Layer(state, 0); }
void BM_MissLocal(benchmark::State& state) { Layer(state, 1, kMissLift); }
void BM_MissWholeBody(benchmark::State& state) { Layer(state, 0, kMissLift); }
void BM_TouchLocal(benchmark::State& state) { Layer(state, 1, kTouchLift); }
void BM_TouchWholeBody(benchmark::State& state) { Layer(state, 0, kTouchLift); }

void BM_PocketRawOcct(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Part part(n);
    int faces = 0;
    for (auto _ : state)
        if (GM_TEST_raw_subtract(part.block, 1, &part.tool, &faces) != GM_ERR_OK) state.SkipWithError("raw cut failed");
    state.counters["faces"] = faces;
}

#define POCKET_SIZES(b) \
    BENCHMARK(b)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime(); \
    BENCHMARK(b)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()

POCKET_SIZES(BM_PocketLocal);
POCKET_SIZES(BM_PocketWholeBody);
POCKET_SIZES(BM_PocketRawOcct);

#define PLACEMENT_SIZES(b) \
    BENCHMARK(b)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()

PLACEMENT_SIZES(BM_MissLocal);
PLACEMENT_SIZES(BM_MissWholeBody);
PLACEMENT_SIZES(BM_TouchLocal);
PLACEMENT_SIZES(BM_TouchWholeBody);

}  // namespace
