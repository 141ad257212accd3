// Sweeps, imprints, redundant-topology removal, checks and surface
// replacement.

#include <featsvc/fs_extrude.h>
#include <featutil/fu_heavy.h>

#include <algorithm>
#include <array>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

TEST(OpsSweep, ExtrudeProfileGivesCapsSidesAndSourceEdges) {
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{2, 0, 0}}, {{2, 1, 0}}, {{0, 1, 0}}, {{0, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(profile, &n, &edges), GM_ERR_OK);
    const std::vector<GM_tag_t> profileEdges = handed(n, edges);
    const double dir[3] = {0, 0, 1};
    int capA = 0, capB = 0, nSide = 0;
    int* sides = nullptr;
    int* sources = nullptr;
    FsSweepInfo info{};
    ASSERT_EQ(FsExtrudeProfile(profile, reinterpret_cast<const tagGUnitVector*>(dir), 3.0, nullptr, 1, 0, &capA,
                               &capB, &nSide, &sides, &sources, &info, 0, 1),
              GM_ERR_OK);
    EXPECT_NEAR(amount(profile), 6.0, 1e-9);
    EXPECT_EQ(faces(profile).size(), 6u);
    EXPECT_EQ(info.passIndex, 1);
    EXPECT_NEAR(centre(capA).coord[2], 0.0, 1e-9);
    EXPECT_NEAR(centre(capB).coord[2], 3.0, 1e-9);
    ASSERT_EQ(nSide, 4);
    const std::vector<GM_tag_t> s = handed(nSide, sides), src = handed(nSide, sources);
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(contains(profileEdges, src[k]));   // the profile's edges live on in the tool
        EXPECT_TRUE(alive(src[k]));
        // the side face stands on its source edge: same x-y centre
        const GM_vector_t fc = centre(s[k]), ec = centre(src[k]);
        EXPECT_NEAR(fc.coord[0], ec.coord[0], 1e-9);
        EXPECT_NEAR(fc.coord[1], ec.coord[1], 1e-9);
    }
    EXPECT_EQ(nFaults(profile), 0);
}

TEST(OpsSweep, RevolveFullTurnOfARectangle) {
    const GM_vector_t pts[5] = {{{1, 0, 0}}, {{2, 0, 0}}, {{2, 0, 1}}, {{1, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    const double p[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    int nSide = 0;
    int* sides = nullptr;
    ASSERT_EQ(FsRevolveProfile(profile, reinterpret_cast<const tagGPosition*>(p),
                               reinterpret_cast<const tagGUnitVector*>(d), 2 * M_PI, nullptr, 1, 0, nullptr, 0,
                               &nSide, &sides, nullptr, nullptr, 0),
              GM_ERR_OK);
    EXPECT_EQ(handed(nSide, sides).size(), 4u);
    EXPECT_NEAR(amount(profile), M_PI * (4 - 1) * 1, 1e-6);
    EXPECT_EQ(nFaults(profile), 0);
}

TEST(OpsImprint, LineAcrossFaceSplitsItAndOnePieceKeepsTheTag) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const GM_tag_t top = rec.end_cap;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{4, -1, 10}};
    sf.basis_set.axis = GM_vector_t{{0, 1, 0}};
    GM_tag_t line = 0;
    ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_FACE_imprint_curve(top, line, GM_interval_t{{0, 12}}, &n, &made), GM_ERR_OK);
    EXPECT_EQ(handed(n, made).size(), 1u);
    EXPECT_EQ(faces(block).size(), 7u);
    EXPECT_TRUE(alive(top));
    const double a = amount(top);
    EXPECT_TRUE(std::abs(a - 40.0) < 1e-6 || std::abs(a - 60.0) < 1e-6) << a;
    EXPECT_NEAR(amount(block), 1000.0, 1e-6);
    EXPECT_EQ(nFaults(block), 0);

    // statuses: a line off the face's surface, a line that misses the face
    struct Case {
        double z, x;
        int status;
    };
    for (const Case& c : {Case{11, 5, GM_ERR_curve_not_on_surf}, Case{10, 20, GM_ERR_imprint_missed}}) {
        sf.basis_set.location = GM_vector_t{{c.x, -1, c.z}};
        ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        EXPECT_EQ(GM_FACE_imprint_curve(top, line, GM_interval_t{{0, 12}}, &n, &made), c.status);
        EXPECT_TRUE(alive(line));  // a curve that was not imprinted stays
    }
    // a line along a whole edge of the face, end to end, hands out that
    // edge and leaves the faces as they were
    const std::vector<GM_tag_t> before = faces(block);
    std::vector<GM_tag_t> topEdges;
    {
        int k = 0;
        GM_tag_t* e = nullptr;
        ASSERT_EQ(GM_FACE_ask_edges(top, &k, &e), GM_ERR_OK);
        topEdges = handed(k, e);
    }
    sf.basis_set.location = GM_vector_t{{0, 0, 10}};
    ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_imprint_curve(top, line, GM_interval_t{{0, 10}}, &n, &made), GM_ERR_OK);
    const std::vector<GM_tag_t> along = handed(n, made);
    ASSERT_EQ(along.size(), 1u);
    EXPECT_NE(std::find(topEdges.begin(), topEdges.end(), along[0]), topEdges.end());
    EXPECT_EQ(faces(block), before);
    EXPECT_FALSE(alive(line));  // used up
    EXPECT_EQ(nFaults(block), 0);
    // the curve of an edge cannot be imprinted itself
    int ne = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_FACE_ask_edges(top, &ne, &edges), GM_ERR_OK);
    GM_tag_t edgeCurve = 0;
    ASSERT_EQ(GM_EDGE_ask_curve(handed(ne, edges)[0], &edgeCurve), GM_ERR_OK);
    EXPECT_EQ(GM_FACE_imprint_curve(top, edgeCurve, GM_interval_t{{0, 1}}, &n, &made), GM_ERR_curve_in_use);
    GM_sweep_r_f(&rec);
}

