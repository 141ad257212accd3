// Open-profile tool builders: an open profile is closed off against the
// target, swept into a tool, imprinted on the target, and combined by a
// tracked face boolean that keeps the regions MARK points at (the profile's
// edges and the side faces swept from them).
#include <algorithm>
#include <string>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/SheetMetalCut.h"
#include "frame/RecomputeFrame.h"
#include "frame/InputGuards.h"
#include "frame/PlatformParting.h"

namespace {

using namespace tbx;

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

bool TargetGone(int target) {
    int cls = 0;
    return pf::AskClass(target, &cls) == 22;
}

bool IsCrown(const TreatmentValues* t) { return t && t->type == kTreatmentCrown; }

// Kernel entities a builder made for itself, deleted on every exit when
// they still exist.
struct Scratch {
    int profileCopy = 0;
    int crownCopy = 0;
    int namedTool = 0;
    ~Scratch() {
        if (profileCopy) pf::DeleteIfAlive(profileCopy);
        if (crownCopy) pf::DeleteIfAlive(crownCopy);
        if (namedTool) pf::DeleteIfAlive(namedTool);
    }
};

// 1 - cos of the angle between two normals still taken as the same side out.
constexpr double kSameSenseSlack = 1e-9;

// The edges of the faces a union made that part two faces of one surface
// go (the faces merge); an edge across which nothing merges stays, and is
// no failure.
int MergeNewFacesIntoThePart(int target, std::vector<int> facesBefore) {
    std::sort(facesBefore.begin(), facesBefore.end());
    std::vector<int> faces;
    int err = pf::BodyAskFaces(target, faces);
    if (err) return err;
    std::vector<int> edges;
    for (int f : faces) {
        if (std::binary_search(facesBefore.begin(), facesBefore.end(), f)) continue;
        std::vector<int> own;
        err = pf::FaceAskEdges(f, own);
        if (err) return err;
        edges.insert(edges.end(), own.begin(), own.end());
    }
    for (int e : edges)
        if (pf::IsEntity(e)) pf::TopolDeleteRedundant(e);
    return 0;
}

// The pieces of the tool outside the part: the tool less a copy of the
// part (the tool is consumed). None is a tool wholly within the part.
int PiecesOutsideThePart(int tool, int target, std::vector<int>& pieces) {
    pieces.clear();
    pf::TempEntity targetCopy;
    int err = pf::Copy(target, targetCopy.Out());
    if (err) {
        pf::DeleteIfAlive(tool);
        return err;
    }
    int tools[1] = {targetCopy.Tag()};
    err = pf::BodyBoolean(tool, 1, tools,
                          pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, true, false),
                          pieces);
    if (!tools[0]) targetCopy.Release();
    if (err && err != GM_ERR_bool_accepted) {
        pf::DeleteIfAlive(tool);
        for (int b : pieces)
            if (b != tool) pf::DeleteIfAlive(b);
        pieces.clear();
        return err;
    }
    if (pieces.empty()) {
        pf::DeleteIfAlive(tool);
        return kFeToolMissesProtrusion;
    }
    return 0;
}

// The walls of a finite open protrusion keep the names of the profile edges
// they were swept from, whichever way the protrusion was finished: a planar
// face of the part left without a name that lies inside a named planar face
// of the tool as it was swept (the same side out) takes that face's name.
// On the part's face the tool's walls may merge with the unnamed extensions
// of the profile; through the part's material they are cut down to the
// profile's region; both end with the wall named after its profile edge.
int NameWallsAfterTheTool(int target, int namedTool) {
    std::vector<int> faces, walls;
    int err = pf::BodyAskFaces(target, faces);
    if (!err) err = pf::BodyAskFaces(namedTool, walls);
    if (err) return err;
    struct Wall {
        int face;
        tagGUnitVector normal;
    };
    std::vector<Wall> named;
    for (int w : walls) {
        tagGPosition q{};
        tagGUnitVector n{};
        if (!pf::IsNamed(w) || pf::AskFacePointAndNormal(w, &q, &n) != 0) continue;  // curved walls keep as they are
        named.push_back({w, n});
    }
    for (int f : faces) {
        if (pf::IsNamed(f)) continue;
        tagGPosition q{};
        tagGUnitVector normal{};
        if (pf::AskFacePointAndNormal(f, &q, &normal) != 0) continue;
        GM_vector_t inside{};
        err = pf::FaceFindInteriorPoint(f, &inside);
        if (err) return err;
        const std::vector<tagGPosition> point{{inside.coord[0], inside.coord[1], inside.coord[2]}};
        for (const Wall& w : named) {
            if (normal.x * w.normal.x + normal.y * w.normal.y + normal.z * w.normal.z < 1.0 - kSameSenseSlack) continue;
            std::vector<int> slots;
            err = pf::FaceContainsVectors(w.face, point, slots);
            if (err) return err;
            if (slots.size() != 1 || slots.front() != w.face) continue;
            if (FAILED(pf::CopyFaceName(w.face, f))) return E_FAIL;
            break;
        }
    }
    return 0;
}

