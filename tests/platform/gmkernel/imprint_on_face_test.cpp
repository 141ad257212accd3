// Curves imprinted on faces with nothing projected: only the stretch of a
// curve lying on the face is imprinted.
#include "ops_fixture.h"

#include <gmkernel/gm_topol.h>

#include <algorithm>
#include <vector>

namespace {

int onFaceEdgeCount(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    GM_MEMORY_free(e);
    return n;
}

GM_tag_t onFaceLine(double x0, double y0, double z0, double dx, double dy, double dz) {
    const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    GM_LINE_sf_t sf{GM_axis1_t{GM_vector_t{{x0, y0, z0}}, GM_vector_t{{dx / len, dy / len, dz / len}}}};
    GM_tag_t line = 0;
    EXPECT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
    return line;
}

// Imprints one line over [0, length] on one face; the new entities.
std::vector<GM_tag_t> imprintOnFace(GM_tag_t face, GM_tag_t line, double length, int* status) {
    const GM_interval_t iv{{0.0, length}};
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    GM_imprint_normal_r_t* results = nullptr;
    *status = GM_FACE_imprint_cus_on_face(1, &face, 1, &line, &iv, 1e-7, &options, &results);
    std::vector<GM_tag_t> made;
    if (results) made.assign(results[0].entities, results[0].entities + results[0].n_entities);
    GM_imprint_normal_r_f(1, results);
    return made;
}

}  // namespace

// A line across the top of a 100 x 60 x 10 block, running past both sides:
// only its stretch on the top is imprinted, one edge of length 60 that
// splits the top into 40 x 60 and 60 x 60; the block keeps its volume.
TEST(ImprintOnFace, LineRunningPastTheFaceSplitsItAlongItsStretchOnTheFace) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(100, 60, 10, &block), GM_ERR_OK);
    const GM_tag_t top = opsfx::faceAt(block, 50, 30, 10);
    const GM_tag_t line = onFaceLine(40, -10, 10, 0, 1, 0);
    int status = -1;
    const std::vector<GM_tag_t> made = imprintOnFace(top, line, 80, &status);
    ASSERT_EQ(status, GM_ERR_OK);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(opsfx::amount(made[0]), 60.0, 1e-7);  // the edge's length
    EXPECT_EQ(opsfx::faces(block).size(), 7u);
    EXPECT_EQ(onFaceEdgeCount(block), 15);  // one new edge, two side edges split
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 20, 30, 10)), 2400.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 70, 30, 10)), 3600.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(block), 60000.0, 1e-6);
    EXPECT_EQ(opsfx::nFaults(block), 0);
    EXPECT_TRUE(opsfx::alive(top));
}

// Curves that do not lie on the face make nothing and leave the body alone:
// a line on the front face ending on the top's edge (the projecting imprint
// would put an edge on the top), and a line through the top's plane.
TEST(ImprintOnFace, CurvesOffTheFaceMakeNothing) {
    struct Case {
        const char* what;
        double x0, y0, z0, dx, dy, dz, length;
    };
    const Case cases[] = {
        {"line on the front face up to the top edge", 50, 0, 0, 0, 0, 1, 10},
        {"line through the top's plane", 50, 10, 5, 0, 1, 1, 10},
        {"line above the top", 10, 10, 12, 1, 0, 0, 50},
    };
    for (const Case& c : cases) {
        GM_tag_t block = 0;
        ASSERT_EQ(GM_TEST_make_block(100, 60, 10, &block), GM_ERR_OK);
        const GM_tag_t top = opsfx::faceAt(block, 50, 30, 10);
        int status = -1;
        const std::vector<GM_tag_t> made =
            imprintOnFace(top, onFaceLine(c.x0, c.y0, c.z0, c.dx, c.dy, c.dz), c.length, &status);
        EXPECT_EQ(status, GM_ERR_OK) << c.what;
        EXPECT_TRUE(made.empty()) << c.what;
        EXPECT_EQ(opsfx::faces(block).size(), 6u) << c.what;
        EXPECT_EQ(onFaceEdgeCount(block), 12) << c.what;
    }
}

