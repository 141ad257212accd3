// The curve wire maker's refusals: pieces running along each other always,
// pieces crossing or touching inside another with option version 2.
#include <gtest/gtest.h>

#include "gmkernel/gm.h"
#include "gmkernel/gm_wire_imprint.h"
#include "gmkernel/testkit.h"

#include <cmath>
#include <vector>

namespace {

// Both kinds share the two vectors. For an arc only the x of b is read, so CwV(1, 0, 0) there
// means radius 1 and not a point.
struct CwPiece {
    enum { line, arc } kind;
    GM_vector_t a, b;  // line: from a to b; arc: centre a, radius b.coord[0], over [0, pi]
};

// body means something only when err is GM_ERR_OK; the test leaves it alone otherwise.
struct CwMade {
    int err = -1;
    int body = 0;
};

// Turns each piece into a curve and the interval of it that is used, kept at the same index in two
// lists, then makes one wire of them all. The version is the only option that varies between
// calls.
CwMade cwMake(const std::vector<CwPiece>& pieces, int version) {
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    for (const CwPiece& p : pieces) {
        int c = 0;
        if (p.kind == CwPiece::line) {
            const double d[3] = {p.b.coord[0] - p.a.coord[0], p.b.coord[1] - p.a.coord[1], p.b.coord[2] - p.a.coord[2]};
            // The direction is divided by len so that the line's parameter is a length and the
            // interval is 0 to len. From (-2, 0.5) to (2, 0.5), len is 4 and the direction (1, 0,
            // 0). The two ends must differ, or this divides by zero.
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            GM_LINE_sf_t sf{{p.a, GM_vector_t{{d[0] / len, d[1] / len, d[2] / len}}}};
            EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
            intervals.push_back(GM_interval_t{{0, len}});
        } else {
            // With the reference direction along x, the half circle starts at the centre plus r in
            // x, passes through plus r in y and ends at minus r in x.
            GM_CIRCLE_sf_t sf{{p.a, GM_vector_t{{0, 0, 1}}, GM_vector_t{{1, 0, 0}}}, p.b.coord[0]};
            EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
            intervals.push_back(GM_interval_t{{0, M_PI}});
        }
        curves.push_back(c);
    }
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = version;
    o.tolerance = 1e-6;
    // Needed for the pieces lying apart, and for crossing ones too, as those share no end.
    o.allow_disjoint = 1;
    o.allow_general = 1;
    o.check = 1;
    CwMade m;
    m.err = GM_CURVE_make_wire_body_2(static_cast<int>(curves.size()), curves.data(), intervals.data(), &o, &m.body,
                                      nullptr, nullptr, nullptr);
    return m;
}

GM_vector_t CwV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

}  // namespace

TEST(CurveWireChecks, OverlapsAlwaysAndCrossingsWithVersionTwoAreRefused) {
    struct Case {
        const char* name;
        std::vector<CwPiece> pieces;
        int version1;  // answer with option version 1
        int version2;
        // The 0 in rows refused under both versions is never read.
        double length;  // of the wire when made
    };
    // The line at y = 0.5 meets the unit half circle at x = -0.866 and 0.866, inside both pieces.
    // The half circle and its diameter meet only at (-1, 0) and (1, 0), the ends of both, which is
    // why version 2 accepts them.
    const Case cases[] = {
        {"lines along each other", {{CwPiece::line, CwV(0, 0, 0), CwV(2, 0, 0)}, {CwPiece::line, CwV(1, 0, 0), CwV(3, 0, 0)}},
         GM_ERR_imprint_overlap, GM_ERR_imprint_overlap, 0},
        {"lines crossing", {{CwPiece::line, CwV(0, 0, 0), CwV(2, 0, 0)}, {CwPiece::line, CwV(1, -1, 0), CwV(1, 1, 0)}}, GM_ERR_OK,
         GM_ERR_imprint_overlap, 4},
        {"end touching inside", {{CwPiece::line, CwV(0, 0, 0), CwV(2, 0, 0)}, {CwPiece::line, CwV(1, 0, 0), CwV(1, 1, 0)}},
         GM_ERR_OK, GM_ERR_imprint_overlap, 3},
        {"arc across a line", {{CwPiece::arc, CwV(0, 0, 0), CwV(1, 0, 0)}, {CwPiece::line, CwV(-2, 0.5, 0), CwV(2, 0.5, 0)}},
         GM_ERR_OK, GM_ERR_imprint_overlap, M_PI + 4},
        {"corner at shared ends", {{CwPiece::line, CwV(0, 0, 0), CwV(1, 0, 0)}, {CwPiece::line, CwV(1, 0, 0), CwV(1, 1, 0)}},
         GM_ERR_OK, GM_ERR_OK, 2},
        {"half circle closed by its diameter",
         {{CwPiece::arc, CwV(0, 0, 0), CwV(1, 0, 0)}, {CwPiece::line, CwV(-1, 0, 0), CwV(1, 0, 0)}}, GM_ERR_OK, GM_ERR_OK,
         M_PI + 2},
        {"apart", {{CwPiece::line, CwV(0, 0, 0), CwV(1, 0, 0)}, {CwPiece::line, CwV(0, 1, 0), CwV(1, 1, 0)}}, GM_ERR_OK,
         GM_ERR_OK, 2},
    };
    // Only the amount is asked for, which for a wire is its length; centre of gravity and inertia
    // are switched off, matching the null outputs below.
    GM_mass_props_o_t mo{2, GM_MASS_amount, GM_MASS_c_of_g_no, GM_MASS_m_of_i_no, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int version : {1, 2}) {
            const CwMade m = cwMake(c.pieces, version);
            const int expected = version == 1 ? c.version1 : c.version2;
            EXPECT_EQ(m.err, expected) << "version " << version;
            // A refused wire leaves nothing to measure, whether or not the refusal was expected.
            if (m.err != GM_ERR_OK) continue;
            double length = 0;
            ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &m.body, 0.0, &mo, &length, nullptr, nullptr, nullptr, nullptr),
                      GM_ERR_OK);
            // Crossing pieces count in full: the two crossing lines give 2 + 2 = 4 under version
            // 1.
            EXPECT_NEAR(length, c.length, 1e-9);
            GM_logical_t valid = 0;
            ASSERT_EQ(GM_TEST_check_body(m.body, &valid), GM_ERR_OK);
            EXPECT_EQ(valid, 1);
        }
    }
}
