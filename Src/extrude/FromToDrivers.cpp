// From-to drivers: a profile swept between two limits (reference planes,
// faces of the part, construction faces or bodies). Each limit becomes a
// temporary limit sheet, the sheets are offset, the part services sweep the
// profile from one to the other, and the tool is united with or subtracted
// from the part. Sweeps between faces of the part go to the from-to tool
// builders.
#include <algorithm>
#include <vector>

#include <entlist/taglist.h>

#include "extrude/ExPlatform.h"
#include "frame/RecomputeFrame.h"
#include "extrude/FromTo.h"
#include "extrude/SheetMetalCut.h"
#include "frame/TokenAttributes.h"
#include "frame/InputGuards.h"

namespace tbx {
namespace {

// An open profile swept between construction limits is a sheet: it would
// only be imprinted on a solid part, adding or removing nothing (206 for a
// cutout, 215 for a protrusion), where the part would no longer be a solid.
int SheetToolChangesNothing(int tool, int target, bool isProtrusion) {
    int toolType = 0, targetType = 0;
    // Neither query failing counts as a finding: when a body type cannot be read the answer is 0
    // and the boolean is left to report the trouble. A target that is not solid also passes, since
    // a sheet can change it.
    if (pf::BodyAskType(target, &targetType) != 0 || targetType != GM_BODY_type_solid) return 0;
    // A solid tool passes here. With a solid part and a sheet tool, the code falls through to the
    // return below, which picks the protrusion or the cutout error by the flag.
    if (pf::BodyAskType(tool, &toolType) != 0 || toolType == GM_BODY_type_solid) return 0;
    return isProtrusion ? kFeToolMissesProtrusion : kFeToolMissesCut;
}

// An open profile between construction limits on a solid part, with no end
// treatment and no sheet-metal cut, is closed off against the part and cut
// down to the room between the limits.
bool OpenProfileBetweenLimitsOnSolid(bool isOpen, int target, bool isProtrusion, int sheetMetalOption,
                                     const TreatmentValues* start, const TreatmentValues* end) {
    // The sheet-metal option counts for cutouts alone; a protrusion with the option set still
    // qualifies.
    if (!isOpen || (!isProtrusion && sheetMetalOption)) return false;
    // Both records must be present for a treatment to count, the same condition under which
    // Treatments sets its callback. With one record null, the sweep would apply no treatment, so
    // the profile may still take this route.
    if (start && end && (start->type != kTreatmentNone || end->type != kTreatmentNone)) return false;
    int type = 0;
    // A failed type query answers false, which sends the profile to the general sweep instead of
    // stopping the driver.
    return pf::BodyAskType(target, &type) == 0 && type == GM_BODY_type_solid;
}

// Meant for kernel errors. The drivers hand back codes that are already feature errors, such as
// those of the open-profile helpers and of nested drivers, without passing them through here.
int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// A limit sheet the driver made: deleted on every path unless a boolean
// consumed it.
struct LimitSheet {
    // 0 means nothing is owned. Functions that make a sheet write straight into this field, so a
    // sheet made just before a later step fails is still deleted on return.
    int tag = 0;
    LimitSheet() = default;
    // Copying is barred because two owners of one tag would both try to delete it. To hand a sheet
    // on, take the tag out and leave 0 behind, as UnitedFaceSheet does.
    LimitSheet(const LimitSheet&) = delete;
    LimitSheet& operator=(const LimitSheet&) = delete;
    ~LimitSheet() {
        if (tag) pf::DeleteIfAlive(tag);
    }
};

// The test is for exactly 0, with a null record read as no offset. An offset of 1e-9 therefore
// counts as given and selects the limit-sheet route, although OffsetLimitSheets then leaves the
// sheet where it is.
bool OffsetGiven(const FromToOffsetValues* o) { return o && o->offset != 0.0; }

// The treatment callback and its context, when both records are given.
struct Treatments {
    // The sweep receives a raw pointer to this member, so the Treatments object has to stay alive,
    // and in place, until the sweep returns. The drivers keep it as a local declared before the
    // call.
    TreatmentCallbackData data{};
    pf::ExtrudeCallback callback = nullptr;
    void* context = nullptr;
    Treatments(ExtentProfilePlane* plane, ExtentProfileFrame* frame, TreatmentValues* start, TreatmentValues* end) {
        // With either record missing, callback and context stay null and the sweep runs without
        // treatments.
        if (!start || !end) return;
        data = TreatmentCallbackData{plane, frame, 2, start, end};
        callback = &TreatmentCallback;
        // The context points into this same object, so a copy would carry a pointer to the data of
        // the one it was copied from.
        context = &data;
    }
};

// The box of the target extended by the box of the profile.
int TargetAndProfileBox(int target, int profile, GM_box_t* box) {
    GM_box_t a{}, b{};
    // Both boxes are read before anything is written, so on an error the caller's box is left as
    // it was.
    int err = pf::BodyFindBox(target, &a);
    if (!err) err = pf::BodyFindBox(profile, &b);
    if (err) return err;
    // The first three coordinates are the low corner and the last three the high corner. A target
    // spanning 0 to 10 in x and a profile spanning 8 to 15 give coord[0] = 0 and coord[3] = 15.
    for (int i = 0; i < 3; ++i) {
        box->coord[i] = std::min(a.coord[i], b.coord[i]);
        box->coord[i + 3] = std::max(a.coord[i + 3], b.coord[i + 3]);
    }
    return 0;
}

int FirstFace(int body, int* face) {
    std::vector<int> faces;
    int err = pf::BodyAskFaces(body, faces);
    // A failed query leaves *face untouched, while a body without faces sets it to 0 and is
    // reported as a bad argument. The caller can use *face after a return of 0.
    if (err) return err;
    *face = faces.empty() ? 0 : faces[0];
    return faces.empty() ? GM_ERR_bad_argument : 0;
}

// Every sheet-metal cut of the from-to drivers is told extent 13 and no
// to-next, under any version.
constexpr unsigned kAnyVersion = ~0u;

// The sheet-metal cut of a cutout by the swept tool (the tool goes when the
// cut ends).
int SheetMetalCut(int* target, int* tool, bool isOpen, int profileSide, int sheetMetalOption, IUnknown* domain,
                  int featureId, int* rollbackMark) {
    // kAnyVersion has all bits set, the same value as an unset version read as unsigned, so a
    // VersionAtLeast test on it holds for any threshold. The result goes back to the drivers'
    // callers unmapped.
    return CutSheetMetalPart(target, tool, 0, isOpen, profileSide, kExtentFinite, 0, sheetMetalOption, domain,
                             featureId, rollbackMark, kAnyVersion);
}

// One face sheet per face of the list, united into one (FuBodyBoolean2);
// each face sheet's inner loops are cleaned before the union when
// cleanEach, else the union's once.
int UnitedFaceSheet(const std::vector<int>& faces, int featureType, int version, bool cleanEach, LimitSheet* out) {
    // An empty list is refused up front, because the cleaning after the loop needs a sheet in
    // out->tag.
    if (faces.empty()) return GM_ERR_bad_argument;
    for (size_t i = 0; i < faces.size(); ++i) {
        // Scoped to one pass of the loop, so the face's sheet is cleaned up at the end of the pass
        // or on an early return, unless its tag has been moved out.
        LimitSheet sheet;
        int err = pf::KernelFaceMakeSheetBody({faces[i]}, &sheet.tag);
        // Cleaning here treats the loops of the single face before its sheet meets the others.
        // Cleaning after the union instead sees the loops the united sheet ends up with, so the
        // two orders can give different sheets.
        if (!err && cleanEach) err = DeleteInnerLoopsOfLimitSheet(featureType, version, sheet.tag);
        if (err) return err;
        if (i == 0) {
            // The first sheet becomes the union's target, and zeroing the local tag keeps the
            // destructor from deleting it. For faces A, B and C, the sheet of A is moved to out,
            // then those of B and C are united into it in turn.
            out->tag = std::exchange(sheet.tag, 0);
            continue;
        }
        GM_boolean_o10_t unite = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
        err = pf::BodyBoolean2(out->tag, 1, &sheet.tag, unite);
        // GM_ERR_bool_accepted is let through as success. On a real error out keeps the partial
        // union, which the caller's LimitSheet deletes.
        if (err && err != GM_ERR_bool_accepted) return err;
    }
    return cleanEach ? 0 : DeleteInnerLoopsOfLimitSheet(featureType, version, out->tag);
}

int FaceSheet(int face, int featureType, int version, LimitSheet* out) {
    // The tag is stored before the cleaning runs, so when the cleaning fails the caller's
    // LimitSheet still owns the sheet and removes it.
    int err = pf::KernelFaceMakeSheetBody({face}, &out->tag);
    if (!err) err = DeleteInnerLoopsOfLimitSheet(featureType, version, out->tag);
    return err;
}

// A tool built and booleaned: the target's feature edges are checked, timed
// with the boolean, before the result is given back.
int CheckedResult(int result, int targetBody, int featureId, pf::ToolBooleanStopWatch& watch) {
    // A failure from the builder or nested driver passes through unchanged, and the edges of the
    // part are not looked at. A failed edge check is mapped here and leaves the times unlogged.
    if (result == 0) {
        watch.StartBoolean();
        int err = CheckFeatureEdges(targetBody, featureId);
        if (err) return Mapped(err);
        watch.StopBoolean();
        watch.LogTimes();
    }
    return result;
}

}  // namespace
}  // namespace tbx

