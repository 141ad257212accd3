// Wrapped curves imprinted on a one-face sheet of a cylinder's side in one
// call give the same sheet as the curves imprinted one at a time: the same
// faces, edges and lengths, and each curve's products its final pieces.
#include "ops_fixture.h"

#include "gmkernel/gm.h"
#include "gmkernel/gm_pick.h"
#include "gmkernel/gm_wrap.h"

#include <numbers>

namespace {

constexpr double kWiMm = 1e-3;
constexpr double kWiFit = 1e-6;

GM_vector_t WiV(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

struct WiCurve {
    int curve = 0;
    GM_interval_t interval{};
    double length = 0;  // mm
};

std::vector<double> WiSortedLengths(GM_tag_t body) {
    std::vector<double> out;
    int n = 0;
    GM_tag_t* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    for (GM_tag_t e : opsfx::handed(n, edges)) out.push_back(opsfx::amount(e) / kWiMm);
    std::sort(out.begin(), out.end());
    return out;
}

size_t WiEdgeCount(GM_tag_t body) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    EXPECT_EQ(GM_BODY_ask_edges(body, &n, &edges), GM_ERR_OK);
    GM_MEMORY_free(edges);
    return static_cast<size_t>(n);
}

}  // namespace

TEST(WrapImprint, OneCallMatchesOneCurveAtATime) {
    GM_CYL_sf_t cyl{{WiV(0, 0, 0), WiV(0, 0, 1), WiV(1, 0, 0)}, 20 * kWiMm};
    GM_tag_t solid = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&cyl, GM_interval_t{{0, 40 * kWiMm}}, &solid), GM_ERR_OK);
    GM_tag_t side = 0, surface = 0;
    for (GM_tag_t f : opsfx::faces(solid)) {
        GM_tag_t s = 0;
        int cls = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &cls) == GM_ERR_OK && cls == GM_CLASS_cyl)
            side = f, surface = s;
    }
    ASSERT_NE(side, 0);
    // A sheet touching the side along y = 20, away from the seam: sketch
    // point (a, b) lies at (a, 20, b). A 10 x 6 rectangle, a line crossing
    // both its upright sides, a 45 degree line and a circle of radius 3.
    const GM_axis2_t plane{WiV(0, 20 * kWiMm, 0), WiV(0, 1, 0), WiV(1, 0, 0)};
    const auto line = [](double a0, double b0, double a1, double b1) {
        const double length = std::hypot(a1 - a0, b1 - b0);
        GM_LINE_sf_t sf{{WiV(a0 * kWiMm, 20 * kWiMm, b0 * kWiMm), WiV((a1 - a0) / length, 0, (b1 - b0) / length)}};
        int c = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
        return std::make_pair(c, GM_interval_t{{0, length * kWiMm}});
    };
    std::vector<std::pair<int, GM_interval_t>> sketch = {
        line(0, 10, 10, 10), line(10, 10, 10, 16), line(10, 16, 0, 16), line(0, 16, 0, 10),
        line(-1, 13, 14, 13), line(-12, 5, -2, 15)};
    GM_CIRCLE_sf_t circle{{WiV(-6 * kWiMm, 20 * kWiMm, 28 * kWiMm), WiV(0, 1, 0), WiV(1, 0, 0)}, 3 * kWiMm};
    int c = 0;
    ASSERT_EQ(GM_CIRCLE_create(&circle, &c), GM_ERR_OK);
    sketch.emplace_back(c, GM_interval_t{{0, 2 * std::numbers::pi}});
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    std::vector<double> lengths;
    for (const auto& [curve, t] : sketch) {
        int wrapped = 0, status = -1;
        GM_interval_t wt{};
        ASSERT_EQ(GM_SURF_wrap_planar_curve(surface, &plane, curve, t, kWiFit, &wrapped, &wt, &status), GM_ERR_OK);
        ASSERT_EQ(status, GM_WRAP_status_ok);
        double length = 0;
        ASSERT_EQ(GM_CURVE_find_length(wrapped, wt, &length), GM_ERR_OK);
        curves.push_back(wrapped);
        intervals.push_back(wt);
        lengths.push_back(length / kWiMm);
    }
    const int n = static_cast<int>(curves.size());
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};

    GM_tag_t together = 0, apart = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &side, &together), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &side, &apart), GM_ERR_OK);
    GM_imprint_normal_r_t* all = nullptr;
    ASSERT_EQ(GM_BODY_imprint_cus_normal(together, n, curves.data(), intervals.data(), kWiFit, &options, &all),
              GM_ERR_OK);
    ASSERT_NE(all, nullptr);
    for (int i = 0; i < n; ++i) {
        GM_imprint_normal_r_t* one = nullptr;
        ASSERT_EQ(GM_BODY_imprint_cus_normal(apart, 1, &curves[static_cast<size_t>(i)],
                                             &intervals[static_cast<size_t>(i)], kWiFit, &options, &one),
                  GM_ERR_OK);
        double sum = 0;
        for (int k = 0; k < one[0].n_entities; ++k) sum += opsfx::amount(one[0].entities[k]) / kWiMm;
        EXPECT_NEAR(sum, lengths[static_cast<size_t>(i)], 1e-6) << i;
        GM_imprint_normal_r_f(1, one);
    }
    // Each curve's products are its final pieces: alive, and together the
    // whole wrapped curve. The long line is cut in three, the rectangle's
    // upright sides in two.
    const std::vector<int> pieces = {1, 2, 1, 2, 3, 1, 1};
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        double sum = 0;
        for (int k = 0; k < all[i].n_entities; ++k) {
            EXPECT_TRUE(opsfx::alive(all[i].entities[k]));
            sum += opsfx::amount(all[i].entities[k]) / kWiMm;
        }
        EXPECT_EQ(all[i].n_entities, pieces[static_cast<size_t>(i)]);
        EXPECT_NEAR(sum, lengths[static_cast<size_t>(i)], 1e-6);
    }
    GM_imprint_normal_r_f(n, all);
    EXPECT_EQ(opsfx::faces(together).size(), opsfx::faces(apart).size());
    EXPECT_EQ(opsfx::faces(together).size(), 4u);  // the side, the rectangle's two halves, the circle's disc
    const std::vector<double> a = WiSortedLengths(together), b = WiSortedLengths(apart);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-6) << i;
    // The side's area, 2 pi 20 40, kept by the faces of either sheet.
    for (GM_tag_t body : {together, apart}) {
        double area = 0;
        for (GM_tag_t f : opsfx::faces(body)) area += opsfx::amount(f);
        EXPECT_NEAR(area / (kWiMm * kWiMm), 2 * std::numbers::pi * 20 * 40, 1e-6);
    }
    for (GM_tag_t body : {together, apart}) {
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

// On a sheet of two faces (a block's top and front) the curves go in one
// after another; each curve's record still names its final pieces: a line
// across the top cut by a later line across it lists both halves, the later
// one both of its own, a line on the front its one edge; the sheet is the
// one the curves make one at a time. (Curves imprinted where they lie: the
// normal imprint would also project each line onto the other face's rim.)
TEST(WrapImprint, RecordsOnASheetOfSeveralFacesFollowLaterCuts) {
    const GM_tag_t block = opsfx::box(0, 0, 0, 40 * kWiMm, 30 * kWiMm, 20 * kWiMm);
    const GM_tag_t faces[2] = {opsfx::faceAt(block, 20 * kWiMm, 15 * kWiMm, 20 * kWiMm),
                               opsfx::faceAt(block, 20 * kWiMm, 0, 10 * kWiMm)};
    const auto line = [](GM_vector_t a, GM_vector_t b) {
        const double length = std::hypot(b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]);
        GM_LINE_sf_t sf{{a, WiV((b.coord[0] - a.coord[0]) / length, (b.coord[1] - a.coord[1]) / length,
                                (b.coord[2] - a.coord[2]) / length)}};
        int c = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
        return std::make_pair(c, GM_interval_t{{0, length}});
    };
    const double z = 20 * kWiMm;
    const std::vector<std::pair<int, GM_interval_t>> sketch = {
        line(WiV(0, 15 * kWiMm, z), WiV(40 * kWiMm, 15 * kWiMm, z)),                   // across the top, 40
        line(WiV(20 * kWiMm, 0, z), WiV(20 * kWiMm, 30 * kWiMm, z)),                   // across it, 30
        line(WiV(10 * kWiMm, 0, 10 * kWiMm), WiV(30 * kWiMm, 0, 10 * kWiMm))};         // on the front, 20
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    for (const auto& [c, t] : sketch) curves.push_back(c), intervals.push_back(t);
    const int n = static_cast<int>(curves.size());
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    GM_tag_t together = 0, apart = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, faces, &together), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_make_sheet_body(2, faces, &apart), GM_ERR_OK);
    GM_imprint_normal_r_t* all = nullptr;
    const auto sheetFaces = [](GM_tag_t body) { return opsfx::faces(body); };
    std::vector<GM_tag_t> on = sheetFaces(together);
    ASSERT_EQ(GM_FACE_imprint_cus_on_face(static_cast<int>(on.size()), on.data(), n, curves.data(), intervals.data(),
                                          kWiFit, &options, &all),
              GM_ERR_OK);
    ASSERT_NE(all, nullptr);
    for (int i = 0; i < n; ++i) {
        GM_imprint_normal_r_t* one = nullptr;
        on = sheetFaces(apart);
        ASSERT_EQ(GM_FACE_imprint_cus_on_face(static_cast<int>(on.size()), on.data(), 1,
                                              &curves[static_cast<size_t>(i)], &intervals[static_cast<size_t>(i)],
                                              kWiFit, &options, &one),
                  GM_ERR_OK);
        GM_imprint_normal_r_f(1, one);
    }
    const std::vector<int> pieces = {2, 2, 1};
    const std::vector<double> lengths = {40, 30, 20};
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        double sum = 0;
        for (int k = 0; k < all[i].n_entities; ++k) {
            EXPECT_TRUE(opsfx::alive(all[i].entities[k]));
            sum += opsfx::amount(all[i].entities[k]) / kWiMm;
        }
        EXPECT_EQ(all[i].n_entities, pieces[static_cast<size_t>(i)]);
        EXPECT_NEAR(sum, lengths[static_cast<size_t>(i)], 1e-9);
    }
    GM_imprint_normal_r_f(n, all);
    EXPECT_EQ(opsfx::faces(together).size(), 5u);  // the top in four, the front whole
    EXPECT_EQ(opsfx::faces(apart).size(), opsfx::faces(together).size());
    const std::vector<double> a = WiSortedLengths(together), b = WiSortedLengths(apart);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << i;
    for (GM_tag_t body : {together, apart}) {
        double area = 0;
        for (GM_tag_t f : opsfx::faces(body)) area += opsfx::amount(f);
        EXPECT_NEAR(area / (kWiMm * kWiMm), 40 * 30 + 40 * 20, 1e-6);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}

