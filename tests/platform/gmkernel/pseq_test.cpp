// The kernel layer's shared sequence (the lists of shapes a body's topology
// walk keeps): a version built from another by taking runs of it and adding
// new values reads as the plain list built the same way, leaves the version
// it came from as it was, and stays within its bound of slices.
#include "../../../platform/gmkernel/src/pseq.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Seq = gmk::PSeq<int>;

// Every way of reading the sequence gives the reference.
void pseqExpectSame(const Seq& s, const std::vector<int>& ref, const char* what) {
    ASSERT_EQ(s.size(), ref.size()) << what;
    std::vector<int> listed(s.begin(), s.end());
    EXPECT_EQ(listed, ref) << what;
    Seq::Cursor rising(s);
    for (size_t i = 0; i < ref.size(); ++i) {
        ASSERT_EQ(s[i], ref[i]) << what << ": place " << i;
        ASSERT_EQ(rising[i], ref[i]) << what << ": place " << i << " read in rising order";
    }
    Seq::Cursor falling(s);
    for (size_t i = ref.size(); i-- > 0;) ASSERT_EQ(falling[i], ref[i]) << what << ": place " << i << " read backwards";
    // neighbouring slices hold more than a chunk together
    EXPECT_LE(s.slices(), 2 * ref.size() / Seq::kChunk + 1) << what;
}

TEST(GmSharedSequence, EmptyAndBuiltFromNewValues) {
    Seq::Builder none;
    const Seq empty = none.finish();
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.begin(), empty.end());
    for (size_t n : {size_t(1), Seq::kChunk - 1, Seq::kChunk, Seq::kChunk + 1, 10 * Seq::kChunk + 3}) {
        Seq::Builder b;
        std::vector<int> ref;
        for (size_t i = 0; i < n; ++i) {
            b.push((int)i * 7);
            ref.push_back((int)i * 7);
            ASSERT_EQ(b.size(), ref.size());
        }
        pseqExpectSame(b.finish(), ref, "new values");
    }
}

// Versions built one from another as a changing list is: runs of the last
// version kept, some values dropped, new ones put in, runs moved; each
// version against a plain list, every earlier version unchanged.
TEST(GmSharedSequence, VersionsShareRunsAndKeepTheirValues) {
    std::mt19937 rng(20261216);
    std::vector<Seq> versions;
    std::vector<std::vector<int>> refs;
    {
        Seq::Builder b;
        std::vector<int> ref;
        for (int i = 0; i < 500; ++i) {
            b.push(i);
            ref.push_back(i);
        }
        versions.push_back(b.finish());
        refs.push_back(ref);
    }
    int fresh = 100000;
    for (int step = 0; step < 60; ++step) {
        const Seq& last = versions.back();
        const std::vector<int>& lastRef = refs.back();
        Seq::Builder b;
        std::vector<int> ref;
        size_t i = 0;
        while (i < last.size()) {
            const int what = (int)(rng() % 10);
            if (what < 6) {  // a run kept
                const size_t n = std::min(last.size() - i, (size_t)(rng() % 300) + 1);
                for (size_t k = 0; k < n; ++k, ++i) {
                    b.take(last, i);
                    ref.push_back(lastRef[i]);
                }
            } else if (what < 8) {  // values dropped
                i += std::min(last.size() - i, (size_t)(rng() % 5) + 1);
            } else if (what < 9) {  // new values
                for (int k = (int)(rng() % 70); k >= 0; --k) {
                    b.push(fresh);
                    ref.push_back(fresh++);
                }
            } else {  // a value of anywhere taken out of turn
                const size_t at = rng() % last.size();
                b.take(last, at);
                ref.push_back(lastRef[at]);
            }
            ASSERT_EQ(b.size(), ref.size());
        }
        for (int k = (int)(rng() % 20); k >= 0; --k) {
            b.push(fresh);
            ref.push_back(fresh++);
        }
        versions.push_back(b.finish());
        refs.push_back(ref);
        pseqExpectSame(versions.back(), refs.back(), "new version");
    }
    for (size_t v = 0; v < versions.size(); ++v) pseqExpectSame(versions[v], refs[v], "earlier version");
}

}  // namespace
