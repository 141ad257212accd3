// Part services of the feature-copy patterns.
#include <featsvc/fs_pattern.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/object_events.h>
#include <tarnbrook/property_proxies.h>

#include <cstdlib>
#include <vector>

namespace {

// The members a feature's context enumerates, in order (references held).
HRESULT enumerateMemberParts(IJFeatureContext* context, std::vector<IUnknown*>& parts) {
    IEnumUnknown* members = nullptr;
    HRESULT hr = context->Enumerate(&members);
    if (FAILED(hr) || !members) return FAILED(hr) ? hr : E_FAIL;
    // Starts from the first member wherever the enumerator stood when it was handed over.
    members->Reset();
    for (;;) {
        IUnknown* member = nullptr;
        ULONG fetched = 0;
        // The end of the list and an error both stop the loop here, and the members read so far
        // are kept as the result.
        if (members->Next(1, &member, &fetched) != S_OK || fetched != 1 || !member) break;
        // The reference that Next returned moves into the vector, so the caller has to release
        // each entry.
        parts.push_back(member);
    }
    members->Release();
    return S_OK;
}

}  // namespace

// An object that is both a feature and a feature context yields its members, and having none is a
// failure. Anything else is taken as its own single part, so count is 1.
extern "C" HRESULT JMGetAllMParts(IUnknown* feature, IUnknown*** parts, int* count) {
    if (!parts || !count) return E_POINTER;
    *parts = nullptr;
    *count = 0;
    if (!feature) return E_POINTER;
    std::vector<IUnknown*> found;
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(feature);
    ComPtr<IJFeature> asFeature = ComQuery<IJFeature>(feature);
    if (context && asFeature) {
        const HRESULT hr = enumerateMemberParts(context.Get(), found);
        if (FAILED(hr) || found.empty()) {
            for (IUnknown* p : found) p->Release();
            return E_FAIL;
        }
    } else {
        // The single part gets a reference too, so JMFreeAllMParts can treat both cases alike.
        feature->AddRef();
        found.push_back(feature);
    }
    // Allocated with calloc to match the std::free in JMFreeAllMParts. The vector has at least one
    // entry here, so a null result does mean that memory ran out.
    auto* out = static_cast<IUnknown**>(std::calloc(found.size(), sizeof(IUnknown*)));
    if (!out) {
        for (IUnknown* p : found) p->Release();
        return E_OUTOFMEMORY;
    }
    for (std::size_t i = 0; i < found.size(); ++i) out[i] = found[i];
    *parts = out;
    *count = static_cast<int>(found.size());
    return S_OK;
}

// Releases the parts and then the array from JMGetAllMParts; the count has to be the one returned
// with it.
extern "C" void JMFreeAllMParts(IUnknown** parts, int count) {
    if (!parts) return;
    for (int i = 0; i < count; ++i)
        if (parts[i]) parts[i]->Release();
    std::free(parts);
}

// Changes nothing: it returns the count when each entry is set, and -1 for an empty array or one
// with a null in it.
extern "C" int FsPrepareObjectArray(IUnknown** objects, int count) {
    if (!objects || count <= 0) return -1;
    for (int i = 0; i < count; ++i)
        if (!objects[i]) return -1;
    return count;
}

// The result of PrepareUpdate is passed on, so the caller sees a refused update.
extern "C" HRESULT FsFinishPatternUpdate(IUnknown* pattern) {
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(pattern);
    if (!feature) return E_NOINTERFACE;
    return feature->PrepareUpdate(0);
}

extern "C" int FsTestPatternMember(IUnknown* reference, IUnknown* context, int) {
    if (!reference || !context) return 0;
    ComPtr<IJComputeContext> compute = ComQuery<IJComputeContext>(context);
    // Compared with S_OK because S_FALSE is also a success code and means no here.
    return compute && compute->IsRegeneratingOccurrence(reference) == S_OK ? 1 : 0;
}

// Takes the first relation that the object's store enumerates and ignores further ones. The caller
// owns the returned reference.
extern "C" HRESULT FsGetComputingRelation(IUnknown* object, IUnknown** relation, int) {
    if (!relation) return E_POINTER;
    *relation = nullptr;
    if (!object) return E_POINTER;
    ComPtr<IJRelationStore> store = ComQuery<IJRelationStore>(object);
    if (!store) return E_FAIL;
    IEnumUnknown* relations = nullptr;
    if (FAILED(store->EnumerateRelations(&relations)) || !relations) return E_FAIL;
    relations->Reset();
    IUnknown* first = nullptr;
    ULONG fetched = 0;
    const HRESULT hr = relations->Next(1, &first, &fetched);
    // The enumerator goes before the result is tested; the relation fetched from it has a
    // reference of its own.
    relations->Release();
    if (hr != S_OK || fetched != 1 || !first) return E_FAIL;
    *relation = first;
    return S_OK;
}

extern "C" HRESULT FsMapPatternParentsToInputs(IUnknown* pattern, IUnknown** relation, int* value) {
    if (!value) return E_POINTER;
    *value = 0;
    // FsGetComputingRelation also checks and clears the relation pointer, so that is not repeated
    // here.
    return FsGetComputingRelation(pattern, relation, 0);
}

extern "C" HRESULT FsNotifyObjectEvent(IUnknown* object, int eventId, int flags, const char* name) {
    if (!object || !name) return E_POINTER;
    ComPtr<IJObjectEvents> events = ComQuery<IJObjectEvents>(object);
    // An object that takes no events is no error; S_FALSE tells the caller that nobody was
    // notified.
    if (!events) return S_FALSE;
    return events->OnObjectEvent(eventId, flags, name);
}

// The enumerator comes straight from the feature, and the caller has to release it.
extern "C" HRESULT FsGetFeaturePropertyObject(IUnknown* feature, const IID*, IEnumUnknown** proxies, int, int, int) {
    if (!proxies) return E_POINTER;
    *proxies = nullptr;
    if (!feature) return E_POINTER;
    ComPtr<IJPropertyProxies> held = ComQuery<IJPropertyProxies>(feature);
    if (!held) return E_NOINTERFACE;
    return held->EnumerateProxies(proxies);
}
