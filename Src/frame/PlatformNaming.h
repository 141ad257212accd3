// The library's calls of the naming services (Nm*): feature ids, named
// profile wires, names of result bodies and their check, the entities a
// feature named. Each function names the operation it stands for.
#pragma once

#include <com/com.h>

#include <vector>

namespace pf {

HRESULT GetFeatureId(IUnknown* feature, int* id);                        // NmGetFeatureId
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire);
                                                                         // NmCreateNamedProfileWire(d, p, f, w, 1, 0, 0, 0)
HRESULT NameResultBody(IUnknown* domain, int body, int featureId);       // NmNameResultBody(d, b, id, 1, 1)
// NmValidateBodyNames of one body: *valid is false when the check fails or
// any item of it is not valid (the items are walked by copy, in order).
HRESULT ValidateBodyNames(IUnknown* domain, int body, bool* valid);
int GetOwningBody(int entity);                                           // NmGetOwningBody
HRESULT AddPtdAttribute(int entity, int parent);                         // NmAddPtdAttribute(e, p, 0)
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces);        // NmAskFacesOfFeature
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities);  // NmAskEntitiesOfFeature
int AskFirstNameId(int entity, int* id);                                 // NmAskNameIds(e, ids, 1, 1, 0, &n)

HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body);
                                                                         // NmNameModifiedFace
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body);  // NmCreateBoundName
bool IsNamed(int entity);                                                // NmIsNamed
// ---- names of from-to limits --------------------------------------------------------
HRESULT RemoveNamesOfClass(int body, int cls);                           // NmRemoveNamesOfClass(b, c, 1)
HRESULT RemoveNames(int entity);                                         // NmRemoveNames(e, 1)
HRESULT NameCopiedBody(int body, IUnknown* domain, int* featureId, int other);  // NmNameCopiedBody(b, 0, d, id, o, 0)
HRESULT FinishBodyNames(int body);                                       // NmFinishBodyNames
HRESULT PrepareBodyNames(int body);                                      // NmPrepareBodyNames
HRESULT StampNamesWithFeature(int entity, int featureId);                // NmStampNamesWithFeature(e, id, 0)
HRESULT NameTopCap(IUnknown* domain, int face, int featureId, int body); // NmNameTopCap
HRESULT NameBottomCap(IUnknown* domain, int face, int featureId, int body);  // NmNameBottomCap
}  // namespace pf
