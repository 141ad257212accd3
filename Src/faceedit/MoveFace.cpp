// Move faces: faces (or whole bodies) translated by a distance along a
// direction from two points, a plane's or the face's normal, a line, or a
// plane's normal between two points; the distance given or measured.
#include <tarnbrook/face_edit.h>

#include "faceedit/FaceChange.h"
#include "faceedit/FaceEditFrame.h"
#include "faceedit/FaceEditGeometry.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <cmath>
#include <vector>

namespace faceedit {
namespace {

const char* const kWorker = "QXMoveFaceAssocFunctionEx";
const char* const kTransformQuery = "QXGetMoveFaceTransform";
const char* const kDirectionQuery = "QXGetDirectionVectorForFaceMove";

constexpr int kMoveInputs = 20;
// Each type takes its direction from different inputs: two points, a plane or the face itself, a
// line, or the projected start and end. A code outside these four is refused by both exported
// queries.
enum MoveType : int { kTwoPoints = 1, kNormal = 2, kAlongLine = 3, kPlaneBetweenPoints = 4 };
enum : int { kSenseAsComputed = 7, kSenseReversed = 8, kOffsetAdd = 9, kOffsetSubtract = 10 };
enum : int {
    kErrorFirstPoint = 4204,
    kErrorSecondPoint = 4205,
    kErrorTypeMissing = 4210,
    kErrorEndPoint = 4229,
    kErrorDirectionObject = 4230,
    kErrorStartPoint = 4231,
    // No move could be worked out from the inputs (a curved face, or several
    // faces, moved along their own normal): refused rather than posted
    // without a code.
    kErrorNoMove = kFeatureErrorGeneric,
};

// The entities a move works on: the list, or the proxy's.
HRESULT MovedEntities(IUnknown* proxy, TAG_LIST* list, std::vector<int>* out) {
    // The list wins when both are given, and an empty one still succeeds, so callers must check
    // for entities before taking the first.
    if (list) {
        *out = pf::TagsOf(*list);
        return S_OK;
    }
    if (!proxy) return E_INVALIDARG;
    return pf::AskSelectionEntities(proxy, *out);
}

// A point of an entity: of a face, of a body's first face, else the middle
// of its first edge, else its first vertex.
HRESULT PointOfEntity(int entity, tagGPosition* point) {
    tagGUnitVector n{};
    if (pf::IsOfClass(entity, GM_CLASS_face)) return pf::AskFacePointAndNormal(entity, point, &n) ? E_FAIL : S_OK;
    if (pf::IsOfClass(entity, GM_CLASS_body)) {
        std::vector<int> faces, edges, vertices;
        // A query that fails or finds nothing falls through to the next kind, so a body without
        // faces still gives a point from its edges or vertices.
        if (pf::BodyAskFaces(entity, faces) == 0 && !faces.empty())
            return pf::AskFacePointAndNormal(faces.front(), point, &n) ? E_FAIL : S_OK;
        if (pf::BodyAskEdges(entity, edges) == 0 && !edges.empty()) {
            double p[3];
            if (pf::EdgeMidPoint(edges.front(), p)) return E_FAIL;
            *point = McMakePosition(p[0], p[1], p[2]);
            return S_OK;
        }
        if (pf::BodyAskVertices(entity, vertices) == 0 && !vertices.empty()) {
            return pf::VertexPosition(vertices.front(), point) ? E_FAIL : S_OK;
        }
    }
    return E_INVALIDARG;
}

// The plane of a direction object (IJPlane).
HRESULT PlaneOf(IUnknown* object, HostPlaneRecord* plane) { return pf::ReadProfilePlane(object, plane); }

}  // namespace
}  // namespace faceedit

using namespace faceedit;

extern "C" HRESULT QXGetPointFromPointObject(IUnknown* point, tagGPosition* position) {
    if (!position) return E_POINTER;
    *position = McMakeUnsetPosition();
    if (!point) return E_POINTER;
    return pf::ReadPoint(point, position);
}

