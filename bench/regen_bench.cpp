// Whole-part regeneration and rollback marks.
//
// The part: a block 20 high with N square pockets 4 by 4 and 5 deep in its
// top face, each a pocket feature, regenerated whole through the host (the
// block feature first, then every pocket in order) beside the same block and
// the same cuts done one after another directly in OCCT with its default
// options. Memory figures come from the process (peak and current resident
// size, heap in use), so run one benchmark per process, e.g.
//   bench_regen_bench --benchmark_filter='BM_RegenerationMemory/300$'
// (scripts/bench_regen.sh runs each in a process of its own).
// BM_RegenerationBesideRaw runs the two in turns in one benchmark and gives
// their medians and ratio; BM_RegenerationSetOperationCheck likewise the
// regeneration with and without the boolean's check against its set operation.
//
// Marks: make a mark, change one face (an attribute on it), then delete the
// mark or go back to it, on a body of 50 faces and on one of 5,000.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// ---- process memory ----------------------------------------------------------------

// A field of /proc/self/status in MiB ("VmHWM", "VmRSS"), 0 when unknown.
double StatusMiB(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    double kib = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') {
            kib = std::atof(line + n + 1);
            break;
        }
    std::fclose(f);
    return kib / 1024.0;
}

double HeapMiB() {
    struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// ---- the part ---------------------------------------------------------------------------

constexpr double kHeight = 20.0;
constexpr double kPocket = 4.0;
constexpr double kDepth = 5.0;
constexpr double kPitch = 8.0;
constexpr double kOffset = 2.0;

// Where the pockets go: the block's side is columns * pitch + margin, the
// first pocket's corner offset from the block's.
struct Layout {
    double height, pocket, depth, pitch, offset, margin;
};
// The part drawn with the numbers above (a block of some metres).
constexpr Layout kDrawn{kHeight, kPocket, kDepth, kPitch, kOffset, 0.0};
// The plate at its real size in metres: 4 mm pockets 5 mm deep, 10 mm apart,
// 8 mm in from the edges of a plate 20 mm thick (1.01 m square for 10,000).
constexpr Layout kRealSize{0.020, 0.004, 0.005, 0.010, 0.008, 0.010};

int Columns(int n) {
    int c = 1;
    while (c * c < n) ++c;
    return c;
}

struct PocketedBlock {
    ComPtr<HostDocument> doc = HostDocument::Create();
    std::vector<ComPtr<HostFeature>> features;
    std::vector<ComPtr<HostProfile>> profiles;

    ComPtr<HostFeature> Add(const char* function, bool target, double x, double y, double w, double z, int side,
                            double distance) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + w, z});
        p->Line({x + w, y + w, z}, {x, y + w, z}).Line({x, y + w, z}, {x, y, z});
        profiles.push_back(p);
        auto f = doc->AddFeature(function, 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        if (target) {
            auto owner = doc->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, side).Value(6, distance);
        f->SetRecompute(function, std::move(args));
        features.push_back(f);
        return f;
    }

    explicit PocketedBlock(int n, const Layout& l = kDrawn) {
        const int columns = Columns(n);
        Add("JMProtrusionFunction", false, 0, 0, columns * l.pitch + l.margin, 0, 2, l.height);
        for (int k = 0; k < n; ++k)
            Add("JMCutoutFunction", true, l.offset + (k % columns) * l.pitch, l.offset + (k / columns) * l.pitch,
                l.pocket, l.height, 1, l.depth);
    }

    // The first build: every feature recomputed in order.
    bool Build() {
        for (auto& f : features)
            if (FAILED(doc->Recompute(f.Get()).status)) return false;
        return true;
    }
    // A whole regeneration: back to the start of the first feature, then
    // every feature recomputed in order.
    bool Regenerate() {
        if (FAILED(doc->Regenerate(features.front().Get()).status)) return false;
        for (size_t i = 1; i < features.size(); ++i)
            if (FAILED(doc->Recompute(features[i].Get()).status)) return false;
        // the stand-in's logs of postings and feature notes (for tests) are no part of a host
        FsClearPostings();
        FsClearFeatureNotes();
        return true;
    }
    int Faces() {
        int n = 0;
        GM_BODY_ask_faces(doc->Part()->Body(), &n, nullptr);
        return n;
    }
    double Volume() {
        double volume = 0, area = 0;
        GM_BODY_estimate_volume_and_area(doc->Part()->Body(), &volume, &area);
        return volume;
    }
};