TEST(OpsImprint, BodyOnBodyGivesCommonEdgePairs) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    const GM_tag_t tool = box(3, 3, 10, 4, 4, 5);  // standing on the top face
    GM_track_r_t track{};
    ASSERT_EQ(GM_BODY_imprint_body(block, tool, nullptr, &track), GM_ERR_OK);
    EXPECT_EQ(faces(block).size(), 7u);
    EXPECT_EQ(track.n_target_edges, 4);
    EXPECT_EQ(track.n_tool_edges, 4);
    EXPECT_EQ(track.n_target_vertices, 4);
    GM_track_r_f(&track);
    const GM_tag_t far = box(30, 30, 30, 1, 1, 1);
    EXPECT_EQ(GM_BODY_imprint_body(block, far, nullptr, nullptr), GM_ERR_bool_accepted);
}

TEST(OpsClean, RedundantTopologyMergesCoplanarFaces) {
    GM_tag_t a = box(0, 0, 0, 10, 10, 10);
    GM_tag_t b = box(10, 0, 0, 5, 10, 10);
    ASSERT_EQ(FsBooleanBodies(&b, &a, GM_boolean_unite, nullptr), GM_ERR_OK);
    EXPECT_EQ(faces(a).size(), 10u);  // top, bottom, front and back come in two pieces
    ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
    EXPECT_EQ(faces(a).size(), 6u);
    EXPECT_NEAR(amount(a), 1500.0, 1e-6);
    EXPECT_EQ(nFaults(a), 0);
}

// A block with a round post on it or a round hole through it (plane faces
// meeting cylinder faces along circles, seams): nothing merges, every face
// keeps its tag and the volume stays.
TEST(OpsClean, RedundantTopologyOfPlanesAndCylinders) {
    const struct {
        const char* name;
        int function;
        double volume;
    } cases[] = {{"post", GM_boolean_unite, 40 * 30 * 10 + M_PI * 9 * 10},
                 {"hole", GM_boolean_subtract, 40 * 30 * 10 - M_PI * 9 * 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t block = 0, rod = 0, move = 0;
        ASSERT_EQ(GM_TEST_make_block(40, 30, 10, &block), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_cylinder(3, 10, &rod), GM_ERR_OK);
        const double z = c.function == GM_boolean_unite ? 10 : 0;
        ASSERT_EQ(GM_TEST_make_translation(GM_vector_t{{20, 15, z}}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(rod, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
        GM_boolean_o10_t o = options10(c.function);
        GM_boolean_r_t r{};
        ASSERT_EQ(GM_BODY_boolean(block, 1, &rod, &o, nullptr, &r), GM_ERR_OK);
        GM_boolean_r_f(&r);
        const std::vector<GM_tag_t> before = faces(block);
        ASSERT_NEAR(amount(block), c.volume, 1e-6);
        ASSERT_EQ(GM_TOPOL_delete_redundant(block), GM_ERR_OK);
        EXPECT_EQ(faces(block), before);
        EXPECT_NEAR(amount(block), c.volume, 1e-6);
        EXPECT_EQ(nFaults(block), 0);
    }
}

// Prisms of closed polylines: faces that share a plane merge, a prism with
// nothing to merge keeps its shape and every face tag.
TEST(OpsClean, RedundantTopologyOfSweptProfiles) {
    struct Case {
        const char* name;
        std::vector<GM_vector_t> outline;
        size_t facesBefore, facesAfter;
        double volume;
    };
    const std::vector<Case> cases = {
        {"rectangle", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 2, 0}}, {{0, 2, 0}}, {{0, 0, 0}}}, 6, 6, 16.0},
        {"L shape", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 1, 0}}, {{1, 1, 0}}, {{1, 3, 0}}, {{0, 3, 0}}, {{0, 0, 0}}},
         8, 8, 12.0},
        {"point on a side", {{{0, 0, 0}}, {{2, 0, 0}}, {{4, 0, 0}}, {{4, 2, 0}}, {{0, 2, 0}}, {{0, 0, 0}}}, 7, 6,
         16.0},
        // two side faces a hair off one plane stay two faces
        {"slight bend", {{{0, 0, 0}}, {{2, 1e-9, 0}}, {{4, 0, 0}}, {{4, 2, 0}}, {{0, 2, 0}}, {{0, 0, 0}}}, 7, 7,
         16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline((int)c.outline.size(), c.outline.data(), &body), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, 2}}, nullptr), GM_ERR_OK);
        const std::vector<GM_tag_t> before = faces(body);
        ASSERT_EQ(before.size(), c.facesBefore);
        ASSERT_EQ(GM_TOPOL_delete_redundant(body), GM_ERR_OK);
        const std::vector<GM_tag_t> after = faces(body);
        EXPECT_EQ(after.size(), c.facesAfter);
        if (c.facesAfter == c.facesBefore) {
            EXPECT_EQ(after, before);
        }
        EXPECT_NEAR(amount(body), c.volume, 1e-6);
        EXPECT_EQ(nFaults(body), 0);
    }
}

TEST(OpsReplace, TopFaceOntoTiltedPlaneKeepsItsTag) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    const std::vector<GM_tag_t> before = faces(block);
    const GM_tag_t top = rec.end_cap;
    // z = 6 + 0.2 x: heights 6 to 8 over the block, mean 7
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 6}};
    const double k = 1.0 / std::sqrt(1.04);
    sf.basis_set.axis = GM_vector_t{{-0.2 * k, 0, k}};
    sf.basis_set.ref_direction = GM_vector_t{{k, 0, 0.2 * k}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    const char sense = 1;
    GM_replace_r_t res{};
    ASSERT_EQ(GM_FACE_replace_surfs(1, &top, &plane, &sense, 1e-8, nullptr, nullptr, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_replace_done);
    EXPECT_NEAR(amount(block), 700.0, 1e-6);
    const std::vector<GM_tag_t> after = faces(block);
    EXPECT_EQ(after.size(), 6u);
    for (GM_tag_t f : before) EXPECT_TRUE(contains(after, f));
    EXPECT_NEAR(amount(top), 100.0 * std::sqrt(1.04), 1e-6);
    EXPECT_EQ(nFaults(block), 0);
    GM_sweep_r_f(&rec);
}

}  // namespace

