// The hole feature's recompute function: reads the hole's profile and its
// hole data, cuts the hole with the worker of its extent, writes the hole
// attribute on the faces the tool builders marked and posts the part body.
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleAttribute.h"
#include "hole/HoleFeature.h"
#include "hole/TaperPipeDraft.h"

using namespace tb::hole;

namespace {

const char* const kHoleFunctionName = "JMHoleFunction";
constexpr int kHoleInputCount = 22;
// Positions handed to Input(). The profile, hole data and extent are demanded by CheckInputs.
// Whether the side, depth and limits are needed depends on the extent, so ReadHoleData and
// ReadLimits test those.
constexpr int kInputProfile = 2, kInputHoleData = 3, kInputExtent = 7, kInputSide = 8, kInputDepth = 9;
constexpr int kInputFromLimit = 10, kInputToLimit = 11;
constexpr int kFeFromLimitMissing = 25, kFeToLimitMissing = 27;
constexpr int kFeProfileMissing = 16, kFeDepthMissing = 17, kFeDepthUnusable = 18, kFeExtentMissing = 19;
constexpr int kFeHoleDataMissing = 210, kFeSideMissing = 21;
// Posted by Work together with S_OK, so the cut stands and the error number is just a warning.
constexpr int kFeAttributeWarning = 240;
constexpr int kFeTaperPipeAttribute = 359;
constexpr int kFeTaperPipeDraft = 360;
constexpr int kBodiesOfPart = 4;
constexpr int kTaperPipeThread = 4;
// Two codes mean symmetric and CutHole treats them alike. The other two say whether the hole runs
// along the profile normal (2) or against it (1).
constexpr int kSymmetricSide = 3, kSymmetricSideAlt = 6, kSideAgainst = 1, kSideAlong = 2;
// Factors for the thread length: 25 mm becomes 0.025 and 0.5 inch becomes 0.0127.
constexpr double kMetresPerMillimetre = 0.001, kMetresPerInch = 0.0254;
constexpr int kUnitMetric = 1, kUnitInch = 0;
// Compared with each component of the difference between two directions, not with an angle.
constexpr double kDirectionTolerance = 1e-9;
constexpr double kShortestDirection = 1e-9;
constexpr int kTaperByAngle = 1;
constexpr double kRightAngleDegrees = 90.0;

// One recompute of a hole, run through the frame's hooks. PrepareWork fills the parameters,
// limits, side point and target body. Work relies on them to make the profile wire, cut the body
// and write the attribute. Cleanup takes away the marks and the wire. Failures are reported
// through featureError_ as well as the returned status.
class HoleRecompute final : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;
    // The status passed in is dropped on purpose: a failed hole shows through its feature error,
    // not through the function's result.
    HRESULT FinalStatus(HRESULT) override { return S_OK; }

private:
    HRESULT ReadHoleData();
    int CutHole(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal);
    int CutThroughNext(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal, int side);
    int CutFromTo(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal);
    HRESULT ReadLimits();
    HRESULT DraftTaperPipeWall(const std::vector<int> (&lists)[kHoleMarkCount], const tagGUnitVector& normal,
                               const tagGVector& reference, int endFlag, const tagGPosition& origin,
                               const tagGPosition& axisOrigin);
    int ProfileRecords(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal, ExtentProfilePlane* plane,
                       ExtentProfileFrame* frame);

    ComPtr<IUnknown> profile_;
    ComPtr<IJHoleData> holeData_;
    int extent_ = 0;
    HoleParameters p_;
    // Its length is in the hole data's own unit until ReadHoleData scales it to metres. The draft
    // plane is placed with the scaled value.
    HoleThreadData thread_;
    int unitSystem_ = 0;
    bool depthGiven_ = false;
    // Filled from a directed depth input and read for the by-direction extent, where it decides
    // the side.
    tagGUnitVector depthDirection_{0, 0, 0};
    // Tag of the profile wire body, 0 while there is none. Work creates it and Cleanup deletes it
    // if it is still a body.
    int wire_ = 0;
    HoleCircle circle_;
    double diameter_ = 0.0;
    tagGPosition sidePoint_{0, 0, 0};  // the profile's side point (the attribute's axis starts by it)
    // Handed to the extent workers by address and read after the cut by DraftTaperPipeWall, so it
    // means nothing before CutHole has succeeded.
    tagGUnitVector holeAxis_{0, 0, 0};
    HoleLimit fromLimit_, toLimit_;

