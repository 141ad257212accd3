// Nesting of profile loops into regions with holes, on plain data: the
// containment of loops is given as a table, the kernel steps are recorded.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "extrude/NestedProfiles.h"

namespace {

// Loops given by body tag; inside[a] holds the tags of the loops that lie
// inside loop a (directly or not).
class TableNesting final : public NestingOps {
public:
    std::map<int, std::set<int>> inside;
    std::set<int> keptOut;  // bodies whose profiles are kept out (by body tag, see below)
    std::vector<std::pair<int, int>> merges;
    std::vector<int> outerKept, deleted;

    void FitSheet(IUnknown*, int&) override {}
    // Keeps no profile out by its object; a test excludes a loop through IsSheet, which looks up
    // the body tag in keptOut.
    bool KeptOut(IUnknown*) override { return false; }
    bool IsSheet(int body) override { return !keptOut.count(body); }
    // Answers 1 when b lies inside a, 2 when a lies inside b and -1 when neither holds. With
    // inside[101] = {102}, the pair (101, 102) gives 1 and (102, 101) gives 2. A tag with no entry
    // gets an empty set from operator[], which reads as containing nothing.
    int Nestedness(int a, int b, int* out) override {
        *out = inside[a].count(b) ? 1 : inside[b].count(a) ? 2 : -1;
        return 0;
    }
    // Only notes the pair of body tags and reports success, so changes to parent, children and
    // regionBody come from the resolver.
    HRESULT Merge(int i, int j) override {
        merges.emplace_back(i, j);
        return S_OK;
    }
    HRESULT KeepOuterFace(int i) override {
        outerKept.push_back(i);
        return S_OK;
    }
    void DeleteBody(int body) override { deleted.push_back(body); }
};

// Builds one record per loop in list order. The parent and children values the tests check are
// positions in this list, not body tags.
struct Records {
    std::vector<NestedProfileRecord> r;
    explicit Records(std::vector<int> bodies) : r(bodies.size()) {
        for (size_t i = 0; i < bodies.size(); ++i) r[i].regionBody = bodies[i];
    }
    ~Records() {
        for (auto& x : r) x.regionBody = 0;  // fake tags: nothing to delete
    }
};

TEST(NestedProfiles, EmptyInputIsRejected) {
    TableNesting ops;
    EXPECT_EQ(ResolveNestedProfilesWith(0, nullptr, true, ops), E_INVALIDARG);
}

TEST(NestedProfiles, DisjointLoopsStayRegionsOfTheirOwn) {
    TableNesting ops;
    Records rec({101, 102});
    ASSERT_EQ(ResolveNestedProfilesWith(2, rec.r.data(), true, ops), S_OK);
    EXPECT_EQ(rec.r[0].parent, -1);
    EXPECT_EQ(rec.r[1].parent, -1);
    EXPECT_EQ(rec.r[0].regionBody, 101);
    EXPECT_EQ(rec.r[1].regionBody, 102);
    EXPECT_TRUE(ops.merges.empty());
}

TEST(NestedProfiles, CircleInSquareBecomesItsHole) {
    TableNesting ops;
    ops.inside[101] = {102};
    Records rec({101, 102});
    ASSERT_EQ(ResolveNestedProfilesWith(2, rec.r.data(), true, ops), S_OK);
    EXPECT_EQ(rec.r[1].parent, 0);
    // The hole's body was merged and then deleted, so its record must give up the tag; 0 means it
    // holds none.
    EXPECT_EQ(rec.r[1].regionBody, 0);
    EXPECT_EQ(rec.r[0].regionBody, 101);
    EXPECT_EQ(rec.r[0].children, std::vector<int>{1});
    EXPECT_EQ(ops.merges, (std::vector<std::pair<int, int>>{{101, 102}}));
    EXPECT_EQ(ops.outerKept, std::vector<int>{101});
    EXPECT_EQ(ops.deleted, std::vector<int>{102});
    for (const auto& x : rec.r) {
        EXPECT_TRUE(x.inside.empty());
        EXPECT_TRUE(x.containing.empty());
    }
}

TEST(NestedProfiles, IslandInAHoleStaysARegion) {
    // 101 outer, 102 its hole, 103 inside the hole.
    TableNesting ops;
    ops.inside[101] = {102, 103};
    ops.inside[102] = {103};
    Records rec({101, 102, 103});
    ASSERT_EQ(ResolveNestedProfilesWith(3, rec.r.data(), true, ops), S_OK);
    EXPECT_EQ(rec.r[1].parent, 0);
    // 103 lies inside two loops, so it is material again within the hole and starts a region with
    // no parent.
    EXPECT_EQ(rec.r[2].parent, -1);
    EXPECT_EQ(rec.r[0].regionBody, 101);
    EXPECT_EQ(rec.r[1].regionBody, 0);
    EXPECT_EQ(rec.r[2].regionBody, 103);
    EXPECT_EQ(ops.merges, (std::vector<std::pair<int, int>>{{101, 102}}));
}

TEST(NestedProfiles, HoleListedFirstTakesOverTheMergedRegion) {
    TableNesting ops;
    ops.inside[102] = {101};
    Records rec({101, 102});
    ASSERT_EQ(ResolveNestedProfilesWith(2, rec.r.data(), true, ops), S_OK);
    // With the flag true the region ends up in the record listed first: record 0 takes body 102
    // although its own loop 101 is the hole.
    EXPECT_EQ(rec.r[0].regionBody, 102);
    EXPECT_EQ(rec.r[1].regionBody, 0);
    EXPECT_EQ(rec.r[0].children, std::vector<int>{1});

    // With the flag false the region stays with the outer loop's own record, so record 1 holds 102
    // and lists record 0 as its child.
    TableNesting plain;
    plain.inside[102] = {101};
    Records kept({101, 102});
    ASSERT_EQ(ResolveNestedProfilesWith(2, kept.r.data(), false, plain), S_OK);
    EXPECT_EQ(kept.r[0].regionBody, 0);
    EXPECT_EQ(kept.r[1].regionBody, 102);
    EXPECT_EQ(kept.r[1].children, std::vector<int>{0});
}

TEST(NestedProfiles, LoopThatIsNoSheetTakesNoPart) {
    TableNesting ops;
    ops.inside[101] = {102};
    // The table still puts 102 inside 101, so only the IsSheet answer can keep the pair from
    // merging.
    ops.keptOut = {102};
    Records rec({101, 102});
    ASSERT_EQ(ResolveNestedProfilesWith(2, rec.r.data(), true, ops), S_OK);
    EXPECT_EQ(rec.r[1].parent, -1);
    EXPECT_EQ(rec.r[1].regionBody, 102);
    EXPECT_TRUE(ops.merges.empty());
}

TEST(NestedProfiles, TwoHolesInOneRegion) {
    TableNesting ops;
    ops.inside[101] = {102, 103};
    Records rec({101, 102, 103});
    ASSERT_EQ(ResolveNestedProfilesWith(3, rec.r.data(), true, ops), S_OK);
    EXPECT_EQ(rec.r[1].parent, 0);
    EXPECT_EQ(rec.r[2].parent, 0);
    EXPECT_EQ(rec.r[0].children, (std::vector<int>{1, 2}));
    // Two holes go into the region, yet its outer face is kept once, not once per hole.
    EXPECT_EQ(ops.outerKept, std::vector<int>{101});
}

}  // namespace
