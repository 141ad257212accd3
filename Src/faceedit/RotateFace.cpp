// Rotate faces: faces (or whole bodies) turned by an angle about an axis
// through two points or along a line.
#include <tarnbrook/face_edit.h>

#include "faceedit/FaceChange.h"
#include "faceedit/FaceEditFrame.h"
#include "faceedit/FaceEditGeometry.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace faceedit {
namespace {

const char* const kWorker = "QXFaceRotateAssocFunctionEx";
const char* const kRotateQuery = "QXGetFaceRotateTransform";
const char* const kArcQuery = "QXCreateArcForRotateFace";
const char* const kArcFromObjects = "QXCreateArcForRotateFaceFromObjects";

constexpr int kRotateInputs = 15;
// These values are compared directly with the code read from input 8, and the axis senses below
// with the one from input 10, so renumbering them would change the meaning of the inputs.
enum RotationType : int { kAxisTwoPoints = 1, kAxisLine = 2 };
enum : int { kAxisAsDrawn = 3, kAxisReversed = 4 };
enum : int {
    kErrorFaces = 4501,
    kErrorFirstAxisPoint = 4502,
    kErrorSecondAxisPoint = 4503,
    kErrorAxisLine = 4504,
    kErrorAxisSense = 4505,
    kErrorAngle = 4506,
    kErrorTypeMissing = 4507,
};
// Angles (radians) beyond this many are no turn a part can be given: the
// turn they stand for is lost in the rounding of their sine and cosine.
constexpr double kLargestAngle = 1.0e4;
// Closer than this to the axis a reference point has no radius.
constexpr double kOnAxis = 1e-5;
// The radius of the dimension arc when its point lies on the axis.
constexpr double kFallbackArcRadius = 0.05;

}  // namespace
}  // namespace faceedit

using namespace faceedit;

// Reduces both ways of giving an axis to a start p1 and an end p2, then derives direction, line
// record and rotation from that pair. Each output pointer may be null, and the outputs are written
// only after every check has passed, so a failed call leaves them untouched. The arc query and
// CheckInputs both rely on this for their axis.
extern "C" HRESULT QXGetFaceRotateTransform(int rotationType, double angle, IUnknown* point1, IUnknown* point2,
                                            IUnknown* line, int sense, GTransform* rotation, tagGPosition* axisStart,
                                            tagGPosition* axisEnd, HostLineRecord* axisLine,
                                            tagGUnitVector* axisDirection) {
    if (!std::isfinite(angle)) return TB_REPORT(E_INVALIDARG, "the angle is not finite", kRotateQuery);
    tagGPosition p1{}, p2{};
    if (rotationType == kAxisTwoPoints) {
        if (!point1 || !point2) return TB_REPORT(E_INVALIDARG, "two axis points are needed", kRotateQuery);
        if (FAILED(pf::ReadPoint(point1, &p1)) || FAILED(pf::ReadPoint(point2, &p2)))
            return TB_REPORT(E_FAIL, "an axis point could not be read", kRotateQuery);
    } else if (rotationType == kAxisLine) {
        if (!line) return TB_REPORT(E_INVALIDARG, "an axis line is needed", kRotateQuery);
        ComPtr<IJLine> l;
        tagGPosition a{}, b{};
        if (FAILED(pf::QueryAs(line, &l)) || FAILED(l->GetEndPoints(&a, &b)))
            return TB_REPORT(E_FAIL, "the axis line has no end points", kRotateQuery);
        // The sense matters only for a line; with two points their order already fixes the
        // direction, and the argument is ignored.
        if (sense != kAxisAsDrawn && sense != kAxisReversed)
            return TB_REPORT(E_INVALIDARG, "unknown axis sense", kRotateQuery);
        // Swapping the ends reverses the axis and with it the way a positive angle turns. For a
        // line from (0,0,0) to (0,0,1), the reversed sense starts at (0,0,1) and points along
        // (0,0,-1).
        p1 = sense == kAxisAsDrawn ? a : b;
        p2 = sense == kAxisAsDrawn ? b : a;
    } else {
        return TB_REPORT(E_FAIL, "unknown rotation type", kRotateQuery);
    }
    tagGUnitVector dir{};
    HostLineRecord record{};
    // Coincident points have no direction, so this must succeed before anything is handed out or a
    // rotation is made.
    if (!UnitOf(Difference(p1, p2), &dir) || FAILED(LineFromPoints(p1, p2, &record)))
        return TB_REPORT(E_FAIL, "the axis points coincide", kRotateQuery);
    if (axisStart) *axisStart = p1;
    if (axisEnd) *axisEnd = p2;
    if (axisLine) *axisLine = record;
    if (axisDirection) *axisDirection = dir;
    if (rotation) *rotation = McMakeRotationAboutLine(angle, dir, p1);
    return S_OK;
}

