// The imprint of a solid on a solid through the target's faces near the
// tool, against the imprint of the whole target: a plate with round holes
// and an L part with ribs, each imprinted by small blocks near and far from
// a hole or rib, across a hole's rim, through a rib, through the plate,
// touching only a corner or an edge, and missing. Each way must give the
// same code, the same faces, edges, vertices, shell and regions with the
// same tags in the same order, the same face areas and volume, and the same
// common edge and vertex pairs; the comparing way finds no imprint that
// differs. The target's topology is the whole derivation each way, and the
// near way's is derived from the change (the pieces put back in place).

#include <gmkernel/gm_wire.h>
#include <gmkernel/imprint_testkit.h>

#include <string>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace near_imprint_cases {

using namespace opsfx;
using namespace imprint_parts;

GM_tag_t reflection() {
    GM_TRANSF_sf_t sf{};  // x -> 100 - x: the plate onto itself, the holes too
    sf.matrix[0][0] = -1;
    sf.matrix[1][1] = sf.matrix[2][2] = sf.matrix[3][3] = 1;
    sf.matrix[0][3] = 100;
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&sf, &t), GM_ERR_OK);
    return t;
}

// The holed plate mirrored onto itself, moved away and back, and turned
// inside out twice: the same plate held otherwise (its shell turned or
// placed in its solid).
GM_tag_t mirroredPlate() {
    const GM_tag_t plate = holedPlate();
    EXPECT_EQ(GM_BODY_transform(plate, reflection(), 1e-6, nullptr, nullptr), GM_ERR_OK);
    return plate;
}

GM_tag_t movedPlate() {
    const GM_tag_t plate = holedPlate();
    move(plate, 0, 0, 7);
    move(plate, 0, 0, -7);
    return plate;
}

GM_tag_t turnedTwicePlate() {
    const GM_tag_t plate = holedPlate();
    EXPECT_EQ(GM_BODY_reverse_orientation(plate), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_reverse_orientation(plate), GM_ERR_OK);
    return plate;
}

// The holed plate with its corner vertex at (100, 100, 2), far from the
// tools below, made loose (0.5): a face's box holds its vertices only up
// to their tolerance, so the near route goes the whole way.
GM_tag_t loosePlate() {
    const GM_tag_t plate = holedPlate();
    int n = 0;
    GM_tag_t* vertices = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(plate, &n, &vertices), GM_ERR_OK);
    int loosened = 0;
    for (GM_tag_t v : handed(n, vertices)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        EXPECT_EQ(GM_VERTEX_ask_point(v, &point), GM_ERR_OK);
        EXPECT_EQ(GM_POINT_ask(point, &sf), GM_ERR_OK);
        if (sf.position.coord[0] == 100 && sf.position.coord[1] == 100 && sf.position.coord[2] == 2) {
            EXPECT_EQ(GM_VERTEX_set_precision(v, 0.5), GM_ERR_OK);
            ++loosened;
        }
    }
    EXPECT_EQ(loosened, 1);
    return plate;
}

struct Case {
    const char* name;
    GM_tag_t (*target)();
    double x, y, z, dx, dy, dz;  // the tool block
    int err;                     // the code of the whole imprint
};

// What an imprint leaves: its code, the bodies' faces, edges and vertices
// (tags relative to each body's), the target's face areas and volume, and
// the common pairs.
struct Outcome {
    int err = 0;
    std::vector<GM_tag_t> targetTopology, toolTopology, pairs, targetShells;
    std::vector<double> areas;
    double volume = 0;
    bool derived = false;  // the target's topology is the whole derivation
    int fromChange = 0;    // rebuilds derived from the change
};

Outcome imprint(const Case& c) {
    Outcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
    GM_track_r_t track{};
    const Rebuilds r0 = Rebuilds::now();
    out.err = GM_BODY_imprint_body(target, tool, nullptr, &track);
    const Rebuilds r1 = Rebuilds::now();
    out.fromChange = r1.incremental - r0.incremental;
    EXPECT_EQ(r1.mismatches, r0.mismatches);
    out.derived = derivedWhole(target);
    out.targetShells = shellsAndRegionsOf(target);
    out.targetTopology = topologyOf(target);
    out.toolTopology = topologyOf(tool);
    out.pairs = trackedPairsOf(track, target, tool);
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    return out;
}

struct Tally {
    int taken = 0, compared = 0, differed = 0;
    static Tally now() {
        Tally t;
        EXPECT_EQ(GM_TEST_near_imprint(-1, nullptr, &t.taken, nullptr, &t.compared, &t.differed), GM_ERR_OK);
        return t;
    }
};

}  // namespace near_imprint_cases

using namespace near_imprint_cases;

