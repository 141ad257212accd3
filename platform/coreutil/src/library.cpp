/*
 * Wraps the dlopen family behind Windows-style module functions. The locale resource handle is a
 * marker rather than a loaded library, so freeing and symbol lookup test for it before calling the
 * loader.
 */
#include <coreutil/errors.h>
#include <coreutil/library.h>

#include <dlfcn.h>

#include <string>

HMODULE JLoadLibrary(const char* absolutePath) {
    // A name without a slash would make dlopen search the system's library directories, so
    // anything but an absolute path is refused first.
    if (!absolutePath || absolutePath[0] != '/') {
        HRerrEx(E_INVALIDARG, "library path must be absolute", __FILE__, __LINE__, "JLoadLibrary");
        return nullptr;
    }
    void* h = dlopen(absolutePath, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* why = dlerror();
        HRerrEx(E_FAIL, (std::string("cannot load ") + absolutePath + ": " + (why ? why : "")).c_str(),
                __FILE__, __LINE__, "JLoadLibrary");
    }
    return h;
}

BOOL JFreeLibrary(HMODULE module) {
    if (!module) return FALSE;
    if (JIsLocaleResourceHandle(module)) return TRUE;
    return dlclose(module) == 0 ? TRUE : FALSE;
}

HMODULE JGetModuleHandle(const char* name) {
    if (!name || !*name) return nullptr;
    // RTLD_NOLOAD yields a handle only when the library is already loaded, and null otherwise.
    return dlopen(name, RTLD_NOW | RTLD_NOLOAD);
}

void* JGetProcAddress(HMODULE module, const char* symbol) {
    if (!module || !symbol || JIsLocaleResourceHandle(module)) return nullptr;
    return dlsym(module, symbol);
}