// Builds the arc that shows the angle: a reference point is picked on the first entity, dropped
// onto the axis to get the centre, and turned by the angle to get the other end. Only the first
// entity counts, and a null or empty list is allowed. The arc and plane are required.
extern "C" HRESULT QXCreateArcForRotateFace(TAG_LIST* entities, const HostLineRecord* /*axisLine*/,
                                            tagGUnitVector axisDirection, tagGPosition axisStart,
                                            tagGPosition /*axisEnd*/, double angle, HostArcRecord* arc,
                                            HostPlaneRecord* plane, double fallbackRadius) {
    if (!arc || !plane || !std::isfinite(angle)) return TB_REPORT(E_INVALIDARG, nullptr, kArcQuery);
    // Starting on the axis gives the empty list a defined value; the radius test below then
    // replaces it with a point off the axis.
    tagGPosition ref = axisStart;
    const std::vector<int> list = entities ? pf::TagsOf(*entities) : std::vector<int>{};
    if (!list.empty()) {
        const int first = list.front();
        // A face gives a point of its own, while any other entity is taken as a body and
        // represented by the middle of its box.
        if (pf::IsOfClass(first, GM_CLASS_face)) {
            tagGUnitVector n{};
            if (int err = pf::AskFacePointAndNormal(first, &ref, &n)) {
                TB_KERNEL_REPORT(err, "no point of the face", kArcQuery);
                return E_FAIL;
            }
        } else {
            GM_box_t box{};
            if (int err = pf::BodyFindBox(first, &box)) {
                TB_KERNEL_REPORT(err, "no box", kArcQuery);
                return E_FAIL;
            }
            // The first three coordinates are one corner of the box and the last three the
            // opposite one, so an x range of 0 to 4 gives 2.
            ref = McMakePosition(0.5 * (box.coord[0] + box.coord[3]), 0.5 * (box.coord[1] + box.coord[4]),
                                 0.5 * (box.coord[2] + box.coord[5]));
        }
    }
    // The foot is the arc's centre, level with the reference point along the axis. For an axis
    // along z through the origin and a reference point (3,0,2), the foot is (0,0,2) and the radius
    // 3.
    tagGPosition foot = ProjectOntoLine(ref, axisStart, axisDirection);
    // A point on the axis would turn onto itself and leave the arc without radius, so a substitute
    // is set off from the axis start along a perpendicular. The foot has to be projected again
    // because the reference point has moved.
    if (list.empty() || McDistance(ref, foot) < kOnAxis) {
        // A caller's radius of 1e-5 or less, including 0, counts as not given: 0.0 leads to 0.05,
        // while 0.2 is kept.
        const double r = fallbackRadius > kOnAxis ? fallbackRadius : kFallbackArcRadius;
        ref = Along(axisStart, PerpendicularOf(axisDirection), r);
        foot = ProjectOntoLine(ref, axisStart, axisDirection);
    }
    // The same construction that moves the faces is used here, so the arc ends where the reference
    // point really goes. With the point (3,0,2) from above and an angle of pi, the turned point is
    // (-3,0,2).
    const GTransform rotation = McMakeRotationAboutLine(angle, axisDirection, axisStart);
    const tagGPosition turned = McTransformPosition(rotation, ref);
    GcArcRecord made{};
    if (pf::MakeArc(foot, axisDirection, ref, turned, &made) != 0) return TB_REPORT(E_FAIL, "no arc", kArcQuery);
    // The parameters are asked of the finished arc instead of being taken as 0 and the angle,
    // since they count from the arc's own x direction.
    double a = 0.0, b = 0.0;
    if (pf::ArcParamOfPoint(made, ref, &a) != 0 || pf::ArcParamOfPoint(made, turned, &b) != 0)
        return TB_REPORT(E_FAIL, "no arc parameters", kArcQuery);
    // For a negative turn the two parameters change places, so the start angle belongs to the
    // turned point and the end angle to the reference point. Callers that compute the arc's ends
    // get them in that order.
    if (angle < 0.0) std::swap(a, b);
    HostArcRecord out{};
    out.center[0] = made.center.x, out.center[1] = made.center.y, out.center[2] = made.center.z;
    out.normal[0] = made.normal.x, out.normal[1] = made.normal.y, out.normal[2] = made.normal.z;
    out.xDirection[0] = made.xDirection.x, out.xDirection[1] = made.xDirection.y, out.xDirection[2] = made.xDirection.z;
    out.radius = made.radius;
    out.startAngle = a;
    out.endAngle = b;
    *arc = out;
    tagGUnitVector x{};
    // The test above left the reference point off the axis, so there is a direction from the foot
    // to it; it becomes the x direction of the dimension plane.
    UnitOf(Difference(foot, ref), &x);
    *plane = DimensionPlane(foot, axisDirection, x);
    return S_OK;
}

