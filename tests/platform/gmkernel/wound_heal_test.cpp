// Face deletion with healing and blend deletion: volumes, face counts,
// validity and the tags of the faces that survive.
#include <gmkernel/gm_face_delete.h>
#include <gmkernel/gm_weld_sheets.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>

#include "gm_fixture.h"
#include "ops_fixture.h"

#include <array>
#include <limits>

using namespace opsfx;

namespace {

constexpr double kDeletePi = 3.14159265358979323846;

// The block 40 x 30 x 10 less the tool (a subtract).
GM_tag_t blockLess(GM_tag_t tool) {
    const GM_tag_t block = box(0, 0, 0, 40, 30, 10);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    EXPECT_EQ(GM_BODY_boolean(block, 1, &tool, &o, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
    return block;
}

// A vertical cylinder of radius r through the block at (x, y).
GM_tag_t throughCylinder(double x, double y, double r) {
    GM_tag_t c = 0, t = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(r, 20, &c), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x, y, -5}}, &t), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(c, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
    return c;
}

bool validBody(GM_tag_t body) {
    GM_logical_t valid = 0;
    return GM_TEST_check_body(body, &valid) == GM_ERR_OK && valid;
}

struct DeleteAnswer {
    int status;
    std::vector<GM_tag_t> bodies;
    int check;
};

DeleteAnswer deleteFaces(const std::vector<GM_tag_t>& gone, int heal, int localCheck = 0,
                         int merge = GM_delete_merge_made) {
    int nBodies = 0, nLocal = 0;
    GM_tag_t* bodies = nullptr;
    int* local = nullptr;
    DeleteAnswer a{};
    a.status = GM_FACE_delete((int)gone.size(), gone.data(), heal, localCheck, merge, &nBodies, &bodies, &nLocal,
                              &local);
    a.bodies = handed(nBodies, bodies);
    a.check = local && nLocal > 0 ? local[0] : 0;
    if (local) GM_MEMORY_free(local);
    return a;
}

// Every face of the body except those near the given centres.
std::vector<GM_tag_t> facesExcept(GM_tag_t body, const std::vector<GM_tag_t>& gone) {
    std::vector<GM_tag_t> kept;
    for (GM_tag_t f : faces(body))
        if (!contains(gone, f)) kept.push_back(f);
    return kept;
}

}  // namespace

// A pocket's five faces grown away: the block again, its six faces the ones
// it had (tags kept); with the local check the result reports it passed.
TEST(FaceDelete, PocketFacesGrowBackToTheBlock) {
    const GM_tag_t body = blockLess(box(10, 10, 5, 10, 10, 10));
    ASSERT_NEAR(amount(body), 11500.0, 1e-6);
    ASSERT_EQ(faces(body).size(), 11u);
    std::vector<GM_tag_t> pocket;
    for (GM_tag_t f : faces(body)) {
        const GM_vector_t c = centre(f);
        if (c.coord[0] > 9.99 && c.coord[0] < 20.01 && c.coord[1] > 9.99 && c.coord[1] < 20.01 && c.coord[2] > 4.99 &&
            std::fabs(c.coord[2] - 10) > 1e-6)
            pocket.push_back(f);
    }
    ASSERT_EQ(pocket.size(), 5u);
    const std::vector<GM_tag_t> kept = facesExcept(body, pocket);
    const DeleteAnswer a = deleteFaces(pocket, GM_delete_heal_grow, 1);
    ASSERT_EQ(a.status, GM_ERR_OK);
    EXPECT_EQ(a.bodies, std::vector<GM_tag_t>{body});
    EXPECT_EQ(a.check, GM_delete_check_passed);
    EXPECT_NEAR(amount(body), 12000.0, 1e-6);
    std::vector<GM_tag_t> now = faces(body);
    std::sort(now.begin(), now.end());
    std::vector<GM_tag_t> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(now, expected);
    EXPECT_TRUE(validBody(body));
    for (GM_tag_t f : pocket) EXPECT_FALSE(alive(f));
}

