/*
 * Implements the text class's comparison, trimming and number formatting, the built-in string
 * resources, and length conversion between units and metres. Strings come from a table compiled in
 * here, and a marker handle stands for the locale library. FormatUnit ties the parts together: it
 * converts metres to the unit, formats the number and appends the abbreviation.
 */
#include <coreutil/usertext.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

// The compiled-in string resources of the locale resource library, by id.
// Texts are added here as the features that load them arrive.
struct StringResource {
    UINT id;
    const char* text;
};
constexpr StringResource kStrings[] = {
    {0, nullptr},  // placeholder so the table is never empty; id 0 is not a string
    // Name suffixes of a coordinate system's variables (types 223 to 228).
    {10006, "_OriginX"},
    {10007, "_OriginY"},
    {10008, "_OriginZ"},
    {10009, "_AngleX"},
    {10010, "_AngleY"},
    {10011, "_AngleZ"},
};

// Its address alone serves as the locale library's handle; the value is not used.
char g_localeHandleTag;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

struct UnitInfo {
    int code;
    double metres;
    const char* abbreviation;
};
constexpr UnitInfo kLengthUnits[] = {
    {59, 1.0, "m"}, {61, 0.001, "mm"}, {62, 0.01, "cm"}, {64, 0.0254, "in"}, {65, 0.3048, "ft"},
};

const UnitInfo* FindUnit(int unitType, const int* code) {
    if (unitType != 1 || !code) return nullptr;
    for (const auto& u : kLengthUnits)
        if (u.code == *code) return &u;
    return nullptr;
}

std::string Shortest(double v) {
    if (v == 0) return "0";  // also folds -0
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double, so
    // 0.1 gives "0.1".
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Decimal(double v, int places) {
    // Wide enough for the largest double in fixed notation: 309 digits, a sign, a point and the 15
    // decimals FormatNumber allows.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    std::string s = buf;
    // No "-0.00".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string Fraction(double v, int denominator) {
    if (denominator <= 0) denominator = 1;
    // Up to 9e15 the step count stays below 2^53, where doubles hold whole numbers exactly. Larger
    // values, infinities and NaN fall back to Shortest.
    if (!std::isfinite(v) || std::fabs(v) * denominator > 9e15) return Shortest(v);
    // Rounds to the nearest step: 2.375 with denominator 16 gives 38 steps, so whole is 2 and num
    // is 6, reduced by 2 to "2 3/8".
    auto steps = static_cast<long long>(std::llround(std::fabs(v) * denominator));
    long long whole = steps / denominator;
    long long num = steps % denominator;
    // A small negative that rounds to zero steps gets no sign.
    std::string s = (v < 0 && steps != 0) ? "-" : "";
    if (num == 0) return s + std::to_string(whole);
    long long g = std::gcd(num, static_cast<long long>(denominator));
    std::string frac = std::to_string(num / g) + "/" + std::to_string(denominator / g);
    return whole ? s + std::to_string(whole) + " " + frac : s + frac;
}

}  // namespace

// Folds ASCII letters only. When one text is a prefix of the other, the shorter sorts first.
int GUserText::CompareNoCase(const GUserText& o) const {
    std::size_t n = std::min(s_.size(), o.s_.size());
    for (std::size_t i = 0; i < n; ++i) {
        char a = Lower(s_[i]), b = Lower(o.s_[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    return s_.size() == o.s_.size() ? 0 : (s_.size() < o.s_.size() ? -1 : 1);
}

GUserText& GUserText::TrimLeadingWhiteSpace() {
    std::size_t i = 0;
    while (i < s_.size() && IsSpace(s_[i])) ++i;
    s_.erase(0, i);
    return *this;
}

GUserText& GUserText::TrimTrailingWhiteSpace() {
    while (!s_.empty() && IsSpace(s_.back())) s_.pop_back();
    return *this;
}

// Accepts a null instance or the locale handle; on failure it returns 0 and leaves the text as it
// was.
int GUserText::LoadStringResource(UINT id, HINSTANCE instance) {
    if (instance && !JIsLocaleResourceHandle(instance)) return 0;
    const char* text = JLookupStringResource(id);
    if (!text) return 0;
    s_ = text;
    return 1;
}

GUserText& GUserText::FormatNumber(double value, const tagUomFormat* format) {
    if (!format)
        s_ = Shortest(value);
    else if (format->kind == 1)
        s_ = Fraction(value, format->denominator);
    else
        s_ = Decimal(value, format->decimals > 15 ? 15 : format->decimals);
    return *this;
}

HINSTANCE AttachLocaleResDLL(HMODULE, const char* name, int, int, int) {
    if (!name || std::strcmp(name, "RSCDLL.drx") != 0) return nullptr;
    return &g_localeHandleTag;
}

bool JIsLocaleResourceHandle(HINSTANCE h) { return h == &g_localeHandleTag; }

const char* JLookupStringResource(UINT id) {
    for (const auto& s : kStrings)
        if (s.text && s.id == id) return s.text;
    return nullptr;
}

BSTR JSysAllocStringA(const char* s) { return s ? BstrFromUtf8(s) : nullptr; }

HRESULT ConvertUnitToDbu(int unitType, double value, double* dbuOut, const int* unitCode) {
    const UnitInfo* u = FindUnit(unitType, unitCode);
    if (!u || !dbuOut) return E_INVALIDARG;
    *dbuOut = value * u->metres;
    return S_OK;
}

HRESULT ConvertDbuToUnit(int unitType, double dbuValue, double* out, const int* unitCode) {
    const UnitInfo* u = FindUnit(unitType, unitCode);
    if (!u || !out) return E_INVALIDARG;
    *out = dbuValue / u->metres;
    return S_OK;
}

// With 0.0508, unit code 64 and no format, 0.0508 / 0.0254 = 2 gives "2 in". The output is written
// only on success.
HRESULT FormatUnit(int unitType, double dbuValue, int unitCode, const tagUomFormat* format, GUserText* out) {
    double v;
    HRESULT hr = ConvertDbuToUnit(unitType, dbuValue, &v, &unitCode);
    if (FAILED(hr) || !out) return E_INVALIDARG;
    GUserText t;
    t.FormatNumber(v, format);
    t += " ";
    // FindUnit cannot give null here, because the conversion above succeeded with the same type
    // and code.
    t += FindUnit(unitType, &unitCode)->abbreviation;
    *out = t;
    return S_OK;
}
