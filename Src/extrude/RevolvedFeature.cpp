// Recompute functions of revolved protrusions and cutouts, and the worker
// they share: it reads and checks the inputs, opens the change bracket on
// the target's partition, turns each profile into a named wire, revolves it
// about the axis onto the target (or into a new body for a base feature),
// names the result, closes the bracket and posts.
#include <featsvc/fs_helpers.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <string>
#include <vector>

#include "extrude/ExMath.h"
#include "frame/RecomputeFrame.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/RevolvedBooleanEntries.h"

namespace {

const char* const kSource = "Qxrevolv";
const char* const kWorker = "JMRevolvedFeatureFunction";
constexpr int kInputCount = 20;
constexpr double kFullTurn = 6.283185307179586;
constexpr double kSmallestAngle = 1e-11;

// Feature error codes of revolved features beside the shared ones.
constexpr int kFeAxisInput = 33;
constexpr int kFeAxisGeometry = 34;
constexpr int kFeAngleInput = 35;
constexpr int kFeAngleTooSmall = 36;

// Outcome of reading a numeric input: whether it was there, whether the
// query of its interface succeeded, and the value read.
enum class ValueRead { Absent, NullObject, QueryFailed, ReadFailed, Ok };

ValueRead ReadNumber(JIDREF* ref, double* value) {
    if (!ref) return ValueRead::Absent;
    if (!ref->object) return ValueRead::NullObject;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return ValueRead::QueryFailed;
    HRESULT hr = pf::ReadValue(obj, value);
    obj->Release();
    return FAILED(hr) ? ValueRead::ReadFailed : ValueRead::Ok;
}

int SwappedSide(int side) { return side == kSideLeft ? kSideRight : side == kSideRight ? kSideLeft : side; }


const tb::frame::RecomputeOptions& RevolvedOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kWorker;
        o.needFeatureType = true;
        o.invalidResultError = kFeatureErrorBodyCheck;
        return o;
    }();
    return options;
}

// A revolved protrusion or cutout on the recompute frame: reads and checks
// its inputs, finds the target (or makes a base feature), turns each profile
// into a named wire and revolves it about the axis onto the target.
class RevolvedFeature : public tb::frame::RecomputeFrame {
public:
    RevolvedFeature(int addMaterial, JIDREF* featureRef, int profileCount, JIDREF* profileRefs, JIDREF* extentRef,
                    JIDREF* sideRef, JIDREF* profileSideRef, JIDREF* axisRef, JIDREF* angleRef,
                    JIDREF* secondExtentRef, JIDREF* secondSideRef, JIDREF* secondAngleRef, IUnknown* output,
                    JIDREF* targetRef)
        : RecomputeFrame(RevolvedOptions(), featureRef, targetRef, output), addMaterial_(addMaterial),
          profileCount_(profileCount), profileRefs_(profileRefs), extentRef_(extentRef), sideRef_(sideRef),
          profileSideRef_(profileSideRef), axisRef_(axisRef), angleRef_(angleRef), secondExtentRef_(secondExtentRef),
          secondSideRef_(secondSideRef), secondAngleRef_(secondAngleRef) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return baseFeature_ ? targetEntity_ : targetBody_; }
    HRESULT Work() override;
    HRESULT CheckResult() override {
        return pf::DebugCheckBody(resultBody_, "amout") ? S_OK : E_FAIL;
    }
    void Cleanup(HRESULT) override {
        // Wires still held are deleted.
        for (auto& rec : profiles_) {
            if (rec.regionBody && rec.regionBody != targetBody_) pf::DeleteIfAlive(rec.regionBody);
            rec.regionBody = 0;
        }
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = targetBody_;
        records[0].resultKind = baseFeature_ ? kResultKindSolid : 0;
        if (baseFeature_) records[0].SetNamingId(featureId_);
    }

private:
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }
    HRESULT RevolveProfile(NestedProfileRecord& rec, int passes);

    const int addMaterial_;
    const int profileCount_;
    JIDREF* const profileRefs_;
    JIDREF *const extentRef_, *const sideRef_, *const profileSideRef_, *const axisRef_, *const angleRef_;
    JIDREF *const secondExtentRef_, *const secondSideRef_, *const secondAngleRef_;

    std::vector<NestedProfileRecord> profiles_;
    ComPtr<IUnknown> axis_;
    int extent_ = 0, side_ = 0, profileSide_ = 0, secondExtent_ = 0, secondSide_ = 0;
    double angle_ = 0.0, secondAngle_ = 0.0;
    ATPAxisRecord axisRecord_{};
    FromToLimits limits_;
    tagGUnitVector firstCheck_{0, 0, 0};
    bool haveFirstCheck_ = false;
    int targetBody_ = 0;
    bool baseFeature_ = false;
    char journal_[260] = {}, targetPath_[260] = {}, wirePath_[260] = {};
};