void BM_RegeneratePocketedBlock(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    PocketedBlock part(n);
    if (!part.Build()) {
        state.SkipWithError("first build failed");
        return;
    }
    int taken0 = 0, fellBack0 = 0, taken1 = 0, fellBack1 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken0, &fellBack0);
    for (auto _ : state)
        if (!part.Regenerate()) state.SkipWithError("regeneration failed");
    GM_TEST_local_boolean(-1, nullptr, &taken1, &fellBack1);
    state.counters["faces"] = part.Faces();
    // pockets cut by the kernel's local route, and tried there but cut whole
    state.counters["local"] = double(taken1 - taken0) / double(state.iterations());
    state.counters["local_fell_back"] = double(fellBack1 - fellBack0) / double(state.iterations());
}
BENCHMARK(BM_RegeneratePocketedBlock)->Arg(10)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegeneratePocketedBlock)->Arg(100)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegeneratePocketedBlock)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

void BM_RawOcctPocketSequence(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int columns = Columns(n);
    int faces = 0;
    for (auto _ : state)
        if (GM_TEST_raw_pocket_sequence(columns * kPitch, kHeight, n, columns, kPitch, kOffset, kPocket, kDepth,
                                        &faces) != GM_ERR_OK)
            state.SkipWithError("raw cut failed");
    state.counters["faces"] = faces;
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
}
BENCHMARK(BM_RawOcctPocketSequence)->Arg(10)->Iterations(5)->Unit(benchmark::kSecond);
BENCHMARK(BM_RawOcctPocketSequence)->Arg(100)->Iterations(2)->Unit(benchmark::kSecond);
BENCHMARK(BM_RawOcctPocketSequence)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

// The two side by side in turns: each round times one whole regeneration
// and one raw sequence of the same cuts, the order swapped every round, so
// both see the same machine (a shared machine's load and clock drift move
// the two benchmarks above apart when they run one after the other). The
// counters are the medians of the rounds (thread CPU time, in seconds) and
// their ratio, library over raw.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

void BM_RegenerationBesideRaw(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    const int columns = Columns(n);
    PocketedBlock part(n);
    if (!part.Build()) {
        state.SkipWithError("first build failed");
        return;
    }
    std::vector<double> library, raw;
    int faces = 0;
    for (auto _ : state) {
        library.clear();
        raw.clear();
        for (int r = 0; r < rounds; ++r)
            for (int turn = 0; turn < 2; ++turn) {
                const bool libraryTurn = (turn == 0) == (r % 2 == 0);
                const double t0 = ThreadCpuSeconds();
                const bool ok = libraryTurn ? part.Regenerate()
                                            : GM_TEST_raw_pocket_sequence(columns * kPitch, kHeight, n, columns,
                                                                          kPitch, kOffset, kPocket, kDepth,
                                                                          &faces) == GM_ERR_OK;
                const double t = ThreadCpuSeconds() - t0;
                if (!ok) {
                    state.SkipWithError(libraryTurn ? "regeneration failed" : "raw cut failed");
                    return;
                }
                (libraryTurn ? library : raw).push_back(t);
            }
    }
    const double lib = Median(library), occt = Median(raw);
    state.counters["library_s"] = lib;
    state.counters["raw_s"] = occt;
    state.counters["ratio"] = occt > 0 ? lib / occt : 0;
    state.counters["faces"] = part.Faces();
    state.counters["raw_faces"] = faces;
}
BENCHMARK(BM_RegenerationBesideRaw)->Args({10, 21})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegenerationBesideRaw)->Args({100, 3})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegenerationBesideRaw)->Args({300, 1})->Iterations(1)->Unit(benchmark::kSecond);

// What the check of every boolean against its set operation costs the
// regeneration: each round regenerates the part once with the check and once
// without it (GM_TEST_set_operation_check), the order swapped every round.
// The counters are the medians of the rounds (thread CPU time, in seconds),
// their ratio and the share of the regeneration the check takes.
void BM_RegenerationSetOperationCheck(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int rounds = static_cast<int>(state.range(1));
    PocketedBlock part(n);
    if (!part.Build()) {
        state.SkipWithError("first build failed");
        return;
    }
    int before = 1;
    GM_TEST_set_operation_check(-1, &before);
    std::vector<double> checked, unchecked;
    for (auto _ : state) {
        checked.clear();
        unchecked.clear();
        for (int r = 0; r < rounds; ++r)
            for (int turn = 0; turn < 2; ++turn) {
                const bool checkTurn = (turn == 0) == (r % 2 == 0);
                GM_TEST_set_operation_check(checkTurn ? 1 : 0, nullptr);
                const double t0 = ThreadCpuSeconds();
                const bool ok = part.Regenerate();
                const double t = ThreadCpuSeconds() - t0;
                if (!ok) {
                    GM_TEST_set_operation_check(before, nullptr);
                    state.SkipWithError("regeneration failed");
                    return;
                }
                (checkTurn ? checked : unchecked).push_back(t);
            }
    }
    GM_TEST_set_operation_check(before, nullptr);
    const double with = Median(checked), without = Median(unchecked);
    state.counters["checked_s"] = with;
    state.counters["unchecked_s"] = without;
    state.counters["ratio"] = without > 0 ? with / without : 0;
    state.counters["check_share"] = with > 0 ? (with - without) / with : 0;
    state.counters["faces"] = part.Faces();
}
BENCHMARK(BM_RegenerationSetOperationCheck)->Args({10, 21})->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegenerationSetOperationCheck)->Args({100, 5})->Iterations(1)->Unit(benchmark::kSecond);

