// What the local boolean walks of its target and of the loops it puts back
// (the faces of the solid it made last remembered with it; a far loop put
// in the one piece whose box meets its box) against walking every face and
// classifying every far loop's point: on a table of parts (a grid of
// pockets in a block's top, a pocket breaking into another's rim, a channel
// across the top breaking the block's outer boundary and splitting the top
// in two pieces that each keep far loops, a round pocket, a cylinder boss,
// the steps again after going back to a mark taken before them) every mode
// gives the same faces, edges and vertices with the same tags, the same
// volume, a valid body, the same routes; the comparing mode finds no answer
// that differs.
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/gm_topol.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/route_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kWalkEverything = 0, kWalkRemembered = 1, kWalkCompared = 2;

// What a step gives; tags relative to the body's own (each run hands out
// the same sequence).
struct WalkFacts {
    double volume = 0;
    std::vector<GM_tag_t> faces, edges, vertices;
    bool derived = false, valid = false;
    int taken = 0, fellBack = 0;
    bool operator==(const WalkFacts& o) const {
        return std::abs(volume - o.volume) <= 1e-9 && faces == o.faces && edges == o.edges &&
               vertices == o.vertices && derived == o.derived && valid == o.valid && taken == o.taken &&
               fellBack == o.fellBack;
    }
};

WalkFacts walkStep(GM_tag_t body, const ToolStep& s) {
    WalkFacts f;
    int taken0 = 0, fell0 = 0;
    GM_TEST_local_boolean(-1, nullptr, &taken0, &fell0);
    doToolStep(body, s, s.name);
    f.volume = amount(body);
    auto relative = [&](int (*ask)(GM_tag_t, int*, GM_tag_t**)) { return tagsLess(body, ask, body); };
    f.faces = relative(GM_BODY_ask_faces);
    f.edges = relative(GM_BODY_ask_edges);
    f.vertices = relative(GM_BODY_ask_vertices);
    GM_logical_t derived = 0, valid = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(body, &derived), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    f.derived = derived != 0;
    f.valid = valid != 0;
    GM_TEST_local_boolean(-1, nullptr, &f.taken, &f.fellBack);
    f.taken -= taken0;
    f.fellBack -= fell0;
    return f;
}

// The grid, the grid's steps, back to a mark taken before them, and the
// steps again.
std::vector<WalkFacts> runWalkTable(int mode) {
    int before = 0;
    GM_TEST_local_route_walks(mode, &before, nullptr, nullptr);
    const std::vector<WalkFacts> facts = factsOfGridThenStepsTwice<WalkFacts>(kGridSteps, walkStep);
    GM_TEST_local_route_walks(before, nullptr, nullptr, nullptr);
    return facts;
}

TEST(LocalRouteWalks, RememberedFacesAndBoxPlacedLoopsGiveTheSamePartsAsWalkingEverything) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_route_walks(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    int records[4][3] = {};  // loops read from a face's record, records made, lent to the ray check
    ASSERT_EQ(GM_TEST_face_loop_records(&records[0][0], &records[0][1], &records[0][2]), GM_ERR_OK);
    const std::vector<WalkFacts> whole = runWalkTable(kWalkEverything);
    GM_TEST_face_loop_records(&records[1][0], &records[1][1], &records[1][2]);
    int compared1 = 0;
    GM_TEST_local_route_walks(-1, nullptr, &compared1, nullptr);
    const std::vector<WalkFacts> remembered = runWalkTable(kWalkRemembered);
    GM_TEST_face_loop_records(&records[2][0], &records[2][1], &records[2][2]);
    const std::vector<WalkFacts> compared = runWalkTable(kWalkCompared);
    GM_TEST_face_loop_records(&records[3][0], &records[3][1], &records[3][2]);
    ASSERT_EQ(whole.size(), remembered.size());
    ASSERT_EQ(whole.size(), compared.size());
    int taken = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(whole[i].derived);
        EXPECT_TRUE(whole[i].valid);
        EXPECT_TRUE(remembered[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
        taken += whole[i].taken;
    }
    // every step of the table takes the local route
    EXPECT_EQ(taken, (int)whole.size());
    int compared2 = 0, differed2 = 0;
    ASSERT_EQ(GM_TEST_local_route_walks(-1, nullptr, &compared2, &differed2), GM_ERR_OK);
    // walking everything compares nothing; the comparing run compares the
    // remembered faces at every step but the first of the grid and the first
    // after the mark, and a far loop's piece at every cut into the top
    EXPECT_EQ(compared1, compared0);
    EXPECT_GT(compared2 - compared1, 400);
    EXPECT_EQ(differed2, differed0);
    // walking everything keeps no record of a face's loops; the other runs
    // read the top face's loops from its record at most cuts of the grid
    // (each but the first few makes the next top face's record from the one
    // before), the check against the set operation indexes the new top
    // face's loops from it, and the comparing run compares each such reading
    for (int k = 0; k < 3; ++k) EXPECT_EQ(records[1][k], records[0][k]);
    for (int run : {2, 3}) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (int k = 0; k < 3; ++k) EXPECT_GE(records[run][k] - records[run - 1][k], 20);
    }
}

