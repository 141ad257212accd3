/*
 * Checks TAG_LIST, a list of int tags in which 0 marks an empty slot. Removing a tag leaves its
 * slot empty, so the indices of the other tags hold until Purge closes the gaps. Entries reads the
 * stored array directly, while Iterate walks the list through its own cursor, which passes over
 * empty slots and gives 0 at the end.
 */
#include <entlist/taglist.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Moves the cursor kept inside the list, so calling it in the middle of another walk over the same
// list would disturb that walk.
std::vector<int> Iterate(TAG_LIST& l) {
    std::vector<int> out;
    l.Reset();
    for (int t = l.Next(); t != 0; t = l.Next()) out.push_back(t);
    return out;
}

std::vector<int> Entries(const TAG_LIST& l) { return std::vector<int>(l.Data(), l.Data() + l.Count()); }

TEST(TagList, AddFindAndDuplicates) {
    TAG_LIST l;
    EXPECT_EQ(l.Data(), nullptr);
    EXPECT_EQ(l.Find(5), -1);
    EXPECT_EQ(l.Add(5), 0);
    EXPECT_EQ(l.Add(7), 1);
    EXPECT_EQ(l.Add(5), 0);  // duplicate: its index, not added
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l.AddNoCheck(5), 2);  // without the check it is added again
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Find(5), 0);
    EXPECT_EQ(l.Find(7), 1);
    EXPECT_EQ(l.Find(9), -1);
    EXPECT_EQ(l.Add(0), -1);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Find(0), -1);
    EXPECT_EQ(l[1], 7);
    EXPECT_EQ(l.Index(2), 5);
    EXPECT_EQ(l[3], 0);
    EXPECT_EQ(l[-1], 0);
}

TEST(TagList, RemoveKeepsIndicesUntilPurge) {
    const int tags[] = {10, 20, 30, 20, 40};
    TAG_LIST l(5, tags);
    EXPECT_EQ(l.Remove(20), 1);  // first occurrence
    EXPECT_EQ(l.Remove(99), -1);
    EXPECT_EQ(l.Count(), 5);
    // The emptied slot still counts in the 5 above but not here, which is why 30 stays at index 2.
    EXPECT_EQ(l.ValidCount(), 4);
    EXPECT_EQ(l.Find(30), 2);
    EXPECT_EQ(l.Find(20), 3);  // the remaining copy
    EXPECT_EQ(Iterate(l), (std::vector<int>{10, 30, 20, 40}));
    l.Purge();
    EXPECT_EQ(Entries(l), (std::vector<int>{10, 30, 20, 40}));
    EXPECT_EQ(l.Find(40), 3);

    // Zero entries added without the check count but are never valid.
    l.AddNoCheck(0);
    EXPECT_EQ(l.Count(), 5);
    EXPECT_EQ(l.ValidCount(), 4);
    l.Purge();
    EXPECT_EQ(l.Count(), 4);
    l.Destroy();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.Next(), 0);
}

TEST(TagList, IterationSeesAppendsAndRestarts) {
    TAG_LIST l;
    l.Add(1);
    l.Add(2);
    l.Reset();
    EXPECT_EQ(l.Next(), 1);
    l.Add(3);  // appended during the walk
    l.Remove(2);
    EXPECT_EQ(l.Next(), 3);
    EXPECT_EQ(l.Next(), 0);
    EXPECT_EQ(l.Next(), 0);
    EXPECT_EQ(Iterate(l), (std::vector<int>{1, 3}));

    TAG_LIST m;
    m.Add(3);
    m.AddList(l);  // 3 already there, 1 added once
    EXPECT_EQ(Entries(m), (std::vector<int>{3, 1}));
    // The list is its own source: the copy has to stop at the two entries present at the start, or
    // it would keep meeting what it appends.
    m.AddList(m, false);
    EXPECT_EQ(Entries(m), (std::vector<int>{3, 1, 3, 1}));
    m.AddList(m);
    EXPECT_EQ(m.Count(), 4);

    TAG_LIST copy = m;  // copies are independent
    copy.Remove(3);
    EXPECT_EQ(m.Find(3), 0);
}

}  // namespace
