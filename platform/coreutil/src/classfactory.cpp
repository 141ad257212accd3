/*
 * Implements a reference-counted class factory and a process-wide map from CLSID to factory.
 * JCoCreateInstance looks the factory up under one mutex, takes its own reference and calls
 * CreateInstance after unlocking; that calls OnCreateInstance and asks the new object for the
 * wanted interface. The map holds one reference per entry, taken on registration and given back on
 * revocation.
 */
#include <coreutil/classfactory.h>

#include <map>
#include <mutex>

JClassFactory::JClassFactory(LockFunction lockIncrement, LockFunction lockDecrement, int allowAggregation,
                             int, int)
    : lockIncrement_(lockIncrement), lockDecrement_(lockDecrement), allowAggregation_(allowAggregation != 0) {}

HRESULT JClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG JClassFactory::AddRef() { return ++refs_; }

ULONG JClassFactory::Release() {
    // The new count is kept in a local because refs_ no longer exists once the delete has run.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
}

HRESULT JClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer && !allowAggregation_) return CLASS_E_NOAGGREGATION;
    IUnknown* obj = nullptr;
    HRESULT hr = OnCreateInstance(outer, reinterpret_cast<void**>(&obj));
    if (FAILED(hr)) return hr;
    if (!obj) return E_OUTOFMEMORY;
    hr = obj->QueryInterface(riid, ppv);
    // Dropped whether or not the query succeeded: after success the caller holds the reference the
    // query added, after failure none is left from this call.
    obj->Release();
    return hr;
}

HRESULT JClassFactory::LockServer(BOOL lock) {
    LockFunction f = lock ? lockIncrement_ : lockDecrement_;
    if (f) f();
    return S_OK;
}

namespace {

std::mutex g_registryMutex;
// Registered factories stay registered until revoked; the registry itself
// lives as long as the process (never destroyed), so that a factory
// registered for the whole run is still held by it at exit.
std::map<CLSID, IClassFactory*>& Registry() {
    static auto* registry = new std::map<CLSID, IClassFactory*>;
    return *registry;
}

}  // namespace

HRESULT JCoRegisterClassObject(REFCLSID clsid, IClassFactory* factory) {
    if (!factory) return E_POINTER;
    std::lock_guard lock(g_registryMutex);
    // emplace leaves an existing entry as it is, so a duplicate registration fails with the first
    // factory still in place and no reference taken on the second.
    auto [it, added] = Registry().emplace(clsid, factory);
    if (!added) return E_FAIL;
    factory->AddRef();
    return S_OK;
}

HRESULT JCoRevokeClassObject(REFCLSID clsid) {
    IClassFactory* factory = nullptr;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(clsid);
        if (it == Registry().end()) return S_FALSE;
        factory = it->second;
        Registry().erase(it);
    }
    // Released after unlocking, since this may destroy the factory, and a destructor that called
    // back into the registry would deadlock on the non-recursive mutex.
    factory->Release();
    return S_OK;
}

HRESULT JCoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IClassFactory* factory = nullptr;
    {
        std::lock_guard lock(g_registryMutex);
        auto it = Registry().find(clsid);
        if (it == Registry().end()) return REGDB_E_CLASSNOTREG;
        factory = it->second;
        factory->AddRef();  // kept while creating, outside the lock
    }
    HRESULT hr = factory->CreateInstance(outer, riid, out);
    factory->Release();
    return hr;
}
