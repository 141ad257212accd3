// Curves of edges in plane faces, stored by the operations that make the
// faces: a sweep's plane faces and the plane faces a boolean made carry
// them, and the shapes of the operation's arguments, which rollback marks
// hold, stay exactly as they were.
#include "gm_fixture.h"

#include <gtest/gtest.h>

namespace {

struct Curves {
    int missing = -1;
    int representations = -1;
};

Curves curvesOf(GM_tag_t body) {
    Curves c;
    EXPECT_EQ(GM_TEST_plane_curves(body, &c.missing, &c.representations), GM_ERR_OK);
    return c;
}

// A square prism swept from a closed polyline: 2 by 2, `height` high,
// corner at (x, y, z).
GM_tag_t sweptSquare(double x, double y, double z, double height) {
    const GM_vector_t square[] = {
        {{x, y, z}}, {{x + 2, y, z}}, {{x + 2, y + 2, z}}, {{x, y + 2, z}}, {{x, y, z}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, square, &body), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, height}}, nullptr), GM_ERR_OK);
    return body;
}

}  // namespace

TEST(GmPlaneCurves, SweepsAndBooleansStoreThemAndLeaveTheirArgumentsAlone) {
    // The target: a regular prism made directly, whose plane faces hold no
    // stored curves for their edges.
    GM_tag_t target = 0;
    ASSERT_EQ(GM_TEST_make_prism(6, 5, 4, &target), GM_ERR_OK);
    const Curves before = curvesOf(target);
    ASSERT_GT(before.missing, 0);

    const GM_tag_t tool = sweptSquare(-1, -1, 3, 2);
    EXPECT_EQ(curvesOf(tool).missing, 0);
    double volume = 0;
    ASSERT_EQ(GM_TEST_ask_mass(target, &volume), GM_ERR_OK);

    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = GM_boolean_subtract;
    o.tolerance = 1e-5;
    GM_boolean_r_t result{};
    ASSERT_EQ(GM_BODY_boolean(target, 1, &tool, &o, nullptr, &result), GM_ERR_OK);
    GM_boolean_r_f(&result);
    double cut = 0;
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_ask_mass(target, &cut), GM_ERR_OK);
    EXPECT_NEAR(cut, volume - 2 * 2 * 1, 1e-6);
    ASSERT_EQ(GM_TEST_check_body(target, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    // Every edge the cut or the sweep made has its curves; what is missing
    // is the prism's own edges, on its faces and on the split top face
    // (the argument's edges are not changed).
    EXPECT_EQ(curvesOf(target).missing, before.missing);

    // Back at the mark the target's shape is the one the cut started from,
    // not one carrying curves the cut stored.
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    const Curves back = curvesOf(target);
    EXPECT_EQ(back.missing, before.missing);
    EXPECT_EQ(back.representations, before.representations);
    GM_PMARK_delete(mark);
}
