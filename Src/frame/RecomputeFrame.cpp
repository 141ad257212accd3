#include "frame/RecomputeFrame.h"

#include "frame/FrameReport.h"
#include "frame/InputGuards.h"
#include "frame/KernelHelpers.h"

#include "frame/Platform.h"

#include <coreutil/errors.h>

#include <gmkernel/gm_geom.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace tb::frame {

namespace {

// The recompute running on this thread, for the reach its deeper steps
// declare.
thread_local RecomputeFrame* tRunning = nullptr;

class RunningFrame {
public:
    explicit RunningFrame(RecomputeFrame* frame) : previous_(tRunning) { tRunning = frame; }
    ~RunningFrame() { tRunning = previous_; }
    RunningFrame(const RunningFrame&) = delete;
    RunningFrame& operator=(const RunningFrame&) = delete;

private:
    RecomputeFrame* previous_;
};

constexpr int kBoxLow = 0, kBoxHigh = 3, kBoxAxes = 3;

bool FiniteBox(const GM_box_t& box) {
    return std::all_of(std::begin(box.coord), std::end(box.coord), [](double c) { return std::isfinite(c); });
}

// Whether box lies in outer grown by margin on every side.
bool BoxInside(const GM_box_t& box, const GM_box_t& outer, double margin) {
    for (int k = 0; k < kBoxAxes; ++k)
        if (box.coord[kBoxLow + k] < outer.coord[kBoxLow + k] - margin ||
            box.coord[kBoxHigh + k] > outer.coord[kBoxHigh + k] + margin)
            return false;
    return true;
}

void UniteBox(GM_box_t* into, bool* have, const GM_box_t& box) {
    if (!*have) {
        *into = box;
        *have = true;
        return;
    }
    for (int k = 0; k < kBoxAxes; ++k) {
        into->coord[kBoxLow + k] = std::min(into->coord[kBoxLow + k], box.coord[kBoxLow + k]);
        into->coord[kBoxHigh + k] = std::max(into->coord[kBoxHigh + k], box.coord[kBoxHigh + k]);
    }
}

// A solid is flat when its volume is no more than the precision times half
// its area (its mean thickness below the precision).
constexpr double kHalf = 0.5;

// Boxes are compared within a hundred times the session precision, or the
// precision of the body's loosest edge or vertex where that is larger: the
// kernel's own tolerance of a tight edge is ten times the session precision,
// and a box is found from the curves and surfaces, which lie within their
// edges' precision of each other.
constexpr double kBoxSlack = 100.0;

// The largest precision of the body's edges and vertices, at least the
// session's.
double LoosestPrecision(int body) {
    double loosest = pf::SessionPrecision();
    double p = 0.0;
    if (pf::BodyAskLoosestPrecision(body, &p) == 0 && std::isfinite(p)) loosest = std::max(loosest, p);
    return loosest;
}

// A volume is taken as unchanged within a skin of the session precision over
// the body's area, or a part in a thousand million of the volume where that
// is larger (the rounding of the mass properties of a large solid).
constexpr double kVolumeRelativeSlack = 1e-9;

// Room for the figures of a box in a report.
constexpr std::size_t kFiguresLength = 160;

}  // namespace

const char* ResultCheckName(ResultCheck check) {
    switch (check) {
        case ResultCheck::Passed: return "passed";
        case ResultCheck::Valid: return "valid body";
        case ResultCheck::ModelBox: return "finite box inside the model box";
        case ResultCheck::Volume: return "positive volume";
        case ResultCheck::Reach: return "inside the box the feature can reach";
    }
    return "unknown";
}

void DeclareReach(int body, double margin) {
    RecomputeFrame* frame = tRunning;
    if (!frame) return;
    GM_box_t box{};
    if (!body || pf::BodyFindBox(body, &box) != 0 || !FiniteBox(box) || !(margin >= 0.0) || !std::isfinite(margin)) {
        frame->reachUnknown_ = true;
        return;
    }
    for (int k = 0; k < kBoxAxes; ++k) {
        box.coord[kBoxLow + k] -= margin;
        box.coord[kBoxHigh + k] += margin;
    }
    UniteBox(&frame->reach_, &frame->haveReach_, box);
}