namespace {

struct CallbackSeen {
    int body = 0;
    int n = 0;
};

int noteCallback(void* context, int body, int n, int* /*faces*/) {
    auto* seen = static_cast<CallbackSeen*>(context);
    seen->body = body;
    seen->n = n;
    return 0;
}

TEST(OpsSweep, ExtrudeFromToRunsBetweenTheLimits) {
    // limits: the bottom (z = 2) and top (z = 5) faces of a slab beside the profile's plane
    const GM_tag_t slab = box(-5, -5, 2, 20, 20, 3);
    int from = faceAt(slab, 5, 5, 2), to = faceAt(slab, 5, 5, 5);
    const double n[3] = {0, 0, 1};
    for (double z : {0.0, 10.0}) {  // the profile below and above both limits
        const GM_vector_t pts[5] = {{{1, 1, z}}, {{3, 1, z}}, {{3, 3, z}}, {{1, 3, z}}, {{1, 1, z}}};
        GM_tag_t profile = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
        int target = 0, featureError = 0;
        CallbackSeen seen;
        ASSERT_EQ(FsExtrudeFromTo(&target, &profile, nullptr, &from, &to, reinterpret_cast<const tagGUnitVector*>(n),
                                  2, 1, nullptr, 1, &featureError, 1, noteCallback, &seen),
                  GM_ERR_OK);
        EXPECT_EQ(featureError, 0);
        EXPECT_NEAR(amount(profile), 2 * 2 * 3, 1e-6);
        EXPECT_NEAR(centre(profile).coord[2], 3.5, 1e-6);
        EXPECT_EQ(seen.body, profile);
        EXPECT_EQ(seen.n, 4);
        EXPECT_EQ(nFaults(profile), 0);
    }
    // a to limit beside the sweep: 220, the profile unchanged
    const GM_tag_t aside = box(100, 100, 0, 1, 1, 1);
    int far = faceAt(aside, 100.5, 100.5, 1);
    const GM_vector_t pts[5] = {{{1, 1, 0}}, {{3, 1, 0}}, {{3, 3, 0}}, {{1, 3, 0}}, {{1, 1, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    int target = 0, featureError = 0;
    EXPECT_EQ(FsExtrudeFromTo(&target, &profile, nullptr, &from, &far, reinterpret_cast<const tagGUnitVector*>(n), 2,
                              1, nullptr, 1, &featureError, 1, nullptr, nullptr),
              GM_ERR_sweep_failed);
    EXPECT_EQ(featureError, 220);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(profile, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_wire);
}

// Limits that coincide across the sweep bound no length: the pieces beyond
// them touch both limits too, yet none is the tool. The sweep fails with
// limit_missed 3 (219 from the part services) and the profile
// stays the 2 x 2 square wire.
TEST(OpsSweep, LimitsThatCoincideBoundNothing) {
    constexpr int kLimitsCoincide = 3;  // limit_missed beside 1 (from) and 2 (to)
    const GM_tag_t slab = box(-5, -5, 2, 20, 20, 3);  // top face at z = 5
    const struct {
        const char* name;
        GM_tag_t from, to;
    } rows[] = {
        {"one face as both limits", faceAt(slab, 5, 5, 5), faceAt(slab, 5, 5, 5)},
        {"faces of two bodies in one plane", faceAt(slab, 5, 5, 5), faceAt(box(-5, -5, 5, 20, 20, 1), 5, 5, 5)},
        {"faces 1e-7 apart", faceAt(slab, 5, 5, 5), faceAt(box(-5, -5, 5 + 1e-7, 20, 20, 1), 5, 5, 5 + 1e-7)},
    };
    const double n[3] = {0, 0, 1};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.from, 0);
        ASSERT_NE(row.to, 0);
        const GM_vector_t pts[5] = {{{1, 1, 0}}, {{3, 1, 0}}, {{3, 3, 0}}, {{1, 3, 0}}, {{1, 1, 0}}};
        GM_tag_t profile = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
        int missed = 0;
        EXPECT_EQ(GM_BODY_sweep_between(profile, GM_vector_t{{0, 0, 1}}, row.from, row.to, nullptr, &missed),
                  GM_ERR_sweep_failed);
        EXPECT_EQ(missed, kLimitsCoincide);
        int from = row.from, to = row.to, target = 0, featureError = 0;
        EXPECT_EQ(FsExtrudeFromTo(&target, &profile, nullptr, &from, &to, reinterpret_cast<const tagGUnitVector*>(n),
                                  2, 1, nullptr, 1, &featureError, 1, nullptr, nullptr),
                  GM_ERR_sweep_failed);
        EXPECT_EQ(featureError, 219);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(profile, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_wire);
        EXPECT_NEAR(amount(profile), 8.0, 1e-9);
    }
}

// An open wire swept between two limits becomes a sheet cut at them: the
// L of 4 + 3 at z = 0 between the slab's faces z = 2 and z = 5 gives two
// side faces (21 in area) from its two edges, and no caps. Limits that
// coincide bound nothing (limit_missed 3) and leave the wire.
TEST(OpsSweep, OpenWireBetweenLimitsIsASheetCutAtThem) {
    const GM_tag_t slab = box(-5, -5, 2, 20, 20, 3);
    const GM_vector_t pts[3] = {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}};
    for (bool coincide : {false, true}) {
        SCOPED_TRACE(coincide ? "limits that coincide" : "limits 3 apart");
        GM_tag_t wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(3, pts, &wire), GM_ERR_OK);
        const GM_tag_t from = faceAt(slab, 5, 5, 2), to = faceAt(slab, 5, 5, coincide ? 2 : 5);
        GM_sweep_r_t rec{};
        int missed = 0;
        const int err = GM_BODY_sweep_between(wire, GM_vector_t{{0, 0, 1}}, from, to, &rec, &missed);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(wire, &type), GM_ERR_OK);
        if (coincide) {
            EXPECT_EQ(err, GM_ERR_sweep_failed);
            EXPECT_EQ(missed, 3);
            EXPECT_EQ(type, GM_BODY_type_wire);
            continue;
        }
        ASSERT_EQ(err, GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(faces(wire).size(), 2u);
        EXPECT_NEAR(amount(wire), 21.0, 1e-9);
        EXPECT_EQ(rec.n_side_faces, 2);
        EXPECT_EQ(rec.start_cap, 0);
        EXPECT_EQ(rec.end_cap, 0);
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(wire, &b), GM_ERR_OK);
        EXPECT_NEAR(b.coord[2], 2.0, 1e-9);
        EXPECT_NEAR(b.coord[5], 5.0, 1e-9);
        GM_sweep_r_f(&rec);
    }
}

}  // namespace

