// Status codes of the component-object layer. Values are the binary ones of
// the interfaces: negative is failure, anything else success.
#pragma once

#include <com/types.h>

using HRESULT = std::int32_t;
using SCODE = HRESULT;

constexpr HRESULT MakeHresult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;  // success, but the answer is "no" or "nothing found"
inline constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002u);
inline constexpr HRESULT E_POINTER = MakeHresult(0x80004003u);
inline constexpr HRESULT E_FAIL = MakeHresult(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFFu);
inline constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000Eu);
// What was asked for is not there (a stored reference that finds nothing).
inline constexpr HRESULT E_NOT_FOUND = MakeHresult(0x80070490u);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111u);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154u);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHresult(0x8002000Bu);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005u);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = MakeHresult(0x8002000Du);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001u);

// Success, but only part of what was asked for is there: a stored set of
// references (a compound reference) found some of its members and lost the
// others. The entities found are given; the caller tells the user the rest
// was lost.
inline constexpr HRESULT S_PARTLY_FOUND = MakeHresult(0x00040211u);

// A recompute failed after posting its feature error code.
inline constexpr HRESULT JM_E_RECOMPUTE_FAILED = MakeHresult(0x80040212u);

// Success that tells the host the relationship structure changed and must be
// looked at again. Returned in two situations:
//  - a recompute handed back a property-copy record through its out-pointer
//    (custom properties of copied topology must be reattached by the host);
//  - a pattern regeneration rebuilt and reconnected its occurrences.
inline constexpr HRESULT JM_S_OCCURRENCES_CHANGED = MakeHresult(0x00040210u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