// Finds the unit direction of a move and fits start and end to it. Both positions are in and out:
// a null pointer or an unset value is skipped when projecting, while for two-point and normal
// moves start is filled with a point of the moved geometry, whatever it held. Only the normal type
// without a direction object reports that the face gave the direction.
extern "C" HRESULT QXGetDirectionVectorForFaceMove(IUnknown* proxy, TAG_LIST* list, int moveType, IUnknown* point1,
                                                   IUnknown* point2, IUnknown* direction,
                                                   tagGUnitVector* unitDirection, bool* faceGaveDirection,
                                                   tagGPosition* start, tagGPosition* end) {
    tagGUnitVector dir{};
    bool facePlanar = false;
    tagGPosition facePoint = McMakeUnsetPosition();
    // Every failure below leaves through here, so a caller who ignores the result finds a zero
    // direction and not a half-computed one.
    auto failed = [&](HRESULT hr, const char* what) {
        if (unitDirection) *unitDirection = tagGUnitVector{0, 0, 0};
        return TB_REPORT(hr, what, kDirectionQuery);
    };
    std::vector<int> entities;
    if (FAILED(MovedEntities(proxy, list, &entities))) return failed(E_INVALIDARG, "no entities to move");
    const bool haveStart = start && IsSet(*start), haveEnd = end && IsSet(*end);
    switch (moveType) {
        case kTwoPoints: {
            tagGPosition a{}, b{};
            if (!point1 || !point2) return failed(E_INVALIDARG, "two points are needed");
            if (FAILED(pf::ReadPoint(point1, &a)) || FAILED(pf::ReadPoint(point2, &b)))
                return failed(E_FAIL, "a point could not be read");
            if (!UnitOf(Difference(a, b), &dir)) return failed(E_FAIL, "the two points coincide");
            // Dropping the end onto the line through start keeps only the part of the move along
            // the direction: start (0,0,0), direction (0,0,1) and end (3,4,5) give (0,0,5).
            if (haveStart && haveEnd) *end = ProjectOntoLine(*end, *start, dir);
            break;
        }
        case kNormal: {
            if (direction) {
                HostPlaneRecord plane{};
                if (FAILED(PlaneOf(direction, &plane))) return failed(E_FAIL, "the direction is no plane");
                if (!UnitOf(McMakeVector(plane.normal[0], plane.normal[1], plane.normal[2]), &dir))
                    return failed(E_FAIL, "the plane has no normal");
            } else {
                bool planar = false;
                pf::FacePlane fp;
                bool reversed = false;
                if (entities.size() != 1 || !pf::IsOfClass(entities.front(), GM_CLASS_face) ||
                    pf::FaceAskPlane(entities.front(), &planar, &fp, &reversed) != 0 || !planar)
                    return failed(E_INVALIDARG, "one planar face is needed for its normal");
                if (pf::AskFacePointAndNormal(entities.front(), &facePoint, &dir) != 0)
                    return failed(E_FAIL, "the face's normal could not be asked");
                facePlanar = true;
            }
            if (haveEnd) *end = ProjectOntoLine(*end, haveStart ? *start : facePoint, dir);
            break;
        }
        case kAlongLine: {
            if (!direction) return failed(E_INVALIDARG, "a line is needed");
            tagGPosition p{};
            bool queryFailed = false;
            if (FAILED(pf::ReadLine(direction, &p, &dir, &queryFailed)))
                return failed(E_FAIL, "the direction is no line");
            if (McUnitVectorIsNull(dir)) return failed(E_FAIL, "the line has no direction");
            // Start and end both move onto the line, so the distance between them is measured
            // along it and sideways gaps do not count.
            if (haveStart) *start = ProjectOntoLine(*start, p, dir);
            if (haveEnd) *end = ProjectOntoLine(*end, p, dir);
            break;
        }
        case kPlaneBetweenPoints: {
            if (!direction) return failed(E_INVALIDARG, "a plane is needed");
            HostPlaneRecord plane{};
            tagGUnitVector n{};
            if (FAILED(PlaneOf(direction, &plane)) ||
                !UnitOf(McMakeVector(plane.normal[0], plane.normal[1], plane.normal[2]), &n))
                return failed(E_FAIL, "the direction is no plane");
            const tagGPosition o = McMakePosition(plane.origin[0], plane.origin[1], plane.origin[2]);
            // The line through the plane's origin along its normal carries both points. With
            // origin (0,0,0) and normal (0,0,1), the points (1,2,3) and (4,5,10) become (0,0,3)
            // and (0,0,10), 7 apart.
            if (haveStart) *start = ProjectOntoLine(*start, o, n);
            if (haveEnd) *end = ProjectOntoLine(*end, o, n);
            // The direction comes from the projected points and not from the plane's normal, so it
            // follows their order. Without both points it stays zero and the call still succeeds;
            // the caller must test for a null direction.
            dir = tagGUnitVector{0, 0, 0};
            if (haveStart && haveEnd) UnitOf(Difference(*start, *end), &dir);
            break;
        }
        default:
            return failed(E_INVALIDARG, "unknown move type");
    }
    // The line and plane types keep the start they projected; these two anchor the move on the
    // moved geometry itself.
    if ((moveType == kTwoPoints || moveType == kNormal) && start) {
        if (facePlanar) {
            *start = facePoint;
        } else {
            if (entities.empty()) return failed(E_INVALIDARG, "no entity to move");
            if (FAILED(PointOfEntity(entities.front(), start))) return failed(E_INVALIDARG, "no point of the entity");
        }
    }
    if (unitDirection) *unitDirection = dir;
    if (faceGaveDirection) *faceGaveDirection = facePlanar;
    return S_OK;
}

