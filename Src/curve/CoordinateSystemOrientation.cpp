// Orientation of a coordinate system from picked geometry: the direction a
// picked object gives at the origin, the axis square to two picked
// directions, and the rotation values that carry the global axes onto them.
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "curve/CoordinateSystems.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"
#include "frame/Vectors.h"

namespace curve {

namespace {

// Turns picked objects into an origin and three rotation values. JMGetCSysInputValuesFromProxies
// reads the key point first, because the direction of a pick can depend on the origin. It then
// asks JMGetNormalOrTangentToTheObject for a direction per pick, replaces the second by the axis
// square to both, and passes a filled record to JMGetCoordinateSystemRotationValues. There the
// directions are normalised, reversed where asked and matched with global axes to build the
// rotation. A pick that yields no direction is not an error where it arises; it travels on as a
// null vector and is refused later.
constexpr const char* kCsysOrientation = "JMGetCSysInputValuesFromProxies";
constexpr const char* kCsysDirection = "JMGetNormalOrTangentToTheObject";
constexpr int kSenseAlong = 1;
constexpr int kSenseReversed = 2;
constexpr double kSenseReversedValue = 2.0;
constexpr int kAxisIndexX = 0, kAxisIndexY = 1, kAxisIndexZ = 2;
// Nearer the axis than this, a position has no nearest point on an arc.
constexpr double kArcOnAxisTolerance = 1e-12;

// Deleter for records that the host hands over as raw memory, which have to go back through
// std::free and not delete.
struct FreeRecord {
    void operator()(void* p) const { std::free(p); }
};

// Scales a vector to length 1, for example (3, 0, 4) with length 5 to (0.6, 0, 0.8). Returns false
// and leaves out alone for a zero vector, for NaN or infinity, and when the squares overflow, so
// callers use it as their validity test as well.
bool UnitOf(double x, double y, double z, tagGUnitVector* out) {
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!std::isfinite(length) || !(length > 0.0)) return false;
    *out = {x / length, y / length, z / length};
    return true;
}

// The value of a numeric input object (IJValue operation 4).
HRESULT NumberOf(IUnknown* object, double* value, bool* present) {
    *present = false;
    // A missing input is not an error: the call succeeds with present false, and the caller keeps
    // its default. Callers must therefore test present before using value, which may still hold
    // the number of an earlier input.
    if (!object) return S_OK;
    ComPtr<IJValue> v;
    HRESULT hr = object->QueryInterface(IJValue::iid, v.AsOut());
    if (FAILED(hr)) return hr;
    if (!v) return S_OK;  // skipped
    if (FAILED(hr = v->GetValue(value))) return hr;
    *present = true;
    return S_OK;
}

// The direction an arc gives at a position: its axis at the centre, else
// the tangent of its circle where the position projects onto it (counter-
// clockwise about the axis). False on the axis away from the centre, where
// the circle has no nearest point.
bool ArcDirectionAt(const HostArcRecord& arc, const tagGPosition& position, tagGUnitVector* out) {
    const tagGPosition centre{arc.center[0], arc.center[1], arc.center[2]};
    tagGUnitVector axis{};
    if (!UnitOf(arc.normal[0], arc.normal[1], arc.normal[2], &axis)) return false;
    // The centre has to be handled first: there the radial part below is zero and no tangent could
    // be formed.
    if (McPositionEquals(centre, position)) {
        *out = axis;
        return true;
    }
    const tagGVector d = McPositionDifference(centre, position);
    // Splits the offset into a part along the axis and a part in the arc's plane. With axis (0, 0,
    // 1) and d = (2, 0, 5), along is 5 and radial is (2, 0, 0), so height above the plane has no
    // influence. This relies on axis having unit length.
    const double along = d.x * axis.x + d.y * axis.y + d.z * axis.z;
    const tagGVector radial{d.x - along * axis.x, d.y - along * axis.y, d.z - along * axis.z};
    const double length = std::sqrt(radial.x * radial.x + radial.y * radial.y + radial.z * radial.z);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(length > kArcOnAxisTolerance)) return false;
    // The tangent is the cross product of axis and radial, in that order; swapping them would
    // reverse it. Axis (0, 0, 1) and radial (2, 0, 0) give (0, 2, 0), which normalises to (0, 1,
    // 0).
    return UnitOf(axis.y * radial.z - axis.z * radial.y, axis.z * radial.x - axis.x * radial.z,
                  axis.x * radial.y - axis.y * radial.x, out);
}

