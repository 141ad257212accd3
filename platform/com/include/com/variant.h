// Tagged values and one-dimensional safe arrays: the subset the library and
// the host exchange (integers, doubles, strings, interface pointers, errors
// and arrays of interfaces or of values).
#pragma once

#include <com/bstr.h>
#include <com/unknown.h>

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0fff,
};

struct IDispatch;
struct SAFEARRAY;
struct VARIANT;

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONG lVal;
        SHORT iVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        LONGLONG llVal;
    };
};
static_assert(sizeof(VARIANT) == 16);
using VARIANTARG = VARIANT;

// A one-dimensional array of one element type. The element type travels with
// the array (vt); elements are stored contiguously in pvData.
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    VARTYPE vt;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

void VariantInit(VARIANT* v);
// Frees what the value owns (string, interface reference, array) and leaves it
// VT_EMPTY. By-reference values own nothing.
HRESULT VariantClear(VARIANT* v);
// Deep copy: strings and arrays are duplicated, interfaces get a reference.
// The destination is cleared first; copying onto itself is a no-op.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src);

// Element types supported: VT_I2, VT_I4, VT_R8, VT_BOOL, VT_ERROR, VT_BSTR,
// VT_UNKNOWN, VT_DISPATCH, VT_VARIANT. Null for any other type or when out of
// memory.
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements);
// Releases the elements (strings, references, values) and the array.
HRESULT SafeArrayDestroy(SAFEARRAY* psa);
// Copies element *indices into pv: strings are duplicated, interfaces AddRef'd
// and values deep-copied; the caller owns the copy.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv);
// Stores a copy of *pv (same rules) at element *indices, releasing the old one.
// For VT_BSTR, VT_UNKNOWN and VT_DISPATCH, pv is the string or pointer itself.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, void* pv);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* out);
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* out);
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* out);
UINT SafeArrayGetDim(SAFEARRAY* psa);
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);
// Deep copy of the array and its elements.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);

// Task allocator of the component layer (memory handed across interfaces).
void* CoTaskMemAlloc(std::size_t n);
void CoTaskMemFree(void* p);