HRESULT RevolvedFeature::CheckInputs() {
    // The profiles.
    if (!profileRefs_ || profileCount_ <= 0) return Fail(tbx::kFeProfiles);
    profiles_ = std::vector<NestedProfileRecord>(static_cast<size_t>(profileCount_));
    for (int i = 0; i < profileCount_; ++i)
        if (FAILED(tb::frame::QueryOwn(&profileRefs_[i], &profiles_[i].profile))) return Fail(tbx::kFeProfiles);

    // Extent.
    double v = 0.0;
    ValueRead r = ReadNumber(extentRef_, &v);
    if (r != ValueRead::Ok) return Fail(tbx::kFeExtentInput);
    extent_ = tbx::TruncatedCode(v);
    if (extent_ != kExtentFullTurn && extent_ != kExtentFinite && extent_ != kExtentFromTo &&
        extent_ != kExtentToNext && extent_ != kExtentFiniteDirected)
        return Fail(tbx::kFeExtentCode);

    // Second extent.
    r = ReadNumber(secondExtentRef_, &v);
    if (r != ValueRead::Absent) {
        if (r != ValueRead::Ok) return Fail(tbx::kFeExtentInput);
        secondExtent_ = tbx::TruncatedCode(v);
        if (secondExtent_ != kExtentNone && secondExtent_ != kExtentFinite && secondExtent_ != kExtentFiniteDirected)
            return Fail(tbx::kFeExtentCode);
    }

    // Side.
    r = ReadNumber(sideRef_, &v);
    if (r != ValueRead::Absent) {
        if (r != ValueRead::Ok) return Fail(tbx::kFeSideInput);
        side_ = tbx::TruncatedCode(v);
        if (side_ != kSideLeft && side_ != kSideRight && side_ != kSideSymmetric && side_ != kSideBoth)
            return Fail(tbx::kFeSideCode);
    }

    // Second side.
    r = ReadNumber(secondSideRef_, &v);
    if (r != ValueRead::Absent) {
        if (r != ValueRead::Ok) return Fail(tbx::kFeSideInput);
        secondSide_ = tbx::TruncatedCode(v);
        if (secondSide_ != kSideNone && secondSide_ != kSideLeft && secondSide_ != kSideRight)
            return Fail(tbx::kFeSideCode);
    }

    // Profile side.
    r = ReadNumber(profileSideRef_, &v);
    if (r != ValueRead::Absent) {
        if (r != ValueRead::Ok) return Fail(tbx::kFeProfileSideInput);
        profileSide_ = tbx::TruncatedCode(v);
        if (profileSide_ != tbx::kProfileSideLeft && profileSide_ != tbx::kProfileSideRight)
            return Fail(tbx::kFeProfileSideCode);
    }
    if (profileCount_ > 1) profileSide_ = tbx::kProfileSideSeveral;

    // Axis.
    if (!axisRef_ || !axisRef_->object) return Fail(kFeAxisInput);
    if (FAILED(tb::frame::QueryOwn(axisRef_, axis_.ReleaseAndGetAddressOf()))) return Fail(kFeAxisInput);

    // First angle.
    if (extent_ == kExtentFinite || extent_ == kExtentFullTurn || extent_ == kExtentFiniteDirected) {
        r = ReadNumber(angleRef_, &angle_);
        if (r != ValueRead::Ok) return Fail(kFeAngleInput);
        // An angle that is not finite is no angle (an infinite one is no full turn).
        if (!tbx::FiniteAngle(angle_) || angle_ < kSmallestAngle) return Fail(kFeAngleTooSmall);
        if (extent_ == kExtentFiniteDirected && (side_ == kSideSymmetric || side_ == kSideBoth)) angle_ *= 2.0;
    }

    // Second angle (no lower bound).
    if (secondExtent_ == kExtentFinite || secondExtent_ == kExtentFiniteDirected) {
        r = ReadNumber(secondAngleRef_, &secondAngle_);
        if (r != ValueRead::Ok) return Fail(kFeAngleInput);
        if (!tbx::FiniteAngle(secondAngle_)) return Fail(kFeAngleTooSmall);
    }
    return S_OK;
}

