// The draft features: the current draft (12 inputs: face sets with their
// angles, a draw side, a draft plane, second angles of split drafts, the
// parting geometry and the option values) and the legacy draft (7 inputs,
// tapering about its draft plane and deciding the draw sense from the
// faces); both taper through the draft worker and post one result record per
// drafted body.

#include <coreutil/stopwatch.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "extrude/Draft.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/FrameReport.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"

namespace {

using tb::frame::HeldInterfaces;
using tb::frame::QueryOwn;
using tb::frame::RecomputeFrame;
using tb::frame::RecomputeOptions;

// Radians. ReadSets refuses angles below this, and since the test is signed, a negative angle
// counts as too small as well. The auto-dimension uses the same limit to decide whether its second
// leg is turned at all.
constexpr double kMinAngle = 1e-11;
// Draw sides arrive as doubles holding whole numbers, so both codes are compared exactly, with no
// tolerance. The draft features turn them into directionMode_, and the auto-dimension turns them
// into the sign of its rotation.
constexpr double kAlongNormal = 5.0;
constexpr double kAgainstNormal = 4.0;

ExtentProfilePlane PlaneOf(const HostPlaneRecord& r) {
    ExtentProfilePlane p{};
    p.origin = tagGPosition{r.origin[0], r.origin[1], r.origin[2]};
    p.normal = tagGUnitVector{r.normal[0], r.normal[1], r.normal[2]};
    p.xDirection = tagGUnitVector{r.xDirection[0], r.xDirection[1], r.xDirection[2]};
    p.ints[0] = r.value0;
    p.ints[1] = r.value1;
    p.flags[0] = r.flag0;
    p.flags[1] = r.flag1;
    return p;
}

// Both features run with the same frame settings and differ only in the function name and the
// number of inputs expected.
RecomputeOptions DraftOptions(const char* function, int inputs) {
    RecomputeOptions o;
    o.function = function;
    o.inputCount = inputs;
    o.postOnCountMismatch = true;  // with no records: nothing was read yet
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    // the draw side, plane, angles and face sets are read once the output is
    // recorded and the context (version, domain, naming id) is known
    o.inputsAfterContext = true;
    o.resultKind = 0;
    o.recordNamingId = false;
    return o;
}

// What both draft features share: reading the draw side, the plane, the
// angles and the face sets; tapering through the worker; naming every
// drafted body; one record per body; the error-status notice.
class DraftFrame : public RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    // Draw side (input 4) and draft plane (input 5).
    HRESULT ReadSideAndPlane() {
        // Must run before Draft or the legacy side test, because both read the plane_ filled here.
        // A value other than the two draw side codes is refused rather than mapped to a default.
        double side = 0.0;
        JIDREF* in4 = Input(4);
        if (!in4 || FAILED(pf::ReadValueInput(in4, &side))) return Fail(kDraftErrorDrawSideMissing);
        if (side == kAlongNormal)
            directionMode_ = 1;
        else if (side == kAgainstNormal)
            directionMode_ = 0;
        else
            return Fail(kDraftErrorDrawSideValue);
        JIDREF* in5 = Input(5);
        IUnknown* planeObject = nullptr;
        if (!in5 || FAILED(QueryOwn(in5, &planeObject))) return Fail(kDraftErrorPlaneMissing);
        // The object is handed to held_ before the next call can fail, so the returns below have
        // nothing to clean up.
        held_.Keep(planeObject);
        HostPlaneRecord record{};
        if (FAILED(pf::ReadRefPlane(planeObject, &record))) return Fail(kDraftErrorPlaneUnreadable);
        plane_ = PlaneOf(record);
        return S_OK;
    }

