// The entities behind a failed recompute, handed to the feature's error
// status (IJFeatureErrorStatus operation 12) so the host can show them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

// A growable array of plain values: element array, count, capacity and the
// growth step (0: an eighth of the count, at least 4 and at most 1024).
template <typename T>
struct GrowList {
    T* data = nullptr;
    std::int32_t count = 0;
    std::int32_t capacity = 0;
    std::int32_t growBy = 0;

    static constexpr std::int32_t kMinGrowth = 4;
    static constexpr std::int32_t kMaxGrowth = 1024;

    GrowList() = default;
    GrowList(const GrowList&) = delete;
    GrowList& operator=(const GrowList&) = delete;
    ~GrowList() { Clear(); }

    // False when the array can't grow (the list is left as it was).
    bool Append(T value) {
        if (count == capacity) {
            std::int32_t step = growBy;
            if (step <= 0) {
                step = count / 8;
                if (step < kMinGrowth) step = kMinGrowth;
                if (step > kMaxGrowth) step = kMaxGrowth;
            }
            void* grown = std::realloc(data, sizeof(T) * static_cast<std::size_t>(capacity + step));
            if (!grown) return false;
            data = static_cast<T*>(grown);
            capacity += step;
        }
        data[count++] = value;
        return true;
    }
    void Clear() {
        std::free(data);
        data = nullptr;
        count = capacity = 0;
    }
};

struct FeatureErrorEntities {
    std::uint8_t hasEntities = 0;  // 1 when the record carries entities
    GrowList<std::int32_t> values;  // not filled by the library
    GrowList<std::int32_t> tags;    // the kernel entities behind the failure

    // Appends one entity and sets the flag; false when out of memory.
    bool AddEntity(int tag) {
        if (!tags.Append(tag)) return false;
        hasEntities = 1;
        return true;
    }
};
