// Plane data of planar faces and the plane-to-plane extrusion: the profile
// swept through both planes along a direction and length derived from them,
// cut with sheets on the two planes, and combined with the part.
#include <cmath>
#include <vector>

#include <entlist/taglist.h>

#include "extrude/ExMath.h"
#include "extrude/FromTo.h"
#include "extrude/LongTool.h"
#include "extrude/SheetMetalCut.h"
#include "frame/InputGuards.h"

namespace {

using namespace tbx;

// The kernel calls here answer kernel codes while the entry points return feature error codes, so
// a kernel code goes through this on its way out. Codes that are feature errors already, such as
// the results of the nested QX_ calls, are returned as they are.
int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// Two limit planes closer than this along the sweep coincide: the sum of
// their tolerances.
constexpr double kPlanesApart = 2.0 * GM_LINEAR_TOLERANCE;

// A sheet-metal cut of the plane-to-plane tool is made under any version.
constexpr unsigned kAnyVersion = ~0u;

double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Holds one temporary body and deletes it when the scope ends, so the early returns of the tool
// builder leave nothing behind. Copying is disabled because two owners would both delete the tag.
// Setting tag to 0 gives the body up, as is done once a boolean has consumed it.
struct OwnedBody {
    int tag = 0;
    OwnedBody() = default;
    OwnedBody(const OwnedBody&) = delete;
    OwnedBody& operator=(const OwnedBody&) = delete;
    ~OwnedBody() {
        if (tag) pf::DeleteIfAlive(tag);
    }
};

// A body without faces is turned into GM_ERR_bad_argument, so success means *face is a real tag;
// on failure it is 0.
int FirstFace(int body, int* face) {
    std::vector<int> faces;
    int err = pf::BodyAskFaces(body, faces);
    if (!err && faces.empty()) err = GM_ERR_bad_argument;
    *face = err ? 0 : faces[0];
    return err;
}

// Both records must be present, but a treatment on one end is enough. Code that runs under this
// result may use either pointer without a null check.
bool TreatmentsApply(const TreatmentValues* start, const TreatmentValues* end) {
    return start && end && (start->type != kTreatmentNone || end->type != kTreatmentNone);
}

}  // namespace

// Fills the plane record from the face's surface and turns a face that is not planar into
// GM_ERR_wrong_class. On failure *out is not written, so a caller can keep a plane it already has.
extern "C" int QX_FACE_GetPlaneData(int face, ExtentProfilePlane* out) {
    bool planar = false, reversed = false;
    pf::FacePlane plane;
    int err = pf::FaceAskPlane(face, &planar, &plane, &reversed);
    if (!err && !planar) err = GM_ERR_wrong_class;
    if (err) {
        pf::ReportKernelError(err, "GM_PLANE_ask", "qxdriver", __LINE__, "QX_FACE_GetPlaneData");
        return err;
    }
    out->origin = plane.origin;
    // A face that runs against its surface looks the other way.
    out->normal = reversed ? Negated(plane.normal) : plane.normal;
    // The x direction is taken over unchanged even when the normal was turned round.
    out->xDirection = plane.xDirection;
    out->ints[0] = out->ints[1] = 0;
    out->flags[0] = out->flags[1] = 0;
    return 0;
}