// Builds the translation of a move in a fixed order: read the points, find the direction, measure
// the distance if none was given, apply the offset, then reverse the direction. Only the transform
// is required; the other outputs may be null and are written on success alone.
extern "C" HRESULT QXGetMoveFaceTransform(int /*unused*/, TAG_LIST* entities, int moveType, int sense,
                                          IUnknown* point1, IUnknown* point2, IUnknown* startPoint,
                                          IUnknown* endPoint, IUnknown* direction, double distance, int offsetMode,
                                          double offset, GTransform* transform, bool* faceGaveDirection,
                                          tagGPosition* startOut, tagGPosition* endOut,
                                          tagGUnitVector* directionOut) {
    if (!transform || !std::isfinite(distance) || !std::isfinite(offset))
        return TB_REPORT(E_INVALIDARG, "bad distance", kTransformQuery);
    tagGPosition start = McMakeUnsetPosition(), end = McMakeUnsetPosition();
    const bool reverse = sense == kSenseReversed;
    bool measured = false;
    if (endPoint) {
        if (FAILED(QXGetPointFromPointObject(endPoint, &end)))
            return TB_REPORT(E_FAIL, "the end point could not be read", kTransformQuery);
        measured = true;
    }
    bool faceDir = false;
    tagGUnitVector dir{};
    HRESULT hr = S_OK;
    switch (moveType) {
        case kTwoPoints:
            // No positions are passed, so the start stays the one read from the start point and is
            // not replaced by a point of the moved entity.
            hr = QXGetDirectionVectorForFaceMove(nullptr, entities, moveType, point1, point2, nullptr, &dir, nullptr,
                                                 nullptr, nullptr);
            if (SUCCEEDED(hr) && startPoint) hr = QXGetPointFromPointObject(startPoint, &start);
            break;
        case kNormal:
            // The start must be read before the direction call, which projects the end onto the
            // line through it and then puts a point of the moved geometry in its place.
            if (startPoint && FAILED(hr = QXGetPointFromPointObject(startPoint, &start))) break;
            hr = QXGetDirectionVectorForFaceMove(nullptr, entities, moveType, nullptr, nullptr, direction, &dir,
                                                 &faceDir, &start, &end);
            break;
        case kAlongLine:
        case kPlaneBetweenPoints:
            if (!startPoint) return TB_REPORT(E_FAIL, "a start point is needed", kTransformQuery);
            if (FAILED(hr = QXGetPointFromPointObject(startPoint, &start))) break;
            hr = QXGetDirectionVectorForFaceMove(nullptr, entities, moveType, nullptr, nullptr, direction, &dir,
                                                 nullptr, &start,
                                                 (measured || moveType == kPlaneBetweenPoints) ? &end : nullptr);
            break;
        default:
            return TB_REPORT(E_FAIL, "unknown move type", kTransformQuery);
    }
    if (FAILED(hr)) return TB_REPORT(hr, "the direction could not be found", kTransformQuery);
    // Zero stands for no distance given, so a nonzero distance wins over an end point. The end is
    // projected here because the two-point type has not done so yet: start (0,0,0), direction
    // (0,0,1) and end (1,1,8) give the foot (0,0,8) and a distance of 8.
    if (distance == 0.0 && IsSet(start) && IsSet(end)) {
        const tagGPosition foot = ProjectOntoLine(end, start, dir);
        distance = McDistance(start, foot);
    }
    // a measured move changes by the offset (no offset: no mode needed)
    if (measured && offset != 0.0) {
        // A measured 8 with offset 2 becomes 10 when added and 6 when subtracted.
        if (offsetMode == kOffsetAdd) distance += offset;
        else if (offsetMode == kOffsetSubtract) distance -= offset;
        else return TB_REPORT(E_FAIL, "unknown offset mode", kTransformQuery);
    }
    // Between two points the direction already follows their order, so the sense is ignored there.
    if (reverse && moveType != kPlaneBetweenPoints) dir = McMakeUnitVector(-dir.x, -dir.y, -dir.z);
    // A zero distance needs no direction, so a null one passes and the identity is returned, with
    // end left as it was.
    if (distance != 0.0) {
        if (McUnitVectorIsNull(dir)) return TB_REPORT(E_FAIL, "no direction to move along", kTransformQuery);
        // The end is recomputed from the final distance and direction, so it includes offset and
        // sense and marks where the start really lands.
        end = Along(start, dir, distance);
        *transform = McMakeTranslation(McMakeVector(distance * dir.x, distance * dir.y, distance * dir.z));
    } else {
        *transform = McMakeIdentityTransform();
    }
    if (faceGaveDirection) *faceGaveDirection = faceDir;
    if (startOut) *startOut = start;
    if (endOut) *endOut = end;
    if (directionOut) *directionOut = dir;
    return S_OK;
}

