// Sheets of the weld beads: the planar sheet through a polygon and the
// offset of every face of a sheet, with the inputs they refuse.

#include <gmkernel/gm.h>
#include <gmkernel/gm_weld_sheets.h>

#include <cmath>
#include <limits>
#include <vector>

#include "ops_fixture.h"

using namespace opsfx;

namespace {

// Checks two sheet operations by measuring what they leave behind: a polygon's planar sheet by
// area and centre, a face offset by areas and tags. Both tests pair one accepted case, with
// figures worked by hand, with a table of inputs that must give GM_ERR_bad_argument. The offset
// test keeps one sheet throughout, so its refusals run first and must leave that sheet unchanged
// for the accepted offset at the end.
GM_vector_t wsVec(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }
GM_axis1_t wsBasis(GM_vector_t at, GM_vector_t normal) { return GM_axis1_t{at, normal}; }

}  // namespace

TEST(WeldSheets, PlanarSheetThroughATriangleAndTheShapesItRefuses) {
    const GM_vector_t tri[] = {wsVec(0, 0, 1), wsVec(4, 0, 1), wsVec(0, 6, 1)};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_BODY_create_sheet_planar(3, tri, wsBasis(tri[0], wsVec(0, 0, 1)), nullptr, &sheet), GM_ERR_OK);
    ASSERT_EQ(faces(sheet).size(), 1u);
    // Half of 4 x 6 is 12, and the centre is the mean of the corners: (0 + 4 + 0) / 3 in x and (0
    // + 0 + 6) / 3 = 2 in y.
    EXPECT_NEAR(amount(faces(sheet)[0]), 12.0, 1e-12);
    const GM_vector_t c = centre(faces(sheet)[0]);
    EXPECT_NEAR(c.coord[0], 4.0 / 3, 1e-12);
    EXPECT_NEAR(c.coord[1], 2.0, 1e-12);
    GM_ENTITY_delete(1, &sheet);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        std::vector<GM_vector_t> points;
        GM_vector_t normal;
    } refused[] = {
        {"two points", {wsVec(0, 0, 1), wsVec(4, 0, 1)}, wsVec(0, 0, 1)},
        {"collinear", {wsVec(0, 0, 1), wsVec(4, 0, 1), wsVec(8, 0, 1)}, wsVec(0, 0, 1)},
        {"coincident", {wsVec(0, 0, 1), wsVec(0, 0, 1), wsVec(0, 6, 1)}, wsVec(0, 0, 1)},
        {"not planar", {wsVec(0, 0, 1), wsVec(4, 0, 1), wsVec(4, 6, 2), wsVec(0, 6, 1)}, wsVec(0, 0, 1)},
        {"normal off the plane", {wsVec(0, 0, 1), wsVec(4, 0, 1), wsVec(0, 6, 1)}, wsVec(1, 0, 0)},
        {"NaN", {wsVec(0, 0, 1), wsVec(nan, 0, 1), wsVec(0, 6, 1)}, wsVec(0, 0, 1)},
        {"null normal", {wsVec(0, 0, 1), wsVec(4, 0, 1), wsVec(0, 6, 1)}, wsVec(0, 0, 0)},
    };
    for (const auto& r : refused) {
        GM_tag_t body = 0;
        // The basis sits at the row's own first point, which is finite and on the polygon in each
        // row, so its location is not what gets refused.
        EXPECT_EQ(GM_BODY_create_sheet_planar(static_cast<int>(r.points.size()), r.points.data(),
                                              wsBasis(r.points[0], r.normal), nullptr, &body),
                  GM_ERR_bad_argument)
            << r.what;
        EXPECT_EQ(body, 0) << r.what;
    }
}

TEST(WeldSheets, FaceOffsetMovesTheWholeSheetOrNothing) {
    const GM_tag_t solid = box(0, 0, 0, 4, 3, 2);
    // The points pick the 4 x 3 top at z 2 and the 4 x 2 side at y 0. They share an edge, so the
    // later offset has a corner to extend.
    GM_tag_t top = faceAt(solid, 2, 1.5, 2), side = faceAt(solid, 2, 0, 1);
    const GM_tag_t pair[] = {top, side};
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, pair, &sheet), GM_ERR_OK);
    // Asked from the sheet because top and side still name the solid's faces, which the last
    // refused row needs.
    const std::vector<GM_tag_t> sheetFaces = faces(sheet);
    ASSERT_EQ(sheetFaces.size(), 2u);
    const double area = amount(sheetFaces[0]) + amount(sheetFaces[1]);
    const double nan = std::numeric_limits<double>::quiet_NaN();

    // The repeated face makes a list as long as the sheet's face count, so comparing counts alone
    // would not refuse it.
    const struct {
        const char* what;
        std::vector<GM_tag_t> faces;
        std::vector<double> distances;
    } refused[] = {
        {"unequal distances", sheetFaces, {0.5, 0.25}},
        {"one face of two", {sheetFaces[0]}, {0.5}},
        {"a face twice", {sheetFaces[0], sheetFaces[0]}, {0.5, 0.5}},
        {"NaN", sheetFaces, {nan, nan}},
        {"faces of a solid", {top, side}, {0.5, 0.5}},
    };
    for (const auto& r : refused) {
        GM_TOPOL_local_r_t report{};
        EXPECT_EQ(GM_FACE_offset_2(static_cast<int>(r.faces.size()), r.faces.data(), r.distances.data(), 1e-5,
                                   nullptr, nullptr, &report),
                  GM_ERR_bad_argument)
            << r.what;
        EXPECT_EQ(report.status, GM_replace_failed) << r.what;
        EXPECT_EQ(faces(sheet), sheetFaces) << r.what;
        // Equal tags would not show a face resized in place, so the total area, 4 x 3 + 4 x 2 =
        // 20, is compared as well.
        EXPECT_NEAR(amount(sheetFaces[0]) + amount(sheetFaces[1]), area, 1e-12) << r.what;
    }

    // Both faces out by 0.5: the top rises to z 2.5, the side moves to
    // y -0.5, and they are extended to meet (4 x (3 + 0.5) and 4 x (2 + 0.5)).
    const double d[] = {0.5, 0.5};
    GM_TOPOL_local_r_t report{};
    ASSERT_EQ(GM_FACE_offset_2(2, sheetFaces.data(), d, 1e-5, nullptr, nullptr, &report), GM_ERR_OK);
    EXPECT_EQ(report.status, GM_replace_done);
    EXPECT_EQ(faces(sheet), sheetFaces);  // the faces keep their tags
    // The sum, 14 + 10 = 24, holds whichever of the two faces is listed first.
    EXPECT_NEAR(amount(sheetFaces[0]) + amount(sheetFaces[1]), 4 * 3.5 + 4 * 2.5, 1e-9);
    GM_ENTITY_delete(1, &sheet);
    GM_ENTITY_delete(1, &solid);
}
