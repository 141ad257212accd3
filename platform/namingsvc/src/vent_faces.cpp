// The kind of a face a cool vent's cut named, read from its names.
#include <namingsvc/nm_vent.h>

#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include "store.h"

#include <gmkernel/gm.h>

// Finds the feature's id through its key, then looks for that id among the face's names. The kind
// is reset before the other checks, so each later failure leaves NmVentFaceNone.
extern "C" HRESULT NmClassifyVentFace(int face, const ReObjectKey* key, IUnknown* domain, int* kind) {
    if (!kind) return E_POINTER;
    *kind = NmVentFaceNone;
    if (!key || !domain) return E_POINTER;
    if (nm::classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    ComPtr<IUnknown> feature;
    int featureId = 0;
    if (FAILED(ReObjectFromKey(key, IUnknown::iid, reinterpret_cast<void**>(feature.ReleaseAndGetAddressOf()))) ||
        !feature || FAILED(NmGetFeatureId(feature.Get(), &featureId)) || featureId <= 0)
        return E_INVALIDARG;
    for (const nm::Name& n : nm::namesOf(face)) {
        // The first generated name of this feature decides the kind; bound names and those of
        // other features are passed over.
        if (n.kind != nm::KindGenerated || n.featureId != featureId) continue;
        switch (n.role) {
            case NmRoleSideFace: *kind = NmVentFaceSide; break;
            case NmRoleTopCap: *kind = NmVentFaceTopCap; break;
            case NmRoleBottomCap: *kind = NmVentFaceBottomCap; break;
            default: *kind = NmVentFaceOther; break;
        }
        return S_OK;
    }
    // A face without a name from this feature is no error: the kind stays NmVentFaceNone.
    return S_OK;
}
