// A persistent map from positive int keys to values. Private to
// platform/gmkernel/src.
//
// Copying a map is one pointer copy: the copies share every node. A change
// copies only the nodes on the path to the changed slot that another copy
// still shares, and changes nodes it owns alone in place. So a rollback mark
// that keeps a copy costs nothing when made, and afterwards costs the paths
// of what changed since, whatever the size of the map.
//
// The map is a 32-way trie on the key's bits, five bits a level, only as
// many levels deep as its greatest key needs (seven at most); a node has a
// bitmap of the slots in use and holds only those (children, or values at
// the last level). Iteration runs in key order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace gmk {

template <class V>
class PMap {
public:
    // The value of a key, or nullptr.
    const V* find(int key) const {
        if (key < 0 || !fits(key)) return nullptr;
        const Node* n = root_.get();
        for (int shift = rootShift_; n; shift -= kBits) {
            const std::uint32_t bit = bitOf(key, shift);
            if (!(n->bits & bit)) return nullptr;
            const int i = indexOf(n->bits, bit);
            if (shift == 0) return &n->values[(size_t)i];
            n = n->kids[(size_t)i].get();
        }
        return nullptr;
    }
    bool contains(int key) const { return find(key) != nullptr; }

    // The writable slot of a present key (nodes shared with a copy are
    // copied first), or nullptr. The pointer holds until the next change.
    V* slot(int key) {
        if (!find(key)) return nullptr;
        Node* n = own(root_);
        for (int shift = rootShift_;; shift -= kBits) {
            const std::uint32_t bit = bitOf(key, shift);
            const int i = indexOf(n->bits, bit);
            if (shift == 0) return &n->values[(size_t)i];
            n = own(n->kids[(size_t)i]);
        }
    }

    // Inserts or replaces the value of a key (key >= 0).
    void set(int key, V value) {
        if (!root_) rootShift_ = 0;
        while (!fits(key)) {
            // one level more above the root (shared with copies as it is)
            if (root_) {
                auto top = std::make_shared<Node>();
                top->bits = 1;
                top->kids.push_back(std::move(root_));
                root_ = std::move(top);
            }
            rootShift_ += kBits;
        }
        Node* n = own(root_);
        for (int shift = rootShift_;; shift -= kBits) {
            const std::uint32_t bit = bitOf(key, shift);
            const int i = indexOf(n->bits, bit);
            if (shift == 0) {
                if (n->bits & bit) {
                    n->values[(size_t)i] = std::move(value);
                } else {
                    n->values.insert(n->values.begin() + i, std::move(value));
                    n->bits |= bit;
                    ++size_;
                }
                return;
            }
            if (!(n->bits & bit)) {
                n->kids.insert(n->kids.begin() + i, std::make_shared<Node>());
                n->bits |= bit;
            }
            n = own(n->kids[(size_t)i]);
        }
    }