// The walls of two through holes capped (merged into the top and bottom,
// which keep their tags) or grown away: the block, six faces.
TEST(FaceDelete, HoleWallsCappedOrGrown) {
    for (int heal : {GM_delete_heal_cap, GM_delete_heal_grow}) {
        SCOPED_TRACE(heal);
        const GM_tag_t body = blockLess(throughCylinder(12, 15, 3));
        GM_boolean_o10_t o = options10(GM_boolean_subtract);
        GM_boolean_r_t res{};
        const GM_tag_t second = throughCylinder(28, 15, 5);
        ASSERT_EQ(GM_BODY_boolean(body, 1, &second, &o, nullptr, &res), GM_ERR_OK);
        GM_boolean_r_f(&res);
        ASSERT_NEAR(amount(body), 12000 - kDeletePi * (9 + 25) * 10, 1e-6);
        const std::vector<GM_tag_t> walls{faceAt(body, 12, 15, 5), faceAt(body, 28, 15, 5)};
        const GM_tag_t top = faceAt(body, 20, 15, 10), bottom = faceAt(body, 20, 15, 0);
        const DeleteAnswer a = deleteFaces(walls, heal);
        ASSERT_EQ(a.status, GM_ERR_OK);
        EXPECT_NEAR(amount(body), 12000.0, 1e-6);
        EXPECT_EQ(faces(body).size(), 6u);
        EXPECT_TRUE(contains(faces(body), top) && contains(faces(body), bottom));
        EXPECT_NEAR(amount(top), 1200.0, 1e-6);
        EXPECT_TRUE(validBody(body));
    }
}

// A block's top face: its neighbours cannot grow to close it (525, the body
// as it was); a cap closes it with one new face, the other five kept.
TEST(FaceDelete, TopFaceRefusedByGrowthAndCapped) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 10);
    const GM_tag_t top = faceAt(body, 20, 15, 10);
    const std::vector<GM_tag_t> before = faces(body);
    EXPECT_EQ(deleteFaces({top}, GM_delete_heal_grow).status, GM_ERR_cannot_heal);
    EXPECT_EQ(faces(body), before);
    EXPECT_NEAR(amount(body), 12000.0, 1e-6);
    for (int heal : {GM_delete_heal_cap, GM_delete_heal_patch}) {
        SCOPED_TRACE(heal);
        const GM_tag_t b = box(0, 0, 0, 40, 30, 10);
        const GM_tag_t t = faceAt(b, 20, 15, 10);
        const std::vector<GM_tag_t> kept = facesExcept(b, {t});
        ASSERT_EQ(deleteFaces({t}, heal, 1).status, GM_ERR_OK);
        EXPECT_NEAR(amount(b), 12000.0, 1e-6);
        const std::vector<GM_tag_t> now = faces(b);
        EXPECT_EQ(now.size(), 6u);
        for (GM_tag_t f : kept) EXPECT_TRUE(contains(now, f));
        EXPECT_FALSE(alive(t));
        EXPECT_TRUE(validBody(b));
    }
}

// Refused before anything changes: every face, a face listed twice, faces
// of two bodies, bad tokens, no faces (a sheet's only face is every face).
TEST(FaceDelete, RefusalsLeaveTheBodies) {
    const GM_tag_t body = box(0, 0, 0, 40, 30, 10);
    const GM_tag_t other = box(100, 0, 0, 10, 10, 10);
    const std::vector<GM_tag_t> all = faces(body);
    const GM_tag_t top = faceAt(body, 20, 15, 10);
    struct Case {
        const char* name;
        std::vector<GM_tag_t> gone;
        int heal, check, merge, status;
    } cases[] = {
        {"every face", all, GM_delete_heal_cap, 0, 1, GM_ERR_bad_argument},
        {"twice", {top, top}, GM_delete_heal_cap, 0, 1, GM_ERR_bad_argument},
        {"two bodies", {top, faceAt(other, 105, 5, 10)}, GM_delete_heal_cap, 0, 1, GM_ERR_bad_argument},
        {"heal token", {top}, 18082, 0, 1, GM_ERR_bad_argument},
        {"check flag", {top}, GM_delete_heal_cap, 2, 1, GM_ERR_bad_argument},
        {"merge flag", {top}, GM_delete_heal_cap, 0, 7, GM_ERR_bad_argument},
        {"a body", {body}, GM_delete_heal_cap, 0, 1, GM_ERR_wrong_class},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeleteAnswer a = deleteFaces(c.gone, c.heal, c.check, c.merge);
        EXPECT_NE(a.status, GM_ERR_OK);
        if (c.status != GM_ERR_bad_argument) {
            EXPECT_EQ(a.status, c.status);
        }
        EXPECT_EQ(faces(body), all);
        EXPECT_NEAR(amount(body), 12000.0, 1e-6);
    }
    EXPECT_EQ(GM_FACE_delete(0, nullptr, GM_delete_heal_cap, 0, 1, nullptr, nullptr, nullptr, nullptr),
              GM_ERR_bad_argument);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(10, 10, 0, &sheet), GM_ERR_OK);
    const std::vector<GM_tag_t> sheetFaces = faces(sheet);
    ASSERT_EQ(sheetFaces.size(), 1u);
    EXPECT_EQ(deleteFaces(sheetFaces, GM_delete_heal_grow).status, GM_ERR_bad_argument);
}

