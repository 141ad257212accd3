// The kernel layer's persistent map (entity tables, topology nodes): a copy
// shares everything and changes of one copy never show in another, whatever
// the keys (small ones, ones that need a deeper trie, the greatest int).
#include "../../../platform/gmkernel/src/pmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <vector>

namespace {

using Map = gmk::PMap<int>;

// The map's entries as forEach lists them (it promises key order).
std::vector<std::pair<int, int>> entries(const Map& m) {
    std::vector<std::pair<int, int>> out;
    m.forEach([&](int k, int v) { out.emplace_back(k, v); });
    return out;
}

std::vector<std::pair<int, int>> entries(const std::map<int, int>& m) { return {m.begin(), m.end()}; }

// Whether the map answers every question as the reference does.
void pmapExpectSame(const Map& m, const std::map<int, int>& ref, const std::vector<int>& probes, const char* what) {
    EXPECT_EQ(m.size(), ref.size()) << what;
    EXPECT_EQ(entries(m), entries(ref)) << what;
    for (int k : probes) {
        const int* v = m.find(k);
        auto it = ref.find(k);
        ASSERT_EQ(v != nullptr, it != ref.end()) << what << ": key " << k;
        if (v) {
            EXPECT_EQ(*v, it->second) << what << ": key " << k;
        }
    }
}

TEST(GmPersistentMap, KeysOfEveryDepthFoundAndListedInOrder) {
    // keys that fit one level, two, three ... and the greatest int
    const std::vector<int> keys = {0, 1, 31, 32, 1023, 1024, 40000, (1 << 25) + 7, (1 << 30) + 3, INT_MAX};
    std::vector<int> probes = keys;
    for (int k : keys) {
        if (k > 0) probes.push_back(k - 1);
        if (k < INT_MAX) probes.push_back(k + 1);
    }
    probes.push_back(-1);
    probes.push_back(INT_MIN);
    // in rising order (the trie grows a level at a time) and in falling order
    for (bool rising : {true, false}) {
        Map m;
        std::map<int, int> ref;
        std::vector<int> order = keys;
        if (!rising) order.assign(keys.rbegin(), keys.rend());
        for (int k : order) {
            m.set(k, k ^ 0x5a5a);
            ref[k] = k ^ 0x5a5a;
            pmapExpectSame(m, ref, probes, rising ? "rising" : "falling");
        }
        for (int k : order) {
            EXPECT_TRUE(m.erase(k));
            EXPECT_FALSE(m.erase(k));
            ref.erase(k);
            pmapExpectSame(m, ref, probes, "erasing");
        }
        EXPECT_TRUE(m.empty());
        // a map emptied and filled again with small keys only
        m.set(3, 30);
        ref[3] = 30;
        pmapExpectSame(m, ref, probes, "refilled");
    }
}

TEST(GmPersistentMap, ACopyKeepsItsEntriesWhateverTheOtherDoes) {
    Map a;
    std::map<int, int> refA;
    for (int k = 1; k <= 40; ++k) {
        a.set(k, k);
        refA[k] = k;
    }
    Map b = a;  // shares all of a
    std::map<int, int> refB = refA;
    // b grows past what a's trie reaches, changes, erases; a stays as it was
    b.set(5000000, 1);
    refB[5000000] = 1;
    *b.slot(7) = 70;
    refB[7] = 70;
    b.erase(8);
    refB.erase(8);
    const std::vector<int> probes = {1, 7, 8, 40, 41, 5000000, 4999999};
    pmapExpectSame(a, refA, probes, "the copy's source");
    pmapExpectSame(b, refB, probes, "the copy");
    // and the other way round: a changes after b grew a level above it
    a.set(9, 90);
    refA[9] = 90;
    a.erase(1);
    refA.erase(1);
    pmapExpectSame(a, refA, probes, "the source changed");
    pmapExpectSame(b, refB, probes, "the copy after its source changed");
    EXPECT_EQ(a.slot(5000000), nullptr);
    EXPECT_EQ(b.slot(41), nullptr);
}

// Random changes on a chain of copies (as rollback marks take them) against
// std::map references: every copy keeps exactly its own entries.
TEST(GmPersistentMap, RandomChangesOnCopiesMatchReferenceMaps) {
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> small(0, 3000);
    std::uniform_int_distribution<int> any(0, INT_MAX);
    std::vector<Map> maps(1);
    std::vector<std::map<int, int>> refs(1);
    std::vector<int> probes;
    for (int step = 0; step < 4000; ++step) {
        const size_t which = (size_t)pick(rng) % maps.size();
        Map& m = maps[which];
        std::map<int, int>& ref = refs[which];
        const int r = pick(rng);
        const int key = r < 90 ? small(rng) : any(rng);
        if (probes.size() < 400) probes.push_back(key);
        if (r < 55) {
            m.set(key, step);
            ref[key] = step;
        } else if (r < 85) {
            EXPECT_EQ(m.erase(key), ref.erase(key) == 1);
        } else if (r < 95) {
            int* v = m.slot(key);
            ASSERT_EQ(v != nullptr, ref.count(key) == 1);
            if (v) {
                *v = ref[key] = -step;
            }
        } else if (maps.size() < 12) {
            maps.push_back(m);  // (may move m: not used below)
            refs.push_back(refs[which]);
        }
    }
    for (size_t i = 0; i < maps.size(); ++i) pmapExpectSame(maps[i], refs[i], probes, "copy");
}

}  // namespace
