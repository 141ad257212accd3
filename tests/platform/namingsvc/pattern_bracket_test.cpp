// The bracket around the copying and naming of one pattern: one per
// domain, closed by the feature that opened it.
#include <namingsvc/nm_pattern.h>

#include <gtest/gtest.h>

namespace {

// Any two objects serve as domains: the bracket only tells them apart.
struct Domain : IUnknown {
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

TEST(PatternBracket, BalancedPerDomainAndNeverNested) {
    Domain a, b;
    EXPECT_EQ(NmBeginPatternBoolean(&a, 7), S_OK);
    EXPECT_EQ(NmBeginPatternBoolean(&a, 7), E_UNEXPECTED);
    EXPECT_EQ(NmBeginPatternBoolean(&a, 8), E_UNEXPECTED);
    EXPECT_EQ(NmBeginPatternBoolean(&b, 8), S_OK);
    EXPECT_EQ(NmEndPatternBoolean(&a, 8), E_UNEXPECTED);
    EXPECT_EQ(NmEndPatternBoolean(&a, 7), S_OK);
    EXPECT_EQ(NmEndPatternBoolean(&a, 7), E_UNEXPECTED);
    EXPECT_EQ(NmEndPatternBoolean(&b, 8), S_OK);
    EXPECT_EQ(NmBeginPatternBoolean(&a, 9), S_OK);
    EXPECT_EQ(NmEndPatternBoolean(&a, 9), S_OK);
    EXPECT_EQ(NmBeginPatternBoolean(nullptr, 7), E_POINTER);
    EXPECT_EQ(NmEndPatternBoolean(nullptr, 7), E_POINTER);
    EXPECT_EQ(NmBeginPatternBoolean(&a, 0), E_INVALIDARG);
}

}  // namespace
