// The naming services' calls.
#include "frame/PlatformNaming.h"

#include <entlist/taglist.h>

#include "frame/PlatformKernel.h"
#include <namingsvc/namingsvc.h>
#include <tarnbrook/records.h>

namespace pf {

HRESULT GetFeatureId(IUnknown* feature, int* id) { return NmGetFeatureId(feature, id); }
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire) {
    return NmCreateNamedProfileWire(domain, profile, feature, wire, 1, 0, 0, 0);
}
HRESULT NameResultBody(IUnknown* domain, int body, int featureId) {
    return NmNameResultBody(domain, body, featureId, 1, 1);
}
HRESULT ValidateBodyNames(IUnknown* domain, int body, bool* valid) {
    TAG_LIST bodies;
    bodies.Add(body);
    NmCheckResult check;
    HRESULT hr = NmValidateBodyNames(&bodies, 0, domain, &check);
    *valid = SUCCEEDED(hr);
    for (int i = 0; *valid && i < check.count; ++i) {
        NmCheckResultItem item = check.items[i];  // the items are walked by copy
        *valid = item.valid != 0;
    }
    NmFreeCheckResult(&check);
    return hr;
}
int GetOwningBody(int entity) { return NmGetOwningBody(entity); }
HRESULT AddPtdAttribute(int entity, int parent) { return NmAddPtdAttribute(entity, parent, 0) < 0 ? E_FAIL : S_OK; }
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces) {
    TAG_LIST list;
    HRESULT hr = NmAskFacesOfFeature(body, featureId, &list);
    faces = TagsOf(list);
    return hr;
}
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities) {
    TAG_LIST list;
    HRESULT hr = NmAskEntitiesOfFeature(body, featureId, &list);
    entities = TagsOf(list);
    return hr;
}
int AskFirstNameId(int entity, int* id) {
    int count = 0;
    *id = 0;
    return NmAskNameIds(entity, id, 1, 1, nullptr, &count);
}


HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body) {
    return NmNameModifiedFace(domain, face, source, featureId, flags, body);
}
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body) {
    return NmCreateBoundName(domain, entity, bindFunction, server, featureId, keyLength, key, flags, body);
}
bool IsNamed(int entity) { return NmIsNamed(entity) != 0; }

// ---- names of from-to limits
HRESULT RemoveNamesOfClass(int body, int cls) { return NmRemoveNamesOfClass(body, cls, 1); }
HRESULT RemoveNames(int entity) { return NmRemoveNames(entity, 1); }
HRESULT NameCopiedBody(int body, IUnknown* domain, int* featureId, int other) {
    return NmNameCopiedBody(body, 0, domain, featureId, other, 0);
}
HRESULT FinishBodyNames(int body) { return NmFinishBodyNames(body); }
HRESULT PrepareBodyNames(int body) { return NmPrepareBodyNames(body); }
HRESULT StampNamesWithFeature(int entity, int featureId) { return NmStampNamesWithFeature(entity, featureId, 0); }
HRESULT NameTopCap(IUnknown* domain, int face, int featureId, int body) {
    return NmNameTopCap(domain, face, featureId, body);
}
HRESULT NameBottomCap(IUnknown* domain, int face, int featureId, int body) {
    return NmNameBottomCap(domain, face, featureId, body);
}

}  // namespace pf
