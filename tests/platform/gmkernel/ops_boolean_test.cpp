// Booleans with tracking: identity of surviving faces, tool faces reported
// as the origin of new faces, pieces, misses and failures.

#include <featsvc/fs_extrude.h>
#include <featutil/fu_heavy.h>

#include <gmkernel/ops_testkit.h>

#include <cmath>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

TEST(OpsBoolean, PocketKeepsUntouchedTagsAndReportsToolFaces) {
    GM_sweep_r_t blockRec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &blockRec);
    const std::vector<GM_tag_t> before = faces(block);
    ASSERT_EQ(before.size(), 6u);
    const GM_tag_t top = blockRec.end_cap;

    GM_sweep_r_t toolRec{};
    const GM_tag_t tool = box(3, 3, 5, 4, 4, 10, &toolRec);
    std::vector<GM_tag_t> toolSides(toolRec.side_faces, toolRec.side_faces + toolRec.n_side_faces);
    const GM_tag_t floorSource = toolRec.start_cap;   // z = 5: becomes the pocket's floor
    const GM_tag_t farCap = toolRec.end_cap;          // z = 15: outside the block

    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, &track, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_done);
    ASSERT_EQ(res.n_bodies, 1);
    EXPECT_EQ(res.bodies[0], block);
    EXPECT_FALSE(alive(tool));

    // 1000 - 4 x 4 x 5
    EXPECT_NEAR(amount(block), 920.0, 1e-6);
    const std::vector<GM_tag_t> after = faces(block);
    EXPECT_EQ(after.size(), 11u);  // 6 + floor + 4 walls
    for (GM_tag_t f : before) EXPECT_TRUE(contains(after, f)) << "face " << f << " lost its tag";
    EXPECT_NEAR(amount(top), 100.0 - 16.0, 1e-6);  // the top face has the pocket's opening

    // every new face is reported with the tool face it lies on
    std::vector<GM_tag_t> origins, products;
    for (int i = 0; i < track.n_entries; ++i) {
        const GM_track_entry_t& e = track.entries[i];
        if (e.track != GM_track_created) continue;
        ASSERT_EQ(e.n_originals, 1);
        for (int k = 0; k < e.n_products; ++k) {
            origins.push_back(e.originals[0]);
            products.push_back(e.products[k]);
        }
    }
    ASSERT_EQ(products.size(), 5u);
    for (GM_tag_t p : products) EXPECT_TRUE(contains(after, p) && !contains(before, p));
    for (GM_tag_t s : toolSides) EXPECT_TRUE(contains(origins, s));
    EXPECT_TRUE(contains(origins, floorSource));
    EXPECT_FALSE(contains(origins, farCap));
    // the edges the cut made: 4 round the opening, 4 round the floor, 4 vertical
    EXPECT_EQ(res.n_entities, 12);
    EXPECT_EQ(nFaults(block), 0);

    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    GM_sweep_r_f(&blockRec);
    GM_sweep_r_f(&toolRec);
}

