// The checks of a blend's result through what it changed (the validity of
// the faces it made and the shell around them when the body passed before,
// the volume from closed-form face figures) give the whole checks' answers:
// on a table of parts every mode of the switch ends with the same fault,
// faces, tags and volume, and the comparing mode finds no difference.

#include <gmkernel/blend_checks_testkit.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

std::vector<GM_tag_t> bcEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

// The edges of a body whose two ends lie within a box (x0 y0 z0 x1 y1 z1).
std::vector<GM_tag_t> bcEdgesWithin(GM_tag_t body, const double (&lo)[3], const double (&hi)[3]) {
    std::vector<GM_tag_t> out;
    for (GM_tag_t e : bcEdges(body)) {
        GM_tag_t v[2] = {0, 0};
        EXPECT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
        bool in = v[0] && v[1];
        for (GM_tag_t vertex : v) {
            if (!vertex) continue;
            GM_tag_t point = 0;
            GM_POINT_sf_t sf{};
            EXPECT_EQ(GM_VERTEX_ask_point(vertex, &point), GM_ERR_OK);
            EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
            for (int k = 0; k < 3; ++k)
                in = in && sf.position.coord[k] >= lo[k] - 1e-9 && sf.position.coord[k] <= hi[k] + 1e-9;
        }
        if (in) out.push_back(e);
    }
    return out;
}

// A 110 x 20 x 10 block with ten 6 x 6 pockets 4 deep from its top, the
// first at x 7..13, y 7..13 (the blend benchmarks' part).
GM_tag_t bcPocketedBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(110, 20, 10, &b), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(b, 10, 10, 10, 7, 6, 10, 4), GM_ERR_OK);
    return b;
}

GM_tag_t bcPlainBlock() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &b), GM_ERR_OK);
    return b;
}

struct BcCase {
    const char* name;
    std::function<GM_tag_t()> make;
    bool checkedBefore;  // the body passed the check before the blend
    bool patched;        // its result passes the check of the change (else it is checked whole)
    std::function<std::vector<GM_tag_t>(GM_tag_t)> edges;
    double radius;
    bool fails;
    double volume;   // by hand; 0: not worked out here
    int closedForm;  // 1: the volume check reads closed forms, 0: it does not, -1: either
};

struct BcOutcome {
    int code = 0, fault = 0;
    size_t blends = 0;
    std::vector<GM_tag_t> faces, edges, vertices;  // relative to the body's tag
    double volume = 0;
    int faults = 0;
};

BcOutcome bcRun(const BcCase& c) {
    const GM_tag_t body = c.make();
    if (c.checkedBefore) {
        EXPECT_EQ(nFaults(body), 0);
    }
    BcOutcome o;
    const std::vector<GM_tag_t> edges = c.edges(body);
    EXPECT_FALSE(edges.empty());
    int n = 0;
    GM_tag_t* set = nullptr;
    EXPECT_EQ(GM_EDGE_set_blend_constant((int)edges.size(), edges.data(), c.radius, nullptr, &n, &set), GM_ERR_OK);
    GM_MEMORY_free(set);
    GM_tag_t *blends = nullptr, *sources = nullptr, at[2] = {0, 0};
    GM_blend_underlying_t* under = nullptr;
    o.code = GM_BODY_fix_blends(body, nullptr, &n, &blends, &under, &sources, &o.fault, at);
    GM_blend_underlying_f(n, under);
    GM_MEMORY_free(blends);
    GM_MEMORY_free(sources);
    o.blends = (size_t)n;
    o.faces = tagsLess(body, GM_BODY_ask_faces, body);
    o.edges = tagsLess(body, GM_BODY_ask_edges, body);
    o.vertices = tagsLess(body, GM_BODY_ask_vertices, body);
    o.volume = amount(body);
    o.faults = nFaults(body);
    GM_tag_t del = body;
    GM_ENTITY_delete(1, &del);
    return o;
}