// Links a choice of axis indices to the global unit vectors that the two directions are matched
// with.
struct AxisPair {
    int first, second;
    tagGUnitVector firstReference, secondReference;
};
// Holds five of the six ordered pairs of distinct axes. The sixth, Z then Y, comes from the
// fallback constants below, which would also serve any index outside 0 to 2.
constexpr AxisPair kCsysAxisPairs[] = {
    {kAxisIndexX, kAxisIndexY, {1, 0, 0}, {0, 1, 0}}, {kAxisIndexX, kAxisIndexZ, {1, 0, 0}, {0, 0, 1}},
    {kAxisIndexY, kAxisIndexX, {0, 1, 0}, {1, 0, 0}}, {kAxisIndexY, kAxisIndexZ, {0, 1, 0}, {0, 0, 1}},
    {kAxisIndexZ, kAxisIndexX, {0, 0, 1}, {1, 0, 0}},
};
// Every other pair of distinct indices.
constexpr tagGUnitVector kCsysOtherFirst{0, 0, 1}, kCsysOtherSecond{0, 1, 0};

}  // namespace

}  // namespace curve

using namespace curve;

// Accepts exactly 0.0, 1.0 and 2.0. Any other number, such as 1.5, leaves index as the caller
// preset it, and the return value is 0 in every case, so it cannot be used to detect this.
extern "C" int JMGetAxisNameFromDoubleValue(double value, int* index) {
    if (!index) return 0;
    if (value == 0.0) *index = kAxisIndexX;
    else if (value == 1.0) *index = kAxisIndexY;
    else if (value == 2.0) *index = kAxisIndexZ;
    return 0;
}

// Computes into a local first, so out is written only when the kernel call succeeded.
extern "C" HRESULT JMCreateNormalVector(tagGVector a, tagGVector b, tagGVector* out) {
    if (!out) return E_INVALIDARG;
    tagGVector n{};
    if (pf::VectorPerpendicular(a, b, &n) != GM_ERR_OK) return E_FAIL;
    *out = n;
    return S_OK;
}

// Needs two usable directions on two different axes, otherwise it returns E_FAIL before writing
// any result. The record is passed by value, but its rotation pointers refer to the caller's
// variables, and each may be null.
extern "C" HRESULT JMGetCoordinateSystemRotationValues(CsysRotationValues values) {
    tagGUnitVector first{}, second{};
    if (!UnitOf(values.firstDirection[0], values.firstDirection[1], values.firstDirection[2], &first) ||
        !UnitOf(values.secondDirection[0], values.secondDirection[1], values.secondDirection[2], &second))
        return E_FAIL;
    // Only the reversed code flips a direction; any other sense value leaves it as picked.
    if (values.firstSense == kSenseReversed) first = tb::frame::NegateUnitVector(first);
    if (values.secondSense == kSenseReversed) second = tb::frame::NegateUnitVector(second);
    // Two picks for the same axis define no frame.
    if (values.firstAxis == values.secondAxis) return E_FAIL;
    tagGUnitVector firstReference = kCsysOtherFirst, secondReference = kCsysOtherSecond;
    // For first axis X and second axis Y the references become (1, 0, 0) and (0, 1, 0). The
    // rotation then carries the first reference onto the first direction and the second onto the
    // second.
    for (const AxisPair& pair : kCsysAxisPairs)
        if (pair.first == values.firstAxis && pair.second == values.secondAxis) {
            firstReference = pair.firstReference;
            secondReference = pair.secondReference;
        }
    const tagGPosition zero{0, 0, 0};
    const tagGPosition origin{values.origin[0], values.origin[1], values.origin[2]};
    GTransform rotation{};
    if (pf::MakeRotationFromAxes(zero, firstReference, secondReference, origin, first, second, &rotation) < 0)
        return E_FAIL;
    double a = 0, b = 0, c = 0;
    pf::MatrixToEulerAngles(rotation, &a, &b, &c);
    if (values.rotationX) *values.rotationX = a;
    if (values.rotationY) *values.rotationY = b;
    if (values.rotationZ) *values.rotationZ = c;
    return S_OK;
}

