// From-to and both-sides tool builders for closed profiles. The tool is
// first made much longer than needed (the long tool, reaching through the
// whole target on both sides of the profile plane); the limits are then
// applied by a face-limited boolean or by cutting the tool with sheets made
// from the limits.
#include <vector>

#include <entlist/taglist.h>

#include "extrude/ExPlatform.h"
#include "frame/RecomputeFrame.h"
#include "extrude/ExMath.h"
#include "extrude/FromTo.h"
#include "extrude/LongTool.h"
#include "extrude/SheetMetalCut.h"

namespace {

using namespace tbx;

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// Kernel code 5072 and 0 are success (the tool was consumed); faces that do
// not meet give 204.
int FinalCode(int r, int* profileBody) {
    // The handle is cleared on success because the boolean has used the tool up. On failure it
    // keeps its value, so the caller still knows the tool's tag.
    if (r == 0 || r == GM_ERR_bool_accepted) {
        *profileBody = 0;
        return 0;
    }
    if (r == GM_ERR_faces_do_not_meet) return kFeNoStopFace;
    return Mapped(r);
}

// The side faces the end treatments work on.
std::vector<int> TreatedSideFaces(const std::vector<int>& sideFaces, bool filter) {
    if (!filter) return sideFaces;
    TAG_LIST list;
    SelectTreatmentFaces(static_cast<int>(sideFaces.size()), sideFaces.data(), &list);
    return pf::TagsOf(list);
}

// Puts the start and end treatments on the long tool. Both value sets must be given: if either is
// null the tool stays as it is and 0 is returned.
int Treat(int tool, const std::vector<int>& sideFaces, bool sideFacesFlag, ExtentProfilePlane* plane,
          ExtentProfileFrame* frame, TreatmentValues* start, TreatmentValues* end) {
    if (!start || !end) return 0;
    // The filter needs both the extent flag and start->sideFace; otherwise all the side faces are
    // treated. The 2 goes in the place where the linear builders pass their side value.
    return AddTreatment(tool, TreatedSideFaces(sideFaces, sideFacesFlag && start->sideFace), plane, 2, start, end,
                        frame);
}

// The extent check of a cutout: whether the side faces to be treated must be
// filtered.
int SideFacesFlag(int isProtrusion, int profileSide, int target, int* profile, ExtentProfileFrame* frame,
                  const tagGUnitVector& normal, IUnknown* domain, int featureId, bool* flag) {
    *flag = false;
    if (isProtrusion || profileSide == kProfileSideSeveral) return 0;
    int f = 0;
    // The plane normal serves as both profile normal and sweep direction. The result is a kernel
    // code the callers have to map, and they must look at it before they use the flag.
    int err = xp::ComputeExtentToTarget(target, profile, profileSide, frame, &normal, &normal, domain, featureId, &f);
    *flag = f != 0;
    return err;
}

// Holds a body made during a build and deletes it on each way out, early error returns included.
// To let the body go, set tag to 0. A boolean may have used the body up while its tag is still
// held, hence DeleteIfAlive. Copying is forbidden because two holders would delete the same tag.
struct OwnedBody {
    int tag = 0;
    OwnedBody() = default;
    OwnedBody(const OwnedBody&) = delete;
    OwnedBody& operator=(const OwnedBody&) = delete;
    ~OwnedBody() {
        if (tag) pf::DeleteIfAlive(tag);
    }
};

}  // namespace

