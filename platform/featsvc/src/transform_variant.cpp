// Occurrence transforms handed to the host's automation layer.
#include <featsvc/fs_transform_variant.h>

#include <cmath>

namespace {

constexpr ULONG kMatrixValues = 16;

}  // namespace

extern "C" HRESULT FsTransformToVariant(const GTransform* transform, VARIANT* variant) {
    if (!transform || !variant) return E_POINTER;
    double m[kMatrixValues] = {};
    // The host's matrix is stored by rows and the result by columns, so row 0, column 1 moves from
    // index 1 to index 4. Indices 3, 7 and 11 keep their zeros.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[4 * j + i] = transform->scale * transform->matrix.m[3 * i + j];
    m[12] = transform->translation.x;
    m[13] = transform->translation.y;
    m[14] = transform->translation.z;
    m[15] = 1.0;
    // Checked before the array exists, so there is nothing to destroy.
    for (double v : m)
        if (!std::isfinite(v)) return E_INVALIDARG;
    SAFEARRAY* values = SafeArrayCreateVector(VT_R8, 0, kMatrixValues);
    if (!values) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(kMatrixValues); ++i) {
        const HRESULT hr = SafeArrayPutElement(values, &i, &m[i]);
        if (FAILED(hr)) {
            SafeArrayDestroy(values);
            return hr;
        }
    }
    // VariantInit doesn't release earlier contents, so the caller must pass an empty variant.
    // VariantClear later frees the array.
    VariantInit(variant);
    variant->vt = VT_ARRAY | VT_R8;
    variant->parray = values;
    return S_OK;
}