using namespace tbx;

// Both limits become temporary sheets, the sheets are offset, and one of two routes follows: an
// open profile that qualifies is closed off and cut to the room between them, while the rest are
// swept from sheet to sheet. The sweep turns *profileBody from the wire into the tool, which is
// then joined to or taken from *targetBody. The plane and face drivers end here too once they have
// made sheets of their limits.
extern "C" int QX_FromCSGToCSG(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                               int* firstLimit, int* secondLimit, ExtentProfilePlane* profilePlane,
                               int profileSide, int isProtrusion, int sheetMetalOption, IUnknown* feature,
                               IUnknown* domain, int featureId, int* rollbackMark, int* featureError,
                               int featureType, int version, FromToOffsetValues* firstOffset,
                               FromToOffsetValues* secondOffset, TreatmentValues* startTreatment,
                               TreatmentValues* endTreatment) {
    // Null pointers are entered as 0, so building the list never dereferences one. The code after
    // the check dereferences these pointers freely.
    if (!pf::EntryCheck("QX_FromCSGToCSG")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0,
                        firstLimit ? *firstLimit : 0, secondLimit ? *secondLimit : 0}))
        return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    const int b1 = pf::GetOwningBody(*firstLimit), b2 = pf::GetOwningBody(*secondLimit);
    // True when both limits have an owning body and it is the same one. The b1 test keeps two
    // limits with no owner, 0 and 0, from counting as a match.
    const bool sameBody = b1 && b1 == b2;
    int isOpen = 0, a = 0, b = 0;
    // This has to be asked while *profileBody is still the wire, since the sweep replaces it by
    // the tool. For an open profile, a and b are passed on as the two vertices the open tool
    // builder needs.
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    LimitSheet s1, s2;
    err = MakeLimitSheetBody(*firstLimit, &s1.tag, domain, featureId, featureType, version, *targetBody, sameBody);
    if (!err)
        err = MakeLimitSheetBody(*secondLimit, &s2.tag, domain, featureId, featureType, version, *targetBody,
                                 sameBody);
    // The offsets move the temporary sheets, so the limits the user picked stay where they are.
    // Both sheets must exist by now, as one call offsets the pair.
    if (!err) err = OffsetLimitSheets(firstOffset, secondOffset, &s1.tag, &s2.tag);
    if (err) return Mapped(err);
    if (OpenProfileBetweenLimitsOnSolid(isOpen != 0, *targetBody, isProtrusion != 0, sheetMetalOption,
                                        startTreatment, endTreatment)) {
        OpenSection section;
        // On success *profileBody holds the finished tool, and section tells which room it was cut
        // to. The section is needed again after the boolean.
        int q = OpenToolBetweenLimitSheets(targetBody, profileBody, a, b, profileFrame, profilePlane, s1.tag, s2.tag,
                                           profileSide, isProtrusion, domain, featureId, featureError, &section);
        if (q) return q;
        watch.StopTool();
        watch.StartBoolean();
        q = OpenFromToBoolean(featureId, targetBody, profileBody, isProtrusion, featureError);
        // Runs after the union because it judges the part as it has grown. A cutout removes
        // material and needs no such test.
        if (!q && isProtrusion) q = OpenProtrusionWithinSection(*targetBody, section);
        if (q) return q;
        watch.StopBoolean();
        watch.LogTimes();
        return 0;
    }
    Treatments treatments(profilePlane, profileFrame, startTreatment, endTreatment);
    // The sheets are handed over by address along with the profile plane's normal as the sweep's
    // direction reference, and *profileBody comes back as the tool. The sweep's code is a kernel
    // error, so it is mapped.
    err = pf::ExtrudeFromTo(targetBody, profileBody, profileFrame, &s1.tag, &s2.tag, &profilePlane->normal,
                            profileSide, isProtrusion, domain, featureId, featureError, 1, treatments.callback,
                            treatments.context);
    if (err) return Mapped(err);
    watch.StopTool();
    watch.StartBoolean();
    // A sheet-metal cutout ends here: the cut does its own boolean and disposes of the tool, so
    // neither the tests below nor the ordinary subtraction may follow.
    if (!isProtrusion && sheetMetalOption)
        return SheetMetalCut(targetBody, profileBody, isOpen != 0, profileSide, sheetMetalOption, domain, featureId,
                             rollbackMark);
    // Both tests need the tool and the untouched part, so they come before the boolean. Either
    // refusal leaves the part unchanged and the tool still in *profileBody for the caller.
    if (int q = ClosedToolChangesNothing(*profileBody, *targetBody, isProtrusion != 0)) return q;
    if (int q = SheetToolChangesNothing(*profileBody, *targetBody, isProtrusion != 0)) return q;
    GM_boolean_o10_t options = pf::BodyBooleanOptions(isProtrusion ? GM_boolean_unite : GM_boolean_subtract,
                                                      GM_boolean_keep_both, true, true, false);
    std::vector<int> results;
    // Called while the tool and the part both still exist as separate bodies, just before the
    // boolean joins them.
    xp::DeclareBooleanReach(*profileBody, *targetBody);
    err = pf::BodyBoolean(*targetBody, 1, profileBody, options, results);
    // An accepted boolean counts as success. The caller's tool tag is cleared after this test, so
    // on a real failure *profileBody still names the tool.
    if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    *profileBody = 0;
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

