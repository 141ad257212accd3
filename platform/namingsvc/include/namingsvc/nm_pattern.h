// Naming data of faces that a pattern copies.
#pragma once

#include <com/com.h>

extern "C" {

// How a face is named, for the copies a pattern makes of it: for each name
// of the face (up to capacity) a[i] its name id and b[i] its feature id;
// *n gets the number of names (more than capacity: call again with room).
// E_INVALIDARG for a non-entity or null outputs; domain and reserved are
// not interpreted.
HRESULT NmNamePatternInstance(int face, IUnknown* domain, int capacity, int* b, int* a, int* n, int reserved);

}  // extern "C"
