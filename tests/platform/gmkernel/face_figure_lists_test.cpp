// A plane face of many loops keeps its loops' parts of the volume and area
// in a list beside it, and a face a cut made of it takes the parts of the
// loops the two share from that list. On a table of parts (a grid of
// pockets in a block's top, a pocket between four, one breaking into a
// pocket's rim, a channel breaking the block's outer boundary and splitting
// the top, a round pocket, a cylinder boss, a pocket in the left piece, the
// steps again after going back to a mark taken before them) the estimate
// reads the same bits with every figure worked out afresh, remembered, and
// remembered and compared, the comparing run finds no difference, and most
// cuts into the top carry its loops' parts from the face before, reading the
// new top's loops from the cut's record of them.
#include <gmkernel/figures_testkit.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "tool_steps.h"

using namespace opsfx;

namespace {

constexpr int kFresh = 0, kRemembered = 1, kCompared = 2;

struct ListFacts {
    double volume = 0, area = 0, amount = 0;
    int faces = 0;
    bool valid = false;
    int carried = 0;  // faces whose loops' parts came from the face before
    int recorded = 0;  // faces whose loops were read from the cut's record of them
    bool operator==(const ListFacts& o) const {
        return std::memcmp(&volume, &o.volume, sizeof volume) == 0 && std::memcmp(&area, &o.area, sizeof area) == 0 &&
               faces == o.faces && valid == o.valid;
    }
};

ListFacts listStep(GM_tag_t body, const ToolStep& s) {
    int carried0 = 0, carried1 = 0, recorded0 = 0, recorded1 = 0;
    GM_TEST_face_figure_lists(nullptr, &carried0, nullptr);
    EXPECT_EQ(GM_TEST_face_figure_records(&recorded0), GM_ERR_OK);
    doToolStep(body, s, s.name);
    ListFacts f;
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(body, &f.volume, &f.area), GM_ERR_OK);
    GM_TEST_face_figure_lists(nullptr, &carried1, nullptr);
    f.carried = carried1 - carried0;
    EXPECT_EQ(GM_TEST_face_figure_records(&recorded1), GM_ERR_OK);
    f.recorded = recorded1 - recorded0;
    f.amount = amount(body);
    f.faces = (int)faces(body).size();
    f.valid = checkedValid(body);
    return f;
}

std::vector<ListFacts> runListTable(int mode) {
    int before = 1;
    EXPECT_EQ(GM_TEST_face_figures(mode, &before, nullptr, nullptr, nullptr), GM_ERR_OK);
    const std::vector<ListFacts> facts = factsOfGridThenStepsTwice<ListFacts>(kGridSteps, listStep);
    GM_TEST_face_figures(before, nullptr, nullptr, nullptr, nullptr);
    return facts;
}

TEST(FaceFigureLists, CarriedLoopPartsGiveTheBitsOfEveryLoopReadAfresh) {
    int mismatches0 = 0, mismatches1 = 0, compared0 = 0, compared1 = 0;
    GM_TEST_face_figures(-1, nullptr, &compared0, &mismatches0, nullptr);
    const std::vector<ListFacts> fresh = runListTable(kFresh);
    const std::vector<ListFacts> remembered = runListTable(kRemembered);
    const std::vector<ListFacts> compared = runListTable(kCompared);
    GM_TEST_face_figures(-1, nullptr, &compared1, &mismatches1, nullptr);
    ASSERT_EQ(fresh.size(), 25u + 2 * std::size(kGridSteps));
    ASSERT_EQ(remembered.size(), fresh.size());
    ASSERT_EQ(compared.size(), fresh.size());
    int carried = 0, recorded = 0;
    for (size_t i = 0; i < fresh.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i));
        EXPECT_TRUE(fresh[i].valid);
        EXPECT_TRUE(remembered[i] == fresh[i]);
        EXPECT_TRUE(compared[i] == fresh[i]);
        // the closed-form estimate is the body's volume
        EXPECT_NEAR(fresh[i].volume, fresh[i].amount, 1e-9 * fresh[i].amount);
        EXPECT_EQ(fresh[i].carried, 0);
        EXPECT_EQ(fresh[i].recorded, 0);
        carried += remembered[i].carried;
        recorded += remembered[i].recorded;
    }
    // the grid's pockets: 60 x 60 x 20 less 25 of 4 x 4 x 5
    EXPECT_NEAR(fresh[24].volume, 72000.0 - 25 * 80, 1e-6);
    EXPECT_EQ(fresh[24].faces, 6 + 25 * 5);
    // from the eighth loop on, each cut into the top carries the top's
    // loops' parts from the face before
    EXPECT_GE(carried, 20);
    // and reads the new top's loops from the cut's record of them
    EXPECT_GE(recorded, 20);
    EXPECT_EQ(GM_TEST_face_figure_records(nullptr), GM_ERR_bad_argument);
    EXPECT_GT(compared1 - compared0, 30);
    EXPECT_EQ(mismatches1, mismatches0);
}

}  // namespace
