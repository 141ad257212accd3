// The stored form of an occurrence matrix: 16 doubles (row-vector form,
// translation in elements 12 to 14) packed into one 32-bit code of two bits
// per element, element i in bits 2i and 2i+1, plus a list of free values.
//
//   code 0: 0.0    code 1: 1.0    code 3: -1.0
//   code 2: any other value, the next value of the free-value list
//
// The codes and free values persist in the pattern data attribute of a
// body, so the decoder reads them as untrusted data.
#pragma once

#include <com/hresult.h>

#include <cstdint>
#include <vector>

enum : std::uint32_t {
    kPatternElementZero = 0,
    kPatternElementOne = 1,
    kPatternElementFree = 2,
    kPatternElementMinusOne = 3,
};
inline constexpr int kPatternMatrixElements = 16;
inline constexpr int kPatternCodeBits = 2;
inline constexpr std::uint32_t kPatternCodeMask = 3u;

// The code of m; the exact values of its free elements are appended to
// freeValues in element order. An element within the double epsilon
// (inclusive) of 0, 1 or -1 is stored as that value.
std::uint32_t EncodePatternMatrix(const double m[kPatternMatrixElements], std::vector<double>& freeValues);

// Decodes one code into m, taking its free values from values[*position]
// on and advancing *position past them. E_INVALIDARG when a free element is
// met and values is null; E_FAIL when the values run out (m is then
// undefined and *position unchanged). A code of 0 gives the zero matrix.
HRESULT DecodePatternMatrix(std::uint32_t code, const double* values, int valueCount, int* position,
                            double m[kPatternMatrixElements]);
