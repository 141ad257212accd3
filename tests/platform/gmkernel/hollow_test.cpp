// Hollowing a 40 x 30 x 20 mm block: wall volumes against the closed forms,
// kept tags, the wall faces handed out, and refusals that leave the body.
#include <gmkernel/gm_hollow.h>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// The kernel calls here take metres, so millimetre lengths are multiplied by kMm going in and
// volumes are divided by kMm3 coming out.
constexpr double kMm = 1e-3;
constexpr double kMm3 = 1e-9;
// In metres like the lengths, so 0.01 mm.
constexpr double kHollowTol = 1e-5;

struct HollowBlock : ::testing::Test {
    GM_tag_t block = 0;
    GM_tag_t top = 0, bottom = 0;
    std::vector<GM_tag_t> all;
    // Also called from inside the tests to swap in an unhollowed block. Each call replaces the
    // tags in all, top and bottom, so lists built from the earlier block no longer apply.
    void SetUp() override {
        ASSERT_EQ(GM_TEST_make_block(40 * kMm, 30 * kMm, 20 * kMm, &block), GM_ERR_OK);
        all = faces(block);
        top = faceAt(block, 20 * kMm, 15 * kMm, 20 * kMm);
        bottom = faceAt(block, 20 * kMm, 15 * kMm, 0);
        ASSERT_NE(top, 0);
        ASSERT_NE(bottom, 0);
    }
    // Every face but the open ones, with its thickness (mm, signed).
    void Listed(const std::vector<GM_tag_t>& open, double common, GM_tag_t special, double specialOffset,
                std::vector<GM_tag_t>& list, std::vector<double>& offsets) const {
        // Appends to both vectors in step, so offsets[i] belongs to list[i]. Nothing is cleared
        // here: a caller reusing the vectors must empty them first.
        for (GM_tag_t f : all) {
            if (contains(open, f)) continue;
            list.push_back(f);
            offsets.push_back((f == special ? specialOffset : common) * kMm);
        }
    }
};

// Thicknesses are signed: negative puts the walls inside the block, positive outside it.
struct HollowCase {
    const char* what;
    bool openTop;
    double common;     // mm
    double bottomWall; // mm (0: the common thickness)
    double volume;     // mm^3
    int shells;
};

}  // namespace

TEST_F(HollowBlock, WallVolumesMatchTheClosedForms) {
    // With the top open, inside walls of 2 leave a cavity of (40 - 4) x (30 - 4) x (20 - 2), so
    // 24000 - 16848 = 7152. Closing the top takes another 2 off the height, which gives the same
    // volume as a bottom of 4; only the shell count tells those two apart.
    const HollowCase cases[] = {
        {"inside 2, top open", true, -2, 0, 24000 - 36 * 26 * 18, 1},
        {"outside 2, top open", true, 2, 0, 44 * 34 * 22 - 24000, 1},
        {"inside 2, bottom 4", true, -2, -4, 24000 - 36 * 26 * 16, 1},
        {"inside 2, bottom 3", true, -2, -3, 24000 - 36 * 26 * 17, 1},
        {"inside 2, closed", false, -2, 0, 24000 - 36 * 26 * 16, 2},
    };
    for (const HollowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case hollowed its block, so each case needs a new one.
        SetUp();
        std::vector<GM_tag_t> list;
        std::vector<double> offsets;
        Listed(c.openTop ? std::vector<GM_tag_t>{top} : std::vector<GM_tag_t>{}, c.common, bottom,
               c.bottomWall != 0 ? c.bottomWall : c.common, list, offsets);
        int n = 0;
        GM_tag_t *sources = nullptr, *walls = nullptr;
        ASSERT_EQ(GM_FACE_hollow_2(static_cast<int>(list.size()), list.data(), offsets.data(), kHollowTol, nullptr,
                                   &n, &sources, &walls),
                  GM_ERR_OK);
        const std::vector<GM_tag_t> from = handed(n, sources), made = handed(n, walls);
        EXPECT_NEAR(amount(block) / kMm3, c.volume, 1e-3);
        EXPECT_EQ(nFaults(block), 0);
        const std::vector<GM_tag_t> after = faces(block);
        // Open: 5 kept faces, 5 walls and the rim round the opening. Closed: 6 kept faces and 6
        // walls.
        EXPECT_EQ(after.size(), c.openTop ? 11u : 12u);
        // Each listed face stays with its tag and has one new wall.
        EXPECT_EQ(static_cast<size_t>(n), list.size());
        for (size_t i = 0; i < from.size(); ++i) {
            EXPECT_TRUE(contains(list, from[i]));
            EXPECT_TRUE(contains(after, from[i]));
            EXPECT_FALSE(contains(all, made[i]));
            EXPECT_TRUE(contains(after, made[i]));
        }
        // An opened top loses its tag; the rim left in its place does not inherit it.
        EXPECT_EQ(contains(after, top), !c.openTop);
        int nShells = 0;
        GM_tag_t* shells = nullptr;
        ASSERT_EQ(GM_BODY_ask_shells(block, &nShells, &shells), GM_ERR_OK);
        handed(nShells, shells);
        // A closed hollow has the cavity as a second shell, while an opening joins inside and
        // outside into one.
        EXPECT_EQ(nShells, c.shells);
    }
}

