// Recompute functions of extruded protrusions, cutouts and sheet-metal
// cutouts, and the common add-material / remove-material function they share.
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "extrude/ExtrudeInternal.h"
#include "extrude/FromTo.h"
#include "frame/KernelHelpers.h"
#include "frame/RecomputeFrame.h"

namespace {

// Rebuilds one extruded feature from the host's argument array. ForwardExtruded maps argument
// positions to inputs for the three entry points, and QXLinearAMRMFunction puts them in a
// LinearFeature and calls Run from the recompute frame. CheckInputs turns the references into
// codes, distances and limits, PrepareWork settles on a target body or a base feature, and Work
// builds the profile wires and calls the extent dispatcher. The steps share the object's members,
// so each relies on what the earlier ones stored. A failing step leaves its reason in
// featureError_ and returns a failed HRESULT.
const char* const kSource = "Qxprtfun";

// The comparison is unsigned, so a negative version counts as very new: -1 becomes the largest
// unsigned value and lies below no threshold.
bool VersionBelow(int version, unsigned threshold) { return static_cast<unsigned>(version) < threshold; }

// Whether a plane taken from a reversed face gets the negated normal.
bool NegateReversedPlanes(int type, int version) {
    // Types 1 and 3 keep the face's own normal up to version 8, type 55 up to version 4. Moving a
    // threshold would flip the limit plane of existing features at the versions in between.
    if (type == 1 && VersionBelow(version, 9)) return false;
    if (type == 3 && VersionBelow(version, 9)) return false;
    if (type == 55 && VersionBelow(version, 5)) return false;
    return true;
}

// The kind tells which field counts: plane for a reference plane, face (with its owning body) for
// a target face, body for a construction body, and none of them when it is 0. Work hands out
// pointers into these fields.
struct LimitState {
    int kind = 0;
    int face = 0;
    int body = 0;
    bool several = false;
    ExtentProfilePlane plane{};
};

// Classifies the first entity of a limit selection (face or body) into a
// limit of kind 2, 1 or 12. Returns 0 or the feature error to post.
int ClassifyLimitEntities(const std::vector<int>& entities, bool negateReversed, LimitState& lim) {
    // The list must not be empty, because its first element is read without a test; ReadLimitInput
    // makes sure of that.
    int cls = 0;
    if (pf::AskClass(entities[0], &cls) != 0) return tbx::kFeLimitEntities;
    if (cls == GM_CLASS_face) {
        lim.kind = kLimitTargetFace;
        lim.face = entities[0];
        lim.body = pf::GetOwningBody(entities[0]);
        // Entities after the first are not classified; this flag is how the dispatcher learns that
        // the selection held more than one.
        lim.several = entities.size() > 1;
        return 0;
    }
    if (cls == GM_CLASS_body) {
        lim.body = entities[0];
        std::vector<int> faces;
        if (pf::AskTopolOfClass(lim.body, GM_CLASS_face, faces) != 0 || faces.empty()) return tbx::kFeLimitEntities;
        // A body with one planar face is taken as the plane itself, while one curved face falls
        // through to the construction body below. A failed plane query is an error, since it
        // leaves open which of the two applies.
        if (faces.size() == 1) {
            bool planar = false, reversed = false;
            pf::FacePlane facePlane;
            if (pf::FaceAskPlane(faces[0], &planar, &facePlane, &reversed) != 0) return tbx::kFeLimitEntities;
            ExtentProfilePlane pl = xp::ProfilePlaneOf(facePlane);
            if (planar) {
                if (reversed && negateReversed) pl.normal = {-pl.normal.x, -pl.normal.y, -pl.normal.z};
                // The first two ints and flags are cleared whatever the conversion put there.
                // lim.body keeps the body's tag, so the dispatcher receives it along with the
                // plane.
                pl.ints[0] = pl.ints[1] = 0;
                pl.flags[0] = pl.flags[1] = 0;
                lim.plane = pl;
                lim.kind = kLimitReferencePlane;
                return 0;
            }
        }
        lim.kind = kLimitConstructionBody;
        return 0;
    }
    return tbx::kFeLimitEntities;
}

// Reads a from or to limit input (topology selection or construction body).
int ReadLimitInput(JIDREF* ref, bool negateReversed, int queryCode, int emptyCode, LimitState& lim) {
    if (!ref || !ref->object) return queryCode;
    bool topo = pf::IsTopoProxyIID(ref->iid);
    bool csg = !topo && pf::IsConstructionBodyIID(ref->iid);
    // A reference that is neither a topology proxy nor a construction body is refused before it is
    // queried.
    if (!topo && !csg) return queryCode;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return queryCode;
    tb::frame::HeldInterfaces rel;
    // The holder takes over the queried reference, so the early returns below need no Release of
    // their own.
    rel.Keep(obj);
    std::vector<int> entities;
    if (topo) {
        // A failed read and an empty selection give the same code, and the test for empty also
        // protects the classification, which reads entities[0].
        if (FAILED(pf::AskSelectionEntities(obj, entities)) || entities.empty()) return emptyCode;
    } else {
        // A construction body that does not answer as a body owner is a
        // limit that cannot be queried; one whose bodies cannot be read or
        // has none gives the selection's code.
        ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(obj);
        if (!owner) return queryCode;
        if (FAILED(pf::AskOwnerBodies(owner.Get(), 1, entities))) return emptyCode;
        if (entities.empty()) return emptyCode;
        // Just the first body limits the extrusion; the others are dropped here, so only the first
        // one reaches the classification.
        entities.erase(entities.begin() + 1, entities.end());
    }
    return ClassifyLimitEntities(entities, negateReversed, lim);
}

// Reads a from or to reference plane input; the limit becomes that plane.
int ReadPlaneLimitInput(JIDREF* ref, int queryCode, int recordCode, LimitState& lim) {
    // The reference taken here is given back by the one Release at the end, so a failed read has
    // to set e instead of returning.
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return queryCode;
    HostPlaneRecord record{};
    int e = 0;
    if (FAILED(pf::ReadRefPlane(obj, &record))) {
        e = recordCode;
    } else {
        // A fresh state drops the face, body and flag of a limit read into lim earlier.
        // CheckInputs reads planes after selections, so a plane wins when both are given.
        lim = LimitState{};
        lim.kind = kLimitReferencePlane;
        lim.plane = xp::ProfilePlaneOf(record);
    }
    obj->Release();
    return e;
}

}  // namespace