namespace tbx {

// Measures the sweep on the marked edges of the profile. Sample points are projected along normal
// onto both planes; the widest gap between the two projections gives the direction, from the from
// plane to the to plane, and the longest distance found gives the length. Example: normal +z,
// profile at z = 25, planes at z = 0 and z = 10. The gap is 10 and the direction +z, but the from
// plane lies 25 from the profile, so the length is 25.
int PlaneToPlaneSweepExtent(int profileBody, const tagGUnitVector* normal, const ExtentProfilePlane* fromRec,
                            const ExtentProfilePlane* toRec, double* length, tagGUnitVector* direction) {
    *length = 0.0;
    double b = 0.0, apart = 0.0;
    bool measured = false;
    tagGVector along{0, 0, 0};
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    std::vector<int> edges;
    int err = pf::BodyAskEdges(profileBody, edges);
    // Without the mark definition the loop does not run, the length stays 0 and the call ends in
    // kFeExtentInput.
    for (size_t k = 0; !err && mark && k < edges.size(); ++k) {
        bool has = false;
        // An edge whose attribute cannot be asked is treated like an unmarked one and left out of
        // the measurement.
        if (pf::EntityHasAttribute(edges[k], mark, &has) != 0 || !has) continue;
        int curve = 0;
        GM_interval_t interval{};
        err = pf::EdgeAskCurve(edges[k], &curve);
        if (!err) err = pf::EdgeFindInterval(edges[k], &interval);
        tagGPosition p[3]{};
        if (!err) err = pf::CurveEval(curve, interval.value[0], &p[0]);
        // Half the parameter interval is a point on the curve, which catches the bulge of an arc
        // that its start point alone would miss.
        if (!err) err = pf::CurveEval(curve, (interval.value[0] + interval.value[1]) * 0.5, &p[1]);
        if (err) break;
        // The third sample is the middle of the chord between the other two and may lie off the
        // curve. On a full circle the first two are opposite points, so this is the centre.
        p[2] = {(p[0].x + p[1].x) * 0.5, (p[0].y + p[1].y) * 0.5, (p[0].z + p[1].z) * 0.5};
        tagGPosition f[3]{}, t[3]{};
        if (pf::ProjectPointsAlong(3, p, fromRec->origin, fromRec->normal, *normal, f) != 0 ||
            pf::ProjectPointsAlong(3, p, toRec->origin, toRec->normal, *normal, t) != 0)
            return kFeExtentInput;
        // Tilted planes have a different gap at each sample, so all three are compared. apart
        // holds the widest gap and later decides whether the planes coincide.
        for (int i = 0; i < 3; ++i) {
            const double ft = Distance(f[i], t[i]);
            apart = std::max(apart, ft);
            measured = true;
            if (ft > *length) {
                *length = ft;
                // The vector is stored together with its length, so the direction belongs to the
                // point with the widest gap.
                along = {t[i].x - f[i].x, t[i].y - f[i].y, t[i].z - f[i].z};
            }
            // The profile may lie outside the space between the planes, so its own distance to
            // each of them counts towards the length too.
            b = std::max(b, std::max(Distance(t[i], p[i]), Distance(f[i], p[i])));
        }
    }
    // Planes that meet the sweep no further apart than their tolerances
    // bound nothing.
    if (!err && measured && apart <= kPlanesApart) return kFeLimitFrom;
    // Raised only after the coincidence test, which must see the gap between the planes and not
    // the distance from the profile. The direction still comes from the gap.
    if (b > *length) *length = b;
    const double size = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    // Written as negated comparisons so that a value that is not a number is refused as well. It
    // also keeps the division below from a zero size.
    if (!(*length >= 1e-8) || !(size > 0.0)) return kFeExtentInput;
    *direction = {along.x / size, along.y / size, along.z / size};
    return err;
}

}  // namespace tbx

