// Base of class factories of in-process servers.
#pragma once

#include <com/persist.h>

#include <atomic>

// A class factory whose CreateInstance delegates the making of the object to
// OnCreateInstance and whose LockServer calls the server's lock counters.
// Construction options: `allowAggregation` non-zero lets CreateInstance pass
// a non-null outer unknown on to OnCreateInstance (else such a call fails
// with CLASS_E_NOAGGREGATION); the two further values are reserved and 0.
// The reference count starts at 0: the creator adds the first reference.
class JClassFactory : public IClassFactory {
public:
    using LockFunction = void (*)();

    JClassFactory(LockFunction lockIncrement, LockFunction lockDecrement, int allowAggregation = 1,
                  int reserved1 = 0, int reserved2 = 0);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;  // IUnknown, IClassFactory
    ULONG AddRef() override;
    ULONG Release() override;  // deletes the factory at 0
    // E_POINTER for a null ppv; otherwise *ppv is nulled, the object made by
    // OnCreateInstance is asked for riid and the creation reference dropped.
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

    // Makes the object and stores its IUnknown, with one reference, in *out.
    virtual HRESULT OnCreateInstance(IUnknown* outer, void** out) = 0;
    virtual ~JClassFactory() = default;

private:
    LockFunction lockIncrement_;
    LockFunction lockDecrement_;
    bool allowAggregation_;
    std::atomic<ULONG> refs_{0};
};

// The factory of class T; the server supplies OnCreateInstance for it.
template <class T>
class ClassFactory : public JClassFactory {
public:
    using JClassFactory::JClassFactory;
    HRESULT OnCreateInstance(IUnknown* outer, void** out) override;
};

// The process's class registry: CLSID -> class factory. Objects of a class
// are made through the factory registered for it, as the host's object
// creation does.
//
// Registers `factory` (a reference is added) for `clsid`; E_POINTER for a null
// factory, E_FAIL when the class is registered already.
HRESULT JCoRegisterClassObject(REFCLSID clsid, IClassFactory* factory);
// Drops the registration (and its reference); S_FALSE when there was none.
HRESULT JCoRevokeClassObject(REFCLSID clsid);
// Makes an object of class `clsid` through its factory and asks it for
// `riid`. E_POINTER for a null out; otherwise *out is nulled first, and an
// unregistered class gives REGDB_E_CLASSNOTREG. The context value is
// accepted for the callers' sake (everything is in-process).
HRESULT JCoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);