TEST(ImprintOnFace, RefusesBadTolerancesAndIntervals) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(100, 60, 10, &block), GM_ERR_OK);
    GM_tag_t top = opsfx::faceAt(block, 50, 30, 10);
    GM_tag_t line = onFaceLine(40, -10, 10, 0, 1, 0);
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    const GM_interval_t good{{0.0, 80.0}}, nanInterval{{0.0, std::nan("")}};
    EXPECT_EQ(GM_FACE_imprint_cus_on_face(1, &top, 1, &line, &good, std::nan(""), &options, nullptr),
              GM_ERR_bad_argument);
    EXPECT_EQ(GM_FACE_imprint_cus_on_face(1, &top, 1, &line, &nanInterval, 1e-7, &options, nullptr),
              GM_ERR_bad_argument);
    EXPECT_EQ(opsfx::faces(block).size(), 6u);
}

// A 40 x 20 rectangle on the plane y = 20, which touches a cylinder r 20 h 40
// along x = 0, imprinted along the face normals: each of its four lines
// makes one edge (the lines along x become 90 degree arcs, which a
// projection fitted at the default accuracy left off the face), and the
// lateral face is split in two: 4 faces, a valid body.
TEST(ImprintOnFace, LinesTangentToACylinderProjectOntoIt) {
    GM_tag_t cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(20, 40, &cylinder), GM_ERR_OK);
    struct Side {
        double x0, z0, dx, dz, length;
    };
    const Side sides[] = {{-20, 10, 1, 0, 40}, {20, 10, 0, 1, 20}, {20, 30, -1, 0, 40}, {-20, 30, 0, -1, 20}};
    std::vector<GM_tag_t> lines;
    std::vector<GM_interval_t> intervals;
    for (const Side& s : sides) {
        lines.push_back(onFaceLine(s.x0, 20, s.z0, s.dx, 0, s.dz));
        intervals.push_back(GM_interval_t{{0.0, s.length}});
    }
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    GM_imprint_normal_r_t* results = nullptr;
    ASSERT_EQ(GM_BODY_imprint_cus_normal(cylinder, 4, lines.data(), intervals.data(), 1e-5, &options, &results),
              GM_ERR_OK);
    ASSERT_NE(results, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i].n_entities, 1) << i;
    GM_imprint_normal_r_f(4, results);
    int faces = 0;
    GM_tag_t* f = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(cylinder, &faces, &f), GM_ERR_OK);
    GM_MEMORY_free(f);
    EXPECT_EQ(faces, 4);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(cylinder, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
}

// The same rectangle on the plane x = 20, across the lateral face's seam:
// the region comes as two faces, one each side of the seam, and the seam's
// piece between them (z 10 to 30) is an edge of both, so the two faces are
// neighbours. The seam's pieces above and below stay hidden: each is used
// twice by the one face around the region.
TEST(ImprintOnFace, RegionAcrossTheSeamIsTwoNeighbouringFaces) {
    GM_tag_t cylinder = 0;
    ASSERT_EQ(GM_TEST_make_cylinder(20, 40, &cylinder), GM_ERR_OK);
    struct Side {
        double y0, z0, dy, dz, length;
    };
    const Side sides[] = {{20, 10, 0, 1, 20}, {20, 30, -1, 0, 40}, {-20, 30, 0, -1, 20}, {-20, 10, 1, 0, 40}};
    std::vector<GM_tag_t> lines;
    std::vector<GM_interval_t> intervals;
    for (const Side& s : sides) {
        lines.push_back(onFaceLine(20, s.y0, s.z0, 0, s.dy, s.dz));
        intervals.push_back(GM_interval_t{{0.0, s.length}});
    }
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    GM_imprint_normal_r_t* results = nullptr;
    ASSERT_EQ(GM_BODY_imprint_cus_normal(cylinder, 4, lines.data(), intervals.data(), 1e-5, &options, &results),
              GM_ERR_OK);
    GM_imprint_normal_r_f(4, results);
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(cylinder, &n, &edges), GM_ERR_OK);
    int seamPieces = 0;
    for (int i = 0; i < n; ++i) {
        GM_box_t b{};
        ASSERT_EQ(GM_TOPOL_find_box(edges[i], &b), GM_ERR_OK);
        const bool onSeam = std::fabs(b.coord[0] - 20) < 1e-6 && std::fabs(b.coord[1]) < 1e-6 &&
                            std::fabs(b.coord[4]) < 1e-6;
        if (!onSeam) continue;
        ++seamPieces;
        EXPECT_NEAR(b.coord[2], 10, 1e-6);
        EXPECT_NEAR(b.coord[5], 30, 1e-6);
        int nf = 0;
        GM_tag_t* faces = nullptr;
        ASSERT_EQ(GM_EDGE_ask_faces(edges[i], &nf, &faces), GM_ERR_OK);
        EXPECT_EQ(nf, 2);
        if (nf == 2) {
            EXPECT_NE(faces[0], faces[1]);
        }
        GM_MEMORY_free(faces);
    }
    GM_MEMORY_free(edges);
    EXPECT_EQ(seamPieces, 1);
    GM_logical_t valid = 0;
    ASSERT_EQ(GM_TEST_check_body(cylinder, &valid), GM_ERR_OK);
    EXPECT_TRUE(valid);
}

