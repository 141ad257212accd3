// The smart boss's recompute and its update functions: the boss's
// parameters gathered from the host's data object, the profile's plane, the
// boss location and the 2-D element, the boss built on the part body in
// place, the part body named and posted; and the relays that copy the
// dimension values into the data object, the data object's diameters and
// rib count into the 2-D element, and a group of bosses under their group
// feature.
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>


#include <cmath>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/RecomputeFrame.h"
#include "plastic/SmartBoss.h"

namespace {

// Writes the boss dimensions along a chain: the values go into the data object, its diameters and
// rib count go into the 2-D element, and the recompute builds from both. In SmartBossRecompute,
// ReadInputs fills side_ and p_, Gather adds the plane, location, rotation and part body and loads
// the builder, and Build runs it, so the three depend on that order. The relays and the group
// function instead look at the modified flags of their inputs first and record their output before
// they change it. GetSmartBoss2dData is the way from a profile to its element.
constexpr int kBossInputs = 10;
constexpr int kBossInputProfile = 2;
constexpr int kBossInputSide = 3;
constexpr int kBossInputData = 4;
constexpr int kBossErrorProfileAbsent = 16;
constexpr int kBossErrorSideAbsent = 21;
// Number of the debug flag that makes Gather write the journal.
constexpr int kBossDebugJournal = 5;

constexpr int kRelayInputs = 12;
// Input 9 of the property relay is an integer, so it has a null entry in kSetters and its own
// branch in the loop.
constexpr int kRelayRibCountInput = 9;
constexpr int kElementInputs = 2;
constexpr int kGroupInputs = 5;
constexpr int kGroupMembersInput = 1;
constexpr int kGroupReferenceInput = 2;
// The group feature's pattern record: kind, member count and three words.
constexpr int kGroupRecordKind = 6;
constexpr int kGroupRecordWord = 1;

tb::frame::RecomputeOptions BossOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMSmartBossAssocFunction";
    o.inputCount = kBossInputs;
    o.postOnCountMismatch = false;
    o.countMismatchStatus = E_INVALIDARG;
    o.requireInput1 = true;
    o.input1First = true;
    // The same kind that FillRecords puts into the first result record.
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.failureIsRecomputeFailed = false;
    o.invalidInputError = kFeatureErrorGeneric;
    return o;
}

class SmartBossRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    // The function-local static is built on first use and outlives the recompute objects that are
    // given a reference to it.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = BossOptions();
        return o;
    }

