// A plane face's boxes (the enclosing box and the exact box) made from its
// loops' remembered parts are OCCT's measures of the whole face bit for bit:
// on a block whose top holds a loop for every pocket, after pockets, a
// pocket breaking into another's rim, one breaking the block's outer
// boundary, a round pocket, bosses, and after going back to a mark taken
// before those steps (loops remembered in later versions read again in the
// faces the mark brings back); and on a face whose loops' edges gain their
// curves in its plane in place after the loops were read. The
// boxes GM_TOPOL_find_box and GM_TOPOL_find_enclosing_box give each face are
// the same whichever way they are read, and the comparing mode finds no
// answer that differs.
#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/patch_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kWhole = 0, kRemembered = 1, kCompared = 2;

struct BoxStep {
    const char* name;
    int function;
    bool round;  // a cylinder (radius size[0], height size[2]) or a block
    GM_vector_t size;
    GM_vector_t at;  // the block's low corner, the cylinder's base centre
};

void doBoxStep(GM_tag_t body, const BoxStep& s) {
    GM_tag_t tool = stepTool(s.name, s.round, s.size, s.at);
    ASSERT_NE(tool, 0) << s.name;
    GM_boolean_o10_t o = options10(s.function);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK) << s.name;
    GM_boolean_r_f(&result);
    ASSERT_EQ(nFaults(body), 0) << s.name;
}

const BoxStep kBoxSteps[] = {
    {"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}},
    {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}},
    {"pocket breaking the outer boundary", GM_boolean_subtract, false, {{4, 4, 3}}, {{-2, 28, 17}}},
    {"round pocket", GM_boolean_subtract, true, {{1.5, 0, 6}}, {{30, 30, 16}}},
    {"cylinder boss on the top", GM_boolean_unite, true, {{2, 0, 3}}, {{56, 56, 20}}},
    {"block boss on the top", GM_boolean_unite, false, {{3, 3, 2}}, {{55, 5, 20}}},
    {"pocket after the bosses", GM_boolean_subtract, false, {{2, 2, 3}}, {{29, 19, 17}}},
};

// Every face's two boxes through the interface, bits of their coordinates.
std::vector<std::vector<double>> faceBoxes(GM_tag_t body) {
    std::vector<std::vector<double>> boxes;
    int n = 0;
    GM_tag_t* t = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &t), GM_ERR_OK);
    for (GM_tag_t f : handed(n, t)) {
        GM_box_t exact{}, enclosing{};
        EXPECT_EQ(GM_TOPOL_find_box(f, &exact), GM_ERR_OK);
        EXPECT_EQ(GM_TOPOL_find_enclosing_box(f, &enclosing), GM_ERR_OK);
        std::vector<double> both(exact.coord, exact.coord + 6);
        both.insert(both.end(), enclosing.coord, enclosing.coord + 6);
        boxes.push_back(both);
    }
    return boxes;
}

struct TableRun {
    std::vector<std::vector<std::vector<double>>> boxes;  // by step, by face
    int planeFaces = 0, gained = 0, differ = 0;
};

// On a block 60 x 60 x 20: a 5 x 5 grid of pockets 4 x 4 x 5, then the
// steps above; back to a mark taken before the steps, and the steps again.
TableRun runBoxTable(int mode) {
    int before = 0;
    GM_TEST_local_patch_reads(mode, &before, nullptr, nullptr);
    TableRun run;
    GM_tag_t body = 0, partition = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    EXPECT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    auto measure = [&] {
        // (any edge of the top face without a curve stored in it gains it in
        // place after the loops were read)
        int n = 0, gained = 0, differ = 0;
        EXPECT_EQ(GM_TEST_plane_face_boxes(body, 1, &n, &gained, &differ), GM_ERR_OK);
        run.planeFaces += n;
        run.gained += gained;
        run.differ += differ;
        run.boxes.push_back(faceBoxes(body));
    };
    for (int k = 0; k < 25; ++k) {
        doBoxStep(body, {"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                         {{3.0 + (k % 5) * 10, 3.0 + (k / 5) * 10, 15}}});
        measure();
    }
    GM_tag_t mark = 0;
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    for (int round = 0; round < 2; ++round) {
        for (const BoxStep& s : kBoxSteps) {
            doBoxStep(body, s);
            measure();
        }
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        measure();
    }
    GM_PMARK_delete(mark);
    GM_ENTITY_delete(1, &body);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
    return run;
}

bool sameBits(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(double)) != 0)
            return false;
    return true;
}

