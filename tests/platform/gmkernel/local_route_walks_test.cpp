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
#include <gmkernel/gm_session.h>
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

TEST(LocalRouteWalks, RefusesAnUnknownMode) {
    int before = 0;
    ASSERT_EQ(GM_TEST_local_route_walks(-1, &before, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_local_route_walks(3, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    int now = -1;
    EXPECT_EQ(GM_TEST_local_route_walks(-1, &now, nullptr, nullptr), GM_ERR_OK);
    EXPECT_EQ(now, before);
}

}  // namespace