// Serves callers that hold objects rather than an evaluated axis: it resolves the selection and
// the axis, optionally places the axis line for display, and leaves the arc itself to
// QXCreateArcForRotateFace. A null proxy means no entities, which leads to the fallback radius.
extern "C" HRESULT QXCreateArcForRotateFaceFromObjects(IUnknown* proxy, int rotationType, IUnknown* point1,
                                                       IUnknown* point2, IUnknown* line, int sense, double angle,
                                                       HostArcRecord* arc, const tagGPosition* secondPoint,
                                                       tagGPosition* arcStart, tagGPosition* arcEnd,
                                                       HostLineRecord* axisLineOut, double fallbackRadius) {
    if (!arc) return TB_REPORT(E_INVALIDARG, nullptr, kArcFromObjects);
    std::vector<int> entities;
    if (proxy && FAILED(pf::AskSelectionEntities(proxy, entities)))
        return TB_REPORT(E_FAIL, "the rotated entities could not be asked", kArcFromObjects);
    tagGPosition p1{}, p2{};
    tagGUnitVector dir{};
    HostLineRecord axis{};
    if (rotationType == kAxisTwoPoints) {
        // The second point may come as an object or as a plain position; the position is used only
        // when there is no object.
        if (!point1 || (!point2 && !secondPoint))
            return TB_REPORT(E_INVALIDARG, "two axis points are needed", kArcFromObjects);
        if (FAILED(pf::ReadPoint(point1, &p1)) || (point2 && FAILED(pf::ReadPoint(point2, &p2))))
            return TB_REPORT(E_FAIL, "an axis point could not be read", kArcFromObjects);
        if (!point2) p2 = *secondPoint;
        // This success writes none of the outputs, so the caller's arc keeps whatever it held
        // before the call.
        if (McPositionEquals(p1, p2)) return S_OK;  // no axis yet: nothing to draw
        if (!UnitOf(Difference(p1, p2), &dir) || FAILED(LineFromPoints(p1, p2, &axis)))
            return TB_REPORT(E_FAIL, "no axis", kArcFromObjects);
    } else if (rotationType == kAxisLine) {
        // Only a sense of 0 is caught here as not given; other unknown values are refused by the
        // call below.
        if (!line || sense == 0)
            return TB_REPORT(E_INVALIDARG, "an axis line and its sense are needed", kArcFromObjects);
        // The rotation is passed as null because only the axis is wanted; the arc function makes
        // its own from the angle.
        HRESULT hr = QXGetFaceRotateTransform(kAxisLine, angle, nullptr, nullptr, line, sense, nullptr, &p1, &p2, &axis,
                                              &dir);
        if (FAILED(hr)) return hr;
    } else {
        return TB_REPORT(E_INVALIDARG, "unknown rotation type", kArcFromObjects);
    }
    if (axisLineOut) {
        // the axis drawn beside the first entity: moved from its middle to the
        // entity's nearest point
        HostLineRecord shown = axis;
        if (!entities.empty()) {
            const tagGPosition middle = McInterpolatePositions(p1, p2, 0.5);
            bool found = false;
            double d = 0.0;
            tagGPosition nearest{};
            // When the range query fails or finds nothing, the line stays where the axis is, and
            // the call still goes on to the arc.
            if (pf::TopolRangeVector(entities.front(), middle, &found, &d, &nearest) == 0 && found) {
                // Only the origin moves, by the step from the middle to the nearest point, so the
                // direction is kept. A middle at (0,0,1) and a nearest point (0,2,1) shift the
                // origin by (0,2,0). The arc below still uses the true axis.
                shown.origin[0] += nearest.x - middle.x;
                shown.origin[1] += nearest.y - middle.y;
                shown.origin[2] += nearest.z - middle.z;
            }
        }
        *axisLineOut = shown;
    }
    TAG_LIST list;
    for (int e : entities) list.Add(e);
    HostPlaneRecord plane{};
    HRESULT hr = QXCreateArcForRotateFace(entities.empty() ? nullptr : &list, &axis, dir, p1, p2, angle, arc, &plane,
                                          fallbackRadius);
    if (FAILED(hr)) return hr;
    // the arc's ends: centre + radius (cos t x + sin t (normal x x))
    const tagGVector x = McMakeVector(arc->xDirection[0], arc->xDirection[1], arc->xDirection[2]);
    const tagGVector y = McCrossProduct(McMakeVector(arc->normal[0], arc->normal[1], arc->normal[2]), x);
    // The y direction is normal x x, so t runs from x towards y about the normal: with radius
    // 0.05, t = 0 lies 0.05 along x from the centre and t = pi/2 lies 0.05 along y.
    auto at = [&](double t) {
        const double c = arc->radius * std::cos(t), s = arc->radius * std::sin(t);
        return McMakePosition(arc->center[0] + c * x.x + s * y.x, arc->center[1] + c * x.y + s * y.y,
                              arc->center[2] + c * x.z + s * y.z);
    };
    if (arcStart) *arcStart = at(arc->startAngle);
    if (arcEnd) *arcEnd = at(arc->endAngle);
    return S_OK;
}

