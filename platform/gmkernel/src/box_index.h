// A bounding-volume tree over a list of boxes, for rays: the boxes a ray
// can enter within reach are found by walking down the nodes it enters,
// instead of testing every box (and a grid over boxes for points, BoxGrid,
// below). Private to platform/gmkernel/src.
//
// Built in one pass (the boxes ordered along a space-filling curve through
// their centres, the order split in halves), so a list that changed a few
// boxes is indexed again for little more than the cost of reading it.
//
// The tree only narrows the search: every box a ray enters is reached,
// because a node's bounds are the exact least and greatest bounds of the
// boxes below it and the entry test (rayBoxEntry) is monotone in the bounds
// under rounding. Callers test each box reached themselves, with the same
// test, so what they find is exactly what a test of every box finds.
#pragma once

#include <Bnd_Box.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace gmk {

// Where the ray from p along d enters the box [lo, hi] (0 when p lies in
// it), or a negative value when the ray misses it within reach.
inline double rayBoxEntry(const double lo[3], const double hi[3], const gp_Pnt& p, const gp_Dir& d, double reach) {
    const double from[3] = {p.X(), p.Y(), p.Z()}, along[3] = {d.X(), d.Y(), d.Z()};
    double enter = 0, leave = reach;
    for (int k = 0; k < 3; ++k) {
        if (along[k] == 0) {
            if (from[k] < lo[k] || from[k] > hi[k]) return -1;
            continue;
        }
        double a = (lo[k] - from[k]) / along[k], b = (hi[k] - from[k]) / along[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) return -1;
    }
    return enter;
}

// rayBoxEntry of an OCCT box (its gap included); a void box is never entered.
inline double rayBoxEntry(const Bnd_Box& box, const gp_Pnt& p, const gp_Dir& d, double reach) {
    if (box.IsVoid()) return -1;
    double lo[3], hi[3];
    box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
    return rayBoxEntry(lo, hi, p, d, reach);
}

class BoxIndex {
public:
    // Indexes boxes[0 .. n) (void boxes are left out: no ray enters them).
    template <class BoxOf>
    void build(int n, BoxOf&& boxOf) {
        nodes_.clear();
        order_.clear();
        std::vector<Item> items;
        items.reserve(n);
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        bool any = false;
        for (int i = 0; i < n; ++i) {
            const Bnd_Box& b = boxOf(i);
            if (b.IsVoid()) continue;
            Item it;
            b.Get(it.lo[0], it.lo[1], it.lo[2], it.hi[0], it.hi[1], it.hi[2]);
            it.index = i;
            for (int k = 0; k < 3; ++k) {
                lo[k] = any ? std::min(lo[k], it.lo[k]) : it.lo[k];
                hi[k] = any ? std::max(hi[k], it.hi[k]) : it.hi[k];
            }
            any = true;
            items.push_back(it);
        }
        if (items.empty()) return;
        // the order along the curve through the boxes' centres
        for (Item& it : items) {
            uint32_t cell[3];
            for (int k = 0; k < 3; ++k) {
                const double span = hi[k] - lo[k];
                const double at = span > 0 ? ((it.lo[k] + it.hi[k]) / 2 - lo[k]) / span * kCells : 0;
                cell[k] = at >= 0 ? (uint32_t)std::min(at, kCells - 1) : 0;  // (NaN to 0)
            }
            it.key = spread(cell[0]) | (spread(cell[1]) << 1) | (spread(cell[2]) << 2);
        }
        std::sort(items.begin(), items.end(),
                  [](const Item& a, const Item& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; });
        nodes_.reserve(2 * items.size() / kLeaf + 1);
        node(items, 0, (int)items.size());
        order_.resize(items.size());
        for (size_t i = 0; i < items.size(); ++i) order_[i] = items[i].index;
    }