// The first interface the object answers to decides, so the order of the branches matters: an
// object offering both IJArc and IJArcGeometry gives its axis, not a tangent. Planes, lines, IJArc
// and circles ignore position; the other kinds use it. S_OK does not promise a direction: a point
// lying at position and an unsupported object both succeed without writing one, so callers preset
// direction to null and check it.
extern "C" HRESULT JMGetNormalOrTangentToTheObject(IUnknown* object, tagGPosition position,
                                                   tagGUnitVector* direction) {
    if (!object || !direction) return E_FAIL;
    tagGUnitVector unit{};
    if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(object)) {
        HostPlaneRecord* raw = nullptr;
        const HRESULT hr = plane->GetPlane(&raw);
        // Ownership is taken before the result is checked, so a record delivered together with a
        // failure code is freed as well.
        std::unique_ptr<HostPlaneRecord, FreeRecord> record(raw);
        if (FAILED(hr) || !record) return TB_REPORT(FAILED(hr) ? hr : E_FAIL, "no plane record", kCsysDirection);
        if (!UnitOf(record->normal[0], record->normal[1], record->normal[2], &unit)) return E_FAIL;
    } else if (ComPtr<IJLine> line = ComQuery<IJLine>(object)) {
        tagGPosition point{};
        tagGUnitVector along{};
        const HRESULT hr = line->GetLine(&point, &along);
        if (FAILED(hr)) return TB_REPORT(hr, "no line record", kCsysDirection);
        if (!UnitOf(along.x, along.y, along.z, &unit)) return E_FAIL;
    } else if (ComPtr<IJArc> arc = ComQuery<IJArc>(object)) {
        // At the centre and off it alike: the arc's axis (the line through
        // its centre along its normal has that tangent everywhere).
        HostArcRecord record{};
        const HRESULT hr = arc->GetArc(&record);
        if (FAILED(hr)) return TB_REPORT(hr, "no arc record", kCsysDirection);
        if (!UnitOf(record.normal[0], record.normal[1], record.normal[2], &unit)) return E_FAIL;
    } else if (ComPtr<IJPoint> point = ComQuery<IJPoint>(object)) {
        tagGPosition p{};
        const HRESULT hr = point->GetPosition(&p);
        if (FAILED(hr)) return TB_REPORT(hr, "no point position", kCsysDirection);
        if (McPositionEquals(p, position)) return S_OK;  // no direction at the point itself
        const tagGVector towards = tb::frame::JMNegateVector(McPositionDifference(p, position));
        if (!UnitOf(towards.x, towards.y, towards.z, &unit)) return E_FAIL;
    } else if (ComPtr<IJCircle> circle = ComQuery<IJCircle>(object)) {
        HostCircleRecord* raw = nullptr;
        const HRESULT hr = circle->GetGeometry(&raw);
        // As with the plane record, the guard comes before the check so that each way out frees
        // the memory.
        std::unique_ptr<HostCircleRecord, FreeRecord> record(raw);
        if (FAILED(hr) || !record) return TB_REPORT(FAILED(hr) ? hr : E_FAIL, "no circle record", kCsysDirection);
        if (!UnitOf(record->axis[0], record->axis[1], record->axis[2], &unit)) return E_FAIL;
    } else if (ComPtr<IJArcGeometry> arcGeometry = ComQuery<IJArcGeometry>(object)) {
        HostArcRecord record{};
        const HRESULT hr = arcGeometry->GetArcGeometry(&record);
        if (FAILED(hr)) return TB_REPORT(hr, "no arc geometry", kCsysDirection);
        if (!ArcDirectionAt(record, position, &unit)) return E_FAIL;
    } else if (ComPtr<IJCurveGeometry> curveGeometry = ComQuery<IJCurveGeometry>(object)) {
        int curve = 0;
        const HRESULT hr = curveGeometry->GetCurve(&curve);
        if (FAILED(hr)) return TB_REPORT(hr, "no curve", kCsysDirection);
        // The tangent where the position projects onto the curve.
        double t = 0.0;
        tagGPosition nearest{}, at{};
        tagGVector tangent{};
        // Each step feeds the next: position to nearest point, nearest point to parameter,
        // parameter to tangent. A nonzero kernel code stops the chain, and a tangent of zero
        // length is refused by UnitOf.
        if (pf::GeomNearestPoint(curve, position, &nearest) || pf::CurveParameterOf(curve, nearest, &t) ||
            pf::CurveEvalWithTangent(curve, t, &at, &tangent) ||
            !UnitOf(tangent.x, tangent.y, tangent.z, &unit))
            return E_FAIL;
    } else if (ComPtr<IJSurfaceGeometry> surfaceGeometry = ComQuery<IJSurfaceGeometry>(object)) {
        int surface = 0;
        const HRESULT hr = surfaceGeometry->GetSurface(&surface);
        if (FAILED(hr)) return TB_REPORT(hr, "no surface", kCsysDirection);
        // The normal where the position projects onto the surface.
        GM_uv_t uv{};
        tagGPosition nearest{};
        tagGVector normal{};
        // Same chain as for curves, with a uv pair in place of the single parameter.
        if (pf::GeomNearestPoint(surface, position, &nearest) || pf::SurfParameterOf(surface, nearest, &uv) ||
            pf::SurfEvalNormal(surface, uv, &normal) ||
            !UnitOf(normal.x, normal.y, normal.z, &unit))
            return E_FAIL;
    } else {
        return S_OK;  // no direction from this object
    }
    *direction = unit;
    return S_OK;
}

