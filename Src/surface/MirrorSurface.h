// The mirror and pattern surfaces: construction surfaces (faces, whole
// construction bodies, or edges, which become wire bodies) copied and moved
// by a reflection in a plane or by each occurrence of a pattern.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "frame/PropertyCopy.h"
#include "surface/OffsetSurface.h"  // OffsetSheetRecord

// Feature types of the two features.
inline constexpr int kMirrorSurfaceType = 111;
inline constexpr int kPatternSurfaceType = 121;
// The status of a failure of the copying of its own (naming, the feature-id
// check, a sheet count other than one, an unknown type).
inline constexpr int kTransformSurfaceFailed = 39;

namespace surface {

// Copies the sources (faces grouped per owning body into one sheet each,
// bodies as their faces or else their edges, edges as one wire per owning
// body) once per transform, moves each copy by its transform and names it
// as the feature's copy of that occurrence. sheets receive one record per
// copy with its identity text; map pairs every source face and edge with its
// copies. Answers 0 or a kernel status (kTransformSurfaceFailed for a
// failure of its own); *featureError is set where a boolean failed.
int QX_TransformSurface(int type, IUnknown* domain, IUnknown* owner, int featureId, IUnknown* table,
                        TAG_LIST* sources, int transformCount, const int* transforms, const int* indices,
                        std::vector<OffsetSheetRecord>* sheets, EntityCopyMultiMap* map, const char* featureName,
                        int* featureError, int version);

}  // namespace surface

extern "C" {
HRESULT JMMirrorSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* passThrough);
HRESULT JMPatternSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                  IUnknown** propertyCopy, void* passThrough);
}