    // Angles (input 2, and input 6 for split drafts) and face sets (input 3).
    HRESULT ReadSets(bool split, bool plainAngleCheck) {
        // The lists are matched by index: angle i, second angle i and face set i describe one
        // DraftFaceSet. All angles are read before any face set is resolved, so an angle error is
        // reported ahead of a face error.
        int nAngles = 0, nSets = 0, nSecond = 0;
        JIDREF* angles = List(2, &nAngles);
        JIDREF* faceSets = List(3, &nSets);
        JIDREF* second = split ? List(6, &nSecond) : nullptr;
        // An empty angle list is refused here too, so from this point there is at least one set.
        // The second list has to match in length only for a split draft; otherwise it isn't read
        // and secondAngle stays 0.
        if (nAngles == 0 || nAngles != nSets || (split && nSecond != nSets)) return Fail(kDraftErrorCountMismatch);
        // The nothrow form returns null when memory runs out, which lets the failure leave as a
        // feature error code instead of an exception.
        sets_.reset(new (std::nothrow) DraftFaceSet[static_cast<std::size_t>(nSets)]);
        if (!sets_) return Fail(kDraftErrorNoMemory);
        setCount_ = nSets;
        for (int i = 0; i < nSets; ++i) {
            DraftFaceSet& set = sets_[static_cast<std::size_t>(i)];
            // An angle that is no finite number tapers nothing: refused as
            // unreadable before anything changes.
            if (FAILED(pf::ReadValueInput(&angles[i], &set.angle)) || !std::isfinite(set.angle))
                return Fail(kDraftErrorAngleUnreadable);
            if (split) {
                if (FAILED(pf::ReadValueInput(&second[i], &set.secondAngle)) || !std::isfinite(set.secondAngle))
                    return Fail(kDraftErrorAngleUnreadable);
                // One side of a split may stay untapered: angles 0 and 0.05 pass, while 0 and 0
                // are refused because neither side would change.
                if (set.angle < kMinAngle && set.secondAngle < kMinAngle) return Fail(kDraftErrorAngleTooSmall);
            } else if (plainAngleCheck && set.angle < kMinAngle) {
                return Fail(kDraftErrorAngleTooSmall);
            }
        }
        // Wrong contents are only noted during the loop and reported after it, so a later set that
        // can't be read at all returns its own error first.
        bool notFaces = false;
        for (int i = 0; i < nSets; ++i) {
            IUnknown* proxy = nullptr;
            std::vector<int> entities;
            if (FAILED(QueryOwn(&faceSets[i], &proxy))) return Fail(kDraftErrorFaceSetUnreadable);
            held_.Keep(proxy);
            // A set whose references resolve to nothing, or to faces of
            // another part, holds no faces of this part.
            const HRESULT read = pf::AskSelectionEntities(proxy, entities);
            // These two results aren't read errors. They leave the entity list empty, so the set
            // ends up reported as holding no faces instead of as unreadable.
            if (FAILED(read) && read != E_NOT_FOUND && read != pf::kForeignInput)
                return Fail(kDraftErrorFaceSetUnreadable);
            if (entities.empty()) notFaces = true;
            // A partly found set is still drafted with the faces that remain. The flag becomes a
            // warning in Draft, once the taper has succeeded.
            if (pf::IsPartlyFound(read)) facesLost_ = true;
            for (int e : entities) {
                if (!pf::IsOfClass(e, GM_CLASS_face)) {
                    notFaces = true;
                    continue;
                }
                sets_[static_cast<std::size_t>(i)].faces.Add(e);
                allFaces_.Add(e);
                // The bodies come from the faces, not from an input of their own. The owner of the
                // first face lands at index 0, which Draft passes to the worker and
                // PartitionEntity uses for the bracket.
                bodies_.Add(pf::GetOwningBody(e));
            }
        }
        if (notFaces) return Fail(kDraftErrorFaceSetNotFaces);
        return S_OK;
    }

