// Recompute functions of the patterns that copy whole features (smart
// pattern, mirror copy, user-defined pattern), the group relay of a fast
// pattern, the compute function of relations that only tie objects to their
// pattern, and the retired pattern entries. None of them builds geometry:
// they decide whether anything must be done, gather the parents' member
// parts and hand the occurrences over; the result reaches the host through
// the recorded output, the pattern's feature error and the returned status.
#include "pattern/CopyPatternFunctions.h"

#include <com/com.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_records.h>
#include <tarnbrook/records.h>

#include <string>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/InputsOnly.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformParts.h"
#include "pattern/OccurrenceDrivers.h"
#include "pattern/OccurrenceTransforms.h"

namespace {

using tb::frame::InputsOnly;

// The five counts below are the numbers of inputs the recompute functions expect. Each goes to
// InputsOnly, and CheckCount is the first test in its function, so the input indices further down
// are used only after it has passed.
constexpr int kSmartPatternInputs = 7;
constexpr int kMirrorCopyInputs = 7;
constexpr int kUserDefinedPatternInputs = 5;
constexpr int kGroupRelayInputs = 5;
constexpr int kDummyComputeInputs = 5;

// Inputs of the smart pattern and the mirror copy.
constexpr int kPatternInput = 0;
// For the smart pattern and the mirror copy this object must answer for IJBodyOwner, or the
// recompute fails.
constexpr int kBuiltOnInput = 1;
constexpr int kDefinitionInput = 2;  // smart: the layout; mirror: the plane
// The two layouts differ from here on: index 4 is the list of parents for the smart pattern but
// the reference for the mirror copy. Helpers shared by both functions therefore take the index as
// a parameter instead of using a constant.
constexpr int kSmartParentsInput = 4;
// Read only when nothing changed, by UnchangedPass.
constexpr int kSmartReferenceInput = 5;
constexpr int kMirrorParentsInput = 3;
constexpr int kMirrorReferenceInput = 4;
// Inputs of the user-defined pattern.
constexpr int kUserOccurrencesInput = 1;
constexpr int kUserReferenceInput = 2;
// The group relay's second input.
constexpr int kRelayWatchedInput = 1;

// Feature errors of the pattern feature.
constexpr int kNoActiveOccurrenceError = 813;
// Set after a successful regeneration, so a pattern can carry this error while the function still
// returns a success status.
constexpr int kNoParentOnError = 51;

// The pattern record of a user-defined pattern: {kind, occurrence count, 1, 0, 0}.
constexpr int kUserDefinedRecordKind = 2;
constexpr int kPatternRecordFlag = 1;

// Compared exactly, case included, with the name of the function that computes a mirror's anchor.
const char* const kFastPatternFunction = "JMFastPatternFunction";

// Input 0 changed in a way that regenerates the pattern.
constexpr std::uint32_t kPatternChangeFlags = AssocArgForceCompute | AssocArgModified | AssocArgPatternForce;

// The unchanged path: nothing is recorded when the compute context is
// regenerating the reference as an occurrence; otherwise input 0 is recorded.
HRESULT UnchangedPass(InputsOnly& in, IUnknown* context, int referenceInput) {
    // An absent reference or context does not fail; it leads to the normal case, where input 0 is
    // recorded.
    const JIDREF* reference = in.Input(referenceInput);
    if (context && reference && pf::IsPatternMemberInContext(reference->object, context)) return S_OK;
    return FAILED(in.RecordInput0()) ? E_FAIL : S_OK;
}

// The change test of the smart pattern and the mirror copy: whether the
// pattern must be looked at, and whether it is forced (then it only records).
struct ChangeState {
    // Also set whenever input 0 is forced, so a forced pattern does not leave by the unchanged
    // path.
    bool changed = false;
    // Starts from input 0 alone, but the flags of a parent can clear it again.
    bool forced = false;
};

// Works in two steps: input 0, the built-on object and the definition decide whether there is a
// change, and then the parents decide whether a forced pattern must be regenerated after all. The
// parents are looked at only once changed is set.
ChangeState TestChange(const InputsOnly& in, int parentsInput) {
    ChangeState s;
    s.forced = in.HasFlags(kPatternInput, AssocArgForceCompute);
    s.changed = s.forced || in.HasFlags(kPatternInput, AssocArgModified | AssocArgPatternForce) ||
                in.HasFlags(kBuiltOnInput, AssocArgModified) || in.HasFlags(kDefinitionInput, AssocArgModified);
    if (s.changed) {
        // Only the first modified parent counts. If input 0 is forced and no parent is modified,
        // forced stays true and the caller just records input 0. If the first modified parent is
        // itself flagged for forced compute, forced becomes false and the caller goes on to
        // regenerate the occurrences.
        const JIDREF* first = in.FirstElementWith(parentsInput, AssocArgModified);
        if (first && (first->flags & AssocArgForceCompute)) s.forced = false;
    }
    return s;
}

// Whether the object's own interface answers (a reference is held in out).
template <class I>
HRESULT QueryPresent(IUnknown* object, ComPtr<I>& out) {
    // The callers often want only the yes or no: the pointer proves that the object has the
    // interface, while the object itself is what gets passed on.
    out = ComQuery<I>(object);
    return out ? S_OK : E_FAIL;
}

// The member parts of every parent, in order (E_INVALIDARG for an absent
// parent, E_FAIL for one without parts or an empty result).
HRESULT CollectParentParts(const InputsOnly& in, int parentsInput, std::vector<ComPtr<IUnknown>>& parts) {
    // A missing list leaves the loop unentered, so it ends as an empty result with E_FAIL. Parents
    // with 2 and 3 parts give 5 entries, those of the first parent in front.
    int n = 0;
    JIDREF* parents = in.List(parentsInput, &n);
    for (int i = 0; parents && i < n; ++i) {
        if (!parents[i].object) return E_INVALIDARG;
        if (FAILED(pf::AppendMemberParts(parents[i].object, parts))) return E_FAIL;
    }
    if (parts.empty()) return E_FAIL;
    // This list is local and dropped on return; here only the sign of the result matters. The
    // callers build their own list with RawParts.
    std::vector<IUnknown*> raw;
    for (const auto& p : parts) raw.push_back(p.Get());
    return pf::PrepareObjectArray(raw) < 0 ? E_FAIL : S_OK;
}

// True when no collected part reports the on state.
bool NoPartIsOn(const std::vector<ComPtr<IUnknown>>& parts) {
    // A part that lacks the occurrence interface, or whose state cannot be read, counts as not on.
    // An empty list would give true, but CollectParentParts has already refused that case.
    for (const auto& p : parts) {
        ComPtr<IJPatternOccurrence> occurrence = ComQuery<IJPatternOccurrence>(p.Get());
        int on = 0;
        if (occurrence && SUCCEEDED(occurrence->IsOn(&on)) && on) return false;
    }
    return true;
}

// Switches every occurrence member of the pattern on or off, telling the
// engine each one changed.
HRESULT SwitchOccurrenceMembers(IUnknown* pattern, bool on) {
    // The one failure reported is a pattern without a feature context; the results of the single
    // switches are not looked at.
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(pattern);
    if (!context) return E_FAIL;
    IEnumUnknown* members = nullptr;
    const HRESULT hr = context->Enumerate(&members);
    if (FAILED(hr) || !members) return S_OK;  // a pattern without members has nothing to switch
    members->Reset();
    for (;;) {
        IUnknown* member = nullptr;
        ULONG fetched = 0;
        // The end of the enumeration and a failed fetch both stop the loop, so members after a
        // failed fetch keep their state.
        if (members->Next(1, &member, &fetched) != S_OK || fetched != 1 || !member) break;
        ComPtr<IJPatternOccurrence> occurrence = ComQuery<IJPatternOccurrence>(member);
        if (occurrence) {
            // The notification comes before the switch. Members without the occurrence interface
            // are neither notified nor switched.
            pf::NotifyModify(member);
            if (on)
                occurrence->SwitchOn();
            else
                occurrence->SwitchOff();
        }
        // Next hands over a reference, which must be given back on each turn, also for members
        // that were skipped.
        member->Release();
    }
    members->Release();
    return S_OK;
}

// Whether the pattern layout has an occurrence that is neither suppressed
// nor the parent's own place. E_FAIL without a layout or on a failed read.
HRESULT HasActiveOccurrence(IUnknown* definition, bool* active) {
    *active = false;
    // The planar interface takes precedence; the spatial one is asked for only when the planar one
    // is absent, so exactly one of the two drives the calls below.
    ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(definition);
    ComPtr<IJPatternTransforms> spatial = planar ? ComPtr<IJPatternTransforms>()
                                                 : ComQuery<IJPatternTransforms>(definition);
    if (!planar && !spatial) return E_FAIL;
    OwnedOccurrences occurrences;
    HRESULT hr = planar ? planar->GetPlanarOccurrences(&occurrences.list, 0)
                        : spatial->GetSpatialOccurrences(&occurrences.list, 0);
    if (FAILED(hr)) return hr;
    // An empty layout is a valid answer, not a failure: active stays false and the smart pattern
    // reports its own feature error instead of a failed recompute.
    if (occurrences.list.count < 1) return S_OK;
    OwnedTransforms transforms;
    const int err = planar ? JMGetKernelTransformsForPlanarOccurrences(&occurrences.list, definition,
                                                                        &transforms.count, &transforms.transforms,
                                                                        &transforms.indices)
                           : JMGetKernelTransformsForSpatialOccurrences(&occurrences.list, definition,
                                                                         &transforms.count, &transforms.transforms,
                                                                         &transforms.indices);
    // The list can hold occurrences and still yield no transforms. With 5 occurrences and a
    // transform count of 0 the layout is inactive; a count of 1 is enough to make it active.
    if (err != 0) return E_FAIL;
    *active = transforms.count > 0;
    return S_OK;
}

// The member parts as the drivers take them.
std::vector<IUnknown*> RawParts(const std::vector<ComPtr<IUnknown>>& parts) {
    // The pointers are borrowed: parts holds the references and must outlive the returned list.
    std::vector<IUnknown*> raw;
    for (const auto& p : parts) raw.push_back(p.Get());
    return raw;
}

}  // namespace

