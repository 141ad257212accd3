// Preparing the curve input of the features made normal to faces: picked
// open curves grouped into connected sets that close, curves grouped by
// their parent domain into group proxies, a proxy for one kernel entity and
// the proxy that owns an entity.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <cstdlib>
#include <new>

#include "frame/Platform.h"
#include "frame/PlatformDomains.h"
#include "loft/LoftQueries.h"

namespace {

// Sorts picked curves into groups by two separate routes. One splits them into open and closed
// curves, then grows a chain from each open seed until it closes, using up the pool of open curves
// as it goes. The other gathers curves whose domain is the same object and has the owning
// feature's factory make one proxy for each group of two or more. Both work on local copies of the
// proxy array, so the caller's array keeps its contents and order.
constexpr const char* kNtfGroupSource = "Ntfutil";

struct NtfSetBlock {
    // The number of sets constructed, which can exceed the number reported to the caller; the
    // release relies on it to destroy them all.
    int count;
    alignas(NtfProxyArray) unsigned char elements[1];
};
NtfSetBlock* NtfSetBlockOf(NtfProxyArray* sets) {
    return reinterpret_cast<NtfSetBlock*>(reinterpret_cast<unsigned char*>(sets) - offsetof(NtfSetBlock, elements));
}
NtfProxyArray* NtfAllocateSets(int count) {
    void* raw = std::malloc(offsetof(NtfSetBlock, elements) + sizeof(NtfProxyArray) * static_cast<size_t>(count));
    if (!raw) return nullptr;
    auto* block = static_cast<NtfSetBlock*>(raw);
    block->count = count;
    auto* sets = reinterpret_cast<NtfProxyArray*>(block->elements);
    for (int i = 0; i < count; ++i) new (&sets[i]) NtfProxyArray();
    return sets;
}

// The curve alone closes.
bool NtfCurveIsClosed(IUnknown* proxy, IUnknown* feature) {
    IUnknown* one[1] = {proxy};
    // Only an answer of 0 means closed, so a curve whose test fails is treated as open.
    return JMIsProxyArrayClosed(JMProxyArray{one, 1}, feature, nullptr, 1, false) == 0;
}

// Adds to the list without clearing it, which lets a caller collect the entities of several
// proxies in one list.
HRESULT NtfEntitiesOf(IUnknown* proxy, TAG_LIST* list) {
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    if (FAILED(hr)) return hr;
    for (int e : entities) list->Add(e);
    return S_OK;
}

// Closes the gap by shifting, so the order of the rest is kept. The index has to be below the
// count.
void NtfRemoveAt(NtfProxyArray* array, int index) {
    for (int j = index + 1; j < array->count; ++j) array->data[j - 1] = array->data[j];
    --array->count;
}

}  // namespace

