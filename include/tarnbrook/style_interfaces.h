// The document's style manager and its dimension styles, as a feature reads
// the linear-unit settings of a named dimension style.
#pragma once

#include <com/com.h>

#include <cstddef>
#include <cstdint>

#define TB_STYLE_RESERVED_SLOT(n) \
    virtual HRESULT Reserved##n() { return E_NOTIMPL; }

// The settings record of a dimension style. Bytes read by features: 2 the
// number kind (1 decimal, 2 fractional), 14 the unit selector (1 .. 6), 16
// the decimal precision code, 17 the fractional precision code, 18 a byte
// handed on to the number format.
struct DimensionStyleSettings {
    std::uint8_t bytes[32];
};
static_assert(sizeof(DimensionStyleSettings) == 32);
inline constexpr std::size_t kDimStyleNumberKind = 2;
inline constexpr std::size_t kDimStyleUnitSelector = 14;
inline constexpr std::size_t kDimStyleDecimalCode = 16;
inline constexpr std::size_t kDimStyleFractionCode = 17;
inline constexpr std::size_t kDimStyleFormatByte = 18;

// A style of the document.
struct IJStyle : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e910");
};

// A dimension style: slot 3 fills the settings record.
struct IJDimensionStyle : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e911");
    virtual HRESULT GetSettings(DimensionStyleSettings* settings) = 0;  // 3
};

// The document's styles: slot 4 the style of a name, slot 14 the default.
struct IJStyleManager : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e912");
    TB_STYLE_RESERVED_SLOT(3)
    virtual HRESULT GetStyle(BSTR name, const IID& iid, IUnknown** style) = 0;  // 4
    TB_STYLE_RESERVED_SLOT(5)
    TB_STYLE_RESERVED_SLOT(6)
    TB_STYLE_RESERVED_SLOT(7)
    TB_STYLE_RESERVED_SLOT(8)
    TB_STYLE_RESERVED_SLOT(9)
    TB_STYLE_RESERVED_SLOT(10)
    TB_STYLE_RESERVED_SLOT(11)
    TB_STYLE_RESERVED_SLOT(12)
    TB_STYLE_RESERVED_SLOT(13)
    virtual HRESULT GetDefaultStyle(const IID& iid, IUnknown** style) = 0;  // 14
};

// A document that keeps styles (slot 3: its style manager).
struct IJDocumentStyles : IUnknown {
    static constexpr IID iid = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e913");
    virtual HRESULT GetStyleManager(IJStyleManager** manager) = 0;  // 3
};