// Notifies an object before its members and descends by calling itself. It goes deeper only where
// the object is both a feature and a feature context; anything else is notified alone and gives
// S_OK. Results for members are ignored, so one of them cannot stop the walk over its neighbours.
HRESULT NotifyModifyTree(IUnknown* object) {
    if (!object) return E_POINTER;
    pf::NotifyModify(object);
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(object);
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(object);
    if (!feature || !context) return S_OK;
    IEnumUnknown* members = nullptr;
    if (FAILED(context->Enumerate(&members)) || !members) return S_OK;
    members->Reset();
    for (;;) {
        IUnknown* member = nullptr;
        ULONG fetched = 0;
        if (FAILED(members->Next(1, &member, &fetched)) || fetched != 1 || !member) break;
        NotifyModifyTree(member);
        member->Release();
    }
    members->Release();
    return S_OK;
}

// Decides by the function that computes the feature's anchor. An object that is no feature, or
// whose anchor or function name cannot be read, gives false, which sends the mirror copy down its
// normal route.
bool IsMirrorOfFastPattern(IUnknown* object) {
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(object);
    if (!feature) return false;
    IUnknown* anchor = nullptr;
    if (FAILED(feature->GetAnchorObject(&anchor))) return false;
    // A successful call that yields no anchor also counts as true, so such a mirror copy only
    // records input 0.
    if (!anchor) return true;
    std::string function;
    const HRESULT hr = pf::ComputingFunctionName(anchor, &function);
    // The name is already held in a string of its own, so the anchor can be released before the
    // comparison.
    anchor->Release();
    return SUCCEEDED(hr) && function == kFastPatternFunction;
}