// Turns the reference plane into a finite sheet and hands that sheet's face to QX_FromCSGToCSG as
// an ordinary second limit. Offsets, treatments and the boolean are then handled there.
extern "C" int QX_FromCSGToRP(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame, int* firstLimit,
                              ExtentProfilePlane* plane, ExtentProfilePlane* profilePlane, int profileSide,
                              int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                              int featureId, int* rollbackMark, int* featureError, int featureType, int version,
                              FromToOffsetValues* firstOffset, FromToOffsetValues* secondOffset,
                              TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_FromCSGToRP")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0,
                        firstLimit ? *firstLimit : 0}))
        return kFeTarget;
    GM_box_t box{};
    // Owns the plane's sheet for the whole nested call. The nested driver builds its own limit
    // sheet from the face, so this one must live until that call returns and is deleted
    // afterwards.
    LimitSheet covering;
    int face = 0;
    // The box takes in the part as well as the profile, so that the finite sheet spans the plane
    // wherever either of them lies over it.
    int err = TargetAndProfileBox(*targetBody, *profileBody, &box);
    if (!err) err = pf::MakeSheetCoveringBox(plane, box, &covering.tag);
    if (!err) err = FirstFace(covering.tag, &face);
    if (err) return Mapped(err);
    // Already a feature error code: passed on as it is.
    return QX_FromCSGToCSG(targetBody, profileBody, profileFrame, firstLimit, &face, profilePlane, profileSide,
                           isProtrusion, sheetMetalOption, feature, domain, featureId, rollbackMark, featureError,
                           featureType, version, firstOffset, secondOffset, startTreatment, endTreatment);
}