// Blends: a rounded edge deleted gives the sharp block back; a face that is
// no blend of a removable set leaves the body as it was.
TEST(FaceDelete, BlendDeletedAndPartialChainRefused) {
    const GM_tag_t body = blockLess(throughCylinder(40, 0, 2));
    // a notch is no blend: defeaturing still removes it, growing the walls
    const GM_tag_t notch = faceAt(body, 40 - 2 * std::cos(kDeletePi / 4), 2 * std::sin(kDeletePi / 4), 5);
    ASSERT_NEAR(amount(body), 12000 - kDeletePi * 4 * 10 / 4, 1e-6);
    GM_track_r_t track{};
    ASSERT_EQ(GM_FACE_delete_blends(1, &notch, 1e-5, &track), GM_ERR_OK);
    GM_track_r_f(&track);
    EXPECT_NEAR(amount(body), 12000.0, 1e-6);
    EXPECT_EQ(faces(body).size(), 6u);
    EXPECT_TRUE(validBody(body));
    const GM_tag_t top = faceAt(body, 20, 15, 10);
    EXPECT_EQ(GM_FACE_delete_blends(1, &top, 1e-5, nullptr), GM_ERR_cannot_heal);
    EXPECT_NEAR(amount(body), 12000.0, 1e-6);
    EXPECT_EQ(GM_FACE_delete_blends(1, &top, -1, nullptr), GM_ERR_bad_argument);
}

// The pair check: a block's wall and top (sharing an edge), its top and
// bottom, and a hole's wall with the top it opens into have no fault;
// one face twice, faces of two bodies and an edge are refused.
TEST(FaceDelete, PairCheckOfFaces) {
    const GM_tag_t holed = blockLess(throughCylinder(20, 15, 3));
    const GM_tag_t top = faceAt(holed, 20, 15, 10), bottom = faceAt(holed, 20, 15, 0);
    const GM_tag_t wall = faceAt(holed, 40, 15, 5), hole = faceAt(holed, 20, 15, 5);
    const GM_FACE_check_o_t o{1, 5, {}};
    for (auto pair : {std::array<GM_tag_t, 2>{wall, top}, {top, bottom}, {hole, top}}) {
        int n = -1;
        GM_check_fault_t* faults = nullptr;
        ASSERT_EQ(GM_FACE_check_pair(pair.data(), &o, &n, &faults), GM_ERR_OK);
        EXPECT_EQ(n, 0);
        GM_MEMORY_free(faults);
    }
    const GM_tag_t other = box(0, 0, 0, 5, 5, 5);
    const GM_tag_t twice[2] = {top, top}, twoBodies[2] = {top, faceAt(other, 5, 2, 2)};
    int n = 0;
    EXPECT_EQ(GM_FACE_check_pair(twice, &o, &n, nullptr), GM_ERR_bad_argument);
    EXPECT_EQ(GM_FACE_check_pair(twoBodies, &o, &n, nullptr), GM_ERR_bad_argument);
    int nEdges = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_FACE_ask_edges(top, &nEdges, &edges), GM_ERR_OK);
    const GM_tag_t edgeAndFace[2] = {edges[0], top};
    EXPECT_EQ(GM_FACE_check_pair(edgeAndFace, &o, &n, nullptr), GM_ERR_wrong_class);
    GM_MEMORY_free(edges);
}

