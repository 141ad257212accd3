// Sheets of faces under a kernel-call label, and the clean-up of a sheet's
// redundant topology.
#include <featsvc/fs_topology.h>
#include <featutil/fu_loft.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Copies the tags out so that the kernel's array can be freed here. A failed query gives an empty
// list, which the caller has to check for.
std::vector<int> facesOf(int body) {
    int n = 0;
    int* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces)) return {};
    std::vector<int> out(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

// Takes any body query with this signature, such as the one for faces, edges or vertices. The
// returned array is freed unread, and -1 marks a failed query so that it cannot pass for a count
// of zero.
int count(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
    int n = 0;
    GM_tag_t* all = nullptr;
    if (ask(body, &n, &all)) return -1;
    GM_MEMORY_free(all);
    return n;
}

}  // namespace

TEST(FeatureSheets, SheetsOfFacesOnePerConnectedSet) {
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(2, 3, 4, &block), GM_ERR_OK);
    const std::vector<int> faces = facesOf(block);
    ASSERT_EQ(faces.size(), 6u);
    // every face: one closed sheet of the block's whole surface
    int n = 0;
    // The call hands over two things to release: the sheet bodies, deleted as entities, and the
    // array holding their tags, freed as memory. The tags must be read from the array before it
    // goes.
    int* bodies = nullptr;
    ASSERT_EQ(FuFaceMakeSheetBodies("loftSection", (int)faces.size(), faces.data(), &n, &bodies), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(bodies[0], &area), GM_ERR_OK);
    // For a sheet the mass query gives the area, here 2 * (6 + 12 + 8) = 52.
    EXPECT_NEAR(area, 2 * (2 * 3 + 3 * 4 + 2 * 4), 1e-9);
    GM_ENTITY_delete(1, &bodies[0]);
    GM_MEMORY_free(bodies);

    // two opposite faces: two sheets, each the area of its face
    int apart[2] = {faces[0], 0};
    // On a block, each face shares an edge with the four around it and none with the one opposite,
    // so zero common edges picks out that single face. The null argument asks for the count
    // without the edges.
    for (int f : faces) {
        int common = 0;
        GM_FACE_find_edges_common(faces[0], f, &common, nullptr);
        if (f != faces[0] && common == 0) apart[1] = f;
    }
    ASSERT_NE(apart[1], 0);
    ASSERT_EQ(FuFaceMakeSheetBodies(nullptr, 2, apart, &n, &bodies), GM_ERR_OK);
    ASSERT_EQ(n, 2);
    double a0 = 0, a1 = 0;
    ASSERT_EQ(GM_TEST_ask_mass(bodies[0], &a0), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_ask_mass(bodies[1], &a1), GM_ERR_OK);
    // Which pair was picked depends on the kernel's face order, so the area may be 6, 8 or 12; the
    // test asks only that both sheets agree.
    EXPECT_NEAR(a0, a1, 1e-12);
    EXPECT_EQ(count(GM_BODY_ask_faces, block), 6);  // the block keeps its faces
    GM_ENTITY_delete(2, bodies);
    GM_MEMORY_free(bodies);

    EXPECT_EQ(FuFaceMakeSheetBodies("x", 1, faces.data(), nullptr, &bodies), GM_ERR_bad_argument);
    GM_ENTITY_delete(1, &block);
}

TEST(FeatureSheets, ProcessingASheetRemovesRedundantTopologyAndSaysSo) {
    int sheet = 0;
    ASSERT_EQ(GM_TEST_make_sheet(4, 2, 0, &sheet), GM_ERR_OK);
    // Starting at -1 shows that the 0 expected below was written by the call.
    int changed = -1;
    ASSERT_EQ(FsProcessSheetBody(sheet, &changed), GM_ERR_OK);
    EXPECT_EQ(changed, 0);  // a clean rectangle stays as it is
    EXPECT_EQ(count(GM_BODY_ask_edges, sheet), 4);

    // a vertex imprinted in the middle of an edge separates nothing
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(sheet, &n, &edges), GM_ERR_OK);
    GM_vector_t ends[2]{};
    ASSERT_EQ(GM_EDGE_ask_geometry(edges[0], 0, nullptr, nullptr, ends, nullptr, nullptr), GM_ERR_OK);
    GM_POINT_sf_t sf{};
    // The midpoint of the edge's two ends lies on the edge because the sheet's sides are straight.
    // Imprinting there splits one side in two, giving 5 edges, and the clean-up must merge them
    // back to 4.
    for (int k = 0; k < 3; ++k) sf.position.coord[k] = 0.5 * (ends[0].coord[k] + ends[1].coord[k]);
    int point = 0, vertex = 0, piece = 0;
    ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
    ASSERT_EQ(GM_EDGE_imprint_point(edges[0], point, &vertex, &piece), GM_ERR_OK);
    GM_MEMORY_free(edges);
    ASSERT_EQ(count(GM_BODY_ask_edges, sheet), 5);
    ASSERT_EQ(FsProcessSheetBody(sheet, &changed), GM_ERR_OK);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(count(GM_BODY_ask_edges, sheet), 4);
    EXPECT_EQ(count(GM_BODY_ask_vertices, sheet), 4);
    double area = 0;
    ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
    // The 4 x 2 rectangle keeps its area, so only the topology was changed.
    EXPECT_NEAR(area, 8.0, 1e-9);

    // a solid is not a sheet
    int block = 0;
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &block), GM_ERR_OK);
    // The flag still holds 1 from the clean-up above, so the 0 checked next shows that a refused
    // call resets it.
    EXPECT_EQ(FsProcessSheetBody(block, &changed), GM_ERR_bad_argument);
    EXPECT_EQ(changed, 0);
    GM_ENTITY_delete(1, &block);
    GM_ENTITY_delete(1, &sheet);
}