void DeclareReachBox(const GM_box_t& box) {
    RecomputeFrame* frame = tRunning;
    if (!frame) return;
    if (!FiniteBox(box)) {
        frame->reachUnknown_ = true;
        return;
    }
    UniteBox(&frame->reach_, &frame->haveReach_, box);
}

void DeclareReachBound(const GM_box_t& box, int featureError) {
    RecomputeFrame* frame = tRunning;
    if (!frame) return;
    if (!FiniteBox(box)) {
        frame->boundUnknown_ = true;
        return;
    }
    UniteBox(&frame->bound_, &frame->haveBound_, box);
    if (featureError) frame->boundError_ = featureError;
}

HRESULT CheckInputCount(int count, int expected, const char* function, const char* file, int line) {
    if (count == expected) return S_OK;
    std::string message = std::string("Wrong number of inputs to ") + function + "!";
    return HRerrEx(E_INVALIDARG, message.c_str(), file, line, function);
}

JIDREF* SingleInput(AssocArg* inputs, int count, int index) {
    if (!inputs || index < 0 || index >= count) return nullptr;
    JIDREF* ref = &inputs[index].ref;
    return ref->object ? ref : nullptr;
}

JIDREF* ListInput(AssocArg* inputs, int count, int index, int* elements) {
    if (elements) *elements = 0;
    if (!inputs || index < 0 || index >= count) return nullptr;
    const auto& list = inputs[index].list;
    if (list.count <= 0 || !list.elements) return nullptr;
    if (elements) *elements = list.count;
    return list.elements;
}

RecomputeFrame::RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs,
                               IUnknown* computeContext, IUnknown* output, IUnknown** propertyCopy,
                               void* passThrough)
    : options_(options), count_(count), inputs_(inputs), computeContext_(computeContext), output_(output),
      propertyCopy_(propertyCopy), passThrough_(passThrough), counted_(true),
      featureRef_(SingleInput(inputs, count, 0)),
      input1Ref_(options.readInput1 ? SingleInput(inputs, count, 1) : nullptr) {}

RecomputeFrame::RecomputeFrame(const RecomputeOptions& options, int count, AssocArg* inputs,
                               IUnknown* computeContext, IJAssocOutput* output, IUnknown** propertyCopy,
                               void* passThrough)
    : RecomputeFrame(options, count, inputs, computeContext, static_cast<IUnknown*>(output), propertyCopy,
                     passThrough) {}

RecomputeFrame::RecomputeFrame(const RecomputeOptions& options, JIDREF* feature, JIDREF* input1, IUnknown* output)
    : options_(options), count_(0), inputs_(nullptr), computeContext_(nullptr), output_(output),
      propertyCopy_(nullptr), passThrough_(nullptr), counted_(false), featureRef_(feature), input1Ref_(input1) {}

RecomputeFrame::~RecomputeFrame() = default;

HRESULT RecomputeFrame::CountMismatch() {
    if (!options_.postOnCountMismatch || options_.autoDimension) return options_.countMismatchStatus;
    HRESULT hr = E_INVALIDARG;
    Post(&hr, true);
    return options_.countMismatchStatus;
}

HRESULT RecomputeFrame::GetDomain(IUnknown** domain) { return pf::GetFeatureDomain(feature_.Get(), domain); }

