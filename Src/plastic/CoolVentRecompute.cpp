// The cool vent's recompute: the boundary profile turned into a named wire,
// the region of the part under it found, and the opening cut through the
// part along the profile's normal, bridged by rib and spar bars, its walls
// drafted and its edges rounded.
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "extrude/EndTreatments.h"
#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"
#include "frame/PlatformVent.h"
#include "frame/RecomputeFrame.h"
#include "blend/Rounds.h"
#include "plastic/CoolVent.h"

namespace {

constexpr int kVentInputs = 28;
constexpr int kVentInputBoundary = 3;
constexpr int kVentInputRibs = 4;
constexpr int kVentInputRibFirst = 5;  // thickness, offset, depth, extension
constexpr int kVentInputSpars = 9;
constexpr int kVentInputSparFirst = 10;
constexpr int kVentInputExtent = 14;
constexpr int kVentInputSide = 15;
constexpr int kVentInputDistance = 16;
constexpr int kVentInputDraftSwitch = 17;
constexpr int kVentInputDraftAngle = 18;
constexpr int kVentInputReference = 19;
constexpr int kVentInputDirection = 20;
constexpr int kVentInputRoundSwitch = 21;
constexpr int kVentInputRadius = 22;
constexpr int kVentMemberValues = 4;
// The round pipeline's code of its caller.
constexpr int kVentRoundCaller = 119;
// The relative accuracy of the volumes that tell whether the cut took
// anything away.
constexpr double kVentVolumeAccuracy = 1e-9;
// The host's code of a switch that is on, and of a selector that is set.
constexpr int kVentSelectorSet = 5;
constexpr double kVentTaperTolerance = 1e-6;
constexpr int kVentSwitchOn = 26;
// Feature errors of absent inputs.
constexpr int kVentErrorDistanceAbsent = 17;
constexpr int kVentErrorDistanceUnreadable = 18;
constexpr int kVentErrorExtentAbsent = 19;
constexpr int kVentErrorSideAbsent = 21;
constexpr int kVentErrorRibValueAbsent = 3556;   // 3556 to 3559: thickness, offset, depth, extension
constexpr int kVentErrorSparValueAbsent = 3560;  // 3560 to 3563
constexpr int kVentErrorSwitchAbsent = 3564;     // 3564 to 3569: inputs 17 to 22 in order
// A region depth measured from boxes is enlarged by this factor, and the
// member offset by as much where it adds to the bars' sweep.
constexpr double kVentDepthGrowth = 1.1;

// The four values of a member family, in input order.
struct MemberValues {
    double thickness = 0.0, offset = 0.0, depth = 0.0, extension = 0.0;
};

tb::frame::RecomputeOptions VentOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMCoolVentAssocFunction";
    o.inputCount = kVentInputs;
    o.countMismatchError = kFeatureErrorNone;
    o.requireInput1 = true;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    return o;
}

class CoolVentRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = VentOptions();
        return o;
    }