// The second limit is a face of the part. Without offsets the sweep runs right up to that face,
// and a boolean on chosen faces follows; with an offset the face is first copied into a sheet that
// can move, and the work goes to QX_FromCSGToCSG.
extern "C" int QX_FromCSGToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                int* firstLimit, int* face, ExtentProfilePlane* profilePlane, int profileSide,
                                int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                                int featureId, int* rollbackMark, int* featureError, int featureType, int version,
                                FromToOffsetValues* firstOffset, FromToOffsetValues* secondOffset,
                                TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_FromCSGToFace")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0,
                        firstLimit ? *firstLimit : 0, face ? *face : 0}))
        return kFeTarget;
    // Sheet-metal cutouts are refused before anything is made. From here on, a set option can only
    // come with a protrusion, where it has no effect.
    if (!isProtrusion && sheetMetalOption) return kFeNamedEntities;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    int isOpen = 0, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    if (err) return Mapped(err);
    LimitSheet cs;
    err = MakeLimitSheetBody(*firstLimit, &cs.tag, domain, featureId, featureType, version, *targetBody, false);
    if (err) return Mapped(err);
    // The boolean below works on a face, so a tag of another class is refused before the sweep.
    if (!pf::IsOfClass(*face, GM_CLASS_face)) return kFeNamedEntities;
    // An offset moves the limit itself, and a face of the part cannot be moved without changing
    // the part. One offset being nonzero is enough to take this route, since the nested driver
    // offsets both sheets together.
    if (OffsetGiven(firstOffset) || OffsetGiven(secondOffset)) {
        LimitSheet fs;
        err = FaceSheet(*face, featureType, version, &fs);
        if (err) return Mapped(err);
        return QX_FromCSGToCSG(targetBody, profileBody, profileFrame, &cs.tag, &fs.tag, profilePlane, profileSide,
                               isProtrusion, sheetMetalOption, feature, domain, featureId, rollbackMark,
                               featureError, featureType, version, firstOffset, secondOffset, startTreatment,
                               endTreatment);
    }
    Treatments treatments(profilePlane, profileFrame, startTreatment, endTreatment);
    // The face itself goes in as the second limit, in place of a sheet, while the first limit is
    // still the temporary sheet.
    err = pf::ExtrudeFromTo(targetBody, profileBody, profileFrame, &cs.tag, face, &profilePlane->normal,
                            profileSide, isProtrusion, domain, featureId, featureError, 1, treatments.callback,
                            treatments.context);
    if (err) return Mapped(err);
    watch.StopTool();
    watch.StartBoolean();
    if (int q = ClosedToolChangesNothing(*profileBody, *targetBody, isProtrusion != 0)) return q;
    if (int q = SheetToolChangesNothing(*profileBody, *targetBody, isProtrusion != 0)) return q;
    std::vector<int> toolFaces;
    // Asked after the sweep, so these are the faces of the tool and not of the profile.
    err = pf::BodyAskFaces(*profileBody, toolFaces);
    if (err) return Mapped(err);
    int marked = 0;
    const int temp = pf::GetAttdef(pf::Attdef::TempFace);
    // The sweep's tool may have a face carrying the temporary mark. If one is found it is named in
    // the options below with the exclude selection; if none is, or the attribute is not defined,
    // marked stays 0 and the selection is left as it was.
    if (temp) pf::EntitiesCarryAttribute(toolFaces, temp, &marked);
    xp::FaceBooleanOptions options;
    options.function = isProtrusion ? GM_boolean_unite : GM_boolean_subtract;
    options.selection = GM_boolean_select_exclude;
    if (marked) options.selectedFaces = {marked};
    options.notSheetMetal = true;
    std::vector<int> out;
    // The part's side of the boolean is given by the limit face, and the tool's side by all of its
    // faces.
    err = BooleanWithTracking({*face}, toolFaces, options, out);
    if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    *profileBody = 0;
    watch.StopBoolean();
    watch.LogTimes();
    return 0;
}