// Turns the profile wire in *profileBody into the finished tool: mark the edges, close an open
// profile, build and offset the limit sheets, sweep past both planes, trim with the sheets, then
// treat the ends. Later steps rely on the marks, labels and sheet normals set by earlier ones, so
// the order matters. Returns 0 or a feature error code.
extern "C" int QX_from_RP_to_RP_tool(int* profileBody, int* targetBody, ExtentProfilePlane* fromPlane,
                                     ExtentProfilePlane* toPlane, FromToOffsetValues* fromOffset,
                                     FromToOffsetValues* toOffset, ExtentProfilePlane* profilePlane, int isOpen,
                                     int vertexA, int vertexB, ExtentProfileFrame profileFrame, int profileSide,
                                     int isProtrusion, IUnknown* feature, IUnknown* domain, int featureId,
                                     int featureType, int version, TreatmentValues* startTreatment,
                                     TreatmentValues* endTreatment) {
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    // Decides whether the sweep is measured on planes read back from the offset sheets. Example:
    // type 1 at version 9 keeps the planes passed in, while type 33 at version 6 reads them back.
    // The trimming uses the offset sheets in both cases.
    const bool gate = ((featureType == 1 || featureType == 3) && VersionAtLeast(version, 10)) ||
                      ((featureType == 33 || featureType == 55) && VersionAtLeast(version, 6));
    tagGUnitVector normal = profilePlane->normal;
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    // The marks drive both the sweep measurement and the later search for the profile's own edges,
    // so nothing can be built without the definition.
    if (!mark) return Mapped(948);
    std::vector<int> profileEdges;
    int err = pf::BodyAskEdges(*profileBody, profileEdges);
    // Marking comes before the closing off, while the body holds just the edges of the profile as
    // it was given.
    if (!err) err = MarkEdges(profileEdges, mark);
    if (err) return Mapped(err);
    // An open profile is closed off against the target first; with a crown
    // treatment, a copy of it stands for the crown during the treatment.
    OwnedBody crownCopy;
    if (isOpen) {
        const bool crown = (startTreatment && startTreatment->type == kTreatmentCrown) ||
                           (endTreatment && endTreatment->type == kTreatmentCrown);
        int closedByExtension = 0, sideReversed = 0, regionSplit = 0;
        int r = QX_extend_and_close_off(*targetBody, profileBody, vertexA, vertexB, &normal, &profileFrame,
                                        profileSide, 0, isProtrusion, domain, featureId, &closedByExtension,
                                        &sideReversed, &regionSplit, crown ? &crownCopy.tag : nullptr);
        if (r) return r;
        if (crown) {
            // The treatment records borrow the copy and crownCopy stays its owner. The borrowed
            // tags are set back to 0 after AddTreatment.
            if (startTreatment) startTreatment->crown.overrideBody = crownCopy.tag;
            if (endTreatment) endTreatment->crown.overrideBody = crownCopy.tag;
        }
        if (closedByExtension && sideReversed) {
            std::vector<int> kept;
            // After such a closing, the edge list read at the start is replaced by the edges that
            // carry the mark now. The number marked at the start is passed along with the request.
            err = CollectMarkedEdges(*profileBody, static_cast<int>(profileEdges.size()), kept);
            if (err) return Mapped(err);
            profileEdges = kept;
        }
    }
    // Used further down to narrow the side faces that receive a treatment; it stays false for
    // protrusions and for several profiles.
    bool s = false;
    if (!isProtrusion && profileSide != kProfileSideSeveral) {
        int f = 0;
        err = xp::ComputeExtentToTarget(*targetBody, profileBody, profileSide, &profileFrame, &normal, &normal,
                                        domain, featureId, &f);
        if (err) return Mapped(err);
        s = f != 0;
    }
    double throughAll = 0.0;
    GM_box_t box{};
    OwnedBody fromSheet, toSheet;
    // One call gives the through-all length and the box, and both limit sheets are then made to
    // cover that same box.
    err = pf::AskThroughAllDistanceBox(*profileBody, *targetBody, &throughAll, &box);
    if (!err) err = pf::MakeSheetCoveringBox(fromPlane, box, &fromSheet.tag);
    if (!err) {
        pf::DebugCheckBodyUnused(fromSheet.tag, "from_sheet");
        err = pf::MakeSheetCoveringBox(toPlane, box, &toSheet.tag);
    }
    if (!err) {
        pf::DebugCheckBodyUnused(toSheet.tag, "to_sheet");
        // The offsets act on the sheets and leave the plane records of the caller alone, which is
        // why the planes may have to be read back from the sheet faces.
        err = OffsetLimitSheets(fromOffset, toOffset, &fromSheet.tag, &toSheet.tag);
    }
    if (err) return Mapped(err);

    // Newer features take the planes the offsets moved.
    ExtentProfilePlane fromRec = *fromPlane, toRec = *toPlane;
    int ff = 0, ft = 0;
    tagGPosition p{};
    tagGUnitVector nf{0, 0, 1}, nt{0, 0, 1};
    err = FirstFace(fromSheet.tag, &ff);
    // These normals belong to the sheets as they stand after the offsets. They decide further down
    // whether a sheet has to be turned round.
    if (!err) err = pf::AskFacePointAndNormal(ff, &p, &nf);
    if (!err) err = FirstFace(toSheet.tag, &ft);
    if (!err) err = pf::AskFacePointAndNormal(ft, &p, &nt);
    if (err) return Mapped(err);
    if (gate) {
        ExtentProfilePlane rec{};
        // A failed read is not an error here: the record then keeps the plane the caller passed.
        if (QX_FACE_GetPlaneData(ff, &rec) == 0) fromRec = rec;
        if (QX_FACE_GetPlaneData(ft, &rec) == 0) toRec = rec;
    }
    // The caps are named on the sheet faces before the trimming, while ff and ft still identify
    // them. Without a domain nothing is named.
    if (domain) {
        // The face on the from plane is the tool's top cap, the one on the
        // to plane its bottom cap (the other way round for an open cutout).
        if (isOpen && !isProtrusion) {
            pf::NameBottomCap(domain, ff, featureId, *targetBody);
            pf::NameTopCap(domain, ft, featureId, *targetBody);
        } else {
            pf::NameTopCap(domain, ff, featureId, *targetBody);
            pf::NameBottomCap(domain, ft, featureId, *targetBody);
        }
    }

    double half = 0.0;
    tagGUnitVector d{0, 0, 0};
    err = PlaneToPlaneSweepExtent(*profileBody, &normal, &fromRec, &toRec, &half, &d);
    // Coinciding planes are reported with a feature error code, so it goes back without mapping.
    if (err == kFeLimitFrom) return err;
    if (err) return Mapped(err);
    // The sheets can trim the tool only where it reaches past them, so the sweep is made longer
    // than measured. Example: a measured 30 becomes 60; a through-all distance of 45 leaves it at
    // 60, one of 100 raises it to 100.
    half *= 2.0;
    if (throughAll > half) half = throughAll;
    LongToolFaces tool;
    err = MakeLongTool(*profileBody, d, half, domain, featureId, *targetBody, 1, &tool);
    if (err) return Mapped(err);
    pf::DebugCheckBodyUnused(*profileBody, "swept_tool");
    const bool treat = TreatmentsApply(startTreatment, endTreatment);
    if (treat) {
        std::vector<int> chosen = tool.sideFaces;
        // startTreatment cannot be null here, because treat requires both records.
        if (s && startTreatment->sideFace) {
            TAG_LIST list;
            SelectTreatmentFaces(static_cast<int>(tool.sideFaces.size()), tool.sideFaces.data(), &list);
            chosen = pf::TagsOf(list);
        }
        for (int face : chosen) {
            // Labels are used because the trimming below works on these faces; the ones to treat
            // are looked up again by label afterwards, not by the tags held now.
            err = pf::SetLabel(face, kLabelTreatedSideFace);
            if (err) return Mapped(err);
        }
    }
    // The side faces swept from the open profile's own edges carry MARK:
    // the boolean keeps the regions they bound.
    err = isOpen ? MarkSideFacesOfProfileEdges(profileEdges, tool.sideFaces, tool.sideData)
                 : pf::TopolDeleteRedundant(*profileBody);
    if (err) return Mapped(err);
    // The boolean keeps what is in front of a sheet, so the from sheet must face along d and the
    // to sheet against it. Example: d is +z and both sheets, at z = 0 and z = 10, face +z. The
    // first stays, the second is turned to face -z, and the part from 0 to 10 is kept.
    if (Dot(nf, d) < -1e-11) err = pf::BodyReverseOrientation(fromSheet.tag);
    if (!err && Dot(nt, d) > 1e-11) err = pf::BodyReverseOrientation(toSheet.tag);
    if (err) return Mapped(err);
    watch.StopTool();
    watch.StartBoolean();

    // Each sheet keeps the part of the tool in front of it: between the planes.
    std::vector<int> bodies;
    // Parallel sheets do not cross, so one boolean takes both. Tilted ones may cross each other
    // and are applied one after the other.
    if (pf::VectorsParallel(toRec.normal, fromRec.normal) || pf::VectorsParallel(toRec.normal, Negated(fromRec.normal))) {
        int sheets[2] = {fromSheet.tag, toSheet.tag};
        GM_boolean_o10_t cut = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_front, false, true, false);
        err = pf::BodyBoolean(*profileBody, 2, sheets, cut, bodies);
        // The boolean has consumed the sheets, so their owners must let go of the tags. The
        // accepted warning counts as success.
        if (err == 0 || err == GM_ERR_bool_accepted) fromSheet.tag = toSheet.tag = 0;
    } else {
        GM_boolean_o10_t cut = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_front, true, true, false);
        err = pf::BodyBoolean(*profileBody, 1, &fromSheet.tag, cut, bodies);
        // The second cut works on what the first one left and runs only if that succeeded or gave
        // the accepted warning.
        if (err == 0 || err == GM_ERR_bool_accepted) err = pf::BodyBoolean(*profileBody, 1, &toSheet.tag, cut, bodies);
    }
    if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    watch.StopBoolean();
    watch.StartTool();
    if (treat) {
        std::vector<int> labelled;
        err = pf::AskLabelledEntities(*profileBody, kLabelTreatedSideFace, labelled);
        if (err) return Mapped(err);
        pf::AskLabelledEntity(*profileBody, kLabelTreatedSideFace);
        int r = AddTreatment(*profileBody, labelled, profilePlane, 2, startTreatment, endTreatment, &profileFrame);
        // Done before the result of the treatment is looked at, so a failed treatment also leaves
        // no borrowed tag in the records. Clearing the tag keeps the destructor from deleting the
        // copy a second time.
        if (crownCopy.tag) {
            pf::DeleteIfAlive(crownCopy.tag);
            crownCopy.tag = 0;
            if (startTreatment) startTreatment->crown.overrideBody = 0;
            if (endTreatment) endTreatment->crown.overrideBody = 0;
        }
        if (r) return r;
    }
    watch.StopTool();
    watch.LogTimes();
    return 0;
}