    // A refusal with its feature error and status.
    HRESULT Fail(int featureError, HRESULT status = E_FAIL) {
        featureError_ = featureError;
        return status;
    }
};

const tb::frame::RecomputeOptions& HoleOptions() {
    // Built once on first use and static, so the reference returned stays valid for every frame
    // that is given it.
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kHoleFunctionName;
        o.inputCount = kHoleInputCount;
        o.countMismatchStatus = S_OK;
        o.requireInput1 = true;
        o.resultKind = 0;
        o.recordNamingId = false;
        o.failureIsRecomputeFailed = false;
        o.effect = tb::frame::ResultEffect::RemovesMaterial;
        return o;
    }();
    return options;
}

// A direction the side can be decided by: finite and of some length.
bool UsableDirection(const tagGUnitVector& d) {
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The finite test also refuses components so large that their squares overflow. A NaN fails
    // both tests.
    return std::isfinite(len) && len > kShortestDirection;
}

// A value input's number (the double as the host keeps it).
HRESULT ReadValue(JIDREF* ref, double* value) {
    IUnknown* typed = nullptr;
    HRESULT hr = tb::frame::QueryOwn(ref, &typed);
    if (FAILED(hr)) return hr;
    ComPtr<IJValue> v;
    hr = typed->QueryInterface(IJValue::iid, v.AsOut());
    // Gives back the reference from QueryOwn; v holds its own from here on.
    typed->Release();
    // A query that succeeds but yields no pointer is turned into a failure, so callers need to
    // test just the status.
    if (FAILED(hr) || !v) return FAILED(hr) ? hr : E_NOINTERFACE;
    return v->GetValue(value);
}

HRESULT HoleRecompute::CheckInputs() {
    if (FeatureRef()->iid != IJBodyFeature::iid) return Fail(kFeatureErrorInput0, E_INVALIDARG);
    if (Input1Ref()->iid != IJBodyOwner::iid) return Fail(kFeatureErrorInput1, E_INVALIDARG);
    // The order of the rows decides which error is posted when several inputs are missing: the
    // profile first, then the hole data, then the extent.
    const struct {
        int index, error;
    } required[] = {{kInputProfile, kFeProfileMissing}, {kInputHoleData, kFeHoleDataMissing},
                    {kInputExtent, kFeExtentMissing}};
    for (const auto& r : required)
        if (!Input(r.index)) {
            featureError_ = r.error;
            return E_FAIL;
        }
    return S_OK;
}

