// Placing an occurrence's copies through the relations that compute its
// members: the reference planes, profiles and axes their relations take as
// placed inputs are moved once per call, planes and profiles cut loose from
// the relations that computed them and tied to the pattern, profiles
// reversed under a reflection.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <vector>

// What all moves of one placement share.
struct MoveContext {
    IUnknown* pattern = nullptr;
    GTransform transform{};
    std::vector<IUnknown*> moved;  // planes and profiles moved in this call (identities)
    std::vector<IUnknown*> axes;   // axes moved in this call (identities)
    std::vector<ComPtr<IUnknown>> held;  // keeps the moved objects alive while compared
    IUnknown* collector = nullptr;
    int reverse = 0;  // mirror copies from version 7: keep a tagged single-loop region
};

// Pass 1: the reference planes among a member's placed inputs.
HRESULT MoveRelationPlanes(IUnknown* member, MoveContext& context);
// Pass 2: profiles, axes, planes pass 1 did not reach, the profiles behind
// proxies; embedded inputs marked as copies.
HRESULT MoveRelatedInputs(IUnknown* member, MoveContext& context);
// 0 when the plane was moved before in this call.
HRESULT MovePlane(IUnknown* plane, MoveContext& context);
HRESULT MoveAxis(IUnknown* axis, const GTransform& transform, std::vector<IUnknown*>& axes);
HRESULT MoveProfile(IUnknown* profile, MoveContext& context);
// Reverses a profile's element order and region.
HRESULT ReverseProfileOrder(IUnknown* profile, int reverse);
// Ties a placed object to the pattern with a relation whose compute
// function only hands the object on.
HRESULT CreateDummyRelation(IUnknown* object, IUnknown* pattern);

// Both passes over the members, in order. E_FAIL on the first failure.
HRESULT PlaceOccurrenceMembers(const std::vector<ComPtr<IUnknown>>& members, MoveContext& context);
// Mirror copies from version 2: parameter 102 of features of types 28 and
// 29 exchanges 1 and 2.
HRESULT ExchangeMirroredSides(const std::vector<ComPtr<IUnknown>>& members, int version);