// Picks one of three routes. A sheet-metal cutout sweeps between copies of the faces and leaves
// the rest to the sheet-metal cut. Without offsets the open or closed builder works with the faces
// themselves. With an offset the faces are copied to sheets for QX_FromCSGToCSG. The last two
// routes end in the check of the part's edges.
extern "C" int QX_FromFaceToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                 int* fromFace, int* toFace, ExtentProfilePlane* profilePlane, int profileSide,
                                 int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                                 int featureId, int featureType, int version, int* rollbackMark, int* featureError,
                                 FromToOffsetValues* fromOffset, FromToOffsetValues* toOffset,
                                 TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_FromFaceToFace")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0,
                        fromFace ? *fromFace : 0, toFace ? *toFace : 0}))
        return kFeTarget;
    // One face as both limits bounds nothing (offsets moving the two limit
    // sheets apart are measured by the sweep).
    if (*fromFace == *toFace && !OffsetGiven(fromOffset) && !OffsetGiven(toOffset)) return kFeNoStopFace;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    // Declared ahead of the routes so that the sheets outlive the sweep or nested driver using
    // them; the route through the builders leaves both at 0.
    LimitSheet s1, s2;
    int result = 0;
    if (!isProtrusion && sheetMetalOption) {
        int isOpen = 0, a = 0, b = 0;
        int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
        if (!err) err = FaceSheet(*fromFace, featureType, version, &s1);
        if (!err) err = FaceSheet(*toFace, featureType, version, &s2);
        if (!err)
            err = pf::ExtrudeFromTo(targetBody, profileBody, profileFrame, &s1.tag, &s2.tag, &profilePlane->normal,
                                    profileSide, 0, domain, featureId, featureError, 1, nullptr, nullptr);
        if (err) return Mapped(err);
        watch.StopTool();
        watch.StartBoolean();
        return SheetMetalCut(targetBody, profileBody, isOpen != 0, profileSide, sheetMetalOption, domain, featureId,
                             rollbackMark);
    }
    // The builders take the faces but no offset records, so this route is open only when neither
    // limit is to move.
    if (!OffsetGiven(fromOffset) && !OffsetGiven(toOffset)) {
        int isOpen = 0, a = 0, b = 0;
        int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
        if (err) return Mapped(err);
        if (isOpen)
            result = QX_from_face_to_face_open(targetBody, profileBody, a, b, profileFrame, fromFace, toFace,
                                               profilePlane, profileSide, isProtrusion, domain, featureId,
                                               startTreatment, endTreatment);
        else
            result = QX_from_face_to_face_closed(targetBody, profileBody, profileFrame, fromFace, toFace,
                                                 profilePlane, profileSide, isProtrusion, domain, featureId,
                                                 startTreatment, endTreatment);
        // The builder's code is already a feature error and returns at once, so the body check
        // below sees a part the builder has finished with.
        if (result) return result;
        watch.StopTool();
        if (!pf::DebugCheckBody(*targetBody, "fromto")) return kFeNamedEntities;
    } else {
        int err = FaceSheet(*fromFace, featureType, version, &s1);
        if (!err) err = FaceSheet(*toFace, featureType, version, &s2);
        if (err) return Mapped(err);
        result = QX_FromCSGToCSG(targetBody, profileBody, profileFrame, &s1.tag, &s2.tag, profilePlane,
                                 profileSide, isProtrusion, sheetMetalOption, feature, domain, featureId,
                                 rollbackMark, featureError, featureType, version, fromOffset, toOffset,
                                 startTreatment, endTreatment);
    }
    return CheckedResult(result, *targetBody, featureId, watch);
}

