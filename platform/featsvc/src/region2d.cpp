// The 2-D region records of the host's planar geometry.
#include <featsvc/fs_region.h>

#include <algorithm>
#include <cstdlib>

// Copies the loop records in the opposite order, so A, B, C comes out as C, B, A. An empty region
// gives an empty result, S_OK and status 0.
extern "C" HRESULT GfOp313(const HostRegion2D* region, HostRegion2D* reversed, int* status) {
    if (!region || !reversed || !status) return E_POINTER;
    *status = 1;
    // Emptied before the region is checked, so that a refused call leaves a record GfFreeObject
    // can take.
    reversed->data = nullptr;
    reversed->count = 0;
    if (region->count < 0 || (region->count > 0 && !region->data)) return E_INVALIDARG;
    if (region->count > 0) {
        // Allocated with malloc because GfFreeObject gives it back with free.
        auto* loops = static_cast<HostRegionLoop*>(std::malloc(sizeof(HostRegionLoop) * region->count));
        if (!loops) return E_OUTOFMEMORY;
        std::reverse_copy(region->data, region->data + region->count, loops);
        reversed->data = loops;
        reversed->count = region->count;
    }
    *status = 0;
    return S_OK;
}

extern "C" void GfFreeObject(HostRegion2D* region) {
    if (!region) return;
    std::free(region->data);
    // Cleared so that a second call frees null, which does nothing.
    region->data = nullptr;
    region->count = 0;
}
