// Basic types the extrusion code shares with the platform libraries: COM-lite,
// the recompute input records and the math library's value types. Each comes
// from its platform header; the fallbacks below describe the same layouts and
// are only used by a build that does not have that header yet.
#pragma once

#include <cstdint>

#if __has_include(<com/com.h>)
#include <com/com.h>
#else
#include <atomic>
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
struct IUnknown {
    static constexpr IID iid{0, 0, 0, {0xc0, 0, 0, 0, 0, 0, 0, 0x46}};
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
inline constexpr IID IID_IUnknown = IUnknown::iid;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT JM_E_RECOMPUTE_FAILED = static_cast<HRESULT>(0x80040212u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
#endif

#if __has_include(<tarnbrook/records.h>)
#include <tarnbrook/records.h>
#else
// A typed reference to one host object.
struct JIDREF {
    IUnknown* object;
    IID iid;
    std::uint32_t flags;
};
// One input of a recompute function: a single reference or a list of them.
struct AssocArg {
    std::uint32_t engine[2];
    union {
        JIDREF ref;
        struct {
            std::int32_t count;
            JIDREF* elements;
        } list;
    };
};
#endif

#if __has_include(<mathcore/mathcore.h>)
#include <mathcore/mathcore.h>
#else
struct tagGPosition {
    double x, y, z;
};
struct tagGVector {
    double x, y, z;
};
struct tagGUnitVector {
    double x, y, z;
};
#endif
