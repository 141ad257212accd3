// Numbers the kernel layer refuses before OCCT sees them: NaN, infinities,
// positions outside the model box, lengths beyond the longest length the
// layer takes, null directions and tolerances out of range. Every refusal is
// GM_ERR_bad_argument and leaves every body as it was.

#include <gmkernel/gm.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "ops_fixture.h"
#include "test_numbers.h"

using namespace opsfx;

namespace {


// Values no length, position or parameter may take.
struct Bad {
    const char* name;
    double value;
};
// Three of these are not finite, but 1e9 is an ordinary number that is only too large for a
// position or length. Tests below therefore guard some checks with std::isfinite, where a large
// finite number is legitimate.
const Bad kBadLengths[] = {{"NaN", kNaN}, {"+inf", kInf}, {"-inf", -kInf}, {"beyond the model", 1e9}};

GM_vector_t vec(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// A body's fingerprint: its faces and its volume.
struct Print {
    // Tags are compared in order, so a call that rebuilt the body with new face tags would be
    // noticed even if the shape stayed the same.
    std::vector<GM_tag_t> faces;
    double volume;
};
Print print(GM_tag_t body) { return {faces(body), amount(body)}; }
// The volume is compared with an absolute slack of 1e-9, enough for rounding between two
// measurements but far below the change that any cut in these tests would make.
void expectSame(GM_tag_t body, const Print& before, const std::string& what) {
    EXPECT_EQ(faces(body), before.faces) << what;
    EXPECT_NEAR(amount(body), before.volume, 1e-9) << what;
}

// Each record carries one bad number among otherwise valid ones, so a refusal can only come from
// that number. The tag is shared by all the calls because no refused call's output is read.
TEST(BadNumbers, ConstructorsRefuseEveryBadNumber) {
    for (const Bad& b : kBadLengths) {
        const std::string at = b.name;
        int tag = 0;
        GM_POINT_sf_t point{vec(b.value, 0, 0)};
        EXPECT_EQ(GM_POINT_create(&point, &tag), GM_ERR_bad_argument) << at;

        GM_LINE_sf_t line{{vec(0, b.value, 0), vec(1, 0, 0)}};
        EXPECT_EQ(GM_LINE_create(&line, &tag), GM_ERR_bad_argument) << at;
        GM_LINE_sf_t lineDir{{vec(0, 0, 0), vec(1, b.value, 0)}};
        // A direction component of 1e9 is not an error, since only the direction counts and not
        // its length. The finite entry of the table is therefore left out here.
        if (!std::isfinite(b.value)) {
            EXPECT_EQ(GM_LINE_create(&lineDir, &tag), GM_ERR_bad_argument) << at;
        }

        GM_CIRCLE_sf_t circle{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}, b.value};
        EXPECT_EQ(GM_CIRCLE_create(&circle, &tag), GM_ERR_bad_argument) << at;
        GM_CIRCLE_sf_t circleAt{{vec(0, 0, b.value), vec(0, 0, 1), vec(1, 0, 0)}, 1.0};
        EXPECT_EQ(GM_CIRCLE_create(&circleAt, &tag), GM_ERR_bad_argument) << at;

        GM_ELLIPSE_sf_t ellipse{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}, 2.0, b.value};
        EXPECT_EQ(GM_ELLIPSE_create(&ellipse, &tag), GM_ERR_bad_argument) << at;

        GM_PLANE_sf_t plane{{vec(b.value, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}};
        EXPECT_EQ(GM_PLANE_create(&plane, &tag), GM_ERR_bad_argument) << at;

        GM_CYL_sf_t cyl{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}, b.value};
        EXPECT_EQ(GM_CYL_create(&cyl, &tag), GM_ERR_bad_argument) << at;

        // The last two numbers fit together as sine and cosine of a 30 degree angle (0.25 + 0.75 =
        // 1), which leaves the radius as the only thing to refuse.
        GM_CONE_sf_t cone{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}, b.value, 0.5, std::sqrt(0.75)};
        EXPECT_EQ(GM_CONE_create(&cone, &tag), GM_ERR_bad_argument) << at;

