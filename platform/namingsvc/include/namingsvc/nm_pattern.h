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

// The bracket around the copying and naming of one pattern in a domain:
// Begin opens it for the feature (E_UNEXPECTED while one is open in the
// domain: brackets do not nest); End closes it (E_UNEXPECTED when none is
// open or it was opened for another feature). E_POINTER for a null domain,
// E_INVALIDARG for a feature id below 1.
HRESULT NmBeginPatternBoolean(IUnknown* domain, int featureId);
HRESULT NmEndPatternBoolean(IUnknown* domain, int featureId);

}  // extern "C"
