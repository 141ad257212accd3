// Pointer arrays and the block allocator of node lists.
#pragma once

#include <com/types.h>

#include <cstddef>
#include <vector>

// A growable array of untyped pointers (not owned).
class JPtrArray {
public:
    int GetSize() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    // Index of the new element.
    int Add(void* p) { items_.push_back(p); return GetSize() - 1; }
    // Null outside 0 .. size-1.
    void* GetAt(int i) const { return InRange(i) ? items_[static_cast<std::size_t>(i)] : nullptr; }
    // False outside 0 .. size-1.
    bool SetAt(int i, void* p) {
        if (!InRange(i)) return false;
        items_[static_cast<std::size_t>(i)] = p;
        return true;
    }
    bool RemoveAt(int i) {
        if (!InRange(i)) return false;
        items_.erase(items_.begin() + i);
        return true;
    }
    void RemoveAll() { items_.clear(); }
    void** GetData() { return items_.data(); }

private:
    bool InRange(int i) const { return i >= 0 && static_cast<std::size_t>(i) < items_.size(); }
    std::vector<void*> items_;
};

// One block of a node allocator. Blocks are chained through `next`, newest
// first; the payload (count elements of elementSize bytes, max-aligned)
// follows the header. Nodes are carved from blocks by their owner and all
// blocks are freed together.
struct JPlex {
    JPlex* next;

    // Allocates a block for `count` elements of `elementSize` bytes and links
    // it in front of `head`. Null (head unchanged) when count or elementSize is
    // 0, the size overflows, or memory runs out.
    static JPlex* Create(JPlex*& head, std::size_t count, std::size_t elementSize);
    void* data() { return reinterpret_cast<unsigned char*>(this) + kHeader; }
    // Frees this block and every block after it.
    void FreeDataChain();

    static constexpr std::size_t kHeader = alignof(std::max_align_t) > sizeof(JPlex*)
                                               ? alignof(std::max_align_t)
                                               : sizeof(JPlex*);
};
