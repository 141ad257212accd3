// The host's side of feature-copy patterns: the occurrence-group class and
// the pass that recomputes a pattern's occurrences after the pattern rebuilt
// them.
#include <host/host_pattern.h>

#include <coreutil/classfactory.h>
#include <gmkernel/gm.h>
#include <relengine/re_copy.h>

#include <chrono>
#include <mutex>
#include <new>

namespace tbhost {

namespace {

void noGroupLock() {}

// The argument id of an occurrence's body input and the pattern's input
// naming the body it is built on.
constexpr int kOccurrenceBodyArgument = 1;
constexpr int kPatternBaseInput = 1;

// The library's exported writer of pattern attributes: (feature, body
// count, bodies).
constexpr const char* kPatternAttributeWriter = "QXCreatePatternAttributesForFeature";
using PatternAttributeWriter = HRESULT (*)(IUnknown*, int, const int*);

// Sets an object's owning feature for as long as it lives, then gives the
// object back the owner it had (the relationship engine holds owners by
// reference, and the pattern holds its occurrences: kept, that would be a
// cycle).
class ScopedOwner {
public:
    ScopedOwner(IUnknown* object, IUnknown* owner) : object_(object) {
        void* previous = nullptr;
        if (ReGetContainerObject(object_, ReContainerOwningFeature, IID_IUnknown, &previous) == S_OK)
            previous_.Attach(static_cast<IUnknown*>(previous));
        ReSetContainerObject(object_, ReContainerOwningFeature, owner);
    }
    ~ScopedOwner() { ReSetContainerObject(object_, ReContainerOwningFeature, previous_.Get()); }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;

private:
    IUnknown* object_;
    ComPtr<IUnknown> previous_;
};

// Records the pattern attributes of each recomputed occurrence feature on
// the part body; the first failure is returned and the rest still recorded.
HRESULT recordPatternAttributes(HostCopyPatternNode* pattern, int body) {
    auto write = reinterpret_cast<PatternAttributeWriter>(ReFindExport(kPatternAttributeWriter));
    if (!write) return E_NOTIMPL;
    IUnknown* patternFeature = static_cast<IJFeature*>(pattern);
    HRESULT first = S_OK;
    const auto record = [&](IUnknown* feature) {
        ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(feature);
        auto* occurrence = asFeature ? dynamic_cast<HostFeature*>(asFeature.Get()) : nullptr;
        if (!occurrence || occurrence->Deleted() || !occurrence->On()) return;
        const HRESULT hr = write(static_cast<IJFeature*>(occurrence), 1, &body);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    };
    for (const auto& o : pattern->occurrences) {
        ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(o.object.Get());
        if (!asFeature) continue;
        auto* group = dynamic_cast<HostCopyPatternNode*>(asFeature.Get());
        ScopedOwner owned(asFeature.Get(), patternFeature);
        if (!group) {
            record(asFeature.Get());
            continue;
        }
        for (const auto& m : group->occurrences) {
            ScopedOwner member(m.object.Get(), static_cast<IJFeature*>(group));
            record(m.object.Get());
        }
    }
    return first;
}

class OccurrenceGroupFactory final : public JClassFactory {
public:
    OccurrenceGroupFactory() : JClassFactory(&noGroupLock, &noGroupLock, 0, 0, 0) {}
    HRESULT OnCreateInstance(IUnknown*, void** out) override {
        ComPtr<HostCopyPatternNode> group = ComMake<HostCopyPatternNode>("Group");
        if (!group) return E_OUTOFMEMORY;
        *out = static_cast<IJFeature*>(group.Detach());
        return S_OK;
    }
};

// The occurrence features of a pattern in chain order: each occurrence, or
// the members of an occurrence group in order.
void chainedFeatures(HostCopyPatternNode* pattern, std::vector<ComPtr<HostFeature>>& features) {
    for (const auto& o : pattern->occurrences) {
        ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(o.object.Get());
        auto* feature = asFeature ? dynamic_cast<HostFeature*>(asFeature.Get()) : nullptr;
        if (feature) {
            features.emplace_back(feature);
            continue;
        }
        auto* group = asFeature ? dynamic_cast<HostCopyPatternNode*>(asFeature.Get()) : nullptr;
        if (!group) continue;
        for (const auto& m : group->occurrences) {
            ComPtr<IJFeature> member = ComQuery<IJFeature>(m.object.Get());
            auto* memberFeature = member ? dynamic_cast<HostFeature*>(member.Get()) : nullptr;
            if (memberFeature) features.emplace_back(memberFeature);
        }
    }
}

}  // namespace

void RegisterOccurrenceGroupClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto* factory = new (std::nothrow) OccurrenceGroupFactory;
        if (!factory) return;
        factory->AddRef();
        JCoRegisterClassObject(CLSID_OccurrenceGroup, factory);
        factory->Release();
    });
}

CopyPatternPass RecomputeCopyPattern(HostDocument* document, HostCopyPatternNode* pattern, const char* function,
                                     ArgTable& inputs, HostOutput* output) {
    CopyPatternPass pass;
    if (!document || !pattern || !output) {
        pass.status = E_INVALIDARG;
        return pass;
    }
    GM_PARTITION_set_current(document->Partition());
    GM_tag_t mark = 0;
    if (GM_PARTITION_make_pmark(document->Partition(), &mark) != GM_ERR_OK) {
        pass.status = E_FAIL;
        return pass;
    }
    const int body = document->Part()->Body();
    // the pattern owns, first, the object it is built on
    if (pattern->owned.empty() && inputs.Count() > kPatternBaseInput && inputs.Data()[kPatternBaseInput].ref.object)
        pattern->owned.emplace_back(ComIdentity(inputs.Data()[kPatternBaseInput].ref.object));
    const auto started = std::chrono::steady_clock::now();
    pass.status = inputs.Call(function, output);
    const auto called = std::chrono::steady_clock::now();
    pass.patternSeconds = std::chrono::duration<double>(called - started).count();
    if (pass.status != JM_S_OCCURRENCES_CHANGED) {
        GM_PMARK_delete(mark);
        output->DeleteCollected();
        return pass;
    }
    std::vector<ComPtr<HostFeature>> features;
    chainedFeatures(pattern, features);
    for (std::size_t i = 0; i < features.size(); ++i) {
        HostFeature* f = features[i].Get();
        if (f->Deleted() || !f->On()) continue;
        // the first occurrence of a chain has no body input: it works on the
        // body the pattern is built on
        int position = -1;
        IUnknown* bodyInput = nullptr;
        IID iid{};
        if (SUCCEEDED(f->GetArgument(kOccurrenceBodyArgument, &position, &bodyInput, &iid)) && !bodyInput &&
            inputs.Count() > kPatternBaseInput) {
            AssocArg record{};
            record.ref = inputs.Data()[kPatternBaseInput].ref;
            f->SetArgument(position, &record);
        }
        if (bodyInput) bodyInput->Release();
        RecomputeResult r = document->Recompute(f);
        if (FAILED(r.status) || r.featureError != 0) {
            GM_PMARK_goto(mark);
            document->Part()->SetBody(body);
            pass.failedOccurrence = static_cast<int>(i);
            pass.occurrence = r;
            break;
        }
        ++pass.recomputed;
    }
    if (pass.failedOccurrence < 0 && ComQuery<IJPatternFeature>(static_cast<IJFeature*>(pattern)))
        pass.attributes = recordPatternAttributes(pattern, document->Part()->Body());
    pass.occurrenceSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - called).count();
    GM_PMARK_delete(mark);
    output->DeleteCollected();
    return pass;
}

}  // namespace tbhost
