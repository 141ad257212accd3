// The imprint of a small block on a solid swept from a profile with a
// spline edge, the block dipping into the spline side face at the crest of
// the spline (where the face's box, as OCCT samples a swept spline surface,
// falls short of the face) and crossing the top cap or stopping just below
// it, beside the imprint of the whole solid: the same code, faces, edges,
// tags, areas, volume and validity in every way.

#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/imprint_testkit.h>

#include <cstdio>
#include <vector>

#include "ops_fixture.h"

namespace near_imprint_spline {

using namespace opsfx;

// The spline through the crests, from (0, 0) to (40, 0) in z = 0.
GM_tag_t crestCurve() {
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{10, 17, 0}}, {{20, -13, 0}}, {{30, 19, 0}}, {{40, 0, 0}}};
    GM_tag_t c = 0;
    EXPECT_EQ(GM_BCURVE_create_fitted(5, pts, 1e-6, &c), GM_ERR_OK);
    return c;
}

// Where the spline reaches furthest in +y (dense samples, then refined).
GM_vector_t crest() {
    const GM_tag_t c = crestCurve();
    GM_interval_t iv{};
    EXPECT_EQ(GM_CURVE_ask_interval(c, &iv), GM_ERR_OK);
    GM_vector_t best{};
    double lo = iv.value[0], hi = iv.value[1];
    for (int pass = 0; pass < 4; ++pass) {
        double bestT = lo, bestY = -1e300;
        for (int i = 0; i <= 2000; ++i) {
            const double t = lo + (hi - lo) * i / 2000;
            GM_vector_t p[1];
            EXPECT_EQ(GM_CURVE_eval(c, t, 0, p), GM_ERR_OK);
            if (p[0].coord[1] > bestY) bestY = p[0].coord[1], bestT = t, best = p[0];
        }
        const double step = (hi - lo) / 2000;
        lo = std::max(iv.value[0], bestT - step);
        hi = std::min(iv.value[1], bestT + step);
    }
    return best;
}

// The profile (the spline closed by three lines down to y = -30) swept 5 up.
GM_tag_t crestedSolid() {
    const GM_vector_t pts[4] = {{{40, 0, 0}}, {{40, -30, 0}}, {{0, -30, 0}}, {{0, 0, 0}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(4, pts, &body), GM_ERR_OK);
    const GM_tag_t c = crestCurve();
    GM_interval_t iv{};
    EXPECT_EQ(GM_CURVE_ask_interval(c, &iv), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(body, c, iv, 1e-6, 0, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, 5}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);
    return body;
}

struct Outcome {
    int err = 0;
    std::vector<GM_tag_t> topology;
    std::vector<double> areas;
    double volume = 0;
    bool valid = false;
    int faults = 0;
};

Outcome imprint(double dip, double size, double top) {
    const GM_vector_t crestAt = crest();
    Outcome out;
    const GM_tag_t target = crestedSolid();
    const GM_tag_t tool = box(crestAt.coord[0] - size / 2, crestAt.coord[1] - dip, top - size, size, size, size);
    out.err = GM_BODY_imprint_body(target, tool, nullptr, nullptr);
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        const std::vector<GM_tag_t> t = tagsLess(target, ask, target);
        out.topology.insert(out.topology.end(), t.begin(), t.end());
        out.topology.push_back(-1);
    }
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    out.valid = checkedValid(target);
    out.faults = nFaults(target);
    return out;
}

TEST(NearImprintSpline, BlockAtTheCrestOfASplineSide) {
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    // (the block's top: across the cap at z = 5, or 0.0005 below it, its
    // box enlarged as the near faces are found then meeting the cap's box)
    const struct {
        const char* name;
        double dip, size, top;
    } cases[] = {
        {"a block 1 across the cap, 0.01 into the crest", 0.01, 1, 5.5},
        {"a block 0.2 across the cap, 0.001 into the crest", 0.001, 0.2, 5.1},
        {"a block 1 under the cap, 0.01 into the crest", 0.01, 1, 5 - 0.0005},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Outcome runs[3];
        int taken[3] = {}, differed[3] = {};
        for (int mode = 0; mode < 3; ++mode) {
            ASSERT_EQ(GM_TEST_near_imprint(mode, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
            int t0 = 0, d0 = 0, t1 = 0, d1 = 0;
            GM_TEST_near_imprint(-1, nullptr, &t0, nullptr, nullptr, &d0);
            runs[mode] = imprint(k.dip, k.size, k.top);
            GM_TEST_near_imprint(-1, nullptr, &t1, nullptr, nullptr, &d1);
            taken[mode] = t1 - t0;
            differed[mode] = d1 - d0;
        }
        for (int mode = 0; mode < 3; ++mode)
            std::printf("%s, mode %d: err %d faces %zu valid %d faults %d volume %.9g taken %d differed %d\n",
                        k.name, mode, runs[mode].err, runs[mode].areas.size(), runs[mode].valid,
                        runs[mode].faults, runs[mode].volume, taken[mode], differed[mode]);
        EXPECT_EQ(differed[2], 0);
        for (int mode = 1; mode < 3; ++mode) {
            EXPECT_EQ(runs[mode].err, runs[0].err);
            EXPECT_EQ(runs[mode].topology, runs[0].topology);
            EXPECT_EQ(runs[mode].areas, runs[0].areas);
            EXPECT_EQ(runs[mode].volume, runs[0].volume);
            EXPECT_EQ(runs[mode].valid, runs[0].valid);
            EXPECT_EQ(runs[mode].faults, runs[0].faults);
        }
    }
    GM_TEST_near_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace near_imprint_spline
