// Functions the parts of the extrusion road call on each other.
#pragma once

#include <climits>
#include <utility>
#include <cmath>

#include <gmkernel/gm_geom.h>

#include "extrude/ExPlatform.h"
#include "frame/InputGuards.h"
#include "extrude/ExtrudeEntries.h"
#include "extrude/ExtrudeRecords.h"
#include "extrude/NestedProfiles.h"

extern "C" {
HRESULT GetFromToOffsetValues(int count, JIDREF* refs, FromToOffsetValues* out);
HRESULT GetTreatmentValues(int count, JIDREF* refs, TreatmentValues* out);
int DeleteAMRMTemporaryAttributes(int body);
int ComputeATPCategory(int profileWire, int profileSide, int addMaterial, int extentCode, ATPSweepKind kind,
                       int side, FromToLimits* limits, int* category);
}

namespace tbx {

// The category number of a test-case journal, from what the wire query told.
// Returns false when the kind and extent have no category.
bool ATPCategory(bool openProfile, int profileSide, int addMaterial, int extentCode, ATPSweepKind kind, int side,
                 const FromToLimits* limits, int* category);

// A route of the dispatcher whose driver is not part of this library yet:
// reports it and gives the feature error posted for it.
int UnavailableRoute(const char* driver);

// Reading of numeric host values. A code is the value's double truncated
// toward zero; a value that is not finite or lies outside the range of int
// is no code: CodeOf answers false and the code is kNoCode, which lies in no
// code set (so every set check refuses it with its own feature error).
inline constexpr int kNoCode = pf::kNoCode;
inline bool CodeOf(double v, int* code) { return pf::CodeOfValue(v, code); }
inline int TruncatedCode(double v) {
    int code = kNoCode;
    CodeOf(v, &code);
    return code;
}
// A length or distance a feature takes: finite and not longer than the
// longest segment of the kernel layer's model box.
inline bool ModelLength(double v) { return std::fabs(v) <= GM_SIZE_DIAGONAL; }
// An angle a feature takes: finite.
inline bool FiniteAngle(double v) { return std::isfinite(v); }

HRESULT DispatchExtentDriver(IUnknown* feature, IUnknown* domain, int addMaterial, int sheetMetal,
                             bool fromSeveral, bool toSeveral, int* targetBody, bool baseFeature,
                             unsigned profileCount, NestedProfileRecord* profiles, void* currentPlane,
                             int extent, int side, int profileSide, int sheetMetalOption, double distance,
                             int secondExtent, int secondSide, double secondDistance,
                             tagGUnitVector* firstDirection, tagGUnitVector* secondDirection,
                             IUnknown* sideValue, IUnknown* secondSideValue, int* featureError,
                             FromToLimits* limits, int fromBody, int toBody, FromToOffsetValues* fromOffset,
                             FromToOffsetValues* toOffset, TreatmentValues* startTreatment,
                             TreatmentValues* endTreatment, int featureType, int featureId, int version);

// Adds to out the side faces the end treatments work on: every face whose
// first name id is not 3 (an unnamed face counts, its id being -1).
void SelectTreatmentFaces(int n, const int* faces, TAG_LIST* out);

// End treatments of a tool's side faces.
int AddTreatment(int toolBody, const std::vector<int>& sideFaces, ExtentProfilePlane* plane, int side,
                 TreatmentValues* start, TreatmentValues* end, ExtentProfileFrame* frame);
inline bool HasTreatment(const TreatmentValues* t) { return t && t->type != kTreatmentNone; }

// Boolean tracking helpers used by the closed-profile builders.
int ClassifyBodyContainment(int tool, int target, bool* severalRegions);
// A closed tool that cannot change a solid target, asked before the boolean:
// 206 for a cutout's tool that shares no volume with it, 215 for a
// protrusion's tool that lies wholly inside it; 0 otherwise (also for a
// tool or target that is no solid, and when the kernel cannot tell).
int ClosedToolChangesNothing(int tool, int target, bool isProtrusion);
// The volume of a solid body, or -1 for a body that is no solid or whose
// volume the kernel cannot give.
double SolidVolume(int body);
// After a face-limited boolean: 206 (cutout) or 215 (protrusion) when the
// target's volume is still the one measured before (SolidVolume), else 0.
int VolumeUnchanged(double before, int target, bool isProtrusion);
// A cutout that separates the target: the tool subtracted, with the
// warning; a feature error or 0.
int SubtractSeparating(int* target, int* tool, int* featureError);
// A cut whose tool meets no edge of the target: 216 when it holds the whole
// target, 206 when it lies outside; inside a target of several regions it is
// subtracted with the warning. A feature error or 0.
int CutMeetingNoEdge(int* target, int* tool, int* featureError);
int CheckFeatureEdges(int body, int featureId);
int MarkEdges(const std::vector<int>& edges, int attdef);
// The profile's edges (into edges), each given MARK; a feature error mapped
// from the kernel's, or 0.
int MarkProfileEdges(int profileBody, std::vector<int>& edges);
int AllRegionsMarked(const xp::BooleanResults& results, int* ok);
int SelectToNextFaces(const xp::BooleanResults& results, bool protrusion, std::vector<int>& faces,
                      int* featureError);
int SelectExtentFaces(const xp::BooleanResults& results, int extentCode, bool keepForces, std::vector<int>& faces,
                      bool singleFaceKeep);
void FillBooleanMatchRecords(const xp::TrackPairs& pairs, std::vector<BooleanMatchRecord>& out);
int BooleanWithTracking(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                        xp::FaceBooleanOptions& options, std::vector<int>& results);
// The faces of the target and of the tool a tracked boolean works on.
int AskBooleanFaces(int target, int tool, std::vector<int>& targetFaces, std::vector<int>& toolFaces);
// Gives the tracked boolean the match records of the imprinted pairs (matches
// must outlive the boolean) and post-processes the tool body.
int PrepareTrackedBoolean(int tool, const xp::TrackPairs& pairs, xp::FaceBooleanOptions& options,
                          std::vector<BooleanMatchRecord>& matches);
// The second try once the part is back at its mark: the faces are asked
// again and the boolean rerun with the options as the caller left them.
int RetryBooleanWithTracking(int target, int tool, std::vector<int>& targetFaces, std::vector<int>& toolFaces,
                             xp::FaceBooleanOptions& options, std::vector<int>& results);
int CleanTrackedSheetMetalBodies(const xp::TrackPairs& pairs);
int FixTrackedSheetMetalEntities(const xp::TrackPairs& pairs);
void JournalBodyFaceSets(int target, int tool, const xp::TrackPairs& pairs, int function, int fence,
                         int checkManifold);
// Open profiles: the protrusion's choice of boolean result groups (all
// faces of each chosen group), the MARK on the side faces swept from marked
// profile edges, the marked edges of a body (948 past capacity), and whether
// an edge of a face carries an attribute of the definition.
int SelectProtrusionFaces(const xp::BooleanResults& results, int extentCode, bool keepForces,
                          std::vector<int>& faces);
int MarkSideFacesOfProfileEdges(const std::vector<int>& edges, const std::vector<int>& sideFaces,
                                const std::vector<int>& sourceEdges);
int CollectMarkedEdges(int body, int capacity, std::vector<int>& edges);
int FaceHasAttributedEdge(int face, int attdef, bool* out);
// Closing off open profiles: the version gates, the outward end tangent at
// a free end vertex, the straightness test of an edge, the curve appenders
// (the curve is consumed: *curve becomes 0), the rest of a circle or
// ellipse, and the chord imprint that keeps the profile region.
bool UseArcProfileSideTest(int featureType, int version);
bool UseMeetTolerance(int featureType, int version);
int GetEndTangentAtVertex(int vertex, tagGUnitVector* tangent, int* edge);
bool IsEdgeStraight(int edge);
int AppendExtensionCurve(IUnknown* domain, int profile, int* curve, const double interval[2], int parentEdge,
                         std::vector<int>& edges, std::vector<int>* faces);
int AppendClosingCurve(IUnknown* domain, int profile, int* curve, const double interval[2], int elementId,
                       int featureId, std::vector<int>& edges, std::vector<int>* faces);
int CloseArcWithRestOfCurve(int* target, int* profileBody, const tagGUnitVector& normal, int edge,
                            const tagGPosition& p1, const tagGPosition& p2, int sideReversed, int curve,
                            int extendsBeyond, IUnknown* domain, int featureId);
int ImprintChordAndKeepProfileFace(int* profileBody, int* curve, const double interval[2], IUnknown* domain,
                                   int featureId);
// Whether an open revolve of this feature type and version tries a failed
// tracked boolean once more, from its rollback mark.
bool RevolveRetries(int featureType, int version);
// Open-profile builders: the sheet-metal edge lines continued across new
// cap faces (3 when a query fails), the planar face of a body holding
// edges' mid points, the imprint of a tool face on a sheet keeping the
// faces with marked edges, and the sheet faces kept off the axis.
int ImprintSheetMetalEdgeLines(int target, int capA, int capB, bool* imprinted);
int FindPlanarFaceContainingEdges(int body, const std::vector<int>& edges, const tagGUnitVector& direction,
                                  bool* found, int* face);
int ImprintAndKeepMarkedFaces(int sheet, int toolFace, IUnknown* domain, int featureId);
int KeepFacesBoundedByAxis(int sheet, const tagGPosition& axisPoint, const tagGUnitVector& axisDirection,
                           IUnknown* domain, int featureId);
// ---- the support face of an open-profile protrusion ----
// The support face and the parallel planar face paired with it in one face
// group of the boolean result (0 when there is none).
struct SupportFaceRecord {
    int supportFace;
    int partnerFace;
};
static_assert(sizeof(SupportFaceRecord) == 8, "two face tags");
// Appends the start and end position of each edge, in order.
int CollectEdgeEndPositions(const std::vector<int>& edges, std::vector<tagGPosition>& positions);
// The face of the second block of face groups on whose edges the profile
// lies (its mid points, and for newer protrusions its end positions too),
// and the faces around it the profile does not cross. 0, 19 or a kernel
// error; no face found leaves the candidates empty.
int FindOpenProfileSupportFace(const xp::BooleanResults& results, const std::vector<tagGPosition>& midPoints,
                               const std::vector<tagGPosition>& endPositions, std::vector<int>& candidates,
                               SupportFaceRecord* record, int featureType, int version);
// One candidate: the tool trimmed by its surface and united with the
// target; several: the face sweep, the tool deleted (*tool becomes 0).
int CompleteOpenProfileProtrusion(int* tool, int* target, const tagGUnitVector& direction, double distance,
                                  const xp::TrackPairs& pairs, const xp::BooleanResults& results,
                                  std::vector<int>& candidates, SupportFaceRecord* record,
                                  const std::vector<tagGPosition>& midPoints, IUnknown* feature, IUnknown* domain,
                                  int featureId, int version, ExtentProfilePlane* plane, int side,
                                  ExtentProfileFrame* frame, TreatmentValues* start, TreatmentValues* end);
// Cuts the tool by a sheet over the surface of each candidate face next to
// the support face. 0, 99 or a kernel error.
int TrimToolByAdjacentFaceSurfaces(int tool, const std::vector<int>& candidates, int supportFace, IUnknown* domain,
                                   int featureId);
// ---- the face sweep ----
int FaceSweepProtrusion(int* tool, SupportFaceRecord* record, const tagGUnitVector& direction, double distance,
                        const std::vector<int>& candidates, IUnknown* feature, IUnknown* domain, int featureId,
                        int version, int targetBody, ExtentProfilePlane* plane, int side, ExtentProfileFrame* frame,
                        TreatmentValues* start, TreatmentValues* end);
int MergeFacePair(SupportFaceRecord* record);
// Links each named edge of the tool to the edge of the face its mid point
// lies on (a PTD attribute); links, when given, receives the pairs (face
// edge, tool edge).
int LinkToolEdgesToFaceEdges(int tool, int face, std::vector<std::pair<int, int>>* links = nullptr);
// neighbourEdges: one slot per candidate (the first edge it shares with the
// face, or 0), then each further shared edge; *count their number.
int CollectNeighbourEdges(int face, const std::vector<int>& candidates, std::vector<int>& neighbourEdges, int* count);
// The surface each lateral takes: its neighbour's, negated (a new copy,
// also appended to negated when given) where their normals oppose.
int OrientNeighbourSurfaces(int n, const int* laterals, const int* neighbours, int* surfaces,
                            std::vector<int>* negated);
int NameFaceSweepFaces(const std::vector<int>& candidates, int baseFace, int k, const int* laterals,
                       const int* sources, IUnknown* domain, int featureId, int targetBody);
// Laterals swept from face edges that a named profile edge of the tool was
// imprinted as are named after that profile edge, as the tool's own side
// faces were: the edges of a face split by the profile may share the
// adjacent-face path (both sides of the split carry the face's names), so
// only the profile tells them apart.
int NameLateralFacesByImprintedProfileEdges(int k, const int* laterals, const int* sources,
                                            const std::vector<std::pair<int, int>>& links, IUnknown* domain,
                                            int featureId, int targetBody);
// The laterals still unnamed whose source edge has no name of its own are
// bound-named by the moniker-table token of the source edge.
int NameLateralFacesByProfileTokens(int k, const int* laterals, const int* sources, int body, IUnknown* feature,
                                    IUnknown* domain, int featureId, int targetBody);
int AttributeEntityToken(int entity, IUnknown* feature, IUnknown* domain, IUnknown* table, int* token);
HRESULT NameLateralFaceByToken(int face, IUnknown* domain, int featureId, int token, int targetBody);
int DeleteFaceSweepAttributes(int body);
// Under debug flag 3, the inputs of the surface replacement written to
// "replace_surfs.txt" in the private diagnostics directory.
int JournalReplaceSurfsInputs(int n, const int* faces, const int* surfaces, double tolerance, bool localCheck);
// Which recorded face groups are nearest to the reference plane (indices).
std::vector<int> ChooseNearestGroups(const std::vector<double>& distances, const std::vector<int>& forced);
// Reading of failure reports of a face boolean (GM_ERR_not_connected, GM_boolean_result_failed).
int ReadFaceBooleanReports(const std::vector<int>& reports, bool analyse);

}  // namespace tbx
