// The extruded construction surface: one or more profiles swept along the
// normal of their plane, a finite distance in one or two directions or
// between a "from" and a "to" limit, with optional end treatments, united
// into one named sheet.
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/ExtrudeRecords.h"
#include "extrude/FromTo.h"
#include "extrude/NestedProfiles.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "surface/SurfaceBuilders.h"

namespace surface {
namespace {

constexpr const char* kExtSurfFunction = "JMExtrudedSurfaceAssocFunc";
constexpr const char* kExtSurfDebugName = "extsurf";
constexpr int kExtSurfInputs = 21;

enum ExtSurfInput {
    kInProfiles = 2,
    kInExtent = 3,
    kInSide = 4,
    kInDistance = 5,
    kInFromLimit = 6,
    kInToLimit = 7,
    kInFromPlane = 8,
    kInToPlane = 9,
    kInOpenOption = 10,
    kInSecondExtent = 12,
    kInSecondSide = 13,
    kInSecondDistance = 14,
    kInFromOffset = 15,
    kInToOffset = 16,
    kInStartTreatment = 17,
    kInEndTreatment = 18,
};

// The open-profile option value that turns it on.
constexpr int kOpenProfileOn = 170;
// From this version the open-profile option must be given.
constexpr int kVersionOpenOptionRequired = 4;
// From this version nested loops are merged into their outer profile and
// handed to the builder with it.
constexpr int kVersionMergedNesting = 5;
constexpr double kMinFirstDistance = 1e-8;
// A direction shorter than this after the host gave it is no direction.
constexpr double kMinDirectionLength = 1e-12;
// Two plane normals further apart than this reverse the treatments.
constexpr double kReversedNormalAngle = 0.5 * 3.14159265358979323846;
// The side the profile sweeps towards when the directed distance points
// along the profile plane's normal.
constexpr int kSideAlongNormal = kSideRight;
constexpr int kSideAgainstNormal = kSideLeft;
// A lateral's normal is square to the sweep direction within this cosine.
constexpr double kLateralNormalTolerance = 1e-6;

bool IsFinite(const tagGUnitVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One end of a from-to extrusion as the inputs give it.
struct ExtSurfLimit {
    int kind = tbx::kLimitNone;
    int entity = 0;             // the face or body of kinds 4 and 12
    ExtentProfilePlane plane{}; // the plane of kind 1
    void* Data() {
        if (kind == kLimitReferencePlane) return &plane;
        return kind ? static_cast<void*>(&entity) : nullptr;
    }
};

// One direction of a profile: the extent with what it needs.
struct ExtSurfDirection {
    int extent = kExtentNone;
    int side = 0;
    double distance = 0.0;
    tagGUnitVector direction{0, 0, 0};
    IUnknown* sideValue = nullptr;  // held by the feature
};

// A wire swept between limits comes back closed off by the limits when it is
// closed: the surface is the sheet of its laterals alone, the faces whose
// normals lie square to the sweep (copies keep the names). *body becomes
// that sheet; 0 or a kernel status.
int KeepLateralFaces(int* body, const tagGUnitVector& direction) {
    int type = 0;
    if (int err = pf::BodyAskType(*body, &type)) return err;
    if (type != GM_BODY_type_solid) return 0;
    std::vector<int> faces, laterals;
    if (int err = pf::BodyAskFaces(*body, faces)) return err;
    for (int f : faces) {
        double point[3] = {0, 0, 0};
        if (int err = pf::FaceMidPoint(f, point)) return err;
        tagGUnitVector n{0, 0, 0};
        JMGetFaceNormal(&n, f, point);
        const double along = n.x * direction.x + n.y * direction.y + n.z * direction.z;
        if (n.x == 0 && n.y == 0 && n.z == 0) return kSurfaceBuildFailed;
        if (std::fabs(along) < kLateralNormalTolerance) laterals.push_back(f);
    }
    if (laterals.empty() || laterals.size() == faces.size()) return kSurfaceBuildFailed;
    int sheet = 0;
    if (int err = pf::KernelFaceMakeSheetBody(laterals, &sheet)) return err;
    pf::Delete(*body);
    *body = sheet;
    return 0;
}

class ExtrudedSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kExtSurfFunction;
            o.inputCount = kExtSurfInputs;
            o.resultKind = kResultKindConstruction;
            o.needFeatureType = true;
            o.debugName = kExtSurfDebugName;
            return o;
        }();
        return options;
    }
    ExtrudedSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                           void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT Work() override;
    void Cleanup(HRESULT status) override;

private:
    // The kernel status of a builder or driver: its own feature error for a
    // failed treatment, the mapped one otherwise.
    HRESULT FailKernel(int status) {
        if (status == tbx::kFeTreatment) return Fail(tbx::kFeTreatment);
        kernelStatus_ = status;
        featureError_ = pf::FeatureErrorFromKernelError(status);
        return E_FAIL;
    }
    int ReadCode(int index, int queryError, int* code, bool* present);
    int ReadSide(int index, const int* allowed, int nAllowed, ExtSurfDirection* d);
    int ReadDistance(int index, bool minimum, ExtSurfDirection* d);
    int ReadLimit(int index, int queryError, int entityError, ExtSurfLimit* limit);
    int ReadPlane(int index, int queryError, int recordError, ExtSurfLimit* limit);
    HRESULT BuildDirection(int body, bool second, bool wireProfile, const SurfaceProfileList& profiles,
                           ExtentProfilePlane* plane, ExtentProfileFrame* frame, std::vector<int>& results);

