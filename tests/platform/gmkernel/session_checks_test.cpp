// The session's continuity and self-intersection checks of new B-curves and
// B-surfaces: off by default, and when on, the creators refuse creased or
// self-crossing geometry and take the rest.
#include <gtest/gtest.h>

#include "gmkernel/gm_geom.h"
#include "gmkernel/gm_session.h"

#include <cmath>
#include <vector>

namespace {

// Both checks as they were after each test.
class SessionChecks : public ::testing::Test {
protected:
    void SetUp() override {
        GM_SESSION_ask_check_continuity(&continuity_);
        GM_SESSION_ask_check_self_int(&selfInt_);
    }
    void TearDown() override {
        GM_SESSION_set_check_continuity(continuity_);
        GM_SESSION_set_check_self_int(selfInt_);
    }

private:
    GM_logical_t continuity_ = 0, selfInt_ = 0;
};

// A quadratic B-curve of two spans through (0,0,0), (1,0,0) and on: the
// middle knot has full multiplicity, the first span leaves along +x and the
// second along (cos a, sin a, 0).
struct ScCreased {
    std::vector<double> vertex;
    int mult[3] = {3, 2, 3};
    double knot[3] = {0.0, 1.0, 2.0};
    explicit ScCreased(double a) {
        const double c = std::cos(a), s = std::sin(a);
        vertex = {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 1 + 0.5 * c, 0.5 * s, 0, 1 + c, s, 0};
    }
    GM_BCURVE_sf_t curve() {
        GM_BCURVE_sf_t sf{};
        sf.degree = 2;
        sf.n_vertices = 5;
        sf.vertex_dim = 3;
        sf.vertex = vertex.data();
        sf.form = GM_BCURVE_form_arbitrary_c;
        sf.n_knots = 3;
        sf.knot_mult = mult;
        sf.knot = knot;
        sf.knot_type = GM_KNOT_unset_c;
        sf.self_intersecting = GM_SELF_INT_false_c;
        return sf;
    }
};

// The same section swept 1 along z (degree 1 in v), as a B-surface; the
// crease runs across u, or across v when transposed.
struct ScCreasedSheet {
    std::vector<double> vertex;
    int mult[3] = {3, 2, 3};
    double knot[3] = {0.0, 1.0, 2.0};
    int lineMult[2] = {2, 2};
    double lineKnot[2] = {0.0, 1.0};
    bool transposed;
    ScCreasedSheet(double a, bool transpose) : transposed(transpose) {
        ScCreased c(a);
        // vertex (i, j) at (i * n_v + j): i along the first direction.
        vertex.resize(5 * 2 * 3);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 2; ++j) {
                const int at = transpose ? (j * 5 + i) : (i * 2 + j);
                for (int k = 0; k < 3; ++k) vertex[at * 3 + k] = c.vertex[i * 3 + k] + (k == 2 ? j : 0.0);
            }
    }
    GM_BSURF_sf_t surface() {
        GM_BSURF_sf_t sf{};
        sf.u_degree = transposed ? 1 : 2;
        sf.v_degree = transposed ? 2 : 1;
        sf.n_u_vertices = transposed ? 2 : 5;
        sf.n_v_vertices = transposed ? 5 : 2;
        sf.vertex_dim = 3;
        sf.vertex = vertex.data();
        sf.form = GM_BSURF_form_unset_c;
        sf.n_u_knots = transposed ? 2 : 3;
        sf.n_v_knots = transposed ? 3 : 2;
        sf.u_knot_mult = transposed ? lineMult : mult;
        sf.v_knot_mult = transposed ? mult : lineMult;
        sf.u_knot = transposed ? lineKnot : knot;
        sf.v_knot = transposed ? knot : lineKnot;
        sf.u_knot_type = sf.v_knot_type = GM_KNOT_unset_c;
        sf.self_intersecting = GM_SELF_INT_false_c;
        sf.convexity = GM_CONVEXITY_unset_c;
        return sf;
    }
};

