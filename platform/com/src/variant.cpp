/*
 * Manages the ownership of tagged values and one-dimensional arrays: strings are duplicated,
 * interfaces are reference counted and plain numbers are copied as bytes. The value and array
 * functions call each other, because a value can hold an array and an array can hold values.
 * Copying runs from VariantCopy through SafeArrayCopy and CopyElement back to VariantCopy, and
 * clearing runs through SafeArrayDestroy and ClearElement in the same way. Zeroed storage counts
 * as empty throughout, which is what lets half-filled arrays be destroyed normally.
 */
#include <com/dispatch.h>
#include <com/variant.h>

#include <cstdlib>
#include <cstring>
#include <limits>

// A request for 0 bytes still allocates one, so null means failure and nothing else.
void* CoTaskMemAlloc(std::size_t n) { return std::malloc(n ? n : 1); }
void CoTaskMemFree(void* p) { std::free(p); }

// Overwrites without releasing, so use it on fresh storage; a value that owns something needs
// VariantClear.
void VariantInit(VARIANT* v) {
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            if (v->parray) {
                // A locked array refuses to be destroyed, and the value then keeps it unchanged.
                HRESULT hr = SafeArrayDestroy(v->parray);
                if (FAILED(hr)) return hr;
            }
        } else {
            switch (v->vt) {
            case VT_BSTR: SysFreeString(v->bstrVal); break;
            case VT_UNKNOWN:
                if (v->punkVal) v->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (v->pdispVal) v->pdispVal->Release();
                break;
            default: break;
            }
        }
    }
    // Resetting the tag keeps a second clear from releasing the same thing again.
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    // The copy is built aside, so a failed allocation leaves dest as it was. It also keeps the
    // source's contents alive when they are owned by what dest is about to release. For numbers
    // and by-reference values this bitwise copy is already the whole job.
    VARIANT tmp = *src;
    if (!(src->vt & VT_BYREF)) {
        if (src->vt & VT_ARRAY) {
            tmp.parray = nullptr;
            if (src->parray) {
                HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (src->vt == VT_BSTR) {
            if (src->bstrVal) {
                // Copying by byte length preserves embedded nulls and odd lengths; a null string
                // stays null.
                tmp.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                                    SysStringByteLen(src->bstrVal));
                if (!tmp.bstrVal) return E_OUTOFMEMORY;
            }
        } else if (src->vt == VT_UNKNOWN) {
            if (tmp.punkVal) tmp.punkVal->AddRef();
        } else if (src->vt == VT_DISPATCH) {
            if (tmp.pdispVal) tmp.pdispVal->AddRef();
        }
    }
    VariantClear(dest);
    *dest = tmp;
    return S_OK;
}

