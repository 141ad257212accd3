// The stored code of occurrence matrices: which elements are coded, which
// go to the free values, and what a damaged or short value list gives.
#include "pattern/PatternMatrixCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct ElementCase {
    const char* name;
    double value;
    std::uint32_t code;
    bool free;
};

class PatternElementCode : public ::testing::TestWithParam<ElementCase> {};

// Every element of a matrix set to the value: its code in each two-bit
// field, and whether it went to the free values.
TEST_P(PatternElementCode, CodesEveryElement) {
    const ElementCase& c = GetParam();
    double m[kPatternMatrixElements];
    for (double& v : m) v = c.value;
    std::vector<double> values;
    const std::uint32_t code = EncodePatternMatrix(m, values);
    for (int i = 0; i < kPatternMatrixElements; ++i) EXPECT_EQ((code >> (2 * i)) & 3u, c.code) << "element " << i;
    EXPECT_EQ(values.size(), c.free ? 16u : 0u);
    for (double v : values) EXPECT_EQ(v, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Values, PatternElementCode,
    ::testing::Values(ElementCase{"zero", 0.0, kPatternElementZero, false},
                      ElementCase{"one", 1.0, kPatternElementOne, false},
                      ElementCase{"minusOne", -1.0, kPatternElementMinusOne, false},
                      ElementCase{"nextAboveOne", 1.0 + std::ldexp(1.0, -52), kPatternElementOne, false},
                      ElementCase{"twoStepsAboveOne", 1.0 + std::ldexp(1.0, -51), kPatternElementFree, true},
                      ElementCase{"tinyNegative", -std::ldexp(1.0, -53), kPatternElementZero, false},
                      ElementCase{"half", 0.5, kPatternElementFree, true}),
    [](const ::testing::TestParamInfo<ElementCase>& i) { return std::string(i.param.name); });

TEST(PatternMatrixCode, RoundTripOfTwoMatricesThroughOneValueList) {
    // A 30 degree turn about z with a translation, then a mirror in x = 12.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    const double turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 20, -3.5, 0, 1};
    const double mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 24, 0, 0, 1};
    std::vector<double> values;
    const std::uint32_t codes[2] = {EncodePatternMatrix(turn, values), EncodePatternMatrix(mirror, values)};
    ASSERT_EQ(values.size(), 7u);  // four of the turn, two of its translation, one of the mirror
    int position = 0;
    double out[16];
    ASSERT_EQ(DecodePatternMatrix(codes[0], values.data(), int(values.size()), &position, out), S_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], turn[i]) << i;
    ASSERT_EQ(DecodePatternMatrix(codes[1], values.data(), int(values.size()), &position, out), S_OK);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], mirror[i]) << i;
    EXPECT_EQ(position, 7);
}

TEST(PatternMatrixCode, ShortOrMissingValuesAndTheZeroCode) {
    double m[16];
    for (double& v : m) v = 7.0;
    std::vector<double> values;
    const std::uint32_t code = EncodePatternMatrix(m, values);
    double out[16];
    int position = 0;
    // One value short: E_FAIL, the position stays.
    EXPECT_EQ(DecodePatternMatrix(code, values.data(), 15, &position, out), E_FAIL);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(DecodePatternMatrix(code, nullptr, 0, &position, out), E_INVALIDARG);
    // A position past the list (from a damaged earlier code).
    position = 16;
    EXPECT_EQ(DecodePatternMatrix(code, values.data(), 16, &position, out), E_FAIL);
    // Code 0: the zero matrix, no values needed.
    for (double& v : out) v = 9.0;
    EXPECT_EQ(DecodePatternMatrix(0u, nullptr, 0, nullptr, out), S_OK);
    for (double v : out) EXPECT_EQ(v, 0.0);
}

}  // namespace
