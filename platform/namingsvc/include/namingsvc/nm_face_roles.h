// Names of faces keyed by a role code of the feature that makes them (a
// hole's shaft wall, countersink cone, counterbore wall, ...).
#pragma once

#include <com/com.h>

// The role of these generated names (beside the roles of namingsvc.h).
enum : int { NmRoleFaceByRole = 10 };

extern "C" {
// A generated name of the face keyed by the role (positive).
HRESULT NmNameFaceByRole(IUnknown* domain, int face, int role, int featureId, int namingBody);
// Marks the face so that the next generated name it receives replaces the
// names it has from that name's feature (a face a feature changed and then
// names by its role keeps one name of the feature). The mark goes with that
// name, and NmFinishBodyNames takes off every mark left on the body.
HRESULT NmMarkForRenaming(int face);
}