// Whether a face belongs to any face group of the boolean result.
bool InAnyGroup(const xp::BooleanResults& results, int face) {
    for (const auto* block : {&results.first, &results.second, &results.third})
        for (const xp::FaceGroup& g : *block)
            if (std::find(g.faces.begin(), g.faces.end(), face) != g.faces.end()) return true;
    return false;
}

// The box a finite open protrusion can reach: the target's box united with
// the box of the profile as drawn, at both ends of its sweep. The region the
// profile cuts off against the target lies in it; a region that is not
// bounded by the target (closed by the arc round it) runs out of it, and the
// recompute's result check refuses it with 215.
int DeclareOpenProtrusionBound(int target, int profile, const tagGUnitVector& direction, double distance) {
    GM_box_t t{}, p{}, box{};
    int err = pf::BodyFindBox(target, &t);
    if (!err) err = pf::BodyFindBox(profile, &p);
    if (err) return err;
    const double along[3] = {direction.x * distance, direction.y * distance, direction.z * distance};
    for (int i = 0; i < 3; ++i) {
        box.coord[i] = std::min({t.coord[i], p.coord[i], p.coord[i] + along[i]});
        box.coord[i + 3] = std::max({t.coord[i + 3], p.coord[i + 3], p.coord[i + 3] + along[i]});
    }
    tb::frame::DeclareReachBound(box, kFeToolMissesProtrusion);
    return 0;
}

// Whether every mid point of the profile lies in the material of the part:
// the profile was drawn on a plane through the part (a face it stood on
// moved away), not on its boundary.
int MidPointsInsideTarget(int target, const std::vector<tagGPosition>& midPoints, bool* inside) {
    *inside = !midPoints.empty();
    for (const tagGPosition& m : midPoints) {
        const double p[3] = {m.x, m.y, m.z};
        int classification = 0;
        if (int err = pf::BodyContainsPoint(target, p, &classification)) return err;
        if (classification != GM_CLASSIFY_inside) {
            *inside = false;
            return 0;
        }
    }
    return 0;
}

// A profile drawn through the part's material cuts off a region of the
// part's section in its plane, bounded by the profile and the part: the
// tool's start cap (closed off round the part) kept where it lies in the
// part, swept over the distance, and the tool cut down to that prism. The
// region must hold every profile edge on its boundary; a section that
// leaves other pieces of the cap in the part is no region of the profile
// (215).
int TrimToolToSectionRegion(int tool, int cap, int target, const std::vector<tagGPosition>& midPoints,
                            const tagGUnitVector& direction, double distance) {
    pf::TempEntity sheet, targetCopy, prism;
    int err = pf::KernelFaceMakeSheetBody({cap}, sheet.Out());
    if (!err) err = pf::Copy(target, targetCopy.Out());
    if (err) return err;
    std::vector<int> bodies;
    int tools[1] = {targetCopy.Tag()};
    err = pf::BodyBoolean(sheet.Tag(), 1, tools,
                          pf::BodyBooleanOptions(GM_boolean_intersect, GM_boolean_keep_both, false, true, false),
                          bodies);
    if (!tools[0]) targetCopy.Release();
    if (err == GM_ERR_bool_accepted || (!err && bodies.size() != 1)) return kFeToolMissesProtrusion;
    if (err) return err;
    std::vector<int> faces;
    err = pf::BodyAskFaces(sheet.Tag(), faces);
    if (err) return err;
    if (faces.size() != 1) return kFeToolMissesProtrusion;
    std::vector<int> slots;
    err = pf::FaceContainsVectors(faces.front(), midPoints, slots);
    if (err) return err;
    for (int t : slots) {
        int cls = 0;
        if (!t || pf::AskClass(t, &cls) || cls != GM_CLASS_edge) return kFeToolMissesProtrusion;
    }
    std::vector<int> sides, sources;
    err = pf::BodySweep(sheet.Tag(), Scaled(direction, distance), sides, sources);
    if (err) return err;
    int cutters[1] = {sheet.Tag()};
    bodies.clear();
    err = pf::BodyBoolean(tool, 1, cutters,
                          pf::BodyBooleanOptions(GM_boolean_intersect, GM_boolean_keep_both, false, true, false),
                          bodies);
    if (!cutters[0]) sheet.Release();
    if (err == GM_ERR_bool_accepted || (!err && bodies.size() != 1)) return kFeToolMissesProtrusion;
    return err;
}

