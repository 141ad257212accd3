// The imprint stores each section edge's curve in the planes of the two
// faces it was cut from before the splits read it (the imprint's reads at
// 1), where it used to store the pieces' curves after them (at 0): the
// same imprint and the union after it must give the same code, the same
// faces, edges and vertices with the same tags in the same order, the same
// precisions, face areas, volume and common pairs. Tools whose section
// edges on plane faces are lines, circles, arcs across a hole's rim, and
// the spline a swept spline face leaves in a plane.

#include <gmkernel/gm_wire.h>
#include <gmkernel/imprint_testkit.h>

#include <cmath>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace imprint_section_curves_cases {

using namespace opsfx;
using namespace imprint_parts;

GM_tag_t ballAt(double r, double x, double y, double z) {
    GM_tag_t s = 0;
    EXPECT_EQ(GM_TEST_make_sphere(r, &s), GM_ERR_OK);
    move(s, x, y, z);
    return s;
}

// A profile closed by a spline through (0, 0), (10, 17), (20, -13),
// (30, 19) and (40, 0) and three lines down to y = -30, swept 5 up.
GM_tag_t splineSidedSolid() {
    const GM_vector_t corners[4] = {{{40, 0, 0}}, {{40, -30, 0}}, {{0, -30, 0}}, {{0, 0, 0}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(4, corners, &body), GM_ERR_OK);
    const GM_vector_t through[5] = {{{0, 0, 0}}, {{10, 17, 0}}, {{20, -13, 0}}, {{30, 19, 0}}, {{40, 0, 0}}};
    GM_tag_t c = 0;
    EXPECT_EQ(GM_BCURVE_create_fitted(5, through, 1e-6, &c), GM_ERR_OK);
    GM_interval_t iv{};
    EXPECT_EQ(GM_CURVE_ask_interval(c, &iv), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_add_curve_to_wire(body, c, iv, 1e-6, 0, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, 5}}, &r), GM_ERR_OK);
    GM_sweep_r_f(&r);
    return body;
}

GM_tag_t wallPart() {
    const GM_tag_t part = box(0, 0, 0, 40, 30, 10);
    EXPECT_EQ(combine(part, box(0, 0, 10, 10, 30, 20), GM_boolean_unite), GM_ERR_OK);
    return part;
}

struct CurvesCase {
    const char* name;
    GM_tag_t (*target)();
    GM_tag_t (*tool)();
    double volume;  // of the union, worked by hand (0: not checked)
};

// What the imprint and the union leave: codes, the target's faces, edges
// and vertices after each (tags less the body's), the precisions of its
// edges and vertices, face areas, volume and the imprint's common pairs.
struct CurvesOutcome {
    int imprinted = 0, united = 0;
    std::vector<GM_tag_t> afterImprint, afterUnion, pairs;
    std::vector<double> precisions, areas;
    double volume = 0;
};

std::vector<double> precisionsOf(GM_tag_t body) {
    std::vector<double> out;
    for (GM_tag_t e : tagsLess(body, GM_BODY_ask_edges, 0)) {
        double p = 0;
        EXPECT_EQ(GM_EDGE_ask_precision(e, &p), GM_ERR_OK);
        out.push_back(p);
    }
    for (GM_tag_t v : tagsLess(body, GM_BODY_ask_vertices, 0)) {
        double p = 0;
        EXPECT_EQ(GM_VERTEX_ask_precision(v, &p), GM_ERR_OK);
        out.push_back(p);
    }
    return out;
}

CurvesOutcome run(const CurvesCase& c) {
    CurvesOutcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = c.tool();
    GM_track_r_t track{};
    out.imprinted = GM_BODY_imprint_body(target, tool, nullptr, &track);
    out.pairs = trackedPairsOf(track, target, tool);
    out.afterImprint = topologyOf(target);
    std::vector<double> imprintPrecisions = precisionsOf(target);
    out.united = combine(target, tool, GM_boolean_unite, true);
    out.afterUnion = topologyOf(target);
    out.precisions = precisionsOf(target);
    out.precisions.insert(out.precisions.begin(), imprintPrecisions.begin(), imprintPrecisions.end());
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    return out;
}

}  // namespace imprint_section_curves_cases

using namespace imprint_section_curves_cases;

TEST(ImprintSectionCurves, StoredBeforeTheSplitsGiveTheSameAnswer) {
    const double plate = 100 * 100 * 2 - 16 * M_PI * 4 * 2;
    const double l = 40 * 30 * 10 + 10 * 30 * 20;
    const CurvesCase cases[] = {
        {"a block beside a hole", holedPlate, [] { return box(16, 10, 1, 4, 5, 3); }, plate + 4 * 5 * 2},
        {"a cylinder through the plate", holedPlate, [] { return cylinder(3, 6, 50, 50, -2); },
         plate + M_PI * 9 * 4},
        {"a cylinder across a hole's rim", holedPlate, [] { return cylinder(3, 4, 40, 37.5, 1); }, 0},
        {"a sphere dipping into the plate", holedPlate, [] { return ballAt(3, 50, 60, 4); }, 0},
        {"a block flush against the wall", wallPart, [] { return box(10, 8, 10, 3, 1, 3); }, l + 3 * 1 * 3},
        {"a block across the spline face", splineSidedSolid, [] { return box(25, 10, 2, 6, 12, 6); }, 0},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    for (const CurvesCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_imprint_reads(0, nullptr, nullptr, nullptr), GM_ERR_OK);
        const CurvesOutcome plain = run(c);
        ASSERT_EQ(GM_TEST_imprint_reads(1, nullptr, nullptr, nullptr), GM_ERR_OK);
        const CurvesOutcome stored = run(c);

        EXPECT_EQ(plain.imprinted, GM_ERR_OK);
        EXPECT_EQ(plain.united, GM_ERR_OK);
        EXPECT_FALSE(plain.pairs.empty());
        if (c.volume > 0) {
            EXPECT_NEAR(plain.volume, c.volume, 1e-6 * c.volume);
        }
        EXPECT_EQ(stored.imprinted, plain.imprinted);
        EXPECT_EQ(stored.united, plain.united);
        EXPECT_EQ(stored.pairs, plain.pairs);
        EXPECT_EQ(stored.afterImprint, plain.afterImprint);
        EXPECT_EQ(stored.afterUnion, plain.afterUnion);
        EXPECT_EQ(stored.precisions, plain.precisions);
        EXPECT_EQ(stored.areas, plain.areas);
        EXPECT_EQ(stored.volume, plain.volume);
    }
    GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr);
}
