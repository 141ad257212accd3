/*
 * Stores the pieces an intersection finds in a growable array that owns them, and sorts a selected
 * input by the kernel class of its entities. Append grows the array through SetSize, so the growth
 * rule and the size limit sit in one place. The edge, face and body tests all rest on one query
 * for the common class, so an input of mixed classes passes none of them.
 */
#include "curve/IntersectOperands.h"

#include <gmkernel/gm_types.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "frame/Platform.h"

namespace curve {

namespace {

// Smallest and largest step of a segment array that grows by a share of its
// size, and that share (one eighth).
constexpr int kSegmentStepMin = 4;
constexpr int kSegmentStepMax = 1024;
constexpr int kSegmentStepDivisor = 8;

}  // namespace

bool IntersectionSegmentArray::SetSize(int size) {
    if (size < 0) return false;
    if (size == 0) {
        slots_.reset();
        size_ = capacity_ = 0;
        return true;
    }
    if (size <= capacity_) {
        for (int i = size; i < size_; ++i) slots_[i].reset();
        size_ = size;
        return true;
    }
    // At size 100 and capacity 100 with a grow-by of 0 the step is 100 / 8 = 12, so the next
    // append gets 112 slots; an empty array starts with 4.
    const int step = growBy_ ? growBy_ : std::clamp(size_ / kSegmentStepDivisor, kSegmentStepMin, kSegmentStepMax);
    // The sum is made in 64 bits so that a capacity near INT32_MAX is refused below instead of
    // overflowing.
    const long long wanted = std::max<long long>(size, static_cast<long long>(capacity_) + step);
    if (wanted > INT32_MAX) return false;
    std::unique_ptr<std::unique_ptr<IntersectionSegment>[]> block(
        new (std::nothrow) std::unique_ptr<IntersectionSegment>[static_cast<std::size_t>(wanted)]);
    if (!block) return false;
    for (int i = 0; i < size_; ++i) block[i] = std::move(slots_[i]);
    slots_ = std::move(block);
    capacity_ = static_cast<int>(wanted);
    size_ = size;
    return true;
}

int IntersectionSegmentArray::Append(std::unique_ptr<IntersectionSegment> segment) {
    if (size_ == INT32_MAX) return -1;
    const int index = size_;
    if (!SetSize(size_ + 1)) return -1;
    slots_[index] = std::move(segment);
    return index;
}

IntersectionSegment* IntersectionSegmentArray::At(int index) const {
    if (index < 0 || index >= size_) return nullptr;
    return slots_[index].get();
}

int AskInputEntityClass(IUnknown* input) {
    std::vector<int> entities;
    if (FAILED(pf::AskSelectionEntities(input, entities))) return kNoInputEntityClass;
    int common = 0;
    bool any = false;
    for (int entity : entities) {
        // Zero tags are skipped, so a list of nothing but zeros gives kNoInputEntityClass.
        if (!entity) continue;
        int cls = 0;
        if (pf::AskClass(entity, &cls) != 0) return 0;
        if (any && cls != common) return 0;
        common = cls;
        any = true;
    }
    return any ? common : kNoInputEntityClass;
}

int IsEdgeInput(IUnknown* input) {
    const int cls = AskInputEntityClass(input);
    return cls == GM_CLASS_edge || cls == GM_CLASS_fin ? 1 : 0;
}

int IsFaceInput(IUnknown* input) { return AskInputEntityClass(input) == GM_CLASS_face ? 1 : 0; }

int IsBodyInput(IUnknown* input) { return AskInputEntityClass(input) == GM_CLASS_body ? 1 : 0; }

}  // namespace curve