    // The draft inside the bracket.
    // A drafted face turns about its pivot: no point of a body moves farther
    // than the body's diagonal times the tangent of the largest angle.
    void DeclareDraftReach() const {
        // Takes the steepest of all angles on either side and applies it to each body. For a 3 by
        // 4 by 12 box the diagonal is 13, so an angle of 0.1 (tangent about 0.1003) gives a reach
        // of about 1.304 plus the margin. A secondAngle that wasn't read is 0 and adds nothing.
        double tangent = 0.0;
        for (int i = 0; i < setCount_; ++i) {
            const DraftFaceSet& set = sets_[static_cast<std::size_t>(i)];
            tangent = std::max({tangent, std::fabs(std::tan(set.angle)), std::fabs(std::tan(set.secondAngle))});
        }
        for (int i = 0; i < bodies_.Count(); ++i) {
            GM_box_t box{};
            // A body whose box can't be found gets no declared reach; the draft itself still goes
            // ahead.
            if (!bodies_[i] || pf::BodyFindBox(bodies_[i], &box) != 0) continue;
            const double diagonal = std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1],
                                               box.coord[5] - box.coord[2]);
            tb::frame::DeclareReach(bodies_[i], diagonal * tangent + tb::frame::kLocalReachMargin);
        }
    }

    // Common last step of both features' Work. The reach is declared before the worker runs
    // because it is measured on the boxes of the undrafted bodies. One worker call receives all
    // the sets, together with the first body.
    HRESULT Draft(TAG_LIST* parting, int kind, int split, int step, int reverse) {
        watch_.StartLocalTiming();
        DeclareDraftReach();
        const int err = JMApplyDraftToFaces(domain_.Get(), bodies_[0], setCount_, sets_.get(), &plane_,
                                            directionMode_, parting, kind, split, step, featureId_, reverse,
                                            static_cast<unsigned int>(version_), nullptr);
        // The raw kernel error is kept next to the feature error derived from it, so both are
        // available once E_FAIL has been returned.
        if (err != 0) {
            kernelStatus_ = err;
            featureError_ = pf::FeatureErrorFromKernelError(err);
            return E_FAIL;
        }
        watch_.StopLocalTiming();
        watch_.LogTimes();
        // The warning gives way to a feature error that is already set, and it doesn't change the
        // S_OK result.
        if (facesLost_ && featureError_ == 0) featureError_ = kDraftWarningFacesLost;
        resultBody_ = bodies_[0];
        return S_OK;
    }

    HRESULT NameResult() override {
        for (int i = 0; i < bodies_.Count(); ++i) {
            if (!bodies_[i]) continue;
            if (FAILED(pf::NameResultBody(domain_.Get(), bodies_[i], featureId_))) return Fail(kFeatureErrorNaming);
        }
        return S_OK;
    }

    // Counts the valid entries only, matching FillRecords, which skips null bodies and packs the
    // rest without gaps. The two have to agree, or records would be left unfilled or bodies
    // dropped.
    int RecordCount() const override { return bodies_.ValidCount(); }

    void FillRecords(FeatureResultBody* records, int count) override {
        int k = 0;
        for (int i = 0; i < bodies_.Count() && k < count; ++i)
            if (bodies_[i]) records[k++].resultEntity = bodies_[i];
    }

    // The notice goes out before the base class settles the final status, and only for this one
    // error code.
    HRESULT FinalStatus(HRESULT hr) override {
        if (featureError_ == kDraftErrorStatusNotice) pf::TellFeatureErrorStatus(feature_.Get(), featureError_, 0);
        return RecomputeFrame::FinalStatus(hr);
    }

    // Depends on ReadSets having filled bodies_. Both features call it after their face sets are
    // read, so a draft without any body stops before Work.
    HRESULT NoBodies() {
        if (bodies_.ValidCount() == 0) return E_INVALIDARG;  // no feature error of its own
        watch_.SetFeature(feature_.Get());
        return S_OK;
    }

    // The domain of the feature that owns the body (input 1).
    HRESULT GetDomain(IUnknown** domain) override {
        JIDREF* in1 = Input(1);
        return in1 ? pf::GetFeatureDomain(in1->object, domain) : E_FAIL;
    }

    // The bracket is opened on the partition of the first drafted body.
    int PartitionEntity() const override { return bodies_.ValidCount() ? bodies_[0] : targetEntity_; }

    HeldInterfaces held_;
    JMLocalFeatureStopWatch watch_;
    ExtentProfilePlane plane_{};
    // 1 drafts along the plane normal, 0 against it; set from input 4.
    int directionMode_ = 1;
    // Holds setCount_ entries, allocated once in ReadSets. The current draft may still swap the
    // two angles of each entry afterwards.
    std::unique_ptr<DraftFaceSet[]> sets_;
    int setCount_ = 0;
    // The faces of all sets together, in input order; the legacy draft decides its draw sense from
    // them.
    TAG_LIST allFaces_;
    bool facesLost_ = false;  // a face set found only some of its faces
    TAG_LIST bodies_;
};

// ---- the current draft ----------------------------------------------------------------