HRESULT HoleRecompute::ReadHoleData() {
    // Used without a null test because CheckInputs has already refused a missing hole data input.
    JIDREF* data = Input(kInputHoleData);
    if (data->iid != IJHoleData::iid) return Fail(kFeHoleDataMissing, E_INVALIDARG);
    IUnknown* typed = nullptr;
    if (FAILED(tb::frame::QueryOwn(data, &typed))) return Fail(kFeHoleDataMissing);
    // The cast down from IUnknown is valid because the reference's iid was compared with
    // IJHoleData above. Attach takes over the reference from QueryOwn without adding another.
    holeData_.Attach(static_cast<IJHoleData*>(typed));
    double extent = 0.0;
    if (FAILED(holeData_->GetHoleType(&p_.type))) return Fail(kFeHoleBadDimension);
    // The extent arrives as a double and has to pass CodeOfValue before it counts as a code. The
    // rest of this method branches on it, so it is read early.
    if (FAILED(ReadValue(Input(kInputExtent), &extent))) return Fail(kFeExtentMissing);
    // A value that is no code is no extent the hole knows.
    if (!pf::CodeOfValue(extent, &extent_)) return Fail(kFeHoleUnknownExtent);
    if (FAILED(holeData_->GetHoleTreatment(&p_.treatment)) || FAILED(holeData_->GetThreadData(&thread_)) ||
        FAILED(holeData_->GetUnitSystem(&unitSystem_)))
        return Fail(kFeHoleBadDimension);
    // The factor follows the unit system of the hole data: a length of 12 in a metric hole becomes
    // 0.012, and 0.5 in an inch hole becomes 0.0127.
    if (unitSystem_ == kUnitMetric) thread_.length *= kMetresPerMillimetre;
    else if (unitSystem_ == kUnitInch) thread_.length *= kMetresPerInch;

    // A missing side is accepted for a from-to hole alone, since its two limits fix where it runs
    // and CutFromTo passes no side on. The value stored in that case is a filler.
    if (JIDREF* side = Input(kInputSide)) {
        double v = 0.0;
        if (FAILED(ReadValue(side, &v)) || !pf::CodeOfValue(v, &p_.side)) return Fail(kFeSideMissing);
    } else if (extent_ != kHoleExtentFromTo) {
        featureError_ = kFeSideMissing;
        return E_FAIL;
    } else {
        p_.side = kSideAgainst;
    }

    JIDREF* depth = Input(kInputDepth);
    // A finite hole must have its depth input connected, yet the number itself is taken from the
    // hole data.
    if (extent_ == kHoleExtentFinite) {
        if (!depth) {
            featureError_ = kFeDepthMissing;
            return E_FAIL;
        }
        if (FAILED(holeData_->GetHoleDepth(&p_.depth))) return Fail(kFeDepthUnusable);
    } else if (depth) {
        // For the other extents the depth input may be absent, but one that is present must be a
        // directed distance or the hole is refused, even for a through hole.
        ComPtr<IJDirectedDistance> directed;
        if (FAILED(depth->object->QueryInterface(IJDirectedDistance::iid, directed.AsOut())) || !directed) {
            featureError_ = kFeDepthMissing;
            return E_FAIL;
        }
        // The direction is tested just for the by-direction extent, the one case in which CutHole
        // compares it with the normal.
        if (FAILED(directed->GetDistance(&p_.depth, &depthDirection_)) ||
            (extent_ == kHoleExtentFiniteByDirection && !UsableDirection(depthDirection_))) {
            featureError_ = kFeDepthUnusable;
            return E_FAIL;
        }
        depthGiven_ = true;
    } else if (extent_ == kHoleExtentFiniteByDirection) {
        // Without its directed depth the side cannot be decided.
        featureError_ = kFeDepthMissing;
        return E_FAIL;
    }

    if (FAILED(holeData_->GetBottomAngle(&p_.bottomAngle)) ||
        FAILED(holeData_->GetBottomDepthReference(&p_.bottomReference)))
        return Fail(kFeHoleBadDimension);
    // An angle is stored as its tangent and a ratio as it stands, so the workers get one kind of
    // number: 45 degrees gives 1.0 and -45 gives -1.0. The negated comparison above also refuses a
    // NaN angle, and the limit keeps the tangent from running away near 90 degrees.
    if (p_.treatment == kTreatmentTapered) {
        int method = 0;
        double value = 0.0;
        if (FAILED(holeData_->GetTaperMethod(&method)) || FAILED(holeData_->GetTaperValue(&value)) ||
            FAILED(holeData_->GetTaperReferenceEnd(&p_.taperEnd)))
            return Fail(kFeHoleBadDimension);
        // An angle is a taper only below a right angle.
        if (method == kTaperByAngle && !(std::fabs(value) < kRightAngleDegrees)) return Fail(kFeHoleBadDimension);
        p_.taperRatio = method == kTaperByAngle ? std::tan(value * M_PI / 180.0) : value;
    }
    // Counterbore, counterdrill and countersink share slotDiameter for their large diameter, so
    // what it measures depends on the type. A simple hole leaves these fields at zero.
    if (p_.type == kHoleCounterbore || p_.type == kHoleCounterdrill) {
        if (FAILED(holeData_->GetCounterboreDiameter(&p_.slotDiameter)) ||
            FAILED(holeData_->GetCounterboreDepth(&p_.counterboreDepth)))
            return Fail(kFeHoleBadDimension);
        if (p_.type == kHoleCounterdrill && FAILED(holeData_->GetCountersinkAngle(&p_.coneAngle)))
            return Fail(kFeHoleBadDimension);
        holeData_->GetCounterboreDepthReference(&p_.counterboreReference);
    } else if (p_.type == kHoleCountersink) {
        if (FAILED(holeData_->GetCountersinkDiameter(&p_.slotDiameter)) ||
            FAILED(holeData_->GetCountersinkAngle(&p_.coneAngle)))
            return Fail(kFeHoleBadDimension);
    }
    return S_OK;
}

