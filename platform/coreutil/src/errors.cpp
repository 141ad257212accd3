/*
 * Passes reports of errors, assertions, debug text and timings to the live log captures and, when
 * switched on, to stderr. The reporting functions build a JLogEntry and hand it to JLogPublish,
 * which copies it into each registered capture. A capture registers itself on construction and
 * unregisters on destruction. g_captureMutex guards the list of captures, and each capture's own
 * mutex guards its entries; where both are needed, the global one is taken first.
 */
#include <coreutil/errors.h>
#include <coreutil/regdebug.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

struct JLogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<JLogEntry> entries;
};

namespace {

std::mutex g_captureMutex;
// Built on first use, so a capture constructed during another file's static initialization finds a
// ready list. Callers hold g_captureMutex.
std::vector<JLogCapture::Impl*>& Captures() {
    static std::vector<JLogCapture::Impl*> captures;
    return captures;
}

std::atomic<int> g_stderr{-1};  // -1: not decided yet

bool LogToStderr() {
    int v = g_stderr.load();
    if (v < 0) {
        v = JCheckRegDebugEntryDWORD("LOG_STDERR", 0) != 0 ? 1 : 0;
        int expected = -1;
        // Stores the setting only while the value is still -1, so a JSetLogToStderr call that
        // lands after the first load wins; the reload then picks up that choice.
        g_stderr.compare_exchange_strong(expected, v);
        v = g_stderr.load();
    }
    return v != 0;
}

const char* KindName(JLogKind k) {
    switch (k) {
    case JLogKind::HResult: return "error";
    case JLogKind::Kernel: return "kernel error";
    case JLogKind::Assert: return "assertion";
    case JLogKind::DebugBreak: return "debug break";
    case JLogKind::Debug: return "debug";
    case JLogKind::Timing: return "timing";
    }
    return "?";
}

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

void JLogPublish(const JLogEntry& entry) {
    {
        std::lock_guard lock(g_captureMutex);
        for (JLogCapture::Impl* c : Captures()) {
            std::lock_guard inner(c->mutex);
            c->entries.push_back(entry);
        }
    }
    if (LogToStderr()) {
        std::fprintf(stderr, "[tarnbrook %s] 0x%08x %s (%s:%d %s)\n", KindName(entry.kind),
                     static_cast<unsigned>(entry.code), entry.message.c_str(), entry.file.c_str(),
                     entry.line, entry.function.c_str());
    }
}

void JSetLogToStderr(bool on) { g_stderr.store(on ? 1 : 0); }

JLogCapture::JLogCapture() : impl_(new Impl) {
    std::lock_guard lock(g_captureMutex);
    Captures().push_back(impl_);
}

JLogCapture::~JLogCapture() {
    {
        // Unregistering under the global lock waits out a publish in progress, so no publisher
        // still uses impl_ when it is deleted.
        std::lock_guard lock(g_captureMutex);
        auto& c = Captures();
        c.erase(std::remove(c.begin(), c.end(), impl_), c.end());
    }
    delete impl_;
}

// Returns a copy, so the caller can walk it without the lock while other threads publish.
std::vector<JLogEntry> JLogCapture::Entries() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->entries;
}

std::size_t JLogCapture::Count() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->entries.size();
}

void JLogCapture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->entries.clear();
}

bool JLogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(impl_->mutex);
    return std::any_of(impl_->entries.begin(), impl_->entries.end(),
                       [&](const JLogEntry& e) { return e.message.find(text) != std::string::npos; });
}

// Hands hr back unchanged, so a caller can log and return in one expression. Null texts become
// empty strings.
HRESULT HRerrEx(HRESULT hr, const char* message, const char* file, int line, const char* function) {
    JLogPublish({JLogKind::HResult, hr, Text(message), Text(file), line, Text(function)});
    return hr;
}

HRESULT HRerr(HRESULT hr, const char* message, const char* file, int line) {
    return HRerrEx(hr, message, file, line, nullptr);
}

int GMerr(int kernelError, const char* message, const char* file, int line, const char* function) {
    JLogPublish({JLogKind::Kernel, kernelError, Text(message), Text(file), line, Text(function)});
    return kernelError;
}

// The result tells the caller whether DEBUG_BREAK is set to a non-zero number; the assertion is
// logged either way.
bool HRassert(const char* message, const char* file, int line) {
    JLogPublish({JLogKind::Assert, 0, Text(message), Text(file), line, {}});
    return JCheckRegDebugEntryDWORD("DEBUG_BREAK", 0) != 0;
}

void HRDebugBreak() { JLogPublish({JLogKind::DebugBreak, 0, "debug break requested", {}, 0, {}}); }

void OutputDebugStringA(const char* text) { JLogPublish({JLogKind::Debug, 0, Text(text), {}, 0, {}}); }
