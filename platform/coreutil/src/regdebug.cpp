/*
 * Reads numeric debug settings from environment variables that start with TARNBROOK_. The name is
 * checked first, then the variable's text goes through a strict parser; a bad name, a missing
 * variable or unparsable text gives the caller's default.
 */
#include <coreutil/regdebug.h>

#include <cstdlib>
#include <string>

bool JParseDWORD(const char* text, DWORD* out) {
    if (!text || !out) return false;
    const char* p = text;
    unsigned base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    // Rejects both empty text and a bare "0x".
    if (*p == '\0') return false;
    std::uint64_t v = 0;
    for (; *p; ++p) {
        unsigned d;
        if (*p >= '0' && *p <= '9')
            d = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = static_cast<unsigned>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = static_cast<unsigned>(*p - 'A' + 10);
        else
            return false;
        // For "0x1F" v goes 1, then 1 * 16 + 15 = 31. Testing the range after each digit keeps v
        // small enough that the 64-bit product cannot wrap.
        v = v * base + d;
        if (v > 0xFFFFFFFFu) return false;
    }
    *out = static_cast<DWORD>(v);
    return true;
}

DWORD JCheckRegDebugEntryDWORD(const char* name, DWORD defaultValue, int, int, int) {
    if (!name || !*name) return defaultValue;
    for (const char* p = name; *p; ++p) {
        bool ok = (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_';
        if (!ok) return defaultValue;
    }
    std::string var = std::string("TARNBROOK_") + name;
    DWORD v;
    return JParseDWORD(std::getenv(var.c_str()), &v) ? v : defaultValue;
}
