// Offset surfaces read and made by their standard form: the basis surface
// handed out as a copy, the distance kept, the same points evaluated, and
// refusals for other classes and bad numbers.
#include <gtest/gtest.h>

#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_offset.h"

#include <cmath>
#include <limits>

namespace {

int OfCylinder(double r) {
    GM_CYL_sf_t sf{{GM_vector_t{{0, 0, 0}}, GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}}, r};
    int c = 0;
    EXPECT_EQ(GM_CYL_create(&sf, &c), GM_ERR_OK);
    return c;
}

GM_vector_t OfEval(int surf, double u, double v) {
    GM_vector_t p{};
    EXPECT_EQ(GM_SURF_eval(surf, GM_uv_t{{u, v}}, 0, 0, 0, &p), GM_ERR_OK);
    return p;
}

TEST(OffsetForm, ReadAndMadeAgainOverASpline) {
    // A spline copy of a quarter of a cylinder of radius 2, offset by 0.5:
    // an offset surface (its basis is no analytic surface).
    int bs = 0;
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_SURF_make_bsurf(OfCylinder(2.0), GM_uvbox_t{{0, 0, M_PI / 2, 1}}, 1e-9, &bs, &exact), GM_ERR_OK);
    int off = 0;
    ASSERT_EQ(GM_SURF_offset(bs, 0.5, &off), GM_ERR_OK);
    int cls = 0;
    ASSERT_EQ(GM_ENTITY_ask_class(off, &cls), GM_ERR_OK);
    ASSERT_EQ(cls, GM_CLASS_offset);

    GM_OFFSET_sf_t sf{};
    ASSERT_EQ(GM_OFFSET_ask(off, &sf), GM_ERR_OK);
    EXPECT_DOUBLE_EQ(sf.distance, 0.5);
    EXPECT_NE(sf.basis_surf, bs) << "a copy is handed out";
    ASSERT_EQ(GM_ENTITY_ask_class(sf.basis_surf, &cls), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_bsurf);
    int again = 0;
    ASSERT_EQ(GM_OFFSET_create(&sf, &again), GM_ERR_OK);
    GM_uvbox_t box{};
    ASSERT_EQ(GM_SURF_ask_uvbox(again, &box), GM_ERR_OK);
    for (double s : {0.1, 0.5, 0.9}) {
        const double u = box.param[0] + s * (box.param[2] - box.param[0]);
        const double v = box.param[1] + s * (box.param[3] - box.param[1]);
        const GM_vector_t a = OfEval(off, u, v), b = OfEval(again, u, v);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.coord[k], b.coord[k], 1e-12);
        EXPECT_NEAR(std::hypot(b.coord[0], b.coord[1]), 2.5, 1e-9) << "on the cylinder of radius 2.5";
    }
    // A cylinder kept an offset surface, and the far side of its axis refused.
    const int cyl = OfCylinder(1.0);
    GM_OFFSET_sf_t c{cyl, -0.25};
    ASSERT_EQ(GM_OFFSET_create(&c, &again), GM_ERR_OK);
    ASSERT_EQ(GM_ENTITY_ask_class(again, &cls), GM_ERR_OK);
    EXPECT_EQ(cls, GM_CLASS_offset);
    EXPECT_NEAR(std::hypot(OfEval(again, 0.3, 0.2).coord[0], OfEval(again, 0.3, 0.2).coord[1]), 0.75, 1e-12);
}

TEST(OffsetForm, Refusals) {
    const int cyl = OfCylinder(1.0);
    GM_OFFSET_sf_t sf{};
    EXPECT_EQ(GM_OFFSET_ask(cyl, &sf), GM_ERR_wrong_class);
    EXPECT_EQ(GM_OFFSET_ask(cyl, nullptr), GM_ERR_bad_argument);
    int made = 7;
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double d : {0.0, nan, inf, -inf, 1e12, -1.0, -3.0}) {
        GM_OFFSET_sf_t bad{cyl, d};
        EXPECT_EQ(GM_OFFSET_create(&bad, &made), GM_ERR_bad_argument) << d;
        EXPECT_EQ(made, 0);
    }
    GM_OFFSET_sf_t none{0, 0.5};
    EXPECT_NE(GM_OFFSET_create(&none, &made), GM_ERR_OK);
}

}  // namespace
