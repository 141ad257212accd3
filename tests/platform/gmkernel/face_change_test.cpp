// The face change: faces moved, turned or offset in place, with their
// neighbours meeting them again; what cannot be built leaves the body as it
// was.
#include "ops_fixture.h"
#include "test_numbers.h"

#include <gmkernel/gm_face_change.h>

#include <cmath>
#include <functional>

using namespace opsfx;

namespace {

GM_FACE_change_t OffsetRecord(double d) {
    GM_FACE_change_t r{};
    r.kind = GM_FACE_change_offset_c;
    r.value.distance = d;
    return r;
}

GM_FACE_change_t TransformRecord(GM_tag_t t) {
    GM_FACE_change_t r{};
    r.kind = GM_FACE_change_transform_c;
    r.value.transf = t;
    return r;
}

GM_tag_t Translation(double x, double y, double z) {
    GM_tag_t t = 0;
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    return t;
}

// Changes faces all with one record; the report's status.
int Change(const std::vector<GM_tag_t>& faces, const GM_FACE_change_t& record, int* status) {
    std::vector<int> index(faces.size(), 0);
    GM_TOPOL_local_r_t report{};
    GM_track_r_t tracking{};
    const int err = GM_FACE_change(static_cast<int>(faces.size()), faces.data(), index.data(), 1, &record, 1e-5,
                                   nullptr, &tracking, &report);
    GM_track_r_f(&tracking);
    *status = report.status;
    return err;
}

// A 40 x 30 x 10 block with a through hole of radius 3 at (20, 15), every
// length times scale.
GM_tag_t HoledBlock(double scale = 1.0) {
    GM_tag_t block = 0, rod = 0;
    EXPECT_EQ(GM_TEST_make_block(40 * scale, 30 * scale, 10 * scale, &block), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_cylinder(3 * scale, 20 * scale, &rod), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(rod, Translation(20 * scale, 15 * scale, -5 * scale), 1e-6 * scale, nullptr, nullptr),
              GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t r{};
    EXPECT_EQ(GM_BODY_boolean(block, 1, &rod, &o, nullptr, &r), GM_ERR_OK);
    GM_boolean_r_f(&r);
    return block;
}

struct Snapshot {
    double volume;
    std::vector<GM_tag_t> faces;
};
std::vector<GM_tag_t> sortedFaces(GM_tag_t body) {
    std::vector<GM_tag_t> f = faces(body);
    std::sort(f.begin(), f.end());
    return f;
}
Snapshot Take(GM_tag_t body) { return {amount(body), sortedFaces(body)}; }
void ExpectUnchanged(GM_tag_t body, const Snapshot& s) {
    EXPECT_NEAR(amount(body), s.volume, 1e-9);
    EXPECT_EQ(sortedFaces(body), s.faces);
    EXPECT_EQ(nFaults(body), 0);
}

}  // namespace

// Moving or offsetting the top face of a 10 cube by 2 gives 1200 either way;
// every face keeps its tag.
TEST(FaceChange, TopFaceMovedOrOffsetKeepsEveryTag) {
    for (bool offset : {false, true}) {
        GM_tag_t cube = 0;
        ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &cube), GM_ERR_OK);
        const std::vector<GM_tag_t> before = sortedFaces(cube);
        const GM_tag_t top = faceAt(cube, 5, 5, 10);
        int status = 0;
        const GM_FACE_change_t rec = offset ? OffsetRecord(2.0) : TransformRecord(Translation(0, 0, 2));
        ASSERT_EQ(Change({top}, rec, &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(cube), 1200.0, 1e-6);
        EXPECT_EQ(sortedFaces(cube), before);
        EXPECT_NEAR(centre(top).coord[2], 12.0, 1e-9);
        EXPECT_EQ(nFaults(cube), 0);
    }
}