// Peak resident size after the first build and after three regenerations,
// and the heap in use after the first and the last regeneration (flat when
// the marks of replaced results are released, marks cost what changed and
// the session keeps nothing per tag it has handed out): ten regenerations.
void BM_RegenerationMemory(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    constexpr int rounds = 10;
    for (auto _ : state) {
        PocketedBlock part(n);
        if (!part.Build()) {
            state.SkipWithError("first build failed");
            return;
        }
        state.counters["peak_build_MiB"] = StatusMiB("VmHWM");
        for (int r = 1; r <= rounds; ++r) {
            if (!part.Regenerate()) {
                state.SkipWithError("regeneration failed");
                return;
            }
            malloc_trim(0);
            if (r == 1) {
                state.counters["heap_regen1_MiB"] = HeapMiB();
                state.counters["rss_regen1_MiB"] = StatusMiB("VmRSS");
            }
            if (r == 3) state.counters["peak_regen3_MiB"] = StatusMiB("VmHWM");
            if (r == rounds) {
                state.counters["heap_last_MiB"] = HeapMiB();
                state.counters["rss_last_MiB"] = StatusMiB("VmRSS");
                state.counters["regens"] = rounds;
            }
        }
        state.counters["faces"] = part.Faces();
    }
}
BENCHMARK(BM_RegenerationMemory)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegenerationMemory)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RegenerationMemory)->Arg(300)->Iterations(1)->Unit(benchmark::kSecond);

