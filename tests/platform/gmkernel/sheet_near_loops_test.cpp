// A sheet of a face made for work near another body leaves out the face's
// inner loops clear of that body's box and keeps every loop that reaches
// it (inside, crossing, touching, or within the margin); what it copies
// carries its source's attributes. The switch copies every loop (0) or
// also hands out the sheet of every loop (2).
#include "gm_fixture.h"

#include <gmkernel/gm_sheet_near.h>
#include <gmkernel/ops_testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace gmtest;

namespace {

GM_tag_t nearSourceAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("test/near-sheet-source", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"test/near-sheet-source", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

// The source tag an entity's attribute names (0 when none, -1 when several).
int nearSourceOf(GM_tag_t entity, GM_tag_t d) {
    int n = 0;
    GM_tag_t* attribs = nullptr;
    if (GM_ENTITY_ask_attribs(entity, d, &n, &attribs) != GM_ERR_OK) return 0;
    const auto all = take(n, attribs);
    if (all.size() != 1) return all.empty() ? 0 : -1;
    int m = 0;
    int* v = nullptr;
    if (GM_ATTRIB_ask_ints(all[0], 0, &m, &v) != GM_ERR_OK) return 0;
    const auto values = take(m, v);
    return values.size() == 1 ? values[0] : -1;
}

// A block lo..hi, as the body whose box the sheet is made near.
GM_tag_t boxBody(double x0, double y0, double z0, double x1, double y1, double z1) {
    GM_tag_t b = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_block(x1 - x0, y1 - y0, z1 - z0, &b), GM_ERR_OK);
    EXPECT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x0, y0, z0}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(b, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    return b;
}

struct NearSheetCase {
    const char* name;
    double box[6];   // the body the sheet is made near
    size_t loops;    // of the top face's copy
};

class SheetNearLoops : public ::testing::TestWithParam<NearSheetCase> {
protected:
    void SetUp() override {
        GM_TEST_sheet_near_loops(-1, &previous_);
        // A 16 x 16 x 10 block with nine 2 x 2 pockets 3 deep in its top, at
        // 3, 7 and 11 in x and y: the top face holds ten loops.
        ASSERT_EQ(GM_TEST_make_block(16, 16, 10, &block_), GM_ERR_OK);
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block_, 9, 3, 4, 3, 2, 10, 3), GM_ERR_OK);
        d_ = nearSourceAttdef();
        for (AskList ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
            for (GM_tag_t e : list(ask, block_)) {
                GM_tag_t a = 0;
                ASSERT_EQ(GM_ATTRIB_create_empty(e, d_, &a), GM_ERR_OK);
                ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &e), GM_ERR_OK);
            }
        for (GM_tag_t f : list(GM_BODY_ask_faces, block_))
            if (list(GM_FACE_ask_loops, f).size() == 10) top_ = f;
        ASSERT_NE(top_, 0);
    }
    void TearDown() override { GM_TEST_sheet_near_loops(previous_, nullptr); }

    // The sheet's one face: its loop count; every face, edge and vertex of
    // the sheet carries one source's attribute, each source of the top face
    // once, and the sheet has just the edges of the loops it kept.
    size_t checkSheet(GM_tag_t sheet) {
        const auto faces = list(GM_BODY_ask_faces, sheet);
        EXPECT_EQ(faces.size(), 1u);
        if (faces.size() != 1) return 0;
        EXPECT_EQ(nearSourceOf(faces[0], d_), top_);
        const auto topEdges = list(GM_FACE_ask_edges, top_);
        std::set<int> seen;
        const auto edges = list(GM_BODY_ask_edges, sheet);
        for (GM_tag_t e : edges) {
            const int from = nearSourceOf(e, d_);
            EXPECT_TRUE(std::find(topEdges.begin(), topEdges.end(), from) != topEdges.end()) << from;
            EXPECT_TRUE(seen.insert(from).second) << from;
        }
        const size_t loops = list(GM_FACE_ask_loops, faces[0]).size();
        EXPECT_EQ(edges.size(), 4 * loops);  // every loop a square
        for (GM_tag_t v : list(GM_BODY_ask_vertices, sheet)) EXPECT_GT(nearSourceOf(v, d_), 0);
        GM_logical_t ok = 0;
        EXPECT_EQ(GM_TEST_check_body(sheet, &ok), GM_ERR_OK);
        EXPECT_TRUE(ok);
        return loops;
    }

    int previous_ = 1;
    GM_tag_t block_ = 0, top_ = 0, d_ = 0;
};

