#include "frame/PlatformPatternQueries.h"

#include <featsvc/fs_transform_variant.h>

namespace pf {

HRESULT TransformToVariant(const GTransform* transform, VARIANT* variant) {
    return FsTransformToVariant(transform, variant);
}

}  // namespace pf