HRESULT HoleRecompute::PrepareWork() {
    JIDREF* profile = Input(kInputProfile);
    if (profile->iid != IJProfile::iid) return Fail(kFeProfileMissing, E_INVALIDARG);
    if (FAILED(tb::frame::QueryOwn(profile, profile_.ReleaseAndGetAddressOf())) || !profile_)
        return Fail(kFeProfileMissing, E_INVALIDARG);
    // Has to come before the limits are read, because it sets extent_, which decides whether there
    // are any.
    HRESULT hr = ReadHoleData();
    if (FAILED(hr)) return hr;
    // The part must have exactly one body to cut, a body of its own part
    // (the owner query refuses one of another document).
    std::vector<int> bodies;
    // A part with no body, with several, or with a zero tag is refused, because the hole would
    // have no single target.
    if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kBodiesOfPart, bodies)) || bodies.size() != 1 || !bodies[0])
        return Fail(kFeatureErrorInput1);
    // From here on Work cuts this body in place and Cleanup removes the marks from it.
    targetEntity_ = bodies[0];
    if (extent_ == kHoleExtentFromTo && FAILED(hr = ReadLimits())) return hr;
    // A profile without a usable side point gives no side to cut from.
    if (HRESULT side = pf::AskProfileSide(profile_.Get(), &sidePoint_); FAILED(side))
        return Fail(kFeProfileMissing, side);
    return S_OK;
}

// The two limits of a from-to hole; a missing or unreadable one posts its
// own feature error.
HRESULT HoleRecompute::ReadLimits() {
    const struct {
        int index, error;
        HoleLimit* limit;
    } limits[] = {{kInputFromLimit, kFeFromLimitMissing, &fromLimit_}, {kInputToLimit, kFeToLimitMissing, &toLimit_}};
    // The from limit is read first, so its error is the one posted when both are bad. Success
    // other than S_OK is refused too.
    for (const auto& l : limits)
        if (ReadHoleLimit(Input(l.index), l.limit) != S_OK) {
            featureError_ = l.error;
            return E_FAIL;
        }
    return S_OK;
}

int HoleRecompute::CutHole(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal) {
    // Working copies: the side and depth may be changed below and go to the workers by address,
    // while p_ keeps them as they were read.
    tagGUnitVector n = normal;
    int side = p_.side;
    double depth = p_.depth;
    switch (extent_) {
    case kHoleExtentFiniteByDirection: {
        // A symmetric hole needs no decision about its side. Its depth is doubled instead, so
        // 0.010 goes to the worker as 0.020.
        if (side == kSymmetricSide || side == kSymmetricSideAlt) {
            depth *= 2.0;
        } else {
            // The depth's direction overrules the side input. With normal (0,0,1), a direction of
            // (0,0,1) gives side 2; (0,0,-1) or an oblique direction gives side 1.
            const bool along = std::fabs(depthDirection_.x - n.x) < kDirectionTolerance &&
                               std::fabs(depthDirection_.y - n.y) < kDirectionTolerance &&
                               std::fabs(depthDirection_.z - n.z) < kDirectionTolerance;
            const int decided = along ? kSideAlong : kSideAgainst;
            // The decided side is also written back to the side input, so that the input agrees
            // with the hole being cut. A value that cannot be written does not stop the cut.
            if (decided != side) {
                side = decided;
                ComPtr<IJValue> value;
                if (JIDREF* in = Input(kInputSide))
                    if (SUCCEEDED(in->object->QueryInterface(IJValue::iid, value.AsOut())) && value)
                        value->SetValue(static_cast<double>(side));
            }
        }
        // With its side and depth settled, the hole is cut like any other finite one.
        [[fallthrough]];
    }
    case kHoleExtentFinite:
        return JMApiHoleFinite(holeData_.Get(), feature_.Get(), domain_.Get(), featureId_, targetEntity_, &wire_, &n,
                               &p_.type, &p_.treatment, &side, &p_.slotDiameter, &p_.counterboreDepth, &p_.coneAngle,
                               &p_.taperRatio, &depth, &p_.bottomAngle, &p_.bottomReference, &p_.taperEnd,
                               &p_.counterboreReference, &holeAxis_, &featureError_);
    case kHoleExtentThroughAll:
        // No depth and no bottom angle are passed, as the hole leaves the body at its far end.
        return JMApiHoleThroughAll(holeData_.Get(), feature_.Get(), domain_.Get(), featureId_, targetEntity_, &wire_,
                                   &n, &p_.type, &p_.treatment, &side, &p_.slotDiameter, &p_.counterboreDepth,
                                   &p_.coneAngle, &p_.taperRatio, &p_.bottomReference, &p_.taperEnd,
                                   &p_.counterboreReference, &holeAxis_, &featureError_);
    case kHoleExtentThroughNext:
        return CutThroughNext(planeRecord, n, side);
    case kHoleExtentFromTo:
        return CutFromTo(planeRecord, n);
    default:
        // Reached by a value that is a proper code but names no extent handled here. Work posts
        // the number as the feature error.
        return kFeHoleUnknownExtent;
    }
}

