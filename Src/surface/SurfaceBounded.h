// The bounded surface: a patch filling a closed boundary of edges and
// curves, tangent to the faces along it where asked, named after the
// boundary inputs it comes from.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <string>

namespace surface {

// The bind-function name of the patch's names.
inline constexpr const char* kSurfaceBoundaryBindFunction = "SurfByBoundaryTokenBndFunc";
// The tangent state that leaves the boundary edges out of the supports.
inline constexpr double kBoundaryNotTangent = 2.0;

// Names the patch's edges after the boundary entities they lie on (or that
// lie on them), its faces after their edges, and faces without a boundary
// edge after their named neighbours, round by round.
HRESULT QX_BODY_CreateTokenBasedSurfaceBoundaryMonikerAttributes(IUnknown* feature, IUnknown* domain,
                                                                 IUnknown* table, int featureId, int patch,
                                                                 TAG_LIST* boundaryEntities);

// The patch itself (see QX_BODY_create_patch); debugName names the result
// in the body check.
int QX_BODY_create_gmk_patch(TAG_LIST* boundary, TAG_LIST* support, IUnknown* domain, IUnknown* feature,
                             unsigned long featureId, double tangentState, int body, unsigned version,
                             int* featureError, int* patchBody, const char* debugName);

// Test-case capture of a patch's inputs, under debug flag 5 only, in the
// private diagnostics directory: the bodies of the boundary and support
// entities written to "<case>.kxt" (boundary edges carrying MARK and
// supports KEEP while they are written, taken off again), and a catalogue
// line appended to "sbbATPentry.txt". Nothing happens with the flag off.
void QXGenerateATPInfoForSBB(TAG_LIST* boundary, TAG_LIST* support, double tangentState, bool kernelRoute);
// The case name: prefix followed by the first number 001 to 999 whose body
// file could be made anew there (the file is left, empty, for the case);
// empty when none could.
std::string SBBUniqueCaseName(const char* prefix);

}  // namespace surface

extern "C" {
// A patch through the closed boundary: a kernel status (0 when *patchBody
// was made) and the feature error of a failure. Unless the tangent state is
// kBoundaryNotTangent the patch meets the faces along the boundary edges
// tangent; support faces holding boundary edges make it tangent to them.
// The bodies of the boundary and support entities are left as they are.
int QX_BODY_create_patch(TAG_LIST* boundary, TAG_LIST* support, IUnknown* domain, IUnknown* feature,
                         unsigned long featureId, double tangentState, int body, unsigned version, int* featureError,
                         int* patchBody);
HRESULT JMSurfaceBoundaryAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                   IUnknown** propertyCopy, void* passThrough);
}