// The tracking names each edge of a changed face that changed: the top
// face's four edges, each now one edge at the new height; the faces keep
// their tags.
TEST(FaceChange, EdgesOfChangedFacesAreTracked) {
    GM_tag_t cube = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &cube), GM_ERR_OK);
    const GM_tag_t top = faceAt(cube, 5, 5, 10);
    std::vector<GM_tag_t> before;
    {
        int n = 0;
        GM_tag_t* e = nullptr;
        ASSERT_EQ(GM_FACE_ask_edges(top, &n, &e), GM_ERR_OK);
        before.assign(e, e + n);
        GM_MEMORY_free(e);
    }
    ASSERT_EQ(before.size(), 4u);
    const GM_FACE_change_t rec = OffsetRecord(2.0);
    const int index = 0;
    GM_TOPOL_local_r_t report{};
    GM_track_r_t tracking{};
    ASSERT_EQ(GM_FACE_change(1, &top, &index, 1, &rec, 1e-5, nullptr, &tracking, &report), GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
    std::vector<GM_tag_t> originals;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        EXPECT_EQ(e.track, GM_track_modified);
        ASSERT_EQ(e.n_originals, 1);
        ASSERT_EQ(e.n_products, 1);
        if (e.cls == GM_CLASS_face) {  // a face keeps its tag
            EXPECT_EQ(e.products[0], e.originals[0]);
            continue;
        }
        ASSERT_EQ(e.cls, GM_CLASS_edge);
        originals.push_back(e.originals[0]);
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(e.products[0], &box), GM_ERR_OK);
        EXPECT_NEAR(box.coord[2], 12.0, 1e-7);
        EXPECT_NEAR(box.coord[5], 12.0, 1e-7);
    }
    GM_track_r_f(&tracking);
    std::sort(originals.begin(), originals.end());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(originals, before);
    EXPECT_NEAR(amount(cube), 1200.0, 1e-6);
}

// Offsets and moves with their volumes worked out by hand.
TEST(FaceChange, VolumesByHand) {
    const double tan10 = std::tan(10.0 * kPi / 180.0);
    struct Case {
        const char* what;
        bool holed;
        double fx, fy, fz;  // a point of the face changed
        std::function<GM_FACE_change_t()> record;
        double volume;
    } cases[] = {
        {"top face offset -3", false, 20, 15, 10, [] { return OffsetRecord(-3); }, 40 * 30 * 7},
        {"x = 40 face turned +10 deg about its bottom edge", false, 40, 15, 5,
         [] {
             GM_tag_t t = 0;
             GM_TRANSF_create_rotation(GM_vector_t{{40, 0, 0}}, GM_vector_t{{0, 1, 0}}, 10.0 * kPi / 180.0, &t);
             return TransformRecord(t);
         },
         12000 + 0.5 * 10 * 10 * tan10 * 30},
        {"x = 40 face turned -10 deg", false, 40, 15, 5,
         [] {
             GM_tag_t t = 0;
             GM_TRANSF_create_rotation(GM_vector_t{{40, 0, 0}}, GM_vector_t{{0, 1, 0}}, -10.0 * kPi / 180.0, &t);
             return TransformRecord(t);
         },
         12000 - 0.5 * 10 * 10 * tan10 * 30},
        {"side face moved along itself: nothing changes", false, 40, 15, 5,
         [] { return TransformRecord(Translation(0, 7, 0)); }, 12000},
        {"hole wall offset 1 into the hole: r = 2", true, 20, 12, 5, [] { return OffsetRecord(1); },
         12000 - kPi * 4 * 10},
        {"hole wall offset -1: r = 4", true, 20, 12, 5, [] { return OffsetRecord(-1); }, 12000 - kPi * 16 * 10},
        {"hole moved 5 along x", true, 20, 12, 5, [] { return TransformRecord(Translation(5, 0, 0)); },
         12000 - kPi * 9 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GM_tag_t body = 0;
        if (c.holed) {
            body = HoledBlock();
        } else {
            ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &body), GM_ERR_OK);
        }
        const std::vector<GM_tag_t> before = sortedFaces(body);
        GM_tag_t face = 0;
        double best = 1e300;
        for (GM_tag_t f : before) {  // the face nearest the point, by its centre's distance
            const GM_vector_t m = centre(f);
            const double d = std::hypot(m.coord[0] - c.fx, m.coord[1] - c.fy, m.coord[2] - c.fz);
            if (d < best) best = d, face = f;
        }
        if (c.holed) face = faceAt(body, 20, 15, 5);  // the hole wall's centre lies on its axis
        int status = 0;
        ASSERT_EQ(Change({face}, c.record(), &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(body), c.volume, 1e-6 * c.volume);
        EXPECT_EQ(sortedFaces(body), before);
        EXPECT_EQ(nFaults(body), 0);
    }
}