    tb::frame::HeldInterfaces held_;
    std::vector<NestedProfileRecord> profiles_;
    ExtSurfDirection first_, second_;
    ExtSurfLimit from_, to_;
    FromToOffsetValues fromOffset_, toOffset_;
    TreatmentValues start_, end_;
    bool openOption_ = true;
    std::vector<int> pieces_;  // bodies made so far, deleted unless they became the result
};

int ExtrudedSurfaceFeature::ReadCode(int index, int queryError, int* code, bool* present) {
    JIDREF* ref = Input(index);
    *present = ref && ref->object;
    if (!*present) return 0;
    double v = 0.0;
    if (FAILED(pf::ReadValueInput(ref, &v))) return queryError;
    *code = tbx::TruncatedCode(v);
    return 0;
}

int ExtrudedSurfaceFeature::ReadSide(int index, const int* allowed, int nAllowed, ExtSurfDirection* d) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) return 0;
    IUnknown* object = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &object))) return tbx::kFeSideInput;
    held_.Keep(object);
    double v = 0.0;
    if (FAILED(pf::ReadValue(object, &v))) return tbx::kFeSideInput;
    const int code = tbx::TruncatedCode(v);
    for (int k = 0; k < nAllowed; ++k)
        if (code == allowed[k]) {
            d->side = code;
            d->sideValue = object;
            return 0;
        }
    return tbx::kFeSideCode;
}

// A distance that is not finite, longer than the model or negative cannot be
// read; the first direction also needs one above kMinFirstDistance.
int ExtrudedSurfaceFeature::ReadDistance(int index, bool minimum, ExtSurfDirection* d) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) return tbx::kFeNoDistance;
    IUnknown* object = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &object))) return tbx::kFeBadDistance;
    held_.Keep(object);
    if (d->extent == kExtentFiniteDirected) {
        if (FAILED(pf::ReadDirectedDistance(object, &d->distance, &d->direction))) return tbx::kFeBadDistance;
        const tagGUnitVector& u = d->direction;
        const double n = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        if (!IsFinite(u) || !(n > kMinDirectionLength)) return tbx::kFeBadDistance;
        d->direction = {u.x / n, u.y / n, u.z / n};
    } else if (FAILED(pf::ReadValue(object, &d->distance))) {
        return tbx::kFeBadDistance;
    }
    if (!std::isfinite(d->distance) || !tbx::ModelLength(d->distance) || d->distance < 0)
        return tbx::kFeBadDistance;
    if (minimum && d->distance < kMinFirstDistance) return tbx::kFeBadDistance;
    return 0;
}

