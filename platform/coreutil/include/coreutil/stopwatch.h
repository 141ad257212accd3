// Stopwatches for timing features. Times are always measured; they are
// logged (JLogKind::Timing entries) only when the registry debug entry
// FEATURE_TIMING (environment TARNBROOK_FEATURE_TIMING) is non-zero.
#pragma once

#include <com/unknown.h>

#include <chrono>

// A stopwatch counting elapsed ticks over any number of start/stop pairs.
// Ticks are nanoseconds: m_Frequency ticks make one second, so milliseconds
// are ticks / (m_Frequency / 1000).
class CATPStopWatch {
public:
    static constexpr LONGLONG m_Frequency = 1000000000;

    void ResetTimer() { m_ElapsedTicks = 0; running_ = false; }
    void StartTiming();
    // Adds the time since StartTiming; without a running start it does nothing.
    void StopTiming();

    LONGLONG ElapsedTicks() const { return m_ElapsedTicks; }
    LONGLONG ElapsedMilliseconds() const { return m_ElapsedTicks / (m_Frequency / 1000); }
    LONGLONG ElapsedMicroseconds() const { return m_ElapsedTicks / (m_Frequency / 1000000); }
    LONGLONG ElapsedSeconds() const { return m_ElapsedTicks / m_Frequency; }
    bool IsRunning() const { return running_; }

    LONGLONG m_ElapsedTicks = 0;

private:
    std::chrono::steady_clock::time_point start_{};
    bool running_ = false;
};

// True when stopwatch times are logged.
bool JMFeatureTimingEnabled();

// Base of the feature stopwatches: remembers the feature the times belong to
// (not owned, no reference taken).
class JMFeatureStopWatch {
public:
    JMFeatureStopWatch() = default;
    virtual ~JMFeatureStopWatch() = default;
    JMFeatureStopWatch(const JMFeatureStopWatch&) = delete;
    JMFeatureStopWatch& operator=(const JMFeatureStopWatch&) = delete;

    void SetFeature(IUnknown* feature) { feature_ = feature; }
    IUnknown* GetFeature() const { return feature_; }
    // Logs the times when timing is on.
    virtual void LogTimes() = 0;

protected:
    void Log(const char* text) const;

private:
    IUnknown* feature_ = nullptr;
};

// Tool phase and boolean phase of a feature.
class JMBooleanFeatureStopWatch : public JMFeatureStopWatch {
public:
    void StartToolTiming() { tool_.StartTiming(); }
    void StopToolTiming() { tool_.StopTiming(); }
    void StartBooleanTiming() { boolean_.StartTiming(); }
    void StopBooleanTiming() { boolean_.StopTiming(); }
    void LogTimes() override;

    const CATPStopWatch& Tool() const { return tool_; }
    const CATPStopWatch& Boolean() const { return boolean_; }

private:
    CATPStopWatch tool_;
    CATPStopWatch boolean_;
};

// One timed phase.
class JMSingleFeatureStopWatch : public JMFeatureStopWatch {
public:
    void LogTimes() override;
    const CATPStopWatch& Watch() const { return watch_; }

protected:
    CATPStopWatch watch_;
};

// The one phase of a feature computed locally (without a tool and boolean).
class JMLocalFeatureStopWatch : public JMSingleFeatureStopWatch {
public:
    void StartLocalTiming() { watch_.StartTiming(); }
    void StopLocalTiming() { watch_.StopTiming(); }
};
