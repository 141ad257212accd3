/*
 * Supports patterns that copy features: it collects member parts, looks up relations, containers
 * and body owners, and runs the proxy fix-up. Service results arrive as raw pointers, arrays or
 * strings and leave as held references or standard types, with the service's memory released here.
 * The fix-up also depends on naming-service settings that outlive a single call, which
 * FixupBracket sets beforehand and clears afterwards.
 */
#include "frame/PlatformCopyPattern.h"

#include <featsvc/fs_pattern.h>
#include <featsvc/fs_topology.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/body_owner_chain.h>

namespace pf {

HRESULT AppendMemberParts(IUnknown* feature, std::vector<ComPtr<IUnknown>>& parts) {
    IUnknown** found = nullptr;
    int n = 0;
    const HRESULT hr = JMGetAllMParts(feature, &found, &n);
    if (FAILED(hr)) return hr;
    // A successful call with no parts is reported as E_FAIL, but its array still has to be freed.
    if (n <= 0) {
        JMFreeAllMParts(found, n);
        return E_FAIL;
    }
    // Parts are added behind whatever the vector already holds. Each element takes its own
    // reference, so freeing the array next does not drop the parts.
    for (int i = 0; i < n; ++i) parts.emplace_back(found[i]);
    JMFreeAllMParts(found, n);
    return S_OK;
}

int PrepareObjectArray(const std::vector<IUnknown*>& objects) {
    return FsPrepareObjectArray(const_cast<IUnknown**>(objects.data()), static_cast<int>(objects.size()));
}

HRESULT FinishPatternUpdate(IUnknown* pattern) { return FsFinishPatternUpdate(pattern); }

bool IsPatternMemberInContext(IUnknown* reference, IUnknown* context) {
    return FsTestPatternMember(reference, context, 0) != 0;
}

HRESULT ComputingFunctionName(IUnknown* object, std::string* name) {
    if (!name) return E_POINTER;
    name->clear();
    IUnknown* relation = nullptr;
    HRESULT hr = FsGetComputingRelation(object, &relation, 0);
    if (FAILED(hr) || !relation) return FAILED(hr) ? hr : E_FAIL;
    ComPtr<IJRelationArguments> arguments = ComQuery<IJRelationArguments>(relation);
    // The query result holds its own reference, so the relation can go before the null check and
    // both exits are covered.
    relation->Release();
    if (!arguments) return E_NOINTERFACE;
    char* text = nullptr;
    hr = arguments->GetFunctionName(&text);
    if (SUCCEEDED(hr) && text) *name = text;
    // Runs after the text is copied and also when the call failed; CoTaskMemFree accepts null. On
    // failure the name stays empty.
    CoTaskMemFree(text);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT SetObjectName(IUnknown* object, const std::string& name) {
    ComPtr<IJNamedObject> named = object ? ComQuery<IJNamedObject>(object) : ComPtr<IJNamedObject>();
    if (!named) return E_FAIL;
    return named->SetName(name.c_str());
}

HRESULT ImmediateContainer(IUnknown* object, REFIID iid, void** container) {
    return ReGetContainerObject(object, 0, iid, container);
}

HRESULT GetBodyInputArgument(IUnknown* feature, int argumentId, FeatureArgument* argument) {
    if (!argument) return E_POINTER;
    *argument = FeatureArgument{};
    FsFeatureArgument raw{};
    const HRESULT hr = FsGetFeatureArgument(feature, argumentId, &raw);
    if (SUCCEEDED(hr)) {
        // The relation is held by a reference of its own because the raw argument data is freed
        // below. On failure the caller keeps the defaults: null relation, position -1.
        argument->relation = ComPtr<IUnknown>(raw.relation);
        argument->position = raw.position;
    }
    FsFreeFeatureArgument(&raw);
    return hr;
}

HRESULT MapPatternParentsToInputs(IUnknown* pattern, ComPtr<IUnknown>& relation, int* value) {
    relation.Reset();
    IUnknown* found = nullptr;
    // The relation is handed over only on success; otherwise the caller's pointer stays null from
    // the reset above.
    const HRESULT hr = FsMapPatternParentsToInputs(pattern, &found, value);
    if (SUCCEEDED(hr)) relation.Attach(found);
    return hr;
}

HRESULT NotifyObjectEvent(IUnknown* object, int eventId, const char* name) {
    return FsNotifyObjectEvent(object, eventId, 0, name);
}

HRESULT FeaturePropertyProxies(IUnknown* feature, ComPtr<IEnumUnknown>& proxies) {
    IEnumUnknown* found = nullptr;
    const HRESULT hr = FsGetFeaturePropertyObject(feature, &IJPropertyCopyRecord::iid, &found, 0, 0, 1);
    proxies.Attach(found);
    // Success without an enumerator becomes E_FAIL, so callers may use proxies after any success
    // code.
    if (SUCCEEDED(hr) && !found) return E_FAIL;
    return hr;
}

HRESULT FixupOccurrenceProxies(IUnknown* part, IUnknown* baseOwner, const OccurrenceFixupIds& ids,
                               IUnknown* previous, const std::vector<IUnknown*>& parts, IUnknown* occurrence,
                               IUnknown* copier, IUnknown* fixup, bool* check) {
    if (!check) return E_POINTER;
    *check = false;
    // The service gets one count for parts and one for profiles, so the paired arrays must match
    // in length or it would read past the shorter. Three parts need three partIds, and two
    // profileIds need two profileCopyIds; having no profiles at all is allowed.
    if (parts.empty() || ids.partIds.size() != parts.size() || ids.profileIds.size() != ids.profileCopyIds.size())
        return E_INVALIDARG;
    int asked = 0;
    const HRESULT hr = FsFixupOccurrenceProxies(
        part, baseOwner, ids.partIds.data(), ids.profileIds.data(), ids.profileCopyIds.data(),
        static_cast<int>(ids.profileIds.size()), previous, static_cast<int>(parts.size()),
        const_cast<IUnknown**>(parts.data()), occurrence, copier, fixup, &asked);
    *check = SUCCEEDED(hr) && asked != 0;
    return hr;
}

// Sets only what is given: a null transform or a false mirror leaves the current setting as it
// was.
FixupBracket::FixupBracket(const GTransform* transform, bool mirror) {
    if (transform) NmSetFixupTransform(transform);
    if (mirror) NmSetMirrorFixup(1);
}

// Clears instead of restoring, so brackets must not nest: closing an inner one would also wipe the
// outer one's transform and mirror flag.
FixupBracket::~FixupBracket() { ClearFixupSettings(); }

void ClearFixupSettings() {
    NmSetFixupTransform(nullptr);
    NmSetMirrorFixup(0);
}

HRESULT ObjectClassId(IUnknown* object, CLSID* classId) { return ReGetObjectClassId(object, classId); }

HRESULT PreviousBodyOwner(IUnknown* object, ComPtr<IUnknown>& previous) {
    previous.Reset();
    ComPtr<IJBodyOwnerChain> chain = object ? ComQuery<IJBodyOwnerChain>(object) : ComPtr<IJBodyOwnerChain>();
    // A null object and one without the chain interface both end here, as a normal answer and not
    // an error.
    if (!chain) return S_FALSE;
    IUnknown* found = nullptr;
    const HRESULT hr = chain->GetPreviousOwner(&found);
    previous.Attach(found);
    if (FAILED(hr)) return hr;
    // Success with a null owner means the start of the chain. S_FALSE passes SUCCEEDED, so a
    // caller walking the chain must stop on S_FALSE or on null.
    return previous ? S_OK : S_FALSE;
}

HRESULT FirstOwnedObject(IUnknown* owner, ComPtr<IUnknown>& first) {
    first.Reset();
    ComPtr<IJBodyOwner> bodies = owner ? ComQuery<IJBodyOwner>(owner) : ComPtr<IJBodyOwner>();
    if (!bodies) return E_FAIL;
    IEnumUnknown* found = nullptr;
    if (FAILED(bodies->EnumerateOwned(&found)) || !found) return E_FAIL;
    ComPtr<IEnumUnknown> owned;
    owned.Attach(found);
    // Rewinds first, so the element fetched is the list's first even if the enumerator arrives
    // already advanced.
    owned->Reset();
    IUnknown* next = nullptr;
    ULONG fetched = 0;
    // Only a clean fetch of exactly one object counts; a pointer delivered along with any other
    // outcome is released before failing.
    if (owned->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) {
        if (next) next->Release();
        return E_FAIL;
    }
    first.Attach(next);
    return S_OK;
}

}  // namespace pf