// The imprint check of the plane-to-plane boolean: nothing tracked, or the
// bodies do not meet.
extern "C" int CheckImprintResult(int isOpen, int isProtrusion, int imprintResult, xp::TrackPairs* pairs) {
    (void)isOpen;
    // A single tracked vertex is enough for the bodies to count as meeting. The accepted warning
    // counts as a miss even when something was tracked.
    const bool none = pairs->targetEdges.empty() && pairs->targetVertices.empty();
    if (none || imprintResult == GM_ERR_bool_accepted) return isProtrusion ? kFeToolMissesProtrusion : kFeToolMissesCut;
    return 0;
}

// The tool faces the boolean keeps.
extern "C" int SelectToolFacesByExtent(int isOpen, int isProtrusion, int k, int extentCode,
                                       xp::BooleanResults* results, std::vector<int>* faces) {
    (void)isOpen;
    faces->clear();
    // The list is emptied first, so faces left in it by the caller cannot hide an empty selection,
    // which is reported as a tool that misses the part.
    int err = isProtrusion ? SelectProtrusionFaces(*results, extentCode, k != 0, *faces)
                           : SelectExtentFaces(*results, extentCode, k != 0, *faces, false);
    if (err) return Mapped(err);
    if (faces->empty()) return isProtrusion ? kFeToolMissesProtrusion : kFeToolMissesCut;
    return 0;
}