// Follows the same three routes as QX_FromFaceToFace, with a sheet covering the plane in place of
// the first face. The second limit is a list of faces, which the sheet routes unite into one sheet
// so that the sweep has a single body to stop at.
extern "C" int QX_FromPlaneToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                  ExtentProfilePlane* plane, TAG_LIST* faces, ExtentProfilePlane* profilePlane,
                                  int profileSide, int isProtrusion, int sheetMetalOption, IUnknown* feature,
                                  IUnknown* domain, int featureId, int featureType, int version, int* rollbackMark,
                                  int* featureError, FromToOffsetValues* planeOffset, FromToOffsetValues* faceOffset,
                                  TreatmentValues* startTreatment, TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_FromPlaneToFace")
             .Entities({targetBody ? *targetBody : 0, profileBody ? *profileBody : 0})
             .List(faces))
        return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    // A null list is read as an empty one, and both end in the mapped bad-argument error. Past
    // this point faceList[0] exists.
    const std::vector<int> faceList = faces ? pf::TagsOf(*faces) : std::vector<int>{};
    if (faceList.empty()) return Mapped(GM_ERR_bad_argument);
    LimitSheet bs, fs;
    int result = 0;
    if (!isProtrusion && sheetMetalOption) {
        int isOpen = 0, a = 0, b = 0;
        GM_box_t box{};
        int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
        if (!err) err = TargetAndProfileBox(*targetBody, *profileBody, &box);
        if (!err) err = pf::MakeSheetCoveringBox(plane, box, &bs.tag);
        // Here the inner loops are cleaned once, on the united sheet; the offset route below asks
        // for the cleaning face by face.
        if (!err) err = UnitedFaceSheet(faceList, featureType, version, false, &fs);
        if (!err)
            err = pf::ExtrudeFromTo(targetBody, profileBody, profileFrame, &bs.tag, &fs.tag, &profilePlane->normal,
                                    profileSide, 0, domain, featureId, featureError, 1, nullptr, nullptr);
        if (err) return Mapped(err);
        watch.StopTool();
        watch.StartBoolean();
        return SheetMetalCut(targetBody, profileBody, isOpen != 0, profileSide, sheetMetalOption, domain, featureId,
                             rollbackMark);
    }
    if (!OffsetGiven(planeOffset) && !OffsetGiven(faceOffset)) {
        int isOpen = 0, a = 0, b = 0;
        int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
        if (err) return Mapped(err);
        // The open builder stops at one face, so for a list of A and B it gets A, and the order of
        // the list matters. The closed builder gets the whole list.
        int firstFace = faceList[0];
        if (isOpen)
            result = QX_from_plane_to_face_open(targetBody, profileBody, a, b, profileFrame, plane, &firstFace,
                                                profilePlane, profileSide, isProtrusion, featureType, version, domain,
                                                featureId, startTreatment, endTreatment);
        else
            result = QX_from_plane_to_face_closed(targetBody, profileBody, profileFrame, plane, faces,
                                                  profilePlane, profileSide, isProtrusion, featureError, featureType,
                                                  version, domain, featureId, startTreatment, endTreatment);
        if (result) return result;
        if (!pf::DebugCheckBody(*targetBody, "fromto")) return kFeNamedEntities;
    } else {
        double length = 0.0;
        GM_box_t box{};
        // Called here for the box, which sizes the sheet standing in for the plane.
        int err = pf::AskThroughAllDistanceBox(*profileBody, *targetBody, &length, &box);
        if (!err) err = pf::MakeSheetCoveringBox(plane, box, &bs.tag);
        if (!err) err = UnitedFaceSheet(faceList, featureType, version, true, &fs);
        if (err) return Mapped(err);
        result = QX_FromCSGToCSG(targetBody, profileBody, profileFrame, &bs.tag, &fs.tag, profilePlane,
                                 profileSide, isProtrusion, sheetMetalOption, feature, domain, featureId,
                                 rollbackMark, featureError, featureType, version, planeOffset, faceOffset,
                                 startTreatment, endTreatment);
    }
    watch.StopTool();
    return CheckedResult(result, *targetBody, featureId, watch);
}

