// Recompute functions of revolved protrusions and cutouts with their common
// worker, and of the boolean feature with the kernel boolean it issues.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include "extrude/ExCompat.h"

extern "C" {
HRESULT JMRevolvedProtrusionFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** propertyCopy, void* spare);
HRESULT JMRevolvedCutoutFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* spare);
// addMaterial: 1 protrusion, 0 cutout. Each single input is its reference, or
// null when absent; the profiles are the list's elements (null when empty).
HRESULT JMRevolvedFeatureFunction(int addMaterial, JIDREF* feature, int profileCount, JIDREF* profiles,
                                  JIDREF* extent, JIDREF* side, JIDREF* profileSide, JIDREF* axis, JIDREF* angle,
                                  JIDREF* secondExtent, JIDREF* secondSide, JIDREF* secondAngle, IUnknown* output,
                                  JIDREF* target);

HRESULT JMBooleanFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                          void* spare);
}

// The kernel boolean of the boolean feature: the target body is changed in
// place by the tool bodies (consumed). operation 130 subtracts, 131 unites,
// any other value intersects; side (1 or 2) chooses the side a sheet tool of
// a subtract keeps. Returns 0 or E_FAIL; on failure *featureError holds the
// code to post.
HRESULT JMApiBoolean(IUnknown* domain, int target, int toolCount, int* tools, double operation, double side,
                     int* featureError, int featureId);
