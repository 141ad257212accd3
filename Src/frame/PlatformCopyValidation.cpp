/*
 * Thin forwards to the feature service and the relation engine that turn raw out-pointers into
 * held ones. The two collection getters share heldContext, so a failed call and a successful call
 * without an object both come back as null. Functions that return an HRESULT pass on the service's
 * own.
 */
#include "frame/PlatformCopyValidation.h"

#include <featsvc/fs_copy_validation.h>
#include <featsvc/fs_region.h>
#include <relengine/relengine.h>

namespace pf {

namespace {

ComPtr<IJFeatureContext> heldContext(HRESULT hr, IJFeatureContext* found) {
    ComPtr<IJFeatureContext> held;
    // Attach takes over the reference the getter handed out without adding another, so the
    // holder's release balances it.
    if (SUCCEEDED(hr) && found) held.Attach(found);
    return held;
}

}  // namespace

HRESULT ReportFeatureMessage(const char* message, const char* title, int code) {
    int reply = 0;
    return FsReportFeatureMessage(message, title, code, &reply);
}

HRESULT IsStyleBeingUsed(IUnknown* style, int* used) { return HIsStyleBeingUsed(style, used); }

ComPtr<IJFeatureContext> CsysCollection(int index, IUnknown* object) {
    IJFeatureContext* found = nullptr;
    void** out = reinterpret_cast<void**>(&found);
    // Even indexes ask for 1 and odd ones for 0, so index 2 becomes FsGetCsysCollection2 with 1.
    // An index outside 0 to 3 calls neither getter and keeps E_INVALIDARG, which ends as null.
    const int kind = index % 2 == 0 ? 1 : 0;
    HRESULT hr = E_INVALIDARG;
    if (index == 0 || index == 1) hr = FsGetCsysCollection(kind, object, IJFeatureContext::iid, out);
    if (index == 2 || index == 3) hr = FsGetCsysCollection2(kind, object, IJFeatureContext::iid, out);
    return heldContext(hr, found);
}

ComPtr<IJFeatureContext> DocumentCollection(bool second, IUnknown* object) {
    IJFeatureContext* found = nullptr;
    void** out = reinterpret_cast<void**>(&found);
    const HRESULT hr = second ? FsGetDocumentCollection2(object, IJFeatureContext::iid, out)
                              : FsGetDocumentCollection(object, IJFeatureContext::iid, out);
    return heldContext(hr, found);
}

HRESULT RegisteredClassId(IUnknown* object, CLSID* classId) { return ReGetObjectClassId(object, classId); }

HRESULT ValidateObject(IUnknown* object) { return FsValidateObject(object); }

int PlaneOwnedByClass(IUnknown* plane, const std::vector<CLSID>& classes) {
    int related = 0;
    if (FAILED(FsCreateRelatedObject(plane, 0, &related, classes.data(), static_cast<int>(classes.size()), 0, 0, 0)))
        return 0;
    return related;
}

HRESULT FeatureParameter(IUnknown* feature, int id, ComPtr<IUnknown>& valueObject, double* value) {
    valueObject.Reset();
    IUnknown* found = nullptr;
    const HRESULT hr = FsGetFeatureParameter(feature, id, &found, value);
    // Tested by pointer and not by hr, so a reference handed out beside a failure code is still
    // held and released.
    if (found) valueObject.Attach(found);
    return hr;
}

HRESULT ReverseRegion(const HostRegion2D* region, HostRegion2D* reversed, int* status) {
    return GfOp313(region, reversed, status);
}

void FreeRegion(HostRegion2D* region) { GfFreeObject(region); }

}  // namespace pf
