// The document's style manager of the host stand-in: named dimension styles
// with their settings records and a default style.
#pragma once

#include <com/com.h>
#include <tarnbrook/style_interfaces.h>

#include <map>
#include <string>

namespace tbhost {

class HostDimensionStyle final : public ComObject<HostDimensionStyle, IJStyle, IJDimensionStyle> {
public:
    explicit HostDimensionStyle(const DimensionStyleSettings& settings) : settings_(settings) {}
    HRESULT GetSettings(DimensionStyleSettings* settings) override;
    void SetSettings(const DimensionStyleSettings& settings) { settings_ = settings; }

private:
    DimensionStyleSettings settings_;
};

class HostStyleManager final : public ComObject<HostStyleManager, IJStyleManager> {
public:
    HostStyleManager();
    HRESULT GetStyle(BSTR name, const IID& iid, IUnknown** style) override;
    HRESULT GetDefaultStyle(const IID& iid, IUnknown** style) override;
    // Adds or replaces the named style; the first style added is the default
    // until SetDefault names another.
    void AddDimensionStyle(const std::string& name, const DimensionStyleSettings& settings);
    bool SetDefault(const std::string& name);

private:
    std::map<std::string, ComPtr<HostDimensionStyle>> styles_;
    std::string default_;
};

// Settings of a decimal or fractional style in a unit (selector 1 .. 6).
DimensionStyleSettings MakeDimensionStyleSettings(int numberKind, int unitSelector, int decimalCode,
                                                  int fractionCode);

}  // namespace tbhost