// The target body. A cutout has nothing to cut without a target input: it
// fails as a missing target instead of making material.
HRESULT RevolvedFeature::PrepareWork() {
    if (input1Typed_) {
        // A body of another document or partition is refused by the query
        // itself and never changed here.
        std::vector<int> bodies;
        if (const HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), 4, bodies); FAILED(hr)) {
            if (hr == pf::kForeignInput) return Fail(tbx::kFeTarget);
            pf::ReportError(E_FAIL, "the target's bodies cannot be asked", kSource, __LINE__, kWorker);
            return Fail(tbx::kFeTarget);
        }
        if (!bodies.empty()) {
            targetBody_ = bodies[0];
        } else if (!addMaterial_) {
            pf::ReportError(E_FAIL, "a revolved cutout needs a target body", kSource, __LINE__, kWorker);
            return Fail(tbx::kFeTarget);
        } else {
            baseFeature_ = true;
        }
    } else if (!addMaterial_) {
        pf::ReportError(E_FAIL, "a revolved cutout needs a target", kSource, __LINE__, kWorker);
        return Fail(tbx::kFeTarget);
    } else {
        baseFeature_ = true;
    }
    if (!baseFeature_)
        DeclareEffect(addMaterial_ ? tb::frame::ResultEffect::AddsMaterial : tb::frame::ResultEffect::RemovesMaterial);
    return S_OK;
}

HRESULT RevolvedFeature::Work() {
    if (!baseFeature_) NoteFaceCountBefore(targetBody_);

    // Named profile wires, nested when there are several.
    bool wiresOk = true;
    for (auto& rec : profiles_) {
        if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), rec.profile, feature_.Get(), &rec.regionBody))) {
            wiresOk = false;
            break;
        }
    }
    if (wiresOk && profiles_.size() > 1 &&
        FAILED(ResolveNestedProfiles(static_cast<unsigned>(profiles_.size()), profiles_.data(), true)))
        wiresOk = false;
    if (!wiresOk) return Fail(tbx::kFeProfileWire);

    // Revolve each profile, one or two passes.
    const int passes = (secondExtent_ != 0 && secondExtent_ != kExtentNone) ? 2 : 1;
    for (auto& rec : profiles_) {
        if (!rec.regionBody) continue;
        HRESULT hr = RevolveProfile(rec, passes);
        if (FAILED(hr)) return hr;
    }
    // What a base feature made becomes the part only when it is a valid body.
    if (baseFeature_ && !pf::DebugCheckBody(targetBody_, "base")) {
        pf::ReportError(E_FAIL, "the base feature made no valid body", kSource, __LINE__, kWorker);
        return Fail(tbx::kFeNamedEntities);
    }
    resultBody_ = targetBody_;
    return S_OK;
}

