// The label weld feature: no geometry; edges of an existing weld bead are
// grouped on the bead body and the group receives one weld label record per
// member part, so that the edges carry the weld's members.
//
// Inputs: 0 the feature; 1 the weld feature owning the bead body; 2 the
// edges to label (topology inputs); 3 the member-part objects; 4 to 7 not
// read.
#include <tarnbrook/codes.h>
#include <tarnbrook/weld_interfaces.h>

#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformWeld.h"
#include "weld/LabelWeld.h"
#include "weld/WeldMembers.h"

namespace weld {

namespace {

constexpr const char* kLabelFunction = "JMLabelWeldMPartFeatureAssocFunction";
constexpr int kLabelInputs = 8;
constexpr int kInEdges = 2, kInMembers = 3;
constexpr int kBodiesOfWeld = 4;
constexpr int kStampWholeBody = 2, kStampEntity = 0;

// PrepareWork fills labelDomain_, entities_ and bead_, and Work reads them without checking them
// again. Work must therefore run only after PrepareWork has succeeded.
class LabelWeldFeature final : public WeldRecomputeFrame {
public:
    // The options are built once, on the first call, and shared by all later instances, so nothing
    // that depends on one recompute may go in here.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kLabelFunction;
            o.inputCount = kLabelInputs;
            o.countMismatchStatus = E_INVALIDARG;
            o.countMismatchError = kLabelStartingError;
            o.countMessageNameOnly = true;
            o.requireInput1 = true;
            o.resultKind = kResultKindUnset;
            o.recordNamingId = false;
            o.nameResult = false;
            o.postFlags = 0;
            o.failureIsRecomputeFailed = false;
            o.invalidInputError = kLabelStartingError;
            return o;
        }();
        return options;
    }
    LabelWeldFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                     void* pass)
        : WeldRecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    // This is 0 until PrepareWork has found the one body of the weld.
    int PartitionEntity() const override { return bead_; }
    HRESULT Work() override;

private:
    // Decides two things that must agree: whether member values are cleared as they are read, and
    // whether names are stamped on the whole bead or edge by edge.
    bool labelDomain_ = false;
    std::vector<int> entities_;
    int bead_ = 0;
};

HRESULT LabelWeldFeature::CheckInputs() {
    // Set before the first test, so a failure that picks no code of its own still has one to post.
    featureError_ = kLabelStartingError;
    int n = 0;
    if (!List(kInMembers, &n) || n <= 0) return Fail(kWeldErrorMemberMissing);
    return S_OK;
}

HRESULT LabelWeldFeature::PrepareWork() {
    // The domain's class has to be known before the members are read, because it sets clearValue
    // in the read rules.
    CLSID cls{};
    if (FAILED(pf::ObjectClassId(domain_.Get(), &cls))) return E_FAIL;
    labelDomain_ = cls == WeldLabelDomainClass;
    WeldMemberReadRules rules;
    rules.weldCode = kWeldCodeLabel;
    rules.errorAfterObject = kWeldErrorMemberUnread;
    rules.clearValue = labelDomain_;
    if (FAILED(ReadMemberParts(kInMembers, true, rules))) return E_FAIL;

    int n = 0;
    JIDREF* elements = List(kInEdges, &n);
    if (!elements || n <= 0) return Fail(kLabelEdgeUnusable);
    int empty = 0;
    for (int i = 0; i < n; ++i) {
        // An element without an object refuses the whole list, while one that merely resolves to
        // nothing is counted below and tolerated as long as another resolves.
        if (!elements[i].object) return Fail(kLabelEdgeUnusable);
        ComPtr<IUnknown> element;
        HRESULT hr = tb::frame::QueryOwn(&elements[i], element.ReleaseAndGetAddressOf());
        if (FAILED(hr)) {
            featureError_ = kLabelEdgeUnusable;
            return hr == E_POINTER ? E_FAIL : hr;
        }
        std::vector<int> found;
        if (pf::AskSelectionEntities(element.Get(), found) == S_OK && !found.empty()) {
            // Zero tags are dropped here, yet their element does not count as empty.
            for (int e : found)
                if (e) entities_.push_back(e);
        } else {
            ++empty;
        }
    }
    // Both tests are needed. With three elements of which two resolve to nothing and the third
    // yields only a zero tag, empty is 2 and passes the first test, but entities_ has nothing in
    // it.
    if (empty >= n || entities_.empty()) return Fail(kLabelNothingResolved);

    std::vector<int> bodies;
    HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), kBodiesOfWeld, bodies);
    if (FAILED(hr)) return hr;
    // Grouping and labelling work on one bead body, so a weld owning none or several is refused as
    // a fault of input 1.
    if (bodies.size() != 1) return Fail(kFeatureErrorInput1);
    bead_ = bodies[0];
    resultBody_ = bead_;
    // One bad edge refuses the feature. A negative label answer means the label could not be read
    // and is reported as an error; 0 means the edge has none and posts the feature error.
    for (int e : entities_) {
        if (pf::GetOwningBody(e) != bead_) return Fail(kLabelNotWeldLabelled);  // an edge of another body
        const int labelled = pf::AskWeldLabel(e);
        if (labelled < 0) {
            pf::ReportError(E_FAIL, "the weld label of an edge cannot be read", "LabelWeldAsfn", __LINE__,
                            kLabelFunction);
            return E_FAIL;
        }
        if (labelled == 0) return Fail(kLabelNotWeldLabelled);
    }
    // Asked only after all the edges have passed, so a refused edge list never reaches the bead.
    // Negative is an error, 0 a refusal, and a positive answer goes on to Work.
    const int applied = pf::ApplyWeldLabels(bead_);
    if (applied < 0) {
        pf::ReportError(E_FAIL, "the bead cannot take weld labels", "LabelWeldAsfn", __LINE__, kLabelFunction);
        return E_FAIL;
    }
    if (applied == 0) return Fail(kLabelBodyRefused);
    return S_OK;
}

HRESULT LabelWeldFeature::Work() {
    if (labelDomain_) {
        if (pf::PrepareWeldLabels(bead_) < 0 || FAILED(pf::StampNamesWithFeature(bead_, featureId_, kStampWholeBody)))
            return Fail(kLabelWriteFailed);
    } else {
        for (int e : entities_)
            if (FAILED(pf::StampNamesWithFeature(e, featureId_, kStampEntity))) return Fail(kLabelWriteFailed);
    }
    // The group has to exist before the loop below, since each member record is written onto it. A
    // zero tag counts as failure even when the status is 0.
    int group = 0;
    if (pf::GroupCreate(entities_, &group) != 0 || !group) return Fail(kLabelWriteFailed);
    // The record index is the member's position in members_, so the order in which the members
    // were read is the order of the records.
    for (std::size_t j = 0; j < members_.size(); ++j)
        if (WriteMemberLabelRecord(group, static_cast<int>(j), members_[j]) < 0) return Fail(kLabelWriteFailed);
    resultBody_ = bead_;
    return S_OK;
}

}  // namespace

}  // namespace weld

extern "C" HRESULT JMLabelWeldMPartFeatureAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                        IJAssocOutput* output, IUnknown** copy, void* pass) {
    weld::LabelWeldFeature feature(count, inputs, context, output, copy, pass);
    return feature.Run();
}
