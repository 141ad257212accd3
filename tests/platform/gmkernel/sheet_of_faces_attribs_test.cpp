// A sheet made of some faces of a body carries, on each of its faces, edges
// and vertices, the attributes of the one it was copied from, and nothing
// else of the body: on a block with pockets (its top face holding the
// pockets' loops), also after the block was moved, and when only a few of
// many faces are taken.
#include "gm_fixture.h"

#include <gmkernel/ops_testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace gmtest;

namespace {

GM_tag_t sheetSourceAttdef() {
    GM_tag_t d = 0;
    GM_ATTDEF_find("test/sheet-source", &d);
    if (d) return d;
    const int fields[] = {GM_ATTDEF_field_int};
    GM_ATTDEF_sf_t sf{"test/sheet-source", GM_ATTDEF_copy_always, 0, nullptr, 1, fields};
    EXPECT_EQ(GM_ATTDEF_create(&sf, &d), GM_ERR_OK);
    return d;
}

// Each entity gets an attribute holding its own tag.
void markSheetSources(const std::vector<GM_tag_t>& entities, GM_tag_t d) {
    for (GM_tag_t e : entities) {
        GM_tag_t a = 0;
        ASSERT_EQ(GM_ATTRIB_create_empty(e, d, &a), GM_ERR_OK);
        ASSERT_EQ(GM_ATTRIB_set_ints(a, 0, 1, &e), GM_ERR_OK);
    }
}

// The values of an entity's attributes of the definition.
std::vector<int> sheetSourcesOf(GM_tag_t entity, GM_tag_t d) {
    int n = 0;
    GM_tag_t* attribs = nullptr;
    if (GM_ENTITY_ask_attribs(entity, d, &n, &attribs) != GM_ERR_OK) return {};
    std::vector<int> values;
    for (GM_tag_t a : take(n, attribs)) {
        int m = 0;
        int* v = nullptr;
        if (GM_ATTRIB_ask_ints(a, 0, &m, &v) != GM_ERR_OK) continue;
        for (int x : take(m, v)) values.push_back(x);
    }
    return values;
}

struct SheetCopyCase {
    const char* name;
    int pockets;      // on a 3 by 3 grid in the top face of a 16 x 16 x 10 block
    bool moved;       // the block moved before the sheet is made
    bool sideToo;     // a side face taken with the top face
};

class SheetOfFacesAttribs : public ::testing::TestWithParam<SheetCopyCase> {};

TEST_P(SheetOfFacesAttribs, EachCopyCarriesItsSourceOnly) {
    const SheetCopyCase& c = GetParam();
    const GM_tag_t d = sheetSourceAttdef();
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(16, 16, 10, &block), GM_ERR_OK);
    if (c.pockets) {
        ASSERT_EQ(GM_TEST_cut_pocket_grid(block, c.pockets, 3, 4, 3, 2, 10, 3), GM_ERR_OK);
    }
    if (c.moved) {
        GM_tag_t move = 0;
        ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{3, -2, 5}}, &move), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_transform(block, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    }
    const auto faces = list(GM_BODY_ask_faces, block);
    markSheetSources(faces, d);
    markSheetSources(list(GM_BODY_ask_edges, block), d);
    markSheetSources(list(GM_BODY_ask_vertices, block), d);

    // The top face: the one with the most edges (the pockets' rims are its loops).
    GM_tag_t top = faces.front();
    for (GM_tag_t f : faces)
        if (list(GM_FACE_ask_edges, f).size() > list(GM_FACE_ask_edges, top).size()) top = f;
    std::vector<GM_tag_t> taken{top};
    if (c.sideToo)
        for (GM_tag_t f : faces) {
            int n = 0;
            GM_FACE_find_edges_common(top, f, &n, nullptr);
            if (f != top && n == 1 && taken.size() < 2) taken.push_back(f);
        }
    ASSERT_EQ(taken.size(), c.sideToo ? 2u : 1u);

    std::set<int> wantFaces(taken.begin(), taken.end()), wantEdges, wantVertices;
    for (GM_tag_t f : taken) {
        for (GM_tag_t e : list(GM_FACE_ask_edges, f)) wantEdges.insert(e);
        for (GM_tag_t v : list(GM_FACE_ask_vertices, f)) wantVertices.insert(v);
    }
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(static_cast<int>(taken.size()), taken.data(), &sheet), GM_ERR_OK);

    // Every copy carries exactly its source's attribute, each source once.
    auto carried = [&](AskList ask, const std::set<int>& want) {
        std::set<int> seen;
        const auto copies = list(ask, sheet);
        EXPECT_EQ(copies.size(), want.size());
        for (GM_tag_t x : copies) {
            const auto from = sheetSourcesOf(x, d);
            ASSERT_EQ(from.size(), 1u) << x;
            EXPECT_TRUE(want.count(from[0])) << x << " from " << from[0];
            EXPECT_TRUE(seen.insert(from[0]).second) << from[0];
        }
    };
    carried(GM_BODY_ask_faces, wantFaces);
    carried(GM_BODY_ask_edges, wantEdges);
    carried(GM_BODY_ask_vertices, wantVertices);
    EXPECT_TRUE(sheetSourcesOf(sheet, d).empty());
    for (GM_tag_t r : list(GM_BODY_ask_regions, sheet)) EXPECT_TRUE(sheetSourcesOf(r, d).empty());
    // The source body keeps its own.
    EXPECT_EQ(list(GM_BODY_ask_faces, block), faces);
    for (GM_tag_t f : faces) EXPECT_EQ(sheetSourcesOf(f, d), std::vector<int>{f});
}

const SheetCopyCase kSheetCopyCases[] = {
    {"PlainTop", 0, false, false},
    {"TopWithNinePocketRims", 9, false, false},
    {"TopAndSideOfPocketedBlock", 9, false, true},
    {"MovedPocketedBlock", 9, true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SheetOfFacesAttribs, ::testing::ValuesIn(kSheetCopyCases),
                         [](const ::testing::TestParamInfo<SheetCopyCase>& i) { return std::string(i.param.name); });

}  // namespace