namespace {

// One limit of a base from-to extrusion as a sheet.
int BaseLimitSheet(int kind, void* limit, int token, const GM_box_t& profileBox, IUnknown* table,
                   IUnknown* feature, IUnknown* domain, int featureId, int featureType, int version, bool sameBody,
                   int* sheet) {
    // For kind 1 the limit pointer is read as a plane record, and for construction limits as a
    // tag, so kind and pointer have to agree. The sheet is made from a copy of the record, which
    // keeps the caller's plane as it was.
    if (kind == 1) {
        ExtentProfilePlane copy = *static_cast<ExtentProfilePlane*>(limit);
        int err = pf::MakeSheetCoveringBox(&copy, profileBox, sheet);
        if (err) return err;
        // table is non-null for extruded surfaces alone. The token differs for the from and the to
        // plane, which lets the faces of the two sheets be told apart later.
        if (table) return AttributeFromToFaces(*sheet, token, table, feature, domain);
        return 0;
    }
    if (IsConstructionLimit(kind)) {
        const int entity = *static_cast<int*>(limit);
        // The limit entity itself is attributed, with token 0, and this is done before the sheet
        // is made from it.
        if (table) {
            int r = AttributeFromToFaces(entity, 0, table, feature, domain);
            if (r) return r;
        }
        // The target is passed as 0 because a base extrusion has no part yet.
        return MakeLimitSheetBody(entity, sheet, domain, featureId, featureType, version, 0, sameBody);
    }
    // Any other kind of limit is refused, leaving *sheet as it was.
    return 948;
}

}  // namespace