TEST(NearImprint, GivesTheWholeImprintsAnswer) {
    const double plate = 100 * 100 * 2 - 16 * M_PI * 4 * 2;
    const double part = 40 * 30 * 10 + 10 * 30 * 20 + 6 * 30 * 5;
    // Whether the near route must be taken (the tool meets the target and
    // its faces near the tool are few), and whether its result's topology
    // is then derived from the change (not where a ring edge's vertex
    // becomes part of the model: the rim of a hole split).
    const struct {
        Case c;
        bool near, fromChange;
        double volume;
    } cases[] = {
        {{"beside a hole", holedPlate, 16, 10, 2, 4, 5, 3, GM_ERR_OK}, true, true, plate},
        {{"far from the holes", holedPlate, 44, 44, 2, 12, 12, 3, GM_ERR_OK}, true, true, plate},
        {{"across a hole's rim", holedPlate, 35, 35, 2, 4, 4, 3, GM_ERR_OK}, true, false, plate},
        {{"over a whole hole", holedPlate, 60, 60, 2, 5, 5, 3, GM_ERR_OK}, true, true, plate},
        {{"through the plate", holedPlate, 70, 40, -1, 3, 3, 5, GM_ERR_OK}, true, true, plate},
        {{"on a corner only", holedPlate, 100, 100, 2, 3, 3, 3, GM_ERR_OK}, true, true, plate},
        {{"along an edge only", holedPlate, 100, 40, 2, 3, 3, 3, GM_ERR_OK}, true, true, plate},
        {{"beside a hole of the mirrored plate", mirroredPlate, 16, 10, 2, 4, 5, 3, GM_ERR_OK}, true, true, plate},
        // (a placed solid goes the whole way)
        {{"beside a hole of the moved plate", movedPlate, 16, 10, 2, 4, 5, 3, GM_ERR_OK}, false, false, plate},
        {{"beside a hole of the plate turned twice", turnedTwicePlate, 16, 10, 2, 4, 5, 3, GM_ERR_OK}, true, true, plate},
        {{"beside a hole of the plate with a loose corner", loosePlate, 16, 10, 2, 4, 5, 3, GM_ERR_OK}, false, false, plate},
        {{"missing the plate", holedPlate, 40, 40, 10, 2, 2, 2, GM_ERR_bool_accepted}, false, false, plate},
        {{"beside a rib", ribbedPart, 20, 7, 10, 5, 2, 3, GM_ERR_OK}, true, true, part},
        {{"far from the ribs", ribbedPart, 20, 27, 10, 5, 2, 3, GM_ERR_OK}, true, true, part},
        {{"through a rib", ribbedPart, 20, 5, 8, 5, 3, 10, GM_ERR_OK}, true, true, part},
        {{"against the wall", ribbedPart, 10, 8, 10, 3, 1, 3, GM_ERR_OK}, true, true, part},
    };
    int previous = 0, rebuildMode = 0;
    ASSERT_EQ(GM_TEST_near_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_topology_rebuild(-1, &rebuildMode, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.c.name);
        ASSERT_EQ(GM_TEST_near_imprint(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprint(k.c);
        ASSERT_EQ(GM_TEST_near_imprint(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Tally t0 = Tally::now();
        const Outcome near = imprint(k.c);
        const Tally t1 = Tally::now();
        ASSERT_EQ(GM_TEST_near_imprint(2, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome compared = imprint(k.c);
        const Tally t2 = Tally::now();

        EXPECT_EQ(whole.err, k.c.err);
        EXPECT_NEAR(whole.volume, k.volume, 1e-6 * k.volume);
        EXPECT_EQ(t1.taken - t0.taken, k.near ? 1 : 0);
        EXPECT_EQ(t2.compared - t1.compared, k.near ? 2 : 0);
        EXPECT_EQ(t2.differed, t0.differed);
        // (only the near way's own answer is handed to the rebuild from the
        // change; the comparing way keeps the whole answer)
        EXPECT_TRUE(whole.derived);
        EXPECT_EQ(whole.fromChange, 0);
        EXPECT_EQ(near.fromChange, k.fromChange && rebuildMode != 0 ? 1 : 0);
        EXPECT_EQ(compared.fromChange, 0);
        for (const Outcome* o : {&near, &compared}) {
            EXPECT_EQ(o->err, whole.err);
            EXPECT_TRUE(o->derived);
            EXPECT_EQ(o->targetShells, whole.targetShells);
            EXPECT_EQ(o->targetTopology, whole.targetTopology);
            EXPECT_EQ(o->toolTopology, whole.toolTopology);
            EXPECT_EQ(o->pairs, whole.pairs);
            EXPECT_EQ(o->areas, whole.areas);
            EXPECT_EQ(o->volume, whole.volume);
        }
        if (k.c.err == GM_ERR_OK) {
            EXPECT_FALSE(whole.pairs.empty());
        }
    }
    GM_TEST_near_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}
