/*
 * Allocates, measures and frees length-prefixed UTF-16 strings and converts them to and from
 * UTF-8. AllocBytes builds each string and returns a pointer just past the length, so it reads as
 * ordinary terminated text; BlockOf steps back to the length and to the start of the heap block.
 * The stored length counts bytes without the terminator, which lets the text contain null
 * characters. The UTF converters work on standard strings, and BstrFromUtf8 and BstrToUtf8 connect
 * them to the allocated form.
 */
#include <com/bstr.h>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// Header of a BSTR allocation: the byte length sits just before the text.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

// The result points inside the malloc block, so it has to be released through SysFreeString and
// not by free. A null src gives zero-filled text of the requested length.
BSTR AllocBytes(const void* src, std::size_t bytes) {
    // The byte count has to fit the 32-bit prefix, with room left for the terminator.
    if (bytes > std::numeric_limits<std::uint32_t>::max() - 2 * sizeof(OLECHAR)) return nullptr;
    // prefix + text + a two-byte terminator (plus one when the length is odd,
    // so the terminator stays a whole character).
    std::size_t total = kPrefix + bytes + sizeof(OLECHAR) + (bytes & 1);
    // Three bytes of text take 4 + 3 + 2 + 1 = 10 bytes in all.
    auto* block = static_cast<unsigned char*>(std::malloc(total));
    if (!block) return nullptr;
    auto len = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &len, kPrefix);
    if (src)
        std::memcpy(block + kPrefix, src, bytes);
    else
        std::memset(block + kPrefix, 0, bytes);
    std::memset(block + kPrefix + bytes, 0, total - kPrefix - bytes);
    return reinterpret_cast<BSTR>(block + kPrefix);
}

unsigned char* BlockOf(BSTR s) { return reinterpret_cast<unsigned char*>(s) - kPrefix; }

}  // namespace

BSTR SysAllocString(const OLECHAR* s) {
    if (!s) return nullptr;
    // The text ends at the first null here; use SysAllocStringLen to keep embedded nulls.
    std::size_t n = std::char_traits<char16_t>::length(s);
    return AllocBytes(s, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* s, UINT len) {
    return AllocBytes(s, static_cast<std::size_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* s, UINT len) { return AllocBytes(s, len); }

BOOL SysReAllocStringLen(BSTR* target, const OLECHAR* s, UINT len) {
    if (!target) return FALSE;
    // Allocating before freeing lets s point into the old string, and leaves *target untouched
    // when memory runs out.
    BSTR fresh = SysAllocStringLen(s, len);
    if (!fresh) return FALSE;
    SysFreeString(*target);
    *target = fresh;
    return TRUE;
}

void SysFreeString(BSTR s) {
    if (s) std::free(BlockOf(s));
}

UINT SysStringByteLen(BSTR s) {
    if (!s) return 0;
    std::uint32_t len;
    std::memcpy(&len, BlockOf(s), kPrefix);
    return len;
}

// Rounds down, so a string of three bytes reports one character.
UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

std::u16string Utf8ToUtf16(std::string_view in) {
    std::u16string out;
    // UTF-16 never needs more units than the UTF-8 input has bytes, so this one reservation is
    // enough.
    out.reserve(in.size());
    std::size_t i = 0;
    auto cont = [&](std::size_t k) {
        return k < in.size() && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80;
    };
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        // These defaults handle a bad lead byte or a missing continuation: one byte is consumed
        // and U+FFFD written. A lone E2 82 therefore gives two replacement characters.
        char32_t cp = 0xFFFD;
        std::size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && cont(i + 1)) {
            cp = ((c & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
            n = 2;
            // Rejects overlong forms: C0 80 would decode to 0, so the pair becomes a single
            // U+FFFD.
            if (cp < 0x80) cp = 0xFFFD;
        } else if ((c & 0xF0) == 0xE0 && cont(i + 1) && cont(i + 2)) {
            cp = ((c & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
            n = 3;
            // Surrogate values are not characters in UTF-8; letting them through would put
            // unpaired halves into the output.
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        } else if ((c & 0xF8) == 0xF0 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            cp = ((c & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) |
                 (in[i + 3] & 0x3Fu);
            n = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        }
        i += n;
        if (cp >= 0x10000) {
            // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give
            // D83D and lower ten bits DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view in) {
    std::string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t cp = in[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
            in[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            // The low half was used above, so it is skipped; an unpaired half falls to the next
            // branch and becomes U+FFFD.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

BSTR BstrFromUtf8(std::string_view utf8) {
    std::u16string w = Utf8ToUtf16(utf8);
    // Checked before the cast below, which would otherwise cut the length down to 32 bits.
    if (w.size() > std::numeric_limits<UINT>::max() / 2) return nullptr;
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

std::string BstrToUtf8(BSTR s) {
    // A null string and an empty one both convert to empty text.
    if (!s) return {};
    return Utf16ToUtf8(std::u16string_view(s, SysStringLen(s)));
}