// The holed block drawn in millimetres as metres and at its real size in
// metres, its top face raised 5 first (the hole's wall follows it): the
// hole moved 5 along x or across, 2 along x (less than its radius: the new
// hole overlaps the old), 5 along y, or along y by its diameter or more
// (6.1, 11.5: the old hole is filled and the new one cut), keeps its volume
// 40 x 30 x 15 - 9 pi 15 = 17,575.885 (times scale^3) and every face's tag,
// at either scale. (The raise once left its new vertices 1 mm tolerant,
// whatever the scale, and at real size the moved wall then fused with its
// old place; the probe point of the old hole's cell lies on the old wall's
// axis, where no point of the cylinder is nearest.)
TEST(FaceChange, AHoleMovedKeepsItsVolumeAtEveryScale) {
    const struct {
        double dx, dy;
    } moves[] = {{5, 0}, {-4, 3}, {2, 0}, {0, 5}, {0, 6.1}, {0, 11.5}};
    for (const double scale : {1.0, 0.001})
        for (const auto& by : moves) {
            SCOPED_TRACE(testing::Message() << "scale " << scale << ", moved by (" << by.dx << ", " << by.dy << ")");
            const GM_tag_t body = HoledBlock(scale);
            const std::vector<GM_tag_t> before = sortedFaces(body);
            const GM_tag_t top = faceAt(body, 20 * scale, 15 * scale, 12 * scale);
            const GM_tag_t wall = faceAt(body, 20 * scale, 15 * scale, 5 * scale);
            int status = 0;
            ASSERT_EQ(Change({top}, OffsetRecord(5 * scale), &status), GM_ERR_OK);
            const double volume = (40 * 30 * 15 - kPi * 9 * 15) * scale * scale * scale;
            ASSERT_NEAR(amount(body), volume, 1e-9 * volume);
            ASSERT_EQ(Change({wall}, TransformRecord(Translation(by.dx * scale, by.dy * scale, 0)), &status),
                      GM_ERR_OK);
            EXPECT_EQ(status, GM_replace_done);
            EXPECT_NEAR(amount(body), volume, 1e-9 * volume);
            EXPECT_EQ(sortedFaces(body), before);
            EXPECT_EQ(nFaults(body), 0);
            // the wall, under its own tag, round the moved axis
            const GM_vector_t at = centre(wall);
            EXPECT_NEAR(at.coord[0], (20 + by.dx) * scale, 1e-9 * scale);
            EXPECT_NEAR(at.coord[1], (15 + by.dy) * scale, 1e-9 * scale);
            GM_ENTITY_delete(1, &body);
        }
}

// A 40 x 30 x 10 block (or the body given) with a rod at (20, 15) from z0
// to z1 united with it or cut from it.
GM_tag_t BlockWithRod(double radius, double z0, double z1, int operation, GM_tag_t body = 0) {
    if (!body) {
        EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &body), GM_ERR_OK);
    }
    GM_tag_t rod = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(radius, z1 - z0, &rod), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(rod, Translation(20, 15, z0), 1e-6, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o = options10(operation);
    GM_boolean_r_t r{};
    EXPECT_EQ(GM_BODY_boolean(body, 1, &rod, &o, nullptr, &r), GM_ERR_OK);
    GM_boolean_r_f(&r);
    return body;
}

