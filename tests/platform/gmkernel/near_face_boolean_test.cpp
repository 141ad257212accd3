// The tracked face boolean with its cells made near the tool, against the
// whole target's cells and compared: a plate with round holes and an L part
// with ribs, each imprinted by a block and then united with it or subtracted
// through GM_FACE_boolean, the block near and far from a hole, through the
// plate, over a hole's rim, across and flush against a rib, and a block
// through the plate keeping only the cell the record's face marks. Each way
// must give the same code and status, the same volume (by hand), the same
// faces as a set (the target's surviving faces with their tags and areas,
// the new ones by area), edge and vertex counts and tracking entries, and a
// valid body whose topology is the whole derivation; the near route must be
// taken, the body's topology derived from the change (also where the block
// replaces the part's first face, and after going back to a mark taken
// before the boolean, with the same tags as the whole derivation's), and the
// comparing way find no difference.

#include <gmkernel/face_boolean_testkit.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "imprint_parts.h"
#include "ops_fixture.h"

namespace near_face_boolean_cases {

using namespace opsfx;
using namespace imprint_parts;

struct Case {
    const char* name;
    GM_tag_t (*target)();
    double x, y, z, dx, dy, dz;  // the block
    int function;
    bool topCellOnly;  // the record names the block's top face
    double volume;     // of the result, by hand
};

struct Outcome {
    int err = 0, status = 0;
    double volume = 0;
    bool valid = false, derived = false;
    int nFaces = 0, nEdges = 0, nVertices = 0;
    std::vector<std::pair<GM_tag_t, double>> kept;  // surviving faces: tag less the body's, area
    std::vector<double> madeAreas;                  // the others' areas, sorted
    std::vector<std::pair<int, std::vector<GM_tag_t>>> tracks;  // type and originals (less the body's), sorted
};

int countOf(GM_tag_t body, int (*ask)(GM_tag_t, int*, GM_tag_t**)) {
    return (int)tagsLess(body, ask, 0).size();
}

Outcome imprintAndCombine(const Case& c) {
    Outcome out;
    const GM_tag_t target = c.target();
    const GM_tag_t tool = box(c.x, c.y, c.z, c.dx, c.dy, c.dz);
    GM_track_r_t imprint{};
    const int imprinted = GM_BODY_imprint_body(target, tool, nullptr, &imprint);
    // (5072: the tool meets none of the target's faces)
    EXPECT_TRUE(imprinted == GM_ERR_OK || imprinted == GM_ERR_bool_accepted) << imprinted;
    GM_track_r_f(&imprint);
    const std::vector<GM_tag_t> before = faces(target), toolFaces = faces(tool);
    GM_tag_t top = faceAt(tool, c.x + c.dx / 2, c.y + c.dy / 2, c.z + c.dz);
    GM_boolean_match_region_t region{3, GM_boolean_select_include, 1, &top, nullptr, {0, 0}};
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = c.function;
    o.side = GM_boolean_keep_both;
    o.tolerance = 1e-5;
    o.check_result = 1;
    o.matched_region = c.topCellOnly ? &region : nullptr;
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    out.err = GM_FACE_boolean((int)before.size(), before.data(), (int)toolFaces.size(), toolFaces.data(), &o, &track,
                              &res);
    out.status = res.status;
    for (int i = 0; i < track.n_entries; ++i) {
        const GM_track_entry_t& e = track.entries[i];
        std::vector<GM_tag_t> originals(e.originals, e.originals + e.n_originals);
        for (GM_tag_t& t : originals) t -= target;
        std::sort(originals.begin(), originals.end());
        out.tracks.emplace_back(e.track, originals);
    }
    std::sort(out.tracks.begin(), out.tracks.end());
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    out.volume = amount(target);
    out.valid = checkedValid(target);
    out.derived = derivedWhole(target);
    out.nFaces = countOf(target, GM_BODY_ask_faces);
    out.nEdges = countOf(target, GM_BODY_ask_edges);
    out.nVertices = countOf(target, GM_BODY_ask_vertices);
    for (GM_tag_t f : faces(target)) {
        if (contains(before, f)) out.kept.emplace_back(f - target, amount(f));
        else out.madeAreas.push_back(amount(f));
    }
    std::sort(out.kept.begin(), out.kept.end());
    std::sort(out.madeAreas.begin(), out.madeAreas.end());
    return out;
}

void expectSame(const Outcome& whole, const Outcome& other) {
    EXPECT_EQ(other.err, whole.err);
    EXPECT_EQ(other.status, whole.status);
    EXPECT_TRUE(other.valid);
    EXPECT_TRUE(other.derived);
    // (the volume is summed face by face, in each result's order of faces)
    EXPECT_NEAR(other.volume, whole.volume, 1e-9 * whole.volume);
    EXPECT_EQ(other.nFaces, whole.nFaces);
    EXPECT_EQ(other.nEdges, whole.nEdges);
    EXPECT_EQ(other.nVertices, whole.nVertices);
    ASSERT_EQ(other.kept.size(), whole.kept.size());
    for (size_t k = 0; k < whole.kept.size(); ++k) {
        EXPECT_EQ(other.kept[k].first, whole.kept[k].first);
        EXPECT_NEAR(other.kept[k].second, whole.kept[k].second, 1e-9 * std::max(1.0, whole.kept[k].second));
    }
    ASSERT_EQ(other.madeAreas.size(), whole.madeAreas.size());
    for (size_t k = 0; k < whole.madeAreas.size(); ++k)
        EXPECT_NEAR(other.madeAreas[k], whole.madeAreas[k], 1e-9 * std::max(1.0, whole.madeAreas[k]));
    EXPECT_EQ(other.tracks, whole.tracks);
}

struct Tally {
    int taken = 0, declined = 0, compared = 0, differed = 0;
    static Tally now() {
        Tally t;
        EXPECT_EQ(GM_TEST_near_face_boolean(-1, nullptr, &t.taken, &t.declined, &t.compared, &t.differed),
                  GM_ERR_OK);
        return t;
    }
};

TEST(NearFaceBoolean, GivesTheWholeCellsAnswer) {
    const double plate = 100 * 100 * 2 - 16 * M_PI * 4 * 2;
    const double part = 40 * 30 * 10 + 10 * 30 * 20 + 6 * 30 * 5;
    const int unite = GM_boolean_unite, subtract = GM_boolean_subtract;
    // (the hole at (12.5, 12.5) lies inside the block over its rim, 1 of
    // its depth within the pocket; the ribs stand 1 thick at y = 2 + 4 k)
    const Case cases[] = {
        {"a boss beside a hole", holedPlate, 16, 10, 2, 4, 5, 3, unite, false, plate + 60},
        {"a boss far from the holes", holedPlate, 44, 44, 2, 12, 12, 3, unite, false, plate + 432},
        {"a block through the plate beside a hole", holedPlate, 16, 10, -1, 4, 5, 6, unite, false, plate + 80},
        {"the top cell of a block through the plate", holedPlate, 16, 10, -1, 4, 5, 6, unite, true, plate + 60},
        {"a pocket beside a hole", holedPlate, 16, 10, 1, 4, 5, 3, subtract, false, plate - 20},
        {"a pocket far from the holes", holedPlate, 44, 44, 1, 12, 12, 5, subtract, false, plate - 144},
        {"a slot through the plate beside a hole", holedPlate, 16, 10, -1, 4, 5, 4, subtract, false, plate - 40},
        {"a pocket over a hole's rim", holedPlate, 10, 10, 1, 5, 5, 3, subtract, false, plate - (25 - 4 * M_PI)},
        {"a block across a rib", ribbedPart, 20, 5, 10, 5, 3, 3, unite, false, part + 30},
        {"a rib flush against a rib", ribbedPart, 10, 7, 10, 30, 1, 5, unite, false, part + 150},
        {"a slot in the base far from the ribs", ribbedPart, 15, 26, 8, 10, 2, 5, subtract, false, part - 40},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_face_boolean(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    int taken = 0;
    const Tally start = Tally::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (the body's topology derived from the change: counted by the
        // rebuild, which also serves the local booleans that make the ribs)
        int derived0 = 0, derived1 = 0, derived2 = 0;
        GM_TEST_topology_rebuild(-1, nullptr, &derived0, nullptr, nullptr);
        ASSERT_EQ(GM_TEST_near_face_boolean(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprintAndCombine(c);
        GM_TEST_topology_rebuild(-1, nullptr, &derived1, nullptr, nullptr);
        const Tally before = Tally::now();
        ASSERT_EQ(GM_TEST_near_face_boolean(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome near = imprintAndCombine(c);
        GM_TEST_topology_rebuild(-1, nullptr, &derived2, nullptr, nullptr);
        EXPECT_EQ(derived2 - derived1, derived1 - derived0 + 1);
        taken += Tally::now().taken - before.taken;
        ASSERT_EQ(GM_TEST_near_face_boolean(2, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome compared = imprintAndCombine(c);

        EXPECT_EQ(whole.err, GM_ERR_OK);
        EXPECT_EQ(whole.status, GM_boolean_result_done);
        EXPECT_TRUE(whole.valid);
        EXPECT_NEAR(whole.volume, c.volume, 1e-6 * c.volume);
        expectSame(whole, near);
        expectSame(whole, compared);
    }
    const Tally end = Tally::now();
    GM_TEST_near_face_boolean(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(taken, (int)std::size(cases));
    EXPECT_EQ(end.compared - start.compared, (int)std::size(cases));
    EXPECT_EQ(end.differed, start.differed);
}

// The body's faces, edges, vertices, shells and regions in its order, as
// tags less the body's, each kind closed by -1.
std::vector<GM_tag_t> wholeTopologyOf(GM_tag_t body) {
    std::vector<GM_tag_t> all = topologyOf(body);
    const std::vector<GM_tag_t> more = shellsAndRegionsOf(body);
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// The near route's results handed to the rebuild from the change, on the
// L part with ribs: blocks that replace the part's first face (the base's
// y = 0 side: a boss on it, a slot in it, a block over its edge with the
// base's top) and a rib flush against a rib away from it.
// Rebuilt the whole way every time and from the change, the body after the
// boolean has the same faces, edges, vertices, shell and regions with the
// same tags (less the body's); from the change, it is the whole derivation
// and the boolean's rebuild derived only what changed. Back at a mark taken
// before the boolean the body is as it was, and the boolean done again
// gives the same answer, again from the change.
TEST(NearFaceBoolean, ItsResultsTopologyIsDerivedFromTheChange) {
    const double part = 40 * 30 * 10 + 10 * 30 * 20 + 6 * 30 * 5;
    const int unite = GM_boolean_unite, subtract = GM_boolean_subtract;
    const Case cases[] = {
        {"a boss on the first face", ribbedPart, 15, -3, 2, 4, 3, 5, unite, false, part + 60},
        {"a slot in the first face", ribbedPart, 15, -1, 2, 4, 3, 5, subtract, false, part - 40},
        // (y -2 to 1.5: short of the first rib, at y = 2)
        {"a block over the first face's top edge", ribbedPart, 20, -2, 6, 4, 3.5, 8, unite, false, part + 88},
        {"a rib flush against a rib", ribbedPart, 10, 7, 10, 30, 1, 5, unite, false, part + 150},
    };
    int previous = 0, previousRebuild = 0;
    ASSERT_EQ(GM_TEST_near_face_boolean(1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_topology_rebuild(-1, &previousRebuild, nullptr, nullptr, nullptr), GM_ERR_OK);
    GM_tag_t partition = 0;
    ASSERT_EQ(GM_SESSION_ask_curr_partition(&partition), GM_ERR_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GM_tag_t> lists[2];
        for (int mode : {0, 1}) {
            SCOPED_TRACE(mode);
            ASSERT_EQ(GM_TEST_topology_rebuild(mode, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
            const GM_tag_t target = c.target();
            const GM_tag_t first = faces(target).front();
            GM_tag_t mark = 0;
            ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
            const std::vector<GM_tag_t> before = wholeTopologyOf(target);
            for (const char* when : {"first", "again"}) {
                SCOPED_TRACE(when);
                const Rebuilds r0 = Rebuilds::now();
                const Outcome out = imprintAndCombine(c);
                const Rebuilds r1 = Rebuilds::now();
                EXPECT_EQ(out.err, GM_ERR_OK);
                EXPECT_EQ(out.status, GM_boolean_result_done);
                EXPECT_TRUE(out.valid);
                EXPECT_NEAR(out.volume, c.volume, 1e-6 * c.volume);
                EXPECT_TRUE(derivedWhole(target));
                // (the first face replaced by its piece, which keeps its tag)
                EXPECT_EQ(faces(target).front(), first);
                // no local or near result derived whole but in the whole mode
                EXPECT_EQ(r1.incremental > r0.incremental, mode != 0);
                EXPECT_EQ(r1.whole > r0.whole, mode == 0);
                EXPECT_EQ(r1.mismatches, r0.mismatches);
                if (lists[mode].empty()) lists[mode] = wholeTopologyOf(target);
                ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
                EXPECT_TRUE(derivedWhole(target));
                EXPECT_EQ(wholeTopologyOf(target), before);
            }
            GM_PMARK_delete(mark);
            GM_ENTITY_delete(1, &target);
        }
        EXPECT_EQ(lists[0], lists[1]);
    }
    GM_TEST_topology_rebuild(previousRebuild, nullptr, nullptr, nullptr, nullptr);
    GM_TEST_near_face_boolean(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}

GM_tag_t bar() { return box(0, 0, 0, 30, 10, 10); }

// Where the near route cannot show that its answer is the whole one, it
// declines and the whole route answers: a slot parting a bar (two solids), a
// box deep inside a block that touches none of its faces (no piece of the
// target bounds the cell), and an intersection.
TEST(NearFaceBoolean, DeclinesWhereItCannotShowTheWholeAnswer) {
    const Case cases[] = {
        {"a slot parting a bar", bar, 14, -1, -1, 2, 12, 12, GM_boolean_subtract, false, 2800},
        {"a box inside a block", bar, 10, 3, 3, 4, 4, 4, GM_boolean_unite, false, 3000},
        {"an intersection", bar, 25, 2, 2, 10, 4, 4, GM_boolean_intersect, false, 5 * 4 * 4},
    };
    int previous = 0;
    ASSERT_EQ(GM_TEST_near_face_boolean(-1, &previous, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(GM_TEST_near_face_boolean(0, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome whole = imprintAndCombine(c);
        const Tally before = Tally::now();
        ASSERT_EQ(GM_TEST_near_face_boolean(1, nullptr, nullptr, nullptr, nullptr, nullptr), GM_ERR_OK);
        const Outcome near = imprintAndCombine(c);
        const Tally after = Tally::now();
        EXPECT_EQ(whole.err, GM_ERR_OK);
        EXPECT_NEAR(whole.volume, c.volume, 1e-6 * c.volume);
        expectSame(whole, near);
        EXPECT_EQ(after.taken, before.taken);
        EXPECT_EQ(after.declined - before.declined, 1);
    }
    GM_TEST_near_face_boolean(previous, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace near_face_boolean_cases