namespace {

TEST(OpsSweep, PartialSpinHasCapsAtBothEnds) {
    const GM_vector_t pts[5] = {{{1, 0, 0}}, {{2, 0, 0}}, {{2, 0, 1}}, {{1, 0, 1}}, {{1, 0, 0}}};
    GM_tag_t profile = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    GM_sweep_r_t rec{};
    ASSERT_EQ(GM_BODY_spin(profile, GM_axis1_t{{{0, 0, 0}}, {{0, 0, 1}}}, M_PI / 2, &rec), GM_ERR_OK);
    EXPECT_NEAR(amount(profile), M_PI * 3 / 4, 1e-6);  // a quarter of the full ring
    EXPECT_NE(rec.start_cap, 0);
    EXPECT_NE(rec.end_cap, 0);
    EXPECT_NEAR(amount(rec.start_cap), 1.0, 1e-9);
    EXPECT_NEAR(centre(rec.end_cap).coord[1], 1.5, 1e-9);  // the profile turned to the y axis
    EXPECT_EQ(rec.n_side_faces, 4);
    EXPECT_EQ(faces(profile).size(), 6u);
    GM_sweep_r_f(&rec);
}

// A checked plane face swept along a vector that crosses its plane, also
// after a rigid move, is a valid prism of volume area x height with six
// faces.
TEST(OpsSweep, CheckedPlaneFacePrisms) {
    const GM_vector_t square[5] = {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}, {{0, 3, 0}}, {{0, 0, 0}}};
    const struct {
        const char* name;
        GM_vector_t path;
        bool moved;
        double volume;
    } rows[] = {
        {"square to its plane", {{0, 0, 5}}, false, 60.0},
        {"slanted", {{3, 1, 5}}, false, 60.0},
        {"moved first, downwards", {{0, 0, -2}}, true, 24.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, square, &body), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_fill_planar_wire(body), GM_ERR_OK);
        ASSERT_EQ(nFaults(body), 0);
        if (r.moved) {
            int move = 0;
            ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{7, -2, 1}}, &move), GM_ERR_OK);
            ASSERT_EQ(GM_BODY_transform(body, move, 1e-6, nullptr, nullptr), GM_ERR_OK);
            GM_ENTITY_delete(1, &move);
        }
        ASSERT_EQ(GM_BODY_sweep(body, r.path, nullptr), GM_ERR_OK);
        EXPECT_NEAR(amount(body), r.volume, 1e-9);
        EXPECT_EQ(faces(body).size(), 6u);
        EXPECT_EQ(nFaults(body), 0);
        GM_ENTITY_delete(1, &body);
    }
}

// A closed polyline swept into a prism: a square gives area x height and
// six faces whatever its loop's sense, and sweeps again after the tool is
// gone (its loop's edges are the prism's); a loop that crosses itself (a
// bow tie) bounds no face and gives no prism: the sweep fails and the body
// stays the wire it was.
TEST(OpsSweep, ClosedPolylinePrismsAndALoopThatCrossesItself) {
    const struct {
        const char* name;
        std::vector<GM_vector_t> loop;
        double volume;  // < 0: refused
    } rows[] = {
        {"square", {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}, {{0, 3, 0}}, {{0, 0, 0}}}, 60.0},
        {"square, clockwise", {{{0, 0, 0}}, {{0, 3, 0}}, {{4, 3, 0}}, {{4, 0, 0}}, {{0, 0, 0}}}, 60.0},
        {"bow tie", {{{0, 0, 0}}, {{4, 3, 0}}, {{4, 0, 0}}, {{0, 3, 0}}, {{0, 0, 0}}}, -1.0},
    };
    auto edges = [](GM_tag_t body) {
        int n = 0;
        GM_tag_t* e = nullptr;
        EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
        return handed(n, e);
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(static_cast<int>(r.loop.size()), r.loop.data(), &body), GM_ERR_OK);
        const std::vector<GM_tag_t> edgesBefore = edges(body);
        GM_sweep_r_t rec{};
        const int err = GM_BODY_sweep(body, GM_vector_t{{0, 0, 5}}, &rec);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
        if (r.volume < 0) {
            EXPECT_EQ(err, GM_ERR_sweep_failed);
            EXPECT_EQ(type, GM_BODY_type_wire);
            EXPECT_EQ(edges(body), edgesBefore);
            EXPECT_EQ(nFaults(body), 0);
        } else {
            ASSERT_EQ(err, GM_ERR_OK);
            EXPECT_EQ(type, GM_BODY_type_solid);
            EXPECT_NEAR(amount(body), r.volume, 1e-9);
            EXPECT_EQ(faces(body).size(), 6u);
            EXPECT_EQ(rec.n_side_faces, 4);
            EXPECT_EQ(nFaults(body), 0);
            // the loop's edges live on in the tool, its start
            for (GM_tag_t e : edgesBefore) EXPECT_TRUE(contains(edges(body), e));
        }
        GM_sweep_r_f(&rec);
        GM_ENTITY_delete(1, &body);
    }
}

