// The facade's part for the pattern queries of the host's automation layer.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

namespace pf {

// FsTransformToVariant: the transform as a VARIANT of 16 doubles.
HRESULT TransformToVariant(const GTransform* transform, VARIANT* variant);

}  // namespace pf
