// The text class, localised string resources, number and unit formatting.
#pragma once

#include <com/bstr.h>

#include <string>
#include <string_view>

using HINSTANCE = void*;
using HMODULE = void*;

// Number format of the unit services: kind 0 decimal with `decimals` places,
// kind 1 fraction rounded to 1/denominator; then a settings byte and two
// reserved ints.
struct tagUomFormat {
    std::uint8_t kind;
    std::uint8_t decimals;
    std::uint16_t denominator;
    std::int32_t settings;
    std::int32_t reserved1;
    std::int32_t reserved2;
};
static_assert(sizeof(tagUomFormat) == 16);

// UTF-8 text.
class GUserText {
public:
    GUserText() = default;
    GUserText(const char* s) : s_(s ? s : "") {}
    GUserText(std::string_view s) : s_(s) {}
    GUserText(const GUserText&) = default;
    GUserText(GUserText&&) noexcept = default;
    GUserText& operator=(const GUserText&) = default;
    GUserText& operator=(GUserText&&) noexcept = default;
    GUserText& operator=(const char* s) { s_ = s ? s : ""; return *this; }

    GUserText& Append(const GUserText& t) { s_ += t.s_; return *this; }
    GUserText& Append(const char* s) { if (s) s_ += s; return *this; }
    GUserText& operator+=(const GUserText& t) { return Append(t); }
    GUserText& operator+=(const char* s) { return Append(s); }
    friend GUserText operator+(GUserText a, const GUserText& b) { return a.Append(b); }

    friend bool operator==(const GUserText& a, const GUserText& b) { return a.s_ == b.s_; }
    friend bool operator<(const GUserText& a, const GUserText& b) { return a.s_ < b.s_; }
    int Compare(const GUserText& o) const { return s_.compare(o.s_); }
    int CompareNoCase(const GUserText& o) const;

    const char* c_str() const { return s_.c_str(); }
    const char* AnsiString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }
    std::size_t Length() const { return s_.size(); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }

    GUserText& TrimLeadingWhiteSpace();
    GUserText& TrimTrailingWhiteSpace();

    // Replaces the text with the string resource `id` of the locale resource
    // library (`instance` is the handle AttachLocaleResDLL gave; null means the
    // same library). Returns 1 when the string exists, else 0 and the text is
    // left unchanged.
    int LoadStringResource(UINT id, HINSTANCE instance = nullptr);

    // Replaces the text with `value` formatted. Without a format the shortest
    // exact decimal form is used ("3", "2.5", "-0.125"); with one, the format's
    // kind decides (decimal places, or a whole part and a reduced fraction
    // such as "1 3/8").
    GUserText& FormatNumber(double value, const tagUomFormat* format = nullptr);

private:
    std::string s_;
};

// Attaches the locale resource library. Strings are compiled into this
// library, so no file is opened: the name must be "RSCDLL.drx" and the handle
// returned is a fixed non-null value; any other name gives null. The module
// handle and the three ints are accepted for the callers' sake.
HINSTANCE AttachLocaleResDLL(HMODULE module, const char* name, int a, int b, int c);
// True for the handle AttachLocaleResDLL hands out.
bool JIsLocaleResourceHandle(HINSTANCE h);
// The string resource `id`, or null when there is none.
const char* JLookupStringResource(UINT id);

// A BSTR copy of a UTF-8 text; null in gives null out.
BSTR JSysAllocStringA(const char* s);

// Units. Unit type 1 is length; database units are metres. Length unit codes:
//   59 metre, 61 millimetre, 62 centimetre, 64 inch, 65 foot.
// The converters take the unit code by pointer and return S_OK, or
// E_INVALIDARG (out untouched) for another type or an unknown code.
HRESULT ConvertUnitToDbu(int unitType, double value, double* dbuOut, const int* unitCode);
HRESULT ConvertDbuToUnit(int unitType, double dbuValue, double* out, const int* unitCode);
// Formats a value given in database units in the unit `unitCode`, followed by
// the unit's abbreviation ("12.50 mm", "1 1/2 in"). E_INVALIDARG for null out,
// another type or an unknown code.
HRESULT FormatUnit(int unitType, double dbuValue, int unitCode, const tagUomFormat* format, GUserText* out);