// Steps 2 to 7: inputs, output, context, partition and bracket.
HRESULT RecomputeFrame::Begin() {
    JIDREF* in0 = featureRef_;
    if (options_.input1First && options_.requireInput1 && !options_.autoDimension && !input1Ref_) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    if (!in0 || !in0->object) {
        featureError_ = kFeatureErrorInput0;
        return E_FAIL;
    }
    if (FAILED(QueryOwn(in0, featureTyped_.ReleaseAndGetAddressOf())) ||
        FAILED(in0->object->QueryInterface(IID_IUnknown, feature_.AsOut())) || !feature_)
        return Fail(options_.input0QueryError ? options_.input0QueryError : kFeatureErrorInput0);
    if (JIDREF* in1 = input1Ref_) {
        if (FAILED(QueryOwn(in1, input1Typed_.ReleaseAndGetAddressOf())))
            return Fail(options_.input1QueryError ? options_.input1QueryError : kFeatureErrorInput1);
    } else if (options_.requireInput1 && !options_.autoDimension) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    if ((!options_.inputsAfterContext || options_.autoDimension) &&
        (FAILED(hr = CheckInputs()) || FAILED(hr = RecordOutput())))
        return hr;
    if (options_.autoDimension) return S_OK;

    // A part or feature whose context cannot be read gives the feature
    // nothing to work with.
    const int noContext = options_.invalidInputError;
    if (FAILED(GetDomain(domain_.ReleaseAndGetAddressOf())) || !domain_) return Fail(noContext);
    // The part's readiness is checked before its body is read.
    if (FAILED(pf::AskPartPartitionEntity(domain_.Get(), &targetEntity_)) || !targetEntity_) return Fail(noContext);
    if (FAILED(pf::GetFeatureId(feature_.Get(), &featureId_))) return Fail(noContext);
    if (FAILED(pf::GetFeatureVersion(feature_.Get(), &version_))) return Fail(noContext);
    if (options_.needFeatureType && FAILED(pf::GetFeatureType(feature_.Get(), &featureType_))) return Fail(noContext);
    if (options_.inputsAfterContext && (FAILED(hr = CheckInputs()) || FAILED(hr = RecordOutput()))) return hr;

    if (FAILED(hr = PrepareWork())) return hr;
    if (keepResult_) return S_OK;
    if (FAILED(pf::EnterFeatureContext(feature_.Get()))) return Fail(noContext);

    HRESULT opened = bracket_.Open(PartitionEntity());
    partition_ = bracket_.Partition();
    if (FAILED(opened)) {
        featureError_ = kFeatureErrorBracket;
        return E_FAIL;
    }
    NoteVolumeBefore();
    return S_OK;
}

// The part's solid as the work finds it, when the feature declared what its
// result does to it: its volume (removes or adds material) or the number of
// its solid pieces (changes faces only). The volume is the kernel's
// estimate: exact sums of closed-form figures where the faces have them,
// carried from the body's version before (so a change costs what it
// changed, not the whole part), and the same integration as the mass
// properties elsewhere.
void RecomputeFrame::NoteVolumeBefore() {
    effectBody_ = 0;
    if (effect_ == ResultEffect::Unstated || effect_ == ResultEffect::MakesSheetOrCurve) return;
    const int body = PartitionEntity();
    int type = 0;
    if (pf::BodyAskType(body, &type) != 0 || type != GM_BODY_type_solid) return;
    if (effect_ == ResultEffect::ChangesFacesOnly) {
        if (!SolidPieces(body, &piecesBefore_)) return;
    } else {
        double area = 0.0;
        if (pf::BodyEstimateVolumeAndArea(body, &volumeBefore_, &area) != 0 || !std::isfinite(volumeBefore_))
            return;
    }
    effectBody_ = body;
}

// The number of solid regions of a body; false when it cannot be read.
bool RecomputeFrame::SolidPieces(int body, int* pieces) {
    *pieces = 0;
    std::vector<int> regions;
    if (pf::BodyAskRegions(body, regions) != 0) return false;
    for (int r : regions) {
        bool solid = false;
        if (pf::RegionIsSolid(r, &solid) != 0) return false;
        if (solid) ++*pieces;
    }
    return true;
}