// The boolean's warning 5072 is success.
extern "C" int AcceptBooleanWarning(int* result, void*, void*) {
    // The verdict goes back through *result; the return value is 0 in either case.
    if (*result == GM_ERR_bool_accepted) *result = 0;
    return 0;
}

namespace {

using ImprintCheck = int (*)(int, int, int, xp::TrackPairs*);
using FaceSelection = int (*)(int, int, int, int, xp::BooleanResults*, std::vector<int>*);
using BooleanCheck = int (*)(int*, void*, void*);

}  // namespace

// Combines the tool with the part in one of two ways. A closed tool with a finite or from-to
// extent goes through a plain body boolean. Otherwise the bodies are imprinted on each other, the
// tool faces to use are selected, and a face boolean is made with the tracked matches. The three
// callbacks judge the imprint, the selection and the boolean's result.
extern "C" int FromRPToRPBoolean(int featureId, int* targetBody, int* profileBody, int isProtrusion, int isOpen,
                                 int k, int extentCode, int selectionFlag, ImprintCheck imprintCheck,
                                 FaceSelection faceSelection, BooleanCheck booleanCheck, int* featureError) {
    const int function = isProtrusion ? kBoolUnite : kBoolSubtract;
    if (!isOpen && (extentCode == kExtentFinite || extentCode == kExtentFromTo)) {
        if (int q = ClosedToolChangesNothing(*profileBody, *targetBody, isProtrusion != 0)) return q;
        bool several = false;
        // Asked before the boolean, because afterwards the two bodies no longer exist as they
        // were.
        const int cls = ClassifyBodyContainment(*profileBody, *targetBody, &several);
        int err = xp::BooleanBodies(profileBody, targetBody, function, nullptr);
        if (err) return Mapped(err);
        // A cut that separates the part is a warning: the code is posted through featureError,
        // which may be null, and the call still returns 0.
        if (!isProtrusion && cls == 2 && several && featureError) *featureError = kFeSeparated;
        int c = 0;
        // A dead target tag after the boolean means that no material of the part was left.
        if (pf::AskClass(*targetBody, &c) == GM_ERR_bad_tag) return kFeRemovedAll;
        return 0;
    }
    xp::TrackPairs pairs;
    bool accepted = false;
    int r = xp::ImprintBodiesTracked(*targetBody, *profileBody, &pairs, &accepted);
    int q = imprintCheck(isOpen, isProtrusion, r, &pairs);
    // A cut without a usable imprint can still divide the part. Containment class 2 with several
    // set is therefore handed to SubtractSeparating, and the rest is reported as a miss.
    if (q == kFeToolMissesCut) {
        bool several = false;
        if (!isProtrusion && ClassifyBodyContainment(*profileBody, *targetBody, &several) == 2 && several)
            return SubtractSeparating(targetBody, profileBody, featureError);
        return kFeToolMissesCut;
    }
    if (q) return q;
    int err = FixTrackedSheetMetalEntities(pairs);
    xp::BooleanResults results;
    if (!err) err = xp::ImprintToolEdges(*targetBody, *profileBody, pairs, function, &results);
    if (err) return Mapped(err);
    std::vector<int> selected;
    q = faceSelection(isOpen, isProtrusion, k, extentCode, &results, &selected);
    if (q) return q;
    std::vector<int> targetFaces, toolFaces;
    err = AskBooleanFaces(*targetBody, *profileBody, targetFaces, toolFaces);
    if (err) return Mapped(err);
    // Without tracked pairs there is nothing to match, so containment decides: class 0 reports the
    // part as removed, class 1 a miss, and a separating cut has its own path. What remains returns
    // 0 without a boolean.
    if (pairs.targetEdges.empty() && pairs.targetVertices.empty()) {
        bool several = false;
        const int cls = ClassifyBodyContainment(*profileBody, *targetBody, &several);
        if (cls == 0) return kFeRemovedAll;
        if (cls == 1) return kFeToolMissesCut;
        if (!isProtrusion && cls == 2 && several) return SubtractSeparating(targetBody, profileBody, featureError);
        return 0;
    }
    std::vector<BooleanMatchRecord> matches;
    FillBooleanMatchRecords(pairs, matches);
    xp::FaceBooleanOptions options;
    options.function = function;
    options.selectedFaces = selected;
    // The flag tells whether the selected faces are the ones to include or to exclude. Both calls
    // below pass 1, so the selection is included.
    options.selection = selectionFlag ? GM_boolean_select_include : GM_boolean_select_exclude;
    // The options hold just a pointer to the records, so matches has to outlive the boolean.
    options.matches = &matches;
    options.commonEdgePairs = static_cast<int>(pairs.targetEdges.size());
    options.relax = pf::NamedOption("RELAX_OPTION") != 0;
    err = xp::BodyPostProcess(*profileBody);
    if (err) return Mapped(err);
    std::vector<int> out;
    r = BooleanWithTracking(targetFaces, toolFaces, options, out);
    // Must run before r is tested: it clears the accepted warning in place, which would otherwise
    // be returned as a failure.
    booleanCheck(&r, nullptr, nullptr);
    if (r) return Mapped(r);
    *profileBody = 0;
    err = CheckFeatureEdges(*targetBody, featureId);
    if (!err) err = CleanTrackedSheetMetalBodies(pairs);
    if (err) return Mapped(err);
    return 0;
}

