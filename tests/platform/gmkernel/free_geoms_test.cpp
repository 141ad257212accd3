// The free-geometry list of a partition: order kept, a tag listed once, and
// a copy (as a rollback mark keeps) unchanged by later changes of either.
#include "../../../platform/gmkernel/src/free_geoms.h"

#include <gtest/gtest.h>

#include <vector>

using gmk::FreeGeoms;

namespace {

std::vector<int> freeGeomsListed(const FreeGeoms& g) {
    std::vector<int> out;
    g.forEach([&](int tag) { out.push_back(tag); });
    return out;
}

TEST(FreeGeoms, KeepsTheOrderAndEachTagOnce) {
    FreeGeoms g;
    for (int t : {40, 7, 1000000, 12, 7, 0, -3}) g.add(t);  // 7 again, 0 and -3 refused
    EXPECT_EQ(freeGeomsListed(g), (std::vector<int>{40, 7, 1000000, 12}));
    g.remove(7);
    g.remove(99);  // not listed
    g.add(7);      // comes back at the end
    EXPECT_EQ(freeGeomsListed(g), (std::vector<int>{40, 1000000, 12, 7}));
    EXPECT_EQ(g.size(), 4u);
    EXPECT_TRUE(g.contains(12));
    EXPECT_FALSE(g.contains(99));
    for (int t : {40, 1000000, 12, 7}) g.remove(t);
    EXPECT_EQ(g.size(), 0u);
    EXPECT_EQ(freeGeomsListed(g), std::vector<int>{});
}

TEST(FreeGeoms, ACopyKeepsWhatItHad) {
    FreeGeoms live;
    std::vector<int> expected;
    for (int t = 1; t <= 3000; t += 3) {
        live.add(t);
        expected.push_back(t);
    }
    const FreeGeoms mark = live;
    for (int t = 1; t <= 1500; t += 6) live.remove(t);
    for (int t = 5000; t < 5100; ++t) live.add(t);
    EXPECT_EQ(freeGeomsListed(mark), expected);
    EXPECT_EQ(live.size(), expected.size() - 250 + 100);
    FreeGeoms back = mark;  // going back to the mark
    back.add(2);
    EXPECT_EQ(freeGeomsListed(mark), expected);
    EXPECT_EQ(freeGeomsListed(back).back(), 2);
}

}  // namespace
