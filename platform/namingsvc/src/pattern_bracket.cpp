// The bracket a pattern opens around the copying and naming of its
// occurrences: one open bracket per domain, closed by the feature that
// opened it.

#include "namingsvc/nm_pattern.h"

#include <map>
#include <mutex>

namespace {

std::mutex& bracketLock() {
    static std::mutex lock;
    return lock;
}

// The feature whose bracket is open, per domain.
std::map<const IUnknown*, int>& openBrackets() {
    static std::map<const IUnknown*, int> open;
    return open;
}

}  // namespace

extern "C" {

HRESULT NmBeginPatternBoolean(IUnknown* domain, int featureId) {
    if (!domain) return E_POINTER;
    if (featureId < 1) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(bracketLock());
    return openBrackets().emplace(domain, featureId).second ? S_OK : E_UNEXPECTED;
}

HRESULT NmEndPatternBoolean(IUnknown* domain, int featureId) {
    if (!domain) return E_POINTER;
    if (featureId < 1) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(bracketLock());
    auto it = openBrackets().find(domain);
    if (it == openBrackets().end() || it->second != featureId) return E_UNEXPECTED;
    openBrackets().erase(it);
    return S_OK;
}

}  // extern "C"
