// The platform calls only the extrusion road makes: the part services'
// profile sweeps and extrusion helpers, the tracked face boolean and the
// imprints of the extrusion builders, and the conversions of platform
// planes into the extrusion's plane record. Everything generic comes from
// the platform facade (frame/Platform.h, namespace pf). Each function names
// the platform operation it stands for and returns that operation's status.
#pragma once

#include <string>
#include <vector>

#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"

namespace xp {

// ---- planes ---------------------------------------------------------------------
// The extrusion plane record of a host plane record (copied whole) and of a
// planar face's plane (ints and flags zero).
ExtentProfilePlane ProfilePlaneOf(const HostPlaneRecord& record);
ExtentProfilePlane ProfilePlaneOf(const pf::FacePlane& plane);

// ---- part services of extrusions -----------------------------------------------------
int WireIsOpen(int body, int* isOpen, int* vertexA, int* vertexB);        // QX_WIRE_is_open
int SheetFitGeometry(int body);                                          // QX_SHEET_fit_geometry
int BodyPostProcess(int body);                                           // QX_BODY_post_process
int AskThroughAllDistance(int profile, int target, double* length);      // FsAskThroughAllDistance
int ComputeExtentToTarget(int target, int* profile, int profileSide, ExtentProfileFrame* frame,
                          const tagGUnitVector* normal, const tagGUnitVector* direction, IUnknown* domain,
                          int featureId, int* sideFacesFlag);           // FsComputeExtentToTarget
int CheckProfileAgainstAxis(const tagGPosition* point, const tagGUnitVector* axis, int profile,
                            tagGUnitVector* v);                          // FsCheckProfileAgainstAxis
int AskVertexPosition(int vertex, tagGPosition* p);                      // FsAskVertexPosition
// FsExtrudeProfile: the profile body becomes the swept tool, its faces named
// from the profile; flag 1 marks it for the tracked boolean (KEEP on the start
// cap and the side faces, temporary face on the far cap). With sideData,
// also the profile edge each side face was swept from (its side data).
int ExtrudeProfile(int profile, const tagGUnitVector* direction, double distance, IUnknown* domain, int featureId,
                   int target, int* capA, int* capB, std::vector<int>& sideFaces, int flag, int passIndex,
                   std::vector<int>* sideData = nullptr);
// FsRevolveProfile
int RevolveProfile(int profile, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection, double angle,
                   IUnknown* domain, int featureId, int target, int passIndex);
// The reach of the recompute: the part's box united with the tool's (before
// the boolean that combines them; the booleans below declare it themselves).
void DeclareBooleanReach(int tool, int target);
int BooleanBodies(int* tool, int* target, int function, const std::string* label);   // FsBooleanBodies
int BooleanBodiesGeneral(int* tool, int* target, int function, const std::string& label, IUnknown* domain,
                         int version);                                   // FsBooleanBodiesGeneral
HRESULT AskProfileFrame(const void* geometry, ExtentProfileFrame* frame);  // FsAskProfilePlaneEx(g, f, x, 0)
// The no-effect report to the host: profile ids collected through the
// document (operations 19, 20) and handed to FsUpdateFeatureFaceData.
HRESULT ReportFeatureWithoutEffect(IUnknown* feature, IUnknown* domain, const std::vector<IUnknown*>& profiles,
                                   bool collectProfiles);
// FsCanAcceptStatus(faces before, geometry) gives 0
bool CanAcceptStatus(int facesBefore, const void* geometry);
// FsAskFaceFrame(body, geometry, normal) finds a face
bool FaceFrameFound(int body, const void* geometry, const tagGUnitVector& normal);
void NoteFeatureFallback(IUnknown* feature);                             // FsNoteFeatureFallback

// ---- booleans and imprints of the extrusion builders ------------------------------------
// FuBodyBoolean under the extrusion builders' record: keep both sides,
// imprinted edges removed for a subtract, the result checked with firstFlag.
int BodyBoolean(int target, int* tool, int function, bool firstFlag, std::vector<int>& results);
// FuBodyImprintBody with the imprint option record {3, 1, 0/1, 0, 22780, 22790, 22780, 22790}.
struct ImprintResult {
    std::vector<int> first, second;  // imprinted entities of each body
};
int ImprintBodies(int a, int b, ImprintResult* result);
// Imprint with tracking: the common entities of target and tool.
struct TrackPairs {
    std::vector<int> targetEdges, toolEdges, targetVertices, toolVertices;
};
int ImprintBodiesTracked(int target, int tool, TrackPairs* pairs, bool* accepted5072);
// FuImprintToolEdges: the boolean results of the tracked extrusion boolean:
// the tool's face sets that change the target, the target's face sets inside
// the tool, the tool's other face sets, and the common target edges.
struct FaceGroup {
    std::vector<int> faces;
};
struct BooleanResults {
    std::vector<FaceGroup> first, second, third;
    std::vector<int> newEdges;
};
int ImprintToolEdges(int target, int tool, const TrackPairs& pairs, int function, BooleanResults* results);
// The face boolean of the extrusion builders (FuFaceBoolean, or on the new
// route FuFaceBoolean2) under the version-14 record with its matched-region
// and topology-match records; gives the kernel result, the status token and
// the report codes.
struct FaceBooleanOptions {
    int function = GM_boolean_subtract;
    std::vector<int> selectedFaces;  // matched-region record; empty when cleared
    int selection = GM_boolean_select_include;
    const std::vector<BooleanMatchRecord>* matches = nullptr;  // topology-match record
    int commonEdgePairs = 0;
    bool notSheetMetal = false;
    bool relax = false;
    bool newRoute = false;
};
int FaceBoolean(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                const FaceBooleanOptions& options, int* status, std::vector<int>* reports, std::vector<int>& results);

// ---- sheets of the sheet-metal cut ------------------------------------------------
// GM_FACE_make_sheet_body_near: one sheet of copies of the faces without the
// plane faces' inner loops clear of reachBody; *whole: the sheet of every
// loop too when the kernel's switch asks for both to be compared (else 0).
int FaceMakeSheetBodyNear(const std::vector<int>& faces, int reachBody, int* sheet, int* whole);
// GM_FACE_ask_sheet_near_switch: false when the switch asks for every loop
// (and everything done for far loops) as before.
bool SheetNearLoopsOn();

}  // namespace xp
