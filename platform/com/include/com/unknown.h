// IUnknown, the reference-counting smart pointer and the helper base for
// objects that implement interfaces.
//
// Interfaces are pure-virtual structs whose virtual functions are declared in
// slot order: a binary caller's "operation n" is virtual slot n. IUnknown takes
// slots 0-2 (QueryInterface, AddRef, Release); an interface derived from it
// continues at slot 3. Each interface names its identifier as a static member
// `iid`, which ComIidOf<I>() reads.
#pragma once

#include <com/guid.h>
#include <com/hresult.h>

#include <atomic>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

struct IUnknown {
    static constexpr IID iid = MakeGuid("00000000-0000-0000-c000-000000000046");
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;  // slot 0
    virtual ULONG AddRef() = 0;                                   // slot 1
    virtual ULONG Release() = 0;                                  // slot 2

protected:
    ~IUnknown() = default;  // objects die through Release, never through an interface pointer
};
using LPUNKNOWN = IUnknown*;
inline constexpr IID IID_IUnknown = IUnknown::iid;

template <class I>
constexpr const IID& ComIidOf() { return I::iid; }

// Owning interface pointer: AddRef on copy, Release on destruction.
template <class T>
class ComPtr {
public:
    ComPtr() noexcept = default;
    ComPtr(std::nullptr_t) noexcept {}
    // Takes a new reference to p.
    explicit ComPtr(T* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
    ComPtr(const ComPtr& o) noexcept : p_(o.p_) { if (p_) p_->AddRef(); }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(const ComPtr<U>& o) noexcept : p_(o.Get()) { if (p_) p_->AddRef(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U>&& o) noexcept : p_(o.Detach()) {}
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& o) noexcept {
        if (o.p_) o.p_->AddRef();
        Reset();
        p_ = o.p_;
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        if (this != std::addressof(o)) { Reset(); p_ = std::exchange(o.p_, nullptr); }
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) noexcept { Reset(); return *this; }

    void Reset() noexcept { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
    // Adopts a reference the caller already owns.
    void Attach(T* p) noexcept { Reset(); p_ = p; }
    // Gives up ownership without releasing.
    [[nodiscard]] T* Detach() noexcept { return std::exchange(p_, nullptr); }
    // Releases the current pointer and returns the slot for an out-parameter.
    T** ReleaseAndGetAddressOf() noexcept { Reset(); return &p_; }
    T** operator&() noexcept { return ReleaseAndGetAddressOf(); }
    void** AsOut() noexcept { return reinterpret_cast<void**>(ReleaseAndGetAddressOf()); }

    T* Get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    operator T*() const noexcept { return p_; }

    // Hands out a new reference (for out-parameters).
    HRESULT CopyTo(T** out) const noexcept {
        if (!out) return E_POINTER;
        *out = p_;
        if (p_) p_->AddRef();
        return S_OK;
    }
    template <class U>
    HRESULT As(ComPtr<U>& out) const noexcept {
        if (!p_) { out.Reset(); return E_POINTER; }
        return p_->QueryInterface(ComIidOf<U>(), out.AsOut());
    }

private:
    T* p_ = nullptr;
};

// Queries `from` for I; null on failure.
template <class I>
ComPtr<I> ComQuery(IUnknown* from) {
    ComPtr<I> out;
    if (from) from->QueryInterface(ComIidOf<I>(), out.AsOut());
    return out;
}

// Identity rule: two interface pointers are the same object when their
// IUnknown answers are the same pointer.
bool ComSameObject(IUnknown* a, IUnknown* b);

// The identity of an object: its IUnknown answer, with no reference kept.
// An object that does not answer IUnknown passes as its own identity; null
// gives null.
IUnknown* ComIdentity(IUnknown* object);

// Helper base for objects. Derive as
//     class Thing : public ComObject<Thing, IFoo, IBar> { ... };
// and QueryInterface answers IUnknown (through the first interface) and each
// listed interface, adding a reference; other IIDs go to QueryOther, which a
// class overrides to answer base interfaces of its interfaces or other
// identities. Unknown IIDs give E_NOINTERFACE with *ppv set to null. The
// reference count starts at 0; ComMake hands out the first reference, and the
// object deletes itself when the count returns to 0.
template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        void* p = nullptr;
        if (riid == IID_IUnknown || riid == ComIidOf<First>())
            p = static_cast<First*>(this);
        else
            (void)(... || (riid == ComIidOf<Rest>() && ((p = static_cast<Rest*>(this)), true)));
        if (!p) {
            HRESULT hr = QueryOther(riid, &p);
            if (FAILED(hr) || !p) return FAILED(hr) ? hr : E_NOINTERFACE;
            *ppv = p;  // QueryOther added the reference
            return S_OK;
        }
        AddRef();
        *ppv = p;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG n = --refs_;
        if (n == 0) delete static_cast<Derived*>(this);
        return n;
    }
    ULONG RefCount() const { return refs_.load(); }
    IUnknown* GetUnknown() { return static_cast<First*>(this); }

    virtual ~ComObject() = default;

protected:
    // Answers IIDs not in the list; on success stores the pointer in *ppv with
    // a reference added.
    virtual HRESULT QueryOther(REFIID, void** ppv) { *ppv = nullptr; return E_NOINTERFACE; }

private:
    std::atomic<ULONG> refs_{0};
};

// Creates an object and returns it holding the first reference.
template <class T, class... Args>
ComPtr<T> ComMake(Args&&... args) {
    T* obj = new (std::nothrow) T(std::forward<Args>(args)...);
    return ComPtr<T>(obj);
}
