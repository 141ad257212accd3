// The from-to hole: the shaft cut by the extrusion's from-to drivers
// between two limits (reference planes, faces of the part, construction
// bodies), its walls found afterwards by the name of the profile edge they
// were swept from and marked.
#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeRecords.h"
#include "extrude/FromTo.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleFeature.h"

using namespace tb::hole;

namespace {

// Goes into the offsets of both limits, and is the starting value of the code handed to
// pf::HoleFromTo.
constexpr int kFromToSideCode = 44;
constexpr int kFeFromToMissing = 774901;
constexpr int kFeFromToNaming = 51;
// Returned when the finished body carries no wall of the shaft. The dispatcher takes the same
// value back out of the feature error, so that the search for walls decides.
constexpr int kFeLimitsBoundNothing = 219;
// Least length of a plane normal, for limit planes and the profile plane alike; a shorter one
// gives no usable direction.
constexpr double kShortestFromToAxis = 1e-6;
constexpr int kSubtractFromToParts = 15902;
constexpr int kSideAgainstNormalFromTo = 1;  // never symmetric
// Versions up to this one run the shaft to the to limit as given.
constexpr int kLastVersionWithGivenToLimit = 3;

// A null limit gives tag 0 instead of being dereferenced.
int FirstEntityOf(void* limit) { return limit ? *static_cast<int*>(limit) : 0; }

}  // namespace

namespace tb::hole {

// Turns a reference into a limit the drivers can take: a plane by value, or the tag of a face or
// body. The limit is reset first, but an entity of another class fails after its tag was stored,
// so callers must go by the return value and not by the fields.
int ReadHoleLimit(JIDREF* ref, HoleLimit* limit) {
    *limit = HoleLimit{};
    if (!ref || !ref->object) return E_FAIL;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj)) || !obj) return E_FAIL;
    tb::frame::HeldInterfaces held;
    held.Keep(obj);
    if (ref->iid == IJRefPlane::iid) {
        HostPlaneRecord record{};
        if (FAILED(pf::ReadRefPlane(obj, &record))) return E_FAIL;
        // The length is tested but the normal is not scaled here. A zero normal has length 0 and
        // fails; the negated comparison also turns away NaN, and isfinite an infinite component.
        const double len = std::sqrt(record.normal[0] * record.normal[0] + record.normal[1] * record.normal[1] +
                                     record.normal[2] * record.normal[2]);
        if (!std::isfinite(len) || !(len > kShortestFromToAxis)) return E_FAIL;
        for (double c : record.origin)
            if (!std::isfinite(c)) return E_FAIL;
        limit->plane = xp::ProfilePlaneOf(record);
        limit->kind = kHoleLimitPlane;
        return S_OK;
    }
    // Both remaining kinds of reference give a list of entities, and the first one alone becomes
    // the limit; an empty list is a failure.
    std::vector<int> entities;
    if (pf::IsTopoProxyIID(ref->iid)) {
        if (FAILED(pf::AskSelectionEntities(obj, entities)) || entities.empty()) return E_FAIL;
    } else if (pf::IsConstructionBodyIID(ref->iid)) {
        ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(obj);
        if (!owner || FAILED(pf::AskOwnerBodies(obj, 1, entities)) || entities.empty()) return E_FAIL;
    } else {
        return E_FAIL;
    }
    int cls = 0;
    // The kernel class of the entity sets the kind, not the interface it came through: a selection
    // that resolves to a body becomes a construction limit, not a face limit.
    if (pf::AskClass(entities[0], &cls) != 0) return E_FAIL;
    limit->entity = entities[0];
    if (cls == GM_CLASS_face) limit->kind = kHoleLimitFace;
    else if (cls == GM_CLASS_body) limit->kind = kHoleLimitConstruction;
    else return E_FAIL;
    return S_OK;
}