class DraftFeature final : public DraftFrame {
public:
    using DraftFrame::DraftFrame;

protected:
    // The order matters: the options come before the sets because the split code decides whether
    // second angles are read, and the angle swap comes after the sets because it works on the
    // values read.
    HRESULT CheckInputs() override {
        if (HRESULT hr = ReadSideAndPlane(); FAILED(hr)) return hr;
        // option values: parting kind, draft type, angle order
        int nOptions = 0;
        JIDREF* options = List(8, &nOptions);
        // Used position by position when the option list is short or absent: a list with one entry
        // sets the parting kind and leaves the other two at these defaults.
        int values[3] = {kPartingPlane, kDraftNone, kAngleOrderAsGiven};
        // Each entry is read, so an unreadable one fails the feature even beyond the third, though
        // only the first three are used.
        for (int i = 0; i < nOptions; ++i) {
            int code = 0;
            if (FAILED(pf::ReadCodeInput(&options[i], &code))) return Fail(kDraftErrorOptionUnreadable);
            if (i < 3) values[i] = code;
        }
        // A parting kind outside the four known codes falls back to the draft plane instead of
        // failing.
        kind_ = (values[0] >= kPartingPlane && values[0] <= kPartingCurve) ? values[0] : kPartingPlane;
        // Split and step are taken from the same option value, so at most one of them is active.
        // An unknown draft type leaves both at kDraftNone, which gives a plain draft.
        split_ = values[1] == kDraftSplit ? kDraftSplit : kDraftNone;
        step_ = (values[1] == kDraftStep || values[1] == kDraftStepNormalEdges) ? values[1] : kDraftNone;
        const bool swapped = values[2] == kAngleOrderSwapped;
        if (HRESULT hr = ReadSets(split_ == kDraftSplit, true); FAILED(hr)) return hr;
        // Only step drafts name their parting entities through this table, so a missing table
        // stops them here, before the model changes; other drafts never ask for it.
        if (step_ != kDraftNone) {
            if (FAILED(pf::GetFeatureMonikerTable(domain_.Get(), feature_.Get(), table_.ReleaseAndGetAddressOf())) ||
                !table_)
                return E_FAIL;
        }
        // The parting input is optional. Without it parting_ stays empty and the worker has the
        // draft plane to go by.
        if (JIDREF* in7 = Input(7)) {
            IUnknown* proxy = nullptr;
            std::vector<int> refs;
            if (FAILED(QueryOwn(in7, &proxy))) return Fail(kDraftErrorPartingMissing);
            held_.Keep(proxy);
            const HRESULT read = pf::AskSelectionEntities(proxy, refs);
            // As with the face sets, references that weren't found aren't a read error here; the
            // empty list is reported as an empty parting on the next line.
            if (FAILED(read) && read != E_NOT_FOUND && read != pf::kForeignInput)
                return Fail(kDraftErrorPartingMissing);
            if (refs.empty()) return Fail(kDraftErrorPartingEmpty);
            // References that no longer exist, or parting edges that are no
            // edges, part nothing.
            for (int r : refs)
                if (!pf::IsEntity(r) || (kind_ == kPartingEdges && !pf::IsOfClass(r, GM_CLASS_edge)))
                    return Fail(kDraftErrorPartingEmpty);
            for (int r : refs) parting_.Add(r);
            // Failing to find the owning feature is tolerated: partingFeature_ stays null and Work
            // then leaves out the naming of the parting entities.
            if (SUCCEEDED(pf::AskOwningFeature(proxy, partingFeature_.ReleaseAndGetAddressOf())) && partingFeature_)
                pf::GetFeatureDomain(partingFeature_.Get(), partingDomain_.ReleaseAndGetAddressOf());
        }
        // Example: a split set with angles 0.05 and 0.1 becomes 0.1 and 0.05. A step draft has no
        // second angle read, so 0.05 and 0 become 0 and 0.05, which moves its one angle to the
        // other side. Plain drafts ignore the option.
        if (swapped && (split_ == kDraftSplit || step_ != kDraftNone))
            for (int i = 0; i < setCount_; ++i) std::swap(sets_[i].angle, sets_[i].secondAngle);
        return NoBodies();
    }

    HRESULT Work() override {
        // The parting entities get their attributes before the taper, while the references read in
        // CheckInputs still stand for the undrafted model. NameResult later deletes the temporary
        // tokens from the same list.
        if (step_ != kDraftNone && table_ && partingFeature_) {
            if (FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), partingFeature_.Get(),
                                                                partingDomain_.Get(), &parting_)))
                return Fail(kFeatureErrorNaming);
        }
        return Draft(&parting_, kind_, split_, step_, 0);
    }

    HRESULT NameResult() override {
        if (HRESULT hr = DraftFrame::NameResult(); FAILED(hr)) return hr;
        if (step_ != kDraftNone)
            for (int i = 0; i < parting_.Count(); ++i)
                if (parting_[i] && pf::IsEntity(parting_[i])) JMDeleteTemporaryAttributeTokens(parting_[i]);
        return S_OK;
    }

private:
    int kind_ = kPartingPlane;
    int split_ = kDraftNone;
    int step_ = kDraftNone;
    TAG_LIST parting_;
    ComPtr<IUnknown> table_;
    ComPtr<IUnknown> partingFeature_;
    ComPtr<IUnknown> partingDomain_;
};