// The checks can be told to find a fault: the second call of the face
// check finds one fault of the given state on its face and the third none
// again; a pair check told so finds it on its first face, and its checks of
// its two faces use up no failure of the face check. A call with a bad
// argument still answers its error, and a withdrawn failure never comes.
TEST(FaceDelete, ChecksToldToFindAFault) {
    const GM_tag_t holed = blockLess(throughCylinder(20, 15, 3));
    const GM_tag_t top = faceAt(holed, 20, 15, 10), hole = faceAt(holed, 20, 15, 5);
    const GM_FACE_check_o_t o{1, 5, {}};
    struct Found {
        int code, n, state, entity;
    };
    auto check = [&](GM_tag_t face) {
        Found out{0, -1, 0, 0};
        GM_check_fault_t* faults = nullptr;
        out.code = GM_FACE_check(face, &o, &out.n, &faults);
        if (out.n > 0) out.state = faults[0].state, out.entity = faults[0].entity;
        GM_MEMORY_free(faults);
        return out;
    };
    auto checkPair = [&](GM_tag_t a, GM_tag_t b) {
        Found out{0, -1, 0, 0};
        const GM_tag_t pair[2] = {a, b};
        GM_check_fault_t* faults = nullptr;
        out.code = GM_FACE_check_pair(pair, &o, &out.n, &faults);
        if (out.n > 0) out.state = faults[0].state, out.entity = faults[0].entity;
        GM_MEMORY_free(faults);
        return out;
    };
    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check", 2, GM_check_bad_geometry), GM_ERR_OK);
    EXPECT_EQ(check(top).n, 0);
    Found f = check(hole);
    EXPECT_EQ(f.code, GM_ERR_OK);
    EXPECT_EQ(f.n, 1);
    EXPECT_EQ(f.state, GM_check_bad_geometry);
    EXPECT_EQ(f.entity, hole);
    EXPECT_EQ(check(hole).n, 0);

    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check", 1, GM_check_bad_face), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check_pair", 1, GM_check_bad_edge), GM_ERR_OK);
    f = checkPair(hole, top);
    EXPECT_EQ(f.code, GM_ERR_OK);
    EXPECT_EQ(f.n, 1);
    EXPECT_EQ(f.state, GM_check_bad_edge);
    EXPECT_EQ(f.entity, hole);
    EXPECT_EQ(checkPair(hole, top).n, 0);
    // the face check's failure is still due
    EXPECT_EQ(check(top).state, GM_check_bad_face);

    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check", 1, GM_check_bad_face), GM_ERR_OK);
    int edges = 0;
    GM_tag_t* edge = nullptr;
    ASSERT_EQ(GM_FACE_ask_edges(top, &edges, &edge), GM_ERR_OK);
    EXPECT_EQ(check(edge[0]).code, GM_ERR_wrong_class);
    GM_MEMORY_free(edge);
    EXPECT_EQ(check(top).n, 0);
    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check", 1, GM_check_bad_face), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_fail_next("GM_FACE_check", 0, 0), GM_ERR_OK);
    EXPECT_EQ(check(top).n, 0);
}

// The pair check finds walls that cross: two holes r = 3 at (12, 15) and
// (20, 15) pass it; with the second wall moved 4 to the left (the walls now
// cross each other, nowhere along an edge they share) the pair of walls has
// a self-intersecting fault on the first face, while each wall alone and a
// wall with a side of the block still pass.
TEST(FaceDelete, PairCheckFindsCrossingWalls) {
    const GM_tag_t body = blockLess(throughCylinder(12, 15, 3));
    GM_boolean_o10_t o10 = options10(GM_boolean_subtract);
    GM_boolean_r_t res{};
    GM_tag_t second = throughCylinder(20, 15, 3);
    ASSERT_EQ(GM_BODY_boolean(body, 1, &second, &o10, nullptr, &res), GM_ERR_OK);
    GM_boolean_r_f(&res);
    const GM_tag_t a = faceAt(body, 12, 15, 5), b = faceAt(body, 20, 15, 5), side = faceAt(body, 0, 15, 5);
    const GM_FACE_check_o_t o{1, 5, {}};
    auto pairFaults = [&](GM_tag_t first, GM_tag_t other, GM_check_fault_t* fault) {
        const GM_tag_t pair[2] = {first, other};
        int n = -1;
        GM_check_fault_t* faults = nullptr;
        EXPECT_EQ(GM_FACE_check_pair(pair, &o, &n, &faults), GM_ERR_OK);
        if (fault && n > 0) *fault = faults[0];
        GM_MEMORY_free(faults);
        return n;
    };
    EXPECT_EQ(pairFaults(a, b, nullptr), 0);
    ASSERT_EQ(GM_TEST_move_faces(body, 1, &b, -4, 0, 0), GM_ERR_OK);
    GM_check_fault_t fault{};
    EXPECT_EQ(pairFaults(a, b, &fault), 1);
    EXPECT_EQ(fault.state, GM_check_self_intersecting);
    EXPECT_EQ(fault.entity, a);
    EXPECT_EQ(pairFaults(a, side, nullptr), 0);
    EXPECT_FALSE(validBody(body));
    EXPECT_EQ(GM_TEST_move_faces(body, 1, &b, std::numeric_limits<double>::infinity(), 0, 0), GM_ERR_bad_argument);
}

