// Finite, through-all, to-next and revolved extent drivers, with and without
// a target body. A driver turns one prepared profile into a tool, has it
// treated and combined with the target, and returns a feature error code.
#include <cmath>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/FromTo.h"
#include "frame/InputGuards.h"

namespace {

using namespace tbx;

// Angles in this code are in radians; one full turn is compared against this value.
constexpr double kTwoPi = 6.283185307179586;

// Turns an error from a kernel or xp:: call into a feature error code. Results of the QX_ builders
// and of AddTreatment are returned without it, since they are feature codes already and must not
// be mapped twice.
int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// The sign is dropped first, so a full turn in either sense counts. An angle of -6.283185307179586
// passes, while two full turns differ from kTwoPi by another whole turn and fail.
bool IsFullTurn(double angle) { return std::fabs(std::fabs(angle) - kTwoPi) < 1e-11; }

// Moves a profile back by half the distance along the normal, so that the
// full distance along the normal is centred on the profile plane.
int MoveBackHalf(int body, const tagGUnitVector& normal, double distance, ExtentProfileFrame* frame) {
    // With the normal (0,0,1) and a distance of 10 the shift is (0,0,-5), so a later sweep of 10
    // along the normal runs from -5 to +5.
    tagGVector v = Scaled(normal, -0.5 * distance);
    int err = pf::BodyTranslate(body, v);
    // The frame follows the body only once the kernel has really moved it, so the two stay in step
    // when the move fails. Callers without a frame pass null.
    if (err == 0 && frame) TranslateInPlace(frame->start, v);
    return err;
}

// Result codes of one closed half after which the other half may still be tried. Any other code
// ends a both-sides extrusion.
bool AcceptedClosedHalf(int r) { return r == 0 || r == 206 || r == 215 || r == 216 || r == 217; }
// The open counterpart of AcceptedClosedHalf: a tool that misses the target on one side is no
// failure as long as the other side can still be tried.
bool AcceptedOpenHalf(int r) { return r == 0 || r == kFeToolMissesCut || r == kFeToolMissesProtrusion; }

// The results of the two halves of a both-sides extrusion as one.
int CombineHalves(int r1, int r2) {
    // One half that worked outweighs one that missed: 0 with kFeToolMissesCut gives 0, while
    // kFeToolMissesCut from both halves is handed back as the result.
    if (r1 == 0 || r2 == 0) return 0;
    if (r1 == r2) return r1;
    if (r1 == kFeNothingChosen || r2 == kFeNothingChosen) return kFeNothingChosen;
    return 0;
}

// An open profile through all on both sides: the first half on a copy of
// the profile along the normal, the second on the profile itself against
// it, with the treatments swapped.
int BothSidesOpen(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                  ExtentProfileFrame* profileFrame, int profileSide, int extentCode, int isProtrusion,
                  int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId, int* rollbackMark,
                  int* featureError, int version, int passIndex, TreatmentValues* startTreatment,
                  TreatmentValues* endTreatment) {
    // The length is asked once, before either half can change the target, and then serves both
    // directions.
    double length = 0.0;
    int err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
    if (err) return Mapped(err);
    pf::TempEntity copy;
    err = pf::Copy(*profileBody, copy.Out());
    if (err) return Mapped(err);
    // The copy has end vertices of its own.
    int isOpen = 1, a = 0, b = 0;
    err = xp::WireIsOpen(copy.Tag(), &isOpen, &a, &b);
    if (err) return Mapped(err);
    // The builder gets a separate variable because it may write to the tag it is given. Comparing
    // that variable with copy.Tag() afterwards shows whether the copy was consumed, replaced or
    // left alone.
    int copyTag = copy.Tag();
    tagGUnitVector up = profilePlane->normal, down = Negated(profilePlane->normal);
    int r1 = QX_linear_open(targetBody, &copyTag, a, b, length, &up, profilePlane, profileFrame, kSideRight,
                            profileSide, extentCode, isProtrusion, sheetMetalOption, feature, domain, featureId,
                            rollbackMark, featureError, version, passIndex, startTreatment, endTreatment);
    // The copy is settled before r1 is judged, so it is dealt with on the error return as well.
    if (!copyTag) copy.Release();  // consumed by the boolean
    else if (copyTag != copy.Tag()) pf::DeleteIfAlive(copyTag);  // a profile rebuilt by the close-off
    if (!AcceptedOpenHalf(r1)) return r1;
    // By now a and b hold the end vertices of the copy. They must be asked again for the original
    // profile, or the second half would work with vertices of another body.
    err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    int r2 = QX_linear_open(targetBody, profileBody, a, b, length, &down, profilePlane, profileFrame, kSideLeft,
                            profileSide, extentCode, isProtrusion, sheetMetalOption, feature, domain, featureId,
                            rollbackMark, featureError, version, passIndex, endTreatment, startTreatment);
    if (!AcceptedOpenHalf(r2)) return r2;
    return CombineHalves(r1, r2);
}

}  // namespace

