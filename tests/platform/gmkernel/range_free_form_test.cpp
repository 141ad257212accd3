// The nearest point of a B-surface face to a position: points on the face
// are found at distance 0 where they lie, points above it at their height,
// points beside it at the distance a dense sampling of the face gives; the
// face, its sheet and the surface itself answer alike. A bicubic bump and a
// barrel-like patch of degree 8 by 2 (half circles bulging from radius 10
// to 14).
#include <gtest/gtest.h>

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kRfMm = 1e-3;

struct RfPatch {
    int uDegree, vDegree;
    std::vector<double> poles;  // (i, j) at (i * (vDegree + 1) + j) * 3, mm
};

// A bump: poles over 40 x 30, the middle four raised by 12.
RfPatch RfBump() {
    RfPatch p{3, 3, {}};
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            const bool middle = (i == 1 || i == 2) && (j == 1 || j == 2);
            p.poles.insert(p.poles.end(), {40.0 * i / 3, 30.0 * j / 3, middle ? 12.0 : 0.0});
        }
    return p;
}

// Half circles about the z axis through y > 0, at heights 0, 20, 40, the
// middle row's radius 18 so that the patch's waist has radius 14.
RfPatch RfBarrel() {
    RfPatch p{8, 2, {}};
    const double radius[3] = {10, 18, 10}, height[3] = {0, 20, 40};
    for (int i = 0; i <= 8; ++i) {
        const double a = std::numbers::pi * i / 8;
        for (int j = 0; j <= 2; ++j)
            p.poles.insert(p.poles.end(), {radius[j] * std::cos(a), radius[j] * std::sin(a), height[j]});
    }
    return p;
}

int RfSurface(RfPatch patch) {
    for (double& c : patch.poles) c *= kRfMm;
    int uMult[] = {patch.uDegree + 1, patch.uDegree + 1}, vMult[] = {patch.vDegree + 1, patch.vDegree + 1};
    double knots[] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = patch.uDegree;
    sf.v_degree = patch.vDegree;
    sf.n_u_vertices = patch.uDegree + 1;
    sf.n_v_vertices = patch.vDegree + 1;
    sf.vertex_dim = 3;
    sf.vertex = patch.poles.data();
    sf.form = GM_BSURF_form_unset_c;
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = uMult;
    sf.v_knot_mult = vMult;
    sf.u_knot = sf.v_knot = knots;
    int surface = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &surface), GM_ERR_OK);
    return surface;
}

double RfGap(const GM_vector_t& a, const GM_vector_t& b) {
    return std::hypot(a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]);
}

}  // namespace

TEST(RangeFreeForm, NearestPointOfABSurfaceFace) {
    for (const bool barrel : {false, true}) {
        SCOPED_TRACE(barrel ? "barrel" : "bump");
        const int surface = RfSurface(barrel ? RfBarrel() : RfBump());
        ASSERT_NE(surface, 0);
        int sheet = 0;
        ASSERT_EQ(GM_SURF_make_sheet_body(surface, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
        int n = 0;
        GM_tag_t* faces = nullptr;
        ASSERT_EQ(GM_BODY_ask_faces(sheet, &n, &faces), GM_ERR_OK);
        ASSERT_EQ(n, 1);
        const int face = faces[0];
        GM_MEMORY_free(faces);
        int faceSurface = 0;
        ASSERT_EQ(GM_FACE_ask_surf(face, &faceSurface), GM_ERR_OK);
        // the point, normal and a dense sampling of the face
        const auto at = [&](double u, double v, GM_vector_t* normal) {
            GM_vector_t p[4]{};
            EXPECT_EQ(GM_SURF_eval(faceSurface, GM_uv_t{{u, v}}, 1, 1, false, p), GM_ERR_OK);
            if (normal) {
                const GM_vector_t& a = p[1];
                const GM_vector_t& b = p[2];
                GM_vector_t c{{a.coord[1] * b.coord[2] - a.coord[2] * b.coord[1],
                               a.coord[2] * b.coord[0] - a.coord[0] * b.coord[2],
                               a.coord[0] * b.coord[1] - a.coord[1] * b.coord[0]}};
                const double l = std::hypot(c.coord[0], c.coord[1], c.coord[2]);
                for (double& x : c.coord) x /= l;
                *normal = c;
            }
            return p[0];
        };
        constexpr int kDense = 400;
        std::vector<GM_vector_t> dense;
        for (int i = 0; i <= kDense; ++i)
            for (int j = 0; j <= kDense; ++j) dense.push_back(at(double(i) / kDense, double(j) / kDense, nullptr));
        const auto sampled = [&](const GM_vector_t& q) {
            double best = 1e300;
            for (const GM_vector_t& p : dense) best = std::min(best, RfGap(p, q));
            return best;
        };
        struct Case {
            GM_vector_t at;
            double distance;  // mm; < 0: by the sampling
        };
        std::vector<Case> cases;
        for (double u : {0.13, 0.5, 0.77})
            for (double v : {0.21, 0.5, 0.9}) {
                GM_vector_t normal{};
                const GM_vector_t on = at(u, v, &normal);
                cases.push_back({on, 0});
                // 0.5 mm off along the normal, either side (well inside the
                // curvature's radius): that far
                for (double side : {0.5, -0.5}) {
                    GM_vector_t off = on;
                    for (int k = 0; k < 3; ++k) off.coord[k] += side * kRfMm * normal.coord[k];
                    cases.push_back({off, 0.5});
                }
            }
        // beside the face and far above it: by the sampling
        cases.push_back({GM_vector_t{{-10 * kRfMm, 15 * kRfMm, 5 * kRfMm}}, -1});
        cases.push_back({GM_vector_t{{20 * kRfMm, 15 * kRfMm, 60 * kRfMm}}, -1});
        cases.push_back({GM_vector_t{{0, -8 * kRfMm, 20 * kRfMm}}, -1});
        for (const Case& c : cases) {
            const double truth = c.distance >= 0 ? c.distance : sampled(c.at) / kRfMm;
            for (int entity : {face, sheet}) {
                int result = 0;
                GM_range_t r{};
                GM_range_o_t o{};
                ASSERT_EQ(GM_TOPOL_range_vector(entity, c.at, &o, &result, &r), GM_ERR_OK);
                ASSERT_EQ(result, GM_RESULT_range_found);
                // the sampling lies above the truth by up to its spacing
                EXPECT_NEAR(r.distance / kRfMm, truth, c.distance >= 0 ? 1e-6 : 0.05)
                    << c.at.coord[0] / kRfMm << " " << c.at.coord[1] / kRfMm << " " << c.at.coord[2] / kRfMm;
                EXPECT_LE(r.distance, sampled(c.at) + 1e-9);
                EXPECT_NEAR(RfGap(r.end[0].vector, c.at), r.distance, 1e-12);
            }
            {
                int result = 0;
                GM_range_t r{};
                GM_range_o_t o{};
                ASSERT_EQ(GM_GEOM_range_vector(faceSurface, c.at, &o, &result, &r), GM_ERR_OK);
                EXPECT_NEAR(r.distance / kRfMm, truth, c.distance >= 0 ? 1e-6 : 0.05) << "GEOM";
            }
        }
    }
}