// Checks inputs, then changes, then the layout, then the parents, and regenerates only when all of
// these let it through. Invalid inputs and failed steps return JM_E_RECOMPUTE_FAILED, while a
// layout with nothing active returns S_OK and shows its state through the feature error.
extern "C" HRESULT JMSmartPatternFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown**, void*) {
    InputsOnly in("JMSmartPatternFunction", kSmartPatternInputs, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return JM_E_RECOMPUTE_FAILED;
    int parentCount = 0;
    if (!in.List(kSmartParentsInput, &parentCount) || parentCount < 1 || !output) return JM_E_RECOMPUTE_FAILED;

    const ChangeState change = TestChange(in, kSmartParentsInput);
    // This comes before the pattern, built-on object and definition are tested for presence, so an
    // unchanged pattern does not depend on those tests.
    if (!change.changed) return InputsOnly::Final(UnchangedPass(in, context, kSmartReferenceInput));

    const JIDREF* pattern = in.Input(kPatternInput);
    const JIDREF* builtOn = in.Input(kBuiltOnInput);
    const JIDREF* definition = in.Input(kDefinitionInput);
    if (!pattern || !builtOn || !definition) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeature> patternFeature;
    ComPtr<IJBodyOwner> owner;
    if (FAILED(QueryPresent(pattern->object, patternFeature)) || FAILED(QueryPresent(builtOn->object, owner)))
        return JM_E_RECOMPUTE_FAILED;
    pf::LocalStopWatch watch(pattern->object);

    bool active = false;
    if (FAILED(HasActiveOccurrence(definition->object, &active))) return JM_E_RECOMPUTE_FAILED;
    // Nothing to place is a finished result: the error is set, input 0 is recorded and the
    // existing members are switched off, and the parents are not read.
    if (!active) {
        JMSetPatternErrorStatus(pattern->object, kNoActiveOccurrenceError);
        in.RecordInput0();
        SwitchOccurrenceMembers(pattern->object, false);
        return S_OK;
    }
    // Reverses the switching off done by an earlier pass without active occurrences. It stands
    // before the forced exit below, so a forced pattern gets its members back too.
    SwitchOccurrenceMembers(pattern->object, true);
    watch.Start();

    std::vector<ComPtr<IUnknown>> parts;
    if (FAILED(CollectParentParts(in, kSmartParentsInput, parts))) return JM_E_RECOMPUTE_FAILED;
    // Read before the regeneration but reported only after it, since the error is meant for a
    // pattern that was otherwise updated.
    const bool noParentOn = NoPartIsOn(parts);
    // A forced pattern stops here, after the layout and parent checks, so a bad layout or missing
    // part still fails it. No occurrence is regenerated.
    if (change.forced) return InputsOnly::Final(FAILED(in.RecordInput0()) ? E_FAIL : S_OK);

    NotifyModifyTree(pattern->object);
    ComPtr<IJFeatureVersion> version = ComQuery<IJFeatureVersion>(pattern->object);
    int featureVersion = 0;
    if (!version || FAILED(version->GetVersion(&featureVersion))) return JM_E_RECOMPUTE_FAILED;

    std::vector<IUnknown*> raw = RawParts(parts);
    const HRESULT r = JMRegenerateSmartOccurances(pattern->object, builtOn->object, definition->object,
                                                  static_cast<unsigned>(raw.size()), raw.data(), featureVersion,
                                                  output);
    // Runs before the result is tested, so the update is also finished when the regeneration
    // failed. The mirror copy calls it only after success.
    pf::FinishPatternUpdate(pattern->object);
    if (FAILED(r)) return JM_E_RECOMPUTE_FAILED;
    // Input 0 is recorded only after a successful regeneration on this route.
    in.RecordInput0();
    watch.Stop();
    watch.LogTimes();
    if (noParentOn) JMSetPatternErrorStatus(pattern->object, kNoParentOnError);
    return r;
}

// Follows the smart pattern's order with a plane in place of the layout. There is no test for
// active occurrences and no switching of members.
extern "C" HRESULT JMMirrorCopyFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                        IUnknown**, void*) {
    InputsOnly in("JMMirrorCopyFunction", kMirrorCopyInputs, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return JM_E_RECOMPUTE_FAILED;
    int parentCount = 0;
    if (!in.List(kMirrorParentsInput, &parentCount) || parentCount < 1 || !output) return JM_E_RECOMPUTE_FAILED;

    const JIDREF* pattern = in.Input(kPatternInput);
    // Tested before any change flag, so a mirror that belongs to a fast pattern only records input
    // 0, however its inputs changed.
    if (pattern && IsMirrorOfFastPattern(pattern->object)) return InputsOnly::Final(in.RecordInput0());

    const ChangeState change = TestChange(in, kMirrorParentsInput);
    if (!change.changed) return InputsOnly::Final(UnchangedPass(in, context, kMirrorReferenceInput));

    const JIDREF* builtOn = in.Input(kBuiltOnInput);
    const JIDREF* plane = in.Input(kDefinitionInput);
    if (!pattern || !builtOn || !plane) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeature> patternFeature;
    ComPtr<IJBodyOwner> owner;
    ComPtr<IJPlane> mirrorPlane;
    // All three interfaces are tested before any part is collected; the calls below receive the
    // plain objects.
    if (FAILED(QueryPresent(pattern->object, patternFeature)) || FAILED(QueryPresent(builtOn->object, owner)) ||
        FAILED(QueryPresent(plane->object, mirrorPlane)))
        return JM_E_RECOMPUTE_FAILED;
    pf::LocalStopWatch watch(pattern->object);

    std::vector<ComPtr<IUnknown>> parts;
    if (FAILED(CollectParentParts(in, kMirrorParentsInput, parts))) return JM_E_RECOMPUTE_FAILED;
    watch.Start();
    const bool noParentOn = NoPartIsOn(parts);
    // As in the smart pattern, the parents must be valid even when the forced pattern is only
    // recorded.
    if (change.forced) return InputsOnly::Final(FAILED(in.RecordInput0()) ? E_FAIL : S_OK);

    ComPtr<IJFeatureVersion> version = ComQuery<IJFeatureVersion>(pattern->object);
    int featureVersion = 0;
    if (!version || FAILED(version->GetVersion(&featureVersion))) return JM_E_RECOMPUTE_FAILED;
    NotifyModifyTree(pattern->object);

    std::vector<IUnknown*> raw = RawParts(parts);
    const HRESULT r = JMRegenerateMirrorOccurances(pattern->object, builtOn->object, plane->object,
                                                   static_cast<unsigned>(raw.size()), raw.data(), featureVersion,
                                                   output);
    if (FAILED(r)) return JM_E_RECOMPUTE_FAILED;
    in.RecordInput0();
    pf::FinishPatternUpdate(pattern->object);
    watch.Stop();
    watch.LogTimes();
    if (noParentOn) JMSetPatternErrorStatus(pattern->object, kNoParentOnError);
    // The driver's own success code is passed on, not replaced by S_OK.
    return r;
}

// Takes existing objects as its occurrences instead of generating any: it finds the container for
// the pattern, writes the pattern record, then moves each listed object into the pattern under its
// list position.
extern "C" HRESULT JMUserDefinedPatternFunction(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown**, void*) {
    InputsOnly in("JMUserDefinedPatternFunction", kUserDefinedPatternInputs, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return JM_E_RECOMPUTE_FAILED;
    int n = 0;
    JIDREF* elements = in.List(kUserOccurrencesInput, &n);
    if (!elements || n < 1 || !output) return JM_E_RECOMPUTE_FAILED;

    // Differs from TestChange: the pattern-force flag counts as forced here, and the modified flag
    // of input 0 is not asked for. Being forced leads to the full update, not to a mere recording.
    const bool forced = in.HasFlags(kPatternInput, AssocArgForceCompute | AssocArgPatternForce);
    const bool modified = in.FirstElementWith(kUserOccurrencesInput, AssocArgModified) != nullptr;
    if (!forced && !modified) return InputsOnly::Final(UnchangedPass(in, context, kUserReferenceInput));

    // Recorded before the work starts, unlike in the smart pattern and the mirror copy, which
    // record after regenerating.
    if (FAILED(in.RecordInput0())) return JM_E_RECOMPUTE_FAILED;
    const JIDREF* pattern = in.Input(kPatternInput);
    if (!pattern) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeature> patternFeature;
    ComPtr<IJFeatureContext> patternContext;
    if (FAILED(QueryPresent(pattern->object, patternFeature)) ||
        FAILED(QueryPresent(pattern->object, patternContext)))
        return JM_E_RECOMPUTE_FAILED;
    pf::LocalStopWatch watch(pattern->object);
    watch.Start();

    std::vector<IUnknown*> occurrences(static_cast<std::size_t>(n), nullptr);
    // The whole list is checked before anything is moved, so an absent element fails the call
    // while the pattern is still untouched.
    for (int j = 0; j < n; ++j)
        if (!elements[j].object) return JM_E_RECOMPUTE_FAILED;
    for (int j = 0; j < n; ++j) occurrences[static_cast<std::size_t>(j)] = elements[j].object;
    if (pf::PrepareObjectArray(occurrences) < 0) return JM_E_RECOMPUTE_FAILED;

    // The container that receives the pattern: the first body owner above an
    // occurrence that is not itself a feature.
    ComPtr<IUnknown> container;
    for (IUnknown* occurrence : occurrences) {
        IUnknown* found = nullptr;
        // An occurrence without a container is passed over; the recompute fails only when none of
        // them leads to a suitable one.
        if (FAILED(FindBodyOwnerContainer(occurrence, &found)) || !found) continue;
        ComPtr<IUnknown> held;
        // Attach takes over the reference that came with found, so a container rejected below is
        // released when held goes out of scope.
        held.Attach(found);
        if (!ComQuery<IJFeature>(found)) {
            container = held;
            break;
        }
    }
    if (!container) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeatureContext> containerContext = ComQuery<IJFeatureContext>(container.Get());
    if (!containerContext) return JM_E_RECOMPUTE_FAILED;
    if (FAILED(patternFeature->PrepareUpdate(1))) return JM_E_RECOMPUTE_FAILED;
    // Compared with S_OK because S_FALSE is a success code as well; SUCCEEDED would take a "no"
    // for membership. The pattern is added only when it is not yet in the container.
    if (containerContext->Contains(pattern->object) != S_OK &&
        FAILED(containerContext->AddObject(pattern->object, 0)))
        return JM_E_RECOMPUTE_FAILED;
    // For 4 occurrences the record is {2, 4, 1, 0, 0}.
    const int record[5] = {kUserDefinedRecordKind, n, kPatternRecordFlag, 0, 0};
    if (FAILED(patternFeature->SetPatternRecord(record))) return JM_E_RECOMPUTE_FAILED;

    HRESULT last = S_OK;
    for (int j = 0; j < n; ++j) {
        IUnknown* occurrence = occurrences[static_cast<std::size_t>(j)];
        // An occurrence already in the pattern is taken out and added again, so that it gets its
        // current list position as its number. If the list order changes from A, B to B, A, then B
        // becomes 0 and A becomes 1.
        if (patternContext->Contains(occurrence) == S_OK) {
            if (FAILED(patternFeature->RemoveOccurrence(occurrence, 0))) return JM_E_RECOMPUTE_FAILED;
        } else {
            // An object from elsewhere must leave its present container before the pattern takes
            // it. One without such a container is simply added.
            IJFeatureContext* holder = nullptr;
            const HRESULT hr =
                pf::ImmediateContainer(occurrence, IJFeatureContext::iid, reinterpret_cast<void**>(&holder));
            if (hr == S_OK && holder) {
                const HRESULT removed = holder->RemoveObject(occurrence);
                // Released before the result is tested, so the failure return does not keep the
                // reference.
                holder->Release();
                if (FAILED(removed)) return JM_E_RECOMPUTE_FAILED;
            }
        }
        last = patternFeature->AddOccurrence(occurrence, j, 0, nullptr);
        if (FAILED(last)) return JM_E_RECOMPUTE_FAILED;
    }
    pf::FinishPatternUpdate(pattern->object);
    watch.Stop();
    watch.LogTimes();
    // The list has at least one element, so this is the status of the last AddOccurrence, a
    // success code at this point.
    return last;
}

// Passes a change on without touching any occurrence. When neither input 0 nor the watched input
// has changed, it returns S_OK and records nothing, unlike the unchanged path of the other
// patterns.
extern "C" HRESULT JMGroupDummyFastPatternFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output,
                                                   IUnknown**, void*) {
    InputsOnly in("JMGroupDummyFastPatternFunction", kGroupRelayInputs, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return JM_E_RECOMPUTE_FAILED;
    if (!output) return JM_E_RECOMPUTE_FAILED;
    if (in.HasFlags(kPatternInput, kPatternChangeFlags) || in.HasFlags(kRelayWatchedInput, AssocArgModified)) {
        if (FAILED(in.RecordInput0())) return JM_E_RECOMPUTE_FAILED;
        pf::FinishPatternUpdate(in.Input(kPatternInput)->object);
    }
    return S_OK;
}

// Records input 0 on each valid call without looking at change flags. Its failures are
// E_INVALIDARG for bad inputs and E_FAIL for a failed recording, not JM_E_RECOMPUTE_FAILED.
extern "C" HRESULT JMDummyComputeFunction(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output, IUnknown**,
                                          void*) {
    InputsOnly in("JMDummyComputeFunction", kDummyComputeInputs, count, inputs, output);
    if (FAILED(in.CheckCount(E_INVALIDARG))) return E_INVALIDARG;
    if (!in.Input(kPatternInput) || !output) return E_INVALIDARG;
    const HRESULT hr = in.RecordInput0();
    return FAILED(hr) ? E_FAIL : hr;
}

// Retired entries: patterns saved with them are rebuilt by the smart pattern.
extern "C" HRESULT JMRectPatternFunctionEx(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    // Fails whatever the arguments are, and records no output. The two entries below do the same.
    return E_FAIL;
}
extern "C" HRESULT JMRectPatternFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return E_FAIL;
}
extern "C" HRESULT JMCircPatternFunction(int, AssocArg*, IUnknown*, IJAssocOutput*, IUnknown**, void*) {
    return E_FAIL;
}
