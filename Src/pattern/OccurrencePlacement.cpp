/*
 * Moves the inputs that an occurrence's members are computed from. PlaceOccurrenceMembers makes
 * two passes: the first moves the related objects of members with feature arguments and the
 * reference planes of the others, the second handles the remaining inputs of those others. Both
 * share one MoveContext, whose lists keep an object reached by several members from being moved
 * twice. Planes and profiles found through relations are disconnected, transformed and then tied
 * to the pattern. ExchangeMirroredSides is a separate step that needs only the members and the
 * version.
 */
#include "pattern/OccurrencePlacement.h"

#include <tarnbrook/copy_engine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/occurrence_placement_interfaces.h>
#include <tarnbrook/records.h>
#include <relengine/relengine.h>

#include <algorithm>
#include <cstring>

#include "frame/PlatformCopyValidation.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformParts.h"
#include "pattern/CopyValidation.h"

namespace {

// Argument references of a member's relations that are placed with it.
constexpr std::uint32_t kPlacedInputFlag = 0x80000000u;
// Room for the geometric inputs of one member read through its feature arguments.
constexpr int kFeatureInputCapacity = 64;
// Mirror copies exchange the sides of parameter 102 of two feature types.
constexpr int kSidedParameter = 102;
constexpr int kSidedFeatureTypeA = 28;
constexpr int kSidedFeatureTypeB = 29;
constexpr int kSidesExchangedFromVersion = 2;
constexpr double kFirstSide = 1.0;
constexpr double kSecondSide = 2.0;
constexpr const char* kTieFunction = "JMDummyComputeFunction";
constexpr const char* kTieSignature = "%>r%<r%<r%<r%<r%n";

// The interface pointer is released at once, so the answer leaves no reference behind.
bool Answers(IUnknown* object, REFIID iid) {
    if (!object) return false;
    void* found = nullptr;
    if (FAILED(object->QueryInterface(iid, &found)) || !found) return false;
    static_cast<IUnknown*>(found)->Release();
    return true;
}

// The lists hold COM identities, so an object reached through two different interfaces still
// compares equal.
bool Contains(const std::vector<IUnknown*>& list, IUnknown* object) {
    return std::find(list.begin(), list.end(), ComIdentity(object)) != list.end();
}

// The placed inputs of a member's relations, in order (objects held).
// E_INVALIDARG for a null member, E_NOINTERFACE without a relation store,
// E_FAIL when the relations cannot be read.
HRESULT PlacedInputs(IUnknown* member, std::vector<ComPtr<IUnknown>>& inputs) {
    inputs.clear();
    if (!member) return E_INVALIDARG;
    ComPtr<IJRelationStore> store = ComQuery<IJRelationStore>(member);
    if (!store) return E_NOINTERFACE;
    IEnumUnknown* listed = nullptr;
    if (FAILED(store->EnumerateRelations(&listed)) || !listed) return E_FAIL;
    ComPtr<IEnumUnknown> heldRelations;
    heldRelations.Attach(listed);
    listed->Reset();
    for (;;) {
        IUnknown* relation = nullptr;
        ULONG fetched = 0;
        if (listed->Next(1, &relation, &fetched) != S_OK || fetched != 1 || !relation) break;
        ComPtr<IUnknown> heldRelation;
        // Next hands over a reference; the holder releases it at the end of each turn, also on
        // continue and on the early returns.
        heldRelation.Attach(relation);
        std::vector<RelationArgument> arguments;
        const HRESULT listedArguments = ListRelationArguments(relation, arguments);
        // A relation answering E_NOINTERFACE adds no inputs and is passed over. Any other failure
        // ends the listing and can leave earlier inputs in the vector.
        if (listedArguments == E_NOINTERFACE) continue;
        if (FAILED(listedArguments)) return E_FAIL;
        for (const RelationArgument& a : arguments)
            if (a.flags & kPlacedInputFlag) inputs.push_back(a.object);
    }
    return S_OK;
}

// Members whose inputs the host keeps as feature arguments (its features)
// move every transformable input in the first pass, shared with the
// relation members through the moved list.
HRESULT MoveFeatureArgumentInputs(IJFeatureArguments* arguments, MoveContext& context) {
    IUnknown* related[kFeatureInputCapacity] = {};
    int count = 0;
    if (FAILED(arguments->GetRelatedObjects(IJTransformable::iid, kFeatureInputCapacity, related, &count)))
        return E_FAIL;
    HRESULT hr = S_OK;
    // The loop runs to the end even after a failure, because each returned reference has to be
    // taken over and released.
    for (int i = 0; i < count; ++i) {
        ComPtr<IUnknown> held;
        held.Attach(related[i]);
        if (FAILED(hr) || Contains(context.moved, related[i])) continue;
        // The list keeps a bare pointer for comparison; the reference added to held keeps that
        // address from being reused by another object during the placement.
        context.moved.push_back(ComIdentity(related[i]));
        context.held.emplace_back(ComIdentity(related[i]));
        ComPtr<IJTransformable> geometry = ComQuery<IJTransformable>(related[i]);
        if (!geometry || FAILED(geometry->Transform(&context.transform))) hr = E_FAIL;
    }
    return hr;
}

// Hiding is required for axes and planes: a failure here fails the placement. MoveProfile, by
// contrast, hides a profile only where it offers the interface.
HRESULT HideReference(IUnknown* object) {
    ComPtr<IJCoordinateSystems> display = ComQuery<IJCoordinateSystems>(object);
    if (!display || FAILED(display->SetVisible(0))) return E_FAIL;
    return S_OK;
}

void MarkEmbeddedCopy(IUnknown* object) {
    ComPtr<IJEmbeddedObject> embedded = ComQuery<IJEmbeddedObject>(object);
    HostEmbeddedState state{};
    if (!embedded || FAILED(embedded->GetState(&state))) return;
    // The state is read first and only the copy bit added, so the other bits survive. An object
    // whose state cannot be read is left alone without an error.
    state.words[kEmbeddedCopyWord] |= kEmbeddedCopyBit;
    embedded->SetState(&state);
}

bool IsReflection(const GTransform& t) {
    const double* m = t.matrix.m;
    // Only the sign matters: the diagonal 1, 1, -1 gives -1 and counts as a reflection, while the
    // half turn -1, -1, 1 gives 1 and does not.
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return det < 0.0;
}

// Frees two region records on every path.
struct RegionPair {
    HostRegion2D found{nullptr, 0};
    HostRegion2D reversed{nullptr, 0};
    ~RegionPair() {
        pf::FreeRegion(&found);
        pf::FreeRegion(&reversed);
    }
};

}  // namespace