HRESULT RevolvedFeature::RevolveProfile(NestedProfileRecord& rec, int passes) {
    pf::TempEntity copy;
    if (passes == 2)
        if (const int err = pf::Copy(rec.regionBody, copy.Out())) return Fail(pf::FeatureErrorFromKernelError(err));
    ExtentProfileFrame frame{};
    ExtentProfilePlane plane{};
    tagGUnitVector spare{0, 0, 0};
    HRESULT hr = FsAskProfilePlane(rec.profile, &frame, &spare, 0);
    if (FAILED(hr)) return hr;
    HostPlaneRecord record{};
    if (FAILED(pf::ReadProfilePlane(rec.profile, &record))) return Fail(tbx::kFeProfiles);
    plane = xp::ProfilePlaneOf(record);
    bool queryFailed = false;
    if (FAILED(pf::ReadLine(axis_.Get(), &axisRecord_.root, &axisRecord_.direction, &queryFailed)))
        return Fail(queryFailed ? kFeAxisInput : kFeAxisGeometry);
    // An axis through a point outside the model, or along a direction that is
    // null or not finite, is no axis.
    {
        const tagGPosition& p = axisRecord_.root;
        const tagGUnitVector& d = axisRecord_.direction;
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const bool inModel = std::fabs(p.x) <= GM_SIZE_BOX && std::fabs(p.y) <= GM_SIZE_BOX && std::fabs(p.z) <= GM_SIZE_BOX;
        if (!inModel || !std::isfinite(n) || n < 1e-12) return Fail(kFeAxisGeometry);
    }
    const tagGUnitVector profileNormal = plane.normal;
    const ExtentProfileFrame profileFrame = frame;

    for (int p = 0; p < passes; ++p) {
        // A symmetric pass turns the normal and the frame with the profile:
        // each pass starts from the profile's own.
        tagGUnitVector normal = profileNormal;
        frame = profileFrame;
        int wireCopy = copy.Tag();
        int* wire = p == 0 ? &rec.regionBody : &wireCopy;
        int passExtent = p == 0 ? extent_ : secondExtent_;
        int passSide = p == 0 ? side_ : secondSide_;
        double passAngle = p == 0 ? angle_ : secondAngle_;
        int revolveFlags = p == 0 ? 0 : tbx::kRevolveSecondPass;

        if (version_ != 0) {
            tagGUnitVector check{0, 0, 0};
            int err = xp::CheckProfileAgainstAxis(&axisRecord_.root, &axisRecord_.direction, *wire, &check);
            // The axis check answers a kernel error: it is posted as the
            // feature error it maps to.
            if (err) return Fail(pf::FeatureErrorFromKernelError(err));
            if (!haveFirstCheck_) {
                firstCheck_ = check;
                haveFirstCheck_ = true;
            } else if (McUnitVectorEquals(check, McNegateUnitVector(firstCheck_))) {
                passSide = SwappedSide(passSide);
            }
        }

        QX_Generate_ATP_input(targetBody_, *wire, &normal, &frame, baseFeature_ ? 1 : profileSide_,
                              baseFeature_ ? 1 : addMaterial_, passExtent, baseFeature_ ? ATPBaseAngular : ATPAngular,
                              passSide, passAngle, &limits_, &axisRecord_, journal_, targetPath_, wirePath_, -1);

        // To-next and from-to pass the input checks but are not built: an extent
        // this feature cannot make.
        if (passExtent == kExtentToNext || passExtent == kExtentFromTo) return Fail(tbx::kFeExtentCode);
        if (passExtent == kExtentFullTurn) passAngle = kFullTurn;

        int result = 0;
        if (targetBody_) {
            result = QX_finite_revolved(&targetBody_, wire, &normal, &frame, passSide, passAngle, profileSide_,
                                        &axisRecord_.root, &axisRecord_.direction, addMaterial_, feature_.Get(),
                                        domain_.Get(), featureId_, &revolveFlags, featureType_, version_, p);
            if (result == tbx::kFeSeparated) {
                featureError_ = result;  // a warning: the result is still named
                result = 0;
            }
        } else {
            result = QX_base_revolve_finite(*wire, passAngle, &normal, &axisRecord_.root, &axisRecord_.direction,
                                            passSide, feature_.Get(), domain_.Get(), featureId_);
            if (result == 0) {
                targetBody_ = *wire;
                *wire = 0;
            }
        }
        if (p == 1 && wireCopy != copy.Tag()) copy.Release();  // consumed or taken over
        if (result) return Fail(result);
    }
    return S_OK;
}

}  // namespace

extern "C" HRESULT JMRevolvedFeatureFunction(int addMaterial, JIDREF* featureRef, int profileCount,
                                             JIDREF* profileRefs, JIDREF* extentRef, JIDREF* sideRef,
                                             JIDREF* profileSideRef, JIDREF* axisRef, JIDREF* angleRef,
                                             JIDREF* secondExtentRef, JIDREF* secondSideRef, JIDREF* secondAngleRef,
                                             IUnknown* output, JIDREF* targetRef) {
    RevolvedFeature feature(addMaterial, featureRef, profileCount, profileRefs, extentRef, sideRef, profileSideRef,
                            axisRef, angleRef, secondExtentRef, secondSideRef, secondAngleRef, output, targetRef);
    return feature.Run();
}

namespace {

HRESULT ForwardRevolved(const char* name, int line, int add, int count, AssocArg* args, IUnknown* output) {
    if (count != kInputCount || !args) {
        std::string msg = std::string("Wrong number of inputs to ") + name + "!";
        pf::ReportError(E_INVALIDARG, msg.c_str(), kSource, line, name);
        return E_INVALIDARG;
    }
    auto single = [&](int i) { return args[i].ref.object ? &args[i].ref : nullptr; };
    int nProfiles = args[2].list.count;
    JIDREF* profiles = nProfiles ? args[2].list.elements : nullptr;
    return JMRevolvedFeatureFunction(add, single(0), nProfiles, profiles, single(3), single(4), single(5), single(6),
                                     single(7), single(13), single(14), single(15), output, single(1));
}

}  // namespace

extern "C" HRESULT JMRevolvedProtrusionFunction(int count, AssocArg* args, IUnknown* /*context*/, IJAssocOutput* output,
                                                IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardRevolved("JMRevolvedProtrusionFunction", 860, 1, count, args, output);
}

extern "C" HRESULT JMRevolvedCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IJAssocOutput* output,
                                            IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardRevolved("JMRevolvedCutoutFunction", 999, 0, count, args, output);
}
