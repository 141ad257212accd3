// The imprint's splits of a body known valid and facing out leave out the
// splitter's own inside-out test of its solids: the same imprint with the
// test made (the inside-out switch at 0) must give the same code, the same
// faces, edges and vertices with the same tags in the same order, the same
// face areas, volume and common pairs. A body turned inside out, as target
// or as tool, keeps the test.

#include <gmkernel/boolean_testkit.h>
#include <gmkernel/gm_wire.h>
#include <gmkernel/imprint_testkit.h>

#include <cmath>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace imprint_inside_out_cases {

using namespace opsfx;
using namespace imprint_parts;

// An L part: a base 40 x 30 x 10 and a wall 10 x 30 x 20 on its x = 0 end.
GM_tag_t insideOutLPart() {
    const GM_tag_t part = box(0, 0, 0, 40, 30, 10);
    EXPECT_EQ(combine(part, box(0, 0, 10, 10, 30, 20), GM_boolean_unite), GM_ERR_OK);
    return part;
}

GM_tag_t turned(GM_tag_t body) {
    EXPECT_EQ(GM_BODY_reverse_orientation(body), GM_ERR_OK);
    return body;
}

GM_tag_t insideOutPlate() { return turned(box(0, 0, 0, 100, 100, 2)); }

struct InsideOutCase {
    const char* name;
    GM_tag_t (*target)();
    double x, y, z, dx, dy, dz;  // the tool block
    bool turnTool;
    int err;        // the imprint's code
    long untested;  // splits made without the test when it may be left out
};

struct InsideOutOutcome {
    int err = 0;
    std::vector<GM_tag_t> targetTopology, toolTopology, pairs;
    std::vector<double> areas;
    double volume = 0;
    long untested = 0;
};

long untestedSoFar() {
    long n = 0;
    EXPECT_EQ(GM_TEST_imprint_inside_out(&n), GM_ERR_OK);
    return n;
}

InsideOutOutcome imprint(const InsideOutCase& c) {
    InsideOutOutcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
    if (c.turnTool) turned(tool);
    GM_track_r_t track{};
    const long before = untestedSoFar();
    out.err = GM_BODY_imprint_body(target, tool, nullptr, &track);
    out.untested = untestedSoFar() - before;
    out.targetTopology = topologyOf(target);
    out.toolTopology = topologyOf(tool);
    out.pairs = trackedPairsOf(track, target, tool);
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    return out;
}

}  // namespace imprint_inside_out_cases

using namespace imprint_inside_out_cases;

TEST(ImprintInsideOut, SplitsWithoutTheTestGiveTheTestedAnswer) {
    const double plate = 100 * 100 * 2 - 16 * M_PI * 4 * 2;
    const double l = 40 * 30 * 10 + 10 * 30 * 20;
    const double part = l + 6 * 30 * 5;
    // Under a rib's block the L part is split whole (its faces near the
    // tool are too many of its faces), so both splits leave the test out;
    // where the target's faces near the tool are split alone, only the
    // tool's split is of a solid.
    const struct {
        InsideOutCase c;
        double volume;  // the target's, which the imprint keeps
    } cases[] = {
        {{"a rib's block flush on the base and the wall", insideOutLPart, 10, 13, 10, 30, 4, 20, false, GM_ERR_OK, 2}, l},
        {{"a block across the wall's top", insideOutLPart, 5, 5, 25, 10, 5, 10, false, GM_ERR_OK, 1}, l},
        {{"a block through the base", insideOutLPart, 20, 10, -2, 5, 5, 15, false, GM_ERR_OK, 1}, l},
        {{"a block beside a hole", holedPlate, 16, 10, 2, 4, 5, 3, false, GM_ERR_OK, 1}, plate},
        {{"a block across a rib", ribbedPart, 20, 5, 8, 5, 3, 10, false, GM_ERR_OK, 1}, part},
        {{"the tool turned inside out", insideOutLPart, 10, 13, 10, 30, 4, 20, true, GM_ERR_OK, 1}, l},
        {{"a plate turned inside out", insideOutPlate, 20, 20, 1, 5, 5, 3, false, GM_ERR_OK, 1}, -100 * 100 * 2},
        {{"a block missing the part", insideOutLPart, 50, 50, 50, 2, 2, 2, false, GM_ERR_bool_accepted, 0}, l},
    };
    // (near the tool only, so the splits counted are the route's own)
    int previous = 0, previousNear = 0;
    ASSERT_EQ(GM_TEST_inside_out(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_near_imprint(1, &previousNear, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c.name);
        ASSERT_EQ(GM_TEST_inside_out(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const InsideOutOutcome tested = imprint(k.c);
        ASSERT_EQ(GM_TEST_inside_out(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const InsideOutOutcome untested = imprint(k.c);

        EXPECT_EQ(tested.err, k.c.err);
        EXPECT_NEAR(tested.volume, k.volume, 1e-6 * std::abs(k.volume));
        EXPECT_EQ(tested.untested, 0);
        EXPECT_EQ(untested.untested, k.c.untested);
        EXPECT_EQ(untested.err, tested.err);
        EXPECT_EQ(untested.targetTopology, tested.targetTopology);
        EXPECT_EQ(untested.toolTopology, tested.toolTopology);
        EXPECT_EQ(untested.pairs, tested.pairs);
        EXPECT_EQ(untested.areas, tested.areas);
        EXPECT_EQ(untested.volume, tested.volume);
        if (k.c.err == GM_ERR_OK) {
            EXPECT_FALSE(tested.pairs.empty());
        }
    }
    GM_TEST_inside_out(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_near_imprint(previousNear, nullptr, nullptr, nullptr, nullptr, nullptr);
}
