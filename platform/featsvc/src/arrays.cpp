// Object containers and typed arrays.
#include <featsvc/featsvc.h>

#include <new>

// The container is the object's domain seen through the caller's interface. The domain reference
// taken here is given back after the query, so on success the caller holds just the reference the
// query added.
extern "C" HRESULT FsGetObjectContainer(IUnknown* object, REFIID iid, void** container) {
    if (!container) return E_POINTER;
    *container = nullptr;
    if (!object) return E_POINTER;
    IUnknown* domain = nullptr;
    HRESULT hr = FsGetFeatureDomain(object, &domain, 1);
    if (FAILED(hr)) return hr;
    hr = domain->QueryInterface(iid, container);
    domain->Release();
    return hr;
}

extern "C" HRESULT FsSafeArrayToArray(SAFEARRAY* array, int elementType, int* count, void** elements) {
    if (!count || !elements) return E_POINTER;
    *count = 0;
    *elements = nullptr;
    if (!array) return E_POINTER;
    if (elementType != VT_UNKNOWN) return E_NOTIMPL;
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_UNKNOWN || SafeArrayGetDim(array) != 1)
        return E_INVALIDARG;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(array, 1, &lo);
    SafeArrayGetUBound(array, 1, &hi);
    // Both bounds are inclusive: 2 to 4 gives 3 elements. An empty array has its upper bound below
    // the lower one (0 and -1), which gives 0 and returns S_OK with a null array.
    int n = hi >= lo ? static_cast<int>(hi - lo + 1) : 0;
    if (n == 0) return S_OK;
    auto* out = new (std::nothrow) IUnknown*[static_cast<std::size_t>(n)]();
    if (!out) return E_OUTOFMEMORY;
    for (int i = 0; i < n; ++i) {
        LONG at = lo + i;
        // SafeArrayGetElement adds a reference to each object it hands out. When element i fails,
        // the i objects before it are released together with the array.
        HRESULT hr = SafeArrayGetElement(array, &at, &out[i]);
        if (FAILED(hr)) {
            FsFreeTypedArray(out, i, VT_UNKNOWN);
            return hr;
        }
    }
    *count = n;
    *elements = out;
    return S_OK;
}

extern "C" HRESULT FsArrayToSafeArray(int count, void* elements, int elementType, SAFEARRAY** array) {
    if (!array) return E_POINTER;
    *array = nullptr;
    if (elementType != VT_UNKNOWN) return E_NOTIMPL;
    if (count < 0 || (count > 0 && !elements)) return E_INVALIDARG;
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(count));
    if (!sa) return E_OUTOFMEMORY;
    auto* items = static_cast<IUnknown**>(elements);
    for (LONG i = 0; i < count; ++i) {
        // The safe array takes its own reference here and the caller keeps its own, so destroying
        // the half-filled array on failure leaves the caller's objects as they were.
        HRESULT hr = SafeArrayPutElement(sa, &i, items[i]);
        if (FAILED(hr)) {
            SafeArrayDestroy(sa);
            return hr;
        }
    }
    *array = sa;
    return S_OK;
}

extern "C" HRESULT FsFreeTypedArray(void* elements, int count, int elementType) {
    if (!elements) return S_OK;
    // A null array has already succeeded whatever its type. For another type nothing is freed,
    // because the elements could not be released as interfaces.
    if (elementType != VT_UNKNOWN) return E_NOTIMPL;
    auto* items = static_cast<IUnknown**>(elements);
    for (int i = 0; i < count; ++i)
        if (items[i]) items[i]->Release();
    delete[] items;
    return S_OK;
}

extern "C" HRESULT FsDestroySafeArray(SAFEARRAY* array) { return array ? SafeArrayDestroy(array) : S_OK; }
