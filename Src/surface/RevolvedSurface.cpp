// The revolved construction surface on the recompute skeleton: every
// profile becomes a named wire, each wire is spun about the axis (a second
// time, from a copy, for a second direction) and the spun pieces are united
// into one sheet.
#include "surface/RevolvedSurface.h"

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "extrude/ExPlatform.h"
#include "extrude/NestedProfiles.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "surface/SurfaceBuilders.h"

namespace surface {
namespace {

// Turns the inputs of one feature into a single sheet body, or into an error code that tells which
// input was wrong. CheckInputs decodes and range-checks the inputs into members, and Work relies
// on those ranges without testing them again. Work makes the wires, SpinProfile consumes them one
// record at a time and appends the spun bodies to results_, and UniteResults reduces that list to
// resultBody_. Failures travel as E_FAIL, with the cause left in featureError_ for bad input or in
// kernelStatus_ for a kernel error. A wire belongs to its profile record until the builder takes
// it, and Cleanup removes those still held.
constexpr const char* kRvFunction = "JMRevolvedSurfaceAssocFunc";
constexpr const char* kRvDebugName = "revsurf";
constexpr int kRvInputs = 18;

// Positions in the feature's input list; the numbers left out are inputs that this code does not
// read.
enum RvInput : int {
    kRvInProfiles = 2,
    kRvInExtent = 3,
    kRvInAngle = 4,
    kRvInSide = 5,
    kRvInAxis = 6,
    kRvInProfileWireFlag = 9,
    kRvInSecondExtent = 11,
    kRvInSecondSide = 12,
    kRvInSecondAngle = 13,
};

// Feature errors of the input checks.
constexpr int kRvErrorProfiles = 16;
constexpr int kRvErrorBadAngle = 18;
constexpr int kRvErrorExtentInput = 19;
constexpr int kRvErrorExtentCode = 20;
// Also given when input 9, the profile-wire flag, is unreadable or is missing although the version
// requires it.
constexpr int kRvErrorSideInput = 21;
// Also given when the finished pieces of two directions turn out to overlap, since the chosen
// sides are then the cause.
constexpr int kRvErrorSideCode = 22;
constexpr int kRvErrorAxisInput = 33;
constexpr int kRvErrorAxisGeometry = 34;
constexpr int kRvErrorAngleInput = 35;
// Stands for every angle out of range, so an angle beyond a full turn gives it as well.
constexpr int kRvErrorAngleTooSmall = 36;

constexpr double kRvFullTurn = 6.283185307179586;
// Serves three tests: the least angle to spin by, the slack allowed above a full turn, and the
// shortest axis direction that can still be normalised.
constexpr double kRvSmallestAngle = 1e-11;
// The value of input 9 that asks for profile wires of the newer kind.
constexpr int kRvProfileWireOn = 170;
// From this version input 9 is required and profiles are checked against
// the axis; from the next one child profiles go with their parent.
constexpr int kRvVersionAxisCheck = 4;
constexpr int kRvVersionNesting = 5;
// Pieces of two directions overlap when their union is smaller than their
// areas added, beyond this part of the sum.
constexpr double kRvOverlapFraction = 1e-6;

// Absent and Unreadable are kept apart because an absent input may be legal (the second direction,
// or input 9 in older versions), while an unreadable one is refused wherever it is read.
enum class RvRead { Absent, Unreadable, Ok };

RvRead RvReadNumber(JIDREF* ref, double* value) {
    if (!ref || !ref->object) return RvRead::Absent;
    return FAILED(pf::ReadValueInput(ref, value)) ? RvRead::Unreadable : RvRead::Ok;
}

// A code held in a value input (codes are whole numbers; anything else is no code).
bool RvCodeOf(double value, int* code) {
    // The bound of 1e6 keeps the cast to int within range. For example 3.0 gives code 3, while
    // 2.5, 2e6 and a NaN give none and leave *code untouched.
    if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 1e6) return false;
    *code = static_cast<int>(value);
    return true;
}

// The area of a sheet: its faces' areas added (-1 when one cannot be asked).
double RvSheetArea(int body) {
    // The accuracy asked of the kernel for each face. Pieces and their union are measured with the
    // same value, so that their areas can be compared.
    constexpr double kRvAreaAccuracy = 0.999;
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces) != 0) return -1.0;
    double area = 0.0;
    for (int f : faces) {
        double amount = 0.0;
        if (pf::TopolEvalAmount(f, kRvAreaAccuracy, &amount) != 0) return -1.0;
        area += amount;
    }
    return area;
}