    // Calls met(i) for every box i the ray from p along d may enter within
    // reach (at least every one it enters; some it misses).
    template <class Met>
    void meet(const gp_Pnt& p, const gp_Dir& d, double reach, Met&& met) const {
        if (nodes_.empty()) return;
        int stack[kMaxDepth];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& nd = nodes_[stack[--top]];
            if (rayBoxEntry(nd.lo, nd.hi, p, d, reach) < 0) continue;
            if (nd.count > 0) {
                for (int i = nd.first; i < nd.first + nd.count; ++i) met(order_[(size_t)i]);
                continue;
            }
            stack[top++] = nd.first;
            stack[top++] = nd.second;
        }
    }

    // Calls met(i) for every box i that may meet the box [lo, hi] (at least
    // every one that meets it; some that do not).
    template <class Met>
    void overlapping(const double lo[3], const double hi[3], Met&& met) const {
        if (nodes_.empty()) return;
        int stack[kMaxDepth];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& nd = nodes_[stack[--top]];
            bool meets = true;
            for (int k = 0; k < 3 && meets; ++k) meets = !(nd.lo[k] > hi[k] || nd.hi[k] < lo[k]);
            if (!meets) continue;
            if (nd.count > 0) {
                for (int i = nd.first; i < nd.first + nd.count; ++i) met(order_[(size_t)i]);
                continue;
            }
            stack[top++] = nd.first;
            stack[top++] = nd.second;
        }
    }

private:
    struct Item {
        double lo[3], hi[3];
        uint64_t key = 0;
        int index = 0;
    };
    // A leaf (count > 0) holds order_[first .. first + count); an inner
    // node has the nodes first and second below it.
    struct Node {
        double lo[3], hi[3];
        int first = 0, second = 0, count = 0;
    };
    static constexpr int kLeaf = 4;
    static constexpr double kCells = 1 << 21;
    // halves of at most 2^31 items: far below this depth
    static constexpr int kMaxDepth = 64;

    // the 21 bits of v spread to every third bit
    static uint64_t spread(uint32_t v) {
        uint64_t x = v & 0x1fffff;
        x = (x | x << 32) & 0x1f00000000ffffULL;
        x = (x | x << 16) & 0x1f0000ff0000ffULL;
        x = (x | x << 8) & 0x100f00f00f00f00fULL;
        x = (x | x << 4) & 0x10c30c30c30c30c3ULL;
        x = (x | x << 2) & 0x1249249249249249ULL;
        return x;
    }

    int node(const std::vector<Item>& items, int first, int end) {
        const int at = (int)nodes_.size();
        nodes_.emplace_back();
        if (end - first <= kLeaf) {
            Node& nd = nodes_[at];
            nd.first = first;
            nd.count = end - first;
            for (int k = 0; k < 3; ++k) {
                nd.lo[k] = items[(size_t)first].lo[k];
                nd.hi[k] = items[(size_t)first].hi[k];
                for (int i = first + 1; i < end; ++i) {
                    nd.lo[k] = std::min(nd.lo[k], items[(size_t)i].lo[k]);
                    nd.hi[k] = std::max(nd.hi[k], items[(size_t)i].hi[k]);
                }
            }
            return at;
        }
        const int mid = first + (end - first) / 2;
        const int a = node(items, first, mid), b = node(items, mid, end);
        Node& nd = nodes_[at];
        nd.first = a;
        nd.second = b;
        for (int k = 0; k < 3; ++k) {
            nd.lo[k] = std::min(nodes_[a].lo[k], nodes_[b].lo[k]);
            nd.hi[k] = std::max(nodes_[a].hi[k], nodes_[b].hi[k]);
        }
        return at;
    }

    std::vector<Node> nodes_;
    std::vector<int> order_;  // the boxes' numbers in the leaves' order
};

