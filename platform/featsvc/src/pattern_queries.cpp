// Pattern features as part services see them: the layout object of a
// pattern, one occurrence matrix out of the host's array, and the member
// parts of a pattern's parent.
#include <featsvc/fs_pattern.h>

#include <tarnbrook/pattern_interfaces.h>

#include <cmath>
#include <new>

extern "C" HRESULT FsGetPatternParameters(IUnknown* patternFeature, IUnknown** parameters, int* kind) {
    if (!parameters || !kind) return E_POINTER;
    *parameters = nullptr;
    *kind = 0;
    ComPtr<IJPatternFeature> pattern = ComQuery<IJPatternFeature>(patternFeature);
    if (!pattern) return E_NOINTERFACE;
    return pattern->GetParameterObject(parameters, kind);
}

extern "C" HRESULT FsGetPatternInfo(const VARIANT* element, double values[16]) {
    if (!element || !values) return E_POINTER;
    if (element->vt != (VT_ARRAY | VT_R8) || !element->parray) return E_INVALIDARG;
    SAFEARRAY* array = element->parray;
    LONG lo = 0, hi = -1;
    if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lo)) ||
        FAILED(SafeArrayGetUBound(array, 1, &hi)) || hi - lo + 1 != 16)
        return E_INVALIDARG;
    double read[16];
    for (LONG i = 0; i < 16; ++i) {
        const LONG at = lo + i;
        if (FAILED(SafeArrayGetElement(array, &at, &read[i])) || !std::isfinite(read[i])) return E_INVALIDARG;
    }
    for (int i = 0; i < 16; ++i) values[i] = read[i];
    return S_OK;
}