namespace faceedit {
namespace {

// CheckInputs reads the inputs and works out the whole move into the members; Work and
// AutoDimension only use those results, so neither may run before it has succeeded.
class MoveFaces final : public FaceEditFrame {
public:
    static const tb::frame::RecomputeOptions& Options(EditMode mode) {
        static const tb::frame::RecomputeOptions recompute = EditOptions(kWorker, kMoveInputs, kRecomputeMode, "extendbody"),
                                                 dimension = EditOptions(kWorker, kMoveInputs, kAutoDimensionMode, "extendbody");
        return mode == kAutoDimensionMode ? dimension : recompute;
    }
    using FaceEditFrame::FaceEditFrame;

private:
    // Slots: 2 selection, 3 start, 4 end, 5 direction object, 6 distance, 7 check value, 8 type, 9
    // blend option, 10 and 11 the two points, 12 sense, 13 offset, 14 offset mode. The inputs
    // needed by every type are tested for presence first, so a missing one is refused with its own
    // code.
    HRESULT CheckInputs() override {
        HRESULT hr = S_OK;
        if (!Input(2)) return Refuse(kErrorMoveFaces, E_FAIL);
        if (!Input(8)) return Refuse(kErrorTypeMissing, E_FAIL);
        if (!Input(7)) return Refuse(kErrorCheckValueMissing, E_FAIL);
        if (!Input(9)) return Refuse(kErrorBlendOptionMissing, E_FAIL);
        // The end point is read here only to refuse an unreadable one early; the transform reads
        // it again. Zero tells the transform to measure.
        if (Input(4)) {
            tagGPosition end{};
            if (FAILED(hr = ReadPoint(4, 0, &end))) return hr;
            distance_ = 0.0;
        } else if (FAILED(hr = ReadValue(6, kErrorDistanceMissing, &distance_))) {
            return hr;
        }
        int check = 0;
        if (FAILED(hr = ReadCode(9, kErrorBlendOptionMissing, &blendOption_)) ||
            FAILED(hr = ReadCode(7, kErrorCheckValueMissing, &check)) ||
            FAILED(hr = ReadCode(8, kErrorTypeMissing, &type_)))
            return hr;
        if (Input(12) && FAILED(hr = ReadCode(12, 0, &sense_))) return hr;
        if (blendOption_ != kKeepBlendsOut && blendOption_ != kChangeBlends) return Refuse(kErrorBadCode, E_INVALIDARG);
        if (check != kFeatureCheckValue) return Refuse(kErrorCheckValue, E_INVALIDARG);
        if (sense_ != kSenseAsComputed && sense_ != kSenseReversed) return Refuse(kErrorBadCode, E_INVALIDARG);
        if (FAILED(hr = ResolveSelection(Input(2)))) return hr;
        if (Input(13) && FAILED(hr = ReadValue(13, 0, &offset_))) return hr;
        if (Input(14) && FAILED(hr = ReadCode(14, 0, &offsetMode_))) return hr;
        if (Recompute() && bodies_.empty() && type_ != kNormal && FAILED(hr = CheckNamingFlags())) return hr;
        // Bodies must make up the whole selection or be absent: 2 bodies among 3 entities are
        // refused.
        if (!bodies_.empty() && bodies_.size() != entities_.size()) return Refuse(kErrorBodiesWithFaces, E_INVALIDARG);
        // Missing inputs are caught by type here because a failure of the transform below is
        // refused with one generic code.
        if (type_ == kTwoPoints) {
            if (!Input(10)) return Refuse(kErrorFirstPoint, E_FAIL);
            if (!Input(11)) return Refuse(kErrorSecondPoint, E_FAIL);
        } else if (type_ == kAlongLine || type_ == kPlaneBetweenPoints) {
            if (!Input(5)) return Refuse(kErrorDirectionObject, E_FAIL);
            if (type_ == kPlaneBetweenPoints && !Input(4)) return Refuse(kErrorEndPoint, E_FAIL);
            if (!Input(3)) return Refuse(kErrorStartPoint, E_FAIL);
        }
        TAG_LIST list;
        for (int e : entities_) list.Add(e);
        bool faceDir = false;
        hr = QXGetMoveFaceTransform(0, &list, type_, sense_, Object(10), Object(11), Object(3), Object(4), Object(5),
                                    distance_, offsetMode_, offset_, &move_, &faceDir, &start_, &end_, &dir_);
        if (FAILED(hr)) return Refuse(kErrorNoMove, hr);
        // This can only be tested now, since the transform is what tells whether the face supplied
        // the direction. If it did, its own point is the start; otherwise the start input is
        // needed, even for a move along a plane's normal.
        if (!faceDir && !Input(3)) return Refuse(kErrorStartPoint, E_FAIL);
        return S_OK;
    }

