// From-to extrusions: limit sheets, the naming of what the sweep copies from
// a limit, the from-to drivers and their tool builders, and the
// plane-to-plane extrusion.
#pragma once

#include <array>
#include <vector>

#include "extrude/ExtrudeInternal.h"

namespace tbx {

// Plane sheets of an extruded construction surface carry these tokens on
// their faces (from limit, to limit).
inline constexpr int kFromPlaneToken = 0x7ffffffe;
inline constexpr int kToPlaneToken = 0x7ffffffd;
// Label of the named faces of a limit sheet made from a construction limit.
inline constexpr int kLabelRemappedLimitFace = 34872398;
// Label of the from-plane sheet's face in the plane-to-face builder.
inline constexpr int kLabelFromPlaneFace = 12;
// Label of the side faces the plane-to-plane tool treats after its cuts.
inline constexpr int kLabelTreatedSideFace = 2345678;
// Feature types the version gates read.
inline constexpr int kTypeProtrusion = 1;
inline constexpr int kTypeCutout = 3;
inline constexpr int kTypeExtrudedSurface = 33;

// A stored version at or above a value; versions compare unsigned, so an
// unset version (-1) counts as the newest.
inline bool VersionAtLeast(int version, unsigned v) { return static_cast<unsigned>(version) >= v; }

// ---- open profiles between construction limits -------------------------------------
// The section an open profile is cut or raised over between construction
// limits: the shadow of the part's and the profile's box on the profile
// plane, in the plane's coordinates (u, v about origin), and the margin the
// room is widened by round it.
struct OpenSection {
    tagGPosition origin{};
    tagGUnitVector normal{}, u{}, v{};
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    double margin = 0.0;
    void Coordinates(const tagGPosition& p, double* a, double* b) const {
        const double d[3] = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
        *a = d[0] * u.x + d[1] * u.y + d[2] * u.z;
        *b = d[0] * v.x + d[1] * v.y + d[2] * v.z;
    }
};
// The section over the part's and the profile's box on the profile plane,
// with its margin. A feature error or 0.
int OpenSectionOverPart(const ExtentProfilePlane& profilePlane, int targetBody, int profileBody,
                        OpenSection* section);
// The tool of an open profile between two limit sheets: the profile closed
// off against the part, swept long through it, and cut down to the room a
// rectangle over the part's and the profile's section sweeps into between
// the sheets. A feature error, 219 when the limits do not bound that room
// (they miss the sweep, coincide, or leave the sweep a way round them);
// section receives the section it was cut down to.
int OpenToolBetweenLimitSheets(int* targetBody, int* profileBody, int vertexA, int vertexB,
                               ExtentProfileFrame* profileFrame, ExtentProfilePlane* profilePlane, int fromSheet,
                               int toSheet, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                               int* featureError, OpenSection* section);
// What an open profile adds between the limits lies between the profile, its
// extensions to the part and the part, so over the section: a part grown
// out towards the room's edges took material from no such region (the
// profile does not close against the part there) and is refused (214). A
// feature error or 0.
int OpenProtrusionWithinSection(int targetBody, const OpenSection& section);
// The boolean of an open profile's from-to tool with the part, as between
// two planes (faces chosen by the marks of the profile's own side faces),
// and the body check after it. A feature error or 0.
int OpenFromToBoolean(int featureId, int* targetBody, int* tool, int isProtrusion, int* featureError);

// ---- limit sheets ----------------------------------------------------------------------
// A sheet standing for a construction limit (a face or a body that is not
// the part); a solid limit becomes its boundary (its solid regions made
// void). Kernel error, unmapped; on failure *sheet is 0.
int MakeLimitSheetBody(int limit, int* sheet, IUnknown* domain, int featureId, int featureType, int version,
                       int target, bool sameBody);
// Removes the inner loops of a limit sheet whose edges are all laminar (the
// holes of the face it was made from), for the versions that do so.
int DeleteInnerLoopsOfLimitSheet(int featureType, int version, int sheet);
bool IsRemovableInnerLoop(int loop);
// Offsets the two limit sheets by their offset records (side code 1
// negates); offsets of at most 1e-8 leave a sheet where it is.
int OffsetLimitSheets(const FromToOffsetValues* from, const FromToOffsetValues* to, int* fromSheet, int* toSheet);
// The version gates of the limit sheets: new naming, old finish of names,
// inner-loop cleaning.
bool LimitSheetNewNaming(int featureType, int version);
bool LimitSheetOldFinish(int featureType, int version);
bool LimitSheetCleansInnerLoops(int featureType, int version);

// ---- naming ------------------------------------------------------------------------------
int RemapCSGMonikers(int sheet, IUnknown* domain, int featureId, int target);
int AttributeFromToFaces(int entity, int token, IUnknown* table, IUnknown* feature, IUnknown* domain);

// Context of ExtrudedSurfaceFromToCallback.
struct ExtrudedSurfaceCallbackData {
    IUnknown* feature;
    IUnknown* domain;
    int featureId;
    TreatmentCallbackData* next;
};

// ---- plane data ------------------------------------------------------------------------------
// The direction and length of the plane-to-plane sweep, measured at the
// marked profile edges: 19 when there is nothing to measure, 219 when the
// two planes meet the sweep at one place (they bound nothing).
int PlaneToPlaneSweepExtent(int profileBody, const tagGUnitVector* normal, const ExtentProfilePlane* fromRec,
                            const ExtentProfilePlane* toRec, double* length, tagGUnitVector* direction);

// ---- open-profile from-to builders ------------------------------------------------------
// The imprinted edges that lie on one limit, with each edge's curve and
// parameter interval.
struct LimitEdgeSet {
    std::vector<int> edges;
    std::vector<int> curves;
    std::vector<std::array<double, 2>> intervals;
};
// The profile frame moved back with the profile to the start of the long
// tool: its start point and the profile plane's unit normal.
struct MovedProfileFrame {
    tagGPosition point;
    tagGUnitVector direction;
};
// Appends the edges of each face to the list (once each). Kernel error.
int AddFaceEdgesToList(const std::vector<int>& faces, std::vector<int>& list);
// The imprinted edges on the limit whose faces carry the attribute: in each
// limit-side face group, the first face carrying it and the group's other
// faces facing the same way along the direction. Kernel error.
int BuildLimitEdgeSet(const xp::BooleanResults& results, int attdef, const tagGUnitVector& direction,
                      LimitEdgeSet* set);
// The first face of each tool face group that lies between the limits
// (and, for a protrusion, over the profile region). Kernel error or 99.
int SelectFacesBetweenLimits(const xp::BooleanResults& results, bool isProtrusion, int closedCopy,
                             const MovedProfileFrame& frame, const LimitEdgeSet& from, const LimitEdgeSet& to,
                             const tagGUnitVector& direction, std::vector<int>& faces);
// Whether a sample projected onto the moved profile plane falls in the
// profile region of the closed profile copy. Kernel error or 948.
int SamplesInProfileRegion(const std::vector<tagGPosition>& samples, int closedCopy, const MovedProfileFrame& frame,
                           bool* inside);
// Whether a sample's line along the direction meets the from limit behind
// it and the to limit ahead (or the reverse); with an empty from set,
// whether it meets the to limit ahead. Kernel error.
int SamplesBetweenLimits(const std::vector<tagGPosition>& samples, const LimitEdgeSet& from,
                         const LimitEdgeSet& to, const tagGUnitVector& direction, bool* between);
// The parameters on the line (within its interval) where it meets the
// set's edges: whether any, and their range (|t| < 1e-8 counts as 0).
int IntersectLineWithEdgeSet(int line, const double interval[2], const LimitEdgeSet& set, bool* hit,
                             double range[2]);

}  // namespace tbx

