// The features of a domain whose stored recompute inputs hold an object.
#include <featsvc/featsvc.h>

#include <tarnbrook/host_interfaces.h>

#include <vector>

namespace {

// An enumerator over the objects found (references held).
class FoundObjects final : public ComObject<FoundObjects, IEnumUnknown> {
public:
    explicit FoundObjects(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {}
    // Returns S_FALSE when fewer than count objects were left, with the ones there were already
    // handed out. Asking for none gives S_OK, even with a null array.
    HRESULT Next(ULONG count, IUnknown** objects, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (count > 0 && !objects) return E_POINTER;
        ULONG n = 0;
        while (n < count && at_ < objects_.size()) {
            objects[n] = objects_[at_++].Get();
            // The list keeps its own reference, so the caller gets one more to release.
            objects[n]->AddRef();
            ++n;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        const std::size_t left = objects_.size() - at_;
        // The position stops at the end, which keeps the unsigned subtraction above from wrapping.
        // With 3 objects and the position at 2, skipping 5 moves it to 3 and returns S_FALSE.
        at_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumUnknown** copy) override {
        if (!copy) return E_POINTER;
        ComPtr<FoundObjects> c = ComMake<FoundObjects>(objects_);
        if (!c) return E_OUTOFMEMORY;
        // The copy starts where this enumerator stands, and from then on the two move
        // independently.
        c->at_ = at_;
        *copy = c.Detach();
        return S_OK;
    }

private:
    std::vector<ComPtr<IUnknown>> objects_;
    std::size_t at_ = 0;
};

// The most inputs of one feature looked at.
constexpr int kMostInputs = 4096;

// The object must be passed as its COM identity, since the inputs are compared by identity. A
// feature without IJFeatureArguments, or one whose inputs can't be read, holds nothing.
bool inputsHold(IUnknown* feature, IUnknown* object) {
    ComPtr<IJFeatureArguments> arguments = ComQuery<IJFeatureArguments>(feature);
    if (!arguments) return false;
    std::vector<IUnknown*> inputs(kMostInputs, nullptr);
    int count = 0;
    if (FAILED(arguments->GetRelatedObjects(IID_IUnknown, kMostInputs, inputs.data(), &count))) count = 0;
    bool holds = false;
    // The loop goes on after a match because the inputs still to come have references to release.
    for (int i = 0; i < count && i < kMostInputs; ++i) {
        if (!inputs[i]) continue;
        holds = holds || ComIdentity(inputs[i]) == object;
        inputs[i]->Release();
    }
    return holds;
}

}  // namespace

// Asks the features of the domain one by one whether their inputs hold the object. When none does,
// the result is an empty enumerator and S_OK, not an error.
extern "C" HRESULT FsEnumRelatedObjects(IUnknown* object, IUnknown* domain, const IID* iid, IEnumUnknown** related,
                                        int /*reserved1*/, int /*reserved2*/) {
    if (!related) return E_POINTER;
    *related = nullptr;
    if (!object || !domain) return E_POINTER;
    // A null iid is accepted and means IEnumUnknown.
    if (iid && *iid != IEnumUnknown::iid) return E_NOINTERFACE;
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(domain);
    if (!context) return E_NOINTERFACE;
    ComPtr<IEnumUnknown> features;
    HRESULT hr = context->Enumerate(features.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!features) return E_FAIL;
    // Interface pointers of one object may differ, but its IUnknown identity does not, so the
    // comparisons use that.
    IUnknown* const wanted = ComIdentity(object);
    std::vector<ComPtr<IUnknown>> found;
    features->Reset();
    for (;;) {
        IUnknown* feature = nullptr;
        ULONG fetched = 0;
        // A failing Next ends the walk just as the end of the list does, and the features found so
        // far are still returned.
        if (features->Next(1, &feature, &fetched) != S_OK || fetched != 1 || !feature) break;
        ComPtr<IUnknown> held;
        // Attach takes over the reference Next handed out, so a feature that doesn't match is
        // released at the end of its turn.
        held.Attach(feature);
        if (ComIdentity(feature) != wanted && inputsHold(feature, wanted)) found.push_back(held);
    }
    ComPtr<FoundObjects> e = ComMake<FoundObjects>(std::move(found));
    if (!e) return E_OUTOFMEMORY;
    *related = e.Detach();
    return S_OK;
}
