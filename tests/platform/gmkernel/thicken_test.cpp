// Thickening of sheet bodies into solids: volumes, the sheet's face and
// edges surviving as one cap, the origins of the new faces, refusals.

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// A 10 x 10 sheet at z = 1: a copy of the top face of a 10 x 10 x 1 box.
GM_tag_t Sheet() {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t top = faceAt(b, 5, 5, 1);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
    return sheet;
}

std::vector<GM_tag_t> ThickenEdges(GM_tag_t body) {
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &e), GM_ERR_OK);
    return handed(n, e);
}

struct Case {
    const char* name;
    double front, back;
    double zLow, zHigh;
};

TEST(Thicken, SheetBecomesASolidBetweenItsOffsets) {
    const Case cases[] = {{"back only", 0.0, 1.5, -0.5, 1.0}, {"both sides", 0.75, 0.75, 0.25, 1.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t sheet = Sheet();
        const GM_tag_t sheetFace = faces(sheet).front();
        const std::vector<GM_tag_t> sheetEdges = ThickenEdges(sheet);
        int n = 0;
        GM_tag_t *origins = nullptr, *made = nullptr;
        ASSERT_EQ(GM_BODY_thicken(sheet, c.front, c.back, 1e-6, nullptr, &n, &origins, &made), GM_ERR_OK);
        const std::vector<GM_tag_t> o = handed(n, origins), f = handed(n, made);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_NEAR(amount(sheet), 150.0, 1e-6);
        EXPECT_EQ(faces(sheet).size(), 6u);
        EXPECT_EQ(nFaults(sheet), 0);
        GM_box_t bx{};
        ASSERT_EQ(GM_TOPOL_find_box(sheet, &bx), GM_ERR_OK);
        EXPECT_NEAR(bx.coord[2], c.zLow, 1e-6);
        EXPECT_NEAR(bx.coord[5], c.zHigh, 1e-6);
        // The sheet's face and edges keep their tags (on the front cap).
        EXPECT_TRUE(contains(faces(sheet), sheetFace));
        for (GM_tag_t e : sheetEdges) EXPECT_TRUE(contains(ThickenEdges(sheet), e));
        // Four side faces from the four edges and one offset cap from the face.
        ASSERT_EQ(n, 5);
        int fromEdges = 0, fromFace = 0;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(contains(faces(sheet), f[size_t(i)]));
            EXPECT_NE(f[size_t(i)], sheetFace);
            if (contains(sheetEdges, o[size_t(i)])) ++fromEdges;
            if (o[size_t(i)] == sheetFace) ++fromFace;
        }
        EXPECT_EQ(fromEdges, 4);
        EXPECT_EQ(fromFace, 1);
    }
}

TEST(Thicken, RefusesSolidsAndBadDistances) {
    const GM_tag_t solid = box(0, 0, 0, 1, 1, 1);
    int n = 0;
    GM_tag_t *o = nullptr, *f = nullptr;
    EXPECT_EQ(GM_BODY_thicken(solid, 0.0, 1.0, 1e-6, nullptr, &n, &o, &f), GM_ERR_bad_body_type);
    const GM_tag_t sheet = Sheet();
    EXPECT_EQ(GM_BODY_thicken(sheet, 0.0, 0.0, 1e-6, nullptr, &n, &o, &f), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_thicken(sheet, -1.0, 2.0, 1e-6, nullptr, &n, &o, &f), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_thicken(sheet, 0.0, std::nan(""), 1e-6, nullptr, &n, &o, &f), GM_ERR_bad_argument);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(n, 0);
}

}  // namespace

// Two sheets sewn across a gap meet at an edge as loose as the gap. The
// precisions of a list of edges of two such bodies, reset in one call, are
// those each edge gets when reset alone; every tag stays and the bodies stay
// valid. A list with an entity that is no edge changes nothing.
TEST(Thicken, PrecisionListResetsEdgesOfSeveralBodies) {
    auto sewn = [] {
        const GM_tag_t right = box(10.0001, 0, 0, 10, 10, 1);
        GM_tag_t top = faceAt(right, 15, 5, 1), sheet = 0;
        EXPECT_EQ(GM_FACE_make_sheet_body(1, &top, &sheet), GM_ERR_OK);
        GM_tag_t bodies[2] = {Sheet(), sheet}, body = 0, *unsewn = nullptr;
        int n = 0;
        EXPECT_EQ(GM_BODY_sew_bodies(2, bodies, 1e-3, &body, &n, &unsewn), GM_ERR_OK);
        handed(n, unsewn);
        return body;
    };
    auto precisions = [](const std::vector<GM_tag_t>& edges) {
        std::vector<double> p;
        for (GM_tag_t e : edges) {
            double v = 0;
            EXPECT_EQ(GM_EDGE_ask_precision(e, &v), GM_ERR_OK);
            p.push_back(v);
        }
        return p;
    };
    const GM_tag_t one = sewn(), two = sewn(), alone = sewn();
    const std::vector<GM_tag_t> e1 = ThickenEdges(one), e2 = ThickenEdges(two), ea = ThickenEdges(alone);
    ASSERT_EQ(e1.size(), 7u);
    const std::vector<double> before = precisions(e1);
    ASSERT_GT(*std::max_element(before.begin(), before.end()), 1e-5);

    std::vector<GM_tag_t> both = e1;
    both.insert(both.end(), e2.begin(), e2.end());
    std::vector<GM_tag_t> bad = both;
    bad.push_back(one);
    EXPECT_EQ(GM_EDGE_reset_precision_list(static_cast<int>(bad.size()), bad.data(), nullptr), GM_ERR_wrong_class);
    EXPECT_EQ(precisions(e1), before);
    EXPECT_EQ(GM_EDGE_reset_precision_list(-1, both.data(), nullptr), GM_ERR_bad_argument);

    std::vector<int> results(both.size(), 0);
    ASSERT_EQ(GM_EDGE_reset_precision_list(static_cast<int>(both.size()), both.data(), results.data()), GM_ERR_OK);
    EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](int r) { return r == GM_RESULT_precision_reset; }));
    for (GM_tag_t e : ea) {
        int r = 0;
        ASSERT_EQ(GM_EDGE_reset_precision(e, &r), GM_ERR_OK);
    }
    const std::vector<double> alonePrecisions = precisions(ea);
    for (GM_tag_t body : {one, two}) {
        const std::vector<GM_tag_t> now = ThickenEdges(body);
        EXPECT_EQ(now, body == one ? e1 : e2);
        const std::vector<double> p = precisions(now);
        ASSERT_EQ(p.size(), alonePrecisions.size());
        for (size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(p[i], alonePrecisions[i], 1e-12);
        EXPECT_EQ(faces(body).size(), 2u);
        EXPECT_EQ(nFaults(body), 0);
    }
    EXPECT_EQ(GM_EDGE_reset_precision_list(0, nullptr, nullptr), GM_ERR_OK);
}

// The top and front faces of a box meet at a right angle: the simple offset
// would answer a valid solid of the wrong volume there, so the sheet is
// refused and left as it was.
TEST(Thicken, ASheetWithACreaseIsRefused) {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t two[2] = {faceAt(b, 5, 5, 1), faceAt(b, 5, 0, 0.5)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
    ASSERT_EQ(faces(sheet).size(), 2u);
    const std::vector<GM_tag_t> before = faces(sheet);
    int n = 0;
    GM_tag_t *o = nullptr, *f = nullptr;
    EXPECT_EQ(GM_BODY_thicken(sheet, 0.0, 0.5, 1e-6, nullptr, &n, &o, &f), GM_ERR_sweep_failed);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(faces(sheet), before);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
}