TEST_F(HollowBlock, TheTrackedRouteHandsOutTheWallsAndRefusesTooThick) {
    std::vector<GM_tag_t> list;
    std::vector<double> offsets;
    // Tag 0 matches no face, so every listed face gets the common -2.
    Listed({top}, -2, 0, 0, list, offsets);
    GM_FACE_hollow_o_t options{3, GM_hollow_check_fa_fa_no, 1, GM_hollow_offset_token};
    GM_track_r_t tracking{};
    GM_FACE_hollow_r_t report{};
    ASSERT_EQ(GM_FACE_hollow_3(static_cast<int>(list.size()), list.data(), offsets.data(), kHollowTol, &options,
                               &tracking, &report),
              GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
    EXPECT_EQ(tracking.n_entries, 5);
    for (int i = 0; i < tracking.n_entries; ++i) {
        EXPECT_EQ(tracking.entries[i].track, GM_track_created);
        // Must be fatal, because the next line reads originals[0].
        ASSERT_EQ(tracking.entries[i].n_originals, 1);
        EXPECT_TRUE(contains(list, tracking.entries[i].originals[0]));
    }
    // Released only after the entries are read, and before both structs are passed to the second
    // call.
    GM_track_r_f(&tracking);
    GM_FACE_hollow_r_f(&report);
    EXPECT_NEAR(amount(block) / kMm3, 7152, 1e-3);

    // Walls of 16 on a block 30 wide cross each other: refused, body kept.
    SetUp();
    // The old tags belong to the hollowed block, and Listed would append to them.
    list.clear();
    offsets.clear();
    Listed({top}, -16, 0, 0, list, offsets);
    // A refusal for geometry still returns GM_ERR_OK; only report.status tells it from a success,
    // and two statuses count as done.
    ASSERT_EQ(GM_FACE_hollow_3(static_cast<int>(list.size()), list.data(), offsets.data(), kHollowTol, &options,
                               &tracking, &report),
              GM_ERR_OK);
    EXPECT_NE(report.status, GM_replace_done);
    EXPECT_NE(report.status, GM_replace_done_changed);
    EXPECT_EQ(tracking.n_entries, 0);
    EXPECT_NEAR(amount(block) / kMm3, 24000, 1e-6);
    // Compares tags and their order, not just the count.
    EXPECT_EQ(faces(block), all);
    GM_FACE_hollow_r_f(&report);
}

TEST_F(HollowBlock, BadArgumentsLeaveTheBody) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(kMm, kMm, kMm, &other), GM_ERR_OK);
    const GM_tag_t otherFace = faces(other).front();
    // Each row has one reason for refusal. The offsets go to the call as they stand, so the finite
    // ones are already scaled to metres.
    struct Bad {
        const char* what;
        std::vector<GM_tag_t> list;
        std::vector<double> offsets;
    } bad[] = {
        {"NaN", {bottom}, {nan}},
        {"infinite", {bottom}, {inf}},
        {"zero", {bottom}, {0.0}},
        {"both sides", {bottom, all[2]}, {-2 * kMm, 2 * kMm}},
        {"another body's face", {bottom, otherFace}, {-2 * kMm, -2 * kMm}},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        int n = 0;
        GM_tag_t *s = nullptr, *w = nullptr;
        // All rows share one block with no SetUp between them, so a refusal that altered it would
        // also upset the rows after it.
        EXPECT_EQ(GM_FACE_hollow_2(static_cast<int>(b.list.size()), b.list.data(), b.offsets.data(), kHollowTol,
                                   nullptr, &n, &s, &w),
                  GM_ERR_bad_argument);
        EXPECT_EQ(n, 0);
        EXPECT_NEAR(amount(block) / kMm3, 24000, 1e-6);
        EXPECT_EQ(faces(block), all);
    }
}