        EXPECT_EQ(GM_TRANSF_create_translation(vec(0, 0, b.value), &tag), GM_ERR_bad_argument) << at;
        EXPECT_EQ(GM_TRANSF_create_rotation(vec(b.value, 0, 0), vec(0, 0, 1), 1.0, &tag), GM_ERR_bad_argument) << at;
        // The bad value sits in the fourth column of the third row, the z translation. The rest is
        // the identity, so the rotation part gives no reason for refusal.
        GM_TRANSF_sf_t m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, b.value}, {0, 0, 0, 1}}};
        EXPECT_EQ(GM_TRANSF_create(&m, &tag), GM_ERR_bad_argument) << at;
    }
    int tag = 0;
    // Directions: null or not finite.
    GM_LINE_sf_t nullLine{{vec(0, 0, 0), vec(0, 0, 0)}};
    EXPECT_EQ(GM_LINE_create(&nullLine, &tag), GM_ERR_bad_argument);
    // The z component of 1 does not rescue the axis: one NaN component is enough for refusal.
    EXPECT_EQ(GM_TRANSF_create_rotation(vec(0, 0, 0), vec(kNaN, 0, 1), 1.0, &tag), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TRANSF_create_rotation(vec(0, 0, 0), vec(0, 0, 1), kInf, &tag), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TRANSF_create_rotation(vec(0, 0, 0), vec(0, 0, 1), kNaN, &tag), GM_ERR_bad_argument);
    // Sizes that must be positive.
    for (double r : {0.0, -1.0}) {
        // Zero and -1 are finite and well inside the model's limits, so a check on size alone
        // would let them through. The radius needs its own test for being positive.
        GM_CIRCLE_sf_t circle{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}, r};
        EXPECT_EQ(GM_CIRCLE_create(&circle, &tag), GM_ERR_bad_argument) << r;
    }
    // What lies inside the model stays welcome: a huge direction keeps its direction.
    GM_LINE_sf_t farLine{{vec(999, -999, 999), vec(1e200, 0, 0)}};
    ASSERT_EQ(GM_LINE_create(&farLine, &tag), GM_ERR_OK);
    GM_LINE_sf_t asked{};
    ASSERT_EQ(GM_LINE_ask(tag, &asked), GM_ERR_OK);
    // Squaring 1e200 gives 1e400, which overflows a double to infinity, and dividing by that
    // length would give 0 instead of 1. The direction has to be scaled before it is normalised for
    // this to hold.
    EXPECT_NEAR(asked.basis_set.axis.coord[0], 1.0, 1e-15);
}

// The line and plane are valid and made once, so the loop spoils only the parameters handed to
// them: an interval end, an evaluation parameter, one bound of the uv box and the number after the
// null pointer in the B-curve call.
TEST(BadNumbers, CurvesAndSurfacesRefuseBadParameters) {
    int tag = 0;
    GM_LINE_sf_t line{{vec(0, 0, 0), vec(1, 0, 0)}};
    ASSERT_EQ(GM_LINE_create(&line, &tag), GM_ERR_OK);
    GM_PLANE_sf_t plane{{vec(0, 0, 0), vec(0, 0, 1), vec(1, 0, 0)}};
    int surf = 0;
    ASSERT_EQ(GM_PLANE_create(&plane, &surf), GM_ERR_OK);
    for (const Bad& b : kBadLengths) {
        int body = 0;
        EXPECT_EQ(GM_CURVE_make_wire_body(tag, GM_interval_t{{0, b.value}}, &body), GM_ERR_bad_argument) << b.name;
        GM_vector_t p[1];
        EXPECT_EQ(GM_CURVE_eval(tag, b.value, 0, p), GM_ERR_bad_argument) << b.name;
        EXPECT_EQ(GM_SURF_make_sheet_body(surf, GM_uvbox_t{{0, 0, 1, b.value}}, &body), GM_ERR_bad_argument)
            << b.name;
        int bcurve = 0;
        GM_logical_t exact = 0;
        EXPECT_EQ(GM_CURVE_make_bcurve(tag, GM_interval_t{{0, 1}}, nullptr, b.value, &bcurve, &exact),
                  GM_ERR_bad_argument)
            << b.name;
    }
    // A B-curve with a pole outside the model.
    double vertex[6] = {0, 0, 0, 1e9, 0, 0};
    // The knot vector fits the curve: multiplicities 2 + 2 make 4 knots, which equals 2 poles +
    // degree 1 + 1. Only the pole can be at fault.
    int mult[2] = {2, 2};
    double knot[2] = {0, 1};
    GM_BCURVE_sf_t sf{};
    sf.degree = 1;
    sf.n_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = vertex;
    sf.n_knots = 2;
    sf.knot_mult = mult;
    sf.knot = knot;
    int bcurve = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &bcurve), GM_ERR_bad_argument);
    // vertex[3] is the x coordinate of the second pole. The record points at this array, so
    // changing the entry changes the next call's input without filling the record again.
    vertex[3] = kNaN;
    EXPECT_EQ(GM_BCURVE_create(&sf, &bcurve), GM_ERR_bad_argument);
    vertex[3] = 1;
    // The same record with an ordinary pole is accepted, which shows that the two refusals came
    // from the coordinate and not from the degree, knots or counts.
    EXPECT_EQ(GM_BCURVE_create(&sf, &bcurve), GM_ERR_OK);
}

