// The lofted surface: a construction sheet skinned through cross sections
// (profiles or edge sets of the part) with vertex maps and end conditions.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <vector>

#include "loft/LoftGuides.h"
#include "loft/LoftSurfaceBody.h"
#include "loft/LoftedFeature.h"

extern "C" {
// The recompute function of the lofted surface (18 inputs).
HRESULT JMLoftedSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* passThrough);
}

class JMLoftCrossSections;

namespace loft {

// Codes of the end conditions of a lofted surface (the closures are the
// lofted features' own).
enum LoftSurfaceEndCode {
    kEndNatural = 0,
    kEndDerivative = 20,
    kEndNone = 44,
    kEndTangentFaces = 50,
    kEndFree = 113,
    kEndTangentFacesAlt = 133,
    kEndPlaneNormal = 144,
};
inline constexpr int kCapValueFaces = 170;

// What the lofted surface's worker is given beyond the records.
struct LoftedSurfaceInputs {
    IUnknown* feature = nullptr;
    IUnknown* domain = nullptr;
    IUnknown* monikerTable = nullptr;  // may be null
    int featureId = 0;
    bool closed = false;               // start closure 47
    std::vector<TAG_LIST> vertexMaps;  // per map: one entity per section
    int startCondition = 0;
    double startMagnitude = 1.0;
    int endCondition = 0;
    double endMagnitude = 1.0;
    std::vector<LoftGuideInput> guides;  // profiles (48) or edge sets (49)
    unsigned version = 0;
    int type = 0;
};

// Makes the section wires, the cross-section set, the guides, the end
// conditions and the kernel loft, and turns its result into a named sheet
// body.
HRESULT JMCreateLoftedSurface(int count, LoftCSRecord* records, const LoftedSurfaceInputs& in, int* featureError,
                              int* body);

}  // namespace loft