// Only left and right change places; symmetric, both and none come back as they were, since they
// have no opposite.
int RvSwappedSide(int side) { return side == kSideLeft ? kSideRight : side == kSideRight ? kSideLeft : side; }

class RevolvedSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    // Static because the constructor passes it to the base class before any member of this class
    // exists. The lambda runs once, and later features share the same options.
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kRvFunction;
            o.inputCount = kRvInputs;
            o.resultKind = kResultKindConstruction;
            o.nameResult = true;
            o.debugName = kRvDebugName;
            o.effect = tb::frame::ResultEffect::MakesSheetOrCurve;
            // Input 9 is required from a version on.
            o.inputsAfterContext = true;
            return o;
        }();
        return options;
    }
    RevolvedSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                           void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    // Returns E_FAIL so that a check can record its error and leave in one statement. A code of 0
    // keeps the error recorded earlier.
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }
    HRESULT CheckProfiles();
    HRESULT CheckFirstDirection();
    HRESULT CheckSecondDirection();
    HRESULT SpinProfile(size_t index);
    HRESULT UniteResults();

    std::vector<NestedProfileRecord> profiles_;
    int extent_ = 0, side_ = 0;
    double angle_ = 0.0;
    SurfaceAxis axis_{};
    // Stays true when input 9 is absent, which is accepted only below version 4.
    bool profileWireFlag_ = true;
    // These defaults stand when the second extent input is absent, and then each profile is spun
    // once.
    int secondExtent_ = kExtentNone, secondSide_ = kSideNone;
    double secondAngle_ = 0.0;
    // The vector the axis check gave for the first wire examined. It is kept across all profiles
    // and both passes, so that later wires are compared with that one wire.
    tagGUnitVector firstCheck_{0, 0, 0};
    bool haveFirstCheck_ = false;
    // One spun body for each profile and pass, in the order they were made; the first becomes the
    // target of the union.
    std::vector<int> results_;
};

