// Pure parts of face selection, boolean failure reading and the test-case
// journal's categories and names.
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>

#include "extrude/ExtrudeInternal.h"
#include "extrude/TestCaseJournal.h"

namespace {

// The result holds indices into the distance list, not distances, and groups that tie for nearest
// are all returned. A gap of 5e-9 counts as a tie, while a gap of 0.1 leaves only the nearer
// group. The second list marks forced groups by position.
TEST(FaceSelection, NearestGroupsWithinTolerance) {
    EXPECT_EQ(tbx::ChooseNearestGroups({10.0, 10.0 + 5e-9}, {0, 0}), (std::vector<int>{0, 1}));
    EXPECT_EQ(tbx::ChooseNearestGroups({10.0, 10.1}, {0, 0}), (std::vector<int>{0}));
    EXPECT_EQ(tbx::ChooseNearestGroups({10.1, 10.0, 12.0}, {0, 0, 0}), (std::vector<int>{1}));
    // Forced groups are taken alone, whatever their distance.
    EXPECT_EQ(tbx::ChooseNearestGroups({1.0, 50.0, 60.0}, {0, 1, 1}), (std::vector<int>{1, 2}));
}

// Code 547 needs three things at once: the flag set, at least one entry, and 21605 in every entry.
// Any other input here reads as 21653.
TEST(FaceBooleanReports, NotConnectedOnlyWhenEveryEntrySaysSo) {
    EXPECT_EQ(tbx::ReadFaceBooleanReports({21605}, true), 547);
    EXPECT_EQ(tbx::ReadFaceBooleanReports({21605, 21605}, true), 547);
    // One differing entry is enough to lose 547, even beside a 21605.
    EXPECT_EQ(tbx::ReadFaceBooleanReports({21605, 21600}, true), 21653);
    EXPECT_EQ(tbx::ReadFaceBooleanReports({21601}, true), 21653);
    EXPECT_EQ(tbx::ReadFaceBooleanReports({21605}, false), 21653);
    // An empty list would pass a plain "all entries equal" test, so it has to be ruled out
    // separately.
    EXPECT_EQ(tbx::ReadFaceBooleanReports({}, true), 21653);
}

struct CategoryCase {
    const char* name;
    bool open;
    int profileSide, add, extent;
    ATPSweepKind kind;
    int side, fromKind, toKind;
    bool has;
    // Compared only when has is true, so the 0 in the baseToNextHasNone row is never checked.
    int category;
};
// A failing row reads as its case.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

class ATPCategories : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(ATPCategories, MatchTheTable) {
    const auto& c = GetParam();
    FromToLimits limits;
    limits.fromKind = c.fromKind;
    limits.toKind = c.toKind;
    // No row expects -1, so a call that returns true without storing a category fails the
    // comparison below.
    int category = -1;
    EXPECT_EQ(tbx::ATPCategory(c.open, c.profileSide, c.add, c.extent, c.kind, c.side, &limits, &category), c.has);
    if (c.has) {
        EXPECT_EQ(category, c.category);
    }
}

// Some categories are left as sums to show how they are built: 7 * 7 + 1 + 1 is 51, 7 + 4 + 1 is
// 12. Numbers repeat across kinds: 14 is both an ATPLinear and an ATPAngular category. Row names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ATPCategories,
    ::testing::Values(
        CategoryCase{"closedProtrusionFinite", false, 2, 1, 13, ATPLinear, 2, 0, 0, true, 1},
        CategoryCase{"openCutSymmetric", true, 2, 0, 13, ATPLinear, 3, 0, 0, true, 14},
        CategoryCase{"planeToFaceCut", false, 1, 0, 15, ATPLinear, 2, 1, 2, true, 7 * 7 + 1 + 1},
        CategoryCase{"directedClosed", false, 2, 1, 72, ATPLinear, 2, 0, 0, true, 1},
        CategoryCase{"directedOpen", true, 2, 1, 72, ATPLinear, 2, 0, 0, true, 7 + 4 + 1},
        CategoryCase{"throughAllBoth", false, 1, 0, 16, ATPLinear, 6, 0, 0, true, 5 * 7 + 1 + 1},
        CategoryCase{"constructionPair", false, 2, 1, 15, ATPLinear, 2, 12, 4, true, 9 * 7 + 1},
        CategoryCase{"baseRevolveFullTurn", false, 1, 1, 17, ATPBaseAngular, 2, 0, 0, true, 6},
        CategoryCase{"baseSymmetric", false, 1, 1, 13, ATPBaseLinear, 3, 0, 0, true, 2},
        CategoryCase{"baseToNextHasNone", false, 1, 1, 14, ATPBaseLinear, 2, 0, 0, false, 0},
        CategoryCase{"revolveFullTurnCut", false, 1, 0, 17, ATPAngular, 2, 0, 0, true, 2 * 6 + 1 + 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The stem stays seven characters long: a one-letter prefix leaves three digits for the category,
// a two-letter prefix two, and the last three digits are the running number. Category 6, number 1
// under RB gives RB06001.
TEST(ATPJournal, FileNames) {
    EXPECT_EQ(tbx::ATPJournalName(ATPLinear, 1, 1), "M001001.in");
    EXPECT_EQ(tbx::ATPBodyName(ATPLinear, 1, 1, 'B'), "M001001B");
    EXPECT_EQ(tbx::ATPBodyName(ATPLinear, 1, 2, 'W'), "M001002W");
    EXPECT_EQ(tbx::ATPJournalName(ATPBaseAngular, 6, 1), "RB06001.in");
    EXPECT_EQ(tbx::ATPBodyName(ATPBaseLinear, 2, 13, 'F'), "MB02013F");
}

TEST(ATPJournal, WritesNothingWithTheFlagClear) {
    // Cleared first, so a value inherited from the shell that runs the tests can't reach the call.
    unsetenv("TARNBROOK_DEBUG_FLAGS");
    tagGUnitVector n{0, 0, 1};
    ExtentProfileFrame frame{};
    EXPECT_EQ(QX_Generate_ATP_input(0, 0, &n, &frame, 1, 1, 13, ATPLinear, 2, 1.0, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 0),
              1);
}

TEST(ExtrudedEntries, CountMismatchIsRejectedBeforeAnyWork) {
    // Sized for the largest count passed below, so no call claims more entries than exist. The
    // other pointers are null, so the count must be judged before they are used.
    std::vector<AssocArg> args(22);
    EXPECT_EQ(JMProtrusionFunction(20, args.data(), nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(JMCutoutFunction(22, args.data(), nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(JMSheetMetalCutoutFunction(21, args.data(), nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