// A plane face (or a closed wire, filled first) swept along a vector in its
// own plane, or leaving it by less than the modelling tolerance, would be a
// solid without thickness: the sweep is refused and the body stays as it
// was. The same profile still sweeps along a vector that crosses its plane.
TEST(OpsSweep, PlaneProfileAlongItsOwnPlaneIsRefused) {
    const GM_vector_t square[5] = {{{0, 0, 0}}, {{4, 0, 0}}, {{4, 3, 0}}, {{0, 3, 0}}, {{0, 0, 0}}};
    const struct {
        const char* name;
        bool filled;
        GM_vector_t path;
    } rows[] = {
        {"face along x", true, {{5, 0, 0}}},
        {"face slanted in its plane", true, {{-2, 7, 0}}},
        {"face a hair off its plane", true, {{5, 0, 5e-8}}},
        {"closed wire along y", false, {{0, 3, 0}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t body = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, square, &body), GM_ERR_OK);
        if (r.filled) {
            ASSERT_EQ(GM_BODY_fill_planar_wire(body), GM_ERR_OK);
        }
        const std::vector<GM_tag_t> before = faces(body);
        GM_sweep_r_t rec{};
        EXPECT_EQ(GM_BODY_sweep(body, r.path, &rec), GM_ERR_bad_argument);
        EXPECT_EQ(rec.n_side_faces, 0);
        EXPECT_EQ(faces(body), before);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
        EXPECT_EQ(type, r.filled ? GM_BODY_type_sheet : GM_BODY_type_wire);
        // nor between two limits across the plane's direction
        const GM_tag_t slab = box(-5, -5, 2, 20, 20, 3);
        EXPECT_EQ(GM_BODY_sweep_between(body, r.path, faceAt(slab, 5, 5, 2), faceAt(slab, 5, 5, 5), nullptr, nullptr),
                  GM_ERR_bad_argument);
        EXPECT_EQ(faces(body), before);
        // a path that crosses the plane, even steeply slanted, still gives the prism
        ASSERT_EQ(GM_BODY_sweep(body, GM_vector_t{{r.path.coord[0], r.path.coord[1], 1e-3}}, nullptr), GM_ERR_OK);
        EXPECT_NEAR(amount(body), 12 * 1e-3, 1e-9);
        EXPECT_EQ(nFaults(body), 0);
        GM_ENTITY_delete(1, &body);
        GM_ENTITY_delete(1, &slab);
    }
}

TEST(OpsImprint, FaceSetsOnEachOtherGiveCommonEdgesOr1067) {
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10);
    // a vertical sheet x = 4 through the block
    const GM_vector_t pts[2] = {{{4, -1, 2}}, {{4, 11, 2}}};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 0, 12}}, nullptr), GM_ERR_OK);
    GM_tag_t top = faceAt(block, 5, 5, 10);
    const GM_tag_t sheetFace = faces(sheet)[0];
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    GM_track_r_t track{};
    ASSERT_EQ(GM_FACE_imprint_faces(1, &top, 1, &sheetFace, &o, &track), GM_ERR_OK);
    EXPECT_EQ(track.n_target_edges, 1);
    EXPECT_EQ(track.n_tool_edges, 1);
    EXPECT_EQ(faces(block).size(), 7u);
    EXPECT_TRUE(alive(top));
    EXPECT_EQ(nFaults(block), 0);
    GM_track_r_f(&track);
    // the bottom face lies below the sheet's reach
    GM_tag_t bottom = faceAt(block, 5, 5, 0);
    EXPECT_EQ(GM_FACE_imprint_faces(1, &bottom, 1, &sheetFace, &o, nullptr), GM_ERR_faces_do_not_meet);
}

TEST(OpsBooleanSheets, SheetsUniteIntoOneSheet) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 2, 2, 2, &rec);
    const GM_tag_t top = rec.end_cap;
    const GM_tag_t side = faceAt(block, 1, 0, 1);
    GM_tag_t a = 0, b = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &top, &a), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &side, &b), GM_ERR_OK);
    GM_boolean_o10_t o = options10(GM_boolean_unite);
    o.check_result = 0;
    GM_track_r_t track{};
    GM_boolean_r_t res{};
    ASSERT_EQ(FuBodyBoolean2(a, 1, &b, &o, &track, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_boolean_result_done);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(a, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(faces(a).size(), 2u);
    EXPECT_NEAR(amount(faces(a)[0]) + amount(faces(a)[1]), 8.0, 1e-9);
    GM_track_r_f(&track);
    GM_boolean_r_f(&res);
    GM_sweep_r_f(&rec);
}

}  // namespace

namespace {

void addCircle(GM_tag_t wire, double x, double y, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{x, y, 0}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    sf.radius = r;
    GM_tag_t circle = 0;
    ASSERT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    int n = 0;
    GM_tag_t* made = nullptr;
    ASSERT_EQ(GM_BODY_imprint_curve(wire, circle, GM_interval_t{{0, 2 * M_PI}}, &n, &made), GM_ERR_OK);
    EXPECT_EQ(handed(n, made).size(), 1u);
}

TEST(OpsSweep, NestedLoopsGiveHolesAndIslands) {
    struct Case {
        std::vector<std::array<double, 3>> circles;  // x, y, r
        double area;
        int pieces;
    };
    for (const Case& c : {Case{{{5, 5, 2}}, 100 - 4 * M_PI, 1},                // a hole
                          Case{{{5, 5, 2}, {5, 5, 1}}, 100 - 4 * M_PI + M_PI, 2},  // a hole with an island
                          Case{{{20, 5, 1}}, 100 + M_PI, 2}}) {                 // a second profile beside
        const GM_vector_t pts[5] = {{{0, 0, 0}}, {{10, 0, 0}}, {{10, 10, 0}}, {{0, 10, 0}}, {{0, 0, 0}}};
        GM_tag_t wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(5, pts, &wire), GM_ERR_OK);
        for (const auto& k : c.circles) addCircle(wire, k[0], k[1], k[2]);
        ASSERT_EQ(GM_BODY_sweep(wire, GM_vector_t{{0, 0, 2}}, nullptr), GM_ERR_OK);
        EXPECT_NEAR(amount(wire), 2 * c.area, 1e-6);
        int n = 0;
        GM_tag_t* bodies = nullptr;
        ASSERT_EQ(GM_BODY_make_manifold_bodies(wire, &n, &bodies), GM_ERR_OK);
        EXPECT_EQ(handed(n, bodies).size(), (size_t)c.pieces);
    }
}

}  // namespace