HRESULT MoveRelationPlanes(IUnknown* member, MoveContext& context) {
    std::vector<ComPtr<IUnknown>> inputs;
    const HRESULT listed = PlacedInputs(member, inputs);
    if (FAILED(listed)) return listed;
    // Planes are moved here but not hidden; MoveRelatedInputs hides them when it meets them again
    // in the second pass.
    for (const auto& input : inputs)
        if (Answers(input.Get(), IJRefPlane::iid) && FAILED(MovePlane(input.Get(), context))) return E_FAIL;
    return S_OK;
}

HRESULT MoveRelatedInputs(IUnknown* member, MoveContext& context) {
    std::vector<ComPtr<IUnknown>> inputs;
    const HRESULT listed = PlacedInputs(member, inputs);
    if (FAILED(listed)) return listed;
    // The first interface that matches decides, in the order profile, axis, plane, embedded
    // object, proxy. An input that answers none of them is left as it is.
    for (const auto& held : inputs) {
        IUnknown* input = held.Get();
        HRESULT hr = S_OK;
        if (Answers(input, IJProfile::iid)) {
            hr = MoveProfile(input, context);
        } else if (Answers(input, IJRefAxis::iid)) {
            hr = HideReference(input);
            if (SUCCEEDED(hr)) hr = MoveAxis(input, context.transform, context.axes);
        } else if (Answers(input, IJRefPlane::iid)) {
            // A plane already moved in the first pass still comes through here to be hidden;
            // MovePlane then returns at once because it is in the moved list.
            hr = HideReference(input);
            if (SUCCEEDED(hr)) hr = MovePlane(input, context);
        } else if (Answers(input, IJEmbeddedObject::iid)) {
            MarkEmbeddedCopy(input);
        } else if (ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(input)) {
            // A proxy is not moved itself; the profile that owns it is. Without an owner, or with
            // one that is not a profile, the input is skipped without error.
            IUnknown* owner = nullptr;
            if (SUCCEEDED(proxy->GetOwningFeature(&owner)) && owner) {
                ComPtr<IUnknown> heldOwner;
                heldOwner.Attach(owner);
                if (Answers(owner, IJProfile::iid)) hr = MoveProfile(owner, context);
            }
        }
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}

HRESULT MovePlane(IUnknown* plane, MoveContext& context) {
    if (!plane) return E_INVALIDARG;
    if (Contains(context.moved, plane)) return S_OK;
    // The plane is listed before the work starts, as the disconnection receives the same list. It
    // stays listed after a failure, so a second try with the same context would skip it.
    context.moved.push_back(ComIdentity(plane));
    context.held.emplace_back(ComIdentity(plane));
    if (FAILED(DisconnectCopiedObject(plane, context.collector, 1, &context.moved, nullptr))) return E_FAIL;
    ComPtr<IJTransformable> geometry = ComQuery<IJTransformable>(plane);
    if (!geometry || FAILED(geometry->Transform(&context.transform))) return E_FAIL;
    if (FAILED(CreateDummyRelation(plane, context.pattern))) return E_FAIL;
    return S_OK;
}

// Axes have a list of their own and are only validated and transformed: they are neither
// disconnected nor tied to the pattern.
HRESULT MoveAxis(IUnknown* axis, const GTransform& transform, std::vector<IUnknown*>& axes) {
    if (!axis) return E_INVALIDARG;
    if (Contains(axes, axis)) return S_OK;
    axes.push_back(ComIdentity(axis));
    if (FAILED(pf::ValidateObject(axis))) return E_FAIL;
    ComPtr<IJTransformable> geometry = ComQuery<IJTransformable>(axis);
    if (!geometry || FAILED(geometry->Transform(&transform))) return E_FAIL;
    return S_OK;
}

HRESULT MoveProfile(IUnknown* profile, MoveContext& context) {
    if (!profile) return E_INVALIDARG;
    // This early return protects the reversal as well as the move, since reversing a profile twice
    // would bring back its first order.
    if (Contains(context.moved, profile)) return S_OK;
    if (ComPtr<IJCoordinateSystems> display = ComQuery<IJCoordinateSystems>(profile)) display->SetVisible(0);
    // Reversed once per placement, when the profile first joins the moved list.
    if (IsReflection(context.transform) && FAILED(ReverseProfileOrder(profile, context.reverse))) return E_FAIL;
    context.moved.push_back(ComIdentity(profile));
    context.held.emplace_back(ComIdentity(profile));
    if (FAILED(DisconnectCopiedProfile(profile, context.collector, 1, &context.moved))) return E_FAIL;
    ComPtr<IJTransformable> geometry = ComQuery<IJTransformable>(profile);
    if (!geometry || FAILED(geometry->Transform(&context.transform))) return E_FAIL;
    if (FAILED(CreateDummyRelation(profile, context.pattern))) return E_FAIL;
    return S_OK;
}

HRESULT ReverseProfileOrder(IUnknown* profile, int reverse) {
    if (!profile) return E_INVALIDARG;
    ComPtr<IJProfileGeometry> geometry = ComQuery<IJProfileGeometry>(profile);
    ComPtr<IJProfileElements> elements = ComQuery<IJProfileElements>(profile);
    if (!geometry || !elements) return E_FAIL;
    int n = 0;
    if (FAILED(elements->GetElementCount(&n)) || n < 0) return E_FAIL;
    RegionPair regions;
    if (n > 0) {
        std::vector<IUnknown*> order(static_cast<std::size_t>(n), nullptr);
        if (FAILED(elements->GetElements(n, order.data()))) return E_FAIL;
        // These holders release the elements when the block ends. The order vector keeps plain
        // pointers, so reversing it does not disturb ownership.
        std::vector<ComPtr<IUnknown>> held(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) held[i].Attach(order[i]);
        // Elements a, b, c are set back as c, b, a. The region is fetched only after that and is
        // reversed in a step of its own.
        std::reverse(order.begin(), order.end());
        if (FAILED(geometry->SetElementOrder(order.data(), n))) return E_FAIL;
        // Starting from a nonzero value means the reversal counts as done only if the call
        // succeeds and also writes 0.
        int status = -1;
        if (FAILED(geometry->GetRegion(&regions.found))) return E_FAIL;
        if (FAILED(pf::ReverseRegion(&regions.found, &regions.reversed, &status)) || status != 0) return E_FAIL;
        if (FAILED(geometry->SetRegion(&regions.reversed))) return E_FAIL;
    }
    // A tagged single-loop region of a pattern's own profile keeps its state
    // from version 7 of mirror copies.
    const HostRegion2D& region = regions.reversed;
    const bool keepsState = reverse && Answers(profile, IJPatternParameters::iid) && region.count == 1 &&
                            region.data &&
                            (region.data->kind == static_cast<std::uint8_t>('t') ||
                             region.data->kind == static_cast<std::uint8_t>('s'));
    // A profile without elements skips the block above and has a region count of 0, so it is
    // invalidated whatever the reverse argument says.
    if (!keepsState && FAILED(geometry->Invalidate(kProfileInvalidateCode))) return E_FAIL;
    return S_OK;
}

HRESULT CreateDummyRelation(IUnknown* object, IUnknown* pattern) {
    if (!object || !pattern) return E_INVALIDARG;
    if (!Answers(object, IJRelationStore::iid)) return E_FAIL;
    pf::NotifyModify(object);
    IJRelation* relation = nullptr;
    const HRESULT hr = ReCreateRelation(object, CLSID_TieRelation, kTieFunction, kTieSignature, &relation, object,
                                        &IJPlane::iid, pattern, &IJFeature::iid, static_cast<IUnknown*>(nullptr),
                                        &IID_TieRelationPlaceholder, static_cast<IUnknown*>(nullptr),
                                        static_cast<const IID*>(nullptr), static_cast<IUnknown*>(nullptr),
                                        static_cast<const IID*>(nullptr), 0);
    // The new relation is not used here, so its reference is dropped whether or not the call
    // reported success.
    if (relation) relation->Release();
    return FAILED(hr) ? E_FAIL : S_OK;
}

// The first loop finishes for all members before the second starts. Planes that members share are
// then already in the moved list when a profile is disconnected with that list.
HRESULT PlaceOccurrenceMembers(const std::vector<ComPtr<IUnknown>>& members, MoveContext& context) {
    for (const auto& member : members) {
        if (ComPtr<IJFeatureArguments> arguments = ComQuery<IJFeatureArguments>(member.Get())) {
            if (FAILED(MoveFeatureArgumentInputs(arguments.Get(), context))) return E_FAIL;
            continue;
        }
        if (FAILED(MoveRelationPlanes(member.Get(), context))) return E_FAIL;
    }
    for (const auto& member : members) {
        // The first pass dealt with these members in full, so their relations are not walked.
        if (Answers(member.Get(), IJFeatureArguments::iid)) continue;
        if (FAILED(MoveRelatedInputs(member.Get(), context))) return E_FAIL;
    }
    return S_OK;
}

HRESULT ExchangeMirroredSides(const std::vector<ComPtr<IUnknown>>& members, int version) {
    if (version < kSidesExchangedFromVersion) return S_OK;
    for (const auto& member : members) {
        int type = 0;
        // A type that cannot be read becomes 0, which matches neither sided type, so the member is
        // skipped and the call goes on.
        if (FAILED(pf::GetFeatureType(member.Get(), &type))) type = 0;
        if (type != kSidedFeatureTypeA && type != kSidedFeatureTypeB) continue;
        ComPtr<IUnknown> valueObject;
        double value = 0.0;
        if (FAILED(pf::FeatureParameter(member.Get(), kSidedParameter, valueObject, &value)) || !valueObject)
            continue;
        // The else keeps a 2 that has just become 1 from being turned back. Values other than 1
        // and 2 are written back unchanged, and a second call on the same members would undo the
        // exchange.
        if (value == kSecondSide)
            value = kFirstSide;
        else if (value == kFirstSide)
            value = kSecondSide;
        ComPtr<IJValue> asValue = ComQuery<IJValue>(valueObject.Get());
        if (!asValue) return E_FAIL;
        asValue->SetValue(value);
    }
    return S_OK;
}
