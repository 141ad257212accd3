// Names of a body feature: the bodies named as a feature's result, the
// entities still without a name, and names that number a feature's
// entities in the order the feature met them.
#pragma once

#include <namingsvc/namingsvc.h>

extern "C" {

// Appends the bodies of the current partition named as the feature's result
// (NmNameResultBody). E_POINTER without a list.
HRESULT NmAskBodiesOfFeature(IUnknown* domain, int featureId, TAG_LIST* bodies);
// Appends the entities of the class (face 5004, edge 5002, vertex) of the
// body that carry no name. E_INVALIDARG for a non-body or another class.
HRESULT NmCollectUnnamedEntities(int body, int cls, TAG_LIST* entities);
// The highest index of the feature's numbered names on the body and its
// faces, edges and vertices; *highest is left as it is when there is none
// above it (start it at -1).
HRESULT NmAskMaxNameIndex(int body, int featureId, int* highest);
// Gives the entity the feature's numbered name with the index (0 or above).
// The name persists like any name of the feature: two entities numbered
// alike answer the same path.
HRESULT NmNameEntityWithIndex(IUnknown* domain, int entity, int index, int featureId, int reserved);
// Appends the naming ids of the part's features whose results are of the
// kind (0x10000: solids), in feature order, as the part keeps them.
// E_NOINTERFACE for an object that is no such part.
HRESULT NmAskFeatureIdList(IUnknown* part, int kind, TAG_LIST* ids);
// Appends each feature id the names of the body and of its faces, edges and
// vertices carry, once, in the order met. E_INVALIDARG for a non-body.
HRESULT NmAskBodyFeatureIds(int body, TAG_LIST* ids);
// The owner of a body, as the host's fix-up routines read it: the naming id
// of the feature that last named the body as its result (NmNameResultBody).
// E_FAIL when no feature did, E_INVALIDARG for a non-body, E_POINTER
// without an out pointer. The domain is not read.
HRESULT NmAskBodyOwnerId(IUnknown* domain, int body, int* id);

// The construction bit of NmAskBodyFlags (bit 17).
enum { NmBodyFlagConstruction = 1 << 17 };
// A body's flags in the domain (its part): NmBodyFlagConstruction when the
// feature that named the body as its result (NmNameResultBody) posted
// construction results in that part, else 0. E_INVALIDARG for a non-body,
// E_POINTER without an out pointer.
HRESULT NmAskBodyFlags(IUnknown* domain, int body, int* flags);

}  // extern "C"