namespace {

GM_tag_t tiltedPlane() {
    // z = 6 + 0.2 x
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 6}};
    const double k = 1.0 / std::sqrt(1.04);
    sf.basis_set.axis = GM_vector_t{{-0.2 * k, 0, k}};
    sf.basis_set.ref_direction = GM_vector_t{{k, 0, 0.2 * k}};
    GM_tag_t plane = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    return plane;
}

TEST(OpsReplace, FaceOntoTheSurfaceOfASheet) {
    GM_sweep_r_t rec{};
    const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_SURF_make_sheet_body(tiltedPlane(), GM_uvbox_t{{-20, -20, 20, 20}}, &sheet), GM_ERR_OK);
    GM_replace_r_t res{};
    ASSERT_EQ(FuFaceReplaceWithSheet(1, &rec.end_cap, sheet, nullptr, nullptr, &res), GM_ERR_OK);
    EXPECT_EQ(res.status, GM_replace_done);
    EXPECT_NEAR(amount(block), 700.0, 1e-6);
    EXPECT_TRUE(alive(rec.end_cap));
    EXPECT_TRUE(alive(sheet));  // the sheet is left as it is
    EXPECT_EQ(nFaults(block), 0);
    GM_sweep_r_f(&rec);
}

TEST(OpsClean, PlanarSplineFaceBecomesAPlane) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 1}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0, bsurf = 0, sheet = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    GM_logical_t exact = 0;
    ASSERT_EQ(GM_SURF_make_bsurf(plane, GM_uvbox_t{{0, 0, 2, 3}}, 1e-8, &bsurf, &exact), GM_ERR_OK);
    ASSERT_EQ(GM_SURF_make_sheet_body(bsurf, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
    const GM_tag_t face = faces(sheet)[0];
    auto surfClass = [&]() {
        GM_tag_t surf = 0;
        int cls = 0;
        EXPECT_EQ(GM_FACE_ask_surf(face, &surf), GM_ERR_OK);
        EXPECT_EQ(GM_ENTITY_ask_class(surf, &cls), GM_ERR_OK);
        return cls;
    };
    ASSERT_EQ(surfClass(), GM_CLASS_bsurf);
    ASSERT_EQ(GM_BODY_simplify_geom(sheet), GM_ERR_OK);
    EXPECT_TRUE(alive(face));
    EXPECT_EQ(surfClass(), GM_CLASS_plane);
    EXPECT_EQ(nFaults(sheet), 0);
}

}  // namespace

namespace {

TEST(OpsOffset, SheetMovesAndSolidGrowsKeepingFaceTags) {
    // a horizontal square sheet at z = 0, offset along its normal
    const GM_vector_t pts[2] = {{{0, 0, 0}}, {{4, 0, 0}}};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 4, 0}}, nullptr), GM_ERR_OK);
    const GM_tag_t face = faces(sheet)[0];
    const double z0 = centre(face).coord[2];
    GM_TOPOL_local_r_t report{};
    GM_track_r_t track{};
    ASSERT_EQ(GM_BODY_offset_2(sheet, 1.5, 1e-5, nullptr, &track, &report), GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
    EXPECT_TRUE(alive(face));
    EXPECT_NEAR(std::abs(centre(face).coord[2] - z0), 1.5, 1e-9);
    EXPECT_NEAR(amount(face), 16.0, 1e-9);
    GM_track_r_f(&track);
    GM_TOPOL_local_r_f(&report);

    const GM_tag_t block = box(0, 0, 0, 2, 2, 2);
    const std::vector<GM_tag_t> before = faces(block);
    ASSERT_EQ(GM_BODY_offset_2(block, 1.0, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
    EXPECT_NEAR(amount(block), 64.0, 1e-6);  // sharp corners: a 4 x 4 x 4 block
    for (GM_tag_t f : before) EXPECT_TRUE(alive(f));
}

}  // namespace

namespace {

GM_tag_t opsMiscSquareSheet(double x0, double y0, double d) {
    const GM_vector_t pts[2] = {{{x0, y0, 0}}, {{x0 + d, y0, 0}}};
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_TEST_make_polyline(2, pts, &sheet), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, d, 0}}, nullptr), GM_ERR_OK);
    return sheet;
}

// Whether one of the edge's fins lies in an inner loop.
bool bordersHole(GM_tag_t edge) {
    int n = 0;
    GM_tag_t* fins = nullptr;
    EXPECT_EQ(GM_EDGE_ask_fins(edge, &n, &fins), GM_ERR_OK);
    bool hole = false;
    for (GM_tag_t fin : handed(n, fins)) {
        GM_tag_t loop = 0;
        int type = 0;
        if (GM_FIN_ask_loop(fin, &loop) == GM_ERR_OK && GM_LOOP_ask_type(loop, &type) == GM_ERR_OK)
            hole = hole || type == GM_LOOP_type_inner;
    }
    return hole;
}

TEST(OpsImprint, RegionInsideAnotherImprintsAsAHole) {
    const GM_tag_t outer = opsMiscSquareSheet(0, 0, 10), inner = opsMiscSquareSheet(4, 4, 2);
    GM_imprint_o_t o{};
    o.o_t_version = 3;
    GM_track_r_t track{};
    ASSERT_EQ(FuBodyImprintBody(outer, inner, &o, &track), GM_ERR_OK);
    ASSERT_EQ(track.n_target_edges, 4);
    EXPECT_TRUE(bordersHole(track.target_edges[0]));   // the inner square is a hole of the outer sheet
    EXPECT_FALSE(bordersHole(track.tool_edges[0]));
    EXPECT_EQ(faces(outer).size(), 2u);
    GM_imprint_r_f(&track);
}

}  // namespace

namespace {

TEST(OpsSweep, SheetWithAHoleSweepsIntoASolidKeepingItsFace) {
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 4, 1, &sheet), GM_ERR_OK);
    const GM_tag_t face = faces(sheet)[0];
    GM_sweep_r_t rec{};
    ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 0, -3}}, &rec), GM_ERR_OK);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_solid);
    EXPECT_NEAR(amount(sheet), 3 * (16 - M_PI), 1e-6);
    EXPECT_EQ(rec.start_cap, face);  // the sheet's face is the start of the solid
    EXPECT_EQ(rec.n_side_faces, 5);   // four sides and the hole's wall
    EXPECT_EQ(faces(sheet).size(), 7u);
    EXPECT_EQ(nFaults(sheet), 0);
    GM_sweep_r_f(&rec);
}

}  // namespace