// A face or a body: a topology proxy's first entity, or a construction
// body's first body.
int ExtrudedSurfaceFeature::ReadLimit(int index, int queryError, int entityError, ExtSurfLimit* limit) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) return 0;
    const bool proxy = pf::IsTopoProxyIID(ref->iid);
    if (!proxy && !pf::IsConstructionBodyIID(ref->iid)) return queryError;
    IUnknown* object = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &object))) return queryError;
    held_.Keep(object);
    std::vector<int> entities;
    if (proxy) {
        if (FAILED(pf::AskSelectionEntities(object, entities)) || entities.empty()) return entityError;
    } else if (FAILED(pf::AskOwnerBodies(object, 1, entities)) || entities.empty()) {
        return entityError;
    }
    int cls = 0;
    if (pf::AskClass(entities[0], &cls) != 0) return entityError;
    if (cls == GM_CLASS_face) {
        limit->kind = kLimitConstructionFace;
    } else if (cls == GM_CLASS_body) {
        limit->kind = kLimitConstructionBody;
    } else {
        return entityError;
    }
    limit->entity = entities[0];
    return 0;
}

// A reference plane overrides a face or body limit on the same end.
int ExtrudedSurfaceFeature::ReadPlane(int index, int queryError, int recordError, ExtSurfLimit* limit) {
    JIDREF* ref = Input(index);
    if (!ref || !ref->object) return 0;
    IUnknown* object = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &object))) return queryError;
    held_.Keep(object);
    HostPlaneRecord record{};
    if (FAILED(pf::ReadRefPlane(object, &record))) return recordError;
    const ExtentProfilePlane plane = xp::ProfilePlaneOf(record);
    if (!std::isfinite(plane.origin.x) || !std::isfinite(plane.origin.y) || !std::isfinite(plane.origin.z) ||
        !IsFinite(plane.normal))
        return recordError;
    *limit = ExtSurfLimit{};
    limit->kind = kLimitReferencePlane;
    limit->plane = plane;
    return 0;
}