namespace {

// A size of 0 marks an unsupported element type, which SafeArrayCreateVector turns into a null
// result.
ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I2: return sizeof(SHORT);
    case VT_I4: return sizeof(LONG);
    case VT_R8: return sizeof(double);
    case VT_BOOL: return sizeof(VARIANT_BOOL);
    case VT_ERROR: return sizeof(SCODE);
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: return sizeof(IUnknown*);
    case VT_DISPATCH: return sizeof(IDispatch*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// Releases one element and leaves it zeroed (VT_EMPTY for variants).
void ClearElement(VARTYPE vt, void* slot) {
    switch (vt) {
    case VT_BSTR: SysFreeString(*static_cast<BSTR*>(slot)); break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // IDispatch slots are read as IUnknown too, which relies on IUnknown being its sole base,
        // at the same address.
        if (auto* p = *static_cast<IUnknown**>(slot)) p->Release();
        break;
    case VT_VARIANT: VariantClear(static_cast<VARIANT*>(slot)); break;
    default: break;
    }
    std::memset(slot, 0, ElementSize(vt));
}

// Copies *from (an element of type vt) into *to, which holds nothing.
HRESULT CopyElement(VARTYPE vt, void* to, const void* from) {
    switch (vt) {
    case VT_BSTR: {
        BSTR s = *static_cast<const BSTR*>(from);
        BSTR copy = nullptr;
        if (s) {
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(s), SysStringByteLen(s));
            if (!copy) return E_OUTOFMEMORY;
        }
        *static_cast<BSTR*>(to) = copy;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* p = *static_cast<IUnknown* const*>(from);
        if (p) p->AddRef();
        *static_cast<IUnknown**>(to) = p;
        return S_OK;
    }
    case VT_VARIANT:
        // VariantCopy clears its destination first, so leftover bytes here would be taken for
        // something to release.
        VariantInit(static_cast<VARIANT*>(to));
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default: std::memcpy(to, from, ElementSize(vt)); return S_OK;
    }
}

// Turns an index into an element address. With lower bound 1 and 3 elements, index 3 gives offset
// 2 and is accepted, while index 4 gives 3 and is DISP_E_BADINDEX.
HRESULT Slot(SAFEARRAY* psa, const LONG* indices, void** slot) {
    if (!psa || !indices) return E_INVALIDARG;
    // Widened to 64 bits, since the difference of two LONGs can exceed 32 bits.
    std::int64_t off = static_cast<std::int64_t>(*indices) - psa->rgsabound[0].lLbound;
    if (off < 0 || off >= static_cast<std::int64_t>(psa->rgsabound[0].cElements)) return DISP_E_BADINDEX;
    *slot = static_cast<unsigned char*>(psa->pvData) + off * psa->cbElements;
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    ULONG size = ElementSize(vt);
    if (size == 0) return nullptr;
    // Keeps the total byte count within what size_t can hold.
    if (cElements > std::numeric_limits<std::size_t>::max() / size) return nullptr;
    auto* psa = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!psa) return nullptr;
    psa->cDims = 1;
    psa->cbElements = size;
    psa->vt = vt;
    psa->rgsabound[0].cElements = cElements;
    psa->rgsabound[0].lLbound = lLbound;
    // Zeroed storage is a valid empty element of every supported type.
    psa->pvData = std::calloc(cElements ? cElements : 1, size);
    // An empty array still asked for one element's storage, so null here means out of memory.
    if (!psa->pvData) {
        std::free(psa);
        return nullptr;
    }
    return psa;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    // Checked before anything is released, so a refused call leaves the array whole. Each
    // SafeArrayAccessData needs its SafeArrayUnaccessData first.
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    auto* data = static_cast<unsigned char*>(psa->pvData);
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
        ClearElement(psa->vt, data + static_cast<std::size_t>(i) * psa->cbElements);
    std::free(psa->pvData);
    std::free(psa);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv) {
    if (!pv) return E_INVALIDARG;
    void* slot = nullptr;
    HRESULT hr = Slot(psa, indices, &slot);
    if (FAILED(hr)) return hr;
    // Whatever pv held is overwritten and not released, so the caller must free it beforehand.
    return CopyElement(psa->vt, pv, slot);
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* pv) {
    void* slot = nullptr;
    HRESULT hr = Slot(psa, indices, &slot);
    if (FAILED(hr)) return hr;
    // Strings and interfaces are passed by value; everything else by address.
    const void* from = pv;
    // Here pv is itself the element, so its own address is what CopyElement reads from. A null pv
    // is valid in this case and stores a null string or pointer.
    if (psa->vt == VT_BSTR || psa->vt == VT_UNKNOWN || psa->vt == VT_DISPATCH)
        from = &pv;
    else if (!pv)
        return E_INVALIDARG;
    // VARIANT is the largest element type, so this buffer fits them all.
    alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
    // Copying before clearing keeps the old element if the copy fails, and lets an object be
    // stored over itself without its last reference going away in between.
    hr = CopyElement(psa->vt, fresh, from);
    if (FAILED(hr)) return hr;
    ClearElement(psa->vt, slot);
    // Moves ownership from the buffer into the slot as raw bytes; no further AddRef or duplication
    // is due.
    std::memcpy(slot, fresh, psa->cbElements);
    return S_OK;
}

// The upper bound is inclusive: lower bound 1 with 3 elements gives 3, and an empty array starting
// at 0 gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* out) {
    if (!psa || !out) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *out = static_cast<LONG>(psa->rgsabound[0].lLbound +
                             static_cast<std::int64_t>(psa->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* out) {
    if (!psa || !out) return E_INVALIDARG;
    if (nDim != 1) return DISP_E_BADINDEX;
    *out = psa->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* out) {
    if (!psa || !out) return E_INVALIDARG;
    *out = psa->vt;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
    if (!psa || !data) return E_INVALIDARG;
    // Counts nested accesses; the data pointer is lent, and the array still owns it.
    ++psa->cLocks;
    *data = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    // Stops an unmatched call from wrapping the unsigned count, which would leave the array
    // locked.
    if (psa->cLocks == 0) return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) {
    if (!psa || !out) return E_INVALIDARG;
    *out = nullptr;
    // The copy starts with no locks, whatever the source's count is.
    SAFEARRAY* copy = SafeArrayCreateVector(psa->vt, psa->rgsabound[0].lLbound, psa->rgsabound[0].cElements);
    if (!copy) return E_OUTOFMEMORY;
    auto* from = static_cast<unsigned char*>(psa->pvData);
    auto* to = static_cast<unsigned char*>(copy->pvData);
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i) {
        std::size_t off = static_cast<std::size_t>(i) * psa->cbElements;
        HRESULT hr = CopyElement(psa->vt, to + off, from + off);
        if (FAILED(hr)) {
            // Elements not reached yet are still zero, so destroying the partial copy releases
            // just what was copied.
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}
