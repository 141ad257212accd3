/*
 * Places an occurrence in space, either by a given transform or by reflection in a plane. Both
 * routes first resolve the occurrence to its member parts, then fill a MoveContext and hand both
 * to PlaceOccurrenceMembers. The mirror route derives its transform from the plane and finishes by
 * exchanging the mirrored sides, which needs the members already placed.
 */
#include "pattern/OccurrenceMoves.h"

#include <tarnbrook/copy_engine.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "frame/PlatformParts.h"
#include "pattern/OccurrenceCreation.h"
#include "pattern/OccurrencePlacement.h"
#include "pattern/OccurrenceTransforms.h"

namespace {
// Mirror copies above this version keep the state of a tagged single-loop
// region of a pattern's own profile when they reverse it.
constexpr int kMirrorKeepsTaggedRegionAbove = 6;
}  // namespace

// An occurrence that is not a holder is its own single member; a holder with nothing to enumerate
// gives an empty list and S_OK.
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
    // Attach takes over the reference that Enumerate returned, so every return path releases it
    // once.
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

HRESULT TranslateOccurrence(IUnknown* pattern, const GTransform* transform, IUnknown* occurrence,
                            IUnknown* collector) {
    if (!occurrence || !transform) return E_INVALIDARG;
    std::vector<ComPtr<IUnknown>> members;
    if (FAILED(OccurrenceMembers(occurrence, members))) return E_FAIL;
    MoveContext context;
    context.pattern = pattern;
    context.transform = *transform;
    context.collector = collector;
    return FAILED(PlaceOccurrenceMembers(members, context)) ? E_FAIL : S_OK;
}

HRESULT MirrorOccurrence(IUnknown* pattern, IUnknown* planeObject, IUnknown* occurrence, IUnknown* collector) {
    if (!planeObject || !occurrence) return E_INVALIDARG;
    int version = 0;
    // With no pattern, or when its version can't be read, version 0 selects the older mirror
    // behaviour.
    if (pattern && FAILED(pf::GetFeatureVersion(pattern, &version))) version = 0;
    std::vector<ComPtr<IUnknown>> members;
    if (FAILED(OccurrenceMembers(occurrence, members))) return E_FAIL;
    ComPtr<IJPlane> plane = ComQuery<IJPlane>(planeObject);
    MoveContext context;
    if (!plane || FAILED(JMCreateMirrorOccuranceTransform(plane.Get(), &context.transform))) return E_FAIL;
    context.pattern = pattern;
    context.collector = collector;
    // Version 6 gives 0 and version 7 gives 1.
    context.reverse = version > kMirrorKeepsTaggedRegionAbove ? 1 : 0;
    if (FAILED(PlaceOccurrenceMembers(members, context))) return E_FAIL;
    return FAILED(ExchangeMirroredSides(members, version)) ? E_FAIL : S_OK;
}
