// The property items of the features a pattern copies: per feature, the
// property stores its referenced topology carries, so that a re-created
// occurrence can pair its originals' items with its old copies' items.
#pragma once

#include <com/com.h>
#include <tarnbrook/property_proxies.h>

#include <vector>

// Appends to list (references held) the property stores related to the
// object when it is a topology proxy owned by the feature; nothing for a
// proxy of another feature. The status of a failed query (a failure to read
// the object as a proxy is reported).
HRESULT GetPropertyObjects(IUnknown* object, IUnknown* feature, std::vector<ComPtr<IUnknown>>& list);

extern "C" {
// One list of property stores per feature in a new block (*properties must
// be null): each feature's property-copy proxies are read, and the stores
// of the proxies it owns go into its list; each proxy that gave a store is
// appended to extra (may be null). E_INVALIDARG for n 0, null features or
// an output already set; a failing read of a feature's proxies returns its
// status with nothing handed out and extra as it was. Released with
// JMReleaseAndDeleteOfGetFeaturesPropertyObjects.
HRESULT JMGetFeaturesPropertyObjects(unsigned n, IUnknown** features, PropertyObjectList** properties,
                                     PropertyObjectList* extra);
// Releases every object of the block, frees it and sets *properties to
// null; nothing for a null block. The block's own count is used (n is the
// caller's word for it).
void JMReleaseAndDeleteOfGetFeaturesPropertyObjects(unsigned n, PropertyObjectList** properties);
}
