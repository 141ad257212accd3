// The multi-section sweep protrusion and cutout: one to three paths through
// one or more cross sections, the tool combined with the part body.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

namespace sweep {

// Codes of the multi-section sweep's inputs.
enum MultiSweepCode {
    kOrientationParallel = 126,   // the profile keeps its attitude in space
    kOrientationNormal = 127,     // the profile keeps its attitude to the path's tangent
    kOrientationSingleEdges = 195,
    kOrientationDiscrete = 196,
    kScaleOption0 = 200,
    kScaleOption1 = 201,
    kTwistOption0 = 197,
    kTwistOption1 = 198,
    kTwistOption2 = 199,
    kConditionCode44 = 44,
    kConditionCode47 = 47,
};

// Feature errors the multi-section sweep posts.
enum MultiSweepError {
    kMsErrorMemory = 10,
    kMsErrorName = 12,
    kMsErrorWire = 13,
    kMsErrorFeature = 14,
    kMsErrorBadLaw = 101,
    kMsErrorBadOptions = 105,
    kMsErrorBadProfile = 106,
    kMsErrorBadPath = 107,
    kMsErrorBuildFailed = 108,
    kMsErrorOrientation = 110,
    kMsErrorSectionEdgesUnsplit = 155,
    kMsErrorPathCount = 156,
    kMsErrorInput = 158,
    kMsErrorVertexMap = 159,
    kMsErrorStartCondition = 161,
    kMsErrorEndCondition = 162,
    kMsErrorAlignment = 165,
    kMsErrorMatching = 166,
    kMsErrorCurveSectionNoLoop = 168,
    kMsErrorCurveSectionNoFaces = 169,
    kMsErrorCurveSectionSides = 170,
    kMsErrorCurveSection = 171,
    kMsErrorSectionEdges = 172,
    kMsErrorPathMissesSection = 173,
    kMsErrorNotClosed = 174,
    kMsErrorSelfIntersect = 176,
};

// The feature error of a status of the sweep along a path (0: left to the
// generic mapping).
int MultiSweepStatusError(int status);
// The kernel tokens of the option codes (defaults for other codes).
int MultiSweepScaleToken(int code);
int MultiSweepTwistToken(int code);

}  // namespace sweep

extern "C" {
HRESULT JMMultiSweepProtrusionFunction(int count, AssocArg* inputs, IUnknown* computeContext, IJAssocOutput* output,
                                       IUnknown** propertyCopy, void* passThrough);
HRESULT JMMultiSweepCutoutFunction(int count, AssocArg* inputs, IUnknown* computeContext, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* passThrough);
// The common function of the protrusion, the cutout and the swept
// construction surface (23 arguments).
HRESULT JMMultiSweepProtrusionOrCutoutFunction(JIDREF* feature, JIDREF* targetOwner, int pathCount, JIDREF* paths,
                                               int sectionCount, JIDREF* sections, int mapCount, JIDREF* maps,
                                               JIDREF* input5, JIDREF* input6, JIDREF* input7, JIDREF* input8,
                                               JIDREF* input9, JIDREF* input10, JIDREF* input11, JIDREF* input12,
                                               JIDREF* input13, JIDREF* input14, JIDREF* input15, int booleanFunction,
                                               int capFlag, JIDREF* directionLine, IUnknown* output);
// Retired: answers E_FAIL.
HRESULT JMExtrudeMultiSweepFunction(int count, AssocArg* inputs, IUnknown* computeContext, IJAssocOutput* output,
                                    IUnknown** propertyCopy, void* passThrough);
}