// The common end of an open-profile builder once the tool is combined: a
// target taken away whole, the feature's edges checked (unless sheet-metal
// edge lines were imprinted), the tracked sheet-metal bodies cleaned.
int FinishProtrusion(int target, int featureId, bool imprintedLines, const xp::TrackPairs& pairs,
                     pf::ToolBooleanStopWatch& watch) {
    if (TargetGone(target)) return kFeRemovedAll;
    if (!imprintedLines) {
        if (int err = CheckFeatureEdges(target, featureId)) return Mapped(err);
    }
    if (int err = CleanTrackedSheetMetalBodies(pairs)) return Mapped(err);
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

}  // namespace

extern "C" int QX_linear_open(int* targetBody, int* profileBody, int endVertexA, int endVertexB, double distance,
                              tagGUnitVector* direction, ExtentProfilePlane* profilePlane,
                              ExtentProfileFrame* profileFrame, int side, int profileSide, int extentCode,
                              int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                              int featureId, int* rollbackMark, int* featureError, int version, int passIndex,
                              TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_linear_open")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0, endVertexA, endVertexB}))
        return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    Scratch scratch;

    int sheetData = 0;
    bool sheetMetalPart = false;
    if (sheetMetalOption) {
        sheetMetalPart = pf::AskSheetMetalBodyData(*targetBody, &sheetData) && sheetData;
        if (sheetMetalPart) {
            int err = pf::Copy(*profileBody, &scratch.profileCopy);
            if (err) return err;
        }
    }

    std::vector<int> edges;
    int err = MarkProfileEdges(*profileBody, edges);
    if (err) return err;

    const int extendsBeyond = extentCode != kExtentFinite ? 1 : 0;
    // A finite protrusion may stand on a face of the target: the profile's
    // points, taken before it is extended, find that face later.
    const bool finiteProtrusion = extentCode == kExtentFinite && isProtrusion;
    std::vector<tagGPosition> midPoints, endPositions;
    if (finiteProtrusion) {
        err = DeclareOpenProtrusionBound(*targetBody, *profileBody, *direction, distance);
        if (err) return Mapped(err);
        for (int e : edges) {
            double p[3];
            err = pf::EdgeMidPoint(e, p);
            if (err) return Mapped(err);
            midPoints.push_back({p[0], p[1], p[2]});
        }
        err = CollectEdgeEndPositions(edges, endPositions);
        if (err) return Mapped(err);
    }
    const bool crown = IsCrown(startTreatment) || IsCrown(endTreatment);
    int closedByExtension = 0, sideReversed = 0, regionSplit = 1;
    int r = QX_extend_and_close_off(*targetBody, profileBody, endVertexA, endVertexB, &profilePlane->normal,
                                    profileFrame, profileSide, extendsBeyond, isProtrusion, domain, featureId,
                                    &closedByExtension, &sideReversed, &regionSplit,
                                    crown ? &scratch.crownCopy : nullptr);
    if (r) return r;
    if (crown) {
        if (startTreatment) startTreatment->crown.overrideBody = scratch.crownCopy;
        if (endTreatment) endTreatment->crown.overrideBody = scratch.crownCopy;
    }
    if (closedByExtension && sideReversed) {
        std::vector<int> kept;
        err = CollectMarkedEdges(*profileBody, int(edges.size()), kept);
        if (err) return Mapped(err);
        edges = kept;
    }

    int capA = 0, capB = 0;
    std::vector<int> sideFaces, sourceEdges;
    err = pf::ExtrudeProfileWithSources(*profileBody, *direction, distance, domain, featureId, *targetBody, &capA,
                                        &capB, sideFaces, sourceEdges, extendsBeyond, passIndex);
    if (err) return Mapped(err);
    err = MarkSideFacesOfProfileEdges(edges, sideFaces, sourceEdges);
    if (err) return Mapped(err);
    if (finiteProtrusion && domain) {
        err = pf::Copy(*profileBody, &scratch.namedTool);
        if (err) return Mapped(err);
    }

    if (startTreatment && endTreatment) {
        r = AddTreatment(*profileBody, sideFaces, profilePlane, side, startTreatment, endTreatment, profileFrame);
        if (crown) {
            pf::DeleteIfAlive(scratch.crownCopy);
            scratch.crownCopy = 0;
            startTreatment->crown.overrideBody = 0;
            endTreatment->crown.overrideBody = 0;
        }
        if (r) return r;
    }
    watch.StopTool();
    if (finiteProtrusion && !sheetMetalPart) {
        bool inside = false;
        err = MidPointsInsideTarget(*targetBody, midPoints, &inside);
        if (err) return Mapped(err);
        if (inside) {
            r = TrimToolToSectionRegion(*profileBody, capA, *targetBody, midPoints, *direction, distance);
            if (r == kFeToolMissesProtrusion) return r;
            if (r) return Mapped(r);
            watch.StartBoolean();
            double before = 0.0, after = 0.0, area = 0.0;
            err = pf::TopolEvalAmountAndPeriphery(*targetBody, &before, &area);
            if (err) return Mapped(err);
            // Only what stands out of the part is added: the region's faces
            // then meet the part's faces edge to edge, as on the route over
            // the part's face, and merge with them where they lie on one
            // surface (the part's front stays one face).
            std::vector<int> facesBefore, pieces;
            err = pf::BodyAskFaces(*targetBody, facesBefore);
            if (err) return Mapped(err);
            r = PiecesOutsideThePart(*profileBody, *targetBody, pieces);
            *profileBody = 0;
            if (r) return r == kFeToolMissesProtrusion ? r : Mapped(r);
            const std::string label = pf::FeatureDebugName(domain, featureId);
            for (size_t i = 0; i < pieces.size(); ++i) {
                int piece = pieces[i];
                err = xp::BooleanBodies(&piece, targetBody, kBoolUnite, &label);
                if (err) {
                    for (size_t k = i; k < pieces.size(); ++k) pf::DeleteIfAlive(pieces[k]);
                    return Mapped(err);
                }
            }
            err = MergeNewFacesIntoThePart(*targetBody, facesBefore);
            if (err) return Mapped(err);
            // A region swept wholly within the part adds nothing.
            err = pf::TopolEvalAmountAndPeriphery(*targetBody, &after, &area);
            if (err) return Mapped(err);
            if (!(after > before + pf::SessionPrecision() * area)) return kFeToolMissesProtrusion;
            if (scratch.namedTool) {
                err = NameWallsAfterTheTool(*targetBody, scratch.namedTool);
                if (err) return Mapped(err);
            }
            return FinishProtrusion(*targetBody, featureId, false, xp::TrackPairs{}, watch);
        }
    }
    bool imprintedLines = false;
    if (isProtrusion && sheetMetalPart) ImprintSheetMetalEdgeLines(*targetBody, capA, capB, &imprintedLines);
    if (!pf::DebugCheckBody(*profileBody, "body2")) return E_FAIL;
    watch.StartBoolean();

    if (!isProtrusion && sheetMetalOption) {
        if (!sheetMetalPart) return Mapped(3);
        // The tool only shows where the sheet is cut square to itself; it
        // goes when the cut ends.
        int result = 0;
        const int err = SheetMetalCutToolOpen(*targetBody, *profileBody, scratch.profileCopy, profileSide,
                                              kExtentFinite, extentCode == kExtentToNext && side != 6,
                                              pf::AskSheetThickness(*targetBody), sheetMetalOption, domain,
                                              featureId, &result, rollbackMark, static_cast<unsigned>(version));
        pf::DeleteIfAlive(*profileBody);
        *profileBody = 0;
        int cls = 0;
        if (pf::AskClass(*targetBody, &cls) == 22) return kFeRemovedAll;
        if (result) return result;
        return err ? Mapped(err) : 0;
    }

    const int function = isProtrusion ? kBoolUnite : kBoolSubtract;
    xp::TrackPairs pairs;
    bool accepted = false;
    r = xp::ImprintBodiesTracked(*targetBody, *profileBody, &pairs, &accepted);
    const bool noCommon = pairs.targetEdges.empty() && pairs.targetVertices.empty();
    if (r == GM_ERR_bool_accepted || (r == 0 && noCommon)) {
        if (isProtrusion) return kFeToolMissesProtrusion;
        if (int fe = CutMeetingNoEdge(targetBody, profileBody, featureError)) return fe;
        watch.StopBoolean();
        watch.LogTimes();
        return 0;
    }
    if (r) return Mapped(r);

    err = FixTrackedSheetMetalEntities(pairs);
    if (err) return Mapped(err);
    if (pf::DebugFlag(3)) JournalBodyFaceSets(*targetBody, *profileBody, pairs, function, 0, 0);
    xp::BooleanResults results;
    err = xp::ImprintToolEdges(*targetBody, *profileBody, pairs, function, &results);
    if (err) return Mapped(err);

    if (finiteProtrusion) {
        int featureType = 0;
        if (feature) pf::GetFeatureType(feature, &featureType);
        std::vector<int> candidates;
        SupportFaceRecord record{0, 0};
        err = FindOpenProfileSupportFace(results, midPoints, endPositions, candidates, &record, featureType, version);
        if (err) return Mapped(err);
        if (candidates.size() == 1 && InAnyGroup(results, candidates.front())) candidates.clear();
        if (!candidates.empty()) {
            const bool trimmedTool =
                std::count_if(candidates.begin(), candidates.end(), [](int f) { return pf::IsEntity(f); }) == 1;
            r = CompleteOpenProfileProtrusion(profileBody, targetBody, *direction, distance, pairs, results,
                                              candidates, &record, midPoints, feature, domain, featureId, version,
                                              profilePlane, side, profileFrame, startTreatment, endTreatment);
            if (r == kFeTreatment) return r;
            if (r) return Mapped(r);
            if (trimmedTool && scratch.namedTool) {
                err = NameWallsAfterTheTool(*targetBody, scratch.namedTool);
                if (err) return Mapped(err);
            }
            return FinishProtrusion(*targetBody, featureId, imprintedLines, pairs, watch);
        }
    }
    std::vector<int> selected;
    if (isProtrusion) err = SelectProtrusionFaces(results, extentCode, regionSplit != 0, selected);
    else err = SelectExtentFaces(results, extentCode, regionSplit != 0, selected, false);
    if (err) return Mapped(err);
    if (isProtrusion && selected.empty()) return kFeToolMissesProtrusion;

    xp::FaceBooleanOptions options;
    options.function = function;
    options.selectedFaces = selected;
    options.selection = GM_boolean_select_include;
    options.notSheetMetal = sheetData == 0;
    options.relax = pf::NamedOption("RELAX_OPTION") != 0;
    std::vector<int> targetFaces, toolFaces;
    err = AskBooleanFaces(*targetBody, *profileBody, targetFaces, toolFaces);
    if (err) return Mapped(err);
    std::vector<BooleanMatchRecord> matches;
    err = PrepareTrackedBoolean(*profileBody, pairs, options, matches);
    if (err) return Mapped(err);

    // The mark the caller's slot held is given back before the new one is
    // stored (MakePmark deletes it).
    int partition = 0;
    err = pf::AskPartition(*targetBody, &partition);
    if (!err) err = pf::MakePmark(partition, rollbackMark);
    if (err) return Mapped(err);
    // A cut that leaves the target in more pieces than it had succeeds with
    // the separation warning.
    std::vector<int> regionsBefore;
    if (!isProtrusion) {
        err = pf::BodyAskRegions(*targetBody, regionsBefore);
        if (err) return Mapped(err);
    }
    std::vector<int> out;
    r = BooleanWithTracking(targetFaces, toolFaces, options, out);
    if (r != 0 && r != GM_ERR_bool_accepted) {
        err = pf::GotoPmark(*rollbackMark);
        if (err) return Mapped(err);
        options.matches = nullptr;
        r = RetryBooleanWithTracking(*targetBody, *profileBody, targetFaces, toolFaces, options, out);
        if (r != 0 && r != GM_ERR_bool_accepted) return Mapped(r);
    }
    *profileBody = 0;
    if (!isProtrusion && featureError && *featureError == 0 && !TargetGone(*targetBody)) {
        std::vector<int> regionsAfter;
        err = pf::BodyAskRegions(*targetBody, regionsAfter);
        if (err) return Mapped(err);
        if (regionsAfter.size() > regionsBefore.size()) *featureError = kFeSeparated;
    }
    return FinishProtrusion(*targetBody, featureId, imprintedLines, pairs, watch);
}