// A pocket's floor is a face of the tool turned over, its walls are new.
// The validity check the boolean asks for looks again only at faces that
// did not pass before as they stand; whatever it takes over, its answer is
// the one OCCT's full check gives the result.
TEST(OpsBoolean, CheckedPocketsAgreeWithTheFullCheck) {
    struct Case {
        const char* name;
        GM_tag_t (*tool)();
        double volume;
        size_t faces;
    };
    const Case cases[] = {
        {"square pocket", [] { return box(2, 2, 6, 3, 3, 4); }, 1000.0 - 36.0, 11},
        {"pocket from below", [] { return box(2, 2, -1, 3, 3, 4); }, 1000.0 - 27.0, 11},
        {"round notch at a corner",
         [] {
             GM_tag_t c = 0;
             EXPECT_EQ(GM_TEST_make_cylinder(2, 20, &c), GM_ERR_OK);  // z = 0 .. 20 about the block's corner
             return c;
         },
         1000.0 - M_PI * 4 * 10 / 4, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t tool = c.tool();
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        GM_boolean_r_t res{};
        ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
        EXPECT_EQ(res.status, GM_boolean_result_done);
        GM_boolean_r_f(&res);
        EXPECT_NEAR(amount(block), c.volume, 1e-6);
        EXPECT_EQ(faces(block).size(), c.faces);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

// A block whose top face carries many pocket loops: a new pocket's check
// looks at the loops near the new one; its answer is still the full check's,
// also where the new pocket runs into old ones or swallows one.
TEST(OpsBoolean, CheckedPocketsInAFaceOfManyLoopsAgreeWithTheFullCheck) {
    struct Case {
        const char* name;
        double x, y, w;      // new pocket: corner and width (2 deep)
        double removed;      // volume the new pocket takes
        size_t faces;
    };
    // a 4 x 4 grid of 2 x 2 pockets, 2 deep, at 1 + 4k; the block is 16 x 16 x 5
    const Case cases[] = {
        {"in a free spot", 13.5, 13.5, 1, 2, 6 + 5 * 15 + 5},
        {"running into a pocket", 2, 2, 2, 8 - 2, 6 + 5 * 15 + 6},
        {"around a pocket", 4.5, 4.5, 3, 18 - 8, 6 + 5 * 15 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t block = box(0, 0, 0, 16, 16, 5);
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 15, 4, 4, 1, 2, 5, 2), GM_ERR_OK);
        EXPECT_EQ(nFaults(block), 0);  // checked whole once
        const GM_tag_t tool = box(c.x, c.y, 3, c.w, c.w, 4);
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        GM_boolean_r_t res{};
        ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
        EXPECT_EQ(res.status, GM_boolean_result_done);
        GM_boolean_r_f(&res);
        EXPECT_NEAR(amount(block), 16.0 * 16.0 * 5.0 - 15 * 8.0 - c.removed, 1e-6);
        EXPECT_EQ(faces(block).size(), c.faces);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

TEST(OpsBoolean, ToolFaceAttributesTravelIntoTheResult) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    GM_sweep_r_t toolRec{};
    const GM_tag_t tool = box(3, 3, 5, 4, 4, 10, &toolRec);
    GM_ATTDEF_sf_t def{};
    def.name = "ops test mark";
    GM_tag_t attdef = 0;
    ASSERT_EQ(GM_ATTDEF_create(&def, &attdef), GM_ERR_OK);
    GM_tag_t attrib = 0;
    ASSERT_EQ(GM_ATTRIB_create_empty(toolRec.start_cap, attdef, &attrib), GM_ERR_OK);

    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK);
    const GM_tag_t floor = faceAt(block, 5, 5, 5);
    int n = 0;
    GM_tag_t* attribs = nullptr;
    ASSERT_EQ(GM_ENTITY_ask_attribs(floor, attdef, &n, &attribs), GM_ERR_OK);
    EXPECT_EQ(n, 1);
    if (attribs) GM_MEMORY_free(attribs);
    GM_sweep_r_f(&toolRec);
}

TEST(OpsBoolean, CutThroughGivesTwoLumpsThatSeparate) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t slab = box(-1, 4, -1, 12, 2, 12);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(FuBodyBoolean(block, 1, &slab, &o, &n, &bodies), GM_ERR_OK);
    EXPECT_EQ(handed(n, bodies), std::vector<GM_tag_t>{block});
    EXPECT_NEAR(amount(block), 800.0, 1e-6);

    int nb = 0;
    GM_tag_t* pieces = nullptr;
    ASSERT_EQ(GM_BODY_make_manifold_bodies(block, &nb, &pieces), GM_ERR_OK);
    const std::vector<GM_tag_t> p = handed(nb, pieces);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], block);
    for (GM_tag_t b : p) {
        EXPECT_NEAR(amount(b), 400.0, 1e-6);
        EXPECT_EQ(faces(b).size(), 6u);
        EXPECT_EQ(nFaults(b), 0);
    }
}

TEST(OpsBoolean, SeparatePiecesOptionHandsOutEachPiece) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t slab = box(-1, 4, -1, 12, 2, 12);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(block, 1, &slab, &n, &bodies), GM_ERR_OK);
    const std::vector<GM_tag_t> b = handed(n, bodies);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], block);
    EXPECT_NEAR(amount(b[0]) + amount(b[1]), 800.0, 1e-6);
}

TEST(OpsBoolean, ToolThatMissesIsAcceptedWithTheTargetUnchanged) {
    struct Case {
        int function;
        double volume;     // of the target afterwards
        bool targetAlive;
    };
    // subtract and unite keep the target (unite: as a body of two lumps);
    // intersect leaves nothing
    for (const Case& c : {Case{GM_boolean_subtract, 1000.0, true}, Case{GM_boolean_unite, 1008.0, true},
                          Case{GM_boolean_intersect, 0.0, false}}) {
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const std::vector<GM_tag_t> before = faces(block);
        const GM_tag_t far = box(20, 20, 20, 2, 2, 2);
        GM_boolean_o10_t o = options10(c.function);
        EXPECT_EQ(GM_BODY_boolean(block, 1, &far, &o, nullptr, nullptr), GM_ERR_bool_accepted) << c.function;
        EXPECT_FALSE(alive(far));
        EXPECT_EQ(alive(block), c.targetAlive);
        if (c.targetAlive) {
            EXPECT_NEAR(amount(block), c.volume, 1e-6);
            for (GM_tag_t f : before) EXPECT_TRUE(alive(f));
        }
    }
    // the part services count it as success and clear the tool
    GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    GM_tag_t far = box(20, 20, 20, 2, 2, 2);
    EXPECT_EQ(FsBooleanBodies(&far, &block, GM_boolean_subtract, nullptr), GM_ERR_OK);
    EXPECT_EQ(far, 0);
    EXPECT_NEAR(amount(block), 1000.0, 1e-6);
}