namespace {

TEST(OpsReplace, NewSurfaceBelowOrAcrossTheOldFace) {
    struct Case {
        double z0, slope;   // the plane z = z0 + slope x
        double volume;
    };
    for (const Case& c : {Case{5, 0, 500}, Case{8, 0.4, 1000}, Case{12, -0.2, 1100}}) {
        GM_sweep_r_t rec{};
        const GM_tag_t block = box(0, 0, 0, 10, 10, 10, &rec);
        std::vector<GM_tag_t> before = faces(block);
        std::sort(before.begin(), before.end());
        GM_PLANE_sf_t sf{};
        sf.basis_set.location = GM_vector_t{{0, 0, c.z0}};
        const double k = 1.0 / std::sqrt(1 + c.slope * c.slope);
        sf.basis_set.axis = GM_vector_t{{-c.slope * k, 0, k}};
        sf.basis_set.ref_direction = GM_vector_t{{k, 0, c.slope * k}};
        GM_tag_t plane = 0;
        ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
        const char sense = 1;
        GM_replace_r_t res{};
        GM_track_r_t track{};
        ASSERT_EQ(FuFaceReplaceSurfs3(1, &rec.end_cap, &plane, &sense, 1e-8, nullptr, &track, &res), GM_ERR_OK);
        EXPECT_NEAR(amount(block), c.volume, 1e-6) << c.z0;
        std::vector<GM_tag_t> after = faces(block);
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before);
        // the top is reported as modified, and the walls with it
        int modified = 0;
        bool top = false;
        for (int i = 0; i < track.n_entries; ++i)
            if (track.entries[i].track == GM_track_modified) {
                ++modified;
                top = top || track.entries[i].originals[0] == rec.end_cap;
            }
        EXPECT_TRUE(top);
        EXPECT_GE(modified, 5);
        EXPECT_EQ(nFaults(block), 0);
        GM_track_r_f(&track);
        GM_sweep_r_f(&rec);
    }
}

}  // namespace

namespace {

TEST(OpsReplace, SlopedNeighboursReachTheNewSurfaceAlongTheirSlopes) {
    // a prism with a trapezoid section: walls x = 0.2 z and x = 10 - 0.2 z
    const GM_vector_t pts[5] = {{{0, 0, 0}}, {{10, 0, 0}}, {{8, 0, 10}}, {{2, 0, 10}}, {{0, 0, 0}}};
    GM_tag_t body = 0;
    ASSERT_EQ(GM_TEST_make_polyline(5, pts, &body), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 10, 0}}, nullptr), GM_ERR_OK);
    ASSERT_NEAR(amount(body), 800.0, 1e-6);
    const GM_tag_t top = faceAt(body, 5, 5, 10);
    std::vector<GM_tag_t> before = faces(body);
    std::sort(before.begin(), before.end());
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, 12}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t plane = 0;
    ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
    const char sense = 1;
    GM_replace_r_t res{};
    ASSERT_EQ(GM_FACE_replace_surfs(1, &top, &plane, &sense, 1e-8, nullptr, nullptr, &res), GM_ERR_OK);
    // the walls carry on to z = 12: the top runs from x = 2.4 to 7.6
    EXPECT_NEAR(amount(body), (10 + 5.2) / 2 * 12 * 10, 1e-6);
    EXPECT_NEAR(amount(top), 5.2 * 10, 1e-6);
    std::vector<GM_tag_t> after = faces(body);
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(nFaults(body), 0);
}

}  // namespace

namespace {

// A circle of radius R about the z axis in the plane z = 0, split into n
// equal arcs: a closed path whose first vertex is (R, 0, 0).
GM_tag_t RingPathOfArcs(double radius, int arcs) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.radius = radius;
    GM_tag_t circle = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
    std::vector<int> curves(static_cast<size_t>(arcs), circle);
    std::vector<GM_interval_t> spans;
    for (int i = 0; i < arcs; ++i) spans.push_back(GM_interval_t{{2 * M_PI * i / arcs, 2 * M_PI * (i + 1) / arcs}});
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = 1e-8;
    GM_tag_t wire = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body_2(arcs, curves.data(), spans.data(), &o, &wire, nullptr, nullptr, nullptr),
              GM_ERR_OK);
    return wire;
}

// The vertex of a body at (x, y, z).
GM_tag_t RingVertexAt(GM_tag_t body, double x, double y, double z) {
    int n = 0;
    GM_tag_t* v = nullptr;
    EXPECT_EQ(GM_BODY_ask_vertices(body, &n, &v), GM_ERR_OK);
    GM_tag_t found = 0;
    for (GM_tag_t t : handed(n, v)) {
        GM_tag_t point = 0;
        GM_POINT_sf_t p{};
        if (GM_VERTEX_ask_point(t, &point) != GM_ERR_OK || GM_POINT_ask(point, &p) != GM_ERR_OK) continue;
        if (std::hypot(p.position.coord[0] - x, p.position.coord[1] - y, p.position.coord[2] - z) < 1e-9) found = t;
    }
    return found;
}

// A closed outline in the plane y = 0 about (R, 0, 0) filled into a face:
// a circle of radius r (whole or in two halves), or a square of side 2 r.
GM_tag_t RingSection(double radius, double r, bool square, int halves) {
    GM_tag_t profile = 0;
    if (square) {
        const GM_vector_t pts[5] = {{{radius - r, 0, -r}}, {{radius + r, 0, -r}}, {{radius + r, 0, r}},
                                    {{radius - r, 0, r}}, {{radius - r, 0, -r}}};
        EXPECT_EQ(GM_TEST_make_polyline(5, pts, &profile), GM_ERR_OK);
    } else {
        GM_CIRCLE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{radius, 0, 0}}, {{0, 1, 0}}, {{1, 0, 0}}};
        sf.radius = r;
        GM_tag_t circle = 0;
        EXPECT_EQ(GM_CIRCLE_create(&sf, &circle), GM_ERR_OK);
        const int curves[2] = {circle, circle};
        const GM_interval_t spans[2] = {{{0, 2 * M_PI / halves}}, {{M_PI, 2 * M_PI}}};
        GM_CURVE_make_wire_body_o_t o{};
        o.o_t_version = 1;
        o.tolerance = 1e-8;
        EXPECT_EQ(GM_CURVE_make_wire_body_2(halves, curves, spans, &o, &profile, nullptr, nullptr, nullptr),
                  GM_ERR_OK);
    }
    EXPECT_EQ(GM_BODY_fill_planar_wire(profile), GM_ERR_OK);
    return profile;
}

}  // namespace