// The plate at its real size built whole: every feature recomputed once in
// order, as a new part is built. The counters give the faces and the volume
// (the raw sequence's closed form: the plate less N pockets), the peak
// resident size of the process and the time per pocket. N = 3,000 and
// 10,000 only in a manual run (TB_BENCH_MANUAL=1).
void BM_BuildRealSizePlate(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const Layout& l = kRealSize;
    const double side = Columns(n) * l.pitch + l.margin;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PocketedBlock part(n, l);
        state.ResumeTiming();
        const double t0 = ThreadCpuSeconds();
        if (!part.Build()) {
            state.SkipWithError("build failed");
            return;
        }
        seconds += ThreadCpuSeconds() - t0;
        state.PauseTiming();
        state.counters["faces"] = part.Faces();
        const double expected = side * side * l.height - n * l.pocket * l.pocket * l.depth;
        state.counters["volume_error"] = std::fabs(part.Volume() - expected) / expected;
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
    state.counters["ms_per_pocket"] = 1e3 * seconds / double(n * std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_BuildRealSizePlate)->Arg(100)->Arg(300)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

// The same cuts at the real size one after another directly in OCCT.
void BM_RawOcctRealSizePlate(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const Layout& l = kRealSize;
    const int columns = Columns(n);
    int faces = 0;
    for (auto _ : state)
        if (GM_TEST_raw_pocket_sequence(columns * l.pitch + l.margin, l.height, n, columns, l.pitch, l.offset,
                                        l.pocket, l.depth, &faces) != GM_ERR_OK)
            state.SkipWithError("raw cut failed");
    state.counters["faces"] = faces;
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
}
BENCHMARK(BM_RawOcctRealSizePlate)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// Peak memory of the plate built whole beside the raw sequence of the same
// cuts, in one process and one after the other: before each the free heap
// goes back to the system and the peak resident size is set back to the
// current one (/proc/self/clear_refs), so each figure is what that work
// raised the process's peak above what it held before. The raw sequence
// goes first, so nothing the library keeps counts against it. rss_*_MiB
// are the rises, ratio the library's over raw's.
bool ResetPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

void BM_RealSizePlateMemoryBesideRaw(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const Layout& l = kRealSize;
    const int columns = Columns(n);
    const double side = columns * l.pitch + l.margin;
    for (auto _ : state) {
        malloc_trim(0);
        if (!ResetPeak()) {
            state.SkipWithError("the peak resident size cannot be set back");
            return;
        }
        const double rawBefore = StatusMiB("VmRSS");
        int rawFaces = 0;
        if (GM_TEST_raw_pocket_sequence(side, l.height, n, columns, l.pitch, l.offset, l.pocket, l.depth,
                                        &rawFaces) != GM_ERR_OK) {
            state.SkipWithError("raw cut failed");
            return;
        }
        const double raw = StatusMiB("VmHWM") - rawBefore;
        malloc_trim(0);
        ResetPeak();
        const double libraryBefore = StatusMiB("VmRSS");
        int faces = 0;
        {
            PocketedBlock part(n, l);
            if (!part.Build()) {
                state.SkipWithError("build failed");
                return;
            }
            faces = part.Faces();
        }
        const double library = StatusMiB("VmHWM") - libraryBefore;
        state.counters["faces"] = faces;
        state.counters["raw_faces"] = rawFaces;
        state.counters["rss_raw_MiB"] = raw;
        state.counters["rss_library_MiB"] = library;
        state.counters["ratio"] = raw > 0 ? library / raw : 0;
    }
}
BENCHMARK(BM_RealSizePlateMemoryBesideRaw)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// ---- marks -------------------------------------------------------------------------------

// A block with pockets cut at once: 6 + 5 * pockets faces.
GM_tag_t BlockWithFaces(int faces) {
    const int pockets = (faces - 6) / 5;
    const int columns = Columns(pockets);
    GM_tag_t block = 0;
    GM_TEST_make_block(columns * kPitch, columns * kPitch, kHeight, &block);
    GM_TEST_cut_pocket_grid(block, pockets, columns, kPitch, kOffset, kPocket, kHeight, kDepth);
    return block;
}

GM_tag_t MarkAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("bench/mark", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"bench/mark", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    GM_ATTDEF_create(&sf, &d);
    return d;
}

// Make a mark, change one face (attach an attribute), then either delete the
// mark and take the attribute off again, or go back to the mark (the change
// goes) and delete it.
void MarkChange(benchmark::State& state, bool goBack) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    const GM_tag_t body = BlockWithFaces(static_cast<int>(state.range(0)));
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    if (n == 0) {
        state.SkipWithError("no body");
        return;
    }
    const GM_tag_t face = faces[n / 2];
    GM_MEMORY_free(faces);
    const GM_tag_t attdef = MarkAttdef();
    GM_tag_t partition = 0;
    GM_SESSION_ask_curr_partition(&partition);
    int value = 0;
    for (auto _ : state) {
        GM_tag_t mark = 0, attrib = 0;
        GM_PARTITION_make_pmark(partition, &mark);
        GM_ATTRIB_create_empty(face, attdef, &attrib);
        ++value;
        GM_ATTRIB_set_ints(attrib, 0, 1, &value);
        if (goBack) GM_PMARK_goto(mark);
        GM_PMARK_delete(mark);
        if (!goBack) GM_ENTITY_delete(1, &attrib);  // the face as it was for the next round
    }
    state.counters["faces"] = n;
}

void BM_MarkChangeDelete(benchmark::State& state) { MarkChange(state, false); }
BENCHMARK(BM_MarkChangeDelete)->Arg(51)->Arg(5001)->Unit(benchmark::kMicrosecond);

void BM_MarkChangeGoBack(benchmark::State& state) { MarkChange(state, true); }
BENCHMARK(BM_MarkChangeGoBack)->Arg(51)->Arg(5001)->Unit(benchmark::kMicrosecond);

// N = 1,000 takes the better part of an hour: it is there only for a manual
// run, asked for with TB_BENCH_MANUAL=1 (scripts/bench_regen.sh sets it when
// given 1000).
const bool kManualRuns = [] {
    const char* manual = std::getenv("TB_BENCH_MANUAL");
    if (!manual || std::string(manual) != "1") return false;
    benchmark::RegisterBenchmark("BM_RawOcctPocketSequence", BM_RawOcctPocketSequence)
        ->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_RegeneratePocketedBlock", BM_RegeneratePocketedBlock)
        ->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_RegenerationMemory", BM_RegenerationMemory)
        ->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_BuildRealSizePlate", BM_BuildRealSizePlate)
        ->Arg(3000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_RawOcctRealSizePlate", BM_RawOcctRealSizePlate)
        ->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("BM_RealSizePlateMemoryBesideRaw", BM_RealSizePlateMemoryBesideRaw)
        ->Arg(300)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);
    return true;
}();

}  // namespace
