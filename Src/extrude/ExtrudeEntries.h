// Recompute functions of extruded protrusions, cutouts and sheet-metal
// cutouts, and their common add-material / remove-material worker.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include "extrude/ExCompat.h"

extern "C" {
// Declares the C entry points that rebuild extruded features. The first three take the host's
// argument array, check its length and pass its elements to QXLinearAMRMFunction, which does the
// work with separate references.
HRESULT JMProtrusionFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                             IUnknown** propertyCopy, void* spare);
HRESULT JMCutoutFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                         void* spare);
HRESULT JMSheetMetalCutoutFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* spare);
// Counts go with the pointer that follows them. At least one profile with an object and an extent
// are required; which distances and limits are needed depends on the extent codes.
HRESULT QXLinearAMRMFunction(int addMaterial, int sheetMetal, JIDREF* feature, JIDREF* target, int profileCount,
                             JIDREF* profiles, JIDREF* extent, JIDREF* side, JIDREF* profileSide, JIDREF* distance,
                             JIDREF* fromLimit, JIDREF* toLimit, JIDREF* fromPlane, JIDREF* toPlane,
                             JIDREF* sheetMetalOption, JIDREF* secondExtent, JIDREF* secondSide,
                             JIDREF* secondDistance, int fromOffsetCount, JIDREF* fromOffsets, int toOffsetCount,
                             JIDREF* toOffsets, int startCount, JIDREF* startTreatments, int endCount,
                             JIDREF* endTreatments, IUnknown* output);
// Answers false for a null object.
bool IsMergePlanarFacesOptionOff(IUnknown* object);
}