// Sweeps the profile between two limits when there is no part: the limits become sheets, are
// offset and swept between, and the result is left in *profileBody with no boolean after it.
// Extruded surfaces also need the feature's moniker table, and their sweep reports to a callback
// of their own.
extern "C" int QX_base_extrude_from_to(int* profileBody, ExtentProfilePlane* profilePlane,
                                       ExtentProfileFrame* profileFrame, int profileSide, FromToLimits* limits,
                                       FromToOffsetValues* fromOffset, FromToOffsetValues* toOffset,
                                       IUnknown* feature, IUnknown* domain, int featureId, int* featureError,
                                       int featureType, int version, int sweepFlag, TreatmentValues* startTreatment,
                                       TreatmentValues* endTreatment) {
    if (!pf::EntryCheck("QX_base_extrude_from_to").Entities({profileBody ? *profileBody : 0})) return kFeTarget;
    pf::ToolBooleanStopWatch watch(feature);
    watch.StartTool();
    LimitSheet fs, ts;
    ComPtr<IUnknown> table;
    // Common exit for the steps below. The returned value is the code as it came, while the mapped
    // one goes to *featureError, and only if that is still 0, so a code the sweep has already
    // stored there is kept. Times are logged on success alone.
    auto finish = [&](int result) {
        if (result && featureError && *featureError == 0) *featureError = Mapped(result);
        if (!result) watch.LogTimes();
        return result;
    };
    if (!profileBody || !profilePlane || !limits) return finish(GM_ERR_bad_argument);
    int isOpen = 0, a = 0, b = 0;
    int err = xp::WireIsOpen(*profileBody, &isOpen, &a, &b);
    GM_box_t box{};
    if (!err) err = pf::BodyFindBox(*profileBody, &box);
    if (err) return finish(err);
    bool sameBody = false;
    // The kinds are tested before the casts because a plane limit's pointer does not lead to a
    // tag. With a plane or a null on either side, sameBody stays false.
    if (IsConstructionLimit(limits->fromKind) && IsConstructionLimit(limits->toKind) && limits->fromLimit &&
        limits->toLimit) {
        const int b1 = pf::GetOwningBody(*static_cast<int*>(limits->fromLimit));
        sameBody = b1 && b1 == pf::GetOwningBody(*static_cast<int*>(limits->toLimit));
    }
    if (featureType == kTypeExtrudedSurface) {
        HRESULT hr = pf::GetFeatureMonikerTable(domain, feature, table.ReleaseAndGetAddressOf());
        // A call that succeeds but yields no table is treated as a failure too and reported as
        // E_POINTER, since the naming below cannot go on without it.
        if (FAILED(hr) || !table) {
            pf::ReportError(FAILED(hr) ? hr : E_POINTER, "the feature's moniker table is not available", "qxdriver",
                            __LINE__, "QX_base_extrude_from_to");
            return finish(9999);
        }
    }
    int r = BaseLimitSheet(limits->fromKind, limits->fromLimit, kFromPlaneToken, box, table.Get(), feature, domain,
                           featureId, featureType, version, sameBody, &fs.tag);
    if (r) return finish(r);
    r = BaseLimitSheet(limits->toKind, limits->toLimit, kToPlaneToken, box, table.Get(), feature, domain, featureId,
                       featureType, version, sameBody, &ts.tag);
    if (r) return finish(r);
    err = OffsetLimitSheets(fromOffset, toOffset, &fs.tag, &ts.tag);
    if (err) return finish(err);
    Treatments treatments(profilePlane, profileFrame, startTreatment, endTreatment);
    // Links the two callbacks: next leads to the treatment data when treatments were given and is
    // null otherwise. Like the treatment data, this record must outlive the sweep.
    ExtrudedSurfaceCallbackData surface{feature, domain, featureId,
                                        treatments.callback ? &treatments.data : nullptr};
    pf::ExtrudeCallback callback = treatments.callback;
    void* context = treatments.context;
    // The sweep takes a single callback, so for an extruded surface this one replaces the
    // treatment callback, whose data stays within reach through next.
    if (featureType == kTypeExtrudedSurface) {
        callback = &ExtrudedSurfaceFromToCallback;
        context = &surface;
    }
    // The sweep wants the address of a target tag, so a local 0 stands for the absent part. The
    // call is also made as a protrusion, the 1 after profileSide.
    int noTarget = 0;
    err = pf::ExtrudeFromTo(&noTarget, profileBody, profileFrame, &fs.tag, &ts.tag, &profilePlane->normal,
                            profileSide, 1, domain, featureId, featureError, sweepFlag, callback, context);
    if (err) return finish(err);
    // No boolean follows, so the watch goes straight from the tool time to the log in finish.
    watch.StopTool();
    return finish(0);
}