TEST(OpsBoolean, SubtractOfEverythingDeletesTheTarget) {
    GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    GM_tag_t big = box(-1, -1, -1, 12, 12, 12);
    EXPECT_EQ(FsBooleanBodies(&big, &block, GM_boolean_subtract, nullptr), GM_ERR_OK);
    int cls = 0;
    EXPECT_EQ(GM_ENTITY_ask_class(block, &cls), GM_ERR_bad_tag);
}

TEST(OpsBoolean, UniteAndIntersectVolumes) {
    // two overlapping boxes: 1000 + 1000 - 5 x 10 x 10
    GM_tag_t a = box(0, 0, 0, 10, 10, 10);
    GM_tag_t b = box(5, 0, 0, 10, 10, 10);
    EXPECT_EQ(FsBooleanBodies(&b, &a, GM_boolean_unite, nullptr), GM_ERR_OK);
    EXPECT_NEAR(amount(a), 1500.0, 1e-6);
    EXPECT_EQ(nFaults(a), 0);
    GM_tag_t c = box(0, 0, 0, 10, 10, 10);
    GM_tag_t d = box(5, 5, 5, 10, 10, 10);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_intersect_bodies(c, 1, &d, &n, &bodies), GM_ERR_OK);
    EXPECT_EQ(handed(n, bodies).size(), 1u);
    EXPECT_NEAR(amount(c), 125.0, 1e-6);
}

TEST(OpsBoolean, BadInputLeavesBodiesAsTheyWere) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tool = box(3, 3, 5, 4, 4, 10);
    const GM_tag_t dead = box(0, 0, 0, 1, 1, 1);
    ASSERT_EQ(GM_ENTITY_delete(1, &dead), GM_ERR_OK);
    const GM_tag_t tools[2] = {tool, dead};
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(block, 2, tools, &o, nullptr, &res), GM_ERR_bad_tag);
    EXPECT_EQ(res.status, GM_boolean_result_failed);
    ASSERT_EQ(res.n_reports, 1);
    EXPECT_EQ(res.reports[0].code, GM_ERR_bad_tag);
    GM_boolean_r_f(&res);
    EXPECT_TRUE(alive(tool));
    EXPECT_NEAR(amount(block), 1000.0, 1e-6);
    // an option record of an unknown version
    GM_boolean_o10_t bad = o;
    bad.o_t_version = 7;
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &bad, nullptr, nullptr), GM_ERR_bad_argument);
    EXPECT_TRUE(alive(tool));
}

TEST(OpsBoolean, SheetToolCutsAndKeepsTheChosenSide) {
    // a vertical sheet x = 4 across the block; its normal points to +x or -x
    for (int side : {GM_boolean_keep_front, GM_boolean_keep_back}) {
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_vector_t pts[2] = {{{4, -1, -1}}, {{4, 11, -1}}};
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 0, 12}}, nullptr), GM_ERR_OK);
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        o.side = side;
        ASSERT_EQ(GM_BODY_boolean(block, 1, &sheet, &o, nullptr, nullptr), GM_ERR_OK);
        const double v = amount(block);
        EXPECT_TRUE(std::abs(v - 400.0) < 1e-6 || std::abs(v - 600.0) < 1e-6) << v;
        EXPECT_EQ(nFaults(block), 0);
    }
}