// Pieces each on its own face go in with one split: a line across the top
// of a 100 x 60 x 10 block at x = 40 and one down the front at x = 70 split
// each face where it lies, each record holding the new edge on its own face;
// both faces keep their tags on one piece. A piece off its face changes
// nothing.
TEST(ImprintOnFace, PiecesOnTheirOwnFacesGoInWithOneSplit) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(100, 60, 10, &block), GM_ERR_OK);
    const GM_tag_t top = opsfx::faceAt(block, 50, 30, 10), front = opsfx::faceAt(block, 50, 0, 5);
    ASSERT_TRUE(top && front);
    const GM_tag_t faces[] = {top, front};
    const GM_tag_t lines[] = {onFaceLine(40, 0, 10, 0, 1, 0), onFaceLine(70, 0, 0, 0, 0, 1)};
    const GM_interval_t ivs[] = {{{0.0, 60.0}}, {{0.0, 10.0}}};
    GM_imprint_normal_r_t* results = nullptr;
    ASSERT_EQ(GM_FACE_imprint_pieces(2, faces, lines, ivs, &results), GM_ERR_OK);
    ASSERT_NE(results, nullptr);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(results[i].n_entities, 1) << i;
        const GM_tag_t edge = results[i].entities[0];
        EXPECT_NEAR(opsfx::amount(edge), i == 0 ? 60.0 : 10.0, 1e-7);
        int n = 0;
        GM_tag_t* around = nullptr;
        ASSERT_EQ(GM_EDGE_ask_faces(edge, &n, &around), GM_ERR_OK);
        std::vector<GM_tag_t> along(around, around + n);
        GM_MEMORY_free(around);
        // the edge parts the face it was put on into its two pieces
        std::sort(along.begin(), along.end());
        std::vector<GM_tag_t> pieces = i == 0 ? std::vector<GM_tag_t>{opsfx::faceAt(block, 20, 30, 10),
                                                                     opsfx::faceAt(block, 70, 30, 10)}
                                              : std::vector<GM_tag_t>{opsfx::faceAt(block, 35, 0, 5),
                                                                     opsfx::faceAt(block, 85, 0, 5)};
        std::sort(pieces.begin(), pieces.end());
        EXPECT_EQ(along, pieces) << i;
    }
    GM_imprint_normal_r_f(2, results);
    EXPECT_EQ(opsfx::faces(block).size(), 8u);
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 20, 30, 10)), 2400.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(opsfx::faceAt(block, 85, 0, 5)), 300.0, 1e-6);
    EXPECT_NEAR(opsfx::amount(block), 60000.0, 1e-6);
    EXPECT_EQ(opsfx::nFaults(block), 0);
    EXPECT_TRUE(opsfx::alive(top) && opsfx::alive(front));
    for (GM_tag_t l : lines) EXPECT_TRUE(opsfx::alive(l));  // the curves stay

    // a piece that does not lie on its face: refused, the body as it was
    const GM_tag_t side = opsfx::faceAt(block, 0, 30, 5);
    const GM_tag_t wrong[] = {side, front};
    const GM_tag_t again[] = {onFaceLine(10, 0, 10, 0, 1, 0), onFaceLine(30, 0, 0, 0, 0, 1)};
    EXPECT_EQ(GM_FACE_imprint_pieces(2, wrong, again, ivs, &results), GM_ERR_curve_not_on_surf);
    EXPECT_EQ(opsfx::faces(block).size(), 8u);
    EXPECT_EQ(GM_FACE_imprint_pieces(0, wrong, again, ivs, &results), GM_ERR_bad_argument);
}