HRESULT ExtrudedSurfaceFeature::CheckInputs() {
    // The version decides whether the open-profile option must be given.
    if (FAILED(pf::AskFeatureVersion(featureTyped_.Get(), &version_))) return Fail(kFeatureErrorNone);

    int nProfiles = 0;
    JIDREF* list = List(kInProfiles, &nProfiles);
    if (!list || nProfiles <= 0) return Fail(tbx::kFeProfiles);
    profiles_ = std::vector<NestedProfileRecord>(static_cast<size_t>(nProfiles));
    for (int i = 0; i < nProfiles; ++i)
        if (FAILED(tb::frame::QueryOwn(&list[i], &profiles_[i].profile))) return Fail(tbx::kFeProfiles);

    bool present = false;
    if (int e = ReadCode(kInExtent, tbx::kFeExtentInput, &first_.extent, &present)) return Fail(e);
    if (!present) return Fail(tbx::kFeExtentInput);
    if (first_.extent != kExtentFinite && first_.extent != kExtentFiniteDirected && first_.extent != kExtentFromTo)
        return Fail(tbx::kFeExtentCode);
    if (int e = ReadCode(kInSecondExtent, tbx::kFeExtentInput, &second_.extent, &present)) return Fail(e);
    // A second extent this feature cannot build is refused whatever the
    // first is (its profile copy would otherwise join the result as it is).
    if (present && second_.extent != kExtentNone && second_.extent != kExtentFinite &&
        second_.extent != kExtentFiniteDirected && second_.extent != kExtentFromTo)
        return Fail(tbx::kFeExtentCode);
    if (!present) second_.extent = kExtentNone;

    static const int kFirstSides[] = {kSideLeft, kSideRight, kSideSymmetric, kSideBoth};
    static const int kSecondSides[] = {kSideNone, kSideLeft, kSideRight};
    if (int e = ReadSide(kInSide, kFirstSides, 4, &first_)) return Fail(e);
    if (int e = ReadSide(kInSecondSide, kSecondSides, 3, &second_)) return Fail(e);

    if (first_.extent == kExtentFinite || first_.extent == kExtentFiniteDirected)
        if (int e = ReadDistance(kInDistance, true, &first_)) return Fail(e);

    if (first_.extent == kExtentFromTo || second_.extent == kExtentFromTo) {
        if (int e = ReadLimit(kInFromLimit, tbx::kFeFromLimitInput, tbx::kFeLimitEntities, &from_)) return Fail(e);
        if (int e = ReadLimit(kInToLimit, tbx::kFeToLimitInput, tbx::kFeToLimitEntities, &to_)) return Fail(e);
        if (int e = ReadPlane(kInFromPlane, tbx::kFeFromPlane, tbx::kFeFromPlaneRecord, &from_)) return Fail(e);
        if (int e = ReadPlane(kInToPlane, tbx::kFeToPlane, tbx::kFeToPlaneRecord, &to_)) return Fail(e);
        int n = 0;
        JIDREF* refs = List(kInFromOffset, &n);
        if (FAILED(GetFromToOffsetValues(n, refs, &fromOffset_))) return Fail(tbx::kFeOffsetValues);
        refs = List(kInToOffset, &n);
        if (FAILED(GetFromToOffsetValues(n, refs, &toOffset_))) return Fail(tbx::kFeOffsetValues);
        if (!std::isfinite(fromOffset_.offset) || !tbx::ModelLength(fromOffset_.offset) ||
            !std::isfinite(toOffset_.offset) || !tbx::ModelLength(toOffset_.offset))
            return Fail(tbx::kFeOffsetValues);
        // An extrusion between limits needs both of its ends.
        const bool twoWays = second_.extent == kExtentFromTo;
        if (first_.extent == kExtentFromTo && !from_.kind) return Fail(tbx::kFeFromLimitInput);
        if ((twoWays || (first_.extent == kExtentFromTo && second_.extent == kExtentNone)) && !to_.kind)
            return Fail(tbx::kFeToLimitInput);
    }

    if (second_.extent == kExtentFinite || second_.extent == kExtentFiniteDirected)
        if (int e = ReadDistance(kInSecondDistance, false, &second_)) return Fail(e);

    JIDREF* option = Input(kInOpenOption);
    if (option && option->object) {
        double v = 0.0;
        if (FAILED(pf::ReadValueInput(option, &v))) return Fail(tbx::kFeSideInput);
        openOption_ = tbx::TruncatedCode(v) == kOpenProfileOn;
    } else if (version_ >= kVersionOpenOptionRequired) {
        pf::ReportError(E_FAIL, "the open-profile option is missing", __FILE__, __LINE__, kExtSurfFunction);
        return Fail(tbx::kFeSideInput);
    }

    int n = 0;
    JIDREF* refs = List(kInStartTreatment, &n);
    if (FAILED(GetTreatmentValues(n, refs, &start_))) return Fail(tbx::kFeTreatmentValues);
    refs = List(kInEndTreatment, &n);
    if (FAILED(GetTreatmentValues(n, refs, &end_))) return Fail(tbx::kFeTreatmentValues);
    return S_OK;
}

