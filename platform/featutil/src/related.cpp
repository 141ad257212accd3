// The host objects related to a feature, through the feature's arguments.
#include <featutil/fu_related.h>

#include <tarnbrook/host_interfaces.h>

extern "C" int FuCollectRelatedObjects(IUnknown* feature, int /*kind*/, const IID* iid, IUnknown** objects,
                                       int capacity, int /*flag*/) {
    if (!feature || !iid || !objects || capacity <= 0) return 0;
    void* p = nullptr;
    if (FAILED(feature->QueryInterface(IJFeatureArguments::iid, &p)) || !p) return 0;
    auto* arguments = static_cast<IJFeatureArguments*>(p);
    int count = 0;
    if (FAILED(arguments->GetRelatedObjects(*iid, capacity, objects, &count))) count = 0;
    arguments->Release();
    return count;
}
