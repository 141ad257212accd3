// The replace surface: chosen faces of a body given the geometry of a
// reference plane, of faces or a sheet, or of a whole body's faces.
#pragma once

#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

namespace surface {

// Feature errors of the replace surface.
inline constexpr int kReplaceErrorNoFaces = 681;
inline constexpr int kReplaceErrorBadFaces = 682;
inline constexpr int kReplaceErrorNoReplacing = 683;
inline constexpr int kReplaceErrorBadReplacing = 684;
inline constexpr int kReplaceErrorSomeNotReplaced = 139;
// ReplaceFacesBySingleSurface: the inputs do not make one replacement;
// a face the kernel could not move onto the surface.
inline constexpr int kReplaceBadInput = 120;
inline constexpr int kReplaceFaceNotReplaced = 18103;

}  // namespace surface

// Each face onto its own copy of the one surface, face by face; the faces
// replaced and their neighbours named as modified by the feature. 0 when
// every face was replaced (*allReplaced true) or some were (*allReplaced
// false); the error of the failures when none was; 120 for bad input.
int ReplaceFacesBySingleSurface(IUnknown* domain, int body, int featureId, TAG_LIST* faces, TAG_LIST* surfaces,
                                int* allReplaced);

extern "C" HRESULT JMReplaceSurfaceAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                 IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough);
