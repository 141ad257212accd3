// Iso curves in u, creases of B-surfaces and faces put back onto planes.

#include "ops_fixture.h"
#include "bsurf_fixtures.h"

#include <gmkernel/gm_bsurf_extend.h>

#include <cmath>

using namespace opsfx;

namespace {

GM_tag_t BxPlaneBsurf(double u1, double v1) {
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t plane = 0, bsurf = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    GM_logical_t exact = 0;
    EXPECT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{0, 0, u1, v1}}, 1e-6, &bsurf, &exact), GM_ERR_OK);
    return bsurf;
}

// The face's outward normal at a point on it.
GM_vector_t BxFaceNormal(GM_tag_t face, const GM_vector_t& at) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    EXPECT_EQ(GM_FACE_ask_oriented_surf(face, &surf, &sense), GM_ERR_OK);
    GM_uv_t uv{};
    EXPECT_EQ(GM_SURF_parameterise_vector(surf, at, &uv), GM_ERR_OK);
    GM_vector_t p{}, n{};
    EXPECT_EQ(GM_SURF_eval_with_normal(surf, uv, 0, 0, 0, &p, &n), GM_ERR_OK);
    if (!sense)
        for (double& c : n.coord) c = -c;
    return n;
}

}  // namespace

// The u-iso curve runs in v over the surface's v range; a u outside the
// range or not finite is refused.
TEST(BsurfExtendKernel, UIsoCurves) {
    const GM_tag_t bsurf = BxPlaneBsurf(40, 30);
    GM_uvbox_t box{};
    ASSERT_EQ(GM_SURF_ask_uvbox(bsurf, &box), GM_ERR_OK);
    const double u = box.param[0] + 0.25 * (box.param[2] - box.param[0]);
    GM_tag_t curve = 0;
    ASSERT_EQ(GM_SURF_make_curve_u_isoparam(bsurf, u, &curve), GM_ERR_OK);
    GM_interval_t interval{};
    ASSERT_EQ(GM_CURVE_ask_interval(curve, &interval), GM_ERR_OK);
    double length = 0;
    ASSERT_EQ(GM_CURVE_find_length(curve, interval, &length), GM_ERR_OK);
    EXPECT_NEAR(length, 30, 1e-9);
    GM_vector_t p{};
    ASSERT_EQ(GM_CURVE_eval(curve, interval.value[0], 0, &p), GM_ERR_OK);
    EXPECT_NEAR(p.coord[0], 10, 1e-9);
    for (double bad : {box.param[2] + 1.0, std::nan(""), HUGE_VAL}) {
        GM_tag_t none = -1;
        EXPECT_EQ(GM_SURF_make_curve_u_isoparam(bsurf, bad, &none), GM_ERR_bad_argument);
        EXPECT_EQ(none, 0);
    }
}

// A double knot where the surface folds is a crease; the same knot on a
// surface going straight on is none; only B-surfaces are asked.
TEST(BsurfExtendKernel, CreasesAtKnots) {
    struct Row {
        bool folded;
        int nU;
    };
    for (const Row row : {Row{true, 1}, Row{false, 0}}) {
        SCOPED_TRACE(row.folded ? "folded" : "straight");
        int nu = -1, nv = -1;
        double* us = nullptr;
        double* vs = nullptr;
        ASSERT_EQ(GM_BSURF_find_g1_discontinuity(FoldedBSurface(row.folded ? 10 : 0), &nu, &us, &nv, &vs), GM_ERR_OK);
        EXPECT_EQ(nu, row.nU);
        EXPECT_EQ(nv, 0);
        if (nu == 1) {
            EXPECT_DOUBLE_EQ(us[0], 1.0);
        }
        GM_MEMORY_free(us);
        GM_MEMORY_free(vs);
    }
    GM_PLANE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    int nu = 0, nv = 0;
    double* us = nullptr;
    double* vs = nullptr;
    EXPECT_EQ(GM_BSURF_find_g1_discontinuity(plane, &nu, &us, &nv, &vs), GM_ERR_wrong_class);
}

// A face on a flat B-surface goes onto a plane keeping its tag, its edges,
// its sense and its area; a face on a folded one stays.
TEST(BsurfExtendKernel, FacesSimplifyOntoPlanes) {
    struct Row {
        GM_tag_t surface;
        int classAfter;
        int changed;
    };
    const Row rows[] = {{BxPlaneBsurf(40, 30), GM_CLASS_plane, 1}, {FoldedBSurface(10), GM_CLASS_bsurf, 0}};
    for (const Row& row : rows) {
        GM_uvbox_t box{};
        ASSERT_EQ(GM_SURF_ask_uvbox(row.surface, &box), GM_ERR_OK);
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_SURF_make_sheet_body(row.surface, box, &sheet), GM_ERR_OK);
        const std::vector<GM_tag_t> before = faces(sheet);
        ASSERT_EQ(before.size(), 1u);
        const double area = amount(before[0]);
        GM_vector_t at{};
        ASSERT_EQ(GM_FACE_find_interior_point(before[0], &at), GM_ERR_OK);
        const GM_vector_t normalBefore = BxFaceNormal(before[0], at);
        int changed = -1;
        ASSERT_EQ(GM_FACE_simplify_geom(1, before.data(), &changed), GM_ERR_OK);
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(faces(sheet), before);
        EXPECT_NEAR(amount(before[0]), area, 1e-9 * area);
        GM_tag_t surface = 0;
        int cls = 0;
        ASSERT_EQ(GM_FACE_ask_surf(before[0], &surface), GM_ERR_OK);
        ASSERT_EQ(GM_ENTITY_ask_class(surface, &cls), GM_ERR_OK);
        EXPECT_EQ(cls, row.classAfter);
        const GM_vector_t normalAfter = BxFaceNormal(before[0], at);
        EXPECT_GT(normalBefore.coord[0] * normalAfter.coord[0] + normalBefore.coord[1] * normalAfter.coord[1] +
                      normalBefore.coord[2] * normalAfter.coord[2],
                  0.999);
    }
    EXPECT_EQ(GM_FACE_simplify_geom(-1, nullptr, nullptr), GM_ERR_bad_argument);
}
