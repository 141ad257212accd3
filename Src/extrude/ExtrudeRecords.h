// The vocabulary of extruded and revolved features: extent, side and limit
// codes, offset and end-treatment records, the plane and frame records of a
// profile, and the prototypes of the exported extent drivers and tool
// builders. Holes, construction surfaces, vents, ribs and tube ends of other
// subsystems call the drivers with the same records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "extrude/ExCompat.h"

namespace tbx {

// ProfileSide
inline constexpr int kProfileSideLeft = 1;
inline constexpr int kProfileSideRight = 2;
inline constexpr int kProfileSideSeveral = 4;  // the feature has more than one profile

// A limit kind with the value 4 set is a construction limit.
inline constexpr int kLimitNone = 0;
constexpr bool IsConstructionLimit(int kind) { return (kind & 4) != 0; }

// Face labels of from-to limits.
inline constexpr int kLabelFromFace = 6;
inline constexpr int kLabelToFace = 1;

// End treatment types.
inline constexpr int kTreatmentDraft = 173;
inline constexpr int kTreatmentCrown = 174;
inline constexpr int kTreatmentNone = 44;

// Boolean function tokens.
inline constexpr int kBoolUnite = 15903;
inline constexpr int kBoolSubtract = 15902;

// Flags of the finite closed-profile builder, by value.
inline constexpr unsigned kFlagOwnBoolean = 1;
inline constexpr unsigned kFlagMarkSheetEdges = 2;
inline constexpr unsigned kFlagClearFirstBooleanFlag = 4;
inline constexpr unsigned kFlagClashTestOnly = 8;

// Revolve flags, by value.
inline constexpr int kRevolveSecondPass = 1;
inline constexpr int kRevolveOpenProfile = 2;

// Feature error codes of the extrusion road.
inline constexpr int kFeBracket = 11;
inline constexpr int kFeNaming = 12;
inline constexpr int kFeProfileWire = 13;
inline constexpr int kFeNoFeature = 14;
inline constexpr int kFeTarget = 15;
inline constexpr int kFeProfiles = 16;
inline constexpr int kFeNoDistance = 17;
inline constexpr int kFeBadDistance = 18;
inline constexpr int kFeExtentInput = 19;
inline constexpr int kFeExtentCode = 20;
inline constexpr int kFeSideInput = 21;
inline constexpr int kFeSideCode = 22;
inline constexpr int kFeFromLimitInput = 25;
inline constexpr int kFeLimitEntities = 26;
inline constexpr int kFeToLimitInput = 27;
inline constexpr int kFeToLimitEntities = 28;
inline constexpr int kFeFromPlane = 29;
inline constexpr int kFeFromPlaneRecord = 30;
inline constexpr int kFeToPlane = 31;
inline constexpr int kFeToPlaneRecord = 32;
inline constexpr int kFeNoLimit = 48;
inline constexpr int kFeNamedEntities = 51;
inline constexpr int kFeSeparated = 137;  // warning: the cut split the body
inline constexpr int kFeNoStopFace = 204;
inline constexpr int kFeToolMissesCut = 206;
inline constexpr int kFeProfileSideInput = 208;
inline constexpr int kFeProfileSideCode = 209;
inline constexpr int kFeCloseOff = 214;  // an open profile that does not close against the part
inline constexpr int kFeToolMissesProtrusion = 215;
inline constexpr int kFeRemovedAll = 216;
inline constexpr int kFeNothingChosen = 217;
inline constexpr int kFeOpenBaseProfile = 218;
inline constexpr int kFeLimitFrom = 219;
inline constexpr int kFeLimitTo = 220;
inline constexpr int kFeTreatment = 3302;
inline constexpr int kFeTreatmentValues = 3300;
inline constexpr int kFeOffsetValues = 3301;

}  // namespace tbx

// Offset of one from-to limit.
struct FromToOffsetValues {
    double offset = 0.0;  // model units
    int sideCode = 44;    // 1: the limit sheet is offset to the negative side
};
static_assert(sizeof(FromToOffsetValues) == 16);