// The profile's plane and frame records as the extent drivers take them.
int HoleRecompute::ProfileRecords(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal,
                                  ExtentProfilePlane* plane, ExtentProfileFrame* frame) {
    *plane = ExtentProfilePlane{};
    plane->origin = tagGPosition{planeRecord.origin[0], planeRecord.origin[1], planeRecord.origin[2]};
    // The normalised normal from Work, not the one in the plane record, which may have another
    // length.
    plane->normal = normal;
    plane->xDirection =
        tagGUnitVector{planeRecord.xDirection[0], planeRecord.xDirection[1], planeRecord.xDirection[2]};
    *frame = ExtentProfileFrame{};
    HostProfileGeometry* geometry = nullptr;
    if (FAILED(pf::AskProfileGeometry(profile_.Get(), &geometry)) || !geometry) return E_FAIL;
    const HRESULT hr = pf::AskProfileStart(geometry, &frame->start, &frame->tangent);
    // Freed before the status is looked at, so that the geometry does not leak when the start
    // cannot be read.
    pf::FreeProfileGeometry(geometry);
    return FAILED(hr) ? E_FAIL : 0;
}

int HoleRecompute::CutThroughNext(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal, int side) {
    ExtentProfilePlane plane;
    ExtentProfileFrame frame;
    // A failure leaves before the worker is called, so the body is still uncut.
    if (int err = ProfileRecords(planeRecord, normal, &plane, &frame)) return err;
    // The worker needs somewhere to put the face it met; nothing here reads it.
    int nextFace = 0;
    return JMApiHoleThroughNext(holeData_.Get(), feature_.Get(), domain_.Get(), featureId_, targetEntity_, &wire_,
                                &frame, &plane, &p_.type, &p_.treatment, &side, &p_.slotDiameter,
                                &p_.counterboreDepth, &p_.coneAngle, &p_.taperRatio, &p_.counterboreReference,
                                &nextFace, &holeAxis_, &featureError_);
}

int HoleRecompute::CutFromTo(const HostPlaneRecord& planeRecord, const tagGUnitVector& normal) {
    ExtentProfilePlane plane;
    ExtentProfileFrame frame;
    if (int err = ProfileRecords(planeRecord, normal, &plane, &frame)) return err;
    FromToLimits limits;
    limits.fromKind = fromLimit_.kind;
    // Record() points into the limit member itself: at the plane record for a plane limit, at the
    // entity tag for the other kinds. The members outlive the call, so the pointers stay good, and
    // the kind tells the worker how to read them.
    limits.fromLimit = fromLimit_.Record();
    limits.toKind = toLimit_.kind;
    limits.toLimit = toLimit_.Record();
    int type = 0;
    pf::GetFeatureType(feature_.Get(), &type);
    return JMApiHoleFromTo(holeData_.Get(), feature_.Get(), domain_.Get(), featureId_, targetEntity_, &wire_, &frame,
                           &plane, &p_.type, &p_.treatment, &p_.slotDiameter, &p_.counterboreDepth, &p_.coneAngle,
                           &p_.taperRatio, &limits, &p_.counterboreReference, &holeAxis_, &featureError_, type,
                           version_);
}

