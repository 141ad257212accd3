// Sheets of several lumps: the faces of one body that do not touch copied
// into one sheet body (one shell each), thickened lump by lump and offset
// lump by lump, each face in its own sense.
#include "gm_fixture.h"
#include "ops_fixture.h"

#include <gmkernel/gm_face_change.h>
#include <gmkernel/gm_thicken.h>
#include <gtest/gtest.h>

#include <cmath>

using namespace gmtest;
using namespace opsfx;

namespace {

// The top (z = 20) and bottom (z = 0) faces of a 40 x 30 x 20 block.
void TopAndBottom(GM_tag_t block, GM_tag_t* top, GM_tag_t* bottom) {
    *top = *bottom = 0;
    // Also used on a sheet made of the two faces, since it reads nothing but face boxes. An output
    // stays 0 if no face matches, which is why callers assert both are nonzero.
    for (GM_tag_t f : list(GM_BODY_ask_faces, block)) {
        GM_box_t b{};
        GM_TOPOL_find_box(f, &b);
        // coord[2] and coord[5] are the low and high z of the box. A side face spans 0 to 20 and
        // is skipped; a horizontal one has both equal, and the cut at 10, half the block's height,
        // tells top from bottom.
        if (std::fabs(b.coord[2] - b.coord[5]) > 1e-9) continue;
        (b.coord[2] > 10 ? *top : *bottom) = f;
    }
}

// The middle of the face's z range, which is its exact height only when the face is horizontal.
double FaceHeight(GM_tag_t face) {
    GM_box_t b{};
    GM_TOPOL_find_box(face, &b);
    return (b.coord[2] + b.coord[5]) / 2;
}

}  // namespace

TEST(GmSheetLumps, FacesThatDoNotTouchMakeOneSheetOfTwoLumps) {
    GM_tag_t block = 0, top = 0, bottom = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    TopAndBottom(block, &top, &bottom);
    ASSERT_NE(top, 0);
    ASSERT_NE(bottom, 0);
    GM_tag_t apart[2] = {top, bottom}, sheet = 0;
    // the one-piece form still refuses them
    EXPECT_EQ(GM_FACE_make_sheet_body(2, apart, &sheet), GM_ERR_not_connected);
    ASSERT_EQ(GM_FACE_make_sheet_body_lumps(2, apart, &sheet), GM_ERR_OK);
    int type = 0;
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_sheet);
    EXPECT_EQ(list(GM_BODY_ask_faces, sheet).size(), 2u);
    // Four edges per rectangle and none shared, as the faces do not touch.
    EXPECT_EQ(list(GM_BODY_ask_edges, sheet).size(), 8u);
    EXPECT_NEAR(amount(sheet), 2 * 40 * 30, 1e-6);
    EXPECT_EQ(list(GM_BODY_ask_faces, block).size(), 6u) << "the block is untouched";

    // thickened backwards by 1: each slab inside the block, 2 x 1,200
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t report{};
    ASSERT_EQ(GM_BODY_thicken_3(sheet, 0.0, 1.0, 1e-6, nullptr, &tracking, &report), GM_ERR_OK);
    GM_track_r_f(&tracking);
    GM_BODY_ask_type(sheet, &type);
    EXPECT_EQ(type, GM_BODY_type_solid);
    EXPECT_NEAR(amount(sheet), 2 * 40 * 30 * 1, 1e-6);
    // Two separate slabs of six faces each.
    EXPECT_EQ(list(GM_BODY_ask_faces, sheet).size(), 12u);
    GM_box_t box{};
    ASSERT_EQ(GM_TOPOL_find_box(sheet, &box), GM_ERR_OK);
    // The volume would be 2,400 whichever way a slab grew, so the box checks the direction: the
    // top slab fills z 19 to 20 and the bottom one 0 to 1. Growing the wrong way, the bottom slab
    // would reach -1.
    EXPECT_NEAR(box.coord[2], 0, 1e-6);
    EXPECT_NEAR(box.coord[5], 20, 1e-6);
    GM_ENTITY_delete(1, &sheet);
    GM_ENTITY_delete(1, &block);
}

TEST(GmSheetLumps, OffsetMovesEachLumpAlongItsOwnFaces) {
    GM_tag_t block = 0, top = 0, bottom = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    TopAndBottom(block, &top, &bottom);
    GM_tag_t apart[2] = {top, bottom}, sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body_lumps(2, apart, &sheet), GM_ERR_OK);
    GM_tag_t sheetTop = 0, sheetBottom = 0;
    TopAndBottom(sheet, &sheetTop, &sheetBottom);
    ASSERT_NE(sheetTop, 0);
    ASSERT_NE(sheetBottom, 0);
    // both faces by -3, against their normals: into the block
    GM_FACE_change_t record{};
    record.kind = GM_FACE_change_offset_c;
    record.value.distance = -3.0;
    const GM_tag_t faces[2] = {sheetTop, sheetBottom};
    // Both faces point at record 0, so a single distance serves the two lumps.
    const int recordOf[2] = {0, 0};
    ASSERT_EQ(GM_FACE_change(2, faces, recordOf, 1, &record, 1e-5, nullptr, nullptr, nullptr), GM_ERR_OK);
    // The top's normal points up and the bottom's down, so the same -3 lowers one from 20 to 17
    // and raises the other from 0 to 3.
    EXPECT_NEAR(FaceHeight(sheetTop), 17, 1e-6) << "the face keeps its tag";
    EXPECT_NEAR(FaceHeight(sheetBottom), 3, 1e-6);
    EXPECT_NEAR(amount(sheet), 2 * 40 * 30, 1e-6);
    GM_ENTITY_delete(1, &sheet);
    GM_ENTITY_delete(1, &block);
}

TEST(GmSheetLumps, ConnectedFacesGiveTheOnePieceSheet) {
    GM_tag_t block = 0, top = 0, bottom = 0;
    ASSERT_EQ(GM_TEST_make_block(40, 30, 20, &block), GM_ERR_OK);
    TopAndBottom(block, &top, &bottom);
    GM_tag_t side = 0;
    for (GM_tag_t f : list(GM_BODY_ask_faces, block)) {
        int n = 0;
        GM_FACE_find_edges_common(top, f, &n, nullptr);
        // A side face shares one edge with the top and the bottom face shares none. Whichever side
        // comes last is taken; all four serve equally.
        if (n == 1) side = f;
    }
    ASSERT_NE(side, 0);
    GM_tag_t pair[2] = {top, side}, one = 0, lumps = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(2, pair, &one), GM_ERR_OK);
    ASSERT_EQ(GM_FACE_make_sheet_body_lumps(2, pair, &lumps), GM_ERR_OK);
    EXPECT_EQ(list(GM_BODY_ask_faces, lumps).size(), 2u);
    // Compared with the one-piece sheet, where the shared edge counts once: 4 + 4 - 1 = 7.
    EXPECT_EQ(list(GM_BODY_ask_edges, lumps).size(), list(GM_BODY_ask_edges, one).size());
    EXPECT_NEAR(amount(lumps), amount(one), 1e-9);
    EXPECT_EQ(GM_FACE_make_sheet_body_lumps(2, pair, nullptr), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &one);
    GM_ENTITY_delete(1, &lumps);
    GM_ENTITY_delete(1, &block);
}