TEST_F(SessionChecks, OffByDefaultAndRemembered) {
    GM_logical_t v = 1;
    // A fresh session starts with both off (this program sets neither
    // before its first test of them).
    ASSERT_EQ(GM_SESSION_ask_check_continuity(&v), GM_ERR_OK);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(GM_SESSION_ask_check_self_int(&v), GM_ERR_OK);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(GM_SESSION_set_check_continuity(1), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_check_continuity(&v), GM_ERR_OK);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(GM_SESSION_ask_check_self_int(&v), GM_ERR_OK);
    EXPECT_EQ(v, 0) << "the two checks are separate settings";
    ASSERT_EQ(GM_SESSION_set_check_self_int(7), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_ask_check_self_int(&v), GM_ERR_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(GM_SESSION_ask_check_continuity(nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_SESSION_ask_check_self_int(nullptr), GM_ERR_bad_argument);
}

TEST_F(SessionChecks, ContinuityRefusesACreaseOnlyWhenOn) {
    struct Case {
        double angle;
        bool creased;
    } cases[] = {{0.0, false}, {1e-6, false}, {1e-4, true}, {M_PI / 2, true}, {-M_PI / 3, true}};
    for (const auto& c : cases) {
        for (bool transpose : {false, true}) {
            SCOPED_TRACE(testing::Message() << "angle " << c.angle << (transpose ? " across v" : " across u"));
            ScCreased curve(c.angle);
            ScCreasedSheet sheet(c.angle, transpose);
            GM_BCURVE_sf_t csf = curve.curve();
            GM_BSURF_sf_t ssf = sheet.surface();
            int made = 0;
            ASSERT_EQ(GM_SESSION_set_check_continuity(0), GM_ERR_OK);
            EXPECT_EQ(GM_BCURVE_create(&csf, &made), GM_ERR_OK);
            EXPECT_EQ(GM_BSURF_create(&ssf, &made), GM_ERR_OK);
            ASSERT_EQ(GM_SESSION_set_check_continuity(1), GM_ERR_OK);
            const int want = c.creased ? static_cast<int>(GM_ERR_bgeom_discontinuous) : static_cast<int>(GM_ERR_OK);
            made = 0;
            EXPECT_EQ(GM_BCURVE_create(&csf, &made), want);
            EXPECT_EQ(made != 0, !c.creased);
            made = 0;
            EXPECT_EQ(GM_BSURF_create(&ssf, &made), want);
            EXPECT_EQ(made != 0, !c.creased);
        }
    }
}

TEST_F(SessionChecks, ContinuityTakesSmoothKnotsAndDifferentSpeeds) {
    // Knots below full multiplicity are smooth by construction, and a full
    // one where both spans leave in one direction at different speeds is
    // no crease.
    std::vector<double> v = {0, 0, 0, 1, 0, 0, 2, 1, 0, 3, 0, 0, 4, 0, 0};
    int mult[3] = {4, 1, 4};
    double knot[3] = {0, 1, 2};
    GM_BCURVE_sf_t sf{};
    sf.degree = 3;
    sf.n_vertices = 5;
    sf.vertex_dim = 3;
    sf.vertex = v.data();
    sf.n_knots = 3;
    sf.knot_mult = mult;
    sf.knot = knot;
    ASSERT_EQ(GM_SESSION_set_check_continuity(1), GM_ERR_OK);
    int made = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &made), GM_ERR_OK);
    std::vector<double> w = {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 3, 0, 0, 5, 0, 0};
    int mult2[3] = {3, 2, 3};
    sf.degree = 2;
    sf.vertex = w.data();
    sf.knot_mult = mult2;
    EXPECT_EQ(GM_BCURVE_create(&sf, &made), GM_ERR_OK);
}

TEST_F(SessionChecks, SelfIntersectionRefusesACrossedSurfaceOnlyWhenOn) {
    // Bilinear patches: a square, and the same with two corners swapped so
    // that its u = 0 and u = 1 boundaries cross at the middle.
    const double square[] = {0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0.2};
    const double crossed[] = {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0};
    int mult[2] = {2, 2};
    double knot[2] = {0, 1};
    auto make = [&](const double* vertex, int* made) {
        std::vector<double> v(vertex, vertex + 12);
        GM_BSURF_sf_t sf{};
        sf.u_degree = sf.v_degree = 1;
        sf.n_u_vertices = sf.n_v_vertices = 2;
        sf.vertex_dim = 3;
        sf.vertex = v.data();
        sf.n_u_knots = sf.n_v_knots = 2;
        sf.u_knot_mult = sf.v_knot_mult = mult;
        sf.u_knot = sf.v_knot = knot;
        *made = 0;
        return GM_BSURF_create(&sf, made);
    };
    int made = 0;
    EXPECT_EQ(make(crossed, &made), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_set_check_self_int(1), GM_ERR_OK);
    EXPECT_EQ(make(square, &made), GM_ERR_OK);
    EXPECT_NE(made, 0);
    EXPECT_EQ(make(crossed, &made), GM_ERR_bsurf_self_intersecting);
    EXPECT_EQ(made, 0);
    // The continuity check alone does not look for crossings.
    ASSERT_EQ(GM_SESSION_set_check_self_int(0), GM_ERR_OK);
    ASSERT_EQ(GM_SESSION_set_check_continuity(1), GM_ERR_OK);
    EXPECT_EQ(make(crossed, &made), GM_ERR_OK);
}

}  // namespace