HRESULT ExtrudedSurfaceFeature::BuildDirection(int body, bool second, bool wireProfile,
                                               const SurfaceProfileList& profiles, ExtentProfilePlane* plane,
                                               ExtentProfileFrame* frame, std::vector<int>& results) {
    ExtSurfDirection& d = second ? second_ : first_;
    int side = second ? d.side : first_.side;
    TreatmentValues* lead = second ? &end_ : &start_;
    TreatmentValues* trail = second ? &start_ : &end_;
    if (d.extent == kExtentFromTo) {
        ExtSurfLimit own;
        own.kind = kLimitReferencePlane;
        own.plane = *plane;
        FromToOffsetValues none;
        const bool twoWays = first_.extent == kExtentFromTo && second_.extent == kExtentFromTo;
        ExtSurfLimit* a = &from_;
        ExtSurfLimit* b = &to_;
        FromToOffsetValues* oa = &fromOffset_;
        FromToOffsetValues* ob = &toOffset_;
        if (twoWays && !second) b = &own, ob = &none;
        if (twoWays && second) a = &own, oa = &none;
        FromToLimits limits;
        limits.fromKind = a->kind;
        limits.fromLimit = a->Data();
        limits.toKind = b->kind;
        limits.toLimit = b->Data();
        TreatmentValues* s = first_.side == kSideLeft ? &end_ : &start_;
        TreatmentValues* e = first_.side == kSideLeft ? &start_ : &end_;
        int featureError = 0;
        int built = body;
        const int status = QX_base_extrude_from_to(&built, plane, frame, 1, &limits, oa, ob, feature_.Get(),
                                                   domain_.Get(), featureId_, &featureError, featureType_, version_,
                                                   openOption_ ? 1 : 0, s, e);
        if (status) {
            if (featureError) featureError_ = featureError;
            return FailKernel(status);
        }
        if (wireProfile) {
            if (int err = KeepLateralFaces(&built, plane->normal)) return FailKernel(err);
        }
        results.push_back(built);
        return S_OK;
    }
    if (d.extent != kExtentFinite && d.extent != kExtentFiniteDirected) return S_OK;
    double distance = d.distance;
    if (d.extent == kExtentFiniteDirected) {
        if (side == kSideSymmetric || side == kSideBoth) {
            distance *= 2.0;
        } else {
            const int derived = McUnitVectorEquals(d.direction, plane->normal) ? kSideAlongNormal
                                                                                : kSideAgainstNormal;
            if (derived != side && d.sideValue) pf::WriteValue(d.sideValue, derived);
            side = derived;
        }
    }
    // A second direction of no length adds nothing (a sweep by nothing would
    // make faces without area).
    if (second && distance < kMinFirstDistance) {
        pf::Delete(body);
        return S_OK;
    }
    int built = body;
    const bool treated = tbx::HasTreatment(&start_) || tbx::HasTreatment(&end_);
    const int status = JMBuildExtrudedSurfaceBody(&built, distance, plane, frame, side, profiles, domain_.Get(),
                                                  featureId_, static_cast<unsigned>(version_), second ? 1 : 0,
                                                  treated ? lead : nullptr, treated ? trail : nullptr);
    if (status) return FailKernel(status);
    results.push_back(built);
    return S_OK;
}