extern "C" {
// context: the callback data above, as the sweep hands it back.
int ExtrudedSurfaceFromToCallback(void* context, int body, int n, int* faces);
int TreatmentCallback(void* context, int body, int n, int* faces);
int QX_FACE_GetPlaneData(int face, ExtentProfilePlane* out);

int QX_FromCSGToCSG(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame, int* firstLimit,
                    int* secondLimit, ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                    int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId, int* rollbackMark,
                    int* featureError, int featureType, int version, FromToOffsetValues* firstOffset,
                    FromToOffsetValues* secondOffset, TreatmentValues* startTreatment,
                    TreatmentValues* endTreatment);
int QX_FromCSGToRP(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame, int* firstLimit,
                   ExtentProfilePlane* plane, ExtentProfilePlane* profilePlane, int profileSide,
                   int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId,
                   int* rollbackMark, int* featureError, int featureType, int version,
                   FromToOffsetValues* firstOffset, FromToOffsetValues* secondOffset,
                   TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_FromCSGToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame, int* firstLimit,
                     int* face, ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                     int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId, int* rollbackMark,
                     int* featureError, int featureType, int version, FromToOffsetValues* firstOffset,
                     FromToOffsetValues* secondOffset, TreatmentValues* startTreatment,
                     TreatmentValues* endTreatment);
int QX_FromFaceToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame, int* fromFace,
                      int* toFace, ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                      int sheetMetalOption, IUnknown* feature, IUnknown* domain, int featureId, int featureType,
                      int version, int* rollbackMark, int* featureError, FromToOffsetValues* fromOffset,
                      FromToOffsetValues* toOffset, TreatmentValues* startTreatment,
                      TreatmentValues* endTreatment);
