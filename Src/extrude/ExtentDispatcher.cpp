// The extent dispatcher: prepares profiles and limits, runs the extent driver
// of every profile and pass, checks what the feature did to the target and
// cleans up the temporary attributes and the profile wires.
#include <cmath>
#include <cstdio>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/FromTo.h"

namespace tbx {

// The missing driver is reported under its name and a nonzero code is returned, so a caller cannot
// mistake the route for one that ran. A long driver name is cut to fit the buffer.
int UnavailableRoute(const char* driver) {
    char msg[256];
    std::snprintf(msg, sizeof msg, "the extent route through %s is not available in this build", driver);
    pf::ReportError(E_NOTIMPL, msg, "extent", 0, driver);
    return 3;
}

namespace {

// The values one driver call needs, filled anew for each pass. This lets the two passes of one
// profile differ in extent, side, limits and treatments without changing the dispatcher's
// arguments for the next profile.
struct PassSetup {
    double distance = 0.0;
    // Points at the variable that owns the wire, either the profile's region body or its copy. A
    // pass that turns the wire into the part clears the tag through this pointer.
    int* wire = nullptr;
    int extent = 0;
    int side = 0;
    tagGUnitVector* direction = nullptr;
    IUnknown* sideValue = nullptr;
    int passIndex = 0;
    // Held by value because a two-pass from-to replaces one of the limits with the profile plane
    // in each pass.
    FromToLimits limits;
    FromToOffsetValues fromOffset, toOffset;
    // The treatments in the order the driver takes them, which is not always start before end.
    TreatmentValues* first = nullptr;
    TreatmentValues* second = nullptr;
};

// What the from-to drivers take besides the pass's limits and offsets.
struct FromToContext {
    // A pointer, since the first pass of a base feature creates the body and later passes must see
    // the new tag.
    int* target;
    ExtentProfilePlane* plane;
    ExtentProfileFrame* frame;
    int profileSide;
    int addMaterial;
    int sheetMetalOption;
    IUnknown* feature;
    IUnknown* domain;
    int featureId;
    int* rollbackMark;
    int* featureError;
    int featureType;
    int version;
};

// The target's faces that carry a limit label.
int LabelledFaces(int target, int label, TAG_LIST* faces) {
    // The faces are looked up by label on the target as it is now, so the result does not rest on
    // a face tag taken before earlier passes changed the body. The kernel's error is returned
    // unconverted.
    std::vector<int> labelled;
    int err = pf::AskLabelledEntities(target, label, labelled);
    for (int f : labelled) faces->Add(f);
    return err;
}

// The from-to driver for the pass's pair of limit kinds. A pair without a
// driver counts as done.
int FromToRoute(PassSetup& pass, const FromToContext& c) {
    // The pair of limit kinds selects the driver. Kind 1 limits point to a plane record and the
    // others to an entity tag, so the kind must be tested before either cast is used. Several
    // drivers take their limits in a fixed order, so a pair that comes the other way round is
    // passed with limits and offsets exchanged, while the two treatments keep their places.
    FromToLimits& l = pass.limits;
    const int f = l.fromKind, t = l.toKind;
    const bool fc = IsConstructionLimit(f), tc = IsConstructionLimit(t);
    int* target = c.target;
    int* wire = pass.wire;
    auto limit = [](void* p) { return static_cast<int*>(p); };
    auto planeOf = [](void* p) { return static_cast<ExtentProfilePlane*>(p); };
    if (f == 1 && t == 1)
        return QX_from_RP_to_RP(target, wire, c.frame, planeOf(l.fromLimit), planeOf(l.toLimit), c.plane,
                                c.profileSide, c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId,
                                c.featureType, c.version, c.featureError, c.rollbackMark, &pass.fromOffset,
                                &pass.toOffset, pass.first, pass.second);
    if ((f == 1 && t == 2) || (f == 2 && t == 1)) {
        TAG_LIST faces;
        // The label looked up belongs to whichever end is the face. For a plane as the from limit
        // and a face as the to limit, the faces carrying kLabelToFace are collected.
        int err = LabelledFaces(*target, f == 1 ? kLabelToFace : kLabelFromFace, &faces);
        if (err) return pf::FeatureErrorFromKernelError(err);
        ExtentProfilePlane* plane = planeOf(f == 1 ? l.fromLimit : l.toLimit);
        // The driver takes the plane's offset before the face's, so the offsets follow the kinds.
        // With f = 2 and t = 1 the plane is the to limit, so toOffset goes in as the plane's and
        // fromOffset as the face's.
        FromToOffsetValues* planeOffset = f == 1 ? &pass.fromOffset : &pass.toOffset;
        FromToOffsetValues* faceOffset = f == 1 ? &pass.toOffset : &pass.fromOffset;
        return QX_FromPlaneToFace(target, wire, c.frame, plane, &faces, c.plane, c.profileSide, c.addMaterial,
                                  c.sheetMetalOption, c.feature, c.domain, c.featureId, c.featureType, c.version,
                                  c.rollbackMark, c.featureError, planeOffset, faceOffset, pass.first, pass.second);
    }
    if (f == 2 && t == 2)
        return QX_FromFaceToFace(target, wire, c.frame, limit(l.fromLimit), limit(l.toLimit), c.plane,
                                 c.profileSide, c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId,
                                 c.featureType, c.version, c.rollbackMark, c.featureError, &pass.fromOffset,
                                 &pass.toOffset, pass.first, pass.second);
    if (fc && tc)
        return QX_FromCSGToCSG(target, wire, c.frame, limit(l.fromLimit), limit(l.toLimit), c.plane, c.profileSide,
                               c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId, c.rollbackMark,
                               c.featureError, c.featureType, c.version, &pass.fromOffset, &pass.toOffset,
                               pass.first, pass.second);
    if (fc && t == 1)
        return QX_FromCSGToRP(target, wire, c.frame, limit(l.fromLimit), planeOf(l.toLimit), c.plane, c.profileSide,
                              c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId, c.rollbackMark,
                              c.featureError, c.featureType, c.version, &pass.fromOffset, &pass.toOffset,
                              pass.first, pass.second);
    if (f == 1 && tc) {
        // The construction limit comes first: limits and offsets exchanged,
        // and so are the codes of a limit that misses the sweep.
        int r = QX_FromCSGToRP(target, wire, c.frame, limit(l.toLimit), planeOf(l.fromLimit), c.plane,
                               c.profileSide, c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId,
                               c.rollbackMark, c.featureError, c.featureType, c.version, &pass.toOffset,
                               &pass.fromOffset, pass.first, pass.second);
        // The driver names its own first limit kFeLimitFrom, and that was the pass's to limit. The
        // second test must be an else, or a code just exchanged would be turned back at once.
        if (*c.featureError == kFeLimitFrom) *c.featureError = kFeLimitTo;
        else if (*c.featureError == kFeLimitTo) *c.featureError = kFeLimitFrom;
        return r;
    }
    if (fc && t == 2)
        return QX_FromCSGToFace(target, wire, c.frame, limit(l.fromLimit), limit(l.toLimit), c.plane, c.profileSide,
                                c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId, c.rollbackMark,
                                c.featureError, c.featureType, c.version, &pass.fromOffset, &pass.toOffset,
                                pass.first, pass.second);
    if (f == 2 && tc)
        return QX_FromCSGToFace(target, wire, c.frame, limit(l.toLimit), limit(l.fromLimit), c.plane, c.profileSide,
                                c.addMaterial, c.sheetMetalOption, c.feature, c.domain, c.featureId, c.rollbackMark,
                                c.featureError, c.featureType, c.version, &pass.toOffset, &pass.fromOffset,
                                pass.first, pass.second);
    return 0;  // no driver for this pair: the pass counts as done
}

}  // namespace

// Preparation and passes run inside a block that executes once and that a failing step leaves with
// break; the ending after it runs on every path, so cleanup belongs there. The preparation may
// rewrite extents, limits and distances, so its order matters: limits on other bodies are
// reclassified, remaining target faces labelled, nested profiles resolved, symmetric extents
// split, and offset faces turned into sheets. Then each profile runs one or two passes on the same
// target. The details of a failure are in featureError, since the return value only tells whether
// the run failed.
HRESULT DispatchExtentDriver(IUnknown* feature, IUnknown* domain, int addMaterial, int sheetMetal,
                             bool fromSeveral, bool toSeveral, int* targetBody, bool baseFeature,
                             unsigned profileCount, NestedProfileRecord* profiles, void* /*currentPlane*/,
                             int extent, int side, int profileSide, int sheetMetalOption, double distance,
                             int secondExtent, int secondSide, double secondDistance,
                             tagGUnitVector* firstDirection, tagGUnitVector* secondDirection,
                             IUnknown* sideValue, IUnknown* secondSideValue, int* featureError,
                             FromToLimits* limits, int fromBody, int toBody, FromToOffsetValues* fromOffset,
                             FromToOffsetValues* toOffset, TreatmentValues* startTreatment,
                             TreatmentValues* endTreatment, int featureType, int featureId, int version) {
    (void)sheetMetal;
    bool failed = false;
    bool passSucceeded = false, pass206 = false, namedNoFace = false;
    std::vector<int> facesBefore;
    HostProfileGeometry* geometry = nullptr;
    ExtentProfilePlane plane{};
    tagGUnitVector profileNormal{0, 0, 0}, firstNormal{0, 0, 0};
    bool haveFirstNormal = false;
    // One mark is shared by the passes of all profiles, so it has to be declared outside the
    // loops.
    pf::PartitionMark rollbackMark;
    std::vector<IUnknown*> profileObjects;
    for (unsigned i = 0; i < profileCount; ++i)
        if (profiles[i].profile) profileObjects.push_back(profiles[i].profile);

    // Sheets made for face limits with offsets; deleted at the end.
    int fromSheet = 0, toSheet = 0;
    // Sets the code and the flag together. Some steps below set only failed, and then featureError
    // keeps what it held.
    auto setError = [&](int code) {
        *featureError = code;
        failed = true;
    };

    do {
        if (profileCount > 1) profileSide = kProfileSideSeveral;

        // A face limit on another body is a construction limit: the body
        // when several faces were selected, else the face.
        auto onAnotherBody = [&](int& kind, void*& limit, int& body, bool several) {
            // A face of the target itself keeps its kind and is labelled below. Only a face of a
            // different body becomes a construction limit, which leads FromToRoute to another
            // driver.
            if (kind != kLimitTargetFace || body == *targetBody) return;
            if (several) {
                kind = kLimitConstructionBody;
                // The limit now points at the dispatcher's own variable, so it can be used only
                // while this call is running.
                limit = &body;
            } else {
                kind = kLimitConstructionFace;
            }
        };
        onAnotherBody(limits->fromKind, limits->fromLimit, fromBody, fromSeveral);
        onAnotherBody(limits->toKind, limits->toLimit, toBody, toSeveral);

        // The cast makes a negative version very large, so -1 takes this branch just as 8 does,
        // while 7 does not.
        if (featureType == 3 && static_cast<unsigned>(version) >= 8u) {
            startTreatment->sideFace = 1;
            endTreatment->sideFace = 1;
        }

        // A base feature leaves this list empty, and the ending uses that to tell that there was
        // nothing to compare with.
        if (!baseFeature) pf::BodyAskFaces(*targetBody, facesBefore);

        // Labels of face limits.
        if (limits->fromKind == kLimitTargetFace || limits->toKind == kLimitTargetFace) {
            // The label attribute must exist before a face can carry it. Labelling comes after the
            // reclassification above, so only faces of the target get a label.
            if (!pf::GetAttdef(pf::Attdef::Label)) { setError(kFeNamedEntities); break; }
            if (limits->fromKind == kLimitTargetFace &&
                pf::SetLabel(*static_cast<int*>(limits->fromLimit), kLabelFromFace) != 0) {
                setError(kFeNamedEntities);
                break;
            }
            if (limits->toKind == kLimitTargetFace &&
                pf::SetLabel(*static_cast<int*>(limits->toLimit), kLabelToFace) != 0) {
                setError(kFeNamedEntities);
                break;
            }
        }

        // A single profile has nothing to be nested in, so this runs only for several.
        if (profileCount > 1 && FAILED(ResolveNestedProfiles(profileCount, profiles, true))) {
            setError(kFeProfileWire);
            break;
        }

        // Symmetric extrusions with end treatments become two passes.
        if ((HasTreatment(startTreatment) || HasTreatment(endTreatment)) && (extent == 13 || extent == 72) &&
            (side == kSideBoth || side == kSideSymmetric)) {
            // Extent 13 gives the total length, so it is halved for the two sides, while 72 keeps
            // its distance for each side. A length of 40 under 13 gives two passes of 20; a
            // distance of 20 under 72 also gives two passes of 20. Both then continue as 13, one
            // to the right and one to the left.
            if (extent == 13) distance *= 0.5;
            extent = 13;
            side = kSideRight;
            secondExtent = 13;
            secondSide = kSideLeft;
            secondDistance = distance;
        }

        // Offsets on face limits: the face becomes a sheet without its
        // removable inner loops, a construction limit of its own.
        const bool offsetGiven = fromOffset->offset != 0.0 || toOffset->offset != 0.0;
        auto faceToSheet = [&](int& kind, void*& limit, int& body, int& sheet) {
            if (!offsetGiven || kind != kLimitTargetFace) return 0;
            int err = pf::FaceMakeSheetBody({*static_cast<int*>(limit)}, &sheet);
            // The sheet's tag is already stored in the outer variable, so if this step fails the
            // ending still deletes the sheet.
            if (!err) err = DeleteInnerLoopsOfLimitSheet(featureType, version, sheet);
            if (err) return err;
            // The body variable takes over the sheet's tag, and the limit points at it. The
            // changed kind makes FromToRoute treat the sheet as a construction limit instead of
            // looking for labelled faces.
            body = sheet;
            kind = kLimitConstructionFace;
            limit = &body;
            return 0;
        };
        int err = faceToSheet(limits->fromKind, limits->fromLimit, fromBody, fromSheet);
        if (!err) err = faceToSheet(limits->toKind, limits->toLimit, toBody, toSheet);
        if (err) {
            setError(pf::FeatureErrorFromKernelError(err));
            break;
        }

        for (unsigned r = 0; r < profileCount && !failed; ++r) {
            NestedProfileRecord& rec = profiles[r];
            if (!rec.regionBody) continue;
            // The geometry of the previous profile is released only when the next one starts. That
            // of the last profile stays alive, because the checks in the ending need it.
            if (geometry) {
                pf::FreeProfileGeometry(geometry);
                geometry = nullptr;
            }
            // The flags are set per profile further down, so they must be cleared here or one
            // reversed profile would reverse those after it.
            startTreatment->reverse = 0;
            endTreatment->reverse = 0;
            if (FAILED(pf::AskProfileGeometry(rec.profile, &geometry))) { failed = true; break; }

            if (HasTreatment(startTreatment) || HasTreatment(endTreatment)) {
                tagGUnitVector n{0, 0, 0};
                if (SUCCEEDED(pf::CurveChainPlaneNormal(geometry, &n))) {
                    if (!haveFirstNormal) {
                        firstNormal = n;
                        // The first profile with a plane normal sets the reference, and later ones
                        // that point more than 90 degrees away from it have their treatments
                        // reversed. With a first normal of (0,0,1), a second of (0,0,-1) gives an
                        // angle of pi, so both flags are set; one tilted by 30 degrees leaves them
                        // clear.
                        haveFirstNormal = true;
                    } else if (!IsNullVector(firstNormal) && AngleBetween(firstNormal, n) > 1.5707963267948966) {
                        startTreatment->reverse = 1;
                        endTreatment->reverse = 1;
                    }
                }
            }

            int passes = 1;
            int wireCopy = 0;
            // The first pass can use up the region body, so the wire for the second pass has to be
            // copied before either runs.
            if (secondExtent != 0 && secondExtent != kExtentNone) {
                if (pf::Copy(rec.regionBody, &wireCopy) != 0) { failed = true; break; }
                passes = 2;
            }
            // A crown treatment needs the profile's wire beside the one that is swept, so each
            // gets its own copy, made before the passes and deleted after them.
            if (startTreatment->type == kTreatmentCrown)
                if (pf::Copy(rec.regionBody, &startTreatment->crown.wireBody) != 0) { failed = true; break; }
            if (endTreatment->type == kTreatmentCrown)
                if (pf::Copy(rec.regionBody, &endTreatment->crown.wireBody) != 0) { failed = true; break; }

            ExtentProfileFrame frame{};
            HostPlaneRecord planeRecord{};
            if (FAILED(xp::AskProfileFrame(geometry, &frame)) ||
                FAILED(pf::ReadProfilePlane(rec.profile, &planeRecord))) {
                if (wireCopy) pf::Delete(wireCopy);
                failed = true;
                break;
            }
            // The plane lives outside the loops because a pass's limits can point at it. It is
            // overwritten for each profile, so such a limit holds only for the passes of that
            // profile.
            plane = xp::ProfilePlaneOf(planeRecord);
            profileNormal = plane.normal;

            for (int p = 0; p < passes && !failed; ++p) {
                PassSetup pass;
                if (p == 0) {
                    pass.distance = distance;
                    pass.wire = &rec.regionBody;
                    pass.extent = extent;
                    pass.side = side;
                    pass.direction = firstDirection;
                    pass.sideValue = sideValue;
                    pass.passIndex = 0;
                    if (extent == kExtentFromTo) {
                        pass.limits.fromKind = limits->fromKind;
                        pass.limits.fromLimit = limits->fromLimit;
                        pass.fromOffset = *fromOffset;
                        // A from-to with a second pass is divided at the profile plane: this pass
                        // runs from the from limit to the plane, and the second runs from the
                        // plane to the to limit. Each pass takes the offset of its real limit, and
                        // the end at the plane keeps the default record.
                        if (passes == 2) {
                            pass.limits.toKind = kLimitReferencePlane;
                            pass.limits.toLimit = &plane;
                        } else {
                            pass.limits.toKind = limits->toKind;
                            pass.limits.toLimit = limits->toLimit;
                            pass.toOffset = *toOffset;
                        }
                    }
                    // On the left side the sweep runs the other way, so the end treatment comes
                    // first. This applies to from-to only; other extents keep start before end in
                    // the first pass.
                    bool swap = extent == kExtentFromTo && side == kSideLeft;
                    pass.first = swap ? endTreatment : startTreatment;
                    pass.second = swap ? startTreatment : endTreatment;
                } else {
                    pass.distance = secondDistance;
                    pass.wire = &wireCopy;
                    pass.extent = secondExtent;
                    pass.side = secondSide;
                    pass.direction = secondDirection;
                    pass.sideValue = secondSideValue;
                    pass.passIndex = 1;
                    if (secondExtent == kExtentFromTo) {
                        pass.limits.fromKind = kLimitReferencePlane;
                        pass.limits.fromLimit = &plane;
                        pass.limits.toKind = limits->toKind;
                        pass.limits.toLimit = limits->toLimit;
                        pass.toOffset = *toOffset;
                        // The side tested is that of the first pass, so both halves of a divided
                        // from-to put their treatments in the same order.
                        bool swap = side == kSideLeft;
                        pass.first = swap ? endTreatment : startTreatment;
                        pass.second = swap ? startTreatment : endTreatment;
                    } else {
                        // Outside from-to the second pass takes the treatments exchanged. After
                        // the symmetric split above, the right pass gets start then end, and the
                        // left pass gets end then start.
                        pass.first = endTreatment;
                        pass.second = startTreatment;
                    }
                }

                // This runs before the directed extent is worked out below, so it receives the
                // distance and side as they were given. It also gets the feature's whole limits,
                // not the pass's share. A base feature is described with no body and profile side
                // 1.
                QX_Generate_ATP_input(baseFeature ? 0 : *targetBody, *pass.wire, &profileNormal, &frame,
                                      baseFeature ? 1 : profileSide, addMaterial, pass.extent,
                                      baseFeature ? ATPBaseLinear : ATPLinear, pass.side, pass.distance, limits,
                                      nullptr, nullptr, nullptr, nullptr, version);

                if (pass.extent == kExtentFiniteDirected) {
                    if (pass.side == kSideSymmetric || pass.side == kSideBoth) {
                        // For a directed extent the distance covers one side, so a symmetric pass
                        // doubles it: 10 becomes 20.
                        pass.distance *= 2.0;
                    } else {
                        // The measured direction decides the side by the sign of its
                        // dot product with the profile normal; a direction that is
                        // null, not finite or in the profile plane tells no side.
                        const double along = pass.direction ? Dot(*pass.direction, profileNormal) : 0.0;
                        const double size = pass.direction ? std::sqrt(Dot(*pass.direction, *pass.direction)) : 0.0;
                        // The bound grows with the length of the direction, so units do not
                        // matter: a direction of length 100 needs a dot product above 1e-10. A
                        // null direction gives 0 > 0, which is false, and so ends in the error.
                        // The negated comparison together with the finite checks also keeps NaN
                        // out.
                        if (!std::isfinite(along) || !std::isfinite(size) || !(std::fabs(along) > 1e-12 * size)) {
                            setError(kFeBadDistance);
                            break;
                        }
                        // With a profile normal of (0,0,1), a direction of (0,0,-1) gives a dot
                        // product of -1 and so the left side. The stored side value is rewritten
                        // only when the side really changes.
                        int newSide = along > 0 ? kSideRight : kSideLeft;
                        if (newSide != pass.side) {
                            pass.side = newSide;
                            if (pass.sideValue) pf::WriteValue(pass.sideValue, double(newSide));
                        }
                    }
                }

                int result = 0;
                if (pass.extent == 13 || pass.extent == 72) {
                    // While there is no body yet, the swept wire itself becomes the part. Once the
                    // target exists, a second pass or a further profile of the same base feature
                    // takes the ordinary drivers below.
                    if (baseFeature && !*targetBody) {
                        result = QX_base_extrude_finite(*pass.wire, pass.distance, &plane, pass.side, feature, domain,
                                                        featureId, &frame, pass.first, pass.second);
                        if (result != 0) {
                            // This driver's result is used directly as the feature's error code,
                            // with no conversion from a kernel error.
                            setError(result);
                            break;
                        }
                        *targetBody = *pass.wire;
                        *pass.wire = 0;
                        // The wire's tag has just moved to the target and its old holder was
                        // cleared. Without that, the cleanup of region bodies and copies would
                        // delete the new part.
                        passSucceeded = true;
                        continue;
                    }
                    result = QX_finite_linear(targetBody, pass.wire, &plane, &frame, pass.side, pass.distance,
                                              profileSide, addMaterial, sheetMetalOption, feature, domain, featureId,
                                              rollbackMark.Slot(), featureError, version, pass.passIndex, pass.first,
                                              pass.second);
                } else if (pass.extent == kExtentToNext || pass.extent == kExtentThroughAll) {
                    result = QX_infinite_linear(targetBody, pass.wire, &plane, &frame, pass.side, profileSide,
                                                pass.extent, addMaterial, sheetMetalOption, feature, domain, featureId,
                                                rollbackMark.Slot(), featureError, version, pass.passIndex, pass.first,
                                                pass.second);
                } else if (pass.extent == kExtentFromTo) {
                    if (baseFeature && !*targetBody) {
                        result = QX_base_extrude_from_to(pass.wire, &plane, &frame, 1, &pass.limits,
                                                         &pass.fromOffset, &pass.toOffset, feature, domain,
                                                         featureId, featureError, featureType, version, 1,
                                                         pass.first, pass.second);
                        if (result != 0) {
                            // The driver may have set a more exact code itself, so its kernel
                            // error is converted only when none is there.
                            if (*featureError == 0) *featureError = pf::FeatureErrorFromKernelError(result);
                            failed = true;
                            break;
                        }
                        *targetBody = *pass.wire;
                        *pass.wire = 0;
                        passSucceeded = true;
                        continue;
                    }
                    const FromToContext context{targetBody,  &plane,  &frame,   profileSide,
                                                addMaterial, sheetMetalOption, feature, domain,
                                                featureId,   rollbackMark.Slot(), featureError, featureType,
                                                version};
                    result = FromToRoute(pass, context);
                }

                // A limit that does not cross the sweep stops the feature
                // with its own code, whatever the driver returned.
                if (*featureError == kFeLimitFrom || *featureError == kFeLimitTo) {
                    failed = true;
                    break;
                }
                if (result == 0) {
                    passSucceeded = true;
                } else if (result == kFeToolMissesCut) {
                    // A pass that misses the target is only remembered, because another pass or
                    // profile may still cut. If the first pass misses and the second returns 0,
                    // the feature goes on without an error.
                    pass206 = true;
                } else {
                    setError(result);
                    break;
                }
                if (*featureError == kFeLimitFrom || *featureError == kFeLimitTo) {
                    failed = true;
                    break;
                }
            }
            // A break in the pass loop ends up here as well, so the copy is removed after a failed
            // pass too. If a pass took it over, its tag is already 0.
            if (wireCopy) {
                pf::Delete(wireCopy);
                wireCopy = 0;
            }
            // the crown wires are the treatments' copies of this profile
            for (TreatmentValues* t : {startTreatment, endTreatment})
                if (t->crown.wireBody) {
                    pf::DeleteIfAlive(t->crown.wireBody);
                    t->crown.wireBody = 0;
                }
        }
        // A break inside the loops leaves only the loop it is in; this flag carries the failure
        // out of the main block.
        if (failed) break;

        // Missing the target becomes an error only when not a single pass of any profile
        // succeeded.
        if (!passSucceeded && pass206) {
            setError(kFeToolMissesCut);
            break;
        }

        if (!baseFeature) {
            std::vector<int> named;
            if (FAILED(pf::AskFacesOfFeature(*targetBody, featureId, named))) {
                setError(kFeNamedEntities);
                break;
            }
            // A feature that names no face of the target but changes its
            // face count has separated it (the faces are counted below).
            namedNoFace = named.empty();
        }
    } while (false);

    // Ending, on every path.
    std::vector<int> facesAfter;
    // The faces are counted after failures too, because the decisions below compare them with the
    // count taken before the passes.
    if (*targetBody) pf::BodyAskFaces(*targetBody, facesAfter);
    // Both conditions are needed: a feature that names no face and leaves the count alone has
    // changed nothing that shows here. Only featureError is set, so the function still returns
    // S_OK.
    if (namedNoFace && *featureError == 0 && facesAfter.size() != facesBefore.size()) *featureError = kFeSeparated;
    // Effect has to be proved. An empty list of earlier faces, as for a base feature, leaves this
    // true. A changed face count is proof enough, say 6 faces becoming 8. With equal counts, the
    // feature has no effect only if the query succeeds and finds no entity of it; a failed query
    // counts as an effect.
    bool noEffect = true;
    if (!facesBefore.empty()) {
        if (facesAfter.size() == facesBefore.size()) {
            std::vector<int> ents;
            noEffect = SUCCEEDED(pf::AskEntitiesOfFeature(*targetBody, featureId, ents)) && ents.empty();
        } else {
            noEffect = false;
        }
    }
    int fe = *featureError;
    if (fe == kFeToolMissesProtrusion || fe == kFeToolMissesCut || fe == kFeRemovedAll || noEffect) {
        bool collect = false;
        // A miss collects the profiles only when the status check accepts it. If it does not, the
        // next branch can still decide, provided the feature had no effect.
        if ((fe == kFeToolMissesProtrusion || fe == kFeToolMissesCut) &&
            xp::CanAcceptStatus(int(facesBefore.size()), geometry)) {
            collect = true;
        } else if (fe == kFeRemovedAll || noEffect) {
            tagGUnitVector n = side == kSideLeft ? Negated(profileNormal) : profileNormal;
            int body = 0;
            if (!facesBefore.empty()) pf::FaceAskBody(facesBefore[0], &body);
            // The profiles are collected when the earlier face no longer leads to a body, or when
            // that body has no face matching the profile in either direction of its normal. The
            // search covers both signs, so a face turned the other way still counts.
            collect = !body || (!xp::FaceFrameFound(body, geometry, n) && !xp::FaceFrameFound(body, geometry, Negated(n)));
        }
        xp::ReportFeatureWithoutEffect(feature, domain, profileObjects, collect);
    } else if (fe == 52) {
        xp::NoteFeatureFallback(feature);
    }
    // The temporary attributes come off only now, after the checks above have looked at the
    // target.
    if (*targetBody) DeleteAMRMTemporaryAttributes(*targetBody);
    for (unsigned i = 0; i < profileCount; ++i)
        if (profiles[i].regionBody) {
            pf::Delete(profiles[i].regionBody);
            profiles[i].regionBody = 0;
        }
    // All profiles and passes share the limit sheets, so they cannot be deleted before this point.
    pf::DeleteIfAlive(fromSheet);
    pf::DeleteIfAlive(toSheet);
    // the check tells the caller nothing here: the body is checked (and saved) only under the save flag
    if (*targetBody) pf::DebugCheckBodyUnused(*targetBody, "amout");
    // The geometry of the last profile is freed here, after the status check and the face search
    // that needed it.
    if (geometry) pf::FreeProfileGeometry(geometry);
    return failed ? JM_E_RECOMPUTE_FAILED : S_OK;
}

}  // namespace tbx