// Extrudes by a given distance. The side is first reduced to a direction d and, for a centred
// extrusion, a shifted profile; an open profile then goes to QX_linear_open with its end vertices,
// a closed one to QX_finite_linear_closed. Bodies are passed as pointers to the caller's tags, so
// the builders can update them.
extern "C" int QX_finite_linear(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                                ExtentProfileFrame* profileFrame, int side, double distance, int profileSide,
                                int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                                int featureId, int* rollbackMark, int* featureError, int version, int passIndex,
                                TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    // A null pointer is handed to the check as tag 0, so neither pointer is dereferenced before
    // the check has run.
    if (!pf::EntryCheck("QX_finite_linear")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    int isOpen = 1, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    // A both-sides finite extrusion without treatments is centred like a
    // symmetric one: the distance given counts for both sides together.
    if (side == kSideBoth) side = kSideSymmetric;
    // d is a copy, so reversing it for the left side leaves the caller's profile plane untouched.
    // For kSideRight it stays the plain normal.
    tagGUnitVector d = profilePlane->normal;
    if (side == kSideLeft) {
        d = Negated(profilePlane->normal);
    } else if (side == kSideSymmetric) {
        // Only a closed profile is fitted here. An open one is still a wire when it reaches
        // QX_linear_open.
        if (!isOpen) {
            err = xp::SheetFitGeometry(*profileBody);
            if (err) return Mapped(err);
        }
        // The direction stays the positive normal; only the start moves. For a distance of 10 the
        // profile starts 5 behind its plane and the sweep ends 5 in front of it.
        err = MoveBackHalf(*profileBody, profilePlane->normal, distance, profileFrame);
        if (err) return Mapped(err);
    }
    if (isOpen)
        return QX_linear_open(targetBody, profileBody, a, b, distance, &d, profilePlane, profileFrame, side,
                              profileSide, kExtentFinite, isProtrusion, sheetMetalOption, feature, domain,
                              featureId, rollbackMark, featureError, version, passIndex, startTreatment,
                              endTreatment);
    // side is this function's own parameter, so whatever the builder writes through its address
    // does not reach the caller.
    return QX_finite_linear_closed(targetBody, profileBody, distance, profilePlane, &d, profileFrame, profileSide,
                                   isProtrusion, sheetMetalOption, feature, domain, featureId, featureError,
                                   rollbackMark, version, 0, passIndex, &side, startTreatment, endTreatment);
}

// Extrudes through the target without a given distance. One-sided cases make a single builder
// call. Both-sided cases run two opposite halves, the first on a copy of the profile, and merge
// their two results; a both-sided cut with the sheet metal option is left to one builder call
// instead.
extern "C" int QX_infinite_linear(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                                  ExtentProfileFrame* profileFrame, int side, int profileSide, int extentCode,
                                  int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                                  int featureId, int* rollbackMark, int* featureError, int version, int passIndex,
                                  TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_infinite_linear")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    int isOpen = 1, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    // A symmetric through-all extrusion goes through the target on both sides.
    if (side == kSideSymmetric) side = kSideBoth;
    const tagGUnitVector n = profilePlane->normal;
    if (side == kSideLeft || side == kSideRight) {
        tagGUnitVector d = side == kSideLeft ? Negated(n) : n;
        if (isOpen) {
            double length = 0.0;
            // The open builder needs an explicit length, so it is measured here from the profile
            // and the target. The closed builder is called without one.
            err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
            if (err) return Mapped(err);
            return QX_linear_open(targetBody, profileBody, a, b, length, &d, profilePlane, profileFrame, side,
                                  profileSide, extentCode, isProtrusion, sheetMetalOption, feature, domain,
                                  featureId, rollbackMark, featureError, version, passIndex, startTreatment,
                                  endTreatment);
        }
        return QX_infinite_linear_closed(targetBody, profileBody, profilePlane, profileFrame, profileSide, d,
                                         extentCode, isProtrusion, sheetMetalOption, rollbackMark, version,
                                         featureError, feature, domain, featureId, passIndex, &side, startTreatment,
                                         endTreatment);
    }
    // Left, right and symmetric are settled above, so any other value is refused here, before a
    // body has been copied or changed.
    if (side != kSideBoth) return 3;
    // This test stands before the split into open and closed, so both kinds of profile take this
    // route. The treatments are not passed along it.
    if (!isProtrusion && sheetMetalOption)
        return QX_infinite_linear_both_sides(targetBody, profileBody, &profilePlane->normal, profileFrame, side,
                                             profileSide, extentCode, isProtrusion, sheetMetalOption, feature,
                                             domain, featureId, rollbackMark, version);
    if (isOpen)
        return BothSidesOpen(targetBody, profileBody, profilePlane, profileFrame, profileSide, extentCode,
                             isProtrusion, sheetMetalOption, feature, domain, featureId, rollbackMark, featureError,
                             version, passIndex, startTreatment, endTreatment);

    // The builder may use up the profile it is given, so the first half gets the copy and
    // *profileBody is kept for the second.
    int copy = 0;
    err = pf::Copy(*profileBody, &copy);
    if (err) return Mapped(err);
    int localSide = kSideRight;
    int r1 = QX_infinite_linear_closed(targetBody, &copy, profilePlane, profileFrame, profileSide, n, extentCode,
                                       isProtrusion, sheetMetalOption, rollbackMark, version, featureError, feature,
                                       domain, featureId, passIndex, &localSide, startTreatment, endTreatment);
    int result = 0;
    // A rejected first half skips the second but does not return at once, because the copy still
    // has to be cleaned up at the end.
    if (!AcceptedClosedHalf(r1)) {
        result = r1;
    } else if (r1 == kFeRemovedAll) {
        // The first half removed the whole target: there is nothing left for
        // the second half to cut.
        result = r1;
    } else {
        // The second half runs against the normal, so its start and end treatments change places,
        // as in BothSidesOpen.
        localSide = kSideLeft;
        int r2 = QX_infinite_linear_closed(targetBody, profileBody, profilePlane, profileFrame, profileSide,
                                           Negated(n), extentCode, isProtrusion, sheetMetalOption, rollbackMark,
                                           version, featureError, feature, domain, featureId, passIndex, &localSide,
                                           endTreatment, startTreatment);
        // Once kFeRemovedAll is ruled out, one success decides the whole: 217 and 0 give 0. Two
        // equal codes are kept, 217 with another non-zero code gives 217, and two other codes that
        // differ give 0.
        if (!AcceptedClosedHalf(r2)) result = r2;
        else if (r2 == kFeRemovedAll) result = r2;  // nothing is left of the target
        else if (r1 == 0 || r2 == 0) result = 0;
        else if (r1 == r2) result = r1;
        else if (r1 == 217 || r2 == 217) result = 217;
        else result = 0;
    }
    // The builder may have cleared the tag or used up the body behind it, so both are tested
    // before deleting.
    if (copy && pf::IsEntity(copy)) pf::Delete(copy);
    return result;
}

// Revolves a profile about an axis and combines it with the target. The sense of the turn is
// carried by the sign of the angle, which must be settled before a symmetric profile is turned
// back by half of it. In that case the caller's frame and normal are rewritten too.
extern "C" int QX_finite_revolved(int* targetBody, int* profileBody, tagGUnitVector* unitNormal,
                                  ExtentProfileFrame* profileFrame, int side, double angle, int profileSide,
                                  tagGPosition* axisPoint, tagGUnitVector* axisDirection, int isProtrusion,
                                  IUnknown* feature, IUnknown* domain, int featureId, int* revolveFlags,
                                  int featureType, int version, int passIndex) {
    if (!pf::EntryCheck("QX_finite_revolved")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    bool full = IsFullTurn(angle);
    // An open profile is filled only once the open-profile builder has
    // closed it off.
    int isOpen = 1, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    if (!isOpen) err = xp::SheetFitGeometry(*profileBody);
    if (err) return Mapped(err);
    tagGUnitVector v{0, 0, 0};
    // Fills v, the vector that is compared with d below to choose the sense of rotation.
    err = xp::CheckProfileAgainstAxis(axisPoint, axisDirection, *profileBody, &v);
    if (err) return Mapped(err);
    tagGUnitVector d = *unitNormal;
    // A full turn sweeps the same region in either sense, so the left side matters only for a
    // partial one.
    if (!full && side == kSideLeft) d = Negated(d);
    // With v = (0,0,1), d = (0,0,-1) and an angle of 1.5 the product is -1 and the angle becomes
    // -1.5. The small tolerance keeps rounding noise around zero from flipping it.
    if (Dot(v, d) < -1e-11) angle = -angle;
    if (side == kSideSymmetric) {
        // Taken from the angle after its sign is settled. An angle of 1.5 gives a turn of -0.75,
        // so the sweep runs from -0.75 to +0.75; with -1.5 it runs from +0.75 to -0.75.
        double turn = -0.5 * angle;
        err = pf::BodyRotate(*profileBody, *axisPoint, *axisDirection, turn);
        if (err) return Mapped(err);
        RotateUnitVectorInPlace(d, *axisDirection, turn);
        // The frame and the normal describe the profile's position to the builders, so they must
        // turn with the body. The point turns about the axis point, the directions need only the
        // axis direction. profileFrame must not be null for a symmetric revolve.
        RotatePositionInPlace(profileFrame->start, *axisPoint, *axisDirection, turn);
        RotateUnitVectorInPlace(profileFrame->tangent, *axisDirection, turn);
        RotateUnitVectorInPlace(*unitNormal, *axisDirection, turn);
    }
    // The open builder is not given d; a reversal for the left side reaches it through the sign of
    // the angle.
    if (isOpen)
        return QX_finite_revolved_open(targetBody, profileBody, a, b, unitNormal, profileFrame, profileSide, axisPoint,
                                       axisDirection, angle, isProtrusion, feature, domain, featureId, revolveFlags,
                                       featureType, version, passIndex);
    // The builder works on the caller's tags: a boolean that consumes the
    // profile or replaces the target is seen by the caller.
    return QX_finite_revolved_closed(targetBody, profileBody, unitNormal, &d, profileFrame, axisPoint, axisDirection,
                                     angle, isProtrusion, feature, domain, featureId, revolveFlags, featureType,
                                     version, passIndex);
}

// Builds a body from the profile alone, with no target to combine with. The profile body itself is
// swept, treated and tidied under the tag passed in, so the caller finds the result there.
extern "C" int QX_base_extrude_finite(int profileBody, double distance, ExtentProfilePlane* profilePlane, int side,
                                      IUnknown* feature, IUnknown* domain, int featureId,
                                      ExtentProfileFrame* profileFrame, TreatmentValues* startTreatment,
                                      TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_base_extrude_finite").Entities({profileBody})) return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    int isOpen = 1, a = 0, b = 0;
    int err = xp::WireIsOpen(profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    // Both sides, as in QX_finite_linear: the tool is centred on the profile
    // plane (extent 72 has already doubled the distance for it). Extruding
    // the whole distance along the normal would build one side only.
    if (side == kSideBoth) side = kSideSymmetric;
    tagGUnitVector d = profilePlane->normal;
    if (side == kSideLeft) {
        d = Negated(d);
    } else if (side == kSideSymmetric) {
        err = xp::SheetFitGeometry(profileBody);
        if (!err) err = MoveBackHalf(profileBody, profilePlane->normal, distance, nullptr);
        if (err) return Mapped(err);
    }
    // Filled by the extrusion and then read by AddTreatment, which needs the side faces to work
    // on.
    std::vector<int> sideFaces;
    err = xp::ExtrudeProfile(profileBody, &d, distance, domain, featureId, 0, nullptr, nullptr, sideFaces, 0, 0);
    if (err) return Mapped(err);
    // Both pointers must be given, even if only one end has a treatment; with either of them null
    // this step is skipped.
    if (startTreatment && endTreatment && (HasTreatment(startTreatment) || HasTreatment(endTreatment))) {
        int r = AddTreatment(profileBody, sideFaces, profilePlane, side, startTreatment, endTreatment, profileFrame);
        if (r) return r;
    }
    // This comes after the treatment, since removing redundant topology earlier could leave tags
    // in sideFaces that no longer exist.
    err = pf::TopolDeleteRedundant(profileBody);
    if (err) return Mapped(err);
    // Reached only on success; the error returns above skip both the stop and the logging.
    watch.StopTool();
    watch.LogTimes();
    return 0;
}

// Revolves the profile body in place, without a target. Direction and angle are settled as in
// QX_finite_revolved, but an open profile is closed here, along the axis, instead of going to an
// open-profile builder.
extern "C" int QX_base_revolve_finite(int profileBody, double angle, tagGUnitVector* unitNormal,
                                      tagGPosition* axisPoint, tagGUnitVector* axisDirection, int side,
                                      IUnknown* feature, IUnknown* domain, int featureId) {
    if (!pf::EntryCheck("QX_base_revolve_finite").Entities({profileBody})) return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    bool full = IsFullTurn(angle);
    watch.StartTool();
    int err = xp::SheetFitGeometry(profileBody);
    if (err) return Mapped(err);
    tagGUnitVector v{0, 0, 0};
    err = xp::CheckProfileAgainstAxis(axisPoint, axisDirection, profileBody, &v);
    if (err) return Mapped(err);
    tagGUnitVector d = *unitNormal;
    if (!full && side == kSideLeft) d = Negated(d);
    if (Dot(v, d) < -1e-11) angle = -angle;
    // A full turn gives the same solid wherever it starts, so only a partial one is turned back by
    // half.
    if (side == kSideSymmetric && !full) {
        err = pf::BodyRotate(profileBody, *axisPoint, *axisDirection, -0.5 * angle);
        if (err) return Mapped(err);
        RotateUnitVectorInPlace(d, *axisDirection, -0.5 * angle);
    }
    // Asked after the rotation, so the end positions read below are those of the profile where it
    // now stands.
    int isOpen = 1, a = 0, b = 0;
    err = xp::WireIsOpen(profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    if (isOpen) {
        tagGPosition p1{}, p2{};
        err = xp::AskVertexPosition(a, &p1);
        if (!err) err = xp::AskVertexPosition(b, &p2);
        if (err) return Mapped(err);
        tagGVector v1{p1.x - axisPoint->x, p1.y - axisPoint->y, p1.z - axisPoint->z};
        tagGVector v2{p2.x - axisPoint->x, p2.y - axisPoint->y, p2.z - axisPoint->z};
        // An open profile is accepted only if both ends lie on the axis. For an axis through the
        // origin along z, an end at (0,0,5) passes, and one at (1,0,5) is refused with
        // kFeNamedEntities.
        if (!VectorIsParallel(v1, *axisDirection) || !VectorIsParallel(v2, *axisDirection)) return kFeNamedEntities;
        // Both ends are on the axis, so the line between them runs along it and closes the profile
        // before it is revolved.
        err = pf::BodyImprintLine(profileBody, p1, p2);
        if (err) return Mapped(err);
    }
    err = xp::RevolveProfile(profileBody, axisPoint, axisDirection, angle, domain, featureId, 0, 0);
    if (err) return Mapped(err);
    err = pf::TopolDeleteRedundant(profileBody);
    if (err) return Mapped(err);
    watch.StopTool();
    watch.LogTimes();
    return 0;
}
