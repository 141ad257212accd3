// Late-bound automation interface: enough to drive an automation server by
// dispatch id.
#pragma once

#include <com/variant.h>

using DISPID = LONG;
using LCID = DWORD;

// The three request kinds are single bits, so a caller can combine them: a method call or property
// read is 1 | 2 = 3.
inline constexpr WORD DISPATCH_METHOD = 1;
inline constexpr WORD DISPATCH_PROPERTYGET = 2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 4;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;

// For a call f(a, b, c), cArgs is 3, rgvarg[0] holds c and rgvarg[2] holds a. Named arguments come
// first in rgvarg, matched by position with rgdispidNamedArgs; a property put names its new value
// DISPID_PROPERTYPUT.
struct DISPPARAMS {
    VARIANTARG* rgvarg;          // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

// Declaring the name is enough, since it is used only through a pointer below.
struct ITypeInfo;

struct IDispatch : IUnknown {
    static constexpr IID iid = MakeGuid("00020400-0000-0000-c000-000000000046");
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;                                   // slot 3
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;            // slot 4
    virtual HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;                                      // slot 5
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, UINT* argErr) = 0;         // slot 6
};
inline constexpr IID IID_IDispatch = IDispatch::iid;