extern "C" bool IsMergePlanarFacesOptionOff(IUnknown* object) {
    double v = 0.0;
    // A null object or an unreadable variable counts as the option not being off. Otherwise any
    // value but zero means off, so 1.0 gives true.
    if (!object || FAILED(pf::AskDocumentVariable(object, "QXMergePlanarFacesOptionOff", &v))) return false;
    return v != 0.0;
}

namespace {

const tb::frame::RecomputeOptions& LinearOptions() {
    // Built on the first call and then shared by later features, so it must hold nothing that
    // belongs to a single recompute.
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = "QXLinearAMRMFunction";
        o.input1QueryError = tbx::kFeTarget;
        o.needFeatureType = true;
        o.inputsAfterContext = true;  // the limit readers depend on the version and type
        o.invalidResultError = kFeatureErrorBodyCheck;
        return o;
    }();
    return options;
}

// An extruded protrusion, cutout or sheet-metal cutout on the recompute
// frame: reads and checks its inputs, finds the target (or makes a base
// feature), turns the profiles into named wires and hands them to the
// extent dispatcher.
class LinearFeature : public tb::frame::RecomputeFrame {
public:
    // Borrowed references, held as plain pointers: the arrays must stay valid until Run returns.
    // For the optional inputs a null pointer means the input is absent and the member's default
    // applies.
    struct Inputs {
        int addMaterial, sheetMetal;
        int profileCount;
        JIDREF *profiles, *extent, *side, *profileSide, *distance, *fromLimit, *toLimit, *fromPlane, *toPlane,
            *sheetMetalOption, *secondExtent, *secondSide, *secondDistance;
        int fromOffsetCount;
        JIDREF* fromOffsets;
        int toOffsetCount;
        JIDREF* toOffsets;
        int startCount;
        JIDREF* starts;
        int endCount;
        JIDREF* ends;
    };
    LinearFeature(const Inputs& in, JIDREF* featureRef, JIDREF* targetRef, IUnknown* output)
        : RecomputeFrame(LinearOptions(), featureRef, targetRef, output), in_(in) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    // A base feature has no body of its own yet, so the frame's target entity stands in for it.
    // The answer depends on PrepareWork; before that both members are unset and it is 0.
    int PartitionEntity() const override { return baseFeature_ ? targetEntity_ : targetBody_; }
    HRESULT Work() override;
    // The feature yields one result, so only the first record is filled and a count below 1 writes
    // nothing. Only a base feature, whose body is new, is given the solid kind and this feature's
    // naming id.
    void FillRecords(FeatureResultBody* records, int count) override {
        if (count < 1) return;
        records[0].resultEntity = targetBody_;
        records[0].resultKind = baseFeature_ ? kResultKindSolid : 0;
        if (baseFeature_) records[0].SetNamingId(featureId_);
    }
    // Every failure leaves as the same HRESULT; the specific reason travels in featureError_.
    HRESULT FinalStatus(HRESULT hr) override { return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : S_OK; }

private:
    // Returns E_FAIL so that a check can post its code and leave in one statement. A code of 0
    // keeps the error already stored.
    HRESULT Fail(int code) {
        if (code) featureError_ = code;
        return E_FAIL;
    }