// A sheet beside the block keeps the whole block on one side and nothing on
// the other: keeping nothing is a failure that leaves block and sheet as
// they were, not a success that deletes the target.
TEST(OpsBoolean, SheetCutKeepingNothingFailsAndLeavesTheTarget) {
    int refused = 0, kept = 0;
    for (int side : {GM_boolean_keep_front, GM_boolean_keep_back}) {
        SCOPED_TRACE(side);
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const std::vector<GM_tag_t> before = faces(block);
        const GM_vector_t pts[2] = {{{20, -1, -1}}, {{20, 11, -1}}};
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 0, 12}}, nullptr), GM_ERR_OK);
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        o.side = side;
        GM_boolean_r_t res{};
        const int err = GM_BODY_boolean(block, 1, &sheet, &o, nullptr, &res);
        ASSERT_TRUE(alive(block));
        EXPECT_NEAR(amount(block), 1000.0, 1e-6);
        EXPECT_EQ(nFaults(block), 0);
        if (err == GM_ERR_bool_bad_result) {
            ++refused;
            EXPECT_EQ(res.status, GM_boolean_result_failed);
            EXPECT_EQ(res.n_bodies, 0);
            EXPECT_EQ(faces(block), before);
            EXPECT_TRUE(alive(sheet));
        } else {
            ++kept;
            EXPECT_EQ(err, GM_ERR_OK);
            ASSERT_EQ(res.n_bodies, 1);
            EXPECT_EQ(res.bodies[0], block);
        }
        GM_boolean_r_f(&res);
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(kept, 1);
}

}  // namespace

namespace {

TEST(OpsBoolean, RollbackToAMarkRestoresTargetToolsAndTags) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const GM_tag_t tool = box(3, 3, 5, 4, 4, 10);
    const std::vector<GM_tag_t> before = faces(block);
    GM_tag_t partition = 0, mark = 0;
    ASSERT_EQ(GM_ENTITY_ask_partition(block, &partition), GM_ERR_OK);
    ASSERT_EQ(GM_PARTITION_make_pmark(partition, &mark), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    ASSERT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr), GM_ERR_OK);
    ASSERT_EQ(GM_PMARK_goto(mark), GM_ERR_OK);
    EXPECT_TRUE(alive(tool));
    EXPECT_NEAR(amount(block), 1000.0, 1e-6);
    EXPECT_NEAR(amount(tool), 160.0, 1e-6);
    EXPECT_EQ(faces(block), before);
    EXPECT_NEAR(amount(rec.end_cap), 100.0, 1e-6);
    GM_PMARK_delete(mark);
    GM_sweep_r_f(&rec);
}

TEST(OpsBoolean, MatchedRegionKeepsOnlyTheChosenPiece) {
    // a slab cuts the block in two; the record keeps the piece holding the
    // block's face at y = 0 (include) or drops it (exclude)
    for (int selection : {GM_boolean_select_include, GM_boolean_select_exclude}) {
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t slab = box(-1, 3, -1, 12, 2, 12);
        GM_tag_t front = faceAt(block, 5, 0, 5);
        GM_boolean_match_region_t region{};
        region.o_t_version = 3;
        region.selection = selection;
        region.n_faces = 1;
        region.faces = &front;
        GM_boolean_o14_t o{};
        o.o_t_version = 14;
        o.function = GM_boolean_subtract;
        o.matched_region = &region;
        o.side = GM_boolean_keep_both;
        o.check_result = 1;
        ASSERT_EQ(GM_BODY_boolean(block, 1, &slab, &o, nullptr, nullptr), GM_ERR_OK);
        // y in [0, 3] holds the face: 300; y in [5, 10]: 500
        EXPECT_NEAR(amount(block), selection == GM_boolean_select_include ? 300.0 : 500.0, 1e-6);
        EXPECT_EQ(alive(front), selection == GM_boolean_select_include);
    }
}

}  // namespace

namespace {

TEST(OpsBoolean, WireMinusSolidKeepsThePiecesOutside) {
    const GM_vector_t pts[2] = {{{-5, 5, 5}}, {{15, 5, 5}}};
    GM_tag_t wire = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, pts, &wire), GM_ERR_OK);
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    int n = 0;
    GM_tag_t* bodies = nullptr;
    ASSERT_EQ(GM_BODY_subtract_bodies(wire, 1, &block, &n, &bodies), GM_ERR_OK);
    const std::vector<GM_tag_t> b = handed(n, bodies);
    ASSERT_EQ(b.size(), 2u);  // separate pieces come out as bodies
    for (GM_tag_t w : b) {
        int m = 0;
        GM_tag_t* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(w, &m, &edges), GM_ERR_OK);
        const std::vector<GM_tag_t> e = handed(m, edges);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_NEAR(amount(e[0]), 5.0, 1e-9);
    }
}

}  // namespace

