// Codes shared by the features: feature error codes, result kinds, and the
// extent, side and limit codes of extruded, revolved and swept features.
#pragma once

// Feature error codes, posted with a feature's results (0: no error). Ranges
// of feature-specific codes are declared beside the features.
enum FeatureErrorCode : int {
    kFeatureErrorNone = 0,
    kFeatureErrorGeneric = 3,                // a failure no more specific code describes
    kFeatureErrorBracket = 11,               // the change bracket could not be opened
    kFeatureErrorNaming = 12,                // naming the result failed, or a name check failed
    kFeatureErrorProfileWire = 13,           // a profile could not become a named wire body
    kFeatureErrorInput0 = 14,                // input 0 (the feature) absent or not answering
    kFeatureErrorInput1 = 15,                // input 1 absent or not answering
    kFeatureErrorNamedFacesNotFound = 51,    // faces not found by the feature's naming id
    kFeatureErrorBodyCheck = 51,             // the extrusion drivers and tube end treatments: a body check failed
    kFeatureErrorNamedFaceCountChanged = 137,  // warning: the number of named faces changed
    kFeatureErrorToNextNoFace = 204,         // a to-next protrusion found no face to stop at
    kFeatureErrorCutoutMissesTarget = 206,   // the cutout tool does not meet the target
    kFeatureErrorProtrusionMissesTarget = 215,  // the protrusion tool does not meet the target
    kFeatureErrorCutoutRemovesTarget = 216,  // the cutout removed the whole target
    kFeatureErrorFirstListEmpty = 385,       // the first required list input is empty
    kFeatureErrorSecondListEmpty = 386,      // the second required list input is empty
    kFeatureErrorEndTreatment = 3302,        // an end treatment failed (never mapped)
    kFeatureErrorOwnValidation = 9999,       // a check of the library's own failed
};

// The text of the assertion report (HRassert) a recompute makes when it
// fails without a feature error; the test programs fail the test that
// caused it. The recompute then posts its family's invalid-input code.
inline constexpr const char kFailureWithoutReason[] = "a recompute failed without a feature error";

// Result kinds of a FeatureResultBody.
enum ResultKind : int {
    kResultKindUnset = 0,            // per-face or per-body records of multi-record features
    kResultKindCoordinateSystem = 1,
    kResultKindSolid = 0x10000,      // a solid or design body
    kResultKindConstruction = 0x20000,  // a construction surface or curve body
    kResultKindPointFlag = 0x40000,  // added to kResultKindConstruction for points
};

// How far an extrusion or revolution goes.
enum ExtentCode : int {
    kExtentFinite = 13,
    kExtentToNext = 14,
    kExtentFromTo = 15,
    kExtentThroughAll = 16,
    kExtentFullTurn = 17,           // revolved features only
    kExtentFiniteDirected = 72,     // finite with a directed distance (doubled for symmetric and both sides)
    kExtentNone = 44,
};

// On which side of the profile the extent lies.
enum SweepSide : int {
    kSideLeft = 1,
    kSideRight = 2,
    kSideSymmetric = 3,
    kSideBoth = 6,
    kSideNone = 44,
};

// What limits a from-to extent.
enum FromToLimitKind : int {
    kLimitReferencePlane = 1,
    kLimitTargetFace = 2,
    kLimitConstructionFace = 4,     // a construction limit given by a face
    kLimitConstructionBody = 12,    // a construction limit given by a whole body
};
