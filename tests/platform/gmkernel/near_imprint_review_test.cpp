// The imprint of a solid on a solid through the target's faces near the
// tool, against the imprint of the whole target, on harder shapes: tools with
// seams crossing holes and bosses, spheres and cylinders tangent to a face,
// a comb crossing a rib several times, tools touching only within tolerance
// or missing by a hair, a target with a void, and a unite after the imprint.
// Each way must give the same code, faces, edges and vertices with the same
// tags in the same order, the same areas and volume, the same common pairs
// and the same validity; the comparing way must find no difference.

#include <gmkernel/gm_wire.h>
#include <gmkernel/imprint_testkit.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace near_imprint_review {

using namespace opsfx;
using namespace imprint_parts;

GM_tag_t sphere(double r, double x, double y, double z) {
    GM_tag_t s = 0;
    EXPECT_EQ(GM_TEST_make_sphere(r, &s), GM_ERR_OK);
    move(s, x, y, z);
    return s;
}

// A cylinder of radius r along x from x0 to x0 + length, its axis at (y, z).
GM_tag_t lyingCylinder(double r, double length, double x0, double y, double z) {
    const GM_tag_t c = cylinder(r, length, 0, 0, 0);
    GM_TRANSF_sf_t sf{};  // (x, y, z) -> (z, y, -x): the z axis onto x
    sf.matrix[0][2] = 1;
    sf.matrix[1][1] = 1;
    sf.matrix[2][0] = -1;
    sf.matrix[3][3] = 1;
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create(&sf, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(c, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    move(c, x0, y, z);
    return c;
}

// The same plate with 16 round bosses of radius 2 and height 3 on top.
GM_tag_t bossedPlate() {
    const GM_tag_t plate = box(0, 0, 0, 100, 100, 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(combine(plate, cylinder(2, 3, 12.5 + 25 * i, 12.5 + 25 * j, 2), GM_boolean_unite), GM_ERR_OK);
    return plate;
}

// The holed plate 10 thick with a spherical void inside, far from the tools.
GM_tag_t voidedPlate() {
    const GM_tag_t plate = box(0, 0, 0, 100, 100, 10);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(combine(plate, cylinder(2, 12, 12.5 + 25 * i, 12.5 + 25 * j, -1),
                              GM_boolean_subtract), GM_ERR_OK);
    EXPECT_EQ(combine(plate, sphere(3, 80, 80, 5), GM_boolean_subtract), GM_ERR_OK);
    return plate;
}

// The plate with 16 domes (half spheres of radius 2) on top: faces with
// degenerate edges at their poles and seams.
GM_tag_t domedPlate() {
    const GM_tag_t plate = box(0, 0, 0, 100, 100, 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(combine(plate, sphere(2, 12.5 + 25 * i, 12.5 + 25 * j, 2), GM_boolean_unite), GM_ERR_OK);
    return plate;
}

// The holed plate turned inside out once.
GM_tag_t insideOutPlate() {
    const GM_tag_t plate = holedPlate();
    EXPECT_EQ(GM_BODY_reverse_orientation(plate), GM_ERR_OK);
    return plate;
}

GM_tag_t torus(double major, double minor, double x, double y, double z) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TEST_make_torus(major, minor, &t), GM_ERR_OK);
    move(t, x, y, z);
    return t;
}

// A comb: three prongs 1 wide along y crossing the first rib (y 2..3) at
// x = 15, 20, 25 down to z = 12, joined by a bar above the rib.
GM_tag_t combOverRib() {
    const GM_tag_t comb = box(14, 0.5, 16, 13, 4, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(combine(comb, box(15 + 5 * k, 0.5, 12, 1, 4, 4.5), GM_boolean_unite), GM_ERR_OK);
    return comb;
}

// A comb pressed 1 deep into the holed plate's top between the holes.
GM_tag_t combOnPlate() {
    const GM_tag_t comb = box(40, 30, 3.5, 10, 33, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(combine(comb, box(40, 30 + 15 * k, 1, 10, 3, 3), GM_boolean_unite), GM_ERR_OK);
    return comb;
}

struct Case {
    const char* name;
    GM_tag_t (*target)();
    GM_tag_t (*tool)();
};

struct Outcome {
    int err = 0;
    std::vector<GM_tag_t> targetTopology, toolTopology, pairs, united;
    std::vector<double> areas, unitedAreas;
    double volume = 0, unitedVolume = 0;
    bool valid = false, unitedValid = false;
    int uniteErr = 0;
};

Outcome imprint(const Case& c) {
    Outcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = c.tool();
    GM_track_r_t track{};
    out.err = GM_BODY_imprint_body(target, tool, nullptr, &track);
    out.targetTopology = topologyOf(target);
    out.toolTopology = topologyOf(tool);
    out.pairs = trackedPairsOf(track, target, tool);
    for (GM_tag_t f : faces(target)) out.areas.push_back(amount(f));
    out.volume = amount(target);
    out.valid = checkedValid(target);
    // a later unite of the two must merge the imprinted faces alike
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_boolean_r_t r{};
    out.uniteErr = GM_BODY_boolean(target, 1, &tool, &o, nullptr, &r);
    GM_boolean_r_f(&r);
    out.united = topologyOf(target);
    for (GM_tag_t f : faces(target)) out.unitedAreas.push_back(amount(f));
    out.unitedVolume = amount(target);
    out.unitedValid = checkedValid(target);
    return out;
}

struct Tally {
    int taken = 0, declined = 0, compared = 0, differed = 0;
    static Tally now() {
        Tally t;
        EXPECT_EQ(GM_TEST_near_imprint(-1, nullptr, &t.taken, &t.declined, &t.compared, &t.differed), GM_ERR_OK);
        return t;
    }
};

TEST(NearImprintReview, GivesTheWholeImprintsAnswerOnHarderShapes) {
    const Case cases[] = {
        {"a cylinder across a hole's rim", holedPlate, [] { return cylinder(3, 4, 15, 12.5, -1); }},
        {"a cylinder around a hole", holedPlate, [] { return cylinder(3, 4, 37.5, 37.5, -1); }},
        {"a cylinder across a boss", bossedPlate, [] { return cylinder(2, 2, 14, 12.5, 3); }},
        {"a block across a boss's seam", bossedPlate, [] { return box(14, 11, 3, 2, 3, 1); }},
        {"a sphere on the top at a point", holedPlate, [] { return sphere(1.5, 30, 30, 3.5); }},
        {"a sphere half in the top", holedPlate, [] { return sphere(1.5, 30, 30, 2); }},
        {"a sphere across a hole's rim", holedPlate, [] { return sphere(1.5, 14.5, 12.5, 2); }},
        {"a cylinder lying on the top", holedPlate, [] { return lyingCylinder(1, 4, 40, 40, 3); }},
        {"a cylinder lying in a hole's wall", holedPlate, [] { return lyingCylinder(0.5, 6, 8, 12.5, 1); }},
        {"a comb on the top", holedPlate, combOnPlate},
        {"a comb across a rib", ribbedPart, combOverRib},
        {"a block flush with the side", holedPlate, [] { return box(100, 40, 0, 3, 3, 2); }},
        {"a block off the side within tolerance", holedPlate, [] { return box(100 + 5e-8, 40, 0, 3, 3, 2); }},
        {"a block off a corner by a hair", holedPlate, [] { return box(100.0005, 100.0005, 0.5, 3, 3, 3); }},
        {"a block through every rib", ribbedPart, [] { return box(20, 0, 12, 2, 30, 5); }},
        {"a block beside a void", voidedPlate, [] { return box(16, 10, 10, 4, 5, 3); }},
        {"a block inside a hole", holedPlate, [] { return box(61, 61.5, -1, 1, 2, 4); }},
        {"a cylinder inside a hole tangent to its wall", holedPlate, [] { return cylinder(1, 4, 61.5, 62.5, -1); }},
        {"a cylinder tangent to a boss", bossedPlate, [] { return cylinder(1, 3, 15.5, 12.5, 2); }},
        {"a block through a dome's pole", domedPlate, [] { return box(12, 12, 3, 1, 1, 3); }},
        {"a block across a dome's rim", domedPlate, [] { return box(13.5, 11.5, 1, 2, 2, 2); }},
        {"a sphere on a dome's pole", domedPlate, [] { return sphere(1, 12.5, 12.5, 5); }},
        {"a torus around a dome", domedPlate, [] { return torus(2, 0.5, 37.5, 37.5, 2.5); }},
        {"a torus lying on the top", holedPlate, [] { return torus(3, 0.5, 50, 50, 2.3); }},
        {"a block beside a hole of the plate inside out", insideOutPlate, [] { return box(16, 10, 2, 4, 5, 3); }},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_near_imprint(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprint(c);
        ASSERT_EQ(GM_TEST_near_imprint(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Tally t0 = Tally::now();
        const Outcome near = imprint(c);
        const Tally t1 = Tally::now();
        ASSERT_EQ(GM_TEST_near_imprint(2, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome compared = imprint(c);
        const Tally t2 = Tally::now();
        std::printf("%-45s err %d valid %d taken %d declined %d differed %d faces %zu\n", c.name, whole.err,
                    whole.valid, t1.taken - t0.taken, t1.declined - t0.declined, t2.differed - t1.differed,
                    whole.areas.size());
        EXPECT_EQ(t2.differed, t1.differed);
        for (const Outcome* o : {&near, &compared}) {
            EXPECT_EQ(o->err, whole.err);
            EXPECT_EQ(o->targetTopology, whole.targetTopology);
            EXPECT_EQ(o->toolTopology, whole.toolTopology);
            EXPECT_EQ(o->pairs, whole.pairs);
            EXPECT_EQ(o->areas, whole.areas);
            EXPECT_EQ(o->volume, whole.volume);
            EXPECT_EQ(o->valid, whole.valid);
            EXPECT_EQ(o->uniteErr, whole.uniteErr);
            EXPECT_EQ(o->united, whole.united);
            EXPECT_EQ(o->unitedAreas, whole.unitedAreas);
            EXPECT_EQ(o->unitedVolume, whole.unitedVolume);
            EXPECT_EQ(o->unitedValid, whole.unitedValid);
        }
    }
    GM_TEST_near_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace near_imprint_review

namespace near_imprint_review {

// Tags as a later run can meet them again: those the part held at the mark
// as they are, the others (tags are reused after a rollback) by the order
// they first appear in.
std::vector<GM_tag_t> renumbered(std::vector<GM_tag_t> tags, const std::vector<GM_tag_t>& atMark) {
    std::vector<GM_tag_t> fresh;
    for (GM_tag_t& t : tags) {
        if (t < 0 || contains(atMark, t)) continue;
        auto at = std::find(fresh.begin(), fresh.end(), t);
        if (at == fresh.end()) at = fresh.insert(fresh.end(), t);
        t = 1000000 + (GM_tag_t)(at - fresh.begin());
    }
    return tags;
}

struct Sweep {
    int err = 0, uniteErr = 0;
    std::vector<GM_tag_t> topology, united;
    std::vector<double> areas;
    double volume = 0, unitedVolume = 0;
    bool valid = false, unitedValid = false;
    bool operator==(const Sweep& o) const {
        return err == o.err && uniteErr == o.uniteErr && topology == o.topology && united == o.united &&
               areas == o.areas && volume == o.volume && unitedVolume == o.unitedVolume && valid == o.valid &&
               unitedValid == o.unitedValid;
    }
};

// Tools of many sizes and kinds over a large part, each imprinted and united
// in the three ways from the same mark; the part is built once.
void sweepTools(GM_tag_t part, double size, int nTools, unsigned seed, double zTop) {
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    const std::vector<GM_tag_t> atMark = topologyOf(part);
    unsigned s = seed;
    const auto next = [&s] {
        s = s * 1103515245u + 12345u;
        return ((s >> 8) & 0xffff) / 65536.0;
    };
    int differed = 0, taken = 0;
    for (int k = 0; k < nTools; ++k) {
        const double x = 2 + next() * (size - 8), y = 2 + next() * (size - 8);
        const double dx = 0.5 + next() * 6, dy = 0.5 + next() * 6, h = 0.5 + next() * 3;
        const int kind = k % 4;
        const double depth = next() < 0.5 ? 1 : zTop + 1;
        Sweep runs[4];
        for (int run = 0; run < 4; ++run) {
            const int mode = run < 2 ? 0 : run - 1;
            ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
            ASSERT_EQ(GM_TEST_near_imprint(mode, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
            GM_tag_t tool = 0;
            switch (kind) {
            case 0: tool = box(x, y, zTop - depth, dx, dy, h + depth); break;
            case 1: tool = cylinder(dx / 2, h + depth, x, y, zTop - depth); break;
            case 2: tool = sphere(dx / 2, x, y, zTop); break;
            default: tool = lyingCylinder(dy / 4, dx, x, y, zTop + dy / 4 - 0.3); break;
            }
            const Tally t0 = Tally::now();
            Sweep& r = runs[run];
            r.err = GM_BODY_imprint_body(part, tool, nullptr, nullptr);
            const Tally t1 = Tally::now();
            if (mode == 1) taken += t1.taken - t0.taken;
            if (mode == 2) differed += t1.differed - t0.differed;
            r.topology = renumbered(topologyOf(part), atMark);
            for (GM_tag_t f : faces(part)) r.areas.push_back(amount(f));
            r.volume = amount(part);
            r.valid = checkedValid(part);
            GM_boolean_o10_t o = options10(GM_boolean_unite);
            GM_boolean_r_t br{};
            r.uniteErr = GM_BODY_boolean(part, 1, &tool, &o, nullptr, &br);
            GM_boolean_r_f(&br);
            r.united = renumbered(topologyOf(part), atMark);
            r.unitedVolume = amount(part);
            r.unitedValid = checkedValid(part);
        }
        SCOPED_TRACE("tool " + std::to_string(k) + " kind " + std::to_string(kind));
        EXPECT_TRUE(runs[1] == runs[0]) << x << " " << y << " " << dx << " " << dy << " " << h;
        for (int m = 1; m < 4; ++m) {
            EXPECT_EQ(runs[m].err, runs[0].err);
            EXPECT_EQ(runs[m].uniteErr, runs[0].uniteErr);
            EXPECT_EQ(runs[m].topology == runs[0].topology, true);
            for (size_t i = 0; i < runs[m].topology.size() && i < runs[0].topology.size(); ++i)
                if (runs[m].topology[i] != runs[0].topology[i]) {
                    std::printf("run %d: first differing tag at %zu of %zu/%zu: %d vs %d\n", m, i, runs[m].topology.size(),
                                runs[0].topology.size(), (int)runs[m].topology[i], (int)runs[0].topology[i]);
                    break;
                }
            EXPECT_EQ(runs[m].areas == runs[0].areas, true);
            EXPECT_EQ(runs[m].volume, runs[0].volume);
            EXPECT_EQ(runs[m].valid, runs[0].valid);
            EXPECT_EQ(runs[m].united == runs[0].united, true);
            EXPECT_EQ(runs[m].unitedVolume, runs[0].unitedVolume);
            EXPECT_EQ(runs[m].unitedValid, runs[0].unitedValid);
        }
        EXPECT_TRUE(runs[2] == runs[0]);
        EXPECT_TRUE(runs[0].valid);
    }
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    std::printf("swept %d tools: near taken %d, differed %d\n", nTools, taken, differed);
    EXPECT_EQ(differed, 0);
}

TEST(NearImprintReview, ManyToolsOverLargeParts) {
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_imprint(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    {
        SCOPED_TRACE("plate with 64 holes");
        const GM_tag_t plate = box(0, 0, 0, 160, 160, 2);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(combine(plate, cylinder(2, 4, 10 + 20 * i, 10 + 20 * j, -1), GM_boolean_subtract), GM_ERR_OK);
        sweepTools(plate, 160, 10, 7, 2);
    }
    {
        SCOPED_TRACE("plate with 64 bosses");
        const GM_tag_t plate = box(0, 0, 0, 160, 160, 2);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                EXPECT_EQ(combine(plate, cylinder(2, 3, 10 + 20 * i, 10 + 20 * j, 2), GM_boolean_unite), GM_ERR_OK);
        sweepTools(plate, 160, 10, 11, 2);
    }
    {
        SCOPED_TRACE("block with 19 ribs");
        const GM_tag_t part = box(0, 0, 0, 80, 80, 10);
        for (int k = 0; k < 19; ++k)
            EXPECT_EQ(combine(part, box(2, 2 + 4 * k, 10, 76, 1, 5), GM_boolean_unite), GM_ERR_OK);
        sweepTools(part, 80, 10, 5, 12);
    }
    GM_TEST_near_imprint(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace near_imprint_review
