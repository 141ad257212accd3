// Part services: the steps around the plane cut of a boolean feature.

#include "featsvc/fs_helpers.h"

#include <com/unknown.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

extern "C" {

HRESULT FsBooleanPrepare(IUnknown* toolObject, int* first, int* second) {
    if (first) *first = 0;
    if (second) *second = 0;
    if (!toolObject) return E_POINTER;
    ComPtr<IJRefPlane> plane = ComQuery<IJRefPlane>(toolObject);
    return plane ? S_OK : E_NOINTERFACE;
}

HRESULT FsBooleanFinish(int piece, IUnknown* domain, int /*featureId*/) {
    if (!domain) return E_POINTER;
    int cls = 0;
    if (GM_ENTITY_ask_class(piece, &cls) != GM_ERR_OK || cls != GM_CLASS_body) return E_FAIL;
    return S_OK;
}

}  // extern "C"