// Round walls with material beyond their new surface elsewhere, which the
// change keeps: a boss r = 5 standing 10 on the block, its wall offset out
// and in (12000 + π 36·10, 12000 + π 16·10: the block around it stays); a
// counterbore (a through hole r = 3 under a bore r = 6 3 deep) with both
// walls offset by 1 in one change (12000 - π (4·7 + 25·3)) and by -1
// (12000 - π (16·7 + 49·3): the material under the bore's floor stays).
// Every face keeps its tag; the body is valid.
TEST(FaceChange, RoundWallsOverMaterialElsewhere) {
    const struct {
        bool boss;
        double offset;
        double volume;
    } cases[] = {
        {true, 1, 12000 + kPi * 36 * 10},
        {true, -1, 12000 + kPi * 16 * 10},
        {false, 1, 12000 - kPi * (4 * 7 + 25 * 3)},
        {false, -1, 12000 - kPi * (16 * 7 + 49 * 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.boss ? "boss " : "counterbore ") << c.offset);
        const GM_tag_t body = c.boss ? BlockWithRod(5, 5, 20, GM_boolean_unite)
                                     : BlockWithRod(6, 7, 15, GM_boolean_subtract,
                                                    BlockWithRod(3, -5, 15, GM_boolean_subtract));
        ASSERT_NEAR(amount(body), c.boss ? 12000 + kPi * 25 * 10 : 12000 - kPi * (9 * 7 + 36 * 3), 1e-6);
        const std::vector<GM_tag_t> before = sortedFaces(body);
        std::vector<GM_tag_t> walls;
        if (c.boss) {
            walls.push_back(faceAt(body, 20, 15, 15));
        } else {
            walls.push_back(faceAt(body, 20, 15, 3.5));
            walls.push_back(faceAt(body, 20, 15, 8.5));
        }
        int status = 0;
        ASSERT_EQ(Change(walls, OffsetRecord(c.offset), &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(body), c.volume, 1e-6);
        EXPECT_EQ(sortedFaces(body), before);
        EXPECT_EQ(nFaults(body), 0);
    }
}

// Changes that would turn the body inside out or leave nothing fail with
// the body as it was; bad arguments are refused before anything is done.
TEST(FaceChange, WhatCannotBeBuiltLeavesTheBody) {
    GM_tag_t cube = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &cube), GM_ERR_OK);
    const Snapshot s = Take(cube);
    const GM_tag_t top = faceAt(cube, 5, 5, 10);
    for (const GM_FACE_change_t& rec :
         {TransformRecord(Translation(0, 0, -12)), OffsetRecord(-10), OffsetRecord(-15)}) {
        int status = 0;
        EXPECT_EQ(Change({top}, rec, &status), GM_ERR_replace_failed);
        EXPECT_EQ(status, GM_replace_failed);
        ExpectUnchanged(cube, s);
    }
    // a hole grown through the block's sides
    {
        const GM_tag_t holed = HoledBlock();
        const Snapshot h = Take(holed);
        int status = 0;
        EXPECT_NE(Change({faceAt(holed, 20, 15, 5)}, OffsetRecord(-20), &status), GM_ERR_OK);
        ExpectUnchanged(holed, h);
    }
    int status = 0;
    EXPECT_EQ(Change({top}, OffsetRecord(std::nan("")), &status), GM_ERR_bad_argument);
    EXPECT_EQ(Change({top}, OffsetRecord(INFINITY), &status), GM_ERR_bad_argument);
    EXPECT_EQ(Change({top}, TransformRecord(0), &status), GM_ERR_bad_tag);
    GM_FACE_change_t bad{};
    bad.kind = 7;
    EXPECT_EQ(Change({top}, bad, &status), GM_ERR_bad_argument);
    const int outOfRange = 1;
    GM_FACE_change_t rec = OffsetRecord(1);
    GM_TOPOL_local_r_t report{};
    EXPECT_EQ(GM_FACE_change(1, &top, &outOfRange, 1, &rec, 1e-5, nullptr, nullptr, &report), GM_ERR_bad_argument);
    GM_tag_t other = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &other), GM_ERR_OK);
    const GM_tag_t two[] = {top, faces(other).front()};
    const int idx[] = {0, 0};
    EXPECT_EQ(GM_FACE_change(2, two, idx, 1, &rec, 1e-5, nullptr, nullptr, &report), GM_ERR_bad_argument);
    ExpectUnchanged(cube, s);
    // no faces: nothing to do
    EXPECT_EQ(GM_FACE_change(0, nullptr, nullptr, 0, nullptr, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
}

// A face that meets a neighbour smoothly cannot move without it.
TEST(FaceChange, ASmoothNeighbourCannotFollow) {
    GM_tag_t rod = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(5, 10, &rod), GM_ERR_OK);
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(10, 10, 10, &block), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(block, Translation(-10, -5, 0), 1e-6, nullptr, nullptr), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    GM_boolean_r_t r{};
    ASSERT_EQ(GM_BODY_boolean(rod, 1, &block, &o, nullptr, &r), GM_ERR_OK);
    GM_boolean_r_f(&r);
    // a D shape: the flat side y = 5 meets the half cylinder smoothly at x = 0
    const Snapshot s = Take(rod);
    const GM_tag_t side = faceAt(rod, -5, 5, 5);
    int status = 0;
    EXPECT_EQ(Change({side}, OffsetRecord(1), &status), GM_ERR_replace_failed);
    ExpectUnchanged(rod, s);
}