// Picks the extrusion driver by the pair of limit kinds. The limits are untyped pointers, so each
// kind must agree with what its pointer holds: an ExtentProfilePlane for a plane, an int tag
// otherwise. A pair that matches no branch cuts nothing and returns 0; JMHoleFromTo then notices
// by the missing walls.
int HoleFromToDriverDispatch(int* target, int* profile, ExtentProfileFrame* frame, FromToLimits* limits,
                             ExtentProfilePlane* plane, int side, IUnknown* feature, IUnknown* domain, int featureId,
                             int featureType, int version, int* featureError) {
    // The feature error as it stood on entry, put back below if a driver only reports that the
    // limits bound nothing.
    const int kept = *featureError;
    FromToOffsetValues offsets{};
    offsets.offset = 0.0;
    offsets.sideCode = kFromToSideCode;
    // Neither end is shifted: both limits get a zero offset with the same side code.
    FromToOffsetValues offsetsTo = offsets;
    int output = 0, mark = 0;
    const int f = limits->fromKind, t = limits->toKind;
    void* from = limits->fromLimit;
    void* to = limits->toLimit;
    auto plane1 = [](void* p) { return static_cast<ExtentProfilePlane*>(p); };
    auto tag = [](void* p) { return static_cast<int*>(p); };
    int result = 0;
    if (f == kHoleLimitPlane && t == kHoleLimitPlane) {
        result = QX_from_RP_to_RP(target, profile, frame, plane1(from), plane1(to), plane, side, 0, 0, feature, domain,
                                  featureId, featureType, version, featureError, &mark, &offsets, &offsetsTo, nullptr,
                                  nullptr);
    } else if (f == kHoleLimitFace && t == kHoleLimitFace) {
        result = QX_FromFaceToFace(target, profile, frame, tag(from), tag(to), plane, side, 0, 0, feature, domain,
                                   featureId, featureType, version, &mark, featureError, &offsets, &offsetsTo,
                                   nullptr, nullptr);
    } else if ((f == kHoleLimitFace && t == kHoleLimitPlane) || (f == kHoleLimitPlane && t == kHoleLimitFace)) {
        // One driver serves both orders and takes the plane before the faces. From a face to a
        // plane, planeFirst is false, so the plane comes from the to limit and the face list from
        // the from limit.
        const bool planeFirst = f == kHoleLimitPlane;
        TAG_LIST faces;
        faces.Add(FirstEntityOf(planeFirst ? to : from));
        result = QX_FromPlaneToFace(target, profile, frame, plane1(planeFirst ? from : to), &faces, plane, side, 0, 0,
                                    feature, domain, featureId, featureType, version, &mark, featureError, &offsets,
                                    &offsetsTo, nullptr, nullptr);
    } else if (tbx::IsConstructionLimit(f) && tbx::IsConstructionLimit(t)) {
        result = QX_FromCSGToCSG(target, profile, frame, tag(from), tag(to), plane, side, 0, 0, feature, domain,
                                 featureId, &output, featureError, featureType, version, &offsets, &offsetsTo, nullptr,
                                 nullptr);
    } else if ((tbx::IsConstructionLimit(f) && t == kHoleLimitPlane) || (f == kHoleLimitPlane && tbx::IsConstructionLimit(t))) {
        // The body goes first whichever end it bounds, so a hole from a plane to a body makes the
        // same call as one from the body to the plane.
        const bool bodyFirst = tbx::IsConstructionLimit(f);
        result = QX_FromCSGToRP(target, profile, frame, tag(bodyFirst ? from : to), plane1(bodyFirst ? to : from),
                                plane, side, 0, 0, feature, domain, featureId, &output, featureError, featureType,
                                version, &offsets, &offsetsTo, nullptr, nullptr);
    } else if ((tbx::IsConstructionLimit(f) && t == kHoleLimitFace) || (f == kHoleLimitFace && tbx::IsConstructionLimit(t))) {
        const bool bodyFirst = tbx::IsConstructionLimit(f);
        result = QX_FromCSGToFace(target, profile, frame, tag(bodyFirst ? from : to), tag(bodyFirst ? to : from),
                                  plane, side, 0, 0, feature, domain, featureId, &output, featureError, featureType,
                                  version, &offsets, &offsetsTo, nullptr, nullptr);
    }
    // The partition mark is released whether or not the driver succeeded. The construction body
    // drivers are not given it, so it stays 0 for them.
    if (mark) pf::PmarkDelete(mark);
    // Only the feature error is restored; the driver's own result still goes back unchanged.
    if (*featureError == kFeLimitsBoundNothing) *featureError = kept;
    return result;
}

}  // namespace tb::hole