// The effect check. A feature that removes or adds material: the part's
// solid as the records post it (the body the work changed, else the first
// solid posted) whose volume did not move the way the feature declared, or
// did not move at all, is refused with the family's no-effect code. A
// feature that changes faces only: the part's body must stay a solid of as
// many pieces. A feature that makes a sheet or a curve: every body posted
// must be a sheet or a wire body, and one must be posted. A refused result
// leaves the part as it was.
HRESULT RecomputeFrame::CheckEffect() {
    if (effect_ == ResultEffect::MakesSheetOrCurve) return CheckSheetOrCurve();
    if (!effectBody_) return S_OK;
    const int n = RecordCount();
    if (n <= 0) return S_OK;
    std::unique_ptr<FeatureResultBody[]> records(new FeatureResultBody[static_cast<std::size_t>(n)]);
    FillRecords(records.get(), n);
    if (effect_ == ResultEffect::ChangesFacesOnly) return CheckFacesOnly(records.get(), n);
    int result = 0;
    for (int i = 0; i < n && result != effectBody_; ++i) {
        const int entity = records[i].resultEntity;
        int type = 0;
        if (entity && !result && pf::BodyAskType(entity, &type) == 0 && type == GM_BODY_type_solid) result = entity;
        if (entity == effectBody_) result = entity;
    }
    if (!result) return S_OK;
    const bool removes = effect_ == ResultEffect::RemovesMaterial;
    double after = 0.0, area = 0.0;
    if (pf::BodyEstimateVolumeAndArea(result, &after, &area) != 0 || !std::isfinite(after)) return S_OK;
    const double slack = std::max(pf::SessionPrecision() * area, kVolumeRelativeSlack * std::fabs(volumeBefore_));
    const double change = after - volumeBefore_;
    if (removes ? change < -slack : change > slack) return S_OK;
    char figures[kFiguresLength];
    std::snprintf(figures, sizeof figures, " (volume %.12g before, %.12g after)", volumeBefore_, after);
    const std::string message =
        std::string(removes ? "the result removes no material" : "the result adds no material") + figures;
    TB_REPORT(E_FAIL, message.c_str(), options_.function);
    featureError_ = noEffectError_         ? noEffectError_
                    : removes              ? kFeatureErrorCutoutMissesTarget
                                           : kFeatureErrorProtrusionMissesTarget;
    return E_FAIL;
}

// Changes faces only: the part's body as the records post it (or as the
// work left it) is still a solid of as many pieces as before. Refused with
// the family's no-effect code when it has one, else its invalid-result code.
HRESULT RecomputeFrame::CheckFacesOnly(const FeatureResultBody* records, int n) {
    int result = effectBody_;
    for (int i = 0; i < n; ++i) {
        const int entity = records[i].resultEntity;
        if (entity && entity != effectBody_ && pf::IsOfClass(entity, GM_CLASS_body)) {
            result = entity;
            break;
        }
    }
    int type = 0, pieces = 0;
    const char* why = nullptr;
    if (pf::BodyAskType(result, &type) != 0 || type != GM_BODY_type_solid)
        why = "the result of a face change is not a solid";
    else if (!SolidPieces(result, &pieces) || pieces != piecesBefore_)
        why = "the result of a face change has another number of solid pieces";
    if (!why) return S_OK;
    char figures[kFiguresLength];
    std::snprintf(figures, sizeof figures, " (%d before, %d after)", piecesBefore_, pieces);
    TB_REPORT(E_FAIL, (std::string(why) + figures).c_str(), options_.function);
    featureError_ = noEffectError_ ? noEffectError_ : options_.invalidResultError;
    return E_FAIL;
}

// Makes a sheet or a curve: at least one body is posted, and none is a
// solid (or a body of nothing).
HRESULT RecomputeFrame::CheckSheetOrCurve() {
    const int n = RecordCount();
    std::unique_ptr<FeatureResultBody[]> records;
    if (n > 0) {
        records.reset(new FeatureResultBody[static_cast<std::size_t>(n)]);
        FillRecords(records.get(), n);
    }
    int bodies = 0;
    const char* why = nullptr;
    for (int i = 0; i < n && !why; ++i) {
        int type = 0;
        const int entity = records[i].resultEntity;
        if (!entity || !pf::IsOfClass(entity, GM_CLASS_body)) continue;
        ++bodies;
        if (pf::BodyAskType(entity, &type) != 0 || (type != GM_BODY_type_sheet && type != GM_BODY_type_wire &&
                                                     type != GM_BODY_type_general))
            why = "the result is not a sheet or a curve";
    }
    if (!why && bodies == 0) why = "the result holds no sheet or curve";
    if (!why) return S_OK;
    TB_REPORT(E_FAIL, why, options_.function);
    featureError_ = noEffectError_ ? noEffectError_ : options_.invalidResultError;
    return E_FAIL;
}

