// Warning statuses and the blend wrappers of the feature utilities.
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

namespace {

// Checks which kernel statuses count as warnings, then blends a 4 x 3 x 2 block in two ways. One
// test sets a blend of 0.5 on an edge and then fixes the body, which turns the waiting blend into
// a face, so the two calls must come in that order. The other blends two adjoining faces directly
// and validates the body before and after.
TEST(FuBlends, WarningStatuses) {
    for (int s : {576, 577, 578, 579, 510, 613, 716}) EXPECT_TRUE(FuIsWarningStatus(s)) << s;
    // 524 lies between 510 and 576 and is no warning, so a plain range test from 510 to 579 would
    // fail here.
    for (int s : {0, 3, 12, 51, 501, 524, 9999}) EXPECT_FALSE(FuIsWarningStatus(s)) << s;
}

TEST(FuBlends, SetAndFixUnderALabel) {
    int b = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &b), GM_ERR_OK);
    int n = 0;
    int* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(b, &n, &edges), GM_ERR_OK);
    int nb = 0;
    int* blended = nullptr;
    // Only the first edge is passed, so one blended edge is expected here and one blend face after
    // the fix.
    ASSERT_EQ(FuEdgeSetBlendConstant(1, edges, 0.5, nullptr, &nb, &blended), GM_ERR_OK);
    EXPECT_EQ(nb, 1);
    GM_MEMORY_free(blended);
    GM_MEMORY_free(edges);
    int nf = 0, fault = 0, at[2] = {0, 0};
    int *faces = nullptr, *sources = nullptr;
    GM_blend_underlying_t* under = nullptr;
    ASSERT_EQ(FuBodyFixBlends("round_0", b, nullptr, &nf, &faces, &under, &sources, &fault, at), GM_ERR_OK);
    EXPECT_EQ(fault, GM_blend_fault_none_c);
    EXPECT_EQ(nf, 1);
    // The underlying records have their own release function, which needs their count; the plain
    // tag arrays go back through GM_MEMORY_free.
    GM_blend_underlying_f(nf, under);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(sources);
}

}  // namespace

namespace {

TEST(FuBlends, ValidateBodyAndAFaceBlend) {
    int b = 0;
    ASSERT_EQ(GM_TEST_make_block(4, 3, 2, &b), GM_ERR_OK);
    int status = -1;
    ASSERT_EQ(FuValidateBody(b, &status), GM_ERR_OK);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FuValidateBody(b, nullptr), GM_ERR_bad_argument);

    // Two faces of the block that share an edge: blended under the label.
    int n = 0;
    int* faces = nullptr;
    ASSERT_EQ(GM_BODY_ask_faces(b, &n, &faces), GM_ERR_OK);
    int pair[2] = {0, 0};
    // pair[1] stays 0 until a shared edge is found, and then ends both loops; opposite faces share
    // none and are passed over.
    for (int i = 0; i < n && !pair[1]; ++i)
        for (int k = i + 1; k < n && !pair[1]; ++k) {
            int ne = 0, *ea = nullptr, nf = 0, *eb = nullptr;
            GM_FACE_ask_edges(faces[i], &ne, &ea);
            GM_FACE_ask_edges(faces[k], &nf, &eb);
            for (int a = 0; a < ne; ++a)
                for (int c = 0; c < nf; ++c)
                    if (ea[a] == eb[c]) pair[0] = faces[i], pair[1] = faces[k];
            GM_MEMORY_free(ea);
            GM_MEMORY_free(eb);
        }
    GM_MEMORY_free(faces);
    ASSERT_NE(pair[1], 0);
    GM_FACE_make_blend_o_t o{};
    o.o_t_version = 13;
    o.radius = 0.5;
    o.cross_section = GM_blend_xsection_circular_c;
    int nb = 0, st = 0;
    int* made = nullptr;
    ASSERT_EQ(FuFaceMakeBlend(1, &pair[0], 1, &pair[1], 0, 0, &o, &nb, &made, &st), GM_ERR_OK);
    EXPECT_EQ(st, GM_blend_status_done_c);
    EXPECT_EQ(nb, 1);
    GM_MEMORY_free(made);
    ASSERT_EQ(FuValidateBody(b, &status), GM_ERR_OK);
    EXPECT_EQ(status, 0);
}

}  // namespace
