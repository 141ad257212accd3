// Feature utilities of drafts: the taper under its label, face and surface
// intersections, and the choice of pivot curves.

#include <featutil/fu_draft.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include "partition_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class FuDraft : public PartitionTest {};

GM_tag_t Plane(double z) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, z}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t p = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &p), GM_ERR_OK);
    return p;
}

std::vector<GM_tag_t> Faces(GM_tag_t body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    std::vector<GM_tag_t> v(f, f + n);
    GM_MEMORY_free(f);
    return v;
}

// The faces of a block 10 x 10 x 10 whose normals are horizontal.
std::vector<GM_tag_t> Sides(GM_tag_t block) {
    std::vector<GM_tag_t> sides;
    for (GM_tag_t f : Faces(block)) {
        GM_tag_t surf = 0;
        GM_PLANE_sf_t sf{};
        if (GM_FACE_ask_surf(f, &surf) == GM_ERR_OK && GM_PLANE_ask(surf, &sf) == GM_ERR_OK &&
            std::abs(sf.basis_set.axis.coord[2]) < 1e-9)
            sides.push_back(f);
    }
    return sides;
}

}  // namespace

TEST_F(FuDraft, TaperNarrowsTheBlockAlongTheDirection) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const auto sides = Sides(block);
    ASSERT_EQ(sides.size(), 4u);
    const GM_tag_t p = Plane(0);
    const std::vector<GM_tag_t> refs(4, p);
    GM_track_r_t tr{};
    GM_TOPOL_local_r_t rep{};
    ASSERT_EQ(FuFaceTaper(4, sides.data(), refs.data(), GM_vector_t{{0, 0, 1}}, 5 * M_PI / 180, 1e-6, nullptr, &tr,
                          &rep),
              GM_ERR_OK);
    EXPECT_EQ(rep.status, GM_replace_done);
    double v = 0;
    ASSERT_EQ(GM_TEST_ask_mass(block, &v), GM_ERR_OK);
    EXPECT_NEAR(v, 835.228, 1e-3);
    GM_track_r_f(&tr);
}

TEST_F(FuDraft, FaceMeetsPlaneSurfaceAndFace) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    const GM_tag_t side = Sides(block).front();
    // a plane crossing the side at z = 4: one line across the face
    int n = 0;
    int* curves = nullptr;
    GM_interval_t* bounds = nullptr;
    FuIntersectOptions o{1, {}};
    ASSERT_EQ(FuFaceIntersectFace(side, Plane(4), &o, &n, &curves, &bounds), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    GM_vector_t a{}, b{};
    ASSERT_EQ(GM_CURVE_eval(curves[0], bounds[0].value[0], 0, &a), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_eval(curves[0], bounds[0].value[1], 0, &b), GM_ERR_OK);
    EXPECT_NEAR(a.coord[2], 4.0, 1e-9);
    EXPECT_NEAR(std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1]), 10.0, 1e-6);  // bounded to the face
    int accepted = 0;
    ASSERT_EQ(FuFindDraftPivotCurves(side, curves[0], bounds[0], &accepted), GM_ERR_OK);
    EXPECT_EQ(accepted, 1);
    // the same curve beyond the face is refused
    GM_interval_t longer{{bounds[0].value[0] - 5, bounds[0].value[1] + 5}};
    ASSERT_EQ(FuFindDraftPivotCurves(side, curves[0], longer, &accepted), GM_ERR_OK);
    EXPECT_EQ(accepted, 0);
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);
    // a plane that misses the face: no curves
    ASSERT_EQ(FuFaceIntersectFace(side, Plane(20), &o, &n, &curves, &bounds), GM_ERR_OK);
    EXPECT_EQ(n, 0);
    GM_MEMORY_free(curves);
    GM_MEMORY_free(bounds);
}
