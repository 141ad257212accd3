// B-surface fixtures the extension tests share.
#pragma once

#include <gmkernel/gm.h>
#include <gtest/gtest.h>

#include <vector>

// A quadratic in u over x 0..40 with a double knot at u = 1, 30 wide in y
// (degree 1 in v): flat to x = 20, then rising by `rise` per 10 in x (a
// crease along x = 20 when rise is not 0). Parameters u 0..2, v 0..1.
inline GM_tag_t FoldedBSurface(double rise) {
    const double poles[5][3] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, rise}, {40, 0, 2 * rise}};
    std::vector<double> vertex;
    for (const auto& p : poles)
        for (double y : {0.0, 30.0}) vertex.insert(vertex.end(), {p[0], y, p[2]});
    int uMult[] = {3, 2, 3}, vMult[] = {2, 2};
    double uKnots[] = {0, 1, 2}, vKnots[] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = 2;
    sf.v_degree = 1;
    sf.n_u_vertices = 5;
    sf.n_v_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = vertex.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = 3;
    sf.n_v_knots = 2;
    sf.u_knot_mult = uMult;
    sf.v_knot_mult = vMult;
    sf.u_knot = uKnots;
    sf.v_knot = vKnots;
    GM_tag_t bsurf = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &bsurf), GM_ERR_OK);
    return bsurf;
}

// A planar B-curve profile (x, y poles in the test's unit; its u degree,
// knots and multiplicities) swept straight up from z0 to z1 as a B-surface
// of degree 1 along the height: an extruded surface, every v iso-curve a
// vertical line. 0 when the kernel refuses it.
inline GM_tag_t ExtrudedProfileBSurface(const std::vector<std::vector<double>>& xy, int degree,
                                        std::vector<double> knots, std::vector<int> mults, double z0, double z1,
                                        double unit) {
    std::vector<double> vertex;
    for (const auto& p : xy)
        for (double z : {z0, z1}) vertex.insert(vertex.end(), {p[0] * unit, p[1] * unit, z * unit});
    int vMult[] = {2, 2};
    double vKnots[] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = degree;
    sf.v_degree = 1;
    sf.n_u_vertices = int(xy.size());
    sf.n_v_vertices = 2;
    sf.vertex_dim = 3;
    sf.vertex = vertex.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = int(knots.size());
    sf.n_v_knots = 2;
    sf.u_knot_mult = mults.data();
    sf.v_knot_mult = vMult;
    sf.u_knot = knots.data();
    sf.v_knot = vKnots;
    GM_tag_t surf = 0;
    return GM_BSURF_create(&sf, &surf) == GM_ERR_OK ? surf : 0;
}
