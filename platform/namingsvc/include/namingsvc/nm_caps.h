// The cap faces of bodies by their names.
#pragma once

#include <com/com.h>

class TAG_LIST;

extern "C" {

// The faces of the body named as top caps and as bottom caps (of any
// feature); flags reserved (1). Either list may be null. Negative on failure.
HRESULT NmFindNamedFaces(int body, int flags, IUnknown* domain, TAG_LIST* tops, TAG_LIST* bottoms);
// The faces of the bodies named as top (bottom) caps by the feature with the
// naming id. Negative on failure.
HRESULT NmFindTopCapFaces(int featureId, TAG_LIST* bodies, IUnknown* domain, TAG_LIST* faces);
HRESULT NmFindBottomCapFaces(int featureId, TAG_LIST* bodies, IUnknown* domain, TAG_LIST* faces);

}  // extern "C"