    const Inputs in_;
    // Kernel software option 4204 is written back when the recompute ends.
    tb::frame::SoftwareOptionGuard keepOption_{false};
    // Stays empty unless PrepareWork fills it. Being declared after keepOption_, it is destroyed
    // first, so the two guards are undone in reverse order.
    std::optional<tb::frame::SoftwareOptionGuard> mergeOption_;
    // Keeps the side and distance objects for the life of the feature; sideValue_ and
    // secondSideValue_ are raw pointers that rely on it.
    tb::frame::HeldInterfaces held_;
    IUnknown* sideValue_ = nullptr;
    IUnknown* secondSideValue_ = nullptr;
    std::vector<NestedProfileRecord> profiles_;
    // These initial values stand when the optional side, profile side or sheet-metal option is not
    // given.
    int extent_ = 0, side_ = kSideRight, profileSide_ = tbx::kProfileSideRight, sheetMetalOption_ = 0;
    double distance_ = 0.0, secondDistance_ = 0.0;
    tagGUnitVector direction_{0, 0, 0}, secondDirection_{0, 0, 0};
    int secondExtent_ = kExtentNone, secondSide_ = kSideNone;
    // Holds pointers into fromLim_ and toLim_ after Work has filled it, so it must not outlive
    // this object or be copied to another one.
    FromToLimits limits_;
    LimitState fromLim_, toLim_;
    FromToOffsetValues fromOffset_, toOffset_;
    TreatmentValues startTreatment_, endTreatment_;
    // Zero until PrepareWork finds a body. The dispatcher gets its address, and for a base feature
    // the new body comes back through it.
    int targetBody_ = 0;
    bool baseFeature_ = false;
};

