// 128-bit interface and class identifiers.
#pragma once

#include <com/types.h>

#include <cstring>
#include <string>

// Data1 to Data3 are numbers stored in the machine's byte order, while Data4 is a plain byte
// sequence.
struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
// The four fields add up to 4 + 2 + 2 + 8 bytes; padding would break the layout shared with binary
// callers.
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
constexpr bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
constexpr bool IsEqualIID(const IID& a, const IID& b) { return a == b; }
constexpr bool IsEqualCLSID(const CLSID& a, const CLSID& b) { return a == b; }

// Total order, for use as a map key.
constexpr bool operator<(const GUID& a, const GUID& b) {
    // The first differing field decides, so the order follows the numeric values and not the bytes
    // in memory.
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    // Equal identifiers must give false here, because an ordered map treats two keys as the same
    // when neither is less than the other.
    return false;
}

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

namespace com_detail {
constexpr int HexDigit(char c) {
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}
// Reads n digits, most significant first: "1f" gives 1 * 16 + 15 = 31. Sixteen digits fill the
// result; the widest field read below needs eight.
constexpr std::uint64_t Hex(const char* s, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexDigit(s[i]);
        if (d < 0) throw "bad hex digit in GUID text";  // only reachable in constant evaluation
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}
}  // namespace com_detail

// Builds a GUID from its registry text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
// (no braces). Meant for constant evaluation: a malformed text does not compile.
consteval GUID MakeGuid(const char (&s)[37]) {
    using com_detail::Hex;
    // The array type already fixes the length at 36 characters plus the terminator, so just the
    // four dash positions are left to check.
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "bad GUID text";
    GUID g{};
    g.Data1 = static_cast<std::uint32_t>(Hex(s, 8));
    g.Data2 = static_cast<std::uint16_t>(Hex(s + 9, 4));
    g.Data3 = static_cast<std::uint16_t>(Hex(s + 14, 4));
    // The fourth group is split into two bytes, so "c000" becomes 0xC0, 0x00. The last group
    // starts at offset 24, past the dash at 23.
    g.Data4[0] = static_cast<std::uint8_t>(Hex(s + 19, 2));
    g.Data4[1] = static_cast<std::uint8_t>(Hex(s + 21, 2));
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<std::uint8_t>(Hex(s + 24 + 2 * i, 2));
    return g;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", for logs and diagnostics.
std::string GuidToString(const GUID& g);