struct DraftTreatment {
    double angle = 0.0;  // radians
    int directionCode = 44;  // 5 keeps the computed draw direction, others reverse it
};
static_assert(sizeof(DraftTreatment) == 16);

struct CrownTreatment {
    int kind = 0;  // bit flags
    double value = 0.0;
    double secondValue = 0.0;
    int sideCode = 44;
    int secondCode = 44;
    int wireBody = 0;
    int overrideBody = 0;
};
static_assert(sizeof(CrownTreatment) == 40);

// End treatment of one side of an extrusion tool.
struct TreatmentValues {
    int type = 44;  // 173 draft, 174 crown, 44 none
    DraftTreatment draft;
    CrownTreatment crown;
    std::uint8_t reverse = 0;   // profile plane turned by more than pi/2 against the first profile's
    std::uint8_t sideFace = 0;  // side faces to be filtered by their names
};
static_assert(sizeof(TreatmentValues) == 72);
static_assert(offsetof(TreatmentValues, draft) == 8 && offsetof(TreatmentValues, crown) == 24 &&
              offsetof(TreatmentValues, reverse) == 64);

// Plane record of a profile or of a reference plane used as a limit. The plane
// interface may fill data past the flag bytes: the record is 120 bytes long.
struct ExtentProfilePlane {
    tagGPosition origin;
    tagGUnitVector normal;
    tagGUnitVector xDirection;
    int ints[2];
    std::uint8_t flags[2];
    std::uint8_t further[38];
};
static_assert(sizeof(ExtentProfilePlane) == 120);

// Frame record of a profile: its start point and start tangent.
struct ExtentProfileFrame {
    tagGPosition start;
    tagGUnitVector tangent;
    int ints[4];
};
static_assert(sizeof(ExtentProfileFrame) == 64);

// The two limits of a from-to extrusion; each pointer points at a plane
// record, a face tag or a body tag according to its kind.
struct FromToLimits {
    int fromKind = 0;
    void* fromLimit = nullptr;
    int toKind = 0;
    void* toLimit = nullptr;
};

// Context of the treatment callback of the from-to tool maker.
struct TreatmentCallbackData {
    ExtentProfilePlane* plane;
    ExtentProfileFrame* frame;
    int side;  // always 2
    TreatmentValues* start;
    TreatmentValues* end;
};

// Kernel match record of one common entity of an imprint (24 bytes).
struct BooleanMatchRecord {
    int one;
    int targetEntity;
    int toolEntity;
    int matchType;  // 18253
    double tolerance;
};
static_assert(sizeof(BooleanMatchRecord) == 24);

// Test-case journal kinds.
enum ATPSweepKind : int {
    ATPLinear = 0,
    ATPAngular = 1,
    ATP3DSweep = 2,
    ATPBaseLinear = 10,
    ATPBaseAngular = 11,
};

// Axis of a revolved feature as the test-case journal writes it.
struct ATPAxisRecord {
    tagGPosition root;
    tagGUnitVector direction;
};

