/*
 * Rewires body inputs so that each occurrence builds on the one before it.
 * ReconnectOccurrenceChain chooses the first predecessor and walks the target's occurrences in
 * enumeration order, while ConnectOccurrenceToPrevious makes each single link: the input argument
 * first, then the follower entry on the predecessor's result body. A failure stops the walk and
 * leaves the links already made in place.
 */
#include "pattern/OccurrenceChain.h"

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include "frame/PlatformCopyPattern.h"
#include "pattern/OccurrenceCreation.h"

namespace {

// The argument id of an occurrence's body input.
constexpr int kBodyInputArgument = 1;
// The engine's first word of a single-reference input record.
constexpr std::int32_t kSingleReferenceWord = 16;
// The reference flags of a body input set by the chain.
constexpr std::uint32_t kChainedBodyInputFlags = 0x80000000u;

}  // namespace

// A null previous is accepted: the argument then gets a null reference and no follower is linked.
HRESULT ConnectOccurrenceToPrevious(IUnknown* occurrence, IUnknown* previous) {
    if (!occurrence) return E_FAIL;
    pf::FeatureArgument argument;
    if (FAILED(pf::GetBodyInputArgument(occurrence, kBodyInputArgument, &argument))) return E_FAIL;

    AssocArg record{};  // every word set: the record is kept with the document
    record.engineWord0 = kSingleReferenceWord;
    record.ref = JIDREF{previous, IJBodyOwner::iid, kChainedBodyInputFlags};
    ComPtr<IJFeatureArguments> relation = ComQuery<IJFeatureArguments>(argument.relation.Get());
    if (!relation || FAILED(relation->SetArgument(argument.position, &record))) return E_FAIL;

    ComPtr<IJBodyFeature> follower = ComQuery<IJBodyFeature>(occurrence);
    if (!follower) return E_NOINTERFACE;
    if (previous) {
        ComPtr<IJResultBody> result = ComQuery<IJResultBody>(previous);
        if (!result || FAILED(result->LinkFollower(follower.Get()))) return E_FAIL;
    }
    return S_OK;
}

HRESULT ReconnectOccurrenceChain(IUnknown* start, IUnknown* previous, IUnknown* target, IUnknown*) {
    if (!target) return E_INVALIDARG;
    ComPtr<IUnknown> startObject(start ? ComIdentity(start) : nullptr);
    // A target that is no holder is itself the one occurrence to connect, and previous is used
    // directly, with start as the fallback.
    if (!IsOccurrenceHolder(target)) {
        IUnknown* predecessor = previous ? previous : startObject.Get();
        return FAILED(ConnectOccurrenceToPrevious(target, predecessor)) ? E_FAIL : S_OK;
    }

    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(target);
    IEnumUnknown* occurrences = nullptr;
    if (!context || FAILED(context->Enumerate(&occurrences)) || !occurrences) return E_FAIL;
    ComPtr<IEnumUnknown> held;
    held.Attach(occurrences);

    ComPtr<IUnknown> predecessor = startObject;
    if (previous) {
        ComPtr<IJFeature> previousFeature = ComQuery<IJFeature>(previous);
        IUnknown* end = nullptr;
        // For a holder target the chain continues from the end object of previous, not from
        // previous itself.
        if (!previousFeature || FAILED(previousFeature->GetEndObject(&end)) || !end) return E_FAIL;
        predecessor.Attach(end);
    }
    occurrences->Reset();
    for (;;) {
        IUnknown* occurrence = nullptr;
        ULONG fetched = 0;
        if (occurrences->Next(1, &occurrence, &fetched) != S_OK || fetched != 1 || !occurrence) break;
        ComPtr<IUnknown> current;
        current.Attach(occurrence);
        if (FAILED(ConnectOccurrenceToPrevious(occurrence, predecessor.Get()))) return E_FAIL;
        // With start S and occurrences A, B and C, A is connected to S, B to A and C to B. An
        // empty holder connects nothing and still returns S_OK.
        predecessor = current;
    }
    return S_OK;
}