// Sweeps the profile into a long tool, treats its sides, and unites or subtracts just the stretch
// between the two faces. *profileBody changes its meaning on the way: up to MakeLongTool it is the
// profile, which the extent check needs unswept, afterwards the tool, and 0 after a successful
// boolean.
extern "C" int QX_from_face_to_face_closed(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                           int* fromFace, int* toFace, ExtentProfilePlane* profilePlane,
                                           int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                                           TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (*fromFace == *toFace) return kFeNoStopFace;  // one face bounds nothing
    const tagGUnitVector normal = profilePlane->normal;
    bool s = false;
    int err = SideFacesFlag(isProtrusion, profileSide, *targetBody, profileBody, profileFrame, normal, domain,
                            featureId, &s);
    if (err) return Mapped(err);
    double length = 0.0;
    err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
    if (err) return Mapped(err);
    LongToolFaces tool;
    // Doubling the through-all distance leaves room on both sides of the profile plane: a distance
    // of 0.3 asks for a tool of 0.6.
    err = MakeLongTool(*profileBody, normal, 2.0 * length, domain, featureId, *targetBody, 0, &tool);
    if (err) return Mapped(err);
    int r = Treat(*profileBody, tool.sideFaces, s, profilePlane, profileFrame, startTreatment, endTreatment);
    if (r) return r;
    // Only the part of the tool the two limit faces bound is kept: the
    // regions of the caps (beyond the limits) are dropped.
    std::vector<int> toolFaces;
    err = pf::BodyAskFaces(*profileBody, toolFaces);
    if (err) return Mapped(err);
    xp::FaceBooleanOptions options;
    options.function = isProtrusion ? GM_boolean_unite : GM_boolean_subtract;
    options.selection = GM_boolean_select_exclude;
    options.selectedFaces = {tool.capA, tool.capB};
    options.notSheetMetal = true;
    std::vector<int> out;
    // The target is changed in place, so its volume has to be taken before the boolean for the
    // comparison at the end.
    const double before = SolidVolume(*targetBody);
    r = BooleanWithTracking({*fromFace, *toFace}, toolFaces, options, out);
    r = FinalCode(r, profileBody);
    // A boolean can succeed and still leave the volume as it was; VolumeUnchanged decides the
    // result in that case. An error from the boolean itself comes first.
    return r ? r : VolumeUnchanged(before, *targetBody, isProtrusion != 0);
}

