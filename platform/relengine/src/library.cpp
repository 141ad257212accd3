// Finding compute functions: a registry of in-process functions, then the
// exports of the feature library loaded by absolute path.
#include <relengine/relengine.h>
#include <tarnbrook/records.h>

#include <dlfcn.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

namespace {

// The lock guards every field. The path names the file behind the handle, and both are empty when
// no library is loaded.
struct LibraryState {
    std::mutex lock;
    void* handle = nullptr;
    std::string path;
    std::map<std::string, ReComputeFunction> registered;
};

LibraryState& state() {
    static LibraryState s;
    return s;
}

std::string defaultPath() {
    const char* dir = std::getenv("TARNBROOK_LIBDIR");
    if (!dir || !*dir) return {};
    std::string p(dir);
    if (p.back() != '/') p += '/';
    return p + "libtarnbrook.so";
}

// The caller holds s.lock. The new library is opened before the old one is closed, so a failed
// dlopen leaves the loaded one in use. Paths are compared as text, so another spelling of the same
// file counts as another path.
HRESULT loadLocked(LibraryState& s, const std::string& path) {
    if (path.empty() || path.front() != '/') return E_INVALIDARG;
    if (s.handle && s.path == path) return S_OK;
    // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
    // the library's symbols out of the lookups of libraries loaded later.
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return E_FAIL;
    if (s.handle) dlclose(s.handle);
    s.handle = h;
    s.path = path;
    return S_OK;
}

}  // namespace

extern "C" HRESULT ReLoadFeatureLibrary(const char* absolutePath) {
    LibraryState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    std::string path = (absolutePath && *absolutePath) ? std::string(absolutePath) : defaultPath();
    if (path.empty()) return E_INVALIDARG;
    return loadLocked(s, path);
}

extern "C" void ReUnloadFeatureLibrary() {
    LibraryState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.handle) dlclose(s.handle);
    s.handle = nullptr;
    s.path.clear();
}

extern "C" void* ReFindExport(const char* name) {
    if (!name || !*name) return nullptr;
    LibraryState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    // The lock is already held, so this goes to loadLocked: ReLoadFeatureLibrary would lock the
    // same non-recursive mutex again.
    if (!s.handle && FAILED(loadLocked(s, defaultPath()))) return nullptr;
    return dlsym(s.handle, name);
}

extern "C" void ReRegisterComputeFunction(const char* name, ReComputeFunction function) {
    if (!name || !*name) return;
    LibraryState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (function)
        s.registered[name] = function;
    else
        s.registered.erase(name);
}

extern "C" ReComputeFunction ReFindComputeFunction(const char* name) {
    if (!name || !*name) return nullptr;
    {
        // The lock ends with this block, because ReFindExport below takes the same mutex and would
        // deadlock under it.
        LibraryState& s = state();
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.registered.find(name);
        if (it != s.registered.end()) return it->second;
    }
    return reinterpret_cast<ReComputeFunction>(ReFindExport(name));
}

extern "C" void ReReleaseArgumentArray(int count, AssocArg* arguments) {
    if (!arguments) return;
    for (int i = 0; i < count; ++i) {
        if (arguments[i].ref.object) arguments[i].ref.object->Release();
        // A cleared record is skipped by a second pass, so its reference is not released twice.
        arguments[i].ref.object = nullptr;
    }
}

extern "C" HRESULT ReCallComputeFunction(const char* name, int count, AssocArg* inputs,
                                         IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough) {
    // The function is called after the lookup has dropped its lock, so it may look up or register
    // compute functions itself.
    ReComputeFunction f = ReFindComputeFunction(name);
    if (!f) return E_NOTIMPL;
    return f(count, inputs, context, output, propertyCopy, passThrough);
}
