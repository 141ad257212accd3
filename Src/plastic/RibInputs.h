// The host's option codes of the rib and web network inputs.
#pragma once

#include <tarnbrook/records.h>

#include "plastic/RibBuilder.h"

inline constexpr int kRibCodeExtend = 9;
inline constexpr int kRibCodeNoExtend = 10;
inline constexpr int kRibExtentFinite = 13;
inline constexpr int kRibExtentToNext = 14;
// Thickness side codes: 1 left, 2 right, 3 symmetric.
inline constexpr int kRibCodeLeft = 1;
inline constexpr int kRibCodeRight = 2;
inline constexpr int kRibCodeSymmetric = 3;
// Direction codes: 1 gives direction flag 0, 2 gives 1.
inline constexpr int kRibCodeDirection0 = 1;
inline constexpr int kRibCodeDirection1 = 2;

inline bool RibSideOfCode(int code, int* side) {
    switch (code) {
        case kRibCodeLeft: *side = kRibSideLeft; return true;
        case kRibCodeRight: *side = kRibSideRight; return true;
        case kRibCodeSymmetric: *side = kRibSideSymmetric; return true;
        default: return false;
    }
}
inline bool RibDirectionOfCode(int code, int* direction) {
    if (code != kRibCodeDirection0 && code != kRibCodeDirection1) return false;
    *direction = code == kRibCodeDirection0 ? 0 : 1;
    return true;
}

// The one body of the part (input 1 of both recomputes): E_FAIL when the part
// answers with none or several.
HRESULT RibReadPartBody(IUnknown* part, int* body);
// The extent code (13 finite, 14 to next) and, for a finite rib or web whose
// depth input is present, its depth (left as it is otherwise).
HRESULT RibReadExtentAndDepth(JIDREF* extent, JIDREF* depthInput, bool* finite, double* depth);