HRESULT LinearFeature::CheckInputs() {
    // Profiles.
    if (!in_.profiles || in_.profileCount <= 0) return Fail(tbx::kFeProfiles);
    profiles_ = std::vector<NestedProfileRecord>(static_cast<size_t>(in_.profileCount));
    bool anyProfile = false;
    for (int i = 0; i < in_.profileCount; ++i) {
        // A null element keeps its empty slot, so slot i still belongs to input i; Work skips such
        // slots.
        if (!in_.profiles[i].object) continue;
        if (FAILED(tb::frame::QueryOwn(&in_.profiles[i], &profiles_[i].profile))) return Fail(tbx::kFeProfiles);
        anyProfile = true;
    }
    // A list of null elements holds no profile: nothing could be built.
    if (!anyProfile) return Fail(tbx::kFeProfiles);

    // Extents and sides.
    double v = 0.0;
    if (!in_.extent || FAILED(pf::ReadValueInput(in_.extent, &v))) return Fail(tbx::kFeExtentInput);
    // Truncation makes 13.9 count as 13. A NaN becomes kNoCode, which the set check below refuses.
    extent_ = tbx::TruncatedCode(v);
    if (extent_ != 13 && extent_ != 72 && extent_ != 15 && extent_ != 16 && extent_ != 14)
        return Fail(tbx::kFeExtentCode);
    if (in_.secondExtent) {
        if (FAILED(pf::ReadValueInput(in_.secondExtent, &v))) return Fail(tbx::kFeExtentInput);
        secondExtent_ = tbx::TruncatedCode(v);
        // 44 is allowed here but not for the first extent.
        if (secondExtent_ != 44 && secondExtent_ != 13 && secondExtent_ != 72 && secondExtent_ != 16 &&
            secondExtent_ != 14 && secondExtent_ != 15)
            return Fail(tbx::kFeExtentCode);
    }
    if (in_.side) {
        if (FAILED(tb::frame::QueryOwn(in_.side, &sideValue_))) return Fail(tbx::kFeSideInput);
        // The side object is kept as well as its code, because the dispatcher takes both.
        held_.Keep(sideValue_);
        if (FAILED(pf::ReadValue(sideValue_, &v))) return Fail(tbx::kFeSideInput);
        side_ = tbx::TruncatedCode(v);
        if (side_ != 1 && side_ != 2 && side_ != 3 && side_ != 6) return Fail(tbx::kFeSideCode);
    }
    if (in_.secondSide) {
        if (FAILED(tb::frame::QueryOwn(in_.secondSide, &secondSideValue_))) return Fail(tbx::kFeSideInput);
        held_.Keep(secondSideValue_);
        if (FAILED(pf::ReadValue(secondSideValue_, &v))) return Fail(tbx::kFeSideInput);
        secondSide_ = tbx::TruncatedCode(v);
        if (secondSide_ != 44 && secondSide_ != 1 && secondSide_ != 2) return Fail(tbx::kFeSideCode);
    }
    if (in_.profileSide) {
        if (FAILED(pf::ReadValueInput(in_.profileSide, &v))) return Fail(tbx::kFeProfileSideInput);
        profileSide_ = tbx::TruncatedCode(v);
        if (profileSide_ != 1 && profileSide_ != 2) return Fail(tbx::kFeProfileSideCode);
    }
    if (in_.sheetMetalOption) {
        if (FAILED(pf::ReadValueInput(in_.sheetMetalOption, &v))) return Fail(tbx::kFeExtentInput);
        // No set of allowed codes follows here, so the result of CodeOf itself must be tested to
        // refuse a value that is no code.
        if (!tbx::CodeOf(v, &sheetMetalOption_)) return Fail(tbx::kFeExtentInput);
    }

    // Distance of the first extent. Extent 72 queries it as a directed
    // distance (a failed query is a missing distance); a distance that is not
    // finite or longer than the model, and a direction that is null or not
    // finite, cannot be read.
    auto readDistance = [&](JIDREF* ref, int code, double* d, tagGUnitVector* dir) -> int {
        if (!ref) return tbx::kFeNoDistance;
        IUnknown* obj = nullptr;
        if (FAILED(tb::frame::QueryOwn(ref, &obj))) return tbx::kFeNoDistance;
        held_.Keep(obj);
        if (code == 72) {
            ComPtr<IJDirectedDistance> directed = ComQuery<IJDirectedDistance>(obj);
            if (!directed) return tbx::kFeNoDistance;
            if (FAILED(directed->GetDistance(d, dir))) return tbx::kFeBadDistance;
            // The length only serves as a check: a NaN or infinite component makes it non-finite
            // and a null vector gives 0. The direction is passed on as read, not normalised.
            const double n = std::sqrt(dir->x * dir->x + dir->y * dir->y + dir->z * dir->z);
            if (!std::isfinite(n) || n < 1e-12) return tbx::kFeBadDistance;
        } else if (FAILED(pf::ReadValue(obj, d))) {
            return tbx::kFeBadDistance;
        }
        // ModelLength compares the absolute value, so NaN is refused but a negative distance such
        // as -5 passes this step.
        return tbx::ModelLength(*d) ? 0 : tbx::kFeBadDistance;
    };
    if (extent_ == 13 || extent_ == 72) {
        if (int e = readDistance(in_.distance, extent_, &distance_, &direction_)) return Fail(e);
        // The first distance must also be positive: -5 and 0 got through readDistance and are
        // stopped here. The negated form would refuse NaN too.
        if (!(distance_ >= 1e-8)) return Fail(tbx::kFeBadDistance);
    }

    // From-to limits.
    bool negateReversed = NegateReversedPlanes(featureType_, version_);
    // Limits are read when either extent is 15, since both extents draw on the same pair. The
    // first error stops the remaining reads and is the one posted.
    if (extent_ == 15 || secondExtent_ == 15) {
        int e = 0;
        if (in_.fromLimit)
            e = ReadLimitInput(in_.fromLimit, negateReversed, tbx::kFeFromLimitInput, tbx::kFeLimitEntities, fromLim_);
        if (!e && in_.toLimit)
            e = ReadLimitInput(in_.toLimit, negateReversed, tbx::kFeToLimitInput, tbx::kFeToLimitEntities, toLim_);
        if (!e && in_.fromPlane)
            e = ReadPlaneLimitInput(in_.fromPlane, tbx::kFeFromPlane, tbx::kFeFromPlaneRecord, fromLim_);
        if (!e && in_.toPlane) e = ReadPlaneLimitInput(in_.toPlane, tbx::kFeToPlane, tbx::kFeToPlaneRecord, toLim_);
        if (!e && FAILED(GetFromToOffsetValues(in_.fromOffsetCount, in_.fromOffsets, &fromOffset_)))
            e = tbx::kFeOffsetValues;
        if (!e && FAILED(GetFromToOffsetValues(in_.toOffsetCount, in_.toOffsets, &toOffset_)))
            e = tbx::kFeOffsetValues;
        if (!e) {
            // What counts is whether an input was given, as a selection or as a plane. With extent
            // 15 and second extent 13, a from limit alone is enough. With extent 13 and second
            // extent 15, a from limit alone gives kFeToPlane.
            bool anyFrom = in_.fromLimit || in_.fromPlane, anyTo = in_.toLimit || in_.toPlane;
            if (!anyFrom && !anyTo) e = tbx::kFeNoLimit;
            else if (extent_ == 15) {
                if (!anyFrom) e = tbx::kFeFromPlane;
                else if ((secondExtent_ == 44 || secondExtent_ == 15) && !anyTo) e = tbx::kFeToPlane;
            } else if (secondExtent_ == 15 && !anyTo) e = tbx::kFeToPlane;
        }
        if (e) return Fail(e);
    }

    // Second distance.
    if (secondExtent_ == 13 || secondExtent_ == 72)
        if (int e = readDistance(in_.secondDistance, secondExtent_, &secondDistance_, &secondDirection_)) return Fail(e);

    // End treatments.
    if (FAILED(GetTreatmentValues(in_.startCount, in_.starts, &startTreatment_)) ||
        FAILED(GetTreatmentValues(in_.endCount, in_.ends, &endTreatment_)))
        return Fail(tbx::kFeTreatmentValues);
    return S_OK;
}

