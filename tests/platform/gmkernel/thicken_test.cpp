// Thickening of sheet bodies into solids: volumes, the sheet's face and
// edges surviving as one cap, the origins of the new faces, refusals.

#include "ops_fixture.h"

#include <gmkernel/gm_thicken.h>
#include <gmkernel/testkit.h>

#include <cmath>
#include <limits>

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
// would answer a valid solid of the wrong volume there, so the sheet takes
// the general construction. Inwards by 0.5 on a 10 x 10 x 1 box: the two
// slabs 10 x 10 x 0.5 and 10 x 1 x 0.5 less their shared 10 x 0.5 x 0.5,
// 52.5; both sheet faces and their edges keep their tags on the cap.
TEST(Thicken, ASheetWithACreaseTakesTheGeneralConstruction) {
    const GM_tag_t b = box(0, 0, 0, 10, 10, 1);
    const GM_tag_t two[2] = {faceAt(b, 5, 5, 1), faceAt(b, 5, 0, 0.5)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
    const std::vector<GM_tag_t> before = faces(sheet), edgesBefore = ThickenEdges(sheet);
    ASSERT_EQ(before.size(), 2u);
    int n = 0;
    GM_tag_t *o = nullptr, *f = nullptr;
    ASSERT_EQ(GM_BODY_thicken(sheet, 0.0, 0.5, 1e-6, nullptr, &n, &o, &f), GM_ERR_OK);
    const std::vector<GM_tag_t> origins = handed(n, o), made = handed(n, f);
    EXPECT_NEAR(amount(sheet), 52.5, 1e-6);
    EXPECT_EQ(faces(sheet).size(), 10u);
    EXPECT_EQ(nFaults(sheet), 0);
    for (GM_tag_t face : before) EXPECT_TRUE(contains(faces(sheet), face));
    for (GM_tag_t e : edgesBefore) EXPECT_TRUE(contains(ThickenEdges(sheet), e));
    // Two offset caps and six side faces, one per free edge of the sheet.
    ASSERT_EQ(n, 8);
    int fromFaces = 0;
    for (GM_tag_t origin : origins) fromFaces += contains(before, origin) ? 1 : 0;
    EXPECT_EQ(fromFaces, 2);
}

// ---- the general thickening with its tracking -------------------------------------

namespace {

struct Thicken3Case {
    const char* name;
    int shape;  // 0: top of a box, 1: top and front, 2: a cylinder's side, 3: a box's whole shell
    double front, back;
    double volume;
    size_t faces;
    int shells;
};

constexpr double kThk3Pi = 3.14159265358979323846;

// The sheet of a case: copies of faces of a 40 x 30 x 20 box (10 high for
// the single top face) or of a cylinder r 10, h 20.
GM_tag_t Thicken3Sheet(int shape) {
    std::vector<GM_tag_t> chosen;
    if (shape == 2) {
        GM_tag_t cyl = 0;
        EXPECT_EQ(GM_TEST_make_cylinder(10, 20, &cyl), GM_ERR_OK);
        chosen.push_back(faceAt(cyl, 10, 0, 10));
    } else {
        const GM_tag_t b = box(0, 0, 0, 40, 30, shape == 0 ? 10 : 20);
        if (shape == 3) chosen = faces(b);
        else chosen.push_back(faceAt(b, 20, 15, shape == 0 ? 10 : 20));
        if (shape == 1) chosen.push_back(faceAt(b, 20, 0, 10));
    }
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_FACE_make_sheet_body(static_cast<int>(chosen.size()), chosen.data(), &sheet), GM_ERR_OK);
    return sheet;
}

int Thicken3Shells(GM_tag_t body) {
    int n = 0;
    GM_tag_t* s = nullptr;
    EXPECT_EQ(GM_BODY_ask_shells(body, &n, &s), GM_ERR_OK);
    return static_cast<int>(handed(n, s).size());
}

}  // namespace

