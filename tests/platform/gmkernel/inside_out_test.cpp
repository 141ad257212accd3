// The inside-out test of a boolean's solids run before the boolean, with
// the target's answer remembered (TARNBROOK_INSIDE_OUT): each case is made
// with the switch at 0 (the boolean tests its solids itself), 1 and 2 on
// parts none of whose bodies is known valid (so the whole-body boolean runs,
// as it does for a plate cut square to itself), and the results must agree
// bit for bit: the code, the volume, the box, the tags of faces, loops,
// edges and vertices relative to the part's, and the validity. A case may
// go back to a mark taken before its boolean and run it again, the second
// time with the target's remembered answer.
#include <gmkernel/boolean_testkit.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace inside_out_cases {

struct Mode {
    int before = 0;
    explicit Mode(int mode) { GM_TEST_inside_out(mode, &before, nullptr, nullptr, nullptr, nullptr); }
    ~Mode() { GM_TEST_inside_out(before, nullptr, nullptr, nullptr, nullptr, nullptr); }
};

struct Counts {
    long remembered = 0, tested = 0, insideOut = 0, differed = 0;
    static Counts now() {
        Counts c;
        GM_TEST_inside_out(-1, nullptr, &c.remembered, &c.tested, &c.insideOut, &c.differed);
        return c;
    }
};

// What must come out alike in every mode; tags relative to the part's.
struct Facts {
    int code = 0;
    bool alive = false;
    double volume = 0;
    GM_box_t box{};
    std::vector<GM_tag_t> faces, loops, edges, vertices;
    bool operator==(const Facts& o) const {
        return code == o.code && alive == o.alive && std::memcmp(&volume, &o.volume, sizeof volume) == 0 &&
               std::memcmp(&box, &o.box, sizeof box) == 0 && faces == o.faces && loops == o.loops &&
               edges == o.edges && vertices == o.vertices;
    }
};

Facts factsOf(GM_tag_t body, int code) {
    Facts f;
    f.code = code;
    f.alive = alive(body);
    if (!f.alive) return f;
    f.volume = amount(body);
    EXPECT_EQ(GM_TOPOL_find_box(body, &f.box), GM_ERR_OK);
    f.faces = tagsLess(body, GM_BODY_ask_faces, body);
    f.loops = tagsLess(body, GM_BODY_ask_loops, body);
    f.edges = tagsLess(body, GM_BODY_ask_edges, body);
    f.vertices = tagsLess(body, GM_BODY_ask_vertices, body);
    return f;
}

enum class Part { Plate, PocketedBlock, TurnedPlate };

struct Case {
    const char* name;
    Part part;
    int holes;  // of the plate: 2 x 2 square holes, 10 to a row, from (50, 50) at a pitch of 4
    int function;
    double x, y, z, dx, dy, dz;  // the tool, a box
    bool again;                  // back to a mark taken before the boolean, and the boolean again
    bool toolTurned;             // the tool turned inside out
    double volumeChange;         // expected change of the part's volume (NaN: not checked)
};

