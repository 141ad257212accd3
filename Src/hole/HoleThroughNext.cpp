// The through-next hole: the shaft cut by the extrusion's extent driver up
// to the next face the hole meets, its walls found afterwards by the name of
// the profile edge they were swept from and marked.
#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleFeature.h"

using namespace tb::hole;

namespace {

// Name id given to the shaft's profile edge before the sweep; the walls are looked up by the same
// id afterwards.
constexpr int kShaftEdgeId = 1;
// The hole data codes a symmetric hole as 3 while the driver expects 6. Either is accepted as
// input.
constexpr int kSideSymmetricHole = 3, kSideSymmetricDriver = 6;
constexpr int kSideLeftHole = 1, kSideRightHole = 2;
constexpr double kShortestHoleAxis = 1e-6;
// Tolerated from the driver when the hole has parts or a bore that cut, and returned when the
// whole hole cut nothing.
constexpr int kFeShaftMetNothing = 206;
constexpr int kSubtractParts = 15902;
// The least share of the part's volume that parts cut without a shaft take.
constexpr double kLeastRemovedShare = 1e-9;
// Refusals of the parts of countersink, counterbore and counterdrill holes.
constexpr int kFeNextCountersinkSymmetric = 774808, kFeNextCountersinkTapered = 774809;
constexpr int kFeNextCountersinkDiameter = 774810, kFeNextConeAngle = 774811, kFeNextConeHeight = 774812;
constexpr int kFeNextCounterboreSymmetric = 774814, kFeNextCounterboreTapered = 774815;
constexpr int kFeNextCounterboreDiameter = 774816, kFeNextCounterboreDepth = 774817;
constexpr int kFeNextCounterdrillSymmetric = 774819, kFeNextCounterdrillTapered = 774820;

}  // namespace

namespace tb::hole {

// Takes the sign of (tangent x normal) . (p - start), so neither vector needs unit length. With
// tangent (1,0,0), normal (0,0,1) and the start at the origin the cross product is (0,-1,0): point
// (0,-5,0) gives 5 and side 2, point (0,5,0) gives -5 and side 1. A point on the line itself gives
// side 1.
int ProfileSideFromPlane(const tagGPosition& p, const ExtentProfileFrame& frame, const tagGUnitVector& n) {
    const tagGUnitVector& d = frame.tangent;
    const double cx = d.y * n.z - d.z * n.y, cy = d.z * n.x - d.x * n.z, cz = d.x * n.y - d.y * n.x;
    const double t = cx * (p.x - frame.start.x) + cy * (p.y - frame.start.y) + cz * (p.z - frame.start.z);
    return t > 0.0 ? 2 : 1;
}

// Collects the faces of the feature that carry the given name id. If the feature's faces cannot be
// asked, the error is reported but 0 is returned with an empty list, so callers treat it as a
// shaft without walls.
int QXFindFaces(int body, int id, int featureId, std::vector<int>* faces) {
    faces->clear();
    std::vector<int> named;
    if (FAILED(pf::AskFacesOfFeature(body, featureId, named))) {
        pf::ReportError(E_FAIL, "the faces of the feature could not be asked", "QXFindFaces", __LINE__, "QXFindFaces");
        return 0;
    }
    int result = 0;
    for (int f : named) {
        int first = 0, count = 0;
        result = pf::AskNameIds(f, &first, 1, &count);
        // A face is taken only when exactly one id is reported and it matches; a face whose ids
        // cannot be read is passed over.
        if (result >= 0 && count == 1 && first == id) faces->push_back(f);
    }
    return result < 0 ? result : 0;
}

// Renames the walls by role and marks them. An empty list returns 0 before any naming starts, so a
// hole whose shaft met nothing may pass through here.
int NameHoleWalls(const HoleNaming& naming, int body, const std::vector<int>& walls, int role, int (*mark)(int, int*)) {
    if (walls.empty()) return 0;
    if (FAILED(pf::PrepareBodyNames(body))) return E_FAIL;
    int err = 0;
    for (int w : walls) {
        // After the first error the remaining walls are skipped, and that error is the one
        // returned.
        if (!err && FAILED(pf::MarkForRenaming(w))) err = E_FAIL;
        if (!err && FAILED(pf::NameFaceByRole(naming.domain, w, role, naming.featureId, body))) err = E_FAIL;
        if (!err) err = mark(w, nullptr);
    }
    // Closes what PrepareBodyNames opened, even after a failed wall; its own failure counts only
    // when nothing failed before it.
    const HRESULT finished = pf::FinishBodyNames(body);
    return err ? err : (FAILED(finished) ? E_FAIL : 0);
}

}  // namespace tb::hole

