// The lofted protrusion and cutout: the two recompute entries (21 inputs
// each) and the common function of every feature skinned through cross
// sections (lofted protrusion, cutout and surface, the loft-based surface and
// the kernel multi-sweep route), with the codes it reads and the version
// gates of its loft and boolean.
#pragma once

#include <com/com.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include "loft/LoftOptionRules.h"

extern "C" {
HRESULT JMLoftedProtrusionFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* spare);
HRESULT JMLoftedCutoutFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                               IUnknown** propertyCopy, void* spare);

// The common function (39 arguments; lists are a count and an element
// array). Posts one result record on every path; 0 or JM_E_RECOMPUTE_FAILED.
HRESULT JMLoftedProtrusionOrCutoutFunction(
    JIDREF* feature, JIDREF* targetOwner, int sectionCount, JIDREF* sections, int mapCount, JIDREF* maps,
    JIDREF* unused7, JIDREF* startClosure, JIDREF* unused9, JIDREF* unused10, JIDREF* endClosure, JIDREF* unused12,
    JIDREF* unused13, JIDREF* startCondition, int startClampEntityCount, JIDREF* startClampEntities,
    int startClampValueCount, JIDREF* startClampValues, JIDREF* endCondition, int endClampEntityCount,
    JIDREF* endClampEntities, int endClampValueCount, JIDREF* endClampValues, int guideCount, JIDREF* guides,
    JIDREF* startGuideCondition, int startGuideClampEntityCount, JIDREF* startGuideClampEntities,
    int startGuideClampValueCount, JIDREF* startGuideClampValues, JIDREF* endGuideCondition,
    int endGuideClampEntityCount, JIDREF* endGuideClampEntities, int endGuideClampValueCount,
    JIDREF* endGuideClampValues, int booleanFunction, IUnknown* output, JIDREF* faceAttachment,
    GM_BODY_sweep_o6_t* sweepOptions);
}