TEST(PlaneFaceBoxes, LoopsRememberedGiveOcctsWholeFaceBoxesBitForBit) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const TableRun remembered = runBoxTable(kRemembered);
    const TableRun whole = runBoxTable(kWhole);
    const TableRun compared = runBoxTable(kCompared);
    // the top face holds 8 loops or more from the eighth pocket on
    EXPECT_GE(remembered.planeFaces, 30);
    EXPECT_EQ(remembered.differ, 0);
    EXPECT_EQ(compared.differ, 0);
    ASSERT_EQ(whole.boxes.size(), remembered.boxes.size());
    ASSERT_EQ(whole.boxes.size(), compared.boxes.size());
    for (size_t i = 0; i < whole.boxes.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(sameBits(remembered.boxes[i], whole.boxes[i]));
        EXPECT_TRUE(sameBits(compared.boxes[i], whole.boxes[i]));
    }
    int compared1 = 0, differed1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, &differed1), GM_ERR_OK);
    EXPECT_GT(compared1 - compared0, 30);
    EXPECT_EQ(differed1, differed0);
}

TEST(PlaneFaceBoxes, RefusesWhatIsNoBody) {
    int n = 0, gained = 0, differ = 0;
    EXPECT_EQ(GM_TEST_plane_face_boxes(0, 0, &n, &gained, &differ), GM_ERR_bad_tag);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_plane_face_boxes(block, 0, nullptr, &gained, &differ), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_plane_face_boxes_counted(nullptr, &differ, &gained), GM_ERR_bad_argument);
    // a block's faces hold one loop each: none is measured from its loops
    ASSERT_EQ(GM_TEST_plane_face_boxes(block, 0, &n, &gained, &differ), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    GM_ENTITY_delete(1, &block);
}

}  // namespace

namespace {

// A top face of 17 loops whose edges hold no curve stored in its plane
// (cut directly): the boxes from its loops are read first, the edges then
// gain their curves in the top face in place, and the boxes read before are
// still OCCT's measures of the whole face.
TEST(PlaneFaceBoxes, LoopsReadBeforeTheirEdgesGainCurvesStayTrue) {
    int before = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(kRemembered, &before, nullptr, nullptr), GM_ERR_OK);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 40, 20, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
    int missing = 0, representations = 0;
    ASSERT_EQ(GM_TEST_plane_curves(block, &missing, &representations), GM_ERR_OK);
    int n = 0, gained = 0, differ = 0;
    ASSERT_EQ(GM_TEST_plane_face_boxes(block, 1, &n, &gained, &differ), GM_ERR_OK);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(gained, missing) << representations;
    EXPECT_GT(gained, 0);
    GM_ENTITY_delete(1, &block);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
}

}  // namespace

