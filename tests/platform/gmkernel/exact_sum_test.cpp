// The kernel layer's exact sum (the volume and area a body carries from one
// version to the next): whatever the order of the numbers added and taken
// away, it reads the exact total rounded once to the nearest double.
#include "../../../platform/gmkernel/src/exact_sum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

double sumOf(const std::vector<double>& values) {
    gmk::ExactSum s;
    for (double v : values) s.add(v);
    return s.value();
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ExactSum, ReadsTheExactTotalRoundedOnce) {
    const double tiny = std::ldexp(1.0, -53);  // half a unit in the last place of 1
    struct Case {
        const char* what;
        std::vector<double> values;
        double total;
    };
    const Case cases[] = {
        {"nothing", {}, 0.0},
        {"a large number taken back", {1e16, 1.0, -1e16}, 1.0},
        {"cancelling to zero reads +0", {-0.0, 3.5, -3.5}, 0.0},
        {"half way, ties to even (down)", {1.0, tiny}, 1.0},
        {"half way and a little more (up)", {1.0, tiny, std::ldexp(1.0, -105)}, 1.0 + 2 * tiny},
        {"half way and a little less (down)", {1.0, tiny, -std::ldexp(1.0, -105)}, 1.0},
        {"tenths", {0.1, 0.1, 0.1, -0.3}, 2.7755575615628914e-17},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(sameBits(sumOf(c.values), c.total)) << c.what << ": " << sumOf(c.values);
    }
}

TEST(ExactSum, NonFiniteAndOverflowReadUnknown) {
    const double big = std::numeric_limits<double>::max();
    for (const std::vector<double>& values :
         {std::vector<double>{1.0, std::numeric_limits<double>::infinity()}, std::vector<double>{1.0, std::nan("")},
          std::vector<double>{big, big}}) {
        gmk::ExactSum s;
        for (double v : values) s.add(v);
        EXPECT_FALSE(s.known());
        EXPECT_TRUE(std::isnan(s.value()));
    }
}

// Numbers k 2^-40 (|k| < 2^52): their exact total is an integer sum, rounded
// once by the conversion to double. Added in any order, or carried from a
// first total by taking some away and adding others, the same bits.
TEST(ExactSum, AnyOrderAndAnyCarryGiveTheRoundedExactTotal) {
    std::mt19937_64 random(43);
    std::uniform_int_distribution<long long> k(-(1LL << 52) + 1, (1LL << 52) - 1);
    std::uniform_int_distribution<int> shift(0, 40);
    for (int round = 0; round < 200; ++round) {
        std::vector<double> values;
        __int128 exact = 0;
        for (int i = 0; i < 60; ++i) {
            // integer multiples of 2^-40 spread over many magnitudes
            const long long m = k(random) >> shift(random);
            values.push_back(std::ldexp(static_cast<double>(m), -40));
            exact += m;
        }
        const double expected = std::ldexp(static_cast<double>(exact), -40);
        ASSERT_TRUE(sameBits(sumOf(values), expected == 0.0 ? 0.0 : expected)) << round;
        std::shuffle(values.begin(), values.end(), random);
        EXPECT_TRUE(sameBits(sumOf(values), sumOf(std::vector<double>(values.rbegin(), values.rend()))));
        // a version with the first ten removed and five new ones: carried
        // from the whole, or summed afresh
        gmk::ExactSum carried;
        for (double v : values) carried.add(v);
        std::vector<double> next(values.begin() + 10, values.end());
        for (int i = 0; i < 10; ++i) carried.subtract(values[static_cast<std::size_t>(i)]);
        for (int i = 0; i < 5; ++i) {
            const double v = std::ldexp(static_cast<double>(k(random)), -40 - shift(random));
            carried.add(v);
            next.push_back(v);
        }
        std::shuffle(next.begin(), next.end(), random);
        EXPECT_TRUE(sameBits(carried.value(), sumOf(next))) << round;
    }
}

}  // namespace
