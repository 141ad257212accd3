// The volume, boundary area and box of a solid body are summed from figures
// of its faces that the layer remembers between asks. Each must equal what
// OCCT gives from the whole shape, on bodies of plane faces (summed) and of
// curved ones (integrated whole), on a body a boolean changed, and after a
// rollback to a mark made before that boolean.

#include <gmkernel/gm_estimate.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <string>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kSummedShare = 1e-11;  // relative agreement of volumes and areas
constexpr double kSummedBoxGap = 1e-12;

struct SummedFigures {
    double volume = 0;
    double area = 0;
    GM_box_t box{};
};

// The layer's figures; with centre set, the mass properties are asked with
// the centre of gravity too (which takes the whole-solid integration).
SummedFigures summedFiguresOf(GM_tag_t body, bool centre = false) {
    SummedFigures f;
    GM_mass_props_o_t o = massOptions(centre);
    o.periphery = 1;
    double mass = 0;
    GM_vector_t g{};
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &body, 0.999, &o, &f.volume, &mass, &g, nullptr, &f.area), GM_ERR_OK);
    EXPECT_EQ(GM_TOPOL_find_box(body, &f.box), GM_ERR_OK);
    return f;
}

SummedFigures rawFiguresOf(GM_tag_t body) {
    SummedFigures f;
    EXPECT_EQ(GM_TEST_raw_solid_figures(body, &f.volume, &f.area, &f.box), GM_ERR_OK);
    return f;
}

void expectSameFigures(const SummedFigures& a, const SummedFigures& b, const std::string& what) {
    EXPECT_NEAR(a.volume, b.volume, kSummedShare * std::abs(b.volume)) << what;
    EXPECT_NEAR(a.area, b.area, kSummedShare * b.area) << what;
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(a.box.coord[k], b.box.coord[k], kSummedBoxGap) << what << " box " << k;
}

GM_tag_t summedBlock(double dx, double dy, double dz) {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &b), GM_ERR_OK);
    return b;
}

// A block 40 x 40 x 20 with 16 pockets 4 x 4 x 5 in its top face.
GM_tag_t summedPocketed() {
    const GM_tag_t b = summedBlock(40, 40, 20);
    EXPECT_EQ(GM_TEST_cut_pocket_grid(b, 16, 4, 10, 3, 4, 20, 5), GM_ERR_OK);
    return b;
}

struct SummedPart {
    const char* name;
    std::function<GM_tag_t()> make;
    double volume;  // by hand
};

TEST(SummedFigures, EqualTheWholeShapesOnATableOfParts) {
    const SummedPart parts[] = {
        {"block", [] { return summedBlock(40, 30, 20); }, 24000},
        {"pocketed block", summedPocketed, 32000 - 16 * 80},
        {"pockets from below",
         [] {
             const GM_tag_t b = summedBlock(40, 40, 20);
             EXPECT_EQ(GM_TEST_cut_pocket_grid(b, 16, 4, 10, 3, 4, 5, 5), GM_ERR_OK);
             return b;
         },
         32000 - 16 * 80},
        {"pocketed block turned",
         [] {
             const GM_tag_t b = summedPocketed();
             int t = 0;
             EXPECT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{20, 20, 10}}, GM_vector_t{{1, 2, 0.5}}, 0.35, &t),
                       GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(b, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
             return b;
         },
         32000 - 16 * 80},
        {"prism of 7 sides",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_prism(7, 10, 5, &b), GM_ERR_OK);
             return b;
         },
         0.5 * 7 * 100 * std::sin(2 * M_PI / 7) * 5},
        {"cylinder",
         [] {
             GM_tag_t b = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(5, 10, &b), GM_ERR_OK);
             return b;
         },
         M_PI * 250},
        {"block with a round hole",
         [] {
             const GM_tag_t b = summedBlock(20, 20, 10);
             GM_tag_t c = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(4, 30, &c), GM_ERR_OK);
             GM_tag_t move = 0;
             EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 10, -10}}, &move), GM_ERR_OK);
             EXPECT_EQ(GM_BODY_transform(c, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
             GM_boolean_o10_t o = options10(GM_boolean_subtract);
             GM_track_r_t track{};
             GM_boolean_r_t res{};
             EXPECT_EQ(GM_BODY_boolean(b, 1, &c, &o, &track, &res), GM_ERR_OK);
             GM_track_r_f(&track);
             GM_boolean_r_f(&res);
             return b;
         },
         4000 - M_PI * 160},
    };
    for (const SummedPart& p : parts) {
        const GM_tag_t body = p.make();
        const SummedFigures raw = rawFiguresOf(body);
        EXPECT_NEAR(raw.volume, p.volume, 1e-6 * p.volume) << p.name;
        const SummedFigures first = summedFiguresOf(body);
        expectSameFigures(first, raw, std::string(p.name) + ", summed");
        expectSameFigures(summedFiguresOf(body, true), raw, std::string(p.name) + ", whole");
        // asked again: from the remembered faces, the very same figures
        const SummedFigures again = summedFiguresOf(body);
        EXPECT_EQ(again.volume, first.volume) << p.name;
        EXPECT_EQ(again.area, first.area) << p.name;
        // the estimate: summed like them on plane faces with straight edges,
        // within its percent on curved ones
        double volume = 0, area = 0;
        EXPECT_EQ(GM_BODY_estimate_volume_and_area(body, &volume, &area), GM_ERR_OK);
        const bool curved = std::string(p.name).find("cylinder") != std::string::npos ||
                            std::string(p.name).find("round") != std::string::npos;
        const double share = curved ? 1e-2 : kSummedShare;
        EXPECT_NEAR(volume, raw.volume, share * std::abs(raw.volume)) << p.name << ", estimate";
        EXPECT_NEAR(area, raw.area, share * raw.area) << p.name << ", estimate";
    }
}

// A pocket cut after a mark, then the mark gone back to: the figures follow
// the body each way (the faces the boolean made are new, those it left are
// remembered), and after the rollback they are the figures from before.
TEST(SummedFigures, FollowABooleanAndItsRollback) {
    const GM_tag_t block = summedPocketed();
    const SummedFigures before = summedFiguresOf(block);
    expectSameFigures(before, rawFiguresOf(block), "before");
    const std::vector<GM_tag_t> faces0 = faces(block);

    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    // a pocket 2 x 2 x 3 between the first four
    ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 10, 7.5, 2, 20, 3), GM_ERR_OK);
    const SummedFigures cut = summedFiguresOf(block);
    expectSameFigures(cut, rawFiguresOf(block), "after the cut");
    EXPECT_NEAR(cut.volume, before.volume - 12, 1e-9);
    EXPECT_NEAR(cut.area, before.area + 4 * 2 * 3, 1e-9);
    EXPECT_EQ(faces(block).size(), faces0.size() + 5);

    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    const SummedFigures back = summedFiguresOf(block);
    expectSameFigures(back, rawFiguresOf(block), "after the rollback");
    EXPECT_EQ(back.volume, before.volume);
    EXPECT_EQ(back.area, before.area);
    EXPECT_EQ(faces(block), faces0);
    GM_logical_t derived = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(block, &derived), GM_ERR_OK);
    EXPECT_TRUE(derived);
}

}  // namespace