namespace {

// The boxes of a face the local boolean made of a face of many loops (the
// block's top) counted from the face it came from, with the loops that went
// and came counted out and in, against reading every loop (and each face's
// boxes against OCCT's measures of the whole face): on a 60 x 60 x 20
// block with a 5 x 5 grid of pockets, a pocket between four, one breaking
// into a pocket's rim, one breaking the block's outer side, a channel
// splitting the top in two, a round pocket, a cylinder boss and a pocket in
// the left piece, then the same after going back to a mark taken before
// them. Every face's boxes, the body's, its volume and validity are the
// same bits whichever way they are read; the comparing mode finds no box
// that differs.
const ToolStep kCountedSteps[] = {
    {"pocket between four", GM_boolean_subtract, false, {{2, 2, 3}}, {{9, 9, 17}}, -12},
    {"pocket breaking into the first rim", GM_boolean_subtract, false, {{4, 2, 3}}, {{5, 4, 17}}, -12},
    {"pocket breaking the outer side", GM_boolean_subtract, false, {{4, 4, 3}}, {{-2, 44, 17}}, -24},
    {"channel across the top", GM_boolean_subtract, false, {{2, 70, 3}}, {{19, -5, 18}}, -240},
    {"round pocket", GM_boolean_subtract, true, {{1.5, 0, 6}}, {{30, 30, 16}}, -M_PI * 2.25 * 4},
    {"cylinder boss on the right piece", GM_boolean_unite, true, {{2, 0, 3}}, {{56, 56, 20}}, M_PI * 4 * 3},
    {"pocket in the left piece", GM_boolean_subtract, false, {{2, 2, 3}}, {{1, 50, 17}}, -12},
};

struct CountedFacts {
    std::vector<std::vector<double>> boxes;  // every face's two boxes, then the body's
    double volume = 0;
    bool valid = false;
    int planeFaces = 0, differ = 0;  // faces of many loops, and those differing from OCCT's whole measure
    int counted = 0;                 // the result check's boxes counted from the face they came from
    int routeCounted = 0;            // the local boolean's own boxes counted so, in the step's boolean
};

CountedFacts countedStep(GM_tag_t body, const ToolStep& s) {
    int enclosing0 = 0, exact0 = 0, route0 = 0, enclosing1 = 0, exact1 = 0, route1 = 0;
    EXPECT_EQ(GM_TEST_plane_face_boxes_counted(&enclosing0, &exact0, &route0), GM_ERR_OK);
    doToolStep(body, s, s.name);
    CountedFacts f;
    EXPECT_EQ(GM_TEST_plane_face_boxes_counted(&enclosing1, &exact1, &route1), GM_ERR_OK);
    f.routeCounted = route1 - route0;
    enclosing0 = enclosing1;
    exact0 = exact1;
    f.boxes = faceBoxes(body);
    GM_box_t exact{}, enclosing{};
    EXPECT_EQ(GM_TOPOL_find_box(body, &exact), GM_ERR_OK);
    EXPECT_EQ(GM_TOPOL_find_enclosing_box(body, &enclosing), GM_ERR_OK);
    std::vector<double> both(exact.coord, exact.coord + 6);
    both.insert(both.end(), enclosing.coord, enclosing.coord + 6);
    f.boxes.push_back(both);
    EXPECT_EQ(GM_TEST_plane_face_boxes_counted(&enclosing1, &exact1, &route1), GM_ERR_OK);
    f.counted = enclosing1 - enclosing0 + exact1 - exact0;
    int gained = 0;
    EXPECT_EQ(GM_TEST_plane_face_boxes(body, 0, &f.planeFaces, &gained, &f.differ), GM_ERR_OK);
    f.volume = amount(body);
    f.valid = checkedValid(body);
    return f;
}

std::vector<CountedFacts> runCountedTable(int mode) {
    int before = 0;
    GM_TEST_local_patch_reads(mode, &before, nullptr, nullptr);
    const std::vector<CountedFacts> facts = factsOfGridThenStepsTwice<CountedFacts>(kCountedSteps, countedStep);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
    return facts;
}

TEST(PlaneFaceBoxes, ChangedFacesCountTheirBoxesFromTheFaceTheyCameFrom) {
    int compared0 = 0, differed0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    const std::vector<CountedFacts> whole = runCountedTable(kWhole);
    const std::vector<CountedFacts> counted = runCountedTable(kRemembered);
    const std::vector<CountedFacts> compared = runCountedTable(kCompared);
    ASSERT_EQ(whole.size(), counted.size());
    ASSERT_EQ(whole.size(), compared.size());
    int nCounted = 0, nCompared = 0, planeFaces = 0, nRoute = 0, nRouteCompared = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(whole[i].valid);
        EXPECT_EQ(whole[i].counted, 0);
        EXPECT_EQ(whole[i].routeCounted, 0);
        EXPECT_EQ(counted[i].differ, 0);
        EXPECT_EQ(compared[i].differ, 0);
        EXPECT_EQ(counted[i].planeFaces, whole[i].planeFaces);
        EXPECT_TRUE(sameBits(counted[i].boxes, whole[i].boxes));
        EXPECT_TRUE(sameBits(compared[i].boxes, whole[i].boxes));
        EXPECT_EQ(std::memcmp(&counted[i].volume, &whole[i].volume, sizeof(double)), 0);
        EXPECT_EQ(counted[i].valid, whole[i].valid);
        nCounted += counted[i].counted;
        nCompared += compared[i].counted;
        nRoute += counted[i].routeCounted;
        nRouteCompared += compared[i].routeCounted;
        planeFaces += whole[i].planeFaces;
    }
    // the top face holds 8 loops or more from the eighth pocket on, and
    // after most cuts both its boxes follow from the top face before
    EXPECT_GE(planeFaces, 30);
    EXPECT_GE(nCounted, 2 * 20);
    EXPECT_EQ(nCompared, nCounted);
    // the local boolean's own box of the top face follows from the top face
    // before at most cuts too
    EXPECT_GE(nRoute, 20);
    EXPECT_EQ(nRouteCompared, nRoute);
    EXPECT_NEAR(whole.back().volume, 60.0 * 60 * 20 - 25 * 80 - 12 - 12 - 24 - 240 - 9 * M_PI + 12 * M_PI - 12, 1e-6);
    int compared1 = 0, differed1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, &differed1), GM_ERR_OK);
    EXPECT_GT(compared1 - compared0, 40);
    EXPECT_EQ(differed1, differed0);
}

}  // namespace