// Checks the profile and axis, settles the limits, cuts the parts, then runs the shaft and names
// its walls. The parts are cut before the shaft here, because the shaft's from limit is moved to
// where they end. Returns 0, a feature error code or a failed HRESULT.
extern "C" int JMHoleFromTo(IUnknown*, IUnknown* feature, IUnknown* domain, int featureId, int target, int* wire,
                            ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType,
                            double* slotDiameter, double* counterboreDepth, double* coneAngle, FromToLimits* limits,
                            int* counterboreReference, tagGUnitVector* holeAxis, int* featureError,
                            int featureType, int version) {
    if (!target || !wire || !plane || !frame || !holeType || !limits || !featureError) return kFeFromToMissing;
    HoleCircle circle;
    double diameter = 0.0;
    if (GetHoleProfileCircle(*wire, &circle, &diameter) != 0) return kFeHoleProfileNotCircle;
    const tagGUnitVector n = plane->normal;
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The normal is divided by this length below, so a zero or non-finite one has to stop here.
    if (!std::isfinite(len) || !(len > kShortestFromToAxis)) return E_FAIL;
    const tagGPosition centre{circle.centre.coord[0], circle.centre.coord[1], circle.centre.coord[2]};
    // The side of the start line on which the circle's centre lies sets the direction: on the
    // right the axis runs along the plane normal, otherwise against it.
    const int side = ProfileSideFromPlane(centre, *frame, n);
    const double s = side == tbx::kProfileSideRight ? 1.0 : -1.0;
    const tagGUnitVector axis{s * n.x / len, s * n.y / len, s * n.z / len};
    if (holeAxis) *holeAxis = axis;
    const int type = *holeType;
    // A hole whose parts are cut from the profile plane runs its shaft from
    // where they end: the part services settle which limit it runs to.
    const bool boreInDepth = counterboreReference && *counterboreReference == kCounterboreInDepth;
    // Simple holes and counterbores with their floor in the profile plane keep the limits as
    // given, as does version 3 or lower. The call works on the caller's limits and must come
    // before they are copied for the shaft, or the shaft would miss what it settled.
    if (version > kLastVersionWithGivenToLimit &&
        (type == kHoleCountersink || ((type == kHoleCounterbore || type == kHoleCounterdrill) && boreInDepth))) {
        int code = kFromToSideCode;
        const HRESULT hr = pf::HoleFromTo(centre, limits, axis, &code);
        if (FAILED(hr)) {
            pf::ReportError(hr, "the limit of the shaft could not be settled", __FILE__, __LINE__, "JMHoleFromTo");
            return hr;
        }
    }

    std::vector<int> edges;
    // The wire must be a single edge, since one name id has to identify the whole wall. It is read
    // before any cutting and used again to find the walls.
    if (pf::BodyAskEdges(*wire, edges) != 0 || edges.size() != 1) return kFeHoleProfileNotCircle;
    int id = 0;
    if (pf::AskFirstNameId(edges[0], &id) < 0) return kFeFromToNaming;
    if (type < kHoleSimple || type > kHoleCounterdrill) return kFeHoleFiniteType;

    HoleNaming naming;
    naming.domain = domain;
    naming.featureId = featureId;
    naming.target = target;
    naming.label = pf::FeatureDebugName(domain, featureId);
    int body = target;
    // The countersink, counterbore and drill point are cut from the profile
    // plane first; the shaft then runs from where they end (a plane square
    // to the axis there) to the to limit.
    FromToLimits shaftLimits = *limits;
    // Local copy that the shaft's from limit may point to, so it has to live until the dispatcher
    // returns.
    ExtentProfilePlane shaftStartPlane = *plane;
    if (type != kHoleSimple) {
        HoleToolSpec spec;
        spec.circle = circle;
        spec.axis = GM_vector_t{{axis.x, axis.y, axis.z}};
        // With a fixed one-sided code and a taper of 0, the refusals for symmetric and tapered
        // holes cannot arise here; the sizes are what is tested.
        if (int err = CheckThroughNextParts(type, kSideAgainstNormalFromTo, 0.0, circle.radius, slotDiameter,
                                            counterboreDepth, coneAngle, counterboreReference, &spec))
            return err;
        const bool boreBehind = type != kHoleCountersink && spec.counterboreReference == kCounterboreFloorAtProfile;
        if (type != kHoleCountersink && !boreBehind && spec.counterboreReference != kCounterboreInDepth)
            return kFeHoleProfileNotCircle;
        int parts = 0;
        int err = 0;
        double shaftStart = 0.0;
        if (type == kHoleCountersink) {
            // The cone has the large diameter in the profile plane and narrows to the hole. For a
            // hole of 10, a countersink of 20 and a full angle of 90 degrees its height is (20 -
            // 10) / (2 * tan 45) = 5, and the shaft starts 5 along the axis.
            HoleCircle large = circle;
            large.radius = spec.coneDiameter / 2.0;
            err = MakeCountersinkPart(naming, spec, large, spec.coneHeight, &parts);
            shaftStart = spec.coneHeight;
        } else if (boreBehind) {
            // The counterbore from the from limit down to its floor in the
            // profile plane; the drill point and the shaft start there.
            FromToLimits boreLimits = *limits;
            // The given from limit is kept and the profile plane replaces the to limit, so the
            // bore stops at its floor. The caller's own limits stay untouched for the shaft.
            boreLimits.toKind = kHoleLimitPlane;
            boreLimits.toLimit = plane;
            CounterboreBackCut cut;
            cut.wire = *wire;
            cut.circle = circle;
            cut.boreDiameter = spec.counterboreDiameter;
            cut.plane = *plane;
            cut.frame = *frame;
            cut.profileSide = side;
            cut.feature = feature;
            cut.version = version;
            cut.featureError = featureError;
            cut.limits = &boreLimits;
            cut.featureType = featureType;
            bool metNothing = false;
            err = CutCounterboreBackToNextFace(naming, cut, &body, &metNothing);
            // A bore that meets nothing is an error here, whereas the through-next hole lets its
            // shaft decide.
            if (!err && metNothing) err = kFeFromToNaming;
            if (!err && type == kHoleCounterdrill) {
                HoleCircle floor = circle;
                floor.radius = spec.counterboreDiameter / 2.0;
                err = MakeCountersinkPart(naming, spec, floor, spec.coneHeight, &parts);
                shaftStart = spec.coneHeight;
            }
        } else {
            HoleCircle bore = circle;
            bore.radius = spec.counterboreDiameter / 2.0;
            err = MakeCounterborePart(naming, spec, bore, &parts);
            // Moves the circle to the bore's floor once the bore is made, so that a drill point
            // starts there. With a bore 8 deep and a cone 5 high the shaft starts at 8 + 5 = 13.
            for (int k = 0; k < 3; ++k) bore.centre.coord[k] += spec.axis.coord[k] * spec.counterboreDepth;
            shaftStart = spec.counterboreDepth;
            if (!err && type == kHoleCounterdrill) {
                err = MakeCountersinkPart(naming, spec, bore, spec.coneHeight, &parts);
                shaftStart += spec.coneHeight;
            }
        }
        // A plain counterbore behind the profile was cut straight into the body and leaves no
        // parts, so there is nothing to subtract.
        if (!err && parts) {
            pf::DebugCheckBody(parts, "HoleBody");
            err = pf::BooleanBodies(&parts, &body, kSubtractFromToParts, naming.label);
            if (err) err = pf::FeatureErrorFromKernelError(err);
        }
        // The tool is deleted only if its tag still names a body after the subtraction, and before
        // the error return, so a failed cut does not leave it behind.
        if (parts && pf::IsOfClass(parts, GM_CLASS_body)) pf::Delete(parts);
        if (err) return err;
        shaftStartPlane.origin.x = centre.x + spec.axis.coord[0] * shaftStart;
        shaftStartPlane.origin.y = centre.y + spec.axis.coord[1] * shaftStart;
        shaftStartPlane.origin.z = centre.z + spec.axis.coord[2] * shaftStart;
        // Whatever kind the from limit had, the shaft now starts at a plane, so the dispatcher
        // sees a plane paired with the kind of the to limit.
        shaftLimits.fromKind = kHoleLimitPlane;
        shaftLimits.fromLimit = &shaftStartPlane;
    }
    // The wire, frame and plane passed on are still those of the profile; only the from limit
    // carries the shift past the parts.
    const int result = HoleFromToDriverDispatch(&body, wire, frame, &shaftLimits, plane, side, feature, domain,
                                                featureId, featureType, version, featureError);
    if (result) return result;
    std::vector<int> walls;
    if (QXFindFaces(body, id, featureId, &walls) != 0) return kFeFromToNaming;
    // A shaft that cut leaves its wall: none means the limits bound nothing
    // of the part.
    if (walls.empty()) return kFeLimitsBoundNothing;
    return NameHoleWalls(naming, body, walls, kHoleRoleWall, MarkHoleWallFace);
}

// Entry point that checks the entity tags before handing over. A null wire is checked as tag 0 and
// a zero target gets its own code; the other pointers are tested in JMHoleFromTo.
extern "C" int JMApiHoleFromTo(IUnknown* holeData, IUnknown* feature, IUnknown* domain, int featureId, int target,
                               int* wire, ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType, int*,
                               double* slotDiameter, double* counterboreDepth, double* coneAngle, double*,
                               FromToLimits* limits, int* counterboreReference, tagGUnitVector* holeAxis,
                               int* featureError, int featureType, int version) {
    if (!pf::EntryCheck("JMApiHoleFromTo").Entities({target, wire ? *wire : 0})) return kFeatureErrorInput1;
    if (!target) return kFeFromToMissing;
    return JMHoleFromTo(holeData, feature, domain, featureId, target, wire, frame, plane, holeType, slotDiameter,
                        counterboreDepth, coneAngle, limits, counterboreReference, holeAxis, featureError,
                        featureType, version);
}