TEST_P(SheetNearLoops, KeepsTheLoopsThatReachTheBody) {
    const NearSheetCase& c = GetParam();
    const GM_tag_t reach = boxBody(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        GM_TEST_sheet_near_loops(mode, nullptr);
        int asked = -1;
        ASSERT_EQ(GM_FACE_ask_sheet_near_switch(&asked), GM_ERR_OK);
        EXPECT_EQ(asked, mode);
        GM_tag_t sheet = 0, whole = -1;
        ASSERT_EQ(GM_FACE_make_sheet_body_near(1, &top_, reach, &sheet, &whole), GM_ERR_OK);
        EXPECT_EQ(checkSheet(sheet), mode == 0 ? 10u : c.loops);
        if (mode == 2) {
            ASSERT_NE(whole, 0);
            EXPECT_EQ(checkSheet(whole), 10u);
            EXPECT_EQ(GM_ENTITY_delete(1, &whole), GM_ERR_OK);
        } else {
            EXPECT_EQ(whole, 0);
        }
        EXPECT_EQ(GM_ENTITY_delete(1, &sheet), GM_ERR_OK);
    }
    // the block keeps its faces and loops
    EXPECT_EQ(list(GM_FACE_ask_loops, top_).size(), 10u);
}

const NearSheetCase kNearSheetCases[] = {
    {"InsideOnePocket", {3.5, 3.5, -5, 4.5, 4.5, 15}, 2},
    {"CrossingTwoPockets", {4, 3.5, 9, 8, 4.5, 11}, 3},
    {"TouchingAPocketsSide", {5, 3, -5, 6, 4, 15}, 2},
    {"WithinTheMarginOfAPocket", {5.000001, 3, -5, 6, 4, 15}, 2},
    {"ClearOfEveryPocket", {5.5, 5.5, -5, 6.5, 6.5, 15}, 1},
    {"OverTheWholeTop", {-1, -1, 9, 17, 17, 11}, 10},
    {"AwayFromTheBlock", {30, 30, 30, 31, 31, 31}, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, SheetNearLoops, ::testing::ValuesIn(kNearSheetCases),
                         [](const ::testing::TestParamInfo<NearSheetCase>& i) { return std::string(i.param.name); });

TEST(SheetNearLoopsArguments, RefusesWhatIsNotABody) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 4, 4, &block), GM_ERR_OK);
    const auto faces = list(GM_BODY_ask_faces, block);
    GM_tag_t sheet = -1, whole = -1;
    EXPECT_EQ(GM_FACE_make_sheet_body_near(1, faces.data(), faces[1], &sheet, &whole), GM_ERR_wrong_class);
    EXPECT_EQ(sheet, 0);
    EXPECT_EQ(whole, 0);
    EXPECT_EQ(GM_FACE_make_sheet_body_near(1, faces.data(), 987654321, &sheet, &whole), GM_ERR_bad_tag);
    EXPECT_EQ(GM_FACE_make_sheet_body_near(1, faces.data(), block, nullptr, &whole), GM_ERR_bad_argument);
    // faces of two sets: as GM_FACE_make_sheet_body
    GM_tag_t apart[2] = {faces[0], 0};
    for (GM_tag_t f : faces)
        if (f != faces[0] && [&] {
                int n = 0;
                GM_FACE_find_edges_common(faces[0], f, &n, nullptr);
                return n == 0;
            }())
            apart[1] = f;
    ASSERT_NE(apart[1], 0);
    EXPECT_EQ(GM_FACE_make_sheet_body_near(2, apart, block, &sheet, &whole), GM_ERR_not_connected);
    EXPECT_EQ(sheet, 0);
    EXPECT_EQ(list(GM_BODY_ask_faces, block).size(), 6u);
}

}  // namespace