namespace {

// The local boolean's own box of the top face counted from the top face
// before still widens by an edge's precision raised in place on a loop the
// pocket does not touch (each edge's precision is read as it is now): with
// every such box compared with the box read over every edge, after a 4 x 4
// grid of pockets, the raise on one pocket's rim, and one more pocket.
TEST(PlaneFaceBoxes, ACountedRouteBoxSeesAPrecisionRaisedInPlace) {
    int before = 0, localBefore = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(kCompared, &before, nullptr, nullptr), GM_ERR_OK);
    GM_TEST_local_boolean(1, &localBefore, nullptr, nullptr);
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_block(60, 60, 20, &body), GM_ERR_OK);
    for (int k = 0; k < 16; ++k) {
        const ToolStep pocket{"grid pocket", GM_boolean_subtract, false, {{4, 4, 5}},
                              {{3.0 + (k % 4) * 10, 3.0 + (k / 4) * 10, 15}}, -80};
        doToolStep(body, pocket, "grid pocket");
    }
    // far above the block's precision, far below its sizes: the widest edge
    // of the top face now
    ASSERT_EQ(GM_TEST_raise_loop_precision(faceAt(body, 30, 30, 20), 5, GM_TEST_raise_edge, 1e-5), GM_ERR_OK);
    int compared0 = 0, differed0 = 0, enclosing0 = 0, exact0 = 0, route0 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared0, &differed0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_plane_face_boxes_counted(&enclosing0, &exact0, &route0), GM_ERR_OK);
    doToolStep(body, {"one more pocket", GM_boolean_subtract, false, {{4, 4, 5}}, {{43, 43, 15}}, -80}, "pocket");
    int compared1 = 0, differed1 = 0, enclosing1 = 0, exact1 = 0, route1 = 0;
    ASSERT_EQ(GM_TEST_local_patch_reads(-1, nullptr, &compared1, &differed1), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_plane_face_boxes_counted(&enclosing1, &exact1, &route1), GM_ERR_OK);
    EXPECT_GT(route1, route0);
    EXPECT_GT(compared1, compared0);
    EXPECT_EQ(differed1, differed0);
    EXPECT_NEAR(amount(body), 72000.0 - 17 * 80, 1e-6);
    EXPECT_EQ(nFaults(body), 0);
    GM_ENTITY_delete(1, &body);
    GM_TEST_local_boolean(localBefore, nullptr, nullptr, nullptr);
    GM_TEST_local_patch_reads(before, nullptr, nullptr, nullptr);
}

}  // namespace