HRESULT RevolvedSurfaceFeature::CheckProfiles() {
    int n = 0;
    JIDREF* list = List(kRvInProfiles, &n);
    if (!list || n <= 0) return Fail(kRvErrorProfiles);
    profiles_ = std::vector<NestedProfileRecord>(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        if (FAILED(tb::frame::QueryOwn(&list[i], &profiles_[static_cast<size_t>(i)].profile)))
            return Fail(kRvErrorProfiles);
    return S_OK;
}

// The extent is read first because it decides whether an angle is needed, and the side before the
// limit is tested because it may double the angle.
HRESULT RevolvedSurfaceFeature::CheckFirstDirection() {
    double v = 0.0;
    if (RvReadNumber(Input(kRvInExtent), &v) != RvRead::Ok) return Fail(kRvErrorExtentInput);
    if (!RvCodeOf(v, &extent_) ||
        (extent_ != kExtentFinite && extent_ != kExtentFullTurn && extent_ != kExtentFiniteDirected))
        return Fail(kRvErrorExtentCode);

    // A full turn does not look at the angle input at all, so a missing or bad angle is no error
    // there.
    if (extent_ != kExtentFullTurn) {
        const RvRead r = RvReadNumber(Input(kRvInAngle), &angle_);
        if (r == RvRead::Absent) return Fail(kRvErrorAngleInput);
        if (r == RvRead::Unreadable) return Fail(kRvErrorBadAngle);
        // Not a number, negative or nothing: no angle to spin by.
        if (!(angle_ >= kRvSmallestAngle)) return Fail(kRvErrorAngleTooSmall);
    }

    const RvRead side = RvReadNumber(Input(kRvInSide), &v);
    if (side != RvRead::Ok) return Fail(kRvErrorSideInput);
    if (!RvCodeOf(v, &side_) ||
        (side_ != kSideLeft && side_ != kSideRight && side_ != kSideSymmetric && side_ != kSideBoth))
        return Fail(kRvErrorSideCode);

    if (extent_ == kExtentFullTurn) angle_ = kRvFullTurn;
    // With the directed extent the angle counts for each side, so 1.0 on both sides becomes a spin
    // of 2.0 in all. The plain finite extent keeps 1.0 as the whole spin. The limit below has to
    // follow the doubling: 3.5 passes as entered, but doubled to 7.0 it exceeds 6.283 and is
    // refused.
    if (extent_ == kExtentFiniteDirected && (side_ == kSideSymmetric || side_ == kSideBoth)) angle_ *= 2.0;
    // More than a full turn would lay the sheet over itself.
    if (angle_ > kRvFullTurn + kRvSmallestAngle) return Fail(kRvErrorAngleTooSmall);
    return S_OK;
}

// An absent extent means that there is no second direction and is no error. A full turn is not
// accepted here, nor are the symmetric and both sides, and the angle is taken as entered without
// doubling.
HRESULT RevolvedSurfaceFeature::CheckSecondDirection() {
    double v = 0.0;
    RvRead r = RvReadNumber(Input(kRvInSecondExtent), &v);
    if (r == RvRead::Unreadable) return Fail(kRvErrorExtentInput);
    if (r == RvRead::Absent) return S_OK;
    if (!RvCodeOf(v, &secondExtent_) ||
        (secondExtent_ != kExtentNone && secondExtent_ != kExtentFinite && secondExtent_ != kExtentFiniteDirected))
        return Fail(kRvErrorExtentCode);

    r = RvReadNumber(Input(kRvInSecondSide), &v);
    if (r == RvRead::Unreadable) return Fail(kRvErrorSideInput);
    if (r == RvRead::Ok &&
        (!RvCodeOf(v, &secondSide_) ||
         (secondSide_ != kSideNone && secondSide_ != kSideLeft && secondSide_ != kSideRight)))
        return Fail(kRvErrorSideCode);

    // Tested only after the side, so a bad side code is refused even when the second direction is
    // switched off.
    if (secondExtent_ == kExtentNone) return S_OK;
    r = RvReadNumber(Input(kRvInSecondAngle), &secondAngle_);
    if (r == RvRead::Absent) return Fail(kRvErrorAngleInput);
    if (r == RvRead::Unreadable) return Fail(kRvErrorAngleInput);
    if (!(secondAngle_ >= kRvSmallestAngle) || secondAngle_ > kRvFullTurn + kRvSmallestAngle)
        return Fail(kRvErrorAngleTooSmall);
    return S_OK;
}

HRESULT RevolvedSurfaceFeature::CheckInputs() {
    if (FAILED(CheckProfiles()) || FAILED(CheckFirstDirection())) return E_FAIL;

    JIDREF* axis = Input(kRvInAxis);
    if (!axis) return Fail(kRvErrorAxisInput);
    bool queryFailed = false;
    if (FAILED(pf::ReadLine(axis->object, &axis_.position, &axis_.direction, &queryFailed)))
        // an axis input that answers as no line gives no axis to spin about
        return Fail(queryFailed ? kFeatureErrorGeneric : kRvErrorAxisGeometry);
    {
        // A point outside the model or a direction that is null or not
        // finite makes no axis.
        const tagGPosition& p = axis_.position;
        const tagGUnitVector& d = axis_.direction;
        // The length is worked out before dividing, so a null, infinite or NaN direction is
        // refused below instead of spreading into the axis. A NaN coordinate of the point also
        // fails, because its comparison with the size box is false. A direction of (0, 0, 2)
        // passes and is stored as (0, 0, 1).
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const bool inModel =
            std::fabs(p.x) <= GM_SIZE_BOX && std::fabs(p.y) <= GM_SIZE_BOX && std::fabs(p.z) <= GM_SIZE_BOX;
        if (!inModel || !std::isfinite(n) || n < kRvSmallestAngle) return Fail(kRvErrorAxisGeometry);
        axis_.direction = tagGUnitVector{d.x / n, d.y / n, d.z / n};
    }

    double v = 0.0;
    const RvRead flag = RvReadNumber(Input(kRvInProfileWireFlag), &v);
    if (flag == RvRead::Unreadable) return Fail(kRvErrorSideInput);
    if (flag == RvRead::Absent && version_ >= kRvVersionAxisCheck) {
        pf::ReportError(E_FAIL, "the profile-wire input is missing", __FILE__, __LINE__, kRvFunction);
        return Fail(kRvErrorSideInput);
    }
    // Any readable value other than 170 switches the flag off; only an absent input leaves the
    // default.
    if (flag == RvRead::Ok) profileWireFlag_ = std::isfinite(v) && v == kRvProfileWireOn;

    return CheckSecondDirection();
}

// All wires must exist before nesting is resolved, and nesting must be resolved before any spin,
// because a spin uses up the wire and needs the finished child lists.
HRESULT RevolvedSurfaceFeature::Work() {
    // Named profile wires, nested when there are several.
    for (auto& rec : profiles_) {
        // The newer wire needs all three conditions; version 0 gets the older kind whatever input
        // 9 says.
        const bool newer = !pf::ProfileKeptOutOfNesting(rec.profile) && profileWireFlag_ && version_ != 0;
        const HRESULT hr = newer ? pf::CreateNamedProfileWireOfLoft(domain_.Get(), rec.profile, feature_.Get(),
                                                                    &rec.regionBody)
                                 : pf::CreateNamedProfileWireOfSurface(domain_.Get(), rec.profile, feature_.Get(),
                                                                       &rec.regionBody);
        if (FAILED(hr) || !rec.regionBody) return Fail(kFeatureErrorProfileWire);
    }
    if (profiles_.size() > 1 && FAILED(ResolveNestedProfiles(static_cast<unsigned>(profiles_.size()),
                                                             profiles_.data(), version_ >= kRvVersionNesting)))
        return Fail(kFeatureErrorProfileWire);

    // A record left without a region body by the nesting is passed over, as it has no wire to
    // spin.
    for (size_t i = 0; i < profiles_.size(); ++i)
        if (profiles_[i].regionBody && FAILED(SpinProfile(i))) return E_FAIL;
    // Reached when no record had a wire left after the nesting.
    if (results_.empty()) return Fail(kFeatureErrorProfileWire);
    return UniteResults();
}

// Spins one wire, or the wire and its copy. On return the record no longer owns a body, and each
// success has added one entry to results_.
HRESULT RevolvedSurfaceFeature::SpinProfile(size_t index) {
    NestedProfileRecord& rec = profiles_[index];
    // The profile itself comes first and its direct children follow, so the builder is told of
    // every profile whose curves the wire may hold. Child indices outside the record array are
    // skipped.
    SurfaceProfileList list{rec.profile};
    if (version_ >= kRvVersionNesting)
        for (int child : rec.children)
            if (child >= 0 && static_cast<size_t>(child) < profiles_.size())
                list.push_back(profiles_[static_cast<size_t>(child)].profile);

    // The copy has to be taken before the first pass, because that pass turns the original wire
    // into the sheet.
    const bool twoPasses = secondExtent_ != kExtentNone;
    pf::TempEntity copy;
    if (twoPasses)
        if (const int err = pf::Copy(rec.regionBody, copy.Out())) return Fail(pf::FeatureErrorFromKernelError(err));

    HostPlaneRecord plane{};
    if (FAILED(pf::ReadProfilePlane(rec.profile, &plane))) return Fail(kFeatureErrorProfileWire);
    const tagGUnitVector normal{plane.normal[0], plane.normal[1], plane.normal[2]};

    for (int pass = 0; pass < (twoPasses ? 2 : 1); ++pass) {
        int wire = pass == 0 ? rec.regionBody : copy.Tag();
        const int code = pass == 0 ? extent_ : secondExtent_;
        int side = pass == 0 ? side_ : secondSide_;
        const double angle = pass == 0 ? angle_ : secondAngle_;
        // A wire whose check vector is the exact opposite of the first one would turn the other
        // way for the same side code. With (0, 0, 1) from the first wire and (0, 0, -1) from a
        // later one, left is changed to right, so both sweep the same way.
        if (version_ >= kRvVersionAxisCheck) {
            tagGUnitVector check{0, 0, 0};
            if (int err = xp::CheckProfileAgainstAxis(&axis_.position, &axis_.direction, wire, &check)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            if (!haveFirstCheck_) {
                firstCheck_ = check;
                haveFirstCheck_ = true;
            } else if (McUnitVectorEquals(check, McNegateUnitVector(firstCheck_))) {
                side = RvSwappedSide(side);
            }
        }
        if (code != kExtentFinite && code != kExtentFullTurn && code != kExtentFiniteDirected) continue;
        // Both sides spin symmetrically about the profile.
        const int builderSide = side == kSideBoth ? kSideSymmetric : side;
        // The tag is passed by address and replaced: a wire goes in, the spun body comes out. The
        // pass number tells the builder which direction it is making.
        const int err = JMBuildRevolvedSurfaceBody(&wire, angle, normal, builderSide, axis_, list, domain_.Get(),
                                                   featureId_, static_cast<unsigned>(version_), pass);
        // The wire has become the spun body (or is gone with it).
        if (pass == 0)
            rec.regionBody = 0;
        else
            copy.Release();
        // The record and the copy have already given the tag up, so a body left by a failed build
        // has to be deleted here. The kernel may have removed it already, hence the test that it
        // still exists.
        if (err) {
            if (pf::IsEntity(wire)) pf::Delete(wire);
            kernelStatus_ = err;
            return E_FAIL;
        }
        results_.push_back(wire);
    }
    return S_OK;
}

// The first piece is the target and the others are tools, so resultBody_ keeps its tag through the
// union. With one piece there is nothing to unite or compare.
HRESULT RevolvedSurfaceFeature::UniteResults() {
    resultBody_ = results_.front();
    if (results_.size() == 1) return S_OK;
    // Pieces that overlap (a second direction spun the way the first went)
    // unite into less than their areas added.
    double sum = 0.0;
    // The areas have to be summed before the boolean, which changes the target and uses up the
    // tools.
    for (int b : results_) {
        const double area = RvSheetArea(b);
        if (area < 0.0) return Fail(kFeatureErrorGeneric);
        sum += area;
    }
    std::vector<int> tools(results_.begin() + 1, results_.end());
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    std::vector<int> bodies;
    const int err = pf::BodyBoolean(resultBody_, static_cast<int>(tools.size()), tools.data(), options, bodies);
    // The accepted status is let through, because the body count and the area below decide whether
    // the union is usable.
    if (err != 0 && err != GM_ERR_bool_accepted) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    results_.assign(1, resultBody_);
    // More than one body means that some pieces do not meet, and a single result body could not
    // hold them.
    if (bodies.size() > 1) {
        pf::ReportError(E_FAIL, "the spun pieces do not unite into one body", __FILE__, __LINE__, kRvFunction);
        return Fail(pf::FeatureErrorFromKernelError(GM_ERR_bool_accepted));
    }
    // Two pieces of area 10 give a sum of 20 and a limit of 19.99998. Pieces that only touch unite
    // to about 20 and pass; pieces lying on each other unite to about 10 and are refused. The
    // small margin absorbs the inexact area evaluation.
    const double united = RvSheetArea(resultBody_);
    if (united < sum * (1.0 - kRvOverlapFraction)) {
        char message[160];
        std::snprintf(message, sizeof message, "the two directions overlap (%.9g of %.9g)", united, sum);
        pf::ReportError(E_FAIL, message, __FILE__, __LINE__, kRvFunction);
        return Fail(kRvErrorSideCode);
    }
    return S_OK;
}

// Does the same on success and on failure. Records whose wire was spun hold 0 by now, so the
// finished sheet is not touched.
void RevolvedSurfaceFeature::Cleanup(HRESULT /*status*/) {
    // Wires still held; spun bodies of a failed recompute go with the bracket.
    for (auto& rec : profiles_) {
        if (rec.regionBody) pf::DeleteIfAlive(rec.regionBody);
        rec.regionBody = 0;
    }
}

}  // namespace
}  // namespace surface

// The feature lives for this one call, so no state is carried from one recompute to the next.
extern "C" HRESULT JMRevolvedSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough) {
    surface::RevolvedSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
