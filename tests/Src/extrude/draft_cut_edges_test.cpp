// The draft-cut edge entries of the closed-profile builders: the laminar
// edges of a sheet body are marked before the cut and asked after it; other
// bodies are left alone.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <vector>

#include "extrude/ExtrudeInternal.h"

extern "C" HRESULT hMarkEdgesBeforeDraftCut(int body);
extern "C" HRESULT hAddMonikerAttributesToUnmarkedEdgesAfterCut(int body);

namespace {

int MarkCount(int entity, int attdef) {
    int n = 0;
    return GM_ENTITY_ask_attribs(entity, attdef, &n, nullptr) == GM_ERR_OK ? n : -1;
}

TEST(DraftCutEdges, SheetEdgesAreMarkedOnceAndOnlyAskedAfterTheCut) {
    GM_tag_t block = 0;
    ASSERT_EQ(GM_TEST_make_block(3, 2, 1, &block), GM_ERR_OK);
    std::vector<int> faces;
    ASSERT_EQ(pf::BodyAskFaces(block, faces), 0);
    GM_tag_t sheet = 0;
    ASSERT_EQ(GM_FACE_make_sheet_body(1, &faces[0], &sheet), GM_ERR_OK);
    std::vector<int> edges;
    ASSERT_EQ(pf::BodyFindLaminarEdges(sheet, edges), 0);
    ASSERT_EQ(edges.size(), 4u);
    const int def = pf::GetAttdef(pf::Attdef::DraftEdgeMark);
    ASSERT_NE(def, 0);

    EXPECT_EQ(hMarkEdgesBeforeDraftCut(sheet), S_OK);
    for (int e : edges) EXPECT_EQ(MarkCount(e, def), 1);
    EXPECT_EQ(hAddMonikerAttributesToUnmarkedEdgesAfterCut(sheet), S_OK);
    for (int e : edges) EXPECT_EQ(MarkCount(e, def), 1);  // asked, not changed

    // A solid has no edge to mark: both entries answer S_FALSE and mark nothing.
    std::vector<int> blockEdges;
    ASSERT_EQ(pf::BodyAskEdges(block, blockEdges), 0);
    EXPECT_EQ(hMarkEdgesBeforeDraftCut(block), S_FALSE);
    EXPECT_EQ(hAddMonikerAttributesToUnmarkedEdgesAfterCut(block), S_FALSE);
    for (int e : blockEdges) EXPECT_EQ(MarkCount(e, def), 0);
}

}  // namespace