namespace tb::hole {

// Checks the sizes of a countersink, counterbore or counterdrill and derives its cone. The spec
// may be relied on only after a return of 0, since a cone height can be stored before it is
// refused. The circle and axis are left for the caller to set.
int CheckThroughNextParts(int type, int side, double taper, double r, const double* slot, const double* boreDepth,
                          const double* coneAngle, const int* boreReference, HoleToolSpec* spec) {
    constexpr double kSmallest = 1e-6, kAngleNone = 1e-9;
    const bool symmetric = side == kSideSymmetricHole || side == kSideSymmetricDriver;
    const bool needAngle = type == kHoleCountersink || type == kHoleCounterdrill;
    const bool needBore = type == kHoleCounterbore || type == kHoleCounterdrill;
    // Pointers and finiteness come first because the comparisons below would let a NaN through.
    // The angle and bore depth are required only for the types that use them.
    if (!slot || !std::isfinite(*slot) || std::fabs(*slot) > GM_SIZE_LENGTH ||
        (needAngle && (!coneAngle || !std::isfinite(*coneAngle))) ||
        (needBore && (!boreDepth || !std::isfinite(*boreDepth) || std::fabs(*boreDepth) > GM_SIZE_LENGTH)))
        return kFeHoleBadDimension;
    // The input is the full cone angle in degrees and alpha is half of it in radians, hence 360:
    // 90 degrees gives pi / 4.
    const double alpha = needAngle ? *coneAngle * M_PI / 360.0 : 0.0;
    if (type == kHoleCountersink) {
        if (symmetric) return kFeNextCountersinkSymmetric;
        if (taper != 0.0) return kFeNextCountersinkTapered;
        if (*slot < 2.0 * r + kSmallest) return kFeNextCountersinkDiameter;
        // Keeps the tangent positive and finite; a full angle of 180 degrees gives pi / 2 and is
        // refused.
        if (alpha < kAngleNone || alpha >= M_PI / 2.0) return kFeNextConeAngle;
        // Half the difference of the diameters divided by the tangent: a countersink of 20 on a
        // radius of 5 at 90 degrees gives (20 - 10) / (2 * 1) = 5.
        spec->coneHeight = (*slot - 2.0 * r) / (2.0 * std::tan(alpha));
        if (spec->coneHeight < kSmallest) return kFeNextConeHeight;
        spec->coneDiameter = *slot;
        spec->coneHalfAngle = alpha;
        return 0;
    }
    if (symmetric) return type == kHoleCounterbore ? kFeNextCounterboreSymmetric : kFeNextCounterdrillSymmetric;
    if (taper != 0.0) return type == kHoleCounterbore ? kFeNextCounterboreTapered : kFeNextCounterdrillTapered;
    if (*slot < 2.0 * r + kSmallest) return kFeNextCounterboreDiameter;
    if (type == kHoleCounterdrill && (alpha < kAngleNone || alpha >= M_PI / 2.0)) return kFeNextConeAngle;
    // The depth must be positive even when the bore lies behind the profile and does not move the
    // shaft.
    if (*boreDepth < kSmallest) return kFeNextCounterboreDepth;
    if (type == kHoleCounterdrill) {
        // The drill point narrows from the bore's diameter to the hole's, so it follows the
        // countersink's formula.
        spec->coneHeight = (*slot - 2.0 * r) / (2.0 * std::tan(alpha));
        if (spec->coneHeight < kSmallest) return kFeNextConeHeight;
        spec->coneDiameter = *slot;
        spec->coneHalfAngle = alpha;
    }
    spec->counterboreDiameter = *slot;
    spec->counterboreDepth = *boreDepth;
    // A missing reference is stored as 0; callers compare the stored value with the codes they
    // support.
    spec->counterboreReference = boreReference ? *boreReference : 0;
    return 0;
}

}  // namespace tb::hole

