// The facade's part for the pattern queries of the host's automation layer.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

namespace pf {

// FsTransformToVariant: the transform as a VARIANT of 16 doubles.
HRESULT TransformToVariant(const GTransform* transform, VARIANT* variant);

// JMRectPatternMapParentsToInputs: the rectangular layout of a smart
// pattern (its profile plane held here).
struct RectangularLayout {
    ComPtr<IJPlane> plane;
    double spacing[2] = {0.0, 0.0};
    int count[2] = {0, 0};
    double angle = 0.0;
    bool hasPreTransform = false;
    GTransform preTransform{};
};
HRESULT ReadRectangularLayout(IUnknown* pattern, RectangularLayout* layout);

// JMCircPatternMapParentsToInputs: the circular layout of a smart pattern
// and the circle or arc its occurrences turn about.
struct CircularLayout {
    ComPtr<IJPlane> plane;
    ComPtr<IUnknown> circle;
    double angle = 0.0;
    double spacing2 = 0.0;
    int count[2] = {0, 0};
};
HRESULT ReadCircularLayout(IUnknown* pattern, CircularLayout* layout);

}  // namespace pf