namespace {

// The version-10 record as the boolean feature fills it: flags 1, 0, 0;
// side token; flags 1 and `separate`; 21801; 1e-5; 0.0; 0, 0, 0; six tokens.
GM_boolean_o10_t featureRecord(int function, char separate) {
    GM_boolean_o10_t o = options10(function);
    o.selective = 1;
    o.separate_pieces = separate;
    const int tokens[6] = {22780, 22780, 22832, 22832, 22922, 23160};
    for (int i = 0; i < 6; ++i) o.tokens[i] = tokens[i];
    return o;
}

TEST(OpsBoolean, FeatureRecordsGivePiecesAsBodiesOrAsRegions) {
    // the feature's subtract hands out each piece of a separating cut
    {
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t slab = box(-1, 4, -1, 12, 2, 12);
        GM_boolean_o10_t o = featureRecord(GM_boolean_subtract, 1);
        int n = 0;
        int* bodies = nullptr;
        ASSERT_EQ(FuBodyBoolean(block, 1, &slab, &o, &n, &bodies), GM_ERR_OK);
        EXPECT_EQ(handed(n, bodies).size(), 2u);
    }
    // uniting the pieces of one side of a plane cut keeps them in one body
    {
        const GM_tag_t a = box(0, 0, 0, 1, 1, 1);
        const GM_tag_t b = box(5, 0, 0, 1, 1, 1);
        GM_boolean_o10_t o = featureRecord(GM_boolean_unite, 0);
        int n = 0;
        int* bodies = nullptr;
        ASSERT_EQ(FuBodyBoolean(a, 1, &b, &o, &n, &bodies), GM_ERR_bool_accepted);
        EXPECT_EQ(handed(n, bodies), std::vector<GM_tag_t>{a});
        EXPECT_NEAR(amount(a), 2.0, 1e-9);
        EXPECT_FALSE(alive(b));
    }
}

}  // namespace

