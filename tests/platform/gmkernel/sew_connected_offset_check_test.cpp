// Sewing sheets into one body per connected set of sheets, and offsets that check
// each face's image against its source (an offset past a radius fails).

#include <algorithm>
#include <cmath>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

constexpr double kSewGap = 1e-6;

// One sheet per face of a 40 x 30 x 20 block, in the order given by points
// on the faces.
std::vector<GM_tag_t> BlockFaceSheets(const std::vector<GM_vector_t>& on) {
    const GM_tag_t b = box(0, 0, 0, 40, 30, 20);
    std::vector<GM_tag_t> sheets;
    for (const GM_vector_t& p : on) {
        const GM_tag_t f = faceAt(b, p.coord[0], p.coord[1], p.coord[2]);
        GM_tag_t sheet = 0;
        EXPECT_EQ(GM_FACE_make_sheet_body(1, &f, &sheet), GM_ERR_OK);
        sheets.push_back(sheet);
    }
    return sheets;
}

std::vector<GM_tag_t> Edges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* a = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &a), GM_ERR_OK);
    return handed(n, a);
}

// Every edge of the sheet keeps its tag through the offset, each lying
// within reach of where it was (the offset moves it by the distance and may
// stretch it to meet its neighbours' images), and no edge is new.
void ExpectEdgesFollowTheOffset(GM_tag_t sheet, const std::vector<GM_tag_t>& before,
                                const std::vector<GM_vector_t>& centres, double reach) {
    std::vector<GM_tag_t> after = Edges(sheet), want = before;
    std::sort(after.begin(), after.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(after, want);
    for (size_t i = 0; i < before.size(); ++i) {
        const GM_vector_t c = centre(before[i]);
        EXPECT_LT(std::hypot(c.coord[0] - centres[i].coord[0], c.coord[1] - centres[i].coord[1],
                             c.coord[2] - centres[i].coord[2]),
                  reach)
            << "edge " << before[i];
    }
}

int SewnBodyType(GM_tag_t body) {
    int type = 0;
    EXPECT_EQ(GM_BODY_ask_type(body, &type), GM_ERR_OK);
    return type;
}

}  // namespace

TEST(SewConnected, ClosedFacesMakeOneSolidAndAFarSheetItsOwnBody) {
    const std::vector<GM_vector_t> six = {{20, 15, 20}, {20, 15, 0}, {0, 15, 10}, {40, 15, 10}, {20, 0, 10}, {20, 30, 10}};
    std::vector<GM_tag_t> sheets = BlockFaceSheets(six);
    const GM_tag_t firstFace = faces(sheets[0]).front();
    int n = 0;
    GM_tag_t* out = nullptr;
    ASSERT_EQ(GM_BODY_sew_connected((int)sheets.size(), sheets.data(), kSewGap, &n, &out), GM_ERR_OK);
    std::vector<GM_tag_t> bodies = handed(n, out);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], sheets[0]);
    EXPECT_EQ(SewnBodyType(bodies[0]), GM_BODY_type_solid);
    EXPECT_NEAR(amount(bodies[0]), 24000.0, 1e-6);
    EXPECT_EQ(faces(bodies[0]).size(), 6u);
    EXPECT_TRUE(contains(faces(bodies[0]), firstFace));
    for (size_t i = 1; i < sheets.size(); ++i) EXPECT_FALSE(alive(sheets[i]));
    EXPECT_EQ(nFaults(bodies[0]), 0);

    // Top and front share an edge; a sheet far away joins nothing. The far
    // one comes first, so the first body stands alone.
    std::vector<GM_tag_t> two = BlockFaceSheets({{20, 15, 20}, {20, 0, 10}});
    GM_tag_t far = 0;
    ASSERT_EQ(GM_TEST_make_sheet(5, 5, 0, &far), GM_ERR_OK);
    GM_tag_t moveFar = 0;
    ASSERT_EQ(GM_TEST_make_translation({500, 500, 500}, &moveFar), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(far, moveFar, 1e-6, nullptr, nullptr), GM_ERR_OK);
    const GM_tag_t inputs[] = {far, two[0], two[1]};
    ASSERT_EQ(GM_BODY_sew_connected(3, inputs, kSewGap, &n, &out), GM_ERR_OK);
    bodies = handed(n, out);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], far);
    EXPECT_NEAR(amount(bodies[0]), 25.0, 1e-9);
    EXPECT_EQ(SewnBodyType(bodies[1]), GM_BODY_type_sheet);
    EXPECT_NEAR(amount(bodies[1]), 40 * 30 + 40 * 20, 1e-6);
    EXPECT_EQ(faces(bodies[1]).size(), 2u);
}

TEST(SewConnected, RefusesSolidsAndRepeatsUnchanged) {
    std::vector<GM_tag_t> sheets = BlockFaceSheets({{20, 15, 20}});
    const GM_tag_t solid = box(100, 0, 0, 10, 10, 10);
    int n = 0;
    GM_tag_t* out = nullptr;
    const GM_tag_t withSolid[] = {sheets[0], solid};
    EXPECT_EQ(GM_BODY_sew_connected(2, withSolid, kSewGap, &n, &out), GM_ERR_bad_body_type);
    const GM_tag_t repeated[] = {sheets[0], sheets[0]};
    EXPECT_EQ(GM_BODY_sew_connected(2, repeated, kSewGap, &n, &out), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_sew_connected(1, sheets.data(), std::nan(""), &n, &out), GM_ERR_bad_argument);
    EXPECT_TRUE(alive(sheets[0]));
    EXPECT_TRUE(alive(solid));
    EXPECT_NEAR(amount(sheets[0]), 1200.0, 1e-6);
}

