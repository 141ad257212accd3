// Faces that share one bound name, told apart.
#pragma once

#include <com/com.h>

extern "C" {

// Faces of the body that carry a bound name of the feature and exactly the
// same names as another face of the body (one bound name given to several
// faces) each get a second name of the feature, keyed as an unnamed face is
// (its surface and its neighbours' names), equal keys told apart by where
// the faces lie; so a path to one of them finds that face alone, also after
// a regeneration. Faces whose names are their own are left as they are.
// E_INVALIDARG for no body, E_FAIL when a name cannot be added.
HRESULT NmQualifySharedBoundNames(int body, int featureId);

}  // extern "C"