TEST(BadNumbers, SweepsSpinsAndTransformsRefuseAndLeaveTheBodyAlone) {
    // The fifth point repeats the first, which closes the unit square.
    const GM_vector_t square[5] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, square, &profile), GM_ERR_OK);
    // The profile is a wire, so its volume is not measured here. Only the face list of this
    // fingerprint is compared below.
    const Print before{faces(profile), 0.0};
    struct Case {
        std::string name;
        std::function<int()> call;
    };
    // The calls are stored and run after the loop has ended. They capture by value, so each keeps
    // its own copy of the table entry and of the profile's tag.
    std::vector<Case> cases;
    for (const Bad& b : kBadLengths) {
        const std::string at = b.name;
        cases.push_back({"sweep path " + at, [=] { return GM_BODY_sweep(profile, vec(0, 0, b.value), nullptr); }});
        cases.push_back({"spin axis point " + at, [=] {
                             return GM_BODY_spin(profile, GM_axis1_t{vec(b.value, 0, 0), vec(0, 1, 0)}, 1.0, nullptr);
                         }});
        // A finite 1e9 is left out of these cases: as an axis component it is merely long, and as
        // an angle it means a full turn, as the end of this test shows.
        if (!std::isfinite(b.value)) {
            cases.push_back({"spin axis direction " + at, [=] {
                                 return GM_BODY_spin(profile, GM_axis1_t{vec(-1, 0, 0), vec(0, b.value, 0)}, 1.0,
                                                     nullptr);
                             }});
            cases.push_back({"spin angle " + at, [=] {
                                 return GM_BODY_spin(profile, GM_axis1_t{vec(-1, 0, 0), vec(0, 1, 0)}, b.value,
                                                     nullptr);
                             }});
            cases.push_back({"transform tolerance " + at, [=] {
                                 int t = 0;
                                 // The translation itself is valid and must be created, so that
                                 // the tolerance is the only reason left to refuse the transform.
                                 EXPECT_EQ(GM_TRANSF_create_translation(vec(1, 0, 0), &t), GM_ERR_OK);
                                 return GM_BODY_transform(profile, t, b.value, nullptr, nullptr);
                             }});
        }
    }
    cases.push_back({"sweep path null", [=] { return GM_BODY_sweep(profile, vec(0, 0, 0), nullptr); }});
    cases.push_back({"spin axis null", [=] {
                         return GM_BODY_spin(profile, GM_axis1_t{vec(-1, 0, 0), vec(0, 0, 0)}, 1.0, nullptr);
                     }});
    // All cases run on the same profile one after another, so each refusal must leave it fit for
    // the next. The type check matters because a sweep or spin that went through would change this
    // very body from a wire into something else.
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), GM_ERR_bad_argument) << c.name;
        EXPECT_EQ(faces(profile), before.faces) << c.name;
        int type = 0;
        EXPECT_EQ(GM_BODY_ask_type(profile, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_wire) << c.name;
    }
    // A spin of 2 pi or more is the documented full turn.
    ASSERT_EQ(GM_BODY_spin(profile, GM_axis1_t{vec(-1, 0, 0), vec(0, 1, 0)}, 1e9, nullptr), GM_ERR_OK);
    // The unit square's centroid lies at x = 0.5, which is 1.5 from the axis at x = -1. Its area
    // of 1 travels 2 pi * 1.5, giving a volume of about 9.42.
    EXPECT_NEAR(amount(profile), 2 * M_PI * 1.5, 1e-6);
}