namespace faceedit {
namespace {

// Recompute and auto-dimension share the input checks, which leave the selection, the axis and the
// rotation in the fields. Work then moves the selected entities with that rotation, while
// AutoDimension only draws the angle from the same axis.
class RotateFaces final : public FaceEditFrame {
public:
    static const tb::frame::RecomputeOptions& Options(EditMode mode) {
        // The two modes need separate options, each built once on the first call, because the mode
        // is part of what EditOptions makes.
        static const tb::frame::RecomputeOptions recompute = EditOptions(kWorker, kRotateInputs, kRecomputeMode, nullptr),
                                                 dimension = EditOptions(kWorker, kRotateInputs, kAutoDimensionMode, nullptr);
        return mode == kAutoDimensionMode ? dimension : recompute;
    }
    using FaceEditFrame::FaceEditFrame;

private:
    HRESULT CheckInputs() override {
        // Presence is tested before any value is read, and the order decides which error is
        // reported when several inputs are missing: without faces and angle, the faces' error
        // comes first.
        if (!Input(2)) return Refuse(kErrorFaces, E_FAIL);
        if (!Input(8)) return Refuse(kErrorTypeMissing, E_FAIL);
        if (!Input(7)) return Refuse(kErrorCheckValueMissing, E_FAIL);
        if (!Input(9)) return Refuse(kErrorBlendOptionMissing, E_FAIL);
        if (!Input(6)) return Refuse(kErrorAngle, E_FAIL);
        HRESULT hr = S_OK;
        int check = 0;
        if (FAILED(hr = ReadCode(9, kErrorBlendOptionMissing, &blendOption_)) ||
            FAILED(hr = ReadCode(7, kErrorCheckValueMissing, &check)))
            return hr;
        if (blendOption_ != kKeepBlendsOut && blendOption_ != kChangeBlends) return Refuse(kErrorBadCode, E_INVALIDARG);
        if (check != kFeatureCheckValue) return Refuse(kErrorCheckValue, E_INVALIDARG);
        // The selection must be resolved before the tests below, which compare entities_ with
        // bodies_.
        if (FAILED(hr = ReadCode(8, kErrorTypeMissing, &type_)) || FAILED(hr = ResolveSelection(Input(2))) ||
            FAILED(hr = ReadValue(6, kErrorAngle, &angle_)))
            return hr;
        // Written as a negated comparison so that NaN, for which every comparison is false, is
        // refused along with angles that are too large.
        if (!(std::fabs(angle_) <= kLargestAngle)) return Refuse(kErrorAngle, E_INVALIDARG);
        if (Recompute() && !bodies_.empty() && FAILED(hr = CheckNamingFlags())) return hr;
        // A single selected entity is left as it is, so the one face of a one-faced body is still
        // turned as a face.
        if (Recompute() && bodies_.empty() && entities_.size() > 1) WholeBodies();
        // A selection is either all bodies or all faces; two bodies and one face give 2 against 3
        // entities and are refused.
        if (!bodies_.empty() && bodies_.size() != entities_.size()) return Refuse(kErrorBodiesWithFaces, E_INVALIDARG);
        int sense = 0;
        if (type_ == kAxisTwoPoints) {
            if (!Input(3)) return Refuse(kErrorFirstAxisPoint, E_FAIL);
            if (!Input(4)) return Refuse(kErrorSecondAxisPoint, E_FAIL);
        } else if (type_ == kAxisLine) {
            if (!Input(5)) return Refuse(kErrorAxisLine, E_FAIL);
            if (!Input(10) || FAILED(pf::ReadCodeInput(Input(10), &sense))) return Refuse(kErrorAxisSense, E_FAIL);
        } else {
            return TB_REPORT(E_FAIL, "unknown rotation type", kWorker);
        }
        // Only the inputs of the chosen type were checked above; the others may be null and are
        // ignored by this call. Its result is also the result of the whole check.
        return QXGetFaceRotateTransform(type_, angle_, Object(3), Object(4), Object(5), sense, &rotation_, &axisStart_,
                                        &axisEnd_, &axisLine_, &axisDirection_);
    }