// ---- the legacy draft -------------------------------------------------------------------

class LegacyDraftFeature final : public DraftFrame {
public:
    using DraftFrame::DraftFrame;

protected:
    // The side test comes last because it needs both plane_ and allFaces_, and it is only worth
    // its modelling work when there is a body to draft.
    HRESULT CheckInputs() override {
        if (HRESULT hr = ReadSideAndPlane(); FAILED(hr)) return hr;
        if (HRESULT hr = ReadSets(false, true); FAILED(hr)) return hr;
        if (HRESULT hr = NoBodies(); FAILED(hr)) return hr;
        reverse_ = IsDraftPlaneReversedForFaces(&plane_, &allFaces_);
        return S_OK;
    }

    HRESULT Work() override {
        // The empty list with kPartingPlane makes the worker taper about plane_ alone. The sense
        // found from the faces goes in as the reverse argument, which the current draft leaves at
        // 0.
        TAG_LIST none;
        return Draft(&none, kPartingPlane, kDraftNone, kDraftNone, reverse_);
    }

private:
    int reverse_ = 0;
};

const RecomputeOptions kDraftOptions = DraftOptions("JMAddDraftAssocFuntionEx", 12);
const RecomputeOptions kLegacyOptions = DraftOptions("JMAddDraftAssocFuntion", 7);

}  // namespace