// Exported extent drivers and tool builders (argument orders are part of the
// exported interface). Each returns a feature error code, 0 on success.
extern "C" {
int QX_finite_linear(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                     ExtentProfileFrame* profileFrame, int side, double distance, int profileSide,
                     int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                     int featureId, int* rollbackMark, int* featureError, int version, int passIndex,
                     TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_infinite_linear(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                       ExtentProfileFrame* profileFrame, int side, int profileSide, int extentCode,
                       int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                       int featureId, int* rollbackMark, int* featureError, int version, int passIndex,
                       TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_finite_revolved(int* targetBody, int* profileBody, tagGUnitVector* unitNormal,
                       ExtentProfileFrame* profileFrame, int side, double angle, int profileSide,
                       tagGPosition* axisPoint, tagGUnitVector* axisDirection, int isProtrusion,
                       IUnknown* feature, IUnknown* domain, int featureId, int* revolveFlags,
                       int featureType, int version, int passIndex);
int QX_base_extrude_finite(int profileBody, double distance, ExtentProfilePlane* profilePlane, int side,
                           IUnknown* feature, IUnknown* domain, int featureId,
                           ExtentProfileFrame* profileFrame, TreatmentValues* startTreatment,
                           TreatmentValues* endTreatment);
int QX_base_revolve_finite(int profileBody, double angle, tagGUnitVector* unitNormal, tagGPosition* axisPoint,
                           tagGUnitVector* axisDirection, int side, IUnknown* feature, IUnknown* domain,
                           int featureId);
int QX_finite_linear_closed(int* targetBody, int* profileBody, double distance, ExtentProfilePlane* profilePlane,
                            tagGUnitVector* direction, ExtentProfileFrame* profileFrame, int profileSide,
                            int isProtrusion, int sheetMetalOption, IUnknown* feature, IUnknown* domain,
                            int featureId, int* featureError, int* rollbackMark, int version, unsigned flags,
                            int passIndex, int* side, TreatmentValues* startTreatment,
                            TreatmentValues* endTreatment);
int QX_infinite_linear_closed(int* targetBody, int* profileBody, ExtentProfilePlane* profilePlane,
                              ExtentProfileFrame* profileFrame, int profileSide, tagGUnitVector direction,
                              int extentCode, int isProtrusion, int sheetMetalOption, int* rollbackMark,
                              int version, int* featureError, IUnknown* feature, IUnknown* domain, int featureId,
                              int passIndex, int* side, TreatmentValues* startTreatment,
                              TreatmentValues* endTreatment);
int QX_finite_revolved_closed(int* targetBody, int* profileBody, tagGUnitVector* unitNormal,
                              tagGUnitVector* direction, ExtentProfileFrame* profileFrame, tagGPosition* axisPoint,
                              tagGUnitVector* axisDirection, double angle, int isProtrusion, IUnknown* feature,
                              IUnknown* domain, int featureId, int* revolveFlags, int featureType, int version,
                              int passIndex);
int QX_linear_open(int* targetBody, int* profileBody, int endVertexA, int endVertexB, double distance,
                   tagGUnitVector* direction, ExtentProfilePlane* profilePlane, ExtentProfileFrame* profileFrame,
                   int side, int profileSide, int extentCode, int isProtrusion, int sheetMetalOption,
                   IUnknown* feature, IUnknown* domain, int featureId, int* rollbackMark, int* featureError,
                   int version, int passIndex, TreatmentValues* startTreatment, TreatmentValues* endTreatment);
int QX_finite_revolved_open(int* targetBody, int* profileBody, int endVertexA, int endVertexB,
                            tagGUnitVector* normal, ExtentProfileFrame* profileFrame, int profileSide,
                            tagGPosition* axisPoint, tagGUnitVector* axisDirection, double angle, int isProtrusion,
                            IUnknown* feature, IUnknown* domain, int featureId, int* revolveFlags, int featureType,
                            int version, int passIndex);
int QX_extend_and_close_off(int targetBody, int* profileBody, int endVertexA, int endVertexB,
                            const tagGUnitVector* planeNormal, const ExtentProfileFrame* profileFrame,
                            int profileSide, int extendsBeyond, int isProtrusion, IUnknown* domain, int featureId,
                            int* closedByExtension, int* sideReversed, int* regionSplit, int* closedProfileCopy);
int QX_FindEdgeMidPoints(int n, const int* edges, double** points);
int QX_Generate_ATP_input(int targetBody, int profileWire, tagGUnitVector* profileNormal,
                          ExtentProfileFrame* profileFrame, int profileSide, int addMaterial, int extentCode,
                          ATPSweepKind kind, int side, double distance, FromToLimits* limits, ATPAxisRecord* axis,
                          char* journalPath, char* targetPath, char* wirePath, int version);
}
