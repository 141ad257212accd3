/*
 * Measures named sections of code on a per-thread stack and publishes a section's duration in
 * microseconds when it is stopped. Start and stop must run on the same thread with equal texts; a
 * stop without a match does nothing.
 */
#include <coreutil/errors.h>
#include <coreutil/stopwatch.h>
#include <coreutil/timer_components.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Keeps the caller's pointers, not copies, so both texts must stay alive until the section leaves
// the stack.
struct Section {
    const char* component;
    const char* function;
    std::chrono::steady_clock::time_point start;
};

thread_local std::vector<Section> tSections;

bool SameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

}  // namespace

void TimerComponentStart(const char* component, const char* function) {
    if (!JMFeatureTimingEnabled()) return;
    tSections.push_back(Section{component, function, std::chrono::steady_clock::now()});
}

void TimerComponentStop(const char* component, const char* function) {
    // Searches from the innermost section outward, so nested sections with equal texts close in
    // reverse order.
    for (size_t i = tSections.size(); i-- > 0;) {
        const Section& s = tSections[i];
        if (!SameText(s.component, component) || !SameText(s.function, function)) continue;
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - s.start).count();
        char buf[256];
        std::snprintf(buf, sizeof buf, "%s %s: %lld us", component ? component : "", function ? function : "",
                      static_cast<long long>(us));
        // Also drops sections opened after this one and not yet stopped. The erase invalidates s,
        // so the duration is taken before it.
        tSections.erase(tSections.begin() + static_cast<std::ptrdiff_t>(i), tSections.end());
        JLogPublish({JLogKind::Timing, 0, buf, {}, 0, function ? function : ""});
        return;
    }
}