// A hole moved until it breaks out through a side: the right volume (the
// part of the cylinder inside the block removed) or a clean failure, never
// another volume.
TEST(FaceChange, AHoleMovedThroughASideIsRightOrRefused) {
    const GM_tag_t holed = HoledBlock();
    const Snapshot s = Take(holed);
    const GM_tag_t wall = faceAt(holed, 20, 15, 5);
    int status = 0;
    const int err = Change({wall}, TransformRecord(Translation(18.5, 0, 0)), &status);
    if (err == GM_ERR_OK) {
        // the circle's segment beyond x = 40 stays: 9 acos(1.5/3) - 1.5 sqrt(9 - 2.25)
        const double outside = 9.0 * std::acos(0.5) - 1.5 * std::sqrt(6.75);
        EXPECT_NEAR(amount(holed), 12000.0 - (9.0 * kPi - outside) * 10.0, 1e-6);
        EXPECT_NEAR(12000.0 - (9.0 * kPi - outside) * 10.0, 11772.533, 1e-3);
        EXPECT_EQ(nFaults(holed), 0);
    } else {
        EXPECT_EQ(status, GM_replace_failed);
        ExpectUnchanged(holed, s);
    }
}

namespace {

// The block's edge nearest a point, by the middle of the edge.
GM_tag_t BlockEdgeNear(GM_tag_t body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &a), GM_ERR_OK);
    const std::vector<GM_tag_t> edges = handed(n, a);
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t e : edges) {
        GM_tag_t curve = 0;
        GM_interval_t t{};
        EXPECT_EQ(GM_EDGE_ask_curve(e, &curve), GM_ERR_OK);
        EXPECT_EQ(GM_EDGE_find_interval(e, &t), GM_ERR_OK);
        GM_vector_t c{};
        EXPECT_EQ(GM_CURVE_eval(curve, 0.5 * (t.value[0] + t.value[1]), 0, &c), GM_ERR_OK);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) bestD = d, best = e;
    }
    return best;
}

// The 40 x 30 x 10 block with its vertical edge at (40, 0) rounded r = 2:
// 12000 less the corner 10 (4 - pi).
GM_tag_t RoundedCornerBlock() {
    GM_tag_t block = 0;
    EXPECT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
    GM_tag_t edge = BlockEdgeNear(block, 40, 0, 5);
    GM_EDGE_set_blend_constant_o_t o{};
    o.o_t_version = 1;
    o.blend.propagate = GM_blend_propagate_no_c;
    o.blend.vary = GM_blend_vary_linear_c;
    o.blend.tolerance = 1e-5;
    int n = 0;
    GM_tag_t* set = nullptr;
    EXPECT_EQ(GM_EDGE_set_blend_constant(1, &edge, 2.0, &o, &n, &set), GM_ERR_OK);
    GM_MEMORY_free(set);
    GM_tag_t *made = nullptr, *sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    int fault = 0;
    GM_tag_t faultEntities[2] = {0, 0};
    EXPECT_EQ(GM_BODY_fix_blends(block, nullptr, &n, &made, &under, &sources, &fault, faultEntities), GM_ERR_OK);
    GM_blend_underlying_f(n, under);
    GM_MEMORY_free(made);
    GM_MEMORY_free(sources);
    EXPECT_NEAR(amount(block), 12000.0 - 10.0 * (4.0 - kPi), 1e-6);
    return block;
}

