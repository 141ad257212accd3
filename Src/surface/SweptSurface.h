// The swept construction surface: one or more cross sections swept along one
// to three paths. Newer features with several sections or paths go whole to
// the kernel multi-sweep; closed sections with end caps go to the capped
// multi-section sweep; every other feature is swept here, by the kernel sweep
// along one path or by skinning the sections along the paths.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include "loft/LoftSurfaceBody.h"

namespace surface {

// Feature errors of the swept surface beside the frame's own.
enum SweptSurfaceError : int {
    kSwErrorMemory = 10,
    kSwErrorNaming = 12,
    kSwErrorPathWire = 13,
    kSwErrorFeature = 14,
    kSwErrorCapsUnreadable = 21,
    kSwErrorSweepType = 110,
    kSwErrorPathCount = 156,
    kSwErrorInput = 158,
    kSwErrorStartPoints = 159,
    kSwErrorCode = 161,
    kSwErrorExtentCode = 162,
    kSwErrorMixedClosure = 290,
};

// The feature type the builders are handed.
inline constexpr int kSweptSurfaceType = 43;
// The timing log (debug flag 5), in the private diagnostics directory.
inline constexpr char kSweptSurfaceTimingLog[] = "featuretime.log";
inline constexpr int kSweptSurfaceTimingFlag = 5;
// The named option choosing the kernel form for the normal sweep type.
inline constexpr char kSweptSurfaceKernelOption[] = "VORNAK_SWEEP";

// The own-skin form: the sections skinned along the paths whatever the
// sweep type (the kernel form takes the direction and option tokens too).
HRESULT JMCreateSweptSurface(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                             LoftCSRecord* sections, int sweepToken, IUnknown* feature, IUnknown* domain,
                             IUnknown* monikerTable, int featureId, int* featureError, int* body, unsigned version,
                             int featureType, int endCaps);

}  // namespace surface

extern "C" {
HRESULT JMSweptSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                IUnknown** propertyCopy, void* passThrough);
// Chooses the form (sweep token 21561 always the kernel form, otherwise the
// named option), times it and writes the timing log; the form's status.
HRESULT JMBuildSweptSurfaceBody(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                                LoftCSRecord* sections, int sweepToken, IUnknown* feature, IUnknown* domain,
                                IUnknown* monikerTable, int featureId, int* featureError, int* body, unsigned version,
                                int featureType, int endCaps, tagGUnitVector direction, int* secondOptionToken,
                                int* firstOptionToken);
// The kernel form: one section along one path by the kernel sweep, anything
// else skinned. 0 or E_FAIL with the feature error set.
HRESULT JMCreateSweptSurface(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                             LoftCSRecord* sections, int sweepToken, IUnknown* feature, IUnknown* domain,
                             IUnknown* monikerTable, int featureId, int* featureError, int* body, unsigned version,
                             int featureType, int endCaps, tagGUnitVector direction, int* secondOptionToken,
                             int* firstOptionToken);
// The plane of the first section (a profile's own plane; a picked section's
// from its first three vertices when they span one) and the path wires, each
// oriented (sense 1 when it starts on that plane, 0 when it ends there) with
// its edges in chain order. 0 or E_FAIL.
HRESULT JMGetCSPlane(LoftCSRecord* sections, int pathCount, LoftCSRecord* paths, IUnknown* feature, IUnknown* domain,
                     IUnknown* monikerTable, int featureId, unsigned version, int featureType, int* featureError);
// 1 when the point lies on the plane of the section's plane record.
int JMIsPointOnCSPlane(tagGPosition point, const HostPlaneRecord* plane);
}
