#include "test_failures.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "gmkernel/testkit.h"
#include "gmkernel/gm_types.h"
#include "test_hooks.h"

namespace {

struct DueFailure {
    int callsLeft;  // the failing call is the one that brings this to 0
    int code;
    bool every = false;  // every call fails until the failure is withdrawn
};

std::mutex& failuresLock() {
    static std::mutex m;
    return m;
}
std::map<std::string, DueFailure>& failures() {
    static std::map<std::string, DueFailure> f;
    return f;
}
// Whether any failure is registered: the hooked calls (some frequent, such
// as finding an attribute definition) skip the lock when none is.
std::atomic<bool> anyFailure{false};

}  // namespace

namespace gmk {

bool failureDue(const char* function, int* code) {
    if (!anyFailure.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> g(failuresLock());
    auto& all = failures();
    if (all.empty() || !function) return false;
    auto it = all.find(function);
    if (it == all.end()) return false;
    if (it->second.every) {
        *code = it->second.code;
        return true;
    }
    if (--it->second.callsLeft > 0) return false;
    *code = it->second.code;
    all.erase(it);
    anyFailure.store(!all.empty(), std::memory_order_release);
    return true;
}

}  // namespace gmk

int gmk::hooks::fail_next(const char* function, int n, int code) {
    if (!function || !*function || n < 0 || (n > 0 && code == GM_ERR_OK)) return GM_ERR_bad_argument;
    std::lock_guard<std::mutex> g(failuresLock());
    if (n == 0) failures().erase(function);
    else failures()[function] = DueFailure{n, code};
    anyFailure.store(!failures().empty(), std::memory_order_release);
    return GM_ERR_OK;
}

int gmk::hooks::fail_every(const char* function, int code) {
    if (!function || !*function || code == GM_ERR_OK) return GM_ERR_bad_argument;
    std::lock_guard<std::mutex> g(failuresLock());
    failures()[function] = DueFailure{1, code, true};
    anyFailure.store(true, std::memory_order_release);
    return GM_ERR_OK;
}