std::vector<GM_tag_t> DependentBlends(const std::vector<GM_tag_t>& of) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_FACE_identify_dependent_blends(static_cast<int>(of.size()), of.data(), &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// Changes faces, each with the record of its index; the report's status.
int ChangeWithRecords(const std::vector<GM_tag_t>& faces, const std::vector<int>& index,
                      const std::vector<GM_FACE_change_t>& records, int* status) {
    GM_TOPOL_local_r_t report{};
    GM_track_r_t tracking{};
    const int err = GM_FACE_change(static_cast<int>(faces.size()), faces.data(), index.data(),
                                   static_cast<int>(records.size()), records.data(), 1e-5, nullptr, &tracking, &report);
    GM_track_r_f(&tracking);
    *status = report.status;
    return err;
}

GM_FACE_change_t BlendRecord(const GM_FACE_change_blend_t* params = nullptr) {
    GM_FACE_change_t r{};
    r.kind = GM_FACE_change_blend_c;
    r.blend = params;
    return r;
}

}  // namespace

// The round depends on both walls it joins and on nothing else.
TEST(FaceChange, DependentBlendsOfTheRoundedBlock) {
    const GM_tag_t c = RoundedCornerBlock();
    const GM_tag_t round = faceAt(c, 40 - 2 + std::sqrt(2.0), 2 - std::sqrt(2.0), 5);
    const GM_tag_t wall = faceAt(c, 40, 15, 5), front = faceAt(c, 20, 0, 5), top = faceAt(c, 20, 15, 10);
    ASSERT_EQ(faces(c).size(), 7u);
    EXPECT_EQ(DependentBlends({wall}), std::vector<GM_tag_t>{round});
    EXPECT_EQ(DependentBlends({wall, front}), std::vector<GM_tag_t>{round});
    EXPECT_TRUE(DependentBlends({top}).empty());   // a sharp edge only
    EXPECT_TRUE(DependentBlends({round}).empty());  // a given face is never its own blend
    EXPECT_TRUE(DependentBlends({}).empty());
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_FACE_identify_dependent_blends(-1, &wall, &n, &a), GM_ERR_bad_argument);
    EXPECT_EQ(GM_FACE_identify_dependent_blends(1, &wall, nullptr, &a), GM_ERR_bad_argument);
}

