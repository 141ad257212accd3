// The host's pattern features: the feature that copies other features (its
// parents) once per occurrence, and the layout objects of planar patterns.
#pragma once

#include <tarnbrook/host_interfaces.h>

// The layout of a planar pattern's parameter object: 1 rectangular (the
// object answers IJRectangularLayout), 2 circular (IJCircularLayout).
struct IJPatternLayout : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e300");
    virtual HRESULT GetLayoutKind(int* kind) = 0;  // 3
};
struct IJRectangularLayout : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e301");
    virtual HRESULT GetSpacings(double* spacing1, double* spacing2) = 0;  // 3
};
struct IJCircularLayout : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e302");
    virtual HRESULT GetSpacing(double* spacing) = 0;  // 3
};

// A pattern feature: the features it copies (its parents), its
// occurrences and the features that stand for them.
struct IJPatternFeature : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e303");
    // 59 mirror, 60 rectangular, 61 circular, 62 user-defined, 179, 180.
    virtual HRESULT GetPatternKind(int* kind) = 0;  // 3
    virtual HRESULT GetParentCount(int* count) = 0;  // 4
    // A new SAFEARRAY of the parents (element type VT_UNKNOWN); the caller
    // destroys it.
    virtual HRESULT GetParents(SAFEARRAY** parents) = 0;  // 5
    // The occurrence count and the host's second value.
    virtual HRESULT GetOccurrenceCount(int* count, int* second) = 0;  // 6
    // A VARIANT array (VT_ARRAY | VT_VARIANT), one element per occurrence:
    // an array of 16 doubles (row-vector form) or empty when the host has
    // no matrix for it. The caller clears it.
    virtual HRESULT GetOccurrenceMatrices(VARIANT* matrices) = 0;  // 7
    // The occurrence a feature of the pattern stands for (0: a parent).
    virtual HRESULT GetOccurrenceIndex(IUnknown* feature, int* index) = 0;  // 8
    virtual HRESULT GetPatternOption(int* option) = 0;  // 9
    // The object describing the layout (answering IJPatternParameters or
    // IJPatternTransforms; a reference added) and the host's kind value.
    virtual HRESULT GetParameterObject(IUnknown** parameters, int* kind) = 0;  // 10
};

// A body feature that stands for a reference (construction) body: its
// unnamed edges are named with its faces and its bodies post as
// construction bodies.
struct IJBodyReference : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e310");
};
