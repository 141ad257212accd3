#include <coreutil/classfactory.h>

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
    obj->Release();
    return hr;
}

HRESULT JClassFactory::LockServer(BOOL lock) {
    LockFunction f = lock ? lockIncrement_ : lockDecrement_;
    if (f) f();
    return S_OK;
}