// The x = 40 wall moved or offset by 2 with its round made again: the
// block 42 long less the corner, 12591.416; the round keeps its tag and
// radius (its area 10 pi), every face its tag; moved back by an offset of
// -2 the block is as it was made. A new radius 3 alone takes the corner
// 10 (9 - 9 pi / 4).
TEST(FaceChange, ARoundFollowsItsMovedWall) {
    const double moved = 42.0 * 30.0 * 10.0 - 10.0 * (4.0 - kPi);
    EXPECT_NEAR(moved, 12591.416, 1e-3);
    for (const GM_FACE_change_t& wallRecord : {TransformRecord(Translation(2, 0, 0)), OffsetRecord(2)}) {
        const GM_tag_t c = RoundedCornerBlock();
        const std::vector<GM_tag_t> before = sortedFaces(c);
        const GM_tag_t wall = faceAt(c, 40, 15, 5);
        const GM_tag_t round = DependentBlends({wall}).at(0);
        int status = 0;
        ASSERT_EQ(ChangeWithRecords({wall, round}, {0, 1}, {wallRecord, BlendRecord()}, &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        EXPECT_NEAR(amount(c), moved, 1e-6);
        EXPECT_EQ(sortedFaces(c), before);
        EXPECT_NEAR(amount(round), 10.0 * kPi, 1e-6);
        EXPECT_NEAR(centre(wall).coord[0], 42.0, 1e-9);
        EXPECT_EQ(nFaults(c), 0);
    }
    // out by 2 and back by an offset of -2: the block as it was made
    {
        const GM_tag_t c = RoundedCornerBlock();
        const Snapshot s = Take(c);
        const GM_tag_t wall = faceAt(c, 40, 15, 5);
        const GM_tag_t round = DependentBlends({wall}).at(0);
        int status = 0;
        for (const GM_FACE_change_t& wallRecord : {TransformRecord(Translation(2, 0, 0)), OffsetRecord(-2)})
            ASSERT_EQ(ChangeWithRecords({wall, round}, {0, 1}, {wallRecord, BlendRecord()}, &status), GM_ERR_OK);
        ExpectUnchanged(c, {12000.0 - 10.0 * (4.0 - kPi), s.faces});
        EXPECT_NEAR(amount(round), 10.0 * kPi, 1e-6);
    }
    const GM_tag_t c = RoundedCornerBlock();
    const std::vector<GM_tag_t> before = sortedFaces(c);
    const GM_tag_t round = DependentBlends({faceAt(c, 40, 15, 5)}).at(0);
    const GM_FACE_change_blend_t three{GM_FACE_change_blend_constant_c, 0, 3.0};
    int status = 0;
    ASSERT_EQ(ChangeWithRecords({round}, {0}, {BlendRecord(&three)}, &status), GM_ERR_OK);
    EXPECT_NEAR(amount(c), 12000.0 - 10.0 * (9.0 - 9.0 * kPi / 4.0), 1e-6);
    EXPECT_NEAR(amount(round), 15.0 * kPi, 1e-6);
    EXPECT_EQ(sortedFaces(c), before);
}

// A round made again leaves the body's solid inside a compound; a plane
// moved along its normal after that (through the local offset) must leave a
// solid, not the closed shell around it. Radius 3 first: 12000 - 10 (9 -
// 9 pi / 4) = 11980.686; the top raised by 2 makes it 12/10 of that,
// 14376.823; the wall out by 2 with its round adds 2 x 30 x 10, 12580.686.
TEST(FaceChange, ABodyInACompoundStaysASolidWhenItsPlanesMove) {
    const double radiusThree = 12000.0 - 10.0 * (9.0 - 9.0 * kPi / 4.0);
    struct Move {
        bool wall;
        GM_FACE_change_t record;
        double volume;
    };
    for (const Move& m : {Move{false, TransformRecord(Translation(0, 0, 2)), radiusThree * 1.2},
                          Move{false, OffsetRecord(2), radiusThree * 1.2},
                          Move{true, TransformRecord(Translation(2, 0, 0)), radiusThree + 600.0},
                          Move{true, OffsetRecord(2), radiusThree + 600.0}}) {
        const GM_tag_t c = RoundedCornerBlock();
        const GM_tag_t wall = faceAt(c, 40, 15, 5), top = faceAt(c, 20, 15, 10);
        const GM_tag_t round = DependentBlends({wall}).at(0);
        const GM_FACE_change_blend_t three{GM_FACE_change_blend_constant_c, 0, 3.0};
        int status = 0;
        ASSERT_EQ(ChangeWithRecords({round}, {0}, {BlendRecord(&three)}, &status), GM_ERR_OK);
        ASSERT_NEAR(amount(c), radiusThree, 1e-6);
        const std::vector<GM_tag_t> before = sortedFaces(c);
        if (m.wall)
            ASSERT_EQ(ChangeWithRecords({wall, round}, {0, 1}, {m.record, BlendRecord()}, &status), GM_ERR_OK);
        else
            ASSERT_EQ(Change({top}, m.record, &status), GM_ERR_OK);
        EXPECT_EQ(status, GM_replace_done);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(c, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_NEAR(amount(c), m.volume, 1e-6);
        EXPECT_NEAR(amount(round), (m.wall ? 10.0 : 12.0) * 1.5 * kPi, 1e-6);
        EXPECT_EQ(sortedFaces(c), before);
        EXPECT_EQ(nFaults(c), 0);
    }
}

// Without its round the wall cannot move; a blend record on a face that is
// no blend, bad blend parameters, or a round whose walls no longer meet
// leave the body as it was.
TEST(FaceChange, BlendChangesThatCannotBeBuiltLeaveTheBody) {
    const GM_tag_t c = RoundedCornerBlock();
    const Snapshot s = Take(c);
    const GM_tag_t wall = faceAt(c, 40, 15, 5), top = faceAt(c, 20, 15, 10);
    const GM_tag_t round = DependentBlends({wall}).at(0);
    int status = 0;
    EXPECT_EQ(Change({wall}, TransformRecord(Translation(2, 0, 0)), &status), GM_ERR_replace_failed);
    ExpectUnchanged(c, s);
    EXPECT_EQ(ChangeWithRecords({top}, {0}, {BlendRecord()}, &status), GM_ERR_replace_failed);
    ExpectUnchanged(c, s);
    for (const GM_FACE_change_blend_t& bad : {GM_FACE_change_blend_t{GM_FACE_change_blend_constant_c, 0, std::nan("")},
                                              GM_FACE_change_blend_t{GM_FACE_change_blend_constant_c, 0, -1.0},
                                              GM_FACE_change_blend_t{5, 0, 2.0}}) {
        EXPECT_NE(ChangeWithRecords({round}, {0}, {BlendRecord(&bad)}, &status), GM_ERR_OK);
        ExpectUnchanged(c, s);
    }
    // a radius the walls cannot hold
    const GM_FACE_change_blend_t huge{GM_FACE_change_blend_constant_c, 0, 40.0};
    EXPECT_NE(ChangeWithRecords({round}, {0}, {BlendRecord(&huge)}, &status), GM_ERR_OK);
    ExpectUnchanged(c, s);
    // the wall turned parallel to the front face: the round has nothing to join
    GM_tag_t turn = 0;
    ASSERT_EQ(GM_TRANSF_create_rotation(GM_vector_t{{40, 0, 0}}, GM_vector_t{{0, 0, 1}}, kPi / 2, &turn), GM_ERR_OK);
    EXPECT_NE(ChangeWithRecords({wall, round}, {0, 1}, {TransformRecord(turn), BlendRecord()}, &status), GM_ERR_OK);
    ExpectUnchanged(c, s);
}

// The whole body offset after its round was made again (its solid inside a
// compound): by 1 a 42 x 32 x 12 block with a round of radius 4, 16086.796;
// by -1 a 38 x 28 x 8 block with a round of radius 2, 8505.133. Both solid.
TEST(OpsOffset, ABodyInACompoundOffsetsAsASolid) {
    for (const auto& [distance, volume] : {std::pair{1.0, 42.0 * 32.0 * 12.0 - 12.0 * (16.0 - 4.0 * kPi)},
                                           std::pair{-1.0, 38.0 * 28.0 * 8.0 - 8.0 * (4.0 - kPi)}}) {
        const GM_tag_t c = RoundedCornerBlock();
        const GM_tag_t round = DependentBlends({faceAt(c, 40, 15, 5)}).at(0);
        const GM_FACE_change_blend_t three{GM_FACE_change_blend_constant_c, 0, 3.0};
        int status = 0;
        ASSERT_EQ(ChangeWithRecords({round}, {0}, {BlendRecord(&three)}, &status), GM_ERR_OK);
        const std::vector<GM_tag_t> before = sortedFaces(c);
        GM_TOPOL_local_r_t report{};
        ASSERT_EQ(GM_BODY_offset_2(c, distance, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
        EXPECT_EQ(report.status, GM_replace_done);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(c, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_NEAR(amount(c), volume, 1e-6);
        EXPECT_EQ(sortedFaces(c), before);
        EXPECT_EQ(nFaults(c), 0);
    }
}
