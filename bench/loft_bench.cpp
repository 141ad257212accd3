// The library's own skinning (JMCreateLoftBody) through n sections of k
// edges beside OCCT's loft through the same wires in the same run
// (GM_TEST_raw_loft: BRepOffsetAPI_ThruSections, ruled for two sections,
// smoothed for more), and the two-way wire compatibility as k grows.
#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <tarnbrook/loft_records.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using CreateLoftBody = int (*)(int, QX_PROFILE_CVS*, int, QX_SKIN_OUT*, int);
using FreeSkinOut = void (*)(QX_SKIN_OUT*);
using MakeCompatible = long (*)(int, QX_PROFILE_CVS*, int);

// A pointer stays null when the library cannot be loaded or lacks the symbol.
struct Library {
    CreateLoftBody create = nullptr;
    FreeSkinOut release = nullptr;
    MakeCompatible compatible = nullptr;
};

// Loads the library once, on the first call, and keeps the result in a static. The handle is never
// closed, so the function pointers stay usable until the process ends.
const Library& Lib() {
    static Library lib = [] {
        Library l;
        char exe[4096] = {0};
        // readlink adds no terminating zero, so the string is built from the length it returns.
        // The library is found relative to the executable, not the working directory: /x/bench/a
        // gives /x/bench/../lib/libtarnbrook.so.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
        dir = dir.substr(0, dir.rfind('/'));
        void* h = dlopen((dir + "/../lib/libtarnbrook.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) return l;
        l.create = reinterpret_cast<CreateLoftBody>(dlsym(h, "JMCreateLoftBody"));
        l.release = reinterpret_cast<FreeSkinOut>(dlsym(h, "JMFreeSkinOut"));
        l.compatible = reinterpret_cast<MakeCompatible>(dlsym(h, "JMMakeWiresCompatibleBothWays"));
        return l;
    }();
    return lib;
}

// A regular k-gon wire of the radius at height z, turned by the angle.
int Polygon(int k, double radius, double z, double turn = 0) {
    std::vector<GM_vector_t> pts;
    // Runs to k inclusive so the polyline closes. The i % k makes the last point exactly equal to
    // the first, where the sine of a rounded 2 pi would not be exactly 0. For k = 4 the angles are
    // 0, 90, 180, 270 and 0 degrees, plus the turn.
    for (int i = 0; i <= k; ++i) {
        const double a = turn + 2 * M_PI * (i % k) / k;
        pts.push_back(GM_vector_t{{radius * std::cos(a), radius * std::sin(a), z}});
    }
    int w = 0;
    GM_TEST_make_polyline((int)pts.size(), pts.data(), &w);
    return w;
}

// Copies the wire's edge tags into a block from GM_MEMORY_alloc, which the caller must release
// with GM_MEMORY_free. The tags name edges of the wire, so the wire has to outlive the section.
QX_PROFILE_CVS SectionOf(int wire) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    GM_BODY_ask_edges(wire, &n, &edges);
    QX_PROFILE_CVS s{};
    void* p = nullptr;
    GM_MEMORY_alloc(sizeof(int) * (size_t)n, &p);
    std::memcpy(p, edges, sizeof(int) * (size_t)n);
    GM_MEMORY_free(edges);
    s.count = n;
    s.curves = static_cast<int*>(p);
    s.sense = 1;
    return s;
}

// n sections of k edges, the radius waving along the height.
std::vector<int> Wires(int n, int k) {
    std::vector<int> w;
    // The radius stays between 7 and 13: section 0 has 10 at height 0, section 1 about 11.93 at
    // height 5.
    for (int i = 0; i < n; ++i) w.push_back(Polygon(k, 10.0 + 3.0 * std::sin(0.7 * i), 5.0 * i));
    return w;
}

// Wires and sections are built once and serve every iteration; only the create call is timed.
void BM_OwnSkinning(benchmark::State& state) {
    const Library& lib = Lib();
    if (!lib.create) {
        state.SkipWithError("the library offers no JMCreateLoftBody");
        return;
    }
    const int n = (int)state.range(0), k = (int)state.range(1);
    const std::vector<int> wires = Wires(n, k);
    std::vector<QX_PROFILE_CVS> s;
    for (int w : wires) s.push_back(SectionOf(w));
    for (auto _ : state) {
        QX_SKIN_OUT out{};
        if (lib.create(n, s.data(), 0, &out, 0) != 0) {
            state.SkipWithError("skinning failed");
            break;
        }
        state.PauseTiming();
        // The sheet tags are read through out.sheetList before out is released, then used to
        // delete the bodies, so results do not pile up from one iteration to the next.
        std::vector<int> sheets((size_t)out.sheetCount);
        int pos = 1, cnt = out.sheetCount, ifail = 0;
        GTTGLI(&out.sheetList, &pos, &cnt, sheets.data(), &ifail);
        lib.release(&out);
        GM_ENTITY_delete((int)sheets.size(), sheets.data());
        state.ResumeTiming();
    }
    // This is k itself, one face per polygon side, not a count taken from the sheets.
    state.counters["faces"] = k;
    for (auto& x : s) GM_MEMORY_free(x.curves);
    GM_ENTITY_delete((int)wires.size(), wires.data());
}

void BM_RawOcctLoft(benchmark::State& state) {
    const int n = (int)state.range(0), k = (int)state.range(1);
    const std::vector<int> wires = Wires(n, k);
    int faces = 0;
    for (auto _ : state)
        if (GM_TEST_raw_loft(n, wires.data(), n == 2, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT's loft failed");
            break;
        }
    state.counters["faces"] = faces;
    GM_ENTITY_delete((int)wires.size(), wires.data());
}

// The sections are rebuilt with the timer paused, so each call starts from k edges against k + 1,
// the second wire turned by 0.1 radians.
void BM_CompatibleBothWays(benchmark::State& state) {
    const Library& lib = Lib();
    if (!lib.compatible) {
        state.SkipWithError("the library offers no JMMakeWiresCompatibleBothWays");
        return;
    }
    const int k = (int)state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<int> wires = {Polygon(k, 10, 0), Polygon(k + 1, 8, 10, 0.1)};
        std::vector<QX_PROFILE_CVS> s = {SectionOf(wires[0]), SectionOf(wires[1])};
        state.ResumeTiming();
        lib.compatible(2, s.data(), 0);
        state.PauseTiming();
        // Read after the call, so it shows the edge count the first section was left with.
        state.counters["edges"] = s[0].count;
        for (auto& x : s) GM_MEMORY_free(x.curves);
        GM_ENTITY_delete(2, wires.data());
        // The timer must be running again here, because the next pass opens with PauseTiming.
        state.ResumeTiming();
    }
}

}  // namespace

// Six runs, each n with each k; the raw loft below takes the same grid so that the rows pair up.
BENCHMARK(BM_OwnSkinning)->ArgsProduct({{2, 10, 50}, {4, 16}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawOcctLoft)->ArgsProduct({{2, 10, 50}, {4, 16}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompatibleBothWays)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