TEST(OffsetCheck, CylinderFaceOffsetsAndOffsetsPastItsRadiusFail) {
    struct Row {
        const char* name;
        double distance;
        bool ok;
        double area;
    };
    const double pi = std::acos(-1.0);
    const Row rows[] = {{"outward 2", 2.0, true, 2 * pi * 12 * 20},
                        {"inward 2", -2.0, true, 2 * pi * 8 * 20},
                        {"collapsing to the axis", -10.0, false, 0},
                        {"past the radius", -12.0, false, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        GM_tag_t cyl = 0;
        ASSERT_EQ(GM_TEST_make_cylinder(10, 20, &cyl), GM_ERR_OK);
        const GM_tag_t lateral = faceAt(cyl, 10, 0, 10);
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_FACE_make_sheet_body(1, &lateral, &sheet), GM_ERR_OK);
        const GM_tag_t face = faces(sheet).front();
        const double before = amount(sheet);
        // the two circles (the seam is no edge of the kernel)
        const std::vector<GM_tag_t> edges = Edges(sheet);
        std::vector<GM_vector_t> centres;
        for (GM_tag_t e : edges) centres.push_back(centre(e));
        const int err = GM_BODY_offset(sheet, r.distance, 1e-5, 1);
        if (r.ok) {
            ASSERT_EQ(err, GM_ERR_OK);
            EXPECT_NEAR(amount(sheet), r.area, 1e-6 * r.area);
            EXPECT_EQ(faces(sheet), std::vector<GM_tag_t>{face});
            EXPECT_EQ(nFaults(sheet), 0);
            EXPECT_EQ(edges.size(), 2u);
            ExpectEdgesFollowTheOffset(sheet, edges, centres, 2.5);
        } else {
            EXPECT_NE(err, GM_ERR_OK);
            EXPECT_NEAR(amount(sheet), before, 1e-9);  // unchanged
            GM_TOPOL_local_r_t report{};
            EXPECT_NE(GM_BODY_offset_2(sheet, r.distance, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
            EXPECT_EQ(report.status, GM_replace_failed);
        }
    }
}

// Edges keep their tags as the faces do.
TEST(OffsetCheck, OpenBoxOffsetsBothWays) {
    // Top and four sides of a 40 x 30 x 20 block: the open box.
    const GM_tag_t b = box(0, 0, 0, 40, 30, 20);
    const GM_tag_t picked[] = {faceAt(b, 20, 15, 20), faceAt(b, 0, 15, 10), faceAt(b, 40, 15, 10),
                               faceAt(b, 20, 0, 10), faceAt(b, 20, 30, 10)};
    for (double d : {2.0, -2.0}) {
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_FACE_make_sheet_body(5, picked, &sheet), GM_ERR_OK);
        const std::vector<GM_tag_t> edges = Edges(sheet);
        std::vector<GM_vector_t> centres;
        for (GM_tag_t e : edges) centres.push_back(centre(e));
        ASSERT_EQ(GM_BODY_offset(sheet, d, 1e-5, 1), GM_ERR_OK);
        EXPECT_NEAR(amount(sheet), d > 0 ? 4928.0 : 3168.0, 1e-6);
        EXPECT_EQ(faces(sheet).size(), 5u);
        // 4 around the top, 4 upright, 4 free along the bottom; an edge
        // taken for its neighbour would lie 10 or more away
        EXPECT_EQ(edges.size(), 12u);
        ExpectEdgesFollowTheOffset(sheet, edges, centres, 4.0);
    }
}

TEST(SewConnected, NoMergeEdgeKeepsCoplanarFacesApart) {
    // Two 5 x 5 sheets side by side sew into one sheet of two coplanar
    // faces; removing redundant topology merges them unless their shared
    // edge carries the no-merge attribute.
    for (bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked" : "unmarked");
        GM_tag_t a = 0, b = 0, shift = 0;
        ASSERT_EQ(GM_TEST_make_sheet(5, 5, 0, &a), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_sheet(5, 5, 0, &b), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_make_translation({5, 0, 0}, &shift), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(b, shift, 1e-6, nullptr, nullptr), GM_ERR_OK);
        const GM_tag_t both[] = {a, b};
        int n = 0;
        GM_tag_t* out = nullptr;
        ASSERT_EQ(GM_BODY_sew_connected(2, both, kSewGap, &n, &out), GM_ERR_OK);
        ASSERT_EQ(handed(n, out), std::vector<GM_tag_t>{a});
        ASSERT_EQ(faces(a).size(), 2u);
        GM_tag_t noMerge = 0;
        ASSERT_EQ(GM_ATTDEF_find("TRV/TYSA_EDGE_NO_MERGE", &noMerge), GM_ERR_OK);
        ASSERT_NE(noMerge, 0);
        if (marked) {
            int ne = 0;
            GM_tag_t* edges = nullptr;
            ASSERT_EQ(GM_BODY_ask_edges(a, &ne, &edges), GM_ERR_OK);
            for (GM_tag_t e : handed(ne, edges)) {
                int nf = 0;
                GM_tag_t* fs = nullptr;
                ASSERT_EQ(GM_EDGE_ask_faces(e, &nf, &fs), GM_ERR_OK);
                handed(nf, fs);
                GM_tag_t attrib = 0;
                if (nf == 2) {
                    ASSERT_EQ(GM_ATTRIB_create_empty(e, noMerge, &attrib), GM_ERR_OK);
                }
            }
        }
        ASSERT_EQ(GM_TOPOL_delete_redundant(a), GM_ERR_OK);
        EXPECT_EQ(faces(a).size(), marked ? 2u : 1u);
        EXPECT_NEAR(amount(a), 50.0, 1e-9);
    }
}