namespace {

// Blocks that meet only along an edge (or part of one) or at a corner unite
// to a body of both volumes with all their faces; an edge shared by the two
// blocks' four faces makes the body general (non-manifold).
TEST(OpsBoolean, UniteOfBlocksTouchingAlongAnEdgeOrACorner) {
    struct Case {
        const char* name;
        double x, y, z;
        int type;
    };
    const Case cases[] = {{"alongAnEdge", 10, 10, 0, GM_BODY_type_general},
                          {"alongPartOfAnEdge", 10, 5, 10, GM_BODY_type_general},
                          {"atACorner", 10, 10, 10, GM_BODY_type_solid}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t a = box(0, 0, 0, 10, 10, 10), b = box(c.x, c.y, c.z, 10, 10, 10);
        GM_boolean_o10_t o = options10(GM_boolean_unite);
        ASSERT_EQ(GM_BODY_boolean(a, 1, &b, &o, nullptr, nullptr), GM_ERR_OK);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(a, &type), GM_ERR_OK);
        EXPECT_EQ(type, c.type);
        EXPECT_NEAR(amount(a), 2000.0, 1e-6);
        // the mass properties agree
        const GM_mass_props_o_t mo = massOptions(false);
        double volume = 0, mass = 0;
        ASSERT_EQ(GM_TOPOL_eval_mass_props(1, &a, 0.999, &mo, &volume, &mass, nullptr, nullptr, nullptr), GM_ERR_OK);
        EXPECT_NEAR(volume, 2000.0, 1e-6);
        EXPECT_EQ(faces(a).size(), 12u);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(a, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

// A tool turned inside out (it bounds all space outside a box) that passed
// the validity check: the boolean still treats it as inside out, so a
// subtraction keeps only what lies in the box and a union only what lies
// outside the block's side of it; a tool the right way out for comparison.
TEST(OpsBoolean, AValidToolTurnedInsideOutStaysInsideOut) {
    struct Case {
        const char* name;
        int function;
        bool insideOut;
        double volume;  // of the block 10 x 10 x 10 and the box [5, 15]^3
    } cases[] = {
        {"subtract, inside out", GM_boolean_subtract, true, 125.0},
        {"subtract", GM_boolean_subtract, false, 875.0},
        {"intersect, inside out", GM_boolean_intersect, true, 875.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
        const GM_tag_t tool = box(5, 5, 5, 10, 10, 10);
        if (c.insideOut) {
            ASSERT_EQ(GM_BODY_reverse_orientation(tool), GM_ERR_OK);
        }
        int n = 0;
        GM_check_fault_t* faults = nullptr;
        ASSERT_EQ(GM_BODY_check(tool, &n, &faults), GM_ERR_OK);
        ASSERT_EQ(n, 0);  // inside out, yet valid
        GM_boolean_o10_t o = options10(c.function);
        const int err = GM_BODY_boolean(block, 1, &tool, &o, nullptr, nullptr);
        ASSERT_TRUE(err == GM_ERR_OK || err == GM_ERR_bool_accepted) << err;
        EXPECT_NEAR(amount(block), c.volume, 1e-6);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

// The quick check after a checked boolean reads only the faces that changed:
// a plate's top and bottom with a new hole among holes that passed before.
// It passes a valid plate and fails a face one of whose loops runs the
// wrong way round, and a plate with its top or bottom turned over.
TEST(OpsBoolean, QuickCheckOfANewHoleInAPlate) {
    const GM_tag_t plate = box(0, 0, 0, 100, 50, 2);
    GM_boolean_o10_t checked = options10(GM_boolean_subtract);
    for (double x : {10.0, 80.0}) {  // two holes that pass the full check
        const GM_tag_t tool = box(x, 10, -1, 5, 5, 4);
        ASSERT_EQ(GM_BODY_boolean(plate, 1, &tool, &checked, nullptr, nullptr), GM_ERR_OK);
    }
    GM_boolean_o10_t unchecked = checked;
    unchecked.check_result = 0;
    const GM_tag_t tool = box(45, 35, -1, 5, 5, 4);
    ASSERT_EQ(GM_BODY_boolean(plate, 1, &tool, &unchecked, nullptr, nullptr), GM_ERR_OK);
    int answer = -1;
    ASSERT_EQ(GM_TEST_quick_check_body(plate, 0, 0, &answer), GM_ERR_OK);
    EXPECT_EQ(answer, 1);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(plate, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    // each loop of the top and of the bottom turned round: a bad face
    for (double z : {0.0, 2.0}) {
        const GM_tag_t face = faceAt(plate, 50, 25, z);
        for (int loop = 0; loop < 4; ++loop) {
            SCOPED_TRACE(testing::Message() << "z " << z << " loop " << loop);
            answer = -1;
            ASSERT_EQ(GM_TEST_quick_check_body(plate, face, loop, &answer), GM_ERR_OK);
            EXPECT_EQ(answer, 0);
        }
        EXPECT_EQ(GM_TEST_quick_check_body(plate, face, 4, &answer), GM_ERR_bad_argument);
        // the face turned over: each face passes alone, the shell does not
        answer = -1;
        ASSERT_EQ(GM_TEST_quick_check_body(plate, face, -1, &answer), GM_ERR_OK);
        EXPECT_EQ(answer, 0);
    }
    EXPECT_EQ(GM_TEST_quick_check_body(plate, faceAt(plate, 50, 25, 0.0), -2, &answer), GM_ERR_bad_argument);
}

// A block united with many moved copies of a cube that passed the check (as a
// body pattern makes them): far more tools than the latest shapes the check
// remembers. The union passes both checks; a copy's face turned over, or one
// of its loops turned round, fails the quick check as the full check fails
// it, the first copy (noted longest ago) as well as the last.
TEST(OpsBoolean, QuickCheckOfAUnionWithManyMovedCopies) {
    constexpr int kCopies = 24;
    constexpr double kPitch = 15.0;
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t cube = box(0, 0, 0, 10, 10, 10);
    ASSERT_EQ(nFaults(block), 0);
    ASSERT_EQ(nFaults(cube), 0);
    std::vector<GM_tag_t> copies(kCopies);
    for (int i = 0; i < kCopies; ++i) {
        GM_tag_t move = 0;
        ASSERT_EQ(GM_ENTITY_copy(cube, &copies[size_t(i)]), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{kPitch * (i + 1), 0, 0}}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(copies[size_t(i)], move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    }
    GM_boolean_o10_t unchecked = options10(GM_boolean_unite);
    unchecked.check_result = 0;
    // (copies apart from the block: done, with the warning that tools missed it)
    ASSERT_EQ(GM_BODY_boolean(block, kCopies, copies.data(), &unchecked, nullptr, nullptr), GM_ERR_bool_accepted);
    EXPECT_NEAR(amount(block), 1000.0 * (kCopies + 1), 1e-6);
    EXPECT_EQ(faces(block).size(), size_t(6 * (kCopies + 1)));
    int answer = -1;
    ASSERT_EQ(GM_TEST_quick_check_body(block, 0, 0, &answer), GM_ERR_OK);
    EXPECT_EQ(answer, 1);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(block, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    for (int i : {1, kCopies}) {
        const GM_tag_t top = faceAt(block, kPitch * i + 5, 5, 10);
        for (int loop : {-1, 0}) {
            SCOPED_TRACE(testing::Message() << "copy " << i << " loop " << loop);
            answer = -1;
            ASSERT_EQ(GM_TEST_quick_check_body(block, top, loop, &answer), GM_ERR_OK);
            EXPECT_EQ(answer, 0);
        }
    }
    // the checked union of the same copies answers success with a valid body
    const GM_tag_t again = box(0, 0, 0, 10, 10, 10);
    std::vector<GM_tag_t> more(kCopies);
    for (int i = 0; i < kCopies; ++i) {
        GM_tag_t move = 0;
        ASSERT_EQ(GM_ENTITY_copy(cube, &more[size_t(i)]), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{kPitch * (i + 1), 0, 0}}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(more[size_t(i)], move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    }
    GM_boolean_o10_t checked = options10(GM_boolean_unite);
    ASSERT_EQ(GM_BODY_boolean(again, kCopies, more.data(), &checked, nullptr, nullptr), GM_ERR_bool_accepted);
    EXPECT_NEAR(amount(again), 1000.0 * (kCopies + 1), 1e-6);
    EXPECT_EQ(nFaults(again), 0);
}

// The quick check of a plate whose new hole is moved, walls and loops, to
// where its loops cross an old hole's loop or the outer loop, or off the
// plate's planes: the top and bottom are checked with only the loops near
// the new one, and still fail as the full check fails them; moved where it
// meets nothing, the hole passes both.
TEST(OpsBoolean, QuickCheckOfAMovedHoleAgreesWithTheFullCheck) {
    const GM_tag_t plate = box(0, 0, 0, 100, 50, 2);
    GM_boolean_o10_t checked = options10(GM_boolean_subtract);
    for (double x : {10.0, 80.0}) {  // holes [x, x + 5] x [10, 15] that pass the full check
        const GM_tag_t tool = box(x, 10, -1, 5, 5, 4);
        ASSERT_EQ(GM_BODY_boolean(plate, 1, &tool, &checked, nullptr, nullptr), GM_ERR_OK);
    }
    GM_boolean_o10_t unchecked = checked;
    unchecked.check_result = 0;
    const GM_tag_t tool = box(45, 35, -1, 5, 5, 4);  // the new hole [45, 50] x [35, 40]
    ASSERT_EQ(GM_BODY_boolean(plate, 1, &tool, &unchecked, nullptr, nullptr), GM_ERR_OK);
    const GM_tag_t walls[4] = {faceAt(plate, 45, 37.5, 1), faceAt(plate, 50, 37.5, 1), faceAt(plate, 47.5, 35, 1),
                               faceAt(plate, 47.5, 40, 1)};
    struct Case {
        const char* name;
        double dx, dy, dz;
        int valid;
    } cases[] = {
        {"apart from every loop", 0, -20, 0, 1},
        {"across an old hole", -33, -23, 0, 0},
        {"onto an old hole", -35, -25, 0, 0},
        {"across the outer loop", 0, 12, 0, 0},
        {"off the plate's planes", 0, 0, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int quick = -1, full = -1;
        ASSERT_EQ(GM_TEST_check_moved_faces(plate, 4, walls, c.dx, c.dy, c.dz, &quick, &full), GM_ERR_OK);
        EXPECT_EQ(full, c.valid);
        EXPECT_EQ(quick, c.valid);
    }
    // the plate itself is left as it was
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(plate, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
    EXPECT_EQ(faces(plate).size(), 6u + 3 * 4);
    int quick = -1, full = -1;
    EXPECT_EQ(GM_TEST_check_moved_faces(plate, 0, walls, 1, 0, 0, &quick, &full), GM_ERR_bad_argument);
    EXPECT_EQ(GM_TEST_check_moved_faces(plate, 4, walls, std::nan(""), 0, 0, &quick, &full), GM_ERR_bad_argument);
    const GM_tag_t notAFace = plate;
    EXPECT_NE(GM_TEST_check_moved_faces(plate, 1, &notAFace, 1, 0, 0, &quick, &full), GM_ERR_OK);
}

// The quick check of a plate given a grid of twelve new holes by one
// unchecked boolean: its top and bottom hold twelve new loops each, checked
// in groups of loops whose boxes meet, each group with the outer loop. It
// passes the plate as the full check does, fails it with any loop of the
// top turned round, and agrees with the full check when one new hole's
// walls move apart, across or onto a neighbour, across the old hole or the
// outer loop, or off the plate's planes.
TEST(OpsBoolean, QuickCheckOfManyNewHolesByGroupsOfLoops) {
    const GM_tag_t plate = box(0, 0, 0, 100, 50, 2);
    std::vector<GM_tag_t> grid;  // holes [10 + 20i, 14 + 20i] x [8 + 12j, 12 + 12j]
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) grid.push_back(box(10 + 20 * i, 8 + 12 * j, -1, 4, 4, 4));
    // the plate passes the check with the old hole [90, 95] x [40, 45], after the tools are made
    GM_boolean_o10_t checked = options10(GM_boolean_subtract);
    const GM_tag_t old = box(90, 40, -1, 5, 5, 4);
    ASSERT_EQ(GM_BODY_boolean(plate, 1, &old, &checked, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t unchecked = checked;
    unchecked.check_result = 0;
    ASSERT_EQ(GM_BODY_boolean(plate, int(grid.size()), grid.data(), &unchecked, nullptr, nullptr), GM_ERR_OK);
    EXPECT_NEAR(amount(plate), 100 * 50 * 2 - 25 * 2 - 12 * 16 * 2, 1e-6);
    EXPECT_EQ(faces(plate).size(), 6u + 13 * 4);
    int answer = -1;
    ASSERT_EQ(GM_TEST_quick_check_body(plate, 0, 0, &answer), GM_ERR_OK);
    EXPECT_EQ(answer, 1);
    const GM_tag_t top = faceAt(plate, 50, 25, 2);
    for (int loop = 0; loop < 14; ++loop) {
        SCOPED_TRACE(testing::Message() << "top loop " << loop);
        answer = -1;
        ASSERT_EQ(GM_TEST_quick_check_body(plate, top, loop, &answer), GM_ERR_OK);
        EXPECT_EQ(answer, 0);
    }
    // the hole [30, 34] x [20, 24]
    const GM_tag_t walls[4] = {faceAt(plate, 30, 22, 1), faceAt(plate, 34, 22, 1), faceAt(plate, 32, 20, 1),
                               faceAt(plate, 32, 24, 1)};
    struct Move {
        const char* name;
        double dx, dy, dz;
        int valid;
    } moves[] = {
        {"apart from every loop", 0, -6, 0, 1},   {"across a neighbour", -18, 0, 0, 0},
        {"onto a neighbour", -20, 0, 0, 0},       {"across the old hole", 58, 20, 0, 0},
        {"across the outer loop", 0, 28, 0, 0},   {"off the plate's planes", 0, 0, 0.5, 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        int quick = -1, full = -1;
        ASSERT_EQ(GM_TEST_check_moved_faces(plate, 4, walls, m.dx, m.dy, m.dz, &quick, &full), GM_ERR_OK);
        EXPECT_EQ(full, m.valid);
        EXPECT_EQ(quick, m.valid);
    }
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(plate, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
}

// A pocket cut into a block's top by a box standing on it, by the whole-body
// boolean and by the local route: the pocket's walls are the box's walls
// whose top edges now bound the block's top as well (they gained its
// curves). The quick check leaves such a wall out only while the top, which
// reads those curves, is checked: it passes the block, and fails it with a
// wall's loop, the floor's or either loop of the top turned round, or with
// a wall or the floor turned over.
TEST(OpsBoolean, QuickCheckOfAPocketWhoseWallsGainedCurves) {
    struct Face {
        const char* name;
        double x, y, z;
        int loops;
    };
    const Face table[] = {
        {"wall x", 8, 10, 8, 1}, {"wall y", 10, 12, 8, 1}, {"floor", 10, 10, 6, 1}, {"top", 10, 10, 11, 2}};
    for (int local : {0, 1}) {
        SCOPED_TRACE(local ? "local route" : "whole body");
        int previous = 0, taken = 0, fellBack = 0;
        ASSERT_EQ(GM_TEST_local_boolean(local, &previous, &taken, &fellBack), GM_ERR_OK);
        const GM_tag_t block = box(0, 0, 0, 20, 20, 10);
        GM_boolean_o10_t unchecked = options10(GM_boolean_subtract);
        unchecked.check_result = 0;
        const GM_tag_t tool = box(8, 8, 6, 4, 4, 4);
        const int err = GM_BODY_boolean(block, 1, &tool, &unchecked, nullptr, nullptr);
        int mode = 0;
        ASSERT_EQ(GM_TEST_local_boolean(previous, &mode, &taken, &fellBack), GM_ERR_OK);
        ASSERT_EQ(err, GM_ERR_OK);
        EXPECT_NEAR(amount(block), 20 * 20 * 10 - 4 * 4 * 4, 1e-6);
        EXPECT_EQ(faces(block).size(), 11u);
        int answer = -1;
        ASSERT_EQ(GM_TEST_quick_check_body(block, 0, 0, &answer), GM_ERR_OK);
        EXPECT_EQ(answer, 1);
        for (const Face& f : table) {
            const GM_tag_t face = faceAt(block, f.x, f.y, f.z);
            for (int loop = -1; loop < f.loops; ++loop) {
                SCOPED_TRACE(testing::Message() << f.name << " loop " << loop);
                answer = -1;
                ASSERT_EQ(GM_TEST_quick_check_body(block, face, loop, &answer), GM_ERR_OK);
                EXPECT_EQ(answer, 0);
            }
        }
    }
}

}  // namespace
