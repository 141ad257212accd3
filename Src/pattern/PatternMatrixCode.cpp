// Packing of occurrence matrices into codes and free values.
#include "pattern/PatternMatrixCode.h"

#include <cfloat>
#include <cmath>

namespace {

constexpr double kCodeTolerance = DBL_EPSILON;

// The tolerance is absolute, so 1e-17 becomes zero; NaN fails all three comparisons and is kept as
// a free value.
std::uint32_t ElementCode(double v) {
    if (std::fabs(v) <= kCodeTolerance) return kPatternElementZero;
    if (std::fabs(v - 1.0) <= kCodeTolerance) return kPatternElementOne;
    if (std::fabs(v + 1.0) <= kCodeTolerance) return kPatternElementMinusOne;
    return kPatternElementFree;
}

}  // namespace

std::uint32_t EncodePatternMatrix(const double m[kPatternMatrixElements], std::vector<double>& freeValues) {
    std::uint32_t code = 0;
    for (int i = 0; i < kPatternMatrixElements; ++i) {
        const std::uint32_t c = ElementCode(m[i]);
        if (c == kPatternElementFree) freeValues.push_back(m[i]);
        // Element 15 lands in bits 30 and 31, so sixteen codes just fill the word. The identity
        // has ones at elements 0, 5, 10 and 15, which gives 0x40100401 and no free values.
        code |= c << (kPatternCodeBits * i);
    }
    return code;
}

HRESULT DecodePatternMatrix(std::uint32_t code, const double* values, int valueCount, int* position,
                            double m[kPatternMatrixElements]) {
    // Counting in a local leaves the caller's position untouched on failure; a null position
    // starts at value 0.
    int next = position ? *position : 0;
    for (int i = 0; i < kPatternMatrixElements; ++i) {
        switch ((code >> (kPatternCodeBits * i)) & kPatternCodeMask) {
        case kPatternElementZero: m[i] = 0.0; break;
        case kPatternElementOne: m[i] = 1.0; break;
        case kPatternElementMinusOne: m[i] = -1.0; break;
        default:
            // Checked only here, so a code without free elements decodes even with null values.
            if (!values) return E_INVALIDARG;
            if (next < 0 || next >= valueCount) return E_FAIL;
            m[i] = values[next++];
            break;
        }
    }
    if (position) *position = next;
    return S_OK;
}
