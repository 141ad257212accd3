// The host objects related to a feature: the inputs of the relation that
// computes it.
#pragma once

#include <com/com.h>

extern "C" {
// The objects among the feature's relation inputs that answer iid, in input
// order, up to capacity, each as that interface with a reference added (the
// caller releases them). kind and flag are reserved (any, 0). The count
// given; 0 when the object is no feature or has no relation.
int FuCollectRelatedObjects(IUnknown* feature, int kind, const IID* iid, IUnknown** objects, int capacity, int flag);
// The feature type of a host object (IJFeature op 4). S_OK and the type;
// E_POINTER for a null argument, E_NOINTERFACE when the object is no
// feature, or the host's failure; *type is 0 on every failure.
HRESULT FuAskFeatureType(IUnknown* object, int* type);
}
