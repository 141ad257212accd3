// Closed-profile tool builders: a closed profile swept into a finite,
// through-all or revolved tool, treated, and united with or subtracted from
// the part body.
#include <algorithm>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/SheetMetalCut.h"
#include "frame/KernelHelpers.h"
#include "frame/InputGuards.h"

namespace {

using namespace tbx;

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// Version gates of the tracked boolean's retries.
void RetryGates(IUnknown* feature, int version, bool* on21653, bool* onAny) {
    *on21653 = *onAny = false;
    if (!feature) return;
    int type = 0;
    pf::GetFeatureType(feature, &type);
    // As an unsigned number a version of -1 becomes the largest value and passes both gates of a
    // listed type.
    unsigned v = static_cast<unsigned>(version);
    unsigned g1 = 0, g2 = 0;
    // For example, type 5 at version 5 has the first gate open (4 is reached) and the second shut
    // (7 is not).
    if (type == 1 || type == 3) { g1 = 10; g2 = 13; }
    else if (type == 5) { g1 = 4; g2 = 7; }
    else if (type == 33 || type == 55) { g1 = 6; g2 = 8; }
    else return;
    *on21653 = v >= g1;
    *onAny = v >= g2;
}

// The side faces the treatments work on: with the filter, those of
// SelectTreatmentFaces.
void TreatmentFaces(const std::vector<int>& sideFaces, bool filter, std::vector<int>& out) {
    if (!filter) {
        out = sideFaces;
        return;
    }
    TAG_LIST list;
    SelectTreatmentFaces(static_cast<int>(sideFaces.size()), sideFaces.data(), &list);
    out.assign(list.Data(), list.Data() + list.Count());
}

// Counts solid regions of a body, stopping at two.
int SolidRegionCount(int body) {
    std::vector<int> regions;
    // A failed query counts as no solid region, so the callers then skip the containment test.
    if (pf::BodyAskRegions(body, regions) != 0) return 0;
    int n = 0;
    for (int r : regions) {
        bool solid = false;
        // n grows just for solid regions. The callers ask for two or more, so counting further
        // would tell them nothing.
        if (pf::RegionIsSolid(r, &solid) == 0 && solid && ++n == 2) break;
    }
    return n;
}

// Judges by the return code of AskClass, not by the class it writes. The builders ask this after a
// cut because the tag can stay in the variable when the body no longer exists.
bool TargetGone(int target) {
    int cls = 0;
    return pf::AskClass(target, &cls) == 22;
}

// A cutout of a sheet-metal part: the tool cut square to the sheet. The
// tool is not consumed by the cut: it goes when the cut ends.
int SheetMetalCutRoute(int* targetBody, int* profileBody, int profileCopy, int profileSide, int extentCode,
                       int sheetMetalOption, IUnknown* domain, int featureId, int* rollbackMark, unsigned version,
                       pf::ToolBooleanStopWatch& watch) {
    const double thickness = pf::AskSheetThickness(*targetBody);
    int result = 0;
    // The cut reports in two ways: result holds a feature error, err a kernel code. Both are read
    // after the tool is deleted, so the tool goes on failure too.
    const int err = SheetMetalCutTool(*targetBody, *profileBody, profileCopy, profileSide, extentCode,
                                      extentCode == kExtentToNext, thickness, sheetMetalOption, domain, featureId,
                                      &result, rollbackMark, version);
    pf::DeleteIfAlive(*profileBody);
    *profileBody = 0;
    if (TargetGone(*targetBody)) return kFeRemovedAll;
    if (result) return result;
    if (err) return Mapped(err);
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

}  // namespace

// Adds to out, in their order, the faces whose first name id is not 3; what the list held before
// stays in it. Ids 1, 3 and 0 let the first and the third face through.
void tbx::SelectTreatmentFaces(int n, const int* faces, TAG_LIST* out) {
    for (int i = 0; i < n; ++i) {
        int id = 0;
        pf::AskFirstNameId(faces[i], &id);
        if (id != 3) out->Add(faces[i]);
    }
}

// A failed kernel test also reads as no clash. clashType is written just when the bodies clash, so
// a caller that looks at it must preset it.
extern "C" bool BodiesClash(int a, int b, int* clashType) {
    bool clash = false;
    int type = 0;
    if (pf::TopolClash(a, b, &clash, &type) != 0 || !clash) return false;
    if (clashType) *clashType = type;
    return true;
}

// Cuts a body piece by piece: a copy of the target is split into manifold bodies, those the tool
// meets are cut, and what remains is combined into one new body. Because the work is done on
// copies, a failure can be undone by deleting them. On success *bodies is a new[] array the caller
// must delete[], or null with a count of 0.
extern "C" int SubtractFromManifoldPieces(int* target, int* tool, int* bodyCount, int** bodies) {
    *bodyCount = 0;
    *bodies = nullptr;
    // Bodies made here; on a failure they are deleted again and the target
    // and the tool are left as they came.
    std::vector<int> made;
    auto failWith = [&made](int err) {
        for (int b : made)
            if (pf::IsEntity(b)) pf::Delete(b);
        return err;
    };
    // The same tag may come back from more than one call, for example when a piece is still the
    // copy; it is listed once.
    auto note = [&made](int b) {
        if (std::find(made.begin(), made.end(), b) == made.end()) made.push_back(b);
    };
    int copy = 0;
    int err = pf::Copy(*target, &copy);
    if (err) return err;
    note(copy);
    std::vector<int> pieces, kept;
    err = pf::BodyMakeManifoldBodies(copy, pieces);
    if (err) return failWith(err);
    for (int piece : pieces) note(piece);
    for (int piece : pieces) {
        // Pieces the tool does not meet are kept whole. With three pieces and a tool through one
        // of them, one tool copy is made and two pieces go over uncut.
        if (BodiesClash(piece, *tool, nullptr)) {
            // A subtraction uses its tool up: every piece is cut by a copy.
            int toolCopy = 0;
            err = pf::Copy(*tool, &toolCopy);
            if (err) return failWith(err);
            note(toolCopy);
            std::vector<int> results;
            err = pf::BodySubtractBodies(piece, &toolCopy, results);
            if (err) return failWith(err);
            for (int r : results)
                if (pf::IsEntity(r)) {
                    note(r);
                    pf::DebugCheckBody(r, "wire_body");
                    kept.push_back(r);
                }
        } else {
            pf::DebugCheckBody(piece, "wire_body");
            kept.push_back(piece);
        }
    }
    if (kept.size() > 1) {
        std::vector<int> regions;
        // The first kept body receives the others through its first region, so the caller gets one
        // tag for the whole result.
        err = pf::BodyAskRegions(kept[0], regions);
        if (err) return failWith(err);
        for (size_t k = 1; k < kept.size() && !regions.empty(); ++k) {
            err = pf::RegionCombineBodies(regions[0], kept[k]);
            if (err) return failWith(err);
        }
        pf::DebugCheckBody(kept[0], "wire_body");
    }
    if (!kept.empty()) {
        int* out = new int[1];
        out[0] = kept[0];
        *bodies = out;
        *bodyCount = 1;
    }
    // Without a kept piece the count stays 0 and no slot is handed out. The
    // target that came in and the tool are used up.
    pf::Delete(*tool);
    *tool = 0;
    // The result was built from the copy, so the original body is no longer needed. The caller
    // must take the new tag from bodies.
    pf::Delete(*target);
    *target = 0;
    return 0;
}

namespace {

// The common start of the two draft-cut entries: the draft-cut mark
// definition (E_UNEXPECTED, reported, without it) and the laminar edges of a
// sheet body (S_FALSE for another body type or no laminar edge; E_FAIL when
// they cannot be found, reported when reportEdgeFailure). S_OK leaves the
// definition and the edges to work on.
HRESULT DraftCutEdges(int body, const char* function, bool reportEdgeFailure, int* def, std::vector<int>& edges) {
    *def = pf::GetAttdef(pf::Attdef::DraftEdgeMark);
    if (!*def) {
        pf::ReportError(E_UNEXPECTED, "no draft-cut mark definition", "closedtools", __LINE__, function);
        return E_UNEXPECTED;
    }
    int type = 0;
    if (pf::BodyAskType(body, &type) != 0 || type != GM_BODY_type_sheet) return S_FALSE;
    if (pf::BodyFindLaminarEdges(body, edges) != 0) {
        if (reportEdgeFailure) pf::ReportError(E_FAIL, "laminar edges", "closedtools", __LINE__, function);
        return E_FAIL;
    }
    return edges.empty() ? S_FALSE : S_OK;
}

}  // namespace

// Marks the laminar edges of a sheet body before it is cut. S_FALSE means there was nothing to
// mark. An edge that cannot be marked turns the result into E_FAIL, but the remaining edges are
// still tried.
extern "C" HRESULT hMarkEdgesBeforeDraftCut(int body) {
    int def = 0;
    std::vector<int> edges;
    HRESULT hr = DraftCutEdges(body, "hMarkEdgesBeforeDraftCut", true, &def, edges);
    if (hr != S_OK) return hr;
    for (int e : edges) {
        int at = 0;
        if (pf::MarkEntity(e, def, &at) != 0) hr = E_FAIL;
    }
    return hr;
}

extern "C" HRESULT hAddMonikerAttributesToUnmarkedEdgesAfterCut(int body) {
    int def = 0;
    std::vector<int> edges;
    HRESULT hr = DraftCutEdges(body, "hAddMonikerAttributesToUnmarkedEdgesAfterCut", false, &def, edges);
    if (hr != S_OK) return hr;
    for (int e : edges) {
        bool has = false;
        if (pf::EntityHasAttribute(e, def, &has) != 0) hr = E_FAIL;
    }
    return hr;
}

namespace {

// The own-boolean subtraction of the finite builder.
int OwnBooleanRoute(int* targetBody, int* profileBody, unsigned flags, bool* done) {
    *done = false;
    // The session's general-topology setting comes back at the end; a
    // general-body target turns it on below.
    tb::frame::GeneralTopologyScope restoreGeneralTopology(false);
    bool firstFlag = (flags & kFlagClearFirstBooleanFlag) == 0;
    // The clash is tested and no body is changed. t keeps its 0 if nothing clashes, so 0 gives
    // kFeToolMissesCut, 1 kFeRemovedAll, 3 success and another type the code 3. done makes the
    // caller return that answer at once.
    if (flags & kFlagClashTestOnly) {
        int t = 0;
        BodiesClash(*targetBody, *profileBody, &t);
        *done = true;
        return t == 3 ? 0 : t == 1 ? kFeRemovedAll : t == 0 ? kFeToolMissesCut : 3;
    }
    int type = 0;
    int err = pf::BodyAskType(*targetBody, &type);
    if (err) return Mapped(err);
    // The marks have to be on the edges before the cut changes them. The outcome is not looked at,
    // so a failure here does not stop the cut.
    if (flags & kFlagMarkSheetEdges) hMarkEdgesBeforeDraftCut(*targetBody);
    std::vector<int> results;
    if (type != GM_BODY_type_wire && type != GM_BODY_type_general) {
        err = xp::BodyBoolean(*targetBody, profileBody, kBoolSubtract, firstFlag, results);
    } else {
        // Switched on before the clash test and the cut; the scope object above puts the setting
        // back on every return.
        if (type == GM_BODY_type_general) pf::SetGeneralTopology(true);
        if (!BodiesClash(*targetBody, *profileBody, nullptr)) {
            *done = true;
            return kFeToolMissesCut;
        }
        if (type == GM_BODY_type_general) {
            int count = 0;
            int* bodies = nullptr;
            // The target is replaced here, not changed in place: *targetBody takes the tag of the
            // new body, or 0 if nothing is left, which ends as kFeRemovedAll below.
            err = SubtractFromManifoldPieces(targetBody, profileBody, &count, &bodies);
            if (!err) {
                for (int k = 0; k < count; ++k) results.push_back(bodies[k]);
                *targetBody = count ? bodies[0] : 0;
            }
            delete[] bodies;
        } else {
            err = pf::BodySubtractBodies(*targetBody, profileBody, results);
        }
        // A general body comes back as one body at most, so this joining serves a wire body that
        // the tool cut into several.
        if (!err && results.size() > 1) {
            std::vector<int> regions;
            err = pf::BodyAskRegions(results[0], regions);
            for (size_t k = 1; !err && k < results.size() && !regions.empty(); ++k)
                err = pf::RegionCombineBodies(regions[0], results[k]);
            if (err) return Mapped(err);
        }
    }
    if (flags & kFlagMarkSheetEdges) hAddMonikerAttributesToUnmarkedEdgesAfterCut(*targetBody);
    if (err == GM_ERR_bool_accepted) err = 0;
    if (err) return Mapped(err);
    if (type == GM_BODY_type_wire) {
        if (results.empty()) {
            *done = true;
            return kFeRemovedAll;
        }
    } else if (type == GM_BODY_type_general) {
        *profileBody = 0;
        if (results.empty()) {
            *done = true;
            return kFeRemovedAll;
        }
    } else {
        *profileBody = 0;
    }
    return 0;
}

}  // namespace

// Sweeps the profile by the distance, treats the side faces and then takes one of four routes:
// unite for a protrusion, the square cut for sheet metal, the builder's own subtraction with
// kFlagOwnBoolean, or the general one. *profileBody is the profile until ExtrudeProfile and the
// tool after it.
extern "C" int QX_finite_linear_closed(int* targetBody, int* profileBody, double distance,
                                       ExtentProfilePlane* profilePlane, tagGUnitVector* direction,
                                       ExtentProfileFrame* profileFrame, int profileSide, int isProtrusion,
                                       int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId,
                                       int* featureError, int* rollbackMark, int version, unsigned flags,
                                       int passIndex, int* side, TreatmentValues* startTreatment,
                                       TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_finite_linear_closed")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    (void)rollbackMark;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    bool separateSideFaces = false;
    if (!isProtrusion && profileSide != kProfileSideSeveral) {
        int f = 0;
        // This has to see the unswept profile, so it comes before the extrusion. Its answer is
        // used further down to filter the faces for the treatment.
        int err = xp::ComputeExtentToTarget(*targetBody, profileBody, profileSide, profileFrame,
                                            &profilePlane->normal, direction, domain, featureId, &f);
        if (err) return Mapped(err);
        separateSideFaces = f != 0;
    }
    std::vector<int> sideFaces;
    int capA = 0;
    int err = xp::ExtrudeProfile(*profileBody, direction, distance, domain, featureId, *targetBody, &capA, nullptr,
                                 sideFaces, 0, passIndex);
    if (err) return Mapped(err);
    // One side with a treatment is enough, but both value sets must be present because
    // AddTreatment gets both.
    if (side && startTreatment && endTreatment && (HasTreatment(startTreatment) || HasTreatment(endTreatment))) {
        std::vector<int> faces;
        TreatmentFaces(sideFaces, separateSideFaces && startTreatment->sideFace, faces);
        int r = AddTreatment(*profileBody, faces, profilePlane, *side, startTreatment, endTreatment, profileFrame);
        if (r) return r;
    }
    if (sheetMetalOption == 0) {
        err = pf::TopolDeleteRedundant(*profileBody);
        if (err) return Mapped(err);
    }
    watch.StopTool();
    if (!pf::DebugCheckBody(*profileBody, "body2")) return E_FAIL;
    watch.StartBoolean();

    if (isProtrusion == 1) {
        std::string label = pf::FeatureDebugName(domain, featureId);
        err = xp::BooleanBodies(profileBody, targetBody, kBoolUnite, &label);
        if (err) return Mapped(err);
        watch.StopBoolean();
        watch.LogTimes();
        return 0;
    }
    if (sheetMetalOption) {
        int data = 0;
        if (!pf::AskSheetMetalBodyData(*targetBody, &data) || data == 0) return Mapped(3);
        return SheetMetalCutRoute(targetBody, profileBody, 0, profileSide, kExtentFinite, sheetMetalOption, domain,
                                  featureId, rollbackMark, ~0u, watch);
    }
    // a pocket wholly off the part, or only touching it, removes nothing
    if (!(flags & kFlagOwnBoolean))
        if (int q = ClosedToolChangesNothing(*profileBody, *targetBody, false)) return q;
    std::string label = pf::FeatureDebugName(domain, featureId);
    int cls = 3;
    bool several = false;
    // The tool's place in the target has to be judged before the cut, which uses the tool up and
    // changes the target. With fewer than two solid regions cls stays 3 and no separation is
    // reported.
    if (SolidRegionCount(*targetBody) >= 2) cls = ClassifyBodyContainment(*profileBody, *targetBody, &several);
    if (flags & kFlagOwnBoolean) {
        bool done = false;
        int r = OwnBooleanRoute(targetBody, profileBody, flags, &done);
        if (done || r) return r;
    } else {
        err = xp::BooleanBodiesGeneral(profileBody, targetBody, kBoolSubtract, label, domain, version);
        if (err) {
            // The target is looked at before the code is mapped, so a cut that fails and leaves no
            // body is reported as kFeRemovedAll.
            if (TargetGone(*targetBody)) return kFeRemovedAll;
            return Mapped(err);
        }
    }
    // The separation goes out through featureError and does not change the return value, because
    // the cut itself was made.
    if (cls == 2 && several && featureError) *featureError = kFeSeparated;
    if (!*targetBody || TargetGone(*targetBody)) return kFeRemovedAll;
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

// Sweeps the profile through the whole target and lets the target's faces decide where the tool
// ends. Tool and target are imprinted on each other, the regions to keep or drop are selected from
// the imprint, and a tracked boolean follows, with a second try from a mark if it fails.
// Sheet-metal cutouts and tools that share no edge or vertex with the target leave before that.
extern "C" int QX_infinite_linear_closed(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                                         ExtentProfileFrame* profileFrame, int profileSide, tagGUnitVector direction,
                                         int extentCode, int isProtrusion, int sheetMetalOption, int* rollbackMark,
                                         int version, int* featureError, IUnknown* feature, IUnknown* domain,
                                         int featureId, int passIndex, int* side, TreatmentValues* startTreatment,
                                         TreatmentValues* endTreatment) {
    pf::ToolBooleanStopWatch watch(feature);
    bool g1 = false, g2 = false;
    RetryGates(feature, version, &g1, &g2);
    watch.StartTool();

    int sheetData = 0;
    // The copy of the profile the sheet-metal cut measures its pieces from;
    // deleted when the builder ends.
    pf::TempEntity profileCopy;
    if (sheetMetalOption && pf::AskSheetMetalBodyData(*targetBody, &sheetData) && sheetData) {
        // Taken before the sweep, because afterwards *profileBody is the tool and the bare profile
        // is gone.
        int err = pf::Copy(*profileBody, profileCopy.Out());
        if (err) return err;
    }

    double length = 0.0;
    int err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
    if (err) return Mapped(err);

    bool separateSideFaces = false;
    if (!isProtrusion) {
        if (profileSide != kProfileSideSeveral) {
            int f = 0;
            err = xp::ComputeExtentToTarget(*targetBody, profileBody, profileSide, profileFrame,
                                            &profilePlane->normal, &direction, domain, featureId, &f);
            if (err) return Mapped(err);
            separateSideFaces = f != 0;
        }
        // The marks have to be set before the sweep, while the profile's edges can still be
        // listed. Protrusions go without them.
        int mark = pf::GetAttdef(pf::Attdef::Mark);
        if (!mark) return Mapped(948);
        std::vector<int> edges;
        err = pf::BodyAskEdges(*profileBody, edges);
        if (!err) err = MarkEdges(edges, mark);
        if (err) return Mapped(err);
    }

    std::vector<int> sideFaces;
    int capA = 0, farCap = 0;
    // Both caps are asked for here: farCap later names the region a through-all protrusion has to
    // lose.
    err = xp::ExtrudeProfile(*profileBody, &direction, length, domain, featureId, *targetBody, &capA, &farCap,
                             sideFaces, 1, passIndex);
    if (err) return Mapped(err);
    if (side && startTreatment && endTreatment && (HasTreatment(startTreatment) || HasTreatment(endTreatment))) {
        std::vector<int> faces;
        TreatmentFaces(sideFaces, separateSideFaces && startTreatment->sideFace, faces);
        int r = AddTreatment(*profileBody, faces, profilePlane, *side, startTreatment, endTreatment, profileFrame);
        if (r) return r;
    }
    pf::TopolDeleteRedundant(*profileBody);
    pf::DebugCheckBody(*profileBody, "body2");
    watch.StopTool();
    watch.StartBoolean();
    if (!isProtrusion && sheetMetalOption) {
        if (sheetData != 1) return Mapped(3);
        return SheetMetalCutRoute(targetBody, profileBody, profileCopy.Tag(), profileSide, extentCode,
                                  sheetMetalOption, domain, featureId, rollbackMark, static_cast<unsigned>(version),
                                  watch);
    }

    const int function = isProtrusion ? kBoolUnite : kBoolSubtract;
    xp::TrackPairs pairs;
    bool accepted = false;
    int r = xp::ImprintBodiesTracked(*targetBody, *profileBody, &pairs, &accepted);
    pf::DebugCheckBody(*targetBody, "blank_after_imprint");
    pf::DebugCheckBody(*profileBody, "tool_after_imprint");
    // With neither an edge nor a vertex tracked on the target there is nothing to select regions
    // by, so the tracked boolean further down is left out.
    bool noCommon = pairs.targetEdges.empty() && pairs.targetVertices.empty();
    if (noCommon || r == GM_ERR_bool_accepted) {
        if (isProtrusion) {
            // Nothing of the tool is tracked on the target: there is no face
            // to stop at. The tool is not united first: a detached tool would
            // stay in the part when the other half of a both-sides extrusion
            // succeeds.
            return kFeToolMissesProtrusion;
        } else {
            // This path finishes the cut by itself and leaves before the rollback mark is made, so
            // *rollbackMark is not written.
            if (int fe = CutMeetingNoEdge(targetBody, profileBody, featureError)) return fe;
            watch.StopBoolean();
            watch.LogTimes();
            return 0;
        }
    } else if (r) {
        return Mapped(r);
    }

    int data = 0;
    if (!pf::AskSheetMetalBodyData(*targetBody, &data)) return kFeNamedEntities;
    if (data) {
        err = FixTrackedSheetMetalEntities(pairs);
        if (err) return Mapped(err);
    }

    xp::FaceBooleanOptions options;
    options.function = function;
    options.notSheetMetal = data == 0;
    options.relax = pf::NamedOption("RELAX_OPTION") != 0;
    std::vector<int> selected;
    if (*profileBody) {
        if (pf::DebugFlag(3)) JournalBodyFaceSets(*targetBody, *profileBody, pairs, function, 0, 0);
        xp::BooleanResults results;
        err = xp::ImprintToolEdges(*targetBody, *profileBody, pairs, function, &results);
        if (err) return Mapped(err);
        // Protrusions, and cutouts with version 0 or -1, select with SelectToNextFaces. Other
        // cutouts, for example at version 7, go through SelectExtentFaces.
        if (extentCode == kExtentToNext) {
            int fe = 0;
            if (isProtrusion) {
                err = SelectToNextFaces(results, true, selected, &fe);
            } else if (version != 0 && version != -1) {
                err = SelectExtentFaces(results, kExtentToNext, false, selected, true);
            } else {
                err = SelectToNextFaces(results, false, selected, &fe);
            }
            if (pf::DebugFlag(3)) {
                std::vector<int> sheets;
                if (pf::FacesMakeSheetBodies(selected, sheets) == 0) pf::DebugSaveEntityList(sheets, "FaceSet");
            }
            if (fe) return fe;
            if (isProtrusion && selected.empty()) return kFeToolMissesProtrusion;
            if (err) return Mapped(err);
            options.selectedFaces = selected;
            options.selection = GM_boolean_select_include;
        } else if (extentCode == kExtentThroughAll) {
            if (isProtrusion) {
                if (!*profileBody) return kFeToolMissesProtrusion;
                // The region that ends in the far cap lies beyond the target, so it is dropped and
                // the protrusion stops at the target's faces. A through-all cutout sets no
                // selection, since its tool may run out of the part.
                options.selectedFaces = {farCap};
                options.selection = GM_boolean_select_exclude;
            }
        }
        if (isProtrusion && extentCode != kExtentThroughAll) {
            // A protrusion that is not through-all needs every region of the tool marked; an
            // unmarked one has no face to stop at.
            int ok = 1;
            err = AllRegionsMarked(results, &ok);
            if (err) return Mapped(err);
            if (!ok) return kFeNoStopFace;
        }
    } else {
        // The tool met the target nowhere and was consumed by the plain
        // unite: there is no face to stop at.
        return kFeToolMissesProtrusion;
    }

    std::vector<int> targetFaces, toolFaces;
    // Asked after the imprint, which can split faces; a list made earlier would miss the new ones.
    err = AskBooleanFaces(*targetBody, *profileBody, targetFaces, toolFaces);
    if (err) return Mapped(err);
    std::vector<BooleanMatchRecord> matches;
    err = PrepareTrackedBoolean(*profileBody, pairs, options, matches);
    if (err) return Mapped(err);

    int partition = 0;
    err = pf::AskPartition(*targetBody, &partition);
    if (!err) {
        // The mark is made after the imprint and the selection, so going back to it leaves the
        // face lists valid for the retry. The caller receives it through rollbackMark.
        err = pf::MakePmark(partition, rollbackMark);
    }
    if (err) return Mapped(err);

    std::vector<int> out;
    r = BooleanWithTracking(targetFaces, toolFaces, options, out);
    // With g2 every nonzero code is tried again. Without it GM_ERR_bool_bad_result is, and
    // GM_boolean_result_failed if g1 is on. Type 1 at version 11 has g1 on and g2 off, so these
    // two are retried and other errors are returned.
    bool retry = g2 ? r != 0 : (r == GM_ERR_bool_bad_result || (r == GM_boolean_result_failed && g1));
    if (!retry && r != 0 && r != GM_ERR_bool_accepted) return Mapped(r);
    if (retry) {
        options.matches = nullptr;
        // An emptied selection also switches off the CheckFeatureEdges test further down.
        if (r == GM_boolean_result_failed) options.selectedFaces.clear();
        // The first try may have changed both bodies, so they have to be brought back before the
        // second one.
        err = pf::GotoPmark(*rollbackMark);
        if (err) return Mapped(err);
        // The target and the tool are as they were at the mark.
        r = RetryBooleanWithTracking(*targetBody, *profileBody, targetFaces, toolFaces, options, out);
        if (r != 0 && r != GM_ERR_bool_accepted) return Mapped(r);
    }
    *profileBody = 0;
    if (TargetGone(*targetBody)) return kFeRemovedAll;
    if (!options.selectedFaces.empty()) {
        err = CheckFeatureEdges(*targetBody, featureId);
        if (err) return Mapped(err);
    }
    if (data) {
        err = CleanTrackedSheetMetalBodies(pairs);
        if (err) return Mapped(err);
    }
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

// Revolves the profile about the axis into a tool and unites it with the target or subtracts it.
// *profileBody holds the profile up to RevolveProfile and the tool after it. The return value can
// be kFeSeparated although the cut was made, so a nonzero result does not by itself mean that the
// target is unchanged.
extern "C" int QX_finite_revolved_closed(int* targetBody, int* profileBody, tagGUnitVector* unitNormal,
                                         tagGUnitVector* direction, ExtentProfileFrame* profileFrame,
                                         tagGPosition* axisPoint, tagGUnitVector* axisDirection, double angle,
                                         int isProtrusion, IUnknown* feature, IUnknown* domain, int featureId,
                                         int* revolveFlags, int featureType, int version, int passIndex) {
    if (!pf::EntryCheck("QX_finite_revolved_closed")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    (void)unitNormal;
    (void)direction;
    (void)profileFrame;
    (void)revolveFlags;
    (void)featureType;
    (void)version;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    int err = xp::RevolveProfile(*profileBody, axisPoint, axisDirection, angle, domain, featureId, *targetBody,
                                 passIndex);
    if (err) return Mapped(err);
    if (!pf::DebugCheckBody(*profileBody, "body2")) return E_FAIL;
    err = xp::BodyPostProcess(*profileBody);
    if (err) return Mapped(err);
    pf::FeatureDebugName(domain, featureId);
    watch.StopTool();
    watch.StartBoolean();
    int function = isProtrusion == 1 ? kBoolUnite : kBoolSubtract;
    int result = 0;
    if (isProtrusion) {
        err = xp::BooleanBodies(profileBody, targetBody, function, nullptr);
        if (err) return Mapped(err);
    } else {
        int cls = 3;
        bool several = false;
        // As in the finite linear builder, the containment is judged before the boolean, while
        // tool and target are both still whole.
        if (SolidRegionCount(*targetBody) >= 2) cls = ClassifyBodyContainment(*profileBody, *targetBody, &several);
        err = xp::BooleanBodies(profileBody, targetBody, function, nullptr);
        if (!err && cls == 2 && several) result = kFeSeparated;
        // Tested before err, so a cut that leaves no body is reported as kFeRemovedAll whatever
        // code the boolean gave.
        if (TargetGone(*targetBody)) return kFeRemovedAll;
        if (err) return Mapped(err);
    }
    // Runs for protrusions and cutouts alike; a failure here replaces a pending kFeSeparated.
    err = CheckFeatureEdges(*targetBody, featureId);
    if (err) return Mapped(err);
    watch.StopBoolean();
    watch.LogTimes();
    return result;
}
