// Names of the faces of thin walls stored in the older form: an opening
// named as a thin-wall face, and a wall face given the names of the face it
// lies over.
#pragma once

#include <com/com.h>

// The role of these generated names (beside the roles of namingsvc.h and
// nm_face_roles.h).
enum : int { NmRoleThinWallFace = 11 };

extern "C" {
// A generated name of the face keyed by the first name id of source (the
// face itself for an opening); flags 1 keeps the source's piece qualifier.
HRESULT NmNameThinWallFace(IUnknown* domain, int face, int source, int featureId, int flags, int body);
// Gives target every name source has (E_INVALIDARG for an entity that is
// not there; a source without names gives nothing and succeeds).
HRESULT NmCopyFaceName(int source, int target);
}