// The target body, or a base feature; the merged planar faces of old
// features.
HRESULT LinearFeature::PrepareWork() {
    if (input1Typed_) {
        // A target that does not answer as a body owner, or whose bodies
        // cannot be asked, is a failure: only an owner without a body makes
        // a base feature.
        // A target of another document or partition is refused by the
        // query itself and never changed by this feature.
        std::vector<int> bodies;
        if (const HRESULT hr = pf::AskOwnerBodies(input1Typed_.Get(), 4, bodies); FAILED(hr)) {
            if (hr == pf::kForeignInput) return Fail(tbx::kFeTarget);
            pf::ReportError(E_FAIL, "the target's bodies cannot be asked", kSource, __LINE__, "QXLinearAMRMFunction");
            return Fail(tbx::kFeTarget);
        }
        // The first body is the target. An empty list leaves targetBody_ at 0, as does a missing
        // target.
        if (!bodies.empty()) targetBody_ = bodies[0];
    }
    if (!targetBody_) {
        // Only a protrusion that is not sheet metal can start a part; the other kinds need
        // material to cut.
        if (!in_.addMaterial || in_.sheetMetal) {
            pf::ReportError(E_FAIL, "a cutout needs a target body", kSource, __LINE__, "QXLinearAMRMFunction");
            return Fail(tbx::kFeTarget);
        }
        baseFeature_ = true;
    }
    // A base feature declares no effect, as there is no earlier body to add to or remove from.
    if (!baseFeature_)
        DeclareEffect(in_.addMaterial ? tb::frame::ResultEffect::AddsMaterial : tb::frame::ResultEffect::RemovesMaterial);
    // Applies to early versions only: type 3 qualifies at version 3 but not at 4, type 55 at
    // version 0 alone. The document variable is asked last, and the guard then lasts through Work
    // until the feature is destroyed.
    if (((featureType_ == 1 && VersionBelow(version_, 3)) || (featureType_ == 3 && VersionBelow(version_, 4)) ||
         (featureType_ == 55 && version_ == 0)) &&
        IsMergePlanarFacesOptionOff(feature_.Get()))
        mergeOption_.emplace(true);
    return S_OK;
}

