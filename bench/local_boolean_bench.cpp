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
// whose attempt is what they measure. The Void and Split pairs are the
// other fall-backs: a plug over the first pocket's upper 3 (a union that
// closes the pocket's floor into a void) and a slab 2 thick right across
// the block between the first two rows of pockets (a cut into two lumps).
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <vector>

namespace {

constexpr double kHeight = 20.0, kPocket = 4.0, kDepth = 5.0, kPitch = 8.0, kOffset = 2.0;
// The plug stands this far above the pocket's floor; the slab is this thick.
constexpr double kPlugGap = 2.0, kSlab = 2.0;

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
        Block(n, columns);
        Tool(kOffset + (n % columns) * kPitch, kOffset + (n / columns) * kPitch, kHeight - kDepth + lift, kPocket,
             kPocket, kDepth);
    }
    // The plug over the first pocket (void) or the slab across (split).
    Part(int n, bool split) {
        const int columns = Columns(n);
        Block(n, columns);
        if (split) Tool(-1, kOffset + kPocket + 1, -1, columns * kPitch + 2, kSlab, kHeight + 2);
        else Tool(kOffset, kOffset, kHeight - kDepth + kPlugGap, kPocket, kPocket, kDepth);
    }
    void Block(int n, int columns) {
        GM_TEST_make_block(columns * kPitch, columns * kPitch, kHeight, &block);
        GM_TEST_cut_pocket_grid(block, n, columns, kPitch, kOffset, kPocket, kHeight, kDepth);
    }
    // A box tool from (x, y, z), dx by dy, dz high; then the marks.
    void Tool(double x, double y, double z, double dx, double dy, double dz) {
        const GM_vector_t pts[5] = {{{x, y, z}}, {{x + dx, y, z}}, {{x + dx, y + dy, z}}, {{x, y + dy, z}}, {{x, y, z}}};
        GM_TEST_make_polyline(5, pts, &tool);
        GM_sweep_r_t r{};
        GM_BODY_sweep(tool, GM_vector_t{{0, 0, dz}}, &r);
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
    int Cut(int function = GM_boolean_subtract) {
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = function;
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

// A plug closing a pocket into a void, a slab splitting the block: each
// answered by the whole body.
void Apart(benchmark::State& state, int local, bool split) {
    const int n = static_cast<int>(state.range(0));
    Part part(n, split);
    int previous = 0, taken0 = 0, taken1 = 0;
    GM_TEST_local_boolean(local, &previous, &taken0, nullptr);
    for (auto _ : state) {
        if (part.Cut(split ? GM_boolean_subtract : GM_boolean_unite) != GM_ERR_OK) {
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
void BM_VoidLocal(benchmark::State& state) { Apart(state, 1, false); }
void BM_VoidWholeBody(benchmark::State& state) { Apart(state, 0, false); }
void BM_SplitLocal(benchmark::State& state) { Apart(state, 1, true); }
void BM_SplitWholeBody(benchmark::State& state) { Apart(state, 0, true); }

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
PLACEMENT_SIZES(BM_VoidLocal);
PLACEMENT_SIZES(BM_VoidWholeBody);
PLACEMENT_SIZES(BM_SplitLocal);
PLACEMENT_SIZES(BM_SplitWholeBody);

}  // namespace