    // Removes a key; false when it was not there. Nodes left empty go.
    bool erase(int key) {
        if (!find(key)) return false;
        eraseIn(root_, key, rootShift_);
        if (root_ && root_->bits == 0) {
            root_.reset();
            rootShift_ = 0;
        }
        --size_;
        return true;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // Calls f(key, value) for every entry in key order.
    template <class F>
    void forEach(F&& f) const {
        if (root_) walk(*root_, 0, rootShift_, f);
    }

    // Calls f(key, mine, theirs) for every key whose value differs between
    // this map and other, in key order: mine and theirs point at the two
    // values (nullptr on the side without the key), compared with ==. Nodes
    // the two maps share are passed over whole, so between a map and an
    // earlier copy of it the cost follows what changed since the copy.
    template <class F>
    void diff(const PMap& other, F&& f) const {
        const Node* a = root_.get();
        const Node* b = other.root_.get();
        int sa = rootShift_, sb = other.rootShift_;
        // the taller map's keys above the other's reach lie outside slot 0
        while (a && b && sa != sb) {
            const bool mineTaller = sa > sb;
            const Node* tall = mineTaller ? a : b;
            const int shift = mineTaller ? sa : sb;
            int i = 0;
            const Node* low = nullptr;
            for (unsigned slot = 0; slot < 32; ++slot) {
                if (!(tall->bits & (std::uint32_t(1) << slot))) continue;
                if (slot == 0)
                    low = tall->kids[(size_t)i].get();
                else
                    oneSide(*tall->kids[(size_t)i], slot << shift, shift - kBits, mineTaller, f);
                ++i;
            }
            (mineTaller ? a : b) = low;
            (mineTaller ? sa : sb) -= kBits;
        }
        if (!a && !b) return;
        if (!a) return oneSide(*b, 0, sb, false, f);
        if (!b) return oneSide(*a, 0, sa, true, f);
        diffNodes(a, b, sa, 0, f);
    }

private:
    static constexpr int kBits = 5;
    static constexpr int kTopShift = 30;  // the deepest trie: levels at shifts 30, 25, ..., 0

    // Whether the levels below the root reach a key (key >= 0).
    bool fits(int key) const { return rootShift_ >= kTopShift || ((unsigned)key >> (rootShift_ + kBits)) == 0; }

    struct Node {
        std::uint32_t bits = 0;
        std::vector<std::shared_ptr<Node>> kids;  // inner levels
        std::vector<V> values;                    // last level
    };

    static std::uint32_t bitOf(int key, int shift) {
        return std::uint32_t(1) << (((unsigned)key >> shift) & 31u);
    }
    // The slot of a bit among the bits in use: the count of those below it.
    // Counted in place (a generic x86-64 build turns __builtin_popcount into
    // a library call, and every lookup makes seven of them).
    static int indexOf(std::uint32_t bits, std::uint32_t bit) { return countBits(bits & (bit - 1)); }
    static int countBits(std::uint32_t v) {
        v = v - ((v >> 1) & 0x55555555u);
        v = (v & 0x33333333u) + ((v >> 2) & 0x33333333u);
        v = (v + (v >> 4)) & 0x0F0F0F0Fu;
        return int((v * 0x01010101u) >> 24);
    }

    // The node behind p, made this map's own (copied when shared).
    static Node* own(std::shared_ptr<Node>& p) {
        if (!p)
            p = std::make_shared<Node>();
        else if (p.use_count() > 1)
            p = std::make_shared<Node>(*p);
        return p.get();
    }

    static void eraseIn(std::shared_ptr<Node>& p, int key, int shift) {
        Node* n = own(p);
        const std::uint32_t bit = bitOf(key, shift);
        const int i = indexOf(n->bits, bit);
        if (shift == 0) {
            n->values.erase(n->values.begin() + i);
            n->bits &= ~bit;
            return;
        }
        eraseIn(n->kids[(size_t)i], key, shift - kBits);
        if (n->kids[(size_t)i]->bits == 0) {
            n->kids.erase(n->kids.begin() + i);
            n->bits &= ~bit;
        }
    }

    template <class F>
    static void walk(const Node& n, unsigned prefix, int shift, F& f) {
        int i = 0;
        for (unsigned slot = 0; slot < 32; ++slot) {
            if (!(n.bits & (std::uint32_t(1) << slot))) continue;
            const unsigned key = prefix | (slot << shift);
            if (shift == 0)
                f((int)key, n.values[(size_t)i]);
            else
                walk(*n.kids[(size_t)i], key, shift - kBits, f);
            ++i;
        }
    }

    // Every value under a node, as present on one side only.
    template <class F>
    static void oneSide(const Node& n, unsigned prefix, int shift, bool mine, F& f) {
        auto each = [&](int key, const V& v) { mine ? f(key, &v, nullptr) : f(key, nullptr, &v); };
        walk(n, prefix, shift, each);
    }

    template <class F>
    static void diffNodes(const Node* a, const Node* b, int shift, unsigned prefix, F& f) {
        if (a == b) return;
        int ia = 0, ib = 0;
        for (unsigned slot = 0; slot < 32; ++slot) {
            const std::uint32_t bit = std::uint32_t(1) << slot;
            const bool inA = a->bits & bit, inB = b->bits & bit;
            if (!inA && !inB) continue;
            const unsigned key = prefix | (slot << shift);
            if (shift == 0) {
                const V* va = inA ? &a->values[(size_t)ia] : nullptr;
                const V* vb = inB ? &b->values[(size_t)ib] : nullptr;
                if (!va || !vb || !(*va == *vb)) f((int)key, va, vb);
            } else if (inA && inB) {
                diffNodes(a->kids[(size_t)ia].get(), b->kids[(size_t)ib].get(), shift - kBits, key, f);
            } else {
                oneSide(inA ? *a->kids[(size_t)ia] : *b->kids[(size_t)ib], key, shift - kBits, inA, f);
            }
            if (inA) ++ia;
            if (inB) ++ib;
        }
    }

    std::shared_ptr<Node> root_;
    int rootShift_ = 0;  // the shift of the root's level
    std::size_t size_ = 0;
};

}  // namespace gmk