private:
    HRESULT ReadValue(int index, int absentError, double* value) {
        JIDREF* ref = Input(index);
        if (!ref || !ref->object) return Fail(absentError);
        return pf::ReadValueInput(ref, value);
    }
    HRESULT ReadCode(int index, int absentError, int* code) {
        double v = 0.0;
        if (HRESULT hr = ReadValue(index, absentError, &v); FAILED(hr)) return hr;
        if (!std::isfinite(v)) return Fail(absentError);
        *code = static_cast<int>(std::trunc(v));
        return S_OK;
    }
    // A rib or spar list: its chains, then its four values when it has any.
    // A value that is not a usable size (not finite; a thickness or depth
    // not above 0; a negative extension) is refused with the code of its
    // input.
    HRESULT ReadMembers(int listIndex, int noChainError, int firstValue, int firstValueError, VentChains& chains,
                        MemberValues* values) {
        int n = 0;
        JIDREF* elements = List(listIndex, &n);
        if (n == 0) return S_OK;
        if (HRESULT hr = JMCoolVentCollectEdgeChains(elements, n, &featureError_, chains); FAILED(hr)) return hr;
        if (chains.empty()) return Fail(noChainError);
        double* slots[kVentMemberValues] = {&values->thickness, &values->offset, &values->depth, &values->extension};
        for (int i = 0; i < kVentMemberValues; ++i)
            if (HRESULT hr = ReadValue(firstValue + i, firstValueError + i, slots[i]); FAILED(hr)) return hr;
        if (!std::isfinite(values->thickness) || !(values->thickness > 0.0)) return Fail(firstValueError);
        if (!std::isfinite(values->offset)) return Fail(firstValueError + 1);
        if (!std::isfinite(values->depth) || !(values->depth > 0.0)) return Fail(firstValueError + 2);
        if (!std::isfinite(values->extension) || values->extension < 0.0) return Fail(firstValueError + 3);
        return S_OK;
    }
    HRESULT CheckInputs() override { return Coded(ReadInputs()); }
    HRESULT PrepareWork() override { return Coded(Prepare()); }
    HRESULT Work() override { return Coded(CutOpening()); }

    HRESULT ReadInputs() {
        int n = 0;
        JIDREF* boundary = List(kVentInputBoundary, &n);
        if (n == 0 || !boundary) return Fail(kVentErrorNoBoundary);
        boundary_ = boundary[0].object;
        if (HRESULT hr = ReadMembers(kVentInputRibs, kVentErrorNoRibChain, kVentInputRibFirst,
                                     kVentErrorRibValueAbsent, ribs_, &ribValues_);
            FAILED(hr))
            return hr;
        if (HRESULT hr = ReadMembers(kVentInputSpars, kVentErrorNoSparChain, kVentInputSparFirst,
                                     kVentErrorSparValueAbsent, spars_, &sparValues_);
            FAILED(hr))
            return hr;
        if (HRESULT hr = ReadCode(kVentInputExtent, kVentErrorExtentAbsent, &extent_); FAILED(hr)) return hr;
        if (HRESULT hr = ReadCode(kVentInputSide, kVentErrorSideAbsent, &side_); FAILED(hr)) return hr;
        if (HRESULT hr = ReadBoundary(); FAILED(hr)) return hr;
        if (extent_ == kExtentFinite || extent_ == kExtentFiniteDirected) {
            JIDREF* ref = Input(kVentInputDistance);
            if (!ref || !ref->object) return Fail(kVentErrorDistanceAbsent);
            if (extent_ == kExtentFinite) {
                if (FAILED(pf::ReadValueInput(ref, &distance_))) return Fail(kVentErrorDistanceUnreadable);
            } else {
                tagGUnitVector along{};
                if (FAILED(pf::ReadDirectedDistance(ref->object, &distance_, &along)))
                    return Fail(kVentErrorDistanceUnreadable);
                const double dot = along.x * plane_.normal[0] + along.y * plane_.normal[1] + along.z * plane_.normal[2];
                const int side = std::fabs(dot - 1.0) <= McGetAngularTolerance() ? kSideRight : kSideLeft;
                if (side != side_) {
                    side_ = side;
                    JIDREF* sideRef = Input(kVentInputSide);
                    if (FAILED(pf::WriteValue(sideRef->object, double(side_)))) return E_FAIL;
                }
            }
            if (!std::isfinite(distance_) || !(distance_ > 0.0)) return Fail(kVentErrorDistanceUnreadable);
        }
        int code = 0;
        if (HRESULT hr = ReadCode(kVentInputDraftSwitch, kVentErrorSwitchAbsent, &code); FAILED(hr)) return hr;
        if (code == kVentSwitchOn)
            if (HRESULT hr = ReadValue(kVentInputDraftAngle, kVentErrorSwitchAbsent + 1, &draftAngle_); FAILED(hr))
                return hr;
        if (draftAngle_ > 0.0) {
            int reference = 0, direction = 0;
            if (HRESULT hr = ReadCode(kVentInputReference, kVentErrorSwitchAbsent + 2, &reference); FAILED(hr))
                return hr;
            if (HRESULT hr = ReadCode(kVentInputDirection, kVentErrorSwitchAbsent + 3, &direction); FAILED(hr))
                return hr;
            referenceSet_ = reference == kVentSelectorSet;
            directionSet_ = direction == kVentSelectorSet;
        }
        if (HRESULT hr = ReadCode(kVentInputRoundSwitch, kVentErrorSwitchAbsent + 4, &code); FAILED(hr)) return hr;
        if (code == kVentSwitchOn)
            if (HRESULT hr = ReadValue(kVentInputRadius, kVentErrorSwitchAbsent + 5, &radius_); FAILED(hr))
                return hr;
        if (!std::isfinite(draftAngle_) || !std::isfinite(radius_)) return Fail(kFeatureErrorGeneric);
        return S_OK;
    }
    // The boundary's edges, its profile's plane and whether it is one closed
    // chain.
    HRESULT ReadBoundary() {
        if (FAILED(pf::AskSelectionEntities(boundary_, boundaryEdges_)) || boundaryEdges_.empty())
            return Fail(kVentErrorBoundaryEdges);
        if (FAILED(pf::AskProxyNamingContext(boundary_, namingContext_.ReleaseAndGetAddressOf()))) return E_FAIL;
        ComPtr<IUnknown> owner;
        ComPtr<IJProfile> profile;
        if (FAILED(pf::ProxyOwningFeature(boundary_, owner.ReleaseAndGetAddressOf())) ||
            FAILED(pf::QueryAs(owner.Get(), profile.ReleaseAndGetAddressOf())) ||
            FAILED(pf::ReadProfilePlane(owner.Get(), &plane_)))
            return E_FAIL;
        // The selected elements must make one closed chain.
        if (FAILED(boundaryCurve_.Query(boundary_))) return E_FAIL;
        if (boundaryCurve_.Kind() != GcVentCurveClosed) return Fail(kVentErrorBoundaryCurve);
        return S_OK;
    }
    HRESULT Prepare() {
        std::vector<int> bodies;
        if (!input1Typed_ || FAILED(pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies)) ||
            bodies.size() != 1)
            return E_FAIL;
        partBody_ = bodies.front();
        return S_OK;
    }
    int PartitionEntity() const override { return partBody_; }
    HRESULT CutOpening() {
        TAG_LIST edges;
        for (const int e : boundaryEdges_) edges.Add(e);
        if (HRESULT hr = JMCoolVentMakeProfileWire(edges, namingContext_.Get(), featureId_, 1, wire_.Out());
            FAILED(hr))
            return hr;
        if (!wire_.Tag()) return Fail(kVentErrorBoundaryEdges);
        const double s = side_ == kSideRight ? 1.0 : -1.0;
        const tagGUnitVector direction{s * plane_.normal[0], s * plane_.normal[1], s * plane_.normal[2]};
        {
            // The search's sheets go with the mark: only its answers stay.
            pf::PartitionMark mark;
            if (mark.Make(partition_) != GM_ERR_OK) return E_FAIL;
            double depth = 0.0;
            const HRESULT hr =
                JMCoolVentFindRegionFaces(partBody_, wire_.Tag(), direction, &featureError_, regionFaces_, &depth);
            if (mark.Goto() != GM_ERR_OK) return E_FAIL;
            if (hr == kVentWholeShell) return Fail(kVentErrorWholeShell);
            if (FAILED(hr)) return hr;
            regionDepth_ = depth;
        }
        regionFaces_.Purge();
        if (HRESULT hr = BuildMembers(direction); FAILED(hr)) return hr;
        // The draft's reference: a copy of the part's faces under the boundary.
        if (draftAngle_ > 0.0) {
            if (regionFaces_.IsEmpty()) return Fail(kVentErrorRegionImprint);
            if (pf::KernelFaceMakeSheetBody(pf::TagsOf(regionFaces_), referenceSheet_.Out()) != GM_ERR_OK)
                return E_FAIL;
        }
        // A cut that takes nothing away is no opening (a tool that only
        // touches the part leaves its imprint behind).
        double volumeBefore = 0.0;
        if (pf::TopolEvalAmount(partBody_, kVentVolumeAccuracy, &volumeBefore) != GM_ERR_OK) return E_FAIL;
        // A vent of version 0 hands 0 on; a later one the versions the
        // settings give.
        int cutVersion = 0;
        if (version_ != 0 && FAILED(pf::QueryCoolVentSetting(pf::kVentSettingCut, &cutVersion))) return E_FAIL;
        ExtentProfilePlane plane = xp::ProfilePlaneOf(plane_);
        ExtentProfileFrame frame{};
        TreatmentValues none;
        pf::PartitionMark driverMark;
        const int side = side_ == kSideRight ? kSideRight : kSideLeft;
        int target = partBody_;
        int tool = wire_.Tag();
        int result = 0;
        if (extent_ == kExtentFinite || extent_ == kExtentFiniteDirected)
            result = QX_finite_linear(&target, &tool, &plane, &frame, side, distance_, tbx::kProfileSideSeveral, 0, 0,
                                      feature_.Get(), domain_.Get(), featureId_, driverMark.Slot(), &featureError_,
                                      cutVersion, 0, &none, &none);
        else if (extent_ == kExtentToNext || extent_ == kExtentThroughAll)
            result = QX_infinite_linear(&target, &tool, &plane, &frame, side, tbx::kProfileSideSeveral, extent_, 0, 0,
                                        feature_.Get(), domain_.Get(), featureId_, driverMark.Slot(), &featureError_,
                                        cutVersion, 0, &none, &none);
        else
            return Fail(kVentErrorExtentAbsent);
        if (!tool) wire_.Release();
        if (result != 0) {
            if (!featureError_) featureError_ = result;
            return E_FAIL;
        }
        if (target != partBody_) return Fail(kFeatureErrorGeneric);
        double volumeAfter = 0.0;
        if (pf::TopolEvalAmount(partBody_, kVentVolumeAccuracy, &volumeAfter) != GM_ERR_OK) return E_FAIL;
        if (!(volumeAfter < volumeBefore * (1.0 - kVentVolumeAccuracy))) return Fail(kFeatureErrorCutoutMissesTarget);
        resultBody_ = partBody_;
        // The opening's walls, before the bars join them.
        std::vector<int> walls, own;
        if (draftAngle_ > 0.0 && FAILED(VentWalls(walls, own))) return E_FAIL;
        if (HRESULT hr = UniteBars(); FAILED(hr)) return hr;
        if (draftAngle_ > 0.0)
            if (HRESULT hr = Draft(direction, walls, own); FAILED(hr)) return hr;
        if (pf::TopolDeleteRedundant(partBody_) != GM_ERR_OK) return E_FAIL;
        if (radius_ > 0.0)
            if (HRESULT hr = Round(); FAILED(hr)) return hr;
        // A warning of the round stands; otherwise whether every taper, or
        // only some, failed.
        if (!featureError_ && draftFailed_) featureError_ = draftApplied_ ? kVentErrorDraftPartly : kVentErrorDraftFailed;
        return S_OK;
    }
    // The faces of the vent's cut swept from the boundary's edges (walls),
    // and every face the cut named (own: the walls and a blind opening's
    // floor).
    HRESULT VentWalls(std::vector<int>& walls, std::vector<int>& own) {
        std::vector<int>& faces = own;
        ReObjectKey key{};
        if (FAILED(pf::AskFacesOfFeature(partBody_, featureId_, faces)) ||
            FAILED(pf::AskFeatureObjectKey(domain_.Get(), feature_.Get(), &key)))
            return E_FAIL;
        for (const int f : faces) {
            int kind = 0;
            if (FAILED(pf::ClassifyVentFace(f, &key, domain_.Get(), &kind))) return E_FAIL;
            if (kind == pf::kVentFaceSide) walls.push_back(f);
        }
        return S_OK;
    }
    // The rib and spar bars, fitted to the region under the boundary; they
    // are united with the part after the cut.
    HRESULT BuildMembers(const tagGUnitVector& direction) {
        if (ribs_.empty() && spars_.empty()) return S_OK;
        if (regionFaces_.IsEmpty()) return Fail(kVentErrorRegionImprint);
        double depth = regionDepth_ * kVentDepthGrowth;
        if (!(regionDepth_ > 0.0)) {
            GM_box_t box{};
            if (pf::AskThroughAllDistanceBox(wire_.Tag(), partBody_, &depth, &box) != GM_ERR_OK ||
                !std::isfinite(depth) || !(depth > 0.0))
                return E_FAIL;
        }
        const std::vector<int> faces = pf::TagsOf(regionFaces_);
        auto family = [&](const VentChains& chains, const MemberValues& v, bool ribs) -> HRESULT {
            if (chains.empty()) return S_OK;
            VentMemberInputs in;
            in.boundaryBody = wire_.Tag();
            in.domain = domain_.Get();
            in.partBody = partBody_;
            in.regionFaces = &faces;
            in.direction = direction;
            in.sweepLength = std::fabs(v.offset) * kVentDepthGrowth + depth + v.extension + v.depth;
            in.offset = v.offset;
            in.depth = v.depth;
            in.thickness = v.thickness;
            in.extension = v.extension;
            in.featureId = featureId_;
            in.ribs = ribs;
            in.draftAngle = draftAngle_;
            in.draftReferenceSet = referenceSet_;
            in.draftDirectionSet = directionSet_;
            TAG_LIST made;
            bool failed = false;
            const HRESULT hr = JMCoolVentBuildMemberBodies(chains, in, &featureError_, made, &failed);
            for (int i = 0; i < made.Count(); ++i)
                if (made[i]) bars_.emplace_back(made[i]);
            if (SUCCEEDED(hr) && draftAngle_ > 0.0) (failed ? draftFailed_ : draftApplied_) = true;
            return hr;
        };
        if (HRESULT hr = family(ribs_, ribValues_, true); FAILED(hr)) return hr;
        return family(spars_, sparValues_, false);
    }
    // Every bar united with the part at once.
    HRESULT UniteBars() {
        if (bars_.empty()) return S_OK;
        std::vector<int> tools;
        for (const pf::TempEntity& b : bars_) tools.push_back(b.Tag());
        const GM_boolean_o10_t options =
            pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, true, false);
        const int err = pf::BodyBoolean2(partBody_, static_cast<int>(tools.size()), tools.data(), options);
        if (err != GM_ERR_OK) {
            if (!featureError_) featureError_ = pf::FeatureErrorFromKernelError(err);
            return E_FAIL;
        }
        for (pf::TempEntity& b : bars_) b.Release();
        bars_.clear();
        return S_OK;
    }
    // The opening's walls tapered by the draft angle, each about its edge on
    // the reference sheet (the reference selector set) or its edge off it.
    // A taper that fails is rolled back and noted.
    HRESULT Draft(const tagGUnitVector& ventDirection, std::vector<int> walls, const std::vector<int>& own) {
        walls.erase(std::remove_if(walls.begin(), walls.end(), [](int f) { return !pf::IsEntity(f); }), walls.end());
        std::vector<int> faces, references;
        for (const int f : walls) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges) != GM_ERR_OK) return E_FAIL;
            for (const int e : edges) {
                std::vector<int> sides;
                if (pf::EdgeAskFaces(e, sides) != GM_ERR_OK) return E_FAIL;
                if (sides.size() != 2) continue;
                const int other = sides[0] == f ? sides[1] : sides[0];
                // Only an edge the walls share with the part's own faces
                // holds a wall in place: the taper about a blind opening's
                // floor edges moves them with the wall.
                if (std::find(walls.begin(), walls.end(), other) != walls.end() ||
                    std::find(own.begin(), own.end(), other) != own.end())
                    continue;
                int curve = 0;
                GM_interval_t interval{};
                tagGPosition mid{};
                if (pf::EdgeAskCurve(e, &curve) != GM_ERR_OK || pf::EdgeFindInterval(e, &interval) != GM_ERR_OK ||
                    pf::CurveEval(curve, 0.5 * (interval.value[0] + interval.value[1]), &mid) != GM_ERR_OK)
                    return E_FAIL;
                const double at[3] = {mid.x, mid.y, mid.z};
                int where = GM_CLASSIFY_inside;
                if (pf::BodyContainsPoint(referenceSheet_.Tag(), at, &where) != GM_ERR_OK) return E_FAIL;
                if ((where == GM_CLASSIFY_on) != referenceSet_) continue;
                faces.push_back(f);
                references.push_back(e);
                break;
            }
        }
        tagGUnitVector d = ventDirection;
        if (referenceSet_ == directionSet_) d = {-d.x, -d.y, -d.z};
        pf::PartitionMark mark;
        if (mark.Make(partition_) != GM_ERR_OK) return E_FAIL;
        GM_track_r_t tracking{};
        GM_TOPOL_local_r_t report{};
        const int err = faces.empty() ? GM_ERR_general
                                      : pf::FaceTaper(faces, references, d, draftAngle_, kVentTaperTolerance,
                                                      tbx::TreatmentTaperOptions(), &tracking, &report);
        pf::FreeTrack(&tracking);
        if (err == GM_ERR_OK && report.status == GM_replace_done) {
            draftApplied_ = true;
            return S_OK;
        }
        if (mark.Goto() != GM_ERR_OK) return E_FAIL;
        draftFailed_ = true;
        return S_OK;
    }
    // The edges of the vent's own faces rounded. A round that fails or makes
    // no blend leaves the opening as cut, with a warning.
    HRESULT Round() {
        std::vector<int> faces;
        if (FAILED(pf::AskFacesOfFeature(partBody_, featureId_, faces))) return E_FAIL;
        TAG_LIST edges;
        for (const int f : faces) {
            std::vector<int> ids;
            if (pf::AskFeatureIds(f, ids) < 0) return E_FAIL;
            // A face that other features' names share is not the vent's alone.
            if (ids.size() > 1 && std::any_of(ids.begin(), ids.end(), [&](int id) { return id != featureId_; }))
                continue;
            std::vector<int> faceEdges;
            if (pf::FaceAskEdges(f, faceEdges) != GM_ERR_OK) return E_FAIL;
            for (const int e : faceEdges) edges.Add(e);
        }
        int roundVersion = 0;
        if (version_ != 0 && FAILED(pf::QueryCoolVentSetting(pf::kVentSettingRound, &roundVersion))) return E_FAIL;
        RoundOptions options;
        JMGetDefaultRoundOptions(&options);
        double kind = 1.0;
        int warning = 0;
        TAG_LIST blends;
        const HRESULT hr = JMApiRound(domain_.Get(), 1, &edges, &kind, &radius_, 0, nullptr, 0, nullptr, &options,
                                      partBody_, &featureError_, &warning, featureId_, roundVersion, kVentRoundCaller,
                                      0, nullptr, 0, nullptr, nullptr, &blends, nullptr, nullptr, nullptr);
        if (SUCCEEDED(hr) && warning) featureError_ = warning;
        else if (FAILED(hr) || blends.IsEmpty()) featureError_ = warning ? warning : kVentErrorNoRound;
        return S_OK;
    }
    void Cleanup(HRESULT) override {
        wire_.Reset();
        referenceSheet_.Reset();
        bars_.clear();
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = partBody_;
        records[0].resultKind = kResultKindUnset;
    }

    IUnknown* boundary_ = nullptr;
    ComPtr<IUnknown> namingContext_;  // the domain the boundary's edges were named in
    std::vector<int> boundaryEdges_;
    pf::VentBoundaryCurve boundaryCurve_;
    HostPlaneRecord plane_{};
    VentChains ribs_, spars_;
    MemberValues ribValues_, sparValues_;
    std::vector<pf::TempEntity> bars_;
    double regionDepth_ = 0.0;
    int extent_ = 0;
    int side_ = 0;
    double distance_ = 0.0;
    double draftAngle_ = 0.0;
    double radius_ = 0.0;
    bool referenceSet_ = true;  // selectors not read are set
    bool directionSet_ = true;
    bool draftFailed_ = false;   // some taper (the bars' or the walls') failed and was rolled back
    bool draftApplied_ = false;  // some taper held
    TAG_LIST regionFaces_;
    pf::TempEntity wire_;
    pf::TempEntity referenceSheet_;
    int partBody_ = 0;
};

}  // namespace

extern "C" HRESULT JMCoolVentAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough) {
    CoolVentRecompute f(CoolVentRecompute::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