// The first axis takes the first picked direction, while the second takes the normal of both
// picks, not the second pick itself. Null inputs fall back to defaults, but both axis indices
// default to X, so at least one must be supplied to get a frame. The origin outputs are written
// early and stay written if a later step fails.
extern "C" HRESULT JMGetCSysInputValuesFromProxies(IUnknown* keyPoint, IUnknown* firstAxis, IUnknown* firstObject,
                                                   IUnknown* firstSense, IUnknown* secondAxis, IUnknown* secondObject,
                                                   IUnknown* secondSense, double* originX, double* originY,
                                                   double* originZ, double* rotationX, double* rotationY,
                                                   double* rotationZ) {
    // Without a key point the global origin serves as the position for the direction lookups, and
    // the origin outputs are left unwritten.
    tagGPosition origin{0, 0, 0};
    if (keyPoint) {
        ComPtr<IJPoint> point;
        HRESULT hr = keyPoint->QueryInterface(IJPoint::iid, point.AsOut());
        if (FAILED(hr) || !point) return FAILED(hr) ? hr : E_POINTER;
        if (FAILED(hr = point->GetPosition(&origin))) return TB_REPORT(hr, "no key point position", kCsysOrientation);
        if (originX) *originX = origin.x;
        if (originY) *originY = origin.y;
        if (originZ) *originZ = origin.z;
    }
    double value = 0.0;
    bool present = false;
    int firstIndex = kAxisIndexX, secondIndex = kAxisIndexX;
    HRESULT hr = NumberOf(firstAxis, &value, &present);
    if (FAILED(hr)) return TB_REPORT(hr, "no first axis index", kCsysOrientation);
    if (present) JMGetAxisNameFromDoubleValue(value, &firstIndex);
    // A direction left unwritten stays null and defines no frame.
    tagGUnitVector d1{0, 0, 0};
    if (firstObject && FAILED(hr = JMGetNormalOrTangentToTheObject(firstObject, origin, &d1))) return hr;
    int firstSenseValue = kSenseAlong;
    if (FAILED(hr = NumberOf(firstSense, &value, &present))) return TB_REPORT(hr, "no first sense", kCsysOrientation);
    // The sense input is a number as well; exactly 2.0 reverses, and anything else keeps the
    // direction as picked.
    if (present && value == kSenseReversedValue) firstSenseValue = kSenseReversed;

    if (FAILED(hr = NumberOf(secondAxis, &value, &present)))
        return TB_REPORT(hr, "no second axis index", kCsysOrientation);
    if (present) JMGetAxisNameFromDoubleValue(value, &secondIndex);
    // Without a second object this stays zero, and the rotation step then refuses it as a
    // direction.
    tagGVector n{0, 0, 0};
    if (secondObject) {
        tagGUnitVector d2{0, 0, 0};
        if (FAILED(hr = JMGetNormalOrTangentToTheObject(secondObject, origin, &d2))) return hr;
        // Null directions are caught here because the lookup can succeed without one. Parallel
        // picks have no single normal. The picks need not be square to each other: (1, 0, 0) and
        // (0.6, 0.8, 0) still define a normal along Z.
        if (McUnitVectorIsNull(d1) || McUnitVectorIsNull(d2) || McUnitVectorIsParallel(d1, d2)) return E_FAIL;
        if (FAILED(hr = JMCreateNormalVector(McUnitVectorToVector(d1), McUnitVectorToVector(d2), &n))) return hr;
    }
    int secondSenseValue = kSenseAlong;
    if (FAILED(hr = NumberOf(secondSense, &value, &present)))
        return TB_REPORT(hr, "no second sense", kCsysOrientation);
    if (present && value == kSenseReversedValue) secondSenseValue = kSenseReversed;

    CsysRotationValues values{};
    values.origin[0] = origin.x, values.origin[1] = origin.y, values.origin[2] = origin.z;
    values.firstAxis = firstIndex;
    values.firstDirection[0] = d1.x, values.firstDirection[1] = d1.y, values.firstDirection[2] = d1.z;
    values.firstSense = firstSenseValue;
    values.secondAxis = secondIndex;
    values.secondDirection[0] = n.x, values.secondDirection[1] = n.y, values.secondDirection[2] = n.z;
    values.secondSense = secondSenseValue;
    values.reserved = 1;
    values.rotationX = rotationX;
    values.rotationY = rotationY;
    values.rotationZ = rotationZ;
    return JMGetCoordinateSystemRotationValues(values);
}