// A mark taken after the grid holds the top face the grid's last pocket
// made; a pocket cut into it after going back to the mark reads its loops
// from the record made with it, and gives what reading every loop gives.
TEST(LocalRouteWalks, AFaceAMarkBroughtBackIsReadFromItsRecord) {
    const ToolStep steps[] = {kGridSteps[0]};
    auto run = [&](int mode, std::vector<int>& reads) {
        int before = 0;
        GM_TEST_local_route_walks(mode, &before, nullptr, nullptr);
        const std::vector<WalkFacts> facts =
            factsOfGridThenStepsTwice<WalkFacts>(steps, [&](GM_tag_t body, const ToolStep& s) {
                int read0 = 0, read1 = 0;
                GM_TEST_face_loop_records(&read0, nullptr, nullptr);
                const WalkFacts f = walkStep(body, s);
                GM_TEST_face_loop_records(&read1, nullptr, nullptr);
                reads.push_back(read1 - read0);
                return f;
            });
        GM_TEST_local_route_walks(before, nullptr, nullptr, nullptr);
        return facts;
    };
    int differed0 = 0, differed1 = 0;
    GM_TEST_local_route_walks(-1, nullptr, nullptr, &differed0);
    std::vector<int> readsWhole, readsRemembered, readsCompared;
    const std::vector<WalkFacts> whole = run(kWalkEverything, readsWhole);
    const std::vector<WalkFacts> remembered = run(kWalkRemembered, readsRemembered);
    const std::vector<WalkFacts> compared = run(kWalkCompared, readsCompared);
    GM_TEST_local_route_walks(-1, nullptr, nullptr, &differed1);
    ASSERT_EQ(whole.size(), 27u);  // 25 pockets, then the pocket before and after going back
    ASSERT_EQ(remembered.size(), whole.size());
    ASSERT_EQ(compared.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(whole[i].valid);
        EXPECT_TRUE(remembered[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
        EXPECT_EQ(readsWhole[i], 0);
    }
    // the pocket after the mark and the same pocket after going back to it
    // both read the grid's top face from its record
    for (size_t i : {25u, 26u}) {
        EXPECT_EQ(readsRemembered[i], 1) << "step " << i;
        EXPECT_EQ(readsCompared[i], 1) << "step " << i;
    }
    EXPECT_EQ(differed1, differed0);
}

// An elliptic cylinder with a bar along x out of its wall (the wall a swept
// face, whose box need not hold it, so the route takes it into every patch,
// also of a pocket far from the wall's box), given pockets one after
// another: a grid in the ellipse's top, pockets in the bar away from the
// wall's box, a notch across each end of the minor and the far major axis,
// a pocket after them, a window into the wall below the top and a pocket
// in the bar after that. Each step changes the volume and the face count by
// its hand figure, leaves a valid body with one swept face, takes the local
// route, and gives in each mode what walking everything gives; the
// comparing mode finds no carried answer that differs.
constexpr double kEllA = 30, kEllB = 20, kEllH = 20;  // semi-axes along x and y, height
constexpr double kBarX0 = 20, kBarX1 = 120, kBarHalf = 10;  // the bar: x in [20, 120], |y| <= 10

// The area between the line at c from the centre and the ellipse's side
// beyond it, over [-w, w] along the line, the ellipse's semi-axis along the
// line `along` and across it `across`.
double ellipseBeyond(double along, double across, double w, double c) {
    const double s = w / along;
    return across * (w * std::sqrt(1 - s * s) + along * std::asin(s)) - 2 * w * c;
}

// The ellipse's area beyond the chord at t of the semi-axis across it.
double ellipseCap(double t) { return kEllA * kEllB * (std::acos(t) - t * std::sqrt(1 - t * t)); }

double barredVolume() {
    const double outside = 2 * kBarHalf * (kBarX1 - kBarX0) - ellipseBeyond(kEllB, kEllA, kBarHalf, kBarX0);
    return (M_PI * kEllA * kEllB + outside) * kEllH;
}

GM_tag_t barredEllipticCylinder() {
    GM_ELLIPSE_sf_t sf{{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}}, kEllA, kEllB};
    int ellipse = 0;
    EXPECT_EQ(GM_ELLIPSE_create(&sf, &ellipse), GM_ERR_OK);
    GM_tag_t body = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(ellipse, GM_interval_t{{0, 2 * M_PI}}, &body), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, kEllH}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);
    GM_tag_t bar = stepTool("bar", false, GM_vector_t{{kBarX1 - kBarX0, 2 * kBarHalf, kEllH}},
                            GM_vector_t{{kBarX0, -kBarHalf, 0}});
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_boolean_r_t result{};
    EXPECT_EQ(GM_BODY_boolean(body, 1, &bar, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
    return body;
}

int sweptFaces(GM_tag_t body) {
    int n = 0;
    for (GM_tag_t f : faces(body)) {
        GM_tag_t surf = 0;
        int cls = 0;
        EXPECT_EQ(GM_FACE_ask_surf(f, &surf), GM_ERR_OK);
        EXPECT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
        n += cls == GM_CLASS_swept;
    }
    return n;
}

struct WallStep {
    ToolStep step;
    int newFaces;
};

const std::vector<WallStep>& wallSteps() {
    static const std::vector<WallStep> steps = [] {
        std::vector<WallStep> s;
        for (int k = 0; k < 9; ++k)
            s.push_back({{"ellipse pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                          {{-12.0 + (k % 3) * 10, -12.0 + (k / 3) * 10, 15}}, -80},
                         5});
        for (int k = 0; k < 4; ++k)
            s.push_back({{"bar pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{40.0 + k * 15, -2, 15}}, -80}, 5});
        // y from 16 (0.8 of the minor semi-axis) out past the wall, 5 deep: a
        // floor and one wall more; the top and the wall stay one face each
        s.push_back({{"notch at the minor end", GM_boolean_subtract, false, {{80, 9, 10}}, {{-40, 16, 15}},
                      -5 * ellipseCap(0.8)},
                     2});
        // x from -24 (0.8 of the major semi-axis) out past the wall
        s.push_back({{"notch at the far major end", GM_boolean_subtract, false, {{11, 60, 10}}, {{-35, -30, 15}},
                      -5 * ellipseCap(0.8)},
                     2});
        s.push_back({{"pocket after the notches", GM_boolean_subtract, false, {{2, 2, 3}}, {{-1, -6, 17}}, -12}, 5});
        // x in [-2, 2], y from -17 out through the wall, z in [5, 10]: four
        // walls, floor and ceiling, and a hole in the wall
        s.push_back({{"window into the wall", GM_boolean_subtract, false, {{4, 8, 5}}, {{-2, -25, 5}},
                      -5 * ellipseBeyond(kEllA, kEllB, 2, 17)},
                     5});
        s.push_back({{"bar pocket after the window", GM_boolean_subtract, false, {{4, 4, 5}}, {{100, -2, 15}}, -80},
                     5});
        return s;
    }();
    return steps;
}

TEST(LocalRouteWalks, ASweptWallCarriedAcrossPocketsGivesWhatWalkingEverythingGives) {
    int localBefore = 0;
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    auto run = [](int mode) {
        int before = 0;
        GM_TEST_local_route_walks(mode, &before, nullptr, nullptr);
        std::vector<WalkFacts> facts;
        const GM_tag_t body = barredEllipticCylinder();
        double volume = barredVolume();
        // the top and the bottom each in three (the ellipse's, the bar's
        // outside it, the two's shared piece), the wall, the bar's sides and
        // end; the wall's volume integrals are good to about 1e-10 of it
        size_t nFaces = 10;
        const double tol = 1e-9 * volume;
        EXPECT_NEAR(amount(body), volume, tol);
        EXPECT_EQ(faces(body).size(), nFaces);
        EXPECT_EQ(sweptFaces(body), 1);
        for (const WallStep& w : wallSteps()) {
            SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", " + w.step.name);
            facts.push_back(walkStep(body, w.step));
            volume += w.step.change;
            nFaces += w.newFaces;
            EXPECT_NEAR(facts.back().volume, volume, tol);
            EXPECT_EQ(facts.back().faces.size(), nFaces);
            EXPECT_TRUE(facts.back().valid);
            EXPECT_EQ(sweptFaces(body), 1);
        }
        GM_ENTITY_delete(1, &body);
        GM_TEST_local_route_walks(before, nullptr, nullptr, nullptr);
        return facts;
    };
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_route_walks(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const std::vector<WalkFacts> whole = run(kWalkEverything);
    const std::vector<WalkFacts> remembered = run(kWalkRemembered);
    int compared1 = 0;
    GM_TEST_local_route_walks(-1, nullptr, &compared1, nullptr);
    const std::vector<WalkFacts> compared = run(kWalkCompared);
    int compared2 = 0, differed2 = 0;
    GM_TEST_local_route_walks(-1, nullptr, &compared2, &differed2);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    ASSERT_EQ(whole.size(), wallSteps().size());
    ASSERT_EQ(remembered.size(), whole.size());
    ASSERT_EQ(compared.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_EQ(whole[i].taken, 1);
        EXPECT_TRUE(remembered[i] == whole[i]);
        EXPECT_TRUE(compared[i] == whole[i]);
    }
    // every step after the first reads the remembered faces, with each
    // one's carried answer, in the comparing run
    EXPECT_GE(compared2 - compared1, (int)whole.size() - 1);
    EXPECT_EQ(differed2, differed0);
}

TEST(LocalRouteWalks, RefusesAnUnknownMode) {
    int before = 0;
    ASSERT_EQ(GM_TEST_local_route_walks(-1, &before, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_local_route_walks(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    int now = -1;
    EXPECT_EQ(GM_TEST_local_route_walks(-1, &now, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(now, before);
}

}  // namespace
