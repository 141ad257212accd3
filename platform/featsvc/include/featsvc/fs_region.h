// The 2-D region records of the host's planar geometry.
#pragma once

#include <com/com.h>
#include <tarnbrook/occurrence_placement_interfaces.h>

extern "C" {

// A new region with the loops of `region` in reverse order; *status 0 on
// success. E_POINTER for null arguments; E_INVALIDARG for a negative count
// or loops without data.
HRESULT GfOp313(const HostRegion2D* region, HostRegion2D* reversed, int* status);
// Frees a region's data and clears the record (null: nothing).
void GfFreeObject(HostRegion2D* region);

}  // extern "C"
