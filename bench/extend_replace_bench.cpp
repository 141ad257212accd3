// Replace and extend surfaces through the relationship engine beside raw
// OCCT: the top of a 200 x 200 x 10 plate with N round holes r 1 raised 5
// by replacing it with the plane z = 15 (the whole recompute) beside the
// face's prism fused on and unified in OCCT; the quarter-arc wall r 20, h 30
// extended 10 across its straight edge, by the kernel (linear) and by an
// older feature growing the face in place, and the same quarter on a
// B-surface grown by the older features' boundary route, beside the surface
// continued by GeomLib::ExtendSurfByLength, made a face and checked.
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/extend_testkit.h>
#include <gmkernel/gm.h>
#include <gmkernel/hole_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

constexpr double kHoleRadius = 1.0;
// The replacement plane lies at kHeight + kRaise, so 10 + 5 = 15, and the direct variant passes
// the same kRaise to OCCT.
constexpr double kRaise = 5.0;

// The face of the body lying in the plane z = height.
int FaceAtHeight(int body, double height) {
    // Entries 2 and 5 of the box are its lowest and highest z. Both have to match the height,
    // which rules out the plate's sides and the hole walls: they reach the height at one end but
    // not at the other. The first match is returned.
    for (int f : bench_plate::Faces(body)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        if (std::fabs(b.coord[2] - height) < 1e-6 && std::fabs(b.coord[5] - height) < 1e-6) return f;
    }
    // Zero stands for no such face; the callers pass the result on without testing it, so the
    // height has to be one where the body has a flat face.
    return 0;
}

// The plate with n holes through it on a square grid.
int CutHoles(int body, int n) {
    // Without holes the grid call is skipped and the plate stays plain, which is the Arg(0) case.
    if (n == 0) return GM_ERR_OK;
    // Finds the smallest square grid with room for n holes: n = 10 stops at 4 columns (16 places),
    // n = 100 at exactly 10.
    int columns = 1;
    while (columns * columns < n) ++columns;
    // Dividing by one more than the column count keeps the grid shorter than the side. On the 200
    // mm side, 4 columns get a pitch of 40 and span 120; 10 columns get about 18.2 and span about
    // 164. Both pitches are far above the hole diameter of 2, so neighbouring holes stay apart.
    const double pitch = bench_plate::kSide / (columns + 1);
    return GM_TEST_cut_hole_grid(body, n, columns, pitch, pitch, kHoleRadius, bench_plate::kHeight,
                                 bench_plate::kHeight);
}

// Builds the message from both results of a recompute. The callers take c_str() of the returned
// temporary, which lives until the end of the SkipWithError statement.
std::string Failure(const char* what, const RecomputeResult& r) {
    return std::string(what) + " failed: status " + std::to_string(r.status) + ", feature error " +
           std::to_string(r.featureError);
}

