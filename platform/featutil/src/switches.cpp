// Debug flags, named options, kernel-call labels and scopes, and the current
// feature.
#include <featutil/featutil.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Flags set or cleared by FuSetDebugFlag stand in front of the environment.
std::mutex g_flagLock;
// Callers hold g_flagLock for as long as they use the returned reference, since the map has no
// guard of its own. Being a local static, it is built on the first call.
std::map<int, int>& flagOverrides() {
    static std::map<int, int> m;
    return m;
}

}  // namespace

extern "C" void FuSetDebugFlag(int flag, int value) {
    std::lock_guard<std::mutex> g(g_flagLock);
    // Stored as 0 or 1, so switching a flag off leaves an entry that hides the environment's list;
    // only FuResetDebugFlag lets the environment decide again.
    flagOverrides()[flag] = value != 0;
}

extern "C" void FuResetDebugFlag(int flag) {
    std::lock_guard<std::mutex> g(g_flagLock);
    flagOverrides().erase(flag);
}

extern "C" int FuAskDebugFlag(int flag) {
    {
        // The lock covers the map lookup alone and is released before the environment is read.
        std::lock_guard<std::mutex> g(g_flagLock);
        auto it = flagOverrides().find(flag);
        if (it != flagOverrides().end()) return it->second;
    }
    const char* text = std::getenv("TARNBROOK_DEBUG_FLAGS");
    if (!text) return 0;
    const char* p = text;
    while (*p) {
        while (*p && (*p == ',' || std::isspace(static_cast<unsigned char>(*p)))) ++p;
        if (!*p) break;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p) {  // not a number: skip this item
            while (*p && *p != ',' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
            continue;
        }
        // With "3, x7 12" and flag 12, 3 is read and passed over, x7 is skipped as text, and 12
        // matches. The errno test keeps an overflowing number from matching by its clamped value.
        if (errno == 0 && v == flag) return 1;
        p = end;
    }
    return 0;
}

extern "C" int FuAskNamedOption(const char* name, int defaultValue, int) {
    if (!name || !*name) return defaultValue;
    std::string var = "TARNBROOK_OPTION_";
    var += name;
    const char* text = std::getenv(var.c_str());
    if (!text || !*text) return defaultValue;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    while (end && *end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // Set text that is no number in range still switches the option on: "yes", "5x" and
    // "3000000000" give 1, while "12 " gives 12 and "0" gives 0.
    if (end == text || (end && *end) || errno != 0 || v < -2147483647L || v > 2147483647L) return 1;
    return static_cast<int>(v);
}

namespace {

struct KernelCallState {
    std::vector<std::string> labels;
    std::string scope;
    int featureType = 0;
    int featureVersion = 0;
    // Tells a current feature of type 0 and version 0 from no current feature.
    bool featureCurrent = false;
};

// The library runs on the host's thread; each thread keeps its own state.
KernelCallState& kstate() {
    thread_local KernelCallState s;
    return s;
}

}  // namespace

extern "C" void FuBeginKernelCall(const char* label) { kstate().labels.emplace_back(label ? label : ""); }

extern "C" void FuEndKernelCall() {
    auto& l = kstate().labels;
    // An end without a matching begin is ignored.
    if (!l.empty()) l.pop_back();
}

extern "C" const char* FuAskKernelCallLabel() {
    auto& l = kstate().labels;
    // The pointer leads into the thread's label stack, so it holds only until the next begin or
    // end call on that thread.
    return l.empty() ? "" : l.back().c_str();
}

extern "C" void FuSetKernelCallScope(const char* name) { kstate().scope = name ? name : ""; }

extern "C" const char* FuAskKernelCallScope() { return kstate().scope.c_str(); }

// Returns 0 when a feature is current and 1 when none is; in the latter case the outputs are
// zeroed.
extern "C" int FuAskVersionPair(int* type, int* version) {
    auto& s = kstate();
    if (type) *type = s.featureCurrent ? s.featureType : 0;
    if (version) *version = s.featureCurrent ? s.featureVersion : 0;
    return s.featureCurrent ? 0 : 1;
}

extern "C" void FuSetCurrentFeature(int type, int version) {
    auto& s = kstate();
    s.featureType = type;
    s.featureVersion = version;
    s.featureCurrent = true;
}

extern "C" void FuClearCurrentFeature() {
    auto& s = kstate();
    s.featureType = s.featureVersion = 0;
    s.featureCurrent = false;
}