// ---- the open-profile revolve -----------------------------------------------------------------

namespace {

// Whether a failed tracked boolean of an open revolve is tried once more.
struct RetryGate {
    int type;
    unsigned from;
};
constexpr RetryGate kRevolveRetryGates[] = {{4, 4}};

}  // namespace

bool tbx::RevolveRetries(int featureType, int version) {
    for (const RetryGate& g : kRevolveRetryGates)
        if (g.type == featureType) return static_cast<unsigned>(version) >= g.from;
    return false;
}

extern "C" int QX_finite_revolved_open(int* targetBody, int* profileBody, int endVertexA, int endVertexB,
                                       tagGUnitVector* normal, ExtentProfileFrame* profileFrame, int profileSide,
                                       tagGPosition* axisPoint, tagGUnitVector* axisDirection, double angle,
                                       int isProtrusion, IUnknown* feature, IUnknown* domain, int featureId,
                                       int* revolveFlags, int featureType, int version, int passIndex) {
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    bool retry = false, planarSearch = true;
    if (feature) {
        retry = RevolveRetries(featureType, version);
        if (featureType == 2 && static_cast<unsigned>(version) >= 5 && (*revolveFlags & kRevolveSecondPass) &&
            !(*revolveFlags & kRevolveOpenProfile))
            planarSearch = false;
    }
    std::vector<int> edges;
    int err = MarkProfileEdges(*profileBody, edges);
    if (err) return err;

    bool found = false;
    int supportFace = 0;
    if (planarSearch && isProtrusion) {
        err = FindPlanarFaceContainingEdges(*targetBody, edges, *normal, &found, &supportFace);
        if (err) return Mapped(err);
        if (found) *revolveFlags |= kRevolveOpenProfile;
    }
    int closedByExtension = 0, sideReversed = 0, regionSplit = 0;
    int r = QX_extend_and_close_off(*targetBody, profileBody, endVertexA, endVertexB, normal, profileFrame,
                                    profileSide, 0, isProtrusion, domain, featureId, &closedByExtension,
                                    &sideReversed, &regionSplit, nullptr);
    if (r) return r;
    if (closedByExtension && sideReversed) {
        std::vector<int> kept;
        err = CollectMarkedEdges(*profileBody, int(edges.size()), kept);
        if (err) return Mapped(err);
        edges = kept;
    }
    err = xp::SheetFitGeometry(*profileBody);
    if (!err && found) err = ImprintAndKeepMarkedFaces(*profileBody, supportFace, domain, featureId);
    if (!err) err = KeepFacesBoundedByAxis(*profileBody, *axisPoint, *axisDirection, domain, featureId);
    if (err) return Mapped(err);

    const int flag = ((isProtrusion != 0) == (passIndex != 0)) ? 1 : 0;
    std::vector<int> sideFaces, sourceEdges;
    err = pf::RevolveProfileWithSources(*profileBody, *axisPoint, *axisDirection, angle, domain, featureId,
                                        *targetBody, flag, sideFaces, sourceEdges, passIndex);
    if (err) return Mapped(err);
    if (!found) {
        err = MarkSideFacesOfProfileEdges(edges, sideFaces, sourceEdges);
        if (err) return Mapped(err);
    }
    watch.StopTool();
    if (!pf::DebugCheckBody(*profileBody, "body2")) return E_FAIL;
    const int function = isProtrusion == 1 ? kBoolUnite : kBoolSubtract;
    watch.StartBoolean();

    auto plainBoolean = [&]() {
        int e = xp::BodyPostProcess(*profileBody);
        if (e) return Mapped(e);
        std::string label = pf::FeatureDebugName(domain, featureId);
        e = xp::BooleanBodies(profileBody, targetBody, function, &label);
        if (e) return Mapped(e);
        e = CheckFeatureEdges(*targetBody, featureId);
        if (e) return Mapped(e);
        watch.StopBoolean();
        watch.LogTimes();
        return 0;
    };
    if (found) return plainBoolean();

    xp::TrackPairs pairs;
    bool accepted = false;
    r = xp::ImprintBodiesTracked(*targetBody, *profileBody, &pairs, &accepted);
    if (r == GM_ERR_bool_accepted || (r == 0 && pairs.targetEdges.empty() && pairs.targetVertices.empty()))
        return plainBoolean();
    if (r) return Mapped(r);
    xp::BooleanResults results;
    err = xp::ImprintToolEdges(*targetBody, *profileBody, pairs, function, &results);
    if (err) return Mapped(err);
    std::vector<int> selected;
    if (isProtrusion) err = SelectProtrusionFaces(results, kExtentFinite, regionSplit != 0, selected);
    else err = SelectExtentFaces(results, kExtentFinite, regionSplit != 0, selected, false);
    if (err) return Mapped(err);
    if (isProtrusion && selected.empty()) return kFeNoStopFace;

    xp::FaceBooleanOptions options;
    options.function = function;
    options.selectedFaces = selected;
    options.selection = GM_boolean_select_include;
    options.relax = pf::NamedOption("RELAX_OPTION") != 0;
    std::vector<int> targetFaces, toolFaces;
    err = AskBooleanFaces(*targetBody, *profileBody, targetFaces, toolFaces);
    if (err) return Mapped(err);
    std::vector<BooleanMatchRecord> matches;
    err = PrepareTrackedBoolean(*profileBody, pairs, options, matches);
    if (err) return Mapped(err);

    // The retry's mark lives as long as the builder needs it.
    pf::PartitionMark retryMark;
    if (retry) {
        int partition = 0;
        err = pf::AskPartition(*targetBody, &partition);
        if (!err) err = retryMark.Make(partition);
        if (err) return Mapped(err);
    }
    std::vector<int> out;
    r = BooleanWithTracking(targetFaces, toolFaces, options, out);
    if (r == GM_ERR_bool_accepted) r = 0;
    if (r && retry) {
        options.matches = nullptr;
        if (r == GM_boolean_result_failed) options.selectedFaces.clear();
        err = retryMark.Goto();
        if (err) return Mapped(err);
        r = RetryBooleanWithTracking(*targetBody, *profileBody, targetFaces, toolFaces, options, out);
        if (r == GM_ERR_bool_accepted) r = 0;
    }
    retryMark.Delete();
    if (r) return Mapped(r);
    *profileBody = 0;
    err = CheckFeatureEdges(*targetBody, featureId);
    if (err) return Mapped(err);
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

// ---- sheet-metal edge lines ----------------------------------------------------------------

int tbx::ImprintSheetMetalEdgeLines(int target, int capA, int capB, bool* imprinted) {
    *imprinted = false;
    std::vector<int> lists[2] = {{capA}, {capB}};
    std::vector<int> edges;
    if (pf::BodyAskEdges(target, edges) != 0) return 3;
    for (int e : edges) {
        std::vector<int> faces;
        if (pf::EdgeAskFaces(e, faces) != 0 || faces.size() != 2) return 3;
        if (!pf::IsPlanarFace(faces[0]) || !pf::IsPlanarFace(faces[1]) || !pf::IsLinearEdge(e)) continue;
        if (!pf::IsSheetMetalFace(faces[0]) || !pf::IsSheetMetalFace(faces[1])) continue;
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != 0) return 3;
        tagGPosition p0{}, p1{};
        if (pf::VertexPosition(v[0], &p0) != 0 || pf::VertexPosition(v[1], &p1) != 0) return 3;
        const tagGUnitVector d = McMakeUnitVector(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
        for (auto& list : lists) {
            for (size_t i = 0; i < list.size(); ++i) {
                const int face = list[i];
                if (!face) continue;
                std::vector<int> at;
                if (pf::FaceContainsVectors(face, {p0, p1}, at) != 0) continue;
                if (std::find(at.begin(), at.end(), face) == at.end()) continue;
                int line = 0;
                if (pf::LineCreate(p0, d, &line) != 0) return 3;
                std::vector<int> newEdges;
                int err = pf::FaceImprintCurve(face, line, GM_interval_t{{-1000.0, 1000.0}}, newEdges);
                if (err) {
                    pf::DeleteIfAlive(line);
                    continue;
                }
                std::vector<int> newFaces;
                for (int ne : newEdges) {
                    std::vector<int> ef;
                    if (pf::EdgeAskFaces(ne, ef) == 0)
                        for (int f : ef)
                            if (f != face && std::find(list.begin(), list.end(), f) == list.end()) newFaces.push_back(f);
                }
                if (!newEdges.empty() && !newFaces.empty()) {
                    *imprinted = true;
                    list.insert(list.end(), newFaces.begin(), newFaces.end());
                }
            }
        }
    }
    return 0;
}
