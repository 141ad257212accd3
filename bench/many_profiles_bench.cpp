// One protrusion of N circle profiles (posts r 3, 10 high) on a 200 x 200 x
// 10 plate, regenerated through the relationship engine, beside the same
// posts united with the plate in one OCCT fuse of N cylinders.
#include "bench_common.h"
#include "post_plate.h"

#include <benchmark/benchmark.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_pick.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <vector>

using namespace tbhost;

namespace {

using bench_plate::kHeight;
using bench_plate::kPostHeight;
using bench_plate::kPostRadius;
using bench_plate::kSide;

// Post k's centre on a square grid over the plate.
void PostCentre(int k, int posts, double& x, double& y) {
    // The smallest square grid that has room for every post: 16 posts give 4 columns, 128 give 12
    // (11 x 11 holds only 121) and 512 give 23.
    int columns = 1;
    while (columns * columns < posts) ++columns;
    // Dividing by columns + 1 leaves one full pitch between the outer posts and the plate's edges.
    // At 512 posts the pitch is 200 / 24 = 8.3, still more than the post diameter of 6, so
    // neighbouring posts stay apart.
    const double pitch = kSide / (columns + 1);
    // Posts fill the grid row by row from k = 0: with 16 posts the pitch is 40, so k = 5 lands in
    // column 1 of row 1, at (80, 80).
    x = pitch * (1 + k % columns);
    y = pitch * (1 + k / columns);
}

// The plate, then one protrusion whose profile list holds a circle per post.
struct ManyProfilePart {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> plate, posts;
    // Holds a reference to each profile for the life of the part, since the argument lists are
    // filled from raw pointers to locals of Protrude.
    std::vector<ComPtr<IUnknown>> keep;

    explicit ManyProfilePart(int n) {
        plate = Protrude(nullptr, {0, 0, 0}, kHeight, 1, [](int, HostProfile& p) { p.Rectangle(kSide, kSide); });
        // All n circles go into one feature, sketched at the plate's top, with the plate feature
        // passed as the body to build on.
        posts = Protrude(plate.Get(), {0, 0, kHeight}, kPostHeight, n, [n](int k, HostProfile& p) {
            double x = 0, y = 0;
            PostCentre(k, n, x, y);
            // Two half arcs, right to left and back again, share their end points and so close the
            // circle.
            p.Arc({x + kPostRadius, y, kHeight}, {x - kPostRadius, y, kHeight}, {x, y, kHeight})
                .Arc({x - kPostRadius, y, kHeight}, {x + kPostRadius, y, kHeight}, {x, y, kHeight});
        });
    }
    // Only sets the feature up; nothing is computed until the caller recomputes it. Draw receives
    // the profile's index and the empty profile to fill.
    template <class Draw>
    ComPtr<HostFeature> Protrude(HostFeature* before, GM_vector_t origin, double height, int profiles, Draw draw) {
        std::vector<ArgTable::Ref> list;
        for (int k = 0; k < profiles; ++k) {
            auto p = doc->AddProfile(MakePlaneRecord({origin.coord[0], origin.coord[1], origin.coord[2]}, {0, 0, 1},
                                                     {1, 0, 0}));
            draw(k, *p.Get());
            keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
            list.push_back({static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid});
        }
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        // The plate has no body before it, so its slot 1 stays unset.
        if (before) args->Set(1, static_cast<IJBodyOwner*>(before), IJBodyOwner::iid);
        args->List(2, list);
        args->Value(3, 13).Value(4, 2).Value(6, height);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        return f;
    }
};

void BM_ProtrusionOfNCircleProfiles(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("feature library not loaded");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    ManyProfilePart part(n);
    // The plate has to come first, because the posts are united with its body; the || also stops
    // before the posts when the plate fails.
    if (FAILED(part.doc->Recompute(part.plate.Get()).status) || FAILED(part.doc->Recompute(part.posts.Get()).status)) {
        state.SkipWithError("the protrusion failed");
        return;
    }
    // each round a whole regeneration: back to the start of the plate, then
    // both features in order
    for (auto _ : state) {
        if (FAILED(part.doc->Regenerate(part.plate.Get()).status) ||
            FAILED(part.doc->Recompute(part.posts.Get()).status)) {
            state.SkipWithError("the protrusion failed");
            return;
        }
    }
    const int body = part.doc->Part()->Body();
    double volume = 0;
    // Read after the loop, so it costs no measured time. With every post added the volume should
    // be 400,000 + 282.74 n, about 404,524 for 16 posts.
    GM_TEST_ask_mass(body, &volume);
    state.counters["faces"] = static_cast<double>(bench_plate::Faces(body).size());
    state.counters["volume"] = volume;
}

// Plate and cylinders are built once, before the loop, and each iteration passes the same bodies
// to the fuse, so their construction is not measured.
void BM_ProtrusionOfNCircleProfilesDirect(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    GM_tag_t plate = 0;
    GM_TEST_make_block(kSide, kSide, kHeight, &plate);
    std::vector<GM_tag_t> tools;
    for (int k = 0; k < n; ++k) {
        double x = 0, y = 0;
        PostCentre(k, n, x, y);
        const GM_CYL_sf_t cylinder{GM_axis2_t{{{x, y, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, kPostRadius};
        GM_tag_t post = 0;
        // The axis starts at z = 0 and the interval runs from kHeight to kHeight + kPostHeight
        // along it, so the cylinder stands on the plate's top just as the sketched post does.
        GM_BODY_create_solid_cyl(&cylinder, GM_interval_t{{kHeight, kHeight + kPostHeight}}, &post);
        tools.push_back(post);
    }
    int faces = 0;
    for (auto _ : state) {
        if (GM_TEST_raw_unite(plate, n, tools.data(), &faces) != GM_ERR_OK) {
            state.SkipWithError("the raw union failed");
            return;
        }
    }
    state.counters["faces"] = faces;
}

}  // namespace

// Both benchmarks take the same counts, so their rows compare pair by pair. A count that is not a
// square leaves cells empty: 128 posts use 128 of 144.
BENCHMARK(BM_ProtrusionOfNCircleProfiles)->Arg(16)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProtrusionOfNCircleProfilesDirect)->Arg(16)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);