// The 100 x 100 x 2 plate (with its holes) or the 40 x 40 x 20 block with 16
// pockets 4 x 4 x 5 in its top face; neither is known valid.
GM_tag_t part(const Case& c) {
    GM_tag_t body = 0;
    if (c.part == Part::PocketedBlock) {
        EXPECT_EQ(GM_TEST_make_block(40, 40, 20, &body), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_cut_pocket_grid(body, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
        return body;
    }
    EXPECT_EQ(GM_TEST_make_block(100, 100, 2, &body), GM_ERR_OK);
    if (c.holes > 0) {
        EXPECT_EQ(GM_TEST_cut_pocket_grid(body, c.holes, 10, 4, 50, 2, 2, 2), GM_ERR_OK);
    }
    if (c.part == Part::TurnedPlate) {
        EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK);
    }
    return body;
}

struct CaseRun {
    Facts before, first, second;
    bool valid = false;
    Counts counts;  // the change over the run
};

CaseRun run(const Case& c, int mode) {
    Mode m(mode);
    const Counts c0 = Counts::now();
    CaseRun r;
    const GM_tag_t body = part(c);
    r.before = factsOf(body, 0);
    GM_tag_t partition = 0, mark = 0;
    EXPECT_EQ(GM_ENTITY_ask_partition(body, &partition), GM_ERR_OK);
    EXPECT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    auto cut = [&]() {
        const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
        if (c.toolTurned) {
            EXPECT_EQ(GM_BODY_reverse_orientation(tool), GM_ERR_OK);
        }
        GM_boolean_o10_t o = options10(c.function);
        GM_boolean_r_t res{};
        const int code = GM_BODY_boolean(body, 1, &tool, &o, nullptr, &res);
        GM_boolean_r_f(&res);
        return factsOf(body, code);
    };
    r.first = cut();
    if (c.again) {
        EXPECT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        EXPECT_TRUE(factsOf(body, 0) == r.before);
        r.second = cut();
    }
    r.valid = alive(body) && checkedValid(body);
    const Counts c1 = Counts::now();
    r.counts = Counts{c1.remembered - c0.remembered, c1.tested - c0.tested, c1.insideOut - c0.insideOut,
                      c1.differed - c0.differed};
    return r;
}

constexpr double kNotChecked = std::numeric_limits<double>::quiet_NaN();
constexpr int kSubtract = GM_boolean_subtract, kUnite = GM_boolean_unite, kIntersect = GM_boolean_intersect;

const Case kCases[] = {
    // the sheet-metal cut's subtraction: a 20 x 10 cut whose ends lie on the plate's faces
    {"PlateCut", Part::Plate, 0, kSubtract, 40, 20, 0, 20, 10, 2, true, false, -400},
    {"PlateWith10HolesCut", Part::Plate, 10, kSubtract, 40, 20, 0, 20, 10, 2, true, false, -400},
    {"PlateWith100HolesCut", Part::Plate, 100, kSubtract, 40, 20, 0, 20, 10, 2, true, false, -400},
    {"PlateWith100HolesCutBeyondItsFaces", Part::Plate, 100, kSubtract, 40, 20, -1, 20, 10, 4, false, false, -400},
    // over the first hole (50..52 square) whole and the second (54..56) in
    // part: 36 less 4 and 2 of the plate's face
    {"CutThroughAHole", Part::Plate, 10, kSubtract, 49, 49, 0, 6, 6, 2, true, false, -60},
    // over the plate's edge: 10 x 10 of it taken
    {"CutAtThePlatesEdge", Part::Plate, 10, kSubtract, 90, 10, 0, 20, 10, 2, true, false, -200},
    // a pocket 1.5 x 4 x 5 between the pockets of the block
    {"PocketInAPocketedBlock", Part::PocketedBlock, 0, kSubtract, 8, 8, 15, 1.5, 4, 5, true, false, -30},
    // a pocket half over one of the block's pockets: 2 x 4 of it was pocketed already
    {"PocketAcrossAPocket", Part::PocketedBlock, 0, kSubtract, 5, 3, 15, 4, 4, 5, true, false, -40},
    {"BossOnThePlate", Part::Plate, 10, kUnite, 10, 10, 2, 5, 5, 3, true, false, 75},
    {"CommonWithThePlate", Part::Plate, 10, kIntersect, 10, 10, -1, 5, 5, 4, false, false, kNotChecked},
    // a tool that takes the whole plate: the part goes
    {"CutOfTheWholePlate", Part::Plate, 10, kSubtract, -1, -1, -1, 102, 102, 4, true, false, kNotChecked},
    // a tool turned inside out: the boolean tests it itself
    {"CutByAToolTurnedInsideOut", Part::Plate, 10, kSubtract, 40, 20, 0, 20, 10, 2, true, true, kNotChecked},
    // a plate turned inside out: its solid bounds all space outside it, the
    // boolean must test it itself
    {"CutOfAPlateTurnedInsideOut", Part::TurnedPlate, 10, kSubtract, 40, 20, 0, 20, 10, 2, true, false, kNotChecked},
    // ... and a tool far from it, which lies in all that space
    {"FarCutOfAPlateTurnedInsideOut", Part::TurnedPlate, 10, kSubtract, 200, 20, 0, 20, 10, 2, true, false, kNotChecked},
    {"FarUnionWithAPlateTurnedInsideOut", Part::TurnedPlate, 10, kUnite, 200, 20, 0, 20, 10, 2, true, false, kNotChecked},
    {"FarCutByAToolTurnedInsideOut", Part::Plate, 10, kSubtract, 200, 20, 0, 20, 10, 2, true, true, kNotChecked},
};

class InsideOut : public ::testing::TestWithParam<Case> {};

TEST_P(InsideOut, AgreesWithTheBooleansOwnTestInEveryMode) {
    const Case& c = GetParam();
    const CaseRun whole = run(c, 0);
    const CaseRun remembered = run(c, 1);
    const CaseRun compared = run(c, 2);
    for (const CaseRun* r : {&remembered, &compared}) {
        EXPECT_TRUE(r->before == whole.before);
        EXPECT_TRUE(r->first == whole.first) << c.name;
        EXPECT_TRUE(r->second == whole.second) << c.name;
        EXPECT_EQ(r->valid, whole.valid);
        EXPECT_EQ(r->counts.differed, 0);
    }
    // mode 0 leaves the test to the boolean
    EXPECT_EQ(whole.counts.tested + whole.counts.remembered, 0);
    if (!whole.first.alive) {
        EXPECT_EQ(whole.first.code, GM_ERR_OK);
    } else if (whole.first.code != GM_ERR_OK) {
        // refused: the part stays as it was
        Facts unchanged = whole.before;
        unchanged.code = whole.first.code;
        EXPECT_TRUE(whole.first == unchanged) << c.name;
    } else {
        EXPECT_TRUE(whole.valid);
        if (c.volumeChange == c.volumeChange) {
            EXPECT_NEAR(whole.first.volume - whole.before.volume, c.volumeChange, 1e-6);
        }
    }
    // a solid turned inside out is found so, and its boolean tests it itself
    const bool turned = c.part == Part::TurnedPlate || c.toolTurned;
    EXPECT_EQ(remembered.counts.insideOut > 0, turned);
    if (!turned) {
        // the part and the tool tested once; the part's answer taken again
        // after the mark
        EXPECT_GE(remembered.counts.tested, 2);
        if (c.again) {
            EXPECT_GE(remembered.counts.remembered, 1);
        }
        EXPECT_GE(compared.counts.remembered, remembered.counts.remembered);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InsideOut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace inside_out_cases

namespace inside_out_cases {

// A remembered answer is for the very solid it was found for: the plate as
// it was at a mark answers from memory, the same plate turned inside out
// (the same faces, the solid the other way round) is tested anew.
TEST(InsideOutAnswers, AreRememberedForTheVerySolidOnly) {
    for (int mode : {1, 2}) {
        Mode m(mode);
        const Case c{"Plate", Part::Plate, 10, kSubtract, 40, 20, 0, 20, 10, 2, false, false, -400};
        const GM_tag_t plate = part(c);
        GM_tag_t partition = 0, mark = 0;
        ASSERT_EQ(GM_ENTITY_ask_partition(plate, &partition), GM_ERR_OK);
        ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
        auto cut = [&]() {
            const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
            GM_boolean_o10_t o = options10(c.function);
            GM_boolean_r_t res{};
            const Counts c0 = Counts::now();
            EXPECT_EQ(GM_BODY_boolean(plate, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
            GM_boolean_r_f(&res);
            const Counts c1 = Counts::now();
            return Counts{c1.remembered - c0.remembered, c1.tested - c0.tested, c1.insideOut - c0.insideOut,
                          c1.differed - c0.differed};
        };
        const double volume = amount(plate);
        const Counts first = cut();
        EXPECT_EQ(first.remembered, 0);
        EXPECT_EQ(first.tested, 2);  // the plate and the tool
        EXPECT_NEAR(amount(plate), volume - 400, 1e-6);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        const Counts again = cut();
        EXPECT_EQ(again.remembered, 1);
        EXPECT_EQ(again.tested, mode == 2 ? 2 : 1);  // the tool (and the plate again to compare)
        EXPECT_EQ(again.insideOut, 0);
        EXPECT_EQ(again.differed, 0);
        EXPECT_NEAR(amount(plate), volume - 400, 1e-6);
        ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_reverse_orientation(plate), GM_ERR_OK);
        GM_boolean_o10_t o = options10(c.function);
        GM_boolean_r_t res{};
        const Counts c0 = Counts::now();
        const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
        GM_BODY_boolean(plate, 1, &tool, &o, nullptr, &res);
        GM_boolean_r_f(&res);
        const Counts c1 = Counts::now();
        EXPECT_EQ(c1.remembered - c0.remembered, 0);
        EXPECT_EQ(c1.insideOut - c0.insideOut, 1);
    }
}

}  // namespace inside_out_cases
