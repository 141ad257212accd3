// The merge of imprinted faces after a union, made on the faces near the
// change, against the merge of the whole result: a plate with round holes
// and an L part with ribs, each imprinted by a block and united with it,
// the block on the plate beside a hole and far from the holes, flush with
// the plate's side and bottom (where faces merge across the imprint) near
// and far from a hole, over a hole, flush against a rib, across a rib and
// far from the ribs. Each way must give the same code, the same faces,
// edges and vertices with the same tags in the same order, the same face
// areas and volume; the comparing way finds no merge that differs.

#include <gmkernel/imprint_testkit.h>

#include <string>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace near_merge_cases {

using namespace opsfx;
using namespace imprint_parts;

struct Case {
    const char* name;
    GM_tag_t (*target)();
    double x, y, z, dx, dy, dz;  // the block
    double volume;               // of the union, by hand
};

struct Outcome {
    int err = 0;
    std::vector<GM_tag_t> topology;
    std::vector<double> areas;
    double volume = 0;
};

// The block imprinted on the target, then the two united with the
// imprinted faces merged.
Outcome imprintAndUnite(const Case& c) {
    Outcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
    GM_track_r_t track{};
    EXPECT_EQ(GM_BODY_imprint_body(target, tool, nullptr, &track), GM_ERR_OK);
    GM_track_r_f(&track);
    out.err = combine(target, tool, GM_boolean_unite, true);
    out.topology = topologyOf(target);
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    return out;
}

struct Tally {
    int compared = 0, differed = 0, near = 0, whole = 0;
    static Tally now() {
        Tally t;
        EXPECT_EQ(GM_TEST_imprint_reads(-1, nullptr, &t.compared, &t.differed), GM_ERR_OK);
        EXPECT_EQ(GM_TEST_imprint_merges(&t.near, &t.whole), GM_ERR_OK);
        return t;
    }
};

TEST(NearMerge, GivesTheWholeMergesAnswer) {
    const double plate = 100 * 100 * 2 - 16 * M_PI * 4 * 2;
    const double part = 40 * 30 * 10 + 10 * 30 * 20 + 6 * 30 * 5;
    // (the hole at (87.5, 12.5) lies inside the block over it, 2 of its
    // length within the plate)
    const Case cases[] = {
        {"on the plate beside a hole", holedPlate, 16, 10, 2, 4, 5, 3, plate + 60},
        {"on the plate far from the holes", holedPlate, 44, 44, 2, 12, 12, 3, plate + 432},
        {"flush with the plate's side and bottom", holedPlate, 96, 40, 0, 4, 5, 4, plate + 40},
        {"flush with the plate's side beside a hole", holedPlate, 96, 13, 0, 4, 5, 4, plate + 40},
        {"over a hole, flush with the side", holedPlate, 84, 8, 0, 16, 9, 4, plate + 16 * 9 * 2 + M_PI * 4 * 2},
        {"flush against a rib", ribbedPart, 10, 7, 10, 30, 1, 5, part + 150},
        {"across a rib", ribbedPart, 20, 5, 10, 5, 3, 3, part + 5 * 2 * 3},
        {"far from the ribs", ribbedPart, 10, 27, 10, 30, 1, 5, part + 150},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_imprint_reads(-1, &previous, nullptr, nullptr), GM_ERR_OK);
    const Tally start = Tally::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_imprint_reads(0, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprintAndUnite(c);
        ASSERT_EQ(GM_TEST_imprint_reads(1, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome near = imprintAndUnite(c);
        ASSERT_EQ(GM_TEST_imprint_reads(2, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome compared = imprintAndUnite(c);

        EXPECT_EQ(whole.err, GM_ERR_OK);
        EXPECT_NEAR(whole.volume, c.volume, 1e-6 * c.volume);
        for (const Outcome* o : {&near, &compared}) {
            EXPECT_EQ(o->err, whole.err);
            EXPECT_EQ(o->topology, whole.topology);
            EXPECT_EQ(o->areas, whole.areas);
            EXPECT_EQ(o->volume, whole.volume);
        }
    }
    const Tally end = Tally::now();
    GM_TEST_imprint_reads(previous, nullptr, nullptr, nullptr);
    EXPECT_GT(end.near - start.near, 0);
    EXPECT_GT(end.compared - start.compared, 0);
    EXPECT_EQ(end.differed, start.differed);
}

}  // namespace near_merge_cases
