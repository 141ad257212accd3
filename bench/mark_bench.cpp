// A rollback mark made right after one more pocket in a block that has N,
// as a regeneration makes one before each feature: the mark empties the
// shell and the top face the pocket replaced (the
// versions only marks hold keep their long lists as runs shared between
// versions), beside the same mark with every shape kept whole
// (TARNBROOK_MARKED_SHAPES=0: no emptying, the lists kept in full). The part
// is the regeneration benchmark's: a block 20 high with square pockets 4 by
// 4 and 5 deep on a pitch of 8 (room left for the pockets the run adds); each
// iteration cuts the next pocket, untimed, then makes the mark, timed. The
// marks stay (a part's history): going back to one would make the next mark
// count the version it brings back anew, which a regeneration never does.
// N = 1,000 alone:
//   bench_mark_bench --benchmark_filter='/1000/'
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_session.h>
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

GM_tag_t PocketTool(int n, int columns) {
    const double x = kOffset + (n % columns) * kPitch, y = kOffset + (n / columns) * kPitch;
    const double z = kHeight - kDepth;
    const GM_vector_t pts[5] = {
        {{x, y, z}}, {{x + kPocket, y, z}}, {{x + kPocket, y + kPocket, z}}, {{x, y + kPocket, z}}, {{x, y, z}}};
    GM_tag_t tool = 0;
    GM_TEST_make_polyline(5, pts, &tool);
    GM_sweep_r_t r{};
    GM_BODY_sweep(tool, GM_vector_t{{0, 0, kDepth}}, &r);
    GM_sweep_r_f(&r);
    return tool;
}

constexpr int kIterations = 40;
// Pockets cut, each with its mark, before the timing starts: the first marks
// after the grid count the block's version from its records once.
constexpr int kWarmUp = 3;

void Mark(benchmark::State& state, int mode) {
    const int n = static_cast<int>(state.range(0));
    int modeBefore = 1, localBefore = 1;
    GM_TEST_marked_shapes(mode, &modeBefore, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    const int columns = Columns(n + kWarmUp + kIterations);
    GM_tag_t block = 0, partition = 0, before = 0;
    GM_TEST_make_block(columns * kPitch, columns * kPitch, kHeight, &block);
    GM_TEST_cut_pocket_grid(block, n, columns, kPitch, kOffset, kPocket, kHeight, kDepth);
    GM_SESSION_ask_curr_partition(&partition);
    GM_PARTITION_make_pmark(partition, &before);
    std::vector<GM_tag_t> marks;
    int cell = n;
    const auto cut = [&] {
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        o.function = GM_boolean_subtract;
        o.side = GM_boolean_keep_both;
        o.check_result = 1;
        o.tolerance = 1e-5;
        GM_tag_t tool = PocketTool(cell++, columns);
        return GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr) == GM_ERR_OK;
    };
    for (int k = 0; k < kWarmUp; ++k) {
        cut();
        GM_PARTITION_make_pmark(partition, &marks.emplace_back());
    }
    int emptied0 = 0, emptied1 = 0;
    GM_TEST_marked_shapes(-1, nullptr, &emptied0, nullptr, nullptr, nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        if (!cut()) {
            state.SkipWithError("boolean failed");
            break;
        }
        state.ResumeTiming();
        GM_PARTITION_make_pmark(partition, &marks.emplace_back());
    }
    GM_TEST_marked_shapes(-1, nullptr, &emptied1, nullptr, nullptr, nullptr);
    state.counters["faces"] = 6 + 5 * cell;
    state.counters["emptied"] = static_cast<double>(emptied1 - emptied0) / static_cast<double>(state.iterations());
    for (GM_tag_t m : marks) GM_PMARK_delete(m);
    GM_PMARK_delete(before);
    GM_ENTITY_delete(1, &block);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    GM_TEST_marked_shapes(modeBefore, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void BM_MarkAfterPocket(benchmark::State& state) { Mark(state, 1); }
void BM_MarkAfterPocketKeptWhole(benchmark::State& state) { Mark(state, 0); }

}  // namespace

BENCHMARK(BM_MarkAfterPocket)->Arg(100)->Arg(300)->Arg(1000)->Iterations(kIterations)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarkAfterPocketKeptWhole)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(kIterations)
    ->Unit(benchmark::kMicrosecond);
