// The extend surface: a construction sheet grown (or trimmed back) across
// chosen boundary edges by a distance, and the auto-dimension that shows
// that distance.
#pragma once

#include <tarnbrook/host_interfaces.h>

namespace surface {

// Feature errors of the extend surface.
inline constexpr int kExtendErrorNoEdges = 2926;
inline constexpr int kExtendErrorDistance = 2927;
inline constexpr int kExtendErrorType = 2928;
inline constexpr int kExtendErrorFaceCount = 2929;
inline constexpr int kExtendErrorNoFace = 2933;
inline constexpr int kExtendErrorEdgeNotOfFace = 2934;
inline constexpr int kExtendErrorLinearOnAnalytic = 2935;
// Type codes of the older features' library extension.
inline constexpr int kExtendTypeOlderLinear = 31;
inline constexpr int kExtendTypeOlderNatural = 113;
// Features from this version on extend through the kernel.
inline constexpr int kExtendKernelVersion = 2;

}  // namespace surface

extern "C" HRESULT QXExtendSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
extern "C" HRESULT JMCreateAutoDimensionForExtendSurface(int count, AssocArg* inputs, IUnknown* context,
                                                         IJAssocOutput* output, IUnknown** propertyCopy,
                                                         void* passThrough);
