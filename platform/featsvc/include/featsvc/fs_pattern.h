// Part services for pattern features: the layout object of a pattern, one
// occurrence matrix of the host's array, and the member parts of a parent.
#pragma once

#include <com/com.h>

extern "C" {

// The layout object of a pattern feature (answering IJPatternParameters or
// IJPatternTransforms; a reference added) and the host's kind value.
HRESULT FsGetPatternParameters(IUnknown* patternFeature, IUnknown** parameters, int* kind);
// The 16 values of one element of a pattern's occurrence matrices (an
// array of 16 finite doubles); E_INVALIDARG for anything else.
HRESULT FsGetPatternInfo(const VARIANT* element, double values[16]);
// The member parts of a pattern's parent: the feature itself (a reference
// added), in an array freed with JMFreeAllMParts. E_FAIL for an object that
// is no feature.
HRESULT JMGetAllMParts(IUnknown* object, IUnknown*** parts, int* count);
HRESULT JMFreeAllMParts(IUnknown** parts, int count);

}  // extern "C"
