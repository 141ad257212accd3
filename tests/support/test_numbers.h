#pragma once
// Numbers many test files use. A test file includes these rather than
// defining its own copies: the files of one unity batch share one scope.
#include <limits>
#include <numbers>

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The i-th point of the radical-inverse sequence in base b: points of
// [0, 1) spread evenly without a pattern.
inline double radicalInverse(int i, int base) {
    double f = 1.0, r = 0.0;
    for (; i > 0; i /= base) {
        f /= base;
        r += f * (i % base);
    }
    return r;
}