HRESULT LinearFeature::Work() {
    // Named profile wires.
    for (auto& rec : profiles_) {
        if (!rec.profile) continue;
        // The wire is stored in the profile's own record, which is how the dispatcher receives it.
        if (FAILED(pf::CreateNamedProfileWire(domain_.Get(), rec.profile, feature_.Get(), &rec.regionBody)))
            return Fail(tbx::kFeProfileWire);
        // An open profile makes a base feature only as an extruded surface
        // between two limits (the wire swept into a sheet trimmed at them).
        if (baseFeature_) {
            int open = 1, a = 0, b = 0;
            // A wire that cannot be tested is refused with the same code as an open one.
            if (xp::WireIsOpen(rec.regionBody, &open, &a, &b) != 0) return Fail(tbx::kFeOpenBaseProfile);
            const bool surfaceBetweenLimits = featureType_ == tbx::kTypeExtrudedSurface && extent_ == kExtentFromTo;
            if (open && !surfaceBetweenLimits) return Fail(tbx::kFeOpenBaseProfile);
        }
    }

    // The limit pointer's type follows the kind: a plane, or the tag of a face or body, or null
    // for kind 0. A reader must look at the kind before using the pointer. They point at members,
    // so later changes to fromLim_ or toLim_ show through.
    limits_.fromKind = fromLim_.kind;
    limits_.fromLimit = fromLim_.kind == kLimitReferencePlane ? static_cast<void*>(&fromLim_.plane)
                        : fromLim_.kind == kLimitTargetFace  ? static_cast<void*>(&fromLim_.face)
                        : fromLim_.kind                      ? static_cast<void*>(&fromLim_.body)
                                                             : nullptr;
    limits_.toKind = toLim_.kind;
    limits_.toLimit = toLim_.kind == kLimitReferencePlane ? static_cast<void*>(&toLim_.plane)
                      : toLim_.kind == kLimitTargetFace  ? static_cast<void*>(&toLim_.face)
                      : toLim_.kind                      ? static_cast<void*>(&toLim_.body)
                                                         : nullptr;

    // The profile count includes the empty slots of null elements. featureError_ is passed by
    // address, so a driver can post its own code, and the failure below returns plain E_FAIL to
    // leave that code alone.
    HRESULT hr = tbx::DispatchExtentDriver(
        feature_.Get(), domain_.Get(), in_.addMaterial, in_.sheetMetal, fromLim_.several, toLim_.several,
        &targetBody_, baseFeature_, static_cast<unsigned>(profiles_.size()), profiles_.data(), nullptr, extent_,
        side_, profileSide_, sheetMetalOption_, distance_, secondExtent_, secondSide_, secondDistance_, &direction_,
        &secondDirection_, sideValue_, secondSideValue_, &featureError_, &limits_, fromLim_.body, toLim_.body,
        &fromOffset_, &toOffset_, &startTreatment_, &endTreatment_, featureType_, featureId_, version_);
    if (FAILED(hr)) return E_FAIL;
    // What a base feature made becomes the part only when it is a valid body.
    if (baseFeature_ && !pf::DebugCheckBody(targetBody_, "base")) {
        pf::ReportError(E_FAIL, "the base feature made no valid body", kSource, __LINE__, "QXLinearAMRMFunction");
        return Fail(tbx::kFeNamedEntities);
    }
    // Reached on success only, so a failed dispatch or body check never sets the result body here.
    resultBody_ = targetBody_;
    return S_OK;
}

}  // namespace