namespace loft {

// Feature types the lofted features tell apart.
enum LoftFeatureType : unsigned {
    kTypeLoftedProtrusion = 19,
    kTypeLoftedCutout = 20,
    kTypeSweepProtrusion = 21,
    kTypeSweepCutout = 22,
    kTypeLoftedSurface = 42,
    kTypeSweptSurface = 43,
    kTypeTube = 47,
    kTypeWire = 106,
    kTypeLoftBasedSurface = 109,
};

// Closure codes (start and end); 47 makes the loft periodic.
enum LoftClosureCode { kClosureNone = 0, kClosureOpen = 44, kClosurePeriodic = 47 };
// End condition codes.
enum LoftEndConditionCode {
    kConditionNone = 0,
    kConditionDerivatives = 20,
    kConditionNatural = 44,
    kConditionTangentFaces = 50,
    kConditionFree = 113,
    kConditionTangentFaces133 = 133,
    kConditionTangentFacesReversed = 143,
    kConditionPlaneNormal = 144,
    kConditionTangentFacesAlternate = 171,
};
// Kinds of section and guide inputs.
enum LoftEntityKind { kKindProfile = 48, kKindEdgeSet = 49 };

// Feature errors of the lofted features.
enum LoftFeatureError {
    kLoftErrorMemory = 10,
    kLoftErrorNaming = 12,
    kLoftErrorWire = 13,
    kLoftErrorExtraSectionLaw = 57,
    kLoftErrorSweepAlignment = 110,
    kLoftErrorSweepScale = 111,
    kLoftErrorSweepTwist = 112,
    kLoftErrorPathNotTangent = 113,  // the sweep path; 114 and 115 the next two paths
    kLoftErrorLoopDoesNotSeparate = 155,
    kLoftErrorClassification = 158,
    kLoftErrorVertexMap = 159,
    kLoftErrorStartClosure = 161,
    kLoftErrorEndClosure = 162,
    kLoftErrorStartCondition = 163,
    kLoftErrorEndCondition = 164,
    kLoftErrorAlignment = 165,
    kLoftErrorMatching = 166,
    kLoftErrorLoftBody = 167,
    kLoftErrorCurveOperand = 168,  // an intersection-curve section: an operand side failed
    kLoftErrorEnclosesNothing = 169,
    kLoftErrorBothSidesEqual = 170,
    kLoftErrorTangencyMarks = 170,  // the tangent faces of an end section could not be marked
    kLoftErrorCurveSection = 171,   // an intersection-curve section failed otherwise
    kLoftErrorSectionEdges = 172,
    kLoftErrorExtraSectionNotClosed = 174,
    kLoftErrorExtraSectionSelfIntersect = 176,
    kLoftErrorSectionCount = 178,
    kLoftErrorExtraSectionProfile = 182,
    kLoftErrorPointSection = 186,
    kLoftErrorGuideMissesSection = 189,
    kLoftErrorNoMapList = 192,
    kLoftErrorGuideNotTangent = 195,
    kLoftErrorSectionRefused = 196,
    kLoftErrorGuideMissesOneSection = 197,
    kLoftErrorGuideClosed = 198,
};

inline constexpr unsigned kResultKindConstructionSurface = 0x20000;
inline constexpr unsigned kResultKindLoftSolid = 0x10000;

// Version gates: each a (feature type, first version) table compared
// unsigned.
struct TypeVersionGate {
    unsigned type;
    unsigned fromVersion;
};
// Whether the type is listed and the version reaches its entry.
bool PassesGate(const TypeVersionGate* table, int rows, unsigned type, unsigned version);

// A strict boolean retries on any failure, a lenient one only on 5059/5060.
bool IsStrictLoftBoolean(unsigned type, unsigned version);
bool RetriesLoftBoolean(unsigned type, unsigned version, int kernelError);
// The compatibility flag of the section set.
bool LoftCompatibilityFlag(unsigned type, unsigned version);
// The tolerance of the loft option record and the guide method token:
// loft/LoftOptionRules.h.
// The tolerance guides are imprinted with: 1e-8 before version 15, else 1e-6.
double GuideImprintTolerance(unsigned version);
// The angle (radians) within which a guide must be tangent continuous: 3
// degrees; 1e-11 for the loft-based surface except at its version 21.
double GuideTangencyTolerance(unsigned type, unsigned version);
// Sweep route: the angle (radians) within which path k must be tangent
// continuous (1e-11 for the sweep path, 3 degrees for the others), and the
// feature error of the first three paths when one is not (0 for later ones).
double SweepPathTangencyTolerance(int path);
int SweepPathTangencyError(int path);
// Whether redundant topology of the lofted body is deleted (version 3 on).
bool DeletesRedundantTopology(unsigned version);
// The update token: 23021 for the loft-based surface from version 27.
int LoftUpdateToken(unsigned type, unsigned version);
// Whether the lofted body itself is validated (the loft-based surface from
// version 28).
bool ValidatesLoftBody(unsigned type, unsigned version);

bool IsLoftClosureCode(int code);
bool IsLoftEndConditionCode(int code);
// 50, 133, 143, 171: the end follows the faces along its section.
bool IsTangentFacesCondition(int code);
// Whether the type makes a construction surface (kind 0x20000).
bool IsLoftSurfaceType(unsigned type);
// The feature error of a failed extra-section sweep of the one-section route:
// 182, 186, 57, 176, 174 for its sweep statuses, else 0 (the kernel mapping).
int ExtraSectionError(int status);
// The feature error of a section that could not be set from its edges:
// 169, 155, 170 for the set-up statuses 0x807B0057, 0x807B0059, 0x807B0058,
// else 172.
int SectionEdgesError(HRESULT hr);
// The feature error of an intersection-curve section whose body could not
// be made: 168, 169, 170 for 0x807B0056, 0x807B0057, 0x807B0058, else 171.
int CurveSectionError(HRESULT hr);
// Whether the sections are checked against their profiles: for the lofted
// surface from version 10, and on the sweep route.
bool ChecksSectionsAgainstProfiles(unsigned type, unsigned version, bool sweepRoute);
// Whether the edge-set section is made from its intersection curve's
// operands: its edges lie on no face, or enclose none; except for the
// loft-based surface when the edges are one closed edge.
bool UsesIntersectionCurve(unsigned type, bool edgesOnFaces, HRESULT enclosedFaces, bool singleClosedEdge);
// Whether an end section of picked edges is first offered as a wire of its
// own (DoWeWantToCreateWire): for the loft-based surface, on the sweep
// route, and from version 19 for the lofted protrusion, cutout and surface;
// never for an end that follows its faces (conditions 50, 143, 171).
bool OffersEndSectionAsWire(unsigned type, unsigned version, bool sweepRoute, int endCondition);
// Whether a closed end wire made so gets its own face: with face attachment
// on, from version 19.
bool AttachesFaceToEndWire(unsigned version, bool faceAttachment);
// The face-attachment switch: on when absent or 170, off for any other value.
inline constexpr int kFaceAttachmentOn = 170;
bool FaceAttachmentSwitch(bool present, int value);

// The feature error of a sweep option record whose tokens are out of range
// (110, 111, 112), or 0.
int SweepRecordError(const GM_BODY_sweep_o6_t& options);

// The version-10 boolean options of the lofted features: the function, and
// the match sub-record when given (null: no matches).
GM_boolean_o10_t LoftBooleanOptions(int function, GM_boolean_match_topol_t* matches);

}  // namespace loft