TEST(BlendChecks, EveryModeGivesTheWholeChecksAnswers) {
    const double lo0[3] = {-1, -1, -1}, hi0[3] = {1, 1, 11};        // the vertical edge at the origin
    const double loRim[3] = {6, 6, 10}, hiRim[3] = {14, 14, 10};     // the first pocket's rim
    const double loFloor[3] = {6, 6.5, 6}, hiFloor[3] = {14, 7.5, 6}; // one edge of its floor (concave)
    const auto all = [](GM_tag_t b) { return bcEdges(b); };
    const BcCase cases[] = {
        {"twelve edges of a block", bcPlainBlock, false, false, all, 2, false, roundedBoxVolume(40, 30, 10, 2), 1},
        {"twelve edges of a block that passed", bcPlainBlock, true, false, all, 2, false, roundedBoxVolume(40, 30, 10, 2),
         1},
        {"corner of a pocketed block, pockets far", bcPocketedBlock, false, false,
         [&](GM_tag_t b) { return bcEdgesWithin(b, lo0, hi0); }, 2, false, 22000 - 1440 - 10 * (4 - M_PI), 1},
        {"corner of a pocketed block that passed", bcPocketedBlock, true, true,
         [&](GM_tag_t b) { return bcEdgesWithin(b, lo0, hi0); }, 2, false, 22000 - 1440 - 10 * (4 - M_PI), 1},
        {"rim of a pocket", bcPocketedBlock, true, true, [&](GM_tag_t b) { return bcEdgesWithin(b, loRim, hiRim); }, 1,
         false, 0, -1},
        {"floor edge of a pocket (concave)", bcPocketedBlock, true, true,
         [&](GM_tag_t b) { return bcEdgesWithin(b, loFloor, hiFloor); }, 1, false, 22000 - 1440 + 6 * (1 - M_PI / 4), 0},
        {"radius beyond the block", bcPlainBlock, true, false, all, 6, true, 12000, -1},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_blend_checks(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const BcCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_blend_checks(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const BcOutcome whole = bcRun(c);
        ASSERT_EQ(whole.code, GM_ERR_OK);
        EXPECT_EQ(whole.fault != GM_blend_fault_none_c, c.fails);
        EXPECT_EQ(whole.faults, 0);
        if (c.fails) {
            EXPECT_EQ(whole.blends, 0u);
            EXPECT_EQ(whole.faces.size(), 6u);  // the block as it was
        }
        if (c.volume > 0) {
            EXPECT_NEAR(whole.volume, c.volume, 1e-6 * c.volume);
        }

        int checked0 = 0, closed0 = 0;
        ASSERT_EQ(GM_TEST_blend_checks(1, nullptr, &checked0, &closed0, nullptr, nullptr), GM_ERR_OK);
        int passed0 = 0;
        ASSERT_EQ(GM_TEST_patch_check_counts(-1, nullptr, &passed0, nullptr, nullptr, nullptr), GM_ERR_OK);
        const BcOutcome changed = bcRun(c);
        int checked1 = 0, closed1 = 0, passed1 = 0;
        ASSERT_EQ(GM_TEST_blend_checks(-1, nullptr, &checked1, &closed1, nullptr, nullptr), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_patch_check_counts(-1, nullptr, &passed1, nullptr, nullptr, nullptr), GM_ERR_OK);
        if (!c.fails) {
            EXPECT_EQ(checked1, checked0 + 1);
        }
        // a body that passed before and kept most of its faces: its result
        // passed the check of the change; one that did not pass is checked
        // whole (so is a block whose every face was replaced)
        if (!c.fails) {
            EXPECT_EQ(passed1 > passed0, c.patched);
        }
        // convex edges of a body of planes, cylinders and corner spheres:
        // the volumes from closed forms (a concave blend's is not asked)
        if (!c.fails && c.closedForm >= 0) {
            EXPECT_EQ(closed1 > closed0, c.closedForm == 1);
        }
        EXPECT_EQ(changed.code, whole.code);
        EXPECT_EQ(changed.fault, whole.fault);
        EXPECT_EQ(changed.blends, whole.blends);
        EXPECT_EQ(changed.faces, whole.faces);
        EXPECT_EQ(changed.edges, whole.edges);
        EXPECT_EQ(changed.vertices, whole.vertices);
        EXPECT_EQ(changed.volume, whole.volume);
        EXPECT_EQ(changed.faults, 0);

        int compared0 = 0, differ0 = 0;
        ASSERT_EQ(GM_TEST_blend_checks(2, nullptr, nullptr, nullptr, &compared0, &differ0), GM_ERR_OK);
        const BcOutcome both = bcRun(c);
        int compared1 = 0, differ1 = 0;
        ASSERT_EQ(GM_TEST_blend_checks(-1, nullptr, nullptr, nullptr, &compared1, &differ1), GM_ERR_OK);
        EXPECT_GT(compared1, compared0);
        EXPECT_EQ(differ1, differ0);
        EXPECT_EQ(both.fault, whole.fault);
        EXPECT_EQ(both.faces, whole.faces);
        EXPECT_EQ(both.volume, whole.volume);
    }
    ASSERT_EQ(GM_TEST_blend_checks(previous, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
}

// A body that passed, then moved in place.
GM_tag_t bcPassedThenMoved(GM_tag_t b, const double (&m)[3][4]) {
    EXPECT_EQ(nFaults(b), 0);
    GM_TRANSF_sf_t sf{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) sf.matrix[i][j] = m[i][j];
    sf.matrix[3][3] = 1;
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&sf, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(b, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    return b;
}

// Rounds whose blend reaches the pockets beside the rounded edge, and
// rounds of bodies moved or mirrored after they passed: every mode ends
// alike and the comparing mode finds no difference.
TEST(BlendChecks, RoundsNearPocketsAndOfMovedBodiesEndAlikeInEveryMode) {
    const double loFront[3] = {-1, -1, 9.5}, hiFront[3] = {111, 1, 10.5};  // the top front edge
    const double lo0[3] = {-1, -1, -1}, hi0[3] = {1, 1, 11};
    const double loMoved[3] = {99, -51, 29}, hiMoved[3] = {101, -49, 41};
    const double moved[3][4] = {{1, 0, 0, 100}, {0, 1, 0, -50}, {0, 0, 1, 30}};
    const double mirrored[3][4] = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const double turned[3][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    const auto passedPocketed = [] {
        const GM_tag_t b = bcPocketedBlock();
        EXPECT_EQ(nFaults(b), 0);
        return b;
    };
    const auto front = [&](GM_tag_t b) { return bcEdgesWithin(b, loFront, hiFront); };
    const BcCase cases[] = {
        {"front edge, radius 3, pockets clear", passedPocketed, false, false, front, 3, false, 0, -1},
        {"front edge, radius 6.9, pockets 0.1 beyond", passedPocketed, false, false, front, 6.9, false, 0, -1},
        {"front edge, radius 7, touching the pockets", passedPocketed, false, false, front, 7, false, 0, -1},
        {"front edge, radius 8, into the pockets", passedPocketed, false, false, front, 8, false, 0, -1},
        {"front edge, radius 9.5, across the pockets", passedPocketed, false, false, front, 9.5, false, 0, -1},
        {"corner of a block moved after it passed", [&] { return bcPassedThenMoved(bcPocketedBlock(), moved); },
         false, false, [&](GM_tag_t b) { return bcEdgesWithin(b, loMoved, hiMoved); }, 2, false, 0, -1},
        {"corner of a block mirrored after it passed", [&] { return bcPassedThenMoved(bcPocketedBlock(), mirrored); },
         false, false, [&](GM_tag_t b) { return bcEdgesWithin(b, lo0, hi0); }, 2, false, 0, -1},
        {"twelve edges of a block mirrored after it passed",
         [&] { return bcPassedThenMoved(bcPlainBlock(), mirrored); }, false, false, [](GM_tag_t b) { return bcEdges(b); },
         2, false, roundedBoxVolume(40, 30, 10, 2), -1},
        {"corner of a block turned after it passed", [&] { return bcPassedThenMoved(bcPocketedBlock(), turned); },
         false, false, [&](GM_tag_t b) { return bcEdgesWithin(b, lo0, hi0); }, 2, false, 0, -1},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_blend_checks(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const BcCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_blend_checks(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const BcOutcome whole = bcRun(c);
        if (c.volume > 0) {
            EXPECT_NEAR(whole.volume, c.volume, 1e-6 * c.volume);
        }
        int passed0 = 0, passed1 = 0;
        ASSERT_EQ(GM_TEST_patch_check_counts(-1, nullptr, &passed0, nullptr, nullptr, nullptr), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_blend_checks(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const BcOutcome changed = bcRun(c);
        ASSERT_EQ(GM_TEST_patch_check_counts(-1, nullptr, &passed1, nullptr, nullptr, nullptr), GM_ERR_OK);
        std::printf("%s: code %d fault %d blends %zu faces %zu volume %.9f faults %d patched %d\n", c.name,
                    whole.code, whole.fault, whole.blends, whole.faces.size(), whole.volume, whole.faults,
                    passed1 > passed0);
        EXPECT_EQ(changed.code, whole.code);
        EXPECT_EQ(changed.fault, whole.fault);
        EXPECT_EQ(changed.blends, whole.blends);
        EXPECT_EQ(changed.faces, whole.faces);
        EXPECT_EQ(changed.edges, whole.edges);
        EXPECT_EQ(changed.vertices, whole.vertices);
        EXPECT_EQ(changed.volume, whole.volume);
        EXPECT_EQ(changed.faults, whole.faults);
        int differ0 = 0, differ1 = 0;
        ASSERT_EQ(GM_TEST_blend_checks(2, nullptr, nullptr, nullptr, nullptr, &differ0), GM_ERR_OK);
        const BcOutcome both = bcRun(c);
        ASSERT_EQ(GM_TEST_blend_checks(-1, nullptr, nullptr, nullptr, nullptr, &differ1), GM_ERR_OK);
        EXPECT_EQ(differ1, differ0);
        EXPECT_EQ(both.fault, whole.fault);
        EXPECT_EQ(both.faces, whole.faces);
        EXPECT_EQ(both.volume, whole.volume);
        EXPECT_EQ(both.faults, whole.faults);
    }
    ASSERT_EQ(GM_TEST_blend_checks(previous, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
}

}  // namespace
