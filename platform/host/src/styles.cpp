// The style manager of the host stand-in.
#include "host/host_styles.h"

#include <host/host.h>

#include <cstring>
#include <string>

namespace tbhost {

namespace {

// Stops at the first zero character and does not use the length stored with the BSTR. A null
// string gives an empty result.
std::string Utf8(BSTR s) {
    std::string out;
    if (!s) return out;
    for (const OLECHAR* c = s; *c; ++c) {
        const char32_t u = *c;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Two bytes: 0xE9 becomes 0xC3 0xA9, the upper bits in the first byte and the lower
            // six in the second.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes: 0x20AC becomes 0xE2 0x82 0xAC.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

}  // namespace

HRESULT HostDimensionStyle::GetSettings(DimensionStyleSettings* settings) {
    if (!settings) return E_POINTER;
    *settings = settings_;
    return S_OK;
}

DimensionStyleSettings MakeDimensionStyleSettings(int numberKind, int unitSelector, int decimalCode,
                                                  int fractionCode) {
    DimensionStyleSettings s;
    // Bytes other than the four set below stay 0. Each argument is cut to its low 8 bits, so 256
    // would be stored as 0.
    std::memset(s.bytes, 0, sizeof s.bytes);
    s.bytes[kDimStyleNumberKind] = static_cast<std::uint8_t>(numberKind);
    s.bytes[kDimStyleUnitSelector] = static_cast<std::uint8_t>(unitSelector);
    s.bytes[kDimStyleDecimalCode] = static_cast<std::uint8_t>(decimalCode);
    s.bytes[kDimStyleFractionCode] = static_cast<std::uint8_t>(fractionCode);
    return s;
}

HostStyleManager::HostStyleManager() {
    // A document starts with one style: decimal millimetres to 2 places.
    AddDimensionStyle("Normal", MakeDimensionStyleSettings(1, 3, 4, 1));
}

// A name already present gets a new style object; callers holding the former one keep it through
// their own reference.
void HostStyleManager::AddDimensionStyle(const std::string& name, const DimensionStyleSettings& settings) {
    styles_[name] = ComMake<HostDimensionStyle>(settings);
    // The first style added becomes the default and stays so until SetDefault names another.
    if (default_.empty()) default_ = name;
}

bool HostStyleManager::SetDefault(const std::string& name) {
    // Refusing unknown names keeps the default pointing at an existing style.
    if (!styles_.count(name)) return false;
    default_ = name;
    return true;
}

HRESULT HostStyleManager::GetStyle(BSTR name, const IID& iid, IUnknown** style) {
    if (!style) return E_POINTER;
    *style = nullptr;
    auto it = styles_.find(Utf8(name));
    if (it == styles_.end()) return E_FAIL;
    // QueryInterface adds the caller's reference and fails if the style lacks the requested
    // interface.
    return it->second->QueryInterface(iid, reinterpret_cast<void**>(style));
}

HRESULT HostStyleManager::GetDefaultStyle(const IID& iid, IUnknown** style) {
    if (!style) return E_POINTER;
    *style = nullptr;
    auto it = styles_.find(default_);
    if (it == styles_.end()) return E_FAIL;
    return it->second->QueryInterface(iid, reinterpret_cast<void**>(style));
}

}  // namespace tbhost

namespace tbhost {

// Creates the manager on first use and returns a borrowed pointer; GetStyleManager adds the
// reference its caller must release.
HostStyleManager* HostDocument::Styles() {
    if (!styles_) styles_ = ComMake<HostStyleManager>();
    return styles_.Get();
}

HRESULT HostDocument::GetStyleManager(IJStyleManager** manager) {
    if (!manager) return E_POINTER;
    *manager = Styles();
    // A failed creation is not remembered, so a later call tries again.
    if (!*manager) return E_OUTOFMEMORY;
    (*manager)->AddRef();
    return S_OK;
}

}  // namespace tbhost
