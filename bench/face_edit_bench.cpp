// Face moves through the relationship engine: the top face of a 40 x 30 x 10
// block moved 5 along its normal (the whole recompute) beside the same face
// offset directly in OCCT (BRepOffset_MakeOffset with SetOffsetOnFace), and
// the side face x = 0 of a block carrying N pockets moved out by 1 beside the
// same offset in OCCT, to show how the cost grows with the part.
#include "bench_common.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

// The face of the body whose centre is nearest the point.
int NearestFace(int body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    int best = 0;
    // Larger than any real distance here, so the first face measured always replaces it. The
    // result is 0 only for a body without faces.
    double bestD = 1e300;
    for (int i = 0; i < n; ++i) {
        GM_mass_props_o_t o{};
        o.o_t_version = 2;
        // Asks for the amount and the centre and leaves out the moments of inertia; the outputs
        // that are not wanted are passed as null below.
        o.mass = GM_MASS_amount;
        o.c_of_g = GM_MASS_c_of_g_yes;
        o.m_of_i = GM_MASS_m_of_i_no;
        double amount = 0, mass = 0;
        GM_vector_t c{};
        GM_TOPOL_eval_mass_props(1, &faces[i], 0.999, &o, &amount, &mass, &c, nullptr, nullptr);
        // For a face the centre is that of its area, so a point given at the middle of a plain
        // rectangular face has distance 0. On the 40 x 30 x 10 block the point (20, 15, 10) hits
        // the top exactly, while the next nearest, the bottom, is 10 away.
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        // The strict comparison keeps the first of several equally near faces, so a query point
        // should favour one face clearly.
        if (d < bestD) bestD = d, best = faces[i];
    }
    GM_MEMORY_free(faces);
    return best;
}

// A block by a finite protrusion, and a move of one of its faces along the
// face's own normal.
struct MovePart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> block, move;
    // Keeps the profile and the selections referenced after the methods that made them return,
    // since the features' arguments name them and are read in later recomputes.
    std::vector<ComPtr<IUnknown>> keep;

    MovePart(double w, double h, double height) {
        auto p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
        // The four lines run head to tail and end where they began, giving a closed w by h outline
        // in the plane z = 0.
        p->Line({0, 0, 0}, {w, 0, 0}).Line({w, 0, 0}, {w, h, 0});
        p->Line({w, h, 0}, {0, h, 0}).Line({0, h, 0}, {0, 0, 0});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        block = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, block->GetUnknown(), IJFeature::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        // The same layout as in the extrude benchmark's Part::Add: extent 13 goes with a distance
        // in slot 6. Slot 1, the target there, stays empty because this feature makes the first
        // body.
        args->Value(3, 13).Value(4, 2).Value(6, height);
        block->SetRecompute("JMProtrusionFunction", std::move(args));
        // The block has to be built here, because callers look up faces on Body() before they call
        // Move.
        doc->Recompute(block.Get());
    }
    // Asked from the document on each call and not cached, so it follows the part's current body.
    int Body() const { return doc->Part()->Body(); }
    // Prepares the move without carrying it out; the face changes when the caller recomputes the
    // move feature. The face must belong to the current Body(), and a positive distance moves it
    // outwards.
    void Move(int face, double distance) {
        auto s = doc->AddSelection({face});
        keep.push_back(ComPtr<IUnknown>(static_cast<IJTopoProxy*>(s.Get())));
        move = doc->AddFeature("QXMoveFaceAssocFunction", 1, 1);
        auto args = std::make_unique<ArgTable>(20);
        // Slot 0 is the move feature itself, slot 1 the block feature it works on and slot 2 the
        // selected face; the distance goes into slot 6.
        args->Set(0, move->GetUnknown(), IJFeature::iid);
        args->Set(1, block->GetUnknown(), IJFeature::iid);
        args->Set(2, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
        args->Value(6, distance).Value(7, 186).Value(8, 2).Value(9, 5).Value(12, 7);
        move->SetRecompute("QXMoveFaceAssocFunction", std::move(args));
    }
};

// Both codes are printed in decimal, so a status has to be converted before it is compared with
// the usual hexadecimal HRESULT values.
std::string MoveFailure(const RecomputeResult& r) {
    return "move failed: status " + std::to_string(r.status) + ", feature error " + std::to_string(r.featureError);
}

void BM_MoveTopFace(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    for (auto _ : state) {
        // Building the block, finding the face and preparing the feature stay off the clock. A new
        // part each time means the move always starts from a height of 10.
        state.PauseTiming();
        MovePart part(40, 30, 10);
        part.Move(NearestFace(part.Body(), 20, 15, 10), 5.0);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.move.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(MoveFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_MoveTopFace)->Unit(benchmark::kMillisecond);

void BM_MoveTopFaceDirect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(40, 30, 10, &block);
        // The same query point as in BM_MoveTopFace, so both variants offset the corresponding
        // face, here by 5 as well.
        const int top = NearestFace(block, 20, 15, 10);
        state.ResumeTiming();
        int faces = 0;
        if (GM_TEST_raw_offset_face(block, top, 5.0, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT offset failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
}
BENCHMARK(BM_MoveTopFaceDirect)->Unit(benchmark::kMillisecond);

using namespace pocketgrid;

void BM_MoveSideFaceOfBlockWithNPockets(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("libtarnbrook.so not found");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    // The block is sized to its grid, so it grows with the number of pockets while the pitch stays
    // the same.
    const double side = columns * kPitch;
    for (auto _ : state) {
        state.PauseTiming();
        MovePart part(side, side, kBlockHeight);
        // The pockets are cut directly into the finished block, before the face is looked up, so
        // they are part of the body the move feature receives and not features of their own.
        if (CutPockets(part.Body(), n, columns) != GM_ERR_OK) {
            state.SkipWithError("pocket grid failed");
            break;
        }
        // The point is the middle of the side x = 0. The pockets open in the top and leave this
        // side whole, so its centre is at distance 0, whereas the pocket walls lie further in. The
        // search measures every face, and that cost, which grows with n, stays off the clock.
        part.Move(NearestFace(part.Body(), 0, side / 2, kBlockHeight / 2), 1.0);
        state.ResumeTiming();
        const RecomputeResult r = part.doc->Recompute(part.move.Get());
        if (FAILED(r.status)) {
            state.SkipWithError(MoveFailure(r).c_str());
            break;
        }
    }
}
BENCHMARK(BM_MoveSideFaceOfBlockWithNPockets)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_MoveSideFaceOfBlockWithNPocketsDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int columns = GridColumns(n);
    const double side = columns * kPitch;
    for (auto _ : state) {
        state.PauseTiming();
        ComPtr<HostDocument> doc = HostDocument::Create();
        GM_tag_t block = 0;
        GM_TEST_make_block(side, side, kBlockHeight, &block);
        if (CutPockets(block, n, columns) != GM_ERR_OK) {
            state.SkipWithError("pocket grid failed");
            break;
        }
        const int face = NearestFace(block, 0, side / 2, kBlockHeight / 2);
        state.ResumeTiming();
        int faces = 0;
        // The distance and the face match the feature variant, so for equal n the gap between the
        // two rows is the cost of the engine's route over the bare offset.
        if (GM_TEST_raw_offset_face(block, face, 1.0, &faces) != GM_ERR_OK) {
            state.SkipWithError("OCCT offset failed");
            break;
        }
        benchmark::DoNotOptimize(faces);
    }
}
// The same pocket counts as the feature variant, so the results can be compared pair by pair.
BENCHMARK(BM_MoveSideFaceOfBlockWithNPocketsDirect)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