HRESULT ExtrudedSurfaceFeature::Work() {
    const int nProfiles = static_cast<int>(profiles_.size());
    const bool openAllowed = version_ != 0;
    for (auto& record : profiles_) {
        if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), record.profile, feature_.Get(), &record.regionBody)) ||
            !record.regionBody)
            return Fail(tbx::kFeProfileWire);
        int open = 0, a = 0, b = 0;
        if (xp::WireIsOpen(record.regionBody, &open, &a, &b) != 0) return Fail(tbx::kFeProfileWire);
        const bool openFlag = openAllowed && (openOption_ || first_.extent == kExtentFromTo);
        if (open && !openFlag) return Fail(tbx::kFeProfileWire);
    }
    if (nProfiles > 1 && FAILED(ResolveNestedProfiles(static_cast<unsigned>(nProfiles), profiles_.data(),
                                                      version_ >= kVersionMergedNesting)))
        return Fail(tbx::kFeProfileWire);

    // A treated symmetric extrusion is two extrusions away from the profile
    // plane, so that each treatment acts on its own half.
    const bool treated = tbx::HasTreatment(&start_) || tbx::HasTreatment(&end_);
    if (treated && (first_.extent == kExtentFinite || first_.extent == kExtentFiniteDirected) &&
        (first_.side == kSideSymmetric || first_.side == kSideBoth)) {
        if (first_.extent == kExtentFinite) first_.distance *= 0.5;
        first_.extent = second_.extent = kExtentFinite;
        second_.distance = first_.distance;
        first_.side = kSideRight;
        second_.side = kSideLeft;
    }
    const bool twoDirections = second_.extent != 0 && second_.extent != kExtentNone;

    tagGUnitVector reference{0, 0, 0};
    bool haveReference = false;
    std::vector<int> results;
    for (auto& record : profiles_) {
        if (!record.regionBody) continue;  // merged into its outer profile
        start_.reverse = end_.reverse = 0;
        SurfaceProfileList profiles{record.profile};
        if (version_ >= kVersionMergedNesting)
            for (int c : record.children) profiles.push_back(profiles_[static_cast<size_t>(c)].profile);

        HostProfileGeometry* geometry = nullptr;
        if (FAILED(pf::AskProfileGeometry(record.profile, &geometry)) || !geometry) return Fail(tbx::kFeProfileWire);
        ExtentProfileFrame frame{};
        tagGUnitVector normal{0, 0, 0};
        HRESULT hr = xp::AskProfileFrame(geometry, &frame);
        // An open chain of fewer than three points or of points on one line
        // (a single straight element) spans no plane of its own: the
        // profile's plane gives its normal.
        const bool chainNormal = SUCCEEDED(hr) && treated && SUCCEEDED(pf::CurveChainPlaneNormal(geometry, &normal));
        pf::FreeProfileGeometry(geometry);
        if (FAILED(hr)) return Fail(tbx::kFeProfileWire);
        HostPlaneRecord planeRecord{};
        if (FAILED(pf::ReadProfilePlane(record.profile, &planeRecord))) return Fail(tbx::kFeProfileWire);
        if (treated) {
            if (!chainNormal) normal = tagGUnitVector{planeRecord.normal[0], planeRecord.normal[1], planeRecord.normal[2]};
            if (!haveReference) {
                reference = normal;
                haveReference = true;
            } else if (normal.x * reference.x + normal.y * reference.y + normal.z * reference.z <
                       std::cos(kReversedNormalAngle)) {
                start_.reverse = end_.reverse = 1;
            }
        }
        ExtentProfilePlane plane = xp::ProfilePlaneOf(planeRecord);
        // The profile body goes to the builders; they change or consume it.
        const int body = record.regionBody;
        record.regionBody = 0;
        pieces_.push_back(body);
        int copy = 0;
        if (twoDirections) {
            if (int err = pf::Copy(body, &copy)) return FailKernel(err);
            pieces_.push_back(copy);
        }
        std::vector<int> crowns;
        if (start_.type == tbx::kTreatmentCrown || end_.type == tbx::kTreatmentCrown) {
            int crown = 0;
            if (int err = pf::Copy(body, &crown)) return FailKernel(err);
            pieces_.push_back(crown);
            if (start_.type == tbx::kTreatmentCrown) start_.crown.wireBody = crown;
            if (end_.type == tbx::kTreatmentCrown) end_.crown.wireBody = crown;
        }
        int type = 0;
        if (int err = pf::BodyAskType(body, &type)) return FailKernel(err);
        const bool wire = type == GM_BODY_type_wire;
        if (FAILED(BuildDirection(body, false, wire, profiles, &plane, &frame, results))) return E_FAIL;
        if (copy && FAILED(BuildDirection(copy, true, wire, profiles, &plane, &frame, results))) return E_FAIL;
        for (int r : results)
            if (std::find(pieces_.begin(), pieces_.end(), r) == pieces_.end()) pieces_.push_back(r);
    }
    if (results.empty()) return Fail(tbx::kFeProfileWire);
    resultBody_ = results.front();
    std::vector<int> tools(results.begin() + 1, results.end());
    if (!tools.empty()) {
        std::vector<int> united;
        const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, 0, false, false, false);
        const int status = pf::BodyBoolean(resultBody_, static_cast<int>(tools.size()), tools.data(), options,
                                           united);
        if (status) return FailKernel(status);
        if (united.size() > 1) return FailKernel(kSurfaceBuildFailed);
        if (united.size() == 1) resultBody_ = united[0];
    }
    return S_OK;
}

void ExtrudedSurfaceFeature::Cleanup(HRESULT status) {
    // The profile wires, copies and pieces that did not become the result.
    for (int body : pieces_)
        if (body != resultBody_ && pf::IsEntity(body)) pf::Delete(body);
    for (auto& record : profiles_)
        if (record.regionBody && pf::IsEntity(record.regionBody)) {
            pf::Delete(record.regionBody);
            record.regionBody = 0;
        }
    if (FAILED(status)) resultBody_ = 0;
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMExtrudedSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough) {
    surface::ExtrudedSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