HRESULT HoleRecompute::Work() {
    // Must run before the cut changes the body, or the count would no longer be the one before.
    NoteFaceCountBefore(targetEntity_);
    if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), profile_.Get(), feature_.Get(), &wire_)) || !wire_) {
        featureError_ = kFeatureErrorProfileWire;
        return E_FAIL;
    }
    HostPlaneRecord plane{};
    if (HRESULT hr = pf::ReadProfilePlane(profile_.Get(), &plane); FAILED(hr)) return hr;
    const double len = std::sqrt(plane.normal[0] * plane.normal[0] + plane.normal[1] * plane.normal[1] +
                                 plane.normal[2] * plane.normal[2]);
    // Written as a negation so that a NaN length is refused along with zero, before the division.
    // A normal of (0,0,2) has length 2 and becomes (0,0,1).
    if (!(len > 0.0) || !std::isfinite(len)) return E_FAIL;
    const tagGUnitVector normal{plane.normal[0] / len, plane.normal[1] / len, plane.normal[2] / len};
    // The wire becomes the disc it bounds (tags and names kept).
    if (pf::SheetFitGeometry(wire_) != 0 || GetHoleProfileCircle(wire_, &circle_, &diameter_) != 0) {
        featureError_ = kFeHoleProfileNotCircle;
        return E_FAIL;
    }
    // A nonzero result replaces whatever the worker left in featureError_. After a result of 0 the
    // worker's own value stays, and the warning at the end respects it.
    if (int result = CutHole(plane, normal)) {
        featureError_ = result;
        return E_FAIL;
    }
    resultBody_ = targetEntity_;

    // Indexed by HoleFaceMark. The marks have to be read here, before Cleanup deletes them from
    // the body.
    std::vector<int> lists[kHoleMarkCount];
    if (int err = CollectHoleFaceLists(targetEntity_, lists)) {
        featureError_ = err;
        return E_FAIL;
    }
    const tagGPosition origin{circle_.centre.coord[0], circle_.centre.coord[1], circle_.centre.coord[2]};
    tagGVector reference{0, 0, 0};
    int endFlag = 1;
    // The first wall face stands for the whole wall. If its end cannot be found, a threaded hole
    // is refused, while any other goes on to its attribute. With no wall face the flag keeps its 1
    // and the reference stays zero.
    if (!lists[kHoleMarkWall].empty()) {
        int err = LocateThreadReferenceEnd(&reference, lists[kHoleMarkWall][0], origin, &endFlag, version_);
        if (err && p_.treatment == kTreatmentThreaded) {
            featureError_ = err;
            return E_FAIL;
        }
    }
    // The attribute's axis starts at the profile's side point, which a hole
    // profile keeps at its circle's centre; a point the host keeps elsewhere
    // is taken onto the hole's axis, so the axis stays the hole's.
    const double along = (sidePoint_.x - origin.x) * normal.x + (sidePoint_.y - origin.y) * normal.y +
                         (sidePoint_.z - origin.z) * normal.z;
    // With centre (0,0,0), normal (0,0,1) and side point (0.002,0,0.005), along is 0.005 and the
    // axis starts at (0,0,0.005); the sideways 0.002 is dropped.
    const tagGPosition axisOrigin{origin.x + along * normal.x, origin.y + along * normal.y,
                                  origin.z + along * normal.z};
    // This route writes the attribute itself, on the drafted cones, so the general write below is
    // skipped.
    if (thread_.thread.kind == kTaperPipeThread && p_.type == kHoleSimple && p_.treatment == kTreatmentThreaded)
        return DraftTaperPipeWall(lists, normal, reference, endFlag, origin, axisOrigin);
    // An empty list goes over as a null pointer beside its count of 0.
    auto listArg = [&lists](int m) { return lists[m].empty() ? nullptr : lists[m].data(); };
    const int written = QXSetHoleInfoIntoAttribute(
        holeData_.Get(), diameter_, int(lists[0].size()), listArg(0), int(lists[1].size()), listArg(1),
        int(lists[2].size()), listArg(2), int(lists[3].size()), listArg(3), endFlag, &axisOrigin,
        reinterpret_cast<const tagGVector*>(&normal), 0, 0.0, 0);
    // The hole is already cut, so a failed attribute does not fail the feature. An error number
    // posted earlier is kept, not overwritten.
    if (written != 0 && featureError_ == 0) featureError_ = kFeAttributeWarning;
    return S_OK;
}

