// Length-prefixed UTF-16 strings. A BSTR points at the first character; the
// four bytes before it hold the length in bytes (not counting the terminating
// NUL, which is always present). Embedded NULs are allowed, so the length, not
// the terminator, is authoritative. A null BSTR is the empty string.
#pragma once

#include <com/hresult.h>

#include <string>
#include <string_view>

using BSTR = OLECHAR*;

// Copies a NUL-terminated string; null in gives null out.
BSTR SysAllocString(const OLECHAR* s);
// Allocates len characters, copying them from s when s is not null (else the
// characters are zero).
BSTR SysAllocStringLen(const OLECHAR* s, UINT len);
// Allocates len bytes copied from s (when not null); the byte length may be odd.
BSTR SysAllocStringByteLen(const char* s, UINT len);
// Replaces *target with a copy of len characters of s; FALSE when out of memory.
BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* s, UINT len);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);      // characters
UINT SysStringByteLen(BSTR s);  // bytes

// Conversions between BSTR and UTF-8 (invalid sequences become U+FFFD).
BSTR BstrFromUtf8(std::string_view utf8);
std::string BstrToUtf8(BSTR s);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view s);

// Owning BSTR holder.
class ComBstr {
public:
    ComBstr() = default;
    explicit ComBstr(const OLECHAR* s) : b_(SysAllocString(s)) {}
    explicit ComBstr(std::u16string_view s)
        : b_(SysAllocStringLen(s.data(), static_cast<UINT>(s.size()))) {}
    ComBstr(const ComBstr& o) : b_(o.b_ ? SysAllocStringLen(o.b_, SysStringLen(o.b_)) : nullptr) {}
    ComBstr(ComBstr&& o) noexcept : b_(o.b_) { o.b_ = nullptr; }
    ComBstr& operator=(ComBstr o) noexcept { std::swap(b_, o.b_); return *this; }
    ~ComBstr() { SysFreeString(b_); }

    static ComBstr FromUtf8(std::string_view s) { ComBstr b; b.b_ = BstrFromUtf8(s); return b; }
    std::string ToUtf8() const { return BstrToUtf8(b_); }

    BSTR Get() const { return b_; }
    UINT Length() const { return SysStringLen(b_); }
    std::u16string_view View() const { return b_ ? std::u16string_view(b_, Length()) : std::u16string_view(); }
    void Attach(BSTR b) { SysFreeString(b_); b_ = b; }
    [[nodiscard]] BSTR Detach() { BSTR b = b_; b_ = nullptr; return b; }
    BSTR* operator&() { SysFreeString(b_); b_ = nullptr; return &b_; }

private:
    BSTR b_ = nullptr;
};