    // Faces that are all the faces of their body stand for the body; when
    // any body is so selected, only such bodies are turned.
    void WholeBodies() {
        // The map counts the selected faces per body, while the vector keeps the bodies in the
        // order they were first met, which the map's sorting by tag would lose.
        std::map<int, int> selected;
        std::vector<int> order;
        for (int e : entities_) {
            const int owner = pf::GetOwningBody(e);
            if (!selected.count(owner)) order.push_back(owner);
            ++selected[owner];
        }
        std::vector<int> whole;
        // With all six faces of body A and two of the six faces of body B selected, A alone is
        // kept and B's faces drop out. With no complete body, the selection stays as it was.
        for (int owner : order)
            if (pf::BodyFaceCount(owner) == selected[owner]) whole.push_back(owner);
        if (whole.empty()) return;
        entities_ = whole;
        bodies_ = whole;
    }

    HRESULT AutoDimension() override {
        TAG_LIST list;
        for (int e : entities_) list.Add(e);
        HostArcRecord arc{};
        HostPlaneRecord plane{};
        // The radius of 0.0 selects the built-in 0.05 when the first entity's point lies on the
        // axis.
        HRESULT hr = QXCreateArcForRotateFace(&list, &axisLine_, axisDirection_, axisStart_, axisEnd_, angle_, &arc,
                                              &plane, 0.0);
        if (FAILED(hr)) return hr;
        // The arc is written before the plane, and a failure to write it leaves the plane
        // unwritten.
        if (FAILED(hr = pf::WriteArc(feature_.Get(), arc))) return hr;
        return pf::WritePlane(feature_.Get(), plane);
    }

    HRESULT Work() override { return ChangeByTransform(rotation_, kRotateFaces, blendOption_ == kChangeBlends); }

    // Filled by CheckInputs, and valid for Work and AutoDimension only after it has succeeded.
    int blendOption_ = 0, type_ = 0;
    double angle_ = 0.0;
    GTransform rotation_{};
    tagGPosition axisStart_{}, axisEnd_{};
    HostLineRecord axisLine_{};
    tagGUnitVector axisDirection_{};
};

HRESULT RunRotate(EditMode mode, int count, AssocArg* inputs, IUnknown* context, IUnknown* output,
                  IUnknown** propertyCopy, void* passThrough) {
    RotateFaces frame(RotateFaces::Options(mode), count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}

}  // namespace
}  // namespace faceedit

extern "C" HRESULT QXFaceRotateAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    return RunRotate(kRecomputeMode, count, inputs, context, output, propertyCopy, passThrough);
}

extern "C" HRESULT QXRotateFaceAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                    IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    return RunRotate(kAutoDimensionMode, count, inputs, context, output, propertyCopy, passThrough);
}
