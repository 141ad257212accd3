#include "pattern/OccurrenceMoves.h"

#include <tarnbrook/copy_engine.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <vector>

#include "pattern/OccurrenceCreation.h"
#include "pattern/OccurrenceTransforms.h"

namespace {

// Room for the geometric inputs of one member.
constexpr int kMemberInputCapacity = 64;

// The objects already moved in one call (identities).
using MovedObjects = std::vector<IUnknown*>;

HRESULT MoveMemberInputs(IUnknown* member, const GTransform& transform, MovedObjects& moved,
                         std::vector<ComPtr<IUnknown>>& keep) {
    ComPtr<IJFeatureArguments> arguments = ComQuery<IJFeatureArguments>(member);
    if (!arguments) return E_FAIL;
    IUnknown* related[kMemberInputCapacity] = {};
    int count = 0;
    if (FAILED(arguments->GetRelatedObjects(IJTransformable::iid, kMemberInputCapacity, related, &count)))
        return E_FAIL;
    HRESULT hr = S_OK;
    for (int i = 0; i < count; ++i) {
        ComPtr<IUnknown> held;
        held.Attach(related[i]);
        if (FAILED(hr)) continue;  // the rest are only released
        IUnknown* id = ComIdentity(related[i]);
        if (std::find(moved.begin(), moved.end(), id) != moved.end()) continue;
        moved.push_back(id);
        keep.emplace_back(id);
        ComPtr<IJTransformable> geometry = ComQuery<IJTransformable>(related[i]);
        if (!geometry || FAILED(geometry->Transform(&transform))) hr = E_FAIL;
    }
    return hr;
}

HRESULT MoveOccurrence(const GTransform& transform, IUnknown* occurrence) {
    std::vector<ComPtr<IUnknown>> members;
    if (FAILED(OccurrenceMembers(occurrence, members))) return E_FAIL;
    MovedObjects moved;
    std::vector<ComPtr<IUnknown>> keep;  // moved objects stay alive while compared
    for (const auto& member : members)
        if (FAILED(MoveMemberInputs(member.Get(), transform, moved, keep))) return E_FAIL;
    return S_OK;
}

}  // namespace

HRESULT OccurrenceMembers(IUnknown* occurrence, std::vector<ComPtr<IUnknown>>& members) {
    members.clear();
    if (!occurrence) return E_INVALIDARG;
    if (!IsOccurrenceHolder(occurrence)) {
        members.emplace_back(occurrence);
        return S_OK;
    }
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(occurrence);
    IEnumUnknown* listed = nullptr;
    if (!context || FAILED(context->Enumerate(&listed)) || !listed) return E_FAIL;
    ComPtr<IEnumUnknown> held;
    held.Attach(listed);
    listed->Reset();
    for (;;) {
        IUnknown* member = nullptr;
        ULONG fetched = 0;
        if (listed->Next(1, &member, &fetched) != S_OK || fetched != 1 || !member) break;
        members.emplace_back();
        members.back().Attach(member);
    }
    return S_OK;
}

HRESULT TranslateOccurrence(IUnknown*, const GTransform* transform, IUnknown* occurrence, IUnknown*) {
    if (!occurrence || !transform) return E_INVALIDARG;
    return MoveOccurrence(*transform, occurrence);
}

HRESULT MirrorOccurrence(IUnknown*, IUnknown* planeObject, IUnknown* occurrence, IUnknown*) {
    if (!planeObject || !occurrence) return E_INVALIDARG;
    ComPtr<IJPlane> plane = ComQuery<IJPlane>(planeObject);
    GTransform reflection{};
    if (!plane || FAILED(JMCreateMirrorOccuranceTransform(plane.Get(), &reflection))) return E_FAIL;
    return MoveOccurrence(reflection, occurrence);
}
