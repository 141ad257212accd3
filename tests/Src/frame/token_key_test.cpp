// Token lists and the key bytes of token-based names.
#include "frame/TokenList.h"

#include <gtest/gtest.h>

using namespace tb::frame;
using Bytes = std::vector<unsigned char>;

TEST(TokenKey, ExamplesAreByteExact) {
    TokenList tokens, ids;
    tokens.AddTail(0x01020304);
    EXPECT_EQ(BuildTokenKey(&tokens, nullptr), (Bytes{0x01, 0x02, 0x04, 0x03, 0x02, 0x01}));

    ids.AddTail(7);
    // Tokens first, whichever list the caller fills first.
    EXPECT_EQ(BuildTokenKey(&tokens, &ids),
              (Bytes{0x01, 0x02, 0x04, 0x03, 0x02, 0x01, 0x01, 0x07, 0x00, 0x00, 0x00}));
    EXPECT_EQ(BuildTokenKey(nullptr, nullptr), (Bytes{0x01}));

    TokenList src;
    src.AddTail(5);
    src.AddTail(9);
    EXPECT_EQ(BuildSurfByBoundaryKey(true, src),
              (Bytes{0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x05, 0, 0, 0, 0x02, 0x09, 0, 0, 0}));
    Bytes face = BuildSurfByBoundaryKey(false, src);
    ASSERT_EQ(face.size(), 16u);
    EXPECT_EQ(face[2], 0xFE);  // -2
}

TEST(TokenList, NodesComeFromBlocksAndAreReused) {
    TokenList l(3);
    for (int i = 0; i < 7; ++i) l.AddTail(i * 10);  // three blocks of three
    EXPECT_EQ(l.GetCount(), 7);
    TokenListNode* n = l.Find(30);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(l.Find(30, n), nullptr);
    l.RemoveNode(n);
    EXPECT_EQ(l.GetCount(), 6);
    TokenListNode* again = l.NewNode();  // takes the freed node, value cleared
    EXPECT_EQ(again, n);
    EXPECT_EQ(again->value, 0);
    std::vector<int> seen;
    for (TokenListNode* p = l.GetHeadPosition(); p;) seen.push_back(l.GetNext(p));
    EXPECT_EQ(seen, (std::vector<int>{0, 10, 20, 40, 50, 60, 0}));
    // Insertion at the head through explicit neighbours.
    l.NewNode(nullptr, l.m_pNodeHead)->value = -1;
    EXPECT_EQ(l.m_pNodeHead->value, -1);
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.m_pNodeHead, nullptr);
    EXPECT_EQ(l.m_pBlocks, nullptr);
}