// Builds the parts and a shaft profile moved past them, cuts a bore lying behind the profile, runs
// the shaft to the next face, and subtracts the parts last. The shaft therefore meets the part
// before the countersink or drill point has been taken from it.
extern "C" int JMApiHoleThroughNext(IUnknown*, IUnknown* feature, IUnknown* domain, int featureId, int target,
                                    int* wire, ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType,
                                    int* treatment, int* side, double* slotDiameter, double* counterboreDepth,
                                    double* coneAngle, double* taperRatio, int* counterboreReference, int*,
                                    tagGUnitVector* holeAxis, int* featureError) {
    if (!pf::EntryCheck("JMApiHoleThroughNext").Entities({target, wire ? *wire : 0})) return kFeatureErrorInput1;
    if (!target || !wire || !plane || !frame || !holeType || !treatment || !side) return kFeHoleBadDimension;
    HoleCircle circle;
    double diameter = 0.0;
    if (GetHoleProfileCircle(*wire, &circle, &diameter) != 0) return kFeHoleProfileNotCircle;
    std::vector<int> edges;
    if (pf::BodyAskEdges(*wire, edges) != 0 || edges.size() != 1) return kFeHoleProfileNotCircle;
    int id = 0;
    if (pf::AskFirstNameId(edges[0], &id) < 0) return E_FAIL;
    const tagGUnitVector n = plane->normal;
    double s = 0.0;
    // The left side runs against the plane normal; right and both symmetric codes run along it.
    if (*side == kSideLeftHole) s = -1.0;
    else if (*side == kSideRightHole || *side == kSideSymmetricHole || *side == kSideSymmetricDriver) s = 1.0;
    else return E_FAIL;
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > kShortestHoleAxis) || !std::isfinite(len)) return E_FAIL;
    if (holeAxis) *holeAxis = tagGUnitVector{s * n.x / len, s * n.y / len, s * n.z / len};
    const int type = *holeType;
    if (type < kHoleSimple || type > kHoleCounterdrill) return kFeHoleFiniteType;
    HoleToolSpec spec;
    spec.circle = circle;
    spec.axis = GM_vector_t{{s * n.x / len, s * n.y / len, s * n.z / len}};
    double taper = 0.0;
    // The ratio is a tangent, so 0.1 becomes about 0.0997 radians. A missing, non-finite or tiny
    // ratio counts as no taper.
    if (taperRatio && std::isfinite(*taperRatio) && std::fabs(*taperRatio) >= 1e-9) taper = std::atan(*taperRatio);
    // The shaft starts where the parts end: under the countersink, the
    // counterbore (its floor) or the drill point.
    double shaftStart = 0.0;
    if (type != kHoleSimple) {
        if (int err = CheckThroughNextParts(type, *side, taper, circle.radius, slotDiameter, counterboreDepth, coneAngle,
                                            counterboreReference, &spec))
            return err;
        if (type != kHoleCountersink && spec.counterboreReference != kCounterboreInDepth &&
            spec.counterboreReference != kCounterboreFloorAtProfile)
            return kFeHoleProfileNotCircle;
        // With its floor in the profile plane the counterbore lies behind
        // the profile: only a drill point comes before the shaft.
        const double bore = spec.counterboreReference == kCounterboreInDepth ? spec.counterboreDepth : 0.0;
        // For a counterdrill with a bore 8 deep and a cone 5 high the shaft starts at 13, or at 5
        // when the bore's floor is in the profile plane.
        shaftStart = type == kHoleCountersink  ? spec.coneHeight
                     : type == kHoleCounterbore ? bore
                                                : bore + spec.coneHeight;
    }
    const bool boreBehind = (type == kHoleCounterbore || type == kHoleCounterdrill) &&
                            spec.counterboreReference == kCounterboreFloorAtProfile;

    const tagGPosition centre{circle.centre.coord[0], circle.centre.coord[1], circle.centre.coord[2]};
    const int profileSide = ProfileSideFromPlane(centre, *frame, n);
    const int driverSide = *side == kSideSymmetricHole ? kSideSymmetricDriver : *side;
    HoleNaming naming;
    naming.domain = domain;
    naming.featureId = featureId;
    naming.target = target;
    naming.label = pf::FeatureDebugName(domain, featureId);

    // The parts, and the shaft's circle: the profile moved to the shaft's start.
    int parts = 0, shaftWire = 0;
    int* shaftProfile = wire;
    // Has to run on every return from here on. The class test skips a body whose tag no longer
    // names one, as may be the case for the parts after the subtraction.
    auto cleanup = [&]() {
        for (int b : {parts, shaftWire})
            if (b && pf::IsOfClass(b, GM_CLASS_body)) pf::Delete(b);
    };
    int err = 0;
    if (type == kHoleCountersink) {
        HoleCircle large = circle;
        large.radius = spec.coneDiameter / 2.0;
        err = MakeCountersinkPart(naming, spec, large, spec.coneHeight, &parts);
    } else if (type == kHoleCounterbore || type == kHoleCounterdrill) {
        HoleCircle bore = circle;
        bore.radius = spec.counterboreDiameter / 2.0;
        // A bore behind the profile makes no part here, and its circle stays in the profile plane,
        // so a drill point starts from there.
        if (!boreBehind) {
            err = MakeCounterborePart(naming, spec, bore, &parts);
            for (int k = 0; k < 3; ++k) bore.centre.coord[k] += spec.axis.coord[k] * spec.counterboreDepth;
        }
        if (!err && type == kHoleCounterdrill) err = MakeCountersinkPart(naming, spec, bore, spec.coneHeight, &parts);
    }
    // The wire is copied before it is moved, so the caller's profile keeps its place. With no
    // shift the shaft uses the caller's wire itself.
    if (!err && shaftStart > 0.0) {
        err = pf::Copy(*wire, &shaftWire);
        const tagGVector by{spec.axis.coord[0] * shaftStart, spec.axis.coord[1] * shaftStart,
                            spec.axis.coord[2] * shaftStart};
        if (!err) err = pf::BodyTranslate(shaftWire, by);
        if (err) err = pf::FeatureErrorFromKernelError(err);
        shaftProfile = &shaftWire;
    }
    std::vector<int> shaftEdges;
    if (!err && (pf::BodyAskEdges(*shaftProfile, shaftEdges) != 0 || shaftEdges.size() != 1)) err = kFeHoleProfileNotCircle;
    // The old name is removed before the new one is given, so that the edge carries the one id the
    // walls are searched by. Without a shift this renames the edge of the caller's wire.
    if (!err && (FAILED(pf::RemoveNames(shaftEdges[0], 1)) ||
                 FAILED(pf::NameProfileEdge(domain, shaftEdges[0], kShaftEdgeId, featureId))))
        err = E_FAIL;
    if (err) {
        cleanup();
        return err;
    }
    int version = 0;
    pf::GetFeatureVersion(feature, &version);
    int mark = 0;
    int body = target;
    bool boreMetNothing = false;
    // The bore is cut straight into the body ahead of the shaft. Meeting nothing is only noted,
    // since the shaft may still cut.
    if (boreBehind) {
        CounterboreBackCut cut;
        cut.wire = *wire;
        cut.circle = circle;
        cut.boreDiameter = spec.counterboreDiameter;
        cut.plane = *plane;
        cut.frame = *frame;
        cut.driverSide = driverSide;
        cut.profileSide = profileSide;
        cut.feature = feature;
        cut.version = version;
        cut.featureError = featureError;
        if (int e = CutCounterboreBackToNextFace(naming, cut, &body, &boreMetNothing)) {
            cleanup();
            return e;
        }
    }
    // The plane and the frame's start move by the same vector as the wire; if one stayed behind,
    // the driver would get a profile that does not lie in its plane.
    ExtentProfilePlane shaftPlane = *plane;
    shaftPlane.origin.x += spec.axis.coord[0] * shaftStart;
    shaftPlane.origin.y += spec.axis.coord[1] * shaftStart;
    shaftPlane.origin.z += spec.axis.coord[2] * shaftStart;
    ExtentProfileFrame shaftFrame = *frame;
    shaftFrame.start.x += spec.axis.coord[0] * shaftStart;
    shaftFrame.start.y += spec.axis.coord[1] * shaftStart;
    shaftFrame.start.z += spec.axis.coord[2] * shaftStart;
    const int result = QX_infinite_linear(&body, shaftProfile, &shaftPlane, &shaftFrame, driverSide, profileSide,
                                          kHoleExtentThroughNext, 0, 0, feature, domain, featureId, &mark, featureError,
                                          version, 0, nullptr, nullptr);
    if (mark) pf::PmarkDelete(mark);
    // Without parts the shaft is the hole: it must cut; a hole with parts
    // still cuts them when the shaft meets nothing.
    // The shaft of a counterbore behind the profile may meet nothing while
    // the counterbore cut; both meeting nothing is a hole that cut nothing.
    const bool boreCut = boreBehind && !boreMetNothing;
    // A result of 206 is passed over when there are parts still to subtract or the bore has cut;
    // any other non-zero result ends the hole.
    if (result && !(result == kFeShaftMetNothing && (parts || boreCut))) {
        cleanup();
        return result;
    }
    std::vector<int> walls;
    err = QXFindFaces(body, kShaftEdgeId, featureId, &walls);
    if (err) err = pf::FeatureErrorFromKernelError(err);
    // A shaft that cut leaves its wall: none means the hole met nothing.
    if (!err && walls.empty() && !parts && !boreCut) err = kFeShaftMetNothing;
    if (!err) err = NameHoleWalls(naming, body, walls, kHoleRoleWall, MarkHoleWallFace);
    if (!err && parts) {
        // Parts cut without a shaft must take something from the part: parts
        // that only touch it (on the far side of the face the profile lies
        // in) met nothing either.
        const bool alone = walls.empty() && !boreCut;
        double before = 0.0, after = 0.0, area = 0.0;
        if (alone && pf::TopolEvalAmountAndPeriphery(body, &before, &area) != 0) err = E_FAIL;
        pf::DebugCheckBody(parts, "HoleBody");
        if (!err) {
            err = pf::BooleanBodies(&parts, &body, kSubtractParts, naming.label);
            if (err) err = pf::FeatureErrorFromKernelError(err);
        }
        if (!err && alone) {
            // The loss is compared with a share of the starting volume: for a volume of 1000 more
            // than 0.000001 must go. The negated form also refuses a NaN.
            if (pf::TopolEvalAmountAndPeriphery(body, &after, &area) != 0) err = E_FAIL;
            else if (!(before - after > kLeastRemovedShare * std::fabs(before))) err = kFeShaftMetNothing;
        }
    }
    cleanup();
    return err;
}
