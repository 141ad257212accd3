// A bounding-volume tree over a list of boxes, for rays: the boxes a ray
// can enter within reach are found by walking down the nodes it enters,
// instead of testing every box. Private to platform/gmkernel/src.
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

}  // namespace gmk