// Cuts a long tool at the from plane with a sheet, then limits its other end in one of two ways:
// with labelGate by a sheet made from the to-faces, keeping the labelled piece, otherwise by a
// face-limited boolean. A protrusion whose to-sheet does not split the tool falls back to the
// second way.
extern "C" int QX_from_plane_to_face_closed(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                            ExtentProfilePlane* fromPlane, TAG_LIST* toFaces,
                                            ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                                            int* featureError, int featureType, int version, IUnknown* domain,
                                            int featureId, TreatmentValues* startTreatment,
                                            TreatmentValues* endTreatment) {
    const tagGUnitVector normal = profilePlane->normal;
    const std::vector<int> targets = toFaces ? pf::TagsOf(*toFaces) : std::vector<int>{};
    // A null list and an empty one are refused alike, which also makes targets[0] valid further
    // down.
    if (targets.empty()) return Mapped(GM_ERR_bad_argument);
    const bool gate = ((featureType == 1 || featureType == 3) && VersionAtLeast(version, 10)) ||
                      ((featureType == 33 || featureType == 55) && VersionAtLeast(version, 6));
    // Chooses how the far end is limited: type 3 at version 4 gets the face-limited boolean, at
    // version 5 the sheet cut. Types other than 1 and 3 get the face-limited boolean whatever the
    // version.
    const bool labelGate = (featureType == 1 && VersionAtLeast(version, 4)) ||
                           (featureType == 3 && VersionAtLeast(version, 5));
    bool s = false;
    int err = SideFacesFlag(isProtrusion, profileSide, *targetBody, profileBody, profileFrame, normal, domain,
                            featureId, &s);
    if (err) return Mapped(err);

    double length = 0.0;
    GM_box_t box{};
    OwnedBody fromSheet;
    int f = 0;
    // The box sizes the from sheet, which has to reach right across the tool for the later cut to
    // part it.
    err = pf::AskThroughAllDistanceBox(*profileBody, *targetBody, &length, &box);
    if (!err) err = pf::MakeSheetCoveringBox(fromPlane, box, &fromSheet.tag);
    if (err) return Mapped(err);
    std::vector<int> sheetFaces;
    err = pf::BodyAskFaces(fromSheet.tag, sheetFaces);
    if (!err && sheetFaces.empty()) err = GM_ERR_bad_argument;
    if (err) return Mapped(err);
    f = sheetFaces[0];
    // The label is set before the cut so that the face the sheet leaves on the tool carries it.
    // The piece at the from plane is recognised by it later.
    if (labelGate) {
        if (!pf::GetAttdef(pf::Attdef::Label)) return 3;
        err = pf::SetLabel(f, kLabelFromPlaneFace);
        if (err) return Mapped(err);
    }
    tagGPosition p{};
    tagGUnitVector nf{0, 0, 1};
    err = pf::AskFacePointAndNormal(f, &p, &nf);
    if (err) return Mapped(err);
    if (domain) {
        pf::NameTopCap(domain, f, featureId, *targetBody);
        for (int face : targets) pf::NameBottomCap(domain, face, featureId, *targetBody);
    }
    tagGUnitVector d{0, 0, 0};
    double extra = 0.0;
    // d gives the direction towards the to-faces and extra lengthens the sweep. Just the first
    // to-face is used to work them out.
    err = pf::MakeFromToTool(gate ? 1 : 0, targets[0], fromPlane, &normal, &d, &extra);
    if (err) return Mapped(err);
    LongToolFaces tool;
    err = MakeLongTool(*profileBody, normal, 2.0 * (extra + length), domain, featureId, *targetBody, 0, &tool);
    if (err) return Mapped(err);
    int r = Treat(*profileBody, tool.sideFaces, s, profilePlane, profileFrame, startTreatment, endTreatment);
    if (r) return r;
    pf::DebugCheckBody(*profileBody, "secondarysolid");
    // The cut below keeps the front side of the sheet, so the sheet normal must not point against
    // d. With nf (0,0,1) and d (0,0,-1) the product is -1 and the sheet is turned over; the small
    // tolerance leaves a product of about 0 alone.
    if (Dot(nf, d) < -1e-11) {
        err = pf::BodyReverseOrientation(fromSheet.tag);
        if (err) {
            r = Mapped(err);
            if (featureError) *featureError = r;
            return r;
        }
    }
    // The cut at the from plane keeps the part of the tool towards the faces.
    {
        GM_boolean_o10_t cut = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_front, true, true, false);
        std::vector<int> bodies;
        err = pf::BodyBoolean(*profileBody, 1, &fromSheet.tag, cut, bodies);
        pf::DebugCheckBody(*profileBody, "secondarysolidcut");
        if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    }

    bool faceLimited = !labelGate;
    std::vector<int> limitFaces = targets;
    if (labelGate) {
        OwnedBody toSheet;
        for (size_t i = 0; i < targets.size(); ++i) {
            OwnedBody sheet;
            err = pf::KernelFaceMakeSheetBody({targets[i]}, &sheet.tag);
            if (!err) err = DeleteInnerLoopsOfLimitSheet(featureType, version, sheet.tag);
            if (err) return Mapped(err);
            if (i == 0) {
                // Ownership moves to toSheet. If sheet.tag were not zeroed, its destructor would
                // delete the body at the end of this pass.
                toSheet.tag = std::exchange(sheet.tag, 0);
                continue;
            }
            GM_boolean_o10_t unite = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
            std::vector<int> united;
            err = pf::BodyBoolean(toSheet.tag, 1, &sheet.tag, unite, united);
            if (err && err != GM_ERR_bool_accepted) return Mapped(err);
        }
        pf::DebugCheckBody(toSheet.tag, "ToSheet");
        // The builder's own mark: deleted when the builder returns.
        int partition = 0;
        err = pf::AskPartition(*targetBody, &partition);
        pf::PartitionMark mark;
        if (!err) err = mark.Make(partition);
        if (err) return Mapped(err);
        // Every piece of the cut becomes a body of its own, so that the one
        // at the from plane can be told from the others.
        GM_boolean_o10_t cut = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, true, true);
        std::vector<int> pieces;
        const int tool0 = *profileBody, sheet0 = toSheet.tag;
        int cutErr = pf::BodyBoolean(*profileBody, 1, &toSheet.tag, cut, pieces);
        if (cutErr == GM_ERR_bool_accepted) cutErr = 0;
        // A failed cut or a single piece means the sheet did not part the tool. A protrusion then
        // gets a second chance against the target's own faces; a cutout reports the error or
        // kFeNoStopFace.
        if (isProtrusion && (cutErr || pieces.size() <= 1)) {
            // The faces do not split the tool: back to the mark, and the
            // tool is limited against every face of the target.
            err = mark.Goto();
            if (err) return Mapped(err);
            *profileBody = tool0;
            toSheet.tag = sheet0;  // restored with the mark; deleted on return
            faceLimited = true;
            limitFaces.clear();
            err = pf::BodyAskFaces(*targetBody, limitFaces);
            if (err) return Mapped(err);
        } else {
            if (cutErr) return Mapped(cutErr);
            if (pieces.size() <= 1) return kFeNoStopFace;
            int chosen = 0;
            // A piece whose label query fails counts as unlabelled. If several pieces carry the
            // label, the last one in the list is chosen.
            for (int piece : pieces) {
                std::vector<int> labelled;
                if (pf::AskLabelledEntities(piece, kLabelFromPlaneFace, labelled) == 0 && !labelled.empty())
                    chosen = piece;
            }
            // Only the chosen piece stays: every other piece of the cut is
            // deleted, also when several carry the label.
            for (int piece : pieces)
                if (piece != chosen) pf::DeleteIfAlive(piece);
            if (!chosen) return 3;
            *profileBody = chosen;
            if (int q = ClosedToolChangesNothing(chosen, *targetBody, isProtrusion != 0)) return q;
            GM_boolean_o10_t final = pf::BodyBooleanOptions(isProtrusion ? GM_boolean_unite : GM_boolean_subtract,
                                                            GM_boolean_keep_both, true, true, false);
            std::vector<int> bodies;
            xp::DeclareBooleanReach(*profileBody, *targetBody);
            // The chosen piece is already cut at both ends, so a plain body boolean is enough here
            // and no regions have to be selected.
            r = pf::BodyBoolean(*targetBody, 1, profileBody, final, bodies);
            pf::DebugCheckBody(*targetBody, "solid2afterfacebool");
            return FinalCode(r, profileBody);
        }
    }
    if (faceLimited) {
        // The cap towards the faces bounds the kept part of the tool.
        const int cap = Dot(d, normal) > 1e-11 ? tool.capB : tool.capA;
        std::vector<int> toolFaces;
        err = pf::BodyAskFaces(*profileBody, toolFaces);
        if (err) return Mapped(err);
        xp::FaceBooleanOptions options;
        options.function = isProtrusion ? GM_boolean_unite : GM_boolean_subtract;
        options.selection = GM_boolean_select_exclude;
        // The from-plane cut may have removed the cap. A dead tag must not reach the boolean, so
        // the selection then stays empty.
        if (cap && pf::IsEntity(cap)) options.selectedFaces = {cap};
        options.notSheetMetal = true;
        std::vector<int> out;
        const double before = SolidVolume(*targetBody);
        r = BooleanWithTracking(limitFaces, toolFaces, options, out);
        pf::DebugCheckBody(*targetBody, "solid2afterfacebool");
        r = FinalCode(r, profileBody);
        return r ? r : VolumeUnchanged(before, *targetBody, isProtrusion != 0);
    }
    pf::DebugCheckBody(*targetBody, "solid2afterfacebool");
    return FinalCode(r, profileBody);
}

