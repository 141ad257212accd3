/*
 * Adds up elapsed time over start and stop pairs and publishes feature timings as log entries. The
 * LogTimes methods check the FEATURE_TIMING setting, format milliseconds and go through Log, which
 * puts the feature's address in front.
 */
#include <coreutil/errors.h>
#include <coreutil/regdebug.h>
#include <coreutil/stopwatch.h>

#include <cstdio>

void CATPStopWatch::StartTiming() {
    start_ = std::chrono::steady_clock::now();
    running_ = true;
}

void CATPStopWatch::StopTiming() {
    // A second stop adds nothing; without this test the time since the old start_ would be counted
    // again.
    if (!running_) return;
    auto d = std::chrono::steady_clock::now() - start_;
    // Adds to the earlier runs, in nanoseconds: runs of 2 ms and 3 ms leave 5000000.
    m_ElapsedTicks += std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    running_ = false;
}

bool JMFeatureTimingEnabled() { return JCheckRegDebugEntryDWORD("FEATURE_TIMING", 0) != 0; }

void JMFeatureStopWatch::Log(const char* text) const {
    char buf[256];
    std::snprintf(buf, sizeof buf, "feature %p: %s", static_cast<void*>(feature_), text);
    JLogPublish({JLogKind::Timing, 0, buf, {}, 0, {}});
}

void JMBooleanFeatureStopWatch::LogTimes() {
    if (!JMFeatureTimingEnabled()) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "tool %lld ms, boolean %lld ms",
                  static_cast<long long>(tool_.ElapsedMilliseconds()),
                  static_cast<long long>(boolean_.ElapsedMilliseconds()));
    Log(buf);
}

void JMSingleFeatureStopWatch::LogTimes() {
    if (!JMFeatureTimingEnabled()) return;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%lld ms", static_cast<long long>(watch_.ElapsedMilliseconds()));
    Log(buf);
}