// Rings: a section swept once round a closed path of arcs. The side faces
// of a circle section lie on one torus, a face for each edge of the circle
// along each arc; merged into one they would make a face closed both ways.
// They merge round the section only: a face for each arc of the path (its
// area 4 pi^2 R r over the arcs), tagged as one of its faces before. A
// square section's faces merge round the ring into two annuli and two
// cylinders.
TEST(OpsClean, RedundantTopologyOfRings) {
    struct Case {
        const char* name;
        bool square;
        int halves;  // of the circle
        int arcs;
        size_t facesBefore, facesAfter;
        double volume;
        double faceArea;  // of each face after, when they are alike
    };
    const double torus = 2 * M_PI * M_PI * 10 * 9;     // 2 pi^2 R r^2 = 1776.529
    const double skin = 4 * M_PI * M_PI * 10 * 3;      // 4 pi^2 R r = 1184.353
    const double squareRing = 36 * 2 * M_PI * 10;      // 6 x 6 times 2 pi R = 2261.947
    const Case cases[] = {
        {"whole circle, two arcs", false, 1, 2, 2, 2, torus, skin / 2},
        {"circle in halves, two arcs", false, 2, 2, 4, 2, torus, skin / 2},
        {"circle in halves, three arcs", false, 2, 3, 6, 3, torus, skin / 3},
        {"square, two arcs", true, 0, 2, 8, 4, squareRing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t path = RingPathOfArcs(10, c.arcs);
        const GM_tag_t section = RingSection(10, 3, c.square, c.halves);
        GM_swept_body_o_t o{};
        o.o_t_version = 8;
        o.alignment = GM_sweep_align_normal;
        GM_swept_body_r_t r{};
        ASSERT_EQ(GM_BODY_make_swept_body(section, path, RingVertexAt(path, 10, 0, 0), &o, &r), GM_ERR_OK);
        ASSERT_EQ(r.status, GM_sweep_status_done);
        const GM_tag_t body = r.body;
        GM_swept_body_r_f(&r);
        const std::vector<GM_tag_t> before = faces(body);
        ASSERT_EQ(before.size(), c.facesBefore);
        EXPECT_NEAR(amount(body), c.volume, 1e-3);
        ASSERT_EQ(GM_TOPOL_delete_redundant(body), GM_ERR_OK);
        const std::vector<GM_tag_t> after = faces(body);
        EXPECT_EQ(after.size(), c.facesAfter);
        for (GM_tag_t f : after) {
            EXPECT_TRUE(contains(before, f));
            if (c.faceArea > 0) {
                EXPECT_NEAR(amount(f), c.faceArea, 1e-3);
            }
        }
        EXPECT_NEAR(amount(body), c.volume, 1e-3);
        EXPECT_EQ(nFaults(body), 0);
    }
}

#include <gmkernel/hole_testkit.h>
#include <gmkernel/ops_testkit.h>

namespace {

// The top of a 40 x 30 x 10 block with a through hole r 2 (its neighbours
// all square to it) onto parallel planes: raised to 15 or lowered to 4 the
// block keeps its faces and tags, (1200 - 4 pi) z; with a blind pocket 10 x
// 10 up from the bottom to z = 6 under the top, lowering the top to 4 cuts
// into the pocket, and the result is still the top at 4 over the block less
// the pocket's column (1200 - 100) 4.
TEST(OpsReplace, TopOntoParallelPlanesWithSquareNeighbours) {
    struct Case {
        const char* name;
        bool pocket;
        double z, volume;
    };
    const double holed = 1200 - 4 * M_PI;
    for (const Case& c : {Case{"raised", false, 15, holed * 15}, Case{"lowered", false, 4, holed * 4},
                          Case{"lowered into a pocket", true, 4, 1100 * 4}}) {
        SCOPED_TRACE(c.name);
        GM_sweep_r_t rec{};
        const GM_tag_t block = box(0, 0, 0, 40, 30, 10, &rec);
        if (c.pocket) {
            ASSERT_EQ(GM_TEST_cut_pocket_grid(block, 1, 1, 0, 15, 10, 6, 6), GM_ERR_OK);
        } else {
            ASSERT_EQ(GM_TEST_cut_hole_grid(block, 1, 1, 0, 20, 2, 10, 10), GM_ERR_OK);
        }
        const GM_tag_t top = rec.end_cap;
        ASSERT_NEAR(centre(top).coord[2], 10, 1e-9);
        std::vector<GM_tag_t> before = faces(block);
        std::sort(before.begin(), before.end());
        GM_PLANE_sf_t sf{};
        sf.basis_set = GM_axis2_t{{{0, 0, c.z}}, {{0, 0, 1}}, {{1, 0, 0}}};
        GM_tag_t plane = 0;
        ASSERT_EQ(GM_PLANE_create(&sf, &plane), GM_ERR_OK);
        const char sense = 1;
        GM_replace_r_t res{};
        ASSERT_EQ(GM_FACE_replace_surfs(1, &top, &plane, &sense, 1e-8, nullptr, nullptr, &res), GM_ERR_OK);
        EXPECT_EQ(res.status, GM_replace_done);
        EXPECT_NEAR(amount(block), c.volume, 1e-6 * c.volume);
        EXPECT_NEAR(centre(top).coord[2], c.z, 1e-9);
        EXPECT_EQ(nFaults(block), 0);
        if (!c.pocket) {
            std::vector<GM_tag_t> after = faces(block);
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
        }
        GM_sweep_r_f(&rec);
    }
}

}  // namespace
