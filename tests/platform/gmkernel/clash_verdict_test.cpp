// The cheap clash verdict against the whole clash test: on a table of tools
// against a 10 x 10 x 10 block the verdict is the expected one and never
// contradicts what the common part of the two bodies says.

#include <gmkernel/gm_ops.h>
#include <gmkernel/ops_testkit.h>

#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// The whole clash test's first type (0: no clash at all).
int wholeClashType(GM_tag_t a, GM_tag_t b) {
    GM_TOPOL_clash_o_t options{};
    options.o_t_version = 2;
    int n = 0;
    GM_TOPOL_clash_t* clashes = nullptr;
    EXPECT_EQ(GM_TOPOL_clash(1, &a, nullptr, 1, &b, nullptr, &options, &n, &clashes), GM_ERR_OK);
    // Reads the first clash's type and ignores further ones. The read has to come before the array
    // is freed, and an empty result becomes 0.
    const int type = n > 0 ? clashes[0].type : 0;
    if (clashes) GM_MEMORY_free(clashes);
    return type;
}

int quickClashVerdict(GM_tag_t a, GM_tag_t b) {
    // Starts at -1, so a call that succeeds without writing a verdict does not pass for a real
    // one. Success is expected here, so bad tags have to be asked about directly, as the sheet
    // test does.
    int verdict = -1;
    EXPECT_EQ(GM_TOPOL_decide_clash(a, b, &verdict), GM_ERR_OK);
    return verdict;
}

// Builds the cylinder at the origin and shifts it, so x, y, z is the centre of its base. With z =
// -5 and h = 20 it runs from -5 to 15, right through a block 10 high.
GM_tag_t verdictCylinder(double x, double y, double z, double r, double h) {
    GM_tag_t c = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(r, h, &c), GM_ERR_OK);
    int t = 0;
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(c, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    return c;
}

struct ClashVerdictCase {
    const char* name;
    // A plain function pointer, so the tables' lambdas can't capture anything. The tool is built
    // when its row runs, not when the table is set up.
    GM_tag_t (*tool)();
    int verdict;  // GM_TOPOL_clash_*
    int clash;    // the whole test's type
};

}  // namespace

TEST(ClashVerdict, AgreesWithTheWholeClashTest) {
    // The expected verdicts follow where the tool's centre falls. The half-in box spans x 5 to 15,
    // so its centre is at x = 10, on the block's face: undecided. The box overlapping by 1e-5 has
    // its centre at x = 14.99999, outside the block: sticks_out, although the whole test finds
    // interference. The pocket tool spans z 2 to 14 with its centre at (5, 5, 8), inside: shared.
    const ClashVerdictCase cases[] = {
        {"apart", [] { return box(20, 20, 20, 5, 5, 5); }, GM_TOPOL_clash_verdict_apart, 0},
        {"apart by a hair beyond the boxes", [] { return box(10.001, 0, 0, 5, 5, 5); },
         GM_TOPOL_clash_verdict_apart, 0},
        {"sharing a face from outside", [] { return box(10, 0, 0, 10, 10, 10); }, GM_TOPOL_clash_verdict_sticks_out,
         GM_TOPOL_clash_touch},
        {"half in, centre on the block's face", [] { return box(5, 0, 0, 10, 10, 10); },
         GM_TOPOL_clash_verdict_undecided, GM_TOPOL_clash_interference},
        {"a pocket tool through the top", [] { return box(2, 2, 2, 6, 6, 12); }, GM_TOPOL_clash_verdict_shared,
         GM_TOPOL_clash_interference},
        {"inside", [] { return box(2, 2, 2, 3, 3, 3); }, GM_TOPOL_clash_verdict_shared, GM_TOPOL_clash_containment},
        {"around", [] { return box(-1, -1, -1, 12, 12, 12); }, GM_TOPOL_clash_verdict_shared,
         GM_TOPOL_clash_interference},
        {"overlapping by 1e-5", [] { return box(9.99999, 0, 0, 10, 10, 10); }, GM_TOPOL_clash_verdict_sticks_out,
         GM_TOPOL_clash_interference},
        {"a thin slab inside: too thin a ball", [] { return box(2, 2, 5, 6, 6, 1e-5); },
         GM_TOPOL_clash_verdict_undecided, GM_TOPOL_clash_containment},
        {"a cylinder through the block", [] { return verdictCylinder(5, 5, -5, 2, 20); },
         GM_TOPOL_clash_verdict_shared, GM_TOPOL_clash_interference},
        {"a cylinder standing on the top", [] { return verdictCylinder(5, 5, 10, 2, 5); },
         GM_TOPOL_clash_verdict_sticks_out, GM_TOPOL_clash_touch},
    };
    for (const ClashVerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t target = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t tool = c.tool();
        // The order of arguments matters: the tool comes first in both calls. Containment means
        // the tool lies within the block, so the box around the block counts as interference.
        const int verdict = quickClashVerdict(tool, target);
        const int clash = wholeClashType(tool, target);
        EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(clash, c.clash);
        if (verdict == GM_TOPOL_clash_verdict_apart) {
            EXPECT_EQ(clash, 0);
        }
        // Shared material rules out both a mere touch and no clash.
        if (verdict == GM_TOPOL_clash_verdict_shared) {
            EXPECT_TRUE(clash == GM_TOPOL_clash_interference || clash == GM_TOPOL_clash_containment);
        }
        // This verdict is weak: it denies containment alone and leaves touch and interference
        // open, and the table has rows for both.
        if (verdict == GM_TOPOL_clash_verdict_sticks_out) {
            EXPECT_NE(clash, GM_TOPOL_clash_containment);
        }
        // Switched off, every verdict is left to the whole test.
        int previous = -1;
        GM_TEST_quick_clash(0, &previous);
        // Also confirms that the verdicts above were asked with the quick test switched on.
        EXPECT_EQ(previous, 1);
        EXPECT_EQ(quickClashVerdict(tool, target), GM_TOPOL_clash_verdict_undecided);
        // Switched on again, since the next row expects to find it so.
        GM_TEST_quick_clash(1, nullptr);
    }
}

