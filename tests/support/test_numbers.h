#pragma once
// Numbers many test files use. A test file includes these rather than
// defining its own copies: the files of one unity batch share one scope.
#include <limits>
#include <numbers>

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kDeg = kPi / 180;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
