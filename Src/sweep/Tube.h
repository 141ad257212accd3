// Tubes: a circular cross-section (an outer profile and, for a hollow tube,
// an inner one) swept along the host's centreline, the inner sweep taken
// out of the outer one.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include "loft/LoftEdgeOps.h"

extern "C" {
// The recompute function of a tube feature (6 inputs: 0 the feature as a
// body feature, 2 the host's tube definition).
HRESULT JMTubeFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                       void* passThrough);
}

namespace sweep {

// The input that carries the host's tube data.
inline constexpr int kTubeDataInput = 2;

// Feature errors of tubes.
inline constexpr int kFeTubeSweepFailed = 2607;
inline constexpr int kFeTubeOther = 51;

// The feature error for the problem bits of a tube definition.
int TubeProblemError(int bits);

// Sweeps the outer profile (and the inner one, subtracted) along the path as
// a tube of the feature, naming the faces. The profiles are in and out: a
// refitted profile comes back in their place (the caller deletes what it
// gets back); the path is oriented from the sweep's start. *body and
// *featureError are cleared first. S_OK with the body; E_FAIL with 2607 when
// a sweep fails; E_UNEXPECTED when the subtraction fails or leaves other
// than one body; the feature's version read failing as it is.
HRESULT MakeTubeBody(IUnknown* domain, int featureId, int* outer, int* inner, const SweepProfilePlane* plane, int path,
                     IUnknown* feature, int* body, int* featureError);

}  // namespace sweep