TEST(BadNumbers, BooleanOptionsAreCheckedBeforeTheBoolean) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const Print before = print(block);
    // Each spoil function changes one field of a fresh subtract record, so the cases cannot
    // influence each other.
    struct Case {
        const char* name;
        std::function<void(GM_boolean_o10_t&)> spoil;
    } cases[] = {
        {"NaN tolerance", [](GM_boolean_o10_t& o) { o.tolerance = kNaN; }},
        {"infinite tolerance", [](GM_boolean_o10_t& o) { o.tolerance = kInf; }},
        {"negative tolerance", [](GM_boolean_o10_t& o) { o.tolerance = -1e-5; }},
        {"huge tolerance", [](GM_boolean_o10_t& o) { o.tolerance = 1e9; }},
        {"NaN second tolerance", [](GM_boolean_o10_t& o) { o.tolerance_b = kNaN; }},
        {"unknown side", [](GM_boolean_o10_t& o) { o.side = 12345; }},
        {"unknown function", [](GM_boolean_o10_t& o) { o.function = 1; }},
    };
    for (const auto& c : cases) {
        // The tool overlaps the block, so a boolean that ran in spite of the bad option would
        // remove 2 * 2 * 8 = 32 from the volume and fail the comparison.
        const GM_tag_t tool = box(2, 2, 2, 2, 2, 20);
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        c.spoil(o);
        // Zeroed first, because the record is released below even when the call was refused and
        // may have written nothing.
        GM_boolean_r_t res{};
        EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_bad_argument) << c.name;
        GM_boolean_r_f(&res);
        expectSame(block, before, c.name);
        EXPECT_TRUE(alive(tool)) << c.name;
    }
    // The version-14 record: a matched-region record that says it has faces but hands none.
    const GM_tag_t tool = box(2, 2, 2, 2, 2, 20);
    // The record gives a count of 2 while both its pointers are null, so reading the faces it
    // announces would follow a null pointer.
    GM_boolean_match_region_t region{3, GM_boolean_select_include, 2, nullptr, nullptr, {0, 0}};
    GM_boolean_o14_t o14{};
    o14.o_t_version = 14;
    o14.function = GM_boolean_subtract;
    o14.side = GM_boolean_keep_both;
    o14.tolerance = 1e-5;
    o14.matched_region = &region;
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o14, nullptr, nullptr), GM_ERR_bad_argument);
    expectSame(block, before, "matched region");
    // The region is taken away again, which leaves the NaN tolerance as the only bad option for
    // the face boolean.
    o14.matched_region = nullptr;
    o14.tolerance = kNaN;
    GM_boolean_r_t res{};
    const std::vector<GM_tag_t> blockFaces = faces(block), toolFaces = faces(tool);
    // Unlike the body boolean, this call returns GM_ERR_OK for a NaN tolerance and reports the
    // failure in the result's status. A caller that looks only at the return code would miss it.
    EXPECT_EQ(GM_FACE_boolean((int)blockFaces.size(), blockFaces.data(), (int)toolFaces.size(), toolFaces.data(), &o14,
                              nullptr, &res),
              GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_failed);
    GM_boolean_r_f(&res);
    expectSame(block, before, "face boolean");
}

TEST(BadNumbers, BodiesOfTwoPartitionsAreNeverCombined) {
    GM_tag_t here = 0, there = 0, previous = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&previous), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&here), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_create_empty(&there), GM_ERR_OK);
    // New bodies go into the current partition, so it has to be switched before each box is made:
    // the block lands in one partition and the tool in the other.
    ASSERT_EQ(GM_PARTITION_set_current(here), GM_ERR_OK);
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const Print before = print(block);
    ASSERT_EQ(GM_PARTITION_set_current(there), GM_ERR_OK);
    const GM_tag_t tool = box(2, 2, 2, 2, 2, 20);
    const Print toolBefore = print(tool);

    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_imprint_body(block, tool, nullptr, nullptr), GM_ERR_bad_argument);
    expectSame(block, before, "target");
    expectSame(tool, toolBefore, "tool");

    // The same boolean within one partition cuts.
    ASSERT_EQ(GM_PARTITION_set_current(here), GM_ERR_OK);
    const GM_tag_t own = box(2, 2, 2, 2, 2, 20);
    // Same options and same tool shape as the refused call, so the partition is the only
    // difference between the two outcomes.
    EXPECT_EQ(GM_BODY_boolean(block, 1, &own, &o, nullptr, nullptr), GM_ERR_OK);
    // The tool spans z from 2 to 22 but the block ends at 10, so the cut is 8 deep and leaves 1000
    // - 32 = 968.
    EXPECT_NEAR(amount(block), 1000.0 - 2 * 2 * 8, 1e-6);
    // The current partition belongs to the session and outlasts this test, so the earlier one is
    // put back, unless there was none.
    if (previous) GM_PARTITION_set_current(previous);
}

TEST(BadNumbers, QueriesRefuseNonFiniteInput) {
    const GM_tag_t block = box(0, 0, 0, 1, 1, 1);
    int result = 0;
    GM_range_t range{};
    EXPECT_EQ(GM_TOPOL_range_vector(block, vec(kNaN, 0, 0), nullptr, &result, &range), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_contains_vector(block, vec(0, kInf, 0), &result), GM_ERR_bad_argument);
    GM_vector_t at{};
    int topology = 0;
    EXPECT_EQ(GM_FACE_find_extreme(faces(block)[0], vec(kNaN, 0, 1), vec(1, 0, 0), vec(0, 1, 0), &at, &topology),
              GM_ERR_bad_argument);
    // The same query with a finite point at the cube's centre succeeds, so the refusal above was
    // due to the infinity and not to the body.
    EXPECT_EQ(GM_BODY_contains_vector(block, vec(0.5, 0.5, 0.5), &result), GM_ERR_OK);
    EXPECT_EQ(result, GM_CLASSIFY_inside);
}

}  // namespace