// A uniform grid over boxes closed on every side, for points: each box is
// listed in every cell its bounds reach in the two axes the boxes' union
// spans most, so the boxes that can hold a point are those of the point's
// cell, listed in the order the boxes were given. Built in linear passes
// (the boxes' union, the cells each box reaches and their counts, then the
// placing), so a list of boxes made for one face is gridded for about the
// cost of reading it a few times.
//
// The grid only narrows the search: a point's cell along an axis comes from
// the same rounded steps as a bound's (subtract the low end, scale, clamp),
// each monotone, so a point within a box's bounds falls in a cell the box
// is listed in. Callers test each listed box themselves.
class BoxGrid {
public:
    // Grids boxes [0 .. n), whose bounds boundsOf(i, lo, hi) gives (finite).
    // Gives up (usable() false) on fewer than two boxes, bounds that are
    // not finite, or boxes that would fill too many cells.
    template <class BoundsOf>
    void build(int n, BoundsOf&& boundsOf) {
        start_.clear();
        boxes_.clear();
        if (n < 2) return;
        double lo[3], hi[3];
        double ulo[3] = {0, 0, 0}, uhi[3] = {0, 0, 0};
        for (int i = 0; i < n; ++i) {
            boundsOf(i, lo, hi);
            for (int k = 0; k < 3; ++k) {
                if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return;
                ulo[k] = i > 0 ? std::min(ulo[k], lo[k]) : lo[k];
                uhi[k] = i > 0 ? std::max(uhi[k], hi[k]) : hi[k];
            }
        }
        // the two axes of the widest spans
        int narrow = 0;
        for (int k = 1; k < 3; ++k)
            if (uhi[k] - ulo[k] < uhi[narrow] - ulo[narrow]) narrow = k;
        axis_[0] = narrow == 0 ? 1 : 0;
        axis_[1] = narrow == 2 ? 1 : 2;
        side_ = std::clamp((int)std::ceil(std::sqrt((double)n)), 1, kMaxSide);
        for (int a = 0; a < 2; ++a) {
            const int k = axis_[a];
            low_[a] = ulo[k];
            const double scale = side_ / (uhi[k] - ulo[k]);
            scale_[a] = std::isfinite(scale) ? scale : 0.0;
        }
        // each box's cells (computed once), the counts per cell (shifted
        // by one), then where each cell starts
        const size_t cells = (size_t)side_ * (size_t)side_;
        const size_t most = kMostPerBox * (size_t)n + cells;
        std::vector<std::array<int, 4>> reach((size_t)n);
        std::vector<int> count(cells + 1, 0);
        size_t listed = 0;
        for (int i = 0; i < n; ++i) {
            boundsOf(i, lo, hi);
            std::array<int, 4>& r = reach[(size_t)i];
            r = {cell(0, lo[axis_[0]]), cell(0, hi[axis_[0]]), cell(1, lo[axis_[1]]), cell(1, hi[axis_[1]])};
            listed += (size_t)(r[1] - r[0] + 1) * (size_t)(r[3] - r[2] + 1);
            if (listed > most) return;
            for (int u = r[0]; u <= r[1]; ++u)
                for (int v = r[2]; v <= r[3]; ++v) ++count[(size_t)(u * side_ + v) + 1];
        }
        for (size_t c = 1; c <= cells; ++c) count[c] += count[c - 1];
        start_ = count;
        boxes_.resize(listed);
        for (int i = 0; i < n; ++i) {
            const std::array<int, 4>& r = reach[(size_t)i];
            for (int u = r[0]; u <= r[1]; ++u)
                for (int v = r[2]; v <= r[3]; ++v) boxes_[(size_t)count[(size_t)(u * side_ + v)]++] = i;
        }
    }

    bool usable() const { return !start_.empty(); }

    // Calls near(i), in increasing i, for every box listed in the cell of
    // the point p (at least every box whose bounds hold p). False, calling
    // nothing, when the grid is not usable or p is not finite: the caller
    // then asks every box.
    template <class Near>
    bool near(const double p[3], Near&& nearBox) const {
        if (!usable()) return false;
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(p[k])) return false;
        const size_t c = (size_t)(cell(0, p[axis_[0]]) * side_ + cell(1, p[axis_[1]]));
        for (int at = start_[c]; at < start_[c + 1]; ++at) nearBox(boxes_[(size_t)at]);
        return true;
    }

private:
    static constexpr int kMaxSide = 256;
    // a grid whose boxes fill more cells than this many per box (and one
    // per cell) is given up
    static constexpr size_t kMostPerBox = 16;

    int cell(int a, double v) const {
        const double t = (v - low_[a]) * scale_[a];
        if (!(t > 0)) return 0;  // (NaN too: an overflowed difference times a zero scale)
        if (t >= side_) return side_ - 1;
        return (int)t;
    }

    int axis_[2] = {0, 1};
    int side_ = 1;
    double low_[2] = {0, 0}, scale_[2] = {0, 0};
    std::vector<int> start_;  // cells' starts in boxes_, one more than the cells
    std::vector<int> boxes_;
};

}  // namespace gmk
