// Recompute functions of revolved protrusions and cutouts, and the worker
// they share: it reads and checks the inputs, opens the change bracket on
// the target's partition, turns each profile into a named wire, revolves it
// about the axis onto the target (or into a new body for a base feature),
// names the result, closes the bracket and posts.
#include <featsvc/fs_helpers.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <string>
#include <vector>

#include "extrude/ExMath.h"
#include "frame/RecomputeFrame.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/RevolvedBooleanEntries.h"

namespace {

const char* const kSource = "Qxrevolv";
const char* const kWorker = "JMRevolvedFeatureFunction";
constexpr int kInputCount = 20;
constexpr double kFullTurn = 6.283185307179586;
constexpr double kSmallestAngle = 1e-11;

// Feature error codes of revolved features beside the shared ones.
constexpr int kFeAxisInput = 33;
constexpr int kFeAxisGeometry = 34;
constexpr int kFeAngleInput = 35;
constexpr int kFeAngleTooSmall = 36;

// Outcome of reading a numeric input: whether it was there, whether the
// query of its interface succeeded, and the value read.
enum class ValueRead { Absent, NullObject, QueryFailed, ReadFailed, Ok };

ValueRead ReadNumber(JIDREF* ref, double* value) {
    if (!ref) return ValueRead::Absent;
    if (!ref->object) return ValueRead::NullObject;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return ValueRead::QueryFailed;
    HRESULT hr = pf::ReadValue(obj, value);
    obj->Release();
    return FAILED(hr) ? ValueRead::ReadFailed : ValueRead::Ok;
}

// The axis of a revolution (the line's operation 5).
HRESULT ReadAxis(IUnknown* axis, ATPAxisRecord* record, bool* queryFailed) {
    *queryFailed = false;
    IJLine* line = nullptr;
    HRESULT hr = axis ? axis->QueryInterface(IJLine::iid, reinterpret_cast<void**>(&line)) : E_POINTER;
    if (FAILED(hr) || !line) {
        *queryFailed = true;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    hr = line->GetLine(&record->root, &record->direction);
    line->Release();
    return hr;
}

int FaceCount(int body) {
    std::vector<int> faces;
    return pf::BodyAskFaces(body, faces) == 0 ? int(faces.size()) : -1;
}

int SwappedSide(int side) { return side == kSideLeft ? kSideRight : side == kSideRight ? kSideLeft : side; }

}  // namespace

extern "C" HRESULT JMRevolvedFeatureFunction(int addMaterial, JIDREF* featureRef, int profileCount,
                                             JIDREF* profileRefs, JIDREF* extentRef, JIDREF* sideRef,
                                             JIDREF* profileSideRef, JIDREF* axisRef, JIDREF* angleRef,
                                             JIDREF* secondExtentRef, JIDREF* secondSideRef, JIDREF* secondAngleRef,
                                             IUnknown* output, JIDREF* targetRef) {
    int featureError = 0;
    HRESULT status = S_OK;
    tb::frame::HeldInterfaces held;
    IUnknown* featureTyped = nullptr;
    IUnknown* feature = nullptr;
    IUnknown* domain = nullptr;
    IUnknown* target = nullptr;
    IUnknown* axis = nullptr;
    int featureId = 0, version = 0, featureType = 0;
    std::vector<NestedProfileRecord> profiles;
    int extent = 0, side = 0, profileSide = 0, secondExtent = 0, secondSide = 0;
    double angle = 0.0, secondAngle = 0.0;
    ATPAxisRecord axisRecord{};
    ExtentProfilePlane plane{};
    ExtentProfileFrame frame{};
    FromToLimits limits;
    tagGUnitVector firstCheck{0, 0, 0};
    bool haveFirstCheck = false;
    int targetBody = 0, partitionEntity = 0;
    int facesBefore = 0;
    bool baseFeature = false;
    tbx::ChangeBracket bracket;
    char journal[260] = {}, targetPath[260] = {}, wirePath[260] = {};

    auto fail = [&](int code) {
        if (code) featureError = code;
        status = E_FAIL;
    };

    do {
        // 1. The feature.
        if (!featureRef || !featureRef->object) { fail(tbx::kFeNoFeature); break; }
        if (FAILED(tb::frame::QueryOwn(featureRef, &featureTyped))) { fail(0); break; }
        held.Keep(featureTyped);
        {
            void* p = nullptr;
            if (FAILED(featureRef->object->QueryInterface(IID_IUnknown, &p)) || !p) { fail(0); break; }
            feature = held.Keep(static_cast<IUnknown*>(p));
        }
        pf::AskFeatureVersion(feature, &version);
        pf::GetFeatureType(feature, &featureType);
        if (FAILED(pf::GetFeatureDomain(feature, &domain)) || !domain) { fail(0); break; }
        held.Keep(domain);

        // 2. The target.
        if (targetRef) {
            if (FAILED(tb::frame::QueryOwn(targetRef, &target))) { fail(0); break; }
            held.Keep(target);
        }

        // 3. The profiles.
        if (!profileRefs || profileCount <= 0) { fail(tbx::kFeProfiles); break; }
        profiles = std::vector<NestedProfileRecord>(static_cast<size_t>(profileCount));
        bool profilesOk = true;
        for (int i = 0; i < profileCount && profilesOk; ++i)
            if (FAILED(tb::frame::QueryOwn(&profileRefs[i], &profiles[i].profile))) profilesOk = false;
        if (!profilesOk) { fail(tbx::kFeProfiles); break; }

        // 4. Extent.
        double v = 0.0;
        ValueRead r = ReadNumber(extentRef, &v);
        if (r == ValueRead::Absent || r == ValueRead::NullObject) { fail(tbx::kFeExtentInput); break; }
        if (r != ValueRead::Ok) { fail(0); break; }
        extent = tbx::TruncatedCode(v);
        if (extent != kExtentFullTurn && extent != kExtentFinite && extent != kExtentFromTo &&
            extent != kExtentToNext && extent != kExtentFiniteDirected) {
            fail(tbx::kFeExtentCode);
            break;
        }

        // 5. Second extent.
        r = ReadNumber(secondExtentRef, &v);
        if (r != ValueRead::Absent) {
            if (r != ValueRead::Ok) { fail(tbx::kFeExtentInput); break; }
            secondExtent = tbx::TruncatedCode(v);
            if (secondExtent != kExtentNone && secondExtent != kExtentFinite &&
                secondExtent != kExtentFiniteDirected) {
                fail(tbx::kFeExtentCode);
                break;
            }
        }

        // 6. Side.
        r = ReadNumber(sideRef, &v);
        if (r != ValueRead::Absent) {
            if (r == ValueRead::NullObject) { fail(tbx::kFeSideInput); break; }
            if (r != ValueRead::Ok) { fail(0); break; }
            side = tbx::TruncatedCode(v);
            if (side != kSideLeft && side != kSideRight && side != kSideSymmetric && side != kSideBoth) {
                fail(tbx::kFeSideCode);
                break;
            }
        }

        // 7. Second side.
        r = ReadNumber(secondSideRef, &v);
        if (r != ValueRead::Absent) {
            if (r != ValueRead::Ok) { fail(tbx::kFeSideInput); break; }
            secondSide = tbx::TruncatedCode(v);
            if (secondSide != kSideNone && secondSide != kSideLeft && secondSide != kSideRight) {
                fail(tbx::kFeSideCode);
                break;
            }
        }

        // 8. Profile side.
        r = ReadNumber(profileSideRef, &v);
        if (r != ValueRead::Absent) {
            if (r == ValueRead::NullObject) { fail(tbx::kFeProfileSideInput); break; }
            if (r != ValueRead::Ok) { fail(0); break; }
            profileSide = tbx::TruncatedCode(v);
            if (profileSide != tbx::kProfileSideLeft && profileSide != tbx::kProfileSideRight) {
                fail(tbx::kFeProfileSideCode);
                break;
            }
        }
        if (profileCount > 1) profileSide = tbx::kProfileSideSeveral;

        // 9. Axis.
        if (!axisRef || !axisRef->object) { fail(kFeAxisInput); break; }
        if (FAILED(tb::frame::QueryOwn(axisRef, &axis))) { fail(0); break; }
        held.Keep(axis);

        // 10. First angle.
        if (extent == kExtentFinite || extent == kExtentFullTurn || extent == kExtentFiniteDirected) {
            r = ReadNumber(angleRef, &angle);
            if (r == ValueRead::Absent || r == ValueRead::NullObject) { fail(kFeAngleInput); break; }
            if (r != ValueRead::Ok) { fail(0); break; }
            if (angle < kSmallestAngle) { fail(kFeAngleTooSmall); break; }
            if (extent == kExtentFiniteDirected && (side == kSideSymmetric || side == kSideBoth)) angle *= 2.0;
        }

        // 11. Second angle (no lower bound).
        if (secondExtent == kExtentFinite || secondExtent == kExtentFiniteDirected) {
            r = ReadNumber(secondAngleRef, &secondAngle);
            if (r == ValueRead::Absent || r == ValueRead::NullObject) { fail(kFeAngleInput); break; }
            if (r != ValueRead::Ok) { fail(0); break; }
        }

        // 12. The feature is the relationship's output.
        if (FAILED(pf::RecordOutput(output, featureRef->object, featureRef->iid))) { fail(0); break; }

        // 13. Target body. A cutout has nothing to cut without a target
        // input: it fails as a missing target instead of making material.
        if (target) {
            std::vector<int> bodies;
            if (FAILED(pf::AskOwnerBodies(target, 4, bodies))) { fail(0); break; }
            if (!bodies.empty()) {
                targetBody = bodies[0];
            } else if (!addMaterial) {
                pf::ReportError(E_FAIL, nullptr, kSource, __LINE__, kWorker);
                fail(0);
                break;
            } else {
                baseFeature = true;
            }
        } else if (!addMaterial) {
            pf::ReportError(E_FAIL, "a revolved cutout needs a target", kSource, __LINE__, kWorker);
            fail(tbx::kFeTarget);
            break;
        } else {
            baseFeature = true;
        }

        // 14. The partition of a part without a body.
        if (baseFeature) {
            if (FAILED(pf::AskPartPartitionEntity(domain, &partitionEntity)) || !partitionEntity) { fail(0); break; }
        }

        // 15. Context and change bracket.
        if (FAILED(pf::EnterFeatureContext(feature))) { fail(0); break; }
        if (int e = bracket.Open(baseFeature ? partitionEntity : targetBody)) { fail(e); break; }
        if (!baseFeature) facesBefore = FaceCount(targetBody);

        // 16. Named profile wires, nested when there are several.
        if (FAILED(pf::GetFeatureId(feature, &featureId))) { fail(0); break; }
        bool wiresOk = true;
        for (auto& rec : profiles) {
            if (FAILED(pf::CreateNamedProfileWire(domain, rec.profile, feature, &rec.regionBody))) {
                wiresOk = false;
                break;
            }
        }
        if (wiresOk && profiles.size() > 1 &&
            FAILED(ResolveNestedProfiles(static_cast<unsigned>(profiles.size()), profiles.data(), true)))
            wiresOk = false;
        if (!wiresOk) { fail(tbx::kFeProfileWire); break; }

        // 17. Revolve each profile, one or two passes.
        int passes = (secondExtent != 0 && secondExtent != kExtentNone) ? 2 : 1;
        bool loopFailed = false;
        for (auto& rec : profiles) {
            if (!rec.regionBody) continue;
            int copy = 0;
            if (passes == 2 && pf::Copy(rec.regionBody, &copy) != 0) {
                fail(0);
                loopFailed = true;
                break;
            }
            tagGUnitVector spare{0, 0, 0};
            HRESULT hr = FsAskProfilePlane(rec.profile, &frame, &spare, 0);
            bool ok = true;
            if (FAILED(hr)) {
                status = hr;
                ok = false;
            } else if (HostPlaneRecord record{}; FAILED(pf::ReadProfilePlane(rec.profile, &record))) {
                fail(0);
                ok = false;
            } else {
                plane = xp::ProfilePlaneOf(record);
                bool queryFailed = false;
                if (FAILED(ReadAxis(axis, &axisRecord, &queryFailed))) {
                    fail(queryFailed ? 0 : kFeAxisGeometry);
                    ok = false;
                }
            }
            const tagGUnitVector profileNormal = plane.normal;
            const ExtentProfileFrame profileFrame = frame;

            for (int p = 0; p < passes && ok; ++p) {
                // A symmetric pass turns the normal and the frame with the
                // profile: each pass starts from the profile's own.
                tagGUnitVector normal = profileNormal;
                frame = profileFrame;
                int* wire = p == 0 ? &rec.regionBody : &copy;
                int passExtent = p == 0 ? extent : secondExtent;
                int passSide = p == 0 ? side : secondSide;
                double passAngle = p == 0 ? angle : secondAngle;
                int revolveFlags = p == 0 ? 0 : tbx::kRevolveSecondPass;

                if (version != 0) {
                    tagGUnitVector check{0, 0, 0};
                    int err = xp::CheckProfileAgainstAxis(&axisRecord.root, &axisRecord.direction, *wire, &check);
                    if (err) {
                        // The axis check answers a kernel error: it is posted
                        // as the feature error it maps to.
                        fail(pf::FeatureErrorFromKernelError(err));
                        ok = false;
                        break;
                    }
                    if (!haveFirstCheck) {
                        firstCheck = check;
                        haveFirstCheck = true;
                    } else {
                        if (McUnitVectorEquals(check, McNegateUnitVector(firstCheck))) passSide = SwappedSide(passSide);
                    }
                }

                QX_Generate_ATP_input(targetBody, *wire, &normal, &frame, baseFeature ? 1 : profileSide,
                                      baseFeature ? 1 : addMaterial, passExtent,
                                      baseFeature ? ATPBaseAngular : ATPAngular, passSide, passAngle, &limits,
                                      &axisRecord, journal, targetPath, wirePath, -1);

                if (passExtent == kExtentToNext || passExtent == kExtentFromTo) {
                    status = E_NOTIMPL;
                    ok = false;
                    break;
                }
                if (passExtent == kExtentFullTurn) passAngle = kFullTurn;

                int result = 0;
                if (targetBody) {
                    result = QX_finite_revolved(&targetBody, wire, &normal, &frame, passSide, passAngle, profileSide,
                                                &axisRecord.root, &axisRecord.direction, addMaterial, feature,
                                                domain, featureId, &revolveFlags, featureType, version, p);
                    if (result == tbx::kFeSeparated) {
                        featureError = result;
                        result = 0;
                    }
                } else {
                    result = QX_base_revolve_finite(*wire, passAngle, &normal, &axisRecord.root,
                                                    &axisRecord.direction, passSide, feature, domain, featureId);
                    if (result == 0) {
                        targetBody = *wire;
                        *wire = 0;
                    }
                }
                if (result) {
                    fail(result);
                    ok = false;
                }
            }
            if (copy && pf::IsEntity(copy)) pf::Delete(copy);
            if (!ok) {
                if (SUCCEEDED(status)) status = E_FAIL;
                loopFailed = true;
                break;
            }
        }
        if (loopFailed) break;

        // 18. Names of the result.
        if (FAILED(pf::NameResultBody(domain, targetBody, featureId))) { fail(tbx::kFeNaming); break; }

        // 19. A change of the face count with no face named for the feature.
        if (!baseFeature && featureError == 0) {
            std::vector<int> faces;
            if (FAILED(pf::AskFacesOfFeature(targetBody, featureId, faces))) { fail(tbx::kFeNamedEntities); break; }
            if (faces.empty() && FaceCount(targetBody) != facesBefore) featureError = tbx::kFeSeparated;
        }
    } while (false);

    // 20. Wires still held are deleted; the result is checked.
    for (auto& rec : profiles) {
        if (rec.regionBody && rec.regionBody != targetBody && pf::IsEntity(rec.regionBody))
            pf::Delete(rec.regionBody);
        rec.regionBody = 0;
    }
    if (bracket.open && !pf::DebugCheckBody(targetBody, "amout")) status = E_FAIL;

    // 21. The bracket is closed and the previous partition made current.
    bracket.Close();

    // 22. Posting, on every path.
    pf::PostFeatureResult(&status, target, featureTyped, targetBody, baseFeature ? kResultKindSolid : 0,
                          baseFeature ? kNamingFeatureId : 0, baseFeature ? featureId : 0, &bracket.endMark,
                          featureError);
    profiles.clear();
    return FAILED(status) ? JM_E_RECOMPUTE_FAILED : status;
}

namespace {

HRESULT ForwardRevolved(const char* name, int line, int add, int count, AssocArg* args, IUnknown* output) {
    if (count != kInputCount || !args) {
        std::string msg = std::string("Wrong number of inputs to ") + name + "!";
        pf::ReportError(E_INVALIDARG, msg.c_str(), kSource, line, name);
        return E_INVALIDARG;
    }
    auto single = [&](int i) { return args[i].ref.object ? &args[i].ref : nullptr; };
    int nProfiles = args[2].list.count;
    JIDREF* profiles = nProfiles ? args[2].list.elements : nullptr;
    return JMRevolvedFeatureFunction(add, single(0), nProfiles, profiles, single(3), single(4), single(5), single(6),
                                     single(7), single(13), single(14), single(15), output, single(1));
}

}  // namespace

extern "C" HRESULT JMRevolvedProtrusionFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                                IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardRevolved("JMRevolvedProtrusionFunction", 860, 1, count, args, output);
}

extern "C" HRESULT JMRevolvedCutoutFunction(int count, AssocArg* args, IUnknown* /*context*/, IUnknown* output,
                                            IUnknown** /*propertyCopy*/, void* /*spare*/) {
    return ForwardRevolved("JMRevolvedCutoutFunction", 999, 0, count, args, output);
}