extern "C" HRESULT QXLinearAMRMFunction(
    int addMaterial, int sheetMetal, JIDREF* featureRef, JIDREF* targetRef, int profileCount, JIDREF* profileRefs,
    JIDREF* extentRef, JIDREF* sideRef, JIDREF* profileSideRef, JIDREF* distanceRef, JIDREF* fromLimitRef,
    JIDREF* toLimitRef, JIDREF* fromPlaneRef, JIDREF* toPlaneRef, JIDREF* sheetMetalOptionRef,
    JIDREF* secondExtentRef, JIDREF* secondSideRef, JIDREF* secondDistanceRef, int fromOffsetCount,
    JIDREF* fromOffsetRefs, int toOffsetCount, JIDREF* toOffsetRefs, int startCount, JIDREF* startRefs,
    int endCount, JIDREF* endRefs, IUnknown* output) {
    // The initialisation goes by position, and most neighbours share the type JIDREF*, so the
    // compiler would not notice two swapped entries. The order must match the fields of Inputs.
    const LinearFeature::Inputs in{addMaterial,     sheetMetal,     profileCount,   profileRefs,     extentRef,
                                   sideRef,         profileSideRef, distanceRef,    fromLimitRef,    toLimitRef,
                                   fromPlaneRef,    toPlaneRef,     sheetMetalOptionRef, secondExtentRef,
                                   secondSideRef,   secondDistanceRef, fromOffsetCount, fromOffsetRefs,
                                   toOffsetCount,   toOffsetRefs,   startCount,     startRefs,       endCount,
                                   endRefs};
    // The feature lives for this one call; its option guards and held references are let go after
    // Run has given its status.
    LinearFeature feature(in, featureRef, targetRef, output);
    return feature.Run();
}

namespace {

HRESULT ForwardExtruded(const char* name, int expected, int count, AssocArg* args, IUnknown* output, int add,
                        int sheetMetal) {
    // The count must match the expected layout before any argument is fetched, as the fixed
    // positions below depend on it.
    if (FAILED(tb::frame::CheckInputCount(count, expected, name, kSource, __LINE__)) || !args) return E_INVALIDARG;
    using tb::frame::ListInput;
    auto SingleInput = [count](AssocArg* a, int i) { return tb::frame::SingleInput(a, count, i); };
    int nProfiles = 0, nFrom = 0, nTo = 0, nStart = 0, nEnd = 0;
    JIDREF* profiles = ListInput(args, count, 2, &nProfiles);
    // The short layout has 14 arguments, so this branch must return before positions 15 to 18 are
    // read. Position 12 differs too: here it is the sheet-metal option, in the long layout the
    // second extent.
    if (sheetMetal) {
        return QXLinearAMRMFunction(add, 1, SingleInput(args, 0), SingleInput(args, 1), nProfiles, profiles,
                                    SingleInput(args, 3), SingleInput(args, 4), SingleInput(args, 5),
                                    SingleInput(args, 6), SingleInput(args, 7), SingleInput(args, 8),
                                    SingleInput(args, 9), SingleInput(args, 10), SingleInput(args, 12), nullptr,
                                    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, output);
    }
    // Offsets and end treatments are lists of any length, so each position yields a count as well
    // as a pointer.
    JIDREF* from = ListInput(args, count, 15, &nFrom);
    JIDREF* to = ListInput(args, count, 16, &nTo);
    JIDREF* start = ListInput(args, count, 17, &nStart);
    JIDREF* end = ListInput(args, count, 18, &nEnd);
    return QXLinearAMRMFunction(add, 0, SingleInput(args, 0), SingleInput(args, 1), nProfiles, profiles,
                                SingleInput(args, 3), SingleInput(args, 4), SingleInput(args, 5),
                                SingleInput(args, 6), SingleInput(args, 7), SingleInput(args, 8),
                                SingleInput(args, 9), SingleInput(args, 10), nullptr, SingleInput(args, 12),
                                SingleInput(args, 13), SingleInput(args, 14), nFrom, from, nTo, to, nStart, start,
                                nEnd, end, output);
}

}  // namespace

extern "C" HRESULT JMProtrusionFunction(int count, AssocArg* args, IUnknown* /*context*/, IJAssocOutput* output,
                                        IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardExtruded("JMProtrusionFunction", 21, count, args, output, 1, 0);
}

extern "C" HRESULT JMCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IJAssocOutput* output,
                                    IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardExtruded("JMCutoutFunction", 21, count, args, output, 0, 0);
}

extern "C" HRESULT JMSheetMetalCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IJAssocOutput* output,
                                              IUnknown** /*propertyCopy*/, void* /*spare*/) {
    // Sheet-metal flag 1 selects the 14-argument layout, and add 0 means PrepareWork will insist
    // on a target body.
    return ForwardExtruded("JMSheetMetalCutoutFunction", 14, count, args, output, 0, 1);
}