// Curves lying along the hidden seam of a cylinder's side (the circle
// starts at +x, so the seam is the line x = 20, y = 0): the seam, or the
// stretch of it the curve covers, becomes an edge of the sheet and is the
// curve's product, whether the curves go in together or one at a time.
TEST(WrapImprint, CurveAlongTheSeamKeepsItAsAnEdge) {
    GM_CYL_sf_t cyl{{WiV(0, 0, 0), WiV(0, 0, 1), WiV(1, 0, 0)}, 20 * kWiMm};
    GM_tag_t solid = 0;
    ASSERT_EQ(GM_BODY_create_solid_cyl(&cyl, GM_interval_t{{0, 40 * kWiMm}}, &solid), GM_ERR_OK);
    GM_tag_t side = 0;
    for (GM_tag_t f : opsfx::faces(solid)) {
        GM_tag_t s = 0;
        int cls = 0;
        if (GM_FACE_ask_surf(f, &s) == GM_ERR_OK && GM_ENTITY_ask_class(s, &cls) == GM_ERR_OK && cls == GM_CLASS_cyl)
            side = f;
    }
    ASSERT_NE(side, 0);
    const auto upright = [](double y, double z0, double z1) {
        const double x = std::sqrt(20.0 * 20.0 - y * y);
        GM_LINE_sf_t sf{{WiV(x * kWiMm, y * kWiMm, z0 * kWiMm), WiV(0, 0, 1)}};
        int c = 0;
        EXPECT_EQ(GM_LINE_create(&sf, &c), GM_ERR_OK);
        return std::make_pair(c, GM_interval_t{{0, (z1 - z0) * kWiMm}});
    };
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
    struct Case {
        const char* what;
        double z0, z1;  // the line on the seam
        bool beside;    // a line at y = 5 too
        bool together;  // the curves in one call
    };
    const std::vector<Case> cases = {
        {"a stretch of the seam with a line beside it, together", 10, 30, true, true},
        {"a stretch of the seam with a line beside it, one at a time", 10, 30, true, false},
        {"the whole seam with a line beside it", 0, 40, true, true},
        {"the whole seam alone", 0, 40, false, false},
        {"a stretch from the bottom", 0, 25, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, GM_interval_t>> sketch = {upright(0, c.z0, c.z1)};
        if (c.beside) sketch.push_back(upright(5, 10, 30));
        GM_tag_t sheet = 0;
        ASSERT_EQ(GM_FACE_make_sheet_body(1, &side, &sheet), GM_ERR_OK);
        const size_t edgesBefore = WiEdgeCount(sheet);
        std::vector<std::vector<GM_tag_t>> records;
        if (c.together) {
            std::vector<int> curves;
            std::vector<GM_interval_t> intervals;
            for (const auto& [curve, t] : sketch) curves.push_back(curve), intervals.push_back(t);
            GM_imprint_normal_r_t* all = nullptr;
            ASSERT_EQ(GM_BODY_imprint_cus_normal(sheet, static_cast<int>(curves.size()), curves.data(),
                                                 intervals.data(), kWiFit, &options, &all),
                      GM_ERR_OK);
            for (size_t i = 0; i < curves.size(); ++i)
                records.emplace_back(all[i].entities, all[i].entities + all[i].n_entities);
            GM_imprint_normal_r_f(static_cast<int>(curves.size()), all);
        } else {
            for (auto& [curve, t] : sketch) {
                GM_imprint_normal_r_t* one = nullptr;
                ASSERT_EQ(GM_BODY_imprint_cus_normal(sheet, 1, &curve, &t, kWiFit, &options, &one), GM_ERR_OK);
                records.emplace_back(one[0].entities, one[0].entities + one[0].n_entities);
                GM_imprint_normal_r_f(1, one);
            }
        }
        ASSERT_EQ(records.size(), sketch.size());
        for (size_t i = 0; i < sketch.size(); ++i) {
            ASSERT_EQ(records[i].size(), 1u) << i;
            EXPECT_TRUE(opsfx::alive(records[i][0]));
            EXPECT_NEAR(opsfx::amount(records[i][0]) / kWiMm, sketch[i].second.value[1] / kWiMm, 1e-6) << i;
        }
        // the seam's edge is one more edge of the sheet; so is the line beside it
        EXPECT_EQ(WiEdgeCount(sheet), edgesBefore + sketch.size());
        double area = 0;
        for (GM_tag_t f : opsfx::faces(sheet)) area += opsfx::amount(f);
        EXPECT_NEAR(area / (kWiMm * kWiMm), 2 * std::numbers::pi * 20 * 40, 1e-6);
        GM_logical_t valid = 0;
        ASSERT_EQ(GM_TEST_check_body(sheet, &valid), GM_ERR_OK);
        EXPECT_TRUE(valid);
    }
}