namespace {

// One half of the both-sides tool: the (closed) profile swept along the
// direction by the length; an open profile's side faces swept from its own
// edges get MARK.
int SweepHalf(int profile, const tagGUnitVector& direction, double length, IUnknown* domain, int featureId,
              int target, bool isOpen, const std::vector<int>& edges, int* capA) {
    int capB = 0;
    std::vector<int> sideFaces, sources;
    int err = pf::ExtrudeProfileWithSources(profile, direction, length, domain, featureId, target, capA, &capB,
                                            sideFaces, sources, 1, 0);
    // Each step runs just when the ones before it succeeded. A closed profile's half is rid of
    // redundant topology; an open one's is left as it is and gets the marks.
    if (!err && isOpen) err = MarkSideFacesOfProfileEdges(edges, sideFaces, sources);
    if (!err && !isOpen) err = pf::TopolDeleteRedundant(profile);
    return err;
}

}  // namespace

// Makes a tool for a sheet-metal cutout that reaches both ways from the profile plane: the profile
// is swept along the normal, a copy of it against the normal, and the two halves are united and
// handed to CutSheetMetalPart. Protrusions, finite extents and ordinary parts are refused before a
// body is made.
extern "C" int QX_infinite_linear_both_sides(int* targetBody, int* profileBody, tagGUnitVector* normal,
                                             ExtentProfileFrame* profileFrame, int side, int profileSide,
                                             int extentCode, int isProtrusion, int sheetMetalOption,
                                             IUnknown* feature, IUnknown* domain, int featureId, int* rollbackMark,
                                             int version) {
    (void)feature;
    int data = 0;
    const bool sheetMetalPart = targetBody && pf::AskSheetMetalBodyData(*targetBody, &data) && data != 0;
    if (!sheetMetalPart || !sheetMetalOption || isProtrusion || extentCode == kExtentFinite) return Mapped(3);
    // The first copy of the profile shows the cut where the sheet lies.
    OwnedBody firstCopy;
    int err = pf::Copy(*profileBody, &firstCopy.tag);
    int isOpen = 0, a = 0, b = 0;
    if (!err) err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    double length = 0.0;
    if (!err) err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
    if (err) return Mapped(err);
    std::vector<int> edges;
    // The marks let the profile's own edges be found again after the close-off, which can add or
    // change edges.
    if (int r = MarkProfileEdges(*profileBody, edges)) return r;
    const int toNext = extentCode == kExtentToNext && side != kSideBoth;
    if (isOpen) {
        int closedByExtension = 0, sideReversed = 0, regionSplit = 0;
        // From here on the profile is closed, while isOpen goes on telling how it came in. It
        // still steers the face marks and the final cut.
        int r = QX_extend_and_close_off(*targetBody, profileBody, a, b, normal, profileFrame, profileSide, 1, 0,
                                        domain, featureId, &closedByExtension, &sideReversed, &regionSplit, nullptr);
        if (r) return r;
        if (closedByExtension && sideReversed) {
            std::vector<int> kept;
            err = CollectMarkedEdges(*profileBody, static_cast<int>(edges.size()), kept);
            if (err) return Mapped(err);
            edges = kept;
        }
    }
    const int tempBody = pf::GetAttdef(pf::Attdef::TempBody);
    if (!tempBody) return Mapped(948);
    // The second half starts from a copy of the (closed) profile.
    OwnedBody second;
    err = pf::Copy(*profileBody, &second.tag);
    std::vector<int> secondEdges;
    // The copy has edge tags of its own, so the list made for the first profile cannot be used for
    // it.
    if (!err && isOpen) err = pf::BodyAskEdges(second.tag, secondEdges);
    int capA = 0, otherCap = 0;
    // Each half gets the full through-all distance: 0.3 along the normal and 0.3 against it make a
    // tool 0.6 long.
    if (!err) err = SweepHalf(*profileBody, *normal, length, domain, featureId, *targetBody, isOpen, edges, &capA);
    std::vector<int> capEdges;
    if (!err && capA) err = pf::FaceAskEdges(capA, capEdges);
    if (!err) err = MarkEdges(capEdges, tempBody);
    if (!err)
        err = SweepHalf(second.tag, Negated(*normal), length, domain, featureId, *targetBody, isOpen, secondEdges,
                        &otherCap);
    if (err) return Mapped(err);
    GM_boolean_o10_t unite = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    err = pf::BodyBoolean2(*profileBody, 1, &second.tag, unite);
    if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    second.tag = 0;  // united into the tool
    if (!pf::DebugCheckBody(*profileBody, "body2")) return kFeNamedEntities;
    // A profile that came in open is cut as a finite extent, with toNext passed beside it.
    // firstCopy lives until this call has returned.
    return CutSheetMetalPart(targetBody, profileBody, firstCopy.tag, isOpen != 0, profileSide,
                             isOpen ? kExtentFinite : extentCode, toNext, sheetMetalOption, domain, featureId,
                             rollbackMark, static_cast<unsigned>(version));
}