    // Draws the dimension from start_ to end_, where end_ already includes offset and sense, and
    // builds its plane from the start, the move direction and a perpendicular to it.
    HRESULT AutoDimension() override {
        HostLineRecord line{};
        if (FAILED(LineFromPoints(start_, end_, &line))) return TB_REPORT(E_FAIL, "no dimension line", kWorker);
        HRESULT hr = pf::WriteLine(feature_.Get(), line);
        if (FAILED(hr)) return hr;
        return pf::WritePlane(feature_.Get(), DimensionPlane(start_, PerpendicularOf(dir_), dir_));
    }

    HRESULT Work() override {
        return ChangeByTransform(move_, kMoveFaces, blendOption_ == kChangeBlends);
    }

    // These defaults stand for absent optional inputs. An offsetMode_ of 0 is neither add nor
    // subtract, so a measured move with a nonzero offset but no mode is refused.
    double distance_ = 0.0, offset_ = 0.0;
    int blendOption_ = 0, type_ = 0, sense_ = kSenseAsComputed, offsetMode_ = 0;
    GTransform move_{};
    tagGPosition start_{}, end_{};
    tagGUnitVector dir_{};
};

// Both exported entries meet here; the mode alone decides which options the frame gets. The frame
// object lives for this one call, so its members start from their defaults each time.
HRESULT RunMove(EditMode mode, int count, AssocArg* inputs, IUnknown* context, IUnknown* output,
                IUnknown** propertyCopy, void* passThrough) {
    MoveFaces frame(MoveFaces::Options(mode), count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}

}  // namespace
}  // namespace faceedit

extern "C" HRESULT QXMoveFaceAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough) {
    return RunMove(kRecomputeMode, count, inputs, context, output, propertyCopy, passThrough);
}

extern "C" HRESULT QXMoveFaceAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                                  IUnknown** propertyCopy, void* passThrough) {
    return RunMove(kAutoDimensionMode, count, inputs, context, output, propertyCopy, passThrough);
}