// Volumes by hand: 40 x 30 x 5 = 6,000 both ways; top and front of the
// 20-high box out by 2: 2,400 + 1,600 + the 40 x 2 x 2 corner, 4,160; the
// cylinder's side out by 2: pi (12^2 - 10^2) 20 = 880 pi; the box's shell
// out by 2: 44 x 34 x 24 - 24,000 = 11,904 around a closed void.
TEST(Thicken3, SheetsOfEveryKindBecomeTheSolidBetweenTheirOffsets) {
    const Thicken3Case cases[] = {
        {"top face, front only", 0, 5.0, 0.0, 6000.0, 6, 1},
        {"top face, back only", 0, 0.0, 5.0, 6000.0, 6, 1},
        {"top face, both ways", 0, 2.5, 2.5, 6000.0, 6, 1},
        {"top and front, out", 1, 2.0, 0.0, 4160.0, 10, 1},
        {"cylinder side, out", 2, 2.0, 0.0, 880.0 * kThk3Pi, 4, 1},
        {"closed shell, out", 3, 2.0, 0.0, 11904.0, 12, 2},
    };
    for (const Thicken3Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GM_tag_t sheet = Thicken3Sheet(c.shape);
        const std::vector<GM_tag_t> sheetFaces = faces(sheet), sheetEdges = ThickenEdges(sheet);
        GM_track_r_t tracking{};
        GM_TOPOL_local_r_t report{};
        const GM_BODY_thicken_o_t options = GM_BODY_thicken_o_default();
        ASSERT_EQ(GM_BODY_thicken_3(sheet, c.front, c.back, 1e-6, &options, &tracking, &report), GM_ERR_OK);
        EXPECT_EQ(report.status, GM_replace_done);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_solid);
        EXPECT_NEAR(amount(sheet), c.volume, 1e-6 * c.volume);
        EXPECT_EQ(faces(sheet).size(), c.faces);
        EXPECT_EQ(Thicken3Shells(sheet), c.shells);
        EXPECT_EQ(nFaults(sheet), 0);
        for (GM_tag_t f : sheetFaces) EXPECT_TRUE(contains(faces(sheet), f));
        // One created record per new face and source: each sheet face's cap,
        // and every other new face grown from a sheet edge.
        std::vector<GM_tag_t> products;
        int fromFaces = 0;
        for (int i = 0; i < tracking.n_entries; ++i) {
            const GM_track_entry_t& e = tracking.entries[i];
            EXPECT_EQ(e.track, GM_track_created);
            ASSERT_EQ(e.n_originals, 1);
            ASSERT_EQ(e.n_products, 1);
            EXPECT_FALSE(contains(sheetFaces, e.products[0]));
            if (contains(sheetFaces, e.originals[0])) ++fromFaces;
            else EXPECT_TRUE(contains(sheetEdges, e.originals[0]));
            if (!contains(products, e.products[0])) products.push_back(e.products[0]);
        }
        EXPECT_EQ(fromFaces, static_cast<int>(sheetFaces.size()));
        EXPECT_EQ(products.size() + sheetFaces.size(), c.faces);
        GM_track_r_f(&tracking);
    }
}

// Attributes of the sheet reach what grows from it: the side face of an
// edge, the cap of a face, and the new edges between them.
TEST(Thicken3, NewTopologyTakesTheAttributesOfItsSource) {
    GM_tag_t def = 0;
    GM_ATTDEF_find("thicken3 source", &def);
    if (!def) {
        const int fields[] = {GM_ATTDEF_field_int};
        GM_ATTDEF_sf_t sf{"thicken3 source", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
        ASSERT_EQ(GM_ATTDEF_create(&sf, &def), GM_ERR_OK);
    }
    auto mark = [&](GM_tag_t owner, int value) {
        GM_tag_t a = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(owner, def, &a), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &value), GM_ERR_OK);
    };
    auto valueOn = [&](GM_tag_t owner) {
        GM_tag_t a = 0;
        if (GM_ENTITY_ask_first_attrib(owner, def, &a) != GM_ERR_OK || !a) return -1;
        int n = 0;
        int* v = nullptr;
        if (GM_ATTRIB_ask_ints(a, 0, &n, &v) != GM_ERR_OK) return -1;
        const int value = n == 1 ? v[0] : -1;
        GM_MEMORY_free(v);
        return value;
    };
    const GM_tag_t sheet = Thicken3Sheet(0);
    const GM_tag_t face = faces(sheet).front();
    mark(face, 1000);
    for (GM_tag_t e : ThickenEdges(sheet)) mark(e, static_cast<int>(e));
    int nv = 0;
    GM_tag_t* v = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(sheet, &nv, &v), GM_ERR_OK);
    for (GM_tag_t vertex : handed(nv, v)) mark(vertex, static_cast<int>(vertex));
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    ASSERT_EQ(GM_BODY_thicken_3(sheet, 0.0, 5.0, 1e-6, nullptr, &tracking, &report), GM_ERR_OK);
    ASSERT_EQ(tracking.n_entries, 5);
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& e = tracking.entries[i];
        EXPECT_EQ(valueOn(e.products[0]), e.originals[0] == face ? 1000 : e.originals[0]);
    }
    // Every edge of the solid carries a value: the sheet's own, a sheet
    // edge's on the far cap, a sheet vertex's along the sides.
    for (GM_tag_t e : ThickenEdges(sheet)) EXPECT_NE(valueOn(e), -1);
    GM_track_r_f(&tracking);
}

