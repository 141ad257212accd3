/*
 * Answers preference queries: two file paths, read from the environment on each call, and two
 * process-wide values, a material text and a face-colour switch, that setters change. A path
 * getter takes its variable when that holds an absolute path; the hole-size query alone falls back
 * to a file found relative to the loaded library. Paths go out as new[] arrays the caller owns,
 * and S_OK with a null path means that none is known. The material sits behind a mutex and the
 * switch is an atomic, both shared by all instances.
 */
#include <prefsvc/prefsvc.h>

#include <coreutil/errors.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>
#include <new>
#include <string>

#ifndef TB_PREFS_DATA_FROM_LIBDIR
#define TB_PREFS_DATA_FROM_LIBDIR "../share/tarnbrook"
#endif

namespace {

constexpr const char* kHoleSizeVariable = "TARNBROOK_HOLE_SIZE_FILE";
constexpr const char* kPipeThreadsVariable = "TARNBROOK_PIPE_THREADS_FILE";
constexpr const char* kHoleSizeFileName = "thread-tables/hole-sizes.txt";

// Asks the dynamic loader which file holds a function of this library: /opt/tb/lib/libx.so gives
// /opt/tb/lib. A name without a leading slash gives an empty string, because it would depend on
// the working directory.
std::string libraryDirectory() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&JPrefsDefaultHoleSizeFile), &info) || !info.dli_fname) return {};
    std::string p(info.dli_fname);
    std::size_t slash = p.rfind('/');
    if (slash == std::string::npos || p.front() != '/') return {};
    return p.substr(0, slash);
}

// Copies the text with its terminating null; the array must be freed with delete[]. An empty value
// is no error and leaves the path null.
HRESULT handOut(const std::string& value, char** path) {
    *path = nullptr;
    if (value.empty()) return S_OK;
    char* copy = new (std::nothrow) char[value.size() + 1];
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(copy, value.c_str(), value.size() + 1);
    *path = copy;
    return S_OK;
}

// The variable's path: S_OK with the path (empty when unset), or E_INVALIDARG
// for a relative path, reported.
HRESULT fromEnvironment(const char* variable, std::string* value) {
    value->clear();
    const char* v = std::getenv(variable);
    if (!v || !*v) return S_OK;
    if (v[0] != '/') {
        std::string message = std::string(variable) + " must hold an absolute path, not \"" + v + "\"";
        return HRerrEx(E_INVALIDARG, message.c_str(), __FILE__, __LINE__, "JKelPrefsFileLocations");
    }
    *value = v;
    return S_OK;
}

}  // namespace

JKelPrefsFileLocations::JKelPrefsFileLocations() = default;
JKelPrefsFileLocations::~JKelPrefsFileLocations() = default;

HRESULT JKelPrefsFileLocations::GetHoleSizeFile(char** path) {
    if (!path) return E_POINTER;
    *path = nullptr;
    std::string value;
    HRESULT hr = fromEnvironment(kHoleSizeVariable, &value);
    if (FAILED(hr)) return hr;
    if (value.empty()) value = JPrefsDefaultHoleSizeFile();
    return handOut(value, path);
}

HRESULT JKelPrefsFileLocations::GetPipeThreadsFile(char** path) {
    if (!path) return E_POINTER;
    *path = nullptr;
    std::string value;
    HRESULT hr = fromEnvironment(kPipeThreadsVariable, &value);
    if (FAILED(hr)) return hr;
    return handOut(value, path);
}

const char* JPrefsDefaultHoleSizeFile() {
    // Built once, on the first call, so the returned pointer stays valid until static destruction.
    // A library in /opt/tb/lib gives, with the default macro,
    // /opt/tb/lib/../share/tarnbrook/thread-tables/hole-sizes.txt; whether that file exists is not
    // checked here.
    static const std::string path = [] {
        std::string dir = libraryDirectory();
        if (dir.empty()) return std::string();
        return dir + "/" + TB_PREFS_DATA_FROM_LIBDIR + "/" + kHoleSizeFileName;
    }();
    return path.c_str();
}

namespace {

// As a local static the mutex is constructed on first use, so static initialisers elsewhere can
// already call in.
std::mutex& partMaterialLock() {
    static std::mutex m;
    return m;
}
std::string& partMaterial() {
    static std::string material;
    return material;
}

}  // namespace

HRESULT JKelPrefsPartProperties::GetMaterialType(std::string* material) const {
    if (!material) return E_POINTER;
    std::lock_guard<std::mutex> g(partMaterialLock());
    *material = partMaterial();
    // S_FALSE marks a material that was never set or was set to an empty text.
    return material->empty() ? S_FALSE : S_OK;
}

void JKelPrefsPartProperties::SetMaterialType(const std::string& material) {
    std::lock_guard<std::mutex> g(partMaterialLock());
    partMaterial() = material;
}

namespace {

std::atomic<int>& copyFaceColours() {
    static std::atomic<int> on{1};
    return on;
}

}  // namespace

HRESULT JKelPrefsColorManager::GetCopyFaceColors(int* on) const {
    if (!on) return E_POINTER;
    *on = copyFaceColours().load() ? 1 : 0;
    return S_OK;
}

void JKelPrefsColorManager::SetCopyFaceColors(int on) { copyFaceColours().store(on ? 1 : 0); }