int QX_FromPlaneToFace(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                       ExtentProfilePlane* plane, TAG_LIST* faces, ExtentProfilePlane* profilePlane,
                       int profileSide, int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                       int featureId, int featureType, int version, int* rollbackMark, int* featureError,
                       FromToOffsetValues* planeOffset, FromToOffsetValues* faceOffset,
                       TreatmentValues* startTreatment, TreatmentValues* endTreatment);
// profileSide: the material side handed to the sweep; sweepFlag: the int
// handed to FsExtrudeFromTo (the dispatcher passes 1 for both).
int QX_base_extrude_from_to(int* profileBody, ExtentProfilePlane* profilePlane,
                            ExtentProfileFrame* profileFrame, int profileSide, FromToLimits* limits,
                            FromToOffsetValues* fromOffset, FromToOffsetValues* toOffset,
                            IUnknown* feature, IUnknown* domain, int featureId, int* featureError, int featureType,
                            int version, int sweepFlag, TreatmentValues* startTreatment,
                            TreatmentValues* endTreatment);
int QX_from_RP_to_RP(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                     ExtentProfilePlane* fromPlane, ExtentProfilePlane* toPlane,
                     ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion, int sheetMetalOption,
                     IUnknown* feature, IUnknown* domain, int featureId, int featureType, int version,
                     int* featureError, int* rollbackMark, FromToOffsetValues* fromOffset,
                     FromToOffsetValues* toOffset, TreatmentValues* startTreatment,
                     TreatmentValues* endTreatment);
int QX_from_RP_to_RP_tool(int* profileBody, int* targetBody, ExtentProfilePlane* fromPlane,
                          ExtentProfilePlane* toPlane, FromToOffsetValues* fromOffset,
                          FromToOffsetValues* toOffset, ExtentProfilePlane* profilePlane, int isOpen,
                          int vertexA, int vertexB, ExtentProfileFrame profileFrame, int profileSide,
                          int isProtrusion, IUnknown* feature, IUnknown* domain, int featureId, int featureType,
                          int version, TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_from_face_to_face_closed(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                int* fromFace, int* toFace, ExtentProfilePlane* profilePlane, int profileSide,
                                int isProtrusion, IUnknown* domain, int featureId,
                                TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_from_plane_to_face_closed(int* targetBody, int* profileBody, ExtentProfileFrame* profileFrame,
                                 ExtentProfilePlane* fromPlane, TAG_LIST* toFaces,
                                 ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                                 int* featureError, int featureType, int version, IUnknown* domain, int featureId,
                                 TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_from_face_to_face_open(int* targetBody, int* profileBody, int vertexA, int vertexB,
                              ExtentProfileFrame* profileFrame, int* fromFace, int* toFace,
                              ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion, IUnknown* domain,
                              int featureId, TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_from_plane_to_face_open(int* targetBody, int* profileBody, int vertexA, int vertexB,
                               ExtentProfileFrame* profileFrame, ExtentProfilePlane* fromPlane, int* toFace,
                               ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion, int featureType,
                               int version, IUnknown* domain, int featureId, TreatmentValues* startTreatment,
                               TreatmentValues* endTreatment);
int QX_infinite_linear_both_sides(int* targetBody, int* profileBody, tagGUnitVector* normal,
                                  ExtentProfileFrame* profileFrame, int side, int profileSide, int extentCode,
                                  int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                                  int featureId, int* rollbackMark, int version);
}