// A failure must reach the host with a reason: one the feature did not give
// is reported as an assertion (the test programs fail the test that caused
// it) and posted as the family's invalid input.
void RecomputeFrame::GiveFailureAReason(HRESULT hr) {
    if (SUCCEEDED(hr) || featureError_ != 0) return;
    const std::string message = std::string(kFailureWithoutReason) + " in " + options_.function;
    if (HRassert(message.c_str(), __FILE__, __LINE__)) HRDebugBreak();
    featureError_ = options_.invalidInputError;
}

// The output argument is queried for its interface, never cast: a null or
// foreign object is a reported failure before anything is changed.
HRESULT RecomputeFrame::RecordOutput() {
    JIDREF* in0 = featureRef_;
    HRESULT hr = pf::RecordOutput(output_, in0->object, options_.outputIid ? *options_.outputIid : in0->iid);
    if (FAILED(hr)) {
        TB_REPORT(hr, output_ ? "the output argument is not an output interface" : "no output interface",
                  options_.function);
        return Fail(options_.invalidInputError);
    }
    return S_OK;
}

HRESULT RecomputeFrame::NameResult() {
    if (!options_.nameResult || !resultBody_) return S_OK;
    if (options_.validateNames) {
        bool valid = false;
        pf::ValidateBodyNames(domain_.Get(), resultBody_, &valid);
        if (!valid) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
    }
    if (FAILED(pf::NameResultBody(domain_.Get(), resultBody_, featureId_))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    return S_OK;
}

void RecomputeFrame::NoteFaceCountBefore(int body) { faceCountBefore_ = pf::BodyFaceCount(body); }

HRESULT RecomputeFrame::CheckNamedFaces() {
    if (faceCountBefore_ < 0 || featureError_ != 0 || !resultBody_) return S_OK;
    std::vector<int> faces;
    if (FAILED(pf::AskFacesOfFeature(resultBody_, featureId_, faces))) {
        featureError_ = kFeatureErrorNamedFacesNotFound;
        return E_FAIL;
    }
    if (faces.empty() && pf::BodyFaceCount(resultBody_) != faceCountBefore_) featureError_ = kFeatureErrorNamedFaceCountChanged;
    return S_OK;
}

ResultCheck RecomputeFrame::CheckResultBody(int body) const {
    int type = 0;
    if (pf::BodyAskType(body, &type) != 0) return ResultCheck::Passed;  // not a body: nothing of its own to check
    if (type == GM_BODY_type_empty || type == GM_BODY_type_minimum) return ResultCheck::Passed;
    const bool solid = type == GM_BODY_type_solid;
    if (solid || type == GM_BODY_type_sheet) {
        int faults = 0;
        if (pf::BodyCheck(body, &faults) != 0 || faults != 0) return ResultCheck::Valid;
    }
    const double precision = pf::SessionPrecision();
    // A box is as close as the edges lie to their curves and surfaces: the
    // limits are met within the body's loosest precision. A box inside a
    // limit within the session's slack is inside it within any larger one,
    // so the loosest precision (a pass over every edge and vertex) is read
    // only when a box is not: every answer is the one the loosest
    // precision would give.
    double slack = kBoxSlack * precision;
    bool slackLoosest = false;
    const auto inside = [&](const GM_box_t& b, const GM_box_t& limit) {
        if (BoxInside(b, limit, slack)) return true;
        if (slackLoosest) return false;
        slackLoosest = true;
        slack = std::max(slack, LoosestPrecision(body));
        return BoxInside(b, limit, slack);
    };
    const GM_box_t model{{-GM_SIZE_BOX, -GM_SIZE_BOX, -GM_SIZE_BOX, GM_SIZE_BOX, GM_SIZE_BOX, GM_SIZE_BOX}};
    // A box sure to hold the body, cheap on curved faces, settles every
    // limit when it lies within them; the exact box is measured only when
    // it does not.
    GM_box_t loose{};
    const bool looseInside = pf::BodyFindEnclosingBox(body, &loose) == 0 && FiniteBox(loose) &&
                             inside(loose, model) && (!haveReach_ || reachUnknown_ || inside(loose, reach_)) &&
                             (!haveBound_ || boundUnknown_ || inside(loose, bound_));
    GM_box_t box{};
    if (!looseInside) {
        if (pf::BodyFindBox(body, &box) != 0 || !FiniteBox(box)) return ResultCheck::ModelBox;
        if (!inside(box, model)) return ResultCheck::ModelBox;
    }
    if (solid) {
        // Only whether the solid encloses anything is asked here: a
        // fixed-order estimate tells that as well as the exact figure.
        double volume = 0.0, area = 0.0;
        if (pf::BodyEstimateVolumeAndArea(body, &volume, &area) != 0 || !std::isfinite(volume) ||
            !(volume > precision * kHalf * area))
            return ResultCheck::Volume;
    }
    if (looseInside) return ResultCheck::Passed;
    if (haveReach_ && !reachUnknown_ && !inside(box, reach_)) return ResultCheck::Reach;
    if (haveBound_ && !boundUnknown_ && !inside(box, bound_)) {
        beyondBound_ = true;
        return ResultCheck::Reach;
    }
    return ResultCheck::Passed;
}

// Every body the records post passes the result check; a test may have a
// fault put into the first one (see pf::ApplyArmedResultFault).
HRESULT RecomputeFrame::CheckPostedBodies() {
    const int n = RecordCount();
    if (n <= 0) return S_OK;
    std::unique_ptr<FeatureResultBody[]> records(new FeatureResultBody[static_cast<std::size_t>(n)]);
    FillRecords(records.get(), n);
    std::vector<int> bodies;
    for (int i = 0; i < n; ++i) {
        const int entity = records[i].resultEntity;
        if (entity && std::find(bodies.begin(), bodies.end(), entity) == bodies.end()) bodies.push_back(entity);
    }
    bool faultPut = false;
    beyondBound_ = false;
    const int startMark = bracket_.StartMark();
    for (int body : bodies) {
        if (!faultPut) pf::ApplyArmedResultFault(body, &faultPut);
        // A body the work left with the shape the bracket found it in (an
        // attribute or a name added, nothing else) was checked when it got
        // that shape: its check costs nothing new, whatever its size.
        if (startMark && pf::BodyUnchangedSince(body, startMark)) continue;
        const ResultCheck failed = CheckResultBody(body);
        if (failed == ResultCheck::Passed) continue;
        std::string message = std::string("the result body fails the check: ") + ResultCheckName(failed);
        GM_box_t box{};
        if (pf::BodyFindBox(body, &box) == 0) {
            char figures[kFiguresLength];
            std::snprintf(figures, sizeof figures, " (box %.9g %.9g %.9g to %.9g %.9g %.9g", box.coord[0],
                          box.coord[1], box.coord[2], box.coord[3], box.coord[4], box.coord[5]);
            message += figures;
            if (failed == ResultCheck::Reach) {
                const GM_box_t& r = beyondBound_ ? bound_ : reach_;
                std::snprintf(figures, sizeof figures, "; %s %.9g %.9g %.9g to %.9g %.9g %.9g",
                              beyondBound_ ? "bound" : "reach", r.coord[0], r.coord[1], r.coord[2], r.coord[3],
                              r.coord[4], r.coord[5]);
                message += figures;
            }
            message += ")";
        }
        TB_REPORT(E_FAIL, message.c_str(), options_.function);
        featureError_ = beyondBound_ && boundError_ ? boundError_ : options_.invalidResultError;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT RecomputeFrame::CheckResult() {
    if (options_.debugName && resultBody_) pf::DebugCheckBody(resultBody_, options_.debugName);
    return S_OK;
}

void RecomputeFrame::FillRecords(FeatureResultBody* records, int count) {
    if (count < 1) return;
    records[0].resultEntity = resultBody_;
    records[0].resultKind = options_.resultKind;
    if (options_.recordNamingId) records[0].SetNamingId(featureId_);
}

HRESULT RecomputeFrame::FinalStatus(HRESULT hr) {
    return (FAILED(hr) && options_.failureIsRecomputeFailed) ? JM_E_RECOMPUTE_FAILED : hr;
}

// Step 11: the bracket is closed and the previous partition made current
// again on every path once they were taken.
void RecomputeFrame::Close(HRESULT* hr) {
    bracket_.Close();
    if (kernelStatus_ != 0 && featureError_ == 0) {
        featureError_ = pf::FeatureErrorFromKernelError(kernelStatus_);
        if (SUCCEEDED(*hr)) *hr = E_FAIL;
    }
}

// Step 12: one posting on every path.
void RecomputeFrame::Post(HRESULT* hr, bool asConstructed) {
    if (!post_) return;
    const int n = RecordCount();
    std::unique_ptr<FeatureResultBody[]> records;
    if (n > 0) {
        records.reset(new FeatureResultBody[static_cast<std::size_t>(n)]);
        if (!asConstructed) FillRecords(records.get(), n);
    }
    pf::PostFeatureResult(hr, input1Typed_.Get(), featureTyped_.Get(), n, records.get(), bracket_.EndMark(),
                          asConstructed ? (options_.countMismatchError ? options_.countMismatchError
                                                                       : options_.invalidInputError)
                                        : featureError_,
                          options_.postFlags);
}

HRESULT RecomputeFrame::Run(const char* callerFile, int callerLine) {
    if (counted_ && count_ != options_.inputCount) {
        if (options_.countMessageNameOnly)
            HRerrEx(E_INVALIDARG, (std::string(options_.function) + "!").c_str(), callerFile, callerLine,
                    options_.function);
        else
            CheckInputCount(count_, options_.inputCount, options_.function, callerFile, callerLine);
        return CountMismatch();
    }
    // Every entity and target the feature's inputs give lies in its own part.
    pf::OwnPartScope ownPart(featureRef_ ? featureRef_->object : nullptr);
    RunningFrame running(this);
    HRESULT hr = Begin();
    if (options_.autoDimension) {
        if (SUCCEEDED(hr)) hr = AutoDimension();
        return FinalStatus(hr);
    }
    if (SUCCEEDED(hr) && !keepResult_) {
        hr = Work();
        // A feature error set by a successful work is a warning: the result
        // is still checked and named.
        if (SUCCEEDED(hr) && kernelStatus_ == 0) {
            hr = CheckPostedBodies();
            if (SUCCEEDED(hr)) hr = CheckEffect();
            if (SUCCEEDED(hr)) hr = NameResult();
            if (SUCCEEDED(hr)) hr = CheckNamedFaces();
            if (SUCCEEDED(hr)) hr = CheckResult();
        }
    }
    Cleanup(hr);
    Close(&hr);
    GiveFailureAReason(hr);
    Post(&hr, false);
    return FinalStatus(hr);
}

}  // namespace tb::frame

extern "C" int IsStandardCFunctionConvertedToNewSyntax() { return 1; }

extern "C" HRESULT GetInterfaceFromLPJIDREF(JIDREF* reference, const IID* iid, void** out) {
    static const char* const kFn = "GetInterfaceFromLPJIDREF";
    if (out) *out = nullptr;
    if (!reference || !reference->object) return TB_REPORT(E_POINTER, "no object", kFn);
    if (!iid || !out) return TB_REPORT(E_POINTER, nullptr, kFn);
    HRESULT hr = reference->object->QueryInterface(*iid, out);
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
    if (!*out) return TB_REPORT(E_POINTER, "query gave no interface", kFn);
    return hr;
}