private:
    HRESULT CheckInputs() override { return Coded(ReadInputs()); }
    HRESULT PrepareWork() override { return Coded(Gather()); }
    HRESULT Work() override { return Coded(Build()); }

    // The three inputs are tested for presence in turn before the data object is queried, so the
    // first one absent decides the error code: with both profile and side absent the code is 16,
    // not 21.
    HRESULT ReadInputs() {
        JIDREF* profile = Input(kBossInputProfile);
        if (!profile) return Fail(kBossErrorProfileAbsent);
        JIDREF* side = Input(kBossInputSide);
        if (!side) return Fail(kBossErrorSideAbsent);
        JIDREF* data = Input(kBossInputData);
        if (!data) return Fail(kBossErrorData);
        ComPtr<IUnknown> own;
        if (HRESULT hr = tb::frame::QueryOwn(data, own.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        if (HRESULT hr = pf::QueryAs(own.Get(), data_.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        double value = 0.0;
        if (HRESULT hr = pf::ReadValueInput(side, &value); FAILED(hr)) return hr;
        // A NaN or an infinity has no integer value, so it is refused before the cast.
        if (!std::isfinite(value)) return Fail(kBossErrorSide);
        // The fraction is cut toward zero, so 1.9 counts as 1; the result must then equal one of
        // the two side codes.
        side_ = static_cast<int>(std::trunc(value));
        if (side_ != kSideLeft && side_ != kSideRight) return Fail(kBossErrorSide);
        // The data object's values, in the order the host hands them out.
        data_->GetBossDiameter(&p_.bossDiameter);
        // Hole, rib, draft and round come as a status with its values. The values are read
        // whatever the status says, and both go on to the builder and the journal unchanged.
        data_->GetHoleStatus(&p_.holeStatus);
        data_->GetHoleDiameter(&p_.holeDiameter);
        data_->GetHoleDepth(&p_.holeDepth);
        data_->GetRibStatus(&p_.ribStatus);
        data_->GetRibThickness(&p_.ribThickness);
        data_->GetRibShoulder(&p_.ribShoulder);
        data_->GetRibOffset(&p_.ribOffset);
        data_->GetRibGrade(&p_.ribGrade);
        data_->GetRibTaperAngle(&p_.ribTaperAngle);
        data_->GetRibCount(&p_.ribCount);
        data_->GetDraftStatus(&p_.draftStatus);
        data_->GetDraftAngle(&p_.draftAngle);
        data_->GetRoundStatus(&p_.roundStatus);
        data_->GetRoundRadius(&p_.roundRadius);
        return S_OK;
    }
    // Collects what the builder needs from the part and the profile. A failure here returns before
    // the builder has been given its parameters.
    HRESULT Gather() {
        std::vector<int> bodies;
        if (HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies); FAILED(hr)) return hr;
        // The boss is built on one body, so an owner with no target body or with several ends the
        // recompute here instead of one being picked.
        if (bodies.size() != 1) return E_FAIL;
        partBody_ = bodies.front();
        JIDREF* ref = Input(kBossInputProfile);
        ComPtr<IJProfile> profile;
        ComPtr<IJPlane> planeIf;
        if (HRESULT hr = pf::QueryAs(ref->object, profile.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        // This query is only a test: a profile that does not also answer as IJPlane stops the
        // gathering here. The plane's values come from ReadProfilePlane.
        if (HRESULT hr = pf::QueryAs(profile.Get(), planeIf.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
        if (HRESULT hr = pf::ReadProfilePlane(profile.Get(), &plane_); FAILED(hr)) return hr;
        int points = 0;
        if (HRESULT hr = profile->GetPointCount(&points); FAILED(hr)) return hr;
        // The profile's single point is the boss location. With exactly one point, the room for
        // one element passed to the next two calls is enough.
        if (points != 1) return E_FAIL;
        int n = 0;
        if (HRESULT hr = profile->GetPoints(1, &location_, &n); FAILED(hr)) return hr;
        if (HRESULT hr = profile->GetPointKeys(1, &profileId_, &n); FAILED(hr)) return hr;
        SmartBoss2dData element{};
        // Only the rotation is taken from the element. The diameters and the rib count used for
        // the build are those in p_, read from the data object.
        if (HRESULT hr = GetSmartBoss2dData(profile.Get(), &element); FAILED(hr)) return hr;
        rotation_ = element.rotationAngle;
        // The journal describes the part before the boss; whether it could be
        // written does not change the recompute.
        if (pf::DebugFlag(kBossDebugJournal))
            JMWriteSmartBossTestInput(plane_, side_, rotation_, location_, p_, partBody_);
        // Build passes no arguments to the builder, so everything it works on is handed over here,
        // after the last value has been read.
        builder_.SetParameters(feature_.Get(), profileId_, plane_, side_, rotation_, location_, p_, partBody_);
        return S_OK;
    }
    // Zero until Gather has found the part body.
    int PartitionEntity() const override { return partBody_; }
    HRESULT Build() {
        const int result = builder_.Create();
        // The builder's error is copied before its result is tested, so that a failed build still
        // leaves its own code in featureError_.
        featureError_ = builder_.FeatureError();
        if (result != 0) return E_FAIL;
        // The boss is built in place, so the result is the body the recompute started from.
        resultBody_ = partBody_;
        return S_OK;
    }
    // The status is ignored on purpose: the builder's reference plane is deleted after a failed
    // recompute as well as after a good one.
    void Cleanup(HRESULT) override { builder_.DeleteReferencePlane(); }
    void FillRecords(FeatureResultBody* records, int count) override {
        // The caller may offer no room for records; with room for several, only the first is
        // filled.
        if (count < 1) return;
        records[0].resultEntity = partBody_;
        records[0].resultKind = kResultKindUnset;
    }

    ComPtr<IJSmartBossData> data_;
    SmartBossParameters p_;
    SmartBossPlane plane_{};
    tagGPosition location_{};
    // The key of the profile's one point, as given by GetPointKeys, not a key of the profile
    // itself.
    int profileId_ = 0;
    int side_ = 0;
    // The rotation angle stored in the 2-D element.
    double rotation_ = 0.0;
    int partBody_ = 0;
    SmartBossBuilder builder_;
};

// A null input counts as unmodified, so the loops over the inputs can pass absent ones without a
// test of their own.
bool Modified(const JIDREF* ref) { return ref && (ref->flags & AssocArgModified) != 0; }

// The interface I of an input queried under its own IID.
template <class I>
HRESULT QueryInput(JIDREF* ref, I** out) {
    *out = nullptr;
    ComPtr<IUnknown> own;
    if (HRESULT hr = tb::frame::QueryOwn(ref, own.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
    return pf::QueryAs(own.Get(), out);
}

}  // namespace

// Searches the profile's context for the element first and asks the profile itself through
// IJSmartBoss2dSource only when that search finds none. A profile whose context has no first
// member fails at once with E_FAIL, without the second way being tried. The first element found
// settles the result, even if its GetData fails.
HRESULT GetSmartBoss2dData(IJProfile* profile, SmartBoss2dData* out) {
    if (!profile || !out) return E_POINTER;
    // The profile's context: its first member, whose members hold the element.
    ComPtr<IJFeatureContext> context;
    ComPtr<IEnumUnknown> members;
    ComPtr<IUnknown> first;
    // Next is compared with S_OK because at the end of an enumeration it returns S_FALSE, which
    // SUCCEEDED would accept.
    if (FAILED(pf::QueryAs(static_cast<IUnknown*>(profile), context.ReleaseAndGetAddressOf())) ||
        FAILED(context->Enumerate(members.ReleaseAndGetAddressOf())) || !members ||
        members->Next(1, first.ReleaseAndGetAddressOf(), nullptr) != S_OK || !first)
        return E_FAIL;
    // A first member that is no context, or that gives no enumerator, is not an error: the search
    // is skipped and control falls to the source below.
    ComPtr<IJFeatureContext> inner;
    ComPtr<IEnumUnknown> elements;
    if (SUCCEEDED(pf::QueryAs(first.Get(), inner.ReleaseAndGetAddressOf())) &&
        SUCCEEDED(inner->Enumerate(elements.ReleaseAndGetAddressOf())) && elements) {
        ComPtr<IUnknown> element;
        // ReleaseAndGetAddressOf drops the reference to the previous element before the next one
        // is stored, so the loop holds one at a time.
        while (elements->Next(1, element.ReleaseAndGetAddressOf(), nullptr) == S_OK && element) {
            ComPtr<IJSmartBoss2d> boss2d;
            if (SUCCEEDED(pf::QueryAs(element.Get(), boss2d.ReleaseAndGetAddressOf())))
                return boss2d->GetData(out);
        }
    }
    static const char* const kFunction = "GetSmartBoss2dData";
    // The second way. Each step reports its own text, so the report shows which link between
    // profile and record was broken.
    ComPtr<IJSmartBoss2dSource> source;
    HRESULT hr = pf::QueryAs(static_cast<IUnknown*>(profile), source.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return TB_REPORT(hr, "the profile gives no smart boss element", kFunction);
    ComPtr<IUnknown> element;
    hr = source->GetSmartBoss2d(element.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return TB_REPORT(hr, "the smart boss element cannot be had", kFunction);
    if (!element) return TB_REPORT(E_POINTER, "the smart boss element is missing", kFunction);
    ComPtr<IJSmartBoss2d> boss2d;
    hr = pf::QueryAs(element.Get(), boss2d.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return TB_REPORT(hr, "the element is no smart boss element", kFunction);
    hr = boss2d->GetData(out);
    if (FAILED(hr)) return TB_REPORT(hr, "the smart boss element's record cannot be read", kFunction);
    return hr;
}

// The recompute object lives for this one call, so nothing in its members carries over from one
// recompute to the next.
extern "C" HRESULT JMSmartBossAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    SmartBossRecompute f(SmartBossRecompute::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}

// Input 0 is the data object written to; inputs 1 to 11 are the values, and an absent one leaves
// its field as it was. One modified input is enough to have every value present written again.
extern "C" HRESULT JMPropsToSmartBossDataUpdateFunc(int count, AssocArg* inputs, IUnknown*, IJAssocOutput* output,
                                                    IUnknown**, void*) {
    static const char* const kFunction = "JMPropsToSmartBossDataUpdateFunc";
    if (HRESULT hr = tb::frame::CheckInputCount(count, kRelayInputs, kFunction, __FILE__, __LINE__); FAILED(hr))
        return hr;
    JIDREF* dataRef = tb::frame::SingleInput(inputs, count, 0);
    if (!dataRef || !output) return E_FAIL;
    bool modified = false;
    // The data object is counted too, so a change to it alone also brings the dimension values
    // back into it.
    for (int i = 0; i < count; ++i) modified = modified || Modified(tb::frame::SingleInput(inputs, count, i));
    if (!modified) return S_OK;
    // Recorded before the first setter runs, so that a failure to record leaves the data object
    // untouched.
    if (FAILED(pf::RecordOutput(output, dataRef->object, dataRef->iid))) return E_FAIL;
    ComPtr<IJSmartBossData> data;
    if (FAILED(QueryInput(dataRef, data.ReleaseAndGetAddressOf()))) return E_FAIL;
    using Setter = HRESULT (IJSmartBossData::*)(double);
    // Indexed by input number: input 4 goes to SetRibThickness, input 11 to SetRoundRadius. The
    // two null entries must not be called; the loop starts at 1 and branches off at 9 for that
    // reason. A new input needs its entry at the same position.
    static const Setter kSetters[kRelayInputs] = {
        nullptr,
        &IJSmartBossData::SetBossDiameter,
        &IJSmartBossData::SetHoleDiameter,
        &IJSmartBossData::SetHoleDepth,
        &IJSmartBossData::SetRibThickness,
        &IJSmartBossData::SetRibShoulder,
        &IJSmartBossData::SetRibOffset,
        &IJSmartBossData::SetRibGrade,
        &IJSmartBossData::SetRibTaperAngle,
        nullptr,  // the rib count, an integer
        &IJSmartBossData::SetDraftAngle,
        &IJSmartBossData::SetRoundRadius,
    };
    // Stays S_OK when no value input is present.
    HRESULT last = S_OK;
    for (int i = 1; i < kRelayInputs; ++i) {
        JIDREF* ref = tb::frame::SingleInput(inputs, count, i);
        if (!ref) continue;
        double value = 0.0;
        if (FAILED(pf::ReadValueInput(ref, &value))) return E_FAIL;
        if (i == kRelayRibCountInput) {
            // A count the integer cannot hold is no count.
            const double t = std::trunc(value);
            // The range is tested on the truncated value: 2147483647.5 becomes 2147483647 and
            // passes, while 2147483648 is refused. The test comes before the cast, which is
            // undefined for a double outside the range of int.
            if (!std::isfinite(t) || t < INT32_MIN || t > INT32_MAX) return E_FAIL;
            last = data->SetRibCount(static_cast<int>(t));
        } else {
            last = (data.Get()->*kSetters[i])(value);
        }
        // Stops at the first setter that fails; the values set before it stay in the data object.
        if (FAILED(last)) return E_FAIL;
    }
    return last;
}

// Brings the element's two diameters and rib count up to date with the data object, and writes the
// element only when one of them really differs.
extern "C" HRESULT JMSmartBossDataToSmartBoss2dUpdateFunc(int count, AssocArg* inputs, IUnknown*,
                                                          IJAssocOutput* output, IUnknown**, void*) {
    static const char* const kFunction = "JMSmartBossDataToSmartBoss2dUpdateFunc";
    const double tolerance = McGetDistanceTolerance();
    if (HRESULT hr = tb::frame::CheckInputCount(count, kElementInputs, kFunction, __FILE__, __LINE__); FAILED(hr))
        return hr;
    JIDREF* elementRef = tb::frame::SingleInput(inputs, count, 0);
    JIDREF* dataRef = tb::frame::SingleInput(inputs, count, 1);
    // Both inputs must have been recorded under exactly these interfaces; an object that merely
    // supports them is refused.
    if (!elementRef || !dataRef || elementRef->iid != IJSmartBoss2d::iid || dataRef->iid != IJSmartBossData::iid ||
        !output)
        return JM_E_RECOMPUTE_FAILED;
    if (!Modified(elementRef) && !Modified(dataRef)) return S_OK;
    ComPtr<IJSmartBoss2d> element;
    ComPtr<IJSmartBossData> data;
    if (FAILED(QueryInput(elementRef, element.ReleaseAndGetAddressOf())) ||
        FAILED(QueryInput(dataRef, data.ReleaseAndGetAddressOf())))
        return JM_E_RECOMPUTE_FAILED;
    double boss = 0.0, hole = 0.0;
    int holeStatus = 0, ribStatus = 0, ribCount = 0;
    data->GetBossDiameter(&boss);
    data->GetHoleStatus(&holeStatus);
    data->GetHoleDiameter(&hole);
    // A hole that is switched off reaches the element as diameter 0, whatever the data object
    // still holds: status 0 with diameter 5 gives 0.
    if (!holeStatus) hole = 0.0;
    data->GetRibStatus(&ribStatus);
    data->GetRibCount(&ribCount);
    // Likewise, ribs that are switched off give a count of 0.
    if (!ribStatus) ribCount = 0;
    SmartBoss2dData record{};
    // The current record is read first and written back with three fields replaced, so its other
    // fields, such as the rotation angle, survive the update.
    if (FAILED(element->GetData(&record))) return JM_E_RECOMPUTE_FAILED;
    // A value that is not a number differs from every other.
    const auto differs = [&](double a, double b) { return !(std::fabs(a - b) <= tolerance); };
    // Diameters are compared within the distance tolerance, the rib count exactly. When nothing
    // differs, no output is recorded and the element is not touched.
    if (differs(record.holeDiameter, hole) || differs(record.bossDiameter, boss) || record.ribCount != ribCount) {
        if (FAILED(pf::RecordOutput(output, elementRef->object, elementRef->iid))) return JM_E_RECOMPUTE_FAILED;
        record.holeDiameter = hole;
        record.bossDiameter = boss;
        record.ribCount = ribCount;
        if (FAILED(element->SetData(&record))) return JM_E_RECOMPUTE_FAILED;
    }
    return S_OK;
}

// Makes the members occurrences of the group feature in the order of the input list. The group and
// its members are rearranged only if the group is forced or a member is modified.
extern "C" HRESULT JMSMartBossGroupFeatureFunction(int count, AssocArg* inputs, IUnknown* context,
                                                   IJAssocOutput* output, IUnknown**, void*) {
    static const char* const kFunction = "JMSMartBossGroupFeatureFunction";
    if (HRESULT hr = tb::frame::CheckInputCount(count, kGroupInputs, kFunction, __FILE__, __LINE__); FAILED(hr))
        return hr;
    JIDREF* groupRef = tb::frame::SingleInput(inputs, count, 0);
    int n = 0;
    JIDREF* members = tb::frame::ListInput(inputs, count, kGroupMembersInput, &n);
    if (!groupRef || !members || n <= 0 || !output) return JM_E_RECOMPUTE_FAILED;
    bool modified = false;
    for (int i = 0; i < n; ++i) modified = modified || Modified(&members[i]);
    const bool forced = (groupRef->flags & (AssocArgForceCompute | AssocArgPatternForce)) != 0;
    if (!forced && !modified) {
        ComPtr<IJComputeContext> compute;
        JIDREF* reference = tb::frame::SingleInput(inputs, count, kGroupReferenceInput);
        if (FAILED(pf::QueryAs(context, compute.ReleaseAndGetAddressOf())) || !reference)
            return JM_E_RECOMPUTE_FAILED;
        // With nothing to recompute, the members stay where they are. The group is still recorded
        // as output, except when the reference input is a pattern member in this context.
        if (!pf::IsPatternMemberInContext(reference->object, compute.Get()) &&
            FAILED(pf::RecordOutput(output, groupRef->object, groupRef->iid)))
            return JM_E_RECOMPUTE_FAILED;
        return S_OK;
    }
    if (FAILED(pf::RecordOutput(output, groupRef->object, groupRef->iid))) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeature> group;
    ComPtr<IJFeatureContext> groupContext;
    if (FAILED(pf::QueryAs(groupRef->object, group.ReleaseAndGetAddressOf())) ||
        FAILED(pf::QueryAs(groupRef->object, groupContext.ReleaseAndGetAddressOf())))
        return JM_E_RECOMPUTE_FAILED;
    // COM guarantees a stable identity only for the IUnknown pointer, so this is the one used to
    // look the group up and to add it.
    ComPtr<IUnknown> groupUnknown;
    if (FAILED(groupRef->object->QueryInterface(IID_IUnknown, groupUnknown.AsOut())) || !groupUnknown)
        return JM_E_RECOMPUTE_FAILED;
    // Plain pointers without references of their own; the input list holds the objects during the
    // call.
    std::vector<IUnknown*> array;
    for (int i = 0; i < n; ++i) {
        if (!members[i].object) return JM_E_RECOMPUTE_FAILED;  // a null member
        array.push_back(members[i].object);
    }
    if (pf::PrepareObjectArray(array) < 0) return JM_E_RECOMPUTE_FAILED;
    // The domain of the members: the first that is not itself a feature.
    ComPtr<IUnknown> domain;
    for (IUnknown* m : array) {
        ComPtr<IUnknown> d;
        ComPtr<IJFeature> asFeature;
        if (SUCCEEDED(pf::GetFeatureDomain(m, d.ReleaseAndGetAddressOf())) && d &&
            FAILED(pf::QueryAs(d.Get(), asFeature.ReleaseAndGetAddressOf()))) {
            domain = d;
            break;
        }
    }
    // Without a domain there is nowhere to put the group. This is settled before any member is
    // taken out of its container.
    if (!domain) return JM_E_RECOMPUTE_FAILED;
    ComPtr<IJFeatureContext> domainContext;
    if (FAILED(pf::QueryAs(domain.Get(), domainContext.ReleaseAndGetAddressOf()))) return JM_E_RECOMPUTE_FAILED;
    // The group joins the part's features, and every member becomes one of
    // its occurrences: taken out of the container that holds it, or out of
    // the group's earlier occurrences.
    HRESULT status = group->PrepareUpdate(1);
    // The group is added only when the domain does not hold it yet, so a repeated update does not
    // add it twice.
    if (SUCCEEDED(status) && domainContext->Contains(groupUnknown.Get()) != S_OK)
        status = domainContext->AddObject(groupUnknown.Get(), 0);
    // The count matches the indices handed to AddOccurrence below: three members give {6, 3, 1, 0,
    // 0} and the indices 0, 1 and 2.
    const int record[5] = {kGroupRecordKind, n, kGroupRecordWord, 0, 0};
    if (SUCCEEDED(status)) status = group->SetPatternRecord(record);
    for (int i = 0; i < n && SUCCEEDED(status); ++i) {
        IUnknown* member = array[static_cast<size_t>(i)];
        // A member from elsewhere leaves its immediate container, or is simply added if it has
        // none. One already in the group is removed and added again, so that its index follows the
        // present input order.
        if (groupContext->Contains(member) != S_OK) {
            ComPtr<IJFeatureContext> container;
            if (SUCCEEDED(pf::ImmediateContainer(member, IJFeatureContext::iid, container.AsOut())) && container)
                status = container->RemoveObject(member);
        } else {
            status = group->RemoveOccurrence(member, 0);
        }
        if (SUCCEEDED(status)) status = group->AddOccurrence(member, i, 0, nullptr);
    }
    // Runs even when an earlier step failed, so an update begun with PrepareUpdate is still
    // finished; both statuses are tested afterwards.
    const HRESULT finished = pf::FinishPatternUpdate(groupUnknown.Get());
    if (FAILED(status) || FAILED(finished)) return JM_E_RECOMPUTE_FAILED;
    return S_OK;
}