void BM_ReplacePlateTop(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Each iteration builds a new document and plate off the clock, so every timed recompute
        // starts from the same unraised geometry.
        state.PauseTiming();
        bench_plate::PostPlateDocument part(0);
        // The holes are cut straight into the plate's body and not added as features, so the
        // recompute timed below is that of the replace feature on a body that already has them.
        // The body is asked for once part.ok holds.
        if (!part.ok || CutHoles(part.Body(), n) != GM_ERR_OK) {
            state.SkipWithError("plate failed");
            // SkipWithError does not end a range-based benchmark loop by itself, so each failure
            // path has to break out.
            break;
        }
        // The top face is looked up after the holes are cut, so the tag belongs to the face as the
        // feature will meet it.
        auto faces = part.doc->AddSelection({FaceAtHeight(part.Body(), bench_plate::kHeight)});
        auto plane = part.doc->AddRefPlane(
            MakePlaneRecord({0, 0, bench_plate::kHeight + kRaise}, {0, 0, 1}, {1, 0, 0}));
        auto replace = part.doc->AddFeature("JMReplaceSurfaceAssocFunction", 35, 7);
        // Slots 0 to 3 carry the feature itself, the body's owner, the faces to replace and the
        // new plane. Each pointer is cast to the interface whose iid is passed beside it, and the
        // two must be changed together. Slots 4 and 5 are left unset.
        auto args = std::make_unique<ArgTable>(6);
        args->Set(0, static_cast<IJFeature*>(replace.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(part.plate.Get()), IJBodyOwner::iid);
        args->Set(2, static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid);
        args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        // The feature takes over the argument table here, so all slots must be filled before this
        // call; args is null afterwards.
        replace->SetRecompute("JMReplaceSurfaceAssocFunction", std::move(args));
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(replace.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(Failure("replace", r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_ReplacePlateTop)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReplacePlateTopDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t plate = 0;
        // The plate comes from the test kit with the same sizes and the same CutHoles as the
        // feature variant, so the two benchmarks work on like geometry for equal n.
        if (GM_TEST_make_block(bench_plate::kSide, bench_plate::kSide, bench_plate::kHeight, &plate) != GM_ERR_OK ||
            CutHoles(plate, n) != GM_ERR_OK) {
            state.SkipWithError("plate failed");
            break;
        }
        const int top = FaceAtHeight(plate, bench_plate::kHeight);
        state.ResumeTiming();
        int faces = 0;
        double volume = 0;
        if (GM_TEST_raw_raise_face(plate, top, kRaise, &faces, &volume) != GM_ERR_OK) {
            state.SkipWithError("OCCT raise failed");
            break;
        }
        // The volume is not used otherwise; this keeps the compiler from treating the result as
        // dead.
        benchmark::DoNotOptimize(volume);
    }
}
BENCHMARK(BM_ReplacePlateTopDirect)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The quarter-arc wall and an extend feature of its straight edge.
struct ArcWall {
    // Declared first, so it is destroyed last, after the references in wall, extend and keep have
    // been released.
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> wall, extend;
    // Holds references to the profile and the selections, which are otherwise held by local
    // variables. They are needed beyond those methods, because a recompute started later reads the
    // arguments that name them.
    std::vector<ComPtr<IUnknown>> keep;
    // Zero until the wall's recompute succeeds; callers test it to learn whether the constructor
    // worked.
    int body = 0;

    ArcWall() {
        auto arc = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // The arc joins (20, 0) and (0, 20) about the origin. Extruding it along z gives two
        // straight edges, at x = 20, y = 0 and at x = 0, y = 20; StraightEdge looks for the first.
        arc->Arc({20, 0, 0}, {0, 20, 0}, {0, 0, 0});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(arc.Get())));
        wall = doc->AddFeature("JMExtrudedSurfaceAssocFunc", 33, 5);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(arc.Get()), IJProfile::iid, 0}});
        args->Value(3, kExtentFinite).Value(4, kSideRight).Value(5, 30).Value(10, 170);
        wall->SetRecompute("JMExtrudedSurfaceAssocFunc", std::move(args));
        const RecomputeResult r = doc->Recompute(wall.Get());
        body = SUCCEEDED(r.status) ? r.resultEntity : 0;
    }
    int Face() const { return body ? bench_plate::Faces(body).front() : 0; }
    // Finds the edge by its box: x must be 20 and y must be 0 at both ends of the box. The arc
    // edges fail because their x runs from 0 to 20, and the other straight edge because its x is
    // 0. Returns 0 when no edge fits.
    int StraightEdge() const {
        int n = 0;
        GM_tag_t* edges = nullptr;
        GM_BODY_ask_edges(body, &n, &edges);
        int found = 0;
        for (int i = 0; i < n; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(edges[i], &b);
            if (std::fabs(b.coord[0] - 20) < 1e-6 && std::fabs(b.coord[3] - 20) < 1e-6 &&
                std::fabs(b.coord[1]) < 1e-6 && std::fabs(b.coord[4]) < 1e-6)
                found = edges[i];
        }
        GM_MEMORY_free(edges);
        return found;
    }
    // Sets the extend feature up without running it; the caller recomputes it under the clock. The
    // wall must have been built, since the edge and face are looked up on its body.
    void Extend(int version, int type) {
        auto args = std::make_unique<ArgTable>(10);
        extend = doc->AddFeature("QXExtendSurfaceAssocFunction", 34, version);
        args->Set(0, static_cast<IJFeature*>(extend.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(wall.Get()), IJFeature::iid);
        auto edges = doc->AddSelection({StraightEdge()});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(edges.Get())));
        // Versions below 2 also get the face, in slot 2. From version 2 on that slot stays empty
        // and the edge in slot 3 is the whole selection.
        if (version < 2) {
            auto faces = doc->AddSelection({Face()});
            keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(faces.Get())));
            args->List(2, {{static_cast<IJTopoProxy*>(faces.Get()), IJTopoProxy::iid, 0}});
        }
        args->List(3, {{static_cast<IJTopoProxy*>(edges.Get()), IJTopoProxy::iid, 0}});
        args->Value(4, 10).Value(5, type);
        extend->SetRecompute("QXExtendSurfaceAssocFunction", std::move(args));
    }
};

