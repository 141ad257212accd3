// Occurrence records of patterns: how the host's pattern objects describe
// where each copy of the parent geometry goes.
//
// A planar occurrence is a 2-D transform in the plane of the pattern's
// profile (rectangular and circular patterns); a spatial occurrence is a
// full 3-D transform (mirrors and user-defined patterns). The host fills an
// OccurrenceList with a record array it allocates with malloc; the caller
// frees the array with std::free.
#pragma once

#include <mathcore/mathcore.h>

#include <cstdint>

// The first flag byte of an occurrence's GTransform2D: set, the occurrence
// is a rotation about the pattern centre; clear, a translation in the plane.
inline constexpr int kOccurrenceRotationFlag = 0;

struct PlanarOccurrence {
    std::int32_t suppressed;  // nonzero: the occurrence is switched off
    std::int32_t index;       // the host's number of the occurrence
    GTransform2D transform;
};
static_assert(sizeof(PlanarOccurrence) == 72);

struct SpatialOccurrence {
    std::int32_t suppressed;
    std::int32_t index;
    GTransform transform;
};
static_assert(sizeof(SpatialOccurrence) == 120);

// The occurrences of one pattern: planar or spatial records, as the call
// that filled it says.
struct OccurrenceList {
    void* records;        // PlanarOccurrence[count] or SpatialOccurrence[count]
    std::int32_t count;
};

// The occurrence number a grid cell keeps when the counts change: the row
// in the low 16 bits, the column in the high ones. (0, 0) is the parent.
constexpr std::int32_t OccurrenceIndexOf(int row, int column) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(row) | (static_cast<std::uint32_t>(column) << 16));
}
