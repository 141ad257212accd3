/*
 * Reads the inputs of rectangular and circular patterns into layout records, and turns a transform
 * into a VARIANT. Each reader fills a plain service record, then moves its values and object
 * references into the caller's layout.
 */
#include "frame/PlatformPatternQueries.h"

#include <featsvc/fs_pattern.h>
#include <featsvc/fs_transform_variant.h>

namespace pf {

HRESULT TransformToVariant(const GTransform* transform, VARIANT* variant) {
    return FsTransformToVariant(transform, variant);
}

HRESULT ReadRectangularLayout(IUnknown* pattern, RectangularLayout* layout) {
    if (!layout) return E_POINTER;
    FsRectangularPatternInputs read{};
    const HRESULT hr = JMRectPatternMapParentsToInputs(pattern, &read);
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> plane;
    // The local pointer takes over the record's reference and drops it on return; the layout holds
    // what the query for IJPlane gives.
    plane.Attach(read.plane);
    layout->plane = ComQuery<IJPlane>(plane.Get());
    layout->spacing[0] = read.spacing1;
    layout->spacing[1] = read.spacing2;
    layout->count[0] = read.count1;
    layout->count[1] = read.count2;
    layout->angle = read.angle;
    layout->hasPreTransform = read.hasPreTransform != 0;
    layout->preTransform = read.preTransform;
    // The plane is tested last, so E_FAIL leaves the other values already written. A failed
    // service call returns earlier and leaves the layout untouched.
    return layout->plane ? S_OK : E_FAIL;
}

HRESULT ReadCircularLayout(IUnknown* pattern, CircularLayout* layout) {
    if (!layout) return E_POINTER;
    FsCircularPatternInputs read{};
    const HRESULT hr = JMCircPatternMapParentsToInputs(pattern, &read);
    if (FAILED(hr)) return hr;
    ComPtr<IUnknown> plane;
    plane.Attach(read.plane);
    layout->plane = ComQuery<IJPlane>(plane.Get());
    // The circle is kept as IUnknown, so its reference goes straight into the layout without a
    // query.
    layout->circle.Attach(read.circle);
    layout->angle = read.angle;
    layout->spacing2 = read.spacing2;
    layout->count[0] = read.count1;
    layout->count[1] = read.count2;
    return layout->plane && layout->circle ? S_OK : E_FAIL;
}

}  // namespace pf