// The proxies split into open and closed curves.
HRESULT JMSplitOpenAndClosedCurves(NtfProxyArray* proxies, NtfProxyArray* open, NtfProxyArray* closed,
                                   IUnknown* feature) {
    for (int i = 0; i < proxies->count; ++i) {
        NtfProxyArray* to = NtfCurveIsClosed(proxies->data[i], feature) ? closed : open;
        if (!to->Append(proxies->data[i])) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Grows the set one curve at a time and tests for closure after each step. The seed must already
// be out of remaining, or it could be added twice. Every pass either returns or takes a curve from
// remaining, so the loop ends.
HRESULT JMGetConnectedOpenCurvesForTheSeedCurve(IUnknown* seed, NtfProxyArray* remaining, NtfProxyArray* set,
                                                IUnknown* feature) {
    set->count = 0;
    if (!set->Append(seed)) return E_OUTOFMEMORY;
    TAG_LIST chain;
    if (HRESULT hr = NtfEntitiesOf(seed, &chain); FAILED(hr)) return hr;
    for (;;) {
        const HRESULT closedAnswer = JMIsProxyArrayClosed(JMProxyArray{set->data, set->count}, feature, nullptr, 1, false);
        if (closedAnswer == 0) return S_OK;
        if (remaining->count == 0) return closedAnswer;
        bool grown = false;
        for (int i = 0; i < remaining->count && !grown; ++i) {
            TAG_LIST entities;
            if (HRESULT hr = NtfEntitiesOf(remaining->data[i], &entities); FAILED(hr)) return hr;
            if (feature) pf::EnterFeatureContext(feature);
            // The first curve that touches any part of the chain is taken, with no going back, so
            // the order of the remaining curves decides the result where several touch.
            if (!JMAreEntitySetsContiguous(&chain, &entities)) continue;
            if (!set->Append(remaining->data[i])) return E_OUTOFMEMORY;
            chain.AddList(entities);
            NtfRemoveAt(remaining, i);
            grown = true;
        }
        if (!grown) {
            const HRESULT hr = static_cast<HRESULT>(0x807B0079u);
            pf::ReportError(hr, "no curve touches the chain", kNtfGroupSource, __LINE__,
                            "JMGetConnectedOpenCurvesForTheSeedCurve");
            return hr;
        }
    }
}

extern "C" void JMDeallocateMemoryForClosedCurveSets(int count, NtfProxyArray** sets) {
    if (!sets || !*sets) return;
    // The passed count is ignored: error paths pass only the sets finished so far, yet all
    // constructed ones need their destructor.
    const int n = NtfSetBlockOf(*sets)->count;
    (void)count;
    for (int i = 0; i < n; ++i) (*sets)[i].~NtfProxyArray();
    std::free(NtfSetBlockOf(*sets));
    *sets = nullptr;
}

extern "C" HRESULT JMGroupOpenCrvsIntoClosedConnectedSets(NtfProxyArray* proxies, int* setCount,
                                                         NtfProxyArray** sets, IUnknown* feature) {
    if (!setCount || !sets) return E_INVALIDARG;
    *setCount = 0;
    *sets = nullptr;
    if (!proxies) return E_INVALIDARG;
    NtfProxyArray open, closed;
    if (HRESULT hr = JMSplitOpenAndClosedCurves(proxies, &open, &closed, feature); FAILED(hr)) return hr;
    // With no open curve there is nothing to connect, and the call succeeds with zero sets even if
    // closed curves were given.
    if (open.count == 0) return S_OK;
    // One slot per curve is the upper bound, since each set uses at least one. Four open curves
    // forming two pairs plus one closed curve allocate 5 slots and report 3 sets.
    NtfProxyArray* out = NtfAllocateSets(open.count + closed.count);
    if (!out) return E_OUTOFMEMORY;
    int n = 0;
    while (open.count > 0) {
        IUnknown* seed = open.data[0];
        NtfRemoveAt(&open, 0);
        const HRESULT hr = JMGetConnectedOpenCurvesForTheSeedCurve(seed, &open, &out[n], feature);
        if (FAILED(hr)) {
            JMDeallocateMemoryForClosedCurveSets(n, &out);
            return hr;
        }
        ++n;
    }
    // Closed curves follow the chained sets, each as a set of its own.
    for (int i = 0; i < closed.count; ++i)
        if (!out[n++].Append(closed.data[i])) {
            JMDeallocateMemoryForClosedCurveSets(n, &out);
            return E_OUTOFMEMORY;
        }
    *setCount = n;
    *sets = out;
    return S_OK;
}

namespace {
// One proxy of the entities made by the factory of the feature owning `from`.
HRESULT NtfProxyForEntities(IUnknown* from, TAG_LIST* entities, IUnknown** proxy) {
    *proxy = nullptr;
    ComPtr<IUnknown> domain, owner;
    // The domain is not used further; a proxy without one is refused.
    if (FAILED(pf::GetObjectDomain(from, domain.ReleaseAndGetAddressOf())) || !domain) return E_FAIL;
    if (FAILED(pf::AskOwningFeature(from, owner.ReleaseAndGetAddressOf())) || !owner) return E_FAIL;
    ComPtr<IJProxyFactory> factory;
    if (FAILED(pf::QueryAs(owner.Get(), factory.ReleaseAndGetAddressOf()))) return E_FAIL;
    // The body comes from the first entity alone, and is 0 for an empty list.
    const int body = entities->Count() > 0 ? pf::GetOwningBody((*entities)[0]) : 0;
    if (FAILED(factory->CreateProxy(entities, body, proxy, 0, 0, 0)) || !*proxy) return E_FAIL;
    return S_OK;
}
}  // namespace

// Does not check that the proxies share a domain or touch; the caller has to ensure it, as the
// first proxy's feature makes the result.
extern "C" HRESULT JMCreateGroupProxyForConnectedCurvesFromSameDomain(NtfProxyArray* proxies, IUnknown** proxy) {
    if (!proxies || !proxy || proxies->count < 1) return E_INVALIDARG;
    *proxy = nullptr;
    TAG_LIST entities;
    for (int i = 0; i < proxies->count; ++i)
        if (HRESULT hr = NtfEntitiesOf(proxies->data[i], &entities); FAILED(hr)) return hr;
    return NtfProxyForEntities(proxies->data[0], &entities, proxy);
}

// The context only supplies the owning feature whose factory makes the proxy; the entity itself
// must not be 0.
extern "C" HRESULT JMCreateProxyFromEntity(int entity, IUnknown* context, IUnknown** proxy) {
    if (!proxy || !context || !entity) return E_INVALIDARG;
    TAG_LIST one;
    one.Add(entity);
    return NtfProxyForEntities(context, &one, proxy);
}

// The first proxy holding the entity wins. If none does, the result is still S_OK and *proxy keeps
// its old value, so the caller sets it to null beforehand.
extern "C" HRESULT JMGetOwningProxy(int entity, NtfProxyArray* proxies, IUnknown** proxy) {
    if (!proxies || !proxy) return E_INVALIDARG;
    for (int i = 0; i < proxies->count; ++i) {
        TAG_LIST entities;
        if (HRESULT hr = NtfEntitiesOf(proxies->data[i], &entities); FAILED(hr)) return hr;
        if (entities.Contains(entity)) {
            *proxy = proxies->data[i];
            return S_OK;
        }
    }
    return S_OK;
}

// Fills grouped with the curves that were merged and groupProxies with their replacements. Domains
// A, B, A give one group proxy for the first and third curve, while the second appears in neither
// array.
extern "C" HRESULT JMCreateGroupProxyForOpenCrvsFromSingleDomain(NtfProxyArray* proxies, NtfProxyArray* grouped,
                                                                 NtfProxyArray* groupProxies) {
    if (!proxies || !grouped || !groupProxies) return E_INVALIDARG;
    if (proxies->count < 2) return S_OK;
    NtfProxyArray work;
    for (int i = 0; i < proxies->count; ++i)
        if (!work.Append(proxies->data[i])) return E_OUTOFMEMORY;
    while (work.count > 0) {
        IUnknown* seed = work.data[0];
        ComPtr<IUnknown> seedDomain;
        if (FAILED(pf::GetObjectDomain(seed, seedDomain.ReleaseAndGetAddressOf())) || !seedDomain) return E_FAIL;
        NtfProxyArray group;
        if (!group.Append(seed)) return E_OUTOFMEMORY;
        for (int i = 1; i < work.count; ++i) {
            ComPtr<IUnknown> d;
            if (FAILED(pf::GetObjectDomain(work.data[i], d.ReleaseAndGetAddressOf())) || !d) return E_FAIL;
            if (d.Get() == seedDomain.Get() && !group.Append(work.data[i])) return E_OUTOFMEMORY;
        }
        // Removal waits until the scan is over, so that its indices stay valid. The seed is always
        // in the group, so work shrinks on each pass.
        for (int g = 0; g < group.count; ++g)
            for (int i = 0; i < work.count; ++i)
                if (work.data[i] == group.data[g]) {
                    NtfRemoveAt(&work, i);
                    break;
                }
        if (group.count < 2) continue;
        IUnknown* groupProxy = nullptr;
        if (FAILED(JMCreateGroupProxyForConnectedCurvesFromSameDomain(&group, &groupProxy)) || !groupProxy)
            return E_FAIL;
        if (!groupProxies->Append(groupProxy)) {
            groupProxy->Release();
            return E_OUTOFMEMORY;
        }
        for (int g = 0; g < group.count; ++g)
            if (!grouped->Append(group.data[g])) return E_OUTOFMEMORY;
    }
    return S_OK;
}
