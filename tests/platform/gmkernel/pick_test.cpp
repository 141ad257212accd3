// Picks from a ray: the faces of a tube nearest a point on its axis (bore,
// end face, outside at the end; bore and outside in the middle), the
// boundary entity the picks land on, and planar rectangular sheets.
#include <gtest/gtest.h>

#include "gm_fixture.h"
#include "gmkernel/gm_pick.h"

#include <cmath>
#include <vector>

using namespace gmtest;

namespace {

const GM_BODY_pick_topols_o_t kPick{3, 2, 1, GM_pick_method_nearest, GM_pick_ahead_of_start, 1e-5};

// A tube of bore 4 and outside 6 on the z axis from 0 to 20.
GM_tag_t MakeTube() {
    GM_tag_t outer = 0, inner = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(6, 20, &outer), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_cylinder(4, 22, &inner), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{0, 0, -1}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(inner, move, GM_SESSION_PRECISION, nullptr, nullptr), GM_ERR_OK);
    int n = 0;
    GM_tag_t* results = nullptr;
    EXPECT_EQ(GM_BODY_subtract_bodies(outer, 1, &inner, &n, &results), GM_ERR_OK);
    GM_MEMORY_free(results);
    return outer;
}

int SurfaceClass(GM_tag_t face) {
    GM_tag_t surf = 0;
    GM_FACE_ask_surf(face, &surf);
    return cls(surf);
}

}  // namespace

TEST(Pick, TubeFacesFromItsEndAndFromItsMiddle) {
    const GM_tag_t tube = MakeTube();
    GM_BODY_pick_topols_r_t r{};
    ASSERT_EQ(GM_BODY_pick_topols(tube, GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, -1}}, &kPick, &r), GM_ERR_OK);
    ASSERT_EQ(r.n_faces, 3);
    EXPECT_NEAR(r.distances[0], 4, 1e-9);
    EXPECT_NEAR(r.distances[1], 4, 1e-9);
    EXPECT_NEAR(r.distances[2], 6, 1e-9);
    EXPECT_EQ(SurfaceClass(r.faces[2]), GM_CLASS_cyl);
    // The first pick lands on the bore's end edge, whose faces hold the end face.
    ASSERT_GE(r.n_met, 1);
    EXPECT_EQ(cls(r.met[0]), GM_CLASS_edge);
    const std::vector<GM_tag_t> atEdge = list(GM_EDGE_ask_faces, r.met[0]);
    ASSERT_EQ(atEdge.size(), 2u);
    EXPECT_TRUE(SurfaceClass(atEdge[0]) == GM_CLASS_plane || SurfaceClass(atEdge[1]) == GM_CLASS_plane);
    GM_BODY_pick_topols_r_f(&r);

    // In the middle: bore, outside, no edge met; the far end face is behind.
    ASSERT_EQ(GM_BODY_pick_topols(tube, GM_vector_t{{0, 0, 10}}, GM_vector_t{{0, 0, 1}}, &kPick, &r), GM_ERR_OK);
    ASSERT_GE(r.n_faces, 2);
    EXPECT_NEAR(r.distances[0], 4, 1e-9);
    EXPECT_NEAR(r.distances[1], 6, 1e-9);
    EXPECT_EQ(SurfaceClass(r.faces[0]), GM_CLASS_cyl);
    EXPECT_EQ(r.n_met, 0);
    EXPECT_EQ(r.n_faces, 3);  // the end face ahead at z = 20
    EXPECT_NEAR(r.distances[2], std::hypot(10.0, 4.0), 1e-6);
    GM_BODY_pick_topols_r_f(&r);

    GM_BODY_pick_topols_o_t bad = kPick;
    bad.method = 0;
    EXPECT_EQ(GM_BODY_pick_topols(tube, GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, &bad, &r), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_pick_topols(tube, GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 0}}, &kPick, &r),
              GM_ERR_bad_argument);
}

TEST(Pick, RectangularSheet) {
    GM_tag_t sheet = 0;
    const GM_axis2_t basis{{{1, 2, 3}}, {{0, 0, 1}}, {{1, 0, 0}}};
    ASSERT_EQ(GM_BODY_create_sheet_rectangle(2, 3, basis, &sheet), GM_ERR_OK);
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    EXPECT_NEAR(area, 6, 1e-9);
    EXPECT_EQ(list(GM_BODY_ask_faces, sheet).size(), 1u);
    EXPECT_EQ(GM_BODY_create_sheet_rectangle(0, 3, basis, &sheet), GM_ERR_bad_argument);
}