// The wall of a taper pipe thread drafted about the plane square to the
// profile's normal where the thread ends (measured from the circle's centre,
// origin; the attribute's axis starts at axisOrigin), the cone faces carrying the
// attribute and their role name. A draft that fails or changes no face
// posts 360 (the part is rolled back); an attribute that cannot be written
// on a cone 359.
HRESULT HoleRecompute::DraftTaperPipeWall(const std::vector<int> (&lists)[kHoleMarkCount],
                                          const tagGUnitVector& normal, const tagGVector& reference, int endFlag,
                                          const tagGPosition& origin, const tagGPosition& axisOrigin) {
    // Stays zero when no wall face was found to take the reference from. The test below then
    // refuses the hole, which also guards the division by length further down.
    const double length = std::sqrt(reference.x * reference.x + reference.y * reference.y +
                                    reference.z * reference.z);
    if (!IsTaperPipeAngle(thread_.taperAngle) || !std::isfinite(thread_.length) || !(length > 0.0)) {
        featureError_ = kFeTaperPipeDraft;
        return E_FAIL;
    }
    TaperPipeDraft draft;
    draft.domain = domain_.Get();
    draft.body = targetEntity_;
    draft.featureId = featureId_;
    draft.faces = lists[kHoleMarkWall];
    draft.angle = 0.0;
    draft.secondAngle = thread_.taperAngle;
    // The plane lies the thread's length down the hole from the circle's centre. With centre
    // (0,0,0), axis (0,0,-1) and a length of 0.012 it passes through (0,0,-0.012), and its normal
    // is (0,0,1).
    draft.origin = McMakePosition(origin.x + holeAxis_.x * thread_.length, origin.y + holeAxis_.y * thread_.length,
                                  origin.z + holeAxis_.z * thread_.length);
    // The plane faces back along the hole towards its profile, so that the
    // thread's stretch lies on the plane's normal side whichever side of the
    // profile the hole runs to.
    draft.normal = tagGUnitVector{-holeAxis_.x, -holeAxis_.y, -holeAxis_.z};
    draft.reference = tagGUnitVector{reference.x / length, reference.y / length, reference.z / length};
    std::vector<int> cones;
    if (DraftTaperPipeFaces(draft, &cones) != 0 || cones.empty()) {
        featureError_ = kFeTaperPipeDraft;
        return E_FAIL;
    }
    // The same bottom faces go into the attribute of each cone. The counterbore and countersink
    // lists are left out because this route takes simple holes alone.
    std::vector<int> bottom = lists[kHoleMarkBottomCone];
    for (int cone : cones) {
        double threadLength = 0.0;
        // Measured on the drafted cone itself, not taken from the hole data, and stored in that
        // cone's attribute.
        if (TaperedFaceAxialLength(cone, &threadLength) != 0) return E_FAIL;
        // Old hole attributes are cleared first, so the cone carries just the one written next.
        QXCleanOffJunkHoleAttributes(cone);
        // The attribute writer takes an array of faces; this is an array of one.
        int wall = cone;
        if (QXSetHoleInfoIntoAttribute(holeData_.Get(), diameter_, 1, &wall, 0, nullptr, 0, nullptr,
                                       int(bottom.size()), bottom.empty() ? nullptr : bottom.data(), endFlag, &axisOrigin,
                                       reinterpret_cast<const tagGVector*>(&normal), 0, threadLength, 0) != 0) {
            featureError_ = kFeTaperPipeAttribute;
            return E_FAIL;
        }
        // Named last, with the taper pipe role, so the cone can be told apart from a plain hole
        // wall by its name.
        if (FAILED(pf::NameFaceByRole(domain_.Get(), cone, kHoleRoleTaperPipeThread, featureId_, targetEntity_)))
            return E_FAIL;
    }
    return S_OK;
}

void HoleRecompute::Cleanup(HRESULT) {
    // Runs the same way after success and failure, since the status is ignored. The class test
    // skips a tag that no longer stands for a body.
    if (targetEntity_ && pf::IsOfClass(targetEntity_, GM_CLASS_body)) DeleteHoleFaceMarks(targetEntity_);
    // A worker may already have used up the wire, so its tag is tested before the delete.
    if (wire_ && pf::IsOfClass(wire_, GM_CLASS_body)) pf::Delete(wire_);
    // Zeroed so that a second call cannot delete the same tag again.
    wire_ = 0;
}

}  // namespace

extern "C" HRESULT JMHoleFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* reserved) {
    HoleRecompute frame(HoleOptions(), count, inputs, context, output, propertyCopy, reserved);
    frame.Run();
    // The caller gets S_OK whatever Run did; how the hole fared is left for the frame to report.
    return S_OK;
}