// Builds the tool from the profile wire and applies it to the part. A cutout with a sheet-metal
// option leaves through CutSheetMetalPart; everything else goes through FromRPToRPBoolean and a
// final body check.
extern "C" int QX_from_RP_to_RP(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                ExtentProfilePlane* fromPlane, ExtentProfilePlane* toPlane,
                                ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                                int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId,
                                int featureType, int version, int* featureError, int* rollbackMark,
                                FromToOffsetValues* fromOffset, FromToOffsetValues* toOffset,
                                TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    // A null pointer is passed on as tag 0, so the check runs before either pointer is read
    // directly.
    if (!pf::EntryCheck("QX_from_RP_to_RP")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0}))
        return kFeTarget;
    int isOpen = 0, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    // An open protrusion on a solid part with plain ends adds what lies
    // between the profile, its extensions and the part: over the section the
    // part and profile span before the tool is built.
    int targetType = 0;
    // The part's type is asked last, and a failed query just turns the section check off instead
    // of failing the feature.
    const bool checkSection = isOpen && isProtrusion && !HasTreatment(startTreatment) &&
                              !HasTreatment(endTreatment) && pf::BodyAskType(*targetBody, &targetType) == 0 &&
                              targetType == GM_BODY_type_solid;
    OpenSection section;
    if (checkSection) {
        // The section needs the profile while it is still a wire; the tool builder turns that same
        // body into the tool.
        if (int q = OpenSectionOverPart(*profilePlane, *targetBody, *profileBody, &section)) return q;
    }
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    int r = QX_from_RP_to_RP_tool(profileBody, targetBody, fromPlane, toPlane, fromOffset, toOffset, profilePlane,
                                  isOpen, a, b, *profileFrame, profileSide, isProtrusion, feature, domain, featureId,
                                  featureType, version, startTreatment, endTreatment);
    if (r) return r;
    if (!isProtrusion && sheetMetalOption) {
        // The tool is told extent 13 and no to-next, under any version.
        watch.StopTool();
        watch.StartBoolean();
        return CutSheetMetalPart(targetBody, profileBody, 0, isOpen != 0, profileSide, kExtentFinite, 0,
                                 sheetMetalOption, domain, featureId, rollbackMark, kAnyVersion);
    }
    watch.StopTool();
    if (!pf::GetAttdef(pf::Attdef::Mark) || !pf::GetAttdef(pf::Attdef::TempFace)) return Mapped(99);
    watch.StartBoolean();
    // With the from-to extent, a closed profile takes the plain body boolean and an open one the
    // imprint path.
    r = FromRPToRPBoolean(featureId, targetBody, profileBody, isProtrusion, isOpen, 0, kExtentFromTo, 1,
                          &CheckImprintResult, &SelectToolFacesByExtent, &AcceptBooleanWarning, featureError);
    // Runs only after a successful boolean and compares the changed part with the section taken
    // before the tool was built.
    if (!r && checkSection) r = OpenProtrusionWithinSection(*targetBody, section);
    if (r) return r;
    watch.StopBoolean();
    watch.LogTimes();
    if (!pf::DebugCheckBody(*targetBody, "fromto")) return kFeNamedEntities;
    return 0;
}

namespace tbx {

// Applies a from-to tool that has been built already. The open flag is fixed at 1, so the imprint
// path is taken whatever profile the tool came from.
int OpenFromToBoolean(int featureId, int* targetBody, int* tool, int isProtrusion, int* featureError) {
    if (!pf::GetAttdef(pf::Attdef::Mark) || !pf::GetAttdef(pf::Attdef::TempFace)) return Mapped(99);
    const int r = FromRPToRPBoolean(featureId, targetBody, tool, isProtrusion, 1, 0, kExtentFromTo, 1,
                                    &CheckImprintResult, &SelectToolFacesByExtent, &AcceptBooleanWarning,
                                    featureError);
    if (r) return r;
    if (!pf::DebugCheckBody(*targetBody, "fromto")) return kFeNamedEntities;
    return 0;
}

}  // namespace tbx
