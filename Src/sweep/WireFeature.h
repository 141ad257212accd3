// The wire feature: segments of circular section swept along their paths,
// optionally with spheres on their ends, united into one solid.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <vector>

extern "C" {
// The recompute function of a wire feature (6 inputs: 0 the feature as a
// body feature, 2 the host's wire definition).
HRESULT JMWireFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy,
                       void* passThrough);
}

namespace sweep {

// Feature errors of a segment's sweep: a self-intersecting result, any
// other failure.
inline constexpr int kFeWireSelfIntersecting = 3052;
inline constexpr int kFeWireSweepFailed = 3057;

// The feature error for the problem bits of a wire definition.
int WireProblemError(int bits);

// Sweeps one segment's profile (in and out, as MakeTubeBody) along its path
// as a wire feature's segment, naming the faces: the solid and its cap faces
// at the path's end and start. S_OK; E_FAIL with 3052 or 3057 when the sweep
// fails; the feature's version read failing as it is.
HRESULT MakeWireBody(IUnknown* domain, int featureId, int* profile, const HostWirePlaneRecord* planeRecord, int path,
                     IUnknown* feature, int* body, int* featureError, int* endCap, int* startCap);

// Unites the bodies into the first one (one body is the result as it is):
// 0 with *result, a kernel error, or 21653 when the unite failed. Tools the
// kernel consumed are cleared in the list.
int BooleanWireBodies(std::vector<int>& bodies, int* result);

// Groups the body's faces and attaches the segment's data to the group,
// recorded with the partition (the group in *group when asked). The kernel
// error.
int AttachAttributesToFaces(int body, const HostWireSegmentData* data, int partition, int* group = nullptr);

}  // namespace sweep