extern "C" HRESULT JMAddDraftAssocFuntionEx(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    // All state of a recompute lives in this local object, so nothing carries over from one call
    // to the next.
    DraftFeature f(kDraftOptions, count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}

extern "C" HRESULT JMAddDraftAssocFuntion(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough) {
    LegacyDraftFeature f(kLegacyOptions, count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}

// Picks one face to stand for all of them, intersects its surface with the draft plane, and
// compares the plane normal with the direction between a point of the face and the nearest point
// on the first intersection curve. Whatever can't be evaluated gives 0, not reversed.
int IsDraftPlaneReversedForFaces(const ExtentProfilePlane* plane, TAG_LIST* faces) {
    if (!plane || !faces) return 0;
    int face = 0, firstFace = 0;
    for (int i = 0; i < faces->Count(); ++i) {
        const int f = (*faces)[i];
        if (!f || !pf::IsOfClass(f, GM_CLASS_face)) continue;
        int surface = 0;
        if (pf::FaceAskOrientedSurface(f, &surface, nullptr) != GM_ERR_OK) return 0;
        // The first planar face wins, wherever it stands in the list. The first face of any kind
        // is kept only as a fallback for sets without a planar one.
        if (!firstFace) firstFace = f;
        if (pf::IsOfClass(surface, GM_CLASS_plane)) {
            face = f;
            break;
        }
    }
    if (!face) face = firstFace;
    if (!face) return 0;
    pf::ReadOnlyBracket bracket;
    if (FAILED(bracket.Open(face))) return 0;
    int result = 0;
    pf::TempEntity planeEntity, surfaceCopy;
    int surface = 0;
    tagGPosition q{};
    std::vector<pf::BoundedCurve> curves;
    // The chain stops at the first step that fails. A surface that doesn't meet the plane, such as
    // a planar face parallel to it, yields no curves and so also ends with 0.
    if (pf::PlaneCreate(plane->origin, plane->normal, plane->xDirection, planeEntity.Out()) == GM_ERR_OK &&
        pf::EvaluateFaceAtPosition(face, nullptr, &surface, &q, nullptr) == GM_ERR_OK &&
        pf::Copy(surface, surfaceCopy.Out()) == GM_ERR_OK &&
        pf::SurfIntersectSurf(surfaceCopy.Tag(), planeEntity.Tag(), curves) == GM_ERR_OK && !curves.empty()) {
        tagGPosition c{};
        if (pf::GeomNearestPoint(curves.front().curve, q, &c) == GM_ERR_OK) {
            const tagGVector qc = McPositionDifference(c, q);
            const tagGVector minusN = McMakeVector(-plane->normal.x, -plane->normal.y, -plane->normal.z);
            // The constant is a right angle. A difference of 5 along the plane normal makes an
            // angle of pi with the reversed normal and gives 1; the same length against the normal
            // makes an angle of 0 and leaves 0. The length test keeps a face point lying on the
            // curve from being measured with a zero vector.
            if (McVectorLength(qc) > 0 && McAngleBetween(minusN, qc) > 1.5707963267948966) result = 1;
        }
    }
    return result;  // the bracket discards every change as it closes
}

// ---- the angular auto-dimension ---------------------------------------------------------

namespace {

constexpr int kDimensionProfile = 20;
constexpr int kDimensionProfileReversedSide = 21;
constexpr int kDimensionKindFlipped = 13;
constexpr double kOneThird = 0.3333333333333333;
const char* const kAutoDimension = "JMCreateAngularAutoDimensionForDraft";

// Decides how the inputs are read: for these kinds input 2 is a profile and input 5 a direction
// code; for the others they are the draft plane and the parting geometry.
bool ProfileForm(int dimensionKind) {
    return dimensionKind == kDimensionProfile || dimensionKind == kDimensionProfileReversedSide;
}

tagGVector Scaled(const tagGUnitVector& u, double s) { return McMakeVector(u.x * s, u.y * s, u.z * s); }

// The pivot line and dimension leg of a profile-based dimension.
HRESULT ProfileLines(IUnknown* profile, int directionFlag, GcLineRecord* pivot, GcLineRecord* leg) {
    if (!profile) return E_INVALIDARG;
    HostPlaneRecord plane{};
    if (FAILED(pf::ReadProfilePlane(profile, &plane))) return E_FAIL;
    HostProfileGeometry* geometry = nullptr;
    if (FAILED(pf::AskProfileGeometry(profile, &geometry)) || !geometry) return E_FAIL;
    tagGPosition start{};
    tagGUnitVector tangent{};
    HRESULT hr = pf::AskProfileStart(geometry, &start, &tangent);
    // Length of both lines when the profile has no elements or its leg length can't be computed.
    double end = 0.01;
    double extent = 0.0;
    if (SUCCEEDED(hr) && geometry->count > 0 && pf::ProfileLegLength(geometry, &extent) == GC_STATUS_OK) end = extent;
    // Freed before the start point's status is checked, so the failing path releases the geometry
    // too.
    pf::FreeProfileGeometry(geometry);
    if (FAILED(hr)) return E_FAIL;
    tagGUnitVector normal{plane.normal[0], plane.normal[1], plane.normal[2]};
    // Only the code 1 turns the leg around; other values, including the caller's default of 2,
    // keep the profile plane's normal.
    if (directionFlag == 1) normal = McNegateUnitVector(normal);
    *pivot = GcLineRecord{start, tangent, 0.0, end};
    *leg = GcLineRecord{start, normal, 0.0, end};
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMFreeDraftPivotCurve(GcGeometryHandle pivotCurve) {
    // The handle comes in by value, so the caller's copy still carries its record after this call
    // and must not be used or freed again.
    return pf::FreeGeometryRecord(&pivotCurve) != 0 ? E_FAIL : S_OK;
}

HRESULT JMCreateAutoDimDataForAddDraft(IUnknown* faceSet, IUnknown* parting, IUnknown* plane, double angleSign,
                                       double angle, int partingKind, int angleOrder, int dimensionKind,
                                       IUnknown* profile, int directionFlag, GcArcRecord* arc,
                                       HostPlaneRecord* dimensionPlane, int draftType) {
    // The outputs are written only after the last step that can fail, so a caller sees either a
    // complete arc and plane or its own values untouched.
    if (!arc || !dimensionPlane || !std::isfinite(angle) || !std::isfinite(angleSign)) return E_INVALIDARG;
    GcLineRecord pivot{}, leg{};
    GcGeometryHandle pivotCurve{nullptr, 0, 0};
    // Releases the pivot curve on each return below. The profile form never fills the handle, and
    // its null record makes the destructor do nothing.
    struct FreeOnExit {
        GcGeometryHandle* h;
        ~FreeOnExit() {
            if (h->record) JMFreeDraftPivotCurve(*h);
        }
    } freeOnExit{&pivotCurve};
    if (ProfileForm(dimensionKind)) {
        if (HRESULT hr = ProfileLines(profile, directionFlag, &pivot, &leg); FAILED(hr)) return hr;
    } else {
        int side = 1;
        if (FAILED(JMGetDraftPivotCurve(plane, parting, faceSet, partingKind, draftType, &pivot, &leg, &pivotCurve,
                                        &side)))
            return E_FAIL;
        const bool twoSided = draftType == kDraftSplit || draftType == kDraftStep || draftType == kDraftStepNormalEdges;
        // Reversals are counted so that two cancel out: a split draft with swapped angles and the
        // flipped dimension kind gets 2 and keeps its leg direction, while either one alone
        // reverses it. One-sided drafts ignore both and follow the side flag of the pivot curve.
        int flips = 0;
        if (twoSided) {
            if (angleOrder == kAngleOrderSwapped) ++flips;
            if (dimensionKind == kDimensionKindFlipped) ++flips;
        } else if (side == 0) {
            ++flips;
        }
        if (flips % 2) leg.direction = McNegateUnitVector(leg.direction);
    }
    // The second leg is the first one turned about the pivot direction through the leg's own start
    // point, so both legs share that point. At or below the minimum angle it stays on top of the
    // first.
    GcLineRecord rotated = leg;
    if (angle > kMinAngle) {
        const GTransform t = McMakeRotationAboutLine(angleSign * angle, pivot.direction, leg.point);
        if (pf::TransformLineRecord(t, &rotated) != GC_STATUS_OK) return E_FAIL;
    }
    // The arc sits at a third of the leg's length: a leg running from 0 to 0.03 gives a radius of
    // 0.01. Points a and b lie at that distance on the unturned and the turned leg.
    const double r = std::abs(leg.end - leg.start) * kOneThird;
    const tagGPosition a = McPositionPlusVector(leg.point, Scaled(leg.direction, r));
    const tagGPosition b = McPositionPlusVector(rotated.point, Scaled(rotated.direction, r));
    GcArcRecord made{};
    if (pf::MakeArc(leg.point, pivot.direction, a, b, &made) != GC_STATUS_OK) return E_FAIL;
    double pa = 0.0, pb = 0.0;
    if (pf::ArcParamOfPoint(made, a, &pa) != GC_STATUS_OK || pf::ArcParamOfPoint(made, b, &pb) != GC_STATUS_OK)
        return E_FAIL;
    // The arc has to span the draft angle, not the rest of the circle. With a positive sign b lies
    // ahead of a in the turning sense and the arc runs from a to b; with a negative sign b lies
    // behind, so the ends are exchanged.
    made.startAngle = angleSign >= 0.0 ? pa : pb;
    made.endAngle = angleSign >= 0.0 ? pb : pa;
    *arc = made;
    // The dimension's plane is the one both legs lie in: its normal is the pivot direction, its
    // origin the common point of the legs, and its x axis runs parallel to the unturned leg.
    HostPlaneRecord p{};
    p.origin[0] = leg.point.x, p.origin[1] = leg.point.y, p.origin[2] = leg.point.z;
    p.normal[0] = pivot.direction.x, p.normal[1] = pivot.direction.y, p.normal[2] = pivot.direction.z;
    const tagGVector toA = McPositionDifference(leg.point, a);
    const tagGUnitVector x = McMakeUnitVector(toA.x, toA.y, toA.z);
    p.xDirection[0] = x.x, p.xDirection[1] = x.y, p.xDirection[2] = x.z;
    p.flag0 = 0;
    *dimensionPlane = p;
    return S_OK;
}

extern "C" HRESULT JMCreateAngularAutoDimensionForDraft(int count, AssocArg* inputs, IUnknown* context,
                                                        IJAssocOutput* output, IUnknown**, void*) {
    (void)context;
    if (FAILED(tb::frame::CheckInputCount(count, 9, kAutoDimension, __FILE__, __LINE__))) return E_INVALIDARG;
    JIDREF* in0 = tb::frame::SingleInput(inputs, count, 0);
    JIDREF* in2 = tb::frame::SingleInput(inputs, count, 2);
    JIDREF* in4 = tb::frame::SingleInput(inputs, count, 4);
    if (!in0 || !in2 || !in4 || !output) return JM_E_RECOMPUTE_FAILED;
    bool modified = false;
    // Absent inputs are skipped, but one whose parent failed stops the dimension before anything
    // is computed from it.
    for (int i = 1; i <= 5; ++i) {
        JIDREF* in = tb::frame::SingleInput(inputs, count, i);
        if (!in) continue;
        if (in->flags & AssocArgParentFailed) return JM_E_RECOMPUTE_FAILED;
        modified = modified || (in->flags & AssocArgModified);
    }
    // With no change and no forced compute the existing arc is kept as it is, and no output is
    // recorded.
    if (!(in0->flags & AssocArgForceCompute) && !modified) return S_OK;

    // the dimension kind: an integer carried in the object word of input 8
    const auto word = reinterpret_cast<std::intptr_t>(inputs[8].ref.object);
    // The word is as wide as a pointer, so the range is checked before narrowing; otherwise a
    // large value could be cut down to a valid kind. The word is used as a number and never
    // dereferenced.
    if (word < INT32_MIN || word > INT32_MAX) return TB_REPORT(E_INVALIDARG, "dimension kind out of range", kAutoDimension);
    const int dimensionKind = static_cast<int>(word);

    HeldInterfaces held;
    ComPtr<IJArc> arcOut;
    if (FAILED(pf::QueryAs(in0->object, arcOut.ReleaseAndGetAddressOf())) || !arcOut) return E_NOINTERFACE;
    IUnknown* second = nullptr;
    if (FAILED(QueryOwn(in2, &second))) return E_NOINTERFACE;
    held.Keep(second);
    IUnknown* profile = ProfileForm(dimensionKind) ? second : nullptr;
    IUnknown* plane = ProfileForm(dimensionKind) ? nullptr : second;

    // Kind 21 reads the draw side the other way round: code 4 gives -1 for kind 20 but 1 for kind
    // 21, where code 5 gives -1. A missing or unreadable draw side keeps 1.
    double sign = 1.0;
    if (JIDREF* in3 = tb::frame::SingleInput(inputs, count, 3)) {
        double v = 0.0;
        if (SUCCEEDED(pf::ReadValueInput(in3, &v)) &&
            v == (dimensionKind == kDimensionProfileReversedSide ? kAlongNormal : kAgainstNormal))
            sign = -1.0;
    }
    double angle = 0.0;
    if (FAILED(pf::ReadValueInput(in4, &angle))) return E_FAIL;
    // The same positions and defaults as in DraftFeature::CheckInputs, so the dimension follows
    // the options of the draft. Here the codes are passed on as read, without the fallback for
    // unknown ones.
    int values[3] = {kPartingPlane, kDraftNone, kAngleOrderAsGiven};
    int nOptions = 0;
    JIDREF* options = tb::frame::ListInput(inputs, count, 6, &nOptions);
    for (int i = 0; i < nOptions; ++i) {
        int code = 0;
        if (FAILED(pf::ReadCodeInput(&options[i], &code))) return E_FAIL;
        if (i < 3) values[i] = code;
    }
    IUnknown* faceSet = nullptr;
    if (JIDREF* in1 = tb::frame::SingleInput(inputs, count, 1)) {
        if (FAILED(QueryOwn(in1, &faceSet))) return E_NOINTERFACE;
        held.Keep(faceSet);
    }
    IUnknown* parting = nullptr;
    int directionFlag = 2;
    if (JIDREF* in5 = tb::frame::SingleInput(inputs, count, 5)) {
        // A direction code that can't be read keeps the default, whereas a parting object that
        // can't be queried fails the dimension.
        if (ProfileForm(dimensionKind)) {
            int code = 0;
            if (SUCCEEDED(pf::ReadCodeInput(in5, &code))) directionFlag = code;
        } else {
            if (FAILED(QueryOwn(in5, &parting))) return E_NOINTERFACE;
            held.Keep(parting);
        }
    }
    GcArcRecord arc{};
    HostPlaneRecord dimensionPlane{};
    // The option values go in out of order: values[0] is the parting kind, values[2] the angle
    // order, and values[1], the draft type, comes last.
    if (FAILED(JMCreateAutoDimDataForAddDraft(faceSet, parting, plane, sign, angle, values[0], values[2],
                                              dimensionKind, profile, directionFlag, &arc, &dimensionPlane,
                                              values[1])))
        return E_FAIL;
    HostArcRecord hostArc{};
    hostArc.center[0] = arc.center.x, hostArc.center[1] = arc.center.y, hostArc.center[2] = arc.center.z;
    hostArc.normal[0] = arc.normal.x, hostArc.normal[1] = arc.normal.y, hostArc.normal[2] = arc.normal.z;
    hostArc.xDirection[0] = arc.xDirection.x, hostArc.xDirection[1] = arc.xDirection.y;
    hostArc.xDirection[2] = arc.xDirection.z;
    hostArc.radius = arc.radius;
    hostArc.startAngle = arc.startAngle;
    hostArc.endAngle = arc.endAngle;
    // Everything is computed before the first write, so a failed calculation leaves the dimension
    // object as it was. The output is recorded only after both the arc and its plane have been
    // written.
    if (FAILED(pf::WriteArc(in0->object, hostArc)) || FAILED(pf::WritePlane(in0->object, dimensionPlane)) ||
        FAILED(pf::RecordOutput(output, in0->object, in0->iid)))
        return E_FAIL;
    return S_OK;
}
