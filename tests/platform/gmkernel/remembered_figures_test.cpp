// The volume and area estimate remembers each face's figures, and for a
// plane face each loop's part, so a cut into a face with many loops works
// out only what is new. After every step of a table of parts (a plain block,
// pockets, a pocket breaking into another's rim, a cylinder boss, a solid
// with B-surface faces, a pocket undone by going back to a mark) the
// remembered figures are the fresh ones to the last bit, and within a
// hundred-billionth of OCCT's integration of the whole shape.

#include <gmkernel/figures_testkit.h>
#include <gmkernel/gm_estimate.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {

constexpr double kWholeShare = 1e-11;     // closed-form figures beside OCCT's whole-shape integration
constexpr double kEstimateShare = 1e-2;   // the fixed-order integration of other faces

struct FigureCounts {
    int compared = 0, mismatches = 0, loops = 0;
};

FigureCounts figureCounts() {
    FigureCounts c;
    EXPECT_EQ(GM_TEST_face_figures(-1, nullptr, &c.compared, &c.mismatches, &c.loops), GM_ERR_OK);
    return c;
}

struct Estimate {
    double volume = 0, area = 0;
};

Estimate estimateIn(GM_tag_t body, int mode) {
    int previous = 1;
    EXPECT_EQ(GM_TEST_face_figures(mode, &previous, nullptr, nullptr, nullptr), GM_ERR_OK);
    Estimate e;
    EXPECT_EQ(GM_BODY_estimate_volume_and_area(body, &e.volume, &e.area), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_face_figures(previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    return e;
}

// The figures remembered (asked twice), compared and fresh: all the same to
// the last bit, no compared face differing; beside OCCT's whole-shape
// figures and the volume by hand.
void expectRememberedEqualFresh(GM_tag_t body, double byHand, bool closedForm, const std::string& what) {
    SCOPED_TRACE(what);
    const FigureCounts before = figureCounts();
    const Estimate remembered = estimateIn(body, 1), again = estimateIn(body, 1);
    const Estimate compared = estimateIn(body, 2), fresh = estimateIn(body, 0);
    const FigureCounts after = figureCounts();
    for (const Estimate& e : {again, compared, fresh}) {
        EXPECT_EQ(e.volume, remembered.volume);
        EXPECT_EQ(e.area, remembered.area);
    }
    EXPECT_EQ(after.mismatches, before.mismatches);
    if (closedForm) {
        EXPECT_EQ(after.compared - before.compared, int(faces(body).size()));
    }
    double rawVolume = 0, rawArea = 0;
    GM_box_t rawBox{};
    ASSERT_EQ(GM_TEST_raw_solid_figures(body, &rawVolume, &rawArea, &rawBox), GM_ERR_OK);
    const double share = closedForm ? kWholeShare : kEstimateShare;
    EXPECT_NEAR(remembered.volume, rawVolume, share * rawVolume);
    EXPECT_NEAR(remembered.area, rawArea, share * rawArea);
    EXPECT_NEAR(rawVolume, byHand, 1e-9 * byHand);
}

GM_tag_t figBlock(double x0, double y0, double z0, double dx, double dy, double dz) {
    GM_tag_t b = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(dx, dy, dz, &b), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x0, y0, z0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(b, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return b;
}

// body op tool, both known valid as a feature's target and tool are (the
// boolean's local route needs that).
void figCombine(GM_tag_t body, int function, GM_tag_t tool) {
    EXPECT_EQ(nFaults(body), 0);
    EXPECT_EQ(nFaults(tool), 0);
    GM_boolean_o10_t o = options10(function);
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(body, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
}

// A bilinear patch over 10 x 10, its far corner raised by 4 (z = 4 u v).
GM_tag_t twistedSheet() {
    double poles[] = {0, 0, 0, 0, 10, 0, 10, 0, 0, 10, 10, 4};
    int mult[] = {2, 2};
    double knots[] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 1;
    sf.n_u_vertices = sf.n_v_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = poles;
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    int surface = 0, sheet = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &surface), GM_ERR_OK);
    EXPECT_EQ(GM_SURF_make_sheet_body(surface, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
    return sheet;
}

struct FigureStep {
    const char* name;
    std::function<void(GM_tag_t& body)> apply;  // makes the body (tag 0) or changes it
    double volume;                               // by hand, after the step
    bool closedForm;
};

TEST(RememberedFigures, EqualFreshOnesAfterEveryStep) {
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    GM_tag_t mark = 0;
    const auto pocket = [](double x, double y, double size, double depth) {
        return [=](GM_tag_t& body) {
            figCombine(body, GM_boolean_subtract, figBlock(x, y, 20 - depth, size, size, depth + 1));
        };
    };
    const std::vector<std::vector<FigureStep>> parts = {
        {{"plain block", [](GM_tag_t& b) { b = figBlock(0, 0, 0, 40, 30, 20); }, 24000, true}},
        {
            {"block", [](GM_tag_t& b) { b = figBlock(0, 0, 0, 40, 40, 20); }, 32000, true},
            {"first pocket", pocket(3, 3, 4, 5), 32000 - 80, true},
            {"second pocket", pocket(13, 3, 4, 5), 32000 - 160, true},
            {"third pocket", pocket(23, 3, 4, 5), 32000 - 240, true},
            // x and y 5..9, 3 deep: a 2 x 2 corner lies in the first pocket
            {"pocket into the first pocket's rim", pocket(5, 5, 4, 3), 32000 - 240 - 36, true},
            {"pocket beside", pocket(23, 23, 4, 5), 32000 - 240 - 36 - 80, true},
        },
        {
            {"block", [](GM_tag_t& b) { b = figBlock(0, 0, 0, 20, 20, 20); }, 8000, true},
            {"cylinder boss",
             [](GM_tag_t& b) {
                 GM_tag_t c = 0, move = 0;
                 EXPECT_EQ(GM_TEST_make_cylinder(3, 6, &c), GM_ERR_OK);
                 EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{10, 10, 20}}, &move), GM_ERR_OK);
                 EXPECT_EQ(GM_BODY_transform(c, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
                 figCombine(b, GM_boolean_unite, c);
             },
             8000 + kPi * 54, true},
            {"pocket beside the boss", pocket(2, 2, 4, 5), 8000 + kPi * 54 - 80, true},
        },
        {{"twisted patch swept 5 up",
          [](GM_tag_t& b) {
              b = twistedSheet();
              ASSERT_EQ(GM_BODY_sweep(b, GM_vector_t{{0, 0, 5}}, nullptr), GM_ERR_OK);
          },
          500, false}},
        {
            {"block", [](GM_tag_t& b) { b = figBlock(0, 0, 0, 40, 40, 20); }, 32000, true},
            {"two pockets", [&](GM_tag_t& b) { pocket(3, 3, 4, 5)(b); pocket(13, 3, 4, 5)(b); }, 32000 - 160, true},
            {"mark, then a pocket into the second's rim",
             [&](GM_tag_t& b) {
                 ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
                 pocket(15, 5, 4, 3)(b);
             },
             32000 - 160 - 36, true},
            {"back at the mark",
             [&](GM_tag_t&) {
                 ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
                 GM_PMARK_delete(mark);
             },
             32000 - 160, true},
            {"a pocket elsewhere", pocket(3, 23, 4, 5), 32000 - 240, true},
        },
    };
    for (const std::vector<FigureStep>& part : parts) {
        GM_tag_t body = 0;
        for (const FigureStep& step : part) {
            step.apply(body);
            ASSERT_NE(body, 0);
            EXPECT_EQ(nFaults(body), 0) << step.name;
            expectRememberedEqualFresh(body, step.volume, step.closedForm, step.name);
        }
        GM_ENTITY_delete(1, &body);
    }
}

// Pockets cut one after another into the top of a block: the top face that
// each cut makes keeps the outer loop and every earlier pocket's rim, whose
// parts are remembered; each cut works out its new rim and the loops of its
// four walls and floor, whatever the number of pockets before it.
TEST(RememberedFigures, ACutWorksOutItsNewLoopsOnly) {
    const GM_tag_t body = figBlock(0, 0, 0, 60, 60, 20);
    estimateIn(body, 1);
    for (int k = 0; k < 16; ++k) {
        const double x = 3.0 + (k % 4) * 10, y = 3.0 + (k / 4) * 10;
        figCombine(body, GM_boolean_subtract, figBlock(x, y, 15, 4, 4, 6));
        const int loopsBefore = figureCounts().loops;
        const Estimate e = estimateIn(body, 1);
        EXPECT_EQ(figureCounts().loops - loopsBefore, 6) << "pocket " << k;
        EXPECT_NEAR(e.volume, 72000 - 80.0 * (k + 1), 1e-9);
        const Estimate fresh = estimateIn(body, 0);
        EXPECT_EQ(fresh.volume, e.volume) << "pocket " << k;
        EXPECT_EQ(fresh.area, e.area) << "pocket " << k;
    }
    GM_tag_t b = body;
    GM_ENTITY_delete(1, &b);
}

// The switch: outside 0..2 refused, -1 leaves it.
TEST(RememberedFigures, SwitchRefusesOtherModes) {
    int previous = -5;
    EXPECT_EQ(GM_TEST_face_figures(3, &previous, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_face_figures(-2, &previous, nullptr, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_face_figures(-1, &previous, nullptr, nullptr, nullptr), GM_ERR_OK);
    EXPECT_GE(previous, 0);
    EXPECT_LE(previous, 2);
}

}  // namespace