TEST(ClashVerdict, SheetsAndBadTagsAreLeftToTheWholeTest) {
    const GM_tag_t target = box(0, 0, 0, 10, 10, 10);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 4, 1, &sheet), GM_ERR_OK);
    EXPECT_EQ(quickClashVerdict(sheet, target), GM_TOPOL_clash_verdict_undecided);
    // The sheet is tried in both places, because the two arguments play different parts.
    EXPECT_EQ(quickClashVerdict(target, sheet), GM_TOPOL_clash_verdict_undecided);
    int verdict = -1;
    EXPECT_EQ(GM_TOPOL_decide_clash(target, 999999, &verdict), GM_ERR_bad_tag);
    // The failing call must still overwrite the -1, so a caller that ignores the error reads
    // undecided.
    EXPECT_EQ(verdict, GM_TOPOL_clash_verdict_undecided);
    EXPECT_EQ(GM_TOPOL_decide_clash(target, target, nullptr), GM_ERR_bad_argument);
}

// On a plate at its real size (0.1 m square, 20 mm thick) with 64 pockets
// 4 mm across cut into it, the verdicts read the plate's carried figures and
// place the tool's centre by the rays: each is the one the classifier gives
// and never contradicts the whole test.
TEST(ClashVerdict, OnAPocketedPlateTheRaysGiveTheClassifiersVerdicts) {
    // Pockets start at 0.003 and repeat every 0.01, so the first two span 0.003 to 0.007 and 0.013
    // to 0.017, and the eighth ends at 0.077, within the side of 0.1. Their floors lie at z = 0.02
    // - 0.005 = 0.015.
    constexpr double kSide = 0.1, kThick = 0.02, kPitch = 0.01, kOffset = 0.003, kPocket = 0.004, kDepth = 0.005;
    constexpr int kAny = -1;  // any verdict the whole test allows
    // The hollow row's tool spans 0.004 to 0.006 in x and y and z 0.016 to 0.018. It is 0.001
    // clear of the walls and the floor, so it is within the plate's bounding box without touching
    // the plate.
    const ClashVerdictCase cases[] = {
        {"a pocket tool between four pockets", [] { return box(0.008, 0.008, 0.012, 0.004, 0.004, 0.01); },
         GM_TOPOL_clash_verdict_shared, GM_TOPOL_clash_interference},
        {"a cylinder through the plate", [] { return verdictCylinder(0.01, 0.01, -0.01, 0.002, 0.04); },
         GM_TOPOL_clash_verdict_shared, GM_TOPOL_clash_interference},
        {"above the plate", [] { return box(0.02, 0.02, 0.03, 0.004, 0.004, 0.004); },
         GM_TOPOL_clash_verdict_apart, 0},
        {"in a pocket's hollow", [] { return box(0.004, 0.004, 0.016, 0.002, 0.002, 0.002); }, kAny, 0},
    };
    GM_tag_t plate = 0;
    ASSERT_EQ(GM_TEST_make_block(kSide, kSide, kThick, &plate), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_cut_pocket_grid(plate, 64, 8, kPitch, kOffset, kPocket, kThick, kDepth), GM_ERR_OK);
    int faces = 0;
    ASSERT_EQ(GM_BODY_ask_faces(plate, &faces, nullptr), GM_ERR_OK);
    // Each pocket adds four walls and a floor while the top stays one face: 6 + 320 = 326. The
    // rows below depend on all the pockets being there.
    ASSERT_EQ(faces, 6 + 5 * 64);
    for (const ClashVerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t tool = c.tool();
        const int verdict = quickClashVerdict(tool, plate);
        const int clash = wholeClashType(tool, plate);
        if (c.verdict != kAny) EXPECT_EQ(verdict, c.verdict);
        EXPECT_EQ(clash, c.clash);
        if (verdict == GM_TOPOL_clash_verdict_apart) EXPECT_EQ(clash, 0);
        // This also guards the row that accepts any verdict: its clash is 0, so a shared verdict
        // there fails.
        if (verdict == GM_TOPOL_clash_verdict_shared)
            EXPECT_TRUE(clash == GM_TOPOL_clash_interference || clash == GM_TOPOL_clash_containment);
        if (verdict == GM_TOPOL_clash_verdict_sticks_out) EXPECT_NE(clash, GM_TOPOL_clash_containment);
        // the classifier alone gives the same verdict
        int previous = -1;
        ASSERT_EQ(GM_TEST_point_rays(0, &previous, nullptr, nullptr), GM_ERR_OK);
        EXPECT_EQ(quickClashVerdict(tool, plate), verdict);
        // Restores the value found rather than a fixed one, because the rays' setting can differ
        // from run to run.
        GM_TEST_point_rays(previous, nullptr, nullptr, nullptr);
    }
}
