// Warning statuses and the blend wrappers of the feature utilities.
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <gtest/gtest.h>

namespace {

TEST(FuBlends, WarningStatuses) {
    for (int s : {576, 577, 578, 579, 510}) EXPECT_TRUE(FuIsWarningStatus(s)) << s;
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
    GM_blend_underlying_f(nf, under);
    GM_MEMORY_free(faces);
    GM_MEMORY_free(sources);
}

}  // namespace