// Refusals and failures leave the sheet as it was: bad numbers, a solid, an
// option record of another version, and a failure a test asks for.
TEST(Thicken3, RefusalsLeaveTheSheet) {
    const GM_tag_t sheet = Thicken3Sheet(1);
    const std::vector<GM_tag_t> before = faces(sheet);
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[][2] = {{0, 0}, {-1, 2}, {std::nan(""), 1}, {0, inf}};
    for (const auto& d : bad)
        EXPECT_EQ(GM_BODY_thicken_3(sheet, d[0], d[1], 1e-6, nullptr, &tracking, &report), GM_ERR_bad_argument);
    GM_BODY_thicken_o_t older = GM_BODY_thicken_o_default();
    older.o_t_version = 6;
    EXPECT_EQ(GM_BODY_thicken_3(sheet, 1, 0, 1e-6, &older, &tracking, &report), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_thicken_3(box(0, 0, 0, 1, 1, 1), 1, 0, 1e-6, nullptr, &tracking, &report), GM_ERR_bad_body_type);
    ASSERT_EQ(GM_TEST_fail_next("GM_BODY_thicken_3", 2, GM_ERR_sweep_failed), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_thicken_3(sheet, 0, 0, 1e-6, nullptr, &tracking, &report), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BODY_thicken_3(sheet, 1, 0, 1e-6, nullptr, &tracking, &report), GM_ERR_sweep_failed);
    EXPECT_EQ(report.status, GM_replace_failed);
    EXPECT_EQ(tracking.n_entries, 0);
    EXPECT_EQ(faces(sheet), before);
    int type = 0;
    ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    // The failure was used up: the next call thickens.
    EXPECT_EQ(GM_BODY_thicken_3(sheet, 1, 0, 1e-6, nullptr, &tracking, &report), GM_ERR_OK);
    GM_track_r_f(&tracking);
}

// Two neighbouring side walls of a regular prism (R 10, h 5) thickened by
// front outward and back inward: the mitred band between the offsets,
// h ((f + b) 2s + tan(a / 2) (f^2 - b^2)) with s = 2R sin(pi / n) and the
// turn a = 2 pi / n at the corner; the corner filled once.
TEST(Thicken, ARibbonWithASharpCornerBecomesTheMitredBandBetweenItsOffsets) {
    struct RibbonCase {
        int sides;
        double front, back;
    };
    const double pi = 3.14159265358979323846, r = 10, h = 5;
    for (const RibbonCase c : {RibbonCase{4, 1, 1}, RibbonCase{4, 0, 2}, RibbonCase{4, 2, 0}, RibbonCase{4, 0.5, 1.5},
                               RibbonCase{3, 1, 1}, RibbonCase{3, 0.5, 1.5}, RibbonCase{6, 1, 1}, RibbonCase{6, 2, 0},
                               RibbonCase{8, 0.5, 1.5}}) {
        SCOPED_TRACE(testing::Message() << c.sides << " sides, front " << c.front << ", back " << c.back);
        GM_tag_t prism = 0;
        ASSERT_EQ(GM_TEST_make_prism(c.sides, r, h, &prism), GM_ERR_OK);
        const double apothem = r * std::cos(pi / c.sides), s = 2 * r * std::sin(pi / c.sides);
        GM_tag_t two[2];
        for (int k = 0; k < 2; ++k) {
            const double at = pi * (2 * k + 1) / c.sides;
            two[k] = faceAt(prism, apothem * std::cos(at), apothem * std::sin(at), h / 2);
        }
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_FACE_make_sheet_body(2, two, &sheet), GM_ERR_OK);
        int n = 0;
        GM_tag_t *o = nullptr, *f = nullptr;
        ASSERT_EQ(GM_BODY_thicken(sheet, c.front, c.back, 1e-6, nullptr, &n, &o, &f), GM_ERR_OK);
        handed(n, o);
        handed(n, f);
        const double turn = 2 * pi / c.sides;
        EXPECT_NEAR(amount(sheet),
                    h * ((c.front + c.back) * 2 * s + std::tan(turn / 2) * (c.front * c.front - c.back * c.back)),
                    1e-6);
        EXPECT_EQ(faces(sheet).size(), 10u);
        EXPECT_EQ(nFaults(sheet), 0);
    }
}

// A ribbon whose profile turns back on itself (walls at x = 0 and y = 0
// meeting at a right angle, then back along y = 0 from x = 10 to 4), 5 high,
// thickened 1 each side: its pieces between the folds thickened each on its
// own and united, the mitred L of 2 (10 + 10) once, 200; the sheet's three
// faces keep their tags (the two along y = 0 end on opposite sides).
TEST(Thicken, ARibbonFoldedBackOnItselfBecomesTheUnionOfItsPieces) {
    const GM_vector_t points[4] = {{{0, 10, 0}}, {{0, 0, 0}}, {{10, 0, 0}}, {{4, 0, 0}}};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_TEST_make_polyline(4, points, &sheet), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_sweep(sheet, GM_vector_t{{0, 0, 5}}, nullptr), GM_ERR_OK);
    const std::vector<GM_tag_t> before = faces(sheet);
    ASSERT_EQ(before.size(), 3u);
    int n = 0;
    GM_tag_t *o = nullptr, *f = nullptr;
    ASSERT_EQ(GM_BODY_thicken(sheet, 1.0, 1.0, 1e-6, nullptr, &n, &o, &f), GM_ERR_OK);
    handed(n, o);
    handed(n, f);
    EXPECT_NEAR(amount(sheet), 200.0, 1e-6);
    EXPECT_EQ(nFaults(sheet), 0);
    EXPECT_EQ(faces(sheet).size(), 8u);
    int surviving = 0;
    for (GM_tag_t face : before) surviving += contains(faces(sheet), face) ? 1 : 0;
    EXPECT_EQ(surviving, 3);
}
