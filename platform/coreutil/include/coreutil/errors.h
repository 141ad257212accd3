// Error, assertion and debug reports.
//
// Every failure is reported once, where it happens, and then travels as a
// return value. Each report becomes one entry of the in-process log; tests
// install a capture to read the entries, and the entries are echoed to stderr
// when that is switched on (JSetLogToStderr, or the environment variable
// TARNBROOK_LOG_STDERR holding a non-zero number at first use).
#pragma once

#include <com/hresult.h>

#include <string>
#include <vector>

enum class JLogKind {
    HResult,     // HRerrEx / HRerr: a failing status
    Kernel,      // GMerr: a kernel error code
    Assert,      // HRassert
    DebugBreak,  // HRDebugBreak
    Debug,       // OutputDebugStringA: free text
    Timing,      // stopwatch times
};

struct JLogEntry {
    JLogKind kind;
    std::int32_t code;     // the HRESULT or kernel error; 0 for the other kinds
    std::string message;   // may be empty
    std::string file;      // may be empty
    int line;
    std::string function;  // may be empty
};

// Reports a failing status with an optional message, the source file, line
// and function name; returns hr so a caller can write `return HRerrEx(...)`.
// Null texts are taken as empty.
HRESULT HRerrEx(HRESULT hr, const char* message, const char* file, int line, const char* function);
// The same without a function name.
HRESULT HRerr(HRESULT hr, const char* message, const char* file, int line);
// Reports a kernel error code; returns the code.
int GMerr(int kernelError, const char* message, const char* file, int line, const char* function);
// Reports a failed assertion. Returns true when the caller should follow with
// HRDebugBreak: that is when TARNBROOK_DEBUG_BREAK holds a non-zero number.
bool HRassert(const char* message, const char* file, int line);
// Records that a break into the debugger was asked for. Only logs: the
// process is never stopped or signalled.
void HRDebugBreak();
// Free text for the debugger output; one log entry per call.
void OutputDebugStringA(const char* text);

// Echo of every new entry to stderr.
void JSetLogToStderr(bool on);

// While a capture exists, every entry is also kept in it (captures nest; each
// sees what was logged during its own lifetime). Thread safe.
class JLogCapture {
public:
    JLogCapture();
    ~JLogCapture();
    JLogCapture(const JLogCapture&) = delete;
    JLogCapture& operator=(const JLogCapture&) = delete;

    std::vector<JLogEntry> Entries() const;
    std::size_t Count() const;
    void Clear();
    // True when some entry's message contains `text`.
    bool Contains(const std::string& text) const;

    struct Impl;  // opaque

private:
    Impl* impl_;
};

// Adds one entry to the log (used by the reporters above and the stopwatches).
void JLogPublish(const JLogEntry& entry);