// Two closed block sheets in one body lose the two faces that lie on each
// other and are sewn into one closed sheet round both blocks (its inside
// made solid: both volumes). A tetrahedron less two of its faces leaves a
// loop on no plane: refused, the tetrahedron as it was.
TEST(FaceDelete, FacesDeletedInPairsAndLoopsOnNoPlane) {
    const GM_vector_t corner[4] = {{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}};
    const int tri[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::vector<GM_tag_t> sheets;
    for (const auto& t : tri) {
        const GM_vector_t p[3] = {corner[t[0]], corner[t[1]], corner[t[2]]};
        const GM_vector_t n{{(p[1].coord[1] - p[0].coord[1]) * (p[2].coord[2] - p[0].coord[2]) -
                                 (p[1].coord[2] - p[0].coord[2]) * (p[2].coord[1] - p[0].coord[1]),
                             (p[1].coord[2] - p[0].coord[2]) * (p[2].coord[0] - p[0].coord[0]) -
                                 (p[1].coord[0] - p[0].coord[0]) * (p[2].coord[2] - p[0].coord[2]),
                             (p[1].coord[0] - p[0].coord[0]) * (p[2].coord[1] - p[0].coord[1]) -
                                 (p[1].coord[1] - p[0].coord[1]) * (p[2].coord[0] - p[0].coord[0])}};
        GM_tag_t s = 0;
        ASSERT_EQ(GM_BODY_create_sheet_planar(3, p, GM_axis1_t{p[0], n}, nullptr, &s), GM_ERR_OK);
        sheets.push_back(s);
    }
    GM_tag_t tet = 0;
    int nLeft = 0;
    GM_tag_t* left = nullptr;
    ASSERT_EQ(GM_BODY_sew_bodies(4, sheets.data(), 1e-6, &tet, &nLeft, &left), GM_ERR_OK);
    if (left) GM_MEMORY_free(left);
    ASSERT_NEAR(amount(tet), 1.0 / 6, 1e-9);
    std::vector<GM_tag_t> gone;
    for (GM_tag_t f : faces(tet)) {
        const GM_vector_t c = centre(f);
        if (std::fabs(c.coord[2]) < 1e-9 || std::fabs(c.coord[0] + c.coord[1] + c.coord[2] - 1) < 1e-9)
            gone.push_back(f);
    }
    ASSERT_EQ(gone.size(), 2u);
    const auto tetFaces = faces(tet);
    EXPECT_EQ(deleteFaces(gone, GM_delete_heal_cap, 1, GM_delete_keep_made).status, GM_ERR_cannot_heal);
    EXPECT_EQ(faces(tet), tetFaces);
    EXPECT_NEAR(amount(tet), 1.0 / 6, 1e-9);

    const auto blockSheet = [](double x0) {
        const GM_tag_t b = box(x0, 0, 0, 10, 10, 10);
        GM_tag_t sheet = 0;
        const auto fs = faces(b);
        EXPECT_EQ(GM_FACE_make_sheet_body((int)fs.size(), fs.data(), &sheet), GM_ERR_OK);
        return sheet;
    };
    GM_tag_t pair[2] = {blockSheet(0), blockSheet(10)};
    GM_tag_t sewn = 0;
    int nUnsewn = 0;
    GM_tag_t* unsewn = nullptr;
    const int sewStatus = GM_BODY_sew_bodies(2, pair, 1e-6, &sewn, &nUnsewn, &unsewn);
    if (unsewn) GM_MEMORY_free(unsewn);
    ASSERT_EQ(sewStatus, GM_ERR_OK);
    ASSERT_EQ(faces(sewn).size(), 12u);   // two closed shells, face against face
    std::vector<GM_tag_t> shared;
    for (GM_tag_t f : faces(sewn))
        if (std::fabs(centre(f).coord[0] - 10) < 1e-9) shared.push_back(f);
    ASSERT_EQ(shared.size(), 2u);
    const DeleteAnswer b = deleteFaces(shared, GM_delete_heal_cap, 1, GM_delete_keep_made);
    ASSERT_EQ(b.status, GM_ERR_OK);
    ASSERT_EQ(b.bodies, std::vector<GM_tag_t>{sewn});
    EXPECT_EQ(faces(sewn).size(), 10u);
    const auto regions = gmtest::list(GM_BODY_ask_regions, sewn);
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_EQ(GM_REGION_make_solid(regions[1]), GM_ERR_OK);
    EXPECT_TRUE(validBody(sewn));
    EXPECT_NEAR(amount(sewn), 2000.0, 1e-6);
}
