// Named timing sections of a computation: (component, function) pairs
// started and stopped in nested order. Nothing is measured or logged unless
// feature timing is on (JMFeatureTimingEnabled); then each stop logs one
// JLogKind::Timing entry "component function: N us".
#pragma once

// Starts the section; sections nest (a stack per thread).
void TimerComponentStart(const char* component, const char* function);
// Stops the innermost section of that name; a stop without its start does
// nothing.
void TimerComponentStop(const char* component, const char* function);

// A section that is stopped on every way out of the scope.
class TimerComponentScope {
public:
    TimerComponentScope(const char* component, const char* function) : component_(component), function_(function) {
        TimerComponentStart(component_, function_);
    }
    ~TimerComponentScope() { TimerComponentStop(component_, function_); }
    TimerComponentScope(const TimerComponentScope&) = delete;
    TimerComponentScope& operator=(const TimerComponentScope&) = delete;

private:
    const char* component_;
    const char* function_;
};
