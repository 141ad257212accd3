// Recompute functions of extruded protrusions, cutouts and sheet-metal
// cutouts, and the common add-material / remove-material function they share.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "extrude/ExtrudeInternal.h"
#include "frame/KernelHelpers.h"
#include "frame/RecomputeFrame.h"

namespace {

const char* const kSource = "Qxprtfun";

bool VersionBelow(int version, unsigned threshold) { return static_cast<unsigned>(version) < threshold; }

// Whether a plane taken from a reversed face gets the negated normal.
bool NegateReversedPlanes(int type, int version) {
    if (type == 1 && VersionBelow(version, 9)) return false;
    if (type == 3 && VersionBelow(version, 9)) return false;
    if (type == 55 && VersionBelow(version, 5)) return false;
    return true;
}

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
    int cls = 0;
    if (pf::AskClass(entities[0], &cls) != 0) return tbx::kFeLimitEntities;
    if (cls == GM_CLASS_face) {
        lim.kind = kLimitTargetFace;
        lim.face = entities[0];
        lim.body = pf::GetOwningBody(entities[0]);
        lim.several = entities.size() > 1;
        return 0;
    }
    if (cls == GM_CLASS_body) {
        lim.body = entities[0];
        std::vector<int> faces;
        if (pf::AskTopolOfClass(lim.body, GM_CLASS_face, faces) != 0 || faces.empty()) return tbx::kFeLimitEntities;
        if (faces.size() == 1) {
            bool planar = false, reversed = false;
            pf::FacePlane facePlane;
            if (pf::FaceAskPlane(faces[0], &planar, &facePlane, &reversed) != 0) return tbx::kFeLimitEntities;
            ExtentProfilePlane pl = xp::ProfilePlaneOf(facePlane);
            if (planar) {
                if (reversed && negateReversed) pl.normal = {-pl.normal.x, -pl.normal.y, -pl.normal.z};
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
    if (!topo && !csg) return queryCode;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return queryCode;
    tb::frame::HeldInterfaces rel;
    rel.Keep(obj);
    std::vector<int> entities;
    if (topo) {
        if (FAILED(pf::AskSelectionEntities(obj, entities)) || entities.empty()) return emptyCode;
    } else {
        if (FAILED(pf::AskOwnerBodies(obj, 1, entities))) return emptyCode;
        if (entities.empty()) return emptyCode;
        entities.resize(1);
    }
    return ClassifyLimitEntities(entities, negateReversed, lim);
}

// Reads a from or to reference plane input; the limit becomes that plane.
int ReadPlaneLimitInput(JIDREF* ref, int queryCode, int recordCode, LimitState& lim) {
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return queryCode;
    HostPlaneRecord record{};
    int e = 0;
    if (FAILED(pf::ReadRefPlane(obj, &record))) {
        e = recordCode;
    } else {
        lim = LimitState{};
        lim.kind = kLimitReferencePlane;
        lim.plane = xp::ProfilePlaneOf(record);
    }
    obj->Release();
    return e;
}

// Reads a value input as a code or a distance.
HRESULT ReadValueInput(JIDREF* ref, double* v) {
    IUnknown* obj = nullptr;
    HRESULT hr = tb::frame::QueryOwn(ref, &obj);
    if (FAILED(hr)) return hr;
    hr = pf::ReadValue(obj, v);
    obj->Release();
    return hr;
}

}  // namespace

namespace tbx {

int ChangeBracket::Open(int entity) {
    if (pf::SwitchToEntityPartition(entity, &partition, &previous) != 0) return kFeBracket;
    switched = true;
    if (FAILED(pf::BeginPartitionEdit(partition, &startMark))) return kFeBracket;
    open = true;
    return 0;
}

void ChangeBracket::Close() {
    if (open) {
        pf::TidyPartition(partition);
        pf::EndPartitionEdit(partition, &endMark, startMark);
    }
    if (switched) pf::RestorePartition(previous);
}

}  // namespace tbx

extern "C" bool IsMergePlanarFacesOptionOff(IUnknown* object) {
    double v = 0.0;
    if (!object || FAILED(pf::AskDocumentVariable(object, "QXMergePlanarFacesOptionOff", &v))) return false;
    return v != 0.0;
}

extern "C" HRESULT QXLinearAMRMFunction(
    int addMaterial, int sheetMetal, JIDREF* featureRef, JIDREF* targetRef, int profileCount, JIDREF* profileRefs,
    JIDREF* extentRef, JIDREF* sideRef, JIDREF* profileSideRef, JIDREF* distanceRef, JIDREF* fromLimitRef,
    JIDREF* toLimitRef, JIDREF* fromPlaneRef, JIDREF* toPlaneRef, JIDREF* sheetMetalOptionRef,
    JIDREF* secondExtentRef, JIDREF* secondSideRef, JIDREF* secondDistanceRef, int fromOffsetCount,
    JIDREF* fromOffsetRefs, int toOffsetCount, JIDREF* toOffsetRefs, int startCount, JIDREF* startRefs,
    int endCount, JIDREF* endRefs, IUnknown* output) {
    int featureError = 0;
    HRESULT status = S_OK;
    tb::frame::HeldInterfaces rel;
    IUnknown* featureTyped = nullptr;
    IUnknown* feature = nullptr;
    IUnknown* domain = nullptr;
    IUnknown* target = nullptr;
    IUnknown* sideValue = nullptr;
    IUnknown* secondSideValue = nullptr;
    int featureId = -1, version = 0, featureType = 0;
    std::vector<NestedProfileRecord> profiles;
    int extent = 0, side = kSideRight, profileSide = tbx::kProfileSideRight, sheetMetalOption = 0;
    double distance = 0.0, secondDistance = 0.0;
    tagGUnitVector direction{0, 0, 0}, secondDirection{0, 0, 0};
    int secondExtent = kExtentNone, secondSide = kSideNone;
    FromToLimits limits;
    LimitState fromLim, toLim;
    FromToOffsetValues fromOffset, toOffset;
    TreatmentValues startTreatment, endTreatment;
    int targetBody = 0, partitionEntity = 0;
    bool baseFeature = false;
    tbx::ChangeBracket bracket;
    // Kernel software option 4204 is written back on every exit.
    tb::frame::SoftwareOptionGuard keepOption(false);
    std::optional<tb::frame::SoftwareOptionGuard> mergeOption;

    auto fail = [&](int code) {
        if (code) featureError = code;
        status = E_FAIL;
    };

    do {
        // Feature and target.
        if (!featureRef || !featureRef->object) { fail(tbx::kFeNoFeature); break; }
        if (targetRef && !targetRef->object) { fail(tbx::kFeTarget); break; }
        if (FAILED(tb::frame::QueryOwn(featureRef, &featureTyped))) { fail(0); break; }
        rel.Keep(featureTyped);
        {
            void* p = nullptr;
            if (FAILED(featureRef->object->QueryInterface(IID_IUnknown, &p)) || !p) { fail(0); break; }
            feature = rel.Keep(static_cast<IUnknown*>(p));
        }
        if (FAILED(pf::GetFeatureDomain(feature, &domain)) || !domain) { fail(0); break; }
        rel.Keep(domain);
        if (FAILED(pf::GetFeatureId(feature, &featureId))) { fail(0); break; }
        if (FAILED(pf::AskFeatureVersion(feature, &version))) { fail(0); break; }
        pf::GetFeatureType(feature, &featureType);
        if (targetRef) {
            if (FAILED(tb::frame::QueryOwn(targetRef, &target))) { fail(tbx::kFeTarget); break; }
            rel.Keep(target);
        }

        // Profiles.
        if (!profileRefs || profileCount <= 0) { fail(tbx::kFeProfiles); break; }
        profiles = std::vector<NestedProfileRecord>(static_cast<size_t>(profileCount));
        bool profilesOk = true;
        for (int i = 0; i < profileCount && profilesOk; ++i) {
            if (!profileRefs[i].object) continue;
            if (FAILED(tb::frame::QueryOwn(&profileRefs[i], &profiles[i].profile))) profilesOk = false;
        }
        if (!profilesOk) { fail(tbx::kFeProfiles); break; }

        // Extents and sides.
        double v = 0.0;
        if (!extentRef || FAILED(ReadValueInput(extentRef, &v))) { fail(tbx::kFeExtentInput); break; }
        extent = tbx::TruncatedCode(v);
        if (extent != 13 && extent != 72 && extent != 15 && extent != 16 && extent != 14) {
            fail(tbx::kFeExtentCode);
            break;
        }
        if (secondExtentRef) {
            if (FAILED(ReadValueInput(secondExtentRef, &v))) { fail(tbx::kFeExtentInput); break; }
            secondExtent = tbx::TruncatedCode(v);
            if (secondExtent != 44 && secondExtent != 13 && secondExtent != 72 && secondExtent != 16 &&
                secondExtent != 14 && secondExtent != 15) {
                fail(tbx::kFeExtentCode);
                break;
            }
        }
        if (sideRef) {
            if (FAILED(tb::frame::QueryOwn(sideRef, &sideValue))) { fail(tbx::kFeSideInput); break; }
            rel.Keep(sideValue);
            if (FAILED(pf::ReadValue(sideValue, &v))) { fail(tbx::kFeSideInput); break; }
            side = tbx::TruncatedCode(v);
            if (side != 1 && side != 2 && side != 3 && side != 6) { fail(tbx::kFeSideCode); break; }
        }
        if (secondSideRef) {
            if (FAILED(tb::frame::QueryOwn(secondSideRef, &secondSideValue))) { fail(tbx::kFeSideInput); break; }
            rel.Keep(secondSideValue);
            if (FAILED(pf::ReadValue(secondSideValue, &v))) { fail(tbx::kFeSideInput); break; }
            secondSide = tbx::TruncatedCode(v);
            if (secondSide != 44 && secondSide != 1 && secondSide != 2) { fail(tbx::kFeSideCode); break; }
        }
        if (profileSideRef) {
            if (FAILED(ReadValueInput(profileSideRef, &v))) { fail(tbx::kFeProfileSideInput); break; }
            profileSide = tbx::TruncatedCode(v);
            if (profileSide != 1 && profileSide != 2) { fail(tbx::kFeProfileSideCode); break; }
        }
        if (sheetMetalOptionRef) {
            if (FAILED(ReadValueInput(sheetMetalOptionRef, &v))) { fail(tbx::kFeExtentInput); break; }
            sheetMetalOption = tbx::TruncatedCode(v);
        }

        // Distance of the first extent.
        auto readDistance = [&](JIDREF* ref, int code, double* d, tagGUnitVector* dir) -> int {
            if (!ref) return tbx::kFeNoDistance;
            IUnknown* obj = nullptr;
            if (FAILED(tb::frame::QueryOwn(ref, &obj))) return tbx::kFeNoDistance;
            HRESULT hr = code == 72 ? pf::ReadDirectedDistance(obj, d, dir) : pf::ReadValue(obj, d);
            obj->Release();
            return FAILED(hr) ? tbx::kFeBadDistance : 0;
        };
        if (extent == 13 || extent == 72) {
            int e = readDistance(distanceRef, extent, &distance, &direction);
            if (e) { fail(e); break; }
            if (!(distance >= 1e-8)) { fail(tbx::kFeBadDistance); break; }
        }

        // From-to limits.
        bool negateReversed = NegateReversedPlanes(featureType, version);
        if (extent == 15 || secondExtent == 15) {
            int e = 0;
            if (fromLimitRef) e = ReadLimitInput(fromLimitRef, negateReversed, tbx::kFeFromLimitInput,
                                                 tbx::kFeLimitEntities, fromLim);
            if (!e && toLimitRef)
                e = ReadLimitInput(toLimitRef, negateReversed, tbx::kFeToLimitInput, tbx::kFeToLimitEntities,
                                   toLim);
            if (!e && fromPlaneRef)
                e = ReadPlaneLimitInput(fromPlaneRef, tbx::kFeFromPlane, tbx::kFeFromPlaneRecord, fromLim);
            if (!e && toPlaneRef) e = ReadPlaneLimitInput(toPlaneRef, tbx::kFeToPlane, tbx::kFeToPlaneRecord, toLim);
            if (!e && FAILED(GetFromToOffsetValues(fromOffsetCount, fromOffsetRefs, &fromOffset)))
                e = tbx::kFeOffsetValues;
            if (!e && FAILED(GetFromToOffsetValues(toOffsetCount, toOffsetRefs, &toOffset)))
                e = tbx::kFeOffsetValues;
            if (!e) {
                bool anyFrom = fromLimitRef || fromPlaneRef, anyTo = toLimitRef || toPlaneRef;
                if (!anyFrom && !anyTo) e = tbx::kFeNoLimit;
                else if (extent == 15) {
                    if (!anyFrom) e = tbx::kFeFromPlane;
                    else if ((secondExtent == 44 || secondExtent == 15) && !anyTo) e = tbx::kFeToPlane;
                } else if (secondExtent == 15 && !anyTo) e = tbx::kFeToPlane;
            }
            if (e) { fail(e); break; }
        }

        // Second distance.
        if (secondExtent == 13 || secondExtent == 72) {
            int e = readDistance(secondDistanceRef, secondExtent, &secondDistance, &secondDirection);
            if (e) { fail(e); break; }
        }

        // End treatments.
        if (FAILED(GetTreatmentValues(startCount, startRefs, &startTreatment)) ||
            FAILED(GetTreatmentValues(endCount, endRefs, &endTreatment))) {
            fail(tbx::kFeTreatmentValues);
            break;
        }

        if (FAILED(pf::RecordOutput(output, featureRef->object, featureRef->iid))) { fail(0); break; }

        // Target body, or a base feature.
        if (target) {
            std::vector<int> bodies;
            if (SUCCEEDED(pf::AskOwnerBodies(target, 4, bodies)) && !bodies.empty()) targetBody = bodies[0];
        }
        if (!targetBody) {
            if (addMaterial && !sheetMetal) {
                baseFeature = true;
            } else {
                pf::ReportError(E_FAIL, "a cutout needs a target body", kSource, __LINE__, "QXLinearAMRMFunction");
                fail(0);
                break;
            }
        }
        if (baseFeature) {
            if (FAILED(pf::AskPartPartitionEntity(domain, &partitionEntity)) || !partitionEntity) { fail(0); break; }
        }

        // Merged planar faces of old features.
        if (((featureType == 1 && VersionBelow(version, 3)) || (featureType == 3 && VersionBelow(version, 4)) ||
             (featureType == 55 && version == 0)) &&
            IsMergePlanarFacesOptionOff(feature))
            mergeOption.emplace(true);

        if (FAILED(pf::EnterFeatureContext(feature))) { fail(0); break; }

        // Change bracket on the target's partition.
        if (int e = bracket.Open(baseFeature ? partitionEntity : targetBody)) { fail(e); break; }

        // Named profile wires.
        bool wiresOk = true;
        for (auto& rec : profiles) {
            if (!rec.profile) continue;
            if (FAILED(pf::CreateNamedProfileWire(domain, rec.profile, feature, &rec.regionBody))) {
                fail(tbx::kFeProfileWire);
                wiresOk = false;
                break;
            }
            if (baseFeature) {
                int open = 1, a = 0, b = 0;
                if (xp::WireIsOpen(rec.regionBody, &open, &a, &b) != 0 || open) {
                    fail(tbx::kFeOpenBaseProfile);
                    wiresOk = false;
                    break;
                }
            }
        }
        if (!wiresOk) break;

        limits.fromKind = fromLim.kind;
        limits.fromLimit = fromLim.kind == kLimitReferencePlane ? static_cast<void*>(&fromLim.plane)
                           : fromLim.kind == kLimitTargetFace ? static_cast<void*>(&fromLim.face)
                           : fromLim.kind ? static_cast<void*>(&fromLim.body) : nullptr;
        limits.toKind = toLim.kind;
        limits.toLimit = toLim.kind == kLimitReferencePlane ? static_cast<void*>(&toLim.plane)
                         : toLim.kind == kLimitTargetFace ? static_cast<void*>(&toLim.face)
                         : toLim.kind ? static_cast<void*>(&toLim.body) : nullptr;

        HRESULT hr = tbx::DispatchExtentDriver(
            feature, domain, addMaterial, sheetMetal, fromLim.several, toLim.several, &targetBody, baseFeature,
            static_cast<unsigned>(profiles.size()), profiles.data(), nullptr, extent, side, profileSide,
            sheetMetalOption, distance, secondExtent, secondSide, secondDistance, &direction, &secondDirection,
            sideValue, secondSideValue, &featureError, &limits, fromLim.body, toLim.body, &fromOffset, &toOffset,
            &startTreatment, &endTreatment, featureType, featureId, version);
        if (FAILED(hr)) { fail(0); break; }

        if (FAILED(pf::NameResultBody(domain, targetBody, featureId))) { fail(tbx::kFeNaming); break; }
    } while (false);

    bracket.Close();

    // Posting, on every path.
    pf::PostFeatureResult(&status, target, featureTyped, targetBody, baseFeature ? kResultKindSolid : 0,
                          baseFeature ? kNamingFeatureId : 0, baseFeature ? featureId : 0, &bracket.endMark,
                          featureError);
    profiles.clear();
    return FAILED(status) ? JM_E_RECOMPUTE_FAILED : S_OK;
}

namespace {

HRESULT ForwardExtruded(const char* name, int expected, int count, AssocArg* args, IUnknown* output, int add,
                        int sheetMetal) {
    if (FAILED(tb::frame::CheckInputCount(count, expected, name, kSource, __LINE__)) || !args) return E_INVALIDARG;
    using tb::frame::ListInput;
    auto SingleInput = [count](AssocArg* a, int i) { return tb::frame::SingleInput(a, count, i); };
    int nProfiles = 0, nFrom = 0, nTo = 0, nStart = 0, nEnd = 0;
    JIDREF* profiles = ListInput(args, count, 2, &nProfiles);
    if (sheetMetal) {
        return QXLinearAMRMFunction(add, 1, SingleInput(args, 0), SingleInput(args, 1), nProfiles, profiles,
                                    SingleInput(args, 3), SingleInput(args, 4), SingleInput(args, 5),
                                    SingleInput(args, 6), SingleInput(args, 7), SingleInput(args, 8),
                                    SingleInput(args, 9), SingleInput(args, 10), SingleInput(args, 12), nullptr,
                                    nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, output);
    }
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

extern "C" HRESULT JMProtrusionFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                        IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardExtruded("JMProtrusionFunction", 21, count, args, output, 1, 0);
}

extern "C" HRESULT JMCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                    IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardExtruded("JMCutoutFunction", 21, count, args, output, 0, 0);
}

extern "C" HRESULT JMSheetMetalCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                              IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardExtruded("JMSheetMetalCutoutFunction", 14, count, args, output, 0, 1);
}