// version 2 type 184: the kernel's linear shape; version 1 type 113: the
// face grown in place.
void BM_ExtendArcWall(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int version = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ArcWall part;
        // The edge is checked here because Extend puts whatever StraightEdge returns into the
        // selection, even 0.
        if (!part.body || !part.StraightEdge()) {
            state.SkipWithError("wall failed");
            break;
        }
        part.Extend(version, version >= 2 ? 184 : 113);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.extend.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(Failure("extend", r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_ExtendArcWall)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ExtendArcWallDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ArcWall part;
        if (!part.body) {
            state.SkipWithError("wall failed");
            break;
        }
        // The wall is made by the same feature as in BM_ExtendArcWall, off the clock, so both
        // start from the same kind of face.
        const int face = part.Face();
        state.ResumeTiming();
        double area = 0;
        if (GM_TEST_raw_extend_face(face, 10, 1, &area) != GM_ERR_OK) {
            state.SkipWithError("OCCT extension failed");
            break;
        }
        benchmark::DoNotOptimize(area);
    }
}
BENCHMARK(BM_ExtendArcWallDirect)->Unit(benchmark::kMillisecond);

// The same quarter as a one-face sheet on its B-surface form grown 10 across
// its straight edge by the older features' boundary route (the library's
// own B-surface extension and the replacement in place): type 113 natural,
// 31 linear. Beside it: BM_ExtendArcWallDirect.
void BM_ExtendBsurfQuarter(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    using ModifyBoundaries = HRESULT (*)(IUnknown*, int*, int, int, int*, TAG_LIST*, double, int, bool, bool*);
    // The cast is unchecked: ModifyBoundaries has to match the exported function's parameters
    // exactly, or the call below passes garbage.
    auto modify = reinterpret_cast<ModifyBoundaries>(ReFindExport("QXModifyBoundaries"));
    if (!modify) {
        state.SkipWithError("QXModifyBoundaries not exported");
        return;
    }
    const int type = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        GM_CYL_sf_t sf{GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, 20};
        GM_tag_t cyl = 0, bsurf = 0, sheet = 0;
        GM_logical_t exact = 0;
        GM_uvbox_t box{};
        // A non-zero code from any call ends the chain, so no later call works on a tag that was
        // not made. The sheet is bounded by the box asked from the B-surface itself, not by the
        // one given for the cylinder, so it does not rely on the two parametrisations agreeing.
        if (GM_CYL_create(&sf, &cyl) || GM_SURF_make_bsurf(cyl, GM_uvbox_t{{0, 0, M_PI / 2, 30}}, 1e-6, &bsurf, &exact) ||
            GM_SURF_ask_uvbox(bsurf, &box) || GM_SURF_make_sheet_body(bsurf, box, &sheet)) {
            state.SkipWithError("sheet failed");
            break;
        }
        TAG_LIST edges;
        int n = 0;
        GM_tag_t* all = nullptr;
        GM_BODY_ask_edges(sheet, &n, &all);
        for (int i = 0; i < n; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(all[i], &b);
            // The same test as in ArcWall::StraightEdge: angle 0 of the cylinder lies at x = 20, y
            // = 0.
            if (std::fabs(b.coord[0] - 20) < 1e-6 && std::fabs(b.coord[3] - 20) < 1e-6 &&
                std::fabs(b.coord[1]) < 1e-6 && std::fabs(b.coord[4]) < 1e-6)
                edges.Add(all[i]);
        }
        GM_MEMORY_free(all);
        // The call takes the body's tag by address, so it gets a copy and sheet keeps the tag for
        // the deletion below.
        int body = sheet, error = 0;
        bool passed = false;
        state.ResumeTiming();
        if (FAILED(modify(nullptr, &body, -1, 1, &error, &edges, 10, type, false, &passed))) {
            state.SkipWithError("extension failed");
            break;
        }
        // The deletion is kept off the clock. Timing must be resumed before the iteration ends,
        // because the next one begins by pausing a running timer.
        state.PauseTiming();
        GM_ENTITY_delete(1, &sheet);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExtendBsurfQuarter)->Arg(113)->Arg(31)->Unit(benchmark::kMillisecond);

}  // namespace
