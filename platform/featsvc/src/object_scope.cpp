/*
 * Keeps COM objects alive between a begin and an end call by holding one reference for each open
 * scope in a process-wide map. Begin hands out a running number as the key and a fixed tag; end
 * wants both back together with the same object, and otherwise releases nothing. One mutex guards
 * the map and the counter.
 */
#include <featsvc/fs_object_scope.h>

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex& ScopeLock() {
    static std::mutex m;
    return m;
}
// Open scopes by cookie: the object held.
std::map<int, IUnknown*>& Scopes() {
    static std::map<int, IUnknown*> scopes;
    return scopes;
}
int g_nextCookie = 1;
constexpr int kScopeCookieTag = 0x5c09e;

}  // namespace

extern "C" HRESULT FsBeginObjectScope(IUnknown* object, int* cookie1, int* cookie2) {
    if (!object || !cookie1 || !cookie2) return E_POINTER;
    std::lock_guard<std::mutex> lock(ScopeLock());
    object->AddRef();
    const int cookie = g_nextCookie++;
    Scopes()[cookie] = object;
    *cookie1 = cookie;
    *cookie2 = kScopeCookieTag;
    return S_OK;
}

extern "C" HRESULT FsEndObjectScope(IUnknown* object, int* cookie1, int* cookie2) {
    if (!object || !cookie1 || !cookie2) return E_POINTER;
    IUnknown* held = nullptr;
    {
        std::lock_guard<std::mutex> lock(ScopeLock());
        auto it = Scopes().find(*cookie1);
        if (*cookie2 != kScopeCookieTag || it == Scopes().end() || it->second != object) return E_INVALIDARG;
        held = it->second;
        Scopes().erase(it);
    }
    *cookie1 = 0;
    *cookie2 = 0;
    // Done after the lock is dropped: a last release can run the object's own code, which would
    // deadlock if it opened or closed a scope.
    held->Release();
    return S_OK;
}

extern "C" int FsOpenObjectScopeCount() {
    std::lock_guard<std::mutex> lock(ScopeLock());
    return static_cast<int>(Scopes().size());
}
