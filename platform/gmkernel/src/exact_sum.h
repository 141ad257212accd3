// A sum of doubles kept exactly, so that it can be added to and taken from
// in any order and still read the same bits. Private to
// platform/gmkernel/src.
//
// The running sum is held as a short list of doubles whose exact total is
// the exact sum of everything added (each addition splits into the rounded
// sum and its rounding error, both kept: Shewchuk's expansions). value()
// rounds that exact total once, to the nearest double (ties to even), so it
// depends only on the numbers added and taken away, never on their order:
// a total carried from one version of a body to the next by adding the new
// faces' figures and taking the removed ones' is bit for bit the total of
// the new version's faces summed afresh. The list holds at most about forty
// doubles (the exponent range over the width of a double).
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace gmk {

class ExactSum {
public:
    // Adds x exactly. A non-finite x, or a partial sum beyond the largest
    // double, leaves the sum unknown (value() NaN).
    void add(double x) {
        if (!finite_) return;
        if (!std::isfinite(x)) {
            finite_ = false;
            return;
        }
        std::size_t kept = 0;
        for (double y : parts_) {
            if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
            const double hi = x + y;
            if (!std::isfinite(hi)) {
                finite_ = false;
                return;
            }
            const double lo = y - (hi - x);
            if (lo != 0.0) parts_[kept++] = lo;
            x = hi;
        }
        parts_.resize(kept);
        parts_.push_back(x);
    }
    void subtract(double x) { add(-x); }

    bool known() const { return finite_; }

    // The exact total rounded once to the nearest double (ties to even); a
    // zero total reads +0. NaN when the sum is unknown.
    double value() const {
        if (!finite_) return std::nan("");
        std::size_t n = parts_.size();
        if (n == 0) return 0.0;
        double hi = parts_[--n], lo = 0.0;
        while (n > 0) {
            const double x = hi, y = parts_[--n];
            hi = x + y;
            lo = y - (hi - x);
            if (lo != 0.0) break;
        }
        // Half-way between two doubles as rounded so far, with more below
        // on the same side: the rounding goes the other way.
        if (n > 0 && ((lo < 0.0 && parts_[n - 1] < 0.0) || (lo > 0.0 && parts_[n - 1] > 0.0))) {
            const double y = lo * 2.0, x = hi + y;
            if (y == x - hi) hi = x;
        }
        return hi == 0.0 ? 0.0 : hi;
    }

private:
    std::vector<double> parts_;  // non-overlapping, rising in magnitude
    bool finite_ = true;
};

}  // namespace gmk
