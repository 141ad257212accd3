// The naming service's bracket around the copying and naming of one
// pattern, closed on every path out of the scope that opened it.
#pragma once

#include <com/com.h>

#include "frame/PlatformCopyFollow.h"

class PatternNamingBracket {
public:
    PatternNamingBracket(IUnknown* domain, int featureId)
        : domain_(domain), featureId_(featureId), opened_(pf::BeginPatternBoolean(domain, featureId)) {}
    ~PatternNamingBracket() { Close(); }
    PatternNamingBracket(const PatternNamingBracket&) = delete;
    PatternNamingBracket& operator=(const PatternNamingBracket&) = delete;

    // The status of opening it (a bracket already open in the domain refuses).
    HRESULT Opened() const { return opened_; }
    // Closes it once; S_OK when it was never opened.
    HRESULT Close() {
        if (FAILED(opened_) || closed_) return S_OK;
        closed_ = true;
        return pf::EndPatternBoolean(domain_, featureId_);
    }

private:
    IUnknown* domain_;
    int featureId_;
    HRESULT opened_;
    bool closed_ = false;
};
